/*
 * Stores hair guides and hands out independent copies of them as generated hair. The guides and a
 * lock flag live in the HairState of the object's record: HostSetGuides fills it, Lock raises the
 * flag, GenerateHair copies the guides only while it is up, and Unlock lowers it. The thickness
 * data made beside the copy is read from the linked material at that moment, so it does not follow
 * later edits.
 */
#include "HairObject.h"

#include "BaseTag.h"
#include "HostIds.h"
#include "HostMaterialIds.h"
#include "HostNodeStates.h"
#include "NodeInternals.h"

using namespace hostnodes;

HairGuides* HairGuides::Alloc(Int32 count, Int32 segments)
{
    if (count < 0 || segments < 0)
        return nullptr;
    // Widened to 64 bits before adding and multiplying, so large inputs cannot wrap past the limit
    // below: 10 guides of 4 segments need 10 * 5 = 50 points.
    const Int64 points = Int64(count) * (segments > 0 ? Int64(segments) + 1 : 0);
    if (points > (Int64(1) << 26))
        return nullptr;
    auto* g = new HairGuides();
    g->count_ = count;
    g->segments_ = segments;
    g->points_.resize(size_t(points));
    g->rootUVs_.resize(size_t(count));
    return g;
}

Vector64 HairGuides::GetRootUV(Int32 index) const
{
    return index >= 0 && index < count_ ? rootUVs_[size_t(index)] : Vector64();
}

void HairGuides::SetRootUV(Int32 index, const Vector64& uv)
{
    if (index >= 0 && index < count_)
        rootUVs_[size_t(index)] = uv;
}

Float32 HairMaterialData::GetThickness(Int32 hair, Float32 t, Int32 segment) const
{
    const Float place = t < 0.0f ? 0.0 : (t > 1.0f ? 1.0 : Float(t));
    return Float32(root + (tip - root) * place);
}

HairGuides* HairObject::GetDynamicGuides()
{
    auto* s = dynamic_cast<HairState*>(Record().state.get());
    return s ? s->guides.get() : nullptr;
}

Bool HairObject::Lock(BaseDocument* doc, BaseThread* thread, Bool stateOnly, Int32 mode)
{
    HairState& s = stateOf<HairState>(Record());
    if (s.locked)
        return false;
    s.locked = true;
    return true;
}

void HairObject::Unlock()
{
    stateOf<HairState>(Record()).locked = false;
}

HairGuides* HairObject::GenerateHair(Int32 flags, Int32 count, Int32 segments, HairMaterialData** material, void* interpolationMap)
{
    // Cleared before the checks, so a refused call leaves the caller with null rather than a stale
    // pointer to free.
    if (material)
        *material = nullptr;
    auto* s = dynamic_cast<HairState*>(Record().state.get());
    if (s == nullptr || !s->locked || !s->guides)
        return nullptr;
    if (material)
    {
        auto* data = new HairMaterialData();
        if (const BaseTag* tag = GetTag(Thairmaterial))
            if (const BaseList2D* m = tag->GetDataInstance()->GetLink(HAIRMATERIALTAG_LINK, nullptr))
            {
                data->root = m->GetDataInstance()->GetFloat(HAIRMATERIAL_THICKNESS_ROOT, 1.0);
                data->tip = m->GetDataInstance()->GetFloat(HAIRMATERIAL_THICKNESS_TIP, 0.0);
            }
        *material = data;
    }
    return s->guides->GetClone();
}

void HairObject::HostSetGuides(HairGuides* guides)
{
    // Takes ownership and deletes the guides held before, so pointers from an earlier
    // GetDynamicGuides end here.
    stateOf<HairState>(Record()).guides.reset(guides);
    bumpDirty(this, DIRTYFLAGS_DATA);
}
