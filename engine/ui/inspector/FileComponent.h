#pragma once
// The editor of file name value nodes: a browse button at the left edge and the stored path
// ("-" while it is empty). A chosen file is one undo step; a cancelled choice changes nothing.

#include <memory>
#include <string>

#include "ui/inspector/ItemSubComponent.h"

class MiniIconButton;
class Node;
class NodePin;
struct StringPinSettings;

class FileComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    // A node without a pin: the settings merged from the pins it feeds.
    FileComponent(const StringPinSettings& settings, Node* node);
    // A pin of an ordinary node: its own settings.
    FileComponent(NodePin* pin, Node* node);
    ~FileComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 16; }
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    MiniIconButton& browseButton() const { return *browse; }
    juce::Label& pathLabel() { return label; }
    // The file dialog's ";"-separated patterns and whether it asks for a file to write.
    const std::string& wildcards() const { return wildcard; }
    bool savesFile() const { return saveMode; }

private:
    std::unique_ptr<MiniIconButton> browse;
    juce::Label label;
    std::string wildcard;
    bool saveMode = false;

    void init(const StringPinSettings& settings);
};
