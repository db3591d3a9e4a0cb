/*
 * Filters a view's pick map by distance, document and live objects, then appends the hits to the
 * caller's list by depth.
 */
#include "ViewportSelect.h"

#include <algorithm>
#include <cstdlib>

#include "BaseDocument.h"
#include "BaseDraw.h"
#include "BaseObject.h"
#include "NodeInternals.h"

using namespace hostnodes;

Bool ViewportSelect::PickObject(BaseDraw* bd, BaseDocument* doc, Int32 x, Int32 y, Int32 rad, Int32 flags, LassoSelection* ls, C4DObjectList* list,
                                Matrix64* m)
{
    if (bd == nullptr || doc == nullptr || list == nullptr)
        return false;
    std::vector<std::pair<Float, BaseObject*>> hits;
    for (const BaseDraw::Pick& p : bd->HostPicks())
    {
        // Widened to 64 bits so that the difference cannot overflow; a pick exactly rad away still
        // counts.
        if (std::abs(Int64(p.x) - x) > rad || std::abs(Int64(p.y) - y) > rad)
            continue;
        C4DAtom* a = resolve(p.object);
        if (a && a->Record().object && static_cast<BaseObject*>(a)->GetDocument() == doc)
            hits.emplace_back(p.z, static_cast<BaseObject*>(a));
    }
    // Stable, so picks of equal depth keep their order in the map.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& h : hits)
        list->HostAppend(h.second, h.first);
    // True even without hits; earlier entries in list stay.
    return true;
}
