/*
 * Ties a stored element type and extent to a C++ type at compile time, and puts typed readers on
 * top of the untyped scalar and array properties. A constructor looks up the header in the parent,
 * compares it with the traits and only then opens the base property, so a read can write straight
 * into the C++ type without checking again. Scalar reads return a value, array reads a shared
 * sample.
 */
#pragma once
// Scalar and array properties of one data type, read as values of a C++ type. Constructing one
// on a property of another kind or data type throws Exception; a missing property gives an
// invalid one. The interpretation metadata ("point", "vector", "normal") is not compared: old
// archives store positions as vectors.

#include "ArraySample.h"
#include "IArrayProperty.h"
#include "IScalarProperty.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace AbcReader {

// Filled directly from stored floats, so the members must stay two adjacent floats in this order,
// to match extent 2 in V2fTPTraits.
struct V2f
{
    float x, y;
};

// The same holds here with three floats and extent 3; another member would break the match with
// the stored element.
struct V3f
{
    float x, y, z;
};

// Pod and Extent say what the archive stores, Value what the caller gets. The three must describe
// the same bytes, except for bool and std::string, which are not plain copies of stored data.
// P3fTPTraits and N3fTPTraits are the same type as V3fTPTraits, so overloads cannot tell points,
// normals and vectors apart.
template <PlainOldDataType Pod, uint8_t Extent, class Value>
struct PodTraits
{
    static constexpr PlainOldDataType pod = Pod;
    static constexpr uint8_t extent = Extent;
    using value_type = Value;
    static DataType dataType() { return {Pod, Extent}; }
};

using BooleanTPTraits = PodTraits<kBooleanPOD, 1, bool>;
using Int8TPTraits = PodTraits<kInt8POD, 1, int8_t>;
using Uint8TPTraits = PodTraits<kUint8POD, 1, uint8_t>;
using Int32TPTraits = PodTraits<kInt32POD, 1, int32_t>;
using Uint32TPTraits = PodTraits<kUint32POD, 1, uint32_t>;
using Float32TPTraits = PodTraits<kFloat32POD, 1, float>;
using Float64TPTraits = PodTraits<kFloat64POD, 1, double>;
using StringTPTraits = PodTraits<kStringPOD, 1, std::string>;
using V2fTPTraits = PodTraits<kFloat32POD, 2, V2f>;
using V3fTPTraits = PodTraits<kFloat32POD, 3, V3f>;
using P3fTPTraits = V3fTPTraits;
using N3fTPTraits = V3fTPTraits;

// Throws Exception: "<property> is <found type>, not <wanted type>".
[[noreturn]] void failTypeMismatch(const ICompoundProperty& parent, const PropertyHeader& header,
                                   const char* wantedKind, const DataType& wanted);

template <class Traits>
class ITypedScalarProperty : public IScalarProperty
{
public:
    using value_type = typename Traits::value_type;

    ITypedScalarProperty() = default;
    // Leaves the base default constructed when the parent has no property of that name, and throws
    // when the header does not match.
    ITypedScalarProperty(const ICompoundProperty& parent, const std::string& name)
    {
        const PropertyHeader* header = parent.getPropertyHeader(name);
        if (!header)
            return;
        if (!matches(*header))
            failTypeMismatch(parent, *header, "scalar", Traits::dataType());
        // Assigns the base part only. The class has no data of its own, so nothing else needs
        // setting.
        static_cast<IScalarProperty&>(*this) = IScalarProperty(parent, name);
    }

    // Static, so that a caller can test a header first and avoid the exception, as
    // GetVisibilityProperty does.
    static bool matches(const PropertyHeader& header)
    {
        return header.isScalar() && header.dataType == Traits::dataType();
    }

    // Reads one element into a local variable through the base's get and returns it by value. The
    // default selector asks for index 0, the first sample.
    value_type getValue(const ISampleSelector& selector = ISampleSelector()) const
    {
        // The branch not taken is discarded at compile time, so a bool is never handed to get as
        // raw memory.
        if constexpr (std::is_same_v<value_type, bool>)
        {
            // Any stored byte other than 0 is true; a bool object may only hold 0 or 1.
            uint8_t stored = 0;
            get(&stored, selector);
            return stored != 0;
        }
        else
        {
            value_type value{};
            get(&value, selector);
            return value;
        }
    }
};

template <class Traits>
class ITypedArrayProperty : public IArrayProperty
{
public:
    using value_type = typename Traits::value_type;
    using sample_type = TypedArraySample<Traits>;
    using sample_ptr_type = std::shared_ptr<const sample_type>;

    // Gives an invalid property, like the constructor below does for a missing name.
    ITypedArrayProperty() = default;
    ITypedArrayProperty(const ICompoundProperty& parent, const std::string& name)
    {
        const PropertyHeader* header = parent.getPropertyHeader(name);
        if (!header)
            return;
        if (!matches(*header))
            failTypeMismatch(parent, *header, "array", Traits::dataType());
        static_cast<IArrayProperty&>(*this) = IArrayProperty(parent, name);
    }

    static bool matches(const PropertyHeader& header)
    {
        return header.isArray() && header.dataType == Traits::dataType();
    }

    // Fetches the untyped sample and moves it into a new typed one, which the returned pointer
    // shares with whoever copies it. The wrapper is made anew on every call, so two reads of the
    // same sample give different pointers.
    sample_ptr_type getValue(const ISampleSelector& selector = ISampleSelector()) const
    {
        ArraySamplePtr sample;
        // The qualification is needed: the get declared below hides the base's overloads inside
        // this class.
        IArrayProperty::get(sample, selector);
        return std::make_shared<const sample_type>(std::move(sample));
    }

    // The same read with the result in an argument; whatever the pointer held before is released.
    void get(sample_ptr_type& sample, const ISampleSelector& selector = ISampleSelector()) const
    {
        sample = getValue(selector);
    }
};

using IBoolProperty = ITypedScalarProperty<BooleanTPTraits>;
using ICharProperty = ITypedScalarProperty<Int8TPTraits>;
using IUcharProperty = ITypedScalarProperty<Uint8TPTraits>;
using IInt32Property = ITypedScalarProperty<Int32TPTraits>;
using IUInt32Property = ITypedScalarProperty<Uint32TPTraits>;
using IFloatProperty = ITypedScalarProperty<Float32TPTraits>;
using IDoubleProperty = ITypedScalarProperty<Float64TPTraits>;
using IStringProperty = ITypedScalarProperty<StringTPTraits>;

using IUcharArrayProperty = ITypedArrayProperty<Uint8TPTraits>;
using IInt32ArrayProperty = ITypedArrayProperty<Int32TPTraits>;
using IUInt32ArrayProperty = ITypedArrayProperty<Uint32TPTraits>;
using IFloatArrayProperty = ITypedArrayProperty<Float32TPTraits>;
using IDoubleArrayProperty = ITypedArrayProperty<Float64TPTraits>;
using IStringArrayProperty = ITypedArrayProperty<StringTPTraits>;
using IV2fArrayProperty = ITypedArrayProperty<V2fTPTraits>;
using IV3fArrayProperty = ITypedArrayProperty<V3fTPTraits>;
using IP3fArrayProperty = ITypedArrayProperty<P3fTPTraits>;
using IN3fArrayProperty = ITypedArrayProperty<N3fTPTraits>;

} // namespace AbcReader
