#include "export/ObjectLinker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// A link taken from the record of a box: its state is the record's, so the next comparison
// sees only what a case changes.
class ObjectLinkTest : public PluginTest
{
public:
    BaseDocument* doc = nullptr;
    BaseObject* parent = nullptr;
    BaseObject* box = nullptr;
    BaseMaterial* first = nullptr;
    BaseMaterial* second = nullptr;
    ObjectLinker table;
    HierarchyData rec {1};

    void SetUp() override
    {
        doc = session->newDocument();
        SceneBuilder(doc).material("First").material("Second").null("Parent").tag(texture("First", 3)).begin().box("Box", Vector64(10, 10, 10)).end();
        rec = HierarchyData(1);
        table.reset();
        parent = doc->GetFirstObject();
        box = parent->GetDown();
        first = doc->GetFirstMaterial();
        second = first->GetNext();
        table.setDocument(doc);
        rec.object = box;
        rec.matrix = box->GetMg();
        rec.material = first;
        ObjectLink* link = table.addLink(2, nullptr, box, nullptr, rec.matrix, 0, 0);
        link->record = &rec;
        link->checkUpdate(0, box);
    }
    ObjectLink& link() { return table[0]; }
    // The record as a walk writes over it: the link first keeps the matrix it saw.
    HierarchyData& writeOver()
    {
        link().keepSeenMatrix(rec.matrix);
        return rec;
    }
};

TEST_F(ObjectLinkTest, EachKindOfEditGivesItsCode)
{
    struct Case
    {
        const char* edit;
        std::function<void(ObjectLinkTest&)> apply;
        Int32 code, updated, needChecksum, matrixChanged;
    };
    const Case cases[] = {
        {"unchanged", [](ObjectLinkTest&) {}, 0, 0, 0, 0},
        {"moved", [](ObjectLinkTest& t) { t.writeOver().matrix.off = Vector64(5, 0, 0); }, 1, 0, 0, 1},
        {"moved under an inherited spherical projection",
         [](ObjectLinkTest& t) {
             t.rec.textureTag = static_cast<TextureTag*>(t.parent->GetTag(Ttexture));
             t.link().checkUpdate(0, t.box);
             t.writeOver().matrix.off = Vector64(5, 0, 0);
         },
         5, 1, 1, 1},
        {"another material", [](ObjectLinkTest& t) { t.rec.material = t.second; }, 5, 1, 0, 0},
        {"hidden from the camera", [](ObjectLinkTest& t) { t.rec.cameraVisible = 0; }, 3, 0, 0, 0},
        {"half visible", [](ObjectLinkTest& t) { t.rec.visibility = 0.5; }, 2, 0, 0, 0},
        {"no shadow", [](ObjectLinkTest& t) { t.rec.shadowVisible = 0; }, 4, 0, 0, 0},
        {"its data edited", [](ObjectLinkTest& t) { t.rec.dataDirty += 3; }, 5, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edit);
        SetUp();
        c.apply(*this);
        EXPECT_EQ(link().checkUpdate(0, box), c.code);
        EXPECT_EQ(link().updated, c.updated);
        EXPECT_EQ(link().needChecksum, c.needChecksum);
        EXPECT_EQ(link().matrixChanged, c.matrixChanged);
        EXPECT_EQ(link().checkUpdate(0, box), 0) << "the link took what it saw";
        EXPECT_EQ(link().matrixChanged, 0) << "a compare that sees no move clears the mark";
    }
}

TEST_F(ObjectLinkTest, TwoVisibilityChangesAreTakenOneACall)
{
    rec.cameraVisible = 0;
    rec.shadowVisible = 0;
    EXPECT_EQ(link().checkUpdate(0, box), 3);
    EXPECT_EQ(link().checkUpdate(0, box), 4);
    EXPECT_EQ(link().checkUpdate(0, box), 0);
}

// A shared scatter's transforms are written whole from its links' sent matrices: a batched link
// keeps the matrix it was written with while its compares see the object move, and a copy of the
// link keeps it too. Matrices are told apart bit for bit.
TEST_F(ObjectLinkTest, ABatchedLinkKeepsItsSentMatrixWhileItSeesItsObjectMove)
{
    const Matrix64 start = rec.matrix;
    Matrix64 moved = start;
    moved.off = Vector64(5, 0, 0);
    Matrix64 negativeZero = start;
    negativeZero.v3.x = -0.0;
    const auto sameBits = [](const Matrix64& a, const Matrix64& b) { return std::memcmp(&a, &b, sizeof(Matrix64)) == 0; };
    struct Case
    {
        const char* name;
        Matrix64 sent, seen;
    };
    const Case cases[] = {
        {"moved after it was sent", start, moved},
        {"sent the matrix it sees next", moved, moved},
        {"moved back to the matrix sent", moved, start},
        {"sent a negative zero", negativeZero, start},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        link().batched = 1;
        link().setSentMatrix(c.sent);
        writeOver().matrix = c.seen;
        link().checkUpdate(0, box);
        EXPECT_TRUE(sameBits(link().seenMatrix(), c.seen));
        EXPECT_TRUE(sameBits(link().sentMatrix(), c.sent));
        const ObjectLink copy = link();
        writeOver().matrix = moved;
        link().checkUpdate(0, box);
        EXPECT_TRUE(sameBits(link().sentMatrix(), c.sent)) << "a second move";
        EXPECT_TRUE(sameBits(copy.sentMatrix(), c.sent)) << "the copy";
        link().setSentMatrix(moved);
        EXPECT_TRUE(sameBits(link().sentMatrix(), moved)) << "written again";
        EXPECT_TRUE(sameBits(copy.sentMatrix(), c.sent)) << "the copy, after the link was written again";
    }
}

// A MoGraph clone is built again when its place among the clones (index over total) or its
// helper changes, and only then; going back to no ratio and no helper is a change too.
TEST_F(ObjectLinkTest, ACloneIsRebuiltWhenItsRatioOrHelperChanges)
{
    // Only compared, never read.
    MgHelper* helper = reinterpret_cast<MgHelper*>(&rec);
    struct Step
    {
        const char* edit;
        Int32 cloneIndex, cloneTotal;
        MgHelper* helper;
        Int32 code;
    };
    const Step steps[] = {
        {"a clone's first compare", 2, 4, nullptr, 5},
        {"nothing changed", 2, 4, nullptr, 0},
        {"the clone total grew", 2, 8, nullptr, 5},
        {"the same ratio from another index and total", 1, 4, nullptr, 0},
        {"a helper came", 1, 4, helper, 5},
        {"the helper stays", 1, 4, helper, 0},
        {"back to the first clone without a helper", 0, 4, nullptr, 5},
        {"nothing changed again", 0, 4, nullptr, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.edit);
        rec.cloneIndex = s.cloneIndex;
        rec.mgHelper = s.helper;
        EXPECT_EQ(link().checkUpdate(s.cloneTotal, box), s.code);
        EXPECT_EQ(link().cloneRatio(), Float(s.cloneIndex) / Float(s.cloneTotal));
        EXPECT_EQ(link().mgHelper(), s.helper);
    }
}

// A link's layer map is its own: a copy keeps it while the link lets it go, and taking it from
// the copy leaves the link's.
TEST_F(ObjectLinkTest, ALinksLayerMapIsItsOwn)
{
    Zizuza::ApiRootNodeGraph* scratch = Zizuza::ApiRootNodeGraph::create(2250001);
    ASSERT_NE(scratch, nullptr);
    const KeptNode map = Zizuza::ApiNode::create(NT_OBJECTLAYER_MAP, *scratch, false);
    ASSERT_NE(map, nullptr);
    link().setLayerMap(map);
    link().setCloneRatio(0.25);
    ObjectLink copy = link();
    link().setLayerMap(nullptr);
    EXPECT_EQ(link().layerMap(), nullptr);
    EXPECT_EQ(link().cloneRatio(), 0.25) << "the other extras stay";
    EXPECT_EQ(copy.layerMap(), map);
    link() = copy;
    EXPECT_EQ(copy.takeLayerMap(), map);
    EXPECT_EQ(copy.layerMap(), nullptr);
    EXPECT_EQ(link().layerMap(), map) << "assigned from the copy before it let the map go";
    ObjectLink moved = std::move(link());
    EXPECT_EQ(moved.layerMap(), map);
    EXPECT_EQ(moved.cloneRatio(), 0.25);
    scratch->destroy();
}

TEST_F(ObjectLinkTest, CheckUpdatesSkipsALinkWhoseObjectIsGoneAndComparesTheRest)
{
    // The first link's object goes, the second's (the box) moves.
    BaseObject* other = BaseObject::Alloc(Onull);
    doc->InsertObject(other, nullptr, nullptr);
    table.reset();
    table.addLink(2, nullptr, other, nullptr, Matrix64(), 0, 0);
    table.addLink(2, nullptr, box, nullptr, rec.matrix, 0, 1)->record = &rec;
    table.checkUpdates(0, 0);
    EXPECT_EQ(table.checkUpdates(0, 0), 0);
    other->Remove();
    BaseObject::Free(other);
    table[1].keepSeenMatrix(rec.matrix);
    rec.matrix.off = Vector64(0, 7, 0);
    EXPECT_EQ(table.checkUpdates(0, 0), 1) << "the moved box is still seen";
    EXPECT_EQ(table[0].object, nullptr);
    EXPECT_EQ(table[1].matrixChanged, 1);
    EXPECT_EQ(table.checkUpdates(0, 0), 0);

    // removeEmpty then drops the gone link; the count change alone is a change.
    table[1].passStamp = 4;
    table.removeEmpty(4);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.checkUpdates(0, 0), 1);
    EXPECT_EQ(table.checkUpdates(0, 0), 0);
}

TEST_F(ObjectLinkTest, LookupsStartAtTheLastHitAndRemovalsKeepTheirNodesWithoutTheHostLink)
{
    BaseObject* a = BaseObject::Alloc(Onull);
    BaseObject* b = BaseObject::Alloc(Onull);
    doc->InsertObject(a, nullptr, nullptr);
    doc->InsertObject(b, nullptr, nullptr);
    table.addLink(2, nullptr, a, nullptr, Matrix64(), 0, 0)->ipPath = String("1.");
    // A graph of the test's own: nothing here starts the scene's engine graphs.
    Zizuza::ApiRootNodeGraph* scratch = Zizuza::ApiRootNodeGraph::create(2250000);
    ASSERT_NE(scratch, nullptr);
    const KeptNode mesh = Zizuza::ApiNode::create(NT_GEO_MESH, *scratch, false);
    ASSERT_NE(mesh, nullptr);
    table.addLink(2, nullptr, b, nullptr, Matrix64(), 0, 0)->mesh = mesh;
    table.calcC4dObjects();
    Int32 index = -1;
    EXPECT_EQ(table.findLink2(nullptr, index), nullptr);
    EXPECT_EQ(index, -1) << "a miss leaves the index";
    ASSERT_NE(table.findLink2(b, index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(table.searchHint, 2);
    ASSERT_NE(table.findLinkByIP(String("1."), index), nullptr) << "the search wraps round";
    EXPECT_EQ(index, 1);
    ObjectLink* unnamed = table.findLinkByIP(String(), index);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->ipPath, String());

    // A stamp no link carries removes every link; the one with a mesh waits in removed, and
    // only the table's own copy freed its host link.
    table.removeEmpty(99);
    EXPECT_EQ(table.GetCount(), 0);
    ASSERT_EQ(table.removed.size(), 1u);
    EXPECT_EQ(table.removed[0].hostLink, nullptr);
    EXPECT_EQ(table.removed[0].mesh, mesh);
    scratch->destroy();
}

} // namespace plugintest
