/*
 * Checks a combo box built from a nested popup menu, first as an object and then with its menu
 * open on a display. The plain tests read the item list and the popup options directly. The
 * on-screen fixture puts a 160 by 20 box with a counting listener into a host window; its tests
 * arm their reactions with actWhen before they click the box, then pump messages until the outcome
 * can be seen. TearDown takes the window down before the box.
 */
#include "ui/MultiComboBox.h"

#include <gtest/gtest.h>

#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiMenuTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace multiComboBoxTest
{
using namespace guiTest;

// "One", a separator, a section header, "Group" (with "Two" and "Deeper" holding "Three"),
// then "Four".
juce::PopupMenu nestedMenu()
{
    juce::PopupMenu deeper;
    deeper.addItem(3, "Three");
    juce::PopupMenu group;
    group.addItem(2, "Two");
    group.addSubMenu("Deeper", deeper);
    juce::PopupMenu menu;
    menu.addItem(1, "One");
    menu.addSeparator();
    menu.addSectionHeader("Heading");
    menu.addSubMenu("Group", group);
    menu.addItem(4, "Four");
    return menu;
}

// Gives each entry as its id, a space and its text, such as "3 Three", so one comparison covers
// ids, texts and order.
std::vector<std::string> listOf(const juce::ComboBox& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.getNumItems(); ++i)
        out.push_back(std::to_string(box.getItemId(i)) + " " + box.getItemText(i).toStdString());
    return out;
}

struct CountingListener : juce::ComboBox::Listener
{
    int changes = 0;
    void comboBoxChanged(juce::ComboBox*) override { ++changes; }
};

class MultiComboBoxTest : public appTest::StartedAppTest
{
};

TEST_F(MultiComboBoxTest, ItsListHoldsEveryLeafOnceDepthFirstAndNothingAddedLater)
{
    juce::PopupMenu menu = nestedMenu();
    MultiComboBox box("choices", menu);
    EXPECT_EQ(listOf(box), (std::vector<std::string>{"1 One", "2 Two", "3 Three", "4 Four"}));
    box.setSelectedId(3, juce::dontSendNotification);
    EXPECT_EQ(box.getText(), "Three");
    // The caller's menu grows after the box was built from it; the box must still count four
    // entries.
    menu.addItem(5, "Five");
    EXPECT_EQ(box.getNumItems(), 4);
}

TEST_F(MultiComboBoxTest, ItsMenuItemsAreAsHighAsTheBoxWithin12And24Pixels)
{
    juce::PopupMenu menu = nestedMenu();
    MultiComboBox box("choices", menu);
    struct Case
    {
        int height, itemHeight;
    };
    // Each case pairs a box height with the expected row height: 30 is cut to 24, 10 is raised to
    // 12 and 18 passes unchanged.
    for (const Case test : {Case{30, 24}, Case{10, 12}, Case{18, 18}})
    {
        box.setSize(140, test.height);
        const juce::PopupMenu::Options options = box.popupOptions();
        EXPECT_EQ(options.getStandardItemHeight(), test.itemHeight) << test.height;
        EXPECT_EQ(options.getMinimumWidth(), 140);
        EXPECT_EQ(options.getMaximumNumColumns(), 1);
        EXPECT_EQ(options.getTargetComponent(), &box);
    }
}

// The menu is declared before the box because SetUp builds the box from it; host and listener also
// outlive the box, which TearDown destroys explicitly.
class MultiComboBoxOnScreenTest : public GuiAppTest
{
protected:
    juce::PopupMenu menu = nestedMenu();
    juce::Component host;
    std::unique_ptr<MultiComboBox> box;
    CountingListener listener;
    std::unique_ptr<TestWindow> window;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        box = std::make_unique<MultiComboBox>("choices", menu);
        box->addListener(&listener);
        host.addAndMakeVisible(*box);
        box->setBounds(20, 20, 160, 20);
        window = std::make_unique<TestWindow>(host, 400, 300);
    }

    void TearDown() override
    {
        window.reset();
        // Does nothing when a test has already destroyed the box.
        box.reset();
        GuiAppTest::TearDown();
    }

    bool menuShown() const { return shownMenu(*window) != nullptr; }
};

TEST_F(MultiComboBoxOnScreenTest, ALeafChosenInASubMenuIsSelectedAndADismissChangesNothing)
{
    const ModalWatchdog watchdog(4 * displayWait);
    // Into "Group", then "Deeper", then a click on "Three".
    // A menu takes no click in its first quarter second: each waits a little once it shows.
    actWhen([] { return shownMenuItem("Group") != nullptr; }, [] { clickMenuItem(*shownMenuItem("Group")); },
            "the box's menu", 300);
    actWhen([] { return shownMenuItem("Deeper") != nullptr; }, [] { clickMenuItem(*shownMenuItem("Deeper")); },
            "the sub-menu", 300);
    actWhen([] { return shownMenuItem("Three") != nullptr; }, [] { clickMenuItem(*shownMenuItem("Three")); },
            "the nested sub-menu", 300);
    // The point is the centre of the box. The three reactions are armed before this click because
    // it is what opens the menu they wait for.
    clickAt(*box, {80, 10});
    ASSERT_TRUE(pumpUntil([&] { return listener.changes == 1; }));
    EXPECT_EQ(box->getSelectedId(), 3);
    EXPECT_EQ(box->getText(), "Three");
    EXPECT_TRUE(pumpUntil([&] { return !menuShown(); }));

    // Escape closes the menu with nothing chosen.
    actWhen([&] { return menuShown() && applicationHasKeys(); }, [] { xdotool("key Escape"); }, "the box's menu", 300);
    clickAt(*box, {80, 10});
    ASSERT_TRUE(pumpUntil([&] { return !menuShown(); }));
    // Delivers what is still queued, so a late change notice would be counted before the checks
    // below. The 1 comes from the first choice.
    EXPECT_TRUE(handlePostedMessages());
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(box->getSelectedId(), 3);
}

TEST_F(MultiComboBoxOnScreenTest, ABoxGoneWhileItsMenuIsOpenIgnoresTheResult)
{
    const ModalWatchdog watchdog(4 * displayWait);
    bool deleted = false;
    actWhen([] { return shownMenuItem("Four") != nullptr; },
            [&] {
                // The item is looked up before the box goes and only compared afterwards: it is
                // clicked only if the menu still shows the same component.
                juce::Component* four = shownMenuItem("Four");
                box.reset();
                deleted = true;
                // Whatever the menu does now, a choice there reaches no box.
                if (shownMenuItem("Four") == four)
                    clickMenuItem(*four);
            },
            "the box's menu", 300);
    clickAt(*box, {80, 10});
    // The flag is part of the condition because the menu is also absent before it opens; without
    // it the wait could end at once.
    ASSERT_TRUE(pumpUntil([&] { return deleted && !menuShown(); }));
    EXPECT_TRUE(handlePostedMessages());
    EXPECT_EQ(listener.changes, 0);
}

TEST_F(MultiComboBoxOnScreenTest, AnEmptyMenuShowsTheNoChoicesTextAndKeepsIt)
{
    juce::PopupMenu empty;
    empty.addSeparator();
    MultiComboBox bare("bare", empty);
    bare.setTextWhenNoChoicesAvailable("(nothing here)");
    host.addAndMakeVisible(bare);
    bare.setBounds(20, 60, 160, 20);
    const ModalWatchdog watchdog(4 * displayWait);
    bool shown = false;
    // A disabled item names itself to no accessibility client: what the menu held is checked.
    actWhen([&] { return menuShown() && applicationHasKeys(); },
            [&] {
                shown = true;
                xdotool("key Escape");
            },
            "the empty box's menu", 300);
    clickAt(bare, {80, 10});
    ASSERT_TRUE(pumpUntil([&] { return shown && !menuShown(); }));
    std::vector<std::string> kept;
    // Walks the caller's own menu, not the box: the placeholder is expected there, with id 1 and
    // disabled, even after the popup has closed.
    for (juce::PopupMenu::MenuItemIterator items(empty); items.next();)
        if (!items.getItem().isSeparator)
            kept.push_back(std::to_string(items.getItem().itemID) + " " + items.getItem().text.toStdString() +
                           (items.getItem().isEnabled ? "" : " (disabled)"));
    EXPECT_EQ(kept, (std::vector<std::string>{"1 (nothing here) (disabled)"}));
    // 0 is the combo box's id for no selection.
    EXPECT_EQ(bare.getSelectedId(), 0);
    // The box is local to this test while host belongs to the fixture, so it is detached before it
    // goes out of scope.
    host.removeChildComponent(&bare);
}
} // namespace multiComboBoxTest
