/*
 * Checks the kernel node types in two ways: new nodes must have the current pins and defaults, and
 * nodes from older scenes must convert to them. StoredScene carries the second part: it opens a
 * scene of a given version, the test edits the deprecated pins, and load() runs the conversion.
 */
#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodeInfo.h"
#include "nodes/RootNodeGraph.h"
#include "nodetypes/DirectLightingKernelNode.h"
#include "nodetypes/KernelPins.h"
#include "nodetypes/PMCKernelNode.h"
#include "nodetypes/PathTracingKernelNode.h"

namespace kernelNodesTest
{

using KernelNodes = liveGraphTest::LiveGraphTest;

// A node stored by an older version: created in a scene of that version, edited as the file
// held it, then converted.
struct StoredScene
{
    RootNodeGraph scene;
    // The version has to be set before a node is created, as it decides which pins the node gets.
    explicit StoredScene(int32_t version) { scene.init(unsigned(version), false); }
    Node* create(NodeType type) { return scene.createNode(type, 0, "", false, true, {0, 0}); }
    void load() { scene.convertAndEvaluate(false); }
};

// Compares each kernel's name, pin count and common defaults, then picks out values that differ
// between kernels.
TEST_F(KernelNodes, NewKernelsHaveTheCurrentPinsWithTheirDefaults)
{
    struct Case
    {
        NodeType type;
        const char* name;
        uint32_t currentPins;
    };
    // The counts cover current pins only, so adding or retiring a pin means changing the number
    // here.
    const Case cases[] = {
        {NT_KERN_DIRECTLIGHTING, "Direct lighting kernel", 14}, {NT_KERN_PATHTRACING, "Path tracing kernel", 13},
        {NT_KERN_PMC, "PMC kernel", 15},        {NT_KERN_INFO, "Infochannels kernel", 14},
        {NT_KERN_MATPREVIEW, "Material preview kernel", 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* node = root->createNode(c.type, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name(), c.name);
        EXPECT_EQ(node->staticPinCount(), c.currentPins);
        EXPECT_EQ(node->pin(P_MAX_SAMPLES).readInt(), 16000);
        EXPECT_FALSE(node->pin(P_ALPHA_CHANNEL).readBool());
    }
    Node* path = root->createNode(NT_KERN_PATHTRACING, 0, "", false, true, {0, 0});
    EXPECT_EQ(path->findPin(P_MAX_DEPTH), nullptr);
    EXPECT_EQ(path->pin(P_MAX_DIFFUSEDEPTH).readInt(), 8);
    EXPECT_EQ(path->pin(P_MAX_GLOSSYDEPTH).readInt(), 24);
    // The range is checked too, since the smallest offset and the step are both 1e-6, far finer
    // than an ordinary slider.
    const FloatRangeInfo& epsilon = path->pin(P_RAY_EPSILON).info().floatRange;
    EXPECT_FLOAT_EQ(epsilon.components[0].sliderMinimum, 1e-6f);
    EXPECT_FLOAT_EQ(epsilon.components[0].sliderMaximum, 0.1f);
    EXPECT_FLOAT_EQ(epsilon.components[0].step, 1e-6f);
    EXPECT_STREQ(path->pin(P_RAY_EPSILON).info().description, "Shadow Ray Offset Distance");

    Node* direct = root->createNode(NT_KERN_DIRECTLIGHTING, 0, "", false, true, {0, 0});
    EXPECT_EQ(direct->pin(P_GI_MODE).readInt(), 3);
    EXPECT_TRUE(direct->pin(P_ALPHA_SHADOWS).readBool());
    EXPECT_FLOAT_EQ(direct->pin(P_FILTERSIZE).readFloat(), 1.2f);
    EXPECT_STREQ(root->createNode(NT_KERN_PMC, 0, "", false, true, {0, 0})->pin(P_FILTERSIZE).info().label,
                 "Filter Size");
    Node* info = root->createNode(NT_KERN_INFO, 0, "", false, true, {0, 0});
    EXPECT_EQ(info->pin(P_INFOCHANNELS_TYPE).readInt(), 7);
    EXPECT_EQ(info->pin(P_INFOCHANNELS_TYPE).info().enumeration.shortLabel(7), "Wireframe");
    EXPECT_EQ(info->pin(P_INFOCHANNELS_TYPE).info().enumeration.entries[1].value, 8); // menu order
    EXPECT_EQ(NodeTypeRegistry::instance().nodeCategoryPath(NT_KERN_MATPREVIEW), "Material preview kernel");

    // A scene from before the pin was introduced must not show it.
    StoredScene old(2090000);
    EXPECT_EQ(old.create(NT_KERN_DIRECTLIGHTING)->findPin(P_PATH_TERM_POWER), nullptr);
}

// Older path kernels had a single depth limit. Its value goes to both successors, so a stored 10
// gives 10 and 10 and not the defaults of 8 and 24.
TEST_F(KernelNodes, OldPathDepthBecomesBothDepths)
{
    for (NodeType type : {NT_KERN_PATHTRACING, NT_KERN_PMC})
    {
        StoredScene old(1990000);
        Node* kernel = old.create(type);
        ASSERT_EQ(kernel->findPin(P_MAX_DIFFUSEDEPTH), nullptr);
        kernel->pin(P_MAX_DEPTH).writeInt(10, 0);
        old.load();
        EXPECT_EQ(kernel->findPin(P_MAX_DEPTH), nullptr);
        EXPECT_EQ(kernel->pin(P_MAX_DIFFUSEDEPTH).readInt(), 10) << type;
        EXPECT_EQ(kernel->pin(P_MAX_GLOSSYDEPTH).readInt(), 10) << type;
    }
}

// The switch becomes a number: on gives coherentModeRatio, off gives 0. Both states are tested, as
// a conversion that ignored the switch would pass with one alone.
TEST_F(KernelNodes, CoherentModeBecomesACoherentRatio)
{
    for (NodeType type : {NT_KERN_DIRECTLIGHTING, NT_KERN_PATHTRACING})
        for (bool mode : {true, false})
        {
            StoredScene old(2130000);
            Node* kernel = old.create(type);
            kernel->pin(P_COHERENT_MODE).writeBool(mode, 0);
            old.load();
            EXPECT_EQ(kernel->findPin(P_COHERENT_MODE), nullptr);
            EXPECT_FLOAT_EQ(kernel->pin(P_COHERENT_RATIO).readFloat(), mode ? coherentModeRatio : 0.0f) << type;
        }
}

// Calls the repair function directly, without a conversion, so nothing else can fill the pin.
TEST_F(KernelNodes, KeepEnvironmentGetsItsValueNodeBackOnlyForTheVersionsThatLostIt)
{
    struct Case
    {
        int32_t version;
        bool restored;
    };
    // The cases sit around the limits: 2229999 is still repaired and 2230000 is not, so the upper
    // limit is exclusive. 2190000 lies below the affected range, where an empty pin is left empty.
    const Case cases[] = {{2210000, true}, {2200002, true}, {2229999, true}, {2230000, false}, {2190000, false}};
    for (NodeType type : {NT_KERN_DIRECTLIGHTING, NT_KERN_PATHTRACING, NT_KERN_PMC})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.version);
            StoredScene old(c.version);
            Node* kernel = old.create(type);
            NodePin& keep = kernel->pin(P_KEEP_ENVIRONMENT);
            // Removes the value node to recreate the empty pin that the affected versions stored.
            keep.destroyItem(keep.ownedItem(), false);
            ASSERT_EQ(keep.ownedItem(), nullptr);
            restoreKeepEnvironment(*kernel, c.version);
            const NodeItem* value = keep.ownedItem();
            ASSERT_EQ(value != nullptr, c.restored) << type;
            if (value != nullptr)
            {
                EXPECT_EQ(static_cast<const Node*>(value)->type(), NT_BOOL);
                // The restored node holds false.
                EXPECT_FALSE(keep.readBool());
            }
        }
}

// Takes the same repair through a full load, which shows that the conversion really calls it and
// passes on the scene's version.
TEST_F(KernelNodes, LoadingRestoresAnEmptyKeepEnvironmentPinOnlyForTheVersionsThatLostIt)
{
    for (int32_t version : {2210000, 2190000})
    {
        StoredScene old(version);
        Node* kernel = old.create(NT_KERN_DIRECTLIGHTING);
        NodePin& keep = kernel->pin(P_KEEP_ENVIRONMENT);
        keep.destroyItem(keep.ownedItem(), false);
        old.load();
        EXPECT_EQ(keep.ownedItem() != nullptr, version == 2210000) << version;
    }
}

} // namespace kernelNodesTest
