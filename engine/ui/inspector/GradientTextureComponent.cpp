/*
 * Draws a colour gradient with a marker for each control point and lets the user select, drag, add
 * and remove points. The points live in the node's dynamic pins as pairs, a position at an even
 * index and its colour right after it, and are read again at each paint and pick. hovered and
 * selected hold the even index of a position pin, or -1 for none. pick sets hovered, mouseDown
 * copies it to selected, and mouseDrag and the remove button act on selected.
 */
#include "ui/inspector/GradientTextureComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/ResourceData.h"
#include "nodes/ColorRGBA.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodes/NullObjects.h"
#include "nodes/UndoManager.h"
#include "nodetypes/GradientTextureNode.h"
#include "ui/AppLookAndFeel.h"
#include "ui/MiniIconButton.h"
#include "ui/ScaleImageCache.h"

namespace gradientTextureComponentDetail
{
constexpr int gradientBarLeft = 22;
constexpr int gradientBarTop = 10;
constexpr int gradientBarHeight = 35;
constexpr int gradientMarkerSize = 10;
// A marker is picked when the mouse is closer than this, in whole pixels.
constexpr int gradientPickDistance = 13;
constexpr int gradientAddImage = 43;
constexpr int gradientRemoveImage = 53;
constexpr EvaluationMode gradientEvaluateWithFlush = 4;
const juce::Colour gradientScaleColour(0xffa0a0a0);
const juce::Colour gradientCheckDark(0xff252525);
const juce::Colour gradientCheckLight(0xffffffff);

juce::Colour displayColour(const NodePin& pin)
{
    const Zizuza::Vec3<float> c = pin.readFloat3();
    return ColorRGBA(c.x, c.y, c.z, 1.0f).toJuceColourGamma(0.4545455f);
}

// A stored position outside 0..1 (or not a number) is drawn at the nearest end.
float drawnPosition(float position)
{
    // NaN needs its own test: each comparison in std::clamp is false for it, so it would come back
    // unchanged, and converting it to int is undefined.
    return std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
}

std::unique_ptr<MiniIconButton> pointButton(int image, const char* tooltip, juce::Rectangle<int> bounds,
                                            juce::Button::Listener* listener)
{
    auto button = std::make_unique<MiniIconButton>(resourceImage(image), juce::Image());
    button->setTooltip(tooltip);
    button->setBounds(bounds);
    button->addListener(listener);
    return button;
}
} // namespace gradientTextureComponentDetail

using namespace gradientTextureComponentDetail;

// A null pointer is replaced by the null node, so the reference member is bound in either case.
GradientTextureComponent::GradientTextureComponent(Node* shown)
    : ItemSubComponent(shown), node(shown != nullptr ? *shown : nullNode())
{
    setOpaque(false);
    // Unlike other editors this one takes its own clicks.
    setInterceptsMouseClicks(true, true);
    add = pointButton(gradientAddImage, "Add new control point", {3, 10, 16, 16}, this);
    addAndMakeVisible(*add);
    remove = pointButton(gradientRemoveImage, "Remove selected control point", {3, 29, 16, 16}, this);
    addAndMakeVisible(*remove);
}

GradientTextureComponent::~GradientTextureComponent()
{
    remove.reset();
    add.reset();
}

int GradientTextureComponent::pointCount() const
{
    // Two pins make one point; an odd pin at the end is not counted.
    return int(node.dynamicPinList().size() / 2);
}

// The dynamic pins follow the static ones in the node's numbering, so index 0 is the first point's
// position. A negative index is treated as 0.
NodePin& GradientTextureComponent::dynamicPin(int index) const
{
    // An index past the end (points removed elsewhere) is reported and answered by the null pin.
    return node.pinAt(node.staticPinCount() + uint32_t(std::max(index, 0)));
}

// Adding 0.5 rounds to the nearest pixel: on a bar 200 wide, position 0.333 gives 66.6, so 67 + 22
// = 89.
int GradientTextureComponent::markerX(float position) const
{
    return gradientBarLeft + int(drawnPosition(position) * float(barWidth()) + 0.5f);
}

// Cuts off the fraction where markerX rounds, so the two can differ by a pixel: position 0.333 on
// a bar 200 wide gives 88 here.
int GradientTextureComponent::hitX(float position) const
{
    return int(drawnPosition(position) * float(barWidth()) + float(gradientBarLeft));
}

void GradientTextureComponent::itemChanged(const ChangeEvent&)
{
    repaint();
}

void GradientTextureComponent::paint(juce::Graphics& g)
{
    const int a = barWidth();
    if (a <= 0)
        return;
    // Without a current cache, or with an invalid image, the scale is left out and the rest is
    // still drawn.
    if (ScaleImageCache* scales = ScaleImageCache::current())
    {
        const juce::Image scale = scales->getLinearScale(gradientScaleColour, a, false, 0.0f, 1.0f);
        if (scale.isValid())
            g.drawImageAt(scale, gradientBarLeft, 0);
    }
    const juce::Rectangle<int> bar(gradientBarLeft, gradientBarTop, a, gradientBarHeight);
    g.fillCheckerBoard(bar.toFloat(), 4.0f, 4.0f, gradientCheckDark, gradientCheckLight);

    juce::ColourGradient gradient(displayColour(node.pin(P_MIN)), float(gradientBarLeft), 0.0f,
                                  displayColour(node.pin(P_MAX)), float(a + gradientBarLeft), 0.0f, false);
    const int points = pointCount();
    // P_MIN and P_MAX colour the two ends. The points need no sorting here, because addColour
    // inserts each stop by its position, which drawnPosition keeps within 0 to 1.
    for (int k = 0; k < points; ++k)
        gradient.addColour(drawnPosition(dynamicPin(2 * k).readFloat()), displayColour(dynamicPin(2 * k + 1)));
    g.setGradientFill(gradient);
    g.fillRect(bar);

    const AppLookAndFeel& look = AppLookAndFeel::get();
    // A second loop, after the bar is filled, so that the markers lie on top of it; where markers
    // overlap, the later point covers the earlier.
    for (int k = 0; k < points; ++k)
    {
        const int index = 2 * k;
        look.drawSliderMarker(g, false, markerX(dynamicPin(index).readFloat()), gradientBarTop + gradientBarHeight,
                              gradientMarkerSize, index == hovered, index == selected);
    }
}

// Updates hovered and leaves repainting to the caller. Below the bar's top edge only the
// horizontal distance counts, so a point can be picked from the bar as well as from its marker.
void GradientTextureComponent::pick(juce::Point<int> at)
{
    hovered = -1;
    if (at.y <= gradientBarTop)
        return;
    int nearest = gradientPickDistance;
    const int points = pointCount();
    for (int k = 0; k < points; ++k)
    {
        // With points at 100 and 120 and the mouse at 110, both are 10 away and the first one is
        // taken.
        const int distance = std::abs(at.x - hitX(dynamicPin(2 * k).readFloat()));
        // Strictly closer only: on a tie the earlier point stays.
        if (distance < nearest)
        {
            nearest = distance;
            hovered = 2 * k;
        }
    }
}

void GradientTextureComponent::mouseMove(const juce::MouseEvent& event)
{
    const int before = hovered;
    pick(event.getPosition());
    if (hovered != before)
        repaint();
}

void GradientTextureComponent::mouseExit(const juce::MouseEvent&)
{
    if (hovered == -1)
        return;
    hovered = -1;
    repaint();
}

void GradientTextureComponent::mouseDown(const juce::MouseEvent& event)
{
    // Picks again at the click's own position instead of relying on the last mouse move. A popup
    // click updates hovered too but leaves the selection alone.
    pick(event.getPosition());
    if (isPopupClick(event))
    {
        passClickToRow(event);
        return;
    }
    if (selected == hovered)
        return;
    // A click away from the points has set hovered to -1, so it clears the selection.
    selected = hovered;
    repaint();
}

void GradientTextureComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (selected == -1 || isPopupClick(event))
        return;
    // On a bar 200 wide, a mouse at x 122 gives (122 - 22) / 200 = 0.5. Beyond the bar the point
    // stops at the end, and the lower limit of 1 avoids a division by zero.
    const float position =
        std::clamp(float(event.getPosition().x - gradientBarLeft) / float(std::max(1, barWidth())), 0.0f, 1.0f);
    NodePin& positionPin = dynamicPin(selected);
    // Every step of one drag joins one undo step.
    UndoManager::beginMergeableTransaction(this, 0, 0);
    // Recorded before the write, while A_VALUE still holds the old position. A position pin
    // without an input node records nothing.
    if (Node* value = positionPin.inputNode())
        UndoManager::recordAttributeChange(value, A_VALUE, 0);
    // The write evaluates the gradient, whose change repaints this editor.
    positionPin.writeFloat(position, gradientEvaluateWithFlush);
    UndoManager::endTransaction(0);
}

void GradientTextureComponent::mouseUp(const juce::MouseEvent&)
{
    // Ends the merging, so the next drag starts an undo step of its own.
    UndoManager::resetMerge();
}

void GradientTextureComponent::buttonClicked(juce::Button* button)
{
    // The cast fails for the null node and for other node types, and the buttons then do nothing.
    auto* gradient = dynamic_cast<GradientTextureNode*>(&node);
    if (gradient == nullptr || (button != add.get() && button != remove.get()))
        return;
    // The node records nothing for undo, so the transaction stays empty and is dropped.
    UndoManager::beginTransaction(0);
    if (button == add.get())
        gradient->addControlPoint(true);
    else if (selected != -1)
    {
        // Takes the index of the position pin, not the number of the point: the third point is 4.
        gradient->removeControlPoint(uint32_t(selected), true);
        // With three points and the last one selected (4), removing its pair leaves 4 pins, so the
        // selection moves to 2. With the first selected, 0 stays and now means the point that
        // followed.
        const int left = int(gradient->dynamicPinList().size());
        if (left == 0)
            selected = -1;
        else if (selected >= left)
            selected = left - 2;
    }
    UndoManager::endTransaction(0);
    repaint();
}
