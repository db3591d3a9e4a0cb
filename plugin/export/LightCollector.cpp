/*
 * Turns the host's light objects into engine geometry: each light gets a graph of its own with an
 * emitting material, a mesh for its area shape and a scatter node that places it. A pass matches
 * the incoming records to the lights kept from earlier passes, drops the unmatched ones, and
 * rebuilds those that changed or are not at their input. Light i belongs to input i of the light
 * group, so the order of the list and the inputs must agree. The collector owns the host links and
 * the shape meshes, while a light owns its graph.
 */
#include "LightCollector.h"

#include "PluginTagIds.h"
#include "core/ApiChecker.h"
#include "core/HostParameters.h"
#include "materials/ConversionHelpers.h"
#include "core/PluginIds.h"
#include "core/SpaceConversion.h"
#include "export/ExportState.h"
#include "materials/MatManager.h"

LightCollector* lightCollector = nullptr;

namespace {


// The light tag when it is there and switched on.
BaseTag* enabledLightTag(BaseObject* op)
{
    BaseTag* tag = op != nullptr ? getTag(op, ID_ZIZUZA_LIGHT_TAG) : nullptr;
    return tag != nullptr && getParameterBool(*tag, LIGHTTAG_ENABLED, 1) ? tag : nullptr;
}

// Stored pointers can outlive their engine items, for example when an owning graph was destroyed
// first. The item is therefore looked up in the root graph before it is used; null gives false.
template <typename Item>
bool stillExists(const Item& item)
{
    return item != nullptr && itemIsValid(Zizuza::ApiProjectManager::rootNodeGraph(), item);
}

} // namespace

// Starting from the object's present matrix keeps the first check from reporting a move that did
// not happen.
myLight::myLight(BaseObject* op) : object(op)
{
    if (op != nullptr)
        lastMatrix = op->GetMg();
}

// Destroying the graph takes the nodes made in it along, so the scatter node is handled separately
// only for a light that has no graph pointer. The host link is not freed here: the collector does
// that before it erases a light.
myLight::~myLight()
{
    if (lightGraph != nullptr)
    {
        if (stillExists(lightGraph))
            lightGraph->destroy();
    }
    else if (stillExists(scatterNode))
        deleteLightSubNodes(scatterNode);
}

// Compares the tag, the matrix and the object with the values stored by the previous call and
// overwrites them at once. A difference is thus reported by one call only, and a second call in
// the same state returns false unless the material is animated.
Int32 myLight::isChanged()
{
    objectChanged = 0;
    object = link != nullptr ? static_cast<BaseObject*>(link->ForceGetLink()) : nullptr;
    if (object == nullptr)
    {
        objectChanged = 1;
        return false;
    }
    Int32 changed = false;
    if (BaseTag* tag = getTag(object, ID_ZIZUZA_LIGHT_TAG))
    {
        const Int32 dirty = Int32(tag->GetHDirty(HDIRTYFLAGS(16)));
        tagChanged = dirty != tagDirty ? 1 : 0;
        if (tagChanged)
        {
            tagDirty = dirty;
            changed = true;
        }
    }
    const Matrix64 mg = object->GetMg();
    matrixChanged = mg != lastMatrix ? 1 : 0;
    if (matrixChanged)
    {
        lastMatrix = mg;
        changed = true;
    }
    const Int32 dirty = Int32(object->GetHDirty(HDIRTYFLAGS_ALL));
    // The pointer is compared too, because a different object may happen to have the same dirty
    // count.
    if (dirty != objectDirty || object != previousObject)
    {
        objectDirty = dirty;
        previousObject = object;
        objectChanged = 1;
        changed = true;
    }
    // Animated material input leaves no trace in the dirty counts, so it counts as a tag change on
    // every call and the light is rebuilt each time.
    if (matLink.animated)
    {
        tagChanged = 1;
        changed = true;
    }
    return changed;
}

// Needs the material graph and a non-null object. Besides the nodes it sets the visibility fields
// and needsObjectLayer from the tag, which rebuild reads afterwards. The result is the diffuse
// node, or null when that could not be created.
Zizuza::ApiNode* myLight::createLightMaterial()
{
    // For a light without an enabled tag the sampling rate of 100, the pass id of 1 and the
    // surface brightness stay as set here. Power is replaced in both branches.
    float power = 10.0f, temperature = 6500.0f, samplingRate = 100.0f, opacity = 0.0f;
    bool normalize = true, surfaceBrightness = false;
    int lightPassId = 1;
    Zizuza::ApiNode* texture = nullptr;
    Zizuza::ApiNode* distribution = nullptr;
    Zizuza::ApiNode* emission = nullptr;
    MatManager* manager = lightMatManager;
    if (manager != nullptr)
        manager->reuseNodes = 0;

    materialNode = Zizuza::ApiNode::create(NT_MAT_DIFFUSE, *materialGraph, true);
    materialOutput = Zizuza::ApiNode::create(NT_OUT_MATERIAL, *materialGraph, true);
    if (materialNode == nullptr || materialOutput == nullptr)
        return materialNode;
    materialOutput->connectTo(P_INPUT, materialNode, true, false);
    // Set before the conversions below, which receive matLink.
    matLink.graph = materialGraph;
    // May be null, so each later use tests it.
    Zizuza::ApiNode* opacityTexture = materialNode->createInternal(P_OPACITY, NT_TEX_FLOAT, true, true);
    const Vector64 hostColour = getParameterVector(*object, LIGHT_COLOR, Vector64(1.0, 1.0, 1.0));

    if (BaseTag* tag = enabledLightTag(object))
    {
        power = float(getParameterReal(*tag, LIGHTTAG_POWER, 1.0));
        temperature = float(getParameterReal(*tag, LIGHTTAG_TEMPERATURE, 1.0));
        normalize = getParameterBool(*tag, LIGHTTAG_NORMALIZE, 1) != 0;
        samplingRate = float(getParameterReal(*tag, LIGHTTAG_SAMPLING_RATE, 0.0));
        opacity = float(getParameterReal(*tag, LIGHTTAG_OPACITY, 0.0));
        generalVisibility = getParameterReal(*tag, LIGHTTAG_GENERAL_VISIBILITY, 1.0);
        cameraVisible = getParameterBool(*tag, LIGHTTAG_CAMERA_VISIBILITY, 1) ? 1 : 0;
        shadowVisible = getParameterBool(*tag, LIGHTTAG_SHADOW_VISIBILITY, 1) ? 1 : 0;
        lightPassId = getParameterLong(*tag, LIGHTTAG_LIGHT_PASS_ID, 1);
        surfaceBrightness = getParameterBool(*tag, LIGHTTAG_SURFACE_BRIGHTNESS, 0) != 0;
        // Kind 0 selects the black body; any other value gives the texture emission.
        const bool blackbody = getParameterLong(*tag, LIGHTTAG_EMISSION_KIND, 0) == 0;
        emission = Zizuza::ApiNode::create(blackbody ? NT_EMIS_BLACKBODY : NT_EMIS_TEXTURE, *materialGraph, true);
        // A node from an earlier build without the tag belongs to a destroyed graph, and the
        // emission falls back to colorNode when there is no texture.
        colorNode = nullptr;
        if (getParameterBool(*tag, LIGHTTAG_USE_HOST_LIGHT, 0))
        {
            // The two strengths multiply: a tag power of 100 with a host brightness of 0.5 gives
            // 50. The host's colour then takes the place of the tag's texture.
            power *= float(getParameterReal(*object, LIGHT_BRIGHTNESS, 1.0));
            texture = Zizuza::ApiNode::create(NT_TEX_RGB, *materialGraph, true);
            if (texture != nullptr)
                texture->set(A_VALUE, engineColour(hostColour), true);
        }
        else if (manager != nullptr)
            texture = manager->convertZizuzaNodes(nullptr, P_UNKNOWN, getParameterLink(*tag, LIGHTTAG_TEXTURE, Xbase), &matLink);
        if (manager != nullptr)
            distribution = manager->convertZizuzaNodes(nullptr, P_UNKNOWN, getParameterLink(*tag, LIGHTTAG_DISTRIBUTION, Xbase), &matLink);
        if (opacityTexture != nullptr)
            opacityTexture->set(A_VALUE, opacity, true);
        // One value off its default is enough: a visible light with shadows and a general
        // visibility of 0.5 needs the layer.
        needsObjectLayer = !cameraVisible || !shadowVisible || generalVisibility != 1.0 ? 1 : 0;
        // The conversions' nodes go to the front of the light's own list.
        GeDynamicArray<NodeLink> taken;
        for (Int32 i = 0; i < matLink.nodes.GetCount(); ++i)
            taken.Push(matLink.nodes[i]);
        for (Int32 i = 0; i < nodeLinks.GetCount(); ++i)
            taken.Push(nodeLinks[i]);
        nodeLinks = taken;
        // Emptied once the links are copied, so the next build does not take the same ones over
        // again.
        matLink.nodes.FreeArray();
    }
    else
    {
        // Without an enabled tag the host's brightness is the power itself, not a factor.
        power = float(getParameterReal(*object, LIGHT_BRIGHTNESS, 0.0));
        emission = Zizuza::ApiNode::create(NT_EMIS_TEXTURE, *materialGraph, true);
        colorNode = Zizuza::ApiNode::create(NT_TEX_RGB, *materialGraph, true);
        if (colorNode != nullptr)
            colorNode->set(A_VALUE, engineColour(hostColour), true);
        if (Zizuza::ApiNode* white = Zizuza::ApiNode::create(NT_TEX_RGB, *materialGraph, true))
        {
            white->set(A_VALUE, Zizuza::Vec3<float>::make(1.0f, 1.0f, 1.0f), true);
            materialNode->connectTo(P_DIFFUSE, white, true, false);
        }
        // Hides the shape by zero opacity; when it is shown, the internal texture keeps the value
        // it was created with.
        if (!getParameterBool(*object, LIGHT_AREADETAILS_SHOWINRENDER, 1) && opacityTexture != nullptr)
            opacityTexture->set(A_VALUE, 0.0f, true);
    }

    if (emission != nullptr)
    {
        materialNode->connectTo(P_EMISSION, emission, true, false);
        emission->connectTo(P_TEX_OR_EFF, texture != nullptr ? texture : colorNode, true, false);
        emission->connectTo(P_DISTRIBUTION, distribution, true, false);
        emission->setPinValue(P_POWER, power, true);
        // Only the black-body emission has a temperature and its normalisation.
        if (emission->type() == NT_EMIS_BLACKBODY)
        {
            emission->setPinValue(P_TEMPERATURE, temperature, true);
            emission->setPinValue(P_NORMALIZE, normalize, true);
        }
        emission->setPinValue(P_SURFACE_BRIGHTNESS, surfaceBrightness, true);
        emission->setPinValue(P_SAMPLING_RATE, samplingRate, true);
        emission->setPinValue(P_LIGHT_PASS_ID, lightPassId, true);
    }
    materialNode->setPinValue(P_SMOOTH, false, true);
    return materialNode;
}

// Hands over materialOutput, so the material has to be built first. Without a shape nothing is
// sent.
void myLight::updateMesh(Zizuza::ApiNode* mesh)
{
    if (shapeMesh != nullptr)
        shapeMesh->sendDataToZizuza(object, mesh, materialOutput, sceneScale);
}

LightCollector::~LightCollector()
{
    clear();
}

// The shapes are made once and shared by the lights. While cachesReady is set, a call returns at
// once and its scale has no effect.
void LightCollector::prepareLightCaches(Float scale)
{
    if (cachesReady)
        return;
    planeMesh.make(Oplane, scale);
    cubeMesh.make(Ocube, scale);
    discMesh.make(Odisc, scale);
    cylinderMesh.make(Ocylinder, scale);
    sphereMesh.make(Osphere, scale);
    cachesReady = 1;
}

// Returns a pointer to a member of the collector, so lights must not outlive it. A null object and
// any shape value not listed get the plane.
MeshData* LightCollector::shapeOf(BaseObject* op)
{
    switch (op != nullptr ? getParameterLong(*op, LIGHT_AREADETAILS_SHAPE, 0) : 1)
    {
    case 0:
        return &discMesh;
    case 2:
        return &sphereMesh;
    case 3:
    case 8:
        return &cylinderMesh;
    case 4:
        return &cubeMesh;
    default:
        return &planeMesh;
    }
}

// Resolves the links once so that findLight can compare plain pointers. It has to run again
// whenever links were set anew.
void LightCollector::calcC4dObjects()
{
    for (auto& light : lights)
        light->resolvedObject = light->link != nullptr ? static_cast<BaseObject*>(light->link->GetLink(document)) : nullptr;
}

// The search starts behind the previous hit, so records in the order of the lights are found at
// the first step. With 4 lights and the cursor at 3 it tries 3, 0, 1, 2. The index is written only
// on a hit.
myLight* LightCollector::findLight(BaseObject* op, Int32& index)
{
    const Int32 count = getLightCount();
    if (count == 0)
        return nullptr;
    // The list may have shrunk since the last search. A cursor equal to the count is allowed, as
    // the modulo turns it into 0.
    if (findCursor < 0 || findCursor > count)
        findCursor = 0;
    for (Int32 step = 0; step < count; ++step)
    {
        const Int32 i = (findCursor + step) % count;
        if (lights[size_t(i)]->resolvedObject == op)
        {
            index = i;
            lights[size_t(i)]->object = op;
            findCursor = i + 1;
            return lights[size_t(i)].get();
        }
    }
    return nullptr;
}

// Allocates the link that removeEmpty or clear frees later; a record without an object gets none.
// The returned pointer stays valid while the list grows, because the vector holds unique pointers.
myLight* LightCollector::addLight(const HierarchyData* record)
{
    auto light = std::make_unique<myLight>(record->object);
    if (record->object != nullptr)
    {
        light->link = BaseLink::Alloc();
        light->link->SetLink(record->object);
        light->ipPath = record->path;
    }
    lights.push_back(std::move(light));
    return lights.back().get();
}

void LightCollector::removeEmpty(Int32 stamp)
{
    // Going backwards keeps the remaining indices right after an erase.
    for (size_t i = lights.size(); i-- > 0;)
    {
        myLight& light = *lights[i];
        if (light.passStamp == stamp && light.object != nullptr)
            continue;
        // Must come before the erase, which destroys the light along with its graph.
        BaseLink::Free(light.link);
        lights.erase(lights.begin() + std::ptrdiff_t(i));
    }
}

void LightCollector::clear()
{
    passCounter = 0;
    currentMesh = nullptr;
    for (auto& light : lights)
        BaseLink::Free(light->link);
    lights.clear();
}

// Builds the light's graph from nothing. The connected argument goes in as the node at the light's
// input and comes out as the new output node; if building stops before that node is ready, a
// graph-owned former node has been replaced by null. The light must have an object.
void LightCollector::rebuild(myLight& light, Zizuza::ApiNode*& connected, Float32 scale)
{
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (connected != nullptr && connected->graphOwned())
    {
        // The root graph holds the whole scene and must never be destroyed with one light.
        if (Zizuza::ApiNodeGraph* owner = connected->graphOwner(); owner != nullptr && owner != root)
            owner->destroy();
        connected = nullptr;
    }
    // The light's previous graph was the one at its input, or is left from another input.
    if (light.lightGraph != nullptr && stillExists(light.lightGraph))
        light.lightGraph->destroy();
    light.lightGraph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *root);
    if (light.lightGraph == nullptr)
        return;
    light.lightGraph->setName(light.object->GetName().GetStdString().c_str());
    light.scatterNode = Zizuza::ApiNode::create(NT_GEO_SCATTER, *light.lightGraph, true);
    light.outputNode = Zizuza::ApiNode::create(NT_OUT_GEOMETRY, *light.lightGraph, true);
    if (light.scatterNode == nullptr || light.outputNode == nullptr)
        return;
    light.outputNode->connectTo(P_INPUT, light.scatterNode, true, false);
    connected = light.outputNode;
    // Nested in the light's graph, so the material belongs to the light and goes with it.
    light.materialGraph = Zizuza::ApiNodeGraph::create(GT_STANDARD, *light.lightGraph);
    // Has to precede the mesh and the layer: the mesh is sent with the material output, and
    // needsObjectLayer is decided here.
    if (light.materialGraph != nullptr)
        light.createLightMaterial();
    light.meshNode = Zizuza::ApiNode::create(NT_GEO_MESH, *light.lightGraph, true);
    if (light.meshNode == nullptr)
        return;
    light.meshNode->set(A_GEOIMP_LOAD_VERTEX_NORMALS, true, false);
    light.shapeMesh = shapeOf(light.object);
    light.updateMesh(light.meshNode);
    if (light.needsObjectLayer)
    {
        Zizuza::ApiNode* map = Zizuza::ApiNode::create(NT_OBJECTLAYER_MAP, *light.lightGraph, true);
        if (map != nullptr)
        {
            map->connectTo(P_GEOMETRY, light.meshNode, true, false);
            map->evaluate();
            if (Zizuza::ApiNode* layer = map->createInternalIx(1, NT_OBJECTLAYER, true, true))
            {
                layer->setPinValue(P_GENERAL_VISIBILITY, float(light.generalVisibility), true);
                layer->setPinValue(P_CAMERA_VISIBILITY, light.cameraVisible != 0, true);
                layer->setPinValue(P_SHADOW_VISIBILITY, light.shadowVisible != 0, true);
            }
            light.scatterNode->connectTo(P_GEOMETRY, map, true, false);
        }
    }
    else
        light.scatterNode->connectTo(P_GEOMETRY, light.meshNode, true, false);
    // A single transform places the geometry once. A moved light does not take a shortcut here,
    // since a new matrix makes isChanged report a change and the whole graph is built again.
    Matrix64 mg = light.object->GetMg();
    Zizuza::Matrix<float> transform;
    matrixToZizuza(mg, Vector64(1.0, 1.0, -1.0), &transform, scale);
    light.scatterNode->set(A_TRANSFORMS, &transform, 1, true);
}

// Returns the light group, creating it when null is passed, so the caller has to keep the result.
// Null comes back when no group could be made. Bit 2 is added to flags when a light was rebuilt or
// the number of inputs changed; other bits stay as they were.
Zizuza::ApiNode* LightCollector::createLightMeshes(BaseDocument* doc, Zizuza::ApiNode* lightGroup, GeDynamicArray<HierarchyData>& records, Float32 scale,
                                                   Int32& flags)
{
    if (document != doc)
        passCounter = 0;
    document = doc;
    currentMesh = nullptr;
    if (lightMatManager != nullptr)
        lightMatManager->setDocs(doc, doc);
    calcC4dObjects();
    const Int32 recordCount = records.GetCount();
    ExportState* live = exportState();
    const bool finalRender = live != nullptr && live->finalRenderActive.load();
    // In the first two passes for a document, equal counts allow light i to be bound to record i
    // by place, even if its link no longer leads to that object.
    if (!finalRender && passCounter < 2 && getLightCount() == recordCount)
    {
        for (Int32 i = 0; i < recordCount; ++i)
        {
            myLight& light = *lights[size_t(i)];
            if (light.link == nullptr)
                light.link = BaseLink::Alloc();
            light.link->SetLink(records[i].object);
            light.object = records[i].object;
            light.isChanged();
        }
        // The links now lead to other objects, and findLight would otherwise compare with the old
        // ones.
        calcC4dObjects();
    }
    for (Int32 i = 0; i < recordCount; ++i)
    {
        Int32 index = -1;
        myLight* light = findLight(records[i].object, index);
        if (light == nullptr)
            light = addLight(&records[i]);
        // A light that no record claims keeps its older stamp and is removed below.
        light->passStamp = passCounter;
    }
    removeEmpty(passCounter);

    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    if (lightGroup == nullptr && root != nullptr)
    {
        lightGroup = Zizuza::ApiNode::create(NT_GEO_GROUP, *root, true);
        if (lightGroup != nullptr)
            lightGroup->setName("Light Group");
    }
    if (lightGroup == nullptr)
        return nullptr;
    const Int32 n = getLightCount();
    const Int32 p = lightGroup->getInt(A_PIN_COUNT);
    // Inputs are added before the wiring and taken away after it. With 2 inputs and 4 lights the
    // count rises to 4 first; with 5 inputs and 3 lights, inputs 3 and 4 are cleaned up before the
    // count drops to 3.
    if (p < n)
        lightGroup->set(A_PIN_COUNT, n, true);
    bool rebuilt = false;
    for (Int32 i = 0; i < n; ++i)
    {
        myLight& light = *lights[size_t(i)];
        Zizuza::ApiNode* connected = lightGroup->connectedNodeIx(unsigned(i));
        if (light.object != nullptr)
        {
            const bool changed = light.isChanged() != 0;
            // The comparison with the input also catches lights that moved up: when light 1 of
            // three is removed, light 2 becomes index 1, does not find its output there and is
            // rebuilt.
            if (changed || light.objectChanged || light.tagChanged || connected != light.outputNode || light.outputNode == nullptr)
            {
                rebuild(light, connected, scale);
                rebuilt = true;
            }
        }
        // Reads the input again, because a rebuild may have destroyed the node that was connected.
        if (lightGroup->connectedNodeIx(unsigned(i)) != connected)
            lightGroup->connectToIx(unsigned(i), connected, true, false);
    }
    for (Int32 i = n; i < p; ++i)
    {
        Zizuza::ApiNode* former = lightGroup->inputNodeIx(unsigned(i));
        if (former != nullptr && former->graphOwned())
            if (Zizuza::ApiNodeGraph* owner = former->graphOwner(); owner != nullptr && owner != root)
                owner->destroy();
    }
    if (n != p)
        lightGroup->set(A_PIN_COUNT, n, true);
    if (n != p || rebuilt)
        flags |= 2;
    ++passCounter;
    return lightGroup;
}

void deleteLightSubNodes(Zizuza::ApiNode* node)
{
    if (node == nullptr)
        return;
    // The whole tree is collected before anything is destroyed, then taken from the back.
    // Destroying one item can remove others, hence the test before each.
    Zizuza::ApiItemArray items;
    node->collectItemTree(items);
    for (size_t i = items.size(); i-- > 0;)
        if (Zizuza::ApiItem* item = items.get(i); item != nullptr && stillExists(item))
            item->destroy();
}
