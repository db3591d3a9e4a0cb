/*
 * Opens compound properties by name and looks up the headers of their children. A nested compound
 * takes over the object of its parent, which lets fail() name the object and the archive at any
 * depth.
 */
#include "ICompoundProperty.h"

#include "AbcException.h"
#include "ArchiveBackend.h"
#include "IArchive.h"

namespace AbcReader {

ICompoundProperty::ICompoundProperty(std::shared_ptr<CompoundReader> reader, IObject object)
    : mReader(std::move(reader)), mObject(std::move(object))
{
}

ICompoundProperty::ICompoundProperty(const ICompoundProperty& parent, const std::string& name)
{
    // An invalid parent gives an invalid child, so optional compounds can be chained without
    // checks between them.
    if (!parent.valid())
        return;
    size_t index = 0;
    const PropertyHeader* header = parent.mReader->findProperty(name, &index);
    if (!header)
        return;
    if (!header->isCompound())
        parent.fail(name, "is not a compound property");
    mReader = parent.mReader->compound(index);
    mObject = parent.mObject;
}

const PropertyHeader& ICompoundProperty::getHeader() const
{
    if (!mReader)
        throw Exception("an invalid compound property was used");
    return mReader->header();
}

size_t ICompoundProperty::getNumProperties() const
{
    return mReader ? mReader->numProperties() : 0;
}

const PropertyHeader& ICompoundProperty::getPropertyHeader(size_t index) const
{
    // An invalid compound counts zero properties, so every index throws here before mReader is
    // used.
    if (index >= getNumProperties())
        throw Exception("property index " + std::to_string(index) + " of " + std::to_string(getNumProperties()));
    return mReader->propertyHeader(index);
}

const PropertyHeader* ICompoundProperty::getPropertyHeader(const std::string& name) const
{
    return mReader ? mReader->findProperty(name) : nullptr;
}

void ICompoundProperty::fail(const std::string& property, const std::string& what) const
{
    const std::string place = mObject.valid() ? mObject.getFullName() : std::string("?");
    // valid() comes first because getName() throws on an invalid compound. For an object with the
    // full name /cam, compound .geom and property .core, the place reads "property
    // /cam:.geom/.core".
    const std::string compound = valid() && !getName().empty() ? getName() + "/" : std::string();
    const std::string where = "property " + place + ":" + compound + property;
    if (mObject.valid())
        mObject.getArchive().reader()->fail(where, what);
    throw Exception(where + ": " + what);
}

} // namespace AbcReader
