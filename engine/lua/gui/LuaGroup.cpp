/*
 * Arranges the children in a grid and sizes the group to fit it. applyProperties builds one cell
 * for each child, placeChild gives each cell its child's size plus padding, and layoutChildren
 * then stretches the cells to the largest of their column and row and adds inset and border. The
 * cells must be filled before the layout, because it measures them.
 */
#include "lua/gui/LuaGroup.h"

#include <algorithm>
#include <numeric>

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/gui/LuaGroupProperties.h"

namespace {

// JUCE reads these as ARGB, so the leading 0x66 makes the outline about 40 percent opaque.
constexpr juce::uint32 outlineColour = 0x66bbbbbb;
constexpr juce::uint32 outlineTextColour = 0xffffffff;
constexpr juce::uint32 groupDebugColour = 0xffff0000;
constexpr juce::uint32 cellDebugColour = 0xff008000;
// Room the outline's frame and title take around the grid.
constexpr int borderSide = 5;
constexpr int borderBottom = 8;
constexpr int borderTopWithText = 16;
constexpr int borderTopWithoutText = 13;

int numberAt(const LuaValueArray& values, size_t index)
{
    return values.at(index).getInt();
}

} // namespace

// The child's own x and y count as extra space on the left and top. With x 3, width 100 and padH 5
// the cell is 113 wide and the child starts at 8.
void LuaGroup::GridCell::setComponent(LuaComponent& childComponent, int padH, int padV)
{
    juce::Component* side = childComponent.component();
    content = side;
    // Without a JUCE side the cell keeps size 0 and adds nothing to its row or column.
    if (side == nullptr)
        return;
    addAndMakeVisible(side);
    setSize(childComponent.x() + 2 * padH + childComponent.width(),
            childComponent.y() + 2 * padV + childComponent.height());
    side->setBounds(childComponent.x() + padH, childComponent.y() + padV, childComponent.width(),
                    childComponent.height());
}

void LuaGroup::GridCell::setCentred(bool centred)
{
    isCentred = centred;
    // Called directly because JUCE runs resized only when the size changes, and layoutChildren
    // sets the size before this flag.
    resized();
}

void LuaGroup::GridCell::setDebug(bool debug)
{
    isDebug = debug;
    repaint();
}

void LuaGroup::GridCell::resized()
{
    // Replaces the position from setComponent; x, y and padding then only affect the size of the
    // cell.
    if (isCentred && content != nullptr)
        content->setTopLeftPosition(getWidth() / 2 - content->getWidth() / 2,
                                    getHeight() / 2 - content->getHeight() / 2);
}

void LuaGroup::GridCell::paint(juce::Graphics& g)
{
    if (!isDebug)
        return;
    g.setColour(juce::Colour(cellDebugColour));
    g.drawRect(getLocalBounds(), 1);
    g.setOpacity(0.1f);
    g.fillRect(getLocalBounds());
}

LuaGroup::LuaGroup(LuaApiContext* context) : LuaComponentContainer(context, std::make_unique<LuaGroupProperties>())
{
    border.setColour(juce::GroupComponent::outlineColourId, juce::Colour(outlineColour));
    border.setColour(juce::GroupComponent::textColourId, juce::Colour(outlineTextColour));
}

LuaGroup::~LuaGroup() = default;

// A negative number counts as 0, which gives a grid without cells.
int LuaGroup::rows() const
{
    return std::max(0, int(LuaComponent::properties().get("rows").value().getInt()));
}

int LuaGroup::cols() const
{
    return std::max(0, int(LuaComponent::properties().get("cols").value().getInt()));
}

bool LuaGroup::isDebug() const
{
    return LuaComponent::properties().get("debug").value().getBool();
}

bool LuaGroup::isCentred() const
{
    return LuaComponent::properties().get("centre").value().getBool();
}

const LuaValueArray& LuaGroup::numbers(const char* key) const
{
    return LuaComponent::properties().get(key).arrayValue();
}

// Cells are stored row by row: with 3 columns, row 1 and column 2 is index 5. It uses the column
// count the cells were built with.
LuaGroup::GridCell& LuaGroup::cell(int row, int col)
{
    return *cells[size_t(row * cellColumns + col)];
}

bool LuaGroup::applyProperties()
{
    if (!LuaComponentContainer::applyProperties())
        return false;
    const int rowCount = rows();
    const int colCount = cols();
    const size_t childCount = children().size();
    // The grid has to be filled exactly: 2 rows and 3 columns need 6 children.
    if (size_t(rowCount) * size_t(colCount) != childCount)
    {
        Log::error("#cells(%d) doesn't match #children(%d)", rowCount * colCount, int(childCount));
        return false;
    }
    // A destroyed JUCE component leaves its parent and releases its own children without deleting
    // them, so the script's components outlive the old cells.
    cells.clear();
    cellColumns = colCount;
    for (int i = 0; i < rowCount * colCount; ++i)
        cells.push_back(std::make_unique<GridCell>());
    if (LuaComponent::properties().get("border").value().getBool())
    {
        // Added before the new cells, so the border, which spans the whole group, lies behind
        // them.
        addAndMakeVisible(border);
        border.setText(utf8ToJuceString(LuaComponent::properties().get("text").value().getString()));
    }
    else
    {
        removeChildComponent(&border);
    }
    // The division is reached only with children, and then colCount is at least 1. In 3 columns,
    // child 4 goes to row 1, column 1.
    for (size_t k = 0; k < childCount; ++k)
        placeChild(*children()[k], int(k) / colCount, int(k) % colCount);
    if (childCount > 0)
        layoutChildren();
    return true;
}

// One padding value serves both directions, two are horizontal then vertical, and none means 0.
void LuaGroup::placeChild(LuaComponent& child, int row, int col)
{
    const LuaValueArray& padding = numbers("padding");
    const int padH = padding.size() >= 1 ? numberAt(padding, 0) : 0;
    const int padV = padding.size() >= 2 ? numberAt(padding, 1) : padH;
    cell(row, col).setComponent(child, padH, padV);
}

// Takes the widest cell of each column: rows of 30, 50 and 40, 20 give 40, 50.
std::vector<int> LuaGroup::columnWidths() const
{
    std::vector<int> widths(size_t(cellColumns), 0);
    for (size_t i = 0; i < cells.size(); ++i)
        widths[i % size_t(cellColumns)] = std::max(widths[i % size_t(cellColumns)], cells[i]->getWidth());
    return widths;
}

std::vector<int> LuaGroup::rowHeights() const
{
    // The guard avoids a division by zero in a grid without columns.
    std::vector<int> heights(cellColumns > 0 ? cells.size() / size_t(cellColumns) : 0, 0);
    for (size_t i = 0; i < cells.size(); ++i)
        heights[i / size_t(cellColumns)] = std::max(heights[i / size_t(cellColumns)], cells[i]->getHeight());
    return heights;
}

void LuaGroup::layoutChildren()
{
    // The order is right, bottom, left, top. One value applies to all sides; two set right and
    // left, then bottom and top. A list of three is treated like two.
    const LuaValueArray& inset = numbers("inset");
    int right = inset.size() >= 1 ? numberAt(inset, 0) : 0;
    int bottom = inset.size() >= 2 ? numberAt(inset, 1) : right;
    int left = inset.size() >= 4 ? numberAt(inset, 2) : right;
    int top = inset.size() >= 4 ? numberAt(inset, 3) : bottom;
    // Added only after left and top have taken their defaults, or they would count the border
    // twice. With a title and no inset this gives 5 left and right, 16 top and 8 bottom.
    if (LuaComponent::properties().get("border").value().getBool())
    {
        left += borderSide;
        right += borderSide;
        bottom += borderBottom;
        top += border.getText().isEmpty() ? borderTopWithoutText : borderTopWithText;
    }
    // Measured before the loop, which resizes the very cells these sizes come from.
    const std::vector<int> widths = columnWidths();
    const std::vector<int> heights = rowHeights();
    int cellTop = top;
    for (size_t r = 0; r < heights.size(); ++r)
    {
        int cellLeft = left;
        for (size_t c = 0; c < widths.size(); ++c)
        {
            GridCell& gridCell = cell(int(r), int(c));
            gridCell.setSize(widths[c], heights[r]);
            gridCell.setCentred(isCentred());
            gridCell.setDebug(isDebug());
            gridCell.setTopLeftPosition(cellLeft, cellTop);
            addAndMakeVisible(gridCell);
            cellLeft += widths[c];
        }
        cellTop += heights[r];
    }
    // With a border, no inset and columns of 40 and 50, the width is 5 + 5 + 90 = 100.
    const int totalWidth = left + right + std::accumulate(widths.begin(), widths.end(), 0);
    const int totalHeight = top + bottom + std::accumulate(heights.begin(), heights.end(), 0);
    border.setBounds(0, 0, totalWidth, totalHeight);
    setBounds(x(), y(), totalWidth, totalHeight);
    // An enclosing group sizes its cell from width() and height(), so the computed totals are set
    // here as well as on the JUCE bounds.
    setWidth(totalWidth);
    setHeight(totalHeight);
}

void LuaGroup::paint(juce::Graphics& g)
{
    if (!isDebug())
        return;
    g.setColour(juce::Colour(groupDebugColour));
    g.drawRect(getLocalBounds(), 1);
}
