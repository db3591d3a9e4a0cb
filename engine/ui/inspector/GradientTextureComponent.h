#pragma once
// The editor of gradient textures: the gradient drawn as a bar from the start value (left) to the
// end value (right) under a value scale, one marker per control point below it, and buttons that
// add a control point and remove the selected one. A marker is picked within 12 pixels (the
// earlier point of the pin order on a tie) and dragged along the bar, one undo step per drag;
// adding and removing points is not undoable. The points' colours are edited in their own pins'
// entries.

#include <memory>

#include "ui/inspector/ItemSubComponent.h"

class MiniIconButton;
class Node;

class GradientTextureComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    explicit GradientTextureComponent(Node* node);
    ~GradientTextureComponent() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    int getPreferredHeight() const override { return 45; }
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    // The dynamic pin index (even) of the point under the mouse, or of the selected point; -1
    // for none.
    int hoveredPoint() const { return hovered; }
    int selectedPoint() const { return selected; }
    // Where a position of 0 to 1 is drawn, and where it is hit, in the editor's pixels.
    int markerX(float position) const;
    int hitX(float position) const;
    MiniIconButton& addButton() const { return *add; }
    MiniIconButton& removeButton() const { return *remove; }

private:
    Node& node;
    std::unique_ptr<MiniIconButton> add;
    std::unique_ptr<MiniIconButton> remove;
    int hovered = -1;
    int selected = -1;

    int barWidth() const { return getWidth() - 22; }
    int pointCount() const;
    NodePin& dynamicPin(int index) const;
    void pick(juce::Point<int> at);
};
