// The send thread's object pass: the check that finds what changed per mesh group and the
// regeneration that rebuilds only that.
#include "updatemanager.h"

#include "ExportIds.h"
#include "GeometryGroupTree.h"
#include "InstanceCollector.h"
#include "TFDFluidContainer.h"
#include "XPEmitterObject.h"
#include "hairmanager.h"
#include "mghelper.h"
#include "particlemanager.h"
#include "core/ApiChecker.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/SpaceConversion.h"
#include "export/ExportState.h"

namespace {

UInt64 mixKey(UInt64 key, UInt64 value)
{
    key ^= value + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
    key *= 0xff51afd7ed558ccdull;
    return key ^ (key >> 33);
}

// What an object's record is made from on its side: which object it is and its own and
// hierarchical counts (of the kinds given), after its ancestors' key; never 0.
UInt64 objectKey(UInt64 chain, const BaseObject& op, HDIRTYFLAGS hierarchical)
{
    UInt64 key = mixKey(chain, reinterpret_cast<UInt64>(&op));
    key = mixKey(key, op.GetGUID());
    key = mixKey(key, op.GetDirty(DIRTYFLAGS_ALL));
    key = mixKey(key, op.GetHDirty(hierarchical));
    return key | 1;
}

bool isParticleSource(Int32 type)
{
    return type == Oxpemitter || type == Otfdcontainer || type == Oparticlesource;
}

// The object kinds that get a link of their group.
bool isLinkedKind(BaseObject* op)
{
    return op != nullptr && (op->IsInstanceOf(Opolygon) || op->IsInstanceOf(Ohair) || op->IsInstanceOf(Oline));
}

bool finalRenderRunning()
{
    return exportState() != nullptr && exportState()->finalRenderActive.load() != 0;
}

// Connects input index of node to target unless it is there already; true when it changed.
bool connectInput(Zizuza::ApiNode* node, unsigned index, Zizuza::ApiNode* target)
{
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
    if (layer->getPinInt(P_LAYER_ID) != rec.layerId)
    {
        layer->setPinValue(P_LAYER_ID, rec.layerId, true);
        changed = true;
    }
    return changed;
}

// The document object a record's geometry comes from: the object itself, or for an object of a
// generator's cache the generator that made it (through nested caches).
const BaseObject* madeBy(const BaseObject* op)
{
    while (op != nullptr && op->GetCacheParent() != nullptr)
        op = op->GetCacheParent();
    return op;
}

// Whether a link made for an object of the rendered copy stands for the record's object of the
// user's document: the same kind and name, made by the same document object (the copy keeps
// the GUIDs). A path alone names another object once one was added or removed above it.
bool sameSource(const ObjectLink& link, const HierarchyData& r)
{
    const auto* linked = link.hostLink != nullptr ? static_cast<const BaseObject*>(link.hostLink->ForceGetLink()) : nullptr;
    const BaseObject* mine = r.reachedFrom != nullptr ? r.reachedFrom : r.object;
    if (linked == nullptr || mine == nullptr)
        return false;
    if (linked == mine)
        return true;
    const BaseObject* linkedMaker = madeBy(linked);
    const BaseObject* myMaker = madeBy(mine);
    return linked->GetType() == mine->GetType() && linked->GetName() == mine->GetName() && linkedMaker != nullptr && myMaker != nullptr &&
           linkedMaker->GetGUID() == myMaker->GetGUID();
}

// The first pass's link of each record of a group (-1: a new link), each link taken once: by path
// where the link stands for the record's object; a record whose path moved (an object was added
// or removed above it) then finds its link among those of the same document object.
std::vector<Int32> bindFirstPass(const ObjectLinker& table, const SendThread::RecordList& records,
                                 const std::unordered_map<std::string, Int32>& byPath)
{
    std::vector<Int32> found(size_t(records.GetCount()), -1);
    // A new scene's tables are empty: every record gets a new link.
    if (table.GetCount() == 0)
        return found;
    std::vector<char> taken(size_t(table.GetCount()), 0);
    bool missed = false;
    for (Int32 k = 0; k < records.GetCount(); ++k)
    {
        const HierarchyData& r = records[k];
        if (!isLinkedKind(r.object))
            continue;
        const auto it = byPath.find(r.path.GetStdString());
        const Int32 i = it != byPath.end() ? it->second : -1;
        if (i >= 0 && !taken[size_t(i)] && sameSource(table.links[size_t(i)], r))
        {
            found[size_t(k)] = i;
            taken[size_t(i)] = 1;
        }
        else
            missed = true;
    }
    if (!missed)
        return found;
    std::unordered_map<UInt64, std::vector<Int32>> byMaker;
    for (Int32 i = 0; i < table.GetCount(); ++i)
    {
        const ObjectLink& link = table.links[size_t(i)];
        const auto* linked = link.hostLink != nullptr ? static_cast<const BaseObject*>(link.hostLink->ForceGetLink()) : nullptr;
        if (!taken[size_t(i)] && linked != nullptr)
            byMaker[madeBy(linked)->GetGUID()].push_back(i);
    }
    for (Int32 k = 0; k < records.GetCount(); ++k)
    {
        const HierarchyData& r = records[k];
        if (found[size_t(k)] >= 0 || !isLinkedKind(r.object))
            continue;
        const auto candidates = byMaker.find(madeBy(r.reachedFrom != nullptr ? r.reachedFrom : r.object)->GetGUID());
        if (candidates == byMaker.end())
            continue;
        for (Int32 i : candidates->second)
            if (!taken[size_t(i)] && sameSource(table.links[size_t(i)], r))
            {
                found[size_t(k)] = i;
                taken[size_t(i)] = 1;
                break;
            }
    }
    return found;
}

// Destroys a stored handle only while the engine still holds it.
void destroyIfValid(KeptNode& node)
{
    if (node != nullptr && itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), node))
        node->destroy();
    node = nullptr;
}

} // namespace

template <class Match>
Zizuza::ApiNode* SendThread::SharedMeshes::take(size_t digest, Match match)
{
    if (!checked)
        dropDeleted();
    const auto range = byDigest.equal_range(digest);
    for (auto it = range.first; it != range.second; ++it)
    {
        Entry& entry = entries.at(it->second);
        if (!match(entry.mesh.get()))
            continue;
        ++entry.users;
        return entry.mesh;
    }
    return nullptr;
}

void SendThread::SharedMeshes::add(size_t digest, const KeptNode& mesh)
{
    if (mesh == nullptr)
        return;
    // A node that the engine freed and gave again to a new mesh leaves its stale entry first.
    release(mesh);
    entries[mesh.get()] = Entry {mesh, digest, 1};
    byDigest.emplace(digest, mesh.get());
}

bool SendThread::SharedMeshes::release(const KeptNode& mesh)
{
    const auto it = mesh != nullptr ? entries.find(mesh.get()) : entries.end();
    if (it == entries.end())
        return true;
    if (it->second.mesh == mesh && --it->second.users > 0)
        return false;
    const bool last = it->second.mesh == mesh;
    const auto range = byDigest.equal_range(it->second.digest);
    for (auto d = range.first; d != range.second; ++d)
        if (d->second == mesh.get())
        {
            byDigest.erase(d);
            break;
        }
    entries.erase(it);
    return last;
}

size_t SendThread::SharedMeshes::usersOf(const Zizuza::ApiNode* mesh) const
{
    const auto it = entries.find(mesh);
    return it != entries.end() ? it->second.users : 0;
}

void SendThread::SharedMeshes::dropDeleted()
{
    checked = true;
    if (entries.empty())
        return;
    Zizuza::ApiNodeArray meshes;
    if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
        root->findNodes(NT_GEO_MESH, meshes, false);
    const NodeSnapshot alive = snapshotOf(meshes);
    for (auto it = entries.begin(); it != entries.end();)
    {
        // The address alone may be a new node's: a live node at it must have the kept id.
        if (alive.count(it->first) != 0 && it->second.mesh.names(it->second.mesh.get()))
        {
            ++it;
            continue;
        }
        const auto range = byDigest.equal_range(it->second.digest);
        for (auto d = range.first; d != range.second; ++d)
            if (d->second == it->first)
            {
                byDigest.erase(d);
                break;
            }
        it = entries.erase(it);
    }
}

void SendThread::SharedMeshes::clear()
{
    entries.clear();
    byDigest.clear();
}

void SendThread::storeRecord(const HierarchyData& rec)
{
    ++recordCount;
    const Int32 g = std::clamp(rec.group, Int32(0), Int32(MESH_GROUP_COUNT - 1));
    if (rec.object != nullptr && rec.object->IsInstanceOf(Oinstance))
    {
        // The previous pass's records stay in place up to its count: a moved instance shows
        // against its old slot.
        if (instanceCount < Int32(instanceRecords.size()))
        {
            HierarchyData& slot = instanceRecords[size_t(instanceCount)];
            if (!instancesMoved && g != 0 && instanceCount < previousInstanceCount && !(slot.matrix == rec.matrix))
                instancesMoved = 1;
            slot = rec;
        }
        else
            instanceRecords.push_back(rec);
        ++instanceCount;
        return;
    }
    lastStoredGroup = g;
    RecordList& list = groupRecords[g];
    size_t& fill = groupFill[g];
    GroupBinding& binding = bindings[g];
    binding.rebuilt.push_back(Int32(fill));
    // Over the last walk's record in that place: its strings keep their storage.
    if (fill < list.size())
    {
        HierarchyData& slot = list[Int(fill)];
        if (slot.object != rec.object || slot.reachedFrom != rec.reachedFrom)
            binding.moved = true;
        slot = rec;
    }
    else
    {
        binding.moved = true;
        list.push_back(rec);
    }
    ++fill;
}

void SendThread::finishGroupLists()
{
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        RecordList& list = groupRecords[g];
        if (groupFill[g] != list.size())
            bindings[g].moved = true;
        list.erase(list.begin() + std::ptrdiff_t(groupFill[g]), list.end());
        // A list that grew by steps (a new scene) gives its slack back once.
        if (list.capacity() > list.size() + list.size() / 4 + 64)
            list.shrink_to_fit();
    }
    instanceRecords.erase(instanceRecords.begin() + std::ptrdiff_t(instanceCount), instanceRecords.end());
}

UInt64 SendThread::settingsKey(BaseDocument* doc, bool byPath) const
{
    // The document's own count moves with what enters or leaves its lists (objects, materials,
    // layers); a layer's switches are its own.
    UInt64 key = mixKey(reinterpret_cast<UInt64>(doc), doc->GetDirty(DIRTYFLAGS_ALL));
    for (LayerObject* layer = doc->GetFirstLayer(); layer != nullptr; layer = static_cast<LayerObject*>(layer->GetNext()))
        key = mixKey(mixKey(key, layer->GetDirty(DIRTYFLAGS_ALL)), layer->GetHDirty(HDIRTYFLAGS_ALL));
    const ExportState* state = exportState();
    const UInt64 switches = (byPath ? 1u : 0u) | (finalRenderRunning() ? 2u : 0u) | (rvlPrefs != nullptr && rvlPrefs->allMovable ? 4u : 0u) |
                            (rvlPrefs != nullptr && rvlPrefs->useViewportSolo ? 8u : 0u) | (state != nullptr && state->analyzerInUse ? 16u : 0u);
    return mixKey(key, switches) | 1;
}

bool SendThread::keepLastRecord(size_t step, const BaseObject* op, UInt64 key)
{
    if (step >= walkSteps.size())
        return false;
    const WalkStep& last = walkSteps[step];
    if (last.object != op || last.key != key || last.group == kNotKept)
        return false;
    if (last.group == kNoRecord)
        return true;
    RecordList& list = groupRecords[last.group];
    size_t& fill = groupFill[last.group];
    // The walk before this object may have put other records in its place.
    if (fill >= list.size() || list[Int(fill)].object != op || list[Int(fill)].reachedFrom != nullptr)
        return false;
    list[Int(fill)].keptFromLastWalk = 1;
    ++fill;
    ++recordCount;
    return true;
}

void SendThread::noteStep(size_t step, const BaseObject* op, UInt64 key, Int32 group)
{
    if (step >= walkSteps.size())
        walkSteps.resize(step + 1);
    walkSteps[step] = WalkStep {op, key, group};
}

void SendThread::objectCollector(BaseObject* cacheParent, BaseObject* op, const HierarchyData& parentRecord, Int32 index, UInt64 chainKey,
                                 bool topLevel)
{
    if (op == nullptr)
        return;
    const size_t step = walkStep++;
    // Only a plain object with nothing below it may keep its record: a cache's objects, clones
    // and particles take state from outside their counts.
    const bool plain = chainKey != 0 && cacheParent == nullptr && parentRecord.mgHelper == nullptr && parentRecord.particleMode == 0 &&
                       op->GetCache() == nullptr && op->GetDeformCache() == nullptr && op->GetDown() == nullptr;
    const UInt64 key = plain ? objectKey(chainKey, *op, HDIRTYFLAGS_ALL) : 0;
    if (plain && keepRecords && keepLastRecord(step, op, key))
        return;
    noteStep(step, nullptr, 0, kNotKept);
    HierarchyData rec = parentRecord;
    const bool notExported = op->GetBit(HOST_BIT_NOT_EXPORTED) != 0;
    if (notExported && rvlPrefs != nullptr && rvlPrefs->useViewportSolo && !finalRenderRunning() && op->GetNBit(NODE_BIT_HIDDEN))
        return;
    if (topLevel)
    {
        rec.matrix = op->GetMg();
        setHDATAVisibility(document, op, rec);
    }
    const Int32 recordsBefore = recordCount;
    const Int32 instancesBefore = instanceCount;
    const size_t particlesBefore = particleRecords.size();
    const Int hairBefore = hairRecords.GetCount();
    lastStoredGroup = kNoRecord;
    rec.keptFromLastWalk = 0;
    rec.reachedFrom = cacheParent;
    rec.object = op;
    rec.matrix = op->GetMg();
    rec.guidSum = op->GetGUID() + (cacheParent != nullptr ? cacheParent->GetGUID() : 0);

    Int32 dataDirty = 2 * Int32(op->GetHDirty(HDIRTYFLAGS_OBJECT)) + Int32(op->GetHDirty(HDIRTYFLAGS_TAG)) + Int32(op->GetDirty(DIRTYFLAGS_CACHE));
    Int32 shaderDirty = Int32(op->GetHDirty(HDIRTYFLAGS_SHADER));
    Int32 tagDirty = Int32(op->GetHDirty(HDIRTYFLAGS_TAG));
    const Int32 matrixDirty = Int32(op->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX));
    // The inherited texture tag's own edits; its holder's moves are the matrix's business, and
    // counting them here would rebuild a mesh that only moved.
    if (rec.textureTag != nullptr)
        tagDirty += Int32(rec.textureTag->GetHDirty(HDIRTYFLAGS(HDIRTYFLAGS_ALL & ~HDIRTYFLAGS_OBJECT_MATRIX)));

    if (matchByPath)
    {
        rec.path += String::IntToString(index) + String(".");
        const Int32 type = op->GetType();
        if (type == 1001414 || type == Oparticle || type == 1028886)
            rec.matchByPath = 0;
        // The final render's analysis decides which objects are movable, as in the export.
        if (exportState() != nullptr && exportState()->analyzerInUse)
            rec.group = exportState()->sceneAnalyzer.getMeshNo(rec.path);
    }
    setHDATAVisibility(document, op, rec);
    if (cacheParent != nullptr)
    {
        dataDirty += rec.dataDirty;
        shaderDirty += rec.shaderDirty;
        tagDirty += rec.tagDirty;
    }
    rec.matrixDirty = matrixDirty;
    rec.dataDirty = dataDirty;
    rec.shaderDirty = shaderDirty;
    rec.tagDirty = tagDirty;
    if (rec.mgHelper != nullptr)
        findCloneIndex(&rec);

    // An object with a deform cache is shown by that cache: its own record would add its
    // undeformed geometry a second time.
    const bool shownByDeformCache = op->GetDeformCache() != nullptr;
    const Int32 type = op->GetType();
    HierarchyData down = rec;
    if (type < 10000)
    {
        if (!notExported && !shownByDeformCache)
        {
            if ((type == Opolygon || type == Oinstance) && rec.renderVisible && op->GetDeformMode())
            {
                if (rec.cloneIndex != -1 && rec.mgHelper != nullptr)
                    rec.cloneIndex += rec.mgHelper->firstClone;
                if (rec.particleMode == 0)
                {
                    storeRecord(rec);
                    down = rec;
                    down.dataDirty = 0;
                }
            }
            else if (type == Oline && rec.renderAsHair && rec.renderVisible)
            {
                storeRecord(rec);
                hairRecords.Push(rec);
            }
            else if (type == Oparticle && rec.renderVisible && op->GetDeformMode())
                particleRecords.push_back(rec);
        }
    }
    else if (isMoGraphGenerator(type))
    {
        walkSawMoGraph = true;
        if (notExported && mgManager != nullptr)
            mgManager->addGenerator(&rec);
        down = rec;
    }
    else if (type == Ohair)
    {
        if (op->GetDeformMode() && rec.renderVisible && getParameterLong(*op, HAIR_RENDER_SWITCH, 0) == 0)
        {
            if (BaseTag* tag = op->GetTag(HAIR_MATERIAL_TAG); tag != nullptr && rec.material == nullptr)
                rec.material = static_cast<BaseMaterial*>(getParameterLink(*tag, HAIRMATERIALTAG_LINK, Mbase));
            rec.dataDirty = Int32(op->GetDirty(DIRTYFLAGS_ALL));
            storeRecord(rec);
            rec.changed = 0;
            hairRecords.Push(rec);
            down = rec;
        }
    }
    else
    {
        if (type == ID_INSTANCER_OBJECT)
            rec.particleMode = 1;
        else if (type == ID_FOG_VOLUME)
            rec.particleMode = 2;
        if ((type == ID_INSTANCER_OBJECT || type == ID_FOG_VOLUME || isParticleSource(type)) && rec.renderVisible && op->GetDeformMode())
            particleRecords.push_back(rec);
        down = rec;
    }

    const bool madeOnlyItsRecord = !notExported && !isMoGraphGenerator(type) && instanceCount == instancesBefore &&
                                   particleRecords.size() == particlesBefore && hairRecords.GetCount() == hairBefore &&
                                   recordCount - recordsBefore <= 1;
    if (plain && madeOnlyItsRecord)
        noteStep(step, op, key, recordCount == recordsBefore ? kNoRecord : lastStoredGroup);

    // Children take their parent's record: their keys take its counts.
    const bool passesKey = chainKey != 0 && !notExported && !isMoGraphGenerator(type) && down.mgHelper == nullptr && down.particleMode == 0;
    const UInt64 childKey = passesKey ? objectKey(chainKey, *op, HDIRTYFLAGS_TAG) : 0;
    Int32 k = 0;
    if (BaseObject* cache = op->GetCache())
        objectCollector(op, cache, down, k++, 0);
    if (BaseObject* deformed = op->GetDeformCache())
        objectCollector(op, deformed, down, k++, 0);
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        objectCollector(nullptr, child, down, k++, cacheParent == nullptr ? childKey : 0);
}

void SendThread::resetWalkState()
{
    walkStep = 0;
    recordCount = instanceCount = 0;
    particleRecords.clear();
    hairRecords.FreeArray();
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        groupFill[g] = 0;
        bindings[g].moved = false;
        bindings[g].rebuilt.clear();
    }
}

void SendThread::wholeWalk(BaseDocument* doc, UInt64 settings)
{
    walkSawMoGraph = false;
    topLevel.clear();
    topStarts.clear();
    walkedDocument = doc;
    walkedStamp = newestObjectStamp(*doc);
    Int32 i = 0;
    const HierarchyData topRecord(1);
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext(), ++i)
    {
        topLevel.add(op);
        TopStart start {Int32(walkStep), recordCount, {}};
        for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
            start.fills[size_t(g)] = Int32(groupFill[g]);
        topStarts.push_back(start);
        objectCollector(nullptr, op, topRecord, i, settings, true);
    }
    topLevel.seal();
    walkSteps.resize(walkStep);
    lastWalkVisits = Int32(walkStep);
    walkedOnlyGroups = instanceCount == 0 && particleRecords.empty() && hairRecords.GetCount() == 0 && !walkSawMoGraph;
}

bool SendThread::walkChanged(BaseDocument* doc, UInt64 settings)
{
    if (doc != walkedDocument || !walkedOnlyGroups || cloneTotal != 0 || topLevel.size() != Int32(topStarts.size()))
        return false;
    UInt64 newest = walkedStamp;
    if (!topLevel.changedSince(*doc, walkedStamp, std::max(Int32(64), topLevel.size() / 4), changedPlaces, newest))
        return false;
    // Where the last walk ended: each object walked again must end where the next one began.
    TopStart end {Int32(walkSteps.size()), 0, {}};
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        end.fills[size_t(g)] = Int32(groupRecords[g].size());
        end.records += end.fills[size_t(g)];
    }
    Int32 visits = 0;
    const HierarchyData topRecord(1);
    for (Int32 place : changedPlaces)
    {
        const TopStart& start = topStarts[size_t(place)];
        const TopStart& next = place + 1 < Int32(topStarts.size()) ? topStarts[size_t(place) + 1] : end;
        walkStep = size_t(start.step);
        recordCount = start.records;
        for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
            groupFill[g] = size_t(start.fills[size_t(g)]);
        objectCollector(nullptr, topLevel.at(place), topRecord, place, settings, true);
        visits += Int32(walkStep) - start.step;
        bool inPlace = Int32(walkStep) == next.step && recordCount == next.records && instanceCount == 0 && particleRecords.empty() &&
                       hairRecords.GetCount() == 0 && !walkSawMoGraph;
        for (Int32 g = 0; g < MESH_GROUP_COUNT && inPlace; ++g)
            inPlace = Int32(groupFill[g]) == next.fills[size_t(g)];
        if (!inPlace)
        {
            // Records walked again went elsewhere: the whole walk builds every record again, as
            // some were written over already.
            resetWalkState();
            keepRecords = false;
            return false;
        }
    }
    walkStep = walkSteps.size();
    recordCount = end.records;
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
        groupFill[g] = groupRecords[g].size();
    walkedStamp = newest;
    lastWalkVisits = visits;
    return true;
}

Int32 SendThread::checkObjectsNEW(BaseDocument* doc, Int32 full, Int32 blur)
{
    ExportState* live = exportState();
    if (busy.load() || live == nullptr || !live->interfaceReady.load() || doc == nullptr || renderBreak.load())
        return 0;
    if (!beginPass())
        return 0;
    motionBlur = blur;
    {
        std::lock_guard<std::mutex> guard(requestMutex);
        if (doc != document)
            passCounter = 0;
        document = doc;
    }
    generateTimer.resetTimer();
    checkTimer.startTime(true);
    userMsg(String("Check started"));
    matchByPath = 0;
    Int32 result = 0;
    particlesChanged = 0;
    updatedMeshCount = 0;
    hairRecords.FreeArray();
    particleRecords.clear();
    if (mgManager != nullptr)
        mgManager->reset();
    // Each group's records are written over the last walk's in place, in walk order.
    previousInstanceCount = instanceCount;
    instanceCount = recordCount = instancesMoved = instancesChanged = 0;
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        groupState[g] = 0;
        linkers[g].setDocument(doc);
        groupFill[g] = 0;
        bindings[g].moved = false;
        bindings[g].rebuilt.clear();
        linkers[g].resetRemoveList();
        groupNeedsLayer[g] = 0;
    }
    const bool firstPass = !finalRenderRunning() && passCounter == 0;
    if (motionBlur || live->analyzerInUse || firstPass)
        matchByPath = 1;

    const UInt64 settings = settingsKey(doc, matchByPath != 0);
    keepRecords = passCounter > 0 && !matchByPath && !finalRenderRunning() && settings == lastSettingsKey;
    lastSettingsKey = settings;
    walkStep = 0;
    collectTimer.startTime(true);
    if (!keepRecords || !walkChanged(doc, settings))
        wholeWalk(doc, settings);
    if (particleManager != nullptr)
    {
        const Int32 firstFill = particleManager->getCount() != 0 && passCounter == 0 ? 1 : 0;
        for (HierarchyData& rec : particleRecords)
            if (rec.particleMode != 0)
                particleManager->addParticleObje(rec, passCounter, firstFill);
    }
    if (mgManager != nullptr)
    {
        mgManager->generateColors(inColProf.load());
        cloneTotal = mgManager->cloneTotal;
    }
    finishGroupLists();
    collectTimer.endTime();
    if (renderBreak.load())
    {
        for (GroupBinding& binding : bindings)
            binding.valid = false;
        endPass();
        return 0;
    }
    const Int32 previousInstances = previousInstanceCount;

    bool stable[MESH_GROUP_COUNT] = {};
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
        stable[g] = isStable(g);
    LinkIndex index[MESH_GROUP_COUNT];
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        if (stable[g])
            continue;
        linkers[g].prepareForWalk();
        index[g].build(linkers[g], firstPass);
    }
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
        if (!stable[g] && groupRecords[g].GetCount() > 0)
            linkGroup(g, index);
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
        if (!stable[g])
            linkers[g].removeEmpty(passCounter);
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
    {
        const Int32 changedHere = stable[g] ? checkStableGroup(g) : linkers[g].checkUpdates(finalRenderRunning() ? 1 : 0, cloneTotal);
        if (changedHere)
            result |= UPDATEFLAG_GEOMETRY;
        rememberBindings(g, stable[g]);
    }

    if (instanceCollector != nullptr && instanceCollector->findAndCheckBaseObjects(document, instanceRecords, full))
    {
        instancesChanged = 1;
        result |= UPDATEFLAG_INSTANCES;
    }
    else if (result != 0)
    {
        Zizuza::ApiNode* main = mainGroupOf(live->renderTarget);
        if (main != nullptr && hasNullMeshNode(main->connectedNodeIx(MAIN_GROUP_INSTANCES)))
            instancesChanged = 1;
    }
    if (firstPass)
        for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
            linkers[g].resetUpdates();
    if (full || instancesMoved || instanceCount != previousInstances)
    {
        result |= instancesMoved ? UPDATEFLAG_INSTANCES_AGAIN : UPDATEFLAG_INSTANCES;
        instancesChanged = 1;
        instancesMoved = 1;
    }
    if (particleManager != nullptr && particleManager->checkUpdate(document, passCounter))
    {
        particlesChanged = 1;
        result |= UPDATEFLAG_PARTICLES;
    }
    endPass();
    checkTimer.endTime();
    userMsg(String("Collect time:") + String::FloatToString(collectTimer.getTimer()) + String(" ms.  Check time:") +
            String::FloatToString(checkTimer.getTimer()) + String(" ms.  chk:") + String::IntToString(live->updateCount) +
            String("  instUpd:") + String::IntToString(instancesChanged) + String("  cnt:") + String::IntToString(recordCount));
    ++passCounter;
    return result;
}

bool SendThread::isStable(Int32 g) const
{
    const GroupBinding& binding = bindings[g];
    const ObjectLinker& table = linkers[g];
    return keepRecords && cloneTotal == 0 && binding.valid && !binding.moved && binding.records == groupRecords[g].data() &&
           binding.slotLinks.size() == size_t(groupRecords[g].GetCount()) && binding.links == table.links.data() &&
           binding.linkCount == table.links.size() && table.removed.empty();
}

Int32 SendThread::checkStableGroup(Int32 g)
{
    ObjectLinker& table = linkers[g];
    GroupBinding& binding = bindings[g];
    // Only the links the last compare found changed carry marks; a kept record's link would
    // compare equal now, so its marks go as that compare would take them.
    for (Int32 at : table.changed)
        if (at >= 0 && at < table.GetCount() && table[at].record != nullptr)
            table[at].sawNoChange(table[at].record->object);
    table.changed.clear();
    // The kept records ask for the layers they asked for (only a merged group mesh reads this).
    groupNeedsLayer[g] = binding.needsLayer;
    for (Int32 k : binding.rebuilt)
    {
        HierarchyData& r = groupRecords[g][k];
        const Int32 at = binding.slotLinks[size_t(k)];
        if (at < 0)
            continue;
        ObjectLink& link = table[at];
        if (r.needsObjectLayer)
            groupNeedsLayer[g] = 1;
        const bool hairKind = r.object->IsInstanceOf(Ohair) || r.object->IsInstanceOf(Oline);
        if (hairKind && link.dirtySum != r.dataDirty)
            for (HierarchyData& hair : hairRecords)
                if (hair.object == r.object)
                    hair.changed = 1;
        link.record = &r;
        link.recordUnchanged = false;
        link.passStamp = passCounter;
        if (link.checkUpdate(cloneTotal, r.object) != 0)
            table.changed.push_back(at);
    }
    return table.changed.empty() ? 0 : 1;
}

void SendThread::rememberBindings(Int32 g, bool stable)
{
    GroupBinding& binding = bindings[g];
    const ObjectLinker& table = linkers[g];
    const RecordList& list = groupRecords[g];
    binding.records = list.data();
    binding.links = table.links.data();
    binding.linkCount = table.links.size();
    binding.needsLayer = groupNeedsLayer[g];
    binding.valid = true;
    if (stable)
        return;
    binding.slotLinks.assign(size_t(list.GetCount()), -1);
    for (Int32 i = 0; i < table.GetCount(); ++i)
    {
        const HierarchyData* r = table.links[size_t(i)].record;
        if (r == nullptr || r < list.data() || r >= list.data() + list.size())
        {
            binding.valid = false;
            continue;
        }
        binding.slotLinks[size_t(r - list.data())] = i;
    }
}

void SendThread::LinkIndex::build(const ObjectLinker& table, bool withPaths)
{
    table_ = &table;
    inOrder_ = 0;
    mapped_ = false;
    byObject.clear();
    byPath.clear();
    // The first link of a path wins, as a scan from the start would find it.
    if (withPaths)
        for (Int32 i = table.GetCount() - 1; i >= 0; --i)
            byPath[table.links[size_t(i)].ipPath.GetStdString()] = i;
}

void SendThread::LinkIndex::mapObjects()
{
    mapped_ = true;
    if (table_ == nullptr)
        return;
    byObject.reserve(size_t(table_->GetCount()));
    for (Int32 i = 0; i < table_->GetCount(); ++i)
        if (const BaseObject* op = table_->links[size_t(i)].resolvedObject)
        {
            Slots& slots = byObject[op];
            slots.links.push_back(i);
            if (i < inOrder_)
                ++slots.next;
        }
}

Int32 SendThread::LinkIndex::take(const BaseObject* op)
{
    if (!mapped_)
    {
        if (op != nullptr && table_ != nullptr && inOrder_ < table_->GetCount() && table_->links[size_t(inOrder_)].resolvedObject == op)
            return inOrder_++;
        mapObjects();
    }
    const auto it = op != nullptr ? byObject.find(op) : byObject.end();
    if (it == byObject.end() || it->second.links.empty())
        return -1;
    Slots& slots = it->second;
    const Int32 found = slots.links[slots.next % slots.links.size()];
    ++slots.next;
    return found;
}

void SendThread::linkGroup(Int32 g, LinkIndex (&index)[MESH_GROUP_COUNT])
{
    ObjectLinker& table = linkers[g];
    const bool firstPass = !finalRenderRunning() && passCounter == 0;
    const std::vector<Int32> firstPassLinks = firstPass ? bindFirstPass(table, groupRecords[g], index[g].byPath) : std::vector<Int32>();
    // Links are made in one go for a new scene: sized once, the table holds no growth slack.
    if (table.links.capacity() < size_t(groupRecords[g].GetCount()))
        table.links.reserve(size_t(groupRecords[g].GetCount()));
    for (Int32 k = 0; k < groupRecords[g].GetCount(); ++k)
    {
        HierarchyData& r = groupRecords[g][k];
        if (!isLinkedKind(r.object))
            continue;
        if (r.needsObjectLayer)
            groupNeedsLayer[g] = 1;
        Int32 found = -1;
        if (firstPass)
            found = firstPassLinks[size_t(k)];
        else
        {
            found = index[g].take(r.object);
            if (found < 0 && r.reachedFrom != nullptr)
                found = index[g].take(r.reachedFrom);
        }
        ObjectLink* link = found >= 0 ? &table[found] : nullptr;
        if (link == nullptr)
        {
            // Moved in from another group: the old link leaves with its nodes, a fresh one
            // without nodes takes over its host link here.
            for (Int32 h = 0; h < MESH_GROUP_COUNT && link == nullptr; ++h)
            {
                const Int32 from = h == g ? -1 : index[h].take(r.reachedFrom != nullptr ? r.reachedFrom : r.object);
                if (from < 0)
                    continue;
                ObjectLink& old = linkers[h][from];
                ObjectLink leaving = old;
                leaving.releaseHostLink();
                linkers[h].removed.push_back(leaving);
                ObjectLink fresh = old;
                fresh.ipPath = r.path;
                fresh.mesh = fresh.scatter = fresh.layerMap = nullptr;
                fresh.nodes.clear();
                fresh.updated = 0;
                linkers[h].detach(from);
                index[h].build(linkers[h], firstPass);
                table.links.push_back(fresh);
                link = &table.links.back();
                groupState[g] = 1;
            }
        }
        if (link == nullptr)
        {
            link = table.addLink(2, r.reachedFrom, r.object, nullptr, r.matrix, 0, k);
            link->ipPath = r.path;
            link->updated = 1;
            groupState[g] = 1;
        }
        else if (firstPass && link->hostLink != nullptr)
        {
            link->hostLink->SetLink(r.reachedFrom != nullptr ? r.reachedFrom : r.object);
            link->object = r.object;
        }
        // A kept record is never hair's: a hair object's walk step makes more than its record.
        const bool hairKind = r.keptFromLastWalk == 0 && (r.object->IsInstanceOf(Ohair) || r.object->IsInstanceOf(Oline));
        if (hairKind && link->dirtySum != r.dataDirty)
            for (HierarchyData& hair : hairRecords)
                if (hair.object == r.object)
                    hair.changed = 1;
        // The link compared this very record in the last pass, and nothing it is made of changed.
        link->recordUnchanged = found >= 0 && r.keptFromLastWalk != 0 && !firstPass && link->passStamp == passCounter - 1 && link->object == r.object;
        link->record = &r;
        link->passStamp = passCounter;
    }
}

void SendThread::removeLinkedNodes()
{
    bool any = false;
    for (const ObjectLinker& linker : linkers)
        any = any || !linker.removed.empty();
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
            if (sharedMeshes.release(link.mesh) && (instanceCollector == nullptr || !instanceCollector->usesMesh(link.mesh)))
                deleteNode(meshSet, link.mesh);
            deleteNode(mapSet, link.layerMap);
            link.scatter = link.mesh = link.layerMap = nullptr;
        }
}

bool SendThread::generateCollectedGroup(Int32 g, Zizuza::ApiNode* mainGroup)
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
                    map->evaluate();
                    for (Int32 k = 0; k < groupRecords[g].GetCount(); ++k)
                        if (groupRecords[g][k].needsObjectLayer)
                            if (Zizuza::ApiNode* layer = map->createInternalIx(unsigned(k + 1), NT_OBJECTLAYER, true, true))
                                setLayerPins(layer, groupRecords[g][k]);
                    input = map;
                }
        }
    }
    return connectInput(mainGroup, unsigned(g + 1), input) || input != nullptr;
}

bool SendThread::sendTransform(ObjectLink& link, HierarchyData& rec, bool marked, Int32 motion, Int32 update, Int32 vertexMotion)
{
    Zizuza::ApiNode* scatter = link.scatter;
    if (!motion || rec.motionBlurType == 0)
    {
        if (!marked)
            return false;
        Matrix64 m = rec.matrix;
        Zizuza::Matrix<float> transform;
        matrixToZizuza(m, Vector64(1, 1, -1), &transform, float(sceneScale));
        scatter->set(A_TRANSFORMS, &transform, 1, true);
        link.sentMatrix = m;
        return true;
    }
    MotionProcessor& processor = exportState()->motionProcessor;
    MotionHolder* holder = rec.matchByPath ? processor.findMotionData(&rec, 0) : processor.findMotionDataByGUIDs(&rec);
    const String name = rec.object->GetName();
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
        const Float32 step = 1.0f / std::max(processor.samplesPerFrame, 1e-3f);
        for (Float32 t = firstFrame; t <= lastFrame + 0.0001f; t += step)
        {
            Matrix64 sample;
            if (!holder->getMatrix(t, sample))
            {
                info(LOGTYPE_MOTION, String("cannot get matrix on time:") + String::FloatToString(t) + String(" for ") + name);
                continue;
            }
            sampling.times.push_back(Float32(t / framesPerSecond));
            transforms.push_back(engineMatrix(sample));
        }
    }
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

bool SendThread::buildMesh(ObjectLink& link, HierarchyData& rec, Int32 vertexMotion)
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
            digest ^= std::hash<Int32>()(rec.subdivisionLevel) * 31 + std::hash<Float>()(rec.subdivisionLevel != 0 ? rec.subdivisionSharpness : 0.0);
            mesh = sharedMeshes.take(digest, [&](Zizuza::ApiNode* candidate) {
                if (candidate->getInt(A_SUBD_LEVEL) != rec.subdivisionLevel)
                    return false;
                if (rec.subdivisionLevel != 0 && candidate->getFloat(A_SUBD_SHARPNESS) != float(rec.subdivisionSharpness))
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
    if (mesh == nullptr)
    {
        destroyIfValid(link.scatter);
        destroyIfValid(link.layerMap);
        return true;
    }
    // The geometry the mesh was built from: a later data edit that leaves it as it is (a new
    // name, say) keeps the mesh.
    link.checksum = collector.calcCheckSum(&rec);
    link.triangleCount = Int32(collector.triangleCount());
    if (!fresh)
        return previous != mesh;
    if (rec.subdivisionLevel != 0)
    {
        mesh->set(A_SUBD_LEVEL, rec.subdivisionLevel, true);
        mesh->set(A_SUBD_SHARPNESS, float(rec.subdivisionSharpness), true);
        mesh->set(A_SUBD_CORNER_SHARPNESS, float(rec.subdivisionSharpness), true);
    }
    collector.sendSingleMeshData();
    if (shareable)
        sharedMeshes.add(digest, link.mesh);
    if (rec.mgHelper != nullptr)
        collector.assignUVWSet(cloneTotal, rec.cloneIndex);
    ++updatedMeshCount;
    return true;
}

bool SendThread::keepObjectLayer(ObjectLink& link, const HierarchyData& rec)
{
    bool changed = false;
    if (!rec.needsObjectLayer && link.layerMap != nullptr)
    {
        destroyIfValid(link.layerMap);
        changed = true;
    }
    else if (rec.needsObjectLayer && link.layerMap == nullptr)
    {
        link.layerMap = createRootNode(NT_OBJECTLAYER_MAP);
        changed = link.layerMap != nullptr;
    }
    if (link.layerMap == nullptr)
        return connectPin(link.scatter, P_GEOMETRY, link.mesh) || changed;
    if (connectPin(link.layerMap, P_GEOMETRY, link.mesh))
    {
        link.layerMap->evaluate();
        changed = true;
    }
    Zizuza::ApiNode* layer = link.layerMap->connectedNodeIx(1);
    if (layer == nullptr)
    {
        layer = link.layerMap->createInternalIx(1, NT_OBJECTLAYER, true, true);
        if (layer != nullptr)
            layer->setName("objlayer");
        changed = true;
    }
    if (layer != nullptr && setLayerPins(layer, rec))
        changed = true;
    return connectPin(link.scatter, P_GEOMETRY, link.layerMap) || changed;
}

namespace {

bool isPlacedKind(const HierarchyData* rec)
{
    return rec != nullptr && rec->object != nullptr && (rec->object->IsInstanceOf(Opolygon) || rec->object->IsInstanceOf(Ohair));
}

} // namespace

bool SendThread::onlyPlacementsChanged(Int32 g, Zizuza::ApiNode* group, Int32 motion) const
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
        if (link.batched != 0 ? !placedTogether(link, *rec, motion) : link.scatter == nullptr || placedTogether(link, *rec, motion))
            return false;
    }
    return true;
}

bool SendThread::rewriteSharedTransform(Int32 g, ObjectLink& link, const HierarchyData& rec)
{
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
    link.sentMatrix = rec.matrix;
    return true;
}

bool SendThread::placeChangedLinks(Int32 g, Int32 motion, Int32 update)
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
    generatedCount += placedGroups[g].generated;
    return changed;
}

bool SendThread::generateGroupPerObject(Int32 g, Zizuza::ApiNode* mainGroup, Int32 motion, Int32 update)
{
    bool changed = false;
    ObjectLinker& table = linkers[g];
    Zizuza::ApiNode* group = mainGroup->connectedNodeIx(unsigned(g + 1));
    if (group != nullptr && group->type() != NT_GEO_GROUP)
        group = nullptr;
    if (table.GetCount() > 0 && onlyPlacementsChanged(g, group, motion))
        return placeChangedLinks(g, motion, update);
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
        std::vector<char> meshChanged(table.links.size(), 0);
        std::unordered_map<const Zizuza::ApiNode*, size_t> sharers;
        for (size_t i = 0; i < table.links.size(); ++i)
        {
            ObjectLink& link = table.links[i];
            HierarchyData* rec = link.record;
            if (rec == nullptr || rec->object == nullptr || !(rec->object->IsInstanceOf(Opolygon) || rec->object->IsInstanceOf(Ohair)))
                continue;
            const KeptNode before = link.mesh;
            changed = generateLinkedMesh(link, *rec, motion, update) || changed;
            meshChanged[i] = link.mesh != before;
            everyMesh = everyMesh && link.mesh != nullptr;
            ++generatedCount;
            if (placedTogether(link, *rec, motion))
                ++sharers[link.mesh.get()];
        }
        // Then the placements: the plain objects of a mesh that several of them use are the
        // transforms of one scatter node, at the place of the first of them; every other
        // object has a scatter node (and an object layer) of its own.
        std::vector<Zizuza::ApiNode*> scatters;
        scatters.reserve(table.links.size());
        std::vector<SharedPlacement> together;
        std::unordered_map<const Zizuza::ApiNode*, size_t> placementOf;
        std::vector<KeptNode> leaving;
        for (size_t i = 0; i < table.links.size(); ++i)
        {
            ObjectLink& link = table.links[i];
            HierarchyData* rec = link.record;
            if (rec == nullptr || rec->object == nullptr || !(rec->object->IsInstanceOf(Opolygon) || rec->object->IsInstanceOf(Ohair)))
                continue;
            if (link.mesh == nullptr)
            {
                link.batched = 0;
                continue;
            }
            const auto shared = sharers.find(link.mesh.get());
            if (!placedTogether(link, *rec, motion) || shared == sharers.end() || shared->second < 2)
            {
                changed = placeLinkedObject(link, *rec, motion, update) || changed;
                scatters.push_back(link.scatter);
                continue;
            }
            auto at = placementOf.find(link.mesh.get());
            if (at == placementOf.end() || together[at->second].links.size() >= std::max<size_t>(sharedScatterTransforms, 1))
            {
                const Int32 chunk = at == placementOf.end() ? 0 : together[at->second].chunk + 1;
                together.push_back(SharedPlacement {link.mesh, chunk, scatters.size(), {}, false});
                together.back().links.reserve(std::min(shared->second, std::max<size_t>(sharedScatterTransforms, 1)));
                scatters.push_back(nullptr);
                at = placementOf.insert_or_assign(link.mesh.get(), together.size() - 1).first;
            }
            SharedPlacement& placement = together[at->second];
            // An object that joins, got another mesh or chunk or moved changes its chunk's
            // transforms.
            if (link.batched != placement.chunk + 1 || meshChanged[i] || link.matrixChanged)
            {
                link.sentMatrix = rec->matrix;
                placement.changed = true;
            }
            if (link.scatter != nullptr)
                leaving.push_back(link.scatter);
            if (link.layerMap != nullptr)
                leaving.push_back(link.layerMap);
            link.scatter = link.layerMap = nullptr;
            link.batched = placement.chunk + 1;
            link.batchSlot = Int32(placement.links.size());
            placement.links.push_back(&link);
        }
        changed = placeTogether(g, together, scatters) || changed;
        if (!leaving.empty())
        {
            // Objects that joined a shared placement leave their own nodes: one look at the
            // graph for all of them.
            Zizuza::ApiNodeArray scatterNodes, maps;
            if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
            {
                root->findNodes(NT_GEO_SCATTER, scatterNodes, false);
                root->findNodes(NT_OBJECTLAYER_MAP, maps, false);
            }
            NodeSnapshot scatterSet = snapshotOf(scatterNodes), mapSet = snapshotOf(maps);
            for (const KeptNode& node : leaving)
            {
                deleteNode(scatterSet, node);
                deleteNode(mapSet, node);
            }
            changed = true;
        }
        changed = fillGeometryGroup(group, scatters, groupNodeInputs) || changed;
    }
    else
    {
        std::vector<Zizuza::ApiNode*> none;
        changed = placeTogether(g, {}, none) || changed;
    }
    if (group != nullptr && connectInput(mainGroup, unsigned(g + 1), group))
        changed = true;
    if (group != nullptr && everyMesh && !finalRenderRunning())
        placedGroups[g] = PlacedGroup {true, table.links.size(), generatedCount - generatedBefore, group};
    return changed;
}

bool SendThread::placedTogether(const ObjectLink& link, const HierarchyData& rec, Int32 motion) const
{
    return link.mesh != nullptr && rec.object->IsInstanceOf(Opolygon) && !rec.needsObjectLayer && (!motion || rec.motionBlurType == 0) &&
           sharedMeshes.usersOf(link.mesh.get()) >= 2;
}

bool SendThread::placeTogether(Int32 g, const std::vector<SharedPlacement>& together, std::vector<Zizuza::ApiNode*>& scatters)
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
                Matrix64 m = placement.links[k]->sentMatrix;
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

Zizuza::ApiNode* SendThread::placementOf(const ObjectLink& link) const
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

bool SendThread::generateLinkedMesh(ObjectLink& link, HierarchyData& rec, Int32 motion, Int32 update)
{
    bool rebuild = link.updated != 0;
    if (link.needChecksum && !finalRenderRunning())
    {
        MeshCollector sums;
        rec.checksum = sums.calcCheckSum(&rec);
        if ((rec.checksum - link.checksum).GetSquaredLength() <= 1e-6 && link.mesh != nullptr)
            rebuild = false;
        link.checksum = rec.checksum;
    }
    if (link.mesh != nullptr && !rebuild)
        return false;
    return buildMesh(link, rec, vertexMotionOf(rec, motion, update));
}

Int32 SendThread::vertexMotionOf(const HierarchyData& rec, Int32 motion, Int32 update) const
{
    Int32 vertexMotion = motion && rec.motionBlurType == 2 ? 1 : 0;
    if (update && !(rvlPrefs != nullptr && rvlPrefs->vertexMotionBlur))
        vertexMotion = 0;
    return vertexMotion;
}

bool SendThread::placeLinkedObject(ObjectLink& link, HierarchyData& rec, Int32 motion, Int32 update)
{
    bool changed = false;
    // An object that leaves a shared placement gets its own transform again.
    bool marked = link.matrixChanged != 0 || link.batched != 0;
    link.batched = 0;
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

bool SendThread::generateHair(Zizuza::ApiNode* mainGroup, Int32 motion, Int32 update)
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
        const Int32 pins = hair->getInt(A_PIN_COUNT);
        for (Int32 i = 0; i < pins; ++i)
            if (Zizuza::ApiNode* node = hair->connectedNodeIx(unsigned(i)))
                node->destroy();
        hair->destroy();
        hairMngr->reset();
        return true;
    }
    Zizuza::ApiNode* hair = hairMngr->generateHairs(document, mainGroup, MAIN_GROUP_HAIR, sceneScale, finalRenderRunning() ? 1 : 0, 0,
                                                    hairRecords, motion != 0);
    if (hair != nullptr)
    {
        hair->setName("Hair Group");
        connectInput(mainGroup, MAIN_GROUP_HAIR, hair);
    }
    return true;
}

Bool SendThread::GenerateObjectsNEW(BaseDocument* doc, Int32 perObject, Int32 motion, Int32 update)
{
    ExportState* live = exportState();
    {
        std::lock_guard<std::mutex> guard(requestMutex);
        document = documentCopy = doc;
    }
    if (busy.load() || live == nullptr || doc == nullptr)
        return false;
    generateTimer.startTime(true);
    userMsg(String("Generate mesh data...."));
    framesPerSecond = Float(std::max(doc->GetFps(), Int32(1)));
    currentFrame = Float(doc->GetTime().GetFrame(doc->GetFps()));
    if (motion)
        live->motionProcessor.calcFrameRangeForObjects(doc, currentFrame, live->shutterOffset, live->shutterAlignment, firstFrame, lastFrame);
    else
        firstFrame = lastFrame = Float32(currentFrame);
    Zizuza::ApiNode* main = mainGroupOf(live->renderTarget);
    if (main == nullptr || !beginPass())
        return false;
    bool changed = false;
    sharedMeshes.beginPass();
    removeLinkedNodes();
    generatedCount = 0;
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
        instancesRebuilt = instanceCollector->generateBaseMeshes(document, MAIN_GROUP_INSTANCES, objectLinker, instanceRecords, records, motion,
                                                                 update) != 0 ||
                           instancesMoved;
        instanceCollector->generateInstances(document, main, MAIN_GROUP_INSTANCES, objectLinker, instanceRecords, motion);
        instanceCollector->finishAndSend(main, instanceRecords, motion);
    }
    if (particlesChanged && particleManager != nullptr)
        particleManager->updateManager(document, main, MAIN_GROUP_PARTICLES, motion, passCounter - 1);
    changed = generateHair(main, motion, update) || changed;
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
