// Host polygon geometry into engine meshes. A single object mesh is one object in its own
// space ("mesh", placed by the caller), with pins for the object's materials and optionally
// vertex motion; a collected mesh is one mesh group's objects merged in world space ("Static
// Mesh"), with one pin per link of the scene's material manager and the object each polygon
// came from. Points and normals become (x, y, -z), and every polygon's corners go in reverse
// order so that faces keep their orientation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MeshArrays.h"
#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "materials/MatManager.h"
#include "motionprocessor.h"

// The object's cache when it has one, else the object; null unless that is a polygon object.
PolygonObject* polygonSourceOf(BaseObject* op);

// The pixel of clone index among total clones in the colour image (1000 pixels a row); a
// record that is no clone (index -1) gets u = -0.0005.
Zizuza::Vec3<float> clonePixel(Int32 total, Int32 index);

// Writes the material index and the tag's corner UVWs ((corner - offset) x tiles) into the
// faces the tag covers; 1 when it covered polygons, 0 for a missing or empty selection.
Int32 applyTextureTag(HierarchyData* rec, PolygonObject* source, mFace* faces, TextureTag* tag, Int32 materialIndex);

class MeshCollector
{
public:
    MeshCollector() = default;
    ~MeshCollector() { freeBuffer(); }
    MeshCollector(const MeshCollector&) = delete;
    MeshCollector& operator=(const MeshCollector&) = delete;

    void setNodeGraph(Zizuza::ApiNodeGraph* graph) { targetGraph = graph; }
    // Vertex motion times (seconds); the collector keeps a copy of its own, which the vertex
    // transfer may compact.
    void setAnimParams(const MotionSampling* sampling, Float currentTime, Float framesPerSecond);

    Zizuza::ApiNode* createSingleObjectMesh(HierarchyData* rec, Float32 scale, Bool worldSpace, Int32 vertexMotion);
    Bool sendSingleMeshData();
    // The same in steps, so that objects of the same geometry can share one mesh node: the
    // object's arrays first (object space, no vertex motion, no node yet), then either a mesh
    // that already holds them or a node of their own (sendSingleMeshData sends to it).
    Bool fillSingleObjectArrays(HierarchyData* rec, Float32 scale);
    // A digest of the filled arrays and of the material nodes their pins take.
    size_t filledArraysDigest();
    // Whether the mesh holds exactly what the filled arrays send, with the same material pins.
    bool filledArraysMatch(Zizuza::ApiNode* other);
    Zizuza::ApiNode* createNodeForFilledArrays();
    // sendSingleMeshData then sends the mesh's small arrays through shared (null: its own).
    void shareArraysWith(SharedArrays* shared) { sharedArrays_ = shared; }
    Zizuza::ApiNode* createCollectedMesh(GeDynamicArray<HierarchyData>& list, Float32 scale, Int32 worldSpace)
    {
        return createCollectedMesh(list.GetArray(), list.GetCount(), scale, worldSpace);
    }
    Zizuza::ApiNode* createCollectedMesh(HierarchyData* records, Int count, Float32 scale, Int32 worldSpace);
    void finishAndSendCollectedMesh();
    // For a single mesh of a clone, after sendSingleMeshData.
    void assignUVWSet(Int32 cloneTotal, Int32 cloneIndex);

    // The sum of the record's texture placement and points: (-3, -3, -3) without object, (-2,
    // -2, -2) without polygon source.
    Vector64 calcCheckSum(HierarchyData* rec);

    Bool generateObjectMeshData(HierarchyData* rec, Float32 scale);
    Bool makeZizuzaMesh(HierarchyData* rec, Int32 objectIndex, Matrix64& matrix, mFace* faces);
    void sendDataToZizuza(const GeDynamicArray<BaseMaterial*>& materials);
    Int32 getObjectIndexCount(BaseObject* op);
    // False when the mean of the points is exactly the first point.
    Bool checkError(PolygonObject* source);
    // Fills the faces from the texture tags that reach the object; true when a tag reached
    // polygons. Collected mode numbers materials by their material manager link.
    Bool setupPolySubMaterials(HierarchyData* rec, PolygonObject* source, mFace* faces, Bool collected);

    Zizuza::Vec3<float>* initAnimatedVertexBuffer(const MotionSampling& times, Int64& size);
    void removeAnimatedVertexBuffer();
    Bool allocBuffer();
    void freeBuffer();
    void freeObjeNames() { objectNames.clear(); }

    // The result of the last build, and the nodes connected to its material pins in pin order.
    Zizuza::ApiNode* mesh = nullptr;
    GeDynamicArray<Zizuza::ApiNode*> materialNodes;
    // One per triangle, two per quadrangle; read for statistics.
    Int64 triangleCount() const { return arrays.triangleCount; }
    // The vertex motion sampling after the transfer kept the samples that move.
    const MotionSampling& motionSampling() const { return sampling_; }

private:
    SharedArrays* sharedArrays_ = nullptr;
    Int32 singleMaterialIndex(BaseMaterial* material, const GeDynamicArray<BaseMaterial*>& list) const;
    Zizuza::ApiNode* materialNodeOf(Int32 listIndex, const GeDynamicArray<BaseMaterial*>& list, bool collected);
    void connectMaterials(const GeDynamicArray<BaseMaterial*>& list, bool collected);

    MeshArrays arrays;
    // The extra UV set: a clone pixel per list entry and the object index per corner.
    ExportBuffer<Zizuza::Vec3<float>> uvws3, animatedVertices;
    ExportBuffer<Int32> polyUvwIndices3;
    ExportBuffer<mFace> faces_;
    std::vector<std::string> objectNames;
    // Totals of the counting pass.
    Int64 polygonTotal = 0, vertexTotal = 0, cornerTotal = 0;
    Int32 objectCount = 0;

    Float32 scale_ = 1.0f;
    Bool worldSpace_ = false;
    Int32 vertexMotion_ = 0;
    Bool extraUvSet_ = false;
    MotionSampling sampling_;
    bool hasSampling_ = false;
    Float framesPerSecond_ = 30.0;
    Zizuza::ApiNodeGraph* targetGraph = nullptr;

    // The collected mesh: one entry per material manager link (null where its material is
    // gone); the single mesh: the object's materials.
    GeDynamicArray<BaseMaterial*> collectedMaterials;
    // While a collected mesh is written: its material links tabled, so that an object's
    // material costs no scan of every link.
    std::unique_ptr<MatManager::IndexLookup> collectedLinkIndex;
    GeDynamicArray<BaseMaterial*> singleMaterials;
    // For the object's own texture tags in single mode: the materials listed with them.
    GeDynamicArray<BaseMaterial*> ownTagMaterials;
};

// The collector of the whole-scene export.
extern MeshCollector* meshCollector;
