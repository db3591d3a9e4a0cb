#pragma once
// A titled section that folds to its 24-pixel header; a click on the header opens or closes it.
// Panel stacks and preference pages stack them.

#include <juce_gui_basics/juce_gui_basics.h>

class CollapsiblePanel : public juce::Component
{
public:
    static constexpr int headerHeight = 24;

    // content may be null; owned by the panel when ownsContent is set.
    CollapsiblePanel(const juce::String& title, juce::Component* content, bool ownsContent);
    ~CollapsiblePanel() override;

    void setContent(juce::Component* component, bool owns);
    juce::Component* getContent() const { return content; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded; }
    int getExpandedHeight() const { return expandedHeight; }
    void setExpandedHeight(int height);
    void addMargins(const juce::BorderSize<int>& border);
    juce::BorderSize<int> getMargins() const { return margins; }
    void setTitle(const juce::String& text);
    const juce::String& getTitle() const { return title; }
    void setHeaderHighlighted(bool highlighted);
    bool isHeaderHighlighted() const { return headerHighlighted; }
    void updateSize();

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Component* content = nullptr;
    juce::String title;
    int expandedHeight = headerHeight;
    bool ownsContent = false;
    bool expanded = true;
    bool headerHighlighted = false;
    juce::BorderSize<int> margins{0, 12, 24, 0};

    void releaseContent();
    void placeContent();
};
