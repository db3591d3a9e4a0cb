/*
 * Gives scene objects their matrices, modes, tags, caches and geometry by reading and writing the
 * record behind the node. Position, rotation and scale are not stored: they are read out of the
 * local matrix and written back into it through SetMl. Global matrices are worked out on each call
 * by climbing the parents and, at the top of a cache, the generator. Setters of matrices and modes
 * end in bumpDirty, which feeds the counters that CheckCache compares with those kept for the last
 * build.
 */
#include "BaseObject.h"

#include <algorithm>

#include "BaseTag.h"
#include "HostIds.h"
#include "NodeInternals.h"
#include "PolygonObject.h"

using namespace hostnodes;

BaseObject* BaseObject::Alloc(Int32 type)
{
    // A type that is no object is refused before anything is made, which keeps the cast below
    // valid.
    if (baseTypeOfKind(kindOfType(type)) != Obase)
        return nullptr;
    return static_cast<BaseObject*>(allocNode(type));
}

Matrix64 BaseObject::GetMl() const
{
    return Record().object->ml;
}

void BaseObject::SetMl(const Matrix64& m)
{
    Record().object->ml = m;
    bumpDirty(this, DIRTYFLAGS_MATRIX);
}

Matrix64 BaseObject::GetUpMg() const
{
    // The top object of a cache has no parent in a list, so its cacheParent takes that place; an
    // object with neither gets the identity.
    if (const BaseObject* up = GetUp())
        return up->GetMg();
    if (const C4DAtom* gen = Record().object->cacheParent)
        return static_cast<const BaseObject*>(gen)->GetMg();
    return Matrix64();
}

Matrix64 BaseObject::GetMg() const
{
    return GetUpMg() * GetMl();
}

void BaseObject::SetMg(const Matrix64& m)
{
    // Solves GetMg for the local matrix: global = up * local, so local is the inverse of up times
    // m.
    SetMl(~GetUpMg() * m);
}

Vector64 BaseObject::GetRelPos() const
{
    return GetMl().off;
}

void BaseObject::SetRelPos(const Vector64& v)
{
    Matrix64 m = GetMl();
    m.off = v;
    SetMl(m);
}

Vector64 BaseObject::GetRelScale() const
{
    const Matrix64 m = GetMl();
    return Vector64(m.v1.GetLength(), m.v2.GetLength(), m.v3.GetLength());
}

Vector64 BaseObject::GetRelRot() const
{
    return MatrixToHPB(GetMl());
}

void BaseObject::SetRelRot(const Vector64& v)
{
    const Matrix64 old = GetMl();
    // Scale and offset come from the old matrix and are put into the new one, which HPBToMatrix
    // alone would leave without them.
    const Vector64 s = GetRelScale();
    Matrix64 m = HPBToMatrix(v) * MatrixScale(s);
    m.off = old.off;
    SetMl(m);
}

void BaseObject::SetRelScale(const Vector64& v)
{
    Matrix64 m = HPBToMatrix(GetRelRot()) * MatrixScale(v);
    m.off = GetMl().off;
    SetMl(m);
}

Int32 BaseObject::GetRenderMode() const
{
    return Record().object->renderMode;
}

void BaseObject::SetRenderMode(Int32 mode)
{
    Record().object->renderMode = mode;
    bumpDirty(this, DIRTYFLAGS_DATA);
}

Int32 BaseObject::GetEditorMode() const
{
    return Record().object->editorMode;
}

void BaseObject::SetEditorMode(Int32 mode)
{
    Record().object->editorMode = mode;
    bumpDirty(this, DIRTYFLAGS_DATA);
}

BaseTag* BaseObject::GetFirstTag() const
{
    return static_cast<BaseTag*>(Record().tags.first);
}

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const
{
    // The && counts nr down only at tags of the wanted type: with tags A, B, B, asking for B with
    // nr 1 passes the first B and returns the second.
    for (BaseTag* t = GetFirstTag(); t; t = t->GetNext())
        if (t->GetType() == type && nr-- == 0)
            return t;
    return nullptr;
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* pred)
{
    BaseTag* tag = BaseTag::Alloc(type);
    if (tag)
        InsertTag(tag, pred);
    return tag;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred)
{
    if (tag == nullptr)
        return;
    ListHead& list = Record().tags;
    // A pred from another list would tie two lists together in insertAfter, so the tag goes first
    // instead.
    if (pred && pred->Record().list != &list)
        pred = nullptr;
    insertAfter(list, tag, pred);
}

void BaseObject::KillTag(Int32 type, Int32 nr)
{
    BaseTag* tag = GetTag(type, nr);
    if (tag)
        BaseList2D::Free(tag);
}

BaseObject* BaseObject::GetCache() const
{
    return static_cast<BaseObject*>(Record().object->cache);
}

BaseObject* BaseObject::GetDeformCache() const
{
    return static_cast<BaseObject*>(Record().object->deformCache);
}

BaseObject* BaseObject::GetCacheParent() const
{
    const BaseObject* root = this;
    while (root->GetUp())
        root = root->GetUp();
    return static_cast<BaseObject*>(root->Record().object->cacheParent);
}

Bool BaseObject::CheckCache(HierarchyHelp* hh) const
{
    const ObjectRecord& r = *Record().object;
    if (r.cache == nullptr)
        return true;
    // DIRTYFLAGS_MATRIX is left out: moving a generator needs no rebuild, since GetMg applies its
    // matrix to the cache on each call.
    for (Int32 kind : {DIRTYFLAGS_DATA, DIRTYFLAGS_CHILDREN})
        if (IsDirty(DIRTYFLAGS(kind)))
            return true;
    return false;
}

Bool BaseObject::IsDirty(DIRTYFLAGS flags) const
{
    const NodeRecord& n = Record();
    // Slot i counts changes of flag 1 << i; a counter that differs from its builtDirty value means
    // a change since that value was recorded.
    for (Int32 i = 1; i < 8; ++i)
        if ((Int32(flags) & (1 << i)) && n.dirty[size_t(i)] != n.object->builtDirty[size_t(i)])
            return true;
    return false;
}

namespace {

// The box of the points of the object or of what stands for it (deform cache, then cache).
bool boundingBox(const BaseObject* op, Vector64& lo, Vector64& hi, Int32 depth = 0)
{
    const ObjectRecord& r = *op->Record().object;
    if (!r.points.empty())
    {
        lo = hi = r.points.front();
        for (const Vector64& p : r.points)
        {
            lo = Vector64(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector64(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        return true;
    }
    // A cache can hold a cache of its own; the limit ends the descent when they nest too deep.
    if (depth > 64)
        return false;
    for (const C4DAtom* c : {r.deformCache, r.cache})
        if (c && boundingBox(static_cast<const BaseObject*>(c), lo, hi, depth + 1))
            return true;
    return false;
}

} // namespace

Vector64 BaseObject::GetRad() const
{
    Vector64 lo, hi;
    // A box from (-1,0,0) to (3,2,0) gives the half size (2,1,0) here and the centre (1,1,0) in
    // GetMp.
    return boundingBox(this, lo, hi) ? (hi - lo) * 0.5 : Vector64();
}

Vector64 BaseObject::GetMp() const
{
    Vector64 lo, hi;
    return boundingBox(this, lo, hi) ? (hi + lo) * 0.5 : Vector64();
}

Bool BaseObject::SetPhong(Bool on, Bool anglelimit, Float angle)
{
    if (!on)
    {
        while (GetTag(Tphong))
            KillTag(Tphong);
        return true;
    }
    BaseTag* tag = GetTag(Tphong);
    if (tag == nullptr)
        tag = MakeTag(Tphong);
    if (tag == nullptr)
        return false;
    tag->SetParameter(DescID(PHONGTAG_PHONG_ANGLELIMIT), GeData(Int32(anglelimit ? 1 : 0)), DESCFLAGS_SET_0);
    tag->SetParameter(DescID(PHONGTAG_PHONG_ANGLE), GeData(angle), DESCFLAGS_SET_0);
    return true;
}

Bool BaseObject::GetDeformMode() const
{
    return GetDataInstance()->GetBool(ID_BASEOBJECT_GENERATOR_FLAG, true);
}

void BaseObject::SetDeformMode(Bool mode)
{
    SetParameter(DescID(ID_BASEOBJECT_GENERATOR_FLAG), GeData(Int32(mode ? 1 : 0)), DESCFLAGS_SET_0);
}

void PriorityList::Add(GeListNode* node, Int32 priority, Int32 flags)
{
    if (node)
        entries_.push_back(Entry {node, priority, flags});
}

void BaseObject::HostSetCache(BaseObject* cache, Bool deformCache)
{
    C4DAtom*& slot = deformCache ? Record().object->deformCache : Record().object->cache;
    if (slot == cache)
        return;
    if (slot)
    {
        // With the back pointer cleared first, the changes counted while the old cache is taken
        // apart stop at its root and do not climb to this object.
        slot->Record().object->cacheParent = nullptr;
        destroyNode(slot);
    }
    slot = nullptr;
    if (cache)
    {
        cache->Remove();
        cache->Record().object->cacheParent = this;
        slot = cache;
    }
    bumpDirty(this, DIRTYFLAGS_CACHE);
}

Int32 PointObject::GetPointCount() const
{
    return Int32(Record().object->points.size());
}

const Vector64* PointObject::GetPointR() const
{
    return Record().object->points.empty() ? nullptr : Record().object->points.data();
}

// Writing through the pointer counts no change, so the caller has to report it, for example with
// Message(MSG_UPDATE). ResizeObject can move the array and leave the pointer dangling.
Vector64* PointObject::GetPointW()
{
    return Record().object->points.empty() ? nullptr : Record().object->points.data();
}

PolygonObject* PolygonObject::Alloc(Int32 pointCount, Int32 polygonCount)
{
    auto* op = static_cast<PolygonObject*>(BaseObject::Alloc(Opolygon));
    if (op && !op->ResizeObject(pointCount, polygonCount))
        BaseList2D::Free(op);
    return op;
}

Int32 PolygonObject::GetPolygonCount() const
{
    return Int32(Record().object->polygons.size());
}

const CPolygon* PolygonObject::GetPolygonR() const
{
    return Record().object->polygons.empty() ? nullptr : Record().object->polygons.data();
}

CPolygon* PolygonObject::GetPolygonW()
{
    return Record().object->polygons.empty() ? nullptr : Record().object->polygons.data();
}

Bool PolygonObject::ResizeObject(Int32 pointCount, Int32 polygonCount)
{
    // Both counts are checked before either array changes, so a refused call leaves the object as
    // it was.
    if (pointCount < 0 || polygonCount < 0)
        return false;
    Record().object->points.resize(size_t(pointCount));
    Record().object->polygons.resize(size_t(polygonCount));
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}
