/*
 * Checks the header before it opens "visible", so that a property of another type gives an invalid
 * result instead of an exception.
 */
#include "Visibility.h"

namespace AbcReader {

ICharProperty GetVisibilityProperty(const IObject& object)
{
    const ICompoundProperty properties = object.getProperties();
    const PropertyHeader* header = properties.getPropertyHeader("visible");
    if (!header || !ICharProperty::matches(*header))
        return {};
    return ICharProperty(properties, "visible");
}

} // namespace AbcReader
