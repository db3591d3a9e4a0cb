#pragma once
// A transform: per sample, its operations (".ops", one byte each), their channel values
// (".vals", doubles) and whether it inherits its parent's transform (".inherits"). Operations
// and values are stored as scalars of any extent or as arrays. A sample with fewer values than
// its operations have channels is an error, never read past.

#include "ISchema.h"
#include "TypedProperties.h"
#include "XformSample.h"

namespace AbcReader {

class IXformSchema : public ISchema
{
public:
    static constexpr const SchemaInfo& info = kXformInfo;

    IXformSchema() = default;
    // Throws Exception when the object is no transform or a part has the wrong type.
    explicit IXformSchema(const IObject& object);

    // The most samples of the parts; 0 for a transform that stores none.
    size_t getNumSamples() const;
    // That of the values, else of the inherits flag, else the archive's identity sampling.
    TimeSamplingPtr getTimeSampling() const;
    bool isConstant() const;
    // Never changes and is the identity: no samples, or constant with an identity matrix that
    // inherits. Archives that mark a transform as not constant identity are taken by their word.
    bool isConstantIdentity() const;

    // Each throws Exception when there is no sample or the sample is malformed.
    XformSample getValue(const ISampleSelector& selector = ISampleSelector()) const;
    void get(XformSample& sample, const ISampleSelector& selector = ISampleSelector()) const;
    bool getInheritsXforms(const ISampleSelector& selector = ISampleSelector()) const;

private:
    // The selected sample index of the schema, read by every part (clamped to its samples).
    index_t sampleIndex(const ISampleSelector& selector) const;
    std::vector<uint8_t> readOps(index_t index) const;
    std::vector<double> readValues(index_t index) const;

    IBoolProperty mInherits;
    IScalarProperty mScalarOps;
    IUcharArrayProperty mArrayOps;
    IScalarProperty mScalarValues;
    IDoubleArrayProperty mArrayValues;
    bool mMarkedNotIdentity = false;
};

using IXform = ISchemaObject<IXformSchema>;

} // namespace AbcReader
