#include "IScalarProperty.h"

#include "AbcException.h"
#include "ArchiveBackend.h"

namespace AbcReader {

IScalarProperty::IScalarProperty(const ICompoundProperty& parent, const std::string& name)
{
    if (!parent.valid())
        return;
    size_t index = 0;
    const PropertyHeader* header = parent.reader()->findProperty(name, &index);
    if (!header)
        return;
    if (!header->isScalar())
        parent.fail(name, "is not a scalar property");
    mReader = parent.reader()->scalar(index);
    mParent = parent;
}

const PropertyHeader& IScalarProperty::getHeader() const
{
    if (!mReader)
        throw Exception("an invalid scalar property was used");
    return mReader->header();
}

size_t IScalarProperty::getNumSamples() const
{
    return mReader ? size_t(mReader->numSamples()) : 0;
}

bool IScalarProperty::isConstant() const
{
    return !mReader || mReader->isConstant();
}

void IScalarProperty::get(void* out, const ISampleSelector& selector) const
{
    const PropertyHeader& header = getHeader();
    if (mReader->numSamples() == 0)
        mParent.fail(header.name, "has no sample to read");
    const index_t index = selector.getIndex(*header.timeSampling, index_t(mReader->numSamples()));
    mReader->getSample(uint64_t(index), out);
}

} // namespace AbcReader
