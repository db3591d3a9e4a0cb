#pragma once
// The layout container of script windows: its children in a grid of rows and columns, every
// column as wide as its widest cell and every row as high as its highest, an optional titled
// outline around the grid, and the size it needs reported in its own "width" and "height". A
// child's "x" and "y" are offsets inside its cell and widen the cell. The cells are rebuilt on
// every application of the properties.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "lua/gui/LuaComponentContainer.h"

class LuaGroup : public LuaComponentContainer, public juce::Component
{
public:
    // One cell of the grid: holds a child's JUCE side (not owned).
    class GridCell : public juce::Component
    {
    public:
        // Sized to the child with its offsets and padding; the child sits at its offsets plus the
        // padding.
        void setComponent(LuaComponent& child, int padH, int padV);
        // A centred cell puts its child in its middle, whatever the offsets and padding.
        void setCentred(bool centred);
        void setDebug(bool debug);
        juce::Component* child() const { return content.getComponent(); }

        void resized() override;
        void paint(juce::Graphics& g) override;

    private:
        juce::Component::SafePointer<juce::Component> content;
        bool isCentred = false;
        bool isDebug = false;
    };

    explicit LuaGroup(LuaApiContext* context);
    ~LuaGroup() override;

    bool applyProperties() override;
    void layoutChildren() override;
    void paint(juce::Graphics& g) override;

    // Negative counts are read as 0.
    int rows() const;
    int cols() const;
    bool isDebug() const;
    bool isCentred() const;
    GridCell& cell(int row, int col);
    void placeChild(LuaComponent& child, int row, int col);
    std::vector<int> columnWidths() const;
    std::vector<int> rowHeights() const;
    const juce::GroupComponent& outline() const { return border; }

private:
    std::vector<std::unique_ptr<GridCell>> cells;
    int cellColumns = 0;
    juce::GroupComponent border;

    const LuaValueArray& numbers(const char* key) const;
};
