/*
 * Compares ids level by level; a level's data type counts for equality and prefix tests but not
 * for order.
 */
#include "DescID.h"

const DescLevel& DescID::operator[](Int32 pos) const
{
    static const DescLevel none;
    return pos >= 0 && pos < GetDepth() ? levels_[size_t(pos)] : none;
}

Bool DescID::IsPartOf(const DescID& cmp, Int32* pos) const
{
    // An empty id is part of nothing, and a deeper id can't begin a shorter one: 5 is part of 5/7
    // with depth 1, not the reverse.
    if (GetDepth() == 0 || GetDepth() > cmp.GetDepth())
        return false;
    for (Int32 i = 0; i < GetDepth(); ++i)
        if (levels_[size_t(i)] != cmp.levels_[size_t(i)])
            return false;
    if (pos)
        *pos = GetDepth();
    return true;
}

bool DescID::operator==(const DescID& o) const
{
    if (depth_ != o.depth_)
        return false;
    for (Int32 i = 0; i < depth_; ++i)
        if (levels_[size_t(i)] != o.levels_[size_t(i)])
            return false;
    return true;
}

// The first differing level id decides, then the shorter id comes first: 5, 5/7, 6.
bool DescID::operator<(const DescID& o) const
{
    const Int32 n = depth_ < o.depth_ ? depth_ : o.depth_;
    for (Int32 i = 0; i < n; ++i)
        if (levels_[size_t(i)].id != o.levels_[size_t(i)].id)
            return levels_[size_t(i)].id < o.levels_[size_t(i)].id;
    return depth_ < o.depth_;
}
