#pragma once
// The one-line editor of two- or three-component values (float or int): one box per component,
// sharing the space beside the name with 3-pixel gaps, or "(enlarge to view)" when less than 40
// pixels per box remain. The boxes drag relatively, without arrows. Under the pin's aspect lock
// an edit scales all components by the edited one's factor; a stored 0 (or a value that is not
// a number) gives no factor and takes the typed value alone, and typing 0 lets the lock go.

#include <array>
#include <memory>

#include "base/ApiRecords.h"
#include "ui/NumericBox.h"
#include "ui/inspector/CompactValueComponent.h"

struct FloatRangeInfo;
struct IntRangeInfo;
class NodePin;

class CompactMultiFloatComponent : public CompactValueComponent, public NumericBoxListener
{
public:
    CompactMultiFloatComponent(NodeItem* item, const juce::String& name, const FloatRangeInfo& range, NodePin* pin,
                               bool logarithmic);
    CompactMultiFloatComponent(NodeItem* item, const juce::String& name, const IntRangeInfo& range, NodePin* pin,
                               bool logarithmic);
    ~CompactMultiFloatComponent() override;

    void resized() override;
    void itemChanged(const ChangeEvent& event) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void numericBoxDragEnded(NumericBox* box) override;

    int boxCount() const;
    NumericBox* box(int index) const { return boxes[size_t(index)].get(); }
    juce::Label& placeholderLabel() { return placeholder; }

private:
    std::array<std::unique_ptr<NumericBox>, 3> boxes;
    juce::Label placeholder{{}, "(enlarge to view)"};
    NodePin* pin;

    template <typename Range, typename T>
    void buildBoxes(const Range& range, const Zizuza::Vec3<T>& value, bool logarithmic);
};
