/*
 * Checks which full and which one-line editor an inspector row produces for each listed kind of
 * value. A single table drives the test: each case names either a pin of a shared node or a node
 * type to create alone, plus one predicate for each of the two editors. The predicates look at the
 * component's class and, where one class serves several settings, at a visible trait such as a
 * missing box or a maximum. Editors are requested through the row and not from the factory
 * functions, so the row's choice of pin and merged settings is exercised as well.
 */
#include "ui/inspector/InspectorEditorFactory.h"

#include <gtest/gtest.h>

#include "ui/MultiComboBox.h"
#include "ui/inspector/AnnotationComponent.h"
#include "ui/inspector/BoolComponent.h"
#include "ui/inspector/CompactBoolComponent.h"
#include "ui/inspector/CompactEnumComponent.h"
#include "ui/inspector/CompactFloatComponent.h"
#include "ui/inspector/CompactMultiFloatComponent.h"
#include "ui/inspector/CompactRgbComponent.h"
#include "ui/inspector/EnumComponent.h"
#include "ui/inspector/FileComponent.h"
#include "ui/inspector/FloatTextureComponent.h"
#include "ui/inspector/GradientTextureComponent.h"
#include "ui/inspector/ImageResolutionComponent.h"
#include "ui/inspector/ImageTextureComponent.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/NsNodeData.h"
#include "ui/inspector/RgbTextureComponent.h"
#include "ui/inspector/StringComponent.h"
#include "ui/inspector/SunDirComponent.h"
#include "ui/inspector/TransformComponent.h"

namespace inspectorEditorFactoryTest
{
using namespace inspectorTest;

using Check = bool (*)(juce::Component*);

// A dynamic_cast of null gives null, so a missing editor fails this check and needs no test of its
// own.
template <typename Editor>
bool is(juce::Component* made)
{
    return dynamic_cast<Editor*>(made) != nullptr;
}

// Used where no one-line editor is expected; it has the signature of Check so that it can stand in
// the same table column.
bool isNothing(juce::Component* made)
{
    return made == nullptr;
}

// The forms that differ by where the editor takes its settings from.
bool isMultiLineText(juce::Component* made)
{
    auto* text = dynamic_cast<StringComponent*>(made);
    return text != nullptr && text->textEditor().isMultiLine();
}
bool isSpatialTransform(juce::Component* made)
{
    auto* transform = dynamic_cast<TransformComponent*>(made);
    // The class is the same for both kinds of transform, so the rotation order box tells them
    // apart: present for the spatial one, null for the plane one.
    return transform != nullptr && transform->rotationOrderBox() != nullptr;
}
bool isPlaneTransform(juce::Component* made)
{
    auto* transform = dynamic_cast<TransformComponent*>(made);
    return transform != nullptr && transform->rotationOrderBox() == nullptr;
}
bool isBoundedTexture(juce::Component* made)
{
    auto* texture = dynamic_cast<FloatTextureComponent*>(made);
    // The upper limit shows the source of the settings: 1.0 is expected for the texture behind the
    // opacity pin, and noBound for a texture node on its own.
    return texture != nullptr && texture->valueBox().getMaximum() == 1.0;
}
bool isUnboundedTexture(juce::Component* made)
{
    auto* texture = dynamic_cast<FloatTextureComponent*>(made);
    return texture != nullptr && texture->valueBox().getMaximum() == NumericBox::noBound;
}
bool isEnumMenu(juce::Component* made)
{
    auto* values = dynamic_cast<EnumComponent*>(made);
    // An enum with known entries shows a combo box; the one that feeds nothing is expected to show
    // the fallback box instead.
    return values != nullptr && values->comboBox() != nullptr;
}
bool isEnumBox(juce::Component* made)
{
    auto* values = dynamic_cast<EnumComponent*>(made);
    return values != nullptr && values->fallbackBox() != nullptr;
}
bool isTwoBoxes(juce::Component* made)
{
    auto* boxes = dynamic_cast<CompactMultiFloatComponent*>(made);
    // The box count follows the range's component count, here the two integers of a resolution.
    return boxes != nullptr && boxes->boxCount() == 2;
}

class InspectorEditorFactoryTest : public InspectorTest
{
};

TEST_F(InspectorEditorFactoryTest, EveryValueKindGetsItsEditorAndTheSimpleOnesAOneLineEditor)
{
    Node* kinds = valueKindsNode();
    // Either pin or type is in use: a case with a pin sets type to NT_UNKNOWN, and a case with a
    // type sets pin to P_UNKNOWN.
    struct Case
    {
        const char* what;
        PinId pin;     // the entry of the value behind this pin of the value kinds, or
        NodeType type; // a node of this type on its own
        Check editor;
        Check compact;
    };
    const Case cases[] = {
        {"bool pin", P_ENABLED, NT_UNKNOWN, &is<BoolComponent>, &is<CompactBoolComponent>},
        {"enum pin", P_MODEL, NT_UNKNOWN, &isEnumMenu, &is<CompactEnumComponent>},
        {"multi-line text pin", P_DETAILS, NT_UNKNOWN, &isMultiLineText, &isNothing},
        {"file pin", P_MESH, NT_UNKNOWN, &is<FileComponent>, &isNothing},
        {"spatial transform pin", P_ROTATION, NT_UNKNOWN, &isSpatialTransform, &isNothing},
        {"2D transform pin", P_SCALE, NT_UNKNOWN, &isPlaneTransform, &isNothing},
        {"float texture pin", P_OPACITY, NT_UNKNOWN, &isBoundedTexture, &is<CompactFloatComponent>},
        {"RGB texture pin", P_DIFFUSE, NT_UNKNOWN, &is<RgbTextureComponent>, &is<CompactRgbComponent>},
        {"resolution pin", P_RESOLUTION, NT_UNKNOWN, &is<ImageResolutionComponent>, &isTwoBoxes},
        {"sun direction", P_UNKNOWN, NT_SUN_DIRECTION, &is<SunDirComponent>, &isNothing},
        {"annotation", P_UNKNOWN, NT_ANNOTATION, &is<AnnotationComponent>, &isNothing},
        {"RGB image", P_UNKNOWN, NT_TEX_IMAGE, &is<ImageTextureComponent>, &isNothing},
        {"alpha image", P_UNKNOWN, NT_TEX_ALPHAIMAGE, &is<ImageTextureComponent>, &isNothing},
        {"greyscale image", P_UNKNOWN, NT_TEX_FLOATIMAGE, &is<ImageTextureComponent>, &isNothing},
        {"gradient", P_UNKNOWN, NT_TEX_GRADIENT, &is<GradientTextureComponent>, &isNothing},
        {"float texture alone", P_UNKNOWN, NT_TEX_FLOAT, &isUnboundedTexture, &is<CompactFloatComponent>},
        {"enum feeding nothing", P_UNKNOWN, NT_ENUM, &isEnumBox, &isNothing},
        {"transform alone", P_UNKNOWN, NT_TRANSFORM_VALUE, &isSpatialTransform, &isNothing},
        {"text alone", P_UNKNOWN, NT_STRING, &is<StringComponent>, &isNothing},
        {"file name alone", P_UNKNOWN, NT_FILE, &is<FileComponent>, &isNothing},
        {"bool alone", P_UNKNOWN, NT_BOOL, &is<BoolComponent>, &is<CompactBoolComponent>},
    };
    for (const Case& test : cases)
    {
        NodePin* pin = test.pin != P_UNKNOWN ? &kinds->pin(test.pin) : nullptr;
        // A node is added to the scene only for cases without a pin, so exactly one of pin and
        // alone is non-null when the row is created. Its name is the case's text, which the label
        // check below relies on.
        NodeItem* alone = pin == nullptr ? add(scene(), test.type, test.what) : nullptr;
        // Declared before the two editors, the row reference is released after them, so the row
        // outlives the components made from it.
        const RefPtr<NodeStackData> row = NodeStackData::create(nullptr, pin, alone, 1);
        // A failed ASSERT ends the whole test, since the remaining checks need the row; the EXPECT
        // checks below let the later cases run and name the failing one through test.what.
        ASSERT_NE(dynamic_cast<NsNodeData*>(row.get()), nullptr) << test.what;
        const std::unique_ptr<juce::Component> editor = row->createEditor();
        const std::unique_ptr<juce::Component> compact = row->createCompactEditor();
        EXPECT_TRUE(test.editor(editor.get())) << test.what;
        EXPECT_TRUE(test.compact(compact.get())) << test.what;
        // Cases that expect no one-line editor give null here and skip the label check.
        if (auto* line = dynamic_cast<CompactValueComponent*>(compact.get()))
        {
            // The label is the pin's label, or the node's name when there is no pin, followed by a
            // colon: the last case expects "bool alone:".
            EXPECT_EQ(line->nameLabel().getText(), (pin != nullptr ? juce::String(pin->label()) : juce::String(test.what)) + ":")
                << test.what;
        }
    }
}
} // namespace inspectorEditorFactoryTest
