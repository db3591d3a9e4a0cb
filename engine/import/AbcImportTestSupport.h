/*
 * Helpers that put Alembic data together in a MemoryArchive and copy results into plain vectors
 * for comparison. The builders append an object or property to the one they are given and write
 * its samples in order; those that make a mesh, curves, transform or camera return a reference, so
 * a test can add more to it. Their ts argument is the number of a time sampling, of the kind
 * addSampling() returns. LogLines gathers log output in storage shared by its instances.
 */
#pragma once
// Shared by the Alembic import tests: archives built in memory (meshes, curves, transforms,
// cameras), a working set of mesh attributes, and log capture.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "import/GeometryImportPreferences.h"
#include "import/abcreader/AbcTestSupport.h"
#include "import/abcreader/MemoryArchive.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"

namespace abcImportTest
{
using namespace AbcReader;

// The attributes a mesh node hands its geometry reader: the mesh arrays and the import settings.
struct MeshAttributes
{
    // The members are declared in the order they depend on: the set is built from the storage of
    // infos, and the container from the set.
    std::vector<AttributeInfo> infos = joinAttributeInfos({&meshAttributeInfos(), &geometryImportAttributeInfos()});
    AttributeInfoSet set{infos.data(), uint32_t(infos.size())};
    AttributeContainer container{set.layoutForVersion(currentEngineVersion)};
};

// Every log line written while it lives.
class LogLines
{
public:
    // The storage is static, because the callback is a plain function with no object to write to.
    // Creating a second instance therefore empties what the first has gathered.
    LogLines() { Log::addCallback(&receive); lines().clear(); }
    ~LogLines() { Log::removeCallback(&receive); }
    // Hands out a copy taken under the lock, so callers can go through it while other threads go
    // on logging.
    std::vector<std::string> all() const
    {
        const std::lock_guard<std::mutex> guard(lock());
        return lines();
    }
    // Counts lines, not occurrences: a line that holds the text twice adds 1.
    size_t count(const std::string& text) const
    {
        size_t found = 0;
        for (const std::string& line : all())
            found += line.find(text) != std::string::npos;
        return found;
    }
    bool has(const std::string& text) const { return count(text) > 0; }

private:
    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> stored;
        return stored;
    }
    static void receive(const char* line)
    {
        const std::lock_guard<std::mutex> guard(lock());
        // A std::string cannot be built from null, so a null line is kept as an empty one.
        lines().emplace_back(line ? line : "");
    }
};

// Joins the points into the plain list of floats that the builders take: {1, 2, 3} and {4, 5, 6}
// become six values.
inline std::vector<float> flat(const std::vector<std::array<float, 3>>& points)
{
    std::vector<float> values;
    for (const auto& p : points)
        values.insert(values.end(), p.begin(), p.end());
    return values;
}

// A uniform sampling of one sample per second from 0, or the given times (acyclic).
inline uint32_t addSampling(MemoryArchive& archive, const std::vector<double>& times)
{
    return archive.addTimeSampling(TimeSampling(TimeSamplingType::acyclic(), times));
}

// A polygon mesh with one or more position samples (all on sampling ts).
inline MemoryCompound& addPolyMesh(MemoryObject& parent, const std::string& name,
                                   const std::vector<std::vector<float>>& positions, const std::vector<int32_t>& counts,
                                   const std::vector<int32_t>& indices, uint32_t ts = 0)
{
    MemoryCompound& geom = parent.addChild(name, kPolyMeshInfo).schema();
    MemoryProperty& p = geom.addArray("P", {kFloat32POD, 3}, {}, ts);
    for (const auto& sample : positions)
        p.addArrayValues(sample);
    // The topology gets a single sample however many position samples there are, so a mesh made
    // here can deform but keeps its faces.
    geom.addArray(".faceIndices", {kInt32POD, 1}, {}, ts).addArrayValues(indices);
    geom.addArray(".faceCounts", {kInt32POD, 1}, {}, ts).addArrayValues(counts);
    return geom;
}

inline MemoryCompound& addCurves(MemoryObject& parent, const std::string& name, const std::vector<float>& positions,
                                 const std::vector<int32_t>& counts)
{
    MemoryCompound& geom = parent.addChild(name, kCurvesInfo).schema();
    geom.addArray("P", {kFloat32POD, 3}).addArrayValues(positions);
    geom.addArray("nVertices", {kInt32POD, 1}).addArrayValues(counts);
    // Curve type, wrap and basis, one byte each, stored as a single scalar sample of four bytes.
    const uint8_t linear[4] = {kLinear, kNonPeriodic, kNoBasis, 0};
    geom.addScalar("curveBasisAndType", {kUint8POD, 4}).addScalarSample(linear);
    return geom;
}

// An indexed two-component parameter (".vals" and ".indices" in a compound).
inline void addIndexedV2f(MemoryCompound& parent, const std::string& name, const std::string& scope,
                          const std::vector<float>& values, const std::vector<uint32_t>& indices)
{
    // The values are pairs and the indices choose among pairs: values {0, 0, 1, 1} with indices
    // {1, 0} mean (1, 1), then (0, 0).
    MemoryCompound& param = parent.addCompound(
        name, MetaData{{"podName", "float32_t"}, {"podExtent", "2"}, {"geoScope", scope}});
    param.addArray(".vals", {kFloat32POD, 2}, {{"geoScope", scope}}).addArrayValues(values);
    param.addArray(".indices", {kUint32POD, 1}).addArrayValues(indices);
}

// One transform operation: its type and channel values.
struct Op
{
    XformOperationType type;
    std::vector<double> values;
};

// A transform with one list of operations per sample; inherits unless told.
inline MemoryObject& addXform(MemoryObject& parent, const std::string& name,
                              const std::vector<std::vector<Op>>& samples, uint32_t ts = 0, bool inherits = true)
{
    MemoryObject& object = parent.addChild(name, kXformInfo);
    MemoryCompound& xform = object.schema();
    MemoryProperty& ops = xform.addArray(".ops", {kUint8POD, 1}, {}, ts);
    MemoryProperty& vals = xform.addArray(".vals", {kFloat64POD, 1}, {}, ts);
    MemoryProperty& inherit = xform.addScalar(".inherits", {kBooleanPOD, 1}, {}, ts);
    // Writers mark every transform that is not the constant identity.
    const uint8_t marked = 1;
    xform.addScalar("isNotConstantIdentity", {kBooleanPOD, 1}).addScalarSample(&marked);
    for (const auto& sample : samples)
    {
        std::vector<uint8_t> codes;
        std::vector<double> values;
        for (const Op& op : sample)
        {
            // The operation type goes in the upper four bits and the lower four stay 0: type 3 is
            // stored as 48.
            codes.push_back(uint8_t(op.type << 4));
            // Channel values of a sample run on without separators, so each operation has to bring
            // exactly as many values as its type has channels, or those after it are misread.
            values.insert(values.end(), op.values.begin(), op.values.end());
        }
        ops.addArrayValues(codes);
        vals.addArrayValues(values);
        const uint8_t flag = inherits ? 1 : 0;
        inherit.addScalarSample(&flag);
    }
    return object;
}

// A camera with one ".core" sample of sixteen values per entry.
inline MemoryObject& addCamera(MemoryObject& parent, const std::string& name,
                               const std::vector<std::array<double, 16>>& samples, uint32_t ts = 0)
{
    MemoryObject& object = parent.addChild(name, kCameraInfo);
    MemoryProperty& core = object.schema().addScalar(".core", {kFloat64POD, 16}, {}, ts);
    for (const auto& sample : samples)
        core.addScalarSample(sample.data());
    return object;
}

// Lens values: focal length mm, horizontal and vertical aperture cm, f-stop, focus distance.
inline std::array<double, 16> lens(double focal, double hAperture, double vAperture, double fStop, double focus,
                                   double hOffset = 0.0, double vOffset = 0.0)
{
    // Slots not assigned below, such as overscan and shutter times, stay 0.
    std::array<double, 16> core{};
    core[CameraSample::kFocalLength] = focal;
    core[CameraSample::kHorizontalAperture] = hAperture;
    core[CameraSample::kHorizontalFilmOffset] = hOffset;
    core[CameraSample::kVerticalAperture] = vAperture;
    core[CameraSample::kVerticalFilmOffset] = vOffset;
    core[CameraSample::kLensSqueezeRatio] = 1.0;
    core[CameraSample::kFStop] = fStop;
    core[CameraSample::kFocusDistance] = focus;
    core[CameraSample::kNearClippingPlane] = 0.1;
    core[CameraSample::kFarClippingPlane] = 1000.0;
    return core;
}

// The property sits beside the object's schema rather than in it. Alembic reads -1 as inherited
// from the parent, 0 as hidden and 1 as visible.
inline void addVisibility(MemoryObject& object, const std::vector<int8_t>& values, uint32_t ts)
{
    MemoryProperty& visible = object.properties().addScalar("visible", {kInt8POD, 1}, {}, ts);
    for (int8_t value : values)
        visible.addScalarSample(&value);
}

// Copies the elements into a vector that tests can compare; array must not be null.
template <typename T>
std::vector<T> arrayOf(const RefPtr<ConstRefArray<T>>& array)
{
    return std::vector<T>(array->begin(), array->end());
}

// Null entries become empty strings, so positions are kept.
inline std::vector<std::string> textsOf(const RefPtr<ConstRefArray<const char*>>& array)
{
    std::vector<std::string> texts;
    for (const char* text : *array)
        texts.emplace_back(text ? text : "");
    return texts;
}
} // namespace abcImportTest
