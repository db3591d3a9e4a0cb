#pragma once
// The one-line editors of closed inspector rows: the row's name and ":" on the left, a small
// control on the right, so that the common values change without opening the row. The name
// column takes half the width up to 60 pixels and a quarter of the width beyond. Edits follow
// the protocol of the value editors (ItemEdit).

#include "ui/inspector/ItemEditorComponent.h"

class CompactValueComponent : public ItemEditorComponent
{
public:
    CompactValueComponent(NodeItem* item, const juce::String& name);

    // The name label, then the control (the second child) beside it.
    void resized() override;

    // The name column's width for the editor's width.
    static int nameColumnWidth(int width);

    juce::Label& nameLabel() { return name; }

private:
    juce::Label name;
};
