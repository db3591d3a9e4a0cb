/*
 * Lays out, hit-tests and draws the box of one node or sub-graph in the graph editor. Position and
 * size are kept in graph units, with the position at the top left corner, and the panel's zoom and
 * offset turn them into pixels when painting. A change of size must be followed by layoutPins and
 * then by an update of the wires' ends, since pins are placed from the box and wires from the
 * pins. Outline, stroke and scaled icon are cached and made again when the values they were built
 * from change.
 */
#include "ui/grapheditor/NodeItemComponent.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/Utf8Text.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "ui/AppLookAndFeel.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/PinComponent.h"

namespace nodeItemComponentDetail
{
// Below this zoom pins are neither drawn nor hit, and a selected box keeps this zoom's height.
constexpr float pinZoom = 0.35f;
const juce::Colour wellColour(0xff828282);
const juce::Colour unselectedOutline(0xff1b1b1b);

juce::Point<float> toPoint(Zizuza::Vec2<float> v)
{
    return {v.x, v.y};
}
} // namespace nodeItemComponentDetail

using namespace nodeItemComponentDetail;

float NodeItemComponent::nameWidth(const std::string& text)
{
    // Laying out a graph measures every box's name, and clients lay out many graphs of the same
    // few names (materials exported one after another): a measured name is remembered. The
    // memory is bounded; forgetting only costs a measurement again.
    constexpr size_t rememberedNames = 4096;
    static std::mutex measuredMutex;
    static std::unordered_map<std::string, float> measured;
    {
        // The lock covers the lookup alone and is free again while the text is measured. Two
        // threads may therefore measure the same new name; the second emplace then leaves the
        // first entry in place.
        const std::lock_guard<std::mutex> hold(measuredMutex);
        if (const auto found = measured.find(text); found != measured.end())
            return found->second;
    }
    // The font engine measures from the font files alone; no display or window is involved.
    // Whole pixels, so that box sizes are whole graph units.
    static const juce::Font interfaceFont(13.0f);
    const float width = float(interfaceFont.getStringWidth(utf8ToJuceString(text.c_str())));
    const std::lock_guard<std::mutex> hold(measuredMutex);
    // Emptied before the insertion, so the map never holds more than 4096 names.
    if (measured.size() >= rememberedNames)
        measured.clear();
    measured.emplace(text, width);
    return width;
}

// The height is fixed; the width is the largest of what the pins, the name and the minimum of 75
// ask for. A node with three pins and a name 30 wide gets max(75, 80, 40, 77) = 80.
Zizuza::Vec2<float> NodeItemComponent::preferredSize(const NodeItem* item)
{
    if (item == nullptr)
        return Zizuza::Vec2<float>{75.0f, 25.0f};
    if (item->isNode() && static_cast<const Node*>(item)->type() == NT_ANNOTATION)
        return Zizuza::Vec2<float>{200.0f, 25.0f};
    float inputs = 0.0f;
    float outputs = 40.0f;
    if (item->isNode())
        inputs = 20.0f * float(static_cast<const Node*>(item)->pinCount()) + 20.0f;
    else
    {
        // An item that is not a node is taken to be a graph, whose pins are its linkers.
        const NodeGraph& graph = static_cast<const NodeGraph&>(*item);
        inputs = 20.0f * float(graph.inputLinkers().size()) + 20.0f;
        outputs = 20.0f * float(graph.outputLinkers().size()) + 20.0f;
    }
    const float textWidth = nameWidth(item->name());
    // 269 + 47 = 316, so the width grows without a jump up to the cap and a longer name no longer
    // widens the box.
    const float nameSpace = textWidth > 269.0f ? 316.0f : textWidth + 47.0f;
    return Zizuza::Vec2<float>{std::max({75.0f, inputs, outputs, nameSpace}), 25.0f};
}

NodeItemComponent::NodeItemComponent(NodeGraphEditorPanel& owner, NodeItem* shown)
    : NGEComponent(owner), item(shown)
{
    size = toPoint(preferredSize(item));
    // The item's position is the centre: at (0, 0) a box of 75 x 25 starts at (-37.5, -12.5). The
    // item must not be null here, although preferredSize would accept it.
    position = toPoint(item->position()) - size / 2.0f;
    dragStart = position;
    if (ChangeManager* changes = ChangeManager::instance())
        selected = changes->isSelected(item);
    repaint();
}

NodeItemComponent::~NodeItemComponent()
{
    repaint();
    clearPins();
}

// Moves the box and its pins but not the wires' ends, which refreshSize updates through the panel.
// The repaint calls on both sides of the move see the old place and the new one.
void NodeItemComponent::setCentre(juce::Point<float> centre)
{
    repaint();
    position = centre - size / 2.0f;
    layoutPins();
    repaint();
}

void NodeItemComponent::fitToPreferredSize()
{
    repaint();
    const juce::Point<float> fitted = toPoint(preferredSize(item));
    // Half of the difference goes to the corner, so the centre stays: growing from 75 to 95 moves
    // the left edge by -10. The pins keep their old places until layoutPins runs.
    position += (size - fitted) / 2.0f;
    size = fitted;
    repaint();
}

void NodeItemComponent::refreshSize()
{
    fitToPreferredSize();
    layoutPins();
    // Comes last, as the wires' ends are taken from the pins just placed.
    panel->updateConnectorEnds(*this);
}

// Spreads the inputs along the top edge and the outputs along the bottom edge with equal gaps,
// also towards the corners. Three inputs on a width of 80 sit at 20, 40 and 60.
void NodeItemComponent::layoutPins()
{
    const float n = float(inputPins.size());
    for (size_t i = 0; i < inputPins.size(); ++i)
        inputPins[i]->setPosition({position.x + float(i + 1) * size.x / (n + 1), position.y});
    const float m = float(outputPins.size());
    for (size_t j = 0; j < outputPins.size(); ++j)
        outputPins[j]->setPosition({position.x + float(j + 1) * size.x / (m + 1), position.y + size.y});
}

// The box owns its pins, so pointers got from the find methods are invalid after this.
void NodeItemComponent::clearPins()
{
    for (PinComponent* pin : inputPins)
        delete pin;
    inputPins.clear();
    for (PinComponent* pin : outputPins)
        delete pin;
    outputPins.clear();
}

PinComponent* NodeItemComponent::findPinAt(juce::Point<float> graphPoint) const
{
    if (panel->getZoom() < pinZoom)
        return nullptr;
    // Outputs are tried first because paintPins draws them last, on top of the inputs.
    for (const auto* pins : {&outputPins, &inputPins})
        for (PinComponent* pin : *pins)
            if (pin->hitTest(graphPoint.x, graphPoint.y))
                return pin;
    return nullptr;
}

PinComponent* NodeItemComponent::findInputPin(const NodePin* pin) const
{
    for (PinComponent* component : inputPins)
        if (component->getPin() == pin)
            return component;
    return nullptr;
}

PinComponent* NodeItemComponent::findOutputPin(const NodeItem* outputItem) const
{
    for (PinComponent* component : outputPins)
        if (component->getOutputItem() == outputItem)
            return component;
    return nullptr;
}

bool NodeItemComponent::acceptsMouseDown(const juce::MouseEvent& event)
{
    return event.mods.isLeftButtonDown();
}

bool NodeItemComponent::acceptsMouseDrag(const juce::MouseEvent& event)
{
    return event.mods.isLeftButtonDown();
}

bool NodeItemComponent::acceptsMouseUp(const juce::MouseEvent& event)
{
    // In a mouse-up event the modifiers still contain the button being released, so this test
    // works as it does for the press.
    return event.mods.isLeftButtonDown();
}

bool NodeItemComponent::hitTest(float x, float y)
{
    const float zoom = panel->getZoom();
    float top = position.y;
    float height = size.y;
    if (selected && zoom < pinZoom)
    {
        // Keeps a selected box easy to hit when zoomed far out. At zoom 0.1 the height becomes
        // 0.35 * 25 / 0.1 = 87.5 units, 8.75 pixels on screen instead of 2.5, about the same
        // centre. The width is not enlarged.
        height = pinZoom * size.y / zoom;
        top = position.y + size.y / 2 - height / 2;
    }
    return x > position.x && x < position.x + size.x && y > top && y < top + height;
}

bool NodeItemComponent::intersects(float x1, float y1, float x2, float y2)
{
    // Expects ordered corners, x1 <= x2 and y1 <= y2. Areas that merely touch do not count, and
    // the taller hit area of a selected box plays no part.
    return x2 > position.x && position.x + size.x > x1 && y2 > position.y && position.y + size.y > y1;
}

// The painted area in panel pixels, a little larger than the box: a margin for the outline, and 8
// units above and below, where the pins sit on the edges. At zoom 1 with no offset, a 75 x 25 box
// at (0, 0) gives x -1, y -8, width 78 and height 42.
juce::Rectangle<int> NodeItemComponent::getBounds()
{
    const float z = panel->getZoom();
    const juce::Point<float> offset = panel->getViewOffset();
    const float m = std::ceil(8.0f * z);
    return {int(std::floor(position.x * z + offset.x - 1.0f)), int(std::floor(position.y * z + offset.y - m)),
            int(std::floor(size.x * z + 3.5f)), int(std::floor(2.0f * m + size.y * z + 1.5f))};
}

bool NodeItemComponent::hasWell() const
{
    // The cast is reached for graphs alone, because isNode is tested first.
    return item->isNode() || static_cast<const NodeGraph*>(item)->type() == GT_SCRIPTED;
}

void NodeItemComponent::buildPaths()
{
    // The paths are in box units from the top left corner, so zooming and scrolling reuse them and
    // a new size alone rebuilds them.
    if (pathSize == size && !outline.isEmpty())
        return;
    pathSize = size;
    const float w = size.x;
    const float h = size.y;
    const float r = h / 4.0f;
    const float quarter = juce::MathConstants<float>::halfPi;
    outline.clear();
    // Angles run clockwise from the top, so this is the top right corner. The later arcs continue
    // the same sub-path, and the lines between them form the sides.
    outline.addCentredArc(w - r, r, r, r, 0.0f, 0.0f, quarter, true);
    outline.addCentredArc(w - r, h - r, r, r, 0.0f, quarter, 2 * quarter);
    outline.addCentredArc(r, h - r, r, r, 0.0f, 2 * quarter, 3 * quarter);
    outline.addCentredArc(r, r, r, r, 0.0f, 3 * quarter, 4 * quarter);
    outline.closeSubPath();
    well.clear();
    // The well is the square at the left end, as wide as the box is high, with a straight right
    // side and the box's own rounded corners on the left.
    well.startNewSubPath(h, 0.0f);
    well.lineTo(h, h);
    well.addCentredArc(r, h - r, r, r, 0.0f, 2 * quarter, 3 * quarter);
    well.addCentredArc(r, r, r, r, 0.0f, 3 * quarter, 4 * quarter);
    well.closeSubPath();
}

void NodeItemComponent::paint(juce::Graphics& g)
{
    // Leaves before any path or text work when the box lies outside the area being redrawn.
    if (!g.clipRegionIntersects(getBounds()))
        return;
    paintBox(g);
    paintPins(g);
}

void NodeItemComponent::paintBox(juce::Graphics& g)
{
    const float z = panel->getZoom();
    const juce::Point<float> offset = panel->getViewOffset();
    const float desktopScale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // Detail depends on this scale: below 0.2 the box is a flat fill, from 0.2 the gradient, well
    // and separator appear, and from 0.3 the plain outline, name and icon. The outline of a
    // selected box is drawn at any scale.
    const float s = desktopScale * z;
    const bool snap = desktopScale == 1.0f && z > 0.75f;
    buildPaths();

    float x = position.x * z + offset.x;
    float y = position.y * z + offset.y;
    float w = size.x * z;
    float h = size.y * z;
    if (snap)
    {
        // Half a pixel lets a line one pixel wide cover exactly one pixel column instead of two
        // halves.
        x = std::floor(x) + 0.5f;
        y = std::floor(y) + 0.5f;
        w = std::floor(w + 0.5f);
        h = std::floor(h + 0.5f);
    }
    const juce::AffineTransform toScreen = juce::AffineTransform::scale(w / size.x, h / size.y).translated(x, y);

    const float u = z <= 0.5f ? 1.0f - 2.0f * z : 0.0f;
    // The share of black in the colour. It is 0.58 from zoom 0.5 upwards and falls as the view
    // zooms out, so small boxes stay brighter: at 0.25, u is 0.5 and the share is 0.435.
    float mix = 0.58f - 0.58f * u * u;
    if (s < 0.2f)
        mix *= 0.6f;
    const juce::Colour boxColour = juce::Colour(item->colour()).interpolatedWith(juce::Colour(0xff000000), mix);
    if (s < 0.2f)
        g.setColour(boxColour);
    else
    {
        g.setGradientFill(juce::ColourGradient(boxColour.brighter(0.5f), 0.0f, y, boxColour, 0.0f, y + h / 2, false));
        // Has to follow setGradientFill, which installs a new fill. Boxes are solid up to zoom 0.5
        // and let 15 percent through at zoom 1.
        g.setOpacity(std::min(1.15f - 0.3f * z, 1.0f));
    }
    g.fillPath(outline, toScreen);

    const bool wellBox = hasWell();
    if (s >= 0.2f && wellBox)
    {
        g.setGradientFill(juce::ColourGradient(wellColour.brighter(0.5f), 0.0f, y, wellColour, 0.0f, y + h / 2, false));
        g.fillPath(well, toScreen);
    }

    if (selected)
    {
        g.setColour(AppLookAndFeel::get().accentColour);
        strokeOutline(g, x, y, w, h, 1.0f + z);
    }
    else if (s >= 0.3f)
    {
        g.setColour(unselectedOutline);
        strokeOutline(g, x, y, w, h, z);
    }
    if (s < 0.2f)
        return;
    // The vertical separator: a line of width z is this rectangle.
    if (wellBox)
        g.fillRect(juce::Rectangle<float>(x + h - z / 2, y, z, h));
    if (s < 0.3f)
        return;

    const juce::Rectangle<int> textArea = wellBox ? juce::Rectangle<int>(int(x + h), int(y), int(w - h), int(h))
                                                  : juce::Rectangle<int>(int(x), int(y), int(w), int(h));
    g.setColour(juce::Colour(0xffffffff));
    // The font is scaled by the zoom, so the name keeps its proportion to the box.
    g.setFont(AppLookAndFeel::get().getUiFont(z));
    g.drawFittedText(utf8ToJuceString(item->name().c_str()), textArea, juce::Justification::centred, 1,
                     std::min(0.7f / z, 1.0f));

    if (!wellBox)
        return;
    const juce::Image icon = item->icon();
    if (!icon.isValid())
        return;
    const float iconWidth = float(icon.getWidth());
    // The inset that centres the icon, shown at most 16 units wide. For a 16 pixel icon at zoom 1
    // it is 12.5 - 8 = 4.5; with the box snapped to half pixels the icon then starts on a whole
    // pixel at scale (25 - 9) / 16 = 1, and paintIcon can copy it directly.
    float k = (size.y / 2 - std::min(iconWidth / 2, 8.0f)) * z;
    if (snap)
        k = std::floor(k) + 0.5f;
    paintIcon(g, icon, (h - 2 * k) / iconWidth, {x + k, y + k});
}

void NodeItemComponent::strokeOutline(juce::Graphics& g, float x, float y, float w, float h, float lineWidth)
{
    // Its shape in pixels depends on these alone: the corners' radius is a quarter of h.
    if (strokedSize != juce::Point<float>(w, h) || strokedWidth != lineWidth || strokedOutline.isEmpty())
    {
        strokedSize = {w, h};
        strokedWidth = lineWidth;
        strokedOutline.clear();
        juce::PathStrokeType(lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath(strokedOutline, outline, juce::AffineTransform::scale(w / size.x, h / size.y),
                               g.getInternalContext().getPhysicalPixelScaleFactor());
    }
    g.fillPath(strokedOutline, juce::AffineTransform::translation(x, y));
}

void NodeItemComponent::paintIcon(juce::Graphics& g, const juce::Image& icon, float scale, juce::Point<float> at)
{
    const juce::Point<float> whole(std::floor(at.x), std::floor(at.y));
    const juce::Point<float> fraction = at - whole;
    // An unscaled icon on a whole pixel is drawn as it is, and the cached copy is dropped, as it
    // is of no use at this zoom.
    if (scale == 1.0f && fraction.isOrigin())
    {
        scaledIcon = scaledIconSource = juce::Image();
        g.drawImageAt(icon, int(whole.x), int(whole.y));
        return;
    }
    // Comparing images compares the pixel data they share, not the pixels. The fraction belongs to
    // the key because the icon is resampled at that offset within its first pixel.
    if (scaledIconSource != icon || scaledIconScale != scale || scaledIconFraction != fraction)
    {
        scaledIconSource = icon;
        scaledIconScale = scale;
        scaledIconFraction = fraction;
        // Room for the offset as well as the scaled icon: 0.25 + 16 * 0.7 = 11.45 needs 12 pixels.
        // At least 1, as an image needs a size above zero.
        const int width = std::max(1, int(std::ceil(fraction.x + float(icon.getWidth()) * scale)));
        const int height = std::max(1, int(std::ceil(fraction.y + float(icon.getHeight()) * scale)));
        scaledIcon = juce::Image(juce::Image::ARGB, width, height, true);
        juce::Graphics resampled(scaledIcon);
        resampled.drawImageTransformed(icon, juce::AffineTransform::scale(scale).translated(fraction));
    }
    // Drawn at a whole pixel, since the fraction is already in the copy; it is not resampled a
    // second time.
    g.drawImageAt(scaledIcon, int(whole.x), int(whole.y));
}

void NodeItemComponent::paintPins(juce::Graphics& g)
{
    // The same limit as in findPinAt, so a pin that is not drawn cannot be hit either.
    if (panel->getZoom() < pinZoom)
        return;
    for (PinComponent* pin : inputPins)
        pin->paint(g);
    for (PinComponent* pin : outputPins)
        pin->paint(g);
}
