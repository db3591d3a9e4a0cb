#pragma once
// The checks every mesh passes before it is loaded, compiled or written out: polygons and
// vertices exist, every per-polygon and per-corner array has its count, and every index points
// into the array it names. Whoever fills a mesh (a file reader, a client through the item
// interface) can therefore never make a later reader step outside an array.

#include <string>

class AttributeContainer;

// True when the mesh arrays are consistent; otherwise error holds the first problem found.
bool validateMeshArrays(const AttributeContainer& mesh, std::string& error);
