/*
 * Tests the render passes node against the pass catalogue, against older versions and through
 * conversion, and checks the defaults of the two layer nodes. Current nodes are created in the
 * fixture's graph, while older ones get a graph of their own, since the version of the graph
 * decides which pins a node has. The upgrade test fills in the old pins and then converts the
 * whole scene.
 */
#include "nodetypes/RenderPassesNode.h"

#include <cstring>
#include <set>
#include <string>

#include "image/RenderPassCatalogue.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodeInfo.h"
#include "nodes/RootNodeGraph.h"

namespace renderPassesNodeTest
{

using RenderSetupNodes = liveGraphTest::LiveGraphTest;

// Gathers labels into a set, so comparing two results ignores the pin order but shows a missing or
// an additional label. Two pins with the same label would count once.
std::set<std::string> labelsOf(const Node& node)
{
    std::set<std::string> labels;
    for (uint32_t i = 0; i < node.staticPinArray().count(); ++i)
        labels.insert(node.staticPinArray()[i].info().label);
    return labels;
}

TEST_F(RenderSetupNodes, RenderPassesPinsComeFromTheCatalogueAndStartOff)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(NT_RENDER_PASSES);
    ASSERT_NE(info, nullptr);
    // This counts the whole table, including pins that have ended; the node created below has only
    // those of the current version.
    EXPECT_EQ(info->pinCount, 54u);
    Node* node = root->createNode(NT_RENDER_PASSES, 0, "", false, true, {0, 0});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->staticPinCount(), 52u); // start samples and environment samples ended before 2.25
    size_t count = 0;
    const RenderPassId* ids = getAllRenderPassIds(count);
    for (size_t i = 1; i < count; ++i)
    {
        const Zizuza::ApiRenderPassInfo& pass = renderPassInfo(ids[i]);
        SCOPED_TRACE(pass.name);
        // Looked up by the pin id in the catalogue, so a pass listed there without a pin in the
        // node's table fails here.
        NodePin* pin = node->findPin(pass.pinId);
        ASSERT_NE(pin, nullptr);
        EXPECT_STREQ(pin->info().label, pass.name);
        EXPECT_STREQ(pin->info().description, pass.description);
        EXPECT_STREQ(pin->info().groupName, pass.groupName);
        EXPECT_EQ(pin->type(), PT_BOOL);
        EXPECT_FALSE(pin->readBool());
    }
    EXPECT_STREQ(node->pin(P_Z_DEPTH_MAX).info().groupName, "Info passes");
    EXPECT_STREQ(node->pin(P_POST_PROC_ENVIRONMENT).info().groupName, "Post processing passes");
    EXPECT_TRUE(node->pin(P_APPLY_TONEMAPPING).readBool());
    EXPECT_EQ(node->pin(P_RENDER_PASS_AO_MAX_SAMPLES).readInt(), 1024);
    EXPECT_FLOAT_EQ(node->pin(P_Z_DEPTH_MAX).readFloat(), 5.0f);
    EXPECT_TRUE(node->pin(P_Z_DEPTH_MAX).info().floatRange.logarithmicDefault);
    // The order of the table: emitters first, the ended environment samples last.
    EXPECT_EQ(info->pinInfos.infos[0].id, P_RENDER_PASS_EMIT);
    // Index 53 is the last of the 54 entries.
    EXPECT_EQ(info->pinInfos.infos[53].id, P_RENDER_PASS_ENVIRONMENT_MAX_SAMPLES);
}

TEST_F(RenderSetupNodes, OlderRenderPassesItemsHaveTheirVersionsPins)
{
    // The earliest pins start at 2100000, so at 2090000 the node exists but is empty.
    NodeGraph old209(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "old", 2090000);
    EXPECT_EQ(old209.createNode(NT_RENDER_PASSES, 0, "", false, true, {0, 0})->staticPinCount(), 0u);
    NodeGraph old210(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "old", 2100000);
    // These 18 labels are the pins whose range starts at 2100000. "Start samples" is among them
    // because its range ends only at 2200000. A pin given too early a start version would show up
    // as an additional label.
    const std::set<std::string> expected = {
        "Emitters", "Post processing", "Geometric normal", "Vertex normal", "Shading normal", "Z-depth",
        "Z-depth max", "Position", "UV coordinates", "UV max", "Texture tangent", "Material ID", "Object ID",
        "Wireframe", "Ambient occlusion", "AO max samples", "AO distance", "Start samples"};
    EXPECT_EQ(labelsOf(*old210.createNode(NT_RENDER_PASSES, 0, "", false, true, {0, 0})), expected);
}

TEST_F(RenderSetupNodes, StartSamplesOfOlderItemsBecomeInfoAfterBeauty)
{
    struct Case
    {
        uint32_t version;
        int startSamples;
        // Has an effect only where the version already has the "Info after beauty" pin, that is,
        // from 2200000.
        bool storedAfterBeauty;
        bool expected;
    };
    // The first three rows have the old pin, so the result follows from the start samples: 0 gives
    // true and 200 gives false. The last two rows lack it and differ only in the stored value,
    // which has to survive the conversion.
    const Case cases[] = {
        {2100000, 0, false, true},
        {2100000, 200, false, false},
        {2110000, 0, false, true},
        {2200000, 0, true, true}, // no start samples any more: the stored value stays
        {2200000, 0, false, false},
    };
    for (const Case& c : cases)
    {
        // Packs both numbers into one for the failure message: version 2100000 with 200 samples
        // gives 2100000200. The largest result here, 2200000000, would not fit a signed 32-bit
        // integer but fits the unsigned type of version.
        SCOPED_TRACE(c.version * 1000 + c.startSamples);
        // A new scene for each row, because the version is set once for the whole graph and
        // converting moves it on.
        RootNodeGraph scene;
        scene.init(int32_t(c.version), false);
        Node* node = scene.createNode(NT_RENDER_PASSES, 0, "", false, true, {0, 0});
        // findPin returns null for a pin the version lacks, so each row writes just the pins its
        // version has.
        if (NodePin* start = node->findPin(P_RENDER_PASS_INFO_START_SAMPLES))
            start->writeInt(c.startSamples, 0);
        if (NodePin* after = node->findPin(P_RENDER_PASS_INFO_AFTER_BEAUTY))
            after->writeBool(c.storedAfterBeauty, 0);
        scene.convertAndEvaluate(false);
        // The old pin must be gone after the conversion, in rows that had it as well as in those
        // that did not.
        EXPECT_EQ(node->findPin(P_RENDER_PASS_INFO_START_SAMPLES), nullptr);
        EXPECT_EQ(node->pin(P_RENDER_PASS_INFO_AFTER_BEAUTY).readBool(), c.expected);
    }
}

TEST_F(RenderSetupNodes, LayerNodesHoldTheirDefaults)
{
    Node* layer = root->createNode(NT_RENDER_LAYER, 0, "", false, true, {0, 0});
    ASSERT_NE(layer, nullptr);
    // The node was created with an empty name, so it takes the default name from its type record.
    EXPECT_EQ(layer->name(), "Render layer");
    EXPECT_EQ(layer->staticPinCount(), 4u);
    EXPECT_FALSE(layer->pin(P_ENABLED).readBool());
    EXPECT_EQ(layer->pin(P_LAYER_ID).readInt(), 1);
    EXPECT_EQ(layer->pin(P_LAYER_ID).info().intRange.components[0].maximum, 100);

    Node* object = root->createNode(NT_OBJECTLAYER, 0, "", false, true, {0, 0});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->name(), "Object layer");
    EXPECT_FLOAT_EQ(object->pin(P_GENERAL_VISIBILITY).readFloat(), 1.0f);
    EXPECT_TRUE(object->pin(P_CAMERA_VISIBILITY).readBool());
    EXPECT_TRUE(object->pin(P_SHADOW_VISIBILITY).readBool());
    EXPECT_EQ(object->pin(P_RANDOM_SEED).info().intRange.components[0].maximum, 65535);

    NodeGraph old(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "old", 2100000);
    // The render layer pins start at 2200000, so a node of version 2100000 has none, while the
    // object layer already has four at that version.
    EXPECT_EQ(old.createNode(NT_RENDER_LAYER, 0, "", false, true, {0, 0})->staticPinCount(), 0u);
    EXPECT_EQ(old.createNode(NT_OBJECTLAYER, 0, "", false, true, {0, 0})->staticPinCount(), 4u);
}

} // namespace renderPassesNodeTest
