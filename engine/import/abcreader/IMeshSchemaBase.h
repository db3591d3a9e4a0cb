#pragma once
// What polygon meshes and subdivision surfaces share: positions, face indices and face counts
// (all three required), velocities, the UV parameter and the face sets below the object.

#include "IGeomParam.h"
#include "ISchema.h"
#include "TypedProperties.h"

#include <string>
#include <vector>

namespace AbcReader {

enum MeshTopologyVariance
{
    kConstantTopology,
    kHomogeneousTopology,
    kHeterogeneousTopology
};

class IFaceSetSchema;

class IMeshSchemaBase : public ISchema
{
public:
    IMeshSchemaBase() = default;

    // The most samples of positions, face indices and face counts.
    size_t getNumSamples() const;
    // The positions' time sampling.
    const TimeSamplingPtr& getTimeSampling() const { return mPositions.getTimeSampling(); }
    // Constant: nothing changes; homogeneous: only positions change; heterogeneous: faces change.
    MeshTopologyVariance getTopologyVariance() const;
    bool isConstant() const { return getTopologyVariance() == kConstantTopology; }

    const IP3fArrayProperty& getPositionsProperty() const { return mPositions; }
    const IInt32ArrayProperty& getFaceIndicesProperty() const { return mFaceIndices; }
    const IInt32ArrayProperty& getFaceCountsProperty() const { return mFaceCounts; }
    const IV3fArrayProperty& getVelocitiesProperty() const { return mVelocities; }
    const IV2fGeomParam& getUVsParam() const { return mUVs; }

    // Names of the child objects that are face sets, in child order.
    void getFaceSetNames(std::vector<std::string>& names) const;
    // Throws Exception when there is no face set of that name.
    ISchemaObject<IFaceSetSchema> getFaceSet(const std::string& name) const;

protected:
    IMeshSchemaBase(const IObject& object, const SchemaInfo& info);

    IP3fArrayProperty mPositions;
    IInt32ArrayProperty mFaceIndices;
    IInt32ArrayProperty mFaceCounts;
    IV3fArrayProperty mVelocities;
    IV2fGeomParam mUVs;
};

} // namespace AbcReader
