// The scene export: a host document becomes the engine's scene (materials, the merged static
// mesh, area lights, instances, hair, the mesh groups' placeholders, camera and environment)
// and the render starts.
#pragma once

#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "core/PluginState.h"
#include "core/myTimer.h"

class Settings;
class zizuzaLive;

class LiveExport
{
public:
    explicit LiveExport(zizuzaLive& live) : live(live) {}

    // The whole export and render start (on the send thread for an interactive render), its
    // scene transfer, the walk into the lists below and the geometry under the "Main Group".
    // singleMesh 0 merges only mesh group 0; the others are the object pass's.
    void SendAndStartRender(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings);
    void sendSceneToVazivuDodaro(Int32 singleMesh, Settings* settings);
    // The export up to the flush of the new scene; false (status 6, not busy) when it gave up.
    bool transferScene(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings);
    // Ends an export that gave up with the status given: 6 ("finished") for a stop or the bound;
    // 3 ("idle") for a failed render, which renders nothing on, as the hub shows a failure.
    void giveUpExport(Int32 status = RENDERSTATUS_FINISHED);
    // Empties the engine project and every list, link and collector of the export.
    void ResetAndInit(bool createDefaults);
    void createMaterials();
    void collectRecursive(BaseObject* from, BaseObject* op, HierarchyData rec, Int32 index);
    void exportObjectToSingleMesh(Int32 singleMesh);
    void recreateLightGeometry();
    Int32 getTriangleCount();
    void ResetCaches();

private:
    bool exportMeshGroup(Zizuza::ApiNode* mainGroup, Int32 g, Int32 singleMesh, Int32 links);
    Zizuza::ApiNode* objectLayers(Int32 g, Zizuza::ApiNode* mesh);
    void exportUnmergedObjects(Zizuza::ApiNode* mainGroup);

    zizuzaLive& live;
    // The export's lists, filled by the walk and kept until the next reset.
    GeDynamicArray<HierarchyData> groupObjects[MESH_GROUP_COUNT];
    Int32 groupNeedsLayers[MESH_GROUP_COUNT] = {};
    std::vector<HierarchyData> instances;
    Int32 instanceCount = 0;
    GeDynamicArray<HierarchyData> lights, skyObjects, hairObjects;
    std::vector<Zizuza::ApiNode*> staticMeshNodes;
    myTimer materialTimer;
};
