#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"
#include "PluginTagIds.h"
#include "core/MyPrefs.h"
#include "export/ExportIds.h"
#include "export/ExportTestSupport.h"
#include "export/GeometryGroupTree.h"
#include "export/InstanceCollector.h"
#include "export/updatemanager.h"
#include "live/DirtyChecker.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"
#include "testing/ValueChanges.h"

namespace plugintest {

using namespace Zizuza;

// Defined beside the scene export's tests: the render start as the start controls post it.
bool startAndWait(PluginEngineTest& test, HostSession& session, Int32 viewportOnly);

class ObjectPassTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        // A new session's preference: every object is movable, in mesh group 1.
        rvlPrefs->allMovable = true;
    }

    // An edit of a table, and what its check must find.
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
        std::function<void()> expect;
    };
    ApiNode* mainGroup() { return mainGroupOf(RVLLIVE->renderTarget); }
    // The user's document as the live update sees it after an edit: evaluated, then checked
    // and regenerated.
    Int32 check(BaseDocument* doc) { return sendThread->objectPass.checkObjectsNEW(doc, 0, 0); }
    bool regenerate(BaseDocument* doc) { return sendThread->objectPass.GenerateObjectsNEW(doc, 1, 0, 1); }
    ObjectLink* linkOf(Int32 group, BaseObject* op)
    {
        for (ObjectLink& l : sendThread->objectPass.linkers[group].links)
            if (l.object == op)
                return &l;
        return nullptr;
    }
    // Lowers the shared mesh's chunk of placements to two transforms for one test.
    struct SharedChunksOfTwo
    {
        SharedChunksOfTwo() { sendThread->objectPass.sharedScatterTransforms = 2; }
        ~SharedChunksOfTwo()
        {
            if (sendThread != nullptr)
                sendThread->objectPass.sharedScatterTransforms = 4096;
        }
    };
    // "Tri 0" to "Tri 4": one triangle's points, 30 units apart along x.
    static void fiveTrianglesOfOneMesh(SceneBuilder& scene)
    {
        scene.renderSize(32, 24);
        for (int i = 0; i < 5; ++i)
            scene.polygon("Tri " + std::to_string(i), {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {CPolygon(0, 1, 2)})
                .at(Vector64(30.0 * i, 0, 0));
    }
    // "Box 0" to "Box 4", 30 units apart along x, each of its own size (boxes of one size would
    // share a mesh and one scatter node), and the camera that sees them.
    static void fiveBoxesOfTheirOwnMeshes(SceneBuilder& scene)
    {
        scene.renderSize(32, 24);
        for (int i = 0; i < 5; ++i)
            scene.box("Box " + std::to_string(i), Vector64(10.0 + i, 10, 10)).at(Vector64(30.0 * i, 0, 0));
        scene.camera("Camera").at(Vector64(0, 50, -400)).sceneCamera("Camera");
    }
    void setGroup(BaseObject* op, Int32 group)
    {
        BaseTag* tag = op->GetTag(ID_ZIZUZA_OBJECT_TAG);
        if (tag == nullptr)
            tag = op->MakeTag(ID_ZIZUZA_OBJECT_TAG);
        ASSERT_NE(tag, nullptr);
        tag->SetParameter(DescID(1281), GeData(group), DESCFLAGS_SET_0);
    }
};

TEST_F(ObjectPassTest, EditsReachTheEngineAsSmallChanges)
{
    BaseDocument* doc = session->openScene("box-room");
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    ASSERT_EQ(RVLLIVE->getStatus(), RENDERSTATUS_RENDERING);
    ApiNode* main = mainGroup();
    ASSERT_NE(main, nullptr);

    // The first export gave the room and the box a mesh each in group 1, at main input 2.
    ApiNode* group = main->connectedNodeIx(2);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->type(), NT_GEO_GROUP);
    ASSERT_EQ(group->getInt(A_PIN_COUNT), 2);
    for (int i = 0; i < 2; ++i)
    {
        ApiNode* scatter = group->connectedNodeIx(unsigned(i));
        ASSERT_NE(scatter, nullptr);
        EXPECT_EQ(scatter->type(), NT_GEO_SCATTER);
        ASSERT_NE(scatter->connectedNode(P_GEOMETRY), nullptr);
        EXPECT_EQ(scatter->connectedNode(P_GEOMETRY)->type(), NT_GEO_MESH);
    }
    BaseObject* room = doc->GetFirstObject();
    BaseObject* box = room->GetNext();

    // The user's document is not the rendered copy: the first check rebinds the links by path
    // and rebuilds nothing.
    ApiNode* roomMesh = group->connectedNodeIx(0)->connectedNode(P_GEOMETRY);
    ApiNode* boxScatter = group->connectedNodeIx(1)->connectedNode(P_GEOMETRY) != nullptr ? group->connectedNodeIx(1) : nullptr;
    ASSERT_NE(boxScatter, nullptr);
    const KeptNode boxMesh = boxScatter->connectedNode(P_GEOMETRY);
    check(doc);
    EXPECT_FALSE(regenerate(doc));
    ASSERT_NE(linkOf(1, box), nullptr) << "rebound to the user's box";
    EXPECT_EQ(linkOf(1, box)->mesh, boxMesh);
    EXPECT_EQ(linkOf(1, room)->mesh, roomMesh);

    // Unchanged: nothing to do, and the engine's change level stays.
    const uint64_t level = ApiRenderEngine::getCurrentChangeLevel();
    EXPECT_EQ(check(doc) & UPDATEFLAG_GEOMETRY, 0);
    EXPECT_FALSE(regenerate(doc));
    ApiUpdate(true, String("test"));
    EXPECT_EQ(ApiRenderEngine::getCurrentChangeLevel(), level);

    // A move writes the box's transform and nothing else.
    {
        ValueChanges changes;
        for (int i = 0; i < 2; ++i)
        {
            changes.observe(group->connectedNodeIx(unsigned(i)));
            changes.observe(group->connectedNodeIx(unsigned(i))->connectedNode(P_GEOMETRY));
        }
        changes.observe(group);
        box->SetRelPos(box->GetRelPos() + Vector64(40, 0, 0));
        EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
        EXPECT_TRUE(regenerate(doc));
        EXPECT_EQ(changes.count(boxScatter), 1);
        EXPECT_EQ(changes.changedNodes(), 1u) << "only the box's scatter node changed";
        EXPECT_EQ(KeptNode(boxScatter->connectedNode(P_GEOMETRY)), boxMesh) << "the mesh is kept";
        // An element is read only where the array holds it: a transform that was not written
        // leaves the array empty, and its first element would be memory of no one's.
        const Zizuza::ApiArray<Zizuza::Matrix<float>> sent = boxScatter->getMatrixArray(A_TRANSFORMS);
        ASSERT_EQ(sent.size, 1u) << "the box's transform";
        EXPECT_NEAR(sent.data[0].m[0].w, float(box->GetMg().off.x * sceneScale), 1e-5f);
    }

    // A data edit that leaves the geometry as it is keeps the mesh; one that moves a point
    // rebuilds it, and the mesh it replaced goes.
    box->SetName(String("Renamed Box"));
    EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
    regenerate(doc);
    EXPECT_EQ(KeptNode(boxScatter->connectedNode(P_GEOMETRY)), boxMesh) << "the checksum kept the mesh";
    auto* polygon = static_cast<PolygonObject*>(box);
    polygon->GetPointW()[0] += Vector64(0, -5, 0);
    polygon->Message(MSG_UPDATE);
    EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
    EXPECT_TRUE(regenerate(doc));
    ASSERT_NE(boxScatter->connectedNode(P_GEOMETRY), nullptr);
    EXPECT_NE(KeptNode(boxScatter->connectedNode(P_GEOMETRY)), boxMesh) << "rebuilt";
    EXPECT_FALSE(itemIsValid(static_cast<ApiNodeGraph*>(nullptr), boxMesh)) << "the replaced mesh went";

    // From group 2 to group 3: one removal with its nodes, a fresh link, a rebuild there.
    setGroup(box, 2);
    EXPECT_NE(check(doc) & UPDATEFLAG_GEOMETRY, 0);
    EXPECT_TRUE(regenerate(doc));
    ASSERT_NE(linkOf(2, box), nullptr);
    const KeptNode meshInTwo = linkOf(2, box)->mesh;
    ASSERT_NE(meshInTwo, nullptr);
    EXPECT_EQ(main->connectedNodeIx(3)->getInt(A_PIN_COUNT), 1);
    setGroup(box, 3);
    EXPECT_NE(check(doc) & UPDATEFLAG_GEOMETRY, 0);
    ASSERT_EQ(sendThread->objectPass.linkers[2].removed.size(), 1u);
    EXPECT_EQ(sendThread->objectPass.linkers[2].removed[0].mesh, meshInTwo);
    EXPECT_EQ(sendThread->objectPass.linkers[2].GetCount(), 0);
    ASSERT_NE(linkOf(3, box), nullptr);
    EXPECT_EQ(linkOf(3, box)->mesh, nullptr);
    EXPECT_TRUE(regenerate(doc));
    EXPECT_NE(linkOf(3, box)->mesh, nullptr);
    EXPECT_FALSE(itemIsValid(static_cast<ApiNodeGraph*>(nullptr), meshInTwo)) << "the old mesh went";
    EXPECT_EQ(main->connectedNodeIx(4)->connectedNodeIx(0)->connectedNode(P_GEOMETRY), linkOf(3, box)->mesh);
    EXPECT_EQ(main->connectedNodeIx(3)->getInt(A_PIN_COUNT), 1) << "an emptied group keeps its pin count";
}

// A new object at the top of the user's list, put there after the start copied the document:
// the first check binds the room's and the box's links to the room and the box (not to their
// new neighbours by index), keeps their meshes and places, and the new object gets its own.
TEST_F(ObjectPassTest, AnObjectAtTheTopBeforeTheFirstCheckLeavesEveryLinkOnItsObject)
{
    BaseDocument* doc = session->openScene("box-room");
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    BaseObject* room = doc->GetFirstObject();
    BaseObject* box = room->GetNext();
    ApiNode* group = mainGroup()->connectedNodeIx(2);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getInt(A_PIN_COUNT), 2);
    const KeptNode roomMesh = group->connectedNodeIx(0)->connectedNode(P_GEOMETRY);
    const KeptNode boxMesh = group->connectedNodeIx(1)->connectedNode(P_GEOMETRY);
    SceneBuilder builder(doc);
    builder.box("New Box", Vector64(60, 60, 60)).at(Vector64(-200, 30, 100));
    BaseObject* added = builder.last();
    added->Remove();
    doc->InsertObject(added, nullptr, nullptr);

    EXPECT_NE(check(doc) & UPDATEFLAG_GEOMETRY, 0) << "the new object";
    EXPECT_TRUE(regenerate(doc));
    ASSERT_NE(linkOf(1, room), nullptr);
    ASSERT_NE(linkOf(1, box), nullptr);
    ASSERT_NE(linkOf(1, added), nullptr);
    EXPECT_EQ(linkOf(1, room)->mesh, roomMesh);
    EXPECT_EQ(linkOf(1, box)->mesh, boxMesh);
    EXPECT_NE(linkOf(1, added)->mesh, nullptr);
    EXPECT_NE(linkOf(1, added)->mesh, roomMesh);
    EXPECT_NE(linkOf(1, added)->mesh, boxMesh);
    for (BaseObject* op : {room, box, added})
    {
        SCOPED_TRACE(op->GetName().GetStdString());
        const auto transforms = linkOf(1, op)->scatter->getMatrixArray(A_TRANSFORMS);
        ASSERT_GT(transforms.size, 0u);
        EXPECT_NEAR(transforms.data[0].m[0].w, float(op->GetMg().off.x * sceneScale), 1e-5f);
        EXPECT_NEAR(transforms.data[0].m[1].w, float(op->GetMg().off.y * sceneScale), 1e-5f);
    }
    EXPECT_EQ(mainGroup()->connectedNodeIx(2)->getInt(A_PIN_COUNT), 3);
}

TEST_F(ObjectPassTest, InstancesOfOneBaseShareOneGroupAndReportAddsAndMoves)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    scene.renderSize(64, 48).box("Box", Vector64(50, 50, 50));
    BaseContainer link;
    link.SetLink(INSTANCEOBJECT_LINK, scene.objectNamed("Box"));
    for (int i = 1; i <= 3; ++i)
        scene.object(Oinstance, "Instance " + std::to_string(i), link).at(Vector64(100.0 * i, 0, 0));
    scene.camera("Camera").at(Vector64(0, 50, -400)).sceneCamera("Camera");
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    ApiNode* main = mainGroup();
    ASSERT_NE(main, nullptr);

    ApiNode* instances = main->connectedNodeIx(MAIN_GROUP_INSTANCES);
    ASSERT_NE(instances, nullptr);
    EXPECT_STREQ(instances->name(), "instGroup");
    ASSERT_EQ(instances->getInt(A_PIN_COUNT), 1);
    ApiNode* baseScatter = instances->connectedNodeIx(0);
    ASSERT_NE(baseScatter, nullptr);
    EXPECT_STREQ(baseScatter->name(), "BaseSct");
    ASSERT_EQ(baseScatter->getMatrixArray(A_TRANSFORMS).size, 3u);
    ApiNode* childGroup = baseScatter->connectedNode(P_GEOMETRY);
    ASSERT_NE(childGroup, nullptr);
    EXPECT_STREQ(childGroup->name(), "childGrp");
    ASSERT_EQ(childGroup->getInt(A_PIN_COUNT), 1);
    EXPECT_STREQ(childGroup->connectedNodeIx(0)->name(), "SCT");
    const float third = baseScatter->getMatrixArray(A_TRANSFORMS).data[2].m[0].w;
    EXPECT_NEAR(third, 300.0f * float(sceneScale), 1e-4f);

    check(doc);
    regenerate(doc);
    EXPECT_EQ(check(doc) & (UPDATEFLAG_INSTANCES | UPDATEFLAG_INSTANCES_AGAIN), 0);
    BaseObject* moved = scene.objectNamed("Instance 2");
    moved->SetRelPos(Vector64(200, 80, 0));
    EXPECT_EQ(check(doc) & (UPDATEFLAG_INSTANCES | UPDATEFLAG_INSTANCES_AGAIN), UPDATEFLAG_INSTANCES_AGAIN);
    regenerate(doc);
    ASSERT_GE(baseScatter->getMatrixArray(A_TRANSFORMS).size, 2u);
    EXPECT_NEAR(baseScatter->getMatrixArray(A_TRANSFORMS).data[1].m[1].w, 80.0f * float(sceneScale), 1e-4f);
    scene.object(Oinstance, "Instance 4", link);
    EXPECT_EQ(check(doc) & (UPDATEFLAG_INSTANCES | UPDATEFLAG_INSTANCES_AGAIN), UPDATEFLAG_INSTANCES);
    regenerate(doc);
    EXPECT_EQ(baseScatter->getMatrixArray(A_TRANSFORMS).size, 4u);
}

// Objects met out of their links' order (the user moved one in the object list): every object
// keeps its own link and mesh, whether it came before or after the first one out of order.
TEST_F(ObjectPassTest, ObjectsMetInAnotherOrderKeepTheirLinks)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    scene.renderSize(32, 24);
    for (const char* name : {"A", "B", "C", "D"})
        scene.box(name, Vector64(10, 10, 10));
    scene.camera("Camera").at(Vector64(0, 50, -400)).sceneCamera("Camera");
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    std::vector<BaseObject*> boxes;
    std::vector<ApiNode*> meshes;
    for (const char* name : {"A", "B", "C", "D"})
    {
        boxes.push_back(scene.objectNamed(name));
        ASSERT_NE(linkOf(1, boxes.back()), nullptr) << name;
        meshes.push_back(linkOf(1, boxes.back())->mesh);
        ASSERT_NE(meshes.back(), nullptr) << name;
    }
    // A, D, B, C: A in order, then D out of it.
    boxes[3]->Remove();
    boxes[3]->InsertAfter(boxes[0]);
    check(doc);
    regenerate(doc);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        ASSERT_NE(linkOf(1, boxes[i]), nullptr) << i;
        EXPECT_EQ(linkOf(1, boxes[i])->mesh, meshes[i]) << i;
    }
    EXPECT_EQ(sendThread->objectPass.linkers[1].GetCount(), 4);
    EXPECT_EQ(sendThread->objectPass.updatedMeshCount, 0) << "nothing was rebuilt";
}

// A walk writes each record over the one the last walk left in that place: where an object came,
// went or moved among the others, another object's record takes the place, and the list grows or
// shrinks. A moved object is still seen as moved (and only it), and its transform reaches the
// engine, whatever took the place of the record it was compared with.
TEST_F(ObjectPassTest, AMoveIsSeenWhateverTookThePlaceOfTheObjectsLastRecord)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    fiveBoxesOfTheirOwnMeshes(scene);
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    const auto moveUp = [&](const char* name) {
        BaseObject* op = scene.objectNamed(name);
        op->SetRelPos(op->GetRelPos() + Vector64(0, 7, 0));
    };
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
        std::vector<std::string> moved;
    };
    const Edit edits[] = {
        {"a new object before the moved one",
         [&] {
             scene.box("New", Vector64(5, 5, 5)).at(Vector64(0, -30, 0));
             BaseObject* added = scene.last();
             added->Remove();
             added->InsertBefore(scene.objectNamed("Box 1"));
             moveUp("Box 3");
         },
         {"Box 3"}},
        {"the first object gone, the last one moved (the list shrinks)",
         [&] {
             BaseObject* gone = scene.objectNamed("Box 0");
             gone->Remove();
             BaseObject::Free(gone);
             moveUp("Box 4");
         },
         {"Box 4"}},
        {"an object moved and put last",
         [&] {
             BaseObject* op = scene.objectNamed("Box 1");
             moveUp("Box 1");
             op->Remove();
             op->InsertAfter(scene.objectNamed("Box 4"));
         },
         {"Box 1"}},
        {"objects put in another order, none moved",
         [&] {
             BaseObject* op = scene.objectNamed("Box 2");
             op->Remove();
             op->InsertBefore(scene.objectNamed("New"));
         },
         {}},
        // Each record then lands on the other's place with the matrix that place held.
        {"two objects that trade their places and their order",
         [&] {
             BaseObject* first = scene.objectNamed("Box 2");
             BaseObject* second = first->GetNext();
             const Vector64 at = first->GetRelPos();
             first->SetRelPos(second->GetRelPos());
             second->SetRelPos(at);
             first->Remove();
             first->InsertAfter(second);
         },
         {"Box 2", "New"}},
    };
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply();
        const Int32 changes = check(doc);
        if (!edit.moved.empty())
            EXPECT_NE(changes & UPDATEFLAG_GEOMETRY, 0);
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        {
            const std::string name = op->GetName().GetStdString();
            const ObjectLink* link = linkOf(1, op);
            if (link == nullptr || name == "New")
                continue;
            const bool moved = std::find(edit.moved.begin(), edit.moved.end(), name) != edit.moved.end();
            EXPECT_EQ(link->matrixChanged, moved ? 1 : 0) << name;
        }
        regenerate(doc);
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        {
            const ObjectLink* link = linkOf(1, op);
            if (link == nullptr)
                continue;
            SCOPED_TRACE(op->GetName().GetStdString());
            ASSERT_NE(link->scatter, nullptr);
            const auto transforms = link->scatter->getMatrixArray(A_TRANSFORMS);
            ASSERT_GT(transforms.size, 0u);
            EXPECT_NEAR(transforms.data[0].m[0].w, float(op->GetMg().off.x * sceneScale), 1e-5f);
            EXPECT_NEAR(transforms.data[0].m[1].w, float(op->GetMg().off.y * sceneScale), 1e-5f);
        }
    }
}

// A mesh group of more objects than a group node takes (lowered to two here): every object
// reaches the render target through inner groups, and a move writes that object's transform
// alone.
TEST_F(ObjectPassTest, AGroupLargerThanOneGroupNodeKeepsEveryObject)
{
    struct EngineLimitAgain
    {
        ~EngineLimitAgain()
        {
            if (sendThread != nullptr)
                sendThread->objectPass.groupNodeInputs = kGroupNodeInputs;
        }
    } restore;
    sendThread->objectPass.groupNodeInputs = 2;
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    fiveBoxesOfTheirOwnMeshes(scene);
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    ApiNode* main = mainGroup();
    ASSERT_NE(main, nullptr);
    const auto reached = [&] {
        std::vector<ApiNode*> leaves;
        collectGroupLeaves(main->connectedNodeIx(2), leaves);
        std::vector<ApiNode*> meshes;
        for (ApiNode* leaf : leaves)
            if (leaf->type() == NT_GEO_SCATTER)
                meshes.push_back(leaf->connectedNode(P_GEOMETRY));
        return meshes;
    };
    check(doc);
    regenerate(doc);
    std::vector<ApiNode*> expected;
    for (int i = 0; i < 5; ++i)
    {
        ObjectLink* link = linkOf(1, scene.objectNamed("Box " + std::to_string(i)));
        ASSERT_NE(link, nullptr) << i;
        expected.push_back(link->mesh);
    }
    EXPECT_EQ(reached(), expected) << "every box, in order";
    ApiNode* group = main->connectedNodeIx(2);
    ASSERT_NE(group, nullptr);
    EXPECT_LE(group->getInt(A_PIN_COUNT), 2);

    BaseObject* last = scene.objectNamed("Box 4");
    last->SetRelPos(last->GetRelPos() + Vector64(0, 0, 40));
    EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
    ValueChanges changes;
    std::vector<ApiNode*> groups = {group};
    for (size_t k = 0; k < groups.size(); ++k)
        for (Int32 i = 0; i < groups[k]->getInt(A_PIN_COUNT); ++i)
            if (ApiNode* inner = groups[k]->connectedNodeIx(unsigned(i)); inner != nullptr && inner->type() == NT_GEO_GROUP)
                groups.push_back(inner);
    for (ApiNode* g : groups)
        changes.observe(g);
    ObjectLink* moved = linkOf(1, last);
    ASSERT_NE(moved, nullptr);
    changes.observe(moved->scatter);
    EXPECT_TRUE(regenerate(doc));
    EXPECT_EQ(changes.count(moved->scatter), 1);
    EXPECT_EQ(changes.changedNodes(), 1u) << "no group changed, only the moved box's scatter node";
    EXPECT_EQ(reached(), expected);

    // Two boxes fit one group again: the inner groups go.
    for (const char* name : {"Box 2", "Box 3", "Box 4"})
    {
        BaseObject* gone = scene.objectNamed(name);
        gone->Remove();
        BaseObject::Free(gone);
    }
    check(doc);
    regenerate(doc);
    EXPECT_EQ(reached(), std::vector<ApiNode*>(expected.begin(), expected.begin() + 2));
    for (size_t k = 1; k < groups.size(); ++k)
        EXPECT_FALSE(itemIsValid(static_cast<ApiNodeGraph*>(nullptr), groups[k])) << k;
}

// Objects of the same geometry and material share one mesh node: the plain ones are the
// transforms of one scatter node, each its own; the same points under another material, or
// other points, make a mesh of their own. A move rewrites the shared transforms with only the
// mover's changed and leaves the mesh; a point edit gives that object a mesh of its own and
// leaves the others'; a mesh left with one user gives it back a scatter node of its own.
TEST_F(ObjectPassTest, ObjectsOfOneGeometryShareAMeshAndKeepTheirOwnPlacesAndMaterials)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    scene.renderSize(32, 24).material("Red").material("Blue");
    const std::vector<Vector64> points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const std::vector<CPolygon> triangle = {CPolygon(0, 1, 2)};
    for (int i = 0; i < 3; ++i)
        scene.polygon("Red " + std::to_string(i), points, triangle).at(Vector64(30.0 * i, 0, 0)).tag(texture("Red"));
    scene.polygon("Blue", points, triangle).at(Vector64(0, 30, 0)).tag(texture("Blue"));
    scene.polygon("Wide", {{0, 0, 0}, {20, 0, 0}, {0, 10, 0}}, triangle).at(Vector64(0, 60, 0)).tag(texture("Red"));
    scene.camera("Camera").at(Vector64(0, 30, -400)).sceneCamera("Camera");
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    BaseObject* red[3] = {scene.objectNamed("Red 0"), scene.objectNamed("Red 1"), scene.objectNamed("Red 2")};
    BaseObject* blue = scene.objectNamed("Blue");
    BaseObject* wide = scene.objectNamed("Wide");
    for (BaseObject* op : {red[0], red[1], red[2], blue, wide})
        ASSERT_NE(linkOf(1, op), nullptr) << op->GetName().GetStdString();
    const KeptNode redMesh = linkOf(1, red[0])->mesh;
    ASSERT_NE(redMesh, nullptr);
    EXPECT_EQ(linkOf(1, red[1])->mesh, redMesh);
    EXPECT_EQ(linkOf(1, red[2])->mesh, redMesh);
    EXPECT_NE(linkOf(1, blue)->mesh, redMesh) << "another material";
    EXPECT_NE(linkOf(1, wide)->mesh, redMesh) << "other points";
    EXPECT_NE(linkOf(1, blue)->mesh, linkOf(1, wide)->mesh);
    MatLink* redLink = matManager->getLink(scene.materialNamed("Red"));
    MatLink* blueLink = matManager->getLink(scene.materialNamed("Blue"));
    ASSERT_NE(redLink, nullptr);
    ASSERT_NE(blueLink, nullptr);
    const auto nodeOf = [](MatLink* l) -> ApiNode* { return l->outputNode != nullptr ? l->outputNode : l->materialNode; };
    EXPECT_EQ(redMesh->connectedNodeIx(1), nodeOf(redLink));
    EXPECT_EQ(linkOf(1, blue)->mesh->connectedNodeIx(1), nodeOf(blueLink));
    EXPECT_EQ(linkOf(1, wide)->mesh->connectedNodeIx(1), nodeOf(redLink));

    // What the render target reaches: three meshes, five objects, each at its own place.
    const auto placements = [&] {
        std::vector<ApiNode*> leaves;
        collectGroupLeaves(mainGroup()->connectedNodeIx(2), leaves);
        std::vector<std::pair<ApiNode*, std::vector<float>>> found;
        for (ApiNode* leaf : leaves)
            if (leaf->type() == NT_GEO_SCATTER && leaf->connectedNode(P_GEOMETRY) != nullptr)
            {
                const auto sent = leaf->getMatrixArray(A_TRANSFORMS);
                std::vector<float> xs;
                for (size_t k = 0; k < sent.size; ++k)
                    xs.push_back(std::round(sent.data[k].m[0].w / float(sceneScale)));
                found.emplace_back(leaf->connectedNode(P_GEOMETRY), xs);
            }
        return found;
    };
    const auto xsOf = [&](ApiNode* mesh) {
        std::vector<float> xs;
        for (const auto& [m, placed] : placements())
            if (m == mesh)
                xs.insert(xs.end(), placed.begin(), placed.end());
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    ASSERT_EQ(placements().size(), 3u) << "one scatter node for the three red objects, one each for the others";
    EXPECT_EQ(xsOf(redMesh), (std::vector<float> {0.0f, 30.0f, 60.0f}));
    EXPECT_EQ(xsOf(linkOf(1, blue)->mesh), (std::vector<float> {0.0f}));
    EXPECT_EQ(linkOf(1, red[0])->scatter, nullptr) << "placed by the shared scatter";
    ASSERT_NE(linkOf(1, blue)->scatter, nullptr);
    const KeptNode shared = sendThread->objectPass.placementOf(*linkOf(1, red[0]));
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->getMatrixArray(A_TRANSFORMS).size, 3u);

    // One move: the shared transforms again with the mover's alone changed; no mesh changed.
    const std::vector<Zizuza::Matrix<float>> before(shared->getMatrixArray(A_TRANSFORMS).data,
                                                    shared->getMatrixArray(A_TRANSFORMS).data + 3);
    red[1]->SetRelPos(red[1]->GetRelPos() + Vector64(0, 0, 40));
    EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
    ValueChanges changes;
    changes.observe(redMesh);
    changes.observe(linkOf(1, blue)->scatter);
    EXPECT_TRUE(regenerate(doc));
    EXPECT_EQ(changes.changedNodes(), 0u) << "the mesh and the other objects' scatter are as they were";
    const auto after = shared->getMatrixArray(A_TRANSFORMS);
    ASSERT_EQ(after.size, 3u);
    int moved = 0;
    for (size_t k = 0; k < 3; ++k)
        if (std::memcmp(&after.data[k], &before[k], sizeof(before[k])) != 0)
        {
            ++moved;
            EXPECT_NEAR(after.data[k].m[2].w, float(-red[1]->GetMg().off.z * sceneScale), 1e-5f) << "the mover's own transform";
        }
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(linkOf(1, red[1])->mesh, redMesh);

    // A point edit of one: a mesh of its own, the two others keep theirs.
    auto* edited = static_cast<PolygonObject*>(red[2]);
    edited->GetPointW()[1] += Vector64(5, 0, 0);
    edited->Message(MSG_UPDATE);
    EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
    EXPECT_TRUE(regenerate(doc));
    EXPECT_NE(linkOf(1, red[2])->mesh, redMesh);
    EXPECT_EQ(linkOf(1, red[0])->mesh, redMesh);
    EXPECT_EQ(xsOf(redMesh), (std::vector<float> {0.0f, 30.0f}));
    EXPECT_EQ(xsOf(linkOf(1, red[2])->mesh), (std::vector<float> {60.0f}));
    ASSERT_NE(linkOf(1, red[2])->scatter, nullptr) << "alone on its mesh: a scatter node of its own";
    EXPECT_EQ(placements().size(), 4u);

    // One of the two left goes: the other gets its own scatter node, the shared one goes.
    red[0]->Remove();
    BaseObject::Free(red[0]);
    check(doc);
    regenerate(doc);
    ASSERT_NE(linkOf(1, red[1]), nullptr);
    EXPECT_EQ(linkOf(1, red[1])->mesh, redMesh) << "its mesh stays";
    ASSERT_NE(linkOf(1, red[1])->scatter, nullptr);
    EXPECT_FALSE(itemIsValid(static_cast<ApiNodeGraph*>(nullptr), shared)) << "the shared scatter went";
    EXPECT_EQ(xsOf(redMesh), (std::vector<float> {30.0f}));
    EXPECT_EQ(placements().size(), 4u);
}

// Objects of one mesh are placed in chunks (lowered to two here): a move rewrites its chunk's
// transforms and leaves the other chunks' scatter nodes alone.
TEST_F(ObjectPassTest, SharedPlacementsComeInChunksAndAMoveRewritesOneChunk)
{
    const SharedChunksOfTwo chunks;
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    fiveTrianglesOfOneMesh(scene);
    scene.camera("Camera").at(Vector64(0, 30, -400)).sceneCamera("Camera");
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    std::vector<ApiNode*> chunkOf;
    std::map<ApiNode*, size_t> sizes;
    for (int i = 0; i < 5; ++i)
    {
        ObjectLink* link = linkOf(1, scene.objectNamed("Tri " + std::to_string(i)));
        ASSERT_NE(link, nullptr) << i;
        ApiNode* scatter = sendThread->objectPass.placementOf(*link);
        ASSERT_NE(scatter, nullptr) << i;
        EXPECT_EQ(scatter->connectedNode(P_GEOMETRY), linkOf(1, scene.objectNamed("Tri 0"))->mesh) << "one mesh for all: " << i;
        chunkOf.push_back(scatter);
        sizes[scatter] = scatter->getMatrixArray(A_TRANSFORMS).size;
    }
    ASSERT_EQ(sizes.size(), 3u) << "five objects in chunks of two";
    EXPECT_EQ(chunkOf[0], chunkOf[1]);
    EXPECT_EQ(chunkOf[2], chunkOf[3]);
    EXPECT_EQ(sizes[chunkOf[0]] + sizes[chunkOf[2]] + sizes[chunkOf[4]], 5u);

    BaseObject* mover = scene.objectNamed("Tri 3");
    mover->SetRelPos(mover->GetRelPos() + Vector64(0, 25, 0));
    EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
    ValueChanges changes;
    for (ApiNode* scatter : {chunkOf[0], chunkOf[2], chunkOf[4]})
        changes.observe(scatter);
    EXPECT_TRUE(regenerate(doc));
    EXPECT_EQ(changes.count(chunkOf[2]), 1) << "the mover's chunk";
    EXPECT_EQ(changes.changedNodes(), 1u) << "the other chunks are as they were";
    const auto sent = chunkOf[2]->getMatrixArray(A_TRANSFORMS);
    ASSERT_EQ(sent.size, 2u);
    EXPECT_NEAR(sent.data[1].m[1].w, float(mover->GetMg().off.y * sceneScale), 1e-5f) << "Tri 3 is the chunk's second";
    EXPECT_NEAR(sent.data[0].m[1].w, 0.0f, 1e-5f) << "Tri 2 stays";
}

// After the scene is placed, an edit of a few objects rewrites only their placements: the chunk
// of a shared mesh that holds a moved object, or a moved object's own scatter; every object's
// transform is where its object is, the nodes stay the same and nothing else changes.
TEST_F(ObjectPassTest, AMoveRewritesOnlyThePlacementsOfTheMovedObjects)
{
    const SharedChunksOfTwo chunks;
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    fiveTrianglesOfOneMesh(scene);
    scene.polygon("Own", {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}}, {CPolygon(0, 1, 2)}).at(Vector64(0, -40, 0));
    scene.camera("Camera").at(Vector64(0, 30, -400)).sceneCamera("Camera");
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    const std::vector<std::string> names = {"Tri 0", "Tri 1", "Tri 2", "Tri 3", "Tri 4", "Own"};
    const auto placementOfObject = [&](const std::string& name) {
        ObjectLink* link = linkOf(1, scene.objectNamed(name));
        return link != nullptr ? sendThread->objectPass.placementOf(*link) : nullptr;
    };
    std::map<std::string, ApiNode*> placements;
    for (const std::string& name : names)
    {
        placements[name] = placementOfObject(name);
        ASSERT_NE(placements[name], nullptr) << name;
    }
    ASSERT_EQ(linkOf(1, scene.objectNamed("Own"))->batched, 0) << "a geometry of its own has its own scatter";
    const std::vector<ApiNode*> all = {placements["Tri 0"], placements["Tri 2"], placements["Tri 4"], placements["Own"]};

    struct Edit
    {
        std::vector<std::string> moved;
        std::vector<std::string> placementsChanged;
    };
    const Edit edits[] = {{{"Tri 3"}, {"Tri 3"}}, {{"Tri 0", "Tri 4"}, {"Tri 0", "Tri 4"}}, {{"Own"}, {"Own"}}, {{"Tri 1", "Own"}, {"Tri 1", "Own"}}};
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.moved.front());
        for (const std::string& name : edit.moved)
        {
            BaseObject* op = scene.objectNamed(name);
            op->SetRelPos(op->GetRelPos() + Vector64(0, 7, 0));
        }
        ASSERT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
        for (const std::string& name : names)
        {
            const bool moved = std::find(edit.moved.begin(), edit.moved.end(), name) != edit.moved.end();
            EXPECT_EQ(linkOf(1, scene.objectNamed(name))->matrixChanged, moved ? 1 : 0) << name << ": the last edit's mark went";
        }
        ValueChanges changes;
        for (ApiNode* node : all)
            changes.observe(node);
        EXPECT_TRUE(regenerate(doc));
        EXPECT_EQ(changes.changedNodes(), edit.placementsChanged.size()) << "only the moved objects' placements";
        for (const std::string& name : edit.placementsChanged)
            EXPECT_EQ(changes.count(placements[name]), 1) << name;
        for (const std::string& name : names)
        {
            EXPECT_EQ(placementOfObject(name), placements[name]) << name << " keeps its nodes";
            const ObjectLink* link = linkOf(1, scene.objectNamed(name));
            const auto sent = placements[name]->getMatrixArray(A_TRANSFORMS);
            const size_t slot = link->batched != 0 ? size_t(link->batchSlot) : 0;
            ASSERT_LT(slot, sent.size) << name;
            const Vector64 at = scene.objectNamed(name)->GetMg().off;
            EXPECT_NEAR(sent.data[slot].m[0].w, float(at.x * sceneScale), 1e-5f) << name;
            EXPECT_NEAR(sent.data[slot].m[1].w, float(at.y * sceneScale), 1e-5f) << name;
        }
    }
}

// The object layer's four pins after each edit of an object's tag: each edit changes one value
// and leaves the others as the edits before left them, and each visibility flips once while the
// other holds the opposite value, so a pin that took another's value (the shadow visibility the
// camera visibility's, say) shows. Once every value is back at its
// default the layer goes and the placement takes the mesh again.
TEST_F(ObjectPassTest, EachEditOfAnObjectTagReachesItsOwnLayerPin)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    scene.renderSize(32, 24);
    scene.polygon("Tagged", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {CPolygon(0, 1, 2)});
    scene.camera("Camera").at(Vector64(0, 0, -400)).sceneCamera("Camera");
    BaseObject* tagged = scene.objectNamed("Tagged");
    setGroup(tagged, 1);
    BaseTag* tag = tagged->GetTag(ID_ZIZUZA_OBJECT_TAG);
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    ASSERT_NE(linkOf(1, tagged), nullptr);
    EXPECT_EQ(linkOf(1, tagged)->layerMap(), nullptr) << "nothing asks for a layer yet";

    struct Pins
    {
        float visibility;
        bool camera, shadow;
        Int32 layerId;
    };
    const struct
    {
        const char* what;
        Int32 id;
        GeData value;
        Pins expected;
    } edits[] = {
        {"a quarter visible", OBJECTTAG_VISIBILITY, GeData(0.25), {0.25f, true, true, 1}},
        {"hidden from the camera", OBJECTTAG_CAMERA_VISIBLE, GeData(Int32(0)), {0.25f, false, true, 1}},
        {"seen by the camera again", OBJECTTAG_CAMERA_VISIBLE, GeData(Int32(1)), {0.25f, true, true, 1}},
        {"casting no shadow", OBJECTTAG_SHADOW_VISIBLE, GeData(Int32(0)), {0.25f, true, false, 1}},
        {"on layer 3", OBJECTTAG_LAYER_ID, GeData(Int32(3)), {0.25f, true, false, 3}},
        {"hidden from the camera once more", OBJECTTAG_CAMERA_VISIBLE, GeData(Int32(0)), {0.25f, false, false, 3}},
        {"casting shadows again", OBJECTTAG_SHADOW_VISIBLE, GeData(Int32(1)), {0.25f, false, true, 3}},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        tag->SetParameter(DescID(edit.id), edit.value, DESCFLAGS_SET_0);
        EXPECT_NE(check(doc) & UPDATEFLAG_GEOMETRY, 0);
        regenerate(doc);
        ObjectLink* link = linkOf(1, tagged);
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->layerMap(), nullptr);
        EXPECT_EQ(KeptNode(link->scatter->connectedNode(P_GEOMETRY)), link->layerMap())
            << "the placement shows the layer";
        ApiNode* layer = link->layerMap()->connectedNodeIx(1);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPinFloat(P_GENERAL_VISIBILITY), edit.expected.visibility);
        EXPECT_EQ(layer->getPinBool(P_CAMERA_VISIBILITY), edit.expected.camera);
        EXPECT_EQ(layer->getPinBool(P_SHADOW_VISIBILITY), edit.expected.shadow);
        EXPECT_EQ(layer->getPinInt(P_LAYER_ID), edit.expected.layerId);
    }

    tag->SetParameter(DescID(OBJECTTAG_VISIBILITY), GeData(1.0), DESCFLAGS_SET_0);
    tag->SetParameter(DescID(OBJECTTAG_CAMERA_VISIBLE), GeData(Int32(1)), DESCFLAGS_SET_0);
    tag->SetParameter(DescID(OBJECTTAG_LAYER_ID), GeData(Int32(1)), DESCFLAGS_SET_0);
    EXPECT_NE(check(doc) & UPDATEFLAG_GEOMETRY, 0);
    regenerate(doc);
    ObjectLink* link = linkOf(1, tagged);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->layerMap(), nullptr);
    EXPECT_EQ(KeptNode(link->scatter->connectedNode(P_GEOMETRY)), link->mesh);
}

// A generator's new cache is new geometry: the check sees it from the generator's counts (no
// flag set by hand) and the regeneration sends the points of the cache the generator built last.
TEST_F(ObjectPassTest, AGeneratorsNewCacheReachesItsMesh)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    scene.renderSize(32, 24);
    BaseContainer size;
    size.SetVector(PRIM_CUBE_LEN, Vector64(10, 20, 30));
    scene.object(Ocube, "Cube", size);
    scene.camera("Camera").at(Vector64(0, 0, -400)).sceneCamera("Camera");
    BaseObject* cube = scene.objectNamed("Cube");
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    // The largest extent the sent mesh reaches along each axis, in the document's units.
    const auto reach = [&] {
        ObjectLinker& table = sendThread->objectPass.linkers[1];
        EXPECT_EQ(table.GetCount(), 1) << "the cube's one polygon object";
        Vector64 most;
        if (table.GetCount() != 1 || table[0].mesh == nullptr)
            return most;
        for (const auto& p : exporttest::float3s(table[0].mesh, A_VERTICES))
            most = Vector64(std::max(most.x, std::fabs(double(p.x))), std::max(most.y, std::fabs(double(p.y))),
                            std::max(most.z, std::fabs(double(p.z))));
        return most / sceneScale;
    };
    const Vector64 before = reach();
    EXPECT_NEAR(before.x, 5.0, 1e-4);
    EXPECT_NEAR(before.y, 10.0, 1e-4);
    EXPECT_NEAR(before.z, 15.0, 1e-4);

    session->setParameter(cube, DescID(PRIM_CUBE_LEN), GeData(Vector64(40, 20, 30)));
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    EXPECT_NE(check(doc) & UPDATEFLAG_GEOMETRY, 0);
    EXPECT_TRUE(regenerate(doc));
    const Vector64 after = reach();
    EXPECT_NEAR(after.x, 20.0, 1e-4);
    EXPECT_NEAR(after.y, 10.0, 1e-4);
    EXPECT_EQ(check(doc) & UPDATEFLAG_GEOMETRY, 0) << "seen once";
}

// An unchanged plain object keeps its last record in the check; these edits change what its
// record must hold without moving the object's own counts.
TEST_F(ObjectPassTest, EditsAroundAnUnchangedObjectStillReachItsRecord)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    const std::vector<Vector64> points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const std::vector<CPolygon> triangle = {CPolygon(0, 1, 2)};
    scene.renderSize(32, 24).material("Paint");
    scene.polygon("Still", points, triangle).at(Vector64(-60, 0, 0));
    scene.polygon("On layer", points, triangle).at(Vector64(-30, 0, 0));
    scene.polygon("Painted", points, triangle).tag(texture("Paint"));
    scene.null("Shown").begin().polygon("Shown child", points, triangle).at(Vector64(30, 0, 0)).end();
    scene.null("Carrier").begin().polygon("Carried", points, triangle).at(Vector64(60, 0, 0)).end();
    scene.camera("Camera").at(Vector64(0, 0, -400)).sceneCamera("Camera");
    LayerObject* layer = LayerObject::Alloc();
    doc->InsertLayer(layer);
    scene.objectNamed("On layer")->SetLayerObject(layer);
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    // The first check binds by path; the next ones compare.
    for (int pass = 0; pass < 3; ++pass)
    {
        check(doc);
        regenerate(doc);
    }
    const auto recordOf = [&](const char* name) -> const HierarchyData* {
        ObjectLink* link = linkOf(1, scene.objectNamed(name));
        return link != nullptr ? link->record : nullptr;
    };
    ASSERT_NE(recordOf("Still"), nullptr);
    EXPECT_EQ(sendThread->objectPass.lastCheckVisits(), 0) << "nothing changed: no object is walked again, every record stays";
    ASSERT_NE(recordOf("Painted"), nullptr);
    ASSERT_EQ(recordOf("Painted")->material, scene.materialNamed("Paint"));

    const Edit edits[] = {
        {"its layer stops rendering",
         [&] {
             LayerData data = *layer->GetLayerData(doc);
             data.render = false;
             layer->SetLayerData(doc, data);
         },
         [&] { EXPECT_EQ(linkOf(1, scene.objectNamed("On layer")), nullptr) << "no longer rendered"; }},
        {"its material leaves the document",
         [&] {
             BaseMaterial* paint = scene.materialNamed("Paint");
             paint->Remove();
             BaseMaterial::Free(paint);
         },
         [&] {
             ASSERT_NE(recordOf("Painted"), nullptr);
             EXPECT_EQ(recordOf("Painted")->material, nullptr);
         }},
        {"its parent is half seen",
         [&] {
             BaseTag* display = scene.objectNamed("Shown")->MakeTag(Tdisplay);
             display->SetParameter(DescID(DISPLAYTAG_AFFECT_VISIBILITY), GeData(true), DESCFLAGS_SET_0);
             display->SetParameter(DescID(DISPLAYTAG_VISIBILITY), GeData(0.5), DESCFLAGS_SET_0);
         },
         [&] {
             ASSERT_NE(recordOf("Shown child"), nullptr);
             EXPECT_EQ(recordOf("Shown child")->visibility, 0.5);
         }},
        {"its parent moves",
         [&] { scene.objectNamed("Carrier")->SetRelPos(Vector64(0, 25, 0)); },
         [&] {
             ASSERT_NE(recordOf("Carried"), nullptr);
             EXPECT_EQ(recordOf("Carried")->matrix.off, scene.objectNamed("Carried")->GetMg().off);
             EXPECT_EQ(recordOf("Carried")->matrix.off.y, 25.0);
         }},
        {"every object stops being movable",
         [&] { rvlPrefs->allMovable = false; },
         [&] { EXPECT_EQ(linkOf(1, scene.objectNamed("Still")), nullptr) << "back in the static group"; }},
    };
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply();
        EXPECT_NE(check(doc) & UPDATEFLAG_GEOMETRY, 0);
        edit.expect();
        regenerate(doc);
        EXPECT_EQ(check(doc) & UPDATEFLAG_GEOMETRY, 0) << "seen once";
        regenerate(doc);
    }
}

// One move costs what it changed, not the scene: after the host's evaluation of one moved
// object, the dirty scan and the object check visit as many objects among 200,000 as among
// 20,000 (a walk of the whole scene would visit ten times as many), and the check hands the
// moved object's new place to its record.
TEST_F(ObjectPassTest, OneMoveVisitsWhatChangedNotTheScene)
{
    struct Visits
    {
        Int32 scan = 0, check = 0;
    };
    const auto oneMove = [&](Int32 objects) {
        SCOPED_TRACE(objects);
        BaseDocument* doc = session->newDocument();
        SceneBuilder scene(doc);
        BaseObject* moved = nullptr;
        for (Int32 i = 0; i < objects; ++i)
        {
            scene.polygon("Tri " + std::to_string(i), {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {CPolygon(0, 1, 2)})
                .at(Vector64(Float(i % 300) * 20.0, Float(i / 300) * 20.0, 0));
            if (i == objects / 2)
                moved = scene.last();
        }
        DirtyChecker scan;
        scan.checkScene(doc);
        // The first check binds by path, the next ones keep what did not change.
        check(doc);
        check(doc);
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        EXPECT_EQ(scan.checkScene(doc), 0);
        EXPECT_EQ(check(doc), 0);
        moved->SetRelPos(Vector64(-70, 110, 5));
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        EXPECT_EQ(scan.checkScene(doc), UPDATEFLAG_GEOMETRY);
        EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
        const Visits visits {scan.lastScanVisits(), sendThread->objectPass.lastCheckVisits()};
        const ObjectLink* link = linkOf(1, moved);
        EXPECT_TRUE(link != nullptr && link->record != nullptr && link->record->matrix.off == Vector64(-70, 110, 5));
        EXPECT_EQ(scan.checkScene(doc), 0) << "seen once";
        EXPECT_EQ(check(doc), 0) << "seen once";
        return visits;
    };
    const Visits small = oneMove(20000);
    const Visits large = oneMove(200000);
    EXPECT_GT(small.scan, 0);
    EXPECT_GT(small.check, 0);
    EXPECT_LE(large.scan, 2 * small.scan);
    EXPECT_LE(large.check, 2 * small.check);
}

// Each top-level object's walk starts where the last whole walk left every group's list, also
// for a group that took its first record halfway down the scene: a move in either group walks
// only the moved object again, and its record takes the new place.
TEST_F(ObjectPassTest, AMoveWalksOnlyItsObjectInEachMeshGroup)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    std::vector<BaseObject*> triangles;
    for (Int32 i = 0; i < 10; ++i)
    {
        scene.polygon("Tri " + std::to_string(i), {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {CPolygon(0, 1, 2)}).at(Vector64(20.0 * i, 0, 0));
        triangles.push_back(scene.last());
        if (i >= 4)
            setGroup(triangles.back(), 3);
    }
    DirtyChecker scan;
    scan.checkScene(doc);
    // The first check binds by path, the next ones keep what did not change.
    check(doc);
    check(doc);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    scan.checkScene(doc);
    ASSERT_EQ(check(doc), 0);
    const struct
    {
        Int32 moved;
        Int32 group;
    } moves[] = {{7, 3}, {2, 1}, {4, 3}, {9, 3}, {0, 1}};
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.moved);
        const Vector64 place(-5.0 * m.moved, 40.0 + m.moved, 3);
        triangles[size_t(m.moved)]->SetRelPos(place);
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        EXPECT_EQ(scan.checkScene(doc), UPDATEFLAG_GEOMETRY);
        EXPECT_EQ(check(doc), UPDATEFLAG_GEOMETRY);
        EXPECT_EQ(sendThread->objectPass.lastCheckVisits(), 1) << "the moved object only";
        const ObjectLink* link = linkOf(m.group, triangles[size_t(m.moved)]);
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->record, nullptr);
        EXPECT_EQ(link->record->object, triangles[size_t(m.moved)]);
        EXPECT_EQ(link->record->matrix.off, place);
        EXPECT_EQ(check(doc), 0) << "seen once";
    }
}

// A scene with an instance is walked whole at every check: there each object that did not change
// keeps its last record, in whichever mesh group it went, and only the moved one is built again.
TEST_F(ObjectPassTest, AWholeWalkKeepsTheRecordsOfUnchangedObjectsInEveryMeshGroup)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    std::vector<BaseObject*> triangles(MESH_GROUP_COUNT, nullptr);
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
    {
        scene.polygon("Tri " + std::to_string(g), {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {CPolygon(0, 1, 2)}).at(Vector64(20.0 * g, 0, 0));
        triangles[size_t(g)] = scene.last();
        setGroup(scene.last(), g);
    }
    scene.box("Base", Vector64(10, 10, 10));
    BaseContainer base;
    base.SetLink(INSTANCEOBJECT_LINK, scene.objectNamed("Base"));
    scene.object(Oinstance, "Instance", base).at(Vector64(0, 50, 0));
    // The first check binds by path, the next ones keep what did not change.
    check(doc);
    check(doc);
    const Int32 moved = MESH_GROUP_COUNT - 2;
    triangles[size_t(moved)]->SetRelPos(Vector64(0, 90, 0));
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    check(doc);
    for (Int32 g = 1; g < MESH_GROUP_COUNT; ++g)
    {
        SCOPED_TRACE(g);
        const ObjectLink* link = linkOf(g, triangles[size_t(g)]);
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->record, nullptr);
        EXPECT_EQ(link->record->object, triangles[size_t(g)]);
        EXPECT_EQ(Int32(link->record->group), g);
        EXPECT_EQ(link->record->keptFromLastWalk, g == moved ? 0 : 1);
    }
    EXPECT_EQ(linkOf(moved, triangles[size_t(moved)])->record->matrix.off, Vector64(0, 90, 0));
}

// What only a walk of the whole scene tells still reaches the checks: an object that came or
// went below a top-level object shifts everything after it, and the check links it or lets
// its link go.
TEST_F(ObjectPassTest, AChangeOfShapeBelowATopLevelObjectIsSeenWhole)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    const std::vector<Vector64> points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const std::vector<CPolygon> triangle = {CPolygon(0, 1, 2)};
    scene.polygon("Before", points, triangle);
    scene.null("Carrier").begin().polygon("Carried", points, triangle).at(Vector64(60, 0, 0)).end();
    scene.polygon("After", points, triangle).at(Vector64(-60, 0, 0));
    DirtyChecker scan;
    scan.checkScene(doc);
    check(doc);
    check(doc);
    BaseObject* carrier = scene.objectNamed("Carrier");
    BaseObject* added = nullptr;
    const Edit edits[] = {
        {"a child came",
         [&] {
             added = PolygonObject::Alloc(3, 1);
             added->SetName(String("Added"));
             added->InsertUnderLast(carrier);
         },
         [&] { EXPECT_NE(linkOf(1, added), nullptr); }},
        {"it moved", [&] { added->SetRelPos(Vector64(0, 0, 30)); },
         [&] {
             const ObjectLink* link = linkOf(1, added);
             EXPECT_TRUE(link != nullptr && link->record != nullptr && link->record->matrix.off.z == 30.0);
         }},
        {"it went",
         [&] {
             added->Remove();
             BaseObject::Free(added);
         },
         [&] {
             EXPECT_EQ(sendThread->objectPass.linkers[1].GetCount(), 3);
             EXPECT_NE(linkOf(1, scene.objectNamed("After")), nullptr);
         }},
    };
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply();
        EXPECT_EQ(scan.checkScene(doc), UPDATEFLAG_GEOMETRY);
        EXPECT_EQ(check(doc) & UPDATEFLAG_GEOMETRY, UPDATEFLAG_GEOMETRY);
        edit.expect();
        EXPECT_EQ(scan.checkScene(doc), 0) << "seen once";
        EXPECT_EQ(check(doc) & UPDATEFLAG_GEOMETRY, 0) << "seen once";
    }
}

// Objects of their own geometry get meshes of their own, but the small arrays those meshes hold
// alike (corner and index lists, material and object indices and names, normals of one plane) are held once
// by the engine; each mesh still holds its own values, also after the mesh that lent an array
// went.
TEST_F(ObjectPassTest, DistinctMeshesHoldTheSmallArraysTheyShareOnce)
{
    BaseDocument* doc = session->newDocument();
    SceneBuilder scene(doc);
    scene.renderSize(32, 24);
    const std::vector<CPolygon> triangle = {CPolygon(0, 1, 2)};
    for (int i = 0; i < 3; ++i)
        scene.polygon("Flat " + std::to_string(i), {{0, 0, 0}, {10, 0, 0}, {0, 10.0 + 2.0 * i, 0}}, triangle).at(Vector64(30.0 * i, 0, 0));
    scene.polygon("Tilted", {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, triangle).at(Vector64(0, 30, 0));
    scene.polygon("Quad", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {CPolygon(0, 1, 2, 3)}).at(Vector64(0, 60, 0));
    scene.camera("Camera").at(Vector64(0, 30, -400)).sceneCamera("Camera");
    SetActiveDocument(doc);
    ASSERT_TRUE(startAndWait(*this, *session, 1));
    check(doc);
    regenerate(doc);
    const auto meshOf = [&](const char* name) -> ApiNode* {
        const ObjectLink* link = linkOf(1, scene.objectNamed(name));
        return link != nullptr ? link->mesh.get() : nullptr;
    };
    const auto indices = [](ApiNode* mesh) {
        const auto held = mesh->getIntArray(A_POLY_VERTEX_INDICES);
        return std::vector<int>(held.data, held.data + held.size);
    };
    const auto thirdPointY = [](ApiNode* mesh) { return std::round(mesh->getFloat3Array(A_VERTICES).data[2].y / float(sceneScale)); };
    ApiNode* flat[3] = {meshOf("Flat 0"), meshOf("Flat 1"), meshOf("Flat 2")};
    ApiNode* tilted = meshOf("Tilted");
    ApiNode* quad = meshOf("Quad");
    for (ApiNode* mesh : {flat[0], flat[1], flat[2], tilted, quad})
        ASSERT_NE(mesh, nullptr);
    EXPECT_NE(flat[0], flat[1]);
    EXPECT_NE(flat[1], flat[2]);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(thirdPointY(flat[i]), 10.0f + 2.0f * float(i)) << "each mesh its own points";
        EXPECT_EQ(indices(flat[i]), (std::vector<int> {2, 1, 0}));
        EXPECT_EQ(flat[i]->getIntArray(A_POLY_VERTEX_INDICES).data, flat[0]->getIntArray(A_POLY_VERTEX_INDICES).data) << "held once";
        EXPECT_EQ(flat[i]->getFloat3Array(A_NORMALS).data, flat[0]->getFloat3Array(A_NORMALS).data) << "normals of one plane, held once";
        EXPECT_EQ(flat[i]->getStringArray(A_MATERIAL_NAMES).data, flat[0]->getStringArray(A_MATERIAL_NAMES).data);
    }
    // Every one-object mesh names its one object alike and gives each polygon to it.
    for (ApiNode* mesh : {flat[1], flat[2], tilted, quad})
    {
        EXPECT_EQ(mesh->getIntArray(A_POLY_OBJECT_INDICES).data, flat[0]->getIntArray(A_POLY_OBJECT_INDICES).data) << "held once";
        EXPECT_EQ(mesh->getStringArray(A_OBJECT_NAMES).data, flat[0]->getStringArray(A_OBJECT_NAMES).data) << "held once";
    }
    for (ApiNode* mesh : {flat[0], quad})
    {
        const auto objects = mesh->getIntArray(A_POLY_OBJECT_INDICES);
        ASSERT_EQ(objects.size, 1u);
        EXPECT_EQ(objects.data[0], 0);
        const auto names = mesh->getStringArray(A_OBJECT_NAMES);
        ASSERT_EQ(names.size, 1u);
        EXPECT_STREQ(names.data[0], "obje0");
    }
    EXPECT_EQ(indices(tilted), (std::vector<int> {2, 1, 0}));
    EXPECT_EQ(tilted->getIntArray(A_POLY_VERTEX_INDICES).data, flat[0]->getIntArray(A_POLY_VERTEX_INDICES).data);
    const Vec3<float> flatNormal = flat[0]->getFloat3Array(A_NORMALS).data[0];
    const Vec3<float> tiltedNormal = tilted->getFloat3Array(A_NORMALS).data[0];
    EXPECT_NEAR(std::fabs(flatNormal.z), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(tiltedNormal.y), 1.0f, 1e-5f) << "its own normals, not the flat ones";
    EXPECT_EQ(indices(quad), (std::vector<int> {3, 2, 1, 0}));
    EXPECT_EQ(quad->getIntArray(A_VERTICES_PER_POLY).data[0], 4);
    EXPECT_EQ(flat[1]->getIntArray(A_VERTICES_PER_POLY).data[0], 3);

    // The first mesh goes with its object, and the next one's points change: its new mesh, and
    // one more object's, hold the right arrays without the mesh that went.
    const KeptNode firstMesh = flat[0];
    BaseObject* first = scene.objectNamed("Flat 0");
    first->Remove();
    BaseObject::Free(first);
    auto* edited = static_cast<PolygonObject*>(scene.objectNamed("Flat 1"));
    edited->GetPointW()[2] = Vector64(0, 20, 0);
    edited->Message(MSG_UPDATE);
    SceneBuilder(doc).polygon("Late", {{0, 0, 0}, {10, 0, 0}, {0, 24, 0}}, triangle).at(Vector64(0, 90, 0));
    check(doc);
    regenerate(doc);
    EXPECT_FALSE(itemIsValid(static_cast<ApiNodeGraph*>(nullptr), firstMesh)) << "the first mesh went";
    for (const auto& [name, y] : {std::pair<const char*, float> {"Flat 1", 20.0f}, {"Late", 24.0f}})
    {
        SCOPED_TRACE(name);
        ApiNode* mesh = meshOf(name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(thirdPointY(mesh), y);
        EXPECT_EQ(indices(mesh), (std::vector<int> {2, 1, 0}));
        EXPECT_EQ(mesh->getIntArray(A_POLY_VERTEX_INDICES).data, meshOf("Flat 1")->getIntArray(A_POLY_VERTEX_INDICES).data);
        EXPECT_NEAR(std::fabs(mesh->getFloat3Array(A_NORMALS).data[0].z), 1.0f, 1e-5f);
    }
}

} // namespace plugintest
