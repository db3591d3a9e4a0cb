/*
 * Shows the file an image node holds and what was loaded from it, and offers to load another file
 * or reload this one. The buttons pass the work to ItemEdit and leave the labels alone;
 * itemChanged reads the node's file data and attributes and rewrites both lines.
 */
#include "ui/inspector/ImageTextureComponent.h"

#include "base/FileName.h"
#include "base/ResourceData.h"
#include "base/Utf8Text.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/Node.h"
#include "nodes/ConstRefArray.h"
#include "project/FileData.h"
#include "ui/MiniIconButton.h"
#include "ui/inspector/ItemEdit.h"

namespace imageTextureComponentDetail
{
constexpr int imageLoadImage = 25;
constexpr int imageReloadImage = 86;
} // namespace imageTextureComponentDetail

using namespace imageTextureComponentDetail;

ImageTextureComponent::ImageTextureComponent(Node* node) : ItemSubComponent(node)
{
    setOpaque(false);
    name = createLabel({}, juce::Justification::centredLeft);
    addAndMakeVisible(*name);
    info = createLabel({}, juce::Justification::centredLeft);
    addAndMakeVisible(*info);
    load = createIconButton(imageLoadImage, "Load new image", this);
    addAndMakeVisible(*load);
    reload = createIconButton(imageReloadImage, "Reload image", this);
    addAndMakeVisible(*reload);
    // Fills the labels and sets the reload button's state for the first time. It comes last
    // because it uses children made above; the event's content is not read.
    itemChanged(ChangeEvent{});
}

ImageTextureComponent::~ImageTextureComponent()
{
    reload.reset();
    load.reset();
    info.reset();
    name.reset();
}

void ImageTextureComponent::resized()
{
    const int width = getWidth();
    load->setBounds(5, 0, 18, 18);
    // Two buttons of 18 pixels with gaps of 3 leave the text column to start at 47. The two rows
    // of 18 make up the preferred height of 36.
    reload->setBounds(26, 0, 18, 18);
    name->setBounds(47, 0, width - 47, 18);
    info->setBounds(47, 18, width - 47, 18);
}

juce::String ImageTextureComponent::infoText(int width, int height, const juce::String& sourceInfo, size_t bufferBytes)
{
    // The division drops the remainder: 1536 bytes are shown as 1 KB.
    return juce::String(width) + "x" + juce::String(height) + " pixels, " + sourceInfo + ", " +
           juce::String(juce::uint64(bufferBytes / 1024)) + " KB";
}

void ImageTextureComponent::itemChanged(const ChangeEvent&)
{
    NodeItem& node = item();
    // The reference keeps the file data alive while the plain pointer below is in use. The cast
    // gives null both for a node without file data and for data of another kind, and both show
    // "-".
    const RefPtr<ItemFileData> held = node.fileData();
    const auto* data = dynamic_cast<const FileData*>(held.get());
    if (data != nullptr)
    {
        AttributeContainer& values = node.attributes();
        const Zizuza::Vec2<int> size = values.valueById(A_SIZE).getInt2();
        // The buffer can be null although a file is named; its size then counts as 0.
        const RefPtr<ConstRefArray<unsigned char>> buffer = values.valueById(A_BUFFER).getByteArray();
        name->setText(utf8ToJuceString(data->reference().toString(true)), juce::dontSendNotification);
        info->setText(infoText(size.x, size.y, utf8ToJuceString(values.valueById(A_SOURCE_INFO).getString()),
                               buffer != nullptr ? buffer->size() : 0),
                      juce::dontSendNotification);
    }
    else
    {
        name->setText("-", juce::dontSendNotification);
        info->setText("-", juce::dontSendNotification);
    }
    // Reloading needs a file to read again, while loading stays possible without one.
    reload->setEnabled(data != nullptr);
    repaint();
}

void ImageTextureComponent::buttonClicked(juce::Button* button)
{
    if (button == load.get())
        ItemEdit::loadChosenFile(item(), true);
    else if (button == reload.get())
        ItemEdit::reloadFile(item());
}
