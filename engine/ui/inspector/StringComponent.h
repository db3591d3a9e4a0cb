#pragma once
// The editor of string value nodes: a one-line or (as the pin asks) multi-line text field. The
// text is stored on Return (a multi-line field then also starts a new line), when the field loses
// the keyboard focus, and when the row closes with text the user left unstored; a text equal to
// the stored one is not stored again, so neither closing nor rebuilding a row adds an undo step.

#include "ui/inspector/ItemSubComponent.h"

class Node;
class NodePin;
struct StringPinSettings;

class StringComponent : public ItemSubComponent, public juce::TextEditor::Listener
{
public:
    // A node without a pin: the settings merged from the pins it feeds.
    StringComponent(const StringPinSettings& settings, Node* node);
    // A pin of an ordinary node: its own settings.
    StringComponent(NodePin* pin, Node* node);
    ~StringComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return editor.isMultiLine() ? 80 : 16; }
    void itemChanged(const ChangeEvent& event) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    juce::TextEditor& textEditor() { return editor; }

private:
    juce::TextEditor editor{""};

    void init(const StringPinSettings& settings);
    void storeLeftInput() override;
    // Stores the text when it differs from the stored one.
    void commit();
};
