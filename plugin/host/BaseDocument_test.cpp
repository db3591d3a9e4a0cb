/*
 * Checks documents through a small scene that is rebuilt for each test: cloning with links carried
 * over, insertion order, local and global matrices, and the material selection. SetUp fills the
 * scene and adds links, an id block and user data for the cloning tests to look for in the copy.
 * Cloning takes three steps in a fixed order: Init on the translator, GetClone with it, then
 * Translate, which repoints the links.
 */
#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

// Names of the objects, depth first, with their level.
std::vector<std::string> outline(BaseObject* first, int level = 0)
{
    // Puts one dot per level before the name, so the scene from SetUp reads Group, .Box, .Camera,
    // Floor. A null first gives an empty list, which ends the recursion.
    std::vector<std::string> out;
    for (BaseObject* op = first; op; op = op->GetNext())
    {
        out.push_back(std::string(size_t(level), '.') + op->GetName().GetStdString());
        const auto below = outline(op->GetDown(), level + 1);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// The pointers below are borrowed from the documents that hold the nodes. They are set again by
// SetUp for each test, so a test may move nodes about freely.
class HostDocumentCloneTest : public HostTest
{
protected:
    void SetUp() override
    {
        SceneBuilder b(session->newDocument());
        b.material("Red").material("Blue")
            .null("Group")
            .begin()
            .box("Box", Vector64(10, 10, 10))
            .tag(texture("Red"))
            .camera("Camera")
            .end()
            .box("Floor", Vector64(100, 1, 100))
            .tag(texture("Blue"))
            .sceneCamera("Camera");
        doc = b.document();
        box = b.objectNamed("Box");
        camera = b.objectNamed("Camera");
        floor = b.objectNamed("Floor");
        // A link from one object to another, one into another document, a unique-id block and
        // user data with a value.
        box->GetDataInstance()->SetLink(5000, floor);
        // A target outside doc, which cloning doc does not copy; a link to it therefore has no
        // counterpart to be moved to.
        other = session->newDocument();
        outside = BaseObject::Alloc(Onull);
        other->InsertObject(outside, nullptr, nullptr);
        box->GetDataInstance()->SetLink(5001, outside);
        // The remaining 13 bytes are zero. The test later reads the length back as 16 and index 2
        // as 3.
        const Char block[16] = {1, 2, 3};
        box->AddUniqueID(1036442, block, sizeof block);
        // The id is handed out here at run time, so it is kept in userId for reading the value
        // back from a clone.
        const DescID user = box->GetDynamicDescription()->Alloc(BaseContainer(7));
        box->SetParameter(user, GeData(Int32(9)), DESCFLAGS_SET_0);
        userId = user;
        // Set explicitly, so the tests do not depend on what creating the second document did to
        // the active one.
        SetActiveDocument(doc);
    }

    BaseDocument* doc = nullptr;
    BaseDocument* other = nullptr;
    BaseObject* box = nullptr;
    BaseObject* camera = nullptr;
    BaseObject* floor = nullptr;
    BaseObject* outside = nullptr;
    DescID userId;
};

TEST_F(HostDocumentCloneTest, ACloneKeepsOrderNamesGuidsAndIdsAndRepointsInnerLinks)
{
    AutoAlloc<AliasTrans> trans;
    ASSERT_TRUE(trans->Init(doc));
    auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, trans));
    ASSERT_NE(copy, nullptr);
    // Must come after the clone is complete and before its links are read; until then they still
    // point at the originals.
    trans->Translate(true);
    EXPECT_EQ(outline(copy->GetFirstObject()), outline(doc->GetFirstObject()));
    // The copy has the same shape as the scene: Box is the first child of Group, and Floor is the
    // sibling after it.
    BaseObject* cbox = copy->GetFirstObject()->GetDown();
    BaseObject* cfloor = copy->GetFirstObject()->GetNext();
    ASSERT_NE(cbox, nullptr);
    EXPECT_NE(cbox, box);
    // The GUID is carried over, so it cannot tell an original from its clone; the pointer
    // comparison above does that.
    EXPECT_EQ(cbox->GetGUID(), box->GetGUID());
    EXPECT_EQ(cbox->GetMg(), box->GetMg());
    EXPECT_EQ(cbox->GetDataInstance()->GetLink(5000, copy), cfloor) << "an inner link points at the copy";
    EXPECT_EQ(cbox->GetDataInstance()->GetLink(5001, other), outside) << "a link out of the document stays";
    const Char* mem = nullptr;
    Int bytes = 0;
    ASSERT_TRUE(cbox->FindUniqueID(1036442, mem, bytes));
    EXPECT_EQ(bytes, 16);
    EXPECT_EQ(mem[2], 3);
    GeData value;
    ASSERT_TRUE(cbox->GetParameter(userId, value, DESCFLAGS_GET_0));
    EXPECT_EQ(value.GetInt32(), 9);
    // Texture tags carry the copied materials, and the view the copied camera.
    auto* tag = static_cast<TextureTag*>(cbox->GetTag(Ttexture));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetMaterial(), copy->GetFirstMaterial());
    EXPECT_EQ(tag->GetMaterial()->GetName(), String("Red"));
    // GetSceneCamera returns null for a camera of another document, so passing copy also proves
    // that the camera found belongs to the copy. Camera follows Box, hence GetNext.
    EXPECT_EQ(copy->GetRenderBaseDraw()->GetSceneCamera(copy), cbox->GetNext());
    // The copy stands alone.
    BaseDocument::Free(copy);
    // Freeing the copy must leave the original's links and materials as they were.
    EXPECT_EQ(box->GetDataInstance()->GetLink(5000, doc), floor);
    EXPECT_EQ(static_cast<TextureTag*>(box->GetTag(Ttexture))->GetMaterial()->GetName(), String("Red"));
}

// Nodes cloned one by one through one translator point at one another after Translate; with
// separate translators their links stay on the originals.
TEST_F(HostDocumentCloneTest, TranslateRepointsLinksAmongSeparateClones)
{
    BaseMaterial* red = doc->GetFirstMaterial();
    BaseMaterial* blue = red->GetNext();
    red->GetDataInstance()->SetLink(1271, blue);
    AutoAlloc<AliasTrans> shared;
    ASSERT_TRUE(shared->Init(doc));
    // Both clones are registered with the same translator, which is how it can later match blue
    // with blueCopy.
    auto* redCopy = static_cast<BaseMaterial*>(red->GetClone(COPYFLAGS_0, shared));
    auto* blueCopy = static_cast<BaseMaterial*>(blue->GetClone(COPYFLAGS_0, shared));
    EXPECT_EQ(redCopy->GetDataInstance()->GetLink(1271, nullptr), blue) << "before Translate";
    shared->Translate(true);
    EXPECT_EQ(redCopy->GetDataInstance()->GetLink(1271, nullptr), blueCopy);
    AutoAlloc<AliasTrans> alone;
    ASSERT_TRUE(alone->Init(doc));
    auto* lone = static_cast<BaseMaterial*>(red->GetClone(COPYFLAGS_0, alone));
    alone->Translate(true);
    // blue was never cloned through this translator, so there is nothing to repoint to and the
    // link stays on the original.
    EXPECT_EQ(lone->GetDataInstance()->GetLink(1271, doc), blue);
    // These clones were not inserted into a document, so the test has to free them itself.
    BaseMaterial::Free(redCopy);
    BaseMaterial::Free(blueCopy);
    BaseMaterial::Free(lone);
    AutoAlloc<AliasTrans> none;
    EXPECT_FALSE(none->Init(nullptr));
}

TEST_F(HostDocumentCloneTest, ObjectsSitWhereTheyAreInsertedAndNeverBelowThemselves)
{
    BaseObject* group = doc->GetFirstObject();
    EXPECT_EQ(outline(group), (std::vector<std::string> {"Group", ".Box", ".Camera", "Floor"}));
    // InsertUnder makes Floor the first child, giving Floor, Box, Camera; moving Box after Camera
    // then gives Floor, Camera, Box.
    floor->InsertUnder(group);
    box->InsertAfter(camera);
    EXPECT_EQ(outline(group), (std::vector<std::string> {"Group", ".Floor", ".Camera", ".Box"}));
    // Box is a child of Group by now, so this would close a loop in the tree. The call is refused
    // and Group stays at the top level.
    group->InsertUnder(box);
    EXPECT_EQ(group->GetUp(), nullptr) << "a node cannot go below itself";
    EXPECT_TRUE(session->consoleHas("Insert refused: a node cannot go below itself"));
    EXPECT_EQ(box->GetDocument(), doc);
    EXPECT_EQ(box->GetMg().off, Vector64()) << "the builder placed nothing";
    group->SetRelPos(Vector64(10, 0, 0));
    box->SetRelPos(Vector64(0, 5, 0));
    EXPECT_EQ(box->GetMg().off, Vector64(10, 5, 0));
    box->SetMg(MatrixMove(Vector64(1, 1, 1)));
    // SetMg takes a global place and stores the local one: (1,1,1) minus the parent's (10,0,0) is
    // (-9,1,1).
    EXPECT_EQ(box->GetMl().off, Vector64(-9, 1, 1));
}

// A parent turned a quarter about x carries its translated child's offset from y into z; the
// translations above alone commute and would read the same either way round.
TEST_F(HostDocumentCloneTest, AParentsTurnAppliesToItsChildsOffset)
{
    BaseObject* group = doc->GetFirstObject();
    Matrix64 turned = MatrixRotX(PI / 2);
    turned.off = Vector64(10, 0, 0);
    group->SetMl(turned);
    box->SetMl(MatrixMove(Vector64(0, 5, 0)));
    // sin and cos of PI / 2 are not exact in floating point, so the results are compared with a
    // small tolerance.
    const auto expectNear = [](const Vector64& actual, const Vector64& expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
    };
    const Matrix64 global = box->GetMg();
    // The turn takes (0,5,0) to (0,0,5), and adding the parent's offset gives (10,0,5). Adding the
    // offset before turning would show up here.
    expectNear(global.off, Vector64(10, 0, 5), "global offset");
    expectNear(global.v2, Vector64(0, 0, 1), "global y axis");
    box->SetMg(MatrixMove(Vector64(1, 1, 1)));
    // The inverse runs backwards: (1,1,1) less (10,0,0) is (-9,1,1), and undoing the turn maps y,
    // z to z, -y, which gives (-9,1,-1).
    expectNear(box->GetMl().off, Vector64(-9, 1, -1), "local offset of a global place");
    expectNear(box->GetMg().off, Vector64(1, 1, 1), "the place set");
}

// Rotations and scales are the object's own, whatever its parents do.
TEST_F(HostDocumentCloneTest, AbsoluteRotationAndScaleAreTheObjectsOwn)
{
    BaseObject* group = doc->GetFirstObject();
    // The parent gets a turn and a scale of its own so that a mix-up shows: a scale taken from the
    // global matrix would read 6, 8, 10 and not 3, 4, 5.
    group->SetRelRot(Vector64(0.5, 0, 0));
    group->SetRelScale(Vector64(2, 2, 2));
    box->SetRelRot(Vector64(PI / 2, 0, -PI / 6));
    box->SetRelScale(Vector64(3, 4, 5));
    const Vector64 rotation = box->GetAbsRot(), scale = box->GetAbsScale();
    EXPECT_NEAR(rotation.x, PI / 2, 1e-12);
    EXPECT_NEAR(rotation.y, 0.0, 1e-12);
    EXPECT_NEAR(rotation.z, -PI / 6, 1e-12);
    EXPECT_NEAR(scale.x, 3.0, 1e-12);
    EXPECT_NEAR(scale.y, 4.0, 1e-12);
    EXPECT_NEAR(scale.z, 5.0, 1e-12);
}

// Every active material comes back in document order: a new selection replaces the old one, an
// added one joins it.
TEST_F(HostDocumentCloneTest, TheActiveMaterialsAreListedInDocumentOrder)
{
    BaseMaterial* red = doc->GetFirstMaterial();
    BaseMaterial* blue = red->GetNext();
    BaseMaterial* green = BaseMaterial::Alloc(Mmaterial);
    doc->InsertMaterial(green, blue);
    AtomArray selection;
    // Nothing is active yet, so the count of 0 below proves that the call throws out what the
    // array held before.
    selection.Append(red);
    doc->GetActiveMaterials(selection);
    EXPECT_EQ(selection.GetCount(), 0);
    // green is selected before red, yet red is expected first: the result follows the list Red,
    // Blue, Green and not the order of selection.
    doc->SetActiveMaterial(green, SELECTION_NEW);
    doc->SetActiveMaterial(red, SELECTION_ADD);
    doc->GetActiveMaterials(selection);
    ASSERT_EQ(selection.GetCount(), 2);
    EXPECT_EQ(selection.GetIndex(0), red);
    EXPECT_EQ(selection.GetIndex(1), green);
    doc->SetActiveMaterial(blue, SELECTION_NEW);
    doc->GetActiveMaterials(selection);
    ASSERT_EQ(selection.GetCount(), 1);
    EXPECT_EQ(selection.GetIndex(0), blue);
}

} // namespace hosttest
