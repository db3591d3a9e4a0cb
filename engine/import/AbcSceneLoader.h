#pragma once
// Turns the object hierarchy of an open archive into the nodes of a geometry archive graph:
// mesh nodes (with object layer maps), groups, placements and scatter nodes from transforms,
// cameras, and the linkers around them. One loader serves one load.
//
// A reload reuses every old linker whose type and name come up again, so connections made to
// the graph's pins survive; a stopped load removes exactly the nodes it created.

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ThreadWithStatus.h"
#include "import/AlembicArchive.h"
#include "import/AlembicGeometryReader.h"
#include "import/abcreader/IObject.h"
#include "import/abcreader/IXformSchema.h"
#include "nodes/NodeTypes.h"

class Node;
class NodeGraph;
class NodeItem;

class AbcSceneLoader
{
public:
    using LinkerKey = std::pair<NodeType, std::string>;
    using LinkerMap = std::map<LinkerKey, Node*>;
    using InstanceKeys = std::array<AbcReader::ArraySampleKey, 7>;

    AbcSceneLoader(const std::string& name, const RefPtr<AlembicArchive>& archive);
    ~AbcSceneLoader();
    AbcSceneLoader(const AbcSceneLoader&) = delete;
    AbcSceneLoader& operator=(const AbcSceneLoader&) = delete;

    // Loads the archive into the graph; cancelled tells afterwards whether the load was stopped.
    void load(NodeGraph& target);
    // The walk of one object (the scene job's work).
    Node* loadObject(const AbcReader::IObject& object, bool skipOwnTransform);
    // The linker of that type and name from the old ones, else a new one.
    Node* takeOrCreate(const std::string& name, NodeType type, LinkerMap& oldLinkers);
    // Runs node changes on the message thread; a call given up stops the load.
    bool onMessageThread(const std::function<void()>& work);

    // 0, or 1 once the load was stopped.
    int32_t cancelled = 0;

private:
    friend class AbcMeshLoaderThread;
    friend class AbcSceneLoaderThread;

    void indexTarget();
    Node* walkTop();
    std::string readMarker(const AbcReader::IObject& object);
    Node* loadScatter(const AbcReader::IObject& object);
    Node* placeTransform(const AbcReader::IObject& object, const AbcReader::IXformSchema& schema);
    void importCamera(const AbcReader::IObject& object);
    Node* createMeshNode(const AbcReader::IObject& object);
    Node* groupOf(const AbcReader::IObject& object, const std::vector<Node*>& children);
    Node* createNode(NodeType type, const std::string& name);
    void destroyCreated();
    void finish();
    bool stopRequested();
    bool boolSetting(AttributeId id) const;
    float scaleFactor() const;

    std::string name;
    RefPtr<AlembicArchive> archive;
    NodeGraph* target = nullptr;
    std::vector<NodeItem*> oldItems;
    LinkerMap oldInputLinkers;
    LinkerMap oldOutputLinkers;
    std::vector<NodeItem*> createdItems;
    LinkerMap newInputLinkers;
    std::vector<Node*> inputLinkers;
    std::vector<Node*> outputLinkers;
    std::vector<std::pair<AbcReader::IObject, Node*>> deferredMeshes;
    std::map<uint32_t, RefPtr<AlembicGeometryReader>> sharedReaders;
    std::map<InstanceKeys, uint32_t> instanceKeys;
    std::map<std::string, Node*> loadedObjects;
    // Objects whose walk is under way: an instance of one of them would recurse without end.
    std::set<std::string> objectsInProgress;
};

// The scene job: walks the top object on the thread that runs it.
class AbcSceneLoaderThread : public ThreadWithStatus
{
public:
    AbcSceneLoaderThread(AbcSceneLoader& loader, const AbcReader::IObject& object);
    void run() override;
    Node* result() const { return resultNode; }

private:
    AbcSceneLoader& loader;
    AbcReader::IObject object;
    Node* resultNode = nullptr;
};

// The importer the geometry archive graph calls: true when the graph now shows the archive.
bool loadAbcScene(NodeGraph& target, const std::string& name, const RefPtr<AlembicArchive>& archive);
