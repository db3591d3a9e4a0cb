/*
 * Builds the text of the exception for a property whose kind or data type is not the one asked
 * for, and throws it through the parent's fail.
 */
#include "TypedProperties.h"

namespace AbcReader {

namespace typedPropertiesDetail {

std::string describe(const char* kind, const DataType& type)
{
    return std::string(kind) + " of " + podName(type.pod) + "[" + std::to_string(type.extent) + "]";
}

} // namespace typedPropertiesDetail

void failTypeMismatch(const ICompoundProperty& parent, const PropertyHeader& header, const char* wantedKind,
                      const DataType& wanted)
{
    using typedPropertiesDetail::describe;
    const char* kind = header.isCompound() ? "compound" : header.isScalar() ? "scalar" : "array";
    // A compound is named by its kind alone; describe adds the data type for the other two.
    const std::string found = header.isCompound() ? std::string("a compound") : "a " + describe(kind, header.dataType);
    parent.fail(header.name, "is " + found + ", not a " + describe(wantedKind, wanted));
}

} // namespace AbcReader
