#pragma once
// Writing a text attribute of a node type's own container, noted as a change.

#include <string>

#include "nodes/AttributeContainer.h"

inline void setTextAttribute(AttributeContainer& attributes, AttributeId id, const std::string& text)
{
    AttributeValue& value = attributes.valueById(id);
    value.setString(text.c_str());
    attributes.noteWrite(value);
}
