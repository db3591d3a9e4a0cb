/*
 * Samples the motion of a scene for motion blur. MotionProcessor::init clones the document;
 * calculate steps the clone through the sample times around a frame, walks its objects into
 * records with collectAll, and sampleRecord stores their matrices, and for some their points, in a
 * MotionHolder per object. A holder is a table of states looked up by time, whose point caches
 * transferAnimatedVertices turns into one interleaved array. Times already sampled are kept in
 * doneTimes and skipped, so successive calls share states until free drops them.
 */
#include "motionprocessor.h"

#include <algorithm>
#include <cmath>

#include "XPEmitterObject.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/SpaceConversion.h"
#include "export/ExportState.h"

// Frames that removePreviousStates and removeNextStates keep on their side of the given time. It
// is one global for all holders, and constructing a MotionProcessor sets it back to 25, so
// setPreroll has to come after construction.
Int32 PREROLL = 25;

namespace {

// Two state times, in frames, closer than this are the same state.
constexpr Float32 kSameState = 1e-4f;
constexpr Int kHolderStep = 10000;
// The host bit of objects that walks leave out (their caches and children are walked).
constexpr Int32 kHiddenFromWalks = 512;

// Objects whose motion is found by GUID and name: they are rebuilt in new places of the tree.
bool matchedByIds(Int32 type)
{
    return type == 1001414 || type == Oparticle || type == 1028886;
}

bool motionDebug()
{
    return (LOGOUT.load() & LOGTYPE_MOTION) != 0;
}

String floatText(Float value)
{
    return String::FloatToString(value);
}

// The comparison has no tolerance: the smallest movement of one point counts as motion.
bool sameVertices(const std::vector<Vector64>& a, const std::vector<Vector64>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t p = 0; p < n; ++p)
        if (a[p].x != b[p].x || a[p].y != b[p].y || a[p].z != b[p].z)
            return false;
    return true;
}

} // namespace

Int32 araTimes(const GeDynamicArray<Float>& times, Float t)
{
    for (Int i = 0; i < times.GetCount(); ++i)
        if (std::fabs(times[i] - t) < 0.001)
            return Int32(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// MotionHolder

Int32 MotionHolder::getIndex(Float32 time)
{
    const Int32 n = stateCount();
    if (n == 0)
        return -1;
    // lastIndex is -1 after a miss and may lie past the end after removals.
    if (lastIndex < 0 || lastIndex >= n)
        lastIndex = 0;
    Int32 found = -1;
    // Starting at the last hit finds rising times quickly; the second loop covers the states
    // before it.
    for (Int32 i = lastIndex; i < n && found < 0; ++i)
        if (std::fabs(times[size_t(i)] - time) < kSameState)
            found = i;
    for (Int32 i = 0; i < n && found < 0; ++i)
        if (std::fabs(times[size_t(i)] - time) < kSameState)
            found = i;
    lastIndex = found;
    return found;
}

// Finds stored states only; nothing is interpolated between two times. On a miss it returns 0 and
// leaves matrix untouched.
Int32 MotionHolder::getMatrix(Float time, Matrix64& matrix)
{
    const Int32 i = getIndex(Float32(time));
    if (i < 0)
    {
        if (motionDebug())
            info(String("Cannot get matrix on:") + floatText(time) + String(" for:") + name);
        return 0;
    }
    matrix = matrices[size_t(i)];
    return 1;
}

// The pointer leads into the holder's own storage and holds until that state is stored again or
// removed. A state without points counts as a miss, and count is then left as it was.
const Vector64* MotionHolder::getVertexCache(Float time, Int32& count)
{
    const Int32 i = getIndex(Float32(time));
    if (i < 0 || vertexCounts[size_t(i)] == 0)
        return nullptr;
    count = vertexCounts[size_t(i)];
    return vertexCaches[size_t(i)].data();
}

// Keeps one state per time: a new time is appended to the four parallel arrays, a known one is
// overwritten. States therefore stand in order of arrival, not sorted. A null cache for a known
// time replaces the matrix alone and keeps the points stored earlier; a given cache is moved from.
void MotionHolder::storeState(Float time, const Matrix64& matrix, std::vector<Vector64>* cache)
{
    const Int32 i = getIndex(Float32(time));
    if (i < 0)
    {
        times.push_back(Float32(time));
        matrices.push_back(matrix);
        vertexCounts.push_back(cache ? Int32(cache->size()) : 0);
        vertexCaches.emplace_back(cache ? std::move(*cache) : std::vector<Vector64>());
        return;
    }
    matrices[size_t(i)] = matrix;
    lastIndex = i;
    if (cache == nullptr)
        return;
    vertexCounts[size_t(i)] = Int32(cache->size());
    vertexCaches[size_t(i)] = std::move(*cache);
}

void MotionHolder::savePoseAndMatrix(Float time, const Matrix64& matrix, Int32 withVertices)
{
    std::vector<Vector64> cache;
    // Objects that are not polygon objects pass a null cache on, not an empty one, so storeState
    // does not wipe points stored before.
    const bool points = withVertices != 0 && object != nullptr && object->IsInstanceOf(Opolygon);
    if (points)
    {
        const auto* op = static_cast<PointObject*>(object);
        const Vector64* p = op->GetPointR();
        cache.assign(p, p + op->GetPointCount());
    }
    storeState(time, matrix, points ? &cache : nullptr);
}

void MotionHolder::saveHairVertices(Float time, const Zizuza::Vec3<float>* vertices, Int32 count)
{
    std::vector<Vector64> cache(size_t(std::max<Int32>(count, 0)));
    // z is negated here and again in transferAnimatedVertices, so the two cancel out: a z of 3 is
    // stored as -3 and written as 3 times the scale.
    for (size_t i = 0; i < cache.size(); ++i)
        cache[i] = Vector64(vertices[i].x, vertices[i].y, -vertices[i].z);
    storeState(time, Matrix64(), &cache);
}

void MotionHolder::saveCameraVectors(Float time, const Vector64& position, const Vector64& target, const Vector64& up)
{
    // The camera vectors travel as a matrix: position in off, target in v1, up in v2, with v3 as
    // filler. getCameraVectors has to unpack them the same way.
    savePoseAndMatrix(time, Matrix64(position, target, up, Vector64(0.0, 0.0, 1.0)), 0);
}

Int32 MotionHolder::getCameraVectors(Float time, Vector64& position, Vector64& target, Vector64& up)
{
    Matrix64 m;
    // After a miss the vectors come from a default matrix, so the return value decides whether
    // they mean anything.
    const Int32 found = getMatrix(time, m);
    if (!found)
        m = Matrix64();
    position = m.off;
    target = m.v1;
    up = m.v2;
    return found;
}

// Writes only states between which points move and cuts sampling.times down to them. With fewer
// than two such states it returns 0 and leaves the times alone. It also returns 0 when out is too
// small or the point counts differ, but by then the times are shortened and out may be partly
// filled.
Int32 MotionHolder::transferAnimatedVertices(MotionSampling& sampling, Float timeScale, Zizuza::Vec3<float>* out, Int64 capacity, Float32 scale)
{
    const size_t n = sampling.times.size();
    if (n == 0)
        return 0;
    const auto cacheAt = [&](Float32 t) -> const std::vector<Vector64>* {
        const Int32 i = getIndex(Float32(timeScale * t));
        return i >= 0 && vertexCounts[size_t(i)] != 0 ? &vertexCaches[size_t(i)] : nullptr;
    };
    std::vector<size_t> kept;
    const std::vector<Vector64>* previous = cacheAt(sampling.times[0]);
    for (size_t i = 1; i < n; ++i)
    {
        const std::vector<Vector64>* current = cacheAt(sampling.times[i]);
        if (current == nullptr && motionDebug())
            info(String("Cannot found VERTEX CACHE on time ") + floatText(timeScale * sampling.times[i]) + String(" tCnt:") +
                 String::IntToString(Int64(n)));
        if (previous != nullptr && current != nullptr && !sameVertices(*previous, *current))
        {
            // The state before the first change is needed as the start of the movement. With four
            // times whose points differ only between the second and third, kept becomes {1, 2}.
            if (kept.empty())
                kept.push_back(i - 1);
            kept.push_back(i);
        }
        previous = current;
    }
    const size_t k = kept.size();
    if (k < 2)
    {
        if (motionDebug())
            info(name + String(" ANIM VERTEXS INVALID "));
        return 0;
    }
    Int32 minCount = 0, maxCount = 0;
    for (size_t j = 0; j < k; ++j)
    {
        const Float32 t = sampling.times[kept[j]];
        // The list can be compacted in place because kept rises: kept[j] is never below j, so no
        // time is overwritten before it is read.
        sampling.times[j] = t;
        const std::vector<Vector64>* cache = cacheAt(t);
        const Int32 m = cache ? Int32(cache->size()) : 0;
        minCount = j == 0 ? m : std::min(minCount, m);
        maxCount = j == 0 ? m : std::max(maxCount, m);
        for (Int32 p = 0; p < m; ++p)
        {
            // The states of one point lie side by side. With k = 3, point 2 in state 1 goes to 2 *
            // 3 + 1 = 7.
            const Int64 at = Int64(p) * Int64(k) + Int64(j);
            if (at >= capacity)
            {
                sampling.times.resize(k);
                info(String("Buffer overflow on animated vertexs!!!"));
                return 0;
            }
            const Vector64& v = (*cache)[size_t(p)];
            out[at] = Zizuza::Vec3<float>::make(float(v.x) * scale, float(v.y) * scale, float(-v.z) * scale);
        }
    }
    sampling.times.resize(k);
    if (minCount != maxCount)
    {
        info(String("Inequable vertex counts are not supported!!! stateCnt:") + String::IntToString(Int64(k)) + String(" cntMin:") +
             String::IntToString(minCount) + String(" cntMax:") + String::IntToString(maxCount));
        return 0;
    }
    return 1;
}

void MotionHolder::removeState(Int32 index)
{
    if (index < 0 || index >= stateCount())
        return;
    // The four arrays must lose the same entry, or times would point at other states' data.
    const auto at = [index](auto& v) { v.erase(v.begin() + index); };
    at(times);
    at(vertexCounts);
    at(matrices);
    at(vertexCaches);
}

void MotionHolder::removeAllStates()
{
    for (Int32 i = stateCount() - 1; i >= 0; --i)
        removeState(i);
    lastIndex = 0;
}

void MotionHolder::removePreviousStates(Float time)
{
    // Going backwards keeps the indices still to be visited valid. With time 100 and PREROLL 25,
    // states before 75 go and 75 itself stays.
    for (Int32 i = stateCount() - 1; i >= 0; --i)
        if (times[size_t(i)] < time - PREROLL)
            removeState(i);
}

void MotionHolder::removeNextStates(Float time)
{
    for (Int32 i = stateCount() - 1; i >= 0; --i)
        if (times[size_t(i)] > time + PREROLL)
            removeState(i);
}

// ---------------------------------------------------------------------------------------------
// MotionProcessor

MotionProcessor::MotionProcessor()
{
    PREROLL = 25;
}

void MotionProcessor::setPreroll(Int32 frames)
{
    PREROLL = frames;
}

// Sampling runs on a clone, so stepping the time and executing passes leave the caller's document
// alone. When the set-up or the cloning fails it returns 0 and document keeps its value.
Int32 MotionProcessor::init(BaseDocument* doc)
{
    AliasTrans* trans = AliasTrans::Alloc();
    if (trans == nullptr || !trans->Init(doc))
    {
        AliasTrans::Free(trans);
        return 0;
    }
    auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS(1), trans));
    if (copy == nullptr)
    {
        AliasTrans::Free(trans);
        info(String("Could not copyed current document."));
        return 0;
    }
    // Points links inside the copy at the copied objects, so it needs the finished clone and must
    // run before trans is freed.
    trans->Translate(true);
    AliasTrans::Free(trans);
    document = copy;
    firstPass = 1;
    holders.clear();
    return 1;
}

// doneTimes is emptied here and not in init; without that, sampling after a new init would skip
// the old times although their holders are gone.
void MotionProcessor::free()
{
    if (document != nullptr)
        BaseDocument::Free(document);
    for (MotionHolder& h : holders)
        h.removeAllStates();
    document = nullptr;
    doneTimes.FreeArray();
    holders.clear();
    records.clear();
    lastFound = 0;
}

void MotionProcessor::calcFrameRangeForObjects(BaseDocument* doc, Float frame, Float shutterOffset, Int32 alignment, Float32& first,
                                               Float32& last)
{
    if (doc == nullptr)
        return;
    // Seconds times frames per second gives the shutter in frames. At 25 fps and 0.02 s, d is 0.5;
    // for frame 10, alignment 2 spans 9.75 to 10.25 and rounds out to 9 and 11, alignment 3 gives
    // 10 and 11, other values 9 and 10.
    const Float shutterTime = exportState() != nullptr ? exportState()->shutterTime : 0.0;
    const Float d = Float(doc->GetFps()) * shutterTime;
    Float s = frame - d, e = frame;
    if (alignment == 2)
    {
        s = frame - d / 2.0;
        e = frame + d / 2.0;
    }
    else if (alignment == 3)
    {
        s = frame;
        e = frame + d;
    }
    first = Float32(std::floor(s));
    last = Float32(std::ceil(e));
    // The offset's size does not matter, only its sign: it widens the range by one whole frame on
    // that side.
    if (shutterOffset > 0.0)
        last += 1.0f;
    else if (shutterOffset < 0.0)
        first -= 1.0f;
}

void MotionProcessor::collectAll(std::vector<HierarchyData>& list, Int32 flag)
{
    list.clear();
    list.reserve(kHolderStep);
    if (document == nullptr)
        return;
    // The position among the top-level objects becomes the first number of the path.
    Int32 index = 0;
    for (BaseObject* op = document->GetFirstObject(); op != nullptr; op = op->GetNext(), ++index)
    {
        HierarchyData rec(1);
        rec.matrix = op->GetMg();
        setHDATAVisibility(document, op, rec);
        collectRec(list, nullptr, op, rec, flag, index);
    }
}

void MotionProcessor::collectRec(std::vector<HierarchyData>& list, BaseObject* generator, BaseObject* op, HierarchyData rec, Int32 flag,
                                 Int32 index)
{
    // An explicit stack: deep trees and long sibling runs must not deepen the call stack.
    struct Pending
    {
        BaseObject* generator;
        BaseObject* op;
        HierarchyData rec;
        Int32 index;
    };
    std::vector<Pending> stack;
    stack.push_back({generator, op, std::move(rec), index});
    while (!stack.empty())
    {
        Pending p = std::move(stack.back());
        stack.pop_back();
        HierarchyData& r = p.rec;
        r.object = p.op;
        r.matrix = p.op->GetMg();
        // The root of a cache adds its generator's GUID to its own; children are pushed without a
        // generator and carry their own GUID alone.
        r.guidSum = p.op->GetGUID() + (p.generator != nullptr ? p.generator->GetGUID() : 0);
        r.path.appendIndex(Int64(p.index));
        // r is copied to what lies below, so the whole subtree of such an object is matched by
        // GUID and name too.
        if (matchedByIds(p.op->GetType()))
            r.matchByPath = 0;
        setHDATAVisibility(document, p.op, r);
        if (!p.op->GetBit(kHiddenFromWalks))
            list.push_back(r);
        // Cache, deform cache and children in that order, with one running index; pushed in
        // reverse so that they are walked in order.
        std::vector<Pending> below;
        // Numbers go only to what exists: a cache and two children get 0, 1 and 2; without the
        // cache the children get 0 and 1.
        Int32 i = 0;
        if (BaseObject* cache = p.op->GetCache())
            below.push_back({p.op, cache, r, i++});
        if (BaseObject* deformed = p.op->GetDeformCache())
            below.push_back({p.op, deformed, r, i++});
        for (BaseObject* child = p.op->GetDown(); child != nullptr; child = child->GetNext())
            below.push_back({nullptr, child, r, i++});
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            stack.push_back(std::move(*it));
    }
}

// Guid, path, name and type are taken once, as the identity later searches compare; sampleRecord
// refreshes only the object pointer. A null record gives a blank holder.
MotionHolder* MotionProcessor::addMoHolder(const HierarchyData* rec)
{
    holders.emplace_back();
    MotionHolder& h = holders.back();
    if (rec == nullptr)
        return &h;
    h.guid = rec->guidSum;
    h.ipPath = rec->path;
    if (rec->object != nullptr)
    {
        h.object = rec->object;
        h.name = rec->object->GetName();
        h.objectType = rec->object->GetType();
    }
    return &h;
}

template <typename Match>
MotionHolder* MotionProcessor::findHolder(Match match)
{
    const Int32 n = holderCount();
    if (n == 0)
        return nullptr;
    if (lastFound < 0 || lastFound >= n)
        lastFound = 0;
    // Searches in a circle from the last hit: with n = 5 and lastFound = 3 it tries 3, 4, 0, 1, 2.
    // Records come in tree order, so the next match tends to lie close by.
    for (Int32 step = 0; step <= n; ++step)
    {
        const Int32 i = (lastFound + step) % n;
        if (match(holders[size_t(i)]))
        {
            lastFound = i;
            return &holders[size_t(i)];
        }
    }
    return nullptr;
}

MotionHolder* MotionProcessor::findMotionData(const HierarchyData* rec, Int32)
{
    if (rec == nullptr || rec->object == nullptr)
        return nullptr;
    const Int32 type = rec->object->GetType();
    // Particle holders carry their emitter's path and type, so without the particle test an
    // emitter could be given the holder of one of its particles.
    return findHolder([&](const MotionHolder& h) { return !h.particle && h.ipPath == rec->path && h.objectType == type; });
}

MotionHolder* MotionProcessor::findMotionDataByGUIDs(const HierarchyData* rec)
{
    if (rec == nullptr || rec->object == nullptr)
        return nullptr;
    const String name = rec->object->GetName();
    MotionHolder* h = findHolder([&](const MotionHolder& x) { return !x.particle && x.guid == rec->guidSum && x.name == name; });
    if (h == nullptr && motionDebug())
        info(String("*****MOTION NOT FOUND... ") + name + String("  ") + rec->path);
    return h;
}

MotionHolder* MotionProcessor::findMotionDataforXP(const HierarchyData* rec)
{
    if (rec == nullptr)
        return nullptr;
    return findHolder([&](const MotionHolder& h) { return h.particle && h.guid == rec->guidSum && h.ipPath == rec->path; });
}

MotionHolder* MotionProcessor::getMotionData(const HierarchyData* rec)
{
    if (rec == nullptr)
        return nullptr;
    // collectRec clears matchByPath for objects that are rebuilt in new places, where a path would
    // miss.
    return rec->matchByPath ? findMotionData(rec) : findMotionDataByGUIDs(rec);
}

// rec is a copy because the particle's ID replaces guidSum in it. ID and emitter path together
// name the holder, so equal IDs in two emitters stay apart. The cast is unchecked: rec.object has
// to be an emitter.
void MotionProcessor::sampleParticles(HierarchyData rec, Float t)
{
    auto* emitter = static_cast<XPEmitterObject*>(rec.object);
    const Int32 alive = emitter->GetAliveCount();
    for (Int32 i = 0; i < alive; ++i)
    {
        xparticles_lib::XParticle* particle = emitter->GetParticle(i);
        if (particle == nullptr)
            continue;
        rec.guidSum = UInt64(Int64(particle->GetID()));
        MotionHolder* h = findMotionDataforXP(&rec);
        if (h == nullptr)
        {
            h = addMoHolder(&rec);
            h->particle = true;
        }
        h->savePoseAndMatrix(t, particle->GetMatrix(), 0);
    }
}

void MotionProcessor::sampleRecord(HierarchyData& rec, Int32 index, Float t, Float& progressStart)
{
    MotionHolder* h = firstPass ? nullptr : getMotionData(&rec);
    if (h == nullptr)
    {
        h = addMoHolder(&rec);
        if (index % kHolderStep == 0)
        {
            const Float now = GeGetMilliSeconds();
            userMsg(String("Motion blur:") + rec.object->GetName() + String("  tm:") + floatText(now - progressStart) + String("  mCnt:") +
                    String::IntToString(index) + String("/") + String::IntToString(holderCount()));
            progressStart = now;
        }
        if (motionDebug())
            info(floatText(t) + String("   ADD MDATA  >>> ") + rec.object->GetName() + String(" [") + String(rec.object->GetTypeName()) +
                 String("]  GUID:") + String::UIntToString(rec.guidSum) + String(" IP:") + rec.path + String(" useIP:") +
                 String::IntToString(rec.matchByPath));
    }
    // The passes can rebuild caches between two times, so the pointer is renewed before
    // savePoseAndMatrix reads points through it.
    h->object = rec.object;
    const Int32 withVertices = rec.group > 0 && rec.motionBlurType() == 2 ? 1 : 0;
    // A path match ignores names, so a difference is logged and the state is stored all the same.
    if (rec.object->GetName() != h->name)
        info(String(" **** op:") + rec.object->GetName() + String(" ip:") + rec.path + String(" -->> ") + h->name + String(" ip:") + h->ipPath +
             String(" x:") + floatText(rec.matrix.off.x));
    h->savePoseAndMatrix(t, rec.matrix, withVertices);
    if (rec.object->GetType() == Oxpemitter)
        sampleParticles(rec, t);
}

Int32 MotionProcessor::calculate(Float frame, Float shutterFrames, Float shutterOffset, Int32 alignment, Float scale)
{
    if (document == nullptr)
        return 0;
    fps = Float32(document->GetFps());
    calcFrameRangeForObjects(document, frame, shutterOffset, alignment, firstFrame, lastFrame);
    // records still lists the objects of the previous call here; collectAll refills it further
    // down.
    for (const HierarchyData& rec : records)
        if (MotionHolder* h = getMotionData(&rec))
            h->removePreviousStates(firstFrame);

    BaseObject* camera = activeCamera(document);
    GeDynamicArray<Float> sampleTimes;
    // With samplesPerFrame 4, the range 9 to 10 gives 9, 9.25, 9.5, 9.75 and 10. The 0.001 keeps
    // the last time when the summed steps overshoot it slightly. A rate of 0 or below means one
    // sample a frame.
    const Float step = samplesPerFrame > 0.0f ? 1.0 / samplesPerFrame : 1.0;
    for (Float t = firstFrame; t <= lastFrame + 0.001; t += step)
        sampleTimes.Push(t);
    // One more time is sampled a shutter length before the end: with lastFrame 10 and
    // shutterFrames 0.4, 9.6 goes between 9.5 and 9.75, which keeps the list rising. A time
    // already listed or outside the range adds nothing.
    const Float extra = lastFrame - shutterFrames;
    if (araTimes(sampleTimes, extra) < 0)
        for (Int i = 0; i + 1 < sampleTimes.GetCount(); ++i)
            if (sampleTimes[i] < extra && extra < sampleTimes[i + 1])
            {
                sampleTimes.Insert(extra, i + 1);
                break;
            }

    for (const Float t : sampleTimes)
    {
        userMsg(String("Calculating motion blur on frame:") + floatText(t));
        if (doneTimes.Find(t) >= 0)
        {
            // The states of this time are in the holders already, so later times have to search
            // for them instead of adding new ones.
            firstPass = 0;
            continue;
        }
        if (motionDebug())
            info(String(">>> CALCULATE MBLUR  frame:") + floatText(t) + String(" indx:") + String::IntToString(-1));
        doneTimes.Push(t);
        // Time first, then the passes, then the walk: collectAll reads the matrices and caches
        // that the passes bring up to this time.
        document->SetTime(BaseTime(t, Float(fps)));
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_EXTERNALRENDERER);
        collectAll(records, 0);
        if (camera != nullptr)
        {
            Vector64 position, target, up;
            getCamPos(camera, getTag(camera, ID_ZIZUZA_CAMERA_TAG), position, target, up, scale);
            if (exportState() != nullptr)
                exportState()->cameraMotion.saveCameraVectors(t, position, target, up);
        }
        else
            info(String("Motion Camera is NULL"));
        Float progressStart = GeGetMilliSeconds();
        for (size_t i = 0; i < records.size(); ++i)
            sampleRecord(records[i], Int32(i), t, progressStart);
        firstPass = 0;
    }
    return 1;
}
