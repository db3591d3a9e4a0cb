/*
 * Each getter first resolves the selector to a sample index, then asks the reader for just the
 * part wanted: the whole sample, its key or its dimensions.
 */
#include "IArrayProperty.h"

#include "ArchiveBackend.h"

namespace AbcReader {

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
