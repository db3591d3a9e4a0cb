/*
 * Refines a polygon mesh uniformly through OpenSubdiv's Far layer, on the calling thread. The
 * input arrays are described to a topology refiner, which is refined to the requested level; then
 * positions, finest faces and face-varying values are produced in that order, because the faces
 * need the vertex offsets that the position step computes. Each of these steps returns false on
 * cancel, and errors that OpenSubdiv reports through its callback are counted per thread and turn
 * the result into false as well. The output has meaning only after a true result, since a stopped
 * run leaves it partly filled.
 */
#include "geometry/subdivision/OpenSubdiv3Backend.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <opensubdiv/far/error.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>
#include <opensubdiv/sdc/crease.h>

#include "base/Log.h"

namespace openSubdiv3BackendDetail
{
namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

// Errors OpenSubdiv reported on this thread since the last look; its callback is process-wide.
thread_local int reportedErrors = 0;

void logOpenSubdivError(Far::ErrorType, const char* message)
{
    // The count lets refineWithFar notice an error after an OpenSubdiv call that returned
    // normally.
    ++reportedErrors;
    Log::error("OpenSubdiv error: %s", message != nullptr ? message : "(null)");
}

void logOpenSubdivWarning(const char* message)
{
    reportWarning("OpenSubdiv warning: %s", message != nullptr ? message : "(null)");
}

void installCallbacks()
{
    static std::once_flag once;
    // The callbacks belong to the whole process while several threads may refine, so they are
    // installed exactly once.
    std::call_once(once, [] {
        Far::SetErrorCallback(&logOpenSubdivError);
        Far::SetWarningCallback(&logOpenSubdivWarning);
    });
}

// A vertex value in the form PrimvarRefiner expects: it clears a destination and then calls
// AddWithWeight for each contributing source, so the result is a weighted sum that starts from
// zero.
struct Point
{
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const Point& src, float weight)
    {
        p[0] += weight * src.p[0];
        p[1] += weight * src.p[1];
        p[2] += weight * src.p[2];
    }
};

struct FaceVaryingValue
{
    // Always the widest size, whatever width the mesh uses, because the refiner's templates need
    // one type fixed at compile time.
    float v[SubdivisionBackend::maxFaceVaryingWidth];
    void Clear(void* = nullptr) { std::fill(std::begin(v), std::end(v), 0.0f); }
    void AddWithWeight(const FaceVaryingValue& src, float weight)
    {
        for (int i = 0; i < SubdivisionBackend::maxFaceVaryingWidth; ++i)
            v[i] += weight * src.v[i];
    }
};

Sdc::SchemeType schemeOf(SubdivisionScheme scheme)
{
    switch (scheme)
    {
    case SubdivisionScheme::loop: return Sdc::SCHEME_LOOP;
    case SubdivisionScheme::bilinear: return Sdc::SCHEME_BILINEAR;
    case SubdivisionScheme::catmullClark: break;
    }
    // Catmull-Clark leaves the switch by break, so a value outside the enumeration ends here too
    // and the function always returns a scheme.
    return Sdc::SCHEME_CATMARK;
}

Sdc::Options::VtxBoundaryInterpolation vertexBoundaryOf(SubdivisionBoundary boundary)
{
    switch (boundary)
    {
    case SubdivisionBoundary::none: return Sdc::Options::VTX_BOUNDARY_NONE;
    case SubdivisionBoundary::edgeOnly: return Sdc::Options::VTX_BOUNDARY_EDGE_ONLY;
    case SubdivisionBoundary::edgeAndCorner:
    case SubdivisionBoundary::alwaysSharp: break; // always sharp adds infinitely sharp boundary edges
    }
    return Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER;
}

// The face-varying methods of the 2.x series as OpenSubdiv 3 documents their equivalents.
Sdc::Options::FVarLinearInterpolation faceVaryingOf(SubdivisionBoundary boundary, bool propagateCorners)
{
    switch (boundary)
    {
    case SubdivisionBoundary::none: return Sdc::Options::FVAR_LINEAR_ALL;
    case SubdivisionBoundary::edgeOnly: return Sdc::Options::FVAR_LINEAR_NONE;
    case SubdivisionBoundary::alwaysSharp: return Sdc::Options::FVAR_LINEAR_BOUNDARIES;
    case SubdivisionBoundary::edgeAndCorner: break;
    }
    // propagateCorners matters for edgeAndCorner alone; the other boundaries have returned by now.
    return propagateCorners ? Sdc::Options::FVAR_LINEAR_CORNERS_PLUS2 : Sdc::Options::FVAR_LINEAR_CORNERS_PLUS1;
}

// Faces or vertices handled between two looks at the cancel byte.
constexpr size_t cancelBatch = 1 << 14;

bool canceledAt(const Cancelable& stop, size_t index)
{
    // Index 0 starts a batch, so a loop looks once before its first item and then at 16384, 32768
    // and so on.
    return index % cancelBatch == 0 && stop.isCanceled();
}

uint64_t edgeKey(int a, int b)
{
    // With the smaller index in the upper half, (7, 3) and (3, 7) give the same key. The casts
    // through uint32_t keep sign extension from spilling into the other half.
    return (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
}

// The boundary edges (one incident face) as vertex pairs, for the always-sharp boundary.
void appendBoundaryEdges(const SubdivisionInput& input, std::vector<int>& pairs)
{
    // Counts the visits per undirected edge. Two triangles sharing an edge make six visits to five
    // keys: the shared edge ends at 2, the other four at 1, and those four are the boundary.
    std::unordered_map<uint64_t, int> faces;
    faces.reserve(input.faceVertices.size());
    size_t offset = 0;
    for (int size : input.faceSizes)
    {
        // The modulo pairs the last corner with the first, which closes the polygon.
        for (int j = 0; j < size; ++j)
            ++faces[edgeKey(input.faceVertices[offset + size_t(j)], input.faceVertices[offset + size_t((j + 1) % size)])];
        offset += size_t(size);
    }
    for (const auto& [key, count] : faces)
        if (count == 1)
        {
            pairs.push_back(int(key >> 32));
            pairs.push_back(int(key & 0xffffffffu));
        }
}

// The two vectors are storage lent by the caller. The descriptor only points at them and at the
// input's arrays, so all of these must stay unchanged until Create has returned.
std::unique_ptr<Far::TopologyRefiner> createRefiner(const SubdivisionInput& input, std::vector<int>& creasePairs,
                                                    std::vector<float>& creaseWeights)
{
    creasePairs = input.creaseVertexPairs;
    creaseWeights = input.creaseSharpness;
    if (input.vertexBoundary == SubdivisionBoundary::alwaysSharp)
    {
        appendBoundaryEdges(input, creasePairs);
        // Existing weights keep their places and only the appended pairs get the infinite value.
        // Three creases of the input plus four boundary edges make 14 entries in creasePairs,
        // hence 7 weights, the last 4 infinite.
        creaseWeights.resize(creasePairs.size() / 2, Sdc::Crease::SHARPNESS_INFINITE);
    }

    Far::TopologyDescriptor descriptor;
    descriptor.numVertices = int(input.positions.size());
    descriptor.numFaces = int(input.faceSizes.size());
    descriptor.numVertsPerFace = input.faceSizes.data();
    descriptor.vertIndicesPerFace = input.faceVertices.data();
    // The count comes from the weights, so creasePairs must hold two vertices for each of them.
    descriptor.numCreases = int(creaseWeights.size());
    descriptor.creaseVertexIndexPairs = creasePairs.data();
    descriptor.creaseWeights = creaseWeights.data();
    descriptor.numCorners = int(input.cornerVertices.size());
    descriptor.cornerVertexIndices = input.cornerVertices.data();
    descriptor.cornerWeights = input.cornerSharpness.data();
    // Declared outside the branch because the descriptor keeps its address until Create reads it.
    Far::TopologyDescriptor::FVarChannel channel;
    if (input.faceVaryingWidth > 0)
    {
        channel.numValues = int(input.faceVaryingValues.size() / size_t(input.faceVaryingWidth));
        channel.valueIndices = input.faceVaryingIndices.data();
        descriptor.numFVarChannels = 1;
        descriptor.fvarChannels = &channel;
    }

    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(vertexBoundaryOf(input.vertexBoundary));
    options.SetFVarLinearInterpolation(faceVaryingOf(input.faceVaryingBoundary, input.propagateCorners));
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    return std::unique_ptr<Far::TopologyRefiner>(
        Factory::Create(descriptor, Factory::Options(schemeOf(input.scheme), options)));
}

// False when cancelled.
bool refinePositions(const Far::TopologyRefiner& refiner, const SubdivisionInput& input, const Cancelable& stop,
                     std::vector<size_t>& levelStarts, SubdivisionOutput& output)
{
    const int levels = refiner.GetMaxLevel();
    size_t total = 0;
    for (int level = 0; level <= levels; ++level)
    {
        // All levels share one buffer, and this is where each begins. A cube under Catmull-Clark
        // has 8 vertices at level 0 and 26 at level 1, so the starts are 0, 8 and 34.
        levelStarts.push_back(total);
        total += size_t(refiner.GetLevel(level).GetNumVertices());
    }
    std::vector<Point> points(total);
    // Level 0 is the input itself, in the same vertex order.
    for (size_t i = 0; i < input.positions.size(); ++i)
        points[i] = Point{{input.positions[i].x, input.positions[i].y, input.positions[i].z}};
    Far::PrimvarRefiner primvars(refiner);
    for (int level = 1; level <= levels; ++level)
    {
        if (stop.isCanceled())
            return false;
        // A level is interpolated from the one just before it, so the levels must be visited in
        // ascending order.
        Point* src = points.data() + levelStarts[size_t(level - 1)];
        Point* dst = points.data() + levelStarts[size_t(level)];
        primvars.Interpolate(level, src, dst);
    }
    output.positions.resize(total);
    for (size_t i = 0; i < total; ++i)
    {
        if (canceledAt(stop, i))
            return false;
        output.positions[i] = {points[i].p[0], points[i].p[1], points[i].p[2]};
    }
    return true;
}

// False when cancelled.
bool collectFinestFaces(const Far::TopologyRefiner& refiner, const Cancelable& stop, size_t finestStart,
                        SubdivisionOutput& output)
{
    const int levels = refiner.GetMaxLevel();
    const Far::TopologyLevel& finest = refiner.GetLevel(levels);
    const int faces = finest.GetNumFaces();
    output.finestFaceSize = refiner.GetSchemeType() == Sdc::SCHEME_LOOP ? 3 : 4;
    output.finestFaceVertices.clear();
    output.finestFaceVertices.reserve(size_t(faces) * size_t(output.finestFaceSize));
    for (int f = 0; f < faces; ++f)
    {
        if (canceledAt(stop, size_t(f)))
            return false;
        const Far::ConstIndexArray corners = finest.GetFaceVertices(f);
        // Corner indices count from the start of their own level, while output.positions holds all
        // levels. With the finest level starting at 34, its vertex 5 becomes 39.
        for (int k = 0; k < corners.size(); ++k)
            output.finestFaceVertices.push_back(int(finestStart) + corners[k]);
    }

    // Each base face starts with its own number and each refinement hands a face's number to its
    // children. After the last level, descendants of base face 5 hold 5 however deep they lie.
    std::vector<int> parents(size_t(refiner.GetLevel(0).GetNumFaces()));
    for (size_t f = 0; f < parents.size(); ++f)
        parents[f] = int(f);
    Far::PrimvarRefiner primvars(refiner);
    for (int level = 1; level <= levels; ++level)
    {
        if (stop.isCanceled())
            return false;
        std::vector<int> children(size_t(refiner.GetLevel(level).GetNumFaces()));
        primvars.InterpolateFaceUniform(level, parents, children);
        parents.swap(children);
    }
    output.finestFaceParents = std::move(parents);
    return true;
}

// False when cancelled.
bool refineFaceVarying(const Far::TopologyRefiner& refiner, const SubdivisionInput& input, const Cancelable& stop,
                       SubdivisionOutput& output)
{
    output.finestFaceVarying.clear();
    const int width = input.faceVaryingWidth;
    // Without face-varying data createRefiner adds no channel, so the queries on channel 0 below
    // must not be reached.
    if (width <= 0)
        return true;
    std::vector<FaceVaryingValue> values(input.faceVaryingValues.size() / size_t(width));
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The copy fills only the first width slots; clearing first gives the remaining ones a
        // defined value for the weighted sums.
        values[i].Clear();
        std::copy_n(input.faceVaryingValues.begin() + std::ptrdiff_t(i * size_t(width)), width, values[i].v);
    }
    Far::PrimvarRefiner primvars(refiner);
    for (int level = 1; level <= refiner.GetMaxLevel(); ++level)
    {
        if (stop.isCanceled())
            return false;
        std::vector<FaceVaryingValue> refined(size_t(refiner.GetLevel(level).GetNumFVarValues(0)));
        primvars.InterpolateFaceVarying(level, values, refined, 0);
        values.swap(refined);
    }
    const Far::TopologyLevel& finest = refiner.GetLevel(refiner.GetMaxLevel());
    output.finestFaceVarying.reserve(output.finestFaceVertices.size() * size_t(width));
    for (int f = 0; f < finest.GetNumFaces(); ++f)
    {
        if (canceledAt(stop, size_t(f)))
            return false;
        const Far::ConstIndexArray corners = finest.GetFaceFVarValues(f, 0);
        // Values are written out per corner, in the face order that collectFinestFaces uses, so
        // corner c begins at c * width.
        for (int k = 0; k < corners.size(); ++k)
            output.finestFaceVarying.insert(output.finestFaceVarying.end(), values[size_t(corners[k])].v,
                                            values[size_t(corners[k])].v + width);
    }
    return true;
}

bool refineWithFar(const SubdivisionInput& input, SubdivisionOutput& output, const Cancelable& stop)
{
    const int widest = SubdivisionBackend::maxFaceVaryingWidth;
    // The width limit protects the fixed-size array in FaceVaryingValue, into which
    // refineFaceVarying copies width floats.
    if (input.faceVaryingWidth < 0 || input.faceVaryingWidth > widest || input.level < 1)
    {
        Log::error("OpenSubdiv back end: unsupported refinement (level %d, face-varying width %d)", input.level,
                   input.faceVaryingWidth);
        return false;
    }
    installCallbacks();
    // The counter outlives a call, so errors left from an earlier run on this thread would
    // otherwise fail this one.
    reportedErrors = 0;
    try
    {
        std::vector<int> creasePairs;
        std::vector<float> creaseWeights;
        if (stop.isCanceled())
            return false;
        std::unique_ptr<Far::TopologyRefiner> refiner = createRefiner(input, creasePairs, creaseWeights);
        // Either sign of failure ends the run before the pointer is dereferenced.
        if (refiner == nullptr || reportedErrors > 0 || stop.isCanceled())
            return false;
        Far::TopologyRefiner::UniformOptions uniform(input.level);
        refiner->RefineUniform(uniform);
        if (reportedErrors > 0 || stop.isCanceled())
            return false;
        std::vector<size_t> levelStarts;
        // The operands run left to right and stop at the first false: levelStarts is filled by
        // refinePositions before back() reads it, and the error count is looked at after the last
        // OpenSubdiv call.
        return refinePositions(*refiner, input, stop, levelStarts, output)
               && collectFinestFaces(*refiner, stop, levelStarts.back(), output)
               && refineFaceVarying(*refiner, input, stop, output) && reportedErrors == 0;
    }
    catch (const std::exception& failure)
    {
        Log::error("OpenSubdiv back end: refinement failed: %s", failure.what());
        // A standard exception such as a failed allocation becomes an ordinary false, so the
        // caller has one failure path.
        return false;
    }
}
} // namespace openSubdiv3BackendDetail

bool OpenSubdiv3Backend::refine(const SubdivisionInput& input, SubdivisionOutput& output)
{
    return openSubdiv3BackendDetail::refineWithFar(input, output, Cancelable(input.cancelFlag));
}
