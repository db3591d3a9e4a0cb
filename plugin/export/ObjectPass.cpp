// The object pass's state and its check: the links of every mesh group's records, compared
// with them to find what changed.
#include "ObjectPass.h"

#include "ExportIds.h"
#include "InstanceCollector.h"
#include "NodeSnapshot.h"
#include "mghelper.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "export/ExportState.h"

namespace {

// The object kinds that get a link of their group.
bool isLinkedKind(BaseObject* op)
{
    return op != nullptr && (op->IsInstanceOf(Opolygon) || op->IsInstanceOf(Ohair) || op->IsInstanceOf(Oline));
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
std::vector<Int32> bindFirstPass(const ObjectLinker& table, const ObjectPass::RecordList& records,
                                 const ObjectPathIndex& byPath)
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
        const Int32 i = byPath.find(r.path);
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

} // namespace

ObjectPass::ObjectPass()
{
    markAllGroupsChanged();
}

bool ObjectPass::beginPass()
{
    Int32 expected = 0;
    return busy.compare_exchange_strong(expected, 1);
}

void ObjectPass::markAllGroupsChanged()
{
    for (Int32& state : groupState)
        state = 2;
}

void ObjectPass::resetValues()
{
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        groupState[g] = 2;
        groupNodes[g].clear();
        placedGroups[g] = PlacedGroup();
        bindings[g].valid = false;
    }
}

void ObjectPass::resetObjectLinks()
{
    for (ObjectLinker& linker : linkers)
        linker.reset();
    sharedMeshes.clear();
    sharedArrays.clear();
    for (auto& scatters : sharedScatters)
        scatters.clear();
    for (PlacedGroup& placed : placedGroups)
        placed = PlacedGroup();
    for (GroupBinding& binding : bindings)
    {
        binding.valid = false;
        binding.slotLinks.clear();
    }
    walkSteps.clear();
}

BaseObject* ObjectPass::getC4DbyZizuza(Zizuza::ApiNode* meshNode)
{
    // A mesh that several objects share names none of them: a pick then asks the host's view.
    if (sharedMeshes.usersOf(meshNode) >= 2)
        return nullptr;
    for (ObjectLinker& linker : linkers)
        if (BaseObject* op = linker.getC4DbyZizuza(meshNode))
            return op;
    return nullptr;
}

Int32 ObjectPass::getTriCount() const
{
    Int32 total = 0;
    for (const ObjectLinker& linker : linkers)
        total += linker.triangleTotal();
    return total;
}

bool hasNullMeshNode(Zizuza::ApiNode* node)
{
    if (node == nullptr)
        return true;
    switch (node->type())
    {
    case NT_GEO_MESH:
        return false;
    case NT_OBJECTLAYER_MAP:
    case NT_GEO_SCATTER:
        return hasNullMeshNode(node->connectedNode(P_GEOMETRY));
    case NT_GEO_GROUP:
    {
        const Int32 pins = node->getInt(A_PIN_COUNT);
        for (Int32 i = 0; i < pins; ++i)
            if (hasNullMeshNode(node->connectedNodeIx(unsigned(i))))
                return true;
        return false;
    }
    default:
        return false;
    }
}

bool ObjectPass::finalRenderRunning()
{
    return exportState() != nullptr && exportState()->finalRenderActive.load() != 0;
}

Int32 ObjectPass::checkObjectsNEW(BaseDocument* doc, Int32 full, Int32 blur)
{
    ExportState* live = exportState();
    if (busy.load() || live == nullptr || !live->interfaceReady.load() || doc == nullptr || renderBreak.load())
        return 0;
    if (!beginPass())
        return 0;
    const bool firstPass = startCheck(doc, blur);
    if (motionBlur || live->analyzerInUse || firstPass)
        matchByPath = 1;
    collectRecords(doc);
    if (renderBreak.load())
    {
        for (GroupBinding& binding : bindings)
            binding.valid = false;
        endPass();
        return 0;
    }
    const Int32 previousInstances = previousInstanceCount;
    Int32 result = compareGroupLinks(firstPass);
    result |= checkInstances(live, full, result, previousInstances, firstPass);
    if (particleManager != nullptr && particleManager->checkUpdate(documents_.document, passCounter))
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

bool ObjectPass::startCheck(BaseDocument* doc, Int32 blur)
{
    motionBlur = blur;
    {
        std::lock_guard<std::mutex> guard(documents_.mutex);
        if (doc != documents_.document)
            passCounter = 0;
        documents_.document = doc;
    }
    generateTimer.resetTimer();
    checkTimer.startTime(true);
    userMsg(String("Check started"));
    matchByPath = 0;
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
    return !finalRenderRunning() && passCounter == 0;
}

void ObjectPass::collectRecords(BaseDocument* doc)
{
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
}

Int32 ObjectPass::compareGroupLinks(bool firstPass)
{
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
        index[g].places = lastPlaces(g);
    }
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
        if (!stable[g] && groupRecords[g].GetCount() > 0)
            linkGroup(g, index);
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
        if (!stable[g])
            linkers[g].removeEmpty(passCounter);
    Int32 result = 0;
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
    {
        const Int32 changedHere = stable[g] ? checkStableGroup(g) : linkers[g].checkUpdates(finalRenderRunning() ? 1 : 0, cloneTotal);
        if (changedHere)
            result |= UPDATEFLAG_GEOMETRY;
        rememberBindings(g, stable[g]);
    }
    // Only this compare reads which records were built again: a whole walk's list (one a record)
    // gives its storage back, and the few of a later walk take little.
    for (GroupBinding& binding : bindings)
        if (binding.rebuilt.capacity() > kRebuiltKept)
            std::vector<Int32>().swap(binding.rebuilt);
    return result;
}

Int32 ObjectPass::checkInstances(ExportState* live, Int32 full, Int32 groupsChanged, Int32 previousInstances, bool firstPass)
{
    Int32 result = 0;
    if (instanceCollector != nullptr && instanceCollector->findAndCheckBaseObjects(documents_.document, instanceRecords, full))
    {
        instancesChanged = 1;
        result |= UPDATEFLAG_INSTANCES;
    }
    else if (groupsChanged != 0)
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
    return result;
}

bool ObjectPass::isStable(Int32 g) const
{
    const GroupBinding& binding = bindings[g];
    const ObjectLinker& table = linkers[g];
    return keepRecords && cloneTotal == 0 && binding.valid && !binding.moved && binding.records == groupRecords[g].data() &&
           binding.slotLinks.size() == size_t(groupRecords[g].GetCount()) && binding.links == table.links.data() &&
           binding.linkCount == table.links.size() && table.removed.empty();
}

Int32 ObjectPass::checkStableGroup(Int32 g)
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

void ObjectPass::rememberBindings(Int32 g, bool stable)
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

std::vector<Int32> ObjectPass::lastPlaces(Int32 g) const
{
    const std::vector<Int32>& slotLinks = bindings[g].slotLinks;
    std::vector<Int32> places(size_t(linkers[g].GetCount()), -1);
    for (size_t place = 0; place < slotLinks.size(); ++place)
        if (slotLinks[place] >= 0 && size_t(slotLinks[place]) < places.size())
            places[size_t(slotLinks[place])] = Int32(place);
    return places;
}

void ObjectPass::keepSeenAt(ObjectLink& link, Int32 g, Int32 place) const
{
    // Written over with the same matrix, or not at all: the place still holds what the link saw
    // (a place written with another matrix, or dropped, gave it to the link then).
    const RecordList& list = groupRecords[g];
    if (place >= 0 && place < list.GetCount())
        link.keepSeenMatrix(list[place].matrix);
}

void ObjectPass::LinkIndex::build(const ObjectLinker& table, bool withPaths)
{
    table_ = &table;
    inOrder_ = 0;
    mapped_ = false;
    byObject.clear();
    byPath.clear();
    // Each host link resolved wherever its object lies: the walk compares it with the
    // document's objects it meets, so an object of another document never matches.
    objects_.resize(table.links.size());
    for (size_t i = 0; i < objects_.size(); ++i)
    {
        const HeldHostLink& host = table.links[i].hostLink;
        objects_[i] = host != nullptr ? static_cast<const BaseObject*>(host->ForceGetLink()) : nullptr;
    }
    // The first link of a path wins, as a scan from the start would find it.
    if (withPaths)
    {
        byPath.reserve(size_t(table.GetCount()));
        for (Int32 i = 0; i < table.GetCount(); ++i)
            byPath.add(table.links[size_t(i)].ipPath, i);
        byPath.seal();
    }
}

void ObjectPass::LinkIndex::mapObjects()
{
    mapped_ = true;
    if (table_ == nullptr)
        return;
    byObject.reserve(objects_.size());
    for (Int32 i = 0; i < Int32(objects_.size()); ++i)
        if (const BaseObject* op = objects_[size_t(i)])
        {
            Slots& slots = byObject[op];
            slots.links.push_back(i);
            if (i < inOrder_)
                ++slots.next;
        }
}

Int32 ObjectPass::LinkIndex::take(const BaseObject* op)
{
    if (!mapped_)
    {
        if (op != nullptr && size_t(inOrder_) < objects_.size() && objects_[size_t(inOrder_)] == op)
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

void ObjectPass::linkGroup(Int32 g, LinkIndex (&index)[MESH_GROUP_COUNT])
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
        // A link that takes the record of another place than the one it compared keeps the
        // matrix it saw there.
        if (link != nullptr && index[g].placeOf(found) != k)
            keepSeenAt(*link, g, index[g].placeOf(found));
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
                keepSeenAt(old, h, index[h].placeOf(from));
                ObjectLink leaving = old;
                leaving.releaseHostLink();
                linkers[h].removed.push_back(leaving);
                ObjectLink fresh = old;
                fresh.ipPath = r.path;
                fresh.mesh = fresh.scatter = nullptr;
                fresh.setLayerMap(nullptr);
                fresh.updated = 0;
                linkers[h].detach(from);
                if (size_t(from) < index[h].places.size())
                    index[h].places.erase(index[h].places.begin() + from);
                index[h].build(linkers[h], firstPass);
                table.links.push_back(fresh);
                link = &table.links.back();
                groupState[g] = 1;
            }
        }
        if (link == nullptr)
        {
            link = table.addRecordLink(2, r);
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
