// Host area lights as engine light geometry. The engine has no light objects: each light is a
// mesh in the shape of its area, a diffuse material that emits (blackbody or texture emission)
// and a scatter node at the light's global transform, all in a graph of its own named after the
// light. Every light feeds one input of the "Light Group". The plug-in's light tag supplies the
// emission when present and on; otherwise the host light's colour and brightness do.
#pragma once

#include <memory>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "materials/MatLink.h"
#include "meshdata.h"

class myLight
{
public:
    explicit myLight(BaseObject* op);
    // Destroys the light's graph while the engine still holds it.
    ~myLight();
    myLight(const myLight&) = delete;
    myLight& operator=(const myLight&) = delete;

    // Refreshes the change flags; true when the object, its tag or its matrix changed.
    Int32 isChanged();
    Zizuza::ApiNode* createLightMaterial();
    void updateMesh(Zizuza::ApiNode* mesh);

    Int32 cameraVisible = 1;
    Int32 shadowVisible = 1;
    Int32 needsObjectLayer = 0;
    Int32 objectChanged = 0, tagChanged = 0, matrixChanged = 0;
    Float generalVisibility = 1.0;
    Int32 passStamp = 0;
    Int32 objectDirty = -1;
    Int32 tagDirty = -1;
    Matrix64 lastMatrix;
    GeDynamicArray<NodeLink> nodeLinks;
    Zizuza::ApiNode* colorNode = nullptr;
    Zizuza::ApiNode* materialNode = nullptr;
    Zizuza::ApiNode* outputNode = nullptr;
    Zizuza::ApiNode* meshNode = nullptr;
    Zizuza::ApiNode* materialOutput = nullptr;
    KeptNode scatterNode;
    KeptGraph lightGraph;
    Zizuza::ApiNodeGraph* materialGraph = nullptr;
    BaseObject* object = nullptr;
    BaseObject* resolvedObject = nullptr;
    BaseObject* previousObject = nullptr;
    BaseLink* link = nullptr;
    MatLink matLink;
    MeshData* shapeMesh = nullptr;
    String ipPath;
};

class LightCollector
{
public:
    LightCollector() = default;
    ~LightCollector();
    LightCollector(const LightCollector&) = delete;
    LightCollector& operator=(const LightCollector&) = delete;

    // Builds the five shape caches once; later calls (with any scale) keep them.
    void prepareLightCaches(Float scale);
    // Brings the engine lights in line with the list and answers the group (a new "Light
    // Group" when lightGroup is null); flags gets 2 when the lights changed.
    Zizuza::ApiNode* createLightMeshes(BaseDocument* doc, Zizuza::ApiNode* lightGroup, GeDynamicArray<HierarchyData>& records, Float32 scale, Int32& flags);
    void clear();
    Int32 getLightCount() const { return Int32(lights.size()); }
    myLight* light(Int32 index) { return lights[size_t(index)].get(); }

    void calcC4dObjects();
    myLight* findLight(BaseObject* op, Int32& index);
    myLight* addLight(const HierarchyData* record);
    void removeEmpty(Int32 stamp);
    // The shape cache of the host light's area shape.
    MeshData* shapeOf(BaseObject* op);

    Int32 cachesReady = 0;
    MeshData planeMesh, cubeMesh, cylinderMesh, sphereMesh, discMesh;
    Int32 passCounter = 0;
    Int32 findCursor = 0;
    BaseDocument* document = nullptr;
    Zizuza::ApiNode* currentMesh = nullptr;

private:
    void rebuild(myLight& light, Zizuza::ApiNode*& connected, Float32 scale);

    std::vector<std::unique_ptr<myLight>> lights;
};

// Destroys the node and every item connected below it.
void deleteLightSubNodes(Zizuza::ApiNode* node);

extern LightCollector* lightCollector;
