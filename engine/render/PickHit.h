#pragma once
// One surface a pick ray crossed: a render thread hands the render target the records as the
// pick kernel wrote them.

#include "contract/PickRecord.h"

using PickHit = PickRecord;
