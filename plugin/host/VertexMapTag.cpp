/*
 * Keeps a vertex map's weights in the VertexMapState of the tag's record, which the accessors and
 * Resize share.
 */
#include "VertexMapTag.h"

#include "HostIds.h"
#include "HostNodeStates.h"
#include "NodeInternals.h"

using namespace hostnodes;

VertexMapTag* VertexMapTag::Alloc(Int32 count)
{
    if (count < 0)
        return nullptr;
    auto* tag = static_cast<VertexMapTag*>(BaseTag::Alloc(Tvertexmap));
    if (tag)
        tag->Resize(count);
    return tag;
}

Int32 VertexMapTag::GetDataCount() const
{
    // A record without a VertexMapState counts as an empty map.
    const auto* s = dynamic_cast<const VertexMapState*>(Record().state.get());
    return s ? Int32(s->values.size()) : 0;
}

const Float32* VertexMapTag::GetDataAddressR() const
{
    const auto* s = dynamic_cast<const VertexMapState*>(Record().state.get());
    return s && !s->values.empty() ? s->values.data() : nullptr;
}

Float32* VertexMapTag::GetDataAddressW()
{
    VertexMapState& s = stateOf<VertexMapState>(Record());
    return s.values.empty() ? nullptr : s.values.data();
}

Bool VertexMapTag::Resize(Int32 count)
{
    if (count < 0)
        return false;
    // Kept weights stay and added ones are 0. The storage may move, so pointers from before the
    // call must not be used afterwards.
    stateOf<VertexMapState>(Record()).values.resize(size_t(count), 0.0f);
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}
