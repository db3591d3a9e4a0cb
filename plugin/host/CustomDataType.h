// Data types beyond the built-in ones: each registered under its id with a factory, so that
// containers copy, compare and store them without knowing them.
#pragma once

#include <functional>
#include <memory>

#include "BaseLink.h"
#include "String.h"

class HyperFile;

class CustomDataType
{
public:
    virtual ~CustomDataType() = default;
    virtual Int32 GetTypeId() const = 0;
    virtual CustomDataType* Clone() const = 0;
    virtual bool Equals(const CustomDataType& other) const = 0;
    virtual Bool Write(HyperFile* hf) const = 0;
    virtual Bool Read(HyperFile* hf) = 0;
    // Links the data holds, so that clones can point them at the cloned nodes.
    virtual void ForEachLink(const std::function<void(BaseLink&)>& visit) {}
};

using CustomDataFactory = std::function<CustomDataType*()>;

// False when the id is taken.
Bool RegisterCustomDataType(Int32 id, const String& name, CustomDataFactory factory);
// A new default value of the type, null when no type of that id is registered.
CustomDataType* CreateCustomDataType(Int32 id);
Bool IsCustomDataTypeRegistered(Int32 id);
// Forgets the types registered after the host's own (a plug-in's, at its end).
void UnregisterCustomDataType(Int32 id);
