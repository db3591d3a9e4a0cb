#pragma once
// The row groups of the transform editor, one per vector attribute of the node: a labelled
// numeric box per component, 19 pixels apart. SliderGroup rows carry ranges (rotation, scale) and
// may have the scale's "Lock aspect ratio" button beside all rows, which scales the three
// components together; LabelGroup rows (translation) edit one component each without range.
// Edits of one group within a second of each other, and every step of one drag, are one undo
// step.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/ApiRecords.h"
#include "nodes/AttributeIds.h"
#include "ui/MiniIconButton.h"
#include "ui/NumericBox.h"

class Node;
class NodeItem;

class TransformGroup : public juce::Component, public NumericBoxListener
{
public:
    TransformGroup(Node* node, AttributeId attribute);
    ~TransformGroup() override;

    // Reloads the boxes from the node without their notifications.
    virtual void updateFromNode() = 0;
    void numericBoxDragEnded(NumericBox* box) override;
    void resized() override;

    int rowCount() const { return int(boxes.size()); }
    int groupHeight() const { return 19 * rowCount(); }
    NumericBox& box(int row) const { return *boxes[size_t(row)]; }
    juce::Label& label(int row) const { return *labels[size_t(row)]; }
    // The vector component the row edits (0 x, 1 y, 2 z).
    int componentOf(int row) const { return components[size_t(row)]; }

protected:
    NodeItem& node() const;
    AttributeId attribute;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<int> components;
    std::vector<std::unique_ptr<NumericBox>> boxes;
    // The width left of a button beside the rows.
    int boxesRight = 0;

    NumericBox& addRow(int component, const char* text, double step);
    Zizuza::Vec3<float> stored() const;
    // Records and writes the vector, evaluates the node, as one mergeable step of this group.
    void write(const Zizuza::Vec3<float>& value, const NumericBox* changed);
    static float& componentAt(Zizuza::Vec3<float>& value, int index)
    {
        return index == 0 ? value.x : index == 1 ? value.y : value.z;
    }

private:
    Node* edited;
};

class SliderGroup : public TransformGroup, public juce::Button::Listener
{
public:
    using TransformGroup::TransformGroup;
    ~SliderGroup() override;

    void addRow(int component, const char* text, bool logarithmic, double value, double minimum, double maximum,
                double sliderMinimum, double sliderMaximum, double step);
    void addLockButton(bool toggled);
    void updateFromNode() override;
    void numericBoxValueChanged(NumericBox* box) override;
    void buttonClicked(juce::Button* button) override;
    void resized() override;

    MiniIconButton* lockButton() const { return lock.get(); }

private:
    std::unique_ptr<MiniIconButton> lock;
};

class LabelGroup : public TransformGroup
{
public:
    using TransformGroup::TransformGroup;

    void addRow(const char* text);
    void updateFromNode() override;
    void numericBoxValueChanged(NumericBox* box) override;
};
