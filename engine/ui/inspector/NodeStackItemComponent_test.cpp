#include "ui/inspector/NodeStackItemComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/ApplicationActions.h"
#include "nodes/LinkerNode.h"
#include "project/ProjectTestSupport.h"
#include "ui/MiniIconButton.h"
#include "ui/grapheditor/ItemMenuEntries.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/NodeStackLayout.h"
#include "ui/inspector/PinGroupHeader.h"
#include "ui/inspector/ValueComponent.h"

namespace nodeStackItemTest
{
using namespace inspectorTest;

class NodeStackItemTest : public InspectorTest
{
protected:
    static std::vector<int> menuIds(const juce::PopupMenu& menu)
    {
        std::vector<int> ids;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID != 0)
                ids.push_back(it.getItem().itemID);
        return ids;
    }

    static int countEntries(const NodeStackItemComponent& entry)
    {
        int count = 1;
        for (const NodeStackItemComponent* child : entry.childEntries())
            count += countEntries(*child);
        return count;
    }
};

TEST_F(NodeStackItemTest, TheTriangleStoresTheStateInTheItemForEveryLevelAndLaterSelection)
{
    showPane();
    Node* outer = add(scene(), IN_CONSUMER, "outer");
    Node* inner = add(scene(), IN_CONSUMER, "inner");
    outer->pin(P_BRIGHTNESS).connectTo(inner, 0);
    NodeItem* innerAmount = inner->pin(P_AMOUNT).ownedItem();

    select({inner});
    NodeStackItemComponent* amount = childFor(*root(), &inner->pin(P_AMOUNT));
    ASSERT_NE(amount, nullptr);
    EXPECT_FALSE(amount->isExpanded()) << "with a one-line editor level 1 stays closed by itself";
    EXPECT_NE(amount->compactEditorComponent(), nullptr);
    clickTriangle(*amount);
    EXPECT_TRUE(amount->isExpanded());
    EXPECT_EQ(innerAmount->collapseState(), 2);
    clickTriangle(*amount);
    EXPECT_FALSE(amount->isExpanded());
    EXPECT_EQ(innerAmount->collapseState(), 1);

    // Under the outer consumer the same value stands at level 2 and stays closed as stored; a
    // click opens it there and stores that.
    select({outer});
    NodeStackItemComponent* innerEntry = opened(childFor(*root(), &outer->pin(P_BRIGHTNESS)));
    ASSERT_NE(innerEntry, nullptr);
    NodeStackItemComponent* deep = childFor(*innerEntry, &inner->pin(P_AMOUNT));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->entryLevel(), 2);
    EXPECT_FALSE(deep->isExpanded());
    clickTriangle(*deep);
    EXPECT_EQ(innerAmount->collapseState(), 2);

    // Collapsing all stores nothing: the next showing opens the entries as their items remember.
    select({inner});
    stack().collapseAll();
    EXPECT_FALSE(childFor(*root(), &inner->pin(P_AMOUNT))->isExpanded());
    select({outer});
    select({inner});
    EXPECT_TRUE(childFor(*root(), &inner->pin(P_AMOUNT))->isExpanded());
    EXPECT_FALSE(childFor(*root(), &inner->pin(P_POWER))->isExpanded()) << "never stored: closed by itself";

    // Without a one-line editor a level-1 entry that never stored a state opens by itself.
    select({holderWithPins(1, inspectorTypes().dynamicText)});
    ASSERT_EQ(root()->childEntries().size(), 1u);
    EXPECT_TRUE(root()->childEntries().front()->isExpanded());
    EXPECT_EQ(root()->childEntries().front()->compactEditorComponent(), nullptr);
}

TEST_F(NodeStackItemTest, ThePinLabelShrinksWithTheNameButKeeps71Percent)
{
    struct Case
    {
        double pin, name;
        int gap, width;
    };
    const Case cases[] = {
        {200, 200, 200, 142}, {50, 50, 200, 50}, {100, 300, 200, 71}, {300, 0, 200, 200}, {0, 0, 200, 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(nodeStackLayout::pinLabelWidth(test.pin, test.name, test.gap), test.width)
            << test.pin << " " << test.name << " " << test.gap;

    // In an entry the two labels fill the gap left of the type selector.
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    Node* shared = add(scene(), NT_INT, "a shared integer value with a long name");
    consumer->pin(P_POWER).connectTo(shared, 0);
    select({consumer});
    NodeStackItemComponent* power = childFor(*root(), &consumer->pin(P_POWER));
    ASSERT_NE(power, nullptr);
    ASSERT_NE(power->nameLabelComponent(), nullptr);
    EXPECT_EQ(power->pinLabelComponent()->getText(), "Power: ");
    EXPECT_EQ(power->pinLabelComponent()->getX(), 0);
    EXPECT_EQ(power->nameLabelComponent()->getX(), power->pinLabelComponent()->getRight());
    EXPECT_EQ(power->nameLabelComponent()->getRight(), power->typeSelector().getX());
}

TEST_F(NodeStackItemTest, AGroupIsABarAndLeavingItLeavesABandBeforeTheUngroupedPins)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    select({consumer});
    NodeStackItemComponent* power = childFor(*root(), &consumer->pin(P_POWER));
    NodeStackItemComponent* size = childFor(*root(), &consumer->pin(P_SIZE));
    NodeStackItemComponent* width = childFor(*root(), &consumer->pin(P_WIDTH));
    NodeStackItemComponent* brightness = childFor(*root(), &consumer->pin(P_BRIGHTNESS));
    PinGroupHeader* shape = root()->groupHeader("Shape");
    ASSERT_TRUE(power && size && width && brightness && shape);
    EXPECT_EQ(shape->getY(), power->getBottom() + 4);
    EXPECT_EQ(shape->getHeight(), 22);
    EXPECT_EQ(size->getY(), shape->getBottom());
    EXPECT_EQ(brightness->getY(), width->getBottom() + 4 + 22);

    // Closing the group hides its pins and is remembered on the node.
    shape->mouseDown(mouseEventAt(*shape, {40, 10}));
    EXPECT_FALSE(size->isVisible());
    EXPECT_EQ(brightness->getY(), shape->getBottom() + 22);
    EXPECT_EQ(consumer->pinGroupState("Shape"), 1);
    changes().clearSelection();
    select({consumer});
    EXPECT_FALSE(root()->groupHeader("Shape")->isGroupExpanded());
}

TEST_F(NodeStackItemTest, ANameEditRenamesOnceAndOnlyUpdatesTheLabels)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    select({consumer});
    NodeStackItemComponent* shownRoot = root();
    juce::Label* name = shownRoot->nameLabelComponent();
    ASSERT_NE(name, nullptr);
    int renames = 0;
    struct NameWatch : NodeItemObserver
    {
        int* count;
        void notify(const ChangeEvent&, void*) override { ++*count; }
    } watch;
    watch.count = &renames;
    changes().observe(consumer, &watch, ITEM_NAME_CHANGED, nullptr);

    name->showEditor();
    ASSERT_NE(name->getCurrentTextEditor(), nullptr);
    name->getCurrentTextEditor()->setText("renamed", false);
    // What the editor's Return key does: the label takes the text and tells its listeners.
    name->hideEditor(false);
    changes().stopObserving(&watch);
    EXPECT_EQ(consumer->name(), "renamed");
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(root(), shownRoot) << "a rename rebuilds nothing";
    EXPECT_EQ(name->getText(), "renamed");
}

TEST_F(NodeStackItemTest, TheMenuShowsItemsOfTheProjectElsewhereAndPinsGetThePinEntries)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    select({consumer});
    juce::PopupMenu inProject;
    root()->fillContextMenu(inProject);
    EXPECT_EQ(menuIds(inProject), (std::vector<int>{2, 3, 4, 5, 6, 8, 10, 9}));
    juce::PopupMenu pinMenu;
    childFor(*root(), &consumer->pin(P_TEXTURE))->fillContextMenu(pinMenu);
    EXPECT_EQ(menuIds(pinMenu), (std::vector<int>{7, 5, 8, 10, 9}));

    // A "Show in" choice goes to the application's views.
    struct Recorder : ItemMenuServices
    {
        std::vector<std::string> calls;
        bool canPaste() const override { return false; }
        NodeGraph* clipboardGraph() const override { return nullptr; }
        void copyToClipboard(const std::vector<NodeItem*>&) override {}
        void showInOutliner(NodeItem* item, NodePin*) override { calls.push_back("outliner " + item->name()); }
        void showInGraphEditor(NodeItem* item, NodePin*) override { calls.push_back("editor " + item->name()); }
        void showInLuaApiBrowser(NodeItem* item) override { calls.push_back("browser " + item->name()); }
    } recorder;
    setItemMenuServices(&recorder);
    for (const int id : {8, 10, 9})
        root()->performContextMenuChoice(id);
    setItemMenuServices(&ApplicationActions::itemMenuServices());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"outliner consumer", "editor consumer", "browser consumer"}));

    // An item outside the project (a graph of its own) has nowhere else to be shown.
    RootNodeGraph elsewhere;
    Node* outside = add(elsewhere, IN_CONSUMER, "outside");
    select({outside});
    juce::PopupMenu outsideMenu;
    root()->fillContextMenu(outsideMenu);
    EXPECT_EQ(menuIds(outsideMenu), (std::vector<int>{2, 3, 4, 5, 6}));
    changes().clearSelection();
}

TEST_F(NodeStackItemTest, HeaderControlsAnEntryLacksTakeNoSpace)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    NodeGraph* graph = scene().createGraph(GT_STANDARD, 0, "graph", false, {0, 0});
    select({consumer});
    // The root has neither a linear/logarithmic toggle nor a header button.
    juce::Component* header = root()->headerComponent();
    EXPECT_EQ(root()->logToggleButton(), nullptr);
    EXPECT_EQ(root()->typeSelector().getX(), header->getWidth() - 110);
    // "Amount" has the toggle and nothing else.
    NodeStackItemComponent* amount = opened(childFor(*root(), &consumer->pin(P_AMOUNT)));
    ASSERT_NE(amount->logToggleButton(), nullptr);
    EXPECT_EQ(amount->logToggleButton()->getX(), amount->headerComponent()->getWidth() - 20);
    EXPECT_EQ(amount->typeSelector().getX(), amount->headerComponent()->getWidth() - 130);
    // A graph has the view-mode button and no toggle.
    select({graph});
    ASSERT_NE(root()->headerButtonComponent(), nullptr);
    EXPECT_EQ(root()->logToggleButton(), nullptr);
    EXPECT_EQ(root()->typeSelector().getX(), root()->headerComponent()->getWidth() - 130);
}

TEST_F(NodeStackItemTest, AValueChangeReloadsTheEditorAndRebuildsNoEntry)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    select({consumer});
    stack().expandAll();
    std::vector<const juce::Component*> before;
    for (const NodeStackItemComponent* child : root()->childEntries())
        before.insert(before.end(), {child, child->editorComponent()});
    NodeItem* value = consumer->pin(P_SIZE).ownedItem();
    AttributeValue& stored = value->attributes().valueById(A_VALUE);
    stored.setFloat3({0.25f, 0.0f, 0.0f});
    value->attributes().noteWrite(stored);
    value->evaluate(true);
    std::vector<const juce::Component*> after;
    for (const NodeStackItemComponent* child : root()->childEntries())
        after.insert(after.end(), {child, child->editorComponent()});
    EXPECT_EQ(after, before);
    auto* editor = dynamic_cast<ValueComponent*>(childFor(*root(), &consumer->pin(P_SIZE))->editorComponent());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->box(0)->getValue(), 0.25);
}

TEST_F(NodeStackItemTest, ARefusedTypeChoiceResetsTheSelectorAndKeepsTheSelection)
{
    showPane();
    NodeGraph* graph = scene().createGraph(GT_STANDARD, 0, "graph", false, {0, 0});
    Node* output = graph->createNode(linkerType(true, PT_FLOAT), 0, "out", false, false, {0.0f, 0.0f});
    select({output});
    NodeStackItemComponent* shownRoot = root();
    ASSERT_NE(shownRoot, nullptr);
    juce::ComboBox& selector = shownRoot->typeSelector();
    const int before = selector.getSelectedId();
    const int other = selector.getItemId(0) != before ? selector.getItemId(0) : selector.getItemId(1);
    selector.setSelectedId(other, juce::sendNotificationSync);
    EXPECT_EQ(appTest::countLinesContaining("Linker nodes can't be replaced."), 1);
    EXPECT_EQ(root(), shownRoot);
    EXPECT_EQ(selector.getSelectedId(), before);
    EXPECT_TRUE(changes().isSelected(output));
}

TEST_F(NodeStackItemTest, AValueNodesEntryIsRebuiltWhenItsChainChanges)
{
    showPane();
    Node* value = add(scene(), NT_FLOAT, "value");
    Node* first = add(scene(), IN_CONSUMER, "first");
    first->pin(P_AMOUNT).connectTo(value, 0);
    select({value});
    NodeStackItemComponent* before = root();
    ASSERT_NE(before, nullptr);
    first->pin(P_SIZE).connectTo(value, 4);
    EXPECT_NE(root(), before);
    EXPECT_EQ(root()->rowData().item(), value);
}

TEST_F(NodeStackItemTest, ALoopOfLinkersClosedByASceneStaysFinite)
{
    showPane();
    NodeGraph* first = scene().createGraph(GT_STANDARD, 0, "first", false, {0, 0});
    NodeGraph* second = scene().createGraph(GT_STANDARD, 0, "second", false, {0, 0});
    auto linker = [](NodeGraph& graph, bool output, float x) {
        return graph.createNode(linkerType(output, PT_FLOAT), 0, "", false, false, {x, 0.0f});
    };
    Node* in1 = linker(*first, false, 0);
    Node* out1 = linker(*first, true, 1);
    Node* in2 = linker(*second, false, 0);
    Node* out2 = linker(*second, true, 1);
    out1->pin(P_INPUT).connectTo(in1, 0);
    out2->pin(P_INPUT).connectTo(in2, 0);
    in2->pin(P_INPUT).connectTo(out1, 0);
    in1->pin(P_INPUT).connectTo(out2, 0);
    first->setCollapseState(2);
    second->setCollapseState(2);

    select({first});
    ASSERT_NE(root(), nullptr);
    stack().expandAll();
    EXPECT_LT(countEntries(*root()), 10);
}

TEST_F(NodeStackItemTest, ASavedSceneKeepsTheEntriesStates)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    select({consumer});
    // Opened: by itself it would stay closed with its one-line editor.
    clickTriangle(*childFor(*root(), &consumer->pin(P_AMOUNT)));
    PinGroupHeader* shape = root()->groupHeader("Shape");
    shape->mouseDown(mouseEventAt(*shape, {40, 10}));

    projectTest::TemporaryFolder folder;
    const std::string file = folder.folder + "/entries.rvs";
    ASSERT_TRUE(ProjectManager::instance()->saveProject(FileName(file)));
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0)
    {
        const std::string amountPin = consumer->pin(P_AMOUNT).name();
        const auto query = [&](const std::string& path) {
            const std::string command = "xmllint --xpath \"string(" + path + ")\" '" + file + "' 2>/dev/null";
            std::string out;
            if (FILE* pipe = popen(command.c_str(), "r"))
            {
                char buffer[256];
                while (fgets(buffer, sizeof buffer, pipe) != nullptr)
                    out += buffer;
                pclose(pipe);
            }
            return out.substr(0, out.find_last_not_of('\n') + 1);
        };
        EXPECT_EQ(query("//node[@name='consumer']/pin[@name='" + amountPin + "']/node/@collapse"), "2");
        EXPECT_EQ(query("//node[@name='consumer']/@pinGroups"), "\"Shape\" 1");
    }

    changes().clearSelection();
    ASSERT_TRUE(ProjectManager::instance()->loadProject(FileName(file)));
    std::vector<NodeItem*> found;
    scene().findItemsByName("consumer", found, false);
    ASSERT_EQ(found.size(), 1u);
    Node* loaded = static_cast<Node*>(found.front());
    select({loaded});
    EXPECT_TRUE(childFor(*root(), &loaded->pin(P_AMOUNT))->isExpanded());
    EXPECT_FALSE(childFor(*root(), &loaded->pin(P_POWER))->isExpanded());
    EXPECT_FALSE(root()->groupHeader("Shape")->isGroupExpanded());
}
} // namespace nodeStackItemTest
