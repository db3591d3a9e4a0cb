/*
 * Opens a schema in steps, each relying on the one before: a valid object, matching metadata, then
 * the compound.
 */
#include "ISchema.h"

#include "AbcException.h"
#include "ArchiveBackend.h"
#include "IArchive.h"

namespace AbcReader {

ISchema::ISchema(const IObject& object, const SchemaInfo& info)
{
    if (!object.valid())
        throw Exception(std::string("an invalid object was opened as ") + info.title);
    const std::string where = "object " + object.getFullName();
    if (!namesSchema(object.getMetaData(), info))
        object.getArchive().reader()->fail(where, std::string("is not of the schema ") + info.title);
    const ICompoundProperty schema(object.getProperties(), info.compoundName);
    if (!schema.valid())
        object.getArchive().reader()->fail(where, std::string("has no schema compound ") + info.compoundName);
    // Makes this object itself the compound, so derived constructors can look up their properties
    // through *this.
    static_cast<ICompoundProperty&>(*this) = schema;
}

} // namespace AbcReader
