#pragma once
// The editor of float value nodes: one numeric box per component of the value (one to three),
// within the component ranges of the pin the node stands behind or of the settings merged from
// every pin it feeds. Float vectors whose range asks for it get the aspect lock, which scales all
// components together.

#include "nodes/PinValueRange.h"
#include "ui/inspector/ValueComponent.h"

class Node;

class FloatComponent : public ValueComponent
{
public:
    // A node without a pin (or under a pin of a graph's linker): the flags from the range.
    FloatComponent(const FloatRangeInfo& range, Node* node);
    // A pin of an ordinary node: its own range, its stored logarithmic mode and aspect lock.
    FloatComponent(NodePin* pin, Node* node);

    void itemChanged(const ChangeEvent& event) override;
    void numericBoxValueChanged(NumericBox* box) override;

private:
    const FloatRangeInfo* range;

    void buildBoxes(const Zizuza::Vec3<float>& value);
    // The value limited to the rows' ranges; components without a row become 0, NaN stays.
    Zizuza::Vec3<float> clamped(Zizuza::Vec3<float> value) const;
};
