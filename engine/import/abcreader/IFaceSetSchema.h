#pragma once
// A face set: the indices of the faces of its parent mesh that belong to it.

#include "ISchema.h"
#include "TypedProperties.h"

namespace AbcReader {

class IFaceSetSchema : public ISchema
{
public:
    static constexpr const SchemaInfo& info = kFaceSetInfo;

    IFaceSetSchema() = default;
    explicit IFaceSetSchema(const IObject& object);

    const IInt32ArrayProperty& getFacesProperty() const { return mFaces; }
    size_t getNumSamples() const { return mFaces.getNumSamples(); }
    bool isConstant() const { return mFaces.isConstant(); }
    const TimeSamplingPtr& getTimeSampling() const { return mFaces.getTimeSampling(); }
    IInt32ArrayProperty::sample_ptr_type getFaces(const ISampleSelector& selector = ISampleSelector()) const
    {
        return mFaces.getValue(selector);
    }

private:
    IInt32ArrayProperty mFaces;
};

using IFaceSet = ISchemaObject<IFaceSetSchema>;

} // namespace AbcReader
