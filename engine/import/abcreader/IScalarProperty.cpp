/*
 * Settles the sample index first, so an empty property throws before out is written.
 */
#include "IScalarProperty.h"

#include "ArchiveBackend.h"

namespace AbcReader {

void IScalarProperty::get(void* out, const ISampleSelector& selector) const
{
    const uint64_t index = sampleIndex(selector);
    mReader->getSample(index, out);
}

} // namespace AbcReader
