// Host instance objects as engine instancing. Every distinct object an instance shows (its
// base) gets, once, a "childGrp" group with one "SCT" scatter node per polygon object of the
// base's hierarchy, placed relative to the base; and one "BaseSct" scatter node whose
// transforms place "childGrp" once per instance of that base. All "BaseSct" nodes are the
// inputs of the "instGroup" group at input 9 of the scene's main group. Later passes reuse the
// nodes and rebuild only the parts the check marked.
#pragma once

#include <vector>

#include "ObjectLinker.h"
#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "core/KeptItem.h"
#include "core/myTimer.h"
#include "motionprocessor.h"

// Destroys the node and what it groups, scatters or maps, except meshes of the send thread's
// group 1 links (they belong to the regular export). A null node does nothing.
void deleteSubApiNodes(Zizuza::ApiNode* node);

// One base: its "BaseSct", its "childGrp", the hierarchy below it and the transforms of its
// instances in this pass.
class ScatterNode
{
public:
    void create2(BaseObject* baseObject, Zizuza::ApiNode* group, Int32 reuse);
    bool isLinkedTo(BaseObject* op) const { return op == base; }
    // One transform, or with motion blur one per step time (or none while the instance has no
    // motion holder yet).
    void addInstance(HierarchyData* rec, Int32 motionBlur);
    // Sends the transforms and plugs the scatter node into input index of the group; without
    // transforms the input is emptied.
    void attachToGeometryGroup(Zizuza::ApiNode* group, Int32 index, Int32 motionBlur, const Zizuza::ApiTimeSampling& sampling);
    void deleteApiNodes();
    void appendTransform(const Zizuza::Matrix<float>& m);
    void trimTransforms() { transforms.resize(size_t(count)); }

    KeptNode scatter;
    KeptNode baseGroup;
    GeDynamicArray<HierarchyData> hierarchy;
    GeDynamicArray<Vector64> checksums;
    std::vector<ObjectLink> links;
    BaseObject* base = nullptr;
    std::vector<Zizuza::Matrix<float>> transforms;
    Int32 count = 0;
    // -1: never checked, so the first check treats the record as new.
    Int32 lastIndex = -1;
    Float32 frameStart = 0.0f, frameEnd = 0.0f;
    // The document frame of the pass: the instances' current matrices are stored at it.
    Float currentFrame = 0.0;
    // The base's matrix cannot be inverted: it gets no instances (logged once).
    bool singular = false;
};

struct InstBaseHolder
{
    Int32 groupIndex = 0;
    BaseObject* base = nullptr;
    HierarchyData record {1};
};

class InstanceCollector
{
public:
    // Finds the bases of the instance records and checks their hierarchies; non-zero when a
    // base part must be rebuilt. force marks every part.
    Int32 findAndCheckBaseObjects(BaseDocument* doc, std::vector<HierarchyData>& instances, Int32 force);
    Int32 checkBaseChilds(BaseDocument* doc, std::vector<HierarchyData>& instances, Int32 force);
    void childsCollector(GeDynamicArray<HierarchyData>* list, BaseObject* cacheParent, BaseObject* op, HierarchyData rec);
    static Int32 findElementIndeks(std::vector<InstBaseHolder>& holders, BaseObject* base);
    Int32 generateBaseMeshes(BaseDocument* doc, Int32 slot, ObjectLinker*, std::vector<HierarchyData>&, std::vector<HierarchyData>& records,
                             Int32 motionBlur, Int32 update);
    void generateInstances(BaseDocument* doc, Zizuza::ApiNode* mainGroup, Int32 slot, ObjectLinker*, std::vector<HierarchyData>& instances,
                           Int32 motionBlur);
    Int32 finishAndSend(Zizuza::ApiNode* mainGroup, std::vector<HierarchyData>&, Int32 motionBlur);
    Int32 generate(BaseDocument* doc, Zizuza::ApiNode* mainGroup, Int32 slot, ObjectLinker* linker, std::vector<HierarchyData>& instances,
                   Int32 motionBlur, Int32 update);
    void deleteNodes();
    void reset();
    // A part of a base shows this mesh.
    bool usesMesh(Zizuza::ApiNode* mesh) const;

    std::vector<InstBaseHolder> bases;
    BaseDocument* document = nullptr;
    Int32 firstObject = 0;
    // The step times of the pass in seconds.
    std::vector<Float32> sampleTimes;
    Float32 frameStart = 0.0f, frameEnd = 0.0f;
    Float currentFrame = 0.0;
    Int32 framesPerSecond = 30;
    Int32 triangleCount = 0;
    std::vector<ScatterNode> scatterNodes;
    Zizuza::ApiNode* mainGroup = nullptr;
    Zizuza::ApiNode* instanceGroup = nullptr;
    Int32 slot = 9;
    myTimer baseCheckTimer;
    Int32 baseCount = 0, previousBaseCount = 0;

private:
    // Step times from frameStart to frameEnd at the motion processor's samples per frame.
    void fillStepTimes();
    bool buildPart(ScatterNode& node, Int32 index, Int32 input, bool objectBlur, const std::vector<Zizuza::Matrix<float>>& baseInverses,
                   const Zizuza::Matrix<float>& baseInverse, Int32 update);
    // The steps of a part: whether its mesh must be built again, its geometry (the regular
    // export's mesh or its own, behind an object layer when it asks for one), its motion
    // samples relative to the base.
    bool partChanged(ScatterNode& node, Int32 index);
    Zizuza::ApiNode* partGeometry(HierarchyData& entry, bool objectBlur);
    void samplePartMotion(const ScatterNode& node, HierarchyData& entry, const std::vector<Zizuza::Matrix<float>>& baseInverses,
                          const Zizuza::Matrix<float>& baseInverse, Int32 update, std::vector<Float32>& times,
                          std::vector<Zizuza::Matrix<float>>& samples);
    // One base's parts into its "childGrp"; true when one of them changed.
    bool generateBase(Int32 index, std::vector<HierarchyData>& records, Int32 motionBlur, Int32 update);
    // The inverses of the base's matrix at the step times (empty while it has no motion holder).
    std::vector<Zizuza::Matrix<float>> baseMotionInverses(InstBaseHolder& holder, const Matrix64& global,
                                                          const Zizuza::Matrix<float>& baseInverse, Int32 update);
    // The path of the regular export's record of the entry's object (motion data is found by it).
    static void takeRecordPath(HierarchyData& entry, const std::vector<HierarchyData>& records);
};

// The step times t = first, first + 1/s, ... while t <= last + 0.0001 (single precision, t
// accumulated), in frames.
std::vector<Float32> stepFrames(Float32 first, Float32 last, Float32 samplesPerFrame);

extern InstanceCollector* instanceCollector;
