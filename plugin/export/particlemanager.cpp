#include "particlemanager.h"

#include <algorithm>
#include <cmath>

#include "ExportIds.h"
#include "TFDFluidContainer.h"
#include "XPEmitterObject.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/SpaceConversion.h"
#include "export/ExportState.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"
#include "meshcollector.h"
#include "meshdata.h"
#include "ScatterInstances.h"
#include "PluginTagIds.h"

namespace {


bool hasClonesAsChildren(Int32 type)
{
    return type == Osurfacespread || type == ID_INSTANCER_OBJECT;
}

Zizuza::ApiNode* newNode(NodeType type, Zizuza::ApiNodeGraph* graph, const char* name)
{
    if (graph == nullptr)
        return nullptr;
    Zizuza::ApiNode* node = Zizuza::ApiNode::create(type, *graph, true);
    if (node != nullptr && name != nullptr)
        node->setName(name);
    return node;
}


Int32 allDirty(C4DAtom* atom)
{
    return atom != nullptr ? Int32(atom->GetDirty(DIRTYFLAGS_ALL) + atom->GetHDirty(HDIRTYFLAGS_ALL)) : 0;
}

} // namespace

bool ngIsValid(Zizuza::ApiItem* item)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (item == nullptr || root == nullptr)
        return false;
    Zizuza::ApiItemArray items;
    root->getOwnedItems(items);
    for (size_t i = 0; i < items.size(); ++i)
        if (items.get(i) == item)
            return true;
    return false;
}

void mtrxToZizuza(Matrix64& matrix, const Vector64& axisScale, Zizuza::Matrix<float>* out, float scale)
{
    matrix.v1 = matrix.v1 * axisScale.x;
    matrix.v2 = matrix.v2 * axisScale.y;
    matrix.v3 = matrix.v3 * axisScale.z;
    const Vector64 a = matrix.v1, b = matrix.v2, c = matrix.v3, o = matrix.off;
    out->m[0] = {float(a.x), float(b.x), float(c.x), float(o.x * scale)};
    out->m[1] = {float(a.y), float(b.y), float(c.y), float(o.y * scale)};
    out->m[2] = {float(a.z), float(b.z), float(c.z), float(o.z * scale)};
}

myParticle::myParticle(const HierarchyData& record) : object(record.object), hierarchy(record)
{
    link = BaseLink::Alloc();
    if (link != nullptr)
        link->SetLink(object);
}

void myParticle::reset()
{
    BaseLink::Free(link);
}

BaseTag* myParticle::objectTag() const
{
    return object != nullptr ? object->GetTag(ID_ZIZUZA_OBJECT_TAG) : nullptr;
}

void myParticle::delNodes()
{
    if (sourceGraph != nullptr && ngIsValid(sourceGraph))
        sourceGraph->destroy();
    sourceGraph = nullptr;
    mediumGraph = nullptr;
    outputNode = fluidScatter = meshNode = groupNode = nullptr;
}

void myParticle::collectClones()
{
    clones.FreeArray();
    clonesDirty = 0;
    if (object == nullptr)
        return;
    if (hasClonesAsChildren(object->GetType()))
    {
        for (BaseObject* child = object->GetDown(); child != nullptr; child = child->GetNext())
            clones.Push(child);
    }
    else if (BaseTag* tag = objectTag())
    {
        for (BaseList2D* entry : getParameterInExclude(object->GetDocument(), tag, OBJECTTAG_CLONES))
        {
            auto* clone = static_cast<BaseObject*>(entry);
            if (getParameterBool(*clone, OBJECT_ENABLED, 1))
                clones.Push(clone);
        }
    }
    for (BaseObject* clone : clones)
        clonesDirty += Int32(clone->GetHDirty(HDIRTYFLAGS_ALL));
}

Int32 myParticle::checkUpdate(Int32 timeChanged)
{
    if (object == nullptr)
        return 1;
    objectDirty = allDirty(object);
    if (BaseTag* tag = objectTag())
        tagDirty = allDirty(tag);
    collectClones();
    const Int32 type = object->GetType();
    if (type == Oparticle || type == Otfdcontainer || type == Oxpemitter)
        if (timeChanged)
            return 1;
    if (type == ID_INSTANCER_OBJECT)
    {
        BaseObject* surface = static_cast<BaseObject*>(getParameterLink(*object, SCATTER_SURFACE_LINK, Obase));
        if (surface != nullptr)
        {
            linkDirty = Int32(surface->GetHDirty(HDIRTYFLAGS_ALL));
            if (linkDirty != linkDirtyDone)
                return 1;
        }
    }
    return clonesDirty != clonesDirtyDone || objectDirty != objectDirtyDone || tagDirty != tagDirtyDone ? 1 : 0;
}

void myParticle::collectChilds(GeDynamicArray<HierarchyData>& list, BaseObject* cacheParent, BaseObject* op, HierarchyData rec)
{
    if (op == nullptr)
        return;
    rec.object = op;
    rec.reachedFrom = cacheParent;
    Matrix64 local = op->GetMl();
    if (firstObject)
        local = Matrix64();
    rec.matrix = rec.matrix * local;
    setHDATAVisibility(op->GetDocument(), op, rec);
    if (firstObject)
    {
        rec.renderVisible = 1;
        firstObject = 0;
    }
    rec.matrixDirty = Int32(op->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX)) + (cacheParent != nullptr ? Int32(cacheParent->GetHDirty(HDIRTYFLAGS_OBJECT_MATRIX)) : 0);
    rec.dataDirty += Int32(op->GetHDirty(HDIRTYFLAGS_OBJECT | HDIRTYFLAGS_TAG | HDIRTYFLAGS_SHADER)) + Int32(op->GetDirty(DIRTYFLAGS_ALL));
    if (cacheParent != nullptr)
        rec.dataDirty += Int32(cacheParent->GetHDirty(HDIRTYFLAGS_OBJECT)) + Int32(cacheParent->GetHDirty(HDIRTYFLAGS_TAG)) +
                         Int32(cacheParent->GetDirty(DIRTYFLAGS_CACHE));
    if (rec.renderVisible && op->IsInstanceOf(Opolygon))
        list.Push(rec);
    if (op->IsInstanceOf(Obase))
    {
        if (BaseObject* cache = op->GetCache())
            collectChilds(list, op, cache, rec);
        if (BaseObject* deformed = op->GetDeformCache())
            collectChilds(list, op, deformed, rec);
    }
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        collectChilds(list, nullptr, child, rec);
}

void myParticle::buildClones()
{
    groupNode->set(A_PIN_COUNT, Int32(clones.GetCount()), true);
    for (Int32 i = 0; i < clones.GetCount(); ++i)
    {
        BaseObject* clone = clones[i];
        if (clone == nullptr)
            continue;
        Zizuza::ApiNode* cloneScatter = newNode(NT_GEO_SCATTER, sourceGraph, "cloneSct");
        Zizuza::ApiNode* objects = newNode(NT_GEO_GROUP, sourceGraph, "ObjGroup");
        if (cloneScatter == nullptr || objects == nullptr)
            continue;
        GeDynamicArray<HierarchyData> parts;
        HierarchyData root(1);
        firstObject = 1;
        collectChilds(parts, nullptr, clone, root);
        objects->set(A_PIN_COUNT, Int32(parts.GetCount()), true);
        for (Int32 j = 0; j < parts.GetCount(); ++j)
        {
            MeshCollector collector;
            collector.setNodeGraph(sourceGraph);
            Zizuza::ApiNode* mesh = collector.createSingleObjectMesh(&parts[j], float(sceneScale), false, 0);
            if (mesh == nullptr)
                continue;
            collector.sendSingleMeshData();
            mesh->setName(parts[j].object->GetName().GetStdString().c_str());
            meshNode = mesh;
            Zizuza::ApiNode* child = newNode(NT_GEO_SCATTER, sourceGraph, "childSct");
            if (child == nullptr)
                continue;
            child->connectTo(P_GEOMETRY, mesh, true, false);
            Matrix64 relative = parts[j].matrix;
            Zizuza::Matrix<float> transform;
            mtrxToZizuza(relative, Vector64(1, 1, -1), &transform, float(sceneScale));
            child->set(A_TRANSFORMS, &transform, 1, true);
            objects->connectToIx(unsigned(j), child, true, false);
        }
        cloneScatter->connectTo(P_GEOMETRY, objects, true, false);
        groupNode->connectToIx(unsigned(i), cloneScatter, true, false);
    }
}

void myParticle::buildDefaultSphere()
{
    MeshData sphere;
    sphere.make(Osphere, 0.04);
    Zizuza::ApiNode* mesh = newNode(NT_GEO_MESH, sourceGraph, nullptr);
    if (mesh == nullptr)
        return;
    Zizuza::ApiNode* material = nullptr;
    if (TextureTag* tag = static_cast<TextureTag*>(object->GetTag(Ttexture)); tag != nullptr && matManager != nullptr)
        if (MatLink* matLink = matManager->getLink(tag->GetMaterial()))
            material = matLink->outputNode != nullptr ? matLink->outputNode : matLink->materialNode;
    sphere.setDataToZizuza(mesh, material);
    meshNode = mesh;
    Zizuza::ApiNode* scatter = newNode(NT_GEO_SCATTER, sourceGraph, "BaseSct");
    if (scatter == nullptr)
        return;
    scatter->connectTo(P_GEOMETRY, mesh, true, false);
    groupNode->set(A_PIN_COUNT, Int32(1), true);
    groupNode->connectToIx(0, scatter, true, false);
}

namespace {

// The sources whose instances are a matrix per particle, and what makes their matrices.
using MatrixMaker = void (myParticle::*)(BaseObject*, Zizuza::ApiNode*, Int32, Float, Float32, Float32, Int32, Zizuza::ApiTimeSampling&);
struct MatrixSource
{
    Int32 type;
    MatrixMaker make;
};
constexpr MatrixSource kMatrixSources[] = {
    {ID_INSTANCER_OBJECT, &myParticle::makeScatterObjectMatrixes},
    {Osurfacespread, &myParticle::makeSurfaceSpreadMatrixes},
    {Oxpemitter, &myParticle::makeXParticleMatrixes},
    {Oparticle, &myParticle::makeStdParticleMatrixes},
};

} // namespace

Int32 myParticle::generate(Int32 motion, Float startFrame, Float endFrame, Float currentFrame, Int32 samples, Zizuza::ApiTimeSampling& sampling,
                           Int32 force)
{
    if (object == nullptr)
        return 0;
    const Int32 type = object->GetType();
    BaseTag* tag = objectTag();
    bool rebuild = readTagSettings(tag, type) || outputNode == nullptr;
    if (type != ID_FOG_VOLUME && type != ID_INSTANCER_OBJECT && force)
        rebuild = true;
    if (type == Oparticlesource)
    {
        objectDirtyDone = objectDirty;
        tagDirtyDone = tagDirty;
        return 0;
    }
    const bool known = type == Oparticle || type == Oxpemitter || type == ID_INSTANCER_OBJECT || type == Osurfacespread ||
                       type == Otfdcontainer || type == ID_FOG_VOLUME;
    if (!known)
        return 0;
    const bool objectChanged = objectDirty != objectDirtyDone || linkDirty != linkDirtyDone || clonesDirty != clonesDirtyDone;
    if (objectChanged || rebuild)
    {
        const bool rebuildAll = rebuild || clonesDirty != clonesDirtyDone;
        if (!prepareSourceGraph(rebuildAll))
            return 0;
        for (const MatrixSource& source : kMatrixSources)
            if (source.type == type)
                (this->*source.make)(object, groupNode, motion, startFrame, Float32(endFrame), Float32(currentFrame), samples, sampling);
        if (type == Otfdcontainer)
            updateFluid(rebuildAll, motion, startFrame, endFrame, currentFrame, samples, sampling);
    }
    if ((mediumChanged || force) && volumeMode)
    {
        makeMedium(object, tag);
        mediumChanged = 0;
    }
    objectDirtyDone = objectDirty;
    tagDirtyDone = tagDirty;
    linkDirtyDone = linkDirty;
    clonesDirtyDone = clonesDirty;
    return 1;
}

bool myParticle::readTagSettings(BaseTag* tag, Int32 type)
{
    bool changed = false;
    Int32 mode = 0;
    if (tag != nullptr)
    {
        mode = getParameterLong(*tag, OBJECTTAG_PARTICLE_MODE, 0);
        const Int32 switched = getParameterBool(*tag, OBJECTTAG_SWITCH, 0) ? 1 : 0;
        const Float space = getParameterReal(*tag, OBJECTTAG_PARTICLE_SIZE, 2.0) * 100.0 * sceneScale;
        if (space != spacing || switched != lastSwitch)
            changed = true;
        spacing = space;
        lastSwitch = switched;
    }
    volumeMode = mode == PARTICLE_MODE_VOLUME || type == ID_FOG_VOLUME ? 1 : 0;
    return changed;
}

bool myParticle::prepareSourceGraph(bool rebuildAll)
{
    if (rebuildAll)
        delNodes();
    if (sourceGraph != nullptr)
        outputNode = sourceGraph->findFirstOutputNode(PT_GEOMETRY);
    else if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
    {
        sourceGraph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
        if (sourceGraph != nullptr)
            sourceGraph->setName(object->GetName().GetStdString().c_str());
    }
    if (outputNode == nullptr)
        outputNode = newNode(NT_OUT_GEOMETRY, sourceGraph, nullptr);
    if (groupNode == nullptr)
        groupNode = newNode(NT_GEO_GROUP, sourceGraph, "SctGroup");
    if (outputNode == nullptr || groupNode == nullptr)
        return false;
    if (outputNode->connectedNode(P_INPUT) != groupNode)
        outputNode->connectTo(P_INPUT, groupNode, true, false);
    if (!volumeMode && rebuildAll)
    {
        if (clones.GetCount() > 0)
            buildClones();
        else
            buildDefaultSphere();
        sourceGraph->unfold(true);
    }
    return true;
}

void myParticle::updateFluid(bool rebuildAll, Int32 motion, Float startFrame, Float endFrame, Float currentFrame, Int32 samples,
                             Zizuza::ApiTimeSampling& sampling)
{
    const bool tagChanged = tagDirty != tagDirtyDone;
    if (!tagChanged || clonesDirty != clonesDirtyDone || rebuildAll)
    {
        if (volumeMode)
            mediumChanged = 1;
        else
            makeTFDMatrixes(static_cast<tfd::TFDFluidContainer*>(object), groupNode, motion, startFrame, endFrame, currentFrame, samples, sampling);
    }
    if (tagChanged)
        mediumChanged = 1;
}

void myParticle::sendToAllInputs(Zizuza::ApiNode* group, const std::vector<Zizuza::Matrix<float>>& matrices)
{
    for (Int32 i = 0; i < group->getInt(A_PIN_COUNT); ++i)
        if (Zizuza::ApiNode* scatter = group->connectedNodeIx(unsigned(i)))
            scatter->set(A_TRANSFORMS, matrices.data(), matrices.size(), true);
}

void myParticle::makeStdParticleMatrixes(BaseObject* op, Zizuza::ApiNode* group, Int32, Float, Float32, Float32, Int32, Zizuza::ApiTimeSampling&)
{
    BaseTag* tag = op->GetTag(Tparticle);
    if (tag == nullptr)
        return;
    volumeMode = 0;
    auto* emitter = static_cast<ParticleObject*>(op);
    const float s = float(sceneScale);
    std::vector<Zizuza::Matrix<float>> matrices;
    for (Int32 i = 0; i < emitter->GetParticleCount(); ++i)
    {
        const Particle* p = emitter->GetParticleR(tag, i);
        if (p == nullptr || (p->bits & (PARTICLEFLAGS_ALIVE | PARTICLEFLAGS_VISIBLE)) != (PARTICLEFLAGS_ALIVE | PARTICLEFLAGS_VISIBLE))
            continue;
        const Vector64 pos = p->m.off;
        matrices.push_back({{{0.02f, 0, 0, float(pos.x) * s}, {0, 0.02f, 0, float(pos.y) * s}, {0, 0, -0.02f, -float(pos.z) * s}}});
    }
    sendToAllInputs(group, matrices);
}

void myParticle::makeScatterObjectMatrixes(BaseObject* op, Zizuza::ApiNode* group, Int32, Float, Float32, Float32, Int32, Zizuza::ApiTimeSampling&)
{
    auto* data = op->GetNodeData<ScatterInstances>();
    if (data == nullptr)
        return;
    for (Int32 i = 0; i < data->cloneKindCount(); ++i)
    {
        Zizuza::ApiNode* scatter = group->connectedNodeIx(unsigned(i));
        if (scatter == nullptr)
            continue;
        std::vector<Zizuza::Matrix<float>> matrices;
        for (Matrix64 m : data->instancesOfKind(i))
        {
            // The axes as they are; the z row negated.
            Zizuza::Matrix<float> out;
            mtrxToZizuza(m, Vector64(1, 1, 1), &out, float(sceneScale));
            for (int c = 0; c < 4; ++c)
                (&out.m[2].x)[c] = -(&out.m[2].x)[c];
            matrices.push_back(out);
        }
        scatter->set(A_TRANSFORMS, matrices.data(), matrices.size(), true);
    }
}

void myParticle::makeXParticleMatrixes(BaseObject* op, Zizuza::ApiNode* group, Int32 motion, Float startFrame, Float32 endFrame, Float32 currentFrame,
                                       Int32 samples, Zizuza::ApiTimeSampling& sampling)
{
    hierarchy.object = op;
    volumeMode = 0;
    const Int32 n = group->getInt(A_PIN_COUNT);
    if (n <= 0)
        return;
    auto* emitter = static_cast<XPEmitterObject*>(op);
    const Int32 alive = emitter->GetAliveCount();
    const Int32 perParticle = motion ? std::max(samples, Int32(1)) : 1;
    MotionProcessor* processor = exportState() != nullptr ? &exportState()->motionProcessor : nullptr;
    for (Int32 k = 0; k < n; ++k)
    {
        Zizuza::ApiNode* scatter = group->connectedNodeIx(unsigned(k));
        if (scatter == nullptr)
            continue;
        std::vector<Zizuza::Matrix<float>> matrices;
        for (Int32 i = k; i < alive; i += n)
        {
            xparticles_lib::XParticle* particle = emitter->GetParticle(i);
            if (particle == nullptr)
                continue;
            hierarchy.guidSum = UInt64(particle->GetID());
            const Float half = particle->GetRadius() * 0.5;
            const Vector64 factors(half, half, half);
            const Matrix64 current = particle->GetMatrix();
            if (!motion || processor == nullptr)
            {
                matrices.push_back(engineMatrix(current, factors));
                continue;
            }
            // Exactly one matrix per sample for every particle: a missing state (or a particle
            // met for the first time) takes its current matrix, so later particles keep their
            // place in the array.
            MotionHolder* holder = processor->findMotionDataforXP(&hierarchy);
            if (holder == nullptr)
                holder = processor->addMoHolder(&hierarchy);
            if (holder != nullptr)
            {
                holder->removeNextStates(endFrame);
                holder->removePreviousStates(startFrame);
                holder->savePoseAndMatrix(currentFrame, current, 0);
            }
            Float32 t = Float32(startFrame);
            for (Int32 s = 0; s < perParticle; ++s, t += 1.0f)
            {
                Matrix64 m = current;
                if (holder == nullptr || !holder->getMatrix(t, m))
                    m = current;
                matrices.push_back(engineMatrix(m, factors));
            }
        }
        if (!motion)
            scatter->set(A_TRANSFORMS, matrices.data(), matrices.size(), true);
        else
            scatter->setAnim(A_TRANSFORMS, sampling, size_t(perParticle), matrices.data(), matrices.size(), false);
    }
}

void myParticle::makeTFDMatrixes(tfd::TFDFluidContainer* container, Zizuza::ApiNode* node, Int32, Float, Float, Float, Int32, Zizuza::ApiTimeSampling&)
{
    if (container == nullptr || node == nullptr)
        return;
    const String name = container->GetName();
    const Float step = spacing;
    if (!(step > 0.0) || !std::isfinite(step))
    {
        info(String("Fluid ") + name + String(": a spacing of ") + String::FloatToString(step) + String(" samples nothing"));
        return;
    }
    Matrix64 worldToVoxel;
    Vector64 a, b;
    container->get_world_to_voxel(worldToVoxel, a, b);
    const Int32 selected = getParameterLong(*container, FLUID_CHANNEL, 0);
    const String channelName = selected == FLUID_CHANNEL_DENSITY ? String("density") : selected == FLUID_CHANNEL_TEMPERATURE ? String("temperature") : String();
    const tfd::ChannelHandle channel = container->get_channel(channelName);
    const Vector64 low(a.x, a.y, std::min(a.z, b.z)), high(b.x, b.y, std::max(a.z, b.z));
    const Vector64 cells = (high - low) * (1.0 / step);
    const double voxels = std::max(cells.x, 0.0) * std::max(cells.y, 0.0) * std::max(cells.z, 0.0);
    if (!(voxels <= double(kMaxFluidVoxels)))
    {
        info(String("Fluid ") + name + String(": ") + String::FloatToString(voxels) + String(" voxels exceed the limit of ") +
             String::IntToString(kMaxFluidVoxels));
        return;
    }
    const size_t room = size_t(Int64(cells.x) * Int64(cells.y) * Int64(cells.z));
    std::vector<Zizuza::Matrix<float>> matrices;
    matrices.reserve(room);
    const float s = float(sceneScale);
    for (Float x = low.x + step / 2; x <= high.x - step / 2 && matrices.size() < room; x += step)
        for (Float y = low.y + step / 2; y <= high.y - step / 2 && matrices.size() < room; y += step)
            for (Float z = low.z + step / 2; z <= high.z - step / 2 && matrices.size() < room; z += step)
            {
                const Float v = container->sample_channel(channel, worldToVoxel * Vector64(x, y, z), tfd::INTERPOLATION_NEAREST);
                if (v == 0.0)
                    continue;
                const float k = float(v) * s * float(step);
                matrices.push_back({{{k, 0, 0, float(x) * s}, {0, k, 0, float(y) * s}, {0, 0, k, -float(z) * s}}});
            }
    // The voxels place the source's clones as the emitters' particles do.
    fluidScatter = node->connectedNodeIx(0);
    sendToAllInputs(node, matrices);
}

Int32 myParticle::makeMedium(BaseObject* op, BaseTag* tag)
{
    MatLink scratch;
    if (mediumTarget != nullptr)
    {
        Zizuza::ApiNode* previous = mediumTarget->connectedNode(P_MEDIUM);
        if (previous != nullptr && previous->type() == NT_OUT_MEDIUM)
            previous = previous->connectedNode(P_INPUT);
        if (previous != nullptr)
        {
            if (previous->graphOwned())
                previous->graphOwner()->destroy();
            else
                previous->destroy();
        }
    }
    else if (mediumGraph != nullptr && sourceGraph != nullptr && ngIsValid(sourceGraph))
        mediumGraph->destroy();
    mediumGraph = sourceGraph != nullptr ? Zizuza::ApiNodeGraph::create(GT_STANDARD, *sourceGraph) : nullptr;
    if (mediumGraph == nullptr)
        return 1;
    mediumGraph->setName("Medium");
    Zizuza::ApiNode* medium = newNode(NT_MED_SCATTERING, mediumGraph, nullptr);
    Zizuza::ApiNode* output = newNode(NT_OUT_MEDIUM, mediumGraph, nullptr);
    if (medium == nullptr || output == nullptr)
        return 1;
    output->connectTo(P_INPUT, medium, true, false);
    if (mediumTarget != nullptr)
        mediumTarget->connectTo(P_MEDIUM, output, true, false);
    mediumGraph->unfold(true);
    // The engine links a node only to nodes of its own graph: converted in the root graph, the
    // shaders would stay unconnected.
    scratch.graph = mediumGraph;
    const bool volume = op->GetType() == ID_FOG_VOLUME;
    C4DAtom* source = volume ? static_cast<C4DAtom*>(op) : static_cast<C4DAtom*>(tag);
    if (source == nullptr)
        return 1;
    auto* holder = static_cast<BaseList2D*>(source);
    const Int32 ids[3] = {volume ? VOLUME_ABSORPTION : OBJECTTAG_ABSORPTION, volume ? VOLUME_SCATTERING : OBJECTTAG_SCATTERING,
                          volume ? VOLUME_EMISSION : OBJECTTAG_EMISSION};
    const PinId pins[3] = {P_ABSORPTION, P_SCATTERING, P_EMISSION};
    for (int i = 0; i < 3; ++i)
    {
        BaseList2D* shader = getParameterLink(*holder, ids[i], Xbase);
        if (shader == nullptr || matManager == nullptr)
            continue;
        if (Zizuza::ApiNode* converted = matManager->convertZizuzaNodes(nullptr, PinId(0), shader, &scratch))
            medium->connectTo(pins[i], converted, true, false);
    }
    if (Zizuza::ApiNode* phase = medium->createInternal(P_PHASE, NT_PHASE_SCHLICK, true, true))
        phase->setPinValue(P_SCATTERING_DIRECTION, float(getParameterReal(*source, volume ? VOLUME_PHASE : OBJECTTAG_PHASE, 0.0)), true);
    if (Zizuza::ApiNode* scale = medium->inputNode(P_SCALE))
        scale->set(A_VALUE, float(getParameterReal(*source, volume ? VOLUME_DENSITY : OBJECTTAG_DENSITY, 1.0)), true);
    return 1;
}

ParticleManager::~ParticleManager()
{
    for (myParticle& source : sources)
        source.reset();
}

void ParticleManager::reset()
{
    for (myParticle& source : sources)
        source.reset();
    sources.clear();
    lastTime = BaseTime(-11111.0);
}

myParticle* ParticleManager::findParticleObje(BaseObject* op)
{
    for (myParticle& source : sources)
        if (source.link != nullptr && source.link->GetLink(nullptr) == op)
            return &source;
    return nullptr;
}

void ParticleManager::addParticleObje(HierarchyData& record, Int32 pass, Int32 matchByName)
{
    myParticle* source = findParticleObje(record.object);
    if (source == nullptr && matchByName)
        for (myParticle& candidate : sources)
            if (candidate.hierarchy.path == record.path)
            {
                candidate.hierarchy = record;
                candidate.object = record.object;
                if (candidate.link != nullptr)
                    candidate.link->SetLink(record.object);
                return;
            }
    if (source == nullptr)
    {
        sources.emplace_back(record);
        source = &sources.back();
    }
    source->passStamp = pass;
    source->hierarchy = record;
}

Int32 ParticleManager::checkUpdate(BaseDocument* doc, Int32 pass)
{
    Int32 result = 0;
    const Int32 previous = previousCount;
    previousCount = getCount();
    const bool timeChanged = doc != nullptr && !(doc->GetTime() == lastTime);
    for (myParticle& source : sources)
    {
        source.needsGenerate = 0;
        if (source.link != nullptr)
            source.object = static_cast<BaseObject*>(source.link->GetLink(nullptr));
        if (source.object == nullptr)
            source.alive = 0;
        if (source.passStamp == pass && source.object != nullptr)
            source.alive = 1;
        else
        {
            source.alive = 0;
            source.needsGenerate = 1;
            result = 1;
        }
        if (source.checkUpdate(timeChanged ? 1 : 0))
        {
            source.needsGenerate = 1;
            result = 1;
        }
    }
    if (getCount() != previous || (timeChanged && getCount() > 0))
        result = 1;
    return result;
}

void ParticleManager::delParticleNodes(Zizuza::ApiNode* group, myParticle* source)
{
    if (group != nullptr && source->outputNode != nullptr)
        for (Int32 i = 0; i < group->getInt(A_PIN_COUNT); ++i)
            if (group->connectedNodeIx(unsigned(i)) == source->outputNode)
            {
                if (Zizuza::ApiNodeGraph* owner = source->outputNode->graphOwner(); owner != nullptr && ngIsValid(owner))
                    owner->destroy();
                source->sourceGraph = nullptr;
                source->outputNode = source->fluidScatter = source->meshNode = source->groupNode = nullptr;
                return;
            }
    source->delNodes();
}

Int32 ParticleManager::updateManager(BaseDocument* doc, Zizuza::ApiNode* mainGroup, Int32 input, Int32 motionBlur, Int32 stamp)
{
    if (doc == nullptr || mainGroup == nullptr)
        return input + 1;
    const Int32 force = !(doc->GetTime() == lastTime) || stamp == 0 ? 1 : 0;
    lastTime = doc->GetTime();
    fps = Float32(std::max(doc->GetFps(), Int32(1)));
    currentFrame = Int32(doc->GetTime().GetFrame(Int32(fps)));
    sampleTimes.clear();
    Zizuza::ApiTimeSampling sampling(nullptr, 2, 1.0f / fps);
    sampleCount = 1;
    if (motionBlur && exportState() != nullptr)
    {
        exportState()->motionProcessor.calcFrameRangeForObjects(doc, Float(currentFrame), exportState()->shutterOffset, exportState()->shutterAlignment, startFrame,
                                                          endFrame);
        for (Float32 t = startFrame; t <= endFrame + 0.0001f; t += 1.0f)
        {
            if (Int32(sampleTimes.size()) == kMaxParticleSamples)
            {
                info(String("Particle motion from frame ") + String::FloatToString(startFrame) + String(" to ") + String::FloatToString(endFrame) +
                     String(" is cut at ") + String::IntToString(kMaxParticleSamples) + String(" samples"));
                break;
            }
            sampleTimes.push_back(t / fps);
        }
        sampleCount = Int32(sampleTimes.size());
        sampling = Zizuza::ApiTimeSampling(sampleTimes.data(), sampleTimes.size(), 0.0f);
    }
    Zizuza::ApiNode* group = mainGroup->connectedNodeIx(unsigned(input));
    if (group == nullptr)
        if (Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph())
        {
            group = Zizuza::ApiNode::create(NT_GEO_GROUP, *root, true);
            if (group != nullptr)
                group->setName("Particles");
        }
    if (group == nullptr)
        return input + 1;
    for (Int32 i = getCount() - 1; i >= 0; --i)
        if (!sources[size_t(i)].alive)
        {
            delParticleNodes(group, &sources[size_t(i)]);
            sources[size_t(i)].reset();
            sources.erase(sources.begin() + i);
        }
    const Int32 n = getCount();
    const Int32 pins = group->getInt(A_PIN_COUNT);
    if (n > 0 && pins < n)
        group->set(A_PIN_COUNT, n, true);
    for (Int32 i = n - 1; i >= 0; --i)
    {
        myParticle& source = sources[size_t(i)];
        const Int32 motion = source.hierarchy.motionBlurType() == 0 ? 0 : motionBlur;
        source.passStamp = stamp;
        if (source.sourceGraph != nullptr && !ngIsValid(source.sourceGraph))
        {
            source.sourceGraph = nullptr;
            source.outputNode = source.groupNode = source.meshNode = source.fluidScatter = nullptr;
        }
        if (source.needsGenerate)
            source.generate(motion, startFrame, endFrame, Float(currentFrame), sampleCount, sampling, force);
        if (group->connectedNodeIx(unsigned(i)) != source.outputNode)
            group->connectToIx(unsigned(i), source.outputNode, true, false);
    }
    if (n != group->getInt(A_PIN_COUNT))
        group->set(A_PIN_COUNT, n, true);
    if (mainGroup->connectedNodeIx(unsigned(input)) != group)
        mainGroup->connectToIx(unsigned(input), group, true, false);
    return input + 1;
}
