/*
 * Holds a polygon object's texture coordinates and makes new ones from a texture tag's projection.
 * The entries live in the UVWState of the tag's record, which the accessors and Resize share.
 * GenerateUVW either copies the object's existing tag or takes each polygon corner from object
 * space into tag space and through project.
 */
#include "UVWTag.h"

#include <cmath>

#include "HostIds.h"
#include "HostNodeStates.h"
#include "NodeInternals.h"
#include "PolygonObject.h"

using namespace hostnodes;

UVWTag* UVWTag::Alloc(Int32 count)
{
    if (count < 0)
        return nullptr;
    auto* tag = static_cast<UVWTag*>(BaseTag::Alloc(Tuvw));
    if (tag)
        tag->Resize(count);
    return tag;
}

Int32 UVWTag::GetDataCount() const
{
    // A record without a UVWState counts as an empty tag.
    const auto* s = dynamic_cast<const UVWState*>(Record().state.get());
    return s ? Int32(s->values.size()) : 0;
}

ConstUVWHandle UVWTag::GetDataAddressR() const
{
    const auto* s = dynamic_cast<const UVWState*>(Record().state.get());
    return s && !s->values.empty() ? s->values.data() : nullptr;
}

UVWHandle UVWTag::GetDataAddressW()
{
    UVWState& s = stateOf<UVWState>(Record());
    return s.values.empty() ? nullptr : s.values.data();
}

Bool UVWTag::Resize(Int32 count)
{
    if (count < 0)
        return false;
    // Added entries start as zeros. Resizing can move the storage, so pointers fetched earlier
    // must be fetched again.
    stateOf<UVWState>(Record()).values.resize(size_t(count));
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}

namespace {

constexpr Int32 kProjectionSpherical = 0;
constexpr Int32 kProjectionFlat = 2;

Vector64 project(Int32 projection, const Vector64& q)
{
    if (projection == kProjectionFlat)
        return Vector64(0.5 + 0.5 * q.x, 0.5 - 0.5 * q.y, 0.0);
    const Vector64 d = q.GetNormalized();
    // The centre itself has no direction, so it gets the middle of the texture.
    if (d.IsZero())
        return Vector64(0.5, 0.5, 0.0);
    // Rounding can leave y just past 1, where asin would give NaN.
    const Float y = d.y < -1.0 ? -1.0 : (d.y > 1.0 ? 1.0 : d.y);
    // Direction +z lands at u 0.5 and +x at 0.75; straight up gives v 0.
    return Vector64(0.5 + std::atan2(d.x, d.z) / (2.0 * PI), 0.5 - std::asin(y) / PI, 0.0);
}

} // namespace

UVWTag* GenerateUVW(const PolygonObject* op, const Matrix64& opmg, const TextureTag* tp, const Matrix64& texopmg, const BaseDraw* view)
{
    if (op == nullptr)
        return nullptr;
    const Int32 projection = tp ? tp->GetDataInstance()->GetInt32(TEXTURETAG_PROJECTION) : TEXTURETAG_PROJECTION_UVW;
    const Int32 count = op->GetPolygonCount();
    if (projection == TEXTURETAG_PROJECTION_UVW)
    {
        const auto* own = static_cast<const UVWTag*>(op->GetTag(Tuvw));
        if (own == nullptr)
            return nullptr;
        // The copy's length follows the source tag, not the polygon count.
        UVWTag* copy = UVWTag::Alloc(own->GetDataCount());
        if (copy && own->GetDataCount() > 0)
            std::copy(own->GetDataAddressR(), own->GetDataAddressR() + own->GetDataCount(), copy->GetDataAddressW());
        return copy;
    }
    if (projection != kProjectionFlat && projection != kProjectionSpherical)
        return nullptr;
    UVWTag* tag = UVWTag::Alloc(count);
    if (tag == nullptr || count == 0)
        return tag;
    // Points go from object space to world and then into tag space. tp is not null here, since a
    // missing tag selects UVW and has returned above.
    const Matrix64 toTexture = ~(texopmg * tp->GetMl()) * opmg;
    const Vector64* points = op->GetPointR();
    const Int32 pointCount = op->GetPointCount();
    const CPolygon* polys = op->GetPolygonR();
    UVWHandle out = tag->GetDataAddressW();
    // A corner index outside the point array yields zero coordinates instead of a read out of
    // bounds.
    const auto at = [&](Int32 i) { return i >= 0 && i < pointCount ? project(projection, toTexture * points[i]) : Vector64(); };
    for (Int32 i = 0; i < count; ++i)
        out[i] = UVWStruct {at(polys[i].a), at(polys[i].b), at(polys[i].c), at(polys[i].d)};
    return tag;
}
