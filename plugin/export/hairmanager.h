// Hair objects and line objects that render as hair become engine hair meshes: one mesh per
// hair record (strand vertices, vertices per strand, thickness per vertex, a UV per strand),
// optionally with vertex motion samples, all below one geometry group.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ExportBuffers.h"
#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "motionprocessor.h"

// The buffers of one hair record until they are sent.
class HairNode
{
public:
    HairNode() : record(1) {}
    ~HairNode() { freeBuffer(); }
    HairNode(const HairNode&) = delete;
    HairNode& operator=(const HairNode&) = delete;

    void reset() { freeBuffer(); }
    void freeBuffer();
    // Sizes the buffers for the allocated counts; nothing when they exist already.
    Bool allocBuffer();
    // Fills the strands from the guides, the object's line cache, its spline or the line
    // object itself, in engine space times scale.
    void prepareHairData(BaseDocument* doc, HierarchyData& rec, Float32 scale, Int32 unused);
    Zizuza::Vec3<float>* initAnimatedVertexBuffer(const MotionSampling& sampling, Int64& count);
    void removeAnimatedVertexBuffer();
    Zizuza::ApiNode* createHairMesh(Float32 scale, Int32 unused, const MotionSampling& sampling);
    // Writes the strands into the mesh after checking the counts against the arrays.
    void transferData(const MotionSampling& sampling);
    const Zizuza::Vec3<float>* getVertices() const { return vertices.get(); }
    Int32 getVertCount() const { return vertexCount; }

    ExportBuffer<Int32> verticesPerHair, materialIndices, objectIndices;
    ExportBuffer<Zizuza::Vec3<float>> vertices, animatedVertices;
    ExportBuffer<Zizuza::Vec2<float>> uvs;
    ExportBuffer<Float32> thickness;
    std::vector<std::string> materialNames, objectNames;
    Zizuza::ApiNode* mesh = nullptr;
    Int32 allocatedVertexCount = 0;
    Int32 allocatedHairCount = 0;
    Int32 vertexCount = 0;
    Int32 hairCount = 0;
    Int64 animatedCount = 0;
    Int32 useMaterialThickness = 0;
    HairMaterialData* hairMaterialData = nullptr;
    BaseList2D* material = nullptr;
    BaseList2D* hairMaterial = nullptr;
    HierarchyData record;
    HairGuides* guides = nullptr;
    String name;
    // This node's own sampling: a vertex transfer compacts it.
    MotionSampling sampling;

private:
    void lineStrands(LineObject* line, const Matrix64& mg, Float32 scale, Float32 root, Float32 tip);
    void guideStrands(const HairGuides& strands, Float32 scale, Float32 root, Float32 tip);
    bool countsMatchArrays() const;
};

class HairManager
{
public:
    ~HairManager() { reset(); }
    void reset() { nodes.clear(); }
    // The hair group at the scene group's pin (a new group without one), one mesh per record;
    // unchanged records keep the mesh at their pin.
    Zizuza::ApiNode* generateHairs(BaseDocument* doc, Zizuza::ApiNode* sceneGroup, Int32 pin, Float scale, Int32, Int32,
                                   GeDynamicArray<HierarchyData>& records, Bool motionBlur);
    HairNode* addHairNode(HierarchyData& rec, HairGuides* guides, HairMaterialData* materialData, Int32 materialThickness);

    std::vector<std::unique_ptr<HairNode>> nodes;
    Int32 pinIndex = 0;
};

// Sample times of one hair export: with motion blur the whole frames first..last in seconds
// (at most 300), without it no times, a count of 2 and a period of one frame.
MotionSampling hairSampling(Float framesPerSecond, Bool motionBlur, Float32 first, Float32 last);

extern HairManager* hairMngr;
