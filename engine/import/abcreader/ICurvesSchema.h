#pragma once
// Curves: positions and vertex counts per curve (both required), the curve type, wrap and
// basis, widths, UVs, normals and velocities.

#include "IGeomParam.h"
#include "IMeshSchemaBase.h"
#include "ISchema.h"
#include "TypedProperties.h"

namespace AbcReader {

enum CurveType : uint8_t
{
    kCubic,
    kLinear,
    kVariableOrder
};

enum CurvePeriodicity : uint8_t
{
    kNonPeriodic,
    kPeriodic
};

enum BasisType : uint8_t
{
    kNoBasis,
    kBezierBasis,
    kBsplineBasis,
    kCatmullromBasis,
    kHermiteBasis,
    kPowerBasis
};

class CurvesSample
{
public:
    CurvesSample(CurveType type, CurvePeriodicity wrap, BasisType basis) : mType(type), mWrap(wrap), mBasis(basis) {}

    CurveType getType() const { return mType; }
    CurvePeriodicity getWrap() const { return mWrap; }
    BasisType getBasis() const { return mBasis; }

private:
    CurveType mType;
    CurvePeriodicity mWrap;
    BasisType mBasis;
};

class ICurvesSchema : public ISchema
{
public:
    static constexpr const SchemaInfo& info = kCurvesInfo;

    ICurvesSchema() = default;
    // Throws Exception when the object is no curves object or lacks a required property.
    explicit ICurvesSchema(const IObject& object);

    size_t getNumSamples() const;
    const TimeSamplingPtr& getTimeSampling() const { return mPositions.getTimeSampling(); }
    // Constant: nothing changes; homogeneous: only positions change; heterogeneous: the curves do.
    MeshTopologyVariance getTopologyVariance() const;
    bool isConstant() const { return getTopologyVariance() == kConstantTopology; }

    // The type, wrap and basis of the selected sample; throws Exception when the archive stores
    // none or an unknown value.
    CurvesSample getValue(const ISampleSelector& selector = ISampleSelector()) const;

    const IP3fArrayProperty& getPositionsProperty() const { return mPositions; }
    const IInt32ArrayProperty& getNumVerticesProperty() const { return mNumVertices; }
    const IV3fArrayProperty& getVelocitiesProperty() const { return mVelocities; }
    const IFloatGeomParam& getWidthsParam() const { return mWidths; }
    const IV2fGeomParam& getUVsParam() const { return mUVs; }
    const IN3fGeomParam& getNormalsParam() const { return mNormals; }

private:
    IP3fArrayProperty mPositions;
    IInt32ArrayProperty mNumVertices;
    IScalarProperty mBasisAndType;
    IV3fArrayProperty mVelocities;
    IFloatGeomParam mWidths;
    IV2fGeomParam mUVs;
    IN3fGeomParam mNormals;
};

using ICurves = ISchemaObject<ICurvesSchema>;

} // namespace AbcReader
