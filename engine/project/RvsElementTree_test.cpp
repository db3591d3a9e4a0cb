/*
 * Holds RvsElementTree's own scan against tinyxml2. A text is scanned into one tree, parsed by
 * tinyxml2 and copied into another, and both trees are flattened to strings and compared. A text
 * the scan declines has to leave its tree empty, because the scene reader then turns to tinyxml2.
 * A table of fixed texts states what the scan takes, and the other tests cover nesting depth,
 * randomly damaged documents and the text of a written scene.
 */
#include "project/RvsElementTree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include <tinyxml2.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/SceneFileTestSupport.h"

namespace rvsElementTreeTest
{
// Every element with its line, extent, attributes and text: what the scene reader sees.
std::string describe(const RvsElementTree& tree)
{
    // The root is asked for only once the tree is known to hold an element.
    if (tree.empty())
        return "(empty)";
    std::string out;
    // Elements lie in document order, and an element's end is the index just past its last
    // descendant, so the root's end is also the number of elements. For <a><b/><c/></a> the ends
    // are 3 for a, 2 for b and 3 for c.
    for (uint32_t i = 0; i < tree.root().end; ++i)
    {
        const RvsElementTree::Element& element = tree.at(i);
        out += std::to_string(i) + " <" + element.name + "> line " + std::to_string(element.line) + " end " +
               std::to_string(element.end);
        const RvsElementTree::Attribute* attributes = tree.attributesOf(element);
        for (uint32_t a = 0; a < element.attributeCount; ++a)
            out += std::string(" [") + attributes[a].name + "=" + attributes[a].value + "]";
        // A null text and an empty one print differently, so a reading that confuses the two fails
        // the comparison.
        out += element.text != nullptr ? std::string(" text {") + element.text + "}" : std::string(" no text");
        out += "\n";
    }
    return out;
}

// The reading of the text through tinyxml2 with the scene reader's options, or why there is none.
std::string throughTinyxml2(const std::string& text)
{
    // These options must stay equal to those in the RvsReader constructors: entities are decoded
    // and blanks kept. With others the comparison would measure a reading that no scene gets.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return "(refused by tinyxml2)";
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr)
        return "(no root)";
    RvsElementTree tree;
    tree.copy(*root);
    // The string is built while the document is still alive, so it does not matter whether the
    // copied tree points into the document's memory.
    return describe(tree);
}

// A text the scan accepts must read as tinyxml2 reads it.
void expectSameReading(const std::string& text, const std::string& label)
{
    // The check is one-sided: a scan that declines good XML passes here as long as its tree is
    // empty. Which texts must be accepted is pinned by the case table.
    RvsElementTree tree;
    if (tree.scan(text.data(), text.size()))
        EXPECT_EQ(describe(tree), throughTinyxml2(text)) << label << "\n" << text;
    else
        EXPECT_TRUE(tree.empty()) << label;
}

struct Case
{
    const char* label;
    // A std::string rather than a pointer, because one case carries a NUL in the middle and needs
    // its length of 10 stated.
    std::string text;
    // Whether the scan takes the text itself. False does not mean broken XML: comments, CDATA and
    // hexadecimal references are well formed and are merely left to tinyxml2.
    bool scanned;
};

TEST(RvsElementTree, ScansPlainXmlAsTinyxml2ReadsItAndLeavesTheRestToIt)
{
    const Case cases[] = {
        {"writer form", "<?xml version='1.0' encoding='utf-8'?>\n<RVS2 version='2250000'>\n <graph id='1' type='1'>\n"
                        "  <node id='2' name='n'>\n   <attr name='v' type='6'>0.5</attr>\n  </node>\n </graph>\n</RVS2>\n",
         true},
        {"entities", "<a v='&lt;&amp;&gt;&quot;&apos;' w=\"x&amp;amp;\">1 &lt; 2 &amp;&amp; 3</a>", true},
        {"byte order mark", "\xEF\xBB\xBF<?xml version='1.0'?><a/>", true},
        {"blanks around = and before the end", "<a  x = \"1\"\ty\n=\n'2' ></a >", true},
        {"attributes without blanks between", "<a x='1'y='2'/>", true},
        {"lines counted through values, texts and declarations",
         "<?xml\n?>\n<a v='1\n2'>\n\n<b>x\ny</b>\n<c/> tail\n<d/></a>", true},
        {"leading text keeps its blanks", "<a>\n  1 2 </a>", true},
        {"only the first text counts", "<a><b/>later &bogus; text<c/></a>", true},
        {"blank content has no text", "<a>  \n </a>", true},
        {"markup characters in values", "<a v='<b>' w=\"'\"/>", true},
        {"names of every class", "<_a:b.c-d x.y='1' \xC3\xA9t\xC3\xA9='2'/>", true},
        {"two declarations", "<?xml version='1.0'?>\n<?other?>\n<a/>", true},
        {"comment", "<a><!-- c --><b/></a>", false},
        {"CDATA", "<a><![CDATA[x]]></a>", false},
        {"doctype", "<!DOCTYPE a><a/>", false},
        {"ASCII references", "<a v='&#65;&#9;&#127;'>&#10;x&#1;</a>", true},
        {"hexadecimal reference", "<a v='&#x41;'/>", false},
        {"reference beyond ASCII", "<a v='&#233;'/>", false},
        {"reference to NUL", "<a v='&#0;'/>", false},
        {"reference of four digits", "<a v='&#0065;'/>", false},
        {"reference without ;", "<a v='&#65'/>", false},
        {"unknown entity in a text", "<a>x &bogus; y</a>", false},
        {"unknown entity in a value", "<a v='&amp'/>", false},
        {"carriage return in a value", "<a v='1\r\n2'/>", false},
        {"carriage return in a text", "<a>1\r\n2</a>", false},
        {"carriage returns between elements", "<a>\r\n<b/>\r\n</a>", true},
        {"NUL inside", std::string("<a>x\0y</a>", 10), false},
        {"mismatched end", "<a><b></a></b>", false},
        {"end tag longer", "<a></ab>", false},
        {"unclosed", "<a><b/>", false},
        {"duplicate attribute", "<a x='1' x='2'/>", false},
        {"declaration after the root", "<a/><?xml?>", false},
        {"declaration inside", "<a><?xml?></a>", false},
        {"text before the root", "x<a/>", false},
        {"two roots", "<a/><b/>", false},
        {"blank after <", "< a/>", false},
        {"unquoted value", "<a x=1/>", false},
        {"missing =", "<a x '1'/>", false},
        {"unterminated value", "<a x='1/>", false},
        {"empty", "", false},
        {"blanks only", " \n ", false},
        {"declaration only", "<?xml version='1.0'?>", false},
        {"end tag with attributes", "<a></a x='1'>", false},
    };
    for (const Case& c : cases)
    {
        RvsElementTree tree;
        EXPECT_EQ(tree.scan(c.text.data(), c.text.size()), c.scanned) << c.label;
        // Runs for declined texts as well, where it checks that the scan left nothing behind in
        // the tree.
        expectSameReading(c.text, c.label);
    }
}

TEST(RvsElementTree, NestingBeyondTheScanDepthGoesToTinyxml2)
{
    // Opens the given number of elements inside one another and closes them again, so each level
    // adds exactly one element.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    RvsElementTree tree;
    // With one element per level, 80 levels give a root whose end is 80. The scan's limit lies
    // between the 80 levels taken here and the 120 declined below.
    const std::string shallow = nested(80);
    EXPECT_TRUE(tree.scan(shallow.data(), shallow.size()));
    EXPECT_EQ(tree.root().end, 80u);
    expectSameReading(shallow, "80 levels");
    const std::string deep = nested(120);
    EXPECT_FALSE(tree.scan(deep.data(), deep.size()));
}

// Bytes changed, added and removed at random in a document with every construct of the scan:
// whatever the scan still accepts reads as tinyxml2 reads it.
TEST(RvsElementTree, DamagedTextsTheScanAcceptsReadAsInTinyxml2)
{
    const std::string seed = "<?xml version='1.0' encoding='utf-8'?>\n<RVS2 version='2250000'>\n"
                             " <graph id='1' type='1' name='Root &amp; more'>\n"
                             "  <node id='2' type='7' name=\"n &lt;1&gt;\" position='0 1'>\n"
                             "   <attr name='v' type='10'>a &quot;b&quot; &apos;c&apos;&#10;&#9;</attr>\n"
                             "   <pin name='input' connect='3'/>\n"
                             "  </node>\n  <anim id='4' type='regular'>1 2\n3</anim>\n </graph>\n</RVS2>\n";
    // The literal ends in a written NUL followed by the implicit terminator. Subtracting one from
    // sizeof below drops just the terminator, so NUL stays among the bytes that can be drawn.
    const char alphabet[] = "<>/='\"&;#!?- \n\rax:019\xC3\0";
    // The fixed seed yields the same texts on each run, so the round number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(105);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round)
    {
        std::string text = seed;
        const int edits = 1 + int(random() % 3);
        // One edit can erase up to four bytes, so the text may run empty between edits, and the
        // modulo by its size would then divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = random() % text.size();
            const char c = alphabet[random() % (sizeof(alphabet) - 1)];
            switch (random() % 3)
            {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + long(at), c); break;
            // The position is inside the text and erase stops at its end, so a count reaching past
            // the last byte is fine.
            default: text.erase(at, 1 + random() % 4); break;
            }
        }
        // This scan only counts acceptances; the comparison scans the text again into a tree of
        // its own.
        RvsElementTree tree;
        if (tree.scan(text.data(), text.size()))
            ++accepted;
        expectSameReading(text, "round " + std::to_string(round));
        // Stops at the first bad round, so the output shows one damaged text instead of thousands.
        if (HasFailure())
            return;
    }
    // The damage must leave enough texts in the plain form to compare readings.
    EXPECT_GT(accepted, 400);
}

// For the test that builds a real scene and so needs node types registered; the tests above work
// on bare text.
class RvsElementTreeSceneTest : public liveGraphTest::LiveGraphTest
{
protected:
    void SetUp() override
    {
        LiveGraphTest::SetUp();
        sceneFileTest::registerSceneFileTypes();
    }
};

// What the writer writes takes the scan, whatever the scene holds.
TEST_F(RvsElementTreeSceneTest, WrittenScenesAreScanned)
{
    RootNodeGraph scene;
    sceneFileTest::buildRichScene(scene);
    const std::string text = sceneFileTest::sceneText(scene);
    RvsElementTree tree;
    // An assertion rather than an expectation, because the root read below requires a tree that
    // was filled.
    ASSERT_TRUE(tree.scan(text.data(), text.size()));
    EXPECT_STREQ(tree.root().name, "RVS2");
    EXPECT_EQ(describe(tree), throughTinyxml2(text));
}
} // namespace rvsElementTreeTest
