/*
 * Turns instance objects into scatter nodes: each distinct linked base gets a group of part
 * meshes, and one scatter over that group carries the world matrices of its instances. The order
 * is fixed: findAndCheckBaseObjects lists the bases and walks their hierarchies,
 * generateBaseMeshes builds the parts, generateInstances gathers the matrices, and finishAndSend,
 * which generate leaves to its caller, connects the scatters. bases and scatterNodes run in
 * parallel by base index, and the frame range and slot set by generateBaseMeshes serve the later
 * steps. Parts are placed relative to their base, so the instance matrix alone decides where they
 * appear.
 */
#include "InstanceCollector.h"

#include <cmath>

#include "ExportIds.h"
#include "core/ApiChecker.h"
#include "core/Logging.h"
#include "core/SpaceConversion.h"
#include "export/ExportState.h"
#include "meshcollector.h"
#include "updatemanager.h"

InstanceCollector* instanceCollector = nullptr;

namespace {

enum : Int32 { TRANSFORM_GROWTH = 10000 };

float determinant(const Zizuza::Matrix<float>& m)
{
    const auto& a = m.m[0];
    const auto& b = m.m[1];
    const auto& c = m.m[2];
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

// A base that cannot be inverted would give instances of infinite or undefined placement.
bool invertible(const Zizuza::Matrix<float>& m)
{
    // A uniform scale s gives s cubed: 0.001 gives 1e-9 and passes, 0.00001 gives 1e-15 and is
    // refused. The isfinite test is there for infinity, which would pass the comparison.
    const float d = determinant(m);
    return std::isfinite(d) && std::fabs(d) > 1e-12f;
}

// Null when the record has no object, the object has no container or its link resolves to nothing;
// callers skip such instances.
BaseObject* linkedBase(const HierarchyData& rec)
{
    if (rec.object == nullptr)
        return nullptr;
    const BaseContainer* data = rec.object->GetDataInstance();
    return data != nullptr ? data->GetObjectLink(INSTANCEOBJECT_LINK, rec.object->GetDocument()) : nullptr;
}

// The record decides the key its motion is stored under: the path or the GUIDs. Needs a live
// export state.
MotionHolder* holderOf(const HierarchyData& rec)
{
    MotionProcessor& processor = exportState()->motionProcessor;
    return rec.matchByPath ? processor.findMotionData(&rec, 0) : processor.findMotionDataByGUIDs(&rec);
}

Float32 samplesPerFrame()
{
    // The floor keeps the step between samples finite; without an export state there is one sample
    // per frame.
    return exportState() != nullptr ? std::max(exportState()->motionProcessor.samplesPerFrame, 1e-3f) : 1.0f;
}

// The mesh a part's scatter node shows, through an object layer map.
Zizuza::ApiNode* partMesh(Zizuza::ApiNode* scatter)
{
    Zizuza::ApiNode* geometry = scatter != nullptr ? scatter->connectedNode(P_GEOMETRY) : nullptr;
    // partGeometry puts a map before the mesh only for parts that need an object layer, so both
    // shapes occur.
    if (geometry != nullptr && geometry->type() == NT_OBJECTLAYER_MAP)
        geometry = geometry->connectedNode(P_GEOMETRY);
    return geometry;
}

} // namespace

std::vector<Float32> stepFrames(Float32 first, Float32 last, Float32 perFrame)
{
    std::vector<Float32> frames;
    const Float32 step = 1.0f / std::max(perFrame, 1e-3f);
    // The tolerance keeps the last frame in when the repeated addition lands slightly above it.
    for (Float32 t = first; t <= last + 0.0001f; t += step)
        frames.push_back(t);
    return frames;
}

// Destroys a node after what hangs below it, since the inputs can only be followed while the node
// exists. Types not named here are destroyed without following their inputs.
void deleteSubApiNodes(Zizuza::ApiNode* node)
{
    if (node == nullptr)
        return;
    switch (node->type())
    {
    case NT_GEO_GROUP:
        for (Int32 i = 0; i < node->getInt(A_PIN_COUNT); ++i)
            deleteSubApiNodes(node->connectedNodeIx(unsigned(i)));
        break;
    case NT_GEO_SCATTER:
    case NT_OBJECTLAYER_MAP:
        deleteSubApiNodes(node->connectedNode(P_GEOMETRY));
        break;
    case NT_GEO_MESH:
        // partGeometry may have taken this mesh from the regular export, which still links it.
        // Only the mesh stays; the scatter, map and group above it still go.
        if (sendThread != nullptr && sendThread->objectPass.linkers[1].findLinkByMesh(node) != nullptr)
            return;
        break;
    default:
        break;
    }
    node->destroy();
}

// Binds the node to its base and group and empties the transform list. With reuse nonzero an
// existing scatter is kept, so its place under the instance group stays as it is.
void ScatterNode::create2(BaseObject* baseObject, Zizuza::ApiNode* group, Int32 reuse)
{
    base = baseObject;
    baseGroup = group;
    count = 0;
    if (!reuse || scatter == nullptr)
        scatter = createRootNode(NT_GEO_SCATTER, "BaseSct");
    if (scatter != nullptr && scatter->connectedNode(P_GEOMETRY) != group)
        scatter->connectTo(P_GEOMETRY, group, true, false);
    transforms.clear();
}

void ScatterNode::appendTransform(const Zizuza::Matrix<float>& m)
{
    // count is the number of matrices in use, while the vector grows in blocks: the first append
    // makes 10000 elements, the 10001st makes 20000. Code that reads transforms.size() must
    // therefore wait until the spare elements are cut off.
    if (count >= Int32(transforms.size()))
        transforms.resize(size_t(count) + TRANSFORM_GROWTH);
    transforms[size_t(count++)] = m;
}

// Appends one matrix without motion blur, else one per time step, all steps of an instance in a
// row. Three instances at five steps give 15 matrices.
void ScatterNode::addInstance(HierarchyData* rec, Int32 motionBlur)
{
    if (rec == nullptr || rec->object == nullptr)
        return;
    const Matrix64 global = rec->object->GetMg();
    const Zizuza::Matrix<float> current = engineMatrix(global);
    if (!motionBlur)
    {
        appendTransform(current);
        return;
    }
    MotionHolder* holder = holderOf(*rec);
    if (holder == nullptr)
    {
        info(LOGTYPE_MOTION, String("Cannot GET INST.MOTION ") + rec->object->GetName() + String(" GUID:") + String::UIntToString(rec->guidSum) +
                                 String(" IP:") + rec->path + String(" useIP:") + String::IntToString(rec->matchByPath));
        // Registers the instance and appends nothing for it in this pass. A partial set of steps
        // would shift the matrices of each instance after it.
        exportState()->motionProcessor.addMoHolder(rec);
        return;
    }
    // The stored states are limited to the blur range and the present pose is saved before the
    // loop reads them back.
    holder->removeNextStates(frameEnd);
    holder->removePreviousStates(frameStart);
    holder->savePoseAndMatrix(currentFrame, global, 0);
    for (Float32 t : stepFrames(frameStart, frameEnd, samplesPerFrame()))
    {
        Matrix64 m;
        // A step without a stored matrix, or an instance with blur type 0, takes the present pose,
        // so the number of matrices per instance stays the same.
        appendTransform(holder->getMatrix(t, m) && rec->motionBlurType() != 0 ? engineMatrix(m) : current);
    }
}

void ScatterNode::attachToGeometryGroup(Zizuza::ApiNode* group, Int32 index, Int32 motionBlur, const Zizuza::ApiTimeSampling& sampling)
{
    if (group == nullptr)
        return;
    // With blur this is instances times steps, not the number of instances; the sampling passed
    // along tells the engine how many steps there are.
    const size_t n = transforms.size();
    if (n > 0 && scatter != nullptr)
    {
        if (motionBlur && sampling.sampleCount > 0)
            scatter->setAnim(A_TRANSFORMS, sampling, sampling.sampleCount, transforms.data(), n, true);
        else
            scatter->set(A_TRANSFORMS, transforms.data(), n, true);
        // Connected only on a difference. Without matrices or a scatter the input is cleared
        // instead, so that a base that lost its instances is no longer shown.
        if (group->connectedNodeIx(unsigned(index)) != scatter)
            group->connectToIx(unsigned(index), scatter, true, false);
    }
    else if (group->connectedNodeIx(unsigned(index)) != nullptr)
        group->connectToIx(unsigned(index), nullptr, true, false);
}

// Takes the part group with everything below it first, then the scatter. Both are checked for
// validity because the pointers can outlive their nodes, and both end as null, so a second call
// does nothing.
void ScatterNode::deleteApiNodes()
{
    if (baseGroup != nullptr && exportState() != nullptr && exportState()->checker.isValid(baseGroup))
        deleteSubApiNodes(baseGroup);
    if (scatter != nullptr && itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), scatter))
        scatter->destroy();
    scatter = nullptr;
    baseGroup = nullptr;
}

// Index of the first holder with this base, or -1. This is what keeps each base single in the
// list.
Int32 InstanceCollector::findElementIndeks(std::vector<InstBaseHolder>& holders, BaseObject* base)
{
    for (size_t i = 0; i < holders.size(); ++i)
        if (holders[i].base == base)
            return Int32(i);
    return -1;
}

// Rebuilds bases in order of first appearance: instances linked to A, B, A give A, B. The first
// instance's record stays with its base. scatterNodes is left alone, as it holds the state of the
// last build to compare with.
Int32 InstanceCollector::findAndCheckBaseObjects(BaseDocument* doc, std::vector<HierarchyData>& instances, Int32 force)
{
    baseCheckTimer.startTime(true);
    document = doc;
    bases.clear();
    userMsg(String("find And Check BaseObjects ") + String::IntToString(exportState() != nullptr ? exportState()->updateCount : 0));
    for (const HierarchyData& rec : instances)
    {
        BaseObject* base = linkedBase(rec);
        if (base != nullptr && findElementIndeks(bases, base) < 0)
            bases.push_back({rec.group, base, rec});
    }
    return checkBaseChilds(doc, instances, force);
}

// Walks each base again and marks the parts that differ from the last check; returns 1 when there
// was one. The links survive between checks, the hierarchy records do not.
Int32 InstanceCollector::checkBaseChilds(BaseDocument*, std::vector<HierarchyData>&, Int32 force)
{
    Int32 result = 0;
    previousBaseCount = baseCount;
    baseCount = Int32(bases.size());
    // Only grown here. Nodes past baseCount still hold engine nodes, which generateBaseMeshes
    // deletes before it shortens the list.
    if (Int32(scatterNodes.size()) < baseCount)
        scatterNodes.resize(size_t(baseCount));
    for (Int32 b = 0; b < baseCount; ++b)
    {
        InstBaseHolder& holder = bases[size_t(b)];
        if (holder.base == nullptr)
            continue;
        ScatterNode& n = scatterNodes[size_t(b)];
        n.hierarchy.FreeArray();
        HierarchyData root = holder.groupIndex != 0 ? holder.record : HierarchyData(1);
        root.renderVisible = 1;
        // Starting from identity makes each part's matrix relative to the base. The visibility and
        // dirty count of the record are reset too, so they do not carry over into the parts.
        root.matrix = Matrix64();
        root.dataDirty = 0;
        firstObject = 1;
        childsCollector(&n.hierarchy, nullptr, holder.base, root);
        const Int32 c = Int32(n.hierarchy.GetCount());
        const Int32 m = Int32(n.links.size());
        // Resizing keeps the links that remain: from three links to five parts, links 0 to 2 keep
        // what they saw and 3 and 4 start from these fresh values.
        if (c != m)
        {
            ObjectLink fresh;
            fresh.dirtySum = -1;
            fresh.keepSeenMatrix(Matrix64());
            n.links.resize(size_t(c), fresh);
        }
        // A different number of bases or a new position of this one marks all its parts. n.base,
        // compared next, is written by generateBase, so a replaced base counts as changed until it
        // has been built.
        const bool structural = baseCount != previousBaseCount || b != n.lastIndex || force;
        // A base that changed its place marks itself and every later base.
        if (holder.base != n.base)
            force = 1;
        for (Int32 i = 0; i < c; ++i)
        {
            HierarchyData& entry = n.hierarchy[i];
            entry.changed = force;
            ObjectLink& link = n.links[size_t(i)];
            // The walk is over, so the array no longer grows and the address holds until the next
            // check frees the hierarchy.
            link.record = &entry;
            // A new link takes its part's state at once, so the next check of an unchanged
            // base finds nothing; its part is built as new.
            const bool fresh = i >= m;
            // Called before the conditions are joined, so it runs for each link, even where force
            // alone would settle the matter.
            const bool seenChange = link.checkUpdate(1, entry.object) != 0;
            // The part's records are built again by each check: the link keeps what it saw.
            link.keepSeenMatrix(entry.matrix);
            if (seenChange || structural || force || fresh)
            {
                entry.changed = 1;
                link.dirtySum = entry.dataDirty;
                link.object = entry.object;
                result = 1;
            }
        }
        n.lastIndex = b;
    }
    baseCheckTimer.endTime();
    return result;
}

// Lists op, then its caches, then its children. rec is passed by value, so each branch adds up its
// own matrix and dirty count without touching its siblings.
void InstanceCollector::childsCollector(GeDynamicArray<HierarchyData>* list, BaseObject* cacheParent, BaseObject* op, HierarchyData rec)
{
    if (op == nullptr)
        return;
    rec.object = op;
    rec.reachedFrom = cacheParent;
    Matrix64 local = op->GetMl();
    Int32 matrixDirty = Int32(op->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX));
    // The sum starts from the parent's, so a change anywhere above an object changes its count as
    // well. matrixDirty is not inherited this way.
    Int32 dirty = rec.dataDirty + Int32(op->GetHDirty(HDIRTYFLAGS_OBJECT | HDIRTYFLAGS_TAG | HDIRTYFLAGS_SHADER)) + Int32(op->GetDirty(DIRTYFLAGS_ALL));
    // The base's own local matrix is dropped, because the instance's matrix takes its place. The
    // first object visited clears the flag, so it must be set again before each walk.
    if (firstObject)
    {
        local = Matrix64();
        firstObject = 0;
    }
    rec.matrix = rec.matrix * local;
    setHDATAVisibility(document, op, rec);
    // For a cache object the changes of the object that owns the cache count too, its matrix, tags
    // and cache included.
    if (cacheParent != nullptr)
    {
        matrixDirty += Int32(cacheParent->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX));
        dirty += Int32(cacheParent->GetHDirty(HDIRTYFLAGS_OBJECT)) + Int32(cacheParent->GetHDirty(HDIRTYFLAGS_TAG)) +
                 Int32(cacheParent->GetDirty(DIRTYFLAGS_CACHE));
    }
    rec.matrixDirty = matrixDirty;
    rec.dataDirty = dirty;
    // This decides only whether op itself is listed; its caches and children are walked either
    // way.
    if (!op->GetBit(HOST_BIT_NOT_EXPORTED) && rec.renderVisible && op->GetDeformMode())
        list->Push(rec);
    if (op->IsInstanceOf(Obase))
    {
        if (BaseObject* cache = op->GetCache())
            childsCollector(list, op, cache, rec);
        if (BaseObject* deformed = op->GetDeformCache())
            childsCollector(list, op, deformed, rec);
    }
    // Passing null here means the children take no counts from a cache owner directly; those
    // already in rec reach them.
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        childsCollector(list, nullptr, child, rec);
}

// Turns the step frames into seconds: frame 50 at 25 frames per second is 2.0. The max avoids a
// division by zero.
void InstanceCollector::fillStepTimes()
{
    sampleTimes.clear();
    for (Float32 t : stepFrames(frameStart, frameEnd, samplesPerFrame()))
        sampleTimes.push_back(t / Float32(std::max(framesPerSecond, Int32(1))));
}

// Brings one part up to date at input k of the base's group, while i is its place in the
// hierarchy. The geometry is made again only when needed; the placement is set every time. Returns
// true for new geometry or a changed matrix.
bool InstanceCollector::buildPart(ScatterNode& n, Int32 i, Int32 k, bool objectBlur, const std::vector<Zizuza::Matrix<float>>& baseInverses,
                                  const Zizuza::Matrix<float>& baseInverse, Int32 update)
{
    HierarchyData& entry = n.hierarchy[i];
    ObjectLink& link = n.links[size_t(i)];
    bool rebuild = partChanged(n, i);
    Zizuza::ApiNode* scatter = n.baseGroup->connectedNodeIx(unsigned(k));
    if (scatter != nullptr && scatter->type() != NT_GEO_SCATTER)
        scatter = nullptr;
    // An unchanged part still needs building when its scatter has lost its mesh.
    if (scatter != nullptr && partMesh(scatter) == nullptr)
        rebuild = true;
    if (scatter == nullptr)
    {
        scatter = createRootNode(NT_GEO_SCATTER, "SCT");
        rebuild = true;
    }
    if (scatter == nullptr)
        return false;
    if (rebuild)
    {
        // The old geometry goes before its replacement is made; a mesh shared with the regular
        // export survives this.
        deleteSubApiNodes(scatter->connectedNode(P_GEOMETRY));
        scatter->connectTo(P_GEOMETRY, partGeometry(entry, objectBlur), true, false);
        n.baseGroup->connectToIx(unsigned(k), scatter, true, false);
    }
    std::vector<Float32> times;
    std::vector<Zizuza::Matrix<float>> samples;
    if (objectBlur)
        samplePartMotion(n, entry, baseInverses, baseInverse, update, times, samples);
    // Movement needs two samples. With fewer the part is placed by the matrix from the hierarchy
    // walk, which is already relative to the base.
    if (samples.size() >= 2)
    {
        const Zizuza::ApiTimeSampling sampling(times.data(), times.size(), 0.0f);
        scatter->setAnim(A_TRANSFORMS, sampling, times.size(), samples.data(), samples.size(), true);
    }
    else
    {
        const Zizuza::Matrix<float> transform = engineMatrix(entry.matrix);
        scatter->set(A_TRANSFORMS, &transform, 1, true);
    }
    return rebuild || link.matrixChanged;
}

// Dirty counts can rise without a change of shape, so a suspected change is checked against the
// part's checksum where the link asks for it. A final render skips the check and rebuilds.
bool InstanceCollector::partChanged(ScatterNode& n, Int32 i)
{
    HierarchyData& entry = n.hierarchy[i];
    const ObjectLink& link = n.links[size_t(i)];
    const bool finalRender = exportState() != nullptr && exportState()->finalRenderActive.load();
    bool rebuild = entry.changed || link.updated;
    if (rebuild && link.needChecksum && !finalRender)
    {
        MeshCollector sums;
        const Vector64 sum = sums.calcCheckSum(&entry);
        // A squared length of 1e-6 means that sums within 0.001 of each other count as equal.
        if ((sum - n.checksums[i]).GetSquaredLength() <= 1e-6)
            rebuild = false;
        n.checksums[i] = sum;
    }
    return rebuild;
}

Zizuza::ApiNode* InstanceCollector::partGeometry(HierarchyData& entry, bool objectBlur)
{
    // The regular export's mesh of the object, when group 1 links it; else one of the part's own.
    Int32 unused = 0;
    ObjectLink* shared = sendThread != nullptr ? sendThread->objectPass.linkers[1].findLink(entry.object, unused) : nullptr;
    Zizuza::ApiNode* mesh = shared != nullptr ? shared->mesh : nullptr;
    if (mesh == nullptr)
    {
        MeshCollector collector;
        MotionSampling sampling;
        // The mesh is sampled at the same times as the placements, so shape and position move
        // together.
        sampling.times = sampleTimes;
        if (objectBlur)
            collector.setAnimParams(&sampling, Float(frameStart), Float(framesPerSecond));
        mesh = collector.createSingleObjectMesh(&entry, float(sceneScale), false, objectBlur ? 1 : 0);
        if (mesh != nullptr)
        {
            collector.sendSingleMeshData();
            // Only meshes built here are counted, not those shared with the regular export.
            triangleCount += Int32(collector.triangleCount());
            mesh->setName(entry.object->GetName().GetStdString().c_str());
        }
    }
    // A null mesh is passed on as it is, and the scatter's geometry input is then set to null.
    if (mesh == nullptr || !entry.needsObjectLayer)
        return mesh;
    Zizuza::ApiNode* map = createRootNode(NT_OBJECTLAYER_MAP, nullptr);
    if (map == nullptr)
        return mesh;
    map->connectTo(P_GEOMETRY, mesh, true, false);
    map->evaluate();
    if (Zizuza::ApiNode* layer = map->createInternalIx(1, NT_OBJECTLAYER, true, true))
    {
        layer->setPinValue(P_GENERAL_VISIBILITY, float(entry.visibility), true);
        layer->setPinValue(P_CAMERA_VISIBILITY, entry.cameraVisible != 0, true);
        layer->setPinValue(P_SHADOW_VISIBILITY, entry.shadowVisible != 0, true);
        layer->setPinValue(P_LAYER_ID, entry.layerId(), true);
    }
    return map;
}

// Fills times and samples in step with each other, one pair per frame that has a stored matrix.
// Leaving both empty makes buildPart place the part without motion.
void InstanceCollector::samplePartMotion(const ScatterNode& n, HierarchyData& entry, const std::vector<Zizuza::Matrix<float>>& baseInverses,
                                         const Zizuza::Matrix<float>& baseInverse, Int32 update, std::vector<Float32>& times,
                                         std::vector<Zizuza::Matrix<float>>& samples)
{
    MotionProcessor& processor = exportState()->motionProcessor;
    MotionHolder* holder = holderOf(entry);
    const Matrix64 current = entry.object->GetMg();
    if (update)
    {
        if (holder == nullptr)
        {
            holder = processor.addMoHolder(&entry);
            info(LOGTYPE_MOTION, String("ADD MotionDATA  >>> ") + entry.object->GetName() + String(" [") + entry.object->GetTypeName() +
                                     String("]  GUID:") + String::UIntToString(entry.guidSum) + String(" IP:") + entry.path +
                                     String(" useIP:") + String::IntToString(entry.matchByPath));
        }
        // The pose is saved before the early return below, so the base's own entry is recorded as
        // well.
        if (holder != nullptr)
            holder->savePoseAndMatrix(currentFrame, current, 0);
    }
    // The base does not move relative to itself, so it gets no samples.
    if (holder == nullptr || entry.object == n.base)
        return;
    holder->removePreviousStates(frameStart);
    if (update)
        holder->removeNextStates(frameEnd);
    for (Float32 t : stepFrames(frameStart, frameEnd, samplesPerFrame()))
    {
        Matrix64 m;
        if (!holder->getMatrix(t, m))
            continue;
        const Zizuza::Matrix<float>& inverse = baseInverses.size() > samples.size() ? baseInverses[samples.size()] : baseInverse;
        times.push_back(t / Float32(std::max(framesPerSecond, Int32(1))));
        // Removes the base's placement from the part's: without rotation or scale, a base at x 5
        // and a part at x 7 give 2. The scatter over the group then adds the instance's matrix.
        samples.push_back(inverse * engineMatrix(m));
    }
}

// Builds the parts for the bases found by the last check, so that check must run first. Returns 1
// when a base changed.
Int32 InstanceCollector::generateBaseMeshes(BaseDocument* doc, Int32 inputSlot, ObjectLinker*, std::vector<HierarchyData>&,
                                            std::vector<HierarchyData>& records, Int32 motionBlur, Int32 update)
{
    Int32 changed = 0;
    document = doc;
    slot = inputSlot;
    triangleCount = 0;
    if (Int32(scatterNodes.size()) < baseCount)
        scatterNodes.resize(size_t(baseCount));
    userMsg(String("Generate mesh data for intance base objects cnt:") + String::IntToString(baseCount));
    if (doc == nullptr)
        return 0;
    framesPerSecond = std::max(doc->GetFps(), Int32(1));
    const Float frame = Float(doc->GetTime().GetFrame(framesPerSecond));
    currentFrame = frame;
    // Without blur the range is a single frame and stepFrames gives one step; with blur the call
    // below sets both ends.
    frameStart = frameEnd = Float32(frame);
    if (motionBlur && exportState() != nullptr)
        exportState()->motionProcessor.calcFrameRangeForObjects(doc, frame, exportState()->shutterOffset, exportState()->shutterAlignment, frameStart, frameEnd);
    // Must come after the range is known and before the bases are built, as partGeometry hands
    // these times to the meshes.
    fillStepTimes();
    for (Int32 b = 0; b < baseCount; ++b)
        if (generateBase(b, records, motionBlur, update))
            changed = 1;
    // Nodes of bases that are gone: deleting from the scatter downwards takes the part group and
    // its own meshes along, and only then may the list be shortened.
    for (size_t i = size_t(baseCount); i < scatterNodes.size(); ++i)
    {
        deleteSubApiNodes(scatterNodes[i].scatter);
        scatterNodes[i].scatter = nullptr;
    }
    scatterNodes.resize(size_t(baseCount));
    return changed;
}

bool InstanceCollector::generateBase(Int32 b, std::vector<HierarchyData>& records, Int32 motionBlur, Int32 update)
{
    InstBaseHolder& holder = bases[size_t(b)];
    BaseObject* base = holder.base;
    if (base == nullptr)
        return false;
    ScatterNode& n = scatterNodes[size_t(b)];
    n.frameStart = frameStart;
    n.frameEnd = frameEnd;
    const Matrix64 global = base->GetMg();
    const Zizuza::Matrix<float> converted = engineMatrix(global);
    // Without an inverse no part can be placed relative to the base. The flag makes
    // generateInstances pass this base over, and it also keeps the message from being repeated on
    // each build.
    if (!invertible(converted))
    {
        if (!n.singular)
            info(String("Instance base ") + base->GetName() + String(" has a flat matrix: its instances are left out"));
        n.singular = true;
        return false;
    }
    n.singular = false;
    const Zizuza::Matrix<float> baseInverse = converted.inverse();
    std::vector<Zizuza::Matrix<float>> baseInverses;
    if (motionBlur && exportState() != nullptr)
        baseInverses = baseMotionInverses(holder, global, baseInverse, update);
    if (n.baseGroup == nullptr)
        n.baseGroup = createRootNode(NT_GEO_GROUP, "childGrp");
    Zizuza::ApiNode* group = n.baseGroup;
    if (group == nullptr)
        return false;
    // The old count is kept for the clean-up below. The group is first widened to the whole
    // hierarchy, the upper limit for k.
    const Int32 pins = group->getInt(A_PIN_COUNT);
    if (pins < n.hierarchy.GetCount())
        group->set(A_PIN_COUNT, Int32(n.hierarchy.GetCount()), true);
    while (n.checksums.GetCount() < n.hierarchy.GetCount())
        n.checksums.Push(Vector64());
    bool changed = false;
    Int32 k = 0;
    for (Int32 i = 0; i < n.hierarchy.GetCount(); ++i)
    {
        HierarchyData& entry = n.hierarchy[i];
        // Only polygon objects become parts, and k counts just those: null, polygon, null, polygon
        // puts hierarchy entries 1 and 3 at inputs 0 and 1.
        if (entry.object == nullptr || !entry.object->IsInstanceOf(Opolygon))
            continue;
        const bool objectBlur = motionBlur && entry.motionBlurType() != 0;
        if (objectBlur && !records.empty())
            takeRecordPath(entry, records);
        if (buildPart(n, i, k, objectBlur, baseInverses, baseInverse, update))
            changed = true;
        ++k;
    }
    // Clears the inputs past the last part while they can still be reached; the pin count is cut
    // afterwards. With five old pins and two parts, inputs 2 to 4 are emptied.
    for (Int32 i = k; i < std::max(pins, Int32(n.hierarchy.GetCount())); ++i)
        deleteSubApiNodes(group->connectedNodeIx(unsigned(i)));
    if (group->getInt(A_PIN_COUNT) != k)
        group->set(A_PIN_COUNT, k, true);
    if (LOGOUT.load() & LOGTYPE_GEOMETRY_UPDATE)
        info(String::IntToString(b) + String(" GENERATE new instance base mesh:") + String::HexToString(0, true) + String(" objects:") +
             getObjeNames(n.hierarchy));
    // Done last: it records the base as built, which the next check compares with, and empties the
    // transforms for generateInstances.
    n.create2(base, group, 1);
    n.base = base;
    return changed;
}

// One inverse of the base's matrix per time step. An empty list, when no motion is stored, makes
// samplePartMotion use baseInverse throughout.
std::vector<Zizuza::Matrix<float>> InstanceCollector::baseMotionInverses(InstBaseHolder& holder, const Matrix64& global,
                                                                         const Zizuza::Matrix<float>& baseInverse, Int32 update)
{
    std::vector<Zizuza::Matrix<float>> inverses;
    // The record came from the first instance linking to this base, so its path and object are
    // switched to the base before the motion lookup.
    calcIP(holder.base, holder.record.path);
    holder.record.object = holder.base;
    MotionHolder* h = exportState()->motionProcessor.findMotionData(&holder.record, 0);
    if (h == nullptr)
        return inverses;
    h->removePreviousStates(frameStart);
    if (update)
        h->removeNextStates(frameEnd);
    h->savePoseAndMatrix(currentFrame, global, 0);
    const Zizuza::Matrix<float> converted = engineMatrix(global);
    for (Float32 t : stepFrames(frameStart, frameEnd, samplesPerFrame()))
    {
        Matrix64 m;
        const Zizuza::Matrix<float> sample = h->getMatrix(t, m) ? engineMatrix(m) : converted;
        // A step with a flat matrix takes the inverse of the present frame instead, which keeps
        // one entry per step.
        inverses.push_back(invertible(sample) ? sample.inverse() : baseInverse);
    }
    return inverses;
}

// Copies the path of the first record with the same object, so that a lookup by path uses that
// record's key. Without a match the entry keeps its own path.
void InstanceCollector::takeRecordPath(HierarchyData& entry, const std::vector<HierarchyData>& records)
{
    for (const HierarchyData& rec : records)
        if (rec.object == entry.object)
        {
            entry.path = rec.path;
            return;
        }
    info(String("******** IP NOT FOUND **********"));
}

void InstanceCollector::generateInstances(BaseDocument*, Zizuza::ApiNode*, Int32, ObjectLinker*, std::vector<HierarchyData>& instances,
                                          Int32 motionBlur)
{
    if (baseCount > 0)
    {
        userMsg(String("Generate instance objects cnt:") + String::IntToString(Int32(instances.size())));
        for (Int32 b = 0; b < baseCount && b < Int32(scatterNodes.size()); ++b)
        {
            ScatterNode& n = scatterNodes[size_t(b)];
            // Emptied for each pass, otherwise a second call would add every instance again.
            n.count = 0;
            n.transforms.clear();
            n.frameStart = frameStart;
            n.frameEnd = frameEnd;
            n.currentFrame = currentFrame;
        }
        for (HierarchyData& rec : instances)
        {
            BaseObject* base = linkedBase(rec);
            if (base == nullptr)
                continue;
            // An instance goes to the scatter of the base it links to; flat bases are passed over,
            // as their parts were not built.
            for (Int32 b = 0; b < baseCount && b < Int32(scatterNodes.size()); ++b)
                if (scatterNodes[size_t(b)].isLinkedTo(base) && !scatterNodes[size_t(b)].singular)
                    scatterNodes[size_t(b)].addInstance(&rec, motionBlur);
        }
    }
    // attachToGeometryGroup sends the vector at its full size, so the spare elements from growing
    // must be gone before it runs.
    for (ScatterNode& n : scatterNodes)
        n.trimTransforms();
}

// Connects the scatters under the group at slot, reusing the node already there. The next free
// input is returned even when nothing could be connected, so the caller's numbering stays the
// same.
Int32 InstanceCollector::finishAndSend(Zizuza::ApiNode* main, std::vector<HierarchyData>&, Int32 motionBlur)
{
    mainGroup = main;
    if (main == nullptr)
        return slot + 1;
    instanceGroup = main->connectedNodeIx(unsigned(slot));
    if (instanceGroup == nullptr)
        instanceGroup = createRootNode(NT_GEO_GROUP, nullptr);
    if (instanceGroup == nullptr)
        return slot + 1;
    instanceGroup->setName("instGroup");
    // One input per base, with the base index as the input index; a base without instances leaves
    // its input empty.
    if (instanceGroup->getInt(A_PIN_COUNT) != baseCount)
        instanceGroup->set(A_PIN_COUNT, baseCount, true);
    fillStepTimes();
    const Zizuza::ApiTimeSampling sampling(sampleTimes.data(), sampleTimes.size(), 0.0f);
    for (Int32 j = 0; j < baseCount && j < Int32(scatterNodes.size()); ++j)
        scatterNodes[size_t(j)].attachToGeometryGroup(instanceGroup, j, motionBlur, sampling);
    // Connected last, when the instance group is already filled.
    if (main->connectedNodeIx(unsigned(slot)) != instanceGroup)
        main->connectToIx(unsigned(slot), instanceGroup, true, false);
    return slot + 1;
}

Int32 InstanceCollector::generate(BaseDocument* doc, Zizuza::ApiNode* main, Int32 inputSlot, ObjectLinker* linker, std::vector<HierarchyData>& instances,
                                  Int32 motionBlur, Int32 update)
{
    mainGroup = main;
    document = doc;
    slot = inputSlot;
    std::vector<HierarchyData> none;
    // Force is 1, so all parts are marked as changed, whatever the links saw before.
    findAndCheckBaseObjects(doc, instances, 1);
    generateBaseMeshes(doc, inputSlot, linker, instances, none, motionBlur, update);
    generateInstances(doc, main, inputSlot, linker, instances, motionBlur);
    return inputSlot + 1;
}

// Destroys the engine nodes and forgets them; the list of bases stays.
void InstanceCollector::deleteNodes()
{
    for (ScatterNode& n : scatterNodes)
        n.deleteApiNodes();
    scatterNodes.clear();
}

// Forgets all nodes without destroying any. Where they should go as well, deleteNodes has to run
// first, since the pointers are lost here.
void InstanceCollector::reset()
{
    scatterNodes.clear();
    bases.clear();
    baseCount = previousBaseCount = 0;
    instanceGroup = mainGroup = nullptr;
}

// Tells whether a part of some base shows this mesh, directly or through an object layer map.
// Groups that no longer exist are skipped before their inputs are read.
bool InstanceCollector::usesMesh(Zizuza::ApiNode* mesh) const
{
    if (mesh == nullptr)
        return false;
    for (const ScatterNode& n : scatterNodes)
    {
        if (n.baseGroup == nullptr || !itemIsValid(static_cast<Zizuza::ApiNodeGraph*>(nullptr), n.baseGroup))
            continue;
        for (Int32 i = 0; i < n.baseGroup->getInt(A_PIN_COUNT); ++i)
            if (partMesh(n.baseGroup->connectedNodeIx(unsigned(i))) == mesh)
                return true;
    }
    return false;
}
