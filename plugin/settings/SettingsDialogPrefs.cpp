// The settings dialog's preference pages ("Other", "Env.", "Out-of-core", "Nodes") and the
// "Cpu cores" field: every change goes into the preferences record and is stored at once; some
// also redraw the live viewer, pass the out-of-core settings on or reach the node editor.
#include "SettingsDialog.h"

#include <algorithm>

#include "api/zizuza.h"
#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "core/LiveState.h"
#include "settings/Settings.h"
#include "settings/SettingsDialogRows.h"

namespace {

// The PREF_ numbers are entries of the preferences record, not gadget ids. The fixed underlying
// type lets all these constants be passed as Int32 without a cast.
enum : Int32 {
    PREF_CPU_CORES = 40,
    PREF_SLIDER_TYPE = 49,
    PREF_COLOR_GUI_TYPE = 83,
    PREF_APPLICATION = 32,
    // The synchronous redraw of the live viewer's image and statistics.
    MSG_REDRAW_VIEWER = 18023,
    // The only number of cores the field takes.
    kCpuCores = 1,
    // The node colours stand two label-and-field pairs a row: with 160-pixel labels a row was 34
    // pixels wider than the dialog shows beside its scroll bar, and it widened every page.
    kColourPairLabelWidth = 130,
    // The widest choice row holds a combo and the "Show Scene Info" button beside its label:
    // with a 160-pixel label it ended 8 pixels under the scroll bar.
    kChoiceLabelWidth = 140,
};

} // namespace

namespace settingsrows {
namespace {

// A slider row gives the gadget id, the label, the entry in the record, the minimum, the maximum
// and the step. Two more numbers before the step narrow the slider's own range: 12093 accepts 5 to
// 1000, but its slider runs from 60 to 200 in steps of 10.
const LayoutRow kOtherSliders[] = {
    prefSlider(12077, "Preview Samples", 14, 1, 512, 1),
    prefSlider(12091, "Preview Size", 22, 0.01, 1, 0.01),
    prefSlider(12078, "Opengl Samples", 13, 1, 512, 1),
    prefSlider(12079, "Texture Power", 15, 0, 1, 0.1),
    prefSlider(12096, "Xbitmap Gamma", 30, 0.1, 8, 0.1),
    prefCheck(12092, "Autobackup", 28),
    prefSlider(12093, "Backup time(sec.)", 27, 5, 1000, 60, 200, 10),
    prefSlider(12094, "LV refresh time(ms.)", 25, 10, 1000, 5),
    prefSlider(12095, "Performance timer(ms.)", 57, 10, 1000, 5),
    prefSlider(12080, "Overlay Power", 20, 0, 1, 0.1),
};
// The six boxes stand in a group of three columns and so fill two lines.
const LayoutRow kOtherStatistics[] = {
    prefCheck(12085, "Render Stats", 19), prefCheck(12086, "Gpu Stats", 18),  prefCheck(12087, "Texture Stats", 17),
    prefCheck(12088, "Keep Stats", 41),   prefCheck(12089, "MultiCore", 81), prefCheck(12090, "Show Cuda Errors", 42),
};
const LayoutRow kOtherSwitches[] = {
    prefCheck(12100, "Use Viewport Solo", 82),
    prefCheck(12083, "Use Zizuza for Opengl previews", 16),
    prefCheck(12084, "Synchronization on geo. updates", 36),
    prefCheck(12128, "Allow to send renderstats to Vexo", 48),
    prefCheck(12340, "Experimental", 35),
};
const LayoutRow kEnvRows[] = {
    prefSlider(12075, "Luminance mult.", 44, 0.01, 100, 0.01),
    prefColour(12076, "Env. color", 43),
};
// afterStoring() knows these gadgets by the id range 12125 to 12127, so a row added here with
// another id would be stored but not passed on to the engine.
const LayoutRow kOutOfCoreRows[] = {
    prefCheck(12125, "Enable out of core textures", 51),
    prefSlider(12126, "RAM usage limit [Gb]", 52, 0, 64, 0.01),
    prefSlider(12127, "GPU head room [Mb]", 53, 100, 1024, 1),
};
const LayoutRow kNodeSwitches[] = {
    prefCheck(12103, "Auto Load Materials", 58),
    prefCheck(12104, "Update Previews on drag", 84),
    prefCheck(12105, "Node Previews", 59),
    prefCheck(12101, "Side Menu", 60),
    prefCheck(12102, "Auto Hide Menu", 61),
    prefSlider(12110, "Button Size", 62, 60, 180, 1),
    prefSlider(12109, "Button Font Size", 63, 8, 20, 1),
    prefSlider(12108, "Grid visibility", 64, 0, 1, 0.001),
};
const LayoutRow kNodeColours[] = {
    prefColour(12107, "Background", 65),       prefColour(12111, "Node Fill Color", 66),
    prefColour(12112, "Node Text Color", 67),  prefColour(12113, "Button Fill Color", 68),
    prefColour(12114, "Button Text Color", 69),
};
// The order here is the order on the page: 12119 stands between 12116 and 12117. The entry in the
// record goes with the gadget, not with the place, so rows can move without touching stored
// colours.
const LayoutRow kNodeKindColours[] = {
    prefColour(12115, "Materials", 70),     prefColour(12116, "Textures", 71),       prefColour(12119, "Trans/Proj.", 74),
    prefColour(12117, "Generators", 72),    prefColour(12118, "Mappings", 73),       prefColour(12120, "Emissions", 75),
    prefColour(12121, "Mediums", 76),       prefColour(12122, "Displacements", 77),  prefColour(12123, "C4D Textures", 78),
    prefColour(12124, "Others", 79),
};
// Both preferenceRow() and assignPrefsToSettingDlg() walk this list. A table that is laid out but
// not entered here would show its gadgets, yet their changes would not be stored and a refill
// would pass them by.
constexpr Rows kPreferenceRows[] = {rowsOf(kOtherSliders), rowsOf(kOtherStatistics), rowsOf(kOtherSwitches), rowsOf(kEnvRows),
                                    rowsOf(kOutOfCoreRows),  rowsOf(kNodeSwitches),    rowsOf(kNodeColours),  rowsOf(kNodeKindColours)};

} // namespace
} // namespace settingsrows

namespace {

struct Choice
{
    // The number the combo reports for this entry. It is independent of the position, so entries
    // can be reordered but not renumbered without changing what a chosen entry means.
    Int32 id;
    const char* text;
};
const Choice kColorGuiTypes[] = {{1, "Zizuza native"}, {2, "Cinema4D native"}};
const Choice kSliderTypes[] = {{9, "Zizuza default"}, {2, "Zizuza C4D like"}, {4, "Cinema4D"}};
const Choice kLogOutputs[] = {{0, "None"}, {1, "Environment"}, {2, "Material"}, {4, "Geometry update"}, {16, "Motion"}, {65535, "All"}};
// The modes of the scene information report.
const Choice kSceneInfoModes[] = {{0, "Materials"}, {1, "Material nodes"}, {2, "Engine nodes"}, {3, "Object links"}};

// What a stored preference tells others besides.
enum class After : uint8_t { Nothing, RedrawViewer, OutOfCore, NodeEditor };

// Picks the one follow-up for a stored gadget by its id. For example 12085 redraws the viewer,
// 12126 passes on the out-of-core settings, and 12087 needs nothing more.
After afterStoring(Int32 gadget)
{
    if (gadget == 12085 || gadget == 12086 || gadget == 12088 || gadget == 12076)
        return After::RedrawViewer;
    if (gadget >= 12125 && gadget <= 12127)
        return After::OutOfCore;
    // The gap at 12106 is the "Reset colors" button, which stores no value of its own and is
    // handled in preferenceCommand().
    if ((gadget >= 12101 && gadget <= 12105) || (gadget >= 12107 && gadget <= 12124))
        return After::NodeEditor;
    return After::Nothing;
}

// The record's entry takes the gadget's value in the entry's own type, and the record is stored.
void storePreference(MyPrefs* prefs, Int32 pref, const GeData& value)
{
    if (prefs == nullptr)
        return;
    // The change is made on a container taken from the preferences and handed back whole, so the
    // other entries keep their values.
    BaseContainer record = prefs->toContainer();
    const GeData* old = record.GetDataPointer(pref);
    // The type is that of the entry already in the record, not that of the gadget's value: a
    // slider's 12.0 goes into an integer entry as 12. An entry that is missing or of another type
    // ends the function with nothing changed or written.
    switch (old != nullptr ? old->GetType() : GeData::DA_NIL_ID)
    {
    case GeData::DA_LONG_ID: record.SetInt32(pref, value.GetInt32()); break;
    case GeData::DA_REAL_ID: record.SetFloat(pref, value.GetFloat()); break;
    case GeData::DA_VECTOR_ID: record.SetVector(pref, value.GetVector()); break;
    case GeData::DA_STRING_ID: record.SetString(pref, value.GetString()); break;
    default: return;
    }
    // The preferences take the container first, because writeMyPrefs() is given the preferences
    // object and not the container.
    prefs->fromContainer(record);
    writeMyPrefs(prefs);
}

// The row's gadget shows what the record keeps (a typed value the record refused or mended).
void showPreference(SettingsDialog& d, MyPrefs* prefs, const settingsrows::LayoutRow& row)
{
    if (prefs == nullptr)
        return;
    const BaseContainer record = prefs->toContainer();
    // Without an entry there is no stored value to show, so the gadget keeps what the user set.
    if (record.GetDataPointer(row.pref) == nullptr)
        return;
    // Only sliders and check boxes are written back; a colour field keeps the colour just chosen.
    if (row.kind == settingsrows::RowKind::Slider)
        sendReal(&d, row.id, record.GetFloat(row.pref), 0, 0, 0);
    else if (row.kind == settingsrows::RowKind::Check)
        d.SetBool(row.id, record.GetBool(row.pref));
}

void choiceRow(SettingsDialog& d, Int32 columns, Int32 id, const char* label, const Choice* choices, size_t count)
{
    // The group is left open on purpose: the caller may add a button to the same row and then has
    // to call GroupEnd(). Three columns leave room for that button, two hold just the label and
    // the combo.
    d.GroupBegin(0, 56, columns, 0, String(), 0);
    d.AddStaticText(0, 24, kChoiceLabelWidth, 0, String(label), 0);
    d.AddComboBox(id, 24, 50, 0, true);
    for (size_t i = 0; i < count; ++i)
        d.AddChild(id, choices[i].id, String(choices[i].text));
}

} // namespace

// Finds the table row of a gadget, or null for one that no table lists, such as the combos and
// buttons. The row is part of a constant table, so the pointer stays valid.
const settingsrows::LayoutRow* preferenceRow(Int32 gadget)
{
    for (const settingsrows::Rows& rows : settingsrows::kPreferenceRows)
        for (const settingsrows::LayoutRow& r : rows)
            if (r.id == gadget)
                return &r;
    return nullptr;
}

// Builds the pages with their starting values from the given record. The calls rely on the groups
// being nested correctly: each GroupBegin(), and each choiceRow(), needs its GroupEnd(), or
// everything after it lands inside the wrong group.
void SettingsDialog::addPreferencePages(const BaseContainer& prefs)
{
    using namespace settingsrows;
    GroupBegin(SETDLG_OTHER, 56, 1, 0, String("Other"), 0);
    SettingsLayoutBuilder::rows(*this, rowsOf(kOtherSliders), 180, prefs);
    GroupBegin(-1, 56, 3, 0, String("Other"), 0);
    SettingsLayoutBuilder::rows(*this, rowsOf(kOtherStatistics), 180, prefs);
    GroupEnd();
    choiceRow(*this, 3, SETDLG_COLOR_GUI_TYPE, "Color gui type", kColorGuiTypes, std::size(kColorGuiTypes));
    AddButton(SETDLG_APPLY_STYLES, 24, 60, 0, String("Apply"));
    GroupEnd();
    choiceRow(*this, 3, SETDLG_SLIDER_TYPE, "Slider type", kSliderTypes, std::size(kSliderTypes));
    GroupEnd();
    SettingsLayoutBuilder::rows(*this, rowsOf(kOtherSwitches), 180, prefs);
    GroupBegin(0, 57, 3, 0, String(), 0);
    AddStaticText(0, 24, 200, 0, String("Zizuza application"), 0);
    AddEditText(SETDLG_APPLICATION, 56, 120, 0);
    // The path field is not a table row, so its starting value is set by hand here, as
    // assignPrefsToSettingDlg() does on a refill.
    SetString(SETDLG_APPLICATION, prefs.GetString(PREF_APPLICATION));
    AddButton(SETDLG_APPLICATION_BROWSE, 24, 30, 0, String("..."));
    GroupEnd();
    choiceRow(*this, 2, SETDLG_LOG_OUTPUT, "Log Output", kLogOutputs, std::size(kLogOutputs));
    GroupEnd();
    AddButton(SETDLG_SHOW_RENDER_LOG, 8, 0, 0, String("Show Render Log"));
    choiceRow(*this, 3, SETDLG_SCENE_INFO_MODE, "Scene info", kSceneInfoModes, std::size(kSceneInfoModes));
    // The button belongs to the row choiceRow() has just opened; after the GroupEnd() below it
    // would stand on a line of its own.
    AddButton(SETDLG_SHOW_SCENE_INFO, 8, 0, 0, String("Show Scene Info"));
    GroupEnd();
    AddMultiLineEditText(SETDLG_SCENE_INFO_TEXT, BFH_SCALEFIT | BFV_SCALEFIT, 0, 160, 0);
    GroupEnd();

    SettingsLayoutBuilder::page(*this, {SETDLG_ENV, "Env.", 56, 180, rowsOf(kEnvRows)}, prefs);
    SettingsLayoutBuilder::page(*this, {SETDLG_OUT_OF_CORE, "Out-of-core", 56, 180, rowsOf(kOutOfCoreRows)}, prefs);

    GroupBegin(SETDLG_NODES, 56, 1, 0, String("Nodes"), 0);
    SettingsLayoutBuilder::rows(*this, rowsOf(kNodeSwitches), 170, prefs);
    AddButton(SETDLG_RESET_COLORS, 43, 80, 16, String("Reset colors"));
    GroupBegin(12038, 56, 2, 0, String("Visual"), 0);
    SettingsLayoutBuilder::rows(*this, rowsOf(kNodeColours), kColourPairLabelWidth, prefs);
    GroupEnd();
    // The second group makes these colours start on a fresh line, because the five pairs above
    // leave half of their last line empty.
    GroupBegin(12039, 56, 2, 0, String("Visual"), 0);
    SettingsLayoutBuilder::rows(*this, rowsOf(kNodeKindColours), kColourPairLabelWidth, prefs);
    GroupEnd();
    GroupEnd();
}

void SettingsDialog::assignPrefsToSettingDlg(MyPrefs* prefs)
{
    if (prefs == nullptr)
        return;
    // The preferences are read anew before the gadgets are filled, so a caller that has changed
    // them has to write them first.
    readMyPrefs(prefs);
    const BaseContainer record = prefs->toContainer();
    // Autobackup, its time, the timers, "Experimental" and the combos keep what the layout gave.
    constexpr Int32 kLayoutOnly[] = {12092, 12093, 12094, 12095, 12340};
    using namespace settingsrows;
    for (const Rows& rows : kPreferenceRows)
        for (const LayoutRow& r : rows)
        {
            // These rows are in the tables because their changes are stored like the others; only
            // the refill leaves them out.
            if (std::find(std::begin(kLayoutOnly), std::end(kLayoutOnly), r.id) != std::end(kLayoutOnly))
                continue;
            switch (r.kind)
            {
            case RowKind::Slider: sendReal(this, r.id, record.GetFloat(r.pref), 0, 0, 0); break;
            case RowKind::Check: SetBool(r.id, record.GetBool(r.pref)); break;
            case RowKind::Colour: SetColorField(r.id, record.GetVector(r.pref), 1.0, 1.0, 0); break;
            default: break;
            }
        }
    SetString(SETDLG_APPLICATION, record.GetString(PREF_APPLICATION));
}

// Takes over just the application path, since the table rows are stored one by one as they change.
void SettingsDialog::getPrefsFromSettingDlg(MyPrefs* prefs)
{
    if (prefs == nullptr)
        return;
    String path;
    GetString(SETDLG_APPLICATION, path);
    prefs->setZizuzaApplication(path);
    writeMyPrefs(prefs);
}

bool SettingsDialog::preferenceCommand(Int32 id, const BaseContainer& msg)
{
    // The pointer may be null. The helpers called below test for it themselves, and the branches
    // that use it directly do so first.
    MyPrefs* prefs = rvlPrefs;
    // The tables are asked first, so a gadget with a row does not reach the switch further down.
    if (const settingsrows::LayoutRow* row = preferenceRow(id))
    {
        // The value comes from the message. Storing precedes showing, because showPreference()
        // reads back what the record has made of it.
        storePreference(prefs, row->pref, msg.GetData(BFM_ACTION_VALUE));
        showPreference(*this, prefs, *row);
        switch (afterStoring(id))
        {
        case After::RedrawViewer:
            GeSyncMessage(MSG_REDRAW_VIEWER, 0, 0, 0);
            break;
        case After::OutOfCore:
            // The engine hears them once it runs; its start passes them on from the record.
            if (mySettings != nullptr && liveState() != nullptr && liveState()->interfaceReady.load() != 0)
                mySettings->applyOutOfCoreParams(prefs);
            // The viewer is redrawn even when the engine is not ready and the settings were not
            // passed on.
            GeSyncMessage(MSG_REDRAW_VIEWER, 0, 0, 0);
            break;
        case After::NodeEditor:
        case After::Nothing:
            // No node editor exists yet; it reads the stored record when it opens.
            break;
        }
        return true;
    }
    switch (id)
    {
    case SETDLG_CPU_CORES:
        // The field takes one core only, whatever is typed.
        storePreference(prefs, PREF_CPU_CORES, GeData(Int32(std::clamp(msg.GetInt32(BFM_ACTION_VALUE), Int32(kCpuCores), Int32(kCpuCores)))));
        // Typing 8 gives clamp(8, 1, 1), which is 1. The field is then set to 1 with both limits
        // at 1, so the typed number does not stay visible.
        SetInt32(SETDLG_CPU_CORES, kCpuCores, kCpuCores, kCpuCores, 1);
        return true;
    case SETDLG_RESET_COLORS:
        if (prefs != nullptr)
        {
            // Reset, write and refill have to keep this order: the refill begins by reading the
            // preferences, so colours not yet written could be lost to the old ones.
            prefs->resetNodeColors();
            writeMyPrefs(prefs);
            assignPrefsToSettingDlg(prefs);
        }
        return true;
    case SETDLG_APPLY_STYLES:
    {
        Int32 sliderType = 0, colorGuiType = 0;
        GetInt32(SETDLG_SLIDER_TYPE, sliderType);
        GetInt32(SETDLG_COLOR_GUI_TYPE, colorGuiType);
        // The two style combos act only through this button. The slider mode in use changes at
        // once, even without preferences, while the record keeps both choices if there is one.
        SLIDERMODE = sliderType;
        if (prefs != nullptr)
        {
            prefs->sliderMode = sliderType;
            prefs->colorGuiMode = colorGuiType;
            writeMyPrefs(prefs);
        }
        return true;
    }
    case SETDLG_SHOW_RENDER_LOG:
        // The log window is opened only once the API has started; before that the button does
        // nothing.
        if (Zizuza::apiMode_Shared_isStarted())
            Zizuza::ApiLogManager::openZizuzaLogWindow();
        return true;
    case SETDLG_SHOW_SCENE_INFO:
        // The hub writes the report, in the mode the combo shows, into the text below it.
        SpecialEventAdd(MSG_ZIZUZA_SCENE_INFO, UInt(Int64(-1)), 0);
        return true;
    case SETDLG_APPLICATION_BROWSE:
    {
        String start;
        GetString(SETDLG_APPLICATION, start);
        Filename chosen(start);
        const String title(GeGetCurrentOS() == OPERATINGSYSTEM_OSX ? "Select VazivuDodaro 2.xx.x.app" : "Select zizuza.exe");
        // Cancelling the file dialog leaves the text as it was, and the code below then stores
        // that same path again.
        if (chosen.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD, title))
            SetString(SETDLG_APPLICATION, chosen.GetString());
    }
        [[fallthrough]];
    case SETDLG_APPLICATION:
    {
        String text;
        GetString(SETDLG_APPLICATION, text);
        SetString(SETDLG_APPLICATION, text);
        getPrefsFromSettingDlg(prefs);
        writeMyPrefs(prefs);
        // The path field and its browse button give false, unlike the other branches here, which
        // give true.
        return false;
    }
    default:
        // True does not show that an id was handled here, as ids without a case get it too.
        return true;
    }
}
