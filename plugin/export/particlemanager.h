// Particle sources as engine instancing. A source (host emitter, X-Particles emitter, the
// plug-in's scatter object, a fluid container, the volume object) gets a graph of its own named
// after the host object, holding a "SctGroup" with one scatter node per clone ("cloneSct" over
// an "ObjGroup" of the clone's meshes) or, without clones, one "BaseSct" over a small sphere;
// one transform per particle goes into those scatter nodes. All sources feed the "Particles"
// group at input 10 of the main group. A source in volume mode gets a "Medium" graph instead.
#pragma once

#include <memory>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"
#include "motionprocessor.h"

namespace tfd {
class TFDFluidContainer;
}

// False for null; true when the root graph owns the item directly.
bool ngIsValid(Zizuza::ApiItem* item);
// Scales the matrix's axes by axisScale in place and writes its rows, negating no z component.
void mtrxToZizuza(Matrix64& matrix, const Vector64& axisScale, Zizuza::Matrix<float>* out, float scale);

// The most voxels one fluid container is sampled at.
constexpr Int64 kMaxFluidVoxels = Int64(1) << 24;
// The most motion samples of one source.
constexpr Int32 kMaxParticleSamples = 500;

class myParticle
{
public:
    explicit myParticle(const HierarchyData& record);
    // Frees the host link; the engine nodes stay.
    void reset();
    void delNodes();
    Int32 checkUpdate(Int32 timeChanged);
    void collectClones();
    void collectChilds(GeDynamicArray<HierarchyData>& list, BaseObject* cacheParent, BaseObject* op, HierarchyData rec);
    Int32 generate(Int32 motion, Float startFrame, Float endFrame, Float currentFrame, Int32 samples, Zizuza::ApiTimeSampling& sampling,
                   Int32 force);

    void makeStdParticleMatrixes(BaseObject* op, Zizuza::ApiNode* group, Int32 motion, Float startFrame, Float32 endFrame, Float32 currentFrame,
                                 Int32 samples, Zizuza::ApiTimeSampling& sampling);
    void makeScatterObjectMatrixes(BaseObject* op, Zizuza::ApiNode* group, Int32 motion, Float startFrame, Float32 endFrame,
                                   Float32 currentFrame, Int32 samples, Zizuza::ApiTimeSampling& sampling);
    void makeSurfaceSpreadMatrixes(BaseObject*, Zizuza::ApiNode*, Int32, Float, Float32, Float32, Int32, Zizuza::ApiTimeSampling&) {}
    void makeXParticleMatrixes(BaseObject* op, Zizuza::ApiNode* group, Int32 motion, Float startFrame, Float32 endFrame, Float32 currentFrame,
                               Int32 samples, Zizuza::ApiTimeSampling& sampling);
    // Fluid containers: voxel instances scaled by the sampled value; the volume's medium.
    void makeTFDMatrixes(tfd::TFDFluidContainer* container, Zizuza::ApiNode* node, Int32 motion, Float startFrame, Float endFrame, Float currentFrame,
                         Int32 samples, Zizuza::ApiTimeSampling& sampling);
    Int32 makeMedium(BaseObject* op, BaseTag* objectTag);

    Int32 firstObject = 0;
    Int32 volumeMode = 0;
    Int32 needsGenerate = 0;
    // A source made in a pass takes part in it.
    Int32 alive = 1;
    Int32 lastSwitch = 0;
    Float spacing = 4.0;
    Zizuza::ApiNode* meshNode = nullptr;
    Zizuza::ApiNode* mediumTarget = nullptr;
    BaseObject* object = nullptr;
    Zizuza::ApiNodeGraph* mediumGraph = nullptr;
    Zizuza::ApiNodeGraph* sourceGraph = nullptr;
    HierarchyData hierarchy;
    Int32 passStamp = 0;
    Int32 objectDirty = 0, objectDirtyDone = -1;
    Int32 tagDirty = 0, tagDirtyDone = -1;
    Int32 linkDirty = 0, linkDirtyDone = -1;
    Int32 clonesDirty = 0, clonesDirtyDone = -1;
    // Shared by the copies in the manager's list; only reset frees it.
    BaseLink* link = nullptr;
    GeDynamicArray<BaseObject*> clones;
    Zizuza::ApiNode* outputNode = nullptr;
    Zizuza::ApiNode* groupNode = nullptr;
    Zizuza::ApiNode* fluidScatter = nullptr;
    // The medium must be built again (set by the fluid step).
    Int32 mediumChanged = 0;

private:
    BaseTag* objectTag() const;
    // The object tag's mode, size and switch read (and the volume mode set); true when the
    // size or the switch changed.
    bool readTagSettings(BaseTag* tag, Int32 type);
    // The source's graph, output and "SctGroup" (its instances built again for a rebuild);
    // false when a node could not be made.
    bool prepareSourceGraph(bool rebuildAll);
    void updateFluid(bool rebuildAll, Int32 motion, Float startFrame, Float endFrame, Float currentFrame, Int32 samples,
                     Zizuza::ApiTimeSampling& sampling);
    void buildClones();
    void buildDefaultSphere();
    // Every scatter node at the group's inputs gets the matrices.
    void sendToAllInputs(Zizuza::ApiNode* group, const std::vector<Zizuza::Matrix<float>>& matrices);
};

class ParticleManager
{
public:
    ParticleManager() { reset(); }
    ~ParticleManager();
    void reset();
    void preparePrimitiveCaches(double) { cachesReady = 1; }
    Int32 getCount() const { return Int32(sources.size()); }
    myParticle* findParticleObje(BaseObject* op);
    void addParticleObje(HierarchyData& record, Int32 pass, Int32 matchByName);
    Int32 checkUpdate(BaseDocument* doc, Int32 pass);
    Int32 updateManager(BaseDocument* doc, Zizuza::ApiNode* mainGroup, Int32 input, Int32 motionBlur, Int32 stamp);
    void delParticleNodes(Zizuza::ApiNode* particlesGroup, myParticle* source);

    std::vector<myParticle> sources;
    BaseTime lastTime;
    Int32 cachesReady = 0;
    std::vector<Float32> sampleTimes;
    Int32 sampleCount = 1;
    Int32 previousCount = 0;
    Int32 currentFrame = 0;
    Float32 startFrame = 0.0f, endFrame = 0.0f;
    Float32 fps = 30.0f;
};
