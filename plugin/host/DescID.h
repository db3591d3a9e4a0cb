// Description ids: one to three levels of (id, data type, creator).
#pragma once

#include <vector>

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

class DescID
{
public:
    DescID() = default;
    DescID(Int32 id) { levels_.push_back(DescLevel(id)); }
    DescID(const DescLevel& a) { levels_.push_back(a); }
    DescID(const DescLevel& a, const DescLevel& b) { levels_ = {a, b}; }
    DescID(const DescLevel& a, const DescLevel& b, const DescLevel& c) { levels_ = {a, b, c}; }

    Int32 GetDepth() const { return Int32(levels_.size()); }
    // A level outside the id reads as level 0.
    const DescLevel& operator[](Int32 pos) const;
    void PushId(const DescLevel& level) { levels_.push_back(level); }
    void PopId()
    {
        if (!levels_.empty())
            levels_.pop_back();
    }
    // True when this id's levels begin the other id (it names the same element or one above
    // it); *pos gets the depth that matched.
    Bool IsPartOf(const DescID& cmp, Int32* pos) const;
    bool operator==(const DescID& o) const { return levels_ == o.levels_; }
    bool operator!=(const DescID& o) const { return !(*this == o); }
    bool operator<(const DescID& o) const;

private:
    std::vector<DescLevel> levels_;
};
