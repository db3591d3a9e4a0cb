/*
 * Reads scene texts into root graphs and checks the status, the error text, the log and the items
 * that come out. The texts are either a rich scene built in memory and written by sceneText(), for
 * round trips, or short hand-written XML, for faults and odd input. The fixture's static helpers
 * work as a chain: document() wraps the content, read() runs the reader on it, and item() looks up
 * the result by name. The scene file types are registered before a test body runs, since the texts
 * name node types by number.
 */
#include "project/RvsReader.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"

namespace rvsReaderTest
{
using namespace sceneFileTest;

// Gives each test an empty root graph and a temporary folder. Tests that loop over cases make a
// graph per case instead, so that no case sees items of the one before.
class RvsReaderTest : public liveGraphTest::LiveGraphTest
{
protected:
    RootNodeGraph scene;
    projectTest::TemporaryFolder folder;

    void SetUp() override
    {
        // The base fixture is set up first, then the types are added. A node type that is not
        // registered is skipped by the reader, as type 987654 is in a test below.
        LiveGraphTest::SetUp();
        registerSceneFileTypes();
    }

    // Reads the text into the graph; the status.
    static int read(const std::string& text, RootNodeGraph& graph, const FileName& sceneFile = FileName(),
                    uint32_t* versionOut = nullptr, std::string* error = nullptr)
    {
        uint32_t version = 0;
        RvsReader reader(text.data(), text.size(), sceneFile, graph, version, nullptr);
        // Both outputs are optional and are filled whatever the status, so a test can look at the
        // error text of a read that failed.
        if (versionOut != nullptr)
            *versionOut = version;
        if (error != nullptr)
            *error = reader.errorText();
        return reader.status();
    }

    static std::string document(const std::string& content, const std::string& version = "2250000")
    {
        return "<?xml version='1.0' encoding='utf-8'?>\n<RVS2 version='" + version + "'>\n" + content + "</RVS2>\n";
    }

    // Gives the first match when several items carry the name, and null when none does, which
    // tests also use to show that an item was left out.
    static NodeItem* item(NodeGraph& graph, const std::string& name)
    {
        std::vector<NodeItem*> found;
        graph.findItemsByName(name.c_str(), found, true);
        return found.empty() ? nullptr : found.front();
    }
};

TEST_F(RvsReaderTest, WriteReadWriteIsByteIdenticalOnARichScene)
{
    // The graphs are compared through their texts. The writer numbers items and shared values in
    // the order it first mentions them, so equal bytes stand for equal order and equal sharing as
    // well as equal values.
    buildRichScene(scene);
    const std::string first = sceneText(scene);
    RootNodeGraph copy;
    ASSERT_EQ(read(first, copy), RvsReader::OK);
    EXPECT_EQ(sceneText(copy), first);
    if (hasXmllint())
    {
        EXPECT_TRUE(xmllintAccepts(first, folder.folder)) << first;
    }
}

TEST_F(RvsReaderTest, ReadSceneKeepsValuesSharingAndAnimators)
{
    buildRichScene(scene);
    RootNodeGraph copy;
    ASSERT_EQ(read(sceneText(scene), copy), RvsReader::OK);
    Node* values = static_cast<Node*>(item(copy, "values"));
    Node* sharing = static_cast<Node*>(item(copy, "sharing"));
    ASSERT_NE(values, nullptr);
    ASSERT_NE(sharing, nullptr);
    // A third has no finite decimal form, so an exact match needs enough digits in the text to
    // lead back to the same float.
    EXPECT_EQ(values->attributes().valueById(A_COLOR).getFloat3().x, 1.0f / 3.0f);
    // 16777217 is 2^24 + 1, which a float cannot hold: the literal rounds to 16777216, and that is
    // what is compared. A text cut to six digits, 1.67772e+07, would come back as 16777200 and
    // fail.
    EXPECT_EQ(values->attributes().valueById(A_CAM_ZOOM_MOD_KEY).getFloat4().w, 16777217.0f);
    EXPECT_STREQ(values->attributes().valueById(A_BACKGROUND_IMAGE_PATH).getString(), "line one\nline \"two\" & <three>");
    // Compares addresses, not contents, so two equal but separate arrays would fail. The file
    // holds a shared array once under one arrayId, and the reader has to lead both attributes to
    // one object.
    EXPECT_EQ(values->attributes().valueById(A_VERTICES).storage.array,
              sharing->attributes().valueById(A_VERTICES).storage.array);
    // Both attributes share one animator, counted in the root graph it was read into.
    AttributeAnimator* animator = values->attributes().valueById(A_VALUE).animator.get();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(sharing->attributes().valueById(A_VALUE).animator.get(), animator);
    EXPECT_EQ(copy.animatorUseCount(animator), 2);
    EXPECT_EQ(copy.animationTimeSpan(), scene.animationTimeSpan());

    Node* consumer = static_cast<Node*>(item(copy, "consumer <&'\">"));
    ASSERT_NE(consumer, nullptr);
    EXPECT_EQ(consumer->pin(P_INPUT).connectedItem(), item(copy, "later"));
    EXPECT_EQ(consumer->collapseState(), 5);
    EXPECT_EQ(consumer->pinGroupStateMap(), (std::map<std::string, int>{{"Base", 2}, {"Group \"one\" & <two>", 1}}));
    EXPECT_EQ(consumer->pluginDataStr(), "client 'text'");
    ASSERT_NE(consumer->dynamicPinNamed("extra"), nullptr);
    Node* second = static_cast<Node*>(item(copy, "second"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->pin(P_AMOUNT).ownedItem(), nullptr);
    EXPECT_TRUE(second->pin(P_AMOUNT).ownedItem()->isGraph());
    const auto& outputs = static_cast<NodeGraph*>(second->pin(P_AMOUNT).ownedItem())->outputLinkers();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs.front()->name(), "result");
    EXPECT_EQ(second->pin(P_AMOUNT).connectedItem(), outputs.front()) << "the pin reads its graph's output";
}

TEST_F(RvsReaderTest, DocumentsThatAreNoSceneLeaveTheGraphAlone)
{
    struct Case
    {
        const char* text;
        int status;
        const char* errorStart;
    };
    const Case cases[] = {
        {"", RvsReader::NOT_XML, "XML error: "},
        {"<RVS2 version='2250000'><graph", RvsReader::NOT_XML, "XML error: "},
        {"<!-- only a comment -->", RvsReader::OK, ""},
        {"<RVS_1_0_40_Scene/>", RvsReader::FAILED, "RVS version not supported."},
    };
    for (const Case& test : cases)
    {
        RootNodeGraph graph;
        createNode(graph, SF_VALUES, "kept");
        std::string error;
        EXPECT_EQ(read(test.text, graph, FileName(), nullptr, &error), test.status) << test.text;
        // Searching backwards from position 0 tests for a prefix, which leaves the rest of an XML
        // error's wording open. An empty errorStart fits any text, so in that row the status and
        // the kept node decide.
        EXPECT_EQ(error.rfind(test.errorStart, 0), 0u) << error;
        EXPECT_NE(item(graph, "kept"), nullptr) << test.text;
    }
}

TEST_F(RvsReaderTest, VersionsAreReportedAsTheFileHoldsThem)
{
    const std::string graph = " <graph id='1' type='1' name='Root'>\n </graph>\n";
    struct Case
    {
        std::string text;
        uint32_t version;
    };
    const Case cases[] = {
        {document(graph), 2250000},
        {document(graph, "2260000"), 2260000},
        {"<RVS2>" + graph + "</RVS2>", 0},
    };
    for (const Case& test : cases)
    {
        RootNodeGraph target;
        uint32_t version = 1;
        EXPECT_LT(read(test.text, target, FileName(), &version), RvsReader::NOT_XML) << test.text;
        EXPECT_EQ(version, test.version) << test.text;
        // The graph ends at the engine's version whether the file held 2250000, 2260000 or none;
        // the file's own number is handed back only through the version output.
        EXPECT_EQ(target.version(), int32_t(currentEngineVersion)) << "converted after the read";
    }
}

TEST_F(RvsReaderTest, UnknownContentIsSkippedAndMissingRequiredAttributesFail)
{
    // Three oddities in one scene: an unregistered node type, an unknown attribute name and an
    // attribute without a type. The missing type sets the status to FAILED, yet the read goes on,
    // so the node holding that attribute still arrives with its value 0.25.
    const std::string text = document(" <graph id='1' type='1' name='Root'>\n"
                                      "  <node id='2' type='987654' name='alien'>\n"
                                      "   <attr name='value' type='6'>3</attr>\n"
                                      "  </node>\n"
                                      "  <node id='3' type='" + std::to_string(int(SF_VALUES)) + "' name='after'>\n"
                                      "   <attr name='no such attribute' type='6'>3</attr>\n"
                                      "   <attr name='value'>0.25</attr>\n"
                                      "  </node>\n"
                                      " </graph>\n");
    std::string error;
    EXPECT_EQ(read(text, scene, FileName(), nullptr, &error), RvsReader::FAILED);
    EXPECT_EQ(error, "XML error (missing attribute)");
    EXPECT_EQ(item(scene, "alien"), nullptr);
    Node* after = static_cast<Node*>(item(scene, "after"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->attributes().valueById(A_VALUE).getFloat(), 0.25f) << "applied with the attribute's own type";
}

// A graph of a type that is not inspectable is marked so in the file, and only it: a reader
// that does not know the type reads an unmarked graph as a standard one and skips a marked
// one with what it holds, which a standard graph must never show.
TEST_F(RvsReaderTest, GraphsOfTypesThatAreNotInspectableKeepTheirMarkThroughTheFile)
{
    NodeGraph* open = scene.createGraph(GT_STANDARD, 0, "open", false, {1, 0});
    NodeGraph* closed = scene.createGraph(SF_CLOSED_GRAPH, 0, "closed", false, {2, 0});
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);
    createNode(*open, SF_SMALL, "in open");
    createNode(*closed, SF_SMALL, "in closed");
    const std::string text = sceneText(scene);
    // The opening tag of the element of that name.
    const auto elementOf = [&text](const std::string& name) {
        // The quotes are part of the search, so the name "open" does not match the node called "in
        // open". From there the nearest '<' before and the next '>' after bound the start tag.
        const size_t at = text.find("name='" + name + "'");
        if (at == std::string::npos)
            return std::string();
        const size_t start = text.rfind('<', at);
        return text.substr(start, text.find('>', at) - start);
    };
    EXPECT_NE(elementOf("closed").find(" inspectable='0'"), std::string::npos) << elementOf("closed");
    EXPECT_EQ(elementOf("open").find("inspectable"), std::string::npos) << elementOf("open");
    EXPECT_EQ(elementOf("Root").find("inspectable"), std::string::npos) << elementOf("Root");

    RootNodeGraph copy;
    ASSERT_EQ(read(text, copy), RvsReader::OK);
    NodeItem* closedCopy = item(copy, "closed");
    ASSERT_NE(closedCopy, nullptr);
    ASSERT_TRUE(closedCopy->isGraph());
    EXPECT_EQ(static_cast<NodeGraph*>(closedCopy)->type(), SF_CLOSED_GRAPH);
    EXPECT_NE(item(copy, "in closed"), nullptr);

    // Both graph types unknown to the reader.
    std::string foreign = text;
    // Each search text has to fit the intended element alone. The closing quote keeps the closed
    // graph's type number whole, and the name tells the open graph from others of type 1. This
    // relies on the writer putting the name directly after the type.
    for (const std::string type : {std::to_string(int(SF_CLOSED_GRAPH)) + "'", std::string("1' name='open'")})
    {
        const size_t at = foreign.find("type='" + type);
        ASSERT_NE(at, std::string::npos) << type;
        // The text before the number, type=', is six characters long, so type 1 becomes type 771.
        foreign.insert(at + 6, "77");
    }
    RootNodeGraph unknown;
    ASSERT_EQ(read(foreign, unknown), RvsReader::OK);
    EXPECT_EQ(item(unknown, "closed"), nullptr);
    EXPECT_EQ(item(unknown, "in closed"), nullptr);
    NodeItem* openCopy = item(unknown, "open");
    ASSERT_NE(openCopy, nullptr);
    ASSERT_TRUE(openCopy->isGraph());
    EXPECT_EQ(static_cast<NodeGraph*>(openCopy)->type(), GT_STANDARD);
    EXPECT_NE(item(unknown, "in open"), nullptr);
}

TEST_F(RvsReaderTest, PinGroupStatesKeepOnlyWholePairsOfKnownStates)
{
    struct Case
    {
        const char* text;
        std::map<std::string, int> states;
    };
    // A pair is a quoted, non-empty name followed by 1 or 2. The second row loses all its pairs,
    // to the states 7, 0, -1 and 1x; the third keeps A and loses the name without a state; the
    // fourth has an empty name and an unclosed one. The reads still return OK.
    const Case cases[] = {
        {"&quot;A&quot; 1 &quot;B b&quot; 2", {{"A", 1}, {"B b", 2}}},
        {"&quot;A&quot; 7 &quot;B&quot; 0 &quot;C&quot; -1 &quot;D&quot; 1x", {}},
        {"&quot;A&quot; 2 &quot;dangling&quot;", {{"A", 2}}},
        {"&quot;&quot; 1 &quot;unclosed 2", {}},
        {"", {}},
    };
    for (const Case& test : cases)
    {
        RootNodeGraph graph;
        const std::string text = document(" <graph id='1' type='1' name='Root'>\n  <node id='2' type='" +
                                          std::to_string(int(SF_VALUES)) + "' name='v' pinGroups='" + test.text +
                                          "'>\n  </node>\n </graph>\n");
        EXPECT_EQ(read(text, graph), RvsReader::OK) << test.text;
        Node* values = static_cast<Node*>(item(graph, "v"));
        ASSERT_NE(values, nullptr) << test.text;
        EXPECT_EQ(values->pinGroupStateMap(), test.states) << test.text;
    }
}

TEST_F(RvsReaderTest, ASecondElementForAFilledPinIsRefused)
{
    // The second pin element would replace the node the first one made while the read still
    // holds it by its id; the connection that follows would then use a deleted node.
    const std::string values = std::to_string(int(SF_VALUES));
    const std::string text = document(" <graph id='1' type='1' name='Root'>\n"
                                      "  <node id='2' type='" + std::to_string(int(SF_CONSUMER)) + "' name='c' position='0 0'>\n"
                                      "   <pin name='amount'>\n    <node id='3' type='" + values + "'>\n    </node>\n   </pin>\n"
                                      "   <pin name='amount'>\n    <node id='4' type='" + values + "'>\n    </node>\n   </pin>\n"
                                      "   <pin name='input' connect='3'/>\n"
                                      "  </node>\n"
                                      " </graph>\n");
    // A second pin element does not fail the read, and connect='3' still has the first node to
    // lead to. Two items inside one pin element are treated more strictly, as the next test shows.
    EXPECT_EQ(read(text, scene), RvsReader::OK);
    Node* consumer = static_cast<Node*>(item(scene, "c"));
    ASSERT_NE(consumer, nullptr);
    ASSERT_NE(consumer->pin(P_AMOUNT).ownedItem(), nullptr);
}

TEST_F(RvsReaderTest, ElementsStandOnlyWhereTheFormatPutsThem)
{
    // Each would create an item in an owner that already holds one, deleting an item the read
    // still refers to, or reads content no writer writes. The offending element opens line 3.
    const std::string consumer = "<node id='2' type='" + std::to_string(int(SF_CONSUMER)) + "' name='c'>";
    const std::string value = "<node id='3' type='" + std::to_string(int(SF_VALUES)) + "'>";
    const std::string valueEnd = "</node>";
    // Reaches one level past the limit by count: RVS2 stands at level 1, Root at 2, the 95 graphs
    // at 3 to 97, the node at 98 and its pin at 99. With 94 graphs the pin would stand at 98 and
    // be accepted.
    std::string deep;
    for (int i = 0; i < 95; ++i)
        deep += "<graph id='" + std::to_string(100 + i) + "' type='1' name='g'>";
    deep += "<node id='5' type='" + std::to_string(int(SF_CONSUMER)) + "' name='c'>\n<pin name='input'/></node>";
    for (int i = 0; i < 95; ++i)
        deep += "</graph>";
    struct Case
    {
        const char* what;
        std::string content;
        const char* problem;
    };
    const Case cases[] = {
        {"two items in one pin", consumer + "<pin name='amount'>" + value + valueEnd + "\n" + value + valueEnd +
             "</pin></node>", "element \"node\" is a second item of one pin"},
        {"a graph inside a node inside a pin",
         consumer + "<pin name='amount'>" + value + "\n<graph id='4' type='1' name='inner'/>" +
             "<attr name='value' type='6'>1</attr>" + valueEnd + "</pin></node>",
         "element \"graph\" may not stand inside \"node\""},
        {"a node inside a node", consumer + "\n" + value + valueEnd + "</node>",
         "element \"node\" may not stand inside \"node\""},
        {"a node inside an attribute",
         consumer + "<attr name='value' type='6'>\n" + value + valueEnd + "</attr></node>",
         "element \"node\" may not stand inside \"attr\""},
        {"a node inside an unknown element of a node", consumer + "<extra>\n" + value + valueEnd + "</extra></node>",
         "element \"node\" may not stand inside \"node\""},
        {"a pin inside a graph", "\n<pin name='amount'/>", "element \"pin\" may not stand inside \"graph\""},
        {"a pin inside a pin", consumer + "<pin name='amount'>\n<pin name='input'/></pin></node>",
         "element \"pin\" may not stand inside \"pin\""},
        {"an element deeper than any writer writes", deep, "element \"pin\" stands deeper than 98 levels"},
    };
    // The plain text is scanned; a comment sends it to tinyxml2. Both refuse alike.
    for (const std::string comment : {"", "<!-- edited by hand -->"})
        for (const Case& test : cases)
        {
            RootNodeGraph graph;
            projectTest::LogCapture log;
            std::string error;
            const std::string text = "<RVS2 version='2250000'>" + comment + "\n<graph id='1' type='1' name='Root'>" +
                                     test.content + "</graph></RVS2>\n";
            EXPECT_EQ(read(text, graph, FileName(), nullptr, &error), RvsReader::FAILED) << test.what << comment;
            const std::string expected = std::string("line 3: ") + test.problem;
            EXPECT_EQ(error, expected) << test.what << comment;
            EXPECT_TRUE(log.contains(expected)) << test.what << comment;
            // The whole read is refused, so even the consumer in front of the fault is absent.
            // After a missing attribute, by contrast, what was read stays.
            EXPECT_TRUE(graph.ownedItems().empty()) << "nothing half read: " << test.what << comment;
        }
}

TEST_F(RvsReaderTest, ScannedAndParsedFormsOfASceneReadToTheSameGraph)
{
    buildRichScene(scene);
    const std::string text = sceneText(scene);
    // A comment and a character reference beyond ASCII are left to tinyxml2.
    std::string parsedForm = text;
    // Searching from the root tag skips the '>' that ends the XML declaration, where the comment
    // would land otherwise.
    const size_t rootEnd = parsedForm.find("<RVS2");
    ASSERT_NE(rootEnd, std::string::npos);
    parsedForm.insert(parsedForm.find('>', rootEnd) + 1, "<!-- edited by hand -->");
    std::string referenced = text;
    const size_t named = referenced.find("name='");
    ASSERT_NE(named, std::string::npos);
    // The offset 6 is the length of name=', so the reference becomes the first character of the
    // first name. 233 is U+00E9, in UTF-8 the bytes C3 A9, which the expected text has at the same
    // offset: the writer puts out the character itself, not a reference.
    referenced.insert(named + 6, "&#233;");
    for (const std::string& form : {text, parsedForm})
    {
        RootNodeGraph copy;
        ASSERT_EQ(read(form, copy), RvsReader::OK);
        EXPECT_EQ(sceneText(copy), text);
    }
    RootNodeGraph copy;
    ASSERT_EQ(read(referenced, copy), RvsReader::OK);
    std::string expected = text;
    expected.insert(named + 6, "\xC3\xA9");
    EXPECT_EQ(sceneText(copy), expected);
}

TEST_F(RvsReaderTest, RelativeFileNamesResolveBesideTheSceneAndMissingOnesAreReportedOnce)
{
    boost::filesystem::create_directories(folder.folder + "/textures");
    folder.write("textures/wood.png", "png");
    folder.write("scene.rvs", "the scene file itself");
    const std::string values = std::to_string(int(SF_VALUES));
    std::string nodes;
    // Ten nodes name the same missing file, so one report per node would be counted as ten at the
    // end.
    for (int i = 0; i < 10; ++i)
        nodes += "  <node id='" + std::to_string(10 + i) + "' type='" + values + "' name='missing" + std::to_string(i) +
                 "' position='0 0'>\n   <attr name='filename' type='11'>gone.png</attr>\n  </node>\n";
    const std::string text = document(" <graph id='1' type='1' name='Root'>\n"
                                      "  <node id='2' type='" + values + "' name='wood' position='0 0'>\n"
                                      "   <attr name='filename' type='11'>textures/wood.png</attr>\n"
                                      "  </node>\n" + nodes + " </graph>\n");
    projectTest::LogCapture log;
    EXPECT_EQ(read(text, scene, folder.file("scene.rvs")), RvsReader::OK);
    EXPECT_STREQ(static_cast<Node*>(item(scene, "wood"))->attributes().valueById(A_FILENAME).getString(),
                 (folder.folder + "/textures/wood.png").c_str());
    // A name whose file is not found ends up empty rather than staying gone.png, and the read
    // still returns OK.
    EXPECT_STREQ(static_cast<Node*>(item(scene, "missing3"))->attributes().valueById(A_FILENAME).getString(), "");
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return line.find("could not find") != std::string::npos; }),
              1);
}
} // namespace rvsReaderTest
