// The default nodes of the procedural textures, emission, media, phase function, displacement
// and projection types: what an empty pin of a new node holds once its pins are configured.

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "nodetypes/StoredSceneTestSupport.h"
#include "nodetypes/NodeTypeIndex.h"

namespace catalogueDefaultsTest
{

// NaN can mark a missing value because no real default is NaN. It has to be tested with
// std::isnan, as NaN compares unequal even to itself.
constexpr float noValue = NAN; // the default node holds no A_VALUE to compare

// One expected pin: its id, the type of the node it owns by default and that node's value. A
// single float covers bool, int, enum, float and colour values alike, since the tests read each of
// them through getFloat.
struct PinDefault
{
    PinId pin;
    NodeType node; // NT_UNKNOWN: the pin stays empty
    float value;
};

// The expected pins of one node type. The list has to be complete and in order, because the tests
// compare its size with the static pin count and its rows with the pins by index.
struct TypeDefaults
{
    NodeType type;
    std::vector<PinDefault> pins; // every static pin of the current version, in pin order
};

// This table serves two tests: new nodes are compared with it directly, and nodes converted from
// older versions must end up with the same pins. A changed default or an added pin therefore needs
// a change here only once.
const TypeDefaults typeDefaults[] = {
    {NT_TEX_NOISE,
     {{P_NOISE_TYPE, NT_ENUM, 0}, {P_OCTAVES, NT_INT, 5}, {P_OMEGA, NT_FLOAT, 0.5f},
      {P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_PROJECTION, NT_PROJ_LINEAR, noValue}, {P_INVERT, NT_BOOL, 0},
      {P_GAMMA, NT_FLOAT, 1}, {P_CONTRAST, NT_FLOAT, 0.001f}}},
    {NT_TEX_MARBLE,
     {{P_POWER, NT_TEX_FLOAT, 0.9f}, {P_OFFSET, NT_TEX_FLOAT, 0}, {P_OCTAVES, NT_INT, 5}, {P_OMEGA, NT_TEX_FLOAT, 0.5f},
      {P_VARIANCE, NT_TEX_FLOAT, 0.5f}, {P_TRANSFORM, NT_TRANSFORM_VALUE, noValue},
      {P_PROJECTION, NT_PROJ_LINEAR, noValue}}},
    {NT_TEX_RGFRACTAL,
     {{P_POWER, NT_TEX_FLOAT, 0.9f}, {P_OFFSET, NT_TEX_FLOAT, 1}, {P_OCTAVES, NT_INT, 5},
      {P_LACUNARITY, NT_TEX_FLOAT, 0.5f}, {P_TRANSFORM, NT_TRANSFORM_VALUE, noValue},
      {P_PROJECTION, NT_PROJ_LINEAR, noValue}}},
    {NT_TEX_TURBULENCE,
     {{P_POWER, NT_TEX_FLOAT, 0.9f}, {P_OFFSET, NT_TEX_FLOAT, 0}, {P_OCTAVES, NT_INT, 5}, {P_OMEGA, NT_TEX_FLOAT, 0.5f},
      {P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_PROJECTION, NT_PROJ_LINEAR, noValue},
      {P_TURBULENCE, NT_BOOL, 1}, {P_INVERT, NT_BOOL, 0}, {P_GAMMA, NT_FLOAT, 1}}},
    {NT_TEX_CHECKS, {{P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_PROJECTION, NT_PROJ_LINEAR, noValue}}},
    {NT_TEX_SINEWAVE,
     {{P_OFFSET, NT_TEX_FLOAT, 0}, {P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_PROJECTION, NT_PROJ_LINEAR, noValue}}},
    {NT_TEX_SAWWAVE,
     {{P_OFFSET, NT_TEX_FLOAT, 0}, {P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_PROJECTION, NT_PROJ_LINEAR, noValue}}},
    {NT_TEX_TRIANGLEWAVE,
     {{P_OFFSET, NT_TEX_FLOAT, 0}, {P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_PROJECTION, NT_PROJ_LINEAR, noValue}}},
    {NT_TEX_DIRT,
     {{P_STRENGTH, NT_FLOAT, 1}, {P_DETAILS, NT_FLOAT, 1}, {P_RADIUS, NT_FLOAT, 1}, {P_TOLERANCE, NT_FLOAT, 0},
      {P_INVERT_NORMAL, NT_BOOL, 0}}},
    {NT_TEX_SIDE, {{P_INVERT, NT_BOOL, 0}}},
    {NT_TEX_FALLOFF, {{P_NORMAL, NT_FLOAT, 0}, {P_GRAZING, NT_FLOAT, 1}, {P_FALLOFF, NT_FLOAT, 6}}},
    {NT_TEX_RANDOMCOLOR, {{P_RANDOM_SEED, NT_INT, 0}}},
    {NT_TEX_GRADIENT,
     {{P_INPUT, NT_UNKNOWN, noValue}, {P_SMOOTH, NT_BOOL, 1}, {P_MIN, NT_TEX_RGB, 0}, {P_MAX, NT_TEX_RGB, 1}}},
    {NT_EMIS_BLACKBODY,
     {{P_TEX_OR_EFF, NT_TEX_FLOAT, 0.025f}, {P_POWER, NT_FLOAT, 100}, {P_SURFACE_BRIGHTNESS, NT_BOOL, 0},
      {P_TEMPERATURE, NT_FLOAT, 6500}, {P_NORMALIZE, NT_BOOL, 1}, {P_DISTRIBUTION, NT_TEX_FLOAT, 1},
      {P_SAMPLING_RATE, NT_FLOAT, 1}, {P_ILLUMINATION, NT_BOOL, 1}, {P_LIGHT_PASS_ID, NT_INT, 1}}},
    {NT_EMIS_TEXTURE,
     {{P_TEX_OR_EFF, NT_TEX_RGB, 0.025f}, {P_POWER, NT_FLOAT, 100}, {P_SURFACE_BRIGHTNESS, NT_BOOL, 0},
      {P_DISTRIBUTION, NT_TEX_FLOAT, 1}, {P_SAMPLING_RATE, NT_FLOAT, 1}, {P_ILLUMINATION, NT_BOOL, 1},
      {P_LIGHT_PASS_ID, NT_INT, 1}}},
    {NT_MED_ABSORPTION, {{P_ABSORPTION, NT_TEX_RGB, 0}, {P_SCALE, NT_FLOAT, 100}}},
    {NT_MED_SCATTERING,
     {{P_ABSORPTION, NT_TEX_RGB, 0}, {P_SCATTERING, NT_TEX_RGB, 0}, {P_PHASE, NT_PHASE_SCHLICK, noValue},
      {P_EMISSION, NT_UNKNOWN, noValue}, {P_SCALE, NT_FLOAT, 100}}},
    {NT_PHASE_SCHLICK, {{P_SCATTERING_DIRECTION, NT_FLOAT, 0}}},
    {NT_DISPLACEMENT,
     {{P_TEXTURE, NT_UNKNOWN, noValue}, {P_LEVEL_OF_DETAIL, NT_ENUM, 10}, {P_AMOUNT, NT_FLOAT, 0.001f},
      {P_SHIFT, NT_FLOAT, 0}}},
    {NT_PROJ_BOX, {{P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_POSITION_TYPE, NT_ENUM, 3}}},
    {NT_PROJ_CYLINDRICAL, {{P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_POSITION_TYPE, NT_ENUM, 3}}},
    {NT_PROJ_LINEAR, {{P_TRANSFORM, NT_UNKNOWN, noValue}, {P_POSITION_TYPE, NT_ENUM, 3}}},
    {NT_PROJ_SPHERICAL, {{P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_POSITION_TYPE, NT_ENUM, 3}}},
    {NT_PROJ_PERSPECTIVE, {{P_TRANSFORM, NT_TRANSFORM_VALUE, noValue}, {P_POSITION_TYPE, NT_ENUM, 3}}},
    {NT_PROJ_UVW, {{P_UV_SET, NT_INT, 1}}},
};

// Gives the readable name of the node's dynamic class. Node is polymorphic, so typeid on the
// reference sees the derived class that the factory really created.
std::string className(const Node& node)
{
    int status = 0;
    // The demangler returns a buffer from malloc, so the pointer must release it with std::free
    // and not with delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(node).name(), nullptr, nullptr, &status),
                                                std::free);
    // On failure the buffer is null, and building a std::string from a null pointer is undefined,
    // so the status is checked first.
    return status == 0 ? name.get() : "";
}

using CatalogueDefaults = storedSceneTest::StoredSceneTest;

TEST_F(CatalogueDefaults, NewNodesHoldTheirPinsDefaultNodesAndValues)
{
    for (const TypeDefaults& type : typeDefaults)
    {
        const NodeTypeIndexEntry* entry = findNodeTypeIndexEntry(type.type);
        ASSERT_NE(entry, nullptr) << type.type;
        SCOPED_TRACE(entry->defaultName);
        Node* node = root->createNode(type.type, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        // Ties the type index to the factory: the class named in the entry must be the class that
        // createNode instantiates.
        EXPECT_EQ(className(*node), entry->className);
        EXPECT_EQ(node->name(), entry->defaultName);
        // This has to be an ASSERT, because the loop below uses one index for both the expected
        // rows and the node's pins and would run past the shorter of the two.
        ASSERT_EQ(node->staticPinCount(), type.pins.size());
        for (uint32_t i = 0; i < type.pins.size(); ++i)
        {
            const PinDefault& expected = type.pins[i];
            NodePin& pin = *node->pinByIndex(i);
            SCOPED_TRACE(pin.name());
            EXPECT_EQ(pin.id(), expected.pin);
            EXPECT_EQ(pin.info().defaultNodeType, expected.node);
            NodeItem* owned = pin.ownedItem();
            // An empty pin is a valid default, for example the input of the gradient texture.
            // There is no owned node to look at, so the row ends here.
            if (expected.node == NT_UNKNOWN)
            {
                EXPECT_EQ(owned, nullptr);
                continue;
            }
            ASSERT_NE(owned, nullptr);
            // The cast below is unchecked, so the item must be known to be a node before its type
            // is read.
            ASSERT_TRUE(owned->isNode());
            EXPECT_EQ(static_cast<Node*>(owned)->type(), expected.node);
            if (!std::isnan(expected.value))
            {
                EXPECT_FLOAT_EQ(owned->attributes().valueById(A_VALUE).getFloat(), expected.value);
            }
        }
    }
}

// Writes one step outside each end of the range and expects the end itself back. For the noise
// octaves, 1 to 16, writing 0 reads back as 1 and writing 17 reads back as 16.
TEST_F(CatalogueDefaults, IntegerPinsKeepTheirDeclaredRanges)
{
    struct Case
    {
        NodeType type;
        PinId pin;
        int32_t minimum;
        int32_t maximum;
    };
    const Case cases[] = {
        {NT_TEX_NOISE, P_OCTAVES, 1, 16},         {NT_TEX_TURBULENCE, P_OCTAVES, 1, 16},
        {NT_TEX_MARBLE, P_OCTAVES, 0, 16},        {NT_TEX_RGFRACTAL, P_OCTAVES, 0, 16},
        {NT_TEX_RANDOMCOLOR, P_RANDOM_SEED, 0, 65535}, {NT_EMIS_BLACKBODY, P_LIGHT_PASS_ID, 1, 8},
        {NT_PROJ_UVW, P_UV_SET, 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.pin);
        Node* node = root->createNode(c.type, 0, "", false, true, {0, 0});
        NodePin& pin = node->pin(c.pin);
        pin.writeInt(c.minimum - 1, 0);
        EXPECT_EQ(pin.readInt(), c.minimum);
        pin.writeInt(c.maximum + 1, 0);
        EXPECT_EQ(pin.readInt(), c.maximum);
    }
}

// Creates nodes as an older version had them, checks that the later pins are missing, converts the
// scene and then expects the full current pin set with its defaults.
TEST_F(CatalogueDefaults, PinsOfLaterVersionsAppearWithTheirDefaultsOnConversion)
{
    struct Case
    {
        NodeType type;
        uint32_t version;
        // Pins that the type did not yet have at that version.
        std::vector<PinId> absent;
    };
    const Case cases[] = {
        {NT_TEX_TURBULENCE, 2100002, {P_TURBULENCE, P_INVERT, P_GAMMA}},
        {NT_TEX_DIRT, 1990000, {P_TOLERANCE}},
        {NT_TEX_SIDE, 2140000, {P_INVERT}},
        {NT_EMIS_BLACKBODY, 2140000, {P_SURFACE_BRIGHTNESS, P_ILLUMINATION, P_LIGHT_PASS_ID}},
        {NT_EMIS_TEXTURE, 2200000, {P_LIGHT_PASS_ID}},
        {NT_TEX_MARBLE, 1200000, {P_PROJECTION}},
        {NT_TEX_RGFRACTAL, 1200000, {P_PROJECTION}},
        {NT_TEX_TURBULENCE, 1200000, {P_PROJECTION, P_TURBULENCE, P_INVERT, P_GAMMA}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " stored at " << c.version);
        // The version must be set before the node is created, since it decides which pins the node
        // starts with.
        storeAt(c.version);
        Node* node = create(c.type);
        for (PinId id : c.absent)
            EXPECT_EQ(node->findPin(id), nullptr) << id;
        convert();
        // Stays null when the type has no row in typeDefaults, which the assertion after the
        // search reports.
        const TypeDefaults* expected = nullptr;
        for (const TypeDefaults& type : typeDefaults)
            if (type.type == c.type)
                expected = &type;
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(node->staticPinCount(), expected->pins.size());
        // Unlike the test of new nodes, this loop expects an owned node in every pin. That holds
        // for the types in the cases above; a type with an empty default pin, such as the gradient
        // texture, would need the NT_UNKNOWN branch here too.
        for (const PinDefault& pin : expected->pins)
        {
            NodeItem* owned = node->pin(pin.pin).ownedItem();
            ASSERT_NE(owned, nullptr) << pin.pin;
            EXPECT_EQ(static_cast<Node*>(owned)->type(), pin.node);
            if (!std::isnan(pin.value))
            {
                EXPECT_FLOAT_EQ(owned->attributes().valueById(A_VALUE).getFloat(), pin.value) << pin.pin;
            }
        }
    }
}

// Pins down the exact version at which the old pins end: at 1209999 a new node still has its
// deprecated pin and no projection pin, and at 1210000 the deprecated pin is gone.
TEST_F(CatalogueDefaults, DeprecatedPinsExistOnlyBeforeProjections)
{
    const std::pair<NodeType, PinId> deprecated[] = {
        {NT_TEX_SINEWAVE, P_CIRCULAR},       {NT_TEX_SAWWAVE, P_CIRCULAR},     {NT_TEX_TRIANGLEWAVE, P_CIRCULAR},
        {NT_EMIS_BLACKBODY, P_ORIENTATION}, {NT_EMIS_TEXTURE, P_ORIENTATION},
    };
    for (const auto& [type, pin] : deprecated)
    {
        SCOPED_TRACE(type);
        storeAt(1209999);
        EXPECT_NE(create(type)->findPin(pin), nullptr);
        EXPECT_EQ(create(type)->findPin(P_PROJECTION), nullptr);
        // The change of version affects only nodes created after it, so each check creates a node
        // of its own instead of reusing an earlier one.
        storeAt(1210000);
        EXPECT_EQ(create(type)->findPin(pin), nullptr);
    }
}

} // namespace catalogueDefaultsTest
