#pragma once
// Lets the user pick one of the material and texture end points of a set of items (nodes and
// node graphs) and shows its preview; its owner reads the preview image back as a thumbnail
// and may set the preview's size. Only the end of a network is offered: a node that feeds
// another node is an inner part of what it feeds, unless it is its graph's output. Message
// thread only.

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class Node;
class NodeItem;
class NodePreviewComponent;

class LocalThumbnailDialog : public juce::Component, public juce::ComboBox::Listener
{
public:
    // The items in their order; neither they nor the set are owned.
    explicit LocalThumbnailDialog(const std::vector<NodeItem*>& items);
    ~LocalThumbnailDialog() override;

    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;

    bool hasPreviewableNodes() const { return !nodes.empty(); }
    static bool isPreviewable(const NodeItem* item);
    // Null without a preview.
    juce::Image previewImage() const;
    void setPreviewSize(int size);

    const std::vector<Node*>& previewableNodes() const { return nodes; }
    juce::ComboBox& nodeChooser() const { return *chooser; }
    NodePreviewComponent* preview() const { return shown.get(); }

private:
    std::vector<Node*> nodes;
    std::unique_ptr<juce::ComboBox> chooser;
    std::unique_ptr<NodePreviewComponent> shown;

    void showNode(int selectedId);
};
