/*
 * Composes and compares the metadata entries that tie an object to a schema; a polygon mesh has
 * "AbcGeom_PolyMesh_v1:.geom" as its "schemaObjTitle".
 */
#include "SchemaInfo.h"

#include <string>

namespace AbcReader {

bool matchesSchema(const MetaData& metaData, const SchemaInfo& info)
{
    return metaData.get("schemaObjTitle") == std::string(info.title) + ":" + info.compoundName;
}

bool namesSchema(const MetaData& metaData, const SchemaInfo& info)
{
    // A "schemaObjTitle" that names something else rules the schema out, even when "schema"
    // agrees.
    return matchesSchema(metaData, info)
           || (metaData.get("schemaObjTitle").empty() && metaData.get("schema") == info.title);
}

MetaData schemaObjectMetaData(const SchemaInfo& info)
{
    return MetaData{{"schema", info.title}, {"schemaObjTitle", std::string(info.title) + ":" + info.compoundName}};
}

MetaData schemaCompoundMetaData(const SchemaInfo& info)
{
    return MetaData{{"schema", info.title}};
}

} // namespace AbcReader
