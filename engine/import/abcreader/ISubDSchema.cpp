/*
 * Adds the subdivision properties to the shared mesh ones, which the base constructor has already
 * opened. None of them goes through required, so an absent one leaves its member invalid and the
 * surface still opens; one of the wrong kind throws.
 */
#include "ISubDSchema.h"

namespace AbcReader {

ISubDSchema::ISubDSchema(const IObject& object) : IMeshSchemaBase(object, info)
{
    mCornerIndices = IInt32ArrayProperty(*this, ".cornerIndices");
    mCornerSharpnesses = IFloatArrayProperty(*this, ".cornerSharpnesses");
    mCreaseIndices = IInt32ArrayProperty(*this, ".creaseIndices");
    mCreaseLengths = IInt32ArrayProperty(*this, ".creaseLengths");
    mCreaseSharpnesses = IFloatArrayProperty(*this, ".creaseSharpnesses");
    mHoles = IInt32ArrayProperty(*this, ".holes");
    mFaceVaryingInterpolateBoundary = IInt32Property(*this, ".faceVaryingInterpolateBoundary");
    mFaceVaryingPropagateCorners = IInt32Property(*this, ".faceVaryingPropagateCorners");
    mInterpolateBoundary = IInt32Property(*this, ".interpolateBoundary");
    mScheme = IStringProperty(*this, ".scheme");
}

} // namespace AbcReader
