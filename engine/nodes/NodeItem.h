#pragma once
// The base of everything a scene is made of (nodes and graphs): name, editor position, owner,
// version, process-wide id, attribute values, optional file data, and the push evaluation
// that keeps derived state current after an edit.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/ItemFileData.h"
#include "nodes/NodeItemOwner.h"
#include "nodes/RefCounter.h"

namespace juce { class Image; }

class AttributeAnimator;
class AttributeInfoSet;
class AttributeValue;
class FileDataSaveCache;
class FileName;
class FileReference;
class Package;
class RootNodeGraph;

class NodeItem
{
public:
    // Client data of the exported interface; never interpreted here.
    void* pluginData = nullptr;
    // The client's text; empty unless set.
    const std::string& pluginDataStr() const;
    void setPluginDataStr(const std::string& text);

    NodeItem(const NodeItem&) = delete;
    NodeItem& operator=(const NodeItem&) = delete;

    virtual uint32_t colour() const = 0; // ARGB
    virtual juce::Image icon() const = 0;
    virtual FileName chooseFile(const std::string& titleSuffix);
    virtual void releaseFileData() {}
    virtual bool isAttributeVisible(AttributeId) const { return true; }
    virtual ~NodeItem();
    // Takes over state of another item of the same kind.
    virtual void copyFrom(const NodeItem& other) = 0;
    // The item's own evaluation step; true when its output changed.
    virtual bool onEvaluate() { return true; }
    virtual void copyInternalState(const NodeItem&) {}
    virtual bool needsFileData() const { return false; }
    virtual RefPtr<ItemFileData> createFileData(std::string& name);
    // Items that follow their file data register with it as a user and are told when a newer
    // item replaces it (the file was loaded again).
    virtual bool followsFileData() const { return false; }
    virtual void fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem) {}

    int32_t id() const { return itemId; }
    const std::string& name() const { return itemName; }
    Vec2f position() const { return itemPosition; }
    int32_t version() const { return itemVersion; }
    float time() const;
    NodeItemOwner* owner() const { return itemOwner; }
    bool isNode() const { return flags & IS_NODE; }
    bool isGraph() const { return !isNode(); }
    bool isEvaluating() const { return flags & EVALUATING; }
    bool isDestroyed() const { return flags & DESTROYED; }
    void markDestroyed() { flags |= DESTROYED; }
    int collapseState() const { return (flags >> 3) & 7; }
    void setCollapseState(int state) { flags = uint8_t((flags & ~COLLAPSE_MASK) | ((state & 7) << 3)); }
    // A node whose type is a linker of a graph's inputs or outputs.
    bool isLinker() const { return flags & LINKER; }
    bool isOutputLinker() const { return flags & OUTPUT_LINKER; }
    bool isInputLinker() const { return isLinker() && !isOutputLinker(); }

    AttributeContainer& attributes() { return attributeValues; }
    const AttributeContainer& attributes() const { return attributeValues; }
    const RefPtr<ItemFileData>& fileData() const;
    void setFileData(const RefPtr<ItemFileData>& data);
    // The user the item is registered as with its file data, or null while it is none.
    FileDataObserver* fileDataUser() const;

    // Saving file data is the project layer's; it registers the saver when the library loads.
    // The saver gives the saved data with its package and file names, or null.
    using FileDataSaver = RefPtr<ItemFileData> (*)(NodeItem& item, const FileName* sceneDirectory, Package* package,
                                               FileDataSaveCache* cache, FileName& packagePath, FileName& filePath);
    static void setFileDataSaver(FileDataSaver saver);
    // How many items have died in this process so far: a walk that holds item pointers across
    // calls that might destroy items knows by it whether they all still stand.
    static uint64_t destroyedCount();
    // Writes data that exists only in memory beside the scene or into the package being
    // written, and points A_PACKAGE and A_FILENAME at it.
    void storeFileData(const FileName* sceneDirectory, Package* package, FileDataSaveCache* cache);

    void setName(const std::string& name);
    // A NaN or infinite position is refused with an error line; the item stays where it is.
    void setPosition(Vec2f position);
    // An item made without a place of its own (through the exported interface, which takes no
    // position) sits at the origin until it is given one; the node graph window places such
    // items where they can be seen. Any accepted setPosition gives the item its place.
    void markWithoutPlace() { withoutPlace = true; }
    bool hasPlace() const { return !withoutPlace; }
    bool hasDefaultName() const;
    // The root graph above this item, or null when the top graph is no root graph.
    RootNodeGraph* rootGraph() const;
    // The graph or pin owner's node this item lies in, for walks up the tree.
    NodeItem* ownerItem() const;

    // Push evaluation of this item and of the nodes it feeds; each item once per chain.
    void evaluate(bool flush);

    void setAnimator(AttributeId id, AttributeAnimator* animator, EvaluationMode mode);
    void setAnimator(const char* name, AttributeAnimator* animator, EvaluationMode mode);
    void setAnimatorIx(uint32_t index, AttributeAnimator* animator, EvaluationMode mode);
    void setAttrValue(AttributeId id, const AttributeValue& value, EvaluationMode mode);
    void setAttrValue(const char* name, const AttributeValue& value, EvaluationMode mode);
    void setAttrValueIx(uint32_t index, const AttributeValue& value, EvaluationMode mode);
    void copyAttrsFrom(const AttributeContainer& other, EvaluationMode mode);
    void copyAttributes(const NodeItem& other);

    Node* replaceWithNode(NodeType type, bool flush, bool extra, bool fifthFlag);
    NodeGraph* replaceWithGraph(NodeGraphType type, bool flush, bool extra);

    // Nodes reached from this node's destinations, passing through linker nodes, that need
    // evaluation because a pin they read changed.
    static void collectDestinations(const Node& node, std::vector<Node*>& out);

protected:
    enum Flag : uint8_t
    {
        IS_NODE = 1,
        EVALUATING = 2,
        DESTROYED = 4,
        COLLAPSE_MASK = 0x38,
        LINKER = 64,
        OUTPUT_LINKER = 128,
    };

    // An owned item takes version and time from its owner's item.
    NodeItem(bool isNodeItem, NodeItemOwner* owner, const std::string& name, const AttributeInfoSet& attributeInfos,
             Vec2f position);
    // An item without owner (root graphs, null objects).
    NodeItem(bool isNodeItem, const AttributeInfoSet& attributeInfos, const std::string& name, int32_t version);

    void setLinkerKind(bool linker, bool outputLinker);
    // Stores a name without events (copies before they are announced).
    void storeName(const std::string& name) { itemName = name; }
    // The node's pin-group states, made at the first state set: a scene's nodes, millions of
    // them, rarely have one, so they live with the item's other rare extras.
    using PinGroupStates = std::map<std::string, int>;
    const PinGroupStates* pinGroupStatesOrNull() const;
    PinGroupStates& pinGroupStates();

    uint8_t flags;

private:
    friend class NodeGraph;
    friend class NodePin;
    friend class RootNodeGraph;

    // Beside the flags byte, where the layout has room.
    bool withoutPlace = false;

protected:
    // The node subclass's own flags, here where the layout has room after the two above: in the
    // node it took a word of its own.
    uint8_t nodeFlags = 0;

private:
    NodeItemOwner* itemOwner;
    Vec2f itemPosition;
    std::string itemName;
    int32_t itemVersion;
    int32_t itemId;
    // In place: a scene holds millions of items, and an allocation of its own cost each one more.
    AttributeContainer attributeValues;
    // Made at the first plug-in text, file data or pin-group state: a scene's items, millions of
    // them, rarely have any, and an item pays one pointer for all. They are also the item's user
    // registration with its file data, so that the item itself needs no observer base.
    struct Extras : FileDataObserver
    {
        explicit Extras(NodeItem& owner) : item(owner) {}
        void fileDataReplaced(const RefPtr<ItemFileData>& oldItem, const RefPtr<ItemFileData>& newItem) override
        {
            item.fileDataReplaced(oldItem, newItem);
        }

        NodeItem& item;
        std::string pluginText;
        RefPtr<ItemFileData> fileData;
        std::unique_ptr<PinGroupStates> pinGroupStates;
        // True while this is registered with fileData as its user.
        bool registered = false;
    };
    std::unique_ptr<Extras> extras;

    Extras& ownExtras();
    void finishAttributeEdit(EvaluationMode mode);
    void attachAnimator(AttributeValue& value, AttributeAnimator* animator, EvaluationMode mode);
};

// Orders items by id, so walks over item sets give the same order on every run. Sets and maps
// ordered by it can also be searched by a bare id, which stays safe to hold after its item died.
struct ItemIdLess
{
    using is_transparent = void;
    bool operator()(const NodeItem* a, const NodeItem* b) const { return a->id() < b->id(); }
    bool operator()(const NodeItem* a, int32_t id) const { return a->id() < id; }
    bool operator()(int32_t id, const NodeItem* b) const { return id < b->id(); }
};

// Texts for log lines: "node '%s' (%s, %p)", "graph '%s' (%s, %p)", "root graph ..." or
// "NULL item"; a pin owner as "static pin ... of ..." or "dynamic pin ... of ...".
std::string describeItem(const NodeItem* item);
std::string describeItemOwner(const NodeItemOwner* owner);
