#include "ui/LocalThumbnailDialog.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "ui/NodePreviewComponent.h"

LocalThumbnailDialog::LocalThumbnailDialog(const std::vector<NodeItem*>& items)
{
    chooser = std::make_unique<juce::ComboBox>(juce::String());
    addAndMakeVisible(*chooser);
    chooser->setTextWhenNoChoicesAvailable("No nodes to preview");
    for (NodeItem* item : items)
    {
        if (const auto* graph = dynamic_cast<const NodeGraph*>(item))
        {
            for (const auto& [member, index] : graph->ownedItems())
                if (isPreviewable(member))
                    nodes.push_back(static_cast<Node*>(const_cast<NodeItem*>(member)));
        }
        else if (isPreviewable(item))
            nodes.push_back(static_cast<Node*>(item));
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        chooser->addItem(utf8ToJuceString(nodes[i]->name()), int(i) + 1);
    if (!nodes.empty())
    {
        // Shown at once: a notification on top would only replace the preview with a copy.
        chooser->setSelectedId(1, juce::dontSendNotification);
        showNode(1);
    }
    chooser->addListener(this);
}

LocalThumbnailDialog::~LocalThumbnailDialog()
{
    shown.reset();
    chooser.reset();
}

bool LocalThumbnailDialog::isPreviewable(const NodeItem* item)
{
    const auto* node = dynamic_cast<const Node*>(item);
    if (node == nullptr)
        return false;
    const NodePinType out = node->info().outType;
    if (out != PT_TEXTURE && out != PT_MATERIAL)
        return false;
    return node->isOutputLinker() || node->destinations().empty();
}

juce::Image LocalThumbnailDialog::previewImage() const
{
    return shown != nullptr ? shown->image() : juce::Image();
}

void LocalThumbnailDialog::setPreviewSize(int size)
{
    if (shown == nullptr)
        return;
    shown->setPreviewSize(size);
    setSize(shown->getWidth() + 16, shown->getHeight() + 44);
}

void LocalThumbnailDialog::comboBoxChanged(juce::ComboBox* box)
{
    if (box == chooser.get())
        showNode(chooser->getSelectedId());
}

void LocalThumbnailDialog::showNode(int selectedId)
{
    if (selectedId < 1 || size_t(selectedId) > nodes.size())
        return;
    // The previous preview's job ends with it.
    auto next = std::make_unique<NodePreviewComponent>(nodes[size_t(selectedId) - 1], false);
    if (shown != nullptr)
        removeChildComponent(shown.get());
    shown = std::move(next);
    addAndMakeVisible(*shown);
    resized();
}

void LocalThumbnailDialog::resized()
{
    chooser->setBounds(8, 8, std::max(0, getWidth() - 16), 20);
    if (shown != nullptr)
        shown->setBounds(8, 36, std::max(0, getWidth() - 16), std::max(0, getHeight() - 44));
}
