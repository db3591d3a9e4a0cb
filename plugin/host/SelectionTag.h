// Selections of point or polygon indices, and the tags that keep them under a name.
#pragma once

#include <set>

#include "BaseTag.h"

// A set of indices, seen as segments: runs of consecutive indices in increasing order.
class BaseSelect
{
public:
    static BaseSelect* Alloc() { return new BaseSelect(); }
    static void Free(BaseSelect*& bs)
    {
        delete bs;
        bs = nullptr;
    }
    Bool Select(Int32 num);
    Bool Deselect(Int32 num);
    Bool Toggle(Int32 num);
    Bool IsSelected(Int32 num) const { return indices_.count(num) != 0; }
    // Every index from min to max, both included; false when max < min.
    Bool SelectAll(Int32 min, Int32 max);
    Bool DeselectAll();
    Int32 GetCount() const { return Int32(indices_.size()); }
    Int32 GetSegments() const;
    // The first and the last index of segment seg, the last cut to maxElements - 1; false for
    // a segment that does not exist or starts at or beyond maxElements.
    Bool GetRange(Int32 seg, Int32 maxElements, Int32* a, Int32* b) const;
    Bool CopyTo(BaseSelect* dest) const;
    const std::set<Int32>& HostIndices() const { return indices_; }

private:
    std::set<Int32> indices_;
};

class SelectionTag : public BaseTag
{
public:
    static SelectionTag* Alloc(Int32 type);
    // The tag's selection; it stays the tag's.
    BaseSelect* GetBaseSelect();

protected:
    SelectionTag() = default;
};
