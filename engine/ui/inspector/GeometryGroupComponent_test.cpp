/*
 * Drives the group editor's two buttons on a node in the scene and checks the resulting pins, the
 * stored count and the number of undo steps. The single test is one sequence, so each expectation
 * builds on the clicks before it.
 */
#include "ui/inspector/GeometryGroupComponent.h"

#include <gtest/gtest.h>

#include "ui/inspector/InspectorTestSupport.h"

namespace geometryGroupComponentTest
{
using namespace inspectorTest;

class GeometryGroupComponentTest : public InspectorTest
{
protected:
    static std::vector<std::string> inputNames(Node& group)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < group.pinCount(); ++i)
            names.push_back(group.pinByIndex(i)->name());
        return names;
    }
};

TEST_F(GeometryGroupComponentTest, ButtonsAddAndRemoveInputsAndNeverGoBelowNone)
{
    Node* group = add(scene(), NT_GEO_GROUP, "group");
    storeAttribute(group, A_PIN_COUNT, [](AttributeValue& v) { v.setInt(2); });
    ASSERT_EQ(group->pinCount(), 2u);
    GeometryGroupComponent editor(group);
    EXPECT_EQ(editor.getPreferredHeight(), 16);
    EXPECT_EQ(editor.addButton().getBounds(), juce::Rectangle<int>(0, 0, 77, 16));
    EXPECT_EQ(editor.removeButton().getBounds(), juce::Rectangle<int>(80, 0, 77, 16));
    // The buttons have fixed bounds, so a wider editor must leave them where they are.
    editor.setWidth(600);
    EXPECT_EQ(editor.removeButton().getBounds(), juce::Rectangle<int>(80, 0, 77, 16));

    editor.buttonClicked(&editor.addButton());
    EXPECT_EQ(inputNames(*group), (std::vector<std::string>{"Input 1", "Input 2", "Input 3"}));
    EXPECT_EQ(undoSteps(), 1u);
    // The count goes 3, 2, 1, 0; with the earlier addition that makes four undo steps.
    for (int i = 0; i < 3; ++i)
        editor.buttonClicked(&editor.removeButton());
    EXPECT_EQ(group->pinCount(), 0u);
    EXPECT_EQ(undoSteps(), 4u);
    // With no inputs left, the click must change neither the count nor the history.
    editor.buttonClicked(&editor.removeButton());
    EXPECT_EQ(group->attributes().valueById(A_PIN_COUNT).getInt(), 0);
    EXPECT_EQ(undoSteps(), 4u);

    // Takes back the last removal that had an effect, from 1 to 0, so one input returns.
    UndoManager::undo();
    EXPECT_EQ(group->pinCount(), 1u);
}
} // namespace geometryGroupComponentTest
