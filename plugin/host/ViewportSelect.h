// Picking objects in a view: the host answers from the view's scripted pick map.
#pragma once

#include <vector>

#include "HostTypes.h"

class BaseDraw;
class BaseDocument;
class BaseObject;
class LassoSelection;
struct Matrix64;

// Objects found by a pick, nearest first.
class C4DObjectList
{
public:
    static C4DObjectList* Alloc() { return new C4DObjectList(); }
    static void Free(C4DObjectList*& list)
    {
        delete list;
        list = nullptr;
    }
    Int32 GetCount() const { return Int32(objects_.size()); }
    // Null for an index outside.
    BaseObject* GetObject(Int32 i) const { return i >= 0 && i < GetCount() ? objects_[size_t(i)].first : nullptr; }
    Float GetZ(Int32 i) const { return i >= 0 && i < GetCount() ? objects_[size_t(i)].second : 0.0; }
    void Flush() { objects_.clear(); }
    void HostAppend(BaseObject* op, Float z) { objects_.emplace_back(op, z); }

private:
    std::vector<std::pair<BaseObject*, Float>> objects_;
};

class ViewportSelect
{
public:
    // Appends to list the objects of doc that the view's pick map shows within rad pixels
    // (both ways) of (x, y), nearest first; the flags, the lasso and the matrix are not
    // modelled. False without a view, document or list.
    static Bool PickObject(BaseDraw* bd, BaseDocument* doc, Int32 x, Int32 y, Int32 rad, Int32 flags, LassoSelection* ls, C4DObjectList* list,
                           Matrix64* m = nullptr);
};
