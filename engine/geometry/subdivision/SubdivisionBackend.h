#pragma once
// The refinement a subdivider hands off: a checked, manifold coarse mesh with its creases,
// corners and face-varying values in, every level's vertices and the finest faces out. All
// topology checks, renumbering and attribute handling stay with the caller, so a back end
// only refines; a GPU back end could take the CPU one's place behind this interface.

#include <cstdint>
#include <vector>

#include "base/ApiRecords.h"
#include "geometry/Cancelable.h"

enum class SubdivisionScheme
{
    catmullClark,
    loop,
    bilinear
};

// Boundary interpolation in the order of the mesh attributes' values 1 to 4.
enum class SubdivisionBoundary
{
    none,
    edgeOnly,
    edgeAndCorner,
    alwaysSharp
};

struct SubdivisionInput
{
    // The compile's cancel byte, or null: read between refinement levels and batches of faces;
    // a cancelled refinement returns false without error lines.
    const CancelFlag* cancelFlag = nullptr;
    SubdivisionScheme scheme = SubdivisionScheme::catmullClark;
    int level = 1;
    SubdivisionBoundary vertexBoundary = SubdivisionBoundary::edgeAndCorner;
    SubdivisionBoundary faceVaryingBoundary = SubdivisionBoundary::edgeAndCorner;
    bool propagateCorners = false;

    std::vector<Zizuza::Vec3<float>> positions;
    std::vector<int> faceSizes;
    // Indices into positions, face after face; every index is in range and every edge manifold.
    std::vector<int> faceVertices;
    // Vertex pairs of sharp edges, and one sharpness per pair.
    std::vector<int> creaseVertexPairs;
    std::vector<float> creaseSharpness;
    std::vector<int> cornerVertices;
    std::vector<float> cornerSharpness;

    // Floats per face-varying value (0: none, at most maxFaceVaryingWidth); the values, and one
    // value index per face corner.
    int faceVaryingWidth = 0;
    std::vector<float> faceVaryingValues;
    std::vector<int> faceVaryingIndices;
};

struct SubdivisionOutput
{
    // The vertices of levels 0 to the refinement level, one level after another.
    std::vector<Zizuza::Vec3<float>> positions;
    // Corners per finest face: 4, or 3 with the Loop scheme.
    int finestFaceSize = 0;
    // Indices into positions of the finest faces' corners.
    std::vector<int> finestFaceVertices;
    // For each finest face, the input face it was refined from.
    std::vector<int> finestFaceParents;
    // Per finest face corner, faceVaryingWidth floats.
    std::vector<float> finestFaceVarying;
};

class SubdivisionBackend
{
public:
    static constexpr int maxFaceVaryingWidth = 6;

    virtual ~SubdivisionBackend() = default;
    // False after its error lines when the back end refuses the mesh or cannot be set up, and
    // false without them when the input's cancel flag was set; the output is then unspecified.
    virtual bool refine(const SubdivisionInput& input, SubdivisionOutput& output) = 0;
};
