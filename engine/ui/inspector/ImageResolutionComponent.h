#pragma once
// The editor of image resolution nodes: a menu of named resolutions (161 presets in ten
// sub-menus, and "Custom"), the width and the height, and a "Lock aspect ratio" toggle. It keeps
// the chosen preset's id (several presets share one size), and the locked ratio, which the node
// itself holds when one side changes; a typed or dragged size switches the menu to "Custom".

#include <map>
#include <memory>

#include "ui/NumericBox.h"
#include "ui/inspector/ItemSubComponent.h"

class MultiComboBox;
class Node;

class ImageResolutionComponent : public ItemSubComponent,
                                 public juce::Button::Listener,
                                 public juce::ComboBox::Listener,
                                 public NumericBoxListener
{
public:
    static constexpr int customPresetId = 10000;

    struct Preset
    {
        int id;
        juce::String text;
        int width;
        int height;
    };

    ImageResolutionComponent(Node* node, bool withLockToggle);
    ~ImageResolutionComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return lock != nullptr ? 54 : 35; }
    void itemChanged(const ChangeEvent& event) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    void numericBoxValueChanged(NumericBox* box) override;
    void numericBoxDragEnded(NumericBox* box) override;

    const std::map<int, Preset>& presetTable() const { return presets; }
    const juce::PopupMenu& presetMenu() const { return menu; }
    MultiComboBox& presetBox() const { return *presetChoice; }
    NumericBox& widthBox() const { return *width; }
    NumericBox& heightBox() const { return *height; }
    juce::ToggleButton* lockToggle() const { return lock.get(); }

private:
    std::map<int, Preset> presets;
    juce::PopupMenu menu;
    std::unique_ptr<MultiComboBox> presetChoice;
    std::unique_ptr<NumericBox> width;
    std::unique_ptr<NumericBox> height;
    std::unique_ptr<juce::ToggleButton> lock;

    void buildPresets();
    void addPreset(juce::PopupMenu& into, int id, const char* text);
    std::unique_ptr<NumericBox> sizeBox(int value);
};
