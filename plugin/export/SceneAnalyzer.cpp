/*
 * Plays a private copy of the document frame by frame and sorts its objects into those that stay
 * unchanged (group 0) and those that move or change (group 1). initScene clones the document and
 * fixes the frame range. advance then analyses as many frames as its time budget allows, so it is
 * called repeatedly until the range is done. Each pass flattens the object tree into records,
 * which are matched by path to holders that last from frame to frame. getMeshNo answers from those
 * holders, also after the copy is freed.
 */
#include "SceneAnalyzer.h"

#include <set>

#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

// The first three ids are read from the active render data, the last from each object.
enum : Int32 {
    ANALYZER_RANGE_MODE = 5016,
    ANALYZER_RANGE_START = 5017,
    ANALYZER_RANGE_END = 5018,
    ANALYZER_RENDER_VISIBLE = 906,
};
// The host bit of objects that walks leave out (their caches and children are walked).
constexpr Int32 kAnalyzerHiddenBit = 0x200;

Int32 analyzerHasZizuzaThings(BaseMaterial* material, std::set<BaseMaterial*>& visiting)
{
    // The set is never emptied during a search, so a loop of mix materials ends here. A material
    // met a second time may answer 0: had its first visit found something, the search would
    // already have returned 1.
    if (material == nullptr || !visiting.insert(material).second)
        return 0;
    if (material->GetType() == ID_ZIZUZA_MIX_MATERIAL)
        for (Int32 id : {ZMIX_FIRST_MATERIAL, ZMIX_SECOND_MATERIAL})
            if (analyzerHasZizuzaThings(static_cast<BaseMaterial*>(getParameterLink(*material, id, Mbase)), visiting))
                return 1;
    GeDynamicArray<GeListNode*> shaders;
    collectAllShaders(shaders, material, 1);
    for (Int i = 0; i < shaders.GetCount(); ++i)
    {
        const Int32 type = shaders[i] != nullptr ? shaders[i]->GetType() : 0;
        if (type == ID_BLACK_BODY_EMISSION || type == ID_TEXTURE_EMISSION || type == ID_TEXTURE_PROJECTION)
            return 1;
    }
    return 0;
}

} // namespace

Int32 SceneAnalyzer::matHasZizuzaThings(BaseMaterial* material)
{
    std::set<BaseMaterial*> visiting;
    return analyzerHasZizuzaThings(material, visiting);
}

// Overwrites sceneCopy without releasing it, so a previous copy must be freed first, as initScene
// does.
Int32 SceneAnalyzer::cloneDocument(BaseDocument* doc)
{
    sceneCopy = nullptr;
    if (doc == nullptr)
        return 0;
    AliasTrans* trans = AliasTrans::Alloc();
    if (trans == nullptr || !trans->Init(doc))
    {
        AliasTrans::Free(trans);
        return 0;
    }
    // The translator is initialised on the source before the clone and run after it, so that links
    // inside the copy lead to the copy's own objects.
    auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS(1), trans));
    if (copy != nullptr)
        trans->Translate(true);
    AliasTrans::Free(trans);
    sceneCopy = copy;
    return copy != nullptr ? 1 : 0;
}

// The render's record takes precedence over the time stored in the copy.
Float SceneAnalyzer::documentFrame(VideoPostStruct* record) const
{
    if (record != nullptr)
        return Float(record->time.GetFrame(Float(record->fps)));
    return sceneCopy != nullptr ? Float(sceneCopy->GetTime().GetFrame(Float(sceneCopy->GetFps()))) : 0.0;
}

// Returns 0 when no copy could be made; the holders of an earlier run are then still in place.
Int32 SceneAnalyzer::initScene(BaseDocument* doc, VideoPostStruct* record)
{
    progressPercent = 0.0;
    free();
    cloneDocument(doc);
    if (sceneCopy == nullptr)
        return 0;
    // The stand-in host has no editor render: the range always comes from the render data.
    const bool editorRender = false;
    RenderData* rd = sceneCopy->GetActiveRenderData();
    const BaseContainer* data = rd != nullptr ? rd->GetDataInstance() : nullptr;
    const Float docFps = Float(sceneCopy->GetFps());
    renderFps = data != nullptr ? data->GetFloat(RDATA_FRAMERATE, docFps) : docFps;
    const Int32 mode = data != nullptr ? data->GetInt32(ANALYZER_RANGE_MODE) : 0;
    const Float docFrame = documentFrame(record);
    switch (mode)
    {
    case 2:
        fromFrame = sceneCopy->GetMinTime().GetFrame(renderFps);
        toFrame = sceneCopy->GetMaxTime().GetFrame(renderFps);
        break;
    // Just the neighbours of the current frame: at frame 10 the range is 9 to 11.
    case 1:
        fromFrame = Int32(docFrame) - 1;
        toFrame = Int32(docFrame) + 1;
        break;
    case 0:
        fromFrame = data != nullptr ? data->GetTime(ANALYZER_RANGE_START).GetFrame(renderFps) : 0;
        toFrame = data != nullptr ? data->GetTime(ANALYZER_RANGE_END).GetFrame(renderFps) : 0;
        break;
    // Any other mode keeps the range the members already had.
    default: break;
    }
    if (editorRender)
        fromFrame = toFrame = Int32(docFrame);
    currentFrame = fromFrame;
    changeFrames.FreeArray();
    holders.FreeArray();
    passCount = staticLost = allMovable = 0;
    totalTime = 0.0;
    searchHint = 0;
    info(String("docFrame:") + String::IntToString(Int32(docFrame)) + String(" edRender:") + String::IntToString(editorRender ? 1 : 0) +
         String("  curFrame:") + String::IntToString(Int32(docFrame)) + String("  From:") + String::IntToString(fromFrame) + String(" To:") +
         String::IntToString(toFrame) + String("  rFps:") + String::FloatToString(renderFps) + String("  docFps:") +
         String::FloatToString(docFps));
    return 1;
}

Int32 SceneAnalyzer::advance(Float budget, VideoPostStruct* record)
{
    if (sceneCopy == nullptr)
        return 0;
    // The budget is in milliseconds and is tested between frames, so a frame once begun is
    // finished even if it overruns.
    Float deadline = GeGetMilliSeconds() + budget;
    const Float start = GeGetMilliSeconds();
    const Float docFrame = documentFrame(record);
    // A range of one frame would give 0, and the percentage below divides by this.
    const Int32 span = toFrame - fromFrame != 0 ? toFrame - fromFrame : 1;
    while (currentFrame <= toFrame && GeGetMilliSeconds() < deadline)
    {
        // The test comes before any counter moves, so a later call resumes at this same frame.
        if (record != nullptr && record->thread != nullptr && record->thread->TestBreak())
        {
            info(String("User break!"));
            return 0;
        }
        ++passCount;
        // For the range 10 to 30, frame 15 gives 5 * 100 / 20 = 25 percent. The 64-bit product
        // keeps long ranges from overflowing.
        progressPercent = Float(Int64(currentFrame - fromFrame) * 100 / span);
        message(String("Analysing frames[") + String::IntToString(currentFrame) + String("-") + String::IntToString(toFrame) +
                String("]  completed: %") + String::IntToString(Int32(progressPercent)));
        // A frame rate of 0 leaves the copy at its time.
        if (renderFps > 0.0)
            sceneCopy->SetTime(BaseTime(Float(currentFrame), renderFps));
        sceneCopy->ExecutePasses(nullptr, true, true, true, BUILDFLAGS(4));
        collectAll(collected);
        for (Int i = 0; i < collected.GetCount(); ++i)
        {
            const HierarchyData& rec = collected[i];
            if (rec.object == nullptr || rec.object->GetType() == Onull)
                continue;
            AnalyzedObject* holder = findHolder(rec.path);
            if (holder == nullptr)
            {
                holder = addObjeHolder(rec);
                // An object whose materials use the plug-in's things is in group 1 from its first
                // sight, whatever its dirty counts do later.
                if (needObjectTag(rec))
                    holder->group = 1;
            }
            holder->seenCount += 1;
            // Group 1 is final: only objects still in group 0 are compared. A new holder was
            // filled from this very record, so on its first pass only a visibility other than 1.0
            // can move it.
            if (holder->group == 0 &&
                (holder->visibility != 1.0 || holder->dataDirty != rec.dataDirty || holder->matrixDirty != rec.matrixDirty ||
                 holder->visibility != rec.visibility || holder->cameraVisible != rec.cameraVisible || holder->renderVisible != rec.renderVisible))
            {
                holder->group = 1;
                holder->dataDirty = rec.dataDirty;
                holder->matrixDirty = rec.matrixDirty;
            }
        }
        // Frames before the document's current one renew the deadline, so a call doesn't stop for
        // time until it has reached that frame.
        if (currentFrame < docFrame)
            deadline = GeGetMilliSeconds() + budget;
        Int32 vanished = 0;
        // A static object must have been seen on every pass. One that first appears on the third
        // pass has 1 against 3 and changes group, just like one that disappeared.
        for (Int i = 0; i < holders.GetCount(); ++i)
            if (holders[i].group == 0 && holders[i].seenCount != passCount)
            {
                holders[i].group = 1;
                ++vanished;
            }
        // Compares with the previous frame's count, so the return to zero is recorded too: two
        // objects lost at frame 5 and none at 6 push both 5 and 6.
        if (staticLost - vanished != 0)
        {
            changeFrames.Push(currentFrame);
            info(String("Static cnt changed at Frame:") + String::IntToString(currentFrame) + String("  cnt:") + String::IntToString(vanished));
        }
        staticLost = vanished;
        ++currentFrame;
    }
    // Adds up over calls. With a span of 20 and 5 frames done in 100 ms, the estimate below is 400
    // ms.
    totalTime += GeGetMilliSeconds() - start;
    // No estimate for a range that analysed no frame.
    if (currentFrame != fromFrame)
        info(String("Total time:") + String::FloatToString(totalTime) + String(" ms.  Estimated time:") +
             String::FloatToString(Float(span) * totalTime / Float(currentFrame - fromFrame)) + String(" ms."));
    // An empty range, with its start after its end, also arrives here on the first call.
    if (currentFrame > toFrame)
    {
        info(String("Calculation completed.... frames:[") + String::IntToString(fromFrame) + String("-") + String::IntToString(currentFrame) +
             String("]"));
        free();
    }
    return 0;
}

void SceneAnalyzer::free()
{
    if (sceneCopy != nullptr)
        BaseDocument::Free(sceneCopy);
    sceneCopy = nullptr;
    collected.FreeArray();
}

Int32 SceneAnalyzer::getMeshNo(const ObjectPath& path)
{
    if (allMovable)
        return 1;
    // A path the analysis never met counts as group 1.
    const HierarchyData* holder = findObjData(path);
    return holder != nullptr ? holder->group : 1;
}

void SceneAnalyzer::message(const String& text)
{
    if (vpRecord != nullptr && vpRecord->vd != nullptr)
        vpRecord->vd->StatusSetText(text);
    else
        userMsg(text);
}

// Needs a live sceneCopy; the list is rebuilt from nothing for each frame.
void SceneAnalyzer::collectAll(GeDynamicArray<HierarchyData>& list)
{
    collectedCount = 0;
    list.FreeArray();
    Int32 ordinal = 0;
    for (BaseObject* op = sceneCopy->GetFirstObject(); op != nullptr; op = op->GetNext(), ++ordinal)
    {
        HierarchyData rec(1);
        setHDATAVisibility(sceneCopy, op, rec);
        collectRec(list, nullptr, op, rec, ordinal);
    }
}

// The record is passed by value, so each object extends its own copy of the parent's path and
// siblings don't affect each other.
void SceneAnalyzer::collectRec(GeDynamicArray<HierarchyData>& list, BaseObject* parent, BaseObject* op, HierarchyData rec, Int32 ordinal)
{
    if (op == nullptr)
        return;
    rec.object = op;
    rec.reachedFrom = parent;
    rec.path.appendIndex(Int64(ordinal));
    rec.matrix = op->GetMg();
    rec.guidSum = op->GetGUID();
    setHDATAVisibility(sceneCopy, op, rec);
    // Summed down the tree, so moving a parent also shows in its descendants: a parent at 3 and a
    // child at 2 give the child 5, and 6 once the parent reaches 4. The data count below is the
    // object's own.
    rec.matrixDirty += Int32(op->GetHDirty(HDIRTYFLAGS_ALL));
    rec.dataDirty = Int32(op->GetHDirty(HDIRTYFLAGS(HDIRTYFLAGS_OBJECT | HDIRTYFLAGS_TAG)) + op->GetDirty(DIRTYFLAGS_CACHE));
    // A hidden object gets no record but keeps its place in the path of everything beneath it.
    if (!op->GetBit(kAnalyzerHiddenBit))
    {
        rec.renderVisible = getParameterBool(*op, ANALYZER_RENDER_VISIBLE, 0) ? 1 : 0;
        list.Push(rec);
        ++collectedCount;
    }
    // The caches are walked as the export's walk does (the deform cache, else the cache), so
    // that both give an object the same path.
    Int32 next = 0;
    if (BaseObject* deformed = op->GetDeformCache())
        collectRec(list, op, deformed, rec, next++);
    else if (BaseObject* cache = op->GetCache())
        collectRec(list, op, cache, rec, next++);
    // Children are numbered after the cache: the first child is 1 when a cache was walked,
    // otherwise 0.
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        collectRec(list, nullptr, child, rec, next++);
}

const HierarchyData* SceneAnalyzer::findObjData(const ObjectPath& path)
{
    return findHolder(path);
}

SceneAnalyzer::AnalyzedObject* SceneAnalyzer::findHolder(const ObjectPath& path)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const Int n = holders.GetCount();
    if (n == 0)
        return nullptr;
    if (searchHint >= n)
        searchHint = 0;
    // Searches in a circle from the last hit, as objects come in much the same order each frame.
    // With 5 holders and the hint at 3, the order is 3, 4, 0, 1, 2.
    for (Int k = 0; k < n; ++k)
    {
        const Int i = (searchHint + k) % n;
        if (holders[i].path == path)
        {
            searchHint = Int32(i);
            return &holders[i];
        }
    }
    return nullptr;
}

SceneAnalyzer::AnalyzedObject* SceneAnalyzer::addObjeHolder(const HierarchyData& rec)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    holders.Push(AnalyzedObject {rec, 0});
    // The pointer leads into the array, so a later push may invalidate it; advance looks its
    // holder up anew for each record.
    return &holders[holders.GetCount() - 1];
}

Int32 SceneAnalyzer::needObjectTag(const HierarchyData& rec)
{
    if (rec.object != nullptr)
        for (BaseTag* tag = rec.object->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
            if (tag->GetType() == Ttexture)
                if (matHasZizuzaThings(static_cast<TextureTag*>(tag)->GetMaterial()))
                    return 1;
    return matHasZizuzaThings(rec.material);
}
