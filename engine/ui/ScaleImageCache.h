#pragma once
// Value scales (base line, end ticks, intermediate ticks, number labels) drawn once into small
// transparent images and shared, so that sliders and previews blit them at every repaint. One
// cache per process lives in the project manager and is emptied when the project closes.

#include <map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "project/ProjectCache.h"

struct ScaleImageKey
{
    juce::Colour colour;
    int width = 0;
    int height = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool integer = false;

    bool operator<(const ScaleImageKey& other) const;
};

// One tick of a scale: its pixel offset along the scale and its label.
struct ScaleTick
{
    double value;
    int position;
    juce::String label;
};

class ScaleImageCache : public ProjectCache
{
public:
    static constexpr int horizontalHeight = 10;

    // The project manager's cache, created there on first use; null without a project manager.
    static ScaleImageCache* current();

    juce::Image getLinearScale(juce::Colour colour, int width, bool integer, float minimum, float maximum);
    juce::Image getLogScale(juce::Colour colour, int width, bool integer, float minimum, float maximum);
    juce::Image getVerticalScale(juce::Colour colour, int width, int height, bool integer, float minimum,
                                 float maximum);
    void clear() override;
    // Images drawn since construction; a shared image costs no drawing.
    int drawnImageCount() const { return drawn; }

    // The geometry the images are drawn from, for a scale of the given pixel length.
    static double linearStep(const juce::Font& font, int width, bool integer, float minimum, float maximum);
    static std::vector<ScaleTick> linearTicks(const juce::Font& font, int width, bool integer, float minimum,
                                              float maximum);
    static std::vector<ScaleTick> logTicks(const juce::Font& font, int width, bool integer, float minimum,
                                           float maximum);
    static std::vector<ScaleTick> verticalTicks(const juce::Font& font, int height, float minimum, float maximum);
    static juce::String endLabel(double value, int decimals);
    // The font of every label: the interface font at 0.7 of its height.
    static juce::Font labelFont();

private:
    std::map<ScaleImageKey, juce::Image> linear;
    std::map<ScaleImageKey, juce::Image> logarithmic;
    std::map<ScaleImageKey, juce::Image> vertical;
    int drawn = 0;
};
