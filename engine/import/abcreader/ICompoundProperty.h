#pragma once
// A compound property: named child properties of any kind, with their headers.

#include "AbcTypes.h"
#include "IObject.h"

#include <memory>
#include <string>

namespace AbcReader {

class CompoundReader;

class ICompoundProperty
{
public:
    // Invalid.
    ICompoundProperty() = default;
    // The child compound of that name; invalid when there is none. Throws Exception when the
    // child is not a compound.
    ICompoundProperty(const ICompoundProperty& parent, const std::string& name);
    ICompoundProperty(std::shared_ptr<CompoundReader> reader, IObject object);

    bool valid() const { return mReader != nullptr; }
    const PropertyHeader& getHeader() const;
    const std::string& getName() const { return getHeader().name; }
    const MetaData& getMetaData() const { return getHeader().getMetaData(); }

    size_t getNumProperties() const;
    const PropertyHeader& getPropertyHeader(size_t index) const;
    // Null when there is no property of that name.
    const PropertyHeader* getPropertyHeader(const std::string& name) const;
    // The object the property belongs to.
    const IObject& getObject() const { return mObject; }

    const std::shared_ptr<CompoundReader>& reader() const { return mReader; }
    // Throws Exception naming the archive and the property: "<archive>: <place>: <what>".
    [[noreturn]] void fail(const std::string& property, const std::string& what) const;

private:
    std::shared_ptr<CompoundReader> mReader;
    IObject mObject;
};

} // namespace AbcReader
