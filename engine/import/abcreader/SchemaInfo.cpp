#include "SchemaInfo.h"

#include <string>

namespace AbcReader {

bool matchesSchema(const MetaData& metaData, const SchemaInfo& info)
{
    return metaData.get("schemaObjTitle") == std::string(info.title) + ":" + info.compoundName;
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
