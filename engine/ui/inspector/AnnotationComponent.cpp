/*
 * Edits an annotation's text and colour, reading both from the node's attributes and writing them
 * back through ItemEdit. Text goes through commitText(), on loss of focus or on closing, while a
 * colour is stored at each change of the swatch. itemChanged() loads both controls again from the
 * node.
 */
#include "ui/inspector/AnnotationComponent.h"

#include "base/Utf8Text.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "ui/AppLookAndFeel.h"
#include "ui/inspector/ItemEdit.h"

AnnotationComponent::AnnotationComponent(Node* node) : ItemSubComponent(node)
{
    setOpaque(false);
    editor.setFont(AppLookAndFeel::get().getUiFont());
    editor.setMultiLine(true, true);
    editor.setReturnKeyStartsNewLine(true);
    editor.setText(utf8ToJuceString(item().attributes().valueById(A_VALUE).getString()), false);
    editor.addListener(this);
    addAndMakeVisible(editor);
    swatch.setListener(this);
    showColour();
    addAndMakeVisible(swatch);
}

AnnotationComponent::~AnnotationComponent()
{
    // Must run here: once the base destructor runs, the text field and this class's
    // storeLeftInput() are gone.
    closeEditing();
    editor.removeListener(this);
    swatch.setListener(nullptr);
}

void AnnotationComponent::resized()
{
    // The height matches getPreferredHeight(); the swatch takes 40 pixels and a gap of 3 follows,
    // so a row 243 wide leaves 200 for the text.
    swatch.setBounds(0, 0, 40, 80);
    editor.setBounds(43, 0, getWidth() - 43, 80);
}

void AnnotationComponent::showColour()
{
    const Zizuza::Vec3<float> colour = item().attributes().valueById(A_COLOR).getFloat3();
    swatch.setColour(colour.x, colour.y, colour.z, 1.0f);
}

void AnnotationComponent::itemChanged(const ChangeEvent&)
{
    showColour();
    editor.setText(utf8ToJuceString(item().attributes().valueById(A_VALUE).getString()), false);
}

void AnnotationComponent::commitText()
{
    ItemEdit::storeChangedText(item(), A_VALUE, editor.getText().toStdString());
}

void AnnotationComponent::storeLeftInput()
{
    commitText();
}

void AnnotationComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (mayStoreLeftInput())
        commitText();
}

void AnnotationComponent::textEditorFocusLost(juce::TextEditor&)
{
    if (mayStoreLeftInput())
        commitText();
}

void AnnotationComponent::swatchColourChanged(ColorSwatch* changed)
{
    if (changed != &swatch)
        return;
    float red = 0, green = 0, blue = 0, alpha = 0;
    swatch.getColour(red, green, blue, alpha);
    // Only three channels are stored; alpha is dropped here and shown as 1 by showColour().
    ItemEdit(item(), this, 1000).setFloat3(A_COLOR, {red, green, blue}).finish();
}
