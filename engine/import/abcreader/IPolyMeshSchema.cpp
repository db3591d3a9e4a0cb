/*
 * Opens the shared mesh properties, then the normals, which may be absent.
 */
#include "IPolyMeshSchema.h"

namespace AbcReader {

IPolyMeshSchema::IPolyMeshSchema(const IObject& object) : IMeshSchemaBase(object, info)
{
    mNormals = IN3fGeomParam(*this, "N");
}

} // namespace AbcReader
