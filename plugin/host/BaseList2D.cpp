/*
 * Keeps a node's name, container, bits, shaders, byte blocks and layer in its Record, which these
 * methods read and write. Setters for name, data, bits and layer also bump the matching dirty
 * flag, so a change made straight through the pointer from GetDataInstance does not pass that
 * step. The layer is held as a link target and resolved on each read.
 */
#include "BaseList2D.h"

#include <cstring>

#include "BaseDocument.h"
#include "BaseMaterial.h"
#include "HostIds.h"
#include "LayerObject.h"
#include "NodeInternals.h"
#include "PluginRegistry.h"

using namespace hostnodes;

BaseList2D* BaseList2D::Alloc(Int32 type)
{
    // Documents have their own Alloc and must not go through the general allocNode path.
    if (kindOfType(type) == NodeKind::Document)
        return BaseDocument::Alloc();
    return static_cast<BaseList2D*>(allocNode(type));
}

void BaseList2D::FreeNode(C4DAtom* node)
{
    freeNode(node);
}

String BaseList2D::GetName() const
{
    return Record().name;
}

void BaseList2D::SetName(const String& name)
{
    Record().name = name;
    bumpDirty(this, DIRTYFLAGS_DATA);
}

String BaseList2D::GetTypeName() const
{
    // The host's own names come first, then the plug-in registry; a type known to neither gives an
    // empty string.
    if (const char* n = hostTypeName(GetType()))
        return String(n);
    if (const PluginEntry* p = FindPlugin(GetType()))
        return p->name;
    return String();
}

BaseContainer* BaseList2D::GetDataInstance()
{
    return &Record().data;
}

const BaseContainer* BaseList2D::GetDataInstance() const
{
    return &Record().data;
}

BaseContainer BaseList2D::GetData() const
{
    return Record().data;
}

void BaseList2D::SetData(const BaseContainer& bc, Bool add)
{
    // Merging keeps existing entries that bc lacks; replacing drops them.
    if (add)
        Record().data.MergeContainer(bc);
    else
        Record().data = bc;
    bumpDirty(this, DIRTYFLAGS_DATA);
}

Int32 BaseList2D::GetAllBits() const
{
    return Record().bits;
}

void BaseList2D::SetAllBits(Int32 bits)
{
    Record().bits = bits;
    bumpDirty(this, DIRTYFLAGS_SELECT);
}

Bool BaseList2D::GetBit(Int32 mask) const
{
    // One shared bit is enough: bits 2 tested with mask 10 (2 | 8) gives true.
    return (Record().bits & mask) != 0;
}

void BaseList2D::SetBit(Int32 mask)
{
    // Going through SetAllBits marks the selection dirty even when the bit was already set; DelBit
    // and ToggleBit work the same way.
    SetAllBits(Record().bits | mask);
}

void BaseList2D::DelBit(Int32 mask)
{
    SetAllBits(Record().bits & ~mask);
}

void BaseList2D::ToggleBit(Int32 mask)
{
    SetAllBits(Record().bits ^ mask);
}

BaseShader* BaseList2D::GetFirstShader() const
{
    return static_cast<BaseShader*>(Record().shaders.first);
}

void BaseList2D::InsertShader(BaseShader* shader, BaseShader* pred)
{
    if (shader == nullptr || static_cast<C4DAtom*>(shader) == static_cast<C4DAtom*>(this))
        return;
    ListHead& list = Record().shaders;
    // A predecessor from another list is dropped, so that insertAfter does not get a position
    // outside this node's shader list.
    if (pred && pred->Record().list != &list)
        pred = nullptr;
    insertAfter(list, shader, pred);
}

Bool BaseList2D::AddUniqueID(Int32 appId, const Char* mem, Int bytes)
{
    // Zero bytes with a null pointer is valid and stores an empty block under the id.
    if (bytes < 0 || (bytes > 0 && mem == nullptr))
        return false;
    auto& ids = Record().uniqueIds;
    std::vector<char> block(mem, mem + bytes);
    // Replacing in place keeps one block per id and leaves the order seen by GetUniqueIDIndex
    // unchanged.
    for (auto& e : ids)
        if (e.first == appId)
        {
            e.second = std::move(block);
            return true;
        }
    ids.emplace_back(appId, std::move(block));
    return true;
}

Bool BaseList2D::FindUniqueID(Int32 appId, const Char*& mem, Int& bytes) const
{
    for (const auto& e : Record().uniqueIds)
        if (e.first == appId)
        {
            // The pointer leads into the node's own storage and dies when this id's block is
            // replaced or the node goes. An empty block may give a null pointer, so callers must
            // go by the return value.
            mem = e.second.data();
            bytes = Int(e.second.size());
            return true;
        }
    mem = nullptr;
    bytes = 0;
    return false;
}

Int32 BaseList2D::GetUniqueIDCount() const
{
    return Int32(Record().uniqueIds.size());
}

Bool BaseList2D::GetUniqueIDIndex(Int32 index, Int32& appId, const Char*& mem, Int& bytes) const
{
    const auto& ids = Record().uniqueIds;
    if (index < 0 || size_t(index) >= ids.size())
        return false;
    appId = ids[size_t(index)].first;
    mem = ids[size_t(index)].second.data();
    bytes = Int(ids[size_t(index)].second.size());
    return true;
}

UInt64 BaseList2D::GetGUID() const
{
    return Record().guid;
}

LayerObject* BaseList2D::GetLayerObject(BaseDocument* doc) const
{
    if (!Record().object)
        return nullptr;
    C4DAtom* a = resolve(Record().object->layer);
    // The kind is checked before the cast below, since a link target can name any sort of node.
    if (a == nullptr || a->Record().kind != NodeKind::Layer)
        return nullptr;
    LayerObject* layer = static_cast<LayerObject*>(a);
    return doc == nullptr || layer->GetDocument() == doc ? layer : nullptr;
}

Bool BaseList2D::SetLayerObject(LayerObject* layer)
{
    if (!Record().object)
        return false;
    Record().object->layer = targetOf(layer);
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}
