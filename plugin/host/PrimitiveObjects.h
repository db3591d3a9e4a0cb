// The polygon objects that the host's primitives (plane, cube, sphere, cylinder, disc) build as
// their caches. Internal to the host.
#pragma once

#include "HostTypes.h"

class BaseObject;
class PolygonObject;

namespace hostprimitives {

bool isPrimitive(Int32 type);
// A new polygon object for the primitive's parameters, with a UVW tag and a copy of the
// primitive's phong tag; null for another type. Sizes below 0 (or NaN) count as 0 and
// segment counts are kept between the smallest that makes the shape and 1000.
PolygonObject* build(const BaseObject* primitive);

} // namespace hostprimitives
