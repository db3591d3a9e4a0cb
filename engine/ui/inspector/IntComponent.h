#pragma once
// The editor of integer value nodes: one numeric box per component (one to three), within the
// component ranges of the pin or of the merged settings. Every edit writes all rows, each box
// truncated toward zero and limited to its component's range; it never offers the aspect lock.

#include "nodes/PinValueRange.h"
#include "ui/inspector/ValueComponent.h"

class Node;

class IntComponent : public ValueComponent
{
public:
    IntComponent(const IntRangeInfo& range, Node* node);
    IntComponent(NodePin* pin, Node* node);

    void itemChanged(const ChangeEvent& event) override;
    void numericBoxValueChanged(NumericBox* box) override;

    // Truncation toward zero that saturates: NaN gives 0, values beyond the int range its ends.
    static int32_t truncated(double value);

private:
    const IntRangeInfo* range;

    void buildBoxes(const Zizuza::Vec3<int>& value);
    int32_t clampedRow(int row, int32_t value) const;
};
