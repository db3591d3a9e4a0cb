#pragma once
// The running script of a scripted graph: a GRAPH-mode run (sandboxed, text only) that keeps
// its state for the lifetime of the script object, the table the script returned, held through
// a registry reference. The graph calls init once, then evaluate per evaluation, and shutdown
// before it drops the object. Used on the message thread only.

#include <string>

#include "lua/LuaScript.h"

class ScriptedGraph;

class LuaGraphScript : public LuaScript
{
public:
    // The metatable of every script object; the scripting module's functions live in it.
    static constexpr const char* metatableName = "zizuza.graphscript";

    LuaGraphScript(const std::string& source, const std::string& scriptId);
    ~LuaGraphScript();
    LuaGraphScript(const LuaGraphScript&) = delete;
    LuaGraphScript& operator=(const LuaGraphScript&) = delete;

    // Runs the script and its onInit; false after a reported error, without a script object.
    bool init(ScriptedGraph& graph);
    // Runs onEvaluate; changed is the truth of its result. False after a reported error.
    bool evaluate(ScriptedGraph& graph, bool& changed);
    bool shutdown(ScriptedGraph& graph);

    bool hasState() const { return luaState() != nullptr; }

private:
    int tableRef;

    void releaseTable();
    bool pushCallback(const char* name);
    bool callScript(int argumentCount, int resultCount);
    bool callCallback(ScriptedGraph& graph, const char* name);
    void reportError(ScriptedGraph& graph, const std::string& text);
    void reportLuaError(ScriptedGraph& graph);
};
