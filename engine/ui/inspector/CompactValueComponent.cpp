/*
 * Places the name label and the control of a one-line row, both measured from the same column
 * width.
 */
#include "ui/inspector/CompactValueComponent.h"

#include <algorithm>

CompactValueComponent::CompactValueComponent(NodeItem* item, const juce::String& text)
    : ItemEditorComponent(item), name({}, text + ":")
{
    name.setBorderSize(juce::BorderSize<int>(0));
    name.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(name);
}

int CompactValueComponent::nameColumnWidth(int width)
{
    // Both formulas give 60 at a width of 120, so the column grows without a jump; 200 gives 80 /
    // 4 + 60 = 80.
    const int column = width <= 120 ? width / 2 : (width - 120) / 4 + 60;
    return std::min(column, width);
}

void CompactValueComponent::resized()
{
    const int column = nameColumnWidth(getWidth());
    name.setBounds(0, 0, column - 3, getHeight());
    if (getNumChildComponents() > 1)
        getChildComponent(1)->setBounds(column, 0, getWidth() - column, getHeight());
}
