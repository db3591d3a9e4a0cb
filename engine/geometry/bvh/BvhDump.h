#pragma once
// Developer aids over a finished build: a listing of the first 100 nodes and index entries in
// the log, and an OBJ file of the child boxes level by level (one material group per level,
// each box shrunk a little more per level so nested boxes stay apart). Nothing in the engine
// calls them; both only read the record and work for instance and mesh hierarchies alike.

#include <ostream>

#include "geometry/bvh/BvhBuilder.h"

namespace BvhDump
{
void logTree(const Bvh::Builder& builder);
// Writes bvh<N>.obj into the current directory, N the first number without a file; a file that
// cannot be created is silently skipped.
void writeBoxDump(const Bvh::Builder& builder, const char* caption);
// The OBJ text of writeBoxDump.
void writeBoxes(const Bvh::Builder& builder, const char* caption, std::ostream& out);
} // namespace BvhDump
