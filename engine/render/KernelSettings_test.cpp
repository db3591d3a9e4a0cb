#include "render/KernelSettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/NodeTypes.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

class KernelSettingsTest : public SettingsTest
{
protected:
    KernelSettings kernel;
    KernelSettings preview{KernelSettings::Use::MaterialPreview};

    const KernelSettingsData& readFrom(Node* node, uint64_t level = 1) { return readWith(kernel, node, level); }
    const KernelSettingsData& readPreview(Node* node) { return readWith(preview, node, 1); }

    const KernelSettingsData& readWith(KernelSettings& settings, Node* node, uint64_t level)
    {
        settings.setItem(node);
        settings.update(level);
        current = published(settings).record;
        return *current;
    }

    RefPtr<KernelSettingsData> current;
};

TEST_F(KernelSettingsTest, WithoutKernelNodeTheWireframeInfoChannelRenders)
{
    const KernelSettingsData& r = readFrom(nullptr);
    EXPECT_EQ(r.nodeType, NT_KERN_INFO);
    EXPECT_EQ(r.info.infoChannel, 7);
    EXPECT_EQ(kernel.maxSamples(), 100.0f);
    EXPECT_TRUE(r.samePayload(kernel.defaultRecord().payload()));
}

TEST_F(KernelSettingsTest, SampleLimitAloneKeepsRecordAndStamp)
{
    Node* path = create(NT_KERN_PATHTRACING);
    readFrom(path, 1);
    const auto before = published(kernel);
    EXPECT_EQ(kernel.maxSamples(), 16000.0f);
    path->pin(P_MAX_SAMPLES).writeInt(250, editMode);
    ASSERT_TRUE(kernel.isChanged());
    kernel.update(2);
    const auto after = published(kernel);
    EXPECT_EQ(kernel.maxSamples(), 250.0f);
    EXPECT_EQ(after.stamp, 1u);
    EXPECT_EQ(after.record, before.record);
}

// The node holds the filter's width; every kernel that shares the common block reads half of it.
TEST_F(KernelSettingsTest, FilterRadiusIsHalfTheFilterSize)
{
    for (NodeType type : {NT_KERN_PMC, NT_KERN_DIRECTLIGHTING, NT_KERN_PATHTRACING})
    {
        Node* node = create(type);
        node->pin(P_FILTERSIZE).writeFloat(2.5f, editMode);
        EXPECT_EQ(readFrom(node).filterRadius, 1.25f) << type;
    }
}

TEST_F(KernelSettingsTest, DirectLightingMaximumDepth)
{
    struct Case
    {
        int specular, glossy, diffuse, giMode, expected;
    };
    const Case cases[] = {
        {5, 3, 1, 0, 5},
        {1, 1, 1, 1, 2},
        {2, 3, 8, 4, 8},
        {2, 3, 1, 4, 3},
        {6, 3, 1, 2, 6},
    };
    for (const Case& c : cases)
    {
        Node* direct = create(NT_KERN_DIRECTLIGHTING);
        direct->pin(P_SPECULAR_DEPTH).writeInt(c.specular, editMode);
        direct->pin(P_GLOSSY_DEPTH).writeInt(c.glossy, editMode);
        direct->pin(P_DIFFUSE_DEPTH).writeInt(c.diffuse, editMode);
        direct->pin(P_GI_MODE).writeInt(c.giMode, editMode);
        const KernelSettingsData& r = readFrom(direct);
        EXPECT_EQ(r.maxDiffuseDepth, c.expected) << c.specular << " " << c.glossy << " " << c.diffuse << " " << c.giMode;
        EXPECT_EQ(r.directLighting.giMode, c.giMode);
        EXPECT_EQ(r.maxGlossyDepth, 0);
    }
}

TEST_F(KernelSettingsTest, InfoChannelValues)
{
    Node* info = create(NT_KERN_INFO);
    info->pin(P_INFOCHANNELS_TYPE).writeInt(5, editMode);
    info->pin(P_UV_SET).writeInt(1, editMode);
    info->pin(P_Z_DEPTH_MAX).writeFloat(3.0f, editMode);
    info->pin(P_DISTRUBUTED_TRACING).writeBool(true, editMode);
    info->pin(P_FILTERSIZE).writeFloat(3.0f, editMode);
    const KernelSettingsData& r = readFrom(info);
    EXPECT_EQ(r.info.infoChannel, 5);
    EXPECT_EQ(r.info.uvSet, 0);
    EXPECT_EQ(r.info.zDepthMax, 0.0f) << "the values of other channels stay 0";
    EXPECT_EQ(r.filterRadius, 1.5f);
    EXPECT_EQ(r.pathTermPower, 0.0f);

    info->pin(P_DISTRUBUTED_TRACING).writeBool(false, editMode);
    kernel.update(2);
    EXPECT_EQ(published(kernel).record->filterRadius, 0.5f);
}

TEST_F(KernelSettingsTest, AlphaChannelAndKeepEnvironment)
{
    struct Case
    {
        NodeType type;
        bool alpha, keep;
        uint8_t keepEnvironment;
    };
    const Case cases[] = {
        {NT_KERN_MATPREVIEW, true, false, 1}, {NT_KERN_MATPREVIEW, false, false, 0},
        {NT_KERN_PATHTRACING, true, false, 0}, {NT_KERN_PATHTRACING, true, true, 1},
        {NT_KERN_PMC, false, false, 1},       {NT_KERN_DIRECTLIGHTING, true, true, 1},
        {NT_KERN_INFO, true, true, 0},        {NT_KERN_INFO, false, false, 1},
    };
    for (const Case& c : cases)
    {
        Node* node = create(c.type);
        node->pin(P_ALPHA_CHANNEL).writeBool(c.alpha, editMode);
        if (NodePin* keep = node->findPin(P_KEEP_ENVIRONMENT))
            keep->writeBool(c.keep, editMode);
        const KernelSettingsData& r = c.type == NT_KERN_MATPREVIEW ? readPreview(node) : readFrom(node);
        EXPECT_EQ(r.alphaChannel, c.alpha ? 1 : 0);
        EXPECT_EQ(r.keepEnvironment, c.keepEnvironment) << c.type << " " << c.alpha << " " << c.keep;
    }
}

TEST_F(KernelSettingsTest, MaterialPreviewConstants)
{
    const KernelSettingsData& r = readPreview(create(NT_KERN_MATPREVIEW));
    EXPECT_EQ(r.nodeType, NT_KERN_MATPREVIEW);
    EXPECT_EQ(r.rayEpsilon, 0.0f);
    EXPECT_EQ(r.pathTermPower, 0.3f);
    EXPECT_EQ(r.filterRadius, 1.0f);
    EXPECT_EQ(r.causticBlur, 1.0f);
    EXPECT_EQ(r.giClamp, 1.0e30f);
    EXPECT_EQ(r.maxDiffuseDepth, r.maxGlossyDepth);
}

TEST_F(KernelSettingsTest, CoherentRatioIsOneMinusTheTenthRoot)
{
    Node* path = create(NT_KERN_PATHTRACING);
    path->pin(P_COHERENT_RATIO).writeFloat(0.5f, editMode);
    EXPECT_FLOAT_EQ(readFrom(path).coherentRatio, 1.0f - std::pow(0.5f, 0.1f));
}

TEST_F(KernelSettingsTest, EqualityComparesOnlyTheKindAreaTheKindUses)
{
    KernelSettingsData a, b;
    a.nodeType = b.nodeType = NT_KERN_PATHTRACING;
    b.kindArea[3] = 9;
    EXPECT_TRUE(a.equals(b.payload()));
    b.kindArea[3] = 0;
    b.kindArea[20] = 9;
    a.nodeType = b.nodeType = NT_KERN_PMC;
    EXPECT_TRUE(a.equals(b.payload())) << "byte 20 lies in the unused part of the PMC area";
    b.pmc.maxRejects = 5;
    EXPECT_FALSE(a.equals(b.payload()));
    b.setPayload(KernelSettingsFields());
    b.nodeType = NT_KERN_PMC;
    b.staticNoise = 1;
    EXPECT_FALSE(a.equals(b.payload()));
}

// A render target renders samples with four kernels and the info channels: a node of any other
// type, the material preview kernel among them (it adds no samples to a render target's film),
// renders as no kernel node, never as a record the render threads cannot render.
TEST_F(KernelSettingsTest, InvalidKernelNodeLeavesTheDefaults)
{
    const struct
    {
        NodeType type;
        const char* line;
    } cases[] = {
        {NT_RENDER_LAYER, "Invalid kernel node type: 90"},
        {NT_KERN_MATPREVIEW, "Invalid kernel node type: 69"},
    };
    uint64_t level = 0;
    for (const auto& c : cases)
    {
        NodesTestLog log;
        Node* path = create(NT_KERN_PATHTRACING);
        readFrom(path, ++level);
        const KernelSettingsData& r = readFrom(create(c.type), ++level);
        EXPECT_TRUE(NodesTestLog::contains(c.line)) << c.line;
        EXPECT_EQ(r.nodeType, NT_KERN_INFO) << c.type;
        EXPECT_EQ(r.info.infoChannel, 7);
        EXPECT_EQ(kernel.maxSamples(), 100.0f);
        EXPECT_EQ(published(kernel).stamp, level);
    }
}

} // namespace settingsTest
