// The scene export: a host document becomes the engine's scene (materials, the merged static
// mesh, area lights, the mesh groups' placeholders, camera and environment) and the render
// starts.
#include "LiveExport.h"

#include "zizuzaLive.h"

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/SpaceConversion.h"
#include "core/StatisticsTexts.h"
#include "core/TextureFolders.h"
#include "export/EnvironmentLinker.h"
#include "export/ExportIds.h"
#include "export/InstanceCollector.h"
#include "export/LightCollector.h"
#include "export/ObjectLinker.h"
#include "export/hairmanager.h"
#include "export/meshcollector.h"
#include "export/mghelper.h"
#include "export/updatemanager.h"
#include "materials/MatManager.h"
#include "materials/MaterialIds.h"
#include "settings/Settings.h"

// Input of the main group for the area lights. recreateLightGeometry connects through this
// variable but reads the present light node from literal input 0, so the two agree only while this
// stays 0.
Int32 SLOT_AREALIGHT = 0;
Int32 lightMeshNo = 0;
std::atomic<Int32> inDragCheck {1};
// Colour profile of the render document. transferScene stores it before the walk, and the clone
// colours are generated with it afterwards.
std::atomic<Int32> inColProf {0};
// The clay mode wanted for the engine. transferScene compares it with the engine's own mode and
// sets it only when they differ, so an unchanged mode causes no engine call.
std::atomic<Int32> clayMode {0};

namespace {

// Top-level objects the export walked.
enum : Int32 { HOST_BIT_WALKED = 256 };

// The instance list grows by this many records at a time: instance 50001 takes it from 50000 to
// 100000 records. The unused tail is cut off after the walk.
constexpr Int32 kInstanceGrowth = 50000;
// The host command that reports an engine that did not start.
constexpr Int32 kEngineMissingCommand = 430000731;
// The wait for the first image polls at this step and refreshes the stage once a second.
constexpr Int32 kFirstImagePollMilliseconds = 50;

// The object's enabled switch (parameter 906).
bool enabled(BaseObject* op)
{
    return op->GetDeformMode() != 0;
}

// Returns null without a root graph or when the node cannot be created. A null passed on to
// connectToIx leaves that input empty, the same call that clears an input elsewhere.
Zizuza::ApiNode* newGroup(const std::string& name)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    Zizuza::ApiNode* group = root != nullptr ? Zizuza::ApiNode::create(NT_GEO_GROUP, *root, true) : nullptr;
    if (group != nullptr)
        group->setName(name.c_str());
    return group;
}

} // namespace

Int32 LiveExport::getTriangleCount()
{
    return sendThread != nullptr ? sendThread->objectPass.getTriCount() : 0;
}

// Drops what the walk collected and what the collectors remember of the old project. ResetAndInit
// calls it last, after the node graph was cleared, so nothing kept here may be used as a node in
// between.
void LiveExport::ResetCaches()
{
    if (objectLinker != nullptr)
        objectLinker->reset();
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        groupNeedsLayers[g] = 0;
        groupObjects[g].FreeArray();
    }
    // The vector's size is the room and instanceCount the part in use, so the two must be reset
    // together.
    instances.clear();
    instanceCount = 0;
    live.areaLights.FreeArray();
    lights.FreeArray();
    skyObjects.FreeArray();
    hairObjects.FreeArray();
    live.background.reset();
    live.foreground.reset();
    if (lightCollector != nullptr)
        lightCollector->clear();
    // The engine project was reset with the scene: the collectors forget their nodes.
    if (instanceCollector != nullptr)
        instanceCollector->reset();
    if (sendThread != nullptr)
        sendThread->objectPass.particleManager->reset();
    live.motionProcessor.free();
}

// Clears the stop flag first, so a stop asked for through sendBreak before this point is
// forgotten. With createDefaults false live.renderTarget stays null, and sendSceneToVazivuDodaro
// treats a null target as a failed export.
void LiveExport::ResetAndInit(bool createDefaults)
{
    sendBreak.store(0);
    resetID();
    if (envLinker != nullptr)
    {
        envLinker->reset();
        envLinker->setDocs(live.activeDocument);
    }
    if (lightCollector != nullptr)
        lightCollector->clear();
    if (mgManager != nullptr)
        mgManager->reset();
    live.renderTarget = nullptr;
    userMsg(String("RESET PROJECT"));
    // The engine lets go of its target before the root graph is cleared; the other way round it
    // would still hold a node that the clearing removes.
    Zizuza::ApiRenderEngine::setRenderTargetNode(nullptr);
    if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
        root->clear();
    ApiUpdate(true, String("RESET"));
    live.setStatus(RENDERSTATUS_EXPORTING, 0);
    userMsg(String("Init defaults"));
    if (createDefaults)
        live.createZizuzaDefaults();
    ResetCaches();
}

// Works in two passes: first a link for the materials of the active document, then the conversion
// of the links, so the first conversion already finds the whole list. A stop in the first pass
// returns before anything is converted, and the caller sees the same flag.
void LiveExport::createMaterials()
{
    if (matManager == nullptr || live.activeDocument == nullptr || live.renderDoc == nullptr || !live.interfaceReady.load())
        return;
    if (logsEverything())
        info(String("******* createMaterials *******"));
    live.liveStatus.setExportStatus(EXPORTSTATUS_MATERIALS, 0, true);
    matManager->reset();
    matManager->setDocs(live.activeDocument, live.renderDoc);
    userMsg(String("Create Materials...."));
    // The rendered copy's material at the same place takes the same link id, so the meshes of
    // the copy find the converted material.
    BaseMaterial* copied = live.renderDoc != live.activeDocument ? live.renderDoc->GetFirstMaterial() : nullptr;
    for (BaseMaterial* m = live.activeDocument->GetFirstMaterial(); m != nullptr; m = m->GetNext())
    {
        // Original and copy are paired by position alone, which needs both documents to list their
        // materials in the same order. The copy moves on even when no link was made, so one
        // material without a link does not shift the pairs after it.
        if (MatLink* link = matManager->createApiMaterialWithLink(m); link != nullptr && copied != nullptr)
            writeMatIDs(copied, MATERIAL_ID_LINK, readMatIDs(m, MATERIAL_ID_LINK));
        if (copied != nullptr)
            copied = copied->GetNext();
        if (sendBreak.load())
            return;
    }
    // The count is read again on each round, so a link added while another is converted would be
    // converted too.
    for (Int32 i = 0; i < matManager->getLinkCount(); ++i)
        if (MatLink* link = matManager->getMatLink(i))
            matManager->convertC4dMaterialToZizuza(link->getC4Dmat(), link);
}

// Depth-first walk that sorts objects into the export's lists. The record comes by value: a child
// starts from its parent's state (group, material, clone helper, path), and what it changes does
// not reach its siblings. The index is the object's place among the nodes its parent hands down.
void LiveExport::collectRecursive(BaseObject* from, BaseObject* op, HierarchyData rec, Int32 index)
{
    if (op == nullptr)
        return;
    rec.object = op;
    rec.matrix = op->GetMg();
    // Own GUID plus the direct parent's: 7 below a parent with 5 gives 12, while a top-level
    // object keeps 7. The same GUID under two different parents can thus be told apart.
    rec.guidSum = op->GetGUID() + (from != nullptr ? from->GetGUID() : 0);
    const bool notExported = op->GetBit(HOST_BIT_NOT_EXPORTED) != 0;
    const Int32 type = op->GetType();
    setHDATAVisibility(live.renderDoc, op, rec);
    // The path holds one index per level, so the second child of the third top-level object, with
    // no cache in between, is 2, 1. It must be extended before the analyzer is asked for the
    // group, which it looks up by this path.
    if (live.objectMotionBlur || live.analyzerInUse)
        rec.path.appendIndex(Int64(index));
    // The final render's analysis decides which objects are movable.
    if (live.analyzerInUse)
        rec.group = live.sceneAnalyzer.getMeshNo(rec.path);
    // Needs the final group, so it follows the analyzer's answer. The group indexes arrays of
    // MESH_GROUP_COUNT entries and has to stay within 0 to MESH_GROUP_COUNT - 1. The flag is
    // raised even if the object itself ends up in no mesh list.
    if (rec.needsObjectLayer)
        groupNeedsLayers[rec.group] = 1;
    if (notExported && isMoGraphGenerator(type) && mgManager != nullptr)
        mgManager->addGenerator(&rec);
    // Unlike splines below, a hair object is taken even when it carries the not-exported bit. The
    // hair tag's material is only a fallback for a record that has none yet.
    if (type == Ohair && enabled(op) && rec.renderVisible && getParameterLong(*op, HAIR_RENDER_SWITCH, 0) == 0)
    {
        if (rec.material == nullptr)
            if (BaseTag* hairTag = getTag(op, Thairmaterial))
                rec.material = static_cast<BaseMaterial*>(getParameterLink(*hairTag, 1000, Mbase));
        hairObjects.Push(rec);
    }
    if (type == Oline && !notExported && rec.renderAsHair() && rec.renderVisible)
        hairObjects.Push(rec);
    // Sets the record's clone index, which stays with it down the branch and is shifted by the
    // helper's first clone at the leaf.
    if (rec.mgHelper != nullptr)
        findCloneIndex(&rec);
    // The test below skips sources with mode 0. An instancer is given mode 1 here, while the other
    // source types need a nonzero mode that is already in the record.
    if (type == ID_INSTANCER_OBJECT)
        rec.particleMode = 1;
    const bool particleSource = type == ID_INSTANCER_OBJECT || type == Oxpemitter || type == Oparticle || type == Oparticlesource;
    if (particleSource && rec.particleMode != 0 && rec.renderVisible && enabled(op) && sendThread != nullptr)
        sendThread->objectPass.particleManager->addParticleObje(rec, 0, 0);

    // One counter runs through the cache and the children, so their path indices never collide:
    // with a cache, the cache is 0 and the first child 1; without one, the first child is 0.
    Int32 c = 0;
    // The deform cache goes before the plain cache, and only one of them is walked, as taking both
    // would export the same shape twice. An object with either is represented by it and does not
    // reach the lists in the last branch.
    if (BaseObject* deformed = op->GetDeformCache())
        collectRecursive(op, deformed, rec, c++);
    else if (BaseObject* cache = op->GetCache())
        collectRecursive(op, cache, rec, c++);
    else
    {
        // Only visible objects without a cache get here. Of several backgrounds or foregrounds the
        // first one met is kept, as the later ones find the place taken.
        if (rec.renderVisible && !notExported)
        {
            // Turns the index within one generator into an index over all clones: clone 3 of a
            // helper whose first clone is 10 becomes 13. The value -1 means no clone and must not
            // be shifted.
            if (rec.cloneIndex != -1 && rec.mgHelper != nullptr)
                rec.cloneIndex += rec.mgHelper->firstClone;
            if (type == Opolygon)
                groupObjects[rec.group].Push(rec);
            else if (type == Oinstance && enabled(op))
            {
                // Grown before the write below, which uses instanceCount as an index into the
                // vector. The growth copies a default record into the new places.
                if (instanceCount >= Int32(instances.size()))
                    instances.resize(instances.size() + kInstanceGrowth, HierarchyData(1));
                instances[size_t(instanceCount++)] = rec;
            }
            else if (type == Olight && enabled(op))
            {
                // Area lights become geometry and are kept in live, where recreateLightGeometry
                // reads them. The others go to the list from which the sun is chosen. A light
                // without the type parameter reads as -1 and so counts as no area light.
                if (getParameterLong(*op, LIGHT_TYPE, -1) == LIGHT_TYPE_AREA)
                    live.areaLights.Push(rec);
                else
                    lights.Push(rec);
            }
            else if (type == Osky)
                skyObjects.Push(rec);
            else if (type == Obackground && live.background.object() == nullptr)
                live.background.setObject(op);
            else if (type == Oforeground && live.foreground.object() == nullptr)
                live.foreground.setObject(op);
        }
    }
    // Children are walked even below a hidden object or one with a cache; whether they are
    // exported is decided anew in their own call.
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        collectRecursive(op, child, rec, c++);
}

// Does nothing while the render target has no main group, so the group has to be connected before
// the call. The node now at input 0 is handed over with the list of area lights.
void LiveExport::recreateLightGeometry()
{
    Zizuza::ApiNode* mainGroup = mainGroupOf(live.renderTarget);
    if (mainGroup == nullptr || lightCollector == nullptr)
        return;
    Zizuza::ApiNode* node = nullptr;
    if (live.areaLights.GetCount() > 0)
    {
        Int32 flags = 0;
        node = lightCollector->createLightMeshes(live.activeDocument, mainGroup->connectedNodeIx(0), live.areaLights, float(sceneScale),
                                                 flags);
    }
    // Connects only when the node changed, which leaves the graph untouched if the light group was
    // kept. With no area lights the node is null and the input is emptied.
    if (mainGroup->connectedNodeIx(unsigned(SLOT_AREALIGHT)) != node)
        mainGroup->connectToIx(unsigned(SLOT_AREALIGHT), node, true, false);
}

// Builds the main group in a fixed order: lights, mesh groups, then either the object pass
// (singleMesh 0) or the remaining kinds of objects sent directly. Exactly one of these two last
// ways runs, so no object is sent by both.
void LiveExport::exportObjectToSingleMesh(Int32 singleMesh)
{
    Zizuza::ApiNode* mainGroup = newGroup("Main Group");
    if (mainGroup == nullptr || live.renderTarget == nullptr)
        return;
    // The inputs are addressed by number below, so their count is set before the first connection.
    mainGroup->set(A_PIN_COUNT, Int32(MAIN_GROUP_PINS), true);
    // Connected this early because recreateLightGeometry finds the main group through the render
    // target; connected later, the lights would be skipped.
    live.renderTarget->connectTo(P_MESH, mainGroup, true, false);
    SLOT_AREALIGHT = 0;
    mainGroup->connectToIx(0, nullptr, true, false);
    if (live.areaLights.GetCount() > 0)
    {
        lightMeshNo = 1;
        if (lightCollector != nullptr)
            lightCollector->clear();
        recreateLightGeometry();
    }
    const Int32 links = matManager != nullptr ? matManager->getLinkCount() + 1 : 1;
    // A broken-off group ends the export at once: the later inputs stay unconnected and the object
    // pass does not run. The caller learns of it from sendBreak.
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
        if (!exportMeshGroup(mainGroup, g, singleMesh, links))
            return;
    // The groups this export did not merge are the send thread's: its check walks them again, so
    // their records go before it copies them.
    for (Int32 g = 1; g < MESH_GROUP_COUNT && singleMesh == 0; ++g)
        groupObjects[g] = GeDynamicArray<HierarchyData>();
    if (sendThread != nullptr)
    {
        // The reset runs in both modes, so a merging export does not keep the object pass's values
        // and links from an earlier one.
        sendThread->objectPass.resetValues();
        sendThread->objectPass.resetObjectLinks();
        if (singleMesh == 0 && sendThread->objectPass.checkObjectsNEW(live.renderDoc, 1, live.objectMotionBlur))
            sendThread->objectPass.GenerateObjectsNEW(live.renderDoc, 1, live.objectMotionBlur, 0);
    }
    if (singleMesh != 0)
        exportUnmergedObjects(mainGroup);
    if (logsEverything())
        userMsg(String("TOTAL OBJ:") + String::IntToString(groupObjects[0].GetCount()) + String(" CONVERTED OBJ:") +
                String::IntToString(MAIN_GROUP_HAIR));
    live.checker.collectApiNodes(String("export to single mesh"));
}

// Mesh group g merged into one mesh on its input of the main group; a group left to the object
// pass, or without objects, gets an empty group there. False when the send was broken off.
bool LiveExport::exportMeshGroup(Zizuza::ApiNode* mainGroup, Int32 g, Int32 singleMesh, Int32 links)
{
    // Mesh groups lie side by side after the light input: with the first mesh at input 1, group 0
    // is input 1 and group 7 is input 8.
    const unsigned input = unsigned(MAIN_GROUP_FIRST_MESH + g);
    // Group 0 is merged in both modes, the others only when singleMesh is not 0.
    if (groupObjects[g].GetCount() == 0 || (g > 0 && singleMesh == 0) || meshCollector == nullptr)
    {
        if (logsEverything())
            info(String("MESH null [") + String::IntToString(g) + String("] geoSlot:") + String::IntToString(input));
        if (objectLinker != nullptr)
            objectLinker->addLink(0, nullptr, nullptr, nullptr, Matrix64(), links, -1);
        mainGroup->connectToIx(input, newGroup("Group_" + std::to_string(g)), true, false);
        return true;
    }
    // One collector serves the groups in turn, so what the previous group left in it is dropped
    // before the next merge.
    meshCollector->freeBuffer();
    meshCollector->setNodeGraph(nullptr);
    if (sendBreak.load())
        return false;
    Zizuza::ApiNode* mesh = meshCollector->createCollectedMesh(groupObjects[g], float(sceneScale), 1);
    // Asked again because the stop may have come during the merge; the mesh is then not sent.
    if (sendBreak.load())
        return false;
    meshCollector->finishAndSendCollectedMesh();
    // No mesh is not a stop: the input stays unconnected, and true lets the next groups go on.
    if (mesh == nullptr)
        return true;
    mainGroup->connectToIx(input, groupNeedsLayers[g] ? objectLayers(g, mesh) : mesh, true, false);
    if (objectLinker != nullptr)
    {
        ObjectLink* link = objectLinker->addLink(0, nullptr, nullptr, mesh, Matrix64(), links, -1);
        link->triangleCount = Int32(meshCollector->triangleCount());
        staticMeshNodes.assign(1, mesh);
        for (Int32 i = 0; i < meshCollector->materialNodes.GetCount(); ++i)
            staticMeshNodes.push_back(meshCollector->materialNodes[i]);
    }
    return true;
}

// The merged mesh under an object layer map whose layers carry the visibility of the group's
// objects that need one; the mesh itself when the map cannot be made.
Zizuza::ApiNode* LiveExport::objectLayers(Int32 g, Zizuza::ApiNode* mesh)
{
    Zizuza::ApiNode* map = Zizuza::ApiNode::create(NT_OBJECTLAYER_MAP, *Zizuza::ApiProjectManager::rootNodeGraph(), true);
    if (map == nullptr)
        return mesh;
    map->connectTo(P_GEOMETRY, mesh, true, false);
    // The mesh is connected and the map evaluated before the loop, which addresses the map's
    // inputs by object number.
    map->evaluate();
    for (Int32 i = 0; i < groupObjects[g].GetCount(); ++i)
    {
        const HierarchyData& entry = groupObjects[g][i];
        if (!entry.needsObjectLayer)
            continue;
        // The layer number is the object's place in the merged list plus one. Skipped objects keep
        // their number: if entries 0 and 2 need layers, these go to inputs 1 and 3. The list must
        // therefore keep the order it was merged in.
        if (Zizuza::ApiNode* layer = map->createInternalIx(unsigned(i + 1), NT_OBJECTLAYER, true, true))
        {
            // General visibility is a degree, such as 0.5 for half seen, while camera and shadow
            // visibility are plain switches.
            layer->setPinValue(P_GENERAL_VISIBILITY, float(entry.visibility), true);
            layer->setPinValue(P_CAMERA_VISIBILITY, entry.cameraVisible != 0, true);
            layer->setPinValue(P_SHADOW_VISIBILITY, entry.shadowVisible != 0, true);
        }
    }
    return map;
}

// What a merging export gives the main group besides the meshes: instances, particles, hair.
void LiveExport::exportUnmergedObjects(Zizuza::ApiNode* mainGroup)
{
    // The emptiness test relies on the list having been cut to the real count after the walk;
    // spare records would otherwise be sent as instances.
    if (instanceCollector != nullptr && !instances.empty())
    {
        instanceCollector->deleteNodes();
        instanceCollector->generate(live.renderDoc, mainGroup, MAIN_GROUP_INSTANCES, objectLinker, instances, live.objectMotionBlur, 0);
        instanceCollector->finishAndSend(mainGroup, instances, live.objectMotionBlur);
    }
    if (sendThread != nullptr && sendThread->objectPass.particleManager->getCount() > 0)
    {
        ParticleManager& particles = *sendThread->objectPass.particleManager;
        particles.checkUpdate(live.renderDoc, 0);
        particles.updateManager(live.renderDoc, mainGroup, MAIN_GROUP_PARTICLES, live.objectMotionBlur, 0);
    }
    if (hairMngr != nullptr && hairObjects.GetCount() > 0)
    {
        Zizuza::ApiNode* hair = hairMngr->generateHairs(live.renderDoc, mainGroup, MAIN_GROUP_HAIR, sceneScale, live.finalRenderActive.load(), 1,
                                                        hairObjects, live.objectMotionBlur != 0);
        if (hair != nullptr)
        {
            hair->setName("Hair Group");
            mainGroup->connectToIx(MAIN_GROUP_HAIR, hair, true, false);
        }
        // Reset whether or not a hair node came back, so the manager carries nothing into the next
        // export.
        hairMngr->reset();
    }
}

// Runs the stages in the order they depend on each other: reset, settings, materials, walk,
// geometry, then sky, sun, camera and environment. It returns nothing, so a failure or stop
// reaches transferScene through sendBreak alone.
void LiveExport::sendSceneToVazivuDodaro(Int32 singleMesh, Settings* settings)
{
    if (!live.interfaceReady.load())
        return;
    userMsg(String("Sending scene data....."));
    info(String("--------------------------- EXPORT LOG ---------------------------"));
    ResetAndInit(true);
    live.background.setSize(live.width, live.height);
    live.foreground.setSize(live.width, live.height);
    if (live.renderTarget == nullptr)
    {
        // Raising the stop flag is how the caller learns that this export failed.
        sendBreak.store(1);
        MessageDialog(String("Render target is null. \nTry to restart render or check the content of scene."));
        return;
    }
    live.updateInProgress.store(0);
    if (settings != nullptr)
    {
        settings->reset();
        settings->setDocs(live.activeDocument, live.interfaceReady.load() != 0);
        // The reset replaced the render target, so the settings are read from the scene again and
        // applied to the new one.
        settings->readParametersFromScene(1);
        settings->init(live.renderTarget, rvlPrefs);
    }
    live.checker.collectApiNodes(String("send scene to zizuza"));

    materialTimer.startTime(true);
    userMsg(String("Creating materials....."));
    createMaterials();
    if (sendBreak.load())
        return;
    materialTimer.endTime();
    info(String("Export materials time= ") + String::FloatToString(materialTimer.getTimer()) + String(" ms"));

    live.collectTimer.startTime(true);
    live.liveStatus.setExportStatus(EXPORTSTATUS_COLLECT, 0, true);
    live.liveMotionBlur.checkMotionBlur(nullptr);
    live.liveMotionBlur.sampleMotion(live.renderDoc);
    userMsg(String("Collecting objects....."));
    instanceCount = 0;
    Int32 i = 0;
    for (BaseObject* op = live.renderDoc != nullptr ? live.renderDoc->GetFirstObject() : nullptr; op != nullptr; op = op->GetNext(), ++i)
    {
        op->SetBit(HOST_BIT_WALKED);
        // The walk reads the object's visibility and tags itself; reading them here as well
        // would give the record the same values twice over.
        HierarchyData rec(1);
        rec.matrix = op->GetMg();
        collectRecursive(nullptr, op, rec, i);
    }
    // Cuts off the spare records: with three instances the list goes from 50000 to 3.
    instances.resize(size_t(instanceCount), HierarchyData(1));
    // Has to follow the walk, which is where the generators are registered.
    if (mgManager != nullptr)
        mgManager->generateColors(inColProf.load());
    live.collectTimer.endTime();
    info(String("Collect objects time= ") + String::FloatToString(live.collectTimer.getTimer()) + String(" ms"));

    myTimer meshTimer;
    meshTimer.startTime(true);
    userMsg(String("Creating meshes....."));
    live.liveStatus.setExportStatus(EXPORTSTATUS_GEOMETRY, 0, true);
    exportObjectToSingleMesh(singleMesh);
    meshTimer.endTime();
    info(String("Mesh creation time = ") + String::FloatToString(meshTimer.getTimer()) + String(" ms."));
    if (sendBreak.load())
        return;

    live.liveStatus.setExportStatus(EXPORTSTATUS_LIGHTS, 0, true);
    if (envLinker != nullptr)
    {
        // Only the first sky counts; the list holds visible ones in the order of the walk.
        for (Int32 s = 0; s < skyObjects.GetCount(); ++s)
            if (skyObjects[s].object != nullptr && skyObjects[s].object->GetType() == Osky)
            {
                envLinker->setSkyObject(skyObjects[s].object);
                break;
            }
        for (Int32 l = 0; l < lights.GetCount(); ++l)
        {
            BaseObject* op = lights[l].object;
            // The first enabled distant light becomes the sun, and further ones are not passed to
            // the environment.
            if (op != nullptr && op->GetType() == Olight && getParameterLong(*op, LIGHT_TYPE, -1) == LIGHT_TYPE_DISTANT &&
                enabled(op))
            {
                envLinker->setSunObject(op);
                break;
            }
        }
    }
    if (logsEverything() && objectLinker != nullptr)
        for (const ObjectLink& link : objectLinker->links)
            GePrint(String("LINK:") + (link.object != nullptr ? link.object->GetName() : String("......")) + String("  ptr:") +
                    String::PtrToString(link.object) + String(" >> ") + String::PtrToString(link.mesh));
    live.liveCamera.updateCamera(settings, 0);
    // Comes after the sky and the sun have been handed over, since the environment is built from
    // them.
    if (envLinker != nullptr)
        envLinker->update(false, live.renderTarget);
}

// On true the status is still "exporting" and exportBusy still set: the caller must end both, as
// SendAndStartRender does, or call giveUpExport. On false this has already happened.
bool LiveExport::transferScene(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings)
{
    live.setStatus(RENDERSTATUS_EXPORTING, 0);
    if (logsEverything())
        info(String("StartRender w,h:") + String::IntToString(live.width) + String(",") + String::IntToString(live.height));
    live.exportBusy.store(1);
    // Cleared so that a stop or failure of the render before does not end this one.
    renderBreak.store(0);
    renderError.store(0);
    renderFailure.store(0);
    inDragCheck.store(1);
    if (!live.deviceManager.checkGpus())
    {
        renderError.store(1);
        giveUpExport();
        return false;
    }
    live.updateCount = 0;
    getProjectSubDirs();
    if (settings == nullptr)
        settings = mySettings;
    live.initZizuzaLive();
    // The initialisation clears the busy flag; the export is still running.
    live.exportBusy.store(1);
    if (Zizuza::ApiRenderEngine::clayMode() != Zizuza::ClayMode(clayMode.load()))
        Zizuza::ApiRenderEngine::setClayMode(Zizuza::ClayMode(clayMode.load()));
    live.exportTimer.startTime(true);
    if (settings != nullptr && settings->lockResolution() && (live.width == 0 || live.height == 0))
        live.setResolutionFromRenderSettings(doc);
    // This test has to report an engine that did not start: sendSceneToVazivuDodaro would just
    // return without raising sendBreak, and the export would go on with no scene.
    if (!live.interfaceReady.load())
    {
        CallCommand(kEngineMissingCommand);
        live.setInteractive(1);
        giveUpExport();
        return false;
    }
    live.setDocument(doc, render);
    if (render != nullptr)
        sceneScale = getExportScale(render);
    inColProf.store(getSceneColorProfile(render));
    SpecialEventAdd(MSG_ZIZUZA_REFRESH_BUTTONS, 0, 0);
    sendSceneToVazivuDodaro(singleMesh, settings);
    // Both flags count. The reset inside the transfer clears sendBreak but not renderBreak, so a
    // stop set in renderBreak before the reset is still seen here.
    if (sendBreak.load() || renderBreak.load())
    {
        giveUpExport();
        userMsg(String("Render Breaked...."));
        live.setInteractive(1);
        return false;
    }
    live.liveCamera.updateCamera(settings, 1);
    info(String("Triangle count:") + LSS(getTriangleCount()));
    // A refused target is only logged. No image then follows, and the bounded wait in
    // SendAndStartRender ends the start.
    if (!Zizuza::ApiRenderEngine::setRenderTargetNode(live.renderTarget))
        info(String("renderTarget FALSE"));
    userMsg(String("Update started"));
    live.liveStatus.setExportStatus(EXPORTSTATUS_UPDATING, 0, true);
    ApiUpdate(true, String("SendAndStartRender"));
    return true;
}

void LiveExport::giveUpExport(Int32 status)
{
    // The status is written before the busy flag falls, so whoever waits for the flag finds the
    // final status.
    live.setStatus(status, 0);
    live.exportBusy.store(0);
}

void LiveExport::SendAndStartRender(BaseDocument* doc, BaseDocument* render, Int32 singleMesh, Settings* settings)
{
    if (!transferScene(doc, render, singleMesh, settings))
        return;
    // The first image of the new scene, or a stop, a failure or the bound ends the wait.
    const uint64_t level = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    const Int32 started = GeGetTimer();
    Int32 lastRefresh = started;
    bool failed = false;
    // An image counts once its change level has reached the level read after the flush: if that
    // was 12, an image of level 11 still shows an earlier state.
    while (Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < level)
    {
        failed = renderError.load() || renderFailure.load() || Zizuza::ApiRenderEngine::isRenderFailure();
        if (failed || sendBreak.load() || renderBreak.load() || GeGetTimer() - started > live.firstImageWaitMilliseconds)
            break;
        if (GeGetTimer() - lastRefresh > 1000)
        {
            live.liveStatus.setExportStatus(EXPORTSTATUS_UPDATING, 0, true);
            lastRefresh = GeGetTimer();
        }
        GeSleep(kFirstImagePollMilliseconds);
    }
    // Asked once more after the loop, as an image may have come in between the last test and the
    // break; the render then counts as started.
    const bool imageArrived = Zizuza::ApiRenderEngine::getRenderImageChangeLevel() >= level;
    live.liveStatus.setExportStatus(EXPORTSTATUS_UPDATE_DONE, 0, true);
    live.exportTimer.endTime();
    const String total = String("Total export Time = ") + String::FloatToString(live.exportTimer.getTimer()) + String(" ms");
    info(total);
    userMsg(total);
    if (!imageArrived)
    {
        // A failure, a stop or no image within the bound: the render did not start. A failed
        // render stays idle: as "finished", the next edit's scan would take it for a render that
        // had reached its samples, clear the failure it never hears of again (a device's failure
        // is told once) and mark the dead render as running for good.
        userMsg(String(failed ? "Render Error" : "Render Breaked...."));
        giveUpExport(failed ? RENDERSTATUS_IDLE : RENDERSTATUS_FINISHED);
        SpecialEventAdd(MSG_ZIZUZA_REFRESH_BUTTONS, 0, 0);
        return;
    }
    // As in giveUpExport, the status is set before the busy flag is cleared.
    live.setStatus(RENDERSTATUS_RENDERING, 0);
    SpecialEventAdd(MSG_ZIZUZA_REFRESH_BUTTONS, 0, 0);
    live.exportBusy.store(0);
}
