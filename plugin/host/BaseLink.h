// A link to a node: the node's registry slot and that slot's generation, so that a link to a
// freed node resolves to null instead of to whatever took its place.
#pragma once

#include "HostTypes.h"

class BaseList2D;
class BaseDocument;
class C4DAtomGoal;

struct LinkTarget
{
    UInt32 slot = 0;        // 0: links nothing
    UInt32 generation = 0;
    bool operator==(const LinkTarget& o) const { return slot == o.slot && generation == o.generation; }
    bool operator!=(const LinkTarget& o) const { return !(*this == o); }
};

class BaseLink
{
public:
    static BaseLink* Alloc() { return new BaseLink(); }
    static void Free(BaseLink*& link)
    {
        delete link;
        link = nullptr;
    }

    void SetLink(C4DAtomGoal* node);
    // The node when it still exists, lies in doc (or doc is null) and is an instance of
    // instanceOf (0 takes any type); else null.
    BaseList2D* GetLink(const BaseDocument* doc, Int32 instanceOf = 0) const;
    // The node when it still exists, in any document or in none.
    BaseList2D* ForceGetLink() const;
    Bool CopyTo(BaseLink* dst) const
    {
        if (dst)
            dst->target_ = target_;
        return dst != nullptr;
    }

    const LinkTarget& GetTarget() const { return target_; }
    void SetTarget(const LinkTarget& t) { target_ = t; }
    bool operator==(const BaseLink& o) const { return target_ == o.target_; }

private:
    LinkTarget target_;
};
