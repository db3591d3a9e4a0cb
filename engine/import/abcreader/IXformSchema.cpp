/*
 * Reads a transform from up to three properties: the inherits flag, the operation codes and their
 * channel values. Codes and values may each be stored as a scalar or an array, so the constructor
 * fills one member of each pair and the readers use whichever is valid. A read settles one sample
 * index, loads both lists and deals the values out to the operations in order.
 */
#include "IXformSchema.h"

#include "IArchive.h"

#include <Imath/ImathMatrix.h>

#include <algorithm>

namespace AbcReader {

namespace iXformSchemaDetail {

// ".ops" or ".vals" as a scalar of any extent or as an array of one type.
template <class ArrayProperty>
void openPart(const ICompoundProperty& schema, const char* name, PlainOldDataType pod, IScalarProperty& scalar,
              ArrayProperty& array)
{
    const PropertyHeader* header = schema.getPropertyHeader(name);
    if (!header)
        return;
    // A scalar of another type goes to the array constructor too, which throws for it. At most one
    // of the two outputs therefore becomes valid.
    if (header->isScalar() && header->dataType.pod == pod)
        scalar = IScalarProperty(schema, name);
    else
        array = ArrayProperty(schema, name);
}

template <class Value, class ArrayProperty>
std::vector<Value> readPart(const IScalarProperty& scalar, const ArrayProperty& array, index_t index)
{
    if (scalar.valid())
    {
        // The buffer must hold the whole extent before the read, since get writes that many
        // values: an extent of 16 needs 16 elements.
        std::vector<Value> values(scalar.getDataType().extent);
        scalar.get(values.data(), ISampleSelector(index));
        return values;
    }
    if (array.valid())
    {
        const auto sample = array.getValue(ISampleSelector(index));
        return std::vector<Value>(sample->get(), sample->get() + sample->size());
    }
    return {};
}

size_t samplesOf(const IScalarProperty& scalar, const IArrayProperty& array)
{
    // An invalid property counts zero samples, so this is the count of whichever form is stored.
    return std::max(scalar.getNumSamples(), array.getNumSamples());
}

} // namespace iXformSchemaDetail

IXformSchema::IXformSchema(const IObject& object) : ISchema(object, info)
{
    mInherits = IBoolProperty(*this, ".inherits");
    iXformSchemaDetail::openPart(*this, ".ops", kUint8POD, mScalarOps, mArrayOps);
    iXformSchemaDetail::openPart(*this, ".vals", kFloat64POD, mScalarValues, mArrayValues);
    // Only the presence of either property counts; its value is not read.
    mMarkedNotIdentity = getPropertyHeader("isNotConstantIdentity") || getPropertyHeader(".isNotConstantIdentity");
}

size_t IXformSchema::getNumSamples() const
{
    using iXformSchemaDetail::samplesOf;
    return std::max({mInherits.getNumSamples(), samplesOf(mScalarOps, mArrayOps),
                     samplesOf(mScalarValues, mArrayValues)});
}

TimeSamplingPtr IXformSchema::getTimeSampling() const
{
    // The values decide the times when present, then the inherits flag; with neither, the
    // archive's time sampling 0 is used.
    if (mScalarValues.valid())
        return mScalarValues.getTimeSampling();
    if (mArrayValues.valid())
        return mArrayValues.getTimeSampling();
    if (mInherits.valid())
        return mInherits.getTimeSampling();
    return getObject().getArchive().getTimeSampling(0);
}

bool IXformSchema::isConstant() const
{
    return mInherits.isConstant() && mScalarOps.isConstant() && mArrayOps.isConstant() && mScalarValues.isConstant()
           && mArrayValues.isConstant();
}

bool IXformSchema::isConstantIdentity() const
{
    // The mark overrides everything else, even a transform without samples.
    if (mMarkedNotIdentity)
        return false;
    // Must precede getValue, which throws when there is no sample.
    if (getNumSamples() == 0)
        return true;
    if (!isConstant())
        return false;
    // One sample stands for all because the parts are constant. The matrix comparison is exact, so
    // a tiny rounding difference means no identity.
    const XformSample sample = getValue(ISampleSelector(index_t(0)));
    return sample.getInheritsXforms() && sample.getMatrix() == Imath::M44d();
}

index_t IXformSchema::sampleIndex(const ISampleSelector& selector) const
{
    // The index is chosen against the largest count among the parts, then handed to each part by
    // number.
    const size_t samples = getNumSamples();
    if (samples == 0)
        fail(".ops", "the transform has no sample to read");
    return selector.getIndex(*getTimeSampling(), index_t(samples));
}

std::vector<uint8_t> IXformSchema::readOps(index_t index) const
{
    return iXformSchemaDetail::readPart<uint8_t>(mScalarOps, mArrayOps, index);
}

std::vector<double> IXformSchema::readValues(index_t index) const
{
    return iXformSchemaDetail::readPart<double>(mScalarValues, mArrayValues, index);
}

XformSample IXformSchema::getValue(const ISampleSelector& selector) const
{
    XformSample sample;
    get(sample, selector);
    return sample;
}

// Throws for a transform without samples. When an operation is unknown or lacks values, the sample
// is left with the operations decoded before it.
void IXformSchema::get(XformSample& sample, const ISampleSelector& selector) const
{
    const index_t index = sampleIndex(selector);
    // Clears what a reused sample held, so that operations from an earlier read do not remain.
    sample = XformSample();
    sample.setInheritsXforms(!mInherits.valid() || mInherits.getValue(ISampleSelector(index)));
    const std::vector<uint8_t> ops = readOps(index);
    const std::vector<double> values = readValues(index);
    size_t next = 0;
    for (uint8_t stored : ops)
    {
        XformOp op;
        if (!XformOp::decode(stored, op))
            fail(".ops", "sample " + std::to_string(index) + " holds the unknown operation " + std::to_string(stored));
        // next never exceeds the size, so the subtraction cannot wrap. With 7 values and
        // operations of 3 channels each, the third finds 7 - 6 = 1 value left and fails. Values
        // left over at the end are ignored.
        if (op.getNumChannels() > values.size() - next)
            fail(".vals", "sample " + std::to_string(index) + " holds " + std::to_string(values.size())
                              + " values, fewer than its operations need");
        for (size_t channel = 0; channel < op.getNumChannels(); ++channel)
            op.setChannelValue(channel, values[next++]);
        sample.addOp(op);
    }
}

bool IXformSchema::getInheritsXforms(const ISampleSelector& selector) const
{
    // A missing flag means the transform inherits; the selector is then not resolved, so this does
    // not throw even without samples.
    return !mInherits.valid() || mInherits.getValue(ISampleSelector(sampleIndex(selector)));
}

} // namespace AbcReader
