#pragma once
// What every schema shares: an object whose metadata names the schema exactly (SchemaInfo.h)
// and the schema's own compound property below the object, with its arbitrary geometry
// parameters and user properties.

#include "ICompoundProperty.h"
#include "IObject.h"
#include "SchemaInfo.h"

namespace AbcReader {

class ISchema : public ICompoundProperty
{
public:
    ISchema() = default;

    ICompoundProperty getArbGeomParams() const { return ICompoundProperty(*this, ".arbGeomParams"); }
    ICompoundProperty getUserProperties() const { return ICompoundProperty(*this, ".userProperties"); }

protected:
    // Throws Exception when the object's metadata does not name the schema (namesSchema) or
    // the object lacks the schema's compound.
    ISchema(const IObject& object, const SchemaInfo& info);

    // A property the schema cannot do without; throws Exception when it is missing.
    template <class Property>
    Property required(const char* name) const
    {
        Property property(*this, name);
        if (!property.valid())
            fail(name, "is missing");
        return property;
    }
};

// Matches object headers against one schema, for the kinds that are only recognised.
template <const SchemaInfo& Info>
struct SchemaTitle
{
    static bool matches(const MetaData& metaData) { return matchesSchema(metaData, Info); }
    static bool matches(const ObjectHeader& header) { return matches(header.getMetaData()); }
};

using IPoints = SchemaTitle<kPointsInfo>;
using INuPatch = SchemaTitle<kNuPatchInfo>;
using ILight = SchemaTitle<kLightInfo>;

// An object of one schema with that schema opened.
template <class Schema>
class ISchemaObject : public IObject, public SchemaTitle<Schema::info>
{
public:
    using schema_type = Schema;
    using SchemaTitle<Schema::info>::matches;

    ISchemaObject() = default;
    // Throws Exception when the object does not match the schema.
    explicit ISchemaObject(const IObject& object) : IObject(object), mSchema(object) {}

    const Schema& getSchema() const { return mSchema; }

private:
    Schema mSchema;
};

} // namespace AbcReader
