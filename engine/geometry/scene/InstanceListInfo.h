#pragma once
// The mesh instances a scene compile reached, in the order it reached them, and the distinct
// geometries they use, each compiled once and placed once in the combined arrays. The emitter
// sampling table builder reads it after the compile.

#include <cstdint>
#include <utility>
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
    // Stable while the table that holds it lives, the table's insertions aside.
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

// The distinct geometries of a compile in geometry id order, each with its own copy of the key,
// which keeps the shared geometry in use: one flat array, since a scene of many objects holds a
// geometry of each, which a tree would give a node of its own. Keys with equal geometry id are
// one entry; ids count up in the order the shared table created its entries, so the table lists
// geometries in the order the shared table first saw them.
class MeshTable
{
public:
    using value_type = std::pair<MeshGeometryKey, MeshInstanceEntry>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    // A geometry a compile reached, before the table is ordered: the key is the mesh node's,
    // which outlives the collect.
    struct Reached
    {
        const MeshGeometryKey* key = nullptr;
        MeshInstanceEntry entry;
    };

    iterator begin() { return items.begin(); }
    iterator end() { return items.end(); }
    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    std::vector<value_type>::reverse_iterator rbegin() { return items.rbegin(); }
    std::vector<value_type>::const_reverse_iterator rbegin() const { return items.rbegin(); }
    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    // Lets go with the room.
    void clear() { std::vector<value_type>().swap(items); }
    void swap(MeshTable& other) { items.swap(other.items); }

    iterator find(const MeshGeometryKey& key);
    const_iterator find(const MeshGeometryKey& key) const;
    // Throws std::out_of_range for a geometry the table lacks.
    MeshInstanceEntry& at(const MeshGeometryKey& key);
    // The entry of the key's geometry, inserted in its place when absent: the entries after it
    // move, and the records that pointed at them must be pointed again.
    MeshInstanceEntry& operator[](const MeshGeometryKey& key);
    // Makes the table the reached geometries (distinct ids) in id order, taking exactly their
    // room; placeOf[i] tells where reached[i] went.
    void assign(std::vector<Reached>& reached, std::vector<uint32_t>& placeOf);

private:
    std::vector<value_type> items;
};

class InstanceListInfo : public RefCounter
{
public:
    InstanceListInfo();
    ~InstanceListInfo() override;

    void clear();

    std::vector<InstanceRecord> instances;
    MeshTable meshes;
    // One instance with one identity transform: readers use that mesh's own compiled data.
    bool singleMesh = false;
};
