// Objects of the scene: matrices, modes, tags, caches and the geometry of point objects.
#pragma once

#include <vector>

#include "BaseList2D.h"
#include "Matrix64.h"

class BaseTag;
class BaseDocument;

enum : Int32 { MODE_ON = 0, MODE_OFF = 1, MODE_UNDEF = 2 };

// Plug-in object info flag: the object is a generator, and ExecutePasses asks its
// GetVirtualObjects for its cache.
enum : Int32 { OBJECT_GENERATOR = 4 };

// The host's handle of one cache build, passed to GetVirtualObjects.
class HierarchyHelp
{
public:
    BaseDocument* GetDocument() const { return doc_; }
    explicit HierarchyHelp(BaseDocument* doc) : doc_(doc) {}

private:
    BaseDocument* doc_;
};

// The nodes that ExecutePasses runs (Execute) in its expression pass, lowest priority first.
class PriorityList
{
public:
    void Add(GeListNode* node, Int32 priority, Int32 flags);
    struct Entry
    {
        GeListNode* node;
        Int32 priority;
        Int32 flags;
    };
    const std::vector<Entry>& HostEntries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class BaseObject : public BaseList2D
{
public:
    static BaseObject* Alloc(Int32 type);

    BaseObject* GetNext() const { return static_cast<BaseObject*>(GeListNode::GetNext()); }
    BaseObject* GetPred() const { return static_cast<BaseObject*>(GeListNode::GetPred()); }
    BaseObject* GetUp() const { return static_cast<BaseObject*>(GeListNode::GetUp()); }
    BaseObject* GetDown() const { return static_cast<BaseObject*>(GeListNode::GetDown()); }
    BaseObject* GetDownLast() const { return static_cast<BaseObject*>(GeListNode::GetDownLast()); }

    // The local matrix is stored; the global one is the parents' (or, inside a cache, the
    // generator's) global matrix times it.
    Matrix64 GetMl() const;
    void SetMl(const Matrix64& m);
    Matrix64 GetMg() const;
    void SetMg(const Matrix64& m);
    Matrix64 GetMgn() const { return GetMg().GetNormalized(); }
    Matrix64 GetUpMg() const;
    Vector64 GetRelPos() const;
    void SetRelPos(const Vector64& v);
    // Heading, pitch and bank of the local matrix (HPBToMatrix).
    Vector64 GetRelRot() const;
    void SetRelRot(const Vector64& v);
    Vector64 GetRelScale() const;
    void SetRelScale(const Vector64& v);
    Vector64 GetAbsPos() const { return GetRelPos(); }
    // Stand-in choice: objects have no frozen transformation, so the absolute rotation and
    // scale are the relative ones.
    Vector64 GetAbsRot() const { return GetRelRot(); }
    Vector64 GetAbsScale() const { return GetRelScale(); }

    Int32 GetRenderMode() const;
    void SetRenderMode(Int32 mode);
    Int32 GetEditorMode() const;
    void SetEditorMode(Int32 mode);

    BaseTag* GetFirstTag() const;
    // The nr-th tag of the type (0 the first), null when there is none.
    BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
    // A new tag of the type after pred (first when pred is null); null when it cannot be made.
    BaseTag* MakeTag(Int32 type, BaseTag* pred = nullptr);
    void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);
    void KillTag(Int32 type, Int32 nr = 0);

    BaseObject* GetCache() const;
    BaseObject* GetDeformCache() const;
    // The generator whose cache holds this object (at any depth), null outside caches.
    BaseObject* GetCacheParent() const;
    // In GetVirtualObjects: the cache built last time; whether it must be built again (there is
    // none, or the object's data or children changed since); whether counters of the kinds
    // changed since the last build.
    BaseObject* GetCache(HierarchyHelp* hh) const { return GetCache(); }
    Bool CheckCache(HierarchyHelp* hh) const;
    Bool IsDirty(DIRTYFLAGS flags) const;

    // Half the size and the centre of the object's bounding box in its own space: of its
    // points, else of its deform cache or cache; zero for an object without geometry.
    Vector64 GetRad() const;
    Vector64 GetMp() const;
    // Switches phong shading through the object's phong tag: on makes or updates one (angle
    // limit 1001, angle 1002 in degrees), off removes them.
    Bool SetPhong(Bool on, Bool anglelimit, Float angle);
    // The object's enable switch (parameter 906, on when absent).
    Bool GetDeformMode() const;
    void SetDeformMode(Bool mode);
    // Host internal (and for tests that set caches by hand): the object takes cache (null
    // removes it) and frees the cache it had.
    void HostSetCache(BaseObject* cache, Bool deformCache = false);

protected:
    BaseObject() = default;
};
