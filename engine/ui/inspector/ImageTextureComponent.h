#pragma once
// The editor of image texture nodes: a button that loads another image file (one undo step,
// which restores the file and package names), a button that reloads the current one (no undo
// step), the file's name and a line describing what the node loaded ("-" on both lines while it
// holds no image).

#include <memory>

#include "ui/inspector/ItemSubComponent.h"

class MiniIconButton;
class Node;

class ImageTextureComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    explicit ImageTextureComponent(Node* node);
    ~ImageTextureComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 36; }
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    // "2048x1024 pixels, <what the node reports>, 8192 KB": the buffer's bytes in whole KB.
    static juce::String infoText(int width, int height, const juce::String& sourceInfo, size_t bufferBytes);

    juce::Label& nameLabel() const { return *name; }
    juce::Label& infoLabel() const { return *info; }
    MiniIconButton& loadButton() const { return *load; }
    MiniIconButton& reloadButton() const { return *reload; }

private:
    std::unique_ptr<juce::Label> info;
    std::unique_ptr<MiniIconButton> load;
    std::unique_ptr<MiniIconButton> reload;
    std::unique_ptr<juce::Label> name;
};
