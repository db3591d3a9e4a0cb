#pragma once
// What scalar and array properties share: the child of a compound by name, its header, its
// samples and the time sampling that places them.

#include "AbcTypes.h"
#include "ICompoundProperty.h"
#include "TimeSampling.h"

#include <memory>
#include <string>

namespace AbcReader {

class ScalarReader;
class ArrayReader;

template <class Reader>
class ISampledProperty
{
public:
    bool valid() const { return mReader != nullptr; }
    const PropertyHeader& getHeader() const;
    const std::string& getName() const { return getHeader().name; }
    const MetaData& getMetaData() const { return getHeader().getMetaData(); }
    const DataType& getDataType() const { return getHeader().dataType; }
    size_t getNumSamples() const;
    // True when every sample equals the first (also with no or one sample, and when invalid).
    bool isConstant() const;
    const TimeSamplingPtr& getTimeSampling() const { return getHeader().timeSampling; }
    const IObject& getObject() const { return mParent.getObject(); }
    const ICompoundProperty& getParent() const { return mParent; }

protected:
    ISampledProperty() = default;
    // The child of that name; invalid when there is none. Throws Exception when it is of
    // another kind.
    ISampledProperty(const ICompoundProperty& parent, const std::string& name);
    // The index the selector picks; throws Exception when there is no sample.
    uint64_t sampleIndex(const ISampleSelector& selector) const;

    std::shared_ptr<Reader> mReader;
    ICompoundProperty mParent;
};

extern template class ISampledProperty<ScalarReader>;
extern template class ISampledProperty<ArrayReader>;

} // namespace AbcReader
