// The graph area's palette: category toggles that filter the entries, and one entry per box
// kind that the user drags into the graph.
#include <algorithm>
#include <cmath>

#include "NodeCatalogue.h"
#include "NodeGraphArea.h"
#include "core/MyPrefs.h"
#include "widgets/TextContrast.h"

namespace {

// Builds, filters, places and draws one list, buttons, which holds the category toggles first and
// the entries after them. initCommands must run before createSideButtons, which turns the commands
// into buttons. After that updateButtons decides which entries are visible and where they stand,
// and both drawing and hit testing read that result, so it has to run after a change to a toggle
// or to paletteScroll. A press on an entry leaves its id in pickedCommand, which paletteDrag posts
// when the button is let go over the graph.
struct CategoryButton
{
    const char* label;
    Int32 category;
};
// The category is a bit mask: "Oth" joins three bits, so one tab governs the entries of all three.
const CategoryButton kCategoryButtons[] = {
    {"Mat", CAT_MATERIAL}, {"Tex", CAT_TEXTURE}, {"Gen", CAT_GENERATOR}, {"Map", CAT_MAP},
    {"Oth", CAT_TRANSFORM | CAT_PROJECTION | CAT_DISPLACEMENT}, {"Ems", CAT_EMISSION}, {"Med", CAT_MEDIUM}, {"C4D", CAT_C4D},
};

// A category without a colour of its own takes the user's button fill.
Vector64 headColourOf(Int32 category)
{
    const Vector64* colour = categoryColour(category, true);
    return colour != nullptr ? *colour : nodePrefs().buttonFillColor;
}

// Truncates to whole steps of 255, so 0.5 becomes 127 and, divided again by the callers, about
// 0.498.
Vector64 to255(const Vector64& c)
{
    return Vector64(std::trunc(c.x * 255), std::trunc(c.y * 255), std::trunc(c.z * 255));
}

// Where an entry's name starts, and the room kept after the longest one.
constexpr Int32 kEntryTextLeft = 8, kEntryTextRight = 6;
// Used both to measure the tabs and to draw their names, so the room reserved matches the text.
constexpr Int32 kTabTextLeft = 2, kTabTextRight = 2;

} // namespace

// An active button takes its category's colour. An inactive entry shows the plain fill and an
// inactive toggle 60 percent of it, which sets the tab row apart from the list.
PaletteColours paletteButtonColours(const PaletteButton& b, bool active)
{
    const Vector64 fill = to255(nodePrefs().buttonFillColor);
    const Vector64 head = to255(b.headColor);
    const Vector64 back = (b.isCategoryToggle() ? (active ? head : fill * 0.6) : (active ? head : fill)) / 255.0;
    // The user's text colour, unless the category's colour under it is too close to it: the
    // dark default on the dark "Oth" slate or the purple of "Ems" could not be read.
    return {back, readableTextColour(back, to255(nodePrefs().buttonTextColor) / 255.0)};
}

void NodeGraphArea::initCommands()
{
    commands.clear();
    for (const PaletteEntry& e : paletteEntries())
        commands.push_back({String(e.label), e.type, e.category});
}

void NodeGraphArea::createSideButtons(Int32 x, Int32 y)
{
    // A rebuild puts the toggles back to on and invalidates every pointer into buttons, such as
    // the one paletteDrag holds.
    buttons.clear();
    const double f = nodePrefs().buttonFontSize;
    // A font size of 12 gives rows of 18 pixels and tabs at least 26 wide.
    const Int32 rowH = Int32(std::floor(1.5 * f));
    // The tabs and the entries as wide as their longest names need, and no narrower than the
    // preferences make them: "Blackbody Emission" ran past a 110-pixel entry onto the graph.
    Int32 catW = Int32(std::floor(2.2 * f));
    for (const CategoryButton& c : kCategoryButtons)
        catW = std::max(catW, kTabTextLeft + DrawGetTextWidth(String(c.label)) + kTabTextRight);
    // frameAll and InputEvent read this width too, to keep the boxes clear of the palette and to
    // tell when a press lies beyond it.
    paletteWidth = Int32(nodePrefs().buttonSize);
    for (const Command& c : commands)
        paletteWidth = std::max(paletteWidth, kEntryTextLeft + DrawGetTextWidth(c.name) + kEntryTextRight);
    Int32 cx = x;
    for (const CategoryButton& c : kCategoryButtons)
    {
        PaletteButton b;
        b.name = String(c.label);
        b.x = cx, b.y = y, b.w = catW, b.h = rowH;
        b.style = PaletteButton::kCategoryToggle;
        b.active = 1;
        b.category = c.category;
        b.headColor = headColourOf(c.category);
        buttons.push_back(b);
        cx += catW + 2;
    }
    Int32 cy = y + rowH + 2;
    for (const Command& c : commands)
    {
        PaletteButton b;
        b.name = c.name;
        b.x = x, b.y = cy, b.w = paletteWidth, b.h = rowH;
        b.id = c.id;
        b.category = c.category;
        b.headColor = headColourOf(c.category);
        buttons.push_back(b);
        cy += rowH;
    }
}

void NodeGraphArea::enableButtons(Int32 on)
{
    // Message calls this on each idle query near the left edge, so an unchanged state must not
    // cause a redraw.
    if (on == paletteShown)
        return;
    paletteShown = on;
    Redraw();
}

void NodeGraphArea::updateButtons()
{
    // A toggle set by the right button shows its category alone. The left-button states are
    // ignored meanwhile but kept, so ending the solo brings the earlier filter back.
    soloCategory = -1;
    for (const PaletteButton& b : buttons)
        if (b.isCategoryToggle() && b.rightActive)
            soloCategory = b.category;
    for (PaletteButton& entry : buttons)
    {
        if (entry.isCategoryToggle())
            continue;
        if (soloCategory != -1)
            entry.visible = (entry.category & soloCategory) != 0;
        else
            for (const PaletteButton& c : buttons)
                if (c.isCategoryToggle() && (c.category & entry.category))
                    entry.visible = c.active;
    }
    const PaletteButton* first = buttons.empty() ? nullptr : &buttons.front();
    paletteTop = first != nullptr ? first->y + first->h + 2 : 0;
    // paletteScroll is the y of the first visible entry, not an offset: at 20, three rows of 18
    // stand at 20, 38 and 56, and paletteBottom is 74.
    Int32 y = Int32(paletteScroll);
    for (PaletteButton& entry : buttons)
        if (!entry.isCategoryToggle() && entry.visible)
        {
            entry.y = y;
            y += entry.h;
        }
    paletteBottom = y;
}

void NodeGraphArea::drawButtons()
{
    auto draw = [&](const PaletteButton& b, bool active, double opacity) {
        const PaletteColours colours = paletteButtonColours(b, active);
        // The opacity scales the colour towards black instead of blending it; the text keeps its
        // full colour.
        DrawSetPen(colours.back * opacity);
        DrawRectangle(b.x, b.y, b.x + b.w, b.y + b.h);
        if (b.style == PaletteButton::kEntry)
        {
            // The strip shows the category even while the entry is inactive; names start at 8,
            // clear of its 3 pixels.
            DrawSetPen(to255(b.headColor) / 255.0);
            DrawRectangle(b.x, b.y, b.x + 3, b.y + b.h);
        }
        DrawSetTextCol(colours.text, COLOR_TRANS);
        DrawText(b.name, b.isCategoryToggle() ? b.x + kTabTextLeft : b.x + kEntryTextLeft, b.y + 1);
    };
    for (const PaletteButton& b : buttons)
        if (!b.isCategoryToggle() && b.visible)
            draw(b, b.active != 0, b.y < paletteTop ? 0.2 : 1.0);
    // Drawn last, so entries scrolled up pass beneath the tabs.
    for (const PaletteButton& b : buttons)
        if (b.isCategoryToggle())
            draw(b, soloCategory != -1 ? b.category == soloCategory : b.active != 0, 1.0);
}

// The first hit wins, and as the toggles lead the list, a tab is found before an entry scrolled
// under it.
PaletteButton* NodeGraphArea::findButtonUnderMouse(Int32 x, Int32 y)
{
    for (PaletteButton& b : buttons)
        if (b.visible && b.underMouse(x, y))
            return &b;
    return nullptr;
}

// On a toggle the left button switches the category and the right one its solo; a middle press
// changes neither but is still taken. An entry is picked by any of the three.
PaletteButton* NodeGraphArea::processButtonInputs(const NodePointer& event)
{
    if (!event.press)
        return nullptr;
    PaletteButton* hit = findButtonUnderMouse(event.x, event.y);
    if (hit == nullptr)
        return nullptr;
    if (hit->isCategoryToggle())
    {
        if (event.channel == 1)
            hit->active = !hit->active;
        else if (event.channel == 2)
        {
            hit->rightActive = !hit->rightActive;
            // Leaves at most one solo toggle, which updateButtons relies on.
            for (PaletteButton& b : buttons)
                if (b.isCategoryToggle() && &b != hit)
                    b.rightActive = 0;
        }
        updateButtons();
    }
    else
    {
        hit->active = 1;
        pickedCommand = hit->id;
    }
    // Only the pressed entry stays active, so a press on a toggle clears them all.
    for (PaletteButton& b : buttons)
        if (!b.isCategoryToggle() && &b != hit)
            b.active = 0;
    return hit;
}
