/*
 * Checks the geometry tags and selections on small scenes with results worked out by hand. One
 * quadrangle serves both the projection test, which compares single corners, and the persistence
 * test, which reads the same values from a clone and from a reloaded file. The last test covers
 * how selections split into runs and how vertex maps report their size. An ASSERT guards most
 * pointers before use, because a failed EXPECT would let the test run on into a null access.
 */
#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

// One quadrangle in the xy plane from (-1, -1) to (1, 1), with its own UVW tag.
PolygonObject* quadWithUVW(SceneBuilder& b)
{
    // The corners run bottom left, top left, top right, bottom right, so corner b is (-1, 1, 0).
    b.polygon("Q", {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {CPolygon(0, 1, 2, 3)});
    auto* op = static_cast<PolygonObject*>(b.objectNamed("Q"));
    UVWTag* own = UVWTag::Alloc(1);
    // v grows downwards, so the bottom corners a and d carry v 1 and the top corners b and c carry
    // v 0.
    UVWTag::Set(own->GetDataAddressW(), 0, UVWStruct {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    op->InsertTag(own);
    return op;
}

TEST_F(HostTest, GenerateUVWGivesTheProjectionsItModels)
{
    SceneBuilder b(session->newDocument());
    PolygonObject* op = quadWithUVW(b);
    struct Case
    {
        Int32 projection;
        bool made;
        // Flat gives 0.5 - 0.5 = 0 for both u and v. Spherical normalises the corner to about
        // (-0.707, 0.707, 0): the longitude of -90 degrees gives u 0.25 and the latitude of 45
        // degrees gives v 0.25.
        Vector64 cornerB;  // the UVW of corner b, at (-1, 1, 0)
    };
    const Case cases[] = {
        {TEXTURETAG_PROJECTION_UVW, true, Vector64(0, 0, 0)},
        {2, true, Vector64(0, 0, 0)},                 // flat: x and y from -1..1 onto 0..1, v down
        {0, true, Vector64(0.25, 0.25, 0)},           // spherical around the tag's centre
        {1, false, Vector64()},
        {3, false, Vector64()},
    };
    for (const Case& c : cases)
    {
        AutoAlloc<TextureTag> tag;
        tag->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, c.projection);
        // The same matrix serves as object and texture matrix, so the two cancel and only the
        // tag's own matrix could move the points.
        UVWTag* made = GenerateUVW(op, op->GetMg(), tag, op->GetMg(), nullptr);
        EXPECT_EQ(made != nullptr, c.made) << "projection " << c.projection;
        if (made == nullptr)
            continue;
        ASSERT_EQ(made->GetDataCount(), 1);
        UVWStruct uvw;
        UVWTag::Get(made->GetDataAddressR(), 0, uvw);
        EXPECT_NEAR((uvw.b - c.cornerB).GetLength(), 0.0, 1e-9) << "projection " << c.projection;
        UVWTag::Free(made);
    }
    // The tag's own matrix moves the projection: a flat projection shifted by one unit.
    AutoAlloc<TextureTag> shifted;
    shifted->GetDataInstance()->SetInt32(TEXTURETAG_PROJECTION, 2);
    shifted->SetMl(MatrixMove(Vector64(1, 0, 0)));
    UVWTag* moved = GenerateUVW(op, op->GetMg(), shifted, op->GetMg(), nullptr);
    ASSERT_NE(moved, nullptr);
    // Corner b has x -1, which is -2 as seen from the shifted tag, so u is 0.5 - 1 = -0.5.
    // Coordinates outside 0..1 are kept, not clamped or wrapped.
    EXPECT_NEAR(moved->GetDataAddressR()[0].b.x, -0.5, 1e-12);
    UVWTag::Free(moved);
    // Without a texture tag the projection is UVW; without a UVW tag there is nothing.
    UVWTag* copy = GenerateUVW(op, Matrix64(), nullptr, Matrix64(), nullptr);
    ASSERT_NE(copy, nullptr);
    // Exact comparison works because the values are copied, not computed.
    EXPECT_EQ(copy->GetDataAddressR()[0].d, Vector64(1, 1, 0));
    UVWTag::Free(copy);
    // The tag may go only now, since the copy checked above was made from it.
    op->KillTag(Tuvw);
    EXPECT_EQ(GenerateUVW(op, Matrix64(), nullptr, Matrix64(), nullptr), nullptr);
}

// Geometry tags keep their data through clones and through saving and loading.
TEST_F(HostTest, GeometryTagsKeepTheirDataInCopiesAndFiles)
{
    SceneBuilder b(session->newDocument());
    PolygonObject* op = quadWithUVW(b);
    auto* selection = static_cast<SelectionTag*>(op->MakeTag(Tpolygonselection));
    selection->SetName(String("S"));
    // Both ends are included: polygons 3, 4 and 5 make the count of 3 expected below.
    selection->GetBaseSelect()->SelectAll(3, 5);
    VertexMapTag* weights = VertexMapTag::Alloc(3);
    // 0.25 has an exact binary form, so the weight can be compared without a tolerance after
    // loading.
    weights->GetDataAddressW()[2] = 0.25f;
    op->InsertTag(weights);
    b.hair("Hair", 2, 3, 6.0);
    const Filename file = session->root() + Filename("tags.scene");
    ASSERT_TRUE(SaveDocument(b.document(), file, SAVEDOCUMENTFLAGS_0, 0));
    // The clone is made after saving, and both must hold the same data, so one loop checks the two
    // documents alike.
    auto* copy = static_cast<BaseDocument*>(b.document()->GetClone(COPYFLAGS_0, nullptr));
    BaseDocument* loaded = session->load(file);
    for (BaseDocument* doc : {copy, loaded})
    {
        ASSERT_NE(doc, nullptr);
        // The quadrangle was added first and the hair second, so the hair is found as its next
        // sibling.
        BaseObject* q = doc->GetFirstObject();
        auto* uvw = static_cast<UVWTag*>(q->GetTag(Tuvw));
        ASSERT_NE(uvw, nullptr);
        EXPECT_EQ(uvw->GetDataAddressR()[0].a, Vector64(0, 1, 0));
        auto* sel = static_cast<SelectionTag*>(q->GetTag(Tpolygonselection));
        ASSERT_NE(sel, nullptr);
        EXPECT_EQ(sel->GetBaseSelect()->GetCount(), 3);
        auto* map = static_cast<VertexMapTag*>(q->GetTag(Tvertexmap));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetDataCount(), 3);
        EXPECT_EQ(map->GetDataAddressR()[2], 0.25f);
        HairGuides* guides = static_cast<HairObject*>(q->GetNext())->GetDynamicGuides();
        ASSERT_NE(guides, nullptr);
        // Two guides of three segments have four points each, 8 in all, and point 7 is the tip of
        // the second guide.
        EXPECT_EQ(guides->GetPointCount(), 8);
        EXPECT_EQ(guides->GetPoints()[7], Vector64(1, 6, 0));
        EXPECT_EQ(guides->GetRootUV(1), Vector64(0.5, 0.5, 0));
    }
    BaseDocument::Free(copy);
}

TEST_F(HostTest, SelectionsWalkInSegmentsAndMapsTellTheirTrueCount)
{
    BaseSelect s;
    // The indices form three runs: 2 to 4, 9 alone, and 11 to 12.
    for (Int32 i : {2, 3, 4, 9, 11, 12})
        s.Select(i);
    ASSERT_EQ(s.GetSegments(), 3);
    struct Case
    {
        // max is exclusive: with 12 the last run keeps only 11, and with 11 nothing of it is left,
        // so the call returns false.
        Int32 seg, max;
        bool ok;
        Int32 a, b;
    };
    const Case cases[] = {
        {0, 2147483647, true, 2, 4}, {1, 2147483647, true, 9, 9}, {2, 2147483647, true, 11, 12},
        {2, 12, true, 11, 11},  // cut below the maximum
        {2, 11, false, 0, 0},   // starts beyond it
        {3, 2147483647, false, 0, 0}, {-1, 2147483647, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        Int32 a = 0, b = 0;
        EXPECT_EQ(s.GetRange(c.seg, c.max, &a, &b), c.ok) << c.seg << " " << c.max;
        // The range is compared only on success; what a failed call leaves in a and b is not
        // tested.
        if (c.ok)
        {
            EXPECT_EQ(std::make_pair(a, b), std::make_pair(c.a, c.b)) << c.seg << " " << c.max;
        }
    }
    // A negative index and a reversed range are refused.
    EXPECT_FALSE(s.Select(-1));
    EXPECT_FALSE(s.SelectAll(5, 4));

    // A vertex map shorter than its object's points says so.
    SceneBuilder b(session->newDocument());
    b.box("B", Vector64(1, 1, 1));
    VertexMapTag* map = VertexMapTag::Alloc(5);
    b.objectNamed("B")->InsertTag(map);
    EXPECT_EQ(map->GetDataCount(), 5);
    EXPECT_EQ(static_cast<PointObject*>(b.objectNamed("B"))->GetPointCount(), 8);
    EXPECT_EQ(VertexMapTag::Alloc(-1), nullptr);
    // A count of 0 still makes a tag, unlike -1, but its data address is null.
    VertexMapTag* empty = VertexMapTag::Alloc(0);
    EXPECT_EQ(empty->GetDataAddressR(), nullptr);
    // This tag was never inserted into an object, so the test frees it itself.
    BaseList2D::Free(empty);
}

} // namespace hosttest
