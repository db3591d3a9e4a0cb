// Which polygons meet at each point of a polygon object.
#pragma once

#include <vector>

#include "HostTypes.h"

struct CPolygon;
class BaseSelect;

class Neighbor
{
public:
    // Builds the table for the polygons (only the selected ones when bs is given). False, with
    // an empty table, for negative counts, missing polygons or a corner outside the points.
    Bool Init(Int32 pcnt, const CPolygon* vadr, Int32 vcnt, const BaseSelect* bs);
    // The polygons at the point, in polygon order; none (null, 0) for a point outside.
    void GetPointPolys(Int32 pnt, Int32** dadr, Int32* dcnt);

private:
    std::vector<std::vector<Int32>> pointPolys_;
};
