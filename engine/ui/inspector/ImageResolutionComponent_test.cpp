/*
 * Works the resolution editor through its own controls and checks the node's size, preset id and
 * ratio, and that the controls show them again. The fixture builds the editor with the lock
 * toggle. Notifications are sent synchronously, so a change has gone to the node and back before
 * the next line checks it.
 */
#include "ui/inspector/ImageResolutionComponent.h"

#include <gtest/gtest.h>

#include "ui/MultiComboBox.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "nodes/NodesTestSupport.h"

namespace imageResolutionComponentTest
{
using namespace inspectorTest;

class ImageResolutionComponentTest : public InspectorTest
{
protected:
    Node* resolution = nullptr;
    std::unique_ptr<ImageResolutionComponent> editor;

    void SetUp() override
    {
        InspectorTest::SetUp();
        resolution = add(scene(), NT_IMAGE_RESOLUTION, "resolution");
        editor = std::make_unique<ImageResolutionComponent>(resolution, true);
        // Wider than the 245 pixels below which the number boxes start to shrink.
        editor->setWidth(300);
    }

    void TearDown() override
    {
        // The editor works on the node, so it is destroyed before the base class tears down.
        editor.reset();
        InspectorTest::TearDown();
    }

    Zizuza::Vec2<int> size() const { return resolution->attributes().valueById(A_VALUE).getInt2(); }
    int preset() const { return resolution->attributes().valueById(A_PRESET).getInt(); }
    float ratio() const { return resolution->attributes().valueById(A_ASPECT_RATIO).getFloat(); }
    // The synchronous notification runs comboBoxChanged before this returns; setting the id
    // silently would leave the node untouched.
    void choose(int id) const { editor->presetBox().setSelectedId(id, juce::sendNotificationSync); }
};

// The menu's sub-menu names, nested ones after their parent's as "parent/child".
void collectSubMenus(const juce::PopupMenu& menu, const juce::String& path, juce::StringArray& names)
{
    // The iterator stays on one level by default, so nested menus are reached by the recursion,
    // which lists a parent before its children.
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        if (const juce::PopupMenu* sub = items.getItem().subMenu.get())
        {
            const juce::String name = path + items.getItem().text;
            names.add(name);
            collectSubMenus(*sub, name + "/", names);
        }
}

TEST_F(ImageResolutionComponentTest, TheMenuHoldsTheNamedResolutionsInTheirSubMenus)
{
    EXPECT_EQ(editor->getPreferredHeight(), 54);
    // 161 named resolutions and "Custom".
    EXPECT_EQ(editor->presetTable().size(), 162u);
    // The table is keyed by id and would be smaller than the menu if two rows shared one. Equal
    // counts show that the ids are unique.
    EXPECT_EQ(editor->presetBox().getNumItems(), 162);
    EXPECT_EQ(editor->presetBox().getItemText(0), "Custom");
    juce::StringArray subMenus;
    collectSubMenus(editor->presetMenu(), "", subMenus);
    EXPECT_EQ(subMenus.joinIntoString(", "),
              "Analog broadcast, Computer display, Computer display/Aspect Ratio 4:3, Computer display/Aspect Ratio "
              "16:10, Digital broadcast, Digital camera, Digital film, Handheld display, Power of two, Square, Video "
              "conferencing, Virtual reality");
    const auto& table = editor->presetTable();
    EXPECT_EQ(table.at(1401).text, "18432 x 1536 (GearVR stereo cube map)");
    EXPECT_EQ(table.at(1401).width, 18432);
    EXPECT_EQ(table.at(1401).height, 1536);
    // Two entries can have the same text and so the same size; only the id tells which one was
    // chosen.
    EXPECT_EQ(table.at(100).text, table.at(101).text);
}

TEST_F(ImageResolutionComponentTest, APresetSetsItsSizeAndIdAsOneStep)
{
    choose(1213);
    EXPECT_EQ(size(), (Zizuza::Vec2<int>{1920, 1080}));
    EXPECT_EQ(preset(), 1213);
    // With the lock off a preset leaves the ratio at 0.
    EXPECT_EQ(ratio(), 0.0f);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(editor->widthBox().getValue(), 1920.0);

    // Two presets of one size keep their own ids; "Custom" keeps the size.
    for (const int id : {101, 100})
    {
        // A preset looked up by its size would come out the same for both ids, so each must come
        // back as chosen.
        choose(id);
        EXPECT_EQ(size(), (Zizuza::Vec2<int>{320, 200})) << id;
        EXPECT_EQ(editor->presetBox().getSelectedId(), id);
        EXPECT_EQ(preset(), id);
    }
    choose(ImageResolutionComponent::customPresetId);
    EXPECT_EQ(size(), (Zizuza::Vec2<int>{320, 200}));
    EXPECT_EQ(preset(), ImageResolutionComponent::customPresetId);
}

TEST_F(ImageResolutionComponentTest, UnderTheLockTheOtherSideFollowsAndATypedSizeIsCustom)
{
    choose(1213);
    editor->lockToggle()->setToggleState(true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(ratio(), 1920.0f / 1080.0f);
    struct Case
    {
        bool height;
        double typed;
        Zizuza::Vec2<int> result;
    };
    // The locked ratio is 1920 / 1080. A height of 720 gives a width of 720 * 1920 / 1080 = 1280.
    // The second case starts from there: a width of 1000 gives a height of 562.5, which is rounded
    // to 563. The ratio is the stored one, not one worked out anew from the rounded sizes.
    for (const Case test : {Case{true, 720, {1280, 720}}, Case{false, 1000, {1000, 563}}})
    {
        (test.height ? editor->heightBox() : editor->widthBox()).setValue(test.typed, true);
        EXPECT_EQ(size(), test.result) << test.typed;
        // The editor sent the typed side with the old other side, so matching boxes show that the
        // node's correction came back to them.
        EXPECT_EQ(editor->widthBox().getValue(), double(test.result.x));
        EXPECT_EQ(editor->heightBox().getValue(), double(test.result.y));
        EXPECT_EQ(preset(), ImageResolutionComponent::customPresetId);
        EXPECT_EQ(editor->presetBox().getText(), "Custom");
    }
    // A preset chosen under the lock takes its own ratio.
    choose(1005);
    // 1280 / 1024 = 1.25 replaces the 1.78 held until now.
    EXPECT_FLOAT_EQ(ratio(), 1280.0f / 1024.0f);
    editor->lockToggle()->setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(ratio(), 0.0f);
}

TEST_F(ImageResolutionComponentTest, ADragOfTheWidthIsOneStepAndTheBoxesShareNarrowRows)
{
    TestUndoClock clock;
    NumericBox& width = editor->widthBox();
    const juce::Point<int> start(30, 8);
    width.mouseDown(mouseEventAt(width, start));
    for (int step = 1; step <= 4; ++step)
    {
        // Time passes between the moves, so the drag has to stay one step even when its edits are
        // not close together.
        clock.advance(1000);
        width.mouseDrag(mouseEventAt(width, start + juce::Point<int>(15 * step, 0), juce::ModifierKeys::leftButtonModifier, start));
    }
    width.mouseUp(mouseEventAt(width, start + juce::Point<int>(60, 0), juce::ModifierKeys(), start));
    // Without a changed width, the step count below would say nothing about merging.
    EXPECT_NE(size().x, 1024);
    EXPECT_EQ(undoSteps(), 1u);

    struct Case
    {
        int editorWidth;
        juce::Rectangle<int> widthBox, heightBox;
    };
    // At 245 pixels the boxes have their full size. At 200 the shortfall is 45, a third of it 15:
    // the width is 77 - 15 = 62 and the second box starts at 166 - 30 = 136.
    for (const Case& test : {Case{245, {43, 19, 77, 16}, {166, 19, 77, 16}}, Case{200, {43, 19, 62, 16}, {136, 19, 62, 16}}})
    {
        editor->setWidth(test.editorWidth);
        EXPECT_EQ(editor->widthBox().getBounds(), test.widthBox) << test.editorWidth;
        EXPECT_EQ(editor->heightBox().getBounds(), test.heightBox) << test.editorWidth;
    }
}
} // namespace imageResolutionComponentTest
