/*
 * These tests feed legacy scene and macro text to an RvsReader, which imports it while being
 * constructed, then check the resulting node graphs, the status and the logged warnings. Input
 * comes either from fixture files on disk or from markup built in the test, with two helpers
 * assembling pin graphs from nodes and connections. The fixture class holds the scene graph that
 * its read, find and value helpers share, so a read must come before the lookups that depend on
 * it. The name tables are checked directly, without a document.
 */
#include "project/LegacySceneImporter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectTestSupport.h"
#include "project/RvsReader.h"

namespace legacySceneImporterTest
{
// A file that cannot be opened records a failure but does not stop the test; the caller then gets
// an empty string.
std::string fixture(const std::string& name)
{
    // Binary mode keeps the bytes as stored, with no line ending translation on any platform.
    std::ifstream in(std::string(ZIZUZA_SOURCE_DIR) + "/engine/project/testdata/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LegacySceneImporterTest : public liveGraphTest::LiveGraphTest
{
protected:
    // Googletest builds a new fixture object for each test, so nothing carries over between tests,
    // but successive reads within one test go into this same graph.
    RootNodeGraph scene;

    // The reader lives only for this call, so the status and error text are copied out before it
    // goes. What stays behind is the content of the scene graph.
    int read(const std::string& text, std::string* error = nullptr)
    {
        uint32_t version = 0;
        RvsReader reader(text.data(), text.size(), FileName(), scene, version, nullptr);
        if (error != nullptr)
            *error = reader.errorText();
        return reader.status();
    }

    // Looks at the first match only: the result is null when nothing has the name, and also when
    // the first match is a graph or other item that is not a node.
    Node* find(const std::string& name)
    {
        std::vector<NodeItem*> found;
        scene.findItemsByName(name.c_str(), found, true);
        return found.empty() || !found.front()->isNode() ? nullptr : static_cast<Node*>(found.front());
    }

    // The name must belong to a node of the scene, since the result of find is dereferenced
    // without a check.
    float value(const std::string& name) { return find(name)->attributes().valueById(A_VALUE).getFloat(); }
};

TEST_F(LegacySceneImporterTest, ScenesOfEveryVersionImportWithTheRoughnessConversionOfTheOldest)
{
    struct Case
    {
        const char* file;
        // True where roughness values and the glossy index are expected to change on import.
        bool converted;
    };
    // The conversion ends between 1.0.23 and 1.0.30: the three files before that gap are
    // converted, the two after it keep their stored values.
    const Case cases[] = {{"legacy_102_scene.rvs", true},
                          {"legacy_1022_scene.rvs", true},
                          {"legacy_1023_scene.rvs", true},
                          {"legacy_1030_scene.rvs", false},
                          {"legacy_1031_scene.rvs", false}};
    // An ASSERT that fails in here leaves the whole test, so later files are not tried; an EXPECT
    // lets the loop go on.
    for (const Case& test : cases)
    {
        ASSERT_EQ(read(fixture(test.file)), RvsReader::OK) << test.file;
        ASSERT_NE(find("gloss"), nullptr) << test.file;
        EXPECT_EQ(find("gloss")->position(), (Vec2f{1500, 800})) << test.file;
        // The conversion must change values in place and leave the wiring alone, so both materials
        // still have to point at their original roughness nodes.
        EXPECT_EQ(find("gloss")->pin(P_ROUGHNESS).connectedItem(), find("rough 0.04")) << test.file;
        EXPECT_EQ(find("spec")->pin(P_ROUGHNESS).connectedItem(), find("rough 0.25")) << test.file;
        EXPECT_NEAR(value("rough 0.04"), test.converted ? 0.4f : 0.04f, 1e-6f) << test.file;
        // The mapping is not 2 sqrt(x) throughout: 0.04 gives 2 * 0.2 = 0.4, but 0.25 would give
        // 1.0 by that formula and is expected to become 0.75.
        EXPECT_NEAR(value("rough 0.25"), test.converted ? 0.75f : 0.25f, 1e-6f) << test.file;
        // A roughness source with another use must keep its value even in converted files, because
        // changing it would alter the diffuse colour as well.
        EXPECT_FLOAT_EQ(value("shared 0.5"), 0.5f) << "it also feeds a diffuse colour: " << test.file;
        const Zizuza::Vec3<float> rgb = find("rgb")->attributes().valueById(A_VALUE).getFloat3();
        // 2 sqrt(0.1), computed by hand: 0.6324555.
        EXPECT_NEAR(rgb.x, test.converted ? 0.6324555f : 0.1f, 1e-6f) << test.file;
        EXPECT_NEAR(rgb.z, rgb.x, 1e-7f);
        // The index pin of a converted glossy holds a float of 1 (the legacy default).
        Node* index = find("gloss")->pin(P_INDEX).inputNode();
        // An index source is required for unconverted files too; only its type and value are left
        // open for them.
        ASSERT_NE(index, nullptr);
        if (test.converted)
        {
            EXPECT_EQ(index->type(), NT_FLOAT) << test.file;
            EXPECT_FLOAT_EQ(index->attributes().valueById(A_VALUE).getFloat(), 1.0f) << test.file;
        }
        EXPECT_EQ(find("nothing"), nullptr) << "null emissions are skipped";
        // Accepts an empty emission pin or one that owns its item. Only a connection to an item
        // the pin does not own fails.
        EXPECT_EQ(find("diffuse")->pin(P_EMISSION).connectedItem() == nullptr ||
                      find("diffuse")->pin(P_EMISSION).ownedItem() != nullptr,
                  true);
    }
}

TEST_F(LegacySceneImporterTest, MacrosImportAsOneGraph)
{
    struct Case
    {
        const char* file;
        bool converted;
    };
    const Case cases[] = {{"legacy_1023_macro.rvm", true},
                          {"legacy_1030_macro.rvm", false},
                          {"legacy_1031_macro.rvm", false}};
    for (const Case& test : cases)
    {
        ASSERT_EQ(read(fixture(test.file)), RvsReader::OK) << test.file;
        // A count of one on the second and third pass also shows that a read replaces what the
        // previous one left in the scene.
        ASSERT_EQ(scene.ownedItems().size(), 1u) << test.file;
        NodeItem* macro = scene.ownedItems().begin()->first;
        // Guards the static_cast below, which would be undefined on an item that is not a graph.
        ASSERT_TRUE(macro->isGraph());
        EXPECT_EQ(macro->name(), "Shiny macro");
        NodeGraph& graph = static_cast<NodeGraph&>(*macro);
        ASSERT_EQ(graph.outputLinkers().size(), 1u);
        // Follows the macro's single output linker back to its material, so the link between the
        // two has to survive the import.
        EXPECT_EQ(graph.outputLinkers().front()->pin(P_INPUT).connectedItem(), find("gloss")) << test.file;
        EXPECT_NEAR(value("rough 0.04"), test.converted ? 0.4f : 0.04f, 1e-6f) << test.file;
    }
}

TEST_F(LegacySceneImporterTest, BrokenDocumentsFailWithTheirReason)
{
    struct Case
    {
        std::string text;
        int status;
        const char* error;
    };
    // Starts with three open elements, and each round below leaves four more open (NodeGraph,
    // nodes, Node, childgraph), which makes 3 + 200 * 4 = 803 levels.
    std::string deep = "<RVS_1_0_31_Scene><Node><name>a</name><typename>node group</typename><id>1</id><childgraph>";
    for (int i = 0; i < 200; ++i)
        deep += "<NodeGraph><nodes><Node><name>a</name><typename>node group</typename><id>1</id><childgraph>";
    // The status separates text the parser rejects (NOT_XML) from well-formed documents the import
    // refuses (FAILED). An empty Node element counts as no node at all, the same as an empty
    // macro.
    const Case cases[] = {
        {"<RVS_1_0_29_Scene/>", RvsReader::FAILED, "RVS version not supported."},
        {"<RVS_1_0_22_Macro/>", RvsReader::FAILED, "RVS version not supported."},
        {"<RVS_1_0_31_Scene><Node/></RVS_1_0_31_Scene>", RvsReader::FAILED,
         "XML error: no Node or NodeGraph present."},
        {"<RVS_1_0_31_Macro></RVS_1_0_31_Macro>", RvsReader::FAILED, "XML error: no Node or NodeGraph present."},
        // Nesting beyond the parser's limit ends as malformed text, not in a deep recursion.
        {deep, RvsReader::NOT_XML, "XML error: "},
    };
    for (const Case& test : cases)
    {
        std::string error;
        // Only the first 40 characters go into the message, which keeps the very long nested text
        // out of the test output.
        EXPECT_EQ(read(test.text, &error), test.status) << test.text.substr(0, 40);
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test and the parser's own wording may follow.
        EXPECT_EQ(error.rfind(test.error, 0), 0u) << error;
    }
}

TEST_F(LegacySceneImporterTest, FailedNodesWarnOnceAndTheRestStays)
{
    // Three siblings fail for different reasons and the fourth is sound. The node "late id" does
    // have an id, but it comes after the parameters, and this order is reported as a missing id.
    const std::string text = "<RVS_1_0_31_Scene><Node><name>s</name><typename>node group</typename><id>1</id>"
                             "<childgraph><NodeGraph><nodes>"
                             "<Node><name>no type</name><id>2</id></Node>"
                             "<Node><name>late id</name><typename>glossy</typename><parameters/><id>3</id></Node>"
                             "<Node><name>alien</name><typename>warp drive</typename><id>4</id></Node>"
                             "<Node><name>kept</name><typename>glossy</typename><id>5</id></Node>"
                             "</nodes></NodeGraph></childgraph></Node></RVS_1_0_31_Scene>";
    // The capture has to exist before the read, as the messages checked below are logged during
    // it.
    projectTest::LogCapture log;
    // The failed nodes cost a warning: the read succeeds with remarks.
    EXPECT_EQ(read(text), RvsReader::WARNINGS);
    EXPECT_NE(find("kept"), nullptr);
    EXPECT_EQ(find("late id"), nullptr);
    // Three failures give one overall status, yet each reason must appear in the log.
    for (const char* line : {"Error loading RVS file: missing node type.", "Error loading RVS file: missing node ID.",
                             "Error loading RVS file: unknown node type: warp drive."})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(LegacySceneImporterTest, CyclicConnectionsInAPinGraphEndTheCopy)
{
    // Two mixes that feed each other inside a pin's internal graph: the copy into the pin
    // follows connections and must stop where it meets an item it is already copying.
    const std::string text =
        "<RVS_1_0_31_Scene><Node><name>s</name><typename>node group</typename><id>1</id>"
        "<childgraph><NodeGraph><nodes>"
        "<Node><name>gloss</name><typename>glossy</typename><id>2</id><inputnodepins>"
        "<NodePin><typename>diffuse</typename><basenodeid>10</basenodeid><id>0</id><internalnodegraph><NodeGraph>"
        "<nodes><Node><name>m1</name><typename>mix</typename><id>10</id></Node>"
        "<Node><name>m2</name><typename>mix</typename><id>11</id></Node></nodes>"
        "<nodepinconnections>"
        "<nodepinconnection><sourceid>11</sourceid><destid>10</destid><destpinid>1</destpinid></nodepinconnection>"
        "<nodepinconnection><sourceid>10</sourceid><destid>11</destid><destpinid>1</destpinid></nodepinconnection>"
        "</nodepinconnections></NodeGraph></internalnodegraph></NodePin>"
        "</inputnodepins></Node>"
        "</nodes></NodeGraph></childgraph></Node></RVS_1_0_31_Scene>";
    // The copy starts at base node 10 (m1), goes through its input to 11 (m2) and ends there,
    // because m2's input leads back to m1, which is still on the way. A cycle ends quietly: the
    // status is OK, not WARNINGS.
    EXPECT_EQ(read(text), RvsReader::OK);
    Node* gloss = find("gloss");
    ASSERT_NE(gloss, nullptr);
    Node* copied = gloss->pin(P_DIFFUSE).inputNode();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->type(), NT_TEX_MIX);
}

// A scene whose glossy node reads its diffuse colour from a pin graph of the given nodes and
// connections, rooted at node 10.
std::string pinGraphScene(const std::string& nodes, const std::string& connections)
{
    // Both arguments are spliced in as raw markup, so they must be complete elements, and one node
    // needs the id 10 that basenodeid refers to.
    return "<RVS_1_0_31_Scene><Node><name>s</name><typename>node group</typename><id>1</id>"
           "<childgraph><NodeGraph><nodes>"
           "<Node><name>gloss</name><typename>glossy</typename><id>2</id><inputnodepins>"
           "<NodePin><typename>diffuse</typename><basenodeid>10</basenodeid><id>0</id><internalnodegraph>"
           "<NodeGraph><nodes>" + nodes + "</nodes><nodepinconnections>" + connections +
           "</nodepinconnections></NodeGraph></internalnodegraph></NodePin>"
           "</inputnodepins></Node></nodes></NodeGraph></childgraph></Node></RVS_1_0_31_Scene>";
}

// The source feeds the destination. The pin is the legacy index on the destination, not a current
// PinId: 1 and 2 on a mix reach its two texture inputs.
std::string connection(int source, int destination, int pin)
{
    return "<nodepinconnection><sourceid>" + std::to_string(source) + "</sourceid><destid>" +
           std::to_string(destination) + "</destid><destpinid>" + std::to_string(pin) +
           "</destpinid></nodepinconnection>";
}

TEST_F(LegacySceneImporterTest, ASourceSharedByTwoInputsOfAPinGraphIsCopiedIntoEach)
{
    const std::string text = pinGraphScene(
        "<Node><name>mix</name><typename>mix</typename><id>10</id></Node>"
        "<Node><name>shared</name><typename>floattexture</typename><id>11</id>"
        "<parameters><value>0.3</value></parameters></Node>",
        connection(11, 10, 1) + connection(11, 10, 2));
    // Only the second copy of the shared node counts as a repeat, one against a limit of 10000, so
    // no warning is due.
    ASSERT_EQ(read(text), RvsReader::OK);
    Node* mix = find("gloss")->pin(P_DIFFUSE).inputNode();
    ASSERT_NE(mix, nullptr);
    Node* first = mix->pin(P_TEXTURE1).inputNode();
    Node* second = mix->pin(P_TEXTURE2).inputNode();
    ASSERT_NE(first, nullptr);
    // This input would stay empty if the copy skipped every item it had copied before, instead of
    // only those on the way to the current one.
    ASSERT_NE(second, nullptr) << "the second input lost its source";
    EXPECT_NE(first, second) << "each pin holds its own copy";
    EXPECT_FLOAT_EQ(second->attributes().valueById(A_VALUE).getFloat(), 0.3f);
}

TEST_F(LegacySceneImporterTest, SharedSourcesThatMultiplyTheCopiesStopAtTheLimit)
{
    // Each mix reads the next one through both texture inputs: n mixes would make 2^n copies.
    std::string nodes;
    std::string connections;
    // Unlimited, 20 mixes would make 2^20 - 1 = 1048575 copies, all but 20 of them repeats. The
    // chain needs at least 14 mixes to pass the limit: 13 give 8191 - 13 = 8178 repeats, 14 give
    // 16383 - 14 = 16369.
    constexpr int chain = 20;
    for (int i = 0; i < chain; ++i)
    {
        nodes += "<Node><name>m</name><typename>mix</typename><id>" + std::to_string(10 + i) + "</id></Node>";
        // Node 10 is the root and feeds nothing, so the first round adds no connection. For i = 1,
        // node 11 feeds pins 1 and 2 of node 10.
        if (i > 0)
            connections += connection(10 + i, 9 + i, 1) + connection(10 + i, 9 + i, 2);
    }
    projectTest::LogCapture log;
    EXPECT_EQ(read(pinGraphScene(nodes, connections)), RvsReader::WARNINGS);
    EXPECT_TRUE(log.contains("shared sources of pin graphs are copied more than 10000 times"));
    // Reaching the limit must not discard the copies already made; the pin keeps its partial
    // graph.
    EXPECT_NE(find("gloss")->pin(P_DIFFUSE).inputNode(), nullptr);
}

TEST_F(LegacySceneImporterTest, NameTablesAnswerZeroForWhatTheyDoNotList)
{
    EXPECT_EQ(LegacySceneImporter::legacyNodeType("glossy"), NT_MAT_GLOSSY);
    // Legacy names are matched with their case.
    EXPECT_EQ(LegacySceneImporter::legacyNodeType("Glossy"), NodeType(0));
    EXPECT_EQ(LegacySceneImporter::legacyPinType("phasefunction"), PT_PHASEFUNCTION);
    EXPECT_EQ(LegacySceneImporter::legacyLinkerPinType(30010), PT_MATERIAL);
    // Small codes pass through as the pin type of the same number, 30010 is translated, and 25000
    // lies in neither group and gives 0.
    EXPECT_EQ(LegacySceneImporter::legacyLinkerPinType(12), NodePinType(12));
    EXPECT_EQ(LegacySceneImporter::legacyLinkerPinType(25000), NodePinType(0));
    EXPECT_EQ(LegacySceneImporter::legacyPinId(NT_MAT_GLOSSY, 3), P_FILM_WIDTH);
    // An index past the end of a type's list gives P_UNKNOWN, and so does index 0 for a type
    // without a legacy pin at that place.
    EXPECT_EQ(LegacySceneImporter::legacyPinId(NT_MAT_GLOSSY, 10), P_UNKNOWN);
    EXPECT_EQ(LegacySceneImporter::legacyPinId(NT_MED_ABSORPTION, 0), P_UNKNOWN);
    EXPECT_EQ(LegacySceneImporter::legacyPinId(NT_GEO_MESH, 3), P_UNKNOWN);
    // The type of a dynamic pin depends on its index as well as on the node: neighbouring gradient
    // pins 5 and 6 differ.
    EXPECT_EQ(LegacySceneImporter::legacyDynamicPinType(NT_TEX_GRADIENT, 5), PT_TEXTURE);
    EXPECT_EQ(LegacySceneImporter::legacyDynamicPinType(NT_TEX_GRADIENT, 6), PT_FLOAT);
}

TEST_F(LegacySceneImporterTest, TheProjectFormMovesTheOldPreviewIntoTheSettings)
{
    const std::string text =
        "<RVS_1_0_31_Scene><Node><name>s</name><typename>node group</typename><id>1</id>"
        "<childgraph><NodeGraph><nodes>"
        "<Node><name>Preview Configuration</name><typename>node group</typename><id>2</id><childgraph><NodeGraph>"
        "<nodes><Node><name>Mesh Preview RenderTarget</name><typename>rendertarget</typename><id>5</id></Node>"
        "<Node><name>res</name><typename>int2resolution</typename><id>6</id>"
        "<parameters><valuexy>320 240</valuexy></parameters></Node></nodes>"
        "<nodepinconnections><nodepinconnection><sourceid>6</sourceid><destid>5</destid><destpinid>1</destpinid>"
        "</nodepinconnection></nodepinconnections></NodeGraph></childgraph></Node>"
        "</nodes></NodeGraph></childgraph></Node></RVS_1_0_31_Scene>";
    ProjectSettingsGraph settings;
    uint32_t version = 0;
    // Passing a second graph selects the project form, which fills the settings as well as the
    // scene.
    RvsReader reader(text.data(), text.size(), FileName(), scene, settings, version, nullptr, {});
    ASSERT_EQ(reader.status(), RvsReader::OK) << reader.errorText();
    EXPECT_EQ(version, 1200000u);
    // The old render target stays in the scene under a prefixed name.
    EXPECT_NE(find("Old Mesh Preview RenderTarget"), nullptr);
    // The settings graph's render target took over the old preview's inputs (a copy).
    Node* target = settings.findFirstNode(NT_RENDERTARGET);
    ASSERT_NE(target, nullptr);
    // Legacy pin 1 of the render target, fed by node 6 in the text, has to arrive as the
    // resolution pin, with 320 from "320 240" as its x.
    Node* resolution = target->pin(P_RESOLUTION).inputNode();
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->attributes().valueById(A_VALUE).getInt2().x, 320);
    // Since find searches the scene, this checks that the settings do not point at a node
    // belonging to the other graph.
    EXPECT_NE(resolution, find("res"));
}
} // namespace legacySceneImporterTest
