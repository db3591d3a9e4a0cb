#include "image/ImageSavingIcon.h"

#include "base/ResourceData.h"

ImageSavingIcon::ImageSavingIcon(const juce::String& fileName)
{
    setSize(iconWidth, iconHeight);
    setTooltip("Saving " + fileName);
}

void ImageSavingIcon::paint(juce::Graphics& g)
{
    const juce::Image image = resourceImage(imageSlot);
    if (!image.isValid())
        return;
    // Centred, and only ever made smaller: a small picture keeps its pixels sharp.
    g.drawImageWithin(image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}
