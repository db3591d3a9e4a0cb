#pragma once
// The mesh stage of an archive load: every mesh node the walk found gets its geometry reader
// (shared between instances of one geometry), its mesh animator, and input linkers on its
// material pins and on the pins of its object layer map.

#include "base/ThreadWithStatus.h"
#include "import/AbcSceneLoader.h"

class AbcMeshLoaderThread : public ThreadWithStatus
{
public:
    // Codes of loading one geometry object.
    static constexpr int loaded = 0;
    static constexpr int stopped = 1;
    static constexpr int failedRead = 2;
    static constexpr int noSamples = 7;

    AbcMeshLoaderThread(AbcSceneLoader& loader, Node** root);
    void run() override;
    int result() const { return stageResult; }

    // 0, or 1 when the load was stopped; may set the root to null. On the message thread the
    // stage runs as a job.
    static int runStage(AbcSceneLoader& loader, Node*& root);

private:
    static int stage(AbcSceneLoader& loader, Node*& root, AbcMeshLoaderThread* job);
    static int loadGeometry(AbcSceneLoader& loader, const AbcReader::IObject& object, Node& mesh);
    template <class Schema>
    static int loadSchema(AbcSceneLoader& loader, const AbcReader::IObject& object, Node& mesh);
    static uint32_t detectInstance(AbcSceneLoader& loader, const AbcReader::IPolyMeshSchema& schema);
    static void applyGeometry(AbcSceneLoader& loader, Node& mesh, AttributeAnimator& animator,
                              const AlembicGeometryReader& reader, const AbcReader::ICompoundProperty& user);
    static void connectInputs(AbcSceneLoader& loader, Node& node, const std::vector<std::string>& names,
                              NodeType linkerType, NodePinType pinType, const char* fallback, bool prefix);

    AbcSceneLoader& loader;
    Node** root;
    int stageResult = 0;
};
