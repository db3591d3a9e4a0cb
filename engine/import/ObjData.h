#pragma once
// The working record of one OBJ read: the arrays as they grow, the materials and object names
// met so far, the options that change what is read, and where a failed read stopped.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ApiRecords.h"
#include "import/ObjMaterial.h"
#include "nodes/DynArray.h"

struct ObjData
{
    DynArray<Zizuza::Vec3<float>> vertices;
    // As written, not normalised.
    DynArray<Zizuza::Vec3<float>> normals;
    // (u, v, 0)
    DynArray<Zizuza::Vec3<float>> uvws;
    DynArray<int> verticesPerPoly;
    // Zero-based; -1 where a corner names no normal or texture coordinate.
    DynArray<int> vertexIndices;
    DynArray<int> normalIndices;
    DynArray<int> uvwIndices;
    DynArray<int> materialIndices;
    DynArray<int> smoothGroups;
    std::vector<ObjMaterial> materials;
    DynArray<int> objectIndices;
    std::vector<std::string> objectNames;
    bool useVertexNormals = true;
    bool smoothGroupsAsBoundaries = false;
    uint32_t lineNumber = 0;
    std::string errorText;

    void clear() { *this = ObjData(); }
};
