#pragma once
// A polygon mesh: the shared mesh properties plus normals.

#include "IMeshSchemaBase.h"

namespace AbcReader {

class IPolyMeshSchema : public IMeshSchemaBase
{
public:
    static constexpr const SchemaInfo& info = kPolyMeshInfo;

    IPolyMeshSchema() = default;
    // Throws Exception when the object is no polygon mesh or lacks a required property.
    explicit IPolyMeshSchema(const IObject& object);

    const IN3fGeomParam& getNormalsParam() const { return mNormals; }

private:
    IN3fGeomParam mNormals;
};

using IPolyMesh = ISchemaObject<IPolyMeshSchema>;

} // namespace AbcReader
