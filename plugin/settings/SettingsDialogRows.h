// The settings dialog's pages as data: rows of sliders, check boxes, combos, colour fields and
// separators, each added by the dialog's row builders. A row may take its initial value from
// the preferences record; the preference pages then store the row's gadget under that id.
// Internal to the settings dialog's units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/SettingsDialog.h"

namespace settingsrows {

enum class RowKind : uint8_t { Slider, Check, Combo, Colour, Separator };

// Combos list their entries; a combo without entries takes them from elsewhere (the camera
// response table).
struct LayoutRow
{
    RowKind kind;
    Int32 id;
    const char* label;
    double value;
    double minimum, maximum, sliderMinimum, sliderMaximum, step;
    bool logarithmic;
    Int32 labelWidth;  // 0: the page's
    const char* const* entries;
    Int32 entryCount;
    Int32 pref;  // the preferences id the value comes from; 0: the row's own value
};

constexpr LayoutRow slider(Int32 id, const char* label, double v, double min, double max, double step)
{
    return {RowKind::Slider, id, label, v, min, max, min, max, step, false, 0, nullptr, 0, 0};
}
constexpr LayoutRow slider(Int32 id, const char* label, double v, double min, double max, double smin, double smax, double step)
{
    return {RowKind::Slider, id, label, v, min, max, smin, smax, step, false, 0, nullptr, 0, 0};
}
constexpr LayoutRow logSlider(Int32 id, const char* label, double v, double min, double max, double smin, double smax, double step)
{
    return {RowKind::Slider, id, label, v, min, max, smin, smax, step, true, 0, nullptr, 0, 0};
}
constexpr LayoutRow check(Int32 id, const char* label, bool on)
{
    return {RowKind::Check, id, label, on ? 1.0 : 0.0, 0, 0, 0, 0, 0, false, 0, nullptr, 0, 0};
}
template <size_t N>
constexpr LayoutRow combo(Int32 id, const char* label, Int32 labelWidth, const char* const (&entries)[N])
{
    return {RowKind::Combo, id, label, 0, 0, 0, 0, 0, 0, false, labelWidth, entries, Int32(N), 0};
}
constexpr LayoutRow colour(Int32 id, const char* label, double grey)
{
    return {RowKind::Colour, id, label, grey, 0, 0, 0, 0, 0, false, 0, nullptr, 0, 0};
}
constexpr LayoutRow separator()
{
    return {RowKind::Separator, 0, "", 0, 0, 0, 0, 0, 0, false, 0, nullptr, 0, 0};
}
// Rows of the preference pages: the value is the record's.
constexpr LayoutRow prefSlider(Int32 id, const char* label, Int32 pref, double min, double max, double smin, double smax, double step)
{
    return {RowKind::Slider, id, label, 0, min, max, smin, smax, step, false, 0, nullptr, 0, pref};
}
constexpr LayoutRow prefSlider(Int32 id, const char* label, Int32 pref, double min, double max, double step)
{
    return prefSlider(id, label, pref, min, max, min, max, step);
}
constexpr LayoutRow prefCheck(Int32 id, const char* label, Int32 pref)
{
    return {RowKind::Check, id, label, 0, 0, 0, 0, 0, 0, false, 0, nullptr, 0, pref};
}
constexpr LayoutRow prefColour(Int32 id, const char* label, Int32 pref)
{
    return {RowKind::Colour, id, label, 0, 0, 0, 0, 0, 0, false, 0, nullptr, 0, pref};
}

struct Rows
{
    const LayoutRow* rows;
    size_t count;
    const LayoutRow* begin() const { return rows; }
    const LayoutRow* end() const { return rows + count; }
};
template <size_t N>
constexpr Rows rowsOf(const LayoutRow (&rows)[N])
{
    return {rows, N};
}

// A page that is one group of rows.
struct RowsPage
{
    Int32 id;
    const char* title;
    Int32 flags;
    Int32 labelWidth;
    Rows rows;
};

} // namespace settingsrows

// Adds rows through the dialog's row builders; a friend of the dialog.
struct SettingsLayoutBuilder
{
    // The rows with the page's label width; values of preference rows come from prefs (the
    // record as its container).
    static void rows(SettingsDialog& d, const settingsrows::Rows& rows, Int32 labelWidth, const BaseContainer& prefs);
    // The page's group around its rows.
    static void page(SettingsDialog& d, const settingsrows::RowsPage& p, const BaseContainer& prefs);
};

// The kernel, camera imager and post pages' row of a gadget; null for any other gadget.
const settingsrows::LayoutRow* renderSettingRow(Int32 gadget);

// The preference pages' rows that stand for preferences, for the commands that store them.
const settingsrows::LayoutRow* preferenceRow(Int32 gadget);
