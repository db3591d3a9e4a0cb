#pragma once
// The images that node and graph types show for their icon ids, decoded from the resource
// data's image slots when the application starts. The images are copies: they stay valid after
// the resource data is released.

#include <memory>

namespace juce { class Image; class SplashScreen; }

class IconSet
{
public:
    static constexpr int iconCount = 100;

    IconSet();
    ~IconSet();
    IconSet(const IconSet&) = delete;
    IconSet& operator=(const IconSet&) = delete;

    // The application's set while it runs: it registers the set it made at start and removes
    // it at stop. Not owned; null otherwise.
    static const IconSet* instance();
    static void setInstance(const IconSet* icons);

    // The placeholder, after an error line, for an id outside 0..iconCount-1.
    juce::Image icon(int iconId) const;
    juce::Image placeholder() const;

private:
    struct Images;
    std::unique_ptr<Images> images;
};

// The about box's splash screen: the splash image of the resource data with a drop shadow.
std::unique_ptr<juce::SplashScreen> createSplashScreen();
