/*
 * Finds a child property by name and wraps its scalar or array reader, with one template serving
 * both kinds. A property that was not found has no reader: it counts zero samples and is constant,
 * but asking for its header or a sample index throws.
 */
#include "ISampledProperty.h"

#include "AbcException.h"
#include "ArchiveBackend.h"

#include <type_traits>

namespace AbcReader {

template <class Reader>
ISampledProperty<Reader>::ISampledProperty(const ICompoundProperty& parent, const std::string& name)
{
    constexpr bool scalar = std::is_same_v<Reader, ScalarReader>;
    if (!parent.valid())
        return;
    size_t index = 0;
    const PropertyHeader* header = parent.reader()->findProperty(name, &index);
    if (!header)
        return;
    if (scalar ? !header->isScalar() : !header->isArray())
        parent.fail(name, scalar ? "is not a scalar property" : "is not an array property");
    // The choice is made at compile time because the two calls return different reader types, and
    // only one fits mReader.
    if constexpr (scalar)
        mReader = parent.reader()->scalar(index);
    else
        mReader = parent.reader()->array(index);
    mParent = parent;
}

template <class Reader>
const PropertyHeader& ISampledProperty<Reader>::getHeader() const
{
    if (!mReader)
        throw Exception("an invalid property was used");
    return mReader->header();
}

template <class Reader>
size_t ISampledProperty<Reader>::getNumSamples() const
{
    return mReader ? size_t(mReader->numSamples()) : 0;
}

template <class Reader>
bool ISampledProperty<Reader>::isConstant() const
{
    return !mReader || mReader->isConstant();
}

template <class Reader>
uint64_t ISampledProperty<Reader>::sampleIndex(const ISampleSelector& selector) const
{
    // Comes first because it throws when there is no reader, which the next line relies on.
    const PropertyHeader& header = getHeader();
    if (mReader->numSamples() == 0)
        mParent.fail(header.name, "has no sample to read");
    return uint64_t(selector.getIndex(*header.timeSampling, index_t(mReader->numSamples())));
}

// The member definitions are visible only here, so a further reader type needs its own line,
// matched by an extern declaration in the header.
template class ISampledProperty<ScalarReader>;
template class ISampledProperty<ArrayReader>;

} // namespace AbcReader
