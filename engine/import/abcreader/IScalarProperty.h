#pragma once
// A scalar property: one value of extent elements per sample.

#include "ISampledProperty.h"

namespace AbcReader {

class IScalarProperty : public ISampledProperty<ScalarReader>
{
public:
    // Invalid.
    IScalarProperty() = default;
    // The child of that name; invalid when there is none. Throws Exception when it is not scalar.
    IScalarProperty(const ICompoundProperty& parent, const std::string& name) : ISampledProperty(parent, name) {}

    // The selected sample into out: extent values of a numeric type, extent std::string or
    // std::wstring objects of a string type. Throws Exception when there is no sample.
    void get(void* out, const ISampleSelector& selector = ISampleSelector()) const;
};

} // namespace AbcReader
