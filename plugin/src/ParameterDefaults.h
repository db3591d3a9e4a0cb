// The start values that the plug-in's materials and shaders write into a new node's container,
// as tables: the ids, kinds and values are what the material conversion reads.
#pragma once

#include <vector>

#include "c4d.h"

enum class EntryKind {
    Float,
    Int,
    Bool,
    Vector,
    Link,      // an empty link
    Text,      // an empty String
    File,      // an empty Filename
    Gradient,  // two knots: black at 0, white at 1
    Preview,   // the host's material preview data, its default value
    Clock,     // the host's milliseconds clock as a Float
};

struct ParameterDefault
{
    Int32 id;
    EntryKind kind;
    Float x = 0.0, y = 0.0, z = 0.0;
};

inline ParameterDefault defaultFloat(Int32 id, Float v)
{
    return {id, EntryKind::Float, v};
}
inline ParameterDefault defaultInt(Int32 id, Int32 v)
{
    return {id, EntryKind::Int, Float(v)};
}
inline ParameterDefault defaultBool(Int32 id, bool on)
{
    return {id, EntryKind::Bool, on ? 1.0 : 0.0};
}
inline ParameterDefault defaultVector(Int32 id, Float x, Float y, Float z)
{
    return {id, EntryKind::Vector, x, y, z};
}
inline ParameterDefault defaultLink(Int32 id)
{
    return {id, EntryKind::Link};
}

// Writes the entries in order; false, with the later entries left unwritten, when the host has
// no such custom type (gradient, preview data) or the container is missing.
Bool writeDefaults(BaseContainer* bc, const std::vector<ParameterDefault>& defaults);
