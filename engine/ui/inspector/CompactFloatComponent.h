#pragma once
// The one-line editor of a single number: a float or int value within the first component's
// range, or a float texture within the pin's texture range (from 0 up, dragging over 0 to 1,
// without one).

#include "ui/NumericBox.h"
#include "ui/inspector/CompactValueComponent.h"

struct FloatRangeInfo;
struct IntRangeInfo;
struct TexturePinDefault;

class CompactFloatComponent : public CompactValueComponent, public NumericBoxListener
{
public:
    CompactFloatComponent(NodeItem* item, const juce::String& name, const FloatRangeInfo& range, bool logarithmic);
    CompactFloatComponent(NodeItem* item, const juce::String& name, const IntRangeInfo& range, bool logarithmic);
    // Null: a float texture without a pin's range.
    CompactFloatComponent(NodeItem* item, const juce::String& name, const TexturePinDefault* range);
    ~CompactFloatComponent() override;

    void itemChanged(const ChangeEvent& event) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void numericBoxDragEnded(NumericBox* box) override;

    NumericBox& valueBox() { return box; }

private:
    NumericBox box{0.001};

    void finishBox(double step, double minimum, double maximum, double sliderMinimum, double sliderMaximum,
                   bool logarithmic);
};
