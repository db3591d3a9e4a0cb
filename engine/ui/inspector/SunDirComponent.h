#pragma once
// The editor of sun direction nodes: a world map (longitude -180 at the left edge to +180 at the
// right, latitude +90 at the top to -90 at the bottom) on which a click or a drag sets the
// node's longitude and latitude pins, and a cross-hair at the current place. The map keeps the
// proportions of its image at any width. One drag is one undo step; a popup-menu click opens the
// row's menu instead.

#include "ui/inspector/ItemSubComponent.h"

class Node;

class SunDirComponent : public ItemSubComponent
{
public:
    explicit SunDirComponent(Node* node);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void setWidth(int width) override;
    int getPreferredHeight() const override;
    void itemChanged(const ChangeEvent& event) override;

    // The cross-hair's place, 0 at the left and top edges, 1 at the right and bottom ones.
    float longitudeFraction() const { return longitude; }
    float latitudeFraction() const { return latitude; }

private:
    Node& node;
    int imageWidth;
    int imageHeight;
    int displayWidth;
    int displayHeight;
    float aspect;
    float longitude = 0.5f;
    float latitude = 0.5f;

    void readPins();
};
