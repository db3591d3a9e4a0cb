#pragma once
// A node graph whose contents and behaviour come from a Lua script: the text of its "script"
// attribute, optionally read from a ".lua" file. Its inputs are its input linker nodes; a hidden
// input node "__inputs__" mirrors them with one pin each, so that any change reaching an input
// evaluates the script again. Evaluated on the message thread only.
//
// Scripts of graphs that came from a file (a scene read and converted, or a graph of an older
// version) run like any other: every graph script runs in the sandbox of its own state.

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>
#include <vector>

#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/RefCounter.h"

class ImageBuffer;
class LuaGraphScript;
class NodePinInfo;

// The input node: one dynamic pin per input linker of its graph, connected to that linker.
class ScriptedGraphInputNode : public Node
{
public:
    static constexpr const char* nodeName = "__inputs__";

    ScriptedGraphInputNode(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins,
                           Vec2f position)
        : Node(info, owner, name, configurePins, position)
    {
    }

    // Type NT_SCRIPT_INPUT, evaluates pins, internal.
    static const NodeInfo& typeInfo();

    bool onEvaluate() override;

    // Set while the script is not running: the inputs are then frozen.
    bool isLocked() const { return locked; }
    void setLocked(bool on) { locked = on; }

    NodePin* addInputPin(const NodePinInfo& info, Node& linker);
    // The pin at the index becomes one with the info, connected to the same item.
    void replaceInputPin(uint32_t index, const NodePinInfo& info);
    // Pin j becomes the old pin order[j]; pins the order leaves out go.
    bool rearrangeInputPins(const std::vector<uint32_t>& order);

private:
    bool locked = false;
};

class ScriptedGraph : public NodeGraph
{
public:
    // A_EXECUTE requests.
    enum Request : int32_t
    {
        NOTHING_REQUESTED = 0,
        RUN_EVALUATE = 1,
        REINITIALIZE = 2,
    };

    ScriptedGraph(const NodeGraphInfo& info, NodeItemOwner* owner, const std::string& name, Vec2f position);
    ~ScriptedGraph() override;

    // Type GT_SCRIPTED, registered at load.
    static const NodeGraphInfo& typeInfo();

    // The graph came from a file (kept with copies of the graph).
    void markLoadedFromFile() { loadedFromFile = true; }
    bool isLoadedFromFile() const { return loadedFromFile; }

    uint32_t colour() const override;
    juce::Image icon() const override;
    FileName chooseFile(const std::string& name) override;
    bool isAttributeVisible(AttributeId id) const override;
    bool isInspectable() const override;
    bool isItemSaved(const NodeItem* item) const override;
    void destroyItem(NodeItem* item, bool flush) override;
    Node* replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra, bool copyValues) override;
    NodeGraph* replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra) override;
    void copyInternalState(const NodeItem& source) override;
    void upgradeFromVersion(int32_t oldVersion, const AttributeContainer& oldAttributes) override;
    bool onEvaluate() override;

    // What the scripting module calls.
    void clearItems();
    bool setIcon(const ImageBuffer* image);
    bool inputWasChanged(const Node* linker) const;
    bool timeWasChanged() const;
    bool canRearrangeInputs() const;
    bool setInputPinInfo(Node* linker, const std::shared_ptr<const NodePinInfo>& info);
    bool setInputPinInfoAt(uint32_t index, const std::shared_ptr<const NodePinInfo>& info);
    // The interval only widens the graph's animation interval; every time change evaluates.
    void setEvaluateTimeChanges(bool on, Zizuza::Vec2<float> interval);
    void syncInputsAndEvaluate();

    // The graphs whose evaluation is under way (and with it their script's init or evaluate):
    // deleting one of them, or an item that holds one, would destroy it under that evaluation.
    static const std::vector<const ScriptedGraph*>& graphsEvaluating();

    bool hasScript() const { return script != nullptr; }
    // Null while the graph has no script object.
    LuaGraphScript* scriptObject() const { return script.get(); }
    // The graph's input node; null before its first evaluation.
    ScriptedGraphInputNode* input() const;

private:
    std::unique_ptr<LuaGraphScript> script;
    std::vector<std::shared_ptr<const NodePinInfo>> inputPinInfos;
    juce::Image iconImage;
    bool loadedFromFile = false;

    void syncInputs();
    bool isProtected(const NodeItem* item) const;
    NodePin* inputPinOf(const Node* linker) const;
    const NodePinInfo& pinInfoFor(const Node& linker, const std::shared_ptr<const NodePinInfo>& info) const;
    void readScriptSource(bool reload, bool filenameChanged, bool scriptChanged);
    void dropScript();
    void reinitialize();
};
