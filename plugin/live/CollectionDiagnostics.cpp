/*
 * Times the building blocks of a scene walk one by one, then two whole walks, and logs each result
 * through info. testHdata drives it all: the live controller's check if there is one, the cost of
 * making a record, the calls on the first top-level object, container filling, and last the
 * recursive walks. timeSteps and timeWalk read the clock around a callable, so the figures include
 * the loop and the call itself.
 */
#include "CollectionDiagnostics.h"

#include <vector>

#include "core/HostParameters.h"
#include "core/Logging.h"
#include "export/updatemanager.h"
#include "live/LiveUpdates.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"

namespace {

// The record the "HDATA" step makes and destroys: as many fields as a hierarchy record.
struct TESTCLASS
{
    explicit TESTCLASS(Int32 n) : a(n), b(n), e(n), f(1) {}
    Int32 a, b, c = 0, d = 0, e, f;
    Int32 g[6] = {};
    Float real = 1.0;
    Int64 h = 0, i = 0;
    Vector64 u, v;
    Matrix64 m1, m2;
    String text;
};

String milliseconds(Float ms)
{
    return String::FloatToString(ms, -1, -1) + String(" ms.");
}

// Times n repetitions of step and writes n, the label and the time.
template <typename Step>
void timeSteps(int n, const char* label, Step step)
{
    const Float started = GeGetMilliSeconds();
    for (int i = 0; i < n; ++i)
        step(i);
    // Labels start with a space because the count is printed right before them: 7 and " GetType
    // time:" give "7 GetType time:".
    info(String::IntToString(n) + String(label) + milliseconds(GeGetMilliSeconds() - started));
}

// Null when the document has no materials.
BaseMaterial* lastMaterial(BaseDocument* doc)
{
    BaseMaterial* m = doc->GetFirstMaterial();
    while (m != nullptr && m->GetNext() != nullptr)
        m = m->GetNext();
    return m;
}

// op must not be null, as its container is read at once; material may be null and is only passed
// on to getLink.
void perObjectSteps(BaseDocument* doc, BaseObject* op, BaseMaterial* material, int n)
{
    HierarchyData record(1);
    const BaseContainer* bc = op->GetDataInstance();
    // Volatile, so the compiler can't drop calls whose results nothing else uses.
    volatile Int64 sink = 0;
    timeSteps(n, " GetDeformCache time:", [&](int) { sink = sink + (op->GetDeformCache() != nullptr); });
    timeSteps(n, " setHDATAVisibility time:", [&](int) { setHDATAVisibility(doc, op, record); });
    timeSteps(n, " (HDATA.mg = op->GetMg) time:", [&](int) { record.matrix = op->GetMg(); });
    timeSteps(n, " getParameterBool time:", [&](int) { sink = sink + getParameterBool(*op, 906, false); });
    timeSteps(n, " bc->GetInt32(BC_ID_MODATAINDEX,NOTOK) time:", [&](int) { sink = sink + bc->GetInt32(MOGRAPH_CLONE_INDEX, -1); });
    timeSteps(n, " GetType time:", [&](int) { sink = sink + op->GetType(); });
    // Without a material manager this times just the null test.
    timeSteps(n, " matManager->getLink time:", [&](int) { sink = sink + (matManager != nullptr && matManager->getLink(material) != nullptr); });
    timeSteps(n, " IsInstanceOf time:", [&](int) { sink = sink + op->IsInstanceOf(ID_ZIZUZA_OBJECT_TAG); });
}

void containerSteps(int n)
{
    std::vector<Int32> values;
    timeSteps(n, " std::vector assign time:", [&](int i) {
        // The one resize is part of the timed run, so allocation counts towards the assign figure.
        if (i == 0)
            values.resize(size_t(n));
        values[size_t(i)] = i;
    });
    // clear keeps the capacity, so the push figure holds no reallocation, while the GeDynamicArray
    // below starts empty and pays for its growth.
    values.clear();
    timeSteps(n, " std::vector push time:", [&](int i) { values.push_back(i); });
    GeDynamicArray<Int32> array;
    timeSteps(n, " GeDynamicArray push time:", [&](int i) { array.Push(i); });
}

template <typename Walk>
void timeWalk(BaseDocument* doc, const char* label, Walk walk)
{
    const Float started = GeGetMilliSeconds();
    // Each top-level object starts from a fresh record, so nothing carries over from one sibling
    // tree to the next.
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        walk(doc, op, HierarchyData(1));
    info(String(label) + milliseconds(GeGetMilliSeconds() - started));
}

} // namespace

// The record is never read here. Passing it by value at each level still puts its copying into the
// time, which makes the figure comparable with testCollect2.
void testCollect(BaseDocument* doc, BaseObject* op, HierarchyData record)
{
    if (op == nullptr)
        return;
    // The cache is walked only if there is no deform cache; the children are walked in either
    // case.
    if (BaseObject* deformed = op->GetDeformCache())
        testCollect(doc, deformed, record);
    else if (BaseObject* cache = op->GetCache())
        testCollect(doc, cache, record);
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        testCollect(doc, child, record);
}

void testCollect2(BaseDocument* doc, BaseObject* op, HierarchyData record)
{
    if (op == nullptr)
        return;
    // Changes this call's own copy: caches and children inherit the filled record, the caller and
    // later siblings don't see it.
    record.object = op;
    record.matrix = op->GetMg();
    setHDATAVisibility(doc, op, record);
    if (BaseObject* deformed = op->GetDeformCache())
        testCollect2(doc, deformed, record);
    else if (BaseObject* cache = op->GetCache())
        testCollect2(doc, cache, record);
    for (BaseObject* child = op->GetDown(); child != nullptr; child = child->GetNext())
        testCollect2(doc, child, record);
}

void testHdata(int n)
{
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return;
    // Puts the controller on the active document before its check is run on that document.
    if (RVLLIVE != nullptr)
        RVLLIVE->setDocument(doc, doc);
    BaseObject* first = doc->GetFirstObject();
    BaseMaterial* material = lastMaterial(doc);
    // The check rebuilds what an export builds: while one runs (on the send thread) it waits.
    if (RVLLIVE != nullptr && sceneChecksMayRun(RVLLIVE, doc) && (sendThread == nullptr || sendThread->isFree()))
    {
        const Float started = GeGetMilliSeconds();
        RVLLIVE->liveUpdateChecks.checkOtherUpdates(doc);
        info(String(" checkOtherUpdates time:") + milliseconds(GeGetMilliSeconds() - started));
    }
    else if (RVLLIVE != nullptr)
        info(String(" checkOtherUpdates skipped: the scene is being exported"));
    {
        const Float started = GeGetMilliSeconds();
        volatile Int64 sink = 0;
        for (int pass = 0; pass < 10; ++pass)
            for (int i = 0; i < n; ++i)
            {
                const TESTCLASS record(1);
                sink = sink + record.a;
            }
        // Ten passes of n records divided by ten: the line shows the average for n, in step with
        // the count printed before it.
        info(String::IntToString(n) + String(" HDATA time:") + milliseconds((GeGetMilliSeconds() - started) / 10.0));
    }
    // A document without objects has no object to time the per-object steps on.
    if (first != nullptr)
        perObjectSteps(doc, first, material, n);
    containerSteps(n);
    timeWalk(doc, " COLLECT TEST time:", testCollect);
    timeWalk(doc, " COLLECT2 TEST time:", testCollect2);
}
