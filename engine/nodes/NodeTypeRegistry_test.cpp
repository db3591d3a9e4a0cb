#include "nodes/NodeTypeRegistry.h"

#include <memory>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "nodes/NodesTestSupport.h"

namespace nodeTypeRegistryTest
{
Node* makeNoNode(const NodeInfo&, NodeItemOwner*, const std::string&, bool, bool, Zizuza::Vec2<float>)
{
    return nullptr;
}
NodeGraph* makeNoGraph(const NodeGraphInfo&, NodeItemOwner*, const std::string&, bool, Zizuza::Vec2<float>)
{
    return nullptr;
}
NodeItem* makeNoItem(NodeItem*, NodeItemOwner*, bool, const std::string&, bool, Zizuza::Vec2<float>)
{
    return nullptr;
}

const AttributeInfo registryTestAttributes[] = {
    AttributeInfo::makeFloat2(A_SCALE, "Scale of the thing", Zizuza::Vec2<float>{1.5f, -2.0f}),
    AttributeInfo::makeBool(A_VALUE, "A switch", true, 2000000, 2210000),
    AttributeInfo(A_VERTICES, AT_FLOAT3, true, "Points"),
    AttributeInfo::makeString(A_TEXT, "Words", "hello"),
};

const NodePinInfo& registryTestPin()
{
    static const NodePinInfo pin(P_DIFFUSE, PT_TEXTURE, "Diffuse", "Diffuse colour", NodeType(0), 0, 2300000);
    return pin;
}

// Infos are built without factory, so they stay out of the library's registry, and get one
// before they are registered with the test's own.
class NodeTypeRegistryTest : public testing::Test
{
protected:
    std::unique_ptr<NodeTypeRegistry> registry = NodeTypeRegistryTestAccess::makeEmpty();
    std::vector<std::unique_ptr<NodeInfo>> nodeInfos;
    std::vector<std::unique_ptr<NodeGraphInfo>> graphInfos;
    NodesTestLog log;

    const NodeInfo& addNode(NodeType type, NodePinType outType, const char* path, uint32_t flags = 0,
                            const AttributeInfo* attributes = nullptr, uint32_t attributeCount = 0,
                            const NodePinInfo* pins = nullptr, uint32_t pinCount = 0)
    {
        nodeInfos.push_back(std::make_unique<NodeInfo>(type, outType, path, "name", 7, flags, nullptr, pins, pinCount,
                                                       attributes, attributeCount));
        nodeInfos.back()->factory = &makeNoNode;
        registry->registerNodeInfo(*nodeInfos.back());
        return *nodeInfos.back();
    }

    const NodeGraphInfo& addGraph(NodeGraphType type, NodePinType outType, const char* path, uint32_t flags = 0)
    {
        graphInfos.push_back(
            std::make_unique<NodeGraphInfo>(type, outType, path, "graph", 9, flags, nullptr, nullptr, 0));
        graphInfos.back()->factory = &makeNoGraph;
        registry->registerGraphInfo(*graphInfos.back());
        return *graphInfos.back();
    }

    void addGeometryTypes()
    {
        addNode(NT_GEO_MESH, PT_GEOMETRY, "|Geometry|Mesh");
        addNode(NT_GEO_SCATTER, PT_GEOMETRY, "|Geometry|Scatter");
        addNode(NT_GEO_PLACEMENT, PT_GEOMETRY, "|Geometry|Placement");
        addNode(NT_MAT_MAP, PT_GEOMETRY, "|Geometry|Material map");
        addNode(NT_OBJECTLAYER_MAP, PT_GEOMETRY, "|Geometry|Object layer map");
        addNode(NT_GEO_GROUP, PT_GEOMETRY, "Group");
        addNode(NT_IN_GEOMETRY, PT_GEOMETRY, "|Input|Geometry in", NodeInfo::INPUT_LINKER);
        addGraph(GT_GEOMETRYARCHIVE, PT_GEOMETRY, "|Geometry|Scene");
        registry->registerItemCreator("|Geometry|Group", PT_GEOMETRY, 33, &makeNoItem);
    }
};

TEST_F(NodeTypeRegistryTest, CategoryTreeAndCompatibilityInNameOrder)
{
    addGeometryTypes();
    const NodeInfo& marble = addNode(NT_TEX_MARBLE, PT_TEXTURE, "|Textures|Generators|Marble");
    addNode(NT_RENDERTARGET, PT_RENDERTARGET, "|Render target");
    EXPECT_EQ(NodesTestLog::count(), 0u);

    const ItemCategory& root = registry->rootCategory();
    const auto& generators = root.subCategories.at("Textures").subCategories.at("Generators");
    const uint32_t marbleIndex = generators.items.at("Marble").creatorIndex;
    EXPECT_EQ(registry->creators()[marbleIndex].nodeInfo, &marble);
    EXPECT_EQ(registry->nodeCategoryPath(NT_TEX_MARBLE), "Marble");
    EXPECT_EQ(root.items.count("Render target"), 1u);
    EXPECT_EQ(root.subCategories.at("Input").items.count("Geometry in"), 1u);
    EXPECT_EQ(root.subCategories.at("Geometry").items.at("Group").iconId, 33) << "the callback's entry";

    std::vector<NodeType> nodeTypes;
    std::vector<NodeGraphType> graphTypes;
    registry->compatibleTypes(PT_GEOMETRY, graphTypes, nodeTypes);
    EXPECT_EQ(nodeTypes, (std::vector<NodeType>{NT_MAT_MAP, NT_GEO_MESH, NT_OBJECTLAYER_MAP, NT_GEO_PLACEMENT,
                                                 NT_GEO_SCATTER}));
    EXPECT_EQ(graphTypes, (std::vector<NodeGraphType>{GT_GEOMETRYARCHIVE}));
    std::vector<std::string> listed;
    for (const auto& entry : registry->creatorsForPinType(PT_GEOMETRY))
        listed.push_back(entry.first);
    EXPECT_EQ(listed, (std::vector<std::string>{"Group", "Material map", "Mesh", "Object layer map", "Placement",
                                                "Scatter", "Scene"}));
    EXPECT_TRUE(registry->creatorsForPinType(PT_UNKNOWN).empty());
    EXPECT_TRUE(registry->creatorsForPinType(PT_CAMERA).empty());

    // A path without "|" gives a creator that no menu and no pin list shows.
    EXPECT_EQ(registry->nodeCategoryPath(NT_GEO_GROUP), "Group");
    EXPECT_EQ(registry->graphCategoryPath(GT_GEOMETRYARCHIVE), "Scene");
}

TEST_F(NodeTypeRegistryTest, RefusedRegistrationsLeaveTheRegistryConsistent)
{
    const struct
    {
        NodeType type;
        const char* path;
        const char* line;
    } badPaths[] = {
        {NT_TEX_MARBLE, "Textures|Marble", "The category path must start with a '|'"},
        {NT_TEX_CHECKS, "|Textures||Checks", "Sub-categories must not be an empty string!"},
        {NT_TEX_NOISE, "", "Can't register items with an empty category!"},
    };
    for (const auto& c : badPaths)
    {
        NodesTestLog::clear();
        addNode(c.type, PT_TEXTURE, c.path);
        EXPECT_TRUE(NodesTestLog::contains(c.line)) << c.path;
        EXPECT_NE(registry->nodeInfo(c.type), nullptr) << "still registered by type";
        EXPECT_EQ(registry->nodeCategoryPath(c.type), "") << "but without creator";
    }
    EXPECT_TRUE(registry->creators().empty());

    NodesTestLog::clear();
    const NodeInfo& first = addNode(NT_ANNOTATION, PT_UNKNOWN, "|Other|Note");
    addNode(NT_TEX_DIRT, PT_UNKNOWN, "|Other|Note");
    EXPECT_TRUE(NodesTestLog::contains("Duplicate category path found"));
    EXPECT_EQ(registry->creators().size(), 2u) << "the second is reachable by index";
    EXPECT_EQ(registry->rootCategory().subCategories.at("Other").items.at("Note").creatorIndex, 0u);

    addNode(NT_ANNOTATION, PT_UNKNOWN, "|Other|Another note");
    EXPECT_TRUE(NodesTestLog::contains("Tried to register multiple node infos under the same type 68"));
    EXPECT_EQ(registry->nodeInfo(NT_ANNOTATION), &first);

    const NodeInfo withoutFactory(NT_TEX_SIDE, PT_TEXTURE, "|Textures|Side", "side", 0, 0, nullptr, nullptr, 0,
                                  nullptr, 0);
    registry->registerNodeInfo(withoutFactory);
    EXPECT_TRUE(NodesTestLog::contains("Tried to register NULL as node creator"));
    EXPECT_EQ(registry->nodeInfo(NT_TEX_SIDE), nullptr);

    registry->registerItemCreator("|Geometry|Group", PT_GEOMETRY, 1, nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Tried to register NULL as item creator"));
    registry->registerItemCreator("", PT_GEOMETRY, 1, &makeNoItem);
    EXPECT_TRUE(NodesTestLog::contains("Tried to register item creator without category"));

    addNode(NT_LOCAL_APP_PREFS, PT_UNKNOWN, "", NodeInfo::INTERNAL);
    EXPECT_NE(registry->nodeInfo(NT_LOCAL_APP_PREFS), nullptr);
    EXPECT_FALSE(registry->isCreatableNode(NT_LOCAL_APP_PREFS));
    EXPECT_TRUE(registry->isCreatableNode(NT_ANNOTATION));
    std::vector<NodeType> creatable;
    registry->nodeTypes(creatable);
    EXPECT_EQ(std::count(creatable.begin(), creatable.end(), NT_LOCAL_APP_PREFS), 0);
    EXPECT_EQ(std::count(creatable.begin(), creatable.end(), NT_ANNOTATION), 1);
}

TEST_F(NodeTypeRegistryTest, InfosTakeFlagsAndColours)
{
    const NodeInfo& linker = addNode(NT_OUT_FLOAT, PT_FLOAT, "|Output|Float out",
                                     NodeInfo::OUTPUT_LINKER | NodeInfo::EVALUATES_PINS);
    EXPECT_TRUE(linker.isLinker);
    EXPECT_TRUE(linker.isOutputLinker);
    EXPECT_TRUE(linker.evaluatesPins);
    EXPECT_FALSE(linker.initWithPinDefaults);
    EXPECT_EQ(linker.colour, pinTypeColour(PT_FLOAT).toJuceColour().getARGB());
    EXPECT_TRUE(registry->creatorsForPinType(PT_FLOAT).empty()) << "linkers feed no pin";

    const NodeGraphInfo& graph = addGraph(GT_STANDARD, PT_UNKNOWN, "|Node graph", NodeGraphInfo::NOT_INSPECTABLE);
    EXPECT_FALSE(graph.isInspectable);
    EXPECT_EQ(graph.colour >> 24, 0xFFu);
    EXPECT_EQ((graph.colour >> 16) & 0xFF, 139u);
    EXPECT_EQ(graph.colour & 0xFF, uint32_t(139 * 0.25 + 0.5)) << "red 139 at saturation 0.75";
    EXPECT_EQ(registry->graphInfo(GT_STANDARD), &graph);
    EXPECT_TRUE(registry->isCreatableGraph(GT_STANDARD));
}

TEST_F(NodeTypeRegistryTest, DumpListsEveryInfoByName)
{
    addNode(NT_TEX_MARBLE, PT_TEXTURE, "|Textures|Generators|Marble", 0, registryTestAttributes, 4,
            &registryTestPin(), 1);
    addNode(NT_BOOL, PT_BOOL, "|Value|Bool", NodeInfo::INIT_WITH_PIN_DEFAULTS);
    addNode(NT_IN_FLOAT, PT_FLOAT, "|Input|Float in", NodeInfo::INPUT_LINKER);
    addGraph(GT_STANDARD, PT_UNKNOWN, "|Node graph");
    std::string dump = "stale";
    registry->dumpToString(dump);

    const char* expectedStart =
        "\n\n NODE GRAPHS\n=============\n\nGT_STANDARD (1)\n\n  Output type:  PT_UNKNOWN (0)\n"
        "  Category:     \"|Node graph\"\n  Default name: \"graph\"\n  Inspectable:  yes\n"
        "\n\n NODES\n=======\n\nNT_BOOL (11)\n\n  Output type:        PT_BOOL (1)\n"
        "  Category:           \"|Value|Bool\"\n  Default name:       \"name\"\n  Init with pin def.: yes\n"
        "\nNT_TEX_MARBLE (47)\n\n  Output type:        PT_TEXTURE (5)\n";
    EXPECT_EQ(dump.rfind(expectedStart, 0), 0u) << dump;
    const char* expectedAttributes =
        "\n  Attributes:\n\n    A_SCALE (\"scale\")\n      Type:          AT_FLOAT2 (7)\n"
        "      Description:   Scale of the thing\n      Default value: 1.500000, -2.000000\n"
        "\n    A_VALUE (\"value\")\n      Type:          AT_BOOL (1)\n      Description:   A switch\n"
        "      Default value: true\n      Version:     2000000 .. 2209999\n"
        "\n    A_VERTICES (\"vertices\")\n      Type:          AT_FLOAT3[] (8)\n      Description:   Points\n"
        "\n    A_TEXT (\"text\")\n      Type:          AT_STRING (10)\n      Description:   Words\n"
        "      Default value: \"hello\"\n"
        "\n  Pins:\n\n    P_DIFFUSE (\"diffuse\")\n      Type:        PT_TEXTURE (5)\n"
        "      Description: Diffuse colour\n      Label:       \"Diffuse\"\n      Version:     0 .. 2299999\n";
    EXPECT_NE(dump.find(expectedAttributes), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n\n LINKER NODES\n==============\n\nNT_IN_FLOAT (20002)\n"), std::string::npos);
    EXPECT_NE(dump.find("  Linker:             input\n"), std::string::npos);
    EXPECT_EQ(dump.find("NT_BOOL (11)\n\n  Output type:        PT_BOOL (1)\n  Category:           \"|Value|Bool\"\n"
                        "  Default name:       \"name\"\n  Init with pin def.: yes\n\n  Pins:"),
              std::string::npos)
        << "a node without pins has no pin block";

    NodesTestLog::clear();
    registry->dumpToLog();
    EXPECT_TRUE(NodesTestLog::contains("NT_TEX_MARBLE (47)"));
}
} // namespace nodeTypeRegistryTest
