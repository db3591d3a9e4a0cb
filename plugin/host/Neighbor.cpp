/*
 * Turns a polygon list into a table from each point to the polygons using it, which GetPointPolys
 * then reads. Init must succeed first; until then every query gives none.
 */
#include "Neighbor.h"

#include "PolygonObject.h"
#include "SelectionTag.h"

Bool Neighbor::Init(Int32 pcnt, const CPolygon* vadr, Int32 vcnt, const BaseSelect* bs)
{
    pointPolys_.clear();
    if (pcnt < 0 || vcnt < 0 || (vcnt > 0 && vadr == nullptr))
        return false;
    // Filled locally and moved in at the end, so a bad corner leaves the member table empty.
    std::vector<std::vector<Int32>> table(static_cast<size_t>(pcnt));
    for (Int32 i = 0; i < vcnt; ++i)
    {
        if (bs && !bs->IsSelected(i))
            continue;
        const CPolygon& p = vadr[i];
        for (Int32 k : {p.a, p.b, p.c, p.d})
        {
            if (k < 0 || k >= pcnt)
                return false;
            std::vector<Int32>& at = table[size_t(k)];
            // A triangle repeating its last corner, such as 0, 1, 2, 2, is listed once at point 2.
            // Checking the last entry is enough because i only rises.
            if (at.empty() || at.back() != i)
                at.push_back(i);
        }
    }
    pointPolys_ = std::move(table);
    return true;
}

// The pointer leads into the table itself and is valid until the next Init.
void Neighbor::GetPointPolys(Int32 pnt, Int32** dadr, Int32* dcnt)
{
    if (pnt < 0 || pnt >= Int32(pointPolys_.size()) || pointPolys_[size_t(pnt)].empty())
    {
        *dadr = nullptr;
        *dcnt = 0;
        return;
    }
    *dadr = pointPolys_[size_t(pnt)].data();
    *dcnt = Int32(pointPolys_[size_t(pnt)].size());
}
