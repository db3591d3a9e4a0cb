#pragma once
// An array property: per sample, an array of points of extent elements with its dimensions.

#include "AbcTypes.h"
#include "ArraySample.h"
#include "ICompoundProperty.h"
#include "TimeSampling.h"

#include <memory>
#include <string>

namespace AbcReader {

class ArrayReader;

class IArrayProperty
{
public:
    // Invalid.
    IArrayProperty() = default;
    // The child of that name; invalid when there is none. Throws Exception when it is no array.
    IArrayProperty(const ICompoundProperty& parent, const std::string& name);

    bool valid() const { return mReader != nullptr; }
    const PropertyHeader& getHeader() const;
    const std::string& getName() const { return getHeader().name; }
    const MetaData& getMetaData() const { return getHeader().getMetaData(); }
    const DataType& getDataType() const { return getHeader().dataType; }
    size_t getNumSamples() const;
    bool isConstant() const;
    const TimeSamplingPtr& getTimeSampling() const { return getHeader().timeSampling; }
    const IObject& getObject() const { return mParent.getObject(); }
    const ICompoundProperty& getParent() const { return mParent; }

    // Each throws Exception when there is no sample to read.
    void get(ArraySamplePtr& sample, const ISampleSelector& selector = ISampleSelector()) const;
    // The key of the stored sample, read without its data; always true.
    bool getKey(ArraySampleKey& key, const ISampleSelector& selector = ISampleSelector()) const;
    // The dimensions, read without the data where the archive stores them apart.
    void getDimensions(Dimensions& dimensions, const ISampleSelector& selector = ISampleSelector()) const;

protected:
    uint64_t sampleIndex(const ISampleSelector& selector) const;

    std::shared_ptr<ArrayReader> mReader;
    ICompoundProperty mParent;
};

} // namespace AbcReader
