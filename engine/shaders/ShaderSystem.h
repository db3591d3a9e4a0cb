#pragma once
// Compiles material, texture, emission, medium, object layer and environment node graphs into
// the shader program (16-byte entries) and the typed data arrays the render kernels read, and
// keeps them current: value edits run the bindings the compilers left behind, which rewrite
// single words and values in place; structural edits recompile everything with the same slot
// numbers. Snapshots handed out earlier never change (copy on write).
//
// Not thread safe: the owner serialises every call; change events arrive on the same thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "nodes/ChangeEvent.h"
#include "nodes/NodeItem.h"
#include "nodes/PinIds.h"
#include "shaders/ShaderInfo.h"
#include "shaders/ShaderAppend.h"
#include "shaders/ShaderArrays.h"
#include "shaders/ShaderData.h"
#include "shaders/ShaderSystemObserver.h"

class Node;
class NodeItem;
class NodePin;
class RootNodeGraph;

// The entries compilers use for operands whose pin holds nothing, compiled from the fallback
// nodes at every reset.
struct ShaderDefaultIndices
{
    uint16_t material = noneOperand;
    uint16_t diffuse = noneOperand;
    uint16_t specular = noneOperand;
    uint16_t roughness = noneOperand;
    uint16_t reflection = noneOperand;
    uint16_t transmission = noneOperand;
    uint16_t specularIor = noneOperand;
    uint16_t glossyIor = noneOperand;
    uint16_t medium = noneOperand;
    uint16_t scale = noneOperand;
    uint16_t absorption = noneOperand;
    uint16_t scattering = noneOperand;
    uint16_t power = noneOperand;
    uint16_t temperature = noneOperand;
    uint16_t texture = noneOperand;
    uint16_t gamma = noneOperand;
    uint16_t floatValue = noneOperand;
    uint16_t objectLayer = noneOperand;
};

class ShaderSystem : public NodeItemObserver
{
public:
    // One material or object layer slot: its entry and the pin it was read from (null when the
    // item was handed over directly; the full recompile reads the pin's connection again). 24
    // bytes: a scene of distinct objects holds two slots an object.
    struct Slot
    {
        ShaderInfo* entry = nullptr;
        NodePin* pin = nullptr;
        // What materialIndices or objectLayerIndices holds for the slot.
        uint16_t index = noneOperand;
    };

    ShaderSystem();
    ~ShaderSystem();
    ShaderSystem(const ShaderSystem&) = delete;
    ShaderSystem& operator=(const ShaderSystem&) = delete;

    // Drops every compiled array, entry, slot and observation and compiles the defaults.
    void reset(uint64_t level);
    // Drops all observations; the next update recompiles everything.
    void invalidate();
    void setObserver(ShaderSystemObserver* newObserver) { observer = newObserver; }

    // A material slot for a material pin, an object layer slot for an object layer pin.
    void compileMeshInput(NodePin* pin);
    void addMaterialSlot(Node* item, NodePin* pin);
    void addObjectLayerSlot(Node* item, NodePin* pin);
    // A different node marks a full recompile for the next update.
    void setEnvironmentNode(Node* node);
    // Compiles a different environment node at once.
    void compileEnvironment(Node* node);
    uint16_t environmentIndex() const { return environment; }
    uint64_t changeLevel() const { return level; }
    // A full recompile when one is marked, else the bindings of the nodes whose values changed.
    void update(uint64_t newLevel);
    // Resets and compiles the item (a node, or the graph whose first output it feeds) as the
    // only material slot, or a texture node as the only texture; returns its entry.
    uint16_t compilePreview(NodeItem* item, uint64_t newLevel);
    // What the preview kernels need to know of the item compilePreview compiled: 1 for a
    // texture (shown as its colour), 0 for a material.
    uint8_t previewFlag() const { return previewItemFlag; }
    // References to the eleven arrays with their levels, and the change level.
    void getShaderData(ShaderData& out);

    void notify(const ChangeEvent& event, void* userData) override;

    const std::vector<Slot>& materialSlotList() const { return materialSlots; }
    const std::vector<Slot>& objectLayerSlotList() const { return objectLayerSlots; }
    bool fullRecompilePending() const { return needsFullRecompile; }

    // --- What the per-type compilers use -------------------------------------------------
    // Resolves the item through linkers (observing them), finds or creates the node's entry and,
    // the first time in this pass, reserves a blank program entry: true means "fill it now".
    bool prepareNode(Node* item, ShaderInfo*& out, bool material);
    uint16_t compileMaterial(Node* item, uint16_t defaultIndex, ShaderInfo** out = nullptr,
                             const UpdateBinding* binding = nullptr);
    // A value entry (shaderCode::floatValue) whose valueWord::position indexes floatData.
    uint16_t compileFloatValue(Node* item, uint16_t defaultIndex, const UpdateBinding* first = nullptr,
                               const UpdateBinding* second = nullptr);
    uint16_t compileObjectLayer(Node* item, uint16_t defaultIndex, ShaderInfo** out = nullptr);
    uint16_t compileEnvironmentNode(Node* node);
    uint16_t compileTexture(Node* item, uint16_t defaultIndex);
    // The entry of the node the item resolves to (created without a program entry when absent),
    // observed from now on, with a copy of the binding appended; null when nothing is reached.
    ShaderInfo* bindNode(Node* item, const UpdateBinding* binding);
    ShaderInfo* bindPinNode(ShaderInfo& entry, PinId pin, const UpdateBinding* binding);
    // Writes a bool, int or enum pin into a masked field of a word and keeps it current.
    void bindPinValue(ShaderInfo& entry, ShaderWord word, PinId pin, uint16_t mask);
    // Compile the pin's input and keep a flag bit of the owner's word set while the input
    // differs from the constant; noWord sets up no flag.
    uint16_t compileTextureFlagged(ShaderInfo& owner, PinId pin, uint16_t defaultIndex, ShaderWord word,
                                   uint16_t mask, float constant);
    uint16_t compileFloatFlagged(ShaderInfo& owner, PinId pin, uint16_t defaultIndex, const UpdateBinding* extra,
                                 ShaderWord word, float constant, uint16_t mask);

    const ShaderDefaultIndices& defaults() const { return defaultIndices; }
    ShaderInfo* findInfo(const Node* node);
    const ShaderInfo* findInfo(const Node* node) const;
    // Program words and data values; every write follows the copy-on-write rule.
    // Words by name (ShaderWords.h); none for an entry or word past the program.
    uint16_t word(uint16_t entry, ShaderWord word) const;
    void setWord(uint16_t entry, ShaderWord word, uint16_t value);
    void setBits(uint16_t entry, ShaderWord word, uint16_t bits)
    {
        setWord(entry, word, uint16_t(this->word(entry, word) | bits));
    }
    // Word 0 to 7 by its position, for tests and dumps that look at the stored entry as it lies.
    uint16_t wordAt(uint16_t entry, int position) const;
    size_t entryCount() const;
    // A blank entry that belongs to no node (extension entries).
    uint16_t appendEntry();
    size_t floatCount() const;
    size_t vec4Count() const;
    uint16_t appendFloat(float value);
    float floatAt(uint64_t index) const;
    void setFloat(uint64_t index, float value);
    uint16_t appendVec4(const Zizuza::Vec4<float>& value);
    Zizuza::Vec4<float> vec4At(uint64_t index) const;
    void setVec4(uint64_t index, const Zizuza::Vec4<float>& value);
    size_t matrixCount() const;
    uint16_t appendMatrix(const Zizuza::Matrix<float>& value);
    // The identity for a position past the array.
    Zizuza::Matrix<float> matrixAt(uint64_t index) const;
    void setMatrix(uint64_t index, const Zizuza::Matrix<float>& value);
    size_t tableCount() const;
    // Appends blockCount blocks of zeros; the first block's number, or 0xFFFE when the blocks
    // cannot be addressed (nothing is appended then).
    uint16_t appendTableBlocks(size_t blockCount);
    float tableAt(uint64_t index) const;
    // The length floats from start, writable (copy on write, stamped); null when they are not all
    // inside the array.
    float* tableForWrite(uint64_t start, size_t length);
    // The image records and their links; the image compilers write them through these.
    TrackedArray<ShaderImage>& imageArray() { return arrays.images; }
    TrackedArray<ImageLink>& imageLinkArray() { return arrays.imageLinks; }
    const TrackedArray<ShaderImage>& imageArray() const { return arrays.images; }
    const TrackedArray<ImageLink>& imageLinkArray() const { return arrays.imageLinks; }
    // Every image texture node in the order its entry was compiled (a node may stand twice).
    std::vector<Node*>& imageNodeList() { return imageNodes; }
    // The arrays as they stand, for the validator and the dump.
    ShaderData snapshot();

private:
    using InfoMap = std::map<int64_t, ShaderInfo>;

    std::unique_ptr<RootNodeGraph> privateGraph;
    Node* defaultDiffuse = nullptr;
    Node* defaultGlossy = nullptr;
    Node* defaultSpecular = nullptr;
    Node* defaultMedium = nullptr;
    Node* defaultImageTexture = nullptr;
    Node* defaultBlackBody = nullptr;
    Node* defaultFloat = nullptr;
    Node* defaultObjectLayer = nullptr;
    // Diffuse materials that carry a texture put on a material pin, one per distinct texture of
    // a pass, so that every such slot shows its own texture; the first is the ninth fallback.
    std::vector<Node*> textureWrappers;
    std::map<int32_t, Node*> wrapperOfTexture;
    ShaderDefaultIndices defaultIndices;
    std::vector<Slot> materialSlots;
    std::vector<Slot> objectLayerSlots;
    // The items handed over without a pin (the preview material's slots), by slot number in
    // ascending order, for the full recompile.
    using SlotItems = std::vector<std::pair<size_t, Node*>>;
    SlotItems materialSlotItems;
    SlotItems objectLayerSlotItems;
    Node* environmentNode = nullptr;
    uint16_t environment = noneOperand;
    uint8_t previewItemFlag = 0;
    // By node id, so that walks give the same order on every run; -1 stands for no node.
    InfoMap infoMap;
    std::map<uint16_t, uint32_t> materialIdMap;
    std::map<uint16_t, uint32_t> objectLayerIdMap;
    std::vector<Node*> imageNodes;
    ShaderSystemObserver* observer = nullptr;
    uint64_t level = 0;
    ShaderArrays arrays;
    // One error line per pass for appends beyond what 16-bit operands can name.
    AppendLimitLog appendLog;
    bool needsFullRecompile = false;
    std::set<Node*, ItemIdLess> changedNodes;
    // The nodes whose bindings are running, so that a binding loop ends.
    std::set<const Node*> updatesInProgress;

    static int64_t infoKey(const Node* node);
    // The item a slot was given: its pin's connection, or the item handed over directly.
    static Node* slotItem(const Slot& slot, size_t number, const SlotItems& items);
    void dropArrays(uint64_t newLevel);
    void compileDefaults();
    Node* wrapperFor(Node* texture);
    void recompileAll(uint64_t newLevel);
    void updateNode(Node* node);
    void runBinding(const UpdateBinding& binding);
    Node* resolve(Node* item, int linkerMask);
};

// The item a pin holds: its connection, or the value node or graph output it owns.
Node* heldItem(Node& node, PinId pin);
