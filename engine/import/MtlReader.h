#pragma once
// Reads a Wavefront MTL material library into the material records of an OBJ read.

#include "base/FileName.h"

struct ObjData;

// Replaces the record's materials with those of the file; false (and the record unchanged)
// when the file cannot be opened.
bool readMtlFile(ObjData& data, const FileName& file);
