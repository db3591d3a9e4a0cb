/*
 * Checks the browser by comparing the exact text its info pane holds after a type, attribute, pin
 * or line has been rendered. One plain test covers the version text. The tests of the first
 * fixture call a 900 by 500 browser directly, without a window, and take what they expect from the
 * same registries the browser reads, so they hold as types are registered. The on-screen test puts
 * a browser in a window and drives it with real mouse and key events, waiting for each effect
 * before the next step.
 */
#include "lua/browser/NodeItemBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "lua/browser/NodeItemListModel.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfo.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "ui/GuiTestSupport.h"

namespace nodeItemBrowserTest
{

// The bullet is three bytes in UTF-8 with a space on each side, so expected text is compared as
// UTF-8 bytes, the form paneText returns.
const std::string bullet = " \xE2\x80\xA2 ";

std::string paneText(NodeItemBrowser& browser)
{
    return browser.infoPane().getText().toStdString();
}

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// A version is major * 1000000 + minor * 10000 + patch: 12345678 splits into 12, 34 and 5678. The
// minor part is padded to two digits and the patch to four, and a patch of 0 is left out. 0 is the
// exception that reads 1.00, while 9999 goes through the plain rule and gives 0.00.9999.
// 0xfffffffd is the last value still split into digits, one below the open end.
TEST(NodeItemBrowserVersionText, ReadsMajorMinorAndPatch)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {2250000, "2.25"},   {0, "1.00"},          {0xfffffffe, "current"}, {0xffffffff, "current"},
        {2250001, "2.25.0001"}, {2050000, "2.05"}, {1000000, "1.00"},       {12345678, "12.34.5678"},
        {9999, "0.00.9999"}, {0xfffffffd, "4294.96.7293"},
    };
    for (const auto& [version, text] : cases)
        EXPECT_EQ(NodeItemBrowser::versionText(version), text) << version;
}

class NodeItemBrowserTest : public appTest::StartedAppTest
{
protected:
    // Made and gone while the application runs: its cursor belongs to the display connection
    // the application holds.
    std::unique_ptr<NodeItemBrowser> made;
    // Valid between SetUp and TearDown; outside them the pointer is null.
    NodeItemBrowser& browser() { return *made; }

    void SetUp() override
    {
        StartedAppTest::SetUp();
        made = std::make_unique<NodeItemBrowser>();
        // The bounds expected in the layout checks follow from this size.
        browser().setSize(900, 500);
    }

    void TearDown() override
    {
        made.reset();
        StartedAppTest::TearDown();
    }

    // Gives 0, the row of the "Nodes" heading, for a type that has no row, so a real type row is
    // above 0.
    int rowOf(NodeType type) { return browser().listModel().rowOfNodeType(type); }
};

TEST_F(NodeItemBrowserTest, ListsNodeTypesThenGraphTypesEachByName)
{
    const auto& rows = browser().listModel().allRows();
    std::vector<NodeType> nodeTypes;
    NodeTypeRegistry::instance().nodeTypes(nodeTypes);
    std::vector<NodeGraphType> graphTypes;
    NodeTypeRegistry::instance().graphTypes(graphTypes);
    // The registry's own list may or may not hold this type. The model adds it when it is absent,
    // so the expected count grows by one in just that case.
    const bool prefsListed = std::find(nodeTypes.begin(), nodeTypes.end(), NT_LOCAL_APP_PREFS) != nodeTypes.end();
    const size_t nodeRows = nodeTypes.size() + (prefsListed ? 0 : 1);
    // The 2 stands for the two headings. With four node rows, the headings are rows 0 and 5, the
    // node types rows 1 to 4, and the graph types start at row 6.
    ASSERT_EQ(rows.size(), 2 + nodeRows + graphTypes.size());
    EXPECT_EQ(rows[0].name, "Nodes");
    EXPECT_EQ(rows[0].kind, NodeItemListModel::headingRow);
    EXPECT_EQ(rows[nodeRows + 1].name, "Nodegraphs");
    EXPECT_EQ(rows[nodeRows + 1].kind, NodeItemListModel::headingRow);
    const auto byName = [](const NodeItemListModel::Row& a, const NodeItemListModel::Row& b) { return a.name < b.name; };
    // Each group is sorted on its own, so the two ranges skip the headings; the second starts one
    // past the "Nodegraphs" row, at nodeRows + 2.
    EXPECT_TRUE(std::is_sorted(rows.begin() + 1, rows.begin() + 1 + static_cast<long>(nodeRows), byName));
    EXPECT_TRUE(std::is_sorted(rows.begin() + 2 + static_cast<long>(nodeRows), rows.end(), byName));
    EXPECT_LT(rowOf(NT_OBJECTLAYER), rowOf(NT_OBJECTLAYER_MAP)) << "a name before the longer names it begins";

    const int prefs = rowOf(NT_LOCAL_APP_PREFS);
    // Row 0 would mean that the type is not listed. Stopping here also keeps the index below from
    // reading the heading instead.
    ASSERT_GT(prefs, 0) << "listed although internal";
    EXPECT_EQ(rows[static_cast<size_t>(prefs)].name, "NT_LOCAL_APP_PREFS");
    EXPECT_EQ(browser().listModel().getTooltipForRow(prefs), "");
    EXPECT_EQ(browser().listModel().getTooltipForRow(rowOf(NT_DISPLACEMENT)), "Displacement");
    const int standard = browser().listModel().rowOfGraphType(GT_STANDARD);
    EXPECT_EQ(rows[static_cast<size_t>(standard)].name, "GT_STANDARD");
    // The nearest invalid rows on either side: one before the first and one past the last.
    for (int outside : {-1, static_cast<int>(rows.size())})
        EXPECT_EQ(browser().listModel().getTooltipForRow(outside), "");
    // An unknown type of either kind gets row 0, the "Nodes" heading; unknown graph types do not
    // go to the "Nodegraphs" heading.
    EXPECT_EQ(rowOf(static_cast<NodeType>(987654)), 0);
    EXPECT_EQ(browser().listModel().rowOfGraphType(static_cast<NodeGraphType>(987654)), 0);
}

TEST_F(NodeItemBrowserTest, ANodeTypeShowsItsRecordWithTheCaretAtTheTop)
{
    browser().showNodeTypeInfo(NT_DISPLACEMENT);
    const std::string text = paneText(browser());
    // Ends right after the label of the attribute count, so the number itself is not fixed and the
    // test survives a change in the attributes of the type.
    const std::string head = "NT_DISPLACEMENT\n\n" + bullet + "Output Type    : PT_DISPLACEMENT\n" + bullet +
                             "Category       : Displacement|Displacement\n" + bullet +
                             "Default Name   : Displacement\n" + bullet + "#Attributes    : ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_FALSE(contains(text, "Linker Node"));
    EXPECT_TRUE(contains(text, "\n\n  Pins\n    P_")) << text;
    EXPECT_EQ(browser().infoPane().getCaretPosition(), 0);

    // Rendered into the pane that still holds the previous type, whose text is replaced. An empty
    // category keeps its line, with nothing after the colon.
    browser().showNodeTypeInfo(NT_LOCAL_APP_PREFS);
    EXPECT_TRUE(contains(paneText(browser()), bullet + "Category       : \n")) << "an empty category path";
    EXPECT_TRUE(contains(paneText(browser()), "\n\n  Attributes\n    A_"));
}

// Goes through the registered node types and compares the pane with the flags in each record: the
// linker line must be there exactly when isLinker is set, and the pin section exactly when the
// type has static pins.
TEST_F(NodeItemBrowserTest, OnlyLinkerTypesHaveALinkerLine)
{
    std::vector<NodeType> types;
    NodeTypeRegistry::instance().nodeTypes(types);
    int linkers = 0;
    for (NodeType type : types)
    {
        const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(type);
        ASSERT_NE(info, nullptr);
        browser().showNodeTypeInfo(type);
        const std::string text = paneText(browser());
        // For a type that is no linker this is "Input Linker" or "Output Linker" by the flag
        // alone; the check below then demands that the line is absent.
        const std::string expected = info->isOutputLinker ? "Output Linker" : "Input Linker";
        EXPECT_EQ(contains(text, bullet + "Linker Node    : " + expected + "\n"), info->isLinker)
            << IdNameRegistry::instance().nodeTypeName(type);
        EXPECT_EQ(contains(text, "  Pins\n"), info->pinInfos.count > 0) << IdNameRegistry::instance().nodeTypeName(type);
        linkers += info->isLinker ? 1 : 0;
    }
    // Without at least one linker among the types, the loop would have proved nothing about the
    // line being written.
    EXPECT_GT(linkers, 0);
}

TEST_F(NodeItemBrowserTest, AGraphTypeShowsItsRecordWithTheCaretAtTheEnd)
{
    browser().showGraphTypeInfo(GT_STANDARD);
    const std::string text = paneText(browser());
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The other tests use the same idiom.
    EXPECT_EQ(text.rfind("GT_STANDARD\n\n" + bullet + "Output Type    : ", 0), 0u) << text;
    EXPECT_TRUE(contains(text, bullet + "Inspectable    : true\n"));
    EXPECT_FALSE(contains(text, "Static Pins"));
    EXPECT_FALSE(contains(text, "  Pins"));
    EXPECT_EQ(browser().infoPane().getCaretPosition(), browser().infoPane().getTotalNumChars());
}

TEST_F(NodeItemBrowserTest, AMissingRecordIsReportedAndLeavesThePaneEmpty)
{
    // Fills the pane first, so that finding it empty afterwards shows that the failed lookup
    // cleared the old text.
    browser().showNodeTypeInfo(NT_DISPLACEMENT);
    browser().showNodeTypeInfo(static_cast<NodeType>(987654));
    EXPECT_TRUE(paneText(browser()).empty());
    EXPECT_EQ(appTest::countLinesContaining("No info found for node type 987654"), 1);
    // A different number from the node type above, so each message is counted by itself.
    browser().showGraphTypeInfo(static_cast<NodeGraphType>(987655));
    EXPECT_EQ(appTest::countLinesContaining("No info found for graph type 987655"), 1);
}

TEST_F(NodeItemBrowserTest, AttributeBlocksShowTheDefaultOfTheirType)
{
    // writeAttributeInfo adds to what the pane holds, so the pane is cleared first and the text
    // returned is exactly one block.
    const auto block = [&](const AttributeInfo& info) {
        browser().infoPane().clear();
        browser().writeAttributeInfo(info);
        return paneText(browser());
    };
    // Builds the expected line at indent 8, with the label padded to 15 characters: "Type" gets 11
    // spaces before the colon. Taking the larger of 15 and the label's length keeps resize from
    // shortening a long label.
    const auto line = [](const char* label, const std::string& value) {
        std::string padded = label;
        padded.resize(std::max<size_t>(15, padded.size()), ' ');
        return "        " + bullet + padded + ": " + value + "\n";
    };
    AttributeInfo array(A_VALUE, AT_FLOAT, true, "many");
    AttributeInfo bytes(A_VALUE, AT_BYTE, false, "a byte");
    // A file name attribute that is tied to both a package and a file name attribute, so that its
    // block shows the two "<->" lines after an empty default value.
    AttributeInfo package = AttributeInfo::makeFilename(A_FILENAME, "file", A_PACKAGE);
    package.fileAttributeId = A_SCRIPT;
    // One entry per kind of value, with the lines that must follow the "Array" line. Floats show
    // six decimals, and the parts of a vector are separated by one space. The array and the byte
    // attribute have no default lines at all.
    const struct
    {
        AttributeInfo info;
        std::vector<std::string> defaultLines;
    } cases[] = {
        {AttributeInfo::makeBool(A_VALUE, "on", true), {line("Default Value", "true")}},
        {AttributeInfo::makeInt(A_VALUE, "count", -3), {line("Default Value", "-3")}},
        {AttributeInfo::makeInt3(A_VALUE, "size", {1, 2, 3}), {line("Default Value", "1 2 3")}},
        {AttributeInfo::makeInt4(A_VALUE, "box", {1, 2, 3, 4}), {line("Default Value", "1 2 3 4")}},
        {AttributeInfo::makeFloat(A_VALUE, "gain", 0.5f), {line("Default Value", "0.500000")}},
        {AttributeInfo::makeFloat2(A_VALUE, "uv", {0.25f, -1.0f}), {line("Default Value", "0.250000 -1.000000")}},
        {AttributeInfo::makeString(A_VALUE, "text", "caf\xC3\xA9"), {line("Default Value", "caf\xC3\xA9")}},
        {std::move(package),
         {line("Default Value", ""), line("<-> Package", "A_PACKAGE"), line("<-> File Name", "A_SCRIPT")}},
        {std::move(array), {}},
        {std::move(bytes), {}},
    };
    for (const auto& entry : cases)
    {
        const IdNameRegistry& names = IdNameRegistry::instance();
        std::string expected = std::string("    ") + names.attributeIdName(entry.info.id) + "\n" +
                               line("Description", entry.info.description) +
                               line("Type", names.attributeTypeName(entry.info.type)) +
                               line("Array", entry.info.isArray ? "true" : "false");
        for (const std::string& value : entry.defaultLines)
            expected += value;
        // Compared as a whole, so an extra, missing or reordered line fails. The added line break
        // is the blank line that closes a block.
        EXPECT_EQ(block(entry.info), expected + "\n");
    }

    // The end version is exclusive and the block shows the last version before it: 2250000 becomes
    // 2249999, which reads 2.24.9999, and 2250001 becomes 2250000, which reads 2.25. An open end
    // less one is 0xfffffffe, still "current". A range from 0 to the open end restricts nothing
    // and gets no line.
    const std::pair<AttributeInfo, std::string> versions[] = {
        {AttributeInfo::makeInt(A_VALUE, "", 0, 0, 0xffffffffu), ""},
        {AttributeInfo::makeInt(A_VALUE, "", 0, 0, 2250000), line("Versions", "1.00 - 2.24.9999")},
        {AttributeInfo::makeInt(A_VALUE, "", 0, 2250000, 0xffffffffu), line("Versions", "2.25 - current")},
        {AttributeInfo::makeInt(A_VALUE, "", 0, 2050000, 2250001), line("Versions", "2.05 - 2.25")},
    };
    for (const auto& [info, expected] : versions)
    {
        const std::string text = block(info);
        // This check decides the unrestricted case, since the search for an empty expected line
        // below succeeds in any text.
        EXPECT_EQ(contains(text, "Versions"), !expected.empty()) << text;
        EXPECT_TRUE(contains(text, expected)) << expected;
    }
}

TEST_F(NodeItemBrowserTest, PinBlocksAndLongValuesInInfoLines)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(NT_DISPLACEMENT);
    ASSERT_NE(info, nullptr);
    ASSERT_GT(info->pinInfos.count, 0u);
    const NodePinInfo& pin = info->pinInfos.infos[0];
    // Written into the pane of a fresh browser, so the block has to begin the text.
    browser().writePinInfo(pin);
    const IdNameRegistry& names = IdNameRegistry::instance();
    const std::string text = paneText(browser());
    EXPECT_EQ(text.rfind(std::string("    ") + names.pinIdName(pin.id) + "\n        " + bullet + "Description    : ", 0),
              0u)
        << text;
    EXPECT_TRUE(contains(text, bullet + "Pin Name       : " + pin.name + "\n"));
    EXPECT_TRUE(contains(text, bullet + "Type           : " + names.pinTypeName(pin.type) + "\n"));
    EXPECT_TRUE(contains(text, bullet + "Label          : " + pin.label + "\n"));

    // A value is cut at 510 bytes, never inside a character; a long label is not cut.
    browser().infoPane().clear();
    // The 508 letters and the three-byte character make 511 bytes, one over the limit of 510.
    // Cutting at 510 would split that character, so it is dropped whole and 508 bytes remain.
    const std::string value = std::string(508, 'a') + "\xE2\x82\xAC" + "tail";
    browser().writeInfoLine(2, "A label longer than fifteen", "%s", value.c_str());
    EXPECT_EQ(paneText(browser()), "  " + bullet + "A label longer than fifteen: " + std::string(508, 'a') + "\n");
    browser().infoPane().clear();
    // The value is a printf format with its arguments; the one-letter label is padded to 15
    // characters.
    browser().writeInfoLine(0, "N", "%d|%s", 7, "x");
    EXPECT_EQ(paneText(browser()), bullet + "N              : 7|x\n");
}

TEST_F(NodeItemBrowserTest, SelectionAndTargetsRenderTypesAndHeadingsChangeNothing)
{
    juce::ListBox& list = browser().itemList();
    EXPECT_EQ(list.getName(), "itemslist");
    EXPECT_EQ(browser().infoPane().getName(), "descriptiontext");
    // At 900 by 500 the list spans x 4 to 204 and the pane x 212 to 896, which leaves a gap of 8
    // between them and a margin of 4 at the sides. Both run from y 24, below the labels, to 496.
    EXPECT_EQ(list.getBounds(), juce::Rectangle<int>(4, 24, 200, 472));
    EXPECT_EQ(browser().infoPane().getBounds(), juce::Rectangle<int>(212, 24, 684, 472));
    EXPECT_TRUE(browser().infoPane().isReadOnly());

    browser().showTarget(NT_DISPLACEMENT, GT_STANDARD);
    EXPECT_EQ(list.getSelectedRow(0), rowOf(NT_DISPLACEMENT));
    EXPECT_EQ(paneText(browser()).rfind("NT_DISPLACEMENT\n", 0), 0u);
    // A node type other than 0 takes precedence even when it has no row, so the valid graph type
    // passed with it is ignored and the heading is selected.
    browser().showTarget(static_cast<NodeType>(987654), GT_STANDARD);
    EXPECT_EQ(list.getSelectedRow(0), 0) << "the Nodes heading";
    EXPECT_EQ(paneText(browser()).rfind("NT_DISPLACEMENT\n", 0), 0u) << "a heading keeps the pane";
    // Only a node type of 0 lets the graph type choose the row.
    browser().showTarget(static_cast<NodeType>(0), GT_STANDARD);
    EXPECT_EQ(list.getSelectedRow(0), browser().listModel().rowOfGraphType(GT_STANDARD));
    EXPECT_EQ(paneText(browser()).rfind("GT_STANDARD\n", 0), 0u);
    // The list reports a deselection to its model as row -1, which the model ignores.
    list.deselectAllRows();
    EXPECT_EQ(paneText(browser()).rfind("GT_STANDARD\n", 0), 0u) << "a deselection keeps the pane";
}

// Driven through the display as a user would.
class NodeItemBrowserOnScreenTest : public guiTest::GuiAppTest
{
};

TEST_F(NodeItemBrowserOnScreenTest, TheUserClicksATypeAndWalksTheListWithTheArrows)
{
    using namespace guiTest;
    // Declared before the window that shows it, so the window is destroyed first and does not
    // outlive its content.
    NodeItemBrowser browser;
    TestWindow window(browser, 900, 500);
    juce::ListBox& list = browser.itemList();
    const int displacement = browser.listModel().rowOfNodeType(NT_DISPLACEMENT);
    // The row must be inside the visible part of the list before its position is read, or the
    // click would land somewhere else.
    list.scrollToEnsureRowIsOnscreen(displacement);
    ASSERT_TRUE(handlePostedMessages());
    const juce::Rectangle<int> rowArea = list.getRowPosition(displacement, true);
    moveTo(list, rowArea.getCentre());
    pressOrRelease(list, "mousedown 1");
    pressOrRelease(list, "mouseup 1");
    // The events come through the display, so the selection changes some time after they are sent;
    // the test pumps messages until it does.
    ASSERT_TRUE(pumpUntil([&] { return list.getSelectedRow(0) == displacement; }));
    // The keys sent below go to whichever window has the keyboard focus, so the test must not go
    // on before this application has it.
    ASSERT_TRUE(pumpUntil(applicationHasKeys)) << "the window never got the keys";
    EXPECT_EQ(paneText(browser).rfind("NT_DISPLACEMENT\n", 0), 0u);

    // The row below must be a type row too: moving onto a heading would leave the pane showing the
    // old type.
    const std::string next = browser.listModel().allRows()[static_cast<size_t>(displacement + 1)].name;
    xdotool("key Down");
    ASSERT_TRUE(pumpUntil([&] { return list.getSelectedRow(0) == displacement + 1; }));
    EXPECT_EQ(paneText(browser).rfind(next + "\n", 0), 0u);
    xdotool("key Up");
    ASSERT_TRUE(pumpUntil([&] { return list.getSelectedRow(0) == displacement; }));
    pressKeysAndWait(list, "Return Escape");
    EXPECT_EQ(list.getSelectedRow(0), displacement) << "Return and Escape leave the view as it is";

    const std::string shot = ::testing::TempDir() + "node_item_browser.png";
    // Removes a picture left by an earlier run, so that a file found there afterwards comes from
    // this one.
    std::remove(shot.c_str());
    pump(200);
    // Captures the whole display with ImageMagick's import; 0 means the command succeeded. The
    // picture is not compared with anything.
    EXPECT_EQ(std::system(("import -window root '" + shot + "' >/dev/null 2>&1").c_str()), 0);
}

} // namespace nodeItemBrowserTest
