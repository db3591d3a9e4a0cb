#include "HostNodeStates.h"

#include "NodeInternals.h"

namespace hostnodes {

bool SelectionState::write(HyperFile& hf) const
{
    const std::vector<Int32> indices(select.HostIndices().begin(), select.HostIndices().end());
    return hf.WriteMemory(indices.data(), Int(indices.size() * sizeof(Int32)));
}

bool SelectionState::read(HyperFile& hf)
{
    ArrayState<Int32> indices;
    if (!indices.read(hf))
        return false;
    select.DeselectAll();
    for (Int32 i : indices.values)
        select.Select(i);
    return true;
}

std::unique_ptr<HostNodeState> HairState::clone() const
{
    auto copy = std::make_unique<HairState>();
    if (guides)
        copy->guides.reset(guides->GetClone());
    return copy;
}

bool HairState::write(HyperFile& hf) const
{
    if (!hf.WriteBool(guides != nullptr))
        return false;
    if (!guides)
        return true;
    std::vector<Vector64> uvs;
    for (Int32 i = 0; i < guides->GetCount(); ++i)
        uvs.push_back(guides->GetRootUV(i));
    return hf.WriteInt32(guides->GetCount()) && hf.WriteInt32(guides->GetSegmentCount()) &&
           hf.WriteMemory(guides->GetPoints(), Int(guides->GetPointCount()) * Int(sizeof(Vector64))) &&
           hf.WriteMemory(uvs.data(), Int(uvs.size() * sizeof(Vector64)));
}

bool HairState::read(HyperFile& hf)
{
    Bool has = false;
    if (!hf.ReadBool(&has))
        return false;
    guides.reset();
    if (!has)
        return true;
    Int32 count = 0, segments = 0;
    ArrayState<Vector64> points, uvs;
    if (!hf.ReadInt32(&count) || !hf.ReadInt32(&segments) || !points.read(hf) || !uvs.read(hf))
        return false;
    HairGuides* g = HairGuides::Alloc(count, segments);
    if (g == nullptr || points.values.size() != size_t(g->GetPointCount()) || uvs.values.size() != size_t(count))
    {
        HairGuides::Free(g);
        return false;
    }
    std::copy(points.values.begin(), points.values.end(), g->GetPoints());
    for (Int32 i = 0; i < count; ++i)
        g->SetRootUV(i, uvs.values[size_t(i)]);
    guides.reset(g);
    return true;
}

std::unique_ptr<HostNodeState> savedStateFor(NodeKind kind)
{
    switch (kind)
    {
    case NodeKind::UVWTag: return std::make_unique<UVWState>();
    case NodeKind::VertexMapTag: return std::make_unique<VertexMapState>();
    case NodeKind::SelectionTag: return std::make_unique<SelectionState>();
    case NodeKind::HairObject: return std::make_unique<HairState>();
    default: return nullptr;
    }
}

} // namespace hostnodes
