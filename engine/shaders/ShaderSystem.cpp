#include "shaders/ShaderSystem.h"

#include <algorithm>

#include "base/Log.h"
#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePinInfo.h"
#include "nodes/RootNodeGraph.h"
#include "shaders/MaterialCompilers.h"
#include "shaders/MediumCompilers.h"
#include "shaders/TextureCompilers.h"
#include "shaders/ValueBindings.h"

namespace shaderSystemDetail
{
// Linkers and nodes without an entry: only structural changes matter, and they invalidate.
constexpr int structuralEvents = ITEM_ADDED | ITEM_DELETE | CONNECTION_CHANGED;
constexpr int compiledNodeEvents = structuralEvents | ITEM_VALUE_CHANGED;

Node* createFallback(RootNodeGraph& graph, NodeType type)
{
    return graph.createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f});
}

// The first node behind linkers, without observing anything (no change manager to tell).
Node* firstNonLinker(Node* item)
{
    std::set<const Node*> visited;
    while (item && item->isLinker() && visited.insert(item).second)
        item = item->pinCount() ? item->pinByIndex(0)->connectedItem() : nullptr;
    return item && item->isLinker() ? nullptr : item;
}

uint32_t numberOf(std::map<uint16_t, uint32_t>& idMap, uint16_t entry)
{
    return idMap.emplace(entry, uint32_t(idMap.size())).first->second + 1;
}

bool emitterDiffers(const EmitterMaterialData& a, const EmitterMaterialData& b)
{
    return a.kind != b.kind || !(a.power == b.power) || a.surfaceBrightness != b.surfaceBrightness ||
           !(a.samplingRate == b.samplingRate);
}

bool recordsDiffer(const MaterialRecord& a, const MaterialRecord& b)
{
    return emitterDiffers(a.emitter, b.emitter) || !a.displacement.identical(b.displacement) ||
           a.roundedEdges != b.roundedEdges;
}
} // namespace shaderSystemDetail

uint16_t fieldShift(uint16_t mask)
{
    if (mask == 0 || (mask & 1))
        return 0;
    uint16_t shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    return shift;
}

Node* heldItem(Node& node, PinId pin)
{
    return node.pin(pin).connectedItem();
}

ShaderSystem::ShaderSystem() : arrays(&level)
{
    using shaderSystemDetail::createFallback;
    privateGraph = std::make_unique<RootNodeGraph>();
    defaultDiffuse = createFallback(*privateGraph, NT_MAT_DIFFUSE);
    defaultGlossy = createFallback(*privateGraph, NT_MAT_GLOSSY);
    defaultSpecular = createFallback(*privateGraph, NT_MAT_SPECULAR);
    defaultMedium = createFallback(*privateGraph, NT_MED_SCATTERING);
    defaultImageTexture = createFallback(*privateGraph, NT_TEX_IMAGE);
    defaultBlackBody = createFallback(*privateGraph, NT_EMIS_BLACKBODY);
    defaultFloat = createFallback(*privateGraph, NT_FLOAT);
    defaultObjectLayer = createFallback(*privateGraph, NT_OBJECTLAYER);
    textureWrappers.push_back(createFallback(*privateGraph, NT_MAT_DIFFUSE));
    reset(0);
}

ShaderSystem::~ShaderSystem()
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    infoMap.clear();
    privateGraph.reset();
}

int64_t ShaderSystem::infoKey(const Node* node)
{
    return node ? int64_t(node->id()) : -1;
}

ShaderInfo* ShaderSystem::findInfo(const Node* node)
{
    auto found = infoMap.find(infoKey(node));
    return found == infoMap.end() ? nullptr : &found->second;
}

const ShaderInfo* ShaderSystem::findInfo(const Node* node) const
{
    auto found = infoMap.find(infoKey(node));
    return found == infoMap.end() ? nullptr : &found->second;
}

void ShaderSystem::reset(uint64_t newLevel)
{
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    needsFullRecompile = false;
    materialSlots.clear();
    objectLayerSlots.clear();
    materialSlotItems.clear();
    objectLayerSlotItems.clear();
    infoMap.clear();
    materialIdMap.clear();
    objectLayerIdMap.clear();
    wrapperOfTexture.clear();
    imageNodes.clear();
    environmentNode = nullptr;
    changedNodes.clear();
    level = newLevel;
    dropArrays(newLevel);
    appendLog.beginPass();
    environment = noneOperand;
    compileDefaults();
}

void ShaderSystem::compileDefaults()
{
    ShaderInfo* entry = nullptr;
    prepareNode(nullptr, entry, true);
    ShaderDefaultIndices& d = defaultIndices;
    d.material = compileMaterial(defaultDiffuse, noneOperand);
    {
        Node* diffuseInput = defaultDiffuse->pin(P_DIFFUSE).inputNode();
        auto inserted = infoMap.emplace(infoKey(diffuseInput), ShaderInfo{});
        if (inserted.second)
            inserted.first->second.node = diffuseInput;
        d.diffuse = inserted.first->second.index;
    }
    auto input = [](Node* node, PinId pin) { return node->pin(pin).inputNode(); };
    d.power = compileFloatValue(input(defaultBlackBody, P_POWER), noneOperand);
    d.temperature = compileFloatValue(input(defaultBlackBody, P_TEMPERATURE), noneOperand);
    d.texture = compileTexture(input(defaultImageTexture, P_POWER), noneOperand);
    d.gamma = compileFloatValue(input(defaultImageTexture, P_GAMMA), noneOperand);
    d.floatValue = compileFloatValue(defaultFloat, noneOperand);
    d.specular = compileTexture(input(defaultGlossy, P_SPECULAR), noneOperand);
    d.glossyIor = compileFloatValue(input(defaultGlossy, P_INDEX), noneOperand);
    d.roughness = compileTexture(input(defaultGlossy, P_ROUGHNESS), noneOperand);
    d.reflection = compileTexture(input(defaultSpecular, P_REFLECTION), noneOperand);
    d.transmission = compileTexture(input(defaultSpecular, P_TRANSMISSION), noneOperand);
    d.specularIor = compileFloatValue(input(defaultSpecular, P_INDEX), noneOperand);
    d.medium = MediumCompilers::compileMedium(*this, defaultMedium);
    d.scale = compileFloatValue(input(defaultMedium, P_SCALE), noneOperand);
    d.absorption = compileTexture(input(defaultMedium, P_ABSORPTION), noneOperand);
    d.scattering = compileTexture(input(defaultMedium, P_SCATTERING), noneOperand);
    d.objectLayer = compileObjectLayer(defaultObjectLayer, noneOperand);
}

Node* ShaderSystem::resolve(Node* item, int linkerMask)
{
    ChangeManager* changes = ChangeManager::instance();
    if (!changes)
        return shaderSystemDetail::firstNonLinker(item);
    NodeItem* reached = nullptr;
    changes->observeThroughLinkers(item, reached, nullptr, 0, nullptr, this, linkerMask, nullptr);
    return static_cast<Node*>(reached);
}

bool ShaderSystem::prepareNode(Node* item, ShaderInfo*& out, bool material)
{
    Node* node = resolve(item, shaderSystemDetail::structuralEvents);
    ShaderInfo& entry = infoMap[infoKey(node)];
    entry.node = node;
    out = &entry;
    if (entry.compiled)
        return false;
    entry.index = appendEntry();
    entry.compiled = true;
    if (material)
        entry.material = std::make_unique<MaterialRecord>();
    if (!node)
        return false;
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(node, this, shaderSystemDetail::compiledNodeEvents, &entry.index);
    return true;
}

uint16_t ShaderSystem::compileMaterial(Node* item, uint16_t defaultIndex, ShaderInfo** out,
                                       const UpdateBinding* binding)
{
    ShaderInfo* entry = nullptr;
    if (prepareNode(item, entry, true))
    {
        if (!MaterialCompilers::compile(*this, *entry))
        {
            entry->index = defaultIndex;
            if (out)
                *out = entry;
            return defaultIndex;
        }
    }
    if (binding)
        entry->bindings.push_back(*binding);
    if (out)
        *out = entry;
    return entry->node ? entry->index : defaultIndex;
}

uint16_t ShaderSystem::compileFloatValue(Node* item, uint16_t defaultIndex, const UpdateBinding* first,
                                         const UpdateBinding* second)
{
    ShaderInfo* entry = nullptr;
    if (prepareNode(item, entry, false))
    {
        setWord(entry->index, valueWord::code, shaderCode::floatValue);
        const uint16_t position = appendFloat(entry->node->attributes().valueById(A_VALUE).getFloat());
        setWord(entry->index, valueWord::position, position);
        UpdateBinding refresh;
        refresh.callback = &ValueBindings::updateFloatValue;
        refresh.target = entry;
        refresh.index = position;
        entry->bindings.push_back(refresh);
    }
    if (!entry->node)
        return defaultIndex;
    if (first)
        entry->bindings.push_back(*first);
    if (second)
        entry->bindings.push_back(*second);
    return entry->index;
}

uint16_t ShaderSystem::compileObjectLayer(Node* item, uint16_t defaultIndex, ShaderInfo** out)
{
    ShaderInfo* entry = nullptr;
    if (prepareNode(item, entry, false))
    {
        Node& node = *entry->node;
        setWord(entry->index, objectLayerWord::code, shaderCode::objectLayer);
        setWord(entry->index, objectLayerWord::visibility,
                compileFloatValue(heldItem(node, P_GENERAL_VISIBILITY), noneOperand));
        bindPinValue(*entry, objectLayerWord::camera, P_CAMERA_VISIBILITY, 0xFFFF);
        bindPinValue(*entry, objectLayerWord::shadow, P_SHADOW_VISIBILITY, 0xFFFF);
        setWord(entry->index, objectLayerWord::randomSeed, compileFloatValue(heldItem(node, P_RANDOM_SEED), noneOperand));
        bindPinValue(*entry, objectLayerWord::layerId, P_LAYER_ID, 0xFFFF);
    }
    if (out)
        *out = entry;
    return entry->node ? entry->index : defaultIndex;
}

uint16_t ShaderSystem::compileEnvironmentNode(Node* node)
{
    if (!node)
        return noneOperand;
    const uint16_t texture = compileTexture(heldItem(*node, P_TEXTURE), noneOperand);
    if (node->type() == NT_ENV_DAYLIGHT && texture == noneOperand)
    {
        // Only a later connection matters: it invalidates.
        if (ChangeManager* changes = ChangeManager::instance())
            changes->observe(node, this, shaderSystemDetail::structuralEvents, nullptr);
        return noneOperand;
    }
    ShaderInfo* entry = nullptr;
    if (prepareNode(node, entry, false))
    {
        setWord(entry->index, environmentWord::code, shaderCode::environment);
        setWord(entry->index, environmentWord::texture, texture);
        setWord(entry->index, environmentWord::power, compileFloatValue(heldItem(*entry->node, P_POWER), noneOperand));
    }
    return entry->node ? entry->index : noneOperand;
}

uint16_t ShaderSystem::compileTexture(Node* item, uint16_t defaultIndex)
{
    ShaderInfo* entry = nullptr;
    if (prepareNode(item, entry, false) && !TextureCompilers::compile(*this, *entry))
    {
        // Not a texture: this first caller's default stands for the node until the next reset.
        entry->index = defaultIndex;
        return defaultIndex;
    }
    return entry->node ? entry->index : defaultIndex;
}

ShaderInfo* ShaderSystem::bindNode(Node* item, const UpdateBinding* binding)
{
    Node* node = resolve(item, shaderSystemDetail::structuralEvents);
    if (!node)
        return nullptr;
    auto inserted = infoMap.emplace(infoKey(node), ShaderInfo{});
    ShaderInfo& entry = inserted.first->second;
    if (inserted.second)
    {
        entry.node = node;
        entry.index = uint16_t(entryCount());
    }
    if (binding)
        entry.bindings.push_back(*binding);
    if (ChangeManager* changes = ChangeManager::instance())
        changes->observe(node, this, shaderSystemDetail::compiledNodeEvents, &entry.index);
    return &entry;
}

ShaderInfo* ShaderSystem::bindPinNode(ShaderInfo& entry, PinId pin, const UpdateBinding* binding)
{
    if (!entry.node)
        return nullptr;
    return bindNode(heldItem(*entry.node, pin), binding);
}

void ShaderSystem::bindPinValue(ShaderInfo& entry, ShaderWord word, PinId pinId, uint16_t mask)
{
    if (!entry.node)
        return;
    NodePin& pin = entry.node->pin(pinId);
    UpdateBinding binding;
    switch (pin.type())
    {
    case PT_BOOL:
        binding.callback = &ValueBindings::updateBoolField;
        break;
    case PT_INT:
    case PT_ENUM:
        binding.callback = &ValueBindings::updateIntField;
        break;
    default:
        return;
    }
    binding.target = &entry;
    binding.index = entry.index;
    binding.word = word;
    binding.mask = mask;
    binding.shift = fieldShift(mask);
    binding.pin = &pin;
    binding.callback(*this, binding);
    bindNode(pin.connectedItem(), &binding);
}

uint16_t ShaderSystem::compileTextureFlagged(ShaderInfo& owner, PinId pin, uint16_t defaultIndex, ShaderWord word,
                                             uint16_t mask, float constant)
{
    Node* item = owner.node ? heldItem(*owner.node, pin) : nullptr;
    const uint16_t result = compileTexture(item, defaultIndex);
    if (word.index == noWord.index || !item)
        return result;
    const NodeType type = item->type();
    if (type != NT_TEX_RGB && type != NT_TEX_FLOAT)
    {
        // Any other input (another texture, or a linker whose value may change behind it)
        // counts as differing from the constant for good.
        setBits(owner.index, word, mask);
        return result;
    }
    UpdateBinding flag;
    flag.callback = type == NT_TEX_RGB ? &ValueBindings::updateRgbFlag : &ValueBindings::updateFloatFlag;
    flag.target = &owner;
    flag.index = this->word(result, type == NT_TEX_RGB ? rgbTextureWord::colour : floatTextureWord::value);
    flag.word = word;
    flag.mask = mask;
    flag.value = constant;
    ShaderInfo* itemEntry = findInfo(item);
    if (!itemEntry)
        itemEntry = bindNode(item, nullptr);
    itemEntry->bindings.push_back(flag);
    flag.callback(*this, flag);
    return result;
}

uint16_t ShaderSystem::compileFloatFlagged(ShaderInfo& owner, PinId pin, uint16_t defaultIndex,
                                           const UpdateBinding* extra, ShaderWord word, float constant,
                                           uint16_t mask)
{
    Node* item = owner.node ? heldItem(*owner.node, pin) : nullptr;
    const uint16_t result = compileFloatValue(item, defaultIndex, extra);
    if (!item || word.index == noWord.index)
        return result;
    // The flag sits on the value node behind any linkers, whose edits run the value refresh
    // first: an edit behind a linker keeps the flag current.
    ShaderInfo* valueEntry = bindNode(item, nullptr);
    if (!valueEntry || this->word(result, valueWord::code) != shaderCode::floatValue)
        return result;
    UpdateBinding flag;
    flag.callback = &ValueBindings::updateFloatFlag;
    flag.target = &owner;
    flag.index = this->word(result, valueWord::position);
    flag.word = word;
    flag.mask = mask;
    flag.value = constant;
    valueEntry->bindings.push_back(flag);
    flag.callback(*this, flag);
    return result;
}

Node* ShaderSystem::wrapperFor(Node* texture)
{
    auto found = wrapperOfTexture.find(texture->id());
    if (found != wrapperOfTexture.end())
        return found->second;
    const size_t next = wrapperOfTexture.size();
    if (next == textureWrappers.size())
        textureWrappers.push_back(shaderSystemDetail::createFallback(*privateGraph, NT_MAT_DIFFUSE));
    Node* wrapper = textureWrappers[next];
    wrapperOfTexture.emplace(texture->id(), wrapper);
    return wrapper;
}

void ShaderSystem::compileMeshInput(NodePin* pin)
{
    if (!pin)
        return;
    if (pin->type() == PT_OBJECTLAYER)
        addObjectLayerSlot(pin->connectedItem(), pin);
    else if (pin->type() == PT_MATERIAL)
        addMaterialSlot(pin->connectedItem(), pin);
}

void ShaderSystem::addMaterialSlot(Node* item, NodePin* pin)
{
    ShaderInfo* entry = nullptr;
    uint16_t index;
    if (item && item->outType() == PT_TEXTURE)
    {
        // Each distinct texture gets a diffuse wrapper of its own that shows it.
        index = compileMaterial(wrapperFor(item), defaultIndices.material, &entry);
        const uint16_t texture = compileTexture(item, defaultIndices.diffuse);
        setWord(index, diffuseWord::colour, texture);
    }
    else
        index = compileMaterial(item, defaultIndices.material, &entry);
    arrays.materialIndices.write().push_back(index);
    arrays.materialIds.write().push_back(shaderSystemDetail::numberOf(materialIdMap, index));
    if (entry->node && entry->material)
        entry->material->slots.push_back(materialSlots.size());
    if (!pin && item)
        materialSlotItems.emplace_back(materialSlots.size(), item);
    materialSlots.push_back(Slot{entry, pin, index});
}

void ShaderSystem::addObjectLayerSlot(Node* item, NodePin* pin)
{
    ShaderInfo* entry = nullptr;
    const uint16_t index = compileObjectLayer(item, defaultIndices.objectLayer, &entry);
    arrays.objectLayerIndices.write().push_back(index);
    arrays.objectLayerIds.write().push_back(shaderSystemDetail::numberOf(objectLayerIdMap, index));
    if (!pin && item)
        objectLayerSlotItems.emplace_back(objectLayerSlots.size(), item);
    objectLayerSlots.push_back(Slot{entry, pin, index});
}

void ShaderSystem::setEnvironmentNode(Node* node)
{
    if (node == environmentNode)
        return;
    environmentNode = node;
    needsFullRecompile = true;
}

void ShaderSystem::compileEnvironment(Node* node)
{
    if (node == environmentNode)
        return;
    environmentNode = node;
    if (node)
        environment = compileEnvironmentNode(node);
}

uint16_t ShaderSystem::compilePreview(NodeItem* item, uint64_t newLevel)
{
    Node* target = nullptr;
    bool found = true;
    if (item && item->isNode())
        target = static_cast<Node*>(item);
    else if (item)
    {
        const auto& outputs = static_cast<NodeGraph*>(item)->outputLinkers();
        if (outputs.empty())
            found = false;
        else
        {
            Node* output = outputs.front();
            Node* input = output->pinCount() ? output->pinByIndex(0)->inputNode() : nullptr;
            target = input ? input : output;
        }
    }
    reset(newLevel);
    previewItemFlag = 0;
    // A graph without outputs has nothing to show: the default material stands in.
    if (!found)
        return defaultIndices.material;
    if (target && target->outType() == PT_TEXTURE)
    {
        previewItemFlag = 1;
        return compileTexture(target, defaultIndices.texture);
    }
    addMaterialSlot(target, nullptr);
    return materialSlots.back().index;
}

void ShaderSystem::getShaderData(ShaderData& out)
{
    // Render threads always find an image array, empty or not; creating it is no write.
    if (!arrays.images.data)
        arrays.images.data = new RefVector<ShaderImage>();
    arrays.publishTo(out);
}

ShaderData ShaderSystem::snapshot()
{
    ShaderData data;
    getShaderData(data);
    return data;
}

namespace shaderSystemDetail
{
template <typename T>
void drop(TrackedArray<T>& array, uint64_t level)
{
    array.data = nullptr;
    array.level = level;
}

template <typename T>
const T* elementAt(const TrackedArray<T>& array, uint64_t index)
{
    return index < array.size() ? &(*array.get())[index] : nullptr;
}
} // namespace shaderSystemDetail

void ShaderSystem::dropArrays(uint64_t newLevel)
{
    using shaderSystemDetail::drop;
    drop(arrays.shaderNodes, newLevel);
    drop(arrays.materialIndices, newLevel);
    drop(arrays.materialIds, newLevel);
    drop(arrays.objectLayerIndices, newLevel);
    drop(arrays.objectLayerIds, newLevel);
    drop(arrays.vec4Data, newLevel);
    drop(arrays.floatData, newLevel);
    drop(arrays.matrixData, newLevel);
    drop(arrays.tableData, newLevel);
    drop(arrays.images, newLevel);
    drop(arrays.imageLinks, newLevel);
}

uint16_t ShaderSystem::word(uint16_t entry, ShaderWord word) const
{
    return wordAt(entry, word.index);
}

uint16_t ShaderSystem::wordAt(uint16_t entry, int position) const
{
    const ShaderNode* node = shaderSystemDetail::elementAt(arrays.shaderNodes, entry);
    return node && position >= 0 && position < ShaderNode::wordCount ? node->word[position] : noneOperand;
}

void ShaderSystem::setWord(uint16_t entry, ShaderWord word, uint16_t value)
{
    if (entry >= arrays.shaderNodes.size() || word.index >= ShaderNode::wordCount)
        return;
    arrays.shaderNodes.write()[entry][word] = value;
}

size_t ShaderSystem::entryCount() const
{
    return arrays.shaderNodes.size();
}

uint16_t ShaderSystem::appendEntry()
{
    return ::appendEntry(arrays.shaderNodes, appendLog);
}

size_t ShaderSystem::floatCount() const
{
    return arrays.floatData.size();
}

size_t ShaderSystem::vec4Count() const
{
    return arrays.vec4Data.size();
}

uint16_t ShaderSystem::appendFloat(float value)
{
    return ::appendFloat(arrays.floatData, value, appendLog);
}

float ShaderSystem::floatAt(uint64_t index) const
{
    const float* value = shaderSystemDetail::elementAt(arrays.floatData, index);
    return value ? *value : 0.0f;
}

void ShaderSystem::setFloat(uint64_t index, float value)
{
    if (index < arrays.floatData.size())
        arrays.floatData.write()[index] = value;
}

uint16_t ShaderSystem::appendVec4(const Zizuza::Vec4<float>& value)
{
    return ::appendVec4(arrays.vec4Data, value, appendLog);
}

Zizuza::Vec4<float> ShaderSystem::vec4At(uint64_t index) const
{
    const Zizuza::Vec4<float>* value = shaderSystemDetail::elementAt(arrays.vec4Data, index);
    return value ? *value : Zizuza::Vec4<float>{0, 0, 0, 0};
}

void ShaderSystem::setVec4(uint64_t index, const Zizuza::Vec4<float>& value)
{
    if (index < arrays.vec4Data.size())
        arrays.vec4Data.write()[index] = value;
}

size_t ShaderSystem::matrixCount() const
{
    return arrays.matrixData.size();
}

uint16_t ShaderSystem::appendMatrix(const Zizuza::Matrix<float>& value)
{
    return ::appendMatrix(arrays.matrixData, value, appendLog);
}

Zizuza::Matrix<float> ShaderSystem::matrixAt(uint64_t index) const
{
    const Zizuza::Matrix<float>* value = shaderSystemDetail::elementAt(arrays.matrixData, index);
    return value ? *value : Zizuza::Matrix<float>::identity();
}

void ShaderSystem::setMatrix(uint64_t index, const Zizuza::Matrix<float>& value)
{
    if (index < arrays.matrixData.size())
        arrays.matrixData.write()[index] = value;
}

size_t ShaderSystem::tableCount() const
{
    return arrays.tableData.size();
}

uint16_t ShaderSystem::appendTableBlocks(size_t blockCount)
{
    const float zeros[tableBlockLength] = {};
    const size_t before = arrays.tableData.size();
    uint16_t first = noneOperand;
    for (size_t i = 0; i < blockCount; ++i)
    {
        const uint16_t block = ::appendTableBlock(arrays.tableData, zeros, appendLog);
        if (block == noneOperand)
        {
            // All or nothing: a table with half its blocks would be read past its end.
            if (arrays.tableData.size() != before)
                arrays.tableData.write().resize(before);
            return noneOperand;
        }
        if (i == 0)
            first = block;
    }
    return first;
}

float ShaderSystem::tableAt(uint64_t index) const
{
    const float* value = shaderSystemDetail::elementAt(arrays.tableData, index);
    return value ? *value : 0.0f;
}

float* ShaderSystem::tableForWrite(uint64_t start, size_t length)
{
    if (start > arrays.tableData.size() || length > arrays.tableData.size() - start)
        return nullptr;
    return arrays.tableData.write().data() + start;
}

// --- Incremental update --------------------------------------------------------------------

void ShaderSystem::notify(const ChangeEvent& event, void* userData)
{
    const bool structural = event.type & shaderSystemDetail::structuralEvents;
    if (userData && !structural)
    {
        if (!needsFullRecompile && event.type == ITEM_VALUE_CHANGED && event.item && event.item->isNode())
            changedNodes.insert(static_cast<Node*>(event.item));
        return;
    }
    invalidate();
}

void ShaderSystem::invalidate()
{
    if (needsFullRecompile)
        return;
    if (ChangeManager* changes = ChangeManager::instance())
        changes->stopObserving(this);
    needsFullRecompile = true;
    changedNodes.clear();
}

void ShaderSystem::update(uint64_t newLevel)
{
    if (needsFullRecompile)
    {
        needsFullRecompile = false;
        recompileAll(newLevel);
    }
    else if (!changedNodes.empty())
    {
        level = newLevel;
        // Item-id order: the same edits give the same writes on every run.
        const std::vector<Node*> queued(changedNodes.begin(), changedNodes.end());
        changedNodes.clear();
        for (Node* node : queued)
            updateNode(node);
    }
    changedNodes.clear();
}

Node* ShaderSystem::slotItem(const Slot& slot, size_t number, const SlotItems& items)
{
    if (slot.pin)
        return slot.pin->connectedItem();
    const auto found = std::lower_bound(items.begin(), items.end(), number,
                                        [](const std::pair<size_t, Node*>& entry, size_t n) { return entry.first < n; });
    return found != items.end() && found->first == number ? found->second : nullptr;
}

void ShaderSystem::recompileAll(uint64_t newLevel)
{
    InfoMap oldInfo = std::move(infoMap);
    infoMap.clear();
    const std::vector<Slot> oldMaterialSlots = std::move(materialSlots);
    const std::vector<Slot> oldObjectLayerSlots = std::move(objectLayerSlots);
    const SlotItems oldMaterialItems = std::move(materialSlotItems);
    const SlotItems oldObjectLayerItems = std::move(objectLayerSlotItems);
    Node* oldEnvironment = environmentNode;

    reset(newLevel);
    arrays.materialIndices.write().reserve(oldMaterialSlots.size());
    arrays.materialIds.write().reserve(oldMaterialSlots.size());
    for (size_t i = 0; i < oldMaterialSlots.size(); ++i)
    {
        const Slot& old = oldMaterialSlots[i];
        addMaterialSlot(slotItem(old, i, oldMaterialItems), old.pin);
        const MaterialRecord* before = old.entry ? old.entry->material.get() : nullptr;
        MaterialRecord* after = materialSlots.back().entry->material.get();
        if (observer && after && (!before || shaderSystemDetail::recordsDiffer(*before, *after)))
            observer->materialDataChanged(i, after);
    }
    arrays.objectLayerIndices.write().reserve(oldObjectLayerSlots.size());
    arrays.objectLayerIds.write().reserve(oldObjectLayerSlots.size());
    for (size_t i = 0; i < oldObjectLayerSlots.size(); ++i)
        addObjectLayerSlot(slotItem(oldObjectLayerSlots[i], i, oldObjectLayerItems), oldObjectLayerSlots[i].pin);
    if (oldEnvironment)
    {
        environmentNode = oldEnvironment;
        environment = compileEnvironmentNode(oldEnvironment);
    }
    // Wrappers beyond what this pass needed wait for a later one; the old entries go now.
    oldInfo.clear();
}

void ShaderSystem::updateNode(Node* node)
{
    ShaderInfo* entry = findInfo(node);
    if (!entry)
    {
        reportError("Couldn't find shader update node in info map.");
        return;
    }
    if (!updatesInProgress.insert(node).second)
    {
        reportError("Shader bindings of %s lead back to it; the loop is cut there.", describeItem(node).c_str());
        return;
    }
    // Bindings appended while running are run too, so the list is walked by position.
    for (size_t i = 0; i < entry->bindings.size(); ++i)
    {
        const UpdateBinding binding = entry->bindings[i];
        runBinding(binding);
        Node* targetNode = binding.target ? binding.target->node : nullptr;
        if (targetNode && targetNode != node)
            updateNode(targetNode);
    }
    updatesInProgress.erase(node);
}

void ShaderSystem::runBinding(const UpdateBinding& binding)
{
    if (!binding.callback)
        return;
    MaterialRecord* record = binding.target ? binding.target->material.get() : nullptr;
    if (!observer || !record)
    {
        binding.callback(*this, binding);
        return;
    }
    MaterialRecord before;
    before.emitter = record->emitter;
    before.displacement = record->displacement;
    before.roundedEdges = record->roundedEdges;
    binding.callback(*this, binding);
    if (shaderSystemDetail::recordsDiffer(before, *record))
        for (uint64_t slot : record->slots)
            observer->materialDataChanged(slot, record);
}
