// Motion blur samples: a MotionHolder keeps, per sampled document frame, one object's global
// matrix and optionally its points (or a particle's matrix, or the render camera's vectors);
// the MotionProcessor steps a private copy of the document through the shutter interval and
// fills one holder per object. The exporters read matrices and vertex caches back and turn the
// caches into the animated vertices of engine meshes.
#pragma once

#include <deque>
#include <vector>

#include "api/zizuza.h"
#include "c4d.h"
#include "core/HierarchyData.h"

// The preroll window in frames: states further than this from a reference time are dropped.
extern Int32 PREROLL;

// The sample times of an engine animation in seconds, owned. Every mesh and hair node takes a
// copy of its own: a vertex transfer compacts the times of the sampling it is given.
struct MotionSampling
{
    std::vector<Float32> times;
    // 0 or less: the engine takes last time - first time + 1.
    Float32 period = 0.0f;
    // A count without times: samplings that carry no animation still give a count.
    size_t countWithoutTimes = 0;

    size_t count() const { return times.empty() ? countWithoutTimes : times.size(); }
    Zizuza::ApiTimeSampling record() const { return Zizuza::ApiTimeSampling(times.empty() ? nullptr : times.data(), count(), period); }
};

// The index of the first time within 0.001 of t, or -1.
Int32 araTimes(const GeDynamicArray<Float>& times, Float t);

class MotionHolder
{
public:
    // Copies own their vertex caches: a copy never shares one with its source.

    // The state within 1e-4 of the time, or -1; the search starts at the last hit.
    Int32 getIndex(Float32 time);
    // 1 and the matrix of the state at the time, else 0.
    Int32 getMatrix(Float time, Matrix64& matrix);
    // The state's points and their count; null (count untouched) without a state or points.
    const Vector64* getVertexCache(Float time, Int32& count);
    Int32 stateCount() const { return Int32(times.size()); }

    // Stores the matrix at the time (an existing state is overwritten) and, with withVertices
    // set and a polygon object, a copy of the object's points; a save without points keeps the
    // state's earlier points.
    void savePoseAndMatrix(Float time, const Matrix64& matrix, Int32 withVertices);
    // Engine-space hair vertices, stored back in host space with an identity matrix.
    void saveHairVertices(Float time, const Zizuza::Vec3<float>* vertices, Int32 count);
    // Camera vectors in the matrix slot: offset the position, first axis the target, second
    // the up vector. Without a state they read as the rows of an identity matrix.
    void saveCameraVectors(Float time, const Vector64& position, const Vector64& target, const Vector64& up);
    Int32 getCameraVectors(Float time, Vector64& position, Vector64& target, Vector64& up);

    // Fills out (vertex-major: all kept samples of vertex 0, then of vertex 1, ...) with the
    // cached points at the sampling's times (seconds x timeScale = frames) as engine vectors
    // times scale. Only samples where the points move are kept (and the one before the first
    // move): the sampling's times are compacted to them. 1 on success, else 0.
    Int32 transferAnimatedVertices(MotionSampling& sampling, Float timeScale, Zizuza::Vec3<float>* out, Int64 capacity, Float32 scale);

    void removeState(Int32 index);
    void removeAllStates();
    // States earlier than time - PREROLL, or later than time + PREROLL.
    void removePreviousStates(Float time);
    void removeNextStates(Float time);

    BaseObject* object = nullptr;
    UInt64 guid = 0;
    // A particle's holder (guid holds the particle id): never found by the objects' lookups.
    bool particle = false;
    std::vector<Float32> times;
    std::vector<Int32> vertexCounts;
    std::vector<Matrix64> matrices;
    std::vector<std::vector<Vector64>> vertexCaches;
    Int32 lastIndex = 0;
    Int32 objectType = 0;
    String name;
    String ipPath;

private:
    void storeState(Float time, const Matrix64& matrix, std::vector<Vector64>* cache);
};

class MotionProcessor
{
public:
    MotionProcessor();
    ~MotionProcessor() { free(); }
    MotionProcessor(const MotionProcessor&) = delete;
    MotionProcessor& operator=(const MotionProcessor&) = delete;

    void setPreroll(Int32 frames);
    // A private copy of the document; 1 on success. Call free first.
    Int32 init(BaseDocument* doc);
    // Samples the shutter interval around frame into the holders; 0 without a document copy.
    Int32 calculate(Float frame, Float shutterFrames, Float shutterOffset, Int32 alignment, Float scale);
    // The whole frames that cover the shutter interval (the live controller's shutter time);
    // nothing is written for a null document.
    void calcFrameRangeForObjects(BaseDocument* doc, Float frame, Float shutterOffset, Int32 alignment, Float32& first, Float32& last);

    void collectAll(std::vector<HierarchyData>& list, Int32 flag);
    void collectRec(std::vector<HierarchyData>& list, BaseObject* generator, BaseObject* op, HierarchyData rec, Int32 flag, Int32 index);

    // Holder pointers stay valid until free.
    MotionHolder* addMoHolder(const HierarchyData* rec);
    MotionHolder* findMotionData(const HierarchyData* rec, Int32 unused = 0);
    MotionHolder* findMotionDataByGUIDs(const HierarchyData* rec);
    MotionHolder* findMotionDataforXP(const HierarchyData* rec);
    MotionHolder* getMotionData(const HierarchyData* rec);
    void free();

    Int32 holderCount() const { return Int32(holders.size()); }
    BaseDocument* documentCopy() const { return document; }
    const std::vector<HierarchyData>& lastRecords() const { return records; }
    const GeDynamicArray<Float>& sampledTimes() const { return doneTimes; }

    Int32 firstPass = 0;
    Int32 lastFound = 0;
    Float32 fps = 0.0f;
    Float32 firstFrame = 0.0f;
    Float32 lastFrame = 0.0f;
    Float32 samplesPerFrame = 1.0f;

private:
    template <typename Match>
    MotionHolder* findHolder(Match match);
    void sampleRecord(HierarchyData& rec, Int32 index, Float t, Float& progressStart);
    void sampleParticles(HierarchyData rec, Float t);

    BaseDocument* document = nullptr;
    std::vector<HierarchyData> records;
    GeDynamicArray<Float> doneTimes;
    // A deque: growing it moves no holder, so handed-out pointers stay valid.
    std::deque<MotionHolder> holders;
};
