#pragma once
// The read-only property tables that describe the node system's static type information and the
// user's system to scripts: PROPS_NODE_INFO, PROPS_GRAPH_INFO, PROPS_ATTR_INFO, PROPS_PIN_INFO and
// PROPS_SYSTEM_INFO. Built afresh per question. Without a record (null, or the prototype that the
// registration keeps) every key holds its empty value: 0, false, "" or an empty array. The
// prototypes are built without asking the engine, since they are made while the library loads.

#include "api/zizuza.h"
#include "lua/LuaProperties.h"

class LuaNodeInfoProperties : public LuaProperties
{
public:
    explicit LuaNodeInfoProperties(const Zizuza::ApiNodeInfo* info = nullptr);
};

class LuaNodeGraphInfoProperties : public LuaProperties
{
public:
    explicit LuaNodeGraphInfoProperties(const Zizuza::ApiNodeGraphInfo* info = nullptr);
};

class LuaAttributeInfoProperties : public LuaProperties
{
public:
    explicit LuaAttributeInfoProperties(const Zizuza::ApiAttributeInfo* info = nullptr);
};

class LuaNodePinInfoProperties : public LuaProperties
{
public:
    explicit LuaNodePinInfoProperties(const Zizuza::ApiNodePinInfo* info = nullptr);
};

class LuaSystemInfoProperties : public LuaProperties
{
public:
    // Empty texts and zeros.
    LuaSystemInfoProperties();
    // The engine's version, the operating system and the CPU of this machine.
    static LuaSystemInfoProperties query();

private:
    void set(const char* key, const LuaValue& value);
};
