/*
 * Keeps indices in an ordered set and works out runs of consecutive ones by walking it, so no list
 * of runs has to be kept in step with edits. The tag hands out the set held in its own node state,
 * so a change made through that pointer changes the tag directly.
 */
#include "SelectionTag.h"

#include "HostIds.h"
#include "HostNodeStates.h"
#include "NodeInternals.h"

using namespace hostnodes;

Bool BaseSelect::Select(Int32 num)
{
    // The walks below start from last = -2 and rely on stored indices never being negative.
    if (num < 0)
        return false;
    indices_.insert(num);
    return true;
}

Bool BaseSelect::Deselect(Int32 num)
{
    indices_.erase(num);
    return true;
}

Bool BaseSelect::Toggle(Int32 num)
{
    return IsSelected(num) ? Deselect(num) : Select(num);
}

Bool BaseSelect::SelectAll(Int32 min, Int32 max)
{
    if (max < min || min < 0)
        return false;
    // The 64-bit counter lets the loop end when max is the largest Int32.
    for (Int64 i = min; i <= max; ++i)
        indices_.insert(Int32(i));
    return true;
}

Bool BaseSelect::DeselectAll()
{
    indices_.clear();
    return true;
}

Int32 BaseSelect::GetSegments() const
{
    Int32 segments = 0;
    Int64 last = -2;
    for (Int32 i : indices_)
    {
        // {2, 3, 7} gives 2: 2 and 7 each start a run, 3 continues one.
        if (i != last + 1)
            ++segments;
        last = i;
    }
    return segments;
}

Bool BaseSelect::GetRange(Int32 seg, Int32 maxElements, Int32* a, Int32* b) const
{
    if (seg < 0 || a == nullptr || b == nullptr)
        return false;
    Int32 current = -1;
    Int64 last = -2;
    Int32 first = 0, end = 0;
    for (Int32 i : indices_)
    {
        if (i != last + 1)
        {
            if (current == seg)
                break;
            ++current;
            first = i;
        }
        end = i;
        last = i;
    }
    // The last run ends without the break, so the wanted segment is confirmed here for both ways
    // out.
    if (current != seg || first >= maxElements)
        return false;
    *a = first;
    *b = end < maxElements ? end : maxElements - 1;
    return true;
}

Bool BaseSelect::CopyTo(BaseSelect* dest) const
{
    if (dest == nullptr)
        return false;
    dest->indices_ = indices_;
    return true;
}

SelectionTag* SelectionTag::Alloc(Int32 type)
{
    return kindOfType(type) == NodeKind::SelectionTag ? static_cast<SelectionTag*>(BaseTag::Alloc(type)) : nullptr;
}

BaseSelect* SelectionTag::GetBaseSelect()
{
    return &stateOf<SelectionState>(Record()).select;
}
