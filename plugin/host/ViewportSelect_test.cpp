/*
 * Scripts picks and draw calls on a view and checks what the host reports back. The pick cases
 * share one map and differ in position and radius, with a fresh list for each because PickObject
 * only appends.
 */
#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

TEST_F(HostTest, ViewsPickFromTheirScriptedMapAndRecordWhatIsDrawn)
{
    SceneBuilder b(session->newDocument());
    b.null("Near").null("Far").null("Gone");
    BaseDocument* doc = b.document();
    BaseDraw* view = doc->GetRenderBaseDraw();
    view->HostAddPick(100, 50, b.objectNamed("Far"), 20.0);
    view->HostAddPick(102, 48, b.objectNamed("Near"), 5.0);
    // The smallest depth at this spot, so this object would come first if it were not freed below.
    view->HostAddPick(100, 50, b.objectNamed("Gone"), 1.0);
    view->HostAddPick(300, 300, b.objectNamed("Near"), 1.0);
    BaseObject* gone = b.objectNamed("Gone");
    BaseObject::Free(gone);
    struct Case
    {
        Int32 x, y, radius;
        std::vector<std::string> found;
    };
    // Near lies 2 pixels from (100, 50) in both directions, so radius 5 finds it and radius 1 does
    // not. From (104, 50) it is again 2 away and just inside, while Far is 4 away.
    const Case cases[] = {
        {100, 50, 5, {"Near", "Far"}},  // nearest first; the freed object is left out
        {100, 50, 1, {"Far"}},
        {104, 50, 2, {"Near"}},
        {0, 0, 5, {}},
    };
    for (const Case& c : cases)
    {
        AutoAlloc<C4DObjectList> list;
        ASSERT_TRUE(ViewportSelect::PickObject(view, doc, c.x, c.y, c.radius, 1 | 4 | 16, nullptr, list));
        std::vector<std::string> names;
        for (Int32 i = 0; i < list->GetCount(); ++i)
            names.push_back(list->GetObject(i)->GetName().GetStdString());
        EXPECT_EQ(names, c.found) << c.x << ", " << c.y;
    }
    AutoAlloc<C4DObjectList> list;
    EXPECT_FALSE(ViewportSelect::PickObject(nullptr, doc, 0, 0, 5, 0, nullptr, list));
    // The missing list makes this fail; another document alone would give true and no objects.
    EXPECT_FALSE(ViewportSelect::PickObject(view, session->newDocument(), 100, 50, 5, 0, nullptr, nullptr));

    view->SetMatrix_Matrix(nullptr, Matrix64());
    view->SetPen(Vector64(1, 0, 0));
    view->DrawLine(Vector64(0, 0, 0), Vector64(0, 20, 0), 0);
    const Vector32 points[2] = {{1, 2, 3}, {4, 5, 6}};
    const Float32 colours[3] = {0.5f, 0.5f, 0.5f};
    view->DrawPointArray(2, points, colours, 1, nullptr);
    const auto calls = view->HostDrawCalls();
    // Matrix, pen, line and point array are recorded in call order, so index 1 is the pen.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].values, (std::vector<Float> {1, 0, 0}));
    EXPECT_EQ(calls[2].what, "DrawLine");
    // The values start with the first point's three coordinates, so index 4 is the second point's
    // y.
    EXPECT_EQ(calls[2].values[4], 20.0);
    EXPECT_EQ(calls[3].values, (std::vector<Float> {2, 1, 2, 3, 4, 5, 6, 0.5, 0.5, 0.5}));
}

} // namespace hosttest
