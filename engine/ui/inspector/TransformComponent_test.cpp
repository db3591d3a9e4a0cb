#include "ui/inspector/TransformComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/MiniIconButton.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/TransformGroup.h"

namespace transformComponentTest
{
using namespace inspectorTest;

class TransformComponentTest : public InspectorTest
{
protected:
    Node* kinds = nullptr;

    void SetUp() override
    {
        InspectorTest::SetUp();
        kinds = valueKindsNode();
    }

    NodePin& placement() const { return kinds->pin(P_ROTATION); }
    Node* placementValue() const { return placement().inputNode(); }
    Zizuza::Vec3<float> vector(AttributeId id) const { return placementValue()->attributes().valueById(id).getFloat3(); }
    void storeVector(AttributeId id, Zizuza::Vec3<float> value) const
    {
        storeAttribute(placementValue(), id, [value](AttributeValue& v) { v.setFloat3(value); });
    }
    std::unique_ptr<TransformComponent> placementEditor() const
    {
        auto editor = std::make_unique<TransformComponent>(&placement(), placementValue());
        editor->setWidth(300);
        return editor;
    }
};

std::string text(const Zizuza::Vec3<float>& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

juce::StringArray rowLabels(const TransformComponent& editor)
{
    juce::StringArray labels;
    for (TransformGroup* group : {static_cast<TransformGroup*>(&editor.rotationGroup()),
                                  static_cast<TransformGroup*>(&editor.scaleGroup()),
                                  static_cast<TransformGroup*>(&editor.translationGroup())})
        for (int row = 0; row < group->rowCount(); ++row)
            labels.add(group->label(row).getText());
    return labels;
}

TEST_F(TransformComponentTest, TheFirstEditorOfAPinDecidesTheScaleLockFromTheStoredScale)
{
    struct Case
    {
        Zizuza::Vec3<float> scale;
        bool locked;
    };
    for (const Case& test : {Case{{1, 1, 1}, true}, Case{{1, 1.0005f, 1}, true}, Case{{1, 1.001f, 1}, false},
                             Case{{2, 2, 1}, false}, Case{{0, 0, 0}, false}})
    {
        NodePin& pin = add(scene(), IN_VALUE_KINDS)->pin(P_ROTATION);
        storeAttribute(pin.inputNode(), A_SCALE, [&](AttributeValue& v) { v.setFloat3(test.scale); });
        ASSERT_EQ(pin.aspectRatioLock(), 2) << "never set";
        TransformComponent editor(&pin, pin.inputNode());
        ASSERT_NE(editor.scaleGroup().lockButton(), nullptr);
        EXPECT_EQ(editor.scaleGroup().lockButton()->getToggleState(), test.locked) << text(test.scale);
        EXPECT_EQ(pin.aspectRatioLock(), test.locked ? 1 : 0) << text(test.scale);
    }
}

TEST_F(TransformComponentTest, TheLockScalesAllComponentsUnlessTheEditedOneHoldsNoRatio)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Zizuza::Vec3<float> stored;
        int row;
        double typed;
        Zizuza::Vec3<float> written;
        bool lockStaysOn;
    };
    const Case cases[] = {
        {{2, 2, 2}, 1, 3, {3, 3, 3}, true},
        {{0, 1, 1}, 0, 2, {2, 1, 1}, false},
        {{nan, 1, 1}, 0, 2, {2, 1, 1}, false},
    };
    for (const Case& test : cases)
    {
        storeVector(A_SCALE, test.stored);
        placement().setAspectRatioLock(true);
        auto editor = placementEditor();
        editor->scaleGroup().box(test.row).setValue(test.typed, true);
        EXPECT_EQ(text(vector(A_SCALE)), text(test.written)) << text(test.stored);
        EXPECT_EQ(editor->scaleGroup().lockButton()->getToggleState(), test.lockStaysOn) << text(test.stored);
        EXPECT_EQ(placement().aspectRatioLock(), 1) << "the pin keeps the lock";
    }
    EXPECT_TRUE(placementEditor()->scaleGroup().lockButton()->getToggleState()) << "read back from the pin";
}

TEST_F(TransformComponentTest, ANewRotationOrderKeepsTheTransformAndShowsItsAngles)
{
    storeAttribute(placementValue(), A_ROTATION_ORDER, [](AttributeValue& v) { v.setInt(0); });
    storeVector(A_ROTATION, {30, 45, 0});
    auto editor = placementEditor();
    ASSERT_NE(editor->rotationOrderBox(), nullptr);
    EXPECT_EQ(editor->rotationOrderBox()->getText(), "XYZ");
    const Zizuza::Matrix<float> before = placementValue()->attributes().valueById(A_TRANSFORM).getMatrix();
    editor->rotationOrderBox()->setSelectedId(6, juce::sendNotificationSync);
    EXPECT_EQ(placementValue()->attributes().valueById(A_ROTATION_ORDER).getInt(), 5);
    const Zizuza::Matrix<float> after = placementValue()->attributes().valueById(A_TRANSFORM).getMatrix();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(after.m[row][unsigned(column)], before.m[row][unsigned(column)], 1e-5f) << row << "," << column;
    const Zizuza::Vec3<float> angles = vector(A_ROTATION);
    EXPECT_FALSE(std::fabs(angles.x - 30.0f) < 1e-3f && std::fabs(angles.y - 45.0f) < 1e-3f);
    EXPECT_FLOAT_EQ(float(editor->rotationGroup().box(0).getValue()), angles.x) << "the boxes show the new angles";
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(TransformComponentTest, TwoDimensionsEditTheZAngleAndTheLockScalesTheStoredZ)
{
    NodePin& uv = kinds->pin(P_SCALE);
    Node* value = uv.inputNode();
    storeAttribute(value, A_SCALE, [](AttributeValue& v) { v.setFloat3({2, 2, 2}); });
    TransformComponent editor(&uv, value);
    editor.setWidth(300);
    EXPECT_EQ(editor.rotationOrderBox(), nullptr);
    EXPECT_EQ(rowLabels(editor).joinIntoString(" "), "R.Z S.X S.Y T.X T.Y");
    EXPECT_EQ(editor.rotationGroup().componentOf(0), 2);
    EXPECT_EQ(editor.getPreferredHeight(), 19 + 38 + 38 + 10);
    EXPECT_EQ(placementEditor()->getPreferredHeight(), 19 + 3 * 57 + 10);

    ASSERT_TRUE(editor.scaleGroup().lockButton()->getToggleState());
    editor.scaleGroup().box(0).setValue(3, true);
    EXPECT_EQ(text(value->attributes().valueById(A_SCALE).getFloat3()), text({3, 3, 3}));
    editor.rotationGroup().box(0).setValue(90, true);
    EXPECT_EQ(value->attributes().valueById(A_ROTATION).getFloat3().z, 90.0f);
}

TEST_F(TransformComponentTest, EditsOfOneGroupWithinASecondAreOneStep)
{
    struct Case
    {
        int gap;
        size_t steps;
    };
    for (const Case test : {Case{500, 1u}, Case{1500, 2u}})
    {
        UndoManager::reset();
        TestUndoClock clock;
        auto editor = placementEditor();
        // Values of their own per case: a write of what is stored changes nothing to undo.
        editor->rotationGroup().box(0).setValue(test.gap / 100, true);
        clock.advance(test.gap);
        editor->rotationGroup().box(1).setValue(test.gap / 50, true);
        EXPECT_EQ(undoSteps(), test.steps) << test.gap;
        clock.advance(300);
        editor->translationGroup().box(0).setValue(test.gap / 10, true);
        EXPECT_EQ(undoSteps(), test.steps + 1) << "another group is another step";
    }
}
} // namespace transformComponentTest
