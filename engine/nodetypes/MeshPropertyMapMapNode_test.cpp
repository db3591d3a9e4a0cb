/*
 * Checks which pins a map takes from the mesh below it and when they change or stay. The helpers
 * build a mesh from name lists and put an already evaluated map on top, so each test starts with
 * pins in place and then alters the names, the input or the chain.
 */
#include "nodetypes/MeshPropertyMapMapNode.h"

#include "nodetypes/GeometryTestSupport.h"

namespace meshPropertyMapTest
{
using namespace geometryTest;

class PropertyMaps : public liveGraphTest::LiveGraphTest
{
protected:
    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerGeometryProbe();
    }

    Node* mesh(const std::vector<std::string>& materials, const std::vector<std::string>& objects = {})
    {
        Node* node = root->createNode(NT_GEO_MESH, 0, "", false, true, {0, 0});
        setNames(*node, A_MATERIAL_NAMES, materials);
        setNames(*node, A_OBJECT_NAMES, objects);
        node->evaluate(false);
        return node;
    }

    Node* mapOn(NodeType type, Node* input)
    {
        Node* map = root->createNode(type, 0, "", false, true, {0, 0});
        map->pin(P_GEOMETRY).connectTo(input, 0);
        map->evaluate(false);
        return map;
    }
};
} // namespace meshPropertyMapTest

using namespace meshPropertyMapTest;

TEST_F(PropertyMaps, PinsFollowTheMeshNamesAndKeepTheirConnections)
{
    Node* source = mesh({"wood", "steel"});
    Node* map = mapOn(NT_MAT_MAP, source);
    EXPECT_EQ(pinNames(*map), (std::vector<std::string>{"wood", "steel"}));
    Node* material = root->createNode(MATERIAL_PROBE, 0, "", false, true, {0, 0});
    map->dynamicPinList()[0]->connectTo(material, 0);

    setNames(*source, A_MATERIAL_NAMES, {"wood", "iron"});
    // The map is not evaluated by hand: evaluating the mesh has to reach it. The pin "wood"
    // survives with its material, while "steel" gives way to an unconnected "iron".
    source->evaluate(false);
    EXPECT_EQ(pinNames(*map), (std::vector<std::string>{"wood", "iron"}));
    EXPECT_EQ(map->dynamicPinList()[0]->connectedItem(), material);
    EXPECT_EQ(map->dynamicPinList()[1]->connectedItem(), nullptr);
}

// The upper map must look through the lower one to the mesh, and each takes only the name array of
// its own kind.
TEST_F(PropertyMaps, StackedMapsTakeTheMeshNames)
{
    Node* below = mapOn(NT_OBJECTLAYER_MAP, mesh({"a"}, {"x", "y"}));
    Node* above = mapOn(NT_MAT_MAP, below);
    EXPECT_EQ(pinNames(*below), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(pinNames(*above), (std::vector<std::string>{"a"}));
    EXPECT_EQ(above->dynamicPinList()[0]->type(), PT_MATERIAL);
    EXPECT_EQ(below->dynamicPinList()[0]->type(), PT_OBJECTLAYER);
}

TEST_F(PropertyMaps, OtherGeometryClearsThePinsAnEmptyInputKeepsThem)
{
    Node* map = mapOn(NT_MAT_MAP, mesh({"a", "b"}));
    map->pin(P_GEOMETRY).connectTo(nullptr, 0);
    map->evaluate(false);
    EXPECT_EQ(pinNames(*map), (std::vector<std::string>{"a", "b"}));
    // A placement is geometry but no mesh, so there are no names to follow and the pins go, unlike
    // with the empty input above.
    Node* placement = root->createNode(NT_GEO_PLACEMENT, 0, "", false, true, {0, 0});
    map->pin(P_GEOMETRY).connectTo(placement, 0);
    map->evaluate(false);
    EXPECT_TRUE(pinNames(*map).empty());
}

TEST_F(PropertyMaps, AMeshWithoutObjectNamesGivesOneUnnamedPin)
{
    Node* map = mapOn(NT_OBJECTLAYER_MAP, mesh({"a"}));
    EXPECT_EQ(pinNames(*map), (std::vector<std::string>{""}));
}

TEST_F(PropertyMaps, PinsStayWhileTheGeometryInputIsUnchanged)
{
    Node* source = mesh({"a"});
    Node* map = mapOn(NT_MAT_MAP, source);
    // The mesh is deliberately left unevaluated, so the map's geometry input does not count as
    // changed. The map then keeps "a" although the mesh already carries "b".
    setNames(*source, A_MATERIAL_NAMES, {"b"});
    map->notePinChanged();
    map->evaluate(false);
    EXPECT_EQ(pinNames(*map), (std::vector<std::string>{"a"}));
    EXPECT_EQ(map->createDynamicPin(PT_OBJECTLAYER, "x"), nullptr);
}

TEST_F(PropertyMaps, AChainOfMapsThatLoopsBackEnds)
{
    NodesTestLog log;
    Node* first = root->createNode(NT_MAT_MAP, 0, "", false, true, {0, 0});
    Node* second = root->createNode(NT_MAT_MAP, 0, "", false, true, {0, 0});
    first->pin(P_GEOMETRY).connectTo(second, 0);
    second->pin(P_GEOMETRY).connectTo(first, 0);
    // The walk enters second, comes back to first and stops there, returning first instead of
    // running forever.
    NodeItem* end = geometryBelowMaps(first->pin(P_GEOMETRY));
    EXPECT_EQ(end, first);
    EXPECT_TRUE(NodesTestLog::contains("loops back"));
}
