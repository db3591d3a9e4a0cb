/*
 * Tests the multi connect menu without showing it: clicks go straight to buttonClicked, and the
 * results are read from the toggles, the candidates and the panel's list of previews. The fixture
 * supplies a colour node as the source and a diffuse material as the target. A second test lays
 * out ToggleGroup on its own, without a menu or a wire.
 */
#include "ui/inspector/MultiConnectPopupMenu.h"

#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"

namespace multiConnectPopupMenuTest
{
using namespace graphEditorTest;

class MultiConnectTest : public GraphEditorTest
{
protected:
    Node* source = nullptr;
    Node* target = nullptr;

    // A colour output over a diffuse material, which has several texture inputs.
    void SetUp() override
    {
        GraphEditorTest::SetUp();
        source = root->createNode(NT_TEX_RGB, 0, "colour", false, true, {0, -200});
        target = root->createNode(NT_MAT_DIFFUSE, 0, "diffuse", false, true, {0, 100});
        showPanel();
    }

    PinComponent& output() { return *box(source).getOutputPinComponents()[0]; }
};

TEST_F(MultiConnectTest, EveryCompatibleInputIsAToggleWithAPreviewThatTheButtonsSwitch)
{
    ASSERT_TRUE(canMultiConnect(output(), box(target)));
    EXPECT_FALSE(canMultiConnect(output(), box(source))) << "not the source's own box";
    // Counted from the pins themselves, as an independent measure for the number of toggles and
    // previews.
    size_t compatible = 0;
    for (PinComponent* input : box(target).getPinComponents())
        compatible += input->getPin()->canConnectTo(source, true) ? 1 : 0;
    // One input holds a node already: "Empty" leaves it off.
    NodePin* filled = nullptr;
    // Keeps the last input of this kind, or stays null when none owns a node.
    for (PinComponent* input : box(target).getPinComponents())
        if (input->getPin()->canConnectTo(source, true) && input->getPin()->ownedItem() != nullptr)
            filled = input->getPin();
    {
        // The menu lives only in this block, so the checks after it see what its destructor
        // leaves.
        MultiConnectPopupMenu menu(*panel, output(), box(target));
        ASSERT_EQ(menu.getToggles().size(), compatible);
        EXPECT_EQ(panel->getPreviewConnectors().size(), compatible);
        menu.buttonClicked(&menu.getNoneButton());
        EXPECT_TRUE(panel->getPreviewConnectors().empty());
        menu.buttonClicked(&menu.getEmptyButton());
        for (size_t i = 0; i < compatible; ++i)
        {
            const NodePin* pin = menu.getCandidates()[i].target->getPin();
            const bool empty = pin->ownedItem() == nullptr && pin->connectedItem() == nullptr;
            EXPECT_EQ(menu.getToggles()[i]->getToggleState(), empty) << pin->label();
            EXPECT_EQ(menu.getCandidates()[i].selected, empty);
            EXPECT_EQ(menu.getCandidates()[i].target->isHighlighted(), empty);
        }
        if (filled != nullptr)
        {
            EXPECT_LT(panel->getPreviewConnectors().size(), compatible);
        }
        std::vector<std::pair<NodePin*, NodeItem*>> chosen;
        menu.chosenConnections(chosen);
        EXPECT_TRUE(chosen.empty()) << "nothing without \"Connect\"";
        // Starts from the state "Empty" left, so only the missing previews may be added; one
        // listed twice would push the size above compatible.
        menu.buttonClicked(&menu.getAllButton());
        EXPECT_EQ(panel->getPreviewConnectors().size(), compatible);
    }
    EXPECT_TRUE(panel->getPreviewConnectors().empty()) << "the menu leaves nothing on the panel";
    for (PinComponent* input : box(target).getPinComponents())
        EXPECT_FALSE(input->isHighlighted());
}

TEST_F(MultiConnectTest, TogglesLayOutInColumnsOfTenOrOfTwentyAboveAHundred)
{
    // Pairs of toggle count and expected columns: 100 at 10 a column give 10, while 101 at 20 a
    // column give five full ones and a sixth.
    for (const auto& [count, columns] : {std::pair<int, int>{0, 0}, {2, 1}, {100, 10}, {101, 6}})
    {
        std::vector<std::unique_ptr<juce::ToggleButton>> owned;
        std::vector<juce::ToggleButton*> buttons;
        for (int i = 0; i < count; ++i)
        {
            // The first text is far wider than the limit, the others are short.
            owned.push_back(std::make_unique<juce::ToggleButton>(i == 0 ? juce::String(std::string(60, 'w')) : "pin"));
            buttons.push_back(owned.back().get());
        }
        // Declared after the toggles and their vector, so it is destroyed before them.
        ToggleGroup group(&buttons);
        // Toggles of one column share their x, so the number of distinct values is the number of
        // columns.
        std::set<int> xs;
        for (juce::ToggleButton* button : buttons)
        {
            xs.insert(button->getX());
            EXPECT_LE(button->getWidth(), 100);
        }
        EXPECT_EQ(int(xs.size()), columns) << count;
        if (count == 0)
        {
            EXPECT_EQ(group.getBounds(), juce::Rectangle<int>(0, 0, 10, 0));
        }
        if (count == 101)
        {
            // A full column of 20 toggles, each taking a step of 25, is 500 high, including the
            // gap below the last one.
            EXPECT_EQ(group.getHeight(), 20 * 25);
        }
        if (count > 0)
        {
            EXPECT_EQ(buttons[0]->getWidth(), 100) << "a wide text is cut to 100";
        }
    }
}
} // namespace multiConnectPopupMenuTest
