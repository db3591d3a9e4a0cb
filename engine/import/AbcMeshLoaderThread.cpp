/*
 * Fills the mesh nodes queued in loader.deferredMeshes with Alembic geometry and connects their
 * material and object inputs. runStage() runs stage() through a job when called on the message
 * thread, and directly otherwise. For each mesh, loadGeometry() picks the schema and loadSchema()
 * finds or makes the reader, updates the animator and passes the node changes to applyGeometry().
 * The loader carries what meshes share: readers by instance id, instance keys and input linkers. A
 * mesh that fails does not keep the ones after it from loading.
 */
#include "import/AbcMeshLoaderThread.h"

#include <juce_events/juce_events.h>

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "import/AlembicMeshAnimator.h"
#include "import/abcreader/ICurvesSchema.h"
#include "import/abcreader/IPolyMeshSchema.h"
#include "import/abcreader/ISubDSchema.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"

namespace abcMeshLoaderDetail
{
using namespace AbcReader;

// The mesh attribute set as the mesh stage installs it.
constexpr uint32_t meshLayoutVersion = 2250000;

const AttributeId subdivisionAttributes[] = {A_SUBD_LEVEL,           A_SUBD_SHARPNESS,
                                             A_SUBD_BOUND_INTERP,    A_SUBD_FVR_BOUND_INTERP,
                                             A_SUBD_FVR_PROPAGATE_CORNERS, A_SUBD_SCHEME};

// 0 stands for no id. Only a constant property with a sample counts, so an id cannot change over
// time.
uint32_t explicitInstanceId(const ICompoundProperty& user)
{
    if (!user.valid())
        return 0;
    const PropertyHeader* header = user.getPropertyHeader("vazivudodaro_instanceid");
    if (!header || !IUInt32Property::matches(*header))
        return 0;
    const IUInt32Property property(user, "vazivudodaro_instanceid");
    if (!property.isConstant() || property.getNumSamples() == 0)
        return 0;
    return property.getValue(ISampleSelector(int64_t(0)));
}

// The names of a string array user property whose first sample has rank 1; false otherwise.
bool assignedNames(const ICompoundProperty& user, const char* name, std::vector<std::string>& names)
{
    // A property that cannot be read is logged and treated as absent, so the caller falls back to
    // the names on the node.
    try
    {
        if (!user.valid())
            return false;
        const PropertyHeader* header = user.getPropertyHeader(name);
        if (!header || !IStringArrayProperty::matches(*header))
            return false;
        const IStringArrayProperty property(user, name);
        if (property.getNumSamples() == 0)
            return false;
        const auto sample = property.getValue(ISampleSelector(int64_t(0)));
        if (sample->getDimensions().rank() != 1)
            return false;
        names.assign(sample->get(), sample->get() + sample->size());
        return true;
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return false;
    }
}

// Null entries are kept as empty strings because connectInputs() matches names to pins by
// position.
std::vector<std::string> namesOf(const Node& node, AttributeId id)
{
    std::vector<std::string> names;
    if (const AttributeValue* value = node.attributes().find(id))
        for (const char* text : *value->getStringArray())
            names.emplace_back(text ? text : "");
    return names;
}

bool hasSamples(const IPolyMeshSchema& schema)
{
    return schema.getPositionsProperty().getNumSamples() > 0;
}
bool hasSamples(const ICurvesSchema& schema)
{
    return schema.getPositionsProperty().getNumSamples() > 0;
}
bool hasSamples(const ISubDSchema& schema)
{
    return schema.getNumSamples() > 0;
}

// The object layer map the walk put in front of the mesh, if any.
Node* objectLayerMapOf(const Node& mesh)
{
    for (NodePin* pin : mesh.destinations())
        if (pin->node() && pin->node()->type() == NT_OBJECTLAYER_MAP)
            return pin->node();
    return nullptr;
}
} // namespace abcMeshLoaderDetail

using namespace abcMeshLoaderDetail;

AbcMeshLoaderThread::AbcMeshLoaderThread(AbcSceneLoader& loader, Node** root)
    : ThreadWithStatus("Alembic loader"),
      loader(loader),
      root(root)
{
}

void AbcMeshLoaderThread::run()
{
    stageResult = stage(loader, *root, this);
    clearStatus();
}

int AbcMeshLoaderThread::runStage(AbcSceneLoader& loader, Node*& root)
{
    // Asks for the message manager without creating one: in a process that has none, the stage
    // runs directly.
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager && manager->isThisTheMessageThread())
    {
        AbcMeshLoaderThread job(loader, &root);
        job.runInCurrentThread();
        return job.result();
    }
    return stage(loader, root, nullptr);
}

int AbcMeshLoaderThread::stage(AbcSceneLoader& loader, Node*& root, AbcMeshLoaderThread* job)
{
    const size_t count = loader.deferredMeshes.size();
    for (size_t i = 0; i < count; ++i)
    {
        const auto& [object, mesh] = loader.deferredMeshes[i];
        const int code = loadGeometry(loader, object, *mesh);
        if (job)
        {
            if (job->threadShouldExit())
                return stopped;
            job->setStatus("Loading " + utf8ToJuceString(object.getName().c_str()), int(i * 100 / count));
        }
        if (code == loaded)
            continue;
        // A failed mesh that is the whole archive gives no "Geometry" output.
        if (root == mesh || (root && root == objectLayerMapOf(*mesh)))
            root = nullptr;
        if (code == stopped || loader.cancelled)
            return stopped;
    }
    // Also the result when single meshes failed; only stopping gives another code.
    return 0;
}

int AbcMeshLoaderThread::loadGeometry(AbcSceneLoader& loader, const IObject& object, Node& mesh)
{
    try
    {
        const ObjectHeader& header = object.getHeader();
        if (IPolyMesh::matches(header))
            return loadSchema<IPolyMeshSchema>(loader, object, mesh);
        if (ISubD::matches(header))
            return loadSchema<ISubDSchema>(loader, object, mesh);
        // What is neither a polygon nor a subdivision mesh is taken as curves, so only these three
        // kinds may be queued.
        return loadSchema<ICurvesSchema>(loader, object, mesh);
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return failedRead;
    }
}

template <class Schema>
int AbcMeshLoaderThread::loadSchema(AbcSceneLoader& loader, const IObject& object, Node& mesh)
{
    const Schema schema(object);
    if (!hasSamples(schema))
        return noSamples;
    const ICompoundProperty user = schema.getUserProperties();
    uint32_t id = 0;
    // A bad id property only loses the given id: it stays 0, as if there were none, and the mesh
    // still loads.
    try
    {
        id = explicitInstanceId(user);
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
    }
    // An id given in the file wins over detection, which handles polygon meshes only.
    if constexpr (std::is_same_v<Schema, IPolyMeshSchema>)
        if (id == 0 && loader.boolSetting(A_ABCIMP_DETECT_INSTANCES))
            id = detectInstance(loader, schema);

    RefPtr<AlembicGeometryReader> reader;
    // Meshes with the same id use one reader, made from the attributes of the first of them. Id 0
    // is never shared, as it would join unrelated meshes.
    if (const auto shared = loader.sharedReaders.find(id); id != 0 && shared != loader.sharedReaders.end())
        reader = shared->second;
    else
    {
        reader = AlembicGeometryReader::create(mesh.attributes());
        if (id != 0)
            loader.sharedReaders[id] = reader;
    }
    reader->chooseUvSets(schema, schema.getArbGeomParams());
    RefPtr<AlembicMeshAnimator> animator(new AlembicMeshAnimator(loader.archive, reader, schema));
    // Reads the geometry on the calling thread, before applyGeometry() changes the node; a failure
    // here returns without those changes.
    const int code = animator->update(loader.target->time());
    if (code != 0)
        return code;
    if (!animator->hasGeometry())
        reader->readNames(object);
    // The lambda uses this call's locals by reference, so it has to finish before
    // onMessageThread() returns. A false result ends the stage.
    if (!loader.onMessageThread([&] { applyGeometry(loader, mesh, *animator, *reader, user); }))
        return stopped;
    return loaded;
}

// Gives meshes with the same sample keys the same non-zero id, so that loadSchema() shares one
// reader among them; 0 means not paired.
uint32_t AbcMeshLoaderThread::detectInstance(AbcSceneLoader& loader, const IPolyMeshSchema& schema)
{
    try
    {
        const ISampleSelector first(int64_t(0));
        Dimensions dimensions;
        schema.getPositionsProperty().getDimensions(dimensions, first);
        if (dimensions.numPoints() == 0)
            return 0;
        const IV2fGeomParam& uvs = schema.getUVsParam();
        const IN3fGeomParam& normals = schema.getNormalsParam();
        // Keys of sample 0 cannot tell a deforming mesh from a still copy of its first frame:
        // only meshes that never change are paired.
        if (!schema.getPositionsProperty().isConstant() || !schema.getFaceIndicesProperty().isConstant()
            || !schema.getFaceCountsProperty().isConstant() || (uvs.valid() && !uvs.isConstant())
            || (normals.valid() && !normals.isConstant()))
            return 0;
        // Seven slots: positions, face indices, face counts, then indices and values of the UVs
        // and of the normals. A slot that a mesh does not fill keeps its initial value, so two
        // meshes without normals agree there.
        AbcSceneLoader::InstanceKeys keys{};
        schema.getPositionsProperty().getKey(keys[0], first);
        schema.getFaceIndicesProperty().getKey(keys[1], first);
        schema.getFaceCountsProperty().getKey(keys[2], first);
        if (uvs.valid() && uvs.isIndexed())
            uvs.getIndexProperty().getKey(keys[3], first);
        if (uvs.valid())
            uvs.getValueProperty().getKey(keys[4], first);
        if (normals.valid() && normals.isIndexed())
            normals.getIndexProperty().getKey(keys[5], first);
        if (normals.valid())
            normals.getValueProperty().getKey(keys[6], first);
        const auto [entry, added] = loader.instanceKeys.emplace(keys, 0);
        // Ids count down from the top: the size is 1 after the first insertion, giving 0xFFFFFFFE,
        // then 0xFFFFFFFD. That keeps them away from small ids given in the file, which use the
        // same reader map. Keys already known return the id stored earlier.
        if (added)
            entry->second = ~uint32_t(loader.instanceKeys.size());
        return entry->second;
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return 0;
    }
}

void AbcMeshLoaderThread::applyGeometry(AbcSceneLoader& loader, Node& mesh, AttributeAnimator& animator,
                                        const AlembicGeometryReader& reader, const ICompoundProperty& user)
{
    const AttributeInfoSet& set = meshAttributeInfos();
    for (uint32_t i = 0; i < set.count(); ++i)
    {
        const AttributeInfo& info = set.data()[i];
        if (!info.existsInVersion(meshLayoutVersion))
            continue;
        if (info.isArray)
            // Applying the animator takes the animator's lock and then the reader's: the reader's
            // lock is not held here, so that order is the only one.
            mesh.setAnimator(info.id, &animator, 0);
        else
            reader.copyAttributeToNode(&mesh, info.id);
    }
    for (AttributeId id : subdivisionAttributes)
        reader.copyAttributeToNode(&mesh, id);
    // Comes after the attributes are set and before the names and dynamic pins are read, since
    // both are taken from the node.
    mesh.evaluate(false);

    std::vector<std::string> names;
    if (!assignedNames(user, "vazivudodaro_material_assign", names))
        names = namesOf(mesh, A_MATERIAL_NAMES);
    // Merging leaves the node name out of the label, so two meshes that both name Steel meet at
    // one input; otherwise each gets its own, such as A-Steel and B-Steel.
    connectInputs(loader, mesh, names, NT_IN_MATERIAL, PT_MATERIAL, "Material",
                  !loader.boolSetting(A_ABCIMP_MERGE_MATERIALS));
    if (!loader.boolSetting(A_ABCIMP_LOAD_OBJECTS))
        return;
    names.clear();
    if (!assignedNames(user, "vazivudodaro_object_assign", names))
        names = namesOf(mesh, A_OBJECT_NAMES);
    // Objects are connected at the map's pins, not the mesh's; without a map there is nothing to
    // connect.
    if (Node* map = objectLayerMapOf(mesh))
    {
        // The map follows the names of the mesh below it when its geometry input changed.
        map->pin(P_GEOMETRY).markChanged();
        map->evaluate(false);
        connectInputs(loader, *map, names, NT_IN_OBJECTLAYER, PT_OBJECTLAYER, "Object",
                      !loader.boolSetting(A_ABCIMP_MERGE_OBJECTS));
    }
}

void AbcMeshLoaderThread::connectInputs(AbcSceneLoader& loader, Node& node, const std::vector<std::string>& names,
                                        NodeType linkerType, NodePinType pinType, const char* fallback, bool prefix)
{
    size_t index = 0;
    // Goes over a copy, so a change to the node's pin list while connecting cannot upset the loop.
    for (NodePin* pin : std::vector<NodePin*>(node.dynamicPinList()))
    {
        if (pin->type() != pinType)
            continue;
        std::string label = index < names.size() ? names[index] : std::string();
        // Counts only pins of the wanted type, which pairs the n-th name with the n-th such pin.
        // The single name Steel on three material pins gives Steel, Material, Material; the last
        // two share one linker.
        ++index;
        if (label.empty())
            label = fallback;
        if (prefix)
            label = node.name() + "-" + label;
        // Keyed by type and label, so a material and an object of the same name stay apart. The
        // reference is into the map, so the assignment below stores the linker for later pins and
        // meshes.
        Node*& linker = loader.newInputLinkers[{linkerType, label}];
        if (!linker)
        {
            linker = loader.takeOrCreate(label, linkerType, loader.oldInputLinkers);
            // The pin stays unconnected, and the next pin with this label tries again because the
            // entry is still null.
            if (!linker)
                continue;
            loader.inputLinkers.push_back(linker);
        }
        pin->connectTo(linker, 0);
    }
}
