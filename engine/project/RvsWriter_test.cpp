#include "project/RvsWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectTestSupport.h"
#include "project/RvsReader.h"
#include "project/SceneFileTestSupport.h"

namespace rvsWriterTest
{
using namespace sceneFileTest;

class RvsWriterTest : public liveGraphTest::LiveGraphTest
{
protected:
    projectTest::TemporaryFolder folder;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerSceneFileTypes();
    }
};

const char* const header = "<?xml version='1.0' encoding='utf-8'?>\n<RVS2 version='2250000'>\n";

// The texts below are the format as it stands; floats are written with the fewest digits that
// read back to the same value (so 1000000 is "1e+06" and 0.0001 is "1e-04").
TEST_F(RvsWriterTest, GoldenTexts)
{
    struct Case
    {
        const char* name;
        std::function<void(RootNodeGraph&)> build;
        std::string text;
    };
    const std::string small = std::to_string(int(SF_SMALL));
    const Case cases[] = {
        {"empty root graph", [](RootNodeGraph&) {},
         " <graph id='1' type='1' name='Root'>\n </graph>\n"},
        {"values, escapes and float forms",
         [](RootNodeGraph& root) {
             Node* node = createNode(root, SF_SMALL, "a'b&c", {1e6f, 0.0001f});
             node->attributes().valueById(A_VALUE).setFloat(0.1f);
             node->attributes().valueById(A_BACKGROUND_IMAGE_PATH).setString("a'b&c");
             const char* names[] = {"say \"hi\"", ""};
             node->attributes().valueById(A_MATERIAL_NAMES).setStringArray(copyStringArray(names, 2));
         },
         "  <node id='2' type='" + small + "' name='a&apos;b&amp;c' position='1e+06 1e-04'>\n"
         "   <attr name='value' type='6'>0.1</attr>\n"
         "   <attr name='backgroundImagePath' type='10'>a&apos;b&amp;c</attr>\n"
         "   <attr name='verticesPerPoly' type='2' arrayId='3'></attr>\n"
         "   <attr name='materialNames' type='10' arrayId='4'>\"say &quot;&quot;hi&quot;&quot;\" \"\"</attr>\n"
         "  </node>\n"},
        {"a pin-owned node, a forward connection and a dynamic pin",
         [](RootNodeGraph& root) {
             Node* consumer = createNode(root, SF_CONSUMER, "consumer", {0, 0});
             createNode(consumer->pin(P_AMOUNT), SF_SMALL, "");
             consumer->pin(P_INPUT).connectTo(createNode(root, SF_SMALL, "later", {2, 0}), 0);
             consumer->createDynamicPin(PT_FLOAT, "extra");
         },
         "  <node id='2' type='" + std::to_string(int(SF_CONSUMER)) + "' name='consumer' position='0 0'>\n"
         "   <attr name='value' type='6'>0</attr>\n"
         "   <pin name='amount'>\n"
         "    <node id='3' type='" + small + "'>\n"
         "     <attr name='value' type='6'>0</attr>\n"
         "     <attr name='backgroundImagePath' type='10'></attr>\n"
         "     <attr name='verticesPerPoly' type='2' arrayId='4'></attr>\n"
         "     <attr name='materialNames' type='10' arrayId='4'></attr>\n"
         "    </node>\n"
         "   </pin>\n"
         "   <pin name='input' connect='5'/>\n"
         "   <pin name='extra' dynamicType='2'/>\n"
         "  </node>\n"
         "  <node id='5' type='" + small + "' name='later' position='2 0'>\n"
         "   <attr name='value' type='6'>0</attr>\n"
         "   <attr name='backgroundImagePath' type='10'></attr>\n"
         "   <attr name='verticesPerPoly' type='2' arrayId='4'></attr>\n"
         "   <attr name='materialNames' type='10' arrayId='4'></attr>\n"
         "  </node>\n"},
        {"a shared array and a shared animator",
         [](RootNodeGraph& root) {
             Node* first = createNode(root, SF_SMALL, "first", {0, 0});
             Node* second = createNode(root, SF_SMALL, "second", {0, 1});
             const int polys[] = {3, -4};
             first->attributes().valueById(A_VERTICES_PER_POLY).setIntArray(new ConstRefArray<int>(polys, 2));
             second->setAttrValue(A_VERTICES_PER_POLY, first->attributes().valueById(A_VERTICES_PER_POLY), 0);
             RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0.0f, 0.5f}, 2.0f));
             animator->setValues(RefPtr<ConstRefArray<float>>(new ConstRefArray<float>(std::vector<float>{1.5f, -2}.data(), 2)));
             first->setAnimator(A_VALUE, animator.get(), 0);
             second->setAnimator(A_VALUE, animator.get(), 0);
         },
         "  <node id='2' type='" + small + "' name='first' position='0 0'>\n"
         "   <anim id='3' type='regular' dataType='6' period='2' pattern='0 0.5'>1.5 -2</anim>\n"
         "   <attr name='value' type='6' animatorId='3'></attr>\n"
         "   <attr name='backgroundImagePath' type='10'></attr>\n"
         "   <attr name='verticesPerPoly' type='2' arrayId='4'>3 -4</attr>\n"
         "   <attr name='materialNames' type='10' arrayId='5'></attr>\n"
         "  </node>\n"
         "  <node id='6' type='" + small + "' name='second' position='0 1'>\n"
         "   <attr name='value' type='6' animatorId='3'></attr>\n"
         "   <attr name='backgroundImagePath' type='10'></attr>\n"
         "   <attr name='verticesPerPoly' type='2' arrayId='4'></attr>\n"
         "   <attr name='materialNames' type='10' arrayId='5'></attr>\n"
         "  </node>\n"},
        {"a sub-graph has a position, a graph owned by a pin has none",
         [](RootNodeGraph& root) {
             NodeGraph* sub = root.createGraph(GT_STANDARD, 0, "sub", false, {-5, 6});
             createNode(*sub, linkerType(false, PT_FLOAT), "in", {0, 0});
             Node* consumer = createNode(root, SF_CONSUMER, "c", {0, 0});
             NodeGraph* owned = consumer->pin(P_AMOUNT).createGraph(GT_STANDARD, 0, "inner", false, {0, 0});
             consumer->pin(P_AMOUNT).connectTo(createNode(*owned, linkerType(true, PT_FLOAT), "out", {1, 0}), 0);
         },
         "  <graph id='2' type='1' name='sub' position='-5 6'>\n"
         "   <node id='3' type='" + std::to_string(int(linkerType(false, PT_FLOAT))) + "' name='in' position='0 0'>\n"
         "   </node>\n"
         "  </graph>\n"
         "  <node id='4' type='" + std::to_string(int(SF_CONSUMER)) + "' name='c' position='0 0'>\n"
         "   <attr name='value' type='6'>0</attr>\n"
         "   <pin name='amount' connect='5'>\n"
         "    <graph id='6' type='1' name='inner'>\n"
         "     <node id='5' type='" + std::to_string(int(linkerType(true, PT_FLOAT))) + "' name='out' position='1 0'>\n"
         "     </node>\n"
         "    </graph>\n"
         "   </pin>\n"
         "  </node>\n"},
    };
    for (const Case& test : cases)
    {
        RootNodeGraph root;
        test.build(root);
        std::string expected = header + test.text;
        if (std::string(test.name) != "empty root graph")
            expected = header + std::string(" <graph id='1' type='1' name='Root'>\n") + test.text + " </graph>\n";
        expected += "</RVS2>\n";
        const std::string written = sceneText(root);
        EXPECT_EQ(written, expected) << test.name;
        if (hasXmllint())
        {
            EXPECT_TRUE(xmllintAccepts(written, folder.folder)) << test.name;
        }
        // What was written reads back to the same text.
        RootNodeGraph copy;
        uint32_t version = 0;
        RvsReader reader(written.data(), written.size(), FileName(), copy, version, nullptr);
        EXPECT_EQ(reader.status(), RvsReader::OK) << test.name;
        EXPECT_EQ(sceneText(copy), written) << test.name;
    }
}

TEST_F(RvsWriterTest, FileNamesAreWrittenRelativeToTheBaseFolderOrBesideTheirPackage)
{
    struct Case
    {
        const char* file;
        const char* package;
        bool relative;
        std::string lines;
    };
    const Case cases[] = {
        {"/a/b/c/d.png", "", true, "   <attr name='filename' type='11'>c/d.png</attr>\n"},
        {"/a/x.png", "", true, "   <attr name='filename' type='11'>../x.png</attr>\n"},
        {"/a/x.png", "", false, "   <attr name='filename' type='11'>/a/x.png</attr>\n"},
        {"rel/x.png", "", true, "   <attr name='filename' type='11'>rel/x.png</attr>\n"},
        {"assets/x.png", "/p/pack.drux", true,
         "   <attr name='package' type='11'>../../p/pack.drux</attr>\n"
         "   <attr name='filename' type='11'>assets/x.png</attr>\n"},
    };
    for (const Case& test : cases)
    {
        RootNodeGraph root;
        Node* node = createNode(root, SF_VALUES, "n", {0, 0});
        node->attributes().valueById(A_FILENAME).setString(test.file);
        node->attributes().valueById(A_PACKAGE).setString(test.package);
        const std::string written = sceneText(root, FileName("/a/b"), test.relative);
        const size_t start = written.find("   <attr name='package'") != std::string::npos
                                 ? written.find("   <attr name='package'")
                                 : written.find("   <attr name='filename'");
        EXPECT_EQ(written.substr(start, written.find("  </node>") - start), test.lines) << test.file;
    }
}

TEST_F(RvsWriterTest, AnEmptyListOfGraphsWritesNothing)
{
    std::ostringstream out;
    const RvsWriter writer(std::vector<NodeGraph*>{}, out, FileName(), false, nullptr, nullptr);
    EXPECT_EQ(out.str(), "");
}
} // namespace rvsWriterTest
