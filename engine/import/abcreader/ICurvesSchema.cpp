/*
 * Binds a curves object to its properties when it is constructed, then reads the curve type, wrap
 * and basis per sample. Only the positions and vertex counts must exist for the object to open.
 */
#include "ICurvesSchema.h"

#include <algorithm>

namespace AbcReader {

ICurvesSchema::ICurvesSchema(const IObject& object) : ISchema(object, info)
{
    mPositions = required<IP3fArrayProperty>("P");
    mNumVertices = required<IInt32ArrayProperty>("nVertices");
    mBasisAndType = IScalarProperty(*this, "curveBasisAndType");
    // Fixes the size that getValue's four-byte buffer relies on.
    if (mBasisAndType.valid() && mBasisAndType.getDataType() != DataType{kUint8POD, 4})
        fail("curveBasisAndType", "is not four bytes");
    mVelocities = IV3fArrayProperty(*this, ".velocities");
    mWidths = IFloatGeomParam(*this, "width");
    mUVs = IV2fGeomParam(*this, "uv");
    mNormals = IN3fGeomParam(*this, "N");
}

size_t ICurvesSchema::getNumSamples() const
{
    // Either property may hold more samples than the other, for example moving positions with a
    // single set of counts.
    return std::max(mPositions.getNumSamples(), mNumVertices.getNumSamples());
}

MeshTopologyVariance ICurvesSchema::getTopologyVariance() const
{
    if (!mNumVertices.isConstant() || !mBasisAndType.isConstant())
        return kHeterogeneousTopology;
    return mPositions.isConstant() ? kConstantTopology : kHomogeneousTopology;
}

CurvesSample ICurvesSchema::getValue(const ISampleSelector& selector) const
{
    if (!mBasisAndType.valid())
        fail("curveBasisAndType", "is missing");
    uint8_t stored[4] = {};
    mBasisAndType.get(stored, selector);
    // The raw bytes are checked before they become enum values. Bytes 1, 0, 0 give linear,
    // non-periodic curves without a basis; the fourth byte is not looked at.
    if (stored[0] > kVariableOrder || stored[1] > kPeriodic || stored[2] > kPowerBasis)
        fail("curveBasisAndType", "holds an unknown curve type, wrap or basis");
    return CurvesSample(CurveType(stored[0]), CurvePeriodicity(stored[1]), BasisType(stored[2]));
}

} // namespace AbcReader
