/*
 * Checks how enum editors map stored values to menu ids and back. The fixture takes the P_MODEL
 * pin of the value kinds node, which lists -2, 0, 1 and 5, and the value node behind it. Tests
 * store a number, build an editor and compare its selection, or select an id and read the
 * attribute back. Undo steps are counted to show that a choice is one step.
 */
#include "ui/inspector/EnumComponent.h"

#include <gtest/gtest.h>

#include "nodes/EnumPinInfo.h"
#include "ui/MultiComboBox.h"
#include "ui/inspector/CompactEnumComponent.h"
#include "ui/inspector/InspectorTestSupport.h"

namespace enumComponentTest
{
using namespace inspectorTest;

class EnumComponentTest : public InspectorTest
{
protected:
    Node* kinds = nullptr;
    Node* model = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        kinds = valueKindsNode();
        model = valueOf(*kinds, P_MODEL);
    }

    void storeModel(int value) const
    {
        storeAttribute(model, A_VALUE, [value](AttributeValue& v) { v.setInt(value); });
    }
    int stored() const { return model->attributes().valueById(A_VALUE).getInt(); }
};

// The box's own list as "id text", in order.
std::vector<std::string> listOf(const juce::ComboBox& box)
{
    // Entries inside sub-menus are included, so the result shows the flattened order of the whole
    // menu.
    std::vector<std::string> out;
    for (int i = 0; i < box.getNumItems(); ++i)
        out.push_back(std::to_string(box.getItemId(i)) + " " + box.getItemText(i).toStdString());
    return out;
}

TEST_F(EnumComponentTest, AnUnlistedValueIsShownAsItIsFirstAndSnappedFromTheFirstReload)
{
    struct Case
    {
        int stored;
        int firstId;      // what a new editor selects
        juce::String firstText;
        int reloadedId;   // after the node's next change
    };
    // Ids are the value plus 1 from 0 upwards and the value itself below 0: a stored 3 first
    // selects id 4, then snaps to 5, which is id 6.
    const Case cases[] = {
        {3, 4, "", 6},      // not listed: an extra empty item; then the next listed value, 5
        {9, 10, "", 6},     // beyond every listed value: the largest
        {-2, -2, "Minus two", -2},
        {0, 1, "Zero", 1},
        {-7, -7, "", -2},
    };
    for (const Case& test : cases)
    {
        storeModel(test.stored);
        // A new editor for each case keeps the extra item of one unlisted value out of the next
        // case's menu.
        EnumComponent editor(&kinds->pin(P_MODEL), model);
        MultiComboBox* box = editor.comboBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getSelectedId(), test.firstId) << test.stored;
        EXPECT_EQ(box->getText(), test.firstText) << test.stored;
        // The reload of the node's next change.
        editor.itemChanged(ChangeEvent{});
        EXPECT_EQ(box->getSelectedId(), test.reloadedId) << test.stored;
        EXPECT_EQ(stored(), test.stored) << "snapping only shows";
    }
}

TEST_F(EnumComponentTest, TheMenuNestsLabelPathsAndAChoiceWritesItsValueAsOneStep)
{
    EnumComponent editor(&kinds->pin(P_MODEL), model);
    MultiComboBox& box = *editor.comboBox();
    // Leaves once each, depth first: the sub-menus come before the items of their menu.
    EXPECT_EQ(listOf(box), (std::vector<std::string>{"6 Five", "-2 Minus two", "1 Zero", "2 One"}));
    // Builds a second menu from the same entries, because the nesting cannot be seen in the box's
    // flat list.
    const std::unique_ptr<juce::PopupMenu[]> menus = kinds->pin(P_MODEL).info().enumeration.buildMenu();
    juce::PopupMenu::MenuItemIterator top(menus[0]);
    ASSERT_TRUE(top.next());
    ASSERT_NE(top.getItem().subMenu, nullptr);
    EXPECT_EQ(top.getItem().text, "Deep");
    juce::PopupMenu::MenuItemIterator second(*top.getItem().subMenu);
    ASSERT_TRUE(second.next());
    EXPECT_EQ(second.getItem().text, "Deeper");
    ASSERT_NE(second.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator third(*second.getItem().subMenu);
    ASSERT_TRUE(third.next());
    EXPECT_EQ(third.getItem().itemID, 6);

    struct Case
    {
        int id;
        int written;
    };
    for (const Case test : {Case{-2, -2}, Case{1, 0}, Case{6, 5}})
    {
        // Clears the history, so that each choice is counted from 0.
        UndoManager::reset();
        // The synchronous notification runs comboBoxChanged before the next line reads the
        // attribute.
        box.setSelectedId(test.id, juce::sendNotificationSync);
        EXPECT_EQ(stored(), test.written) << test.id;
        EXPECT_EQ(undoSteps(), 1u) << test.id;
    }
}

TEST_F(EnumComponentTest, WithoutListedValuesANumericBoxStandsInAndAnyNumberWritesTheFirstValue)
{
    // Starts from 7, so that the 0 found later must have been written by the edit.
    storeModel(7);
    // Declared before the editor, which refers to it, and so destroyed after it.
    const EnumPinInfo none;
    EnumComponent editor(none, model);
    ASSERT_EQ(editor.comboBox(), nullptr);
    ASSERT_NE(editor.fallbackBox(), nullptr);
    // 42.6 is rounded down to 42 and then snapped; with nothing listed the snap gives 0, which the
    // box shows as well.
    editor.fallbackBox()->setValue(42.6, true);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(editor.fallbackBox()->getText(), "0");
}

TEST_F(EnumComponentTest, TheOneLineEditorShowsAnUnlistedValueEmptyAndWritesAChoice)
{
    storeModel(3);
    CompactEnumComponent compact(model, "Model", kinds->pin(P_MODEL).info().enumeration);
    // Id 0 is the combo box's empty selection: unlike the full editor, this one does not add an
    // item for 3.
    EXPECT_EQ(compact.comboBox().getSelectedId(), 0) << "no extra item, no snapping";
    EXPECT_EQ(compact.comboBox().getText(), "");
    compact.comboBox().setSelectedId(-2, juce::sendNotificationSync);
    EXPECT_EQ(stored(), -2);
    EXPECT_EQ(undoSteps(), 1u);
}
} // namespace enumComponentTest
