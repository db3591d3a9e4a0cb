#include "ui/inspector/SunDirComponent.h"

#include <algorithm>
#include <cmath>

#include "base/ResourceData.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"

namespace sunDirComponentDetail
{
// Without its image the map keeps the proportions the image has.
constexpr int sunMapFallbackWidth = 360;
constexpr int sunMapFallbackHeight = 180;
constexpr EvaluationMode sunMapEvaluateWithoutFlush = 3;
const juce::Colour sunMapFrame(0xff000000);
const juce::Colour sunMapCrossHair(0xff9f7f00);

// Writes one pin from a fraction of the map, recording the old value of the node behind it.
void writeDegrees(NodePin& pin, float degrees)
{
    if (Node* value = pin.inputNode())
        UndoManager::recordAttributeChange(value, A_VALUE, 0);
    pin.writeFloat(degrees, sunMapEvaluateWithoutFlush);
}
} // namespace sunDirComponentDetail

using namespace sunDirComponentDetail;

SunDirComponent::SunDirComponent(Node* shown)
    : ItemSubComponent(shown), node(shown != nullptr ? *shown : nullNode())
{
    setOpaque(false);
    setInterceptsMouseClicks(true, true);
    const juce::Image map = resourceImage(ResourceSlot::sunDirectionMap);
    imageWidth = map.isValid() ? map.getWidth() : sunMapFallbackWidth;
    imageHeight = map.isValid() ? map.getHeight() : sunMapFallbackHeight;
    aspect = float(imageHeight) / float(imageWidth);
    displayWidth = imageWidth;
    displayHeight = imageHeight;
    readPins();
}

void SunDirComponent::readPins()
{
    longitude = (node.pin(P_LONGITUDE).readFloat() + 180.0f) / 360.0f;
    latitude = 1.0f - (node.pin(P_LATITUDE).readFloat() + 90.0f) / 180.0f;
}

void SunDirComponent::itemChanged(const ChangeEvent&)
{
    readPins();
    repaint();
}

void SunDirComponent::resized()
{
    displayWidth = getWidth();
    displayHeight = int(float(getWidth()) * aspect);
}

void SunDirComponent::setWidth(int width)
{
    setSize(width, int(std::floor(float(width) * aspect)));
}

int SunDirComponent::getPreferredHeight() const
{
    return int(std::floor(float(getWidth()) * aspect));
}

void SunDirComponent::paint(juce::Graphics& g)
{
    const juce::Image map = resourceImage(ResourceSlot::sunDirectionMap);
    if (map.isValid())
        g.drawImage(map, 0, 0, displayWidth, displayHeight, 0, 0, map.getWidth(), map.getHeight(), false);
    g.setColour(sunMapFrame);
    g.drawRect(0, 0, displayWidth, displayHeight);
    g.setColour(sunMapCrossHair);
    const int x = int(float(displayWidth - 1) * longitude + 0.5f);
    const int y = int(float(displayHeight - 1) * latitude + 0.5f);
    g.fillRect(x, 1, 1, displayHeight - 2);
    g.fillRect(1, y, displayWidth - 2, 1);
}

void SunDirComponent::mouseDown(const juce::MouseEvent& event)
{
    if (isPopupClick(event))
    {
        passClickToRow(event);
        return;
    }
    const juce::Point<int> at = event.getPosition();
    if (at.x >= 0 && at.x < displayWidth && at.y >= 0 && at.y < displayHeight)
        mouseDrag(event);
}

void SunDirComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (isPopupClick(event))
        return;
    // Every step of one drag joins the same undo step.
    UndoManager::beginMergeableTransaction(this, 0, 0);
    const juce::Point<int> at = event.getPosition();
    const int x = std::min(at.x, displayWidth - 1);
    const int y = std::min(at.y, displayHeight - 1);
    // A map narrower or lower than two pixels puts the cross-hair at its first edge.
    const float across = float(std::max(x, 0)) / float(std::max(displayWidth - 1, 1));
    const float down = float(std::max(y, 0)) / float(std::max(displayHeight - 1, 1));
    // The first write reloads the fractions from the pins: both come from the mouse first.
    writeDegrees(node.pin(P_LONGITUDE), across * 180.0f + (1.0f - across) * -180.0f);
    writeDegrees(node.pin(P_LATITUDE), down * -90.0f + (1.0f - down) * 90.0f);
    UndoManager::endTransaction(0);
    // One flush for both writes.
    ChangeManager::update();
    repaint();
}

void SunDirComponent::mouseUp(const juce::MouseEvent& event)
{
    if (!isPopupClick(event))
        UndoManager::resetMerge();
}
