/*
 * Tests the life of an archive graph: loading, importing again, failing, stripping, sitting in a
 * pin and upgrading from an older version. The scene importer is replaced by a fake that counts
 * its calls and builds one linker and one content node, so the tests check when an import happens
 * and not what a real one yields. Opening the archive is still real, which is why the loading
 * tests need the cube file and are skipped without it.
 */
#include "nodetypes/GeometryArchive.h"

#include <juce_core/juce_core.h>

#include "import/AbcSceneImport.h"
#include "import/AlembicArchive.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodetypes/GeometryTestSupport.h"
#include "nodetypes/NodeTypesTestSupport.h"
#include "project/ProjectTestSupport.h"

namespace geometryArchiveTest
{
using namespace geometryTest;

// Stands in for the scene loader: a "Geometry" output linker fed by one geometry node.
struct FakeImport
{
    // The counter is shared by all tests of the program, so SetUp sets it back to 0.
    static int& calls()
    {
        static int count = 0;
        return count;
    }
    static bool import(NodeGraph& target, const std::string&, const RefPtr<AlembicArchive>& archive)
    {
        ++calls();
        if (!archive || !archive->isOpen())
            return false;
        Node* output = target.findFirstOutputNode(PT_GEOMETRY);
        // Linkers survive clear(), so a second import finds the output of the first and must not
        // add another.
        if (!output)
            output = target.createNode(NT_OUT_GEOMETRY, 0, "Geometry", false, false, {0, 0});
        // One node is added per call and none is removed, so content is counted after a second
        // import only where the graph was stripped before it.
        Node* content = target.createNode(GEOMETRY_PROBE, 0, "", false, true, {0, 0});
        output->pin(P_INPUT).connectTo(content, 0);
        return true;
    }
};

class GeometryArchiveGraph : public liveGraphTest::LiveGraphTest
{
protected:
    AbcSceneImporter previous = nullptr;
    GeometryArchive* archive = nullptr;
    const std::string cube = ZIZUZA_ALEMBIC_DATA "/valid/cube.abc";

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerGeometryProbe();
        // The importer is set for the whole program; the previous one is kept so that TearDown can
        // put it back for other tests.
        previous = setAbcSceneImporter(&FakeImport::import);
        FakeImport::calls() = 0;
        archive = static_cast<GeometryArchive*>(root->createGraph(GT_GEOMETRYARCHIVE, 0, "", false, {0, 0}));
    }
    void TearDown() override
    {
        setAbcSceneImporter(previous);
        LiveGraphTest::TearDown();
    }

    std::string fileName() const { return archive->attributes().valueById(A_FILENAME).getString(); }
    // Counts what an import brought in; linkers are left out because they stay when the graph is
    // cleared.
    size_t contentCount() const
    {
        size_t count = 0;
        for (const auto& [item, index] : archive->ownedItems())
            count += item->isLinker() ? 0 : 1;
        return count;
    }
    void load(const std::string& path)
    {
        setText(*archive, A_FILENAME, path);
        archive->evaluate(false);
    }
};
} // namespace geometryArchiveTest

using namespace geometryArchiveTest;

TEST_F(GeometryArchiveGraph, LoadsTheArchiveAndImportsAgainOnlyForSettingsThatMatter)
{
    if (!juce::File(cube).existsAsFile())
        GTEST_SKIP() << "no test archive at " << cube;
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->isInspectable());
    load(cube);
    ASSERT_NE(archive->archiveFile(), nullptr);
    EXPECT_EQ(FakeImport::calls(), 1);
    EXPECT_EQ(contentCount(), 1u);

    // A_SUBD_LEVEL is among the settings that need a new import, so the count goes from 1 to 2.
    // A_SUBD_FVR_PROPAGATE_CORNERS is not, so its change leaves the count at 2.
    setInt(*archive, A_SUBD_LEVEL, 2);
    archive->evaluate(false);
    EXPECT_EQ(FakeImport::calls(), 2);
    setBool(*archive, A_SUBD_FVR_PROPAGATE_CORNERS, true);
    archive->evaluate(false);
    EXPECT_EQ(FakeImport::calls(), 2);

    // Only linkers are stored with a scene.
    for (const auto& [item, index] : archive->ownedItems())
        EXPECT_EQ(archive->isItemSaved(item), item->isLinker());
}

TEST_F(GeometryArchiveGraph, AFileThatCannotBeLoadedRestoresTheNameAndKeepsTheContent)
{
    if (!juce::File(cube).existsAsFile())
        GTEST_SKIP() << "no test archive at " << cube;
    projectTest::LogCapture log;
    load(cube);
    const size_t content = contentCount();
    load("/nowhere/missing.abc");
    // The name comes back from the archive that is still held, not from a saved copy of the text.
    EXPECT_EQ(fileName(), cube);
    EXPECT_EQ(contentCount(), content);
    ASSERT_NE(archive->archiveFile(), nullptr);

    // Without a scene loader an archive that opens cannot be imported either.
    setAbcSceneImporter(nullptr);
    // This graph has never loaded anything, so there is no earlier archive to take a name from and
    // the failed import leaves the name empty.
    GeometryArchive* other = static_cast<GeometryArchive*>(root->createGraph(GT_GEOMETRYARCHIVE, 0, "", false, {0, 0}));
    setText(*other, A_FILENAME, cube);
    other->evaluate(false);
    EXPECT_EQ(std::string(other->attributes().valueById(A_FILENAME).getString()), "");
    EXPECT_EQ(other->archiveFile(), nullptr);
}

TEST_F(GeometryArchiveGraph, AnEmptyNameOrAStrippedArchiveLeavesOnlyTheLinkers)
{
    if (!juce::File(cube).existsAsFile())
        GTEST_SKIP() << "no test archive at " << cube;
    load(cube);
    archive->releaseFileData();
    EXPECT_EQ(contentCount(), 0u);
    EXPECT_EQ(archive->archiveFile(), nullptr);
    EXPECT_TRUE(archive->attributes().valueById(A_RELOAD).getBool());
    EXPECT_NE(archive->findFirstOutputNode(PT_GEOMETRY), nullptr);
    // The next evaluation imports again and clears the reload flag.
    archive->evaluate(false);
    EXPECT_EQ(FakeImport::calls(), 2);
    EXPECT_EQ(contentCount(), 1u);
    EXPECT_FALSE(archive->attributes().valueById(A_RELOAD).getBool());

    // An empty name takes the clearing path of onEvaluate, which keeps the linker just as
    // stripping does.
    load("");
    EXPECT_EQ(contentCount(), 0u);
    EXPECT_EQ(archive->archiveFile(), nullptr);
    EXPECT_NE(archive->findFirstOutputNode(PT_GEOMETRY), nullptr);
}

TEST_F(GeometryArchiveGraph, AnArchiveInAPinFeedsItThroughItsOutput)
{
    if (!juce::File(cube).existsAsFile())
        GTEST_SKIP() << "no test archive at " << cube;
    Node* placement = root->createNode(NT_GEO_PLACEMENT, 0, "", false, true, {0, 0});
    NodePin& pin = placement->pin(P_GEOMETRY);
    auto* owned = static_cast<GeometryArchive*>(pin.createGraph(GT_GEOMETRYARCHIVE, 0, "", false, {0, 0}));
    ASSERT_NE(owned, nullptr);
    setText(*owned, A_FILENAME, cube);
    owned->evaluate(false);
    EXPECT_EQ(pin.ownedItem(), owned);
    // The pin owns the graph but is fed by the linker inside it, so the two queries give different
    // items.
    EXPECT_EQ(pin.connectedItem(), owned->findFirstOutputNode(PT_GEOMETRY));
}

TEST_F(GeometryArchiveGraph, OldArchivesTakeTheirWindingFromTheInvertedNormalsFlag)
{
    const AttributeInfo old[] = {AttributeInfo::makeBool(A_GEOIMP_INVERT_FACE_NORMALS, "", false)};
    // Both rounds upgrade the same graph, so the second has to overwrite the 2 of the first with
    // 1. The version 2010000 lies below the limit of 2020000; from that limit on, the upgrade
    // would change nothing.
    for (const bool inverted : {true, false})
    {
        TestAttributes stored{old[0]};
        stored[A_GEOIMP_INVERT_FACE_NORMALS].setBool(inverted);
        archive->upgradeFromVersion(2010000, stored.container);
        EXPECT_EQ(archive->attributes().valueById(A_WINDING_ORDER).getInt(), inverted ? 2 : 1);
    }
    EXPECT_FALSE(archive->isAttributeVisible(A_RELOAD));
    EXPECT_EQ(archive->info().attributeInfos.count(), 24u);
    EXPECT_EQ(archive->attributes().count(), 23u);
}
