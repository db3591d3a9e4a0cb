#pragma once
// The editor of annotation nodes: the note's colour in a swatch (its picker's moves within a
// second of each other are one undo step) beside its multi-line text, in which Return starts a
// new line. The text is stored when the field loses the keyboard focus and when the row closes
// with text the user left unstored; a text equal to the stored one is not stored again.

#include "ui/ColorSwatch.h"
#include "ui/inspector/ItemSubComponent.h"

class Node;

class AnnotationComponent : public ItemSubComponent,
                            public juce::TextEditor::Listener,
                            public ColorSwatch::Listener
{
public:
    explicit AnnotationComponent(Node* node);
    ~AnnotationComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 80; }
    void itemChanged(const ChangeEvent& event) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void swatchColourChanged(ColorSwatch* swatch) override;

    juce::TextEditor& textEditor() { return editor; }
    ColorSwatch& colourSwatch() { return swatch; }

private:
    juce::TextEditor editor{""};
    ColorSwatch swatch{true};

    void storeLeftInput() override;
    void commitText();
    void showColour();
};
