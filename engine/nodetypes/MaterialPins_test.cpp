#include "nodetypes/MaterialPins.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "nodetypes/PinDefaultsTestSupport.h"

namespace materialPinsTest
{
using pinDefaultsTest::expectPinDefaults;

constexpr NodeType none = NT_UNKNOWN;

using PinDefaults = std::vector<pinDefaultsTest::PinDefault>;

// The type's own pins before and after the run every surface material has.
PinDefaults surfaceDefaults(PinDefaults before, const PinDefaults& after)
{
    const PinDefaults shared = {
        {P_BUMP, none, {}},
        {P_NORMAL, none, {}},
        {P_DISPLACEMENT, none, {}},
        {P_OPACITY, NT_TEX_FLOAT, {1, 0, 0}},
        {P_SMOOTH, NT_BOOL, {1, 0, 0}},
        {P_EDGES_ROUNDING, NT_FLOAT, {0, 0, 0}},
    };
    before.insert(before.end(), shared.begin(), shared.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

PinDefaults diffuseDefaults()
{
    return surfaceDefaults({{P_DIFFUSE, NT_TEX_RGB, {0.7f, 0.7f, 0.7f}}, {P_ROUGHNESS, NT_TEX_FLOAT, {0, 0, 0}}},
                           {{P_TRANSMISSION, none, {}},
                            {P_MEDIUM, none, {}},
                            {P_EMISSION, none, {}},
                            {P_MATTE, NT_BOOL, {0, 0, 0}}});
}

} // namespace materialPinsTest

using MaterialNodesLive = liveGraphTest::LiveGraphTest;

TEST_F(MaterialNodesLive, NewMaterialsHoldTheDefaultNodesOfTheirPins)
{
    using namespace materialPinsTest;
    auto create = [&](NodeType type) {
        Node* node = root->createNode(type, 0, "", false, true, {0, 0});
        EXPECT_NE(node, nullptr) << type;
        return node;
    };
    expectPinDefaults(*create(NT_MAT_DIFFUSE), diffuseDefaults());
    expectPinDefaults(*create(NT_MAT_GLOSSY), surfaceDefaults({{P_DIFFUSE, NT_TEX_RGB, {0.7f, 0.7f, 0.7f}},
                                                               {P_SPECULAR, NT_TEX_FLOAT, {1, 0, 0}},
                                                               {P_ROUGHNESS, NT_TEX_FLOAT, {0.0632f, 0, 0}},
                                                               {P_INDEX, NT_FLOAT, {1.3f, 0, 0}}},
                                                              {{P_FILM_WIDTH, NT_TEX_FLOAT, {0, 0, 0}},
                                                               {P_FILM_INDEX, NT_FLOAT, {1.45f, 0, 0}}}));
    expectPinDefaults(*create(NT_MAT_SPECULAR), surfaceDefaults({{P_REFLECTION, NT_TEX_RGB, {1, 1, 1}},
                                                                 {P_TRANSMISSION, NT_TEX_RGB, {1, 1, 1}},
                                                                 {P_ROUGHNESS, NT_TEX_FLOAT, {0, 0, 0}},
                                                                 {P_INDEX, NT_FLOAT, {1.45f, 0, 0}},
                                                                 {P_DISPERSION_COEFFICIENT_B, NT_FLOAT, {0, 0, 0}}},
                                                                {{P_MEDIUM, NT_MED_ABSORPTION, {}},
                                                                 {P_FAKE_SHADOWS, NT_BOOL, {0, 0, 0}},
                                                                 {P_REFRACTION_ALPHA, NT_BOOL, {0, 0, 0}},
                                                                 {P_FILM_WIDTH, NT_TEX_FLOAT, {0, 0, 0}},
                                                                 {P_FILM_INDEX, NT_FLOAT, {1.45f, 0, 0}}}));
    Node* mix = create(NT_MAT_MIX);
    expectPinDefaults(*mix, {{P_AMOUNT, NT_TEX_FLOAT, {0.5f, 0, 0}},
                             {P_MATERIAL1, NT_MAT_DIFFUSE, {}},
                             {P_MATERIAL2, NT_MAT_DIFFUSE, {}},
                             {P_DISPLACEMENT, none, {}}});
    // The mixed materials are configured in turn.
    auto* mixed = static_cast<Node*>(mix->pin(P_MATERIAL2).ownedItem());
    ASSERT_NE(mixed, nullptr);
    expectPinDefaults(*mixed, diffuseDefaults());
    expectPinDefaults(*create(NT_MAT_PORTAL), {{P_ENABLED, NT_BOOL, {1, 0, 0}}});
}

TEST_F(MaterialNodesLive, OlderItemsLackThePinsAddedSince)
{
    struct Case
    {
        NodeType type;
        uint32_t version;
        PinId pin;
        bool present;
    };
    const Case cases[] = {
        {NT_MAT_DIFFUSE, 1990000, P_DISPLACEMENT, false},  {NT_MAT_DIFFUSE, 1990000, P_EDGES_ROUNDING, false},
        {NT_MAT_DIFFUSE, 2000000, P_DISPLACEMENT, true},   {NT_MAT_DIFFUSE, 2130000, P_ROUGHNESS, false},
        {NT_MAT_DIFFUSE, 2140000, P_ROUGHNESS, true},      {NT_MAT_GLOSSY, 1990000, P_EDGES_ROUNDING, false},
        {NT_MAT_GLOSSY, 1990000, P_ROUGHNESS, true},       {NT_MAT_SPECULAR, 2190000, P_REFRACTION_ALPHA, false},
        {NT_MAT_SPECULAR, 2200000, P_REFRACTION_ALPHA, true}, {NT_MAT_MIX, 1990000, P_DISPLACEMENT, false},
    };
    for (const Case& c : cases)
    {
        RootNodeGraph scene;
        scene.init(c.version, false);
        Node* node = scene.createNode(c.type, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->findPin(c.pin) != nullptr, c.present) << c.type << " " << c.version << " " << c.pin;
    }
}
