#include "live/DirtyChecker.h"

#include <gtest/gtest.h>

#include "live/zizuzaLive.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class DirtyScanTest : public PluginTest
{
public:
    BaseDocument* doc = nullptr;
    DirtyChecker checker;

    void SetUp() override
    {
        doc = session->newDocument();
        SceneBuilder(doc)
            .box("First", Vector64(10, 10, 10))
            .null("Group")
            .begin()
            .box("Child", Vector64(5, 5, 5))
            .end()
            .light("Lamp", 0)
            .camera("Camera")
            .box("Last", Vector64(10, 10, 10));
        // The first scan sees every object as new.
        EXPECT_EQ(checker.checkScene(doc), UPDATEFLAG_GEOMETRY | UPDATEFLAG_OTHERS);
    }
    BaseObject* named(const char* name)
    {
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
            if (op->GetName() == String(name))
                return op;
        return nullptr;
    }
};

TEST_F(DirtyScanTest, EachEditGivesItsFlags)
{
    struct Case
    {
        const char* edit;
        std::function<void(DirtyScanTest&)> apply;
        Int32 flags;
    };
    const Case cases[] = {
        {"nothing", [](DirtyScanTest&) {}, 0},
        {"an object moved", [](DirtyScanTest& t) { t.named("Last")->SetRelPos(Vector64(0, 9, 0)); }, UPDATEFLAG_GEOMETRY},
        {"a light moved", [](DirtyScanTest& t) { t.named("Lamp")->SetRelPos(Vector64(0, 9, 0)); }, UPDATEFLAG_OTHERS},
        {"the camera moved", [](DirtyScanTest& t) { t.named("Camera")->SetRelPos(Vector64(0, 9, 0)); }, 0},
        {"a null object renamed: its child counts", [](DirtyScanTest& t) { t.named("Group")->SetName(String("Renamed")); }, UPDATEFLAG_GEOMETRY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edit);
        c.apply(*this);
        EXPECT_EQ(checker.checkScene(doc), c.flags);
        EXPECT_EQ(checker.checkScene(doc), 0) << "a second scan of the same state";
    }
}

TEST_F(DirtyScanTest, DeletingTheFirstObjectChangesTheEntryCount)
{
    BaseObject* first = doc->GetFirstObject();
    first->Remove();
    BaseObject::Free(first);
    // Places are compared, not objects: the null now at place 0 counts as changed, and its child.
    EXPECT_NE(checker.checkScene(doc) & UPDATEFLAG_GEOMETRY, 0);
    ASSERT_EQ(checker.entries.GetCount(), 5);
    EXPECT_EQ(checker.entries[0].changed, 1);
    EXPECT_EQ(checker.entries[1].changed, 1);
    EXPECT_EQ(checker.checkScene(doc), 0);
}


// The first scan of another document compares nothing with the one scanned before it: two
// documents built alike keep equal counters, so an object moved in the second (as the viewer
// starts to follow it) would look unchanged beside its twin in the first.
using DirtyScanDocuments = PluginTest;

TEST_F(DirtyScanDocuments, TheFirstScanOfAnotherDocumentSeesEveryObject)
{
    const auto build = [this] {
        BaseDocument* doc = session->newDocument();
        SceneBuilder(doc).box("Box", Vector64(10, 10, 10)).light("Lamp", 0).box("Last", Vector64(10, 10, 10));
        return doc;
    };
    const auto last = [](BaseDocument* doc) { return doc->GetFirstObject()->GetNext()->GetNext(); };
    BaseDocument* first = build();
    BaseDocument* second = build();
    DirtyChecker checker;
    checker.checkScene(first);
    last(first)->SetRelPos(Vector64(0, 9, 0));
    ASSERT_EQ(checker.checkScene(first), UPDATEFLAG_GEOMETRY);
    last(second)->SetRelPos(Vector64(0, 9, 0));
    ASSERT_EQ(last(second)->GetDirty(DIRTYFLAGS_ALL) + last(second)->GetHDirty(HDIRTYFLAGS_ALL),
              last(first)->GetDirty(DIRTYFLAGS_ALL) + last(first)->GetHDirty(HDIRTYFLAGS_ALL))
        << "twins keep equal counters";
    EXPECT_EQ(checker.checkScene(second), UPDATEFLAG_GEOMETRY | UPDATEFLAG_OTHERS);
    EXPECT_EQ(checker.checkScene(second), 0);
}

} // namespace plugintest
