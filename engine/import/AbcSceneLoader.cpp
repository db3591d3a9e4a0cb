#include "import/AbcSceneLoader.h"

#include <Imath/ImathMatrix.h>
#include <juce_events/juce_events.h>

#include <algorithm>

#include "base/Log.h"
#include "base/MatrixConversion.h"
#include "base/Utf8Text.h"
#include "import/AbcMeshLoaderThread.h"
#include "base/MessageThreadCall.h"
#include "import/AbcSceneImport.h"
#include "import/AlembicCamera.h"
#include "import/AlembicTransformReader.h"
#include "import/GeometryImportPreferences.h"
#include "import/abcreader/ICameraSchema.h"
#include "import/abcreader/ICurvesSchema.h"
#include "import/abcreader/IPolyMeshSchema.h"
#include "import/abcreader/ISubDSchema.h"
#include "import/abcreader/Visibility.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"

namespace abcSceneLoaderDetail
{
using namespace AbcReader;

// The extra camera pins that get input linkers, in their order.
const std::pair<PinId, const char*> extraCameraInputs[] = {
    {P_ORTHOGRAPHIC, "Orthographic"},
    {P_APERTURE_EDGE, "Aperture edge"},
    {P_AUTOFOCUS, "Autofocus"},
    {P_DISTORTION, "Distortion"},
};

RefPtr<ConstRefArray<Zizuza::Matrix<float>>> matrixArray(const std::vector<Zizuza::Matrix<float>>& matrices)
{
    return RefPtr<ConstRefArray<Zizuza::Matrix<float>>>(
        new ConstRefArray<Zizuza::Matrix<float>>(matrices.data(), matrices.size()));
}

void storeMatrices(Node& node, const std::vector<Zizuza::Matrix<float>>& matrices)
{
    AttributeValue& transforms = node.attributes().valueById(A_TRANSFORMS);
    transforms.setMatrixArray(matrixArray(matrices));
    node.attributes().noteWrite(transforms);
}

void setBoolAttribute(Node& node, AttributeId id, bool value)
{
    AttributeValue& target = node.attributes().valueById(id);
    target.setBool(value);
    node.attributes().noteWrite(target);
}

// The installed importer: the geometry archive graph reaches the loader through it.
const bool installed = (setAbcSceneImporter(&loadAbcScene), true);
} // namespace abcSceneLoaderDetail

using namespace abcSceneLoaderDetail;

bool loadAbcScene(NodeGraph& target, const std::string& name, const RefPtr<AlembicArchive>& archive)
{
    if (!archive || !archive->isOpen())
    {
        reportError("Can't load from a closed archive.");
        return false;
    }
    AbcSceneLoader loader(name, archive);
    loader.load(target);
    return loader.cancelled == 0;
}

AbcSceneLoader::AbcSceneLoader(const std::string& name, const RefPtr<AlembicArchive>& archive)
    : name(name),
      archive(archive)
{
}

AbcSceneLoader::~AbcSceneLoader() = default;

bool AbcSceneLoader::boolSetting(AttributeId id) const
{
    const AttributeValue* value = target->attributes().find(id);
    return value && value->getBool();
}

float AbcSceneLoader::scaleFactor() const
{
    const AttributeValue* unit = target->attributes().find(A_GEOIMP_SCALE_UNIT);
    return geometryImportScaleFactor(unit ? unit->getInt() : 0);
}

bool AbcSceneLoader::stopRequested()
{
    if (juce::Thread::currentThreadShouldExit())
        cancelled = 1;
    return cancelled != 0;
}

bool AbcSceneLoader::onMessageThread(const std::function<void()>& work)
{
    if (cancelled)
        return false;
    // A load inside a client's edit (the interface holds the edit lock over it) makes its node
    // changes on the calling thread: the message thread would wait for the lock to apply them,
    // and the caller for the message thread. They are edits under the lock, as the client's own.
    if (ChangeManager::lockHeldByThisThread())
    {
        work();
        return true;
    }
    if (messageThreadCall::call(work))
        return true;
    Log::error("The Alembic load of %s was stopped: the message thread did not take its node changes.", name.c_str());
    cancelled = 1;
    return false;
}

Node* AbcSceneLoader::createNode(NodeType type, const std::string& nodeName)
{
    Node* node = target->createNode(type, 0, nodeName, false, true, {0, 0});
    if (node)
        createdItems.push_back(node);
    return node;
}

void AbcSceneLoader::load(NodeGraph& graph)
{
    if (!archive || !archive->isOpen())
    {
        reportError("Can't load from a closed archive.");
        return;
    }
    target = &graph;
    indexTarget();
    Node* root = walkTop();
    if (cancelled == 0)
    {
        cancelled = AbcMeshLoaderThread::runStage(*this, root);
        if (cancelled == 0 && root)
        {
            Node* output = takeOrCreate("Geometry", NT_OUT_GEOMETRY, oldOutputLinkers);
            if (output)
            {
                outputLinkers.push_back(output);
                output->pin(P_INPUT).connectTo(root, 0);
            }
        }
    }
    deferredMeshes.clear();
    if (cancelled != 0)
        destroyCreated();
    else
        finish();
}

void AbcSceneLoader::indexTarget()
{
    oldItems.clear();
    oldInputLinkers.clear();
    oldOutputLinkers.clear();
    newInputLinkers.clear();
    inputLinkers.clear();
    outputLinkers.clear();
    sharedReaders.clear();
    for (const auto& [item, linkerIndex] : target->ownedItems())
    {
        if (item->isNode() && item->isLinker())
        {
            Node* node = static_cast<Node*>(item);
            LinkerMap& linkers = item->isOutputLinker() ? oldOutputLinkers : oldInputLinkers;
            linkers[{node->type(), item->name()}] = node;
        }
        else
            oldItems.push_back(item);
    }
}

Node* AbcSceneLoader::walkTop()
{
    const IObject top = archive->topObject();
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager && manager->isThisTheMessageThread())
    {
        AbcSceneLoaderThread job(*this, top);
        job.runInCurrentThread();
        return job.result();
    }
    return loadObject(top, false);
}

std::string AbcSceneLoader::readMarker(const IObject& object)
{
    std::string marker;
    try
    {
        const ICompoundProperty properties = object.getProperties();
        const PropertyHeader* header = properties.valid() ? properties.getPropertyHeader("vazivudodaro_nodetype") : nullptr;
        if (header && IStringProperty::matches(*header))
        {
            const IStringProperty property(properties, "vazivudodaro_nodetype");
            if (property.isConstant() && property.getNumSamples() > 0)
                marker = property.getValue(ISampleSelector(int64_t(0)));
        }
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
    }
    return marker;
}

Node* AbcSceneLoader::loadObject(const IObject& given, bool skipOwnTransform)
{
    if (stopRequested())
        return nullptr;
    IObject object = given;
    if (object.isInstanceRoot())
        object = archive->findObject(object.instanceSourcePath());
    if (!object.valid())
        return nullptr;
    const std::string fullName = object.getFullName();
    if (const auto found = loadedObjects.find(fullName); found != loadedObjects.end())
        return found->second;
    // An instance of an object whose walk is under way (itself or an ancestor) would recurse
    // without end: it is left out.
    if (!objectsInProgress.insert(fullName).second)
    {
        Log::error("Alembic instance %s refers to itself or one of its ancestors and is left out.",
                   given.getFullName().c_str());
        return nullptr;
    }
    struct InProgress
    {
        std::set<std::string>& set;
        const std::string& name;
        ~InProgress() { set.erase(name); }
    } inProgress{objectsInProgress, fullName};

    std::vector<Node*> children;
    bool walkChildren = true;
    if (readMarker(object) == "scatter")
        if (Node* scatter = loadScatter(object))
        {
            children.push_back(scatter);
            walkChildren = false;
        }
    if (walkChildren)
    {
        const ObjectHeader& header = object.getHeader();
        const bool geometry = boolSetting(A_ABCIMP_IMPORT_GEOMETRY);
        if (ICamera::matches(header) && boolSetting(A_ABCIMP_IMPORT_CAMERAS))
            importCamera(object);
        else if (IPolyMesh::matches(header) || ICurves::matches(header) || ISubD::matches(header))
        {
            if (geometry)
                if (Node* mesh = createMeshNode(object))
                    children.push_back(mesh);
        }
        else if (geometry && IPoints::matches(header))
            reportWarning("Zizuza doesn't support point objects. Skipping %s", fullName.c_str());
        else if (geometry && INuPatch::matches(header))
            reportWarning("Zizuza doesn't support NURBS objects. Skipping %s", fullName.c_str());
        else if (geometry && ILight::matches(header))
            reportWarning("Zizuza doesn't support native light objects. Skipping %s", fullName.c_str());
        for (size_t i = 0; i < object.getNumChildren() && cancelled == 0; ++i)
        {
            try
            {
                if (Node* child = loadObject(object.getChild(i), false))
                    children.push_back(child);
            }
            catch (const std::exception& failure)
            {
                Log::error("%s", failure.what());
            }
        }
    }
    if (cancelled)
        return nullptr;
    Node* result = groupOf(object, children);
    if (!skipOwnTransform && result && IXform::matches(object.getHeader()))
    {
        try
        {
            const IXformSchema schema(object);
            if (!isConstantIdentityTransform(schema) && schema.getNumSamples() > 0)
                if (Node* placement = placeTransform(object, schema))
                {
                    placement->pin(P_GEOMETRY).connectTo(result, 0);
                    result = placement;
                }
        }
        catch (const std::exception& failure)
        {
            Log::error("%s", failure.what());
        }
    }
    if (cancelled)
        return nullptr;
    loadedObjects[fullName] = result;
    return result;
}

Node* AbcSceneLoader::groupOf(const IObject& object, const std::vector<Node*>& children)
{
    if (children.empty())
        return nullptr;
    if (children.size() == 1)
        return children.front();
    Node* group = createNode(NT_GEO_GROUP, object.getName());
    if (!group)
        return nullptr;
    AttributeValue& count = group->attributes().valueById(A_PIN_COUNT);
    count.setInt(int32_t(std::min(children.size(), size_t(INT32_MAX))));
    group->attributes().noteWrite(count);
    group->evaluate(false);
    const std::vector<NodePin*>& pins = group->dynamicPinList();
    for (size_t i = 0; i < children.size() && i < pins.size(); ++i)
        pins[i]->connectTo(children[i], 0);
    return group;
}

Node* AbcSceneLoader::createMeshNode(const IObject& object)
{
    Node* mesh = createNode(NT_GEO_MESH, object.getName());
    if (!mesh)
        return nullptr;
    Node* result = mesh;
    if (boolSetting(A_ABCIMP_LOAD_OBJECTS))
        if (Node* map = createNode(NT_OBJECTLAYER_MAP, object.getName()))
        {
            map->pin(P_GEOMETRY).connectTo(mesh, 0);
            result = map;
        }
    mesh->copyAttrsFrom(target->attributes(), 0);
    AttributeValue& fileName = mesh->attributes().valueById(A_FILENAME);
    fileName.reset();
    mesh->attributes().noteWrite(fileName);
    if (!boolSetting(A_ABCIMP_SUBDIV_ALL_MESHES) && !ISubD::matches(object.getHeader()))
    {
        AttributeValue& level = mesh->attributes().valueById(A_SUBD_LEVEL);
        level.setInt(0);
        mesh->attributes().noteWrite(level);
    }
    deferredMeshes.emplace_back(object, mesh);
    return result;
}

Node* AbcSceneLoader::loadScatter(const IObject& object)
{
    if (object.getNumChildren() == 0)
        return nullptr;
    const IObject first = object.getChild(size_t(0));
    if (!IXform::matches(first.getHeader()))
    {
        reportWarning("Alembic object is marked as scatter node, but its child objects are not transforms.");
        return nullptr;
    }
    Node* geometry = loadObject(first, true);
    if (!geometry)
        return nullptr;
    try
    {
        const IXformSchema firstSchema(first);
        const bool inherits = firstSchema.getNumSamples() > 0 && firstSchema.getInheritsXforms(ISampleSelector(int64_t(0)));
        Node* scatter = createNode(NT_GEO_SCATTER, object.getName());
        if (!scatter)
            return nullptr;
        setBoolAttribute(*scatter, A_INHERIT, inherits);
        scatter->pin(P_GEOMETRY).connectTo(geometry, 0);
        RefPtr<AlembicTransformReader> reader(new AlembicTransformReader(scaleFactor()));
        reader->addSchema(firstSchema);
        bool skipped = false;
        for (size_t i = 1; i < object.getNumChildren(); ++i)
        {
            try
            {
                const IObject child = object.getChild(i);
                if (IXform::matches(child.getHeader()))
                    reader->addSchema(IXformSchema(child));
                else
                    skipped = true;
            }
            catch (const std::exception& failure)
            {
                Log::error("%s", failure.what());
                skipped = true;
            }
            if (stopRequested())
                return nullptr;
        }
        if (skipped)
            reportWarning("Alembic object is marked as scatter node, but contains an object which is not a transform. "
                         "Skipped this object");
        const Zizuza::Vec2<float> span = reader->timeSpan();
        if (!(span.x < span.y))
        {
            std::vector<Zizuza::Matrix<float>> matrices;
            reader->evaluateMatrices(0.0f, matrices);
            storeMatrices(*scatter, matrices);
            scatter->evaluate(false);
        }
        else if (!onMessageThread([&] { scatter->setAnimator(A_TRANSFORMS, reader.get(), 3); }))
            return nullptr;
        return scatter;
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return nullptr;
    }
}

Node* AbcSceneLoader::placeTransform(const IObject& object, const IXformSchema& schema)
{
    Node* placement = createNode(NT_GEO_SCATTER, object.getName());
    if (!placement)
        return nullptr;
    setBoolAttribute(*placement, A_INHERIT, schema.getInheritsXforms(ISampleSelector(int64_t(0))));
    const bool animated = !schema.isConstant() || GetVisibilityProperty(object).valid();
    if (!animated)
    {
        const Imath::M44d matrix = schema.getValue(ISampleSelector(int64_t(0))).getMatrix();
        storeMatrices(*placement, {toMatrix3x4(matrix, scaleFactor())});
    }
    else
    {
        RefPtr<AlembicTransformReader> reader(new AlembicTransformReader(scaleFactor()));
        reader->addSchema(schema);
        if (!onMessageThread([&] { placement->setAnimator(A_TRANSFORMS, reader.get(), 3); }))
            return nullptr;
    }
    placement->evaluate(false);
    return placement;
}

void AbcSceneLoader::importCamera(const IObject& object)
{
    onMessageThread([&] {
        Node* camera = target->createNode(NT_CAM_THINLENS, 0, object.getName(), false, true, {0, 0});
        if (!camera)
            return;
        if (importAlembicCamera(object, *camera, scaleFactor()) != alembicCamera::imported)
        {
            camera->owner()->destroyItem(camera, false);
            return;
        }
        createdItems.push_back(camera);
        if (Node* output = takeOrCreate(object.getName(), NT_OUT_CAMERA, oldOutputLinkers))
        {
            outputLinkers.push_back(output);
            output->pin(P_INPUT).connectTo(camera, 0);
        }
        if (!boolSetting(A_ABCIMP_EXTRA_CAMERA_INPUTS))
            return;
        for (const auto& [pinId, label] : extraCameraInputs)
        {
            NodePin& pin = camera->pin(pinId);
            const NodeType type = NodeType(NT_IN_OFFSET + int(pin.type()));
            if (Node* input = takeOrCreate(camera->name() + "-" + label, type, oldInputLinkers))
            {
                inputLinkers.push_back(input);
                pin.connectTo(input, 0);
            }
        }
    });
}

Node* AbcSceneLoader::takeOrCreate(const std::string& linkerName, NodeType type, LinkerMap& oldLinkers)
{
    const auto found = oldLinkers.find({type, linkerName});
    if (found != oldLinkers.end())
    {
        Node* node = found->second;
        oldLinkers.erase(found);
        return node;
    }
    return createNode(type, linkerName);
}

void AbcSceneLoader::destroyCreated()
{
    // Newest first: nodes made later may hang below earlier ones.
    for (auto item = createdItems.rbegin(); item != createdItems.rend(); ++item)
        if ((*item)->owner())
            (*item)->owner()->destroyItem(*item, false);
    createdItems.clear();
}

void AbcSceneLoader::finish()
{
    for (NodeItem* item : oldItems)
        if (item && item->owner())
            item->owner()->destroyItem(item, false);
    oldItems.clear();
    for (LinkerMap* linkers : {&oldInputLinkers, &oldOutputLinkers})
    {
        for (const auto& [key, node] : *linkers)
        {
            if (!node)
            {
                reportError("Tried to destroy a null linker node");
                continue;
            }
            node->owner()->destroyItem(node, false);
        }
        linkers->clear();
    }
    std::stable_partition(inputLinkers.begin(), inputLinkers.end(),
                          [](const Node* node) { return node->type() != NT_IN_OBJECTLAYER; });
    for (size_t i = 0; i < inputLinkers.size(); ++i)
        inputLinkers[i]->setPosition({100.0f * float(i), -150.0f});
    for (size_t i = 0; i < outputLinkers.size(); ++i)
        outputLinkers[i]->setPosition({100.0f * float(i), 150.0f});
}

AbcSceneLoaderThread::AbcSceneLoaderThread(AbcSceneLoader& loader, const AbcReader::IObject& object)
    : ThreadWithStatus("Alembic loader"),
      loader(loader),
      object(object)
{
}

void AbcSceneLoaderThread::run()
{
    setStatus(juce::String("Loading ") + utf8ToJuceString(loader.name.c_str())
                  + juce::String::charToString(juce::juce_wchar(0x2026)),
              -1);
    resultNode = loader.loadObject(object, false);
    clearStatus();
}
