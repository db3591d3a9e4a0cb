/*
 * Checks how a plug-in host evaluates a document: generator caches, deform caches, instance
 * copies, priorities, dirty counts and animation over time. The tests open a stored scene through
 * the session or build one with SceneBuilder, bring it up to date with ExecutePasses, atFrame or a
 * queued change event, and then read caches, marks and counters. Comparing a cache pointer before
 * and after an evaluation shows whether the cache was kept. The host creates the plug-in objects
 * itself, so the plug-in classes report through the globals run and seen, which a test must reset
 * before it relies on them.
 */
#include "HostAnimation.h"

#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

// The tests further down also register 2300004 to 2300006 and 2300010 as plain literals, so a new
// plug-in here needs a number outside those as well.
constexpr Int32 kRecordingTag = 2300001;
constexpr Int32 kEarlyObject = 2300002;
constexpr Int32 kGenerator = 2300003;

// The tolerance is absolute and suits positions computed from a time, where rounding may leave 100
// a little off; values expected to be exact are compared with EXPECT_EQ instead.
bool near(const Vector64& a, const Vector64& b)
{
    return (a - b).GetLength() < 1e-9;
}

// SetTime alone only moves the document's clock; the passes after it (animation, expressions,
// caches) bring the objects to that time.
void atFrame(BaseDocument* doc, Float frame)
{
    // The frame is divided by the document's rate, so at 30 frames a second frame 10 is 10/30 of a
    // second, the phase the wave test expects.
    doc->SetTime(BaseTime(frame, Float(doc->GetFps())));
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
}

// Counts the direct children of the cache's root, not their descendants. No cache and an empty
// cache both give 0, so a caller that must tell them apart has to test GetCache itself.
Int32 cloneCount(BaseObject* cloner)
{
    Int32 n = 0;
    for (BaseObject* c = cloner->GetCache() != nullptr ? cloner->GetCache()->GetDown() : nullptr; c != nullptr; c = c->GetNext())
        ++n;
    return n;
}

// As a host does, a change event evaluates the active document before its receivers hear of it:
// a cloner's count changed in the attribute manager, or written into its container alone, gives
// that many clones without anybody calling ExecutePasses; another document is left alone.
TEST_F(HostTest, AChangeEventRebuildsTheGeneratorsWhoseParametersChanged)
{
    // Opened first on purpose: the scene opened last becomes the active one, which leaves this one
    // in the background for the change event to pass over.
    BaseDocument* other = session->openScene("cloner");
    BaseDocument* doc = session->openScene("cloner");
    ASSERT_EQ(GetActiveDocument(), doc);
    BaseObject* cloner = SceneBuilder(doc).objectNamed("Cloner");
    BaseObject* otherCloner = SceneBuilder(other).objectNamed("Cloner");
    ASSERT_NE(cloner, nullptr);
    ASSERT_NE(otherCloner, nullptr);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    // The background document is evaluated by hand once, so its cloner holds 5 clones and a later
    // count of 5 means it was left untouched.
    other->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    ASSERT_EQ(cloneCount(cloner), 5);

    // Takes the count inside CoreMessage, because a count taken after runPending could not tell
    // whether the evaluation came before or after the message. The initial -1 stands for no change
    // event received, as distinct from 0 clones.
    struct CountSeen : MessageData
    {
        BaseObject* cloner = nullptr;
        Int32 seen = -1;
        Bool CoreMessage(Int32 id, const BaseContainer&) override
        {
            if (id == EVMSG_CHANGE)
                seen = cloneCount(cloner);
            return true;
        }
    };
    // Registration hands the listener over to the host; the test keeps the pointer only to read
    // what was seen and does not delete it.
    auto* listener = new CountSeen();
    listener->cloner = cloner;
    ASSERT_TRUE(RegisterMessagePlugin(2300010, String(), 0, listener));
    session->setParameter(cloner, DescID(MG_CLONER_COUNT), GeData(Int32(2)));
    session->setParameter(otherCloner, DescID(MG_CLONER_COUNT), GeData(Int32(2)));
    // EventAdd only queues the event; the evaluation and the delivery to the listener happen in
    // runPending.
    EventAdd();
    session->runPending();
    EXPECT_EQ(listener->seen, 2) << "the receivers hear of the change after the evaluation";
    EXPECT_EQ(cloneCount(otherCloner), 5);

    // Writing straight into the container raises no dirty count, so the rebuild has to come from
    // comparing the container's contents. Going from 2 to 1 makes a missed rebuild show up as 2.
    cloner->GetDataInstance()->SetInt32(MG_CLONER_COUNT, 1);
    EventAdd();
    session->runPending();
    EXPECT_EQ(cloneCount(cloner), 1) << "the parameters changed, the dirty counts did not";
}

// A cloner's children are its inputs: the evaluation marks them not exported, as a host marks a
// generator's inputs, while its clones are exported; a child dragged out loses the mark, and a
// mark a node had before stays.
TEST_F(HostTest, AClonersChildrenAreMarkedAsItsInputsAndItsClonesAreNot)
{
    BaseDocument* doc = session->openScene("cloner");
    BaseObject* cloner = SceneBuilder(doc).objectNamed("Cloner");
    BaseObject* cube = SceneBuilder(doc).objectNamed("Cube");
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->GetUp(), cloner);
    // The control case: a node outside the cloner that carries the mark before the first
    // evaluation, to show that clearing is limited to marks the evaluation set. Inserting it gives
    // it to the document.
    BaseObject* marked = BaseObject::Alloc(Onull);
    marked->SetBit(BIT_GENERATOR_INPUT);
    doc->InsertObject(marked, nullptr, nullptr);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    EXPECT_TRUE(cube->GetBit(BIT_GENERATOR_INPUT));
    EXPECT_FALSE(cloner->GetBit(BIT_GENERATOR_INPUT));
    // Also guards the loop below, which would pass without checking a thing if the cache had no
    // children.
    ASSERT_EQ(cloneCount(cloner), 5);
    for (BaseObject* clone = cloner->GetCache()->GetDown(); clone != nullptr; clone = clone->GetNext())
        EXPECT_FALSE(clone->GetBit(BIT_GENERATOR_INPUT));
    // Remove unlinks the cube without freeing it, so the pointer stays good, and a node has to
    // leave its old place before it is inserted at a new one.
    cube->Remove();
    doc->InsertObject(cube, nullptr, nullptr);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    EXPECT_FALSE(cube->GetBit(BIT_GENERATOR_INPUT)) << "no input any more";
    EXPECT_TRUE(marked->GetBit(BIT_GENERATOR_INPUT)) << "the evaluation clears only its own marks";
}

// Takes the first three root objects of the scene by position: mover, sphere, wave. The expected
// numbers follow from the scene's animation: the mover travels 10 units a frame (100 at frame 10,
// 110 at frame 11), the sphere's subdivision reaches 48 at frame 11, and the wave's phase is the
// time in seconds.
TEST_F(HostTest, AnAnimatedSceneMovesRebuildsAndDeformsFrameByFrame)
{
    BaseDocument* doc = session->openScene("animated");
    ASSERT_NE(doc, nullptr);
    BaseObject* mover = doc->GetFirstObject();
    BaseObject* sphere = mover->GetNext();
    BaseObject* wave = sphere->GetNext();

    atFrame(doc, 10.0);
    EXPECT_TRUE(near(mover->GetMg().off, Vector64(100, 0, 0)));
    auto* sphereCache = static_cast<PolygonObject*>(sphere->GetCache());
    ASSERT_NE(sphereCache, nullptr);
    // 24 segments around, 12 down: two fans of 24 triangles and 10 rings of 24 quadrangles.
    EXPECT_EQ(sphereCache->GetPolygonCount(), 288);
    auto* deformed = static_cast<PolygonObject*>(wave->GetDeformCache());
    ASSERT_NE(deformed, nullptr);
    EXPECT_EQ(deformed->GetCacheParent(), wave);
    // Copied by value, since the deform cache may be replaced at the next frame. Its x serves
    // again at frame 11 because the wave moves points in y alone.
    const Vector64 p10 = deformed->GetPointR()[0];
    EXPECT_DOUBLE_EQ(p10.y, 10.0 * std::sin(p10.x * 0.01 + 10.0 / 30.0));

    // An evaluation at the same time changes nothing: no cache is built again.
    const UInt32 sphereDirty = sphere->GetDirty(DIRTYFLAGS_ALL);
    const UInt32 waveDirty = wave->GetDirty(DIRTYFLAGS_ALL);
    // Equal dirty counts matter as much as the equal pointer: an evaluation that raised the counts
    // itself would make the next one see a change where there is none.
    atFrame(doc, 10.0);
    EXPECT_EQ(sphere->GetCache(), sphereCache);
    EXPECT_EQ(sphere->GetDirty(DIRTYFLAGS_ALL), sphereDirty);
    EXPECT_EQ(wave->GetDirty(DIRTYFLAGS_ALL), waveDirty);

    atFrame(doc, 11.0);
    EXPECT_TRUE(near(mover->GetMg().off, Vector64(110, 0, 0)));
    EXPECT_EQ(sphere->GetDataInstance()->GetInt32(PRIM_SPHERE_SUB), 48);
    ASSERT_NE(sphere->GetCache(), nullptr);
    // 48 around and 24 down: two fans of 48 triangles and 22 rings of 48 quadrangles, 96 + 1056 =
    // 1152.
    EXPECT_EQ(static_cast<PolygonObject*>(sphere->GetCache())->GetPolygonCount(), 48 * 24);
    // Fetched again, because the pointer from frame 10 may refer to a cache that has since been
    // freed.
    deformed = static_cast<PolygonObject*>(wave->GetDeformCache());
    ASSERT_NE(deformed, nullptr);
    EXPECT_DOUBLE_EQ(deformed->GetPointR()[0].y, 10.0 * std::sin(p10.x * 0.01 + 11.0 / 30.0));
    EXPECT_EQ(static_cast<PolygonObject*>(wave->GetCache())->GetPointR()[0].y, 0.0) << "the cache under the deformation stays flat";

    // A copy of the document steps through time as the original does.
    auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
    // Frame 5 puts the copy's mover at 50 while the original's stays at 110, so the cloned
    // animation must drive the cloned object and not the one it was copied from.
    atFrame(copy, 5.0);
    EXPECT_TRUE(near(copy->GetFirstObject()->GetMg().off, Vector64(50, 0, 0)));
    EXPECT_TRUE(near(mover->GetMg().off, Vector64(110, 0, 0)));
    // The caller owns what GetClone returns, and the copy was not given to the session.
    BaseDocument::Free(copy);
}

// Reads the caches right after openScene, so it counts on the opened scene being evaluated
// already. Objects are reached by their order in the scene: box, instance, one more sibling, the
// nested instance, then the group.
TEST_F(HostTest, InstancesShowTheirObjectsAndNeverThemselves)
{
    BaseDocument* doc = session->openScene("instances");
    ASSERT_NE(doc, nullptr);
    SceneBuilder b(doc);
    BaseObject* box = doc->GetFirstObject();
    BaseObject* first = box->GetNext();
    ASSERT_NE(first->GetCache(), nullptr);
    EXPECT_EQ(static_cast<PolygonObject*>(first->GetCache())->GetPointCount(), 8);
    EXPECT_EQ(first->GetCache()->GetMg().off, Vector64(100, 0, 0)) << "the copy sits where the instance is";
    // An instance of an instance holds a copy of that instance, with its cache.
    BaseObject* nested = first->GetNext()->GetNext();
    ASSERT_NE(nested->GetCache(), nullptr);
    EXPECT_EQ(nested->GetCache()->GetType(), Oinstance);
    ASSERT_NE(nested->GetCache()->GetCache(), nullptr);
    EXPECT_EQ(nested->GetCache()->GetCache()->GetType(), Opolygon);

    // The instance inside the group it shows: an empty cache and one console line, also over
    // further evaluations.
    BaseObject* inGroup = nested->GetNext()->GetDown();
    ASSERT_NE(inGroup->GetCache(), nullptr);
    EXPECT_EQ(inGroup->GetCache()->GetDown(), nullptr);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    const std::string line = "Instance \"Instance of Group\" shows itself or one of its parents; its cache stays empty";
    const std::vector<std::string> console = session->console();
    EXPECT_EQ(std::count(console.begin(), console.end(), line), 1);

    // A moved box reaches its instances at the next evaluation.
    box->SetRelPos(Vector64(0, 0, 5));
    // Writing through GetPointW changes the points without the object noticing; MSG_UPDATE below
    // announces it. The check reads a point in local coordinates, so the move in z does not show
    // in it.
    static_cast<PolygonObject*>(box)->GetPointW()[0] = Vector64(-30, -30, -30);
    box->Message(MSG_UPDATE);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    EXPECT_EQ(static_cast<PolygonObject*>(first->GetCache())->GetPointR()[0], Vector64(-30, -30, -30));
}

// Each instance of a ring must end with a cache that exists but has no children, and with one
// console line of its own.
TEST_F(HostTest, InstanceCyclesOfAnyLengthEndInEmptyCaches)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // instance, what it shows
    };
    const Case cases[] = {
        {"itself", {{"A", "A"}}},
        {"two in a ring", {{"A", "B"}, {"B", "A"}}},
        {"three in a ring", {{"A", "B"}, {"B", "C"}, {"C", "A"}}},
    };
    for (const Case& c : cases)
    {
        SceneBuilder b(session->newDocument());
        for (const auto& l : c.links)
            b.object(Oinstance, l.first);
        // Links are set in a second pass because a ring points forward: with A showing B, B has to
        // exist before A can be linked to it.
        for (const auto& l : c.links)
            b.objectNamed(l.first)->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, b.objectNamed(l.second));
        // The console keeps its lines from one case to the next, so only the growth is compared: a
        // ring of three must add 3 lines, and an unrelated line would fail the check too.
        const size_t before = session->console().size();
        b.document()->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        for (const auto& l : c.links)
        {
            BaseObject* cache = b.objectNamed(l.first)->GetCache();
            ASSERT_NE(cache, nullptr) << c.what;
            EXPECT_EQ(cache->GetDown(), nullptr) << c.what;
        }
        EXPECT_EQ(session->console().size() - before, c.links.size()) << c.what;
    }
}

// Tags and plug-in objects run in the order of their priorities; a generator builds its cache
// when CheckCache or IsDirty says so, and a null answer keeps the cache it had.
struct GeneratorRun
{
    // Entries read "name@priority", and for tags also " on " with the object's name, so one
    // comparison covers order, priority and host object.
    std::vector<std::string> order;
    Int32 builds = 0;
    // Tested before answerItself in GetVirtualObjects, so it wins if both are set; the test clears
    // it before setting the other.
    bool answerNull = false;
    bool answerItself = false;
};
GeneratorRun run;

class RecordingTag : public TagData
{
public:
    static NodeData* Alloc() { return new RecordingTag(); }
    // Shows both ways of being scheduled. Returning false without adding anything leaves the
    // placement to the host, which runs "late" at 0; returning true means the tag placed itself,
    // here at 100.
    Bool AddToExecution(BaseTag* tag, PriorityList* list) override
    {
        if (tag->GetName() == String("late"))
            return false;
        list->Add(tag, 100, 0);
        return true;
    }
    EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument*, BaseObject* op, BaseThread*, Int32 priority, EXECUTIONFLAGS) override
    {
        run.order.push_back(tag->GetName().GetStdString() + "@" + std::to_string(priority) + " on " + op->GetName().GetStdString());
        return EXECUTIONRESULT_OK;
    }
};

class EarlyObject : public ObjectData
{
public:
    static NodeData* Alloc() { return new EarlyObject(); }
    Bool AddToExecution(BaseObject* op, PriorityList* list) override
    {
        // A negative priority puts the object ahead of the tags at 0 and 100, although it comes
        // after their object in the scene.
        list->Add(op, -10, 0);
        return true;
    }
    EXECUTIONRESULT Execute(BaseObject* op, BaseDocument*, BaseThread*, Int32 priority, EXECUTIONFLAGS) override
    {
        run.order.push_back(op->GetName().GetStdString() + "@" + std::to_string(priority));
        return EXECUTIONRESULT_OK;
    }
};

class Generator : public ObjectData
{
public:
    static NodeData* Alloc() { return new Generator(); }
    // The build counter rises only on the last path, so run.builds counts real rebuilds and not
    // calls. A new object returned here goes to the host, which makes op its cache parent.
    BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override
    {
        if (run.answerNull)
            return nullptr;
        // This is the generator's own node in the document, not a new object, so the host must
        // neither store it as the cache nor free it.
        if (run.answerItself)
            return op;
        if (!op->CheckCache(hh) && !op->IsDirty(DIRTYFLAGS_DATA))
            return op->GetCache(hh);
        ++run.builds;
        return BaseObject::Alloc(Onull);
    }
};

TEST_F(HostTest, ExpressionsRunByPriorityAndGeneratorsBuildOnChange)
{
    ASSERT_TRUE(RegisterTagPlugin(kRecordingTag, String("Recording"), 0, RecordingTag::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kEarlyObject, String("Early"), 0, EarlyObject::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kGenerator, String("Generator"), OBJECT_GENERATOR, Generator::Alloc, String(), nullptr, 0));
    run = GeneratorRun();
    SceneBuilder b(session->newDocument());
    b.null("N").tag(tagOf(kRecordingTag)).tag(tagOf(kRecordingTag)).object(kEarlyObject, "E").object(kGenerator, "G");
    BaseObject* n = b.objectNamed("N");
    // The names have to be set before the first evaluation, since AddToExecution decides by name.
    n->GetFirstTag()->SetName(String("late"));
    n->GetFirstTag()->GetNext()->SetName(String("placed"));
    BaseDocument* doc = b.document();
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    EXPECT_EQ(run.order, (std::vector<std::string> {"E@-10", "late@0 on N", "placed@100 on N"}));

    BaseObject* gen = b.objectNamed("G");
    BaseObject* cache = gen->GetCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetCacheParent(), gen);
    // Only the cache pass runs from here on; with expressions off, the order recorded above gets
    // no further entries.
    doc->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
    EXPECT_EQ(run.builds, 1);
    EXPECT_EQ(gen->GetCache(), cache) << "unchanged: the generator answered its cache";
    gen->GetDataInstance()->SetInt32(1, 2);
    // The container write above does not raise the dirty count; this call is what makes
    // IsDirty(DIRTYFLAGS_DATA) true, so builds goes from 1 to 2.
    gen->SetDirty(DIRTYFLAGS_DATA);
    doc->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
    EXPECT_EQ(run.builds, 2);
    EXPECT_NE(gen->GetCache(), nullptr);
    run.answerNull = true;
    BaseObject* kept = gen->GetCache();
    gen->SetDirty(DIRTYFLAGS_DATA);
    doc->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
    EXPECT_EQ(gen->GetCache(), kept);
    run.answerNull = false;
    run.answerItself = true;
    // Expects the old cache to survive, the generator to stay in its document, and the host to
    // report the answer on the console.
    doc->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
    EXPECT_EQ(gen->GetCache(), kept);
    EXPECT_EQ(gen->GetDocument(), doc);
    EXPECT_TRUE(consoleHasPrefix("Generator \"G\" answered itself"));
}

// A tag registered as an expression finds its priority data in its Init; the views of the
// active document draw its plug-in objects in the object pass when the views are drawn.
struct SeenPriority
{
    // Overwritten by each Init, so it speaks for the tag allocated last.
    bool inInit = false;
    std::vector<std::string> drawn;
};
SeenPriority seen;

class ExpressionTag : public TagData
{
public:
    static NodeData* Alloc() { return new ExpressionTag(); }
    // Asks for the parameter from within Init, so the host must have put the priority data in
    // place before it calls this. The class is registered under two ids that differ in
    // TAG_EXPRESSION, which makes the flag the reason for the different answers.
    Bool Init(GeListNode* node) override
    {
        GeData d;
        seen.inInit = static_cast<BaseList2D*>(node)->GetParameter(DescID(EXPRESSION_PRIORITY), d, DESCFLAGS_GET_0) &&
                      d.GetType() == CUSTOMDATATYPE_PRIORITY;
        return true;
    }
};

class DrawingObject : public ObjectData
{
public:
    static NodeData* Alloc() { return new DrawingObject(); }
    DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* bd, BaseDrawHelp* bh) override
    {
        // A wrong pass or a helper tied to another view appends "?", so "Parent?" would fail the
        // list comparison along with a wrong order.
        seen.drawn.push_back(op->GetName().GetStdString() + (pass == DRAWPASS_OBJECT && bh->GetBaseDraw() == bd ? "" : "?"));
        bd->DrawLine(Vector64(), Vector64(1, 0, 0), 0);
        return DRAWRESULT_OK;
    }
};

TEST_F(HostTest, ExpressionTagsGetTheirPriorityAndViewsDrawPlugInObjects)
{
    ASSERT_TRUE(RegisterTagPlugin(2300004, String("Expression"), TAG_VISIBLE | TAG_EXPRESSION, ExpressionTag::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterTagPlugin(2300006, String("Plain"), TAG_VISIBLE, ExpressionTag::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(2300005, String("Drawing"), 0, DrawingObject::Alloc, String(), nullptr, 0));
    seen = SeenPriority();
    BaseTag* tag = BaseTag::Alloc(2300004);
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(seen.inInit);
    BaseTag::Free(tag);
    tag = BaseTag::Alloc(2300006);
    EXPECT_FALSE(seen.inInit) << "a tag that is no expression has no priority";
    BaseTag::Free(tag);

    BaseDocument* doc = session->newDocument();
    SceneBuilder b(doc);
    b.object(2300005, "Parent").begin().object(2300005, "Child").end().null("N");
    // Pending work runs before the draw calls are cleared, so the 2 calls counted at the end, one
    // line per object, come from DrawViews. The list in seen is not cleared here, so it would also
    // reveal an earlier drawing.
    session->runPending();
    doc->GetActiveBaseDraw()->HostClearDrawCalls();
    DrawViews(DRAWFLAGS_0);
    EXPECT_EQ(seen.drawn, (std::vector<std::string> {"Parent", "Child"}));
    EXPECT_EQ(doc->GetActiveBaseDraw()->HostDrawCalls().size(), 2u);
}

TEST_F(HostTest, SplinesEvaluateToLines)
{
    SceneBuilder b(session->newDocument());
    b.spline("Open", {Vector64(0, 0, 0), Vector64(1, 0, 0), Vector64(1, 1, 0)}).spline("Closed", {Vector64(0, 0, 0), Vector64(0, 1, 0)}, true);
    auto* pieces = static_cast<SplineObject*>(b.objectNamed("Open"));
    pieces->ResizeObject(3, 2);
    pieces->GetSegmentW()[0] = Segment {2, false};
    // The first segment uses 2 of the 3 points, so of the 5 claimed here only 1 is left.
    pieces->GetSegmentW()[1] = Segment {5, true};  // claims more points than there are
    b.document()->ExecutePasses(nullptr, false, false, true, BUILDFLAGS_0);
    auto* line = static_cast<LineObject*>(pieces->GetCache());
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->IsInstanceOf(Oline));
    ASSERT_EQ(line->GetSegmentCount(), 2);
    EXPECT_EQ(line->GetSegmentR()[1].cnt, 1) << "cut to the points there are";
    EXPECT_EQ(line->GetPointCount(), 3);
    auto* closed = static_cast<LineObject*>(b.objectNamed("Closed")->GetCache());
    ASSERT_NE(closed, nullptr);
    // Closing is carried by the flag and not by repeating the first point, so the count stays at
    // 2.
    ASSERT_EQ(closed->GetSegmentCount(), 1);
    EXPECT_TRUE(closed->GetSegmentR()[0].closed);
    EXPECT_EQ(closed->GetSegmentR()[0].cnt, 2);
}

// An evaluation builds again what changed while nothing in the document depends on more than
// its own counters; an instance in it makes every evaluation look at everything, so its copy
// follows the object it shows; a change of time does too.
TEST_F(HostTest, AnEvaluationBuildsWhatChangedUnlessSomethingDependsOnMore)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder b(doc);
    b.object(Ocube, "A").object(Ocube, "B");
    BaseObject* a = b.objectNamed("A");
    BaseObject* cube = b.objectNamed("B");
    const auto evaluate = [doc] { doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0); };
    // Reads the cache of the object it is given. For an instance, pass the instance's cache: that
    // is a copy of the cube, and the points are in the copy's own cache.
    const auto firstPoint = [](BaseObject* op) { return static_cast<PolygonObject*>(op->GetCache())->GetPointR()[0]; };
    evaluate();
    BaseObject* cacheOfB = cube->GetCache();
    ASSERT_NE(cacheOfB, nullptr);
    EXPECT_EQ(firstPoint(a), Vector64(-100, -100, -100));
    a->SetParameter(DescID(PRIM_CUBE_LEN), GeData(Vector64(20, 40, 60)), DESCFLAGS_SET_0);
    evaluate();
    // A cube is centred on its origin, so its first point lies at minus half of each length: 20,
    // 40, 60 gives -10, -20, -30.
    EXPECT_EQ(firstPoint(a), Vector64(-10, -20, -30));
    EXPECT_EQ(cube->GetCache(), cacheOfB) << "the unchanged cube keeps its cache";

    b.object(Oinstance, "Instance");
    BaseObject* instance = b.objectNamed("Instance");
    instance->SetParameter(DescID(INSTANCEOBJECT_LINK), GeData(cube), DESCFLAGS_SET_0);
    evaluate();
    // Changes the cube and not the instance, whose own counters stay as they were; counters alone
    // would leave the old copy in place.
    cube->SetParameter(DescID(PRIM_CUBE_LEN), GeData(Vector64(2, 4, 6)), DESCFLAGS_SET_0);
    evaluate();
    ASSERT_NE(instance->GetCache(), nullptr);
    ASSERT_NE(instance->GetCache()->GetCache(), nullptr);
    EXPECT_EQ(firstPoint(instance->GetCache()), Vector64(-1, -2, -3)) << "the copy follows its cube";

    // Taking the instance out returns the document to the state where only changed objects are
    // looked at, which the animator added below has to overcome.
    instance->Remove();
    BaseObject::Free(instance);
    evaluate();
    HostAnimateMatrix(cube, [](Float t) { return Matrix64(Vector64(t * 30.0, 0, 0), Vector64(1, 0, 0), Vector64(0, 1, 0), Vector64(0, 0, 1)); });
    // One second, so the animated offset is 1.0 * 30.0 = 30 in x.
    doc->SetTime(BaseTime(1.0));
    evaluate();
    EXPECT_EQ(cube->GetMl().off.x, 30.0) << "an animator met after the evaluation that found none";
}

} // namespace hosttest
