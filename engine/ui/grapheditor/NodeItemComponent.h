#pragma once
// The box of a node item in the graph editor: its geometry, painting, pin layout, selection look
// and hit tests. Its size rule is also the measure by which the node system lays out graphs and
// places the linkers of a new group, so that part needs no window. The item's position is the
// centre of the box; a size change keeps the centre where it is.

#include <string>
#include <vector>

#include "base/ApiRecords.h"
#include "ui/grapheditor/NGEComponent.h"

class NodeItem;
class NodePin;
class PinComponent;

class NodeItemComponent : public NGEComponent
{
public:
    NodeItemComponent(NodeGraphEditorPanel& panel, NodeItem* item);
    // Repaints its area, then deletes its pin components.
    ~NodeItemComponent() override;

    // 200 x 25 for annotations; else 25 high and wide enough for the pins, the outputs and the
    // name in the interface font.
    static Zizuza::Vec2<float> preferredSize(const NodeItem* item);
    // The width of a text in the interface font (13 point, plain), in whole pixels.
    static float nameWidth(const std::string& text);

    void paint(juce::Graphics& g) override;
    // Strictly inside the box; a selected box below zoom 0.35 is hit over the height it shows.
    bool hitTest(float x, float y) override;
    bool intersects(float x1, float y1, float x2, float y2) override;
    juce::Rectangle<int> getBounds() override;

    NodeItem* getItem() const { return item; }
    juce::Point<float> getPosition() const { return position; }
    juce::Point<float> getSize() const { return size; }
    juce::Point<float> getCentre() const { return position + size / 2.0f; }
    bool isSelected() const { return selected; }
    void setSelected(bool flag) { selected = flag; }
    void setCentre(juce::Point<float> centre);
    void markDragStart() { dragStart = position; }
    juce::Point<float> getDragStartCentre() const { return dragStart + size / 2.0f; }
    void fitToPreferredSize();
    // After a name change: new size, pins placed again, wires following.
    void refreshSize();
    void layoutPins();
    void clearPins();

    // Null below zoom 0.35; outputs before inputs.
    PinComponent* findPinAt(juce::Point<float> graphPoint) const;
    PinComponent* findInputPin(const NodePin* pin) const;
    PinComponent* findOutputPin(const NodeItem* outputItem) const;
    const std::vector<PinComponent*>& getPinComponents() const { return inputPins; }
    const std::vector<PinComponent*>& getOutputPinComponents() const { return outputPins; }

    // Whether the left button is down.
    static bool acceptsMouseDown(const juce::MouseEvent& event);
    static bool acceptsMouseDrag(const juce::MouseEvent& event);
    static bool acceptsMouseUp(const juce::MouseEvent& event);

protected:
    NodeItem* item;
    juce::Point<float> position;
    juce::Point<float> size;
    juce::Point<float> dragStart;
    std::vector<PinComponent*> inputPins;
    std::vector<PinComponent*> outputPins;
    juce::Path outline;
    juce::Path well;
    // The size the paths were built for: they depend on nothing else.
    juce::Point<float> pathSize;
    // The outline stroked at the screen size and line width it was last drawn with, at the
    // origin: a stroke does not change with where it is drawn, so only a zoom or a resize makes
    // it again, and a pan or a repaint of a still view reuses it.
    juce::Path strokedOutline;
    juce::Point<float> strokedSize;
    float strokedWidth = 0.0f;
    // The icon resampled at its drawn scale and sub-pixel offset, for the same reason: drawn at
    // a whole pixel, it costs the renderer a plain copy. None while the icon is drawn unscaled
    // at a whole pixel (about zoom 1), which is a plain copy already.
    juce::Image scaledIcon;
    juce::Image scaledIconSource;
    float scaledIconScale = 0.0f;
    juce::Point<float> scaledIconFraction;
    bool selected = false;

    // Box and well in box units, made at the start of a paint when the size changed.
    void buildPaths();
    // Whether the box has an icon well: nodes and scripted graphs.
    bool hasWell() const;
    // Paints box, name and icon but not the pins (annotations paint their text after it).
    void paintBox(juce::Graphics& g);
    void paintPins(juce::Graphics& g);
    // Draws the icon scaled with its top-left corner at the pixel point.
    void paintIcon(juce::Graphics& g, const juce::Image& icon, float scale, juce::Point<float> at);
    // Strokes the outline, w x h pixels at (x, y), with the line width.
    void strokeOutline(juce::Graphics& g, float x, float y, float w, float h, float lineWidth);
};
