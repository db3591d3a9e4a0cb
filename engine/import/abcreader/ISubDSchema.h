/*
 * Holds a control cage's extra properties and hands them out unread, so opening a surface loads
 * none of their samples through these getters. The base class supplies positions and faces, and
 * ISchemaObject pairs the schema with its object.
 */
#pragma once
// A subdivision surface: the control cage as a mesh plus creases, corners, boundary rules and
// the scheme.

#include "IMeshSchemaBase.h"

namespace AbcReader {

class ISubDSchema : public IMeshSchemaBase
{
public:
    // ISchemaObject passes this as a template argument to match headers, so it must stay a
    // compile-time reference under this name.
    static constexpr const SchemaInfo& info = kSubDInfo;

    ISubDSchema() = default;
    // Throws Exception when the object is no subdivision surface or lacks a required property.
    explicit ISubDSchema(const IObject& object);

    // These getters return references into the schema, which must outlive them. The property may
    // be invalid, so check valid() before reading a sample.
    const IInt32ArrayProperty& getCornerIndicesProperty() const { return mCornerIndices; }
    const IFloatArrayProperty& getCornerSharpnessesProperty() const { return mCornerSharpnesses; }
    const IInt32ArrayProperty& getCreaseIndicesProperty() const { return mCreaseIndices; }
    const IInt32ArrayProperty& getCreaseLengthsProperty() const { return mCreaseLengths; }
    const IFloatArrayProperty& getCreaseSharpnessesProperty() const { return mCreaseSharpnesses; }
    const IInt32ArrayProperty& getHolesProperty() const { return mHoles; }
    const IInt32Property& getFaceVaryingInterpolateBoundaryProperty() const { return mFaceVaryingInterpolateBoundary; }
    const IInt32Property& getFaceVaryingPropagateCornersProperty() const { return mFaceVaryingPropagateCorners; }
    const IInt32Property& getInterpolateBoundaryProperty() const { return mInterpolateBoundary; }
    const IStringProperty& getSubdivisionSchemeProperty() const { return mScheme; }

private:
    IInt32ArrayProperty mCornerIndices;
    IFloatArrayProperty mCornerSharpnesses;
    IInt32ArrayProperty mCreaseIndices;
    IInt32ArrayProperty mCreaseLengths;
    IFloatArrayProperty mCreaseSharpnesses;
    IInt32ArrayProperty mHoles;
    // These settings are scalar properties, unlike the array properties above.
    IInt32Property mFaceVaryingInterpolateBoundary;
    IInt32Property mFaceVaryingPropagateCorners;
    IInt32Property mInterpolateBoundary;
    IStringProperty mScheme;
};

using ISubD = ISchemaObject<ISubDSchema>;

} // namespace AbcReader
