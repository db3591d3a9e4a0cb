/*
 * Checks pin descriptions as plain values first, then as a set filtered by version. The value
 * tests build infos, string settings and transform defaults directly and look at what
 * construction, copying and merging leave in them. The set test works on a local pin array and
 * asks for layouts at a current and an older version. Tests that expect a report create a
 * NodesTestLog first and then search it for the text.
 */
#include "nodes/NodePinInfo.h"

#include <cfloat>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "nodes/EngineVersion.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodePinInfoSet.h"
#include "nodes/NodesTestSupport.h"

namespace
{
int typedPointerCount(const NodePinInfo& info)
{
    // Each comparison adds 0 or 1, so the sum tells whether an info exposes no typed record,
    // exactly one, or several by mistake.
    return (info.boolDefault != nullptr) + (info.floatInfo != nullptr) + (info.intInfo != nullptr) +
           (info.enumInfo != nullptr) + (info.textureInfo != nullptr) + (info.transformInfo != nullptr) +
           (info.stringInfo != nullptr);
}

TEST(NodePinInfo, ColoursNamesAndTypedPointers)
{
    const NodePinInfo material(P_MATERIAL1, PT_MATERIAL, "Material", "the material", NodeType(0));
    EXPECT_EQ(material.colour, 0xB2FFF2BCu) << "255, 242, 188 with alpha 178";
    EXPECT_EQ(typedPointerCount(material), 0);
    EXPECT_STREQ(material.name, IdNameRegistry::instance().pinName(P_MATERIAL1));
    EXPECT_STREQ(material.label, "Material");
    EXPECT_EQ(material.colourObject().getAlpha(), 178);

    // The plain constructor is given no enum values, yet the typed pointer must be set and lead to
    // an empty record, so readers of an enum pin need no null test.
    const NodePinInfo generalEnum(P_ROTATION_ORDER, PT_ENUM, "Type", "", NT_ENUM);
    ASSERT_NE(generalEnum.enumInfo, nullptr);
    EXPECT_EQ(generalEnum.enumInfo->count, 0u);
    EXPECT_EQ(generalEnum.enumInfo->defaultValue, 0);

    FloatRangeInfo range;
    range.setScalar(0, 0.5f, 0, 1, 0, 1, 0.01f);
    const NodePinInfo made = NodePinInfo::makeFloatPin(P_ROTATION, "Angle", "", NT_FLOAT, range, 2210002);
    // Copies keep pointing at their own records.
    const std::vector<NodePinInfo> copies(3, made);
    for (const NodePinInfo& copy : copies)
    {
        // Addresses are compared because equal values would not show the error: a memberwise copy
        // would still point at the range inside the info it was copied from.
        ASSERT_EQ(copy.floatInfo, &copy.floatRange);
        EXPECT_EQ(copy.floatInfo->defaultValue[0], 0.5f);
        EXPECT_STREQ(copy.name, "rotation");
        EXPECT_EQ(typedPointerCount(copy), 1);
        EXPECT_EQ(copy.colour, pinTypeColour(PT_FLOAT).toJuceColour().getARGB());
    }
    // This compares pointers, not text. A name shared between copies would dangle once the info
    // owning the string is gone.
    EXPECT_NE(copies[0].name, copies[1].name) << "each copy owns its strings";
    // The minimum version is inclusive: the pin starts at 2210002, so 2210001 is one too early.
    EXPECT_FALSE(made.existsInVersion(2210001));
    EXPECT_TRUE(made.existsInVersion(currentEngineVersion));
    // The API base must sit at offset zero, so that a pointer to it and a pointer to the whole
    // info hold the same address.
    EXPECT_EQ(static_cast<const void*>(static_cast<const Zizuza::ApiNodePinInfo*>(&made)), static_cast<const void*>(&made));

    NodesTestLog log;
    // An id without a registered name gives an empty string, not null, and a report that contains
    // the id.
    const NodePinInfo unnamed(PinId(9999), PT_BOOL, "x", "", NT_BOOL);
    EXPECT_STREQ(unnamed.name, "");
    EXPECT_TRUE(NodesTestLog::contains("9999"));
}

TEST(NodePinInfo, TextureDefaultsChooseTheirValueNode)
{
    // The constructor used decides the node: a lone grey value counts as a colour, while the form
    // with a leading bool makes a float texture. An unbounded float has FLT_MAX as its maximum,
    // but its slider still ends at 1.
    const struct
    {
        TexturePinDefault value;
        bool createNode;
        NodeType expectedNode;
        float maximum;
    } cases[] = {
        {TexturePinDefault(0.5f), true, NT_TEX_RGB, 1.0f},
        {TexturePinDefault(false, 0.5f), true, NT_TEX_FLOAT, FLT_MAX},
        {TexturePinDefault(true, 0.5f), true, NT_TEX_FLOAT, 1.0f},
        {TexturePinDefault(0.5f), false, NodeType(0), 1.0f},
        {TexturePinDefault(0.1f, 0.2f, 0.3f), true, NT_TEX_RGB, 1.0f},
    };
    for (const auto& c : cases)
    {
        const NodePinInfo pin = NodePinInfo::makeTexturePin(P_DIFFUSE, "Diffuse", "", c.createNode, c.value);
        EXPECT_EQ(pin.defaultNodeType, c.expectedNode);
        ASSERT_EQ(pin.textureInfo, &pin.textureDefault);
        EXPECT_EQ(pin.textureInfo->maximum, c.maximum);
        EXPECT_EQ(pin.textureInfo->sliderMaximum, 1.0f);
    }
}

TEST(NodePinInfo, StringSettingsFromFlagsAndMerged)
{
    StringPinSettings text, multi, file, newFile;
    FilePinInfo::set(text, "hello", 0);
    FilePinInfo::set(multi, "hello", FilePinInfo::MULTI_LINE);
    // The file flag wins over the multi-line flag when both are given, and a null text is
    // accepted.
    FilePinInfo::set(file, nullptr, FilePinInfo::IS_FILE | FilePinInfo::MULTI_LINE);
    FilePinInfo::setFilePattern(newFile, "out.png", FilePinInfo::NEW_FILE, "*.png");
    EXPECT_TRUE(multi.multiLine);
    EXPECT_FALSE(file.multiLine);
    EXPECT_TRUE(file.isFile);
    EXPECT_FALSE(file.newFile);
    EXPECT_STREQ(newFile.filePattern, "*.png");
    EXPECT_TRUE(newFile.newFile);

    StringPinSettings merged;
    // An empty list turns multiLine on although the default settings have it off.
    merged.merge({});
    EXPECT_STREQ(merged.defaultText, "");
    EXPECT_STREQ(merged.filePattern, "*");
    EXPECT_TRUE(merged.multiLine);
    EXPECT_FALSE(merged.isFile);

    // Equal texts survive the merge, but multiLine needs every setting to have it, and text does
    // not.
    merged.merge({&text, &multi});
    EXPECT_STREQ(merged.defaultText, "hello");
    EXPECT_FALSE(merged.multiLine);

    // The same object is merged into again, so nothing of the earlier "hello" may remain. One file
    // setting among the three is enough for isFile, and one newFile for newFile.
    merged.merge({&file, &newFile, &text});
    EXPECT_STREQ(merged.defaultText, "") << "the non-empty texts differ";
    EXPECT_STREQ(merged.filePattern, "*") << "the patterns differ";
    EXPECT_TRUE(merged.isFile);
    EXPECT_TRUE(merged.newFile);
    EXPECT_FALSE(merged.multiLine);
    merged.merge({&newFile, &newFile});
    EXPECT_STREQ(merged.filePattern, "*.png");
    EXPECT_STREQ(merged.defaultText, "out.png");
}

TEST(NodePinInfo, TransformDefaults)
{
    const ValueRangeDefaults uv(2);
    EXPECT_EQ(uv.scaleMin, 0.001);
    EXPECT_EQ(uv.rotationMax, 360.0);
    EXPECT_EQ(uv.translationMin, -1000.0);
    ValueRangeDefaults combined(2);
    combined.resetFromPins({&uv, &uv});
    EXPECT_EQ(combined.dimCount, 2);
    const ValueRangeDefaults spatial(3);
    // Mixed dimensions give the larger one: 2 and 3 become 3.
    combined.resetFromPins({&uv, &spatial});
    EXPECT_EQ(combined.dimCount, 3);
    // Going back to two dimensions first proves that the 3 below comes from the empty list and not
    // from the previous merge.
    combined = ValueRangeDefaults(2);
    combined.resetFromPins({});
    EXPECT_EQ(combined.dimCount, 3);
}

TEST(NodePinInfoSet, LayoutsPerVersion)
{
    // Diffuse exists in every version, Rotation from 2000000 on, and Scale up to but not including
    // 2100000. The current layout is therefore Diffuse and Rotation, and that of 1900000 is
    // Diffuse and Scale.
    const NodePinInfo pins[] = {
        NodePinInfo(P_DIFFUSE, PT_TEXTURE, "Diffuse", "", NodeType(0)),
        NodePinInfo(P_ROTATION, PT_FLOAT, "Rotation", "", NodeType(0), 2000000),
        NodePinInfo(P_SCALE, PT_FLOAT, "Scale", "", NodeType(0), 0, 2100000),
    };
    const NodePinInfoSet set(pins, 3);
    const PinLayout* current = set.layoutForVersion(currentEngineVersion);
    // The same pointer shows that the second request was answered from the cache.
    EXPECT_EQ(current, set.layoutForVersion(currentEngineVersion));
    EXPECT_FALSE(current->differsFromCurrent());
    EXPECT_EQ(current->count(), 2u);
    EXPECT_EQ(current->findIndex(P_ROTATION), 1u);
    EXPECT_EQ(current->findIndex(P_SCALE), PinLayout::notFound);
    EXPECT_EQ(current->findIndexByName("rotation"), 1u);

    const PinLayout* old = set.layoutForVersion(1900000);
    EXPECT_TRUE(old->differsFromCurrent());
    EXPECT_EQ(old->count(), 2u);
    // Scale is third in the array but second in this layout, since Rotation is skipped. The layout
    // points into the caller's array, which must outlive the set.
    EXPECT_EQ(old->info(1), &pins[2]);

    // The count of 3 is ignored because the array is null. Without pins, version 5 has the same
    // empty layout as the current one, so it does not differ.
    const NodePinInfoSet empty(nullptr, 3);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.layoutForVersion(5)->count(), 0u);
    EXPECT_FALSE(empty.layoutForVersion(5)->differsFromCurrent());

    NodesTestLog log;
    const NodePinInfo& fallback = NodePinInfoSet::reportInvalidIndex(3);
    EXPECT_EQ(fallback.id, P_UNKNOWN);
    EXPECT_EQ(fallback.type, PT_UNKNOWN);
    EXPECT_STREQ(fallback.name, "unknown");
    EXPECT_TRUE(NodesTestLog::contains("3"));
}
} // namespace
