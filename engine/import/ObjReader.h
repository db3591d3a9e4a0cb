#pragma once
// Turns the text of a Wavefront OBJ file into the polygon arrays of a mesh: positions, normals,
// texture coordinates and faces as the file has them (no triangulation, no unit conversion),
// with material records and object names, stored into the mesh attributes of a container.

#include <cstdint>
#include <istream>

#include "base/FileName.h"
#include "project/FileData.h"

class AttributeContainer;
struct ObjData;

enum ObjReadResult : int
{
    OBJ_READ_OK = 0,
    OBJ_READ_STOPPED = 1,        // the progress callback asked to stop
    OBJ_READ_INDEX_ERROR = 2,    // "Index out of range"
    OBJ_READ_FORMAT_ERROR = 3    // a badly formatted line
};

struct ObjCorner
{
    int vertex = -1;
    int uvw = -1;
    int normal = -1;
};

// Reads the options from the container and, on success, writes the arrays into it; on failure
// the record holds the line and the error text and the container is untouched. "mtllib" names
// resolve against mtlDirectory; an empty directory ignores them (files inside packages).
int readObjFile(ObjData& data, std::istream& stream, const FileName& mtlDirectory, FileData::ProgressCallback callback,
                void* userData, AttributeContainer& attributes);

// The zero-based indices one face token names: 1 is the first element, -1 the last one defined
// so far; absent fields and index 0 give -1.
ObjCorner parseFaceVertex(const ObjData& data, const char* begin, const char* end);
