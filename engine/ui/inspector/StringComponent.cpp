/*
 * Binds a text field to the string stored in a node's A_VALUE. Both constructors end in init,
 * which differs only in where the pin settings come from. Stored text enters the field without a
 * change message, and typed text leaves it through commit, which Return, loss of focus and
 * storeLeftInput share.
 */
#include "ui/inspector/StringComponent.h"

#include "base/Utf8Text.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NullObjects.h"
#include "ui/AppLookAndFeel.h"
#include "ui/inspector/ItemEdit.h"

StringComponent::StringComponent(const StringPinSettings& settings, Node* node) : ItemSubComponent(node)
{
    init(settings);
}

StringComponent::StringComponent(NodePin* pin, Node* node) : ItemSubComponent(node)
{
    // Without a pin the null pin's settings apply, so init gets a valid reference either way.
    init((pin != nullptr ? *pin : nullNodePin()).info().stringSettings);
}

StringComponent::~StringComponent()
{
    // Has to run in this destructor: in the base's, virtual calls no longer reach storeLeftInput
    // and the text field is already destroyed.
    closeEditing();
    editor.removeListener(this);
}

void StringComponent::init(const StringPinSettings& settings)
{
    setOpaque(false);
    addAndMakeVisible(editor);
    editor.setMultiLine(settings.multiLine, true);
    editor.setFont(AppLookAndFeel::get().getUiFont());
    editor.setText(utf8ToJuceString(item().attributes().valueById(A_VALUE).getString()), false);
    editor.addListener(this);
}

void StringComponent::resized()
{
    editor.setBounds(43, 0, getWidth() - 43, getPreferredHeight());
}

void StringComponent::itemChanged(const ChangeEvent&)
{
    editor.setText(utf8ToJuceString(item().attributes().valueById(A_VALUE).getString()), false);
}

void StringComponent::commit()
{
    ItemEdit::storeChangedText(item(), A_VALUE, editor.getText().toStdString());
}

void StringComponent::storeLeftInput()
{
    commit();
}

void StringComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (mayStoreLeftInput())
        commit();
    // The line break itself is stored with the next commit.
    if (editor.isMultiLine())
        editor.insertTextAtCaret("\n");
}

void StringComponent::textEditorFocusLost(juce::TextEditor&)
{
    if (mayStoreLeftInput())
        commit();
}
