#pragma once
// The triangle source over one mesh's attribute arrays: polygons triangulated in zig-zag order,
// per-corner normals and three UV sets resolved, missing normals computed (smoothing bounded by
// the maximum smooth angle and the smooth groups), the extra normals of materials that round
// edges, positions in metres, and hair strands. Built on the stack of one mesh compile, read
// once and destroyed; no array of the mesh is copied.
//
// Arrays from files and clients are not trusted: corners beyond the index array end the
// polygons, a polygon with a vertex index out of range is skipped, normal and UV indices out of
// range take the defaults, material and object indices out of range become 0, hairs beyond
// their arrays end the strands, and degenerate polygons get a finite normal.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "geometry/Cancelable.h"
#include "geometry/primitives/TriangleSource.h"
#include "nodes/ConstRefArray.h"

class AttributeContainer;
class MeshGeometryKey;
struct MeshGeometryValue;

class LoadedMeshData : public TriangleSource
{
public:
    LoadedMeshData(const MeshGeometryKey& key, const MeshGeometryValue& shared);
    // The same, read from the key's attributes the caller holds (MeshGeometryAttributes).
    LoadedMeshData(const MeshGeometryKey& key, const AttributeContainer& attributes, const MeshGeometryValue& shared);
    ~LoadedMeshData() override;

    const SourceTriangle* nextTriangle() override;
    // The triangles of the polygons' fans (corners less two a polygon): the compile reserves its
    // records by it, so an estimate three times too large would claim room for a very large mesh
    // that its allocation may be refused.
    uint32_t triangleCountEstimate() override;
    const SourceHairStrand* nextHairStrand() override;
    float scale() override { return unitScale; }
    // Runs of whole polygons, which share this source's computed normals (built once, by the
    // first run that needs them); each counts the polygons it skipped.
    std::vector<std::unique_ptr<TriangleSource>> splitTriangles(size_t parts) override;
    // Drops the computed normals' face normals and vertex adjacency.
    void readingDone() override;
    uint32_t hairCount() const { return hairs; }
    // The mesh's material slots (at least 1): the bound of its material indices.
    uint32_t materialSlotCount() const { return materialSlots; }
    // Polygons skipped for vertex indices out of range, counted as the triangles are read.
    uint32_t skippedPolygons() const { return skipped; }
    // The compile's cancel byte: the first computed normal walks every polygon of the mesh, and
    // stops early when it is set (the compile then discards what it read).
    void setCancelFlag(const CancelFlag* flag) { cancel.setCancelFlag(flag); }

private:
    using Vec3f = Zizuza::Vec3<float>;
    using IntArray = RefPtr<ConstRefArray<int>>;
    using Vec3Array = RefPtr<ConstRefArray<Vec3f>>;

    // What the runs of one source share: the computed normals.
    struct Shared
    {
        std::once_flag adjacencyOnce;
        std::vector<Vec3f> faceNormals;
        std::vector<std::pair<int32_t, int32_t>> adjacency;
    };

    // A run over polygons [first, limit), whose corners start at cornerStart.
    LoadedMeshData(const LoadedMeshData& whole, int32_t first, int32_t limit, int32_t cornerStart, size_t cornerStop);
    LoadedMeshData(const LoadedMeshData&) = default;

    void readSource(const MeshGeometryKey& key, const AttributeContainer& attributes, const MeshGeometryValue& shared);
    void readPolygonArrays(const AttributeContainer& polygons, const MeshGeometryValue& shared);
    void readHairArrays(const AttributeContainer& own, const MeshGeometryValue& shared);
    int32_t polygonLimitOf() const;
    bool polygonUsable(int32_t polygon, int32_t offset, int32_t corners) const;

    void startPolygon();
    void backStep();
    void frontStep();
    void fillSlot(int slot, int32_t corner);
    void moveSlot(int from, int to);
    void markZeroUvSet(Zizuza::Vec2<float> (&uvs)[3]);

    // Computed normals; the face normals and vertex adjacency are built on first use.
    void ensureVertexAdjacency();
    void buildVertexAdjacency();
    Vec3f unitFaceNormal(int32_t polygon);
    Vec3f smoothVertexNormal(int32_t polygon, int32_t vertex);
    Vec3f roundedEdgeVertexNormal(int32_t polygon, int32_t vertex);
    Vec3f roundedEdgeEdgeNormal(int32_t polygon, int32_t cornerA, int32_t cornerB);
    Vec3f signedFaceNormal(int32_t polygon);
    bool sameGroup(int32_t a, int32_t b) const;
    int32_t vertexOf(int32_t corner) const { return (*vertexIndices)[size_t(corner)]; }

    // Polygon arrays (of the subdivided container when the mesh is subdivided).
    IntArray perPoly, vertexIndices, normalIndices, uvIndices[3], materialIndices, objectIndices, smoothGroups;
    Vec3Array positions, endPositions, normals, uvws[3];
    // Hair arrays of the mesh's own container.
    IntArray perHair, hairMaterials, hairObjects;
    RefPtr<ConstRefArray<Zizuza::Vec2<float>>> hairUvs;
    RefPtr<ConstRefArray<float>> thickness;
    Vec3Array hairPositions, hairEndPositions;

    const DisplacementMaterialData* displacement = nullptr;
    const uint8_t* roundedEdges = nullptr;
    uint32_t materialSlots = 1;
    uint32_t objectSlots = 1;
    float unitScale = 1.0f;
    float cosMaxSmooth = 0.0f;
    bool flip = false;
    uint32_t hairs = 0;
    // The mesh's polygons end at polygonLimit; the ones this source reads at polygonEnd, their
    // corners at cornerEnd (the whole mesh's, or a run's).
    int32_t polygonLimit = 0;
    int32_t polygonEnd = 0;
    size_t cornerEnd = 0;

    Cancelable cancel;
    // The face normals and adjacency, built on the first computed normal.
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    // Iteration.
    int32_t polygon = 0;
    int32_t cornerOffset = 0;
    int32_t cornerCount = 0;
    int32_t front = 1;
    int32_t back = 0;
    bool rounding = false;
    bool trianglesDone = false;
    uint32_t skipped = 0;
    SourceTriangle triangle;
    uint32_t hairIndex = 0;
    size_t hairOffset = 0;
    SourceHairStrand strand;
};
