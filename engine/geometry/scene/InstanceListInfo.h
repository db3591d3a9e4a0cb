#pragma once
// The mesh instances a scene compile reached, in the order it reached them, and the distinct
// geometries they use, each compiled once and placed once in the combined arrays. The emitter
// sampling table builder reads it after the compile.

#include <cstdint>
#include <map>
#include <vector>

#include "base/ApiRecords.h"
#include "geometry/scene/MatrixSamples.h"
#include "geometry/scene/MeshGeometryKey.h"
#include "nodes/RefCounter.h"

class TriangleMesh;

// One distinct geometry. Offsets place its data in the combined scene arrays. Its counts, bounds
// and arrays are read from the compiled mesh, which never changes once compiled: a copy of them
// here would cost every distinct geometry of a large scene a record of its own.
//
// The offsets are 32-bit, as the kernels' mesh offsets and instance records take them: a scene
// past the limits that keeps them in 32 bits (SceneGeometry::Limits) is not compiled.
struct MeshInstanceEntry
{
    // The mesh's node j (j >= 1) sits at nodeOffset + j of the combined node array.
    uint32_t nodeOffset = 0;
    uint32_t primitiveRefOffset = 0;
    // In float4s.
    uint32_t primitiveDataOffset = 0;
    // In float2s.
    uint32_t uvOffset = 0;
    // Null until compiled.
    RefPtr<TriangleMesh> mesh;
    int32_t geometryId = 0;

    MeshInstanceEntry();
    ~MeshInstanceEntry();
};

// One mesh instance.
struct InstanceRecord
{
    // World transform samples: one, or one per motion sample from shutter open to close.
    MatrixSamples transforms;
    // In float4s, into the instance transform array; 0 until laid out.
    uint32_t transformRecordOffset = 0;
    uint32_t materialBase = 0;
    uint32_t objectLayerBase = 0;
    uint32_t instanceNumber = 0;
    // Stable while the map that holds it lives.
    MeshInstanceEntry* entry = nullptr;
};

// An instance that a compile placed anew where its previous compile had one of the same mesh and
// sample count: its place in the list and what the record it replaced held of what the emitter
// table reads.
struct ReplacedInstance
{
    size_t position = 0;
    uint32_t materialBase = 0;
    // Its first sample; the identity when it had none.
    Zizuza::Matrix<float> firstTransform = Zizuza::Matrix<float>::identity();
};

class InstanceListInfo : public RefCounter
{
public:
    // Keys with equal geometry id are one entry; ids count up in the order the shared table
    // created its entries, so the map lists geometries in the order the table first saw them.
    struct GeometryIdOrder
    {
        bool operator()(const MeshGeometryKey& a, const MeshGeometryKey& b) const
        {
            return a.geometryId() < b.geometryId();
        }
    };
    // Each entry holds its own copy of the key, which keeps the shared geometry in use.
    using MeshMap = std::map<MeshGeometryKey, MeshInstanceEntry, GeometryIdOrder>;

    InstanceListInfo();
    ~InstanceListInfo() override;

    void clear();

    std::vector<InstanceRecord> instances;
    MeshMap meshes;
    // One instance with one identity transform: readers use that mesh's own compiled data.
    bool singleMesh = false;
};
