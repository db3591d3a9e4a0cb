/*
 * Opens the mesh properties in the base constructor and derives sample counts, topology variance
 * and face sets from them. The first three properties must exist or construction throws, so the
 * methods below use them without checks; velocities and UVs may stay invalid.
 */
#include "IMeshSchemaBase.h"

#include "ArchiveBackend.h"
#include "IArchive.h"
#include "IFaceSetSchema.h"

#include <algorithm>

namespace AbcReader {

IMeshSchemaBase::IMeshSchemaBase(const IObject& object, const SchemaInfo& info) : ISchema(object, info)
{
    mPositions = required<IP3fArrayProperty>("P");
    mFaceIndices = required<IInt32ArrayProperty>(".faceIndices");
    mFaceCounts = required<IInt32ArrayProperty>(".faceCounts");
    mVelocities = IV3fArrayProperty(*this, ".velocities");
    mUVs = IV2fGeomParam(*this, "uv");
}

size_t IMeshSchemaBase::getNumSamples() const
{
    return std::max({mPositions.getNumSamples(), mFaceIndices.getNumSamples(), mFaceCounts.getNumSamples()});
}

MeshTopologyVariance IMeshSchemaBase::getTopologyVariance() const
{
    // Faces are tested first because a change in them outweighs the positions: constant faces with
    // 10 differing position samples give homogeneous. Velocities and UVs have no say.
    if (!mFaceIndices.isConstant() || !mFaceCounts.isConstant())
        return kHeterogeneousTopology;
    return mPositions.isConstant() ? kConstantTopology : kHomogeneousTopology;
}

void IMeshSchemaBase::getFaceSetNames(std::vector<std::string>& names) const
{
    names.clear();
    const IObject& object = getObject();
    for (size_t i = 0, n = object.getNumChildren(); i < n; ++i)
    {
        const ObjectHeader header = object.getChildHeader(i);
        if (IFaceSet::matches(header))
            names.push_back(header.name);
    }
}

IFaceSet IMeshSchemaBase::getFaceSet(const std::string& name) const
{
    const IObject child(getObject(), name);
    // Only existence is checked here; the IFaceSet constructor refuses a child of another schema.
    if (!child.valid())
        getObject().getArchive().reader()->fail("object " + getObject().getFullName(), "has no face set " + name);
    return IFaceSet(child);
}

} // namespace AbcReader
