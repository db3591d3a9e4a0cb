/*
 * Keeps a JUCE text editor and its script properties in step. applyProperties carries "multiline"
 * and "text" to the editor; the listener callbacks, received because the object listens to itself,
 * carry edits back to the script.
 */
#include "lua/gui/LuaTextEditor.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaTextEditorProperties.h"
#include "ui/AppLookAndFeel.h"

LuaTextEditor::LuaTextEditor(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaTextEditorProperties>()), juce::TextEditor("", 0)
{
    setFont(AppLookAndFeel::get().getUiFont());
    addListener(this);
}

LuaTextEditor::~LuaTextEditor()
{
    removeListener(this);
}

bool LuaTextEditor::applyProperties()
{
    setMultiLine(LuaComponent::properties().get("multiline").value().getBool(), true);
    // The false suppresses JUCE's change message, so textEditorTextChanged doesn't run for a
    // script's own text. That is why the binding is told separately below.
    setText(utf8ToJuceString(LuaComponent::properties().get("text").value().getString()), false);
    notifyBinding("text");
    return true;
}

void LuaTextEditor::checkEditor(const juce::TextEditor& editor) const
{
    if (&editor != this)
        reportError("Invalid LuaTextEditor ptr.");
}

void LuaTextEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    checkEditor(editor);
    LuaComponent::properties().get("text").setValue(LuaValue(getText().toStdString()));
    notifyBinding("text");
    fireEvent(LuaComponentKinds::VALUE_CHANGE);
}

void LuaTextEditor::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    checkEditor(editor);
    notifyBinding("text");
    fireEvent(LuaComponentKinds::TEXT_EDITOR_RETURN);
}
