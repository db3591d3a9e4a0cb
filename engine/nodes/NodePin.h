#pragma once
// One input of a node: it takes its value from a node of its scope (a connection) or from an
// item it owns itself (an internal value node or a sub-graph). Connections are checked for
// type, scope and, on request, cycles.

#include <cstdint>
#include <memory>
#include <string>

#include "nodes/NodeItemOwner.h"
#include "nodes/PinIds.h"

class Node;
class NodeItem;
class NodePinInfo;

class NodePin : public NodeItemOwner
{
public:
    NodePin(const NodePinInfo& info, Node& node, bool createInitial);
    // A pin with a name of its own (dynamic pins): name and label are that text.
    NodePin(const NodePinInfo& info, Node& node, const std::string& ownName, bool createInitial);
    // Takes over node, items and flags of other, which is left empty.
    NodePin(const NodePinInfo& info, NodePin&& other);
    // The null pin's form: its node is the null node.
    explicit NodePin(const NodePinInfo& info);
    virtual ~NodePin();

    const NodePinInfo& info() const { return *pinInfo; }
    PinId id() const;
    NodePinType type() const;
    Node* node() const { return pinNode; }
    NodeItem* ownedItem() const { return owned; }
    Node* connectedItem() const { return connected; }
    const char* name() const;
    const char* label() const;
    bool hasOwnName() const { return flags & OWN_NAME; }
    // Process-wide creation number; with the node's id it orders destination sets.
    uint64_t serial() const { return pinSerial; }
    int32_t nodeId() const { return pinNodeId; }

    bool canConnectTo(Node* item, bool checkCycle) const;
    void connectTo(Node* item, EvaluationMode mode);
    // The first node that is not a linker, following linkers through their first pins.
    Node* inputNode() const;
    Node* createDefaultNode(EvaluationMode mode);
    void copyConnectionFrom(const NodePin& other, EvaluationMode mode);

    Node* createNode(NodeType type, EvaluationMode mode, const std::string& name, bool extra, bool configurePins,
                     Vec2f position) override;
    NodeGraph* createGraph(NodeGraphType type, EvaluationMode mode, const std::string& name, bool extra,
                           Vec2f position) override;
    NodeItem* copyItem(const NodeItem* item, EvaluationMode mode, ItemCopyMap* copyMap, bool extra) override;
    bool acceptsItem(const NodeItem* item) const override;
    void destroyItem(NodeItem* item, bool flush) override;
    Node* replaceItemWithNode(NodeItem* item, NodeType type, bool flush, bool extra, bool configurePins) override;
    NodeGraph* replaceItemWithGraph(NodeItem* item, NodeGraphType type, bool flush, bool extra) override;

    // True when the pin's node needs evaluation.
    bool markChanged();
    bool isChanged() const { return flags & CHANGED; }
    void clearChanged() { flags &= uint8_t(~CHANGED); }
    // The connected node is being destroyed: forget it without touching its destination set.
    void dropConnection(bool mark);
    // Leaves the connected node's destination set without events (graph clearing).
    void detach();
    bool isLogarithmic() const { return flags & LOGARITHMIC; }
    void setLogarithmic(bool on);
    // 2 while never set, else 0 or 1.
    int aspectRatioLock() const;
    void setAspectRatioLock(bool on);
    void useNodeNameAsLabel();
    int index() const;
    // True when connecting item would make the pin's node feed itself.
    bool wouldCloseCycle(const Node* item) const;

    // Typed values, read from and written to the value node behind the pin.
    bool readBool() const;
    float readFloat() const;
    Zizuza::Vec2<float> readFloat2() const;
    Zizuza::Vec3<float> readFloat3() const;
    int32_t readInt() const;
    Zizuza::Vec2<int> readInt2() const;
    Zizuza::Vec3<int> readInt3() const;
    Zizuza::Matrix<float> readMatrix() const;
    // The value node's own text, valid until the value changes.
    const char* readString() const;
    std::string readStringCopy() const;
    void writeBool(bool value, EvaluationMode mode);
    void writeFloat(float value, EvaluationMode mode);
    void writeFloat2(Zizuza::Vec2<float> value, EvaluationMode mode);
    void writeFloat3(Zizuza::Vec3<float> value, EvaluationMode mode);
    void writeInt(int32_t value, EvaluationMode mode);
    void writeInt2(Zizuza::Vec2<int> value, EvaluationMode mode);
    void writeInt3(Zizuza::Vec3<int> value, EvaluationMode mode);
    void writeMatrix(const Zizuza::Matrix<float>& value, EvaluationMode mode);

protected:
    // Leaks what it still holds instead of deleting it, and leaves its connected node without
    // events (the null pin at unload).
    void forgetWithoutEvents();

private:
    enum Flag : uint8_t
    {
        CHANGED = 1,
        LOGARITHMIC = 2,
        ASPECT_SET = 4,
        ASPECT_VALUE = 8,
        LABEL_FROM_NODE = 16,
        // The pin's name is its own text (a dynamic pin), which is also its label.
        OWN_NAME = 32,
        // That text fits in shortName, in the pin itself.
        SHORT_NAME = 64,
    };
    static constexpr size_t shortNameRoom = 16;

    // First, where they take the room the owner base leaves after its own flag: a pin of 72
    // bytes takes a block of 80, one of 88 a block of 96, and a large scene holds a few pins an
    // object (a scatter's geometry input, a mesh's slot, its group's input).
    uint8_t flags = 0;
    int32_t pinNodeId;
    const NodePinInfo* pinInfo;
    Node* pinNode;
    NodeItem* owned = nullptr;
    Node* connected = nullptr;
    // A static pin's name and label are its info's. A dynamic pin's name is its own text, which
    // is its label too: up to 15 characters in the pin, a longer one in a block of its own
    // length. A large scene holds a dynamic pin or two an object, whose short names so cost no
    // block of their own.
    union
    {
        char* longName;
        char shortName[shortNameRoom];
    };
    uint64_t pinSerial;

    void createInitialNode();
    // Deletes the owned item after its deletion event; the pin is left empty.
    void destroyOwned();
    // Drops the connections of the other pins that read the item, which is about to be deleted.
    void releaseReaders(NodeItem& item);
    // Makes a new item owned and read from source, replacing and deleting the previous one.
    void adoptReplacement(NodeItem* item, Node* source);
    void leaveConnectedNode();
    void setConnected(Node* node);
    void evaluateNodeForMode(EvaluationMode mode);
    void initLogarithmic();
    Node* valueNode() const;
    // The value node to write, or null (after the refusal line when the type is not accepted).
    Node* writableValueNode(bool typeAccepted, const char* refusal) const;
};

struct PinOrder
{
    bool operator()(const NodePin* a, const NodePin* b) const
    {
        return a->nodeId() != b->nodeId() ? a->nodeId() < b->nodeId() : a->serial() < b->serial();
    }
};
