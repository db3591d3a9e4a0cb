// Decides before a final render's first frame which objects stay unchanged over the rendered
// frames: it steps a private copy of the document through the frame range and records, per
// object path, whether anything about the object changed. Unchanged objects join the static
// mesh of the export; the others become movable meshes.
#pragma once

#include <mutex>

#include "c4d.h"
#include "core/HierarchyData.h"

struct VideoPostStruct;

class SceneAnalyzer
{
public:
    SceneAnalyzer() = default;
    // Frees the document copy too: nothing outlives the analyzer.
    ~SceneAnalyzer() { free(); }
    SceneAnalyzer(const SceneAnalyzer&) = delete;
    SceneAnalyzer& operator=(const SceneAnalyzer&) = delete;

    // Copies the document and prepares an analysis of the render range; 0 when it could not
    // be copied.
    Int32 initScene(BaseDocument* doc, VideoPostStruct* record);
    // Analyses frames until the range is done, the budget (milliseconds, renewed after every
    // frame before the document's frame) runs out or the render thread breaks; always 0.
    Int32 advance(Float budget, VideoPostStruct* record);
    Float progress() const { return progressPercent; }
    void free();
    void setAllMovable(Int32 on) { allMovable = on; }
    // 1 (movable) for a path no holder knows, and for every path while allMovable is set.
    Int32 getMeshNo(const ObjectPath& path);
    void message(const String& text);
    void setRecord(VideoPostStruct* record) { vpRecord = record; }

    // Whether the material (or a material a mix material links) holds an emission or
    // projection shader; a mix met again on its own path counts as none.
    static Int32 matHasZizuzaThings(BaseMaterial* material);

    Int32 fromFrame = 0, toFrame = 0, currentFrame = 0, passCount = 0;
    Float renderFps = 0.0;
    Int32 holderCount() const { return Int32(holders.GetCount()); }
    const HierarchyData* findObjData(const ObjectPath& path);
    BaseDocument* documentCopy() const { return sceneCopy; }

private:
    // An object the analysis follows, with the passes that met it.
    struct AnalyzedObject : HierarchyData
    {
        Int32 seenCount = 0;
    };
    Int32 cloneDocument(BaseDocument* doc);
    void collectAll(GeDynamicArray<HierarchyData>& list);
    void collectRec(GeDynamicArray<HierarchyData>& list, BaseObject* parent, BaseObject* op, HierarchyData rec, Int32 ordinal);
    AnalyzedObject* findHolder(const ObjectPath& path);
    AnalyzedObject* addObjeHolder(const HierarchyData& rec);
    Int32 needObjectTag(const HierarchyData& rec);
    Float documentFrame(VideoPostStruct* record) const;

    Int32 allMovable = 0;
    Float progressPercent = 0.0;
    Float totalTime = 0.0;
    Int32 collectedCount = 0;
    Int32 searchHint = 0;
    Int32 staticLost = 0;
    BaseDocument* sceneCopy = nullptr;
    std::recursive_mutex lock;
    GeDynamicArray<HierarchyData> collected;
    GeDynamicArray<AnalyzedObject> holders;
    GeDynamicArray<Int32> changeFrames;
    VideoPostStruct* vpRecord = nullptr;
};
