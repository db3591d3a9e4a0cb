#include "IArrayProperty.h"

#include "AbcException.h"
#include "ArchiveBackend.h"

namespace AbcReader {

IArrayProperty::IArrayProperty(const ICompoundProperty& parent, const std::string& name)
{
    if (!parent.valid())
        return;
    size_t index = 0;
    const PropertyHeader* header = parent.reader()->findProperty(name, &index);
    if (!header)
        return;
    if (!header->isArray())
        parent.fail(name, "is not an array property");
    mReader = parent.reader()->array(index);
    mParent = parent;
}

const PropertyHeader& IArrayProperty::getHeader() const
{
    if (!mReader)
        throw Exception("an invalid array property was used");
    return mReader->header();
}

size_t IArrayProperty::getNumSamples() const
{
    return mReader ? size_t(mReader->numSamples()) : 0;
}

bool IArrayProperty::isConstant() const
{
    return !mReader || mReader->isConstant();
}

uint64_t IArrayProperty::sampleIndex(const ISampleSelector& selector) const
{
    const PropertyHeader& header = getHeader();
    if (mReader->numSamples() == 0)
        mParent.fail(header.name, "has no sample to read");
    return uint64_t(selector.getIndex(*header.timeSampling, index_t(mReader->numSamples())));
}

void IArrayProperty::get(ArraySamplePtr& sample, const ISampleSelector& selector) const
{
    const uint64_t index = sampleIndex(selector);
    sample = mReader->getSample(index);
}

bool IArrayProperty::getKey(ArraySampleKey& key, const ISampleSelector& selector) const
{
    const uint64_t index = sampleIndex(selector);
    key = mReader->getKey(index);
    return true;
}

void IArrayProperty::getDimensions(Dimensions& dimensions, const ISampleSelector& selector) const
{
    const uint64_t index = sampleIndex(selector);
    dimensions = mReader->getDimensions(index);
}

} // namespace AbcReader
