#pragma once
// One instance of a node type: its type record, one static pin per pin info of its version,
// dynamic pins, and the pins connected to it (its destinations), which push evaluation follows.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nodes/DestinationPins.h"
#include "nodes/DynamicPinIndex.h"
#include "nodes/NodeItem.h"
#include "nodes/NodePin.h"
#include "nodes/PinIds.h"

class ConversionContext;
class EnumPinInfo;
class NodeInfo;
class PinLayout;
struct FloatRangeInfo;
struct IntRangeInfo;
struct StringPinSettings;
struct ValueRangeDefaults;

// The static pins of a node: the pin layout of its version and one pin per layout entry.
class NodePinArray
{
public:
    NodePinArray() = default;
    NodePinArray(const NodePinArray&) = delete;
    NodePinArray& operator=(const NodePinArray&) = delete;
    ~NodePinArray();

    // One pin per layout entry, in one block of storage.
    void build(Node& node, const PinLayout* layout, bool configurePins);
    // Destroys the pins in order.
    void clear();
    const PinLayout* layout() const { return pinLayout; }
    uint32_t count() const { return pinCount; }
    NodePin& operator[](uint32_t index) { return pins[index]; }
    const NodePin& operator[](uint32_t index) const { return pins[index]; }

    // When the node's pin layout differs from the current version's, the node gets pins of the
    // current layout (the pins whose ids survive are moved over) and the old array is returned;
    // otherwise null.
    static std::unique_ptr<NodePinArray> upgrade(Node& node);
    // One pin per entry of the layout, moved from old where old has a pin of the same id.
    void migrate(const PinLayout* layout, Node& node, NodePinArray& old, bool createInitial);

private:
    const PinLayout* pinLayout = nullptr;
    NodePin* pins = nullptr;
    uint32_t pinCount = 0;
};

// (item, event mask) pairs for editors that watch what a value node feeds.
using ItemObservationList = std::vector<std::pair<NodeItem*, int>>;

class Node : public NodeItem
{
public:
    // The description of a wanted dynamic pin.
    struct DynamicPinDescription
    {
        const NodePinInfo* info;
        std::string name;
        bool createInitial;
    };

    // The pins connected to a node, in an order that is the same on every run.
    using DestinationSet = DestinationPins;

    Node(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool configurePins, Vec2f position);
    // Without owner, name or initial nodes, version 0 (the null node).
    explicit Node(const NodeInfo& info);
    ~Node() override;

    uint32_t colour() const override;
    juce::Image icon() const override;
    void copyFrom(const NodeItem& other) override;
    virtual void configureEmptyPins(EvaluationMode mode);
    virtual NodePin* createDynamicPin(NodePinType type, const std::string& name);
    // Called once when an item stored by an older version is converted. oldAttributes and
    // oldPins are null when their layout did not change; otherwise they hold the old values and
    // pins until the call returns.
    virtual void upgradeFromVersion(int32_t oldVersion, const AttributeContainer* oldAttributes,
                                    const NodePinArray* oldPins, ConversionContext& context);

    const NodeInfo& info() const { return *nodeInfo; }
    NodeType type() const;
    NodePinType outType() const;

    uint32_t staticPinCount() const { return staticPins.count(); }
    uint32_t pinCount() const { return staticPins.count() + uint32_t(dynamicPins.size()); }
    // Null after the lookup's error line; callers go on with nullNodePin().
    NodePin* pinById(PinId id);
    NodePin* pinByIndex(uint32_t index);
    NodePin* pinByName(const char* name);
    // The static pin with the id, or null without any report.
    NodePin* findPin(PinId id);
    // The pin, or the null pin after the error lines.
    NodePin& pin(PinId id);
    NodePin& pinAt(uint32_t index);
    NodePin& pinNamed(const char* name);
    const NodePinArray& staticPinArray() const { return staticPins; }
    const std::vector<NodePin*>& dynamicPinList() const { return dynamicPins; }

    const DestinationSet& destinations() const { return destinationPins; }
    void addDestination(NodePin* pin) { destinationPins.insert(pin); }
    void removeDestination(NodePin* pin) { destinationPins.erase(pin); }
    NodePin* firstNonLinkerDestination() const;
    void collectDestinationPins(std::vector<NodePin*>& pins, ItemObservationList& observations) const;

    // What a value node that feeds several pins may hold: the ranges, enum values, transform
    // defaults or string settings of all the pins it reaches through linkers, merged. The
    // observations list the items an editor of the value must watch.
    void combinedFloatRange(FloatRangeInfo& out, ItemObservationList& observations) const;
    void combinedIntRange(IntRangeInfo& out, ItemObservationList& observations) const;
    void combinedEnumInfo(EnumPinInfo& out, ItemObservationList& observations) const;
    void combinedTransformInfo(ValueRangeDefaults& out, ItemObservationList& observations) const;
    void combinedStringInfo(StringPinSettings& out, ItemObservationList& observations) const;

    bool pinsChanged() const { return nodeFlags & PINS_CHANGED_FLAG; }
    void notePinChanged() { nodeFlags |= PINS_CHANGED_FLAG; }
    void clearPinChanges();

    int pinGroupState(const std::string& group) const;
    void setPinGroupState(const std::string& group, int state);
    // Every stored pin-group state by group name (for the scene files).
    const std::map<std::string, int>& pinGroupStateMap() const;

    // Connections to other nodes are left to the graph copy. The copy map, when given, also
    // learns the copies of the items the pins own, at any depth.
    Node* copy(NodeItemOwner* newOwner, EvaluationMode mode, bool extra, ItemCopyMap* copyMap = nullptr) const;

    // Dynamic pins (DynamicPins.cpp): each change ends with PINS_CHANGED and, with flush, the
    // flush after edits.
    // Registers the name with the current number of dynamic pins as its position; a name that
    // was registered but holds no pin of that name counts as free.
    std::string uniqueDynamicPinName(const std::string& requested);
    // The dynamic pin of that name, or null (no error line).
    NodePin* dynamicPinNamed(const std::string& name) const;
    NodePin* addDynamicPin(const NodePinInfo& info, const std::string& name, bool createInitial, bool flush);
    void removeDynamicPins(uint32_t count, bool flush);
    void setDynamicPins(const std::vector<DynamicPinDescription>& descriptions, bool flush);
    // Positions out of range or given twice are refused with an error line.
    bool reorderDynamicPins(const std::vector<uint32_t>& positions, bool flush);
    void dynamicPinNames(std::set<std::string>& names) const;

protected:
    std::vector<NodePin*> dynamicPins;
    DynamicPinIndex dynamicPinIndex;

private:
    friend class NodePinArray;
    static constexpr uint8_t PINS_CHANGED_FLAG = 1;

    const NodeInfo* nodeInfo;
    NodePinArray staticPins;
    DestinationSet destinationPins;

    void initialiseFromPinDefault();
};

void reportInvalidPinId(PinId id);
void reportInvalidPinIndex(uint32_t index);
