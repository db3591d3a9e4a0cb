#pragma once
// Typed geometry parameters: values with a geometry scope, stored either as one array property
// or, indexed, as a compound of ".vals" and ".indices" (uint32). The scope comes from the
// "geoScope" metadata of the values (of the compound when the values have none); without one
// the scope is constant. Expanding copies a value per index, so a few stored indices can ask
// for a great deal of memory: an expanded sample above kMaxExpandedBytes is refused.

#include "TypedProperties.h"

#include <algorithm>
#include <string>

namespace AbcReader {

constexpr uint64_t kMaxExpandedBytes = uint64_t(1) << 30;

enum GeometryScope
{
    kConstantScope,
    kUniformScope,
    kVaryingScope,
    kVertexScope,
    kFacevaryingScope,
    kUnknownScope
};

GeometryScope GetGeometryScope(const MetaData& metaData);

class IGeomParamBase
{
public:
    bool valid() const { return mValid; }
    bool isIndexed() const { return mIndexed; }
    GeometryScope getScope() const { return mScope; }
    const std::string& getName() const { return mName; }
    const IUInt32ArrayProperty& getIndexProperty() const { return mIndices; }

protected:
    // Fills the index property and the scope; throws Exception when a part has the wrong type.
    void openIndexed(const ICompoundProperty& compound, const MetaData& valuesMetaData);
    // True when header describes a parameter of this data type in either form.
    static bool headerMatches(const PropertyHeader& header, const DataType& type);
    // Indices resolved to copies of the values they name; throws Exception for an index outside
    // the values.
    ArraySamplePtr expand(const ArraySamplePtr& values, const ISampleSelector& selector) const;

    std::string mName;
    IUInt32ArrayProperty mIndices;
    bool mValid = false;
    bool mIndexed = false;
    GeometryScope mScope = kConstantScope;
};

template <class Traits>
class ITypedGeomParam : public IGeomParamBase
{
public:
    using prop_type = ITypedArrayProperty<Traits>;
    using sample_type = typename prop_type::sample_type;
    using sample_ptr_type = typename prop_type::sample_ptr_type;

    ITypedGeomParam() = default;
    // Invalid when there is no property of that name; throws Exception when it has another type.
    ITypedGeomParam(const ICompoundProperty& parent, const std::string& name)
    {
        const PropertyHeader* header = parent.getPropertyHeader(name);
        if (!header)
            return;
        mName = name;
        if (!header->isCompound())
        {
            mValues = prop_type(parent, name);
            mScope = GetGeometryScope(mValues.getMetaData());
            mValid = mValues.valid();
            return;
        }
        if (!matches(*header))
            failTypeMismatch(parent, *header, "geometry parameter", Traits::dataType());
        const ICompoundProperty compound(parent, name);
        mValues = prop_type(compound, ".vals");
        openIndexed(compound, mValues.valid() ? mValues.getMetaData() : MetaData());
        mValid = mValues.valid() && mIndices.valid();
    }

    static bool matches(const PropertyHeader& header) { return headerMatches(header, Traits::dataType()); }

    const prop_type& getValueProperty() const { return mValues; }
    bool isConstant() const { return mValues.isConstant() && (!mIndexed || mIndices.isConstant()); }
    size_t getNumSamples() const
    {
        return std::max(mValues.getNumSamples(), mIndexed ? mIndices.getNumSamples() : size_t(0));
    }
    const TimeSamplingPtr& getTimeSampling() const { return mValues.getTimeSampling(); }

    // The values, with indexed values resolved through their indices.
    sample_ptr_type getExpandedValue(const ISampleSelector& selector = ISampleSelector()) const
    {
        ArraySamplePtr values;
        mValues.IArrayProperty::get(values, selector);
        return std::make_shared<const sample_type>(mIndexed ? expand(values, selector) : values);
    }

private:
    prop_type mValues;
};

using IFloatGeomParam = ITypedGeomParam<Float32TPTraits>;
using IInt32GeomParam = ITypedGeomParam<Int32TPTraits>;
using IUInt32GeomParam = ITypedGeomParam<Uint32TPTraits>;
using IStringGeomParam = ITypedGeomParam<StringTPTraits>;
using IV2fGeomParam = ITypedGeomParam<V2fTPTraits>;
using IV3fGeomParam = ITypedGeomParam<V3fTPTraits>;
using IN3fGeomParam = ITypedGeomParam<N3fTPTraits>;
using IP3fGeomParam = ITypedGeomParam<P3fTPTraits>;

// A two-component float parameter that is not marked "notUV=1".
bool isUV(const PropertyHeader& header);

} // namespace AbcReader
