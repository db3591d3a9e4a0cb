/*
 * Recognises geometry parameters by their headers, reads their scope, and expands indexed ones to
 * one value per index. An indexed parameter is a compound whose .indices select points from its
 * values. Expansion first checks every index, then the size of the result, and only then
 * allocates, because the size count for texts already follows the indices into the values.
 */
#include "IGeomParam.h"

#include "AbcException.h"

#include <cstring>

namespace AbcReader {

namespace iGeomParamDetail {

// The bytes an expansion would take, saturating instead of wrapping.
template <class Text>
uint64_t expandedTextBytes(const ArraySample& values, const TypedArraySample<Uint32TPTraits>& indices)
{
    const size_t extent = values.getDataType().extent;
    const auto* texts = static_cast<const Text*>(values.getData());
    uint64_t total = 0;
    // Stops after the point that takes the total past the limit, as few long texts repeated by
    // many indices can add up fast. Each element counts its string object and its characters.
    for (size_t i = 0; i < indices.size() && total <= kMaxExpandedBytes; ++i)
        for (size_t e = 0; e < extent; ++e)
            total += sizeof(Text) + texts[indices[i] * extent + e].size() * sizeof(typename Text::value_type);
    return total;
}

// Indices are checked against the values before this runs.
template <class Text>
ArraySamplePtr expandTexts(const ArraySample& values, const TypedArraySample<Uint32TPTraits>& indices)
{
    const DataType& type = values.getDataType();
    const size_t extent = type.extent;
    const auto* texts = static_cast<const Text*>(values.getData());
    std::vector<Text> expanded;
    expanded.reserve(indices.size() * extent);
    // size_t(1) widens the sum, so the largest 32-bit index does not wrap to zero when the end of
    // its point is computed.
    for (size_t i = 0; i < indices.size(); ++i)
        expanded.insert(expanded.end(), texts + indices[i] * extent, texts + (indices[i] + size_t(1)) * extent);
    return std::make_shared<const ArraySample>(type, Dimensions(indices.size()), std::move(expanded));
}

} // namespace iGeomParamDetail

GeometryScope GetGeometryScope(const MetaData& metaData)
{
    const std::string scope = metaData.get("geoScope");
    // A parameter without a geoScope counts as constant, while an unrecognised text gives
    // kUnknownScope.
    if (scope.empty() || scope == "con")
        return kConstantScope;
    if (scope == "uni")
        return kUniformScope;
    if (scope == "var")
        return kVaryingScope;
    if (scope == "vtx")
        return kVertexScope;
    if (scope == "fvr")
        return kFacevaryingScope;
    return kUnknownScope;
}

void IGeomParamBase::openIndexed(const ICompoundProperty& compound, const MetaData& valuesMetaData)
{
    mIndexed = true;
    mIndices = IUInt32ArrayProperty(compound, ".indices");
    // The scope on the values wins; the compound's metadata is asked only when the values carry
    // none.
    mScope = GetGeometryScope(valuesMetaData.get("geoScope").empty() ? compound.getMetaData() : valuesMetaData);
}

// Decides from the header alone, without opening the property. A plain array states its type
// directly; an indexed compound describes it in metadata, with the extent as decimal text, such as
// "3" for three elements per point.
bool IGeomParamBase::headerMatches(const PropertyHeader& header, const DataType& type)
{
    if (header.isArray())
        return header.dataType == type;
    if (!header.isCompound())
        return false;
    const MetaData& metaData = header.getMetaData();
    return metaData.get("podName") == podName(type.pod) && metaData.get("podExtent") == std::to_string(type.extent);
}

// With three values and indices 0, 2, 2, 1 the result has four points, the third value appearing
// twice. An index of 3 would throw, naming its position.
ArraySamplePtr IGeomParamBase::expand(const ArraySamplePtr& values, const ISampleSelector& selector) const
{
    const IUInt32ArrayProperty::sample_ptr_type indices = mIndices.getValue(selector);
    const DataType& type = values->getDataType();
    const size_t count = indices->size();
    for (size_t i = 0; i < count; ++i)
        if ((*indices)[i] >= values->size())
            mIndices.getParent().fail(
                mName, "index " + std::to_string((*indices)[i]) + " at " + std::to_string(i) + " lies outside its "
                           + std::to_string(values->size()) + " values");
    // Dividing the limit avoids a product that could overflow: for 12-byte points, a count above a
    // twelfth of the limit is reported as one byte too many without being multiplied.
    const uint64_t expandedBytes = type.pod == kStringPOD    ? iGeomParamDetail::expandedTextBytes<std::string>(*values, *indices)
                           : type.pod == kWstringPOD ? iGeomParamDetail::expandedTextBytes<std::wstring>(*values, *indices)
                           : count > kMaxExpandedBytes / type.numBytes() ? kMaxExpandedBytes + 1
                                                                          : count * type.numBytes();
    if (expandedBytes > kMaxExpandedBytes)
        mIndices.getParent().fail(mName, "expanding " + std::to_string(count) + " indices would take more than "
                                             + std::to_string(kMaxExpandedBytes) + " bytes");
    // Texts are objects that own their characters, so they are copied as objects and never reach
    // the byte copy below.
    if (type.pod == kStringPOD)
        return iGeomParamDetail::expandTexts<std::string>(*values, *indices);
    if (type.pod == kWstringPOD)
        return iGeomParamDetail::expandTexts<std::wstring>(*values, *indices);
    const size_t pointBytes = type.numBytes();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[count * pointBytes + 1]);
    const auto* source = static_cast<const uint8_t*>(values->getData());
    // The index is widened before it is multiplied, so the source offset is computed in size_t.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(bytes.get() + i * pointBytes, source + size_t((*indices)[i]) * pointBytes, pointBytes);
    return std::make_shared<const ArraySample>(type, Dimensions(count), std::move(bytes), 0);
}

bool isUV(const PropertyHeader& header)
{
    // A missing notUV leaves the parameter a UV set, and so does any value other than "1".
    return IV2fGeomParam::matches(header) && header.getMetaData().get("notUV") != "1";
}

} // namespace AbcReader
