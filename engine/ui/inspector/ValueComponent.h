#pragma once
// The shared base of the numeric vector editors: a column of one to three numeric boxes with
// component labels (only with several rows), an optional "Lock aspect ratio" button beside all
// rows, and the linear or logarithmic dragging of the boxes. Rows are 16 pixels high and 19
// apart. The derived editors build the rows and write the edits; this base lays them out, keeps
// the pin's stored flags (aspect lock, logarithmic mode) and ends a drag's merged undo step.

#include <algorithm>
#include <memory>
#include <vector>

#include "base/ApiRecords.h"
#include "ui/NumericBox.h"
#include "ui/inspector/ItemSubComponent.h"

class MiniIconButton;
class NodePin;

class ValueComponent : public ItemSubComponent, public NumericBoxListener, public juce::Button::Listener
{
public:
    ~ValueComponent() override;

    void resized() override;
    bool hasLogarithmicToggle() const override { return logToggleAllowed; }
    bool isLogarithmic() const override { return logarithmic; }
    void toggleLogarithmic() override;
    int getPreferredHeight() const override;
    void numericBoxDragEnded(NumericBox* box) override;
    void buttonClicked(juce::Button* button) override;

    int rowCount() const { return int(boxes.size()); }
    NumericBox* box(int row) const { return boxes[size_t(row)].get(); }
    juce::Label* label(int row) const { return labels[size_t(row)].get(); }
    MiniIconButton* lockButton() const { return lock.get(); }

protected:
    // The pin whose flags the editor keeps, or null for a node without one.
    ValueComponent(NodeItem* item, NodePin* pin);

    // One row per component: a label when there are several, a box with the component's step,
    // ranges and the editor's dragging mode, showing the value without notification.
    struct RowSettings
    {
        const char* label;
        double step;
        double minimum, maximum, sliderMinimum, sliderMaximum;
        double value;
    };
    void buildRows(const std::vector<RowSettings>& rows);
    // One row per component of a float or int range (at most three), showing the value.
    template <typename Range, typename T>
    void buildRowsOf(const Range& range, const Zizuza::Vec3<T>& value)
    {
        std::vector<RowSettings> rows;
        Zizuza::Vec3<T> shown = value;
        for (int i = 0; i < std::min<int>(range.count, 3); ++i)
        {
            const auto& c = range.components[i];
            rows.push_back({c.label, double(c.step), double(c.minimum), double(c.maximum), double(c.sliderMinimum),
                            double(c.sliderMaximum), double(componentAt(shown, i))});
        }
        buildRows(rows);
    }
    template <typename T>
    static T& componentAt(Zizuza::Vec3<T>& value, int index)
    {
        return index == 0 ? value.x : index == 1 ? value.y : value.z;
    }
    // The "Lock aspect ratio" button, on when the pin stores the lock as on.
    void addLockButton();
    // The row of the box, or -1.
    int rowOf(const NumericBox* box) const;
    // The merge window of an edit: open while the box is dragged, a second otherwise.
    static int mergeWindow(const NumericBox* box);

    NodePin* const pin;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<NumericBox>> boxes;
    std::unique_ptr<MiniIconButton> lock;
    bool logToggleAllowed = false;
    bool logarithmic = false;
    bool aspectLockAvailable = false;
};
