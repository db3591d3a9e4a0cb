#pragma once
// A script's text editor, one line or many with word wrap. Every user edit, delivered through
// the message loop, writes the whole text into "text", tells the binding and fires VALUE_CHANGE;
// the return key fires TEXT_EDITOR_RETURN. Text set by the script fires nothing.

#include <juce_gui_basics/juce_gui_basics.h>

#include "lua/LuaComponent.h"

class LuaTextEditor : public LuaComponent, public juce::TextEditor, public juce::TextEditor::Listener
{
public:
    explicit LuaTextEditor(LuaApiContext* context);
    ~LuaTextEditor() override;

    bool applyProperties() override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

private:
    void checkEditor(const juce::TextEditor& editor) const;
};
