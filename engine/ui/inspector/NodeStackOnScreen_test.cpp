// The inspector beside a graph editor in a window on a virtual display, driven with xdotool as a
// user would: select a node, open and close entries, type into and drag a value, open an entry's
// menu and pick a type from its selector. Screenshots go to the temporary folder
// (inspector_*.png).

#include "ui/inspector/NodeStackComponent.h"

#include "app/ApplicationActions.h"
#include "nodes/NodeTypeRegistry.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiMenuTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/inspector/FloatComponent.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/NsPinData.h"

namespace nodeStackOnScreenTest
{
using namespace guiTest;
using inspectorTest::IN_CONSUMER;

void screenshot(const std::string& name)
{
    const std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                 .getChildFile("inspector_" + name + ".png")
                                 .getFullPathName()
                                 .toStdString();
    std::system(("import -window root '" + path + "' >/dev/null 2>&1").c_str());
}

// The graph editor on the left, the inspector on the right.
class InspectorHost : public juce::Component
{
public:
    explicit InspectorHost(NodeGraph& graph) : panel(&graph)
    {
        addAndMakeVisible(panel);
        addAndMakeVisible(inspector);
    }

    void resized() override
    {
        panel.setBounds(0, 0, 560, getHeight());
        inspector.setBounds(560, 0, getWidth() - 560, getHeight());
    }

    NodeGraphEditorPanel panel;
    NodeStackComponent inspector;
};

class NodeStackOnScreenTest : public GuiAppTest
{
protected:
    std::unique_ptr<InspectorHost> host;
    std::unique_ptr<TestWindow> window;
    Node* consumer = nullptr;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        inspectorTest::inspectorTypes();
        UndoManager::reset();
        RootNodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
        // Clear of the overview square in the panel's top left corner, which takes the clicks
        // that fall into it.
        consumer = scene.createNode(IN_CONSUMER, 0, "Consumer", false, true, {250.0f, 200.0f});
        host = std::make_unique<InspectorHost>(scene);
        window = std::make_unique<TestWindow>(*host, 1000, 640);
    }

    void TearDown() override
    {
        window.reset();
        host.reset();
        GuiAppTest::TearDown();
    }

    NodeStackItemComponent* root() const { return host->inspector.stack().rootEntry(); }
    NodeStackItemComponent* entryOf(PinId id) const
    {
        return root() != nullptr ? inspectorTest::childFor(*root(), &consumer->pin(id)) : nullptr;
    }
    FloatComponent* amountEditor() const
    {
        NodeStackItemComponent* entry = entryOf(P_AMOUNT);
        return entry != nullptr ? dynamic_cast<FloatComponent*>(entry->editorComponent()) : nullptr;
    }
    Zizuza::Vec3<float> amount() const { return consumer->pin(P_AMOUNT).readFloat3(); }
};

TEST_F(NodeStackOnScreenTest, AUserInspectsANodeAndEditsItsValues)
{
    // Select the node with a click on its box.
    NodeItemComponent* box = host->panel.findComponent(consumer);
    ASSERT_NE(box, nullptr);
    clickAt(host->panel, host->panel.graphToView(box->getCentre()).roundToInt());
    ASSERT_TRUE(pumpUntil([&] { return root() != nullptr && root()->rowData().item() == consumer; }));
    pump(300);
    screenshot("selected");

    // Open, close and open the "Amount" entry with its triangle (it shows its one-line editor
    // while closed); the item remembers.
    NodeStackItemComponent* entry = entryOf(P_AMOUNT);
    ASSERT_NE(entry, nullptr);
    NodeItem* value = consumer->pin(P_AMOUNT).ownedItem();
    EXPECT_FALSE(entry->isExpanded());
    clickAt(*entry, {31, 11});
    EXPECT_TRUE(pumpUntil([&] { return entry->isExpanded() && value->collapseState() == 2; }));
    clickAt(*entry, {31, 11});
    EXPECT_TRUE(pumpUntil([&] { return !entry->isExpanded() && value->collapseState() == 1; }));
    pump(200);
    screenshot("closed");
    clickAt(*entry, {31, 11});
    EXPECT_TRUE(pumpUntil([&] { return entry->isExpanded() && value->collapseState() == 2; }));

    // Type into the first box; one undo restores the value.
    FloatComponent* editor = amountEditor();
    ASSERT_NE(editor, nullptr);
    const Zizuza::Vec3<float> before = amount();
    NumericBox& first = *editor->box(0);
    editLabel(first, {first.getWidth() / 2, first.getHeight() / 2}, "7.5");
    EXPECT_TRUE(pumpUntil([&] { return amount().x == 7.5f; }));
    screenshot("typed");
    EXPECT_TRUE(ApplicationActions::undoOrRedo(false));
    EXPECT_EQ(amount().x, before.x);

    // Drag the second box for a while; one undo restores it.
    NumericBox& second = *editor->box(1);
    const juce::Point<int> start(second.getWidth() / 3, second.getHeight() / 2);
    PointerGesture drag(second);
    drag.move(start).press();
    for (int step = 1; step <= 6; ++step)
        drag.move(start + juce::Point<int>(10 * step, 0));
    drag.release();
    ASSERT_TRUE(drag.perform());
    EXPECT_TRUE(pumpUntil([&] { return amount().y != before.y; }));
    screenshot("dragged");
    EXPECT_TRUE(ApplicationActions::undoOrRedo(false));
    EXPECT_EQ(amount().y, before.y);
    EXPECT_EQ(amountEditor()->box(1)->getValue(), double(before.y));
}

TEST_F(NodeStackOnScreenTest, AnEntrysMenuAndItsTypeSelectorAct)
{
    ChangeManager::instance()->setSelection({consumer}, {}, false, true);
    ASSERT_TRUE(pumpUntil([&] { return root() != nullptr; }));
    const ModalWatchdog watchdog(4 * displayWait);

    // A right click on the entry's header opens its menu; Escape closes it with nothing done.
    NodeStackItemComponent* entry = entryOf(P_AMOUNT);
    ASSERT_NE(entry, nullptr);
    juce::StringArray titles;
    actWhen([&] { return shownMenu(*window) != nullptr && applicationHasKeys(); },
            [&] {
                collectMenuTitles(*shownMenu(*window), titles);
                screenshot("menu");
                xdotool("key Escape");
            },
            "the entry's menu on the screen", 300);
    clickAt(*entry, {60, 11}, 3);
    EXPECT_TRUE(pumpUntil([&] { return !titles.isEmpty() && shownMenu(*window) == nullptr; }));
    EXPECT_TRUE(titles.contains("Copy") && titles.contains("Delete") && titles.contains("Show in Outliner"))
        << titles.joinIntoString(", ").toStdString();
    EXPECT_NE(consumer->pin(P_AMOUNT).ownedItem(), nullptr);

    // Another float type picked in the selector (in the header of the opened entry) replaces the
    // value node; the entry follows.
    clickAt(*entry, {31, 11});
    ASSERT_TRUE(pumpUntil([&] { return entry->isExpanded(); }));
    std::string picked;
    for (const auto& [name, entryInfo] : NodeTypeRegistry::instance().creatorsForPinType(PT_FLOAT))
        if (name != "Float value")
        {
            picked = name;
            break;
        }
    ASSERT_FALSE(picked.empty());
    const NodeType before = static_cast<Node*>(consumer->pin(P_AMOUNT).ownedItem())->type();
    actWhen([&] { return shownMenu(*window) != nullptr && menuItem(*shownMenu(*window), picked) != nullptr; },
            [&] {
                screenshot("selector");
                const juce::Point<int> at = menuItem(*shownMenu(*window), picked)->getScreenBounds().getCentre();
                xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
            },
            "the type selector's list on the screen", 300);
    clickAt(entry->typeSelector(), {40, 8});
    ASSERT_TRUE(pumpUntil([&] {
        const NodeItem* owned = consumer->pin(P_AMOUNT).inputNode();
        return owned != nullptr && owned->isNode() && static_cast<const Node*>(owned)->type() != before;
    }));
    EXPECT_TRUE(pumpUntil([&] { return entryOf(P_AMOUNT) != nullptr && entryOf(P_AMOUNT)->typeSelector().getText() == juce::String(picked); }));
    pump(300);
    screenshot("picked");
}
} // namespace nodeStackOnScreenTest
