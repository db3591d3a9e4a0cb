#pragma once
// The schemas the reader knows: the title an object's metadata names and the name of the
// schema's own compound property. An object matches a schema exactly when its metadata says
// "schemaObjTitle=<title>:<compound name>".

#include "AbcTypes.h"

namespace AbcReader {

struct SchemaInfo
{
    const char* title;
    const char* compoundName;
};

inline constexpr SchemaInfo kPolyMeshInfo{"AbcGeom_PolyMesh_v1", ".geom"};
inline constexpr SchemaInfo kSubDInfo{"AbcGeom_SubD_v1", ".geom"};
inline constexpr SchemaInfo kCurvesInfo{"AbcGeom_Curve_v2", ".geom"};
inline constexpr SchemaInfo kFaceSetInfo{"AbcGeom_FaceSet_v1", ".faceset"};
inline constexpr SchemaInfo kXformInfo{"AbcGeom_Xform_v3", ".xform"};
inline constexpr SchemaInfo kCameraInfo{"AbcGeom_Camera_v1", ".geom"};
inline constexpr SchemaInfo kPointsInfo{"AbcGeom_Points_v1", ".geom"};
inline constexpr SchemaInfo kNuPatchInfo{"AbcGeom_NuPatch_v2", ".geom"};
inline constexpr SchemaInfo kLightInfo{"AbcGeom_Light_v1", ".geom"};

bool matchesSchema(const MetaData& metaData, const SchemaInfo& info);
// Also true for metadata without "schemaObjTitle" whose "schema" is the title: enough to open
// the schema on purpose, not to take an object for one.
bool namesSchema(const MetaData& metaData, const SchemaInfo& info);
// The metadata of an object of the schema, and of its compound.
MetaData schemaObjectMetaData(const SchemaInfo& info);
MetaData schemaCompoundMetaData(const SchemaInfo& info);

} // namespace AbcReader
