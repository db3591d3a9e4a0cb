// The check's walk of the document into records: what each object is made of, kept from the
// last walk where nothing it is made of changed, and walked again only where the host's change
// order shows a change.
#include "ObjectPass.h"

#include <cstring>

#include "ExportIds.h"
#include "TFDFluidContainer.h"
#include "XPEmitterObject.h"
#include "mghelper.h"
#include "core/HostParameters.h"
#include "core/MyPrefs.h"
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

} // namespace

void ObjectPass::storeRecord(const HierarchyData& rec)
{
    ++recordCount;
    const Int32 g = std::clamp(Int32(rec.group), Int32(0), Int32(MESH_GROUP_COUNT - 1));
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
        if (std::memcmp(&slot.matrix, &rec.matrix, sizeof(Matrix64)) != 0)
            recordWrittenOver(g, fill);
        slot = rec;
    }
    else
    {
        binding.moved = true;
        list.push_back(rec);
    }
    ++fill;
}

void ObjectPass::recordWrittenOver(Int32 g, size_t place)
{
    // The link that compared the record in that place keeps the matrix it saw there.
    const std::vector<Int32>& slotLinks = bindings[g].slotLinks;
    const Int32 at = place < slotLinks.size() ? slotLinks[place] : -1;
    if (at >= 0 && at < linkers[g].GetCount())
        linkers[g][at].keepSeenMatrix(groupRecords[g][Int(place)].matrix);
}

void ObjectPass::finishGroupLists()
{
    for (Int32 g = 0; g < MESH_GROUP_COUNT; ++g)
    {
        RecordList& list = groupRecords[g];
        if (groupFill[g] != list.size())
            bindings[g].moved = true;
        for (size_t place = groupFill[g]; place < list.size(); ++place)
            recordWrittenOver(g, place);
        list.erase(list.begin() + std::ptrdiff_t(groupFill[g]), list.end());
        // A list that grew by steps (a new scene) gives its slack back once.
        if (list.capacity() > list.size() + list.size() / 4 + 64)
            list.shrink_to_fit();
    }
    instanceRecords.erase(instanceRecords.begin() + std::ptrdiff_t(instanceCount), instanceRecords.end());
}

UInt64 ObjectPass::settingsKey(BaseDocument* doc, bool byPath) const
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

bool ObjectPass::keepLastRecord(size_t step, const BaseObject* op, UInt64 key)
{
    if (step >= walkSteps.size())
        return false;
    const WalkStep& last = walkSteps[step];
    const Int32 group = last.group();
    if (last.object() != op || !last.sameKey(key) || group == kNotKept)
        return false;
    if (group == kNoRecord)
        return true;
    RecordList& list = groupRecords[group];
    size_t& fill = groupFill[group];
    // The walk before this object may have put other records in its place.
    if (fill >= list.size() || list[Int(fill)].object != op || list[Int(fill)].reachedFrom != nullptr)
        return false;
    list[Int(fill)].keptFromLastWalk = 1;
    ++fill;
    ++recordCount;
    return true;
}

void ObjectPass::noteStep(size_t step, const BaseObject* op, UInt64 key, Int32 group)
{
    if (step >= walkSteps.size())
        walkSteps.resize(step + 1);
    walkSteps[step] = WalkStep(op, key, group);
}

void ObjectPass::objectCollector(BaseObject* cacheParent, BaseObject* op, const HierarchyData& parentRecord, Int32 index, UInt64 chainKey,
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
    const Int32 recordsBefore = recordCount;
    const Int32 instancesBefore = instanceCount;
    const size_t particlesBefore = particleRecords.size();
    const Int hairBefore = hairRecords.GetCount();
    lastStoredGroup = kNoRecord;
    fillRecord(rec, cacheParent, op, index, topLevel);
    const HierarchyData down = recordByKind(op, rec, notExported);

    const Int32 type = op->GetType();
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

void ObjectPass::fillRecord(HierarchyData& rec, BaseObject* cacheParent, BaseObject* op, Int32 index, bool topLevel)
{
    if (topLevel)
    {
        rec.matrix = op->GetMg();
        setHDATAVisibility(documents_.document, op, rec);
    }
    rec.keptFromLastWalk = 0;
    rec.reachedFrom = cacheParent;
    rec.object = op;
    rec.matrix = op->GetMg();
    rec.guidSum = op->GetGUID() + (cacheParent != nullptr ? cacheParent->GetGUID() : 0);
    const EditCounts own = ownEdits(*op, rec.textureTag);
    if (matchByPath)
    {
        rec.path.appendIndex(index);
        const Int32 type = op->GetType();
        if (type == 1001414 || type == Oparticle || type == 1028886)
            rec.matchByPath = 0;
        // The final render's analysis decides which objects are movable, as in the export.
        if (exportState() != nullptr && exportState()->analyzerInUse)
            rec.group = exportState()->sceneAnalyzer.getMeshNo(rec.path);
    }
    setHDATAVisibility(documents_.document, op, rec);
    addEdits(rec, own, cacheParent != nullptr);
    if (rec.mgHelper != nullptr)
        findCloneIndex(&rec);
}

ObjectPass::EditCounts ObjectPass::ownEdits(const BaseObject& op, TextureTag* inheritedTextureTag)
{
    EditCounts own;
    own.data = 2 * Int32(op.GetHDirty(HDIRTYFLAGS_OBJECT)) + Int32(op.GetHDirty(HDIRTYFLAGS_TAG)) + Int32(op.GetDirty(DIRTYFLAGS_CACHE));
    own.shader = Int32(op.GetHDirty(HDIRTYFLAGS_SHADER));
    own.tag = Int32(op.GetHDirty(HDIRTYFLAGS_TAG));
    own.matrix = Int32(op.GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX));
    // The inherited texture tag's own edits; its holder's moves are the matrix's business, and
    // counting them here would rebuild a mesh that only moved.
    if (inheritedTextureTag != nullptr)
        own.tag += Int32(inheritedTextureTag->GetHDirty(HDIRTYFLAGS(HDIRTYFLAGS_ALL & ~HDIRTYFLAGS_OBJECT_MATRIX)));
    return own;
}

void ObjectPass::addEdits(HierarchyData& rec, const EditCounts& own, bool inCache)
{
    // An object of a cache adds the edits of what made it.
    rec.matrixDirty = own.matrix;
    rec.dataDirty = own.data + (inCache ? rec.dataDirty : 0);
    rec.shaderDirty = own.shader + (inCache ? rec.shaderDirty : 0);
    rec.tagDirty = own.tag + (inCache ? rec.tagDirty : 0);
}

HierarchyData ObjectPass::recordByKind(BaseObject* op, HierarchyData& rec, bool notExported)
{
    const Int32 type = op->GetType();
    if (type < 10000)
        return recordBuiltInKind(op, rec, notExported);
    if (isMoGraphGenerator(type))
    {
        walkSawMoGraph = true;
        if (notExported && mgManager != nullptr)
            mgManager->addGenerator(&rec);
        return rec;
    }
    if (type == Ohair)
    {
        HierarchyData down = rec;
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
        return down;
    }
    if (type == ID_INSTANCER_OBJECT)
        rec.particleMode = 1;
    else if (type == ID_FOG_VOLUME)
        rec.particleMode = 2;
    if ((type == ID_INSTANCER_OBJECT || type == ID_FOG_VOLUME || isParticleSource(type)) && rec.renderVisible && op->GetDeformMode())
        particleRecords.push_back(rec);
    return rec;
}

HierarchyData ObjectPass::recordBuiltInKind(BaseObject* op, HierarchyData& rec, bool notExported)
{
    // An object with a deform cache is shown by that cache: its own record would add its
    // undeformed geometry a second time.
    if (notExported || op->GetDeformCache() != nullptr)
        return rec;
    const Int32 type = op->GetType();
    if ((type == Opolygon || type == Oinstance) && rec.renderVisible && op->GetDeformMode())
    {
        // The children of a stored record do not add its data edits again; a particle's take
        // the record as it came.
        HierarchyData down = rec;
        if (rec.cloneIndex != -1 && rec.mgHelper != nullptr)
            rec.cloneIndex += rec.mgHelper->firstClone;
        if (rec.particleMode == 0)
        {
            storeRecord(rec);
            down = rec;
            down.dataDirty = 0;
        }
        return down;
    }
    if (type == Oline && rec.renderAsHair() && rec.renderVisible)
    {
        storeRecord(rec);
        hairRecords.Push(rec);
    }
    else if (type == Oparticle && rec.renderVisible && op->GetDeformMode())
        particleRecords.push_back(rec);
    return rec;
}

void ObjectPass::resetWalkState()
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

void ObjectPass::TopStarts::clear()
{
    heads.clear();
    for (std::vector<Int32>& groupFills : fills)
        groupFills.clear();
}

void ObjectPass::TopStarts::push_back(const TopStart& start)
{
    const size_t place = heads.size();
    heads.push_back({start.step, start.records});
    for (size_t g = 0; g < fills.size(); ++g)
    {
        std::vector<Int32>& groupFills = fills[g];
        if (groupFills.empty() && start.fills[g] == 0)
            continue;
        if (groupFills.empty())
        {
            groupFills.reserve(heads.capacity());
            groupFills.assign(place, 0);
        }
        groupFills.push_back(start.fills[g]);
    }
}

ObjectPass::TopStart ObjectPass::TopStarts::operator[](size_t place) const
{
    TopStart start {heads[place][0], heads[place][1], {}};
    for (size_t g = 0; g < fills.size(); ++g)
        start.fills[g] = fills[g].empty() ? 0 : fills[g][place];
    return start;
}

void ObjectPass::wholeWalk(BaseDocument* doc, UInt64 settings)
{
    walkSawMoGraph = false;
    topLevel.clear();
    topStarts.clear();
    size_t topLevelCount = 0;
    for (const BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        ++topLevelCount;
    // Sized once: a walk's lists grown by doubling kept up to half of them unused. Every
    // top-level object is a step of the walk.
    topStarts.reserve(topLevelCount);
    topLevel.reserve(topLevelCount);
    if (walkSteps.capacity() < topLevelCount)
        walkSteps.reserve(topLevelCount);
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

bool ObjectPass::walkChanged(BaseDocument* doc, UInt64 settings)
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
