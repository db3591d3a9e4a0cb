#pragma once
// An array property: per sample, an array of points of extent elements with its dimensions.

#include "ArraySample.h"
#include "ISampledProperty.h"

namespace AbcReader {

class IArrayProperty : public ISampledProperty<ArrayReader>
{
public:
    // Invalid.
    IArrayProperty() = default;
    // The child of that name; invalid when there is none. Throws Exception when it is no array.
    IArrayProperty(const ICompoundProperty& parent, const std::string& name) : ISampledProperty(parent, name) {}

    // Each throws Exception when there is no sample to read.
    void get(ArraySamplePtr& sample, const ISampleSelector& selector = ISampleSelector()) const;
    // The key of the stored sample, read without its data; always true.
    bool getKey(ArraySampleKey& key, const ISampleSelector& selector = ISampleSelector()) const;
    // The dimensions, read without the data where the archive stores them apart.
    void getDimensions(Dimensions& dimensions, const ISampleSelector& selector = ISampleSelector()) const;
};

} // namespace AbcReader
