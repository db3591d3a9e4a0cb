#pragma once
// The row data of a pin with nothing behind it: the entry offers only the type selector, whose
// choices create a node or graph inside the pin (or the pin's default node).

#include "ui/inspector/NodeStackData.h"

class NsPinData : public NodeStackData
{
public:
    NsPinData(NodeStackItemComponent* owner, int level, NodePin* pin);

    std::unique_ptr<juce::ComboBox> createTypeComboBox() override;
    bool typeSelected(int itemId) override;
    bool isExpandable() const override { return false; }
    void rename(const char*) override {}
    void updateTexts() override;
    NodeItem* item() const override { return nullptr; }
    NodePin* pin() const override { return shownPin; }

protected:
    void handleChange(const ChangeEvent& event) override;

private:
    NodePin* shownPin;
};
