// The regeneration: the engine brought in line with the check's links, one mesh per object
// placed by its own or its mesh's shared scatter node, or one merged mesh per group.
#include "ObjectPass.h"

#include "ExportIds.h"
#include "GeometryGroupTree.h"
#include "InstanceCollector.h"
#include "NodeSnapshot.h"
#include "hairmanager.h"
#include "mghelper.h"
#include "core/ApiChecker.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/SpaceConversion.h"
#include "export/ExportState.h"

namespace {

// Connects input index of node to target unless it is there already; true when it changed.
bool connectInput(Zizuza::ApiNode* node, unsigned index, Zizuza::ApiNode* target)
{
    // The comparison comes first so that an unchanged link costs no reconnect and returns false;
    // callers add these results up to learn whether the engine has anything new. A null target is
    // allowed: an input already empty counts as unchanged.
    if (node->connectedNodeIx(index) == target)
        return false;
    node->connectToIx(index, target, true, false);
    return true;
}

bool connectPin(Zizuza::ApiNode* node, PinId pin, Zizuza::ApiNode* target)
{
    if (node->connectedNode(pin) == target)
        return false;
    node->connectTo(pin, target, true, false);
    return true;
}

// The four pins of an object layer from the record; true when one changed.
bool setLayerPins(Zizuza::ApiNode* layer, const HierarchyData& rec)
{
    bool changed = false;
    // The record's value is narrowed to float before comparing, just as it is when sent. Comparing
    // at a higher precision could find a difference on each pass and report a change that never
    // settles.
    if (layer->getPinFloat(P_GENERAL_VISIBILITY) != float(rec.visibility))
    {
        layer->setPinValue(P_GENERAL_VISIBILITY, float(rec.visibility), true);
        changed = true;
    }
    if (layer->getPinBool(P_CAMERA_VISIBILITY) != (rec.cameraVisible != 0))
    {
        layer->setPinValue(P_CAMERA_VISIBILITY, rec.cameraVisible != 0, true);
        changed = true;
    }
    if (layer->getPinBool(P_SHADOW_VISIBILITY) != (rec.shadowVisible != 0))
    {
        layer->setPinValue(P_SHADOW_VISIBILITY, rec.shadowVisible != 0, true);
        changed = true;
    }
    if (layer->getPinInt(P_LAYER_ID) != rec.layerId())
    {
        layer->setPinValue(P_LAYER_ID, rec.layerId(), true);
        changed = true;
    }
    return changed;
}

// The linked kinds that a group places (lines are hair's).
bool isPlacedKind(const HierarchyData* rec)
{
    // Table entries may have no record, or a record without an object, so both are tested before
    // the type. Loops over the links call this first and may then use the record and its object
    // freely.
    return rec != nullptr && rec->object != nullptr && (rec->object->IsInstanceOf(Opolygon) || rec->object->IsInstanceOf(Ohair));
}

// Destroys a stored handle only while the engine still holds it.
void destroyIfValid(KeptNode& node)
{
    // The handle is taken by reference and cleared in either case, so the caller's own field is
    // null afterwards. Passing a local copy clears just that copy; the caller must then reset the
    // original itself.
    if (node != nullptr && itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), node))
        node->destroy();
    node = nullptr;
}

} // namespace

// Takes down the engine nodes of links whose objects have gone. GenerateObjectsNEW runs it before
// the groups are generated. The links stay in the removed lists with their handles cleared;
// onlyPlacementsChanged later reads a list that isn't empty as a reason for the whole pass.
void ObjectPass::removeLinkedNodes()
{
    bool any = false;
    for (const ObjectLinker& linker : linkers)
        any = any || !linker.removed.empty();
    // Searching the root graph for four kinds of node is worth doing only when some link was
    // removed, so the usual pass leaves here.
    if (!any)
        return;
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (root == nullptr)
        return;
    Zizuza::ApiNodeArray scatters, meshes, maps, layers;
    root->findNodes(NT_GEO_SCATTER, scatters, false);
    root->findNodes(NT_GEO_MESH, meshes, false);
    root->findNodes(NT_OBJECTLAYER_MAP, maps, false);
    root->findNodes(NT_OBJECTLAYER, layers, false);
    NodeSnapshot scatterSet = snapshotOf(scatters), meshSet = snapshotOf(meshes), mapSet = snapshotOf(maps);
    for (ObjectLinker& linker : linkers)
        for (ObjectLink& link : linker.removed)
        {
            deleteNode(scatterSet, link.scatter);
            // The release has to stand first in the condition: it takes this link's use off the
            // shared mesh whatever the instance collector says. The node goes only when that was
            // the last use and no instance shows the mesh, otherwise other objects would lose
            // their geometry.
            if (sharedMeshes.release(link.mesh) && (instanceCollector == nullptr || !instanceCollector->usesMesh(link.mesh)))
                deleteNode(meshSet, link.mesh);
            deleteNode(mapSet, link.layerMap());
            link.scatter = link.mesh = nullptr;
            link.setLayerMap(nullptr);
        }
}

// Rebuilds the whole group as one merged mesh. Nothing is kept from the pass before: the old nodes
// are destroyed first, then a mesh, and a layer map if needed, is made from all records of the
// group. An empty group ends with its input on the main group disconnected.
bool ObjectPass::generateCollectedGroup(Int32 g, Zizuza::ApiNode* mainGroup)
{
    for (KeptNode& node : groupNodes[g])
        destroyIfValid(node);
    groupNodes[g].clear();
    Zizuza::ApiNode* input = nullptr;
    if (groupRecords[g].GetCount() > 0)
    {
        MeshCollector& collector = groupCollectors[g];
        collector.freeBuffer();
        Zizuza::ApiNode* mesh = collector.createCollectedMesh(groupRecords[g].data(), groupRecords[g].GetCount(), float(sceneScale), 1);
        collector.finishAndSendCollectedMesh();
        if (mesh != nullptr)
        {
            groupNodes[g].push_back(mesh);
            input = mesh;
            if (groupNeedsLayer[g])
                if (Zizuza::ApiNode* map = createRootNode(NT_OBJECTLAYER_MAP))
                {
                    groupNodes[g].push_back(map);
                    map->connectTo(P_GEOMETRY, mesh, true, false);
                    // The map is evaluated with its mesh connected before layers are created on
                    // its inputs; keepObjectLayer follows the same order after it changes the
                    // geometry.
                    map->evaluate();
                    for (Int32 k = 0; k < groupRecords[g].GetCount(); ++k)
                        if (groupRecords[g][k].needsObjectLayer)
                            if (Zizuza::ApiNode* layer = map->createInternalIx(unsigned(k + 1), NT_OBJECTLAYER, true, true))
                                setLayerPins(layer, groupRecords[g][k]);
                    input = map;
                }
        }
    }
    // The connect stands left of the || because it has to run each time; with the operands
    // swapped, a new mesh would skip it. A group that produced a node counts as changed even if
    // the input compares equal, since its content is new.
    return connectInput(mainGroup, unsigned(g + 1), input) || input != nullptr;
}

// Sends where the object stands, either as one matrix or as samples over the shutter interval. The
// still path sends only when marked; the motion path sends on each call, because the samples
// depend on the frame range as well as on the object.
bool ObjectPass::sendTransform(ObjectLink& link, HierarchyData& rec, bool marked, Int32 motion, Int32 update, Int32 vertexMotion)
{
    Zizuza::ApiNode* scatter = link.scatter;
    if (!motion || rec.motionBlurType() == 0)
    {
        if (!marked)
            return false;
        Matrix64 m = rec.matrix;
        Zizuza::Matrix<float> transform;
        // The matrix is converted with the z axis negated and the scene scale applied. The shared
        // scatters use the same arguments, so an object keeps its place when it moves between its
        // own scatter and a shared one.
        matrixToZizuza(m, Vector64(1, 1, -1), &transform, float(sceneScale));
        scatter->set(A_TRANSFORMS, &transform, 1, true);
        return true;
    }
    MotionProcessor& processor = exportState()->motionProcessor;
    MotionHolder* holder = rec.matchByPath ? processor.findMotionData(&rec, 0) : processor.findMotionDataByGUIDs(&rec);
    const String name = rec.object->GetName();
    // Only an update pass records the pose of the current frame: a new holder for an object seen
    // for the first time, otherwise one more state on the holder it has. Without update, the
    // states already stored are just read.
    if (update)
    {
        if (holder == nullptr)
        {
            holder = processor.addMoHolder(&rec);
            info(LOGTYPE_MOTION, String("ADD MotionDATA  >>> ") + name + String(" [") + rec.object->GetTypeName() + String("]  IP:") +
                                  rec.path + String(" useIP:") + String::IntToString(rec.matchByPath));
        }
        else
        {
            holder->object = rec.object;
            holder->savePoseAndMatrix(currentFrame, rec.matrix, vertexMotion);
        }
    }
    // Dynamic buffers: a long shutter interval gives as many samples as it holds.
    MotionSampling sampling;
    std::vector<Zizuza::Matrix<float>> transforms;
    if (holder == nullptr)
        info(LOGTYPE_MOTION, String(" cannot GET motion ") + name + String(" GUID:") + String::UIntToString(rec.guidSum) + String(" IP:") +
                              rec.path + String(" useIP:") + String::IntToString(rec.matchByPath));
    else
    {
        holder->removePreviousStates(firstFrame - 1.0f);
        if (update)
            holder->removeNextStates(lastFrame);
        // With samplesPerFrame at 4 the step is 0.25, so frames 10 to 11 give five samples: 10,
        // 10.25, 10.5, 10.75 and 11. The lower bound of 0.001 keeps a zero setting from dividing
        // by zero. The small margin in the loop keeps rounding from losing the last sample.
        const Float32 step = 1.0f / std::max(processor.samplesPerFrame, 1e-3f);
        for (Float32 t = firstFrame; t <= lastFrame + 0.0001f; t += step)
        {
            Matrix64 sample;
            if (!holder->getMatrix(t, sample))
            {
                info(LOGTYPE_MOTION, String("cannot get matrix on time:") + String::FloatToString(t) + String(" for ") + name);
                continue;
            }
            // Times and transforms are added together, and a sample without a matrix adds neither,
            // so the two arrays stay equal in length. Times are in seconds: frame 45 at 30 frames
            // per second becomes 1.5.
            sampling.times.push_back(Float32(t / framesPerSecond));
            transforms.push_back(engineMatrix(sample));
        }
    }
    // No holder, or no readable sample in the range, falls back to the record's own matrix, so the
    // object is placed without blur rather than not at all.
    if (transforms.empty())
    {
        const Zizuza::Matrix<float> transform = engineMatrix(rec.matrix);
        scatter->set(A_TRANSFORMS, &transform, 1, true);
    }
    else
        // The transforms are one element's samples: an animation of an array attribute needs
        // its count per element, or the engine places nothing.
        scatter->setAnim(A_TRANSFORMS, sampling.record(), transforms.size(), transforms.data(), transforms.size(), true);
    return true;
}

// Gives the link a mesh node that fits its record, by sharing one with the same content or by
// filling a new one, and lets go of the mesh it had. True tells the caller that the engine must
// show something different.
bool ObjectPass::buildMesh(ObjectLink& link, HierarchyData& rec, Int32 vertexMotion)
{
    MeshCollector collector;
    MotionSampling wholeFrames;
    KeptNode previous = link.mesh;
    Zizuza::ApiNode* mesh = nullptr;
    bool fresh = true;
    // Vertex motion and a clone's own UVW set make the mesh its object's own; every other mesh
    // is shared by the objects that send the same arrays.
    const bool shareable = !vertexMotion && rec.mgHelper == nullptr;
    size_t digest = 0;
    if (shareable)
    {
        if (collector.fillSingleObjectArrays(&rec, float(sceneScale)))
        {
            digest = collector.filledArraysDigest();
            // Subdivision is part of what makes two meshes equal, so it is mixed into the digest.
            // Sharpness counts only when the level isn't zero, because it isn't sent otherwise;
            // two unsubdivided objects that differ only in sharpness can still share.
            digest ^= std::hash<Int32>()(rec.subdivisionLevel()) * 31 + std::hash<Float>()(rec.subdivisionLevel() != 0 ? rec.subdivisionSharpness() : 0.0);
            // An equal digest only proposes a candidate. The level, the sharpness and the arrays
            // themselves are then compared, so two different geometries that happen to have the
            // same digest don't end up on one node.
            mesh = sharedMeshes.take(digest, [&](Zizuza::ApiNode* candidate) {
                if (candidate->getInt(A_SUBD_LEVEL) != rec.subdivisionLevel())
                    return false;
                if (rec.subdivisionLevel() != 0 && candidate->getFloat(A_SUBD_SHARPNESS) != float(rec.subdivisionSharpness()))
                    return false;
                return collector.filledArraysMatch(candidate);
            });
            fresh = mesh == nullptr;
            if (fresh)
                mesh = collector.createNodeForFilledArrays();
        }
    }
    else
    {
        if (vertexMotion)
        {
            // Vertex samples are taken at whole frames, unlike the finer steps of sendTransform: a
            // range from 10 to 12 gives the times of frames 10, 11 and 12.
            for (Float32 t = firstFrame; t <= lastFrame + 0.0001f; t += 1.0f)
                wholeFrames.times.push_back(Float32(t / framesPerSecond));
            collector.setAnimParams(&wholeFrames, currentFrame, framesPerSecond);
        }
        mesh = collector.createSingleObjectMesh(&rec, float(sceneScale), false, vertexMotion);
    }
    // The mesh a rebuild replaces goes with its last user, unless the instance collector still
    // shows it. The new mesh was taken first: a rebuild to the same shared mesh keeps it.
    if (previous != nullptr && sharedMeshes.release(previous) && previous != mesh &&
        (instanceCollector == nullptr || !instanceCollector->usesMesh(previous)))
        destroyIfValid(previous);
    link.mesh = mesh;
    // Without a mesh there is nothing to place, so the link's scatter and layer map go too. The
    // layer map is first taken out of the link, so the link holds no handle to a destroyed node.
    if (mesh == nullptr)
    {
        destroyIfValid(link.scatter);
        KeptNode layerMap = link.takeLayerMap();
        destroyIfValid(layerMap);
        return true;
    }
    // The geometry the mesh was built from: a later data edit that leaves it as it is (a new
    // name, say) keeps the mesh.
    link.checksum = collector.calcCheckSum(&rec);
    link.triangleCount = Int32(collector.triangleCount());
    // A mesh that was taken from the shared ones already has its data, so filling it again is
    // skipped. This is a change only if the link pointed to another node before.
    if (!fresh)
        return previous != mesh;
    if (rec.subdivisionLevel() != 0)
    {
        mesh->set(A_SUBD_LEVEL, rec.subdivisionLevel(), true);
        mesh->set(A_SUBD_SHARPNESS, float(rec.subdivisionSharpness()), true);
        mesh->set(A_SUBD_CORNER_SHARPNESS, float(rec.subdivisionSharpness()), true);
    }
    if (shareable)
        collector.shareArraysWith(&sharedArrays);
    collector.sendSingleMeshData();
    // The mesh is offered for sharing only after its data was sent, and under the digest it was
    // looked up with, so the next object with the same arrays finds it through take.
    if (shareable)
        sharedMeshes.add(digest, link.mesh);
    // A record with an mgHelper was never shareable above, so this UVW set changes a mesh that
    // belongs to this one object and doesn't reach other clones.
    if (rec.mgHelper != nullptr)
        collector.assignUVWSet(cloneTotal, rec.cloneIndex);
    ++updatedMeshCount;
    return true;
}

// Keeps the chain from scatter to mesh right, with a layer map between them only while the record
// needs one. The caller must make sure that the link has both a scatter and a mesh.
bool ObjectPass::keepObjectLayer(ObjectLink& link, const HierarchyData& rec)
{
    bool changed = false;
    KeptNode layerMap = link.layerMap();
    if (!rec.needsObjectLayer && layerMap != nullptr)
    {
        layerMap = link.takeLayerMap();
        destroyIfValid(layerMap);
        changed = true;
    }
    else if (rec.needsObjectLayer && layerMap == nullptr)
    {
        layerMap = createRootNode(NT_OBJECTLAYER_MAP);
        link.setLayerMap(layerMap);
        changed = layerMap != nullptr;
    }
    if (layerMap == nullptr)
        return connectPin(link.scatter, P_GEOMETRY, link.mesh) || changed;
    if (connectPin(layerMap, P_GEOMETRY, link.mesh))
    {
        layerMap->evaluate();
        changed = true;
    }
    // A single object's map has its geometry on the pin and its one layer at input 1. An existing
    // layer is reused and only its differing pins are written, so a repeat with the same record
    // returns false.
    Zizuza::ApiNode* layer = layerMap->connectedNodeIx(1);
    if (layer == nullptr)
    {
        layer = layerMap->createInternalIx(1, NT_OBJECTLAYER, true, true);
        if (layer != nullptr)
            layer->setName("objlayer");
        changed = true;
    }
    if (layer != nullptr && setLayerPins(layer, rec))
        changed = true;
    return connectPin(link.scatter, P_GEOMETRY, layerMap) || changed;
}
// Decides whether the group can skip the whole pass and only move objects. This holds only if the
// last whole pass was recorded as valid, the group node is still the same, the links are as many
// as then, and neither motion nor a final render is involved.
bool ObjectPass::onlyPlacementsChanged(Int32 g, Zizuza::ApiNode* group, Int32 motion) const
{
    const PlacedGroup& placed = placedGroups[g];
    const ObjectLinker& table = linkers[g];
    if (!placed.valid || motion || finalRenderRunning() || groupState[g] != 0 || !table.removed.empty() ||
        table.links.size() != placed.links || group == nullptr || !placed.group.names(group))
        return false;
    for (Int32 i : table.changed)
    {
        const ObjectLink& link = table.links[size_t(i)];
        const HierarchyData* rec = link.record;
        if (!isPlacedKind(rec))
            continue;
        // A mesh to build (or to compare), or a placement that changes its kind, takes the
        // whole pass.
        if (link.updated != 0 || link.needChecksum != 0 || link.mesh == nullptr)
            return false;
        // A link in a shared scatter must still qualify for one, and a link with its own scatter
        // must not have begun to qualify. The second case also sends a lone user in this group to
        // the whole pass, as only that counts the users within the group.
        if (link.batched != 0 ? !placedTogether(link, *rec, motion) : link.scatter == nullptr || placedTogether(link, *rec, motion))
            return false;
    }
    return true;
}

// Moves one object inside a shared scatter: the transforms are read back from the engine, one slot
// is replaced and the array is sent again whole. The other objects of the chunk keep the matrices
// sent before.
bool ObjectPass::rewriteSharedTransform(Int32 g, ObjectLink& link, const HierarchyData& rec)
{
    // batched holds the chunk number plus one, with 0 meaning a scatter of its own. A value of 3
    // therefore looks up chunk 2 of the link's mesh.
    const auto it = sharedScatters[g].find(SharedScatterKey(link.mesh.get(), link.batched - 1));
    if (it == sharedScatters[g].end() || it->second.scatter == nullptr || !(it->second.mesh == link.mesh))
        return false;
    Zizuza::ApiNode* scatter = it->second.scatter;
    const Zizuza::ApiArray<Zizuza::Matrix<float>> sent = scatter->getMatrixArray(A_TRANSFORMS);
    if (sent.size != it->second.count || size_t(link.batchSlot) >= sent.size)
        return false;
    std::vector<Zizuza::Matrix<float>> transforms(sent.data, sent.data + sent.size);
    Matrix64 m = rec.matrix;
    matrixToZizuza(m, Vector64(1, 1, -1), &transforms[size_t(link.batchSlot)], float(sceneScale));
    scatter->set(A_TRANSFORMS, transforms.data(), transforms.size(), true);
    // The sent matrix must follow the engine: when placeTogether later rewrites the chunk for
    // another object's sake, it builds each transform from this stored value and would otherwise
    // put the object back.
    link.setSentMatrix(rec.matrix);
    return true;
}

bool ObjectPass::placeChangedLinks(Int32 g, Int32 motion, Int32 update)
{
    ObjectLinker& table = linkers[g];
    bool changed = false;
    for (Int32 i : table.changed)
    {
        ObjectLink& link = table.links[size_t(i)];
        HierarchyData* rec = link.record;
        if (!isPlacedKind(rec))
            continue;
        if (link.batched == 0)
            changed = placeLinkedObject(link, *rec, motion, update) || changed;
        else if (link.matrixChanged)
            changed = rewriteSharedTransform(g, link, *rec) || changed;
    }
    // This path generates no meshes and so counts none. Adding the number from the last whole pass
    // keeps the total equal: a group of 5 still adds 5, and GenerateObjectsNEW doesn't take a
    // missing count for a change.
    generatedCount += placedGroups[g].generated;
    return changed;
}

// Builds the group with a mesh and placement per object. If only placements changed it takes the
// short way; otherwise all meshes are settled first and the scatters after them, since sharing can
// be decided only once the mesh nodes are known.
bool ObjectPass::generateGroupPerObject(Int32 g, Zizuza::ApiNode* mainGroup, Int32 motion, Int32 update)
{
    bool changed = false;
    ObjectLinker& table = linkers[g];
    Zizuza::ApiNode* group = mainGroup->connectedNodeIx(unsigned(g + 1));
    // The input may hold a node of another type, such as the merged mesh or layer map that
    // generateCollectedGroup connects. That node can't take the scatters, so a new group node is
    // made and connected in its place.
    if (group != nullptr && group->type() != NT_GEO_GROUP)
        group = nullptr;
    if (table.GetCount() > 0 && onlyPlacementsChanged(g, group, motion))
        return placeChangedLinks(g, motion, update);
    // The record is cleared before any work, so a pass that returns early leaves it invalid and
    // the next one can't take the short way on old facts.
    placedGroups[g] = PlacedGroup();
    const Int32 generatedBefore = generatedCount;
    bool everyMesh = true;
    if (table.GetCount() > 0)
    {
        if (group == nullptr)
        {
            group = createRootNode(NT_GEO_GROUP);
            changed = true;
        }
        if (group == nullptr)
            return changed;
        // The meshes first: objects of the same geometry come out with the same mesh node.
        GroupMeshes meshes;
        changed = generateGroupMeshes(g, motion, update, meshes) || changed;
        everyMesh = meshes.everyMesh;
        changed = placeGroupObjects(g, motion, update, meshes, group) || changed;
    }
    else
    {
        std::vector<Zizuza::ApiNode*> none;
        // With no shared placements asked for, placeTogether destroys all shared scatters this
        // group still keeps. The empty vector is never indexed, as there is no placement to fill a
        // slot.
        changed = placeTogether(g, {}, none) || changed;
    }
    if (group != nullptr && connectInput(mainGroup, unsigned(g + 1), group))
        changed = true;
    // An object without a mesh keeps the record invalid, so the next pass goes through all links
    // again and tries it once more.
    if (group != nullptr && everyMesh && !finalRenderRunning())
        placedGroups[g] = PlacedGroup {true, table.links.size(), generatedCount - generatedBefore, group};
    return changed;
}

bool ObjectPass::generateGroupMeshes(Int32 g, Int32 motion, Int32 update, GroupMeshes& meshes)
{
    bool changed = false;
    ObjectLinker& table = linkers[g];
    // One flag for each link at the same index, including links that are skipped, so
    // placeGroupObjects can look up a link's flag by its own loop index.
    meshes.changed.assign(table.links.size(), 0);
    for (size_t i = 0; i < table.links.size(); ++i)
    {
        ObjectLink& link = table.links[i];
        HierarchyData* rec = link.record;
        if (!isPlacedKind(rec))
            continue;
        const KeptNode before = link.mesh;
        changed = generateLinkedMesh(link, *rec, motion, update) || changed;
        meshes.changed[i] = link.mesh != before;
        meshes.everyMesh = meshes.everyMesh && link.mesh != nullptr;
        ++generatedCount;
        if (placedTogether(link, *rec, motion))
            ++meshes.sharers[link.mesh.get()];
    }
    return changed;
}

// Sorts the objects into own and shared placements, then writes the shared scatters, drops the
// nodes that are no longer used and fills the group with what remains.
bool ObjectPass::placeGroupObjects(Int32 g, Int32 motion, Int32 update, const GroupMeshes& meshes, Zizuza::ApiNode* group)
{
    // The plain objects of a mesh that several of them use are the transforms of one scatter
    // node, at the place of the first of them; every other object has a scatter node (and an
    // object layer) of its own.
    bool changed = false;
    ObjectLinker& table = linkers[g];
    std::vector<Zizuza::ApiNode*> scatters;
    scatters.reserve(table.links.size());
    std::vector<SharedPlacement> together;
    std::unordered_map<const Zizuza::ApiNode*, size_t> placementOf;
    std::vector<KeptNode> leaving;
    for (size_t i = 0; i < table.links.size(); ++i)
    {
        ObjectLink& link = table.links[i];
        HierarchyData* rec = link.record;
        if (!isPlacedKind(rec))
            continue;
        if (link.mesh == nullptr)
        {
            link.leaveSharedScatter();
            continue;
        }
        const auto shared = meshes.sharers.find(link.mesh.get());
        if (!placedTogether(link, *rec, motion) || shared == meshes.sharers.end() || shared->second < 2)
        {
            changed = placeLinkedObject(link, *rec, motion, update) || changed;
            scatters.push_back(link.scatter);
            continue;
        }
        auto at = placementOf.find(link.mesh.get());
        // A full chunk opens the next one for the same mesh. With sharedScatterTransforms at 2 and
        // five users, chunks 0, 1 and 2 hold 2, 2 and 1 objects. The limit is taken as at least 1,
        // so a zero setting can't open chunks endlessly without filling them.
        if (at == placementOf.end() || together[at->second].links.size() >= std::max<size_t>(sharedScatterTransforms, 1))
        {
            const Int32 chunk = at == placementOf.end() ? 0 : together[at->second].chunk + 1;
            together.push_back(SharedPlacement {link.mesh, chunk, scatters.size(), {}, false});
            together.back().links.reserve(std::min(shared->second, std::max<size_t>(sharedScatterTransforms, 1)));
            // The null entry holds the place of the first object in the chunk. Its index was
            // stored as the slot just before, and placeTogether writes the scatter there.
            scatters.push_back(nullptr);
            at = placementOf.insert_or_assign(link.mesh.get(), together.size() - 1).first;
        }
        joinSharedPlacement(link, *rec, meshes.changed[i] != 0, together[at->second], leaving);
    }
    // The order matters: placeTogether fills the reserved slots in scatters, and the group may
    // take its inputs from that list only afterwards.
    changed = placeTogether(g, together, scatters) || changed;
    changed = dropOwnPlacements(leaving) || changed;
    return fillGeometryGroup(group, scatters, groupNodeInputs) || changed;
}

void ObjectPass::joinSharedPlacement(ObjectLink& link, const HierarchyData& rec, bool meshChanged, SharedPlacement& placement,
                                     std::vector<KeptNode>& leaving)
{
    // An object that joins, got another mesh or chunk or moved changes its chunk's transforms.
    if (link.batched != placement.chunk + 1 || meshChanged || link.matrixChanged)
    {
        link.setSentMatrix(rec.matrix);
        placement.changed = true;
    }
    // The object's own nodes are only collected here. dropOwnPlacements deletes them after the
    // shared scatter exists, with one search of the graph for the whole group.
    if (link.scatter != nullptr)
        leaving.push_back(link.scatter);
    if (link.layerMap() != nullptr)
        leaving.push_back(link.takeLayerMap());
    link.scatter = nullptr;
    link.batched = placement.chunk + 1;
    // The slot is the object's index in the chunk's links and so also the index of its transform
    // in the array that placeTogether sends. It must be read before the link is appended: the
    // first object gets 0.
    link.batchSlot = Int32(placement.links.size());
    placement.links.push_back(&link);
}

bool ObjectPass::dropOwnPlacements(const std::vector<KeptNode>& leaving)
{
    if (leaving.empty())
        return false;
    // Objects that joined a shared placement leave their own nodes: one look at the graph for
    // all of them.
    Zizuza::ApiNodeArray scatterNodes, maps;
    if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
    {
        root->findNodes(NT_GEO_SCATTER, scatterNodes, false);
        root->findNodes(NT_OBJECTLAYER_MAP, maps, false);
    }
    NodeSnapshot scatterSet = snapshotOf(scatterNodes), mapSet = snapshotOf(maps);
    for (const KeptNode& node : leaving)
    {
        // The list mixes scatters and layer maps, so each handle is tried against both snapshots.
        deleteNode(scatterSet, node);
        deleteNode(mapSet, node);
    }
    return true;
}

// Tells whether a link could use a shared scatter. Such a scatter carries one still matrix per
// object and connects straight to the mesh, which leaves out objects with motion samples or a
// layer of their own, and hair. Whether enough users are in the same group is decided by the
// caller.
bool ObjectPass::placedTogether(const ObjectLink& link, const HierarchyData& rec, Int32 motion) const
{
    return link.mesh != nullptr && rec.object->IsInstanceOf(Opolygon) && !rec.needsObjectLayer && (!motion || rec.motionBlurType() == 0) &&
           sharedMeshes.usersOf(link.mesh.get()) >= 2;
}

// Brings the group's shared scatters in line with the placements: it reuses a scatter under the
// same mesh and chunk, rewrites transforms only where something differs, and removes entries no
// placement asked for.
bool ObjectPass::placeTogether(Int32 g, const std::vector<SharedPlacement>& together, std::vector<Zizuza::ApiNode*>& scatters)
{
    bool changed = false;
    auto& kept = sharedScatters[g];
    std::map<SharedScatterKey, bool> used;
    for (const SharedPlacement& placement : together)
    {
        const SharedScatterKey key(placement.mesh.get(), placement.chunk);
        SharedScatter& shared = kept[key];
        bool rewrite = placement.changed || shared.count != placement.links.size() || !(shared.mesh == placement.mesh);
        shared.mesh = placement.mesh;
        if (shared.scatter == nullptr)
        {
            shared.scatter = createRootNode(NT_GEO_SCATTER);
            // Going on without marking the key as used lets the loop below erase this empty entry,
            // so the next pass starts again with a new one.
            if (shared.scatter == nullptr)
                continue;
            shared.scatter->setName("shared mesh");
            rewrite = true;
        }
        if (connectPin(shared.scatter, P_GEOMETRY, placement.mesh))
            changed = true;
        if (rewrite)
        {
            std::vector<Zizuza::Matrix<float>> transforms(placement.links.size());
            for (size_t k = 0; k < placement.links.size(); ++k)
            {
                // The transforms come from the links' sent matrices, which joinSharedPlacement has
                // refreshed for each object that joined or moved.
                Matrix64 m = placement.links[k]->sentMatrix();
                matrixToZizuza(m, Vector64(1, 1, -1), &transforms[k], float(sceneScale));
            }
            shared.scatter->set(A_TRANSFORMS, transforms.data(), transforms.size(), true);
            shared.count = placement.links.size();
            changed = true;
        }
        used[key] = true;
        scatters[placement.slot] = shared.scatter;
    }
    // A mesh that no longer has several plain users leaves its shared scatter.
    for (auto it = kept.begin(); it != kept.end();)
    {
        if (used.count(it->first) != 0)
        {
            ++it;
            continue;
        }
        destroyIfValid(it->second.scatter);
        it = kept.erase(it);
        changed = true;
    }
    return changed;
}

// Finds the node that places a link: its own scatter, or the shared one under its mesh and chunk.
// The result is null while neither exists, so callers must allow for that.
Zizuza::ApiNode* ObjectPass::placementOf(const ObjectLink& link) const
{
    if (!link.batched)
        return link.scatter;
    for (const auto& kept : sharedScatters)
    {
        const auto it = kept.find(SharedScatterKey(link.mesh.get(), link.batched - 1));
        if (it != kept.end() && it->second.mesh == link.mesh)
            return it->second.scatter;
    }
    return nullptr;
}

bool ObjectPass::generateLinkedMesh(ObjectLink& link, HierarchyData& rec, Int32 motion, Int32 update)
{
    bool rebuild = link.updated != 0;
    if (link.needChecksum && !finalRenderRunning())
    {
        MeshCollector sums;
        const Vector64 checksum = sums.calcCheckSum(&rec);
        // The checksum can only cancel a rebuild that link.updated asked for. The limit is on the
        // squared length: a difference of 0.0005 gives 0.00000025 and keeps the mesh, while 0.002
        // gives 0.000004 and lets the rebuild go on. A final render skips this test.
        if ((checksum - link.checksum).GetSquaredLength() <= 1e-6 && link.mesh != nullptr)
            rebuild = false;
        link.checksum = checksum;
    }
    if (link.mesh != nullptr && !rebuild)
        return false;
    return buildMesh(link, rec, vertexMotionOf(rec, motion, update));
}

// Vertex motion needs motion blur on and a record of blur type 2. An update pass needs the
// preference as well, and missing preferences count as switched off.
Int32 ObjectPass::vertexMotionOf(const HierarchyData& rec, Int32 motion, Int32 update) const
{
    Int32 vertexMotion = motion && rec.motionBlurType() == 2 ? 1 : 0;
    if (update && !(rvlPrefs != nullptr && rvlPrefs->vertexMotionBlur))
        vertexMotion = 0;
    return vertexMotion;
}

bool ObjectPass::placeLinkedObject(ObjectLink& link, HierarchyData& rec, Int32 motion, Int32 update)
{
    bool changed = false;
    // An object that leaves a shared placement gets its own transform again.
    bool marked = link.matrixChanged != 0 || link.batched != 0;
    link.leaveSharedScatter();
    if (link.scatter == nullptr)
    {
        link.scatter = createRootNode(NT_GEO_SCATTER);
        marked = true;
    }
    if (link.scatter != nullptr && sendTransform(link, rec, marked, motion, update, vertexMotionOf(rec, motion, update)))
        changed = true;
    if (link.scatter != nullptr && link.mesh != nullptr && keepObjectLayer(link, rec))
        changed = true;
    return changed;
}

bool ObjectPass::generateHair(Zizuza::ApiNode* mainGroup, Int32 motion, Int32 update)
{
    if (hairMngr == nullptr)
        return false;
    if (hairRecords.GetCount() == 0)
    {
        if (!update)
            return false;
        Zizuza::ApiNode* hair = mainGroup->connectedNodeIx(MAIN_GROUP_HAIR);
        if (hair == nullptr)
            return false;
        // The nodes below the hair group are reached through its inputs, so they are destroyed
        // first and the group itself last. The manager is then reset, so it doesn't go on with
        // nodes that are gone.
        const Int32 pins = hair->getInt(A_PIN_COUNT);
        for (Int32 i = 0; i < pins; ++i)
            if (Zizuza::ApiNode* node = hair->connectedNodeIx(unsigned(i)))
                node->destroy();
        hair->destroy();
        hairMngr->reset();
        return true;
    }
    Zizuza::ApiNode* hair = hairMngr->generateHairs(documents_.document, mainGroup, MAIN_GROUP_HAIR, sceneScale, finalRenderRunning() ? 1 : 0, 0,
                                                    hairRecords, motion != 0);
    if (hair != nullptr)
    {
        hair->setName("Hair Group");
        connectInput(mainGroup, MAIN_GROUP_HAIR, hair);
    }
    return true;
}

// Runs one regeneration: links that went, mesh groups, instances, particles and hair, in that
// order. The result tells whether the engine's scene differs from before; a pass that can't start
// returns false.
Bool ObjectPass::GenerateObjectsNEW(BaseDocument* doc, Int32 perObject, Int32 motion, Int32 update)
{
    ExportState* live = exportState();
    {
        std::lock_guard<std::mutex> guard(documents_.mutex);
        documents_.document = documents_.copy = doc;
    }
    if (busy.load() || live == nullptr || doc == nullptr)
        return false;
    generateTimer.startTime(true);
    userMsg(String("Generate mesh data...."));
    // The frame rate divides frame numbers to give sample times in seconds, so it is held at 1 or
    // more.
    framesPerSecond = Float(std::max(doc->GetFps(), Int32(1)));
    currentFrame = Float(doc->GetTime().GetFrame(doc->GetFps()));
    if (motion)
        live->motionProcessor.calcFrameRangeForObjects(doc, currentFrame, live->shutterOffset, live->shutterAlignment, firstFrame, lastFrame);
    else
        firstFrame = lastFrame = Float32(currentFrame);
    Zizuza::ApiNode* main = mainGroupOf(live->renderTarget);
    // The main group is tested first, so beginPass runs only when there is a target to fill. From
    // here on, each way out must call endPass, as the break inside the group loop does.
    if (main == nullptr || !beginPass())
        return false;
    bool changed = false;
    sharedMeshes.beginPass();
    removeLinkedNodes();
    generatedCount = 0;
    // Groups count from 1 and group g sits at input g + 1 of the main group, so the first one uses
    // input 2.
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
    {
        if (renderBreak.load())
        {
            endPass();
            return changed;
        }
        if (LOGOUT.load() != 0 && (groupState[g] == 1 || groupState[g] == 2))
            info(String(groupState[g] == 1 ? "MESH MATRIX UPDATED grp:" : "MESH OBJE COUNT CHANGED grp:") + String::IntToString(g) +
                 String(" cnt:") + String::IntToString(linkers[g].GetCount()) + String(" UPD:") + String::IntToString(groupState[g]));
        if (perObject)
            changed = generateGroupPerObject(g, main, motion, update) || changed;
        else
            changed = generateCollectedGroup(g, main) || changed;
    }
    bool instancesRebuilt = false;
    if (instancesChanged && instanceCollector != nullptr)
    {
        // The base meshes are made before the instances that refer to them, and the send comes
        // last. The call stands before instancesMoved in the condition, so it runs even when the
        // instances are already known to have moved.
        instancesRebuilt = instanceCollector->generateBaseMeshes(documents_.document, MAIN_GROUP_INSTANCES, objectLinker, instanceRecords, records, motion,
                                                                 update) != 0 ||
                           instancesMoved;
        instanceCollector->generateInstances(documents_.document, main, MAIN_GROUP_INSTANCES, objectLinker, instanceRecords, motion);
        instanceCollector->finishAndSend(main, instanceRecords, motion);
    }
    if (particlesChanged && particleManager != nullptr)
        particleManager->updateManager(documents_.document, main, MAIN_GROUP_PARTICLES, motion, passCounter - 1);
    changed = generateHair(main, motion, update) || changed;
    // A different number of generated objects is a change even if no single step reported one. The
    // stored number is updated only here, so a pass broken off earlier doesn't disturb the
    // comparison.
    if (generatedCount != previousGeneratedCount)
    {
        changed = true;
        previousGeneratedCount = generatedCount;
    }
    if (mgManager != nullptr && mgManager->colourUsed)
        changed = true;
    generateTimer.endTime();
    endPass();
    return changed || particlesChanged || instancesRebuilt;
}
