#pragma once
// The visibility of an object: an int8 scalar "visible" among the object's own properties.

#include "TypedProperties.h"

namespace AbcReader {

enum ObjectVisibility : int8_t
{
    kVisibilityDeferred = -1,
    kVisibilityHidden = 0,
    kVisibilityVisible = 1
};

// Invalid when the object has no such property, or one of another type.
ICharProperty GetVisibilityProperty(const IObject& object);

} // namespace AbcReader
