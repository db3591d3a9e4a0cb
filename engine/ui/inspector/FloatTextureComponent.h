#pragma once
// The editor of float texture nodes: one numeric box, within the float texture range of the
// pin the node stands behind, or, without such a pin, from 0 up (dragging over 0 to 1).

#include <memory>

#include "ui/NumericBox.h"
#include "ui/inspector/ItemSubComponent.h"

class Node;
class NodePin;

class FloatTextureComponent : public ItemSubComponent, public NumericBoxListener
{
public:
    // A node without a pin, or under a pin of a graph's linker.
    explicit FloatTextureComponent(Node* node);
    // The value of a pin of an ordinary node.
    FloatTextureComponent(NodePin* pin, Node* node);
    ~FloatTextureComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 16; }
    void itemChanged(const ChangeEvent& event) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void numericBoxDragEnded(NumericBox* box) override;

    NumericBox& valueBox() const { return *box; }

private:
    std::unique_ptr<NumericBox> box;

    void build(double minimum, double maximum, double sliderMinimum, double sliderMaximum);
};
