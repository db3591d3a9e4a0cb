// Description ids: one to three levels of (id, data type, creator).
#pragma once

#include <array>

#include "HostTypes.h"

struct DescLevel
{
    Int32 id = 0;
    Int32 dtype = 0;
    Int32 creator = 0;

    DescLevel() = default;
    DescLevel(Int32 i, Int32 t = 0, Int32 c = 0) : id(i), dtype(t), creator(c) {}
    // Levels compare by id; a data type of 0 on either side matches any type.
    bool operator==(const DescLevel& o) const { return id == o.id && (dtype == 0 || o.dtype == 0 || dtype == o.dtype); }
    bool operator!=(const DescLevel& o) const { return !(*this == o); }
};

// The levels are held in place: every parameter read and write makes an id, and a heap block
// for each cost more than the read. Stand-in choice: an id holds at most kMaxDepth levels and
// PushId on a full id keeps it as it is (the host's ids and the stored ones have at most three).
class DescID
{
public:
    static constexpr Int32 kMaxDepth = 7;

    DescID() = default;
    DescID(Int32 id) : DescID(DescLevel(id)) {}
    DescID(const DescLevel& a) : levels_ {a}, depth_(1) {}
    DescID(const DescLevel& a, const DescLevel& b) : levels_ {a, b}, depth_(2) {}
    DescID(const DescLevel& a, const DescLevel& b, const DescLevel& c) : levels_ {a, b, c}, depth_(3) {}

    Int32 GetDepth() const { return depth_; }
    // A level outside the id reads as level 0.
    const DescLevel& operator[](Int32 pos) const;
    void PushId(const DescLevel& level)
    {
        if (depth_ < kMaxDepth)
            levels_[size_t(depth_++)] = level;
    }
    void PopId()
    {
        if (depth_ > 0)
            levels_[size_t(--depth_)] = DescLevel();
    }
    // True when this id's levels begin the other id (it names the same element or one above
    // it); *pos gets the depth that matched.
    Bool IsPartOf(const DescID& cmp, Int32* pos) const;
    bool operator==(const DescID& o) const;
    bool operator!=(const DescID& o) const { return !(*this == o); }
    bool operator<(const DescID& o) const;

private:
    std::array<DescLevel, kMaxDepth> levels_ {};
    Int32 depth_ = 0;
};
