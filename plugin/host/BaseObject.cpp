#include "BaseObject.h"

#include "BaseTag.h"
#include "HostIds.h"
#include "NodeInternals.h"
#include "PolygonObject.h"

using namespace hostnodes;

BaseObject* BaseObject::Alloc(Int32 type)
{
    const NodeKind kind = kindOfType(type);
    if (kind != NodeKind::Object && kind != NodeKind::PointObject && kind != NodeKind::PolygonObject)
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
    return static_cast<BaseObject*>(Record().object->cacheParent);
}

void BaseObject::HostSetCache(BaseObject* cache, Bool deformCache)
{
    C4DAtom*& slot = deformCache ? Record().object->deformCache : Record().object->cache;
    if (slot == cache)
        return;
    if (slot)
    {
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
    if (pointCount < 0 || polygonCount < 0)
        return false;
    Record().object->points.resize(size_t(pointCount));
    Record().object->polygons.resize(size_t(polygonCount));
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}
