#pragma once
// A scalar property: one value of extent elements per sample.

#include "AbcTypes.h"
#include "ICompoundProperty.h"
#include "TimeSampling.h"

#include <memory>
#include <string>

namespace AbcReader {

class ScalarReader;

class IScalarProperty
{
public:
    // Invalid.
    IScalarProperty() = default;
    // The child of that name; invalid when there is none. Throws Exception when it is not scalar.
    IScalarProperty(const ICompoundProperty& parent, const std::string& name);

    bool valid() const { return mReader != nullptr; }
    const PropertyHeader& getHeader() const;
    const std::string& getName() const { return getHeader().name; }
    const MetaData& getMetaData() const { return getHeader().getMetaData(); }
    const DataType& getDataType() const { return getHeader().dataType; }
    size_t getNumSamples() const;
    // True when every sample equals the first (also with no or one sample).
    bool isConstant() const;
    const TimeSamplingPtr& getTimeSampling() const { return getHeader().timeSampling; }
    const IObject& getObject() const { return mParent.getObject(); }
    const ICompoundProperty& getParent() const { return mParent; }

    // The selected sample into out: extent values of a numeric type, extent std::string or
    // std::wstring objects of a string type. Throws Exception when there is no sample.
    void get(void* out, const ISampleSelector& selector = ISampleSelector()) const;

protected:
    std::shared_ptr<ScalarReader> mReader;
    ICompoundProperty mParent;
};

} // namespace AbcReader
