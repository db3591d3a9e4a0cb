// The settings dialog's layout, menus, help topics and life cycle.
#include "SettingsDialog.h"

#include <algorithm>

#include "api/zizuza.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"
#include "core/MyPrefs.h"
#include "core/ResponseTable.h"
#include "core/LiveState.h"
#include "settings/Settings.h"
#include "settings/SettingsDialogRows.h"

namespace settingsrows {
namespace {

// The position in the list is the number the combo works with, because addMyCombo numbers its
// children from 0: "Z-depth" is 3 and "Environment" is 14. A new type therefore belongs at the
// end; put in the middle, it would shift the number of every type after it.
const char* const kInfoChannelTypes[] = {"Geometric normals", "Shading normals", "Position", "Z-depth", "Material ID",
                                          "Texture coordinates", "Tangent", "Wireframe", "Vertex normal", "Object layer ID",
                                          "Ambient occlussion", "Motion vector", "Render layer ID", "Render layer mask", "Environment"};
// Numbered by position like the channel types, so "GI_AMBIENT_OCCLUSION" is 3. The order must stay
// as it is for the same reason.
const char* const kGiModes[] = {"GI_NONE", "GI_AMBIENT", "GI_SAMPLE_AMBIENT", "GI_AMBIENT_OCCLUSION", "GI_DIFFUSE"};
const char* const kRenderPriorities[] = {"PRIORITY_LOW", "PRIORITY_MEDIUM", "PRIORITY_HIGH"};
// Only fills the entries argument of the response combo. entriesOf recognises that row by its id
// and takes the entries from initResponseValues, so the null pointer is never made into a String.
const char* const kResponseFromTable[] = {nullptr};

// The numbers of a slider row follow addMySlider: start value, limits of the value, limits of the
// slider's travel, step. "Max samples" starts at 128 and accepts 1 to 256000, while the slider
// itself covers 1 to 16000. The logarithmic rows in these tables all have a minimum above zero,
// since a logarithmic scale has no place for zero; a row that must reach 0 has to be a plain
// slider.
const LayoutRow kInfoChannels[] = {
    logSlider(12242, "Max samples", 128, 1, 256000, 1, 16000, 10),
    combo(12240, "type", 178, kInfoChannelTypes),
    check(12241, "Distributed ray tracing", true),
    slider(12246, "Ray epsilon", 0.0001, 0.000001, 0.1, 0.00001),
    slider(12243, "Filter size", 1.2, 0, 8, 0.01),
    check(12245, "Alpha channel", false),
    logSlider(12244, "Z-depth max", 5, 0.0001, 100000, 0.0001, 1000, 0.001),
    logSlider(12248, "UV max", 1, 0.00001, 1000, 0.00001, 1000, 0.001),
    slider(12249, "UV coord. selection", 1, 1, 3, 1),
    slider(12250, "Max speed", 1, 0.0001, 10000, 0.001),
    check(12252, "Bump and normal mapping", false),
    check(12253, "Wireframe backface highlighting", false),
    logSlider(12254, "AO distance", 3, 0.01, 1024, 0.01, 1024, 0.1),
    check(12255, "AO alpha shadows", false),
};

// The rows appear in the order written here, which is not the order of their ids. A row can be
// moved freely, but its id must stay with it, because the id is what identifies the gadget. The
// depths show why the two ranges differ: "Specular depth" accepts up to 1024, but the slider ends
// at 32 so that the usual small values can still be set by hand.
const LayoutRow kDirectLighting[] = {
    logSlider(12185, "Max. samples", 128, 1, 256000, 1, 16000, 10),
    combo(12191, "GI mode", 182, kGiModes),
    slider(12181, "Specular depth", 5, 0, 1024, 0, 32, 1),
    slider(12182, "Glossy depth", 2, 0, 1024, 0, 32, 1),
    slider(12180, "Diffuse depth", 2, 1, 8, 1),
    slider(12183, "AO distance", 3, 0.01, 1024, 0.01, 100, 0.1),
    slider(12190, "Path term. power", 0, 0, 1, 0.01),
    slider(12184, "Ray epsilon", 0.001, 0.000001, 0.1, 0.00001),
    slider(12186, "Filter size", 1.2, 0.001, 5, 0.01),
    check(12189, "Alpha shadows", false),
    check(12187, "Alpha channel", false),
    check(12188, "Keep environment", false),
    slider(12192, "Coherent ratio", 0, 0, 1, 0.01),
    check(12194, "Static noise", false),
};

// The same labels carry other ids, defaults and limits than in the other kernels' tables, so a
// change to one kernel's row does not reach the others. Here "Ray epsilon" starts at 0.000001, its
// own minimum, and "Alpha channel" starts on, while it starts off in the other three kernels.
const LayoutRow kPathTracing[] = {
    logSlider(12205, "Max. samples", 128, 1, 256000, 1, 16000, 10),
    slider(12200, "Diffuse depth", 5, 0, 100, 0, 32, 1),
    slider(12201, "Specular depth", 5, 0, 100, 0, 32, 1),
    slider(12203, "Path term. power", 0, 0, 1, 0.01),
    slider(12204, "Ray epsilon", 0.000001, 0.000001, 0.1, 0.00001),
    slider(12206, "Filter size", 1.2, 0.001, 5, 0.01),
    separator(),
    check(12207, "Alpha shadows", false),
    check(12208, "Alpha channel", true),
    check(12209, "Keep environment", false),
    separator(),
    slider(12210, "Caustic blur", 0, 0, 1, 0.01),
    logSlider(12211, "GI clamp", 1000000, 0.001, 1000000, 0.001, 1000000, 0.01),
    slider(12212, "Coherent ratio", 0, 0, 1, 0.01),
    check(12213, "Static noise", false),
};

// "GI clamp" starts at 1000000, which is also its maximum, so a new page shows the clamp at the
// top of its range, as on the path tracing page.
const LayoutRow kPmc[] = {
    logSlider(12227, "Max. samples", 128, 1, 256000, 1, 16000, 10),
    slider(12220, "Diffuse depth", 5, 0, 100, 0, 32, 1),
    slider(12221, "Specular depth", 5, 0, 100, 0, 32, 1),
    slider(12222, "Path term. power", 0, 0, 1, 0.01),
    slider(12223, "Ray epsilon", 0.00001, 0.000001, 0.1, 0.00001),
    slider(12224, "Exploration strength", 0.7, 0, 1, 0.01),
    slider(12225, "Direct light importance", 0.1, 0.01, 1, 0.01),
    slider(12226, "Max.  rejects", 500, 100, 1000, 1),
    slider(12228, "Filter size", 1.2, 0.001, 5, 0.01),
    separator(),
    check(12229, "Alpha shadows", false),
    check(12230, "Alpha channel", false),
    check(12231, "Keep environment", false),
    separator(),
    slider(12232, "Caustic blur", 0, 0, 1, 0.01),
    logSlider(12237, "GI clamp", 1000000, 0.001, 1000000, 0.001, 1000000, 0.01),
    slider(12233, "Parallelism", 4, 1, 8, 1),
};

// The response row is the one combo here whose entries are not listed in this table. The colour
// row holds a single number that rows() spreads over the three channels, so 1.0 becomes the white
// (1, 1, 1), the same as the model's initial white balance.
const LayoutRow kCameraImager[] = {
    logSlider(12153, "Exposure", 1, 0.001, 4096, 0.001, 32, 0.01),
    logSlider(12156, "Gamma", 1, 0.1, 32, 0.1, 32, 0.01),
    slider(12157, "Hightlight compres.", 1, 0, 1, 0.001),
    combo(SETDLG_RESPONSE, "Response", 170, kResponseFromTable),
    slider(12160, "Vignetting", 0.3, 0, 1, 0.01),
    slider(12161, "Saturation", 1, 0, 4, 0.01),
    slider(12162, "Hotpixel", 1, 0, 1, 0.01),
    check(12163, "Premultiply alpha", false),
    slider(12164, "Min display samples", 1, 1, 32, 1),
    check(12165, "Dither", true),
    slider(12166, "White saturation", 0, 0, 1, 0.01),
    colour(12167, "White balance", 1.0),
};

// "Glare angle" runs from -90 to 90 and so must stay a plain slider, unlike the power and blur
// rows around it.
const LayoutRow kPost[] = {
    check(12170, "Enable", true),
    logSlider(12171, "Bloom power", 1, 0.0001, 100000, 0.0001, 1000, 0.1),
    logSlider(12172, "Glare power", 0.1, 0.0001, 100000, 0.0001, 1000, 0.1),
    slider(12173, "Ray amount", 3, 1, 8, 1),
    slider(12174, "Glare angle", 15, -90, 90, 0.01),
    logSlider(12175, "Glare blur", 0.001, 0.001, 0.2, 0.001, 0.2, 0.01),
    slider(12176, "Spectral_intensity", 0, 0, 1, 0.01),
    slider(12177, "Spectral_shift", 2, 0, 6, 0.01),
};

// The order here is the order in which CreateLayout adds the kernel tabs. The shared label width
// of 180 keeps the slider fields of the kernel pages in one column.
const RowsPage kKernelPages[] = {
    {SETDLG_INFOCHANNELS, "Infochannels", 57, 180, rowsOf(kInfoChannels)},
    {SETDLG_DIRECTLIGHTING, "Directlighting", 57, 180, rowsOf(kDirectLighting)},
    {SETDLG_PATHTRACING, "Pathtracing", 57, 180, rowsOf(kPathTracing)},
    {SETDLG_PMC, "PMC", 57, 180, rowsOf(kPmc)},
};
const RowsPage kImagerPage = {SETDLG_CAMERAIMAGER, "CameraImager", 57, 165, rowsOf(kCameraImager)};
const RowsPage kPostPage = {SETDLG_POST, "Post", 57, 165, rowsOf(kPost)};

} // namespace
} // namespace settingsrows

namespace {

// The help topic of each page; a page without one sends nothing.
struct HelpTopic
{
    // Both page ids are compared with the values the tab gadgets return, so they must be the ids
    // given to GroupBegin for those pages.
    Int32 mainPage;
    Int32 subPage;  // 0: the main page has no sub-pages
    const char* topic;
};
// A main page with sub-pages needs one entry for each sub-page that has help, since callHelp looks
// for both ids together. The imager and post pages have none and are entered with 0.
const HelpTopic kHelpTopics[] = {
    {SETDLG_KERNELS, SETDLG_INFOCHANNELS, "deep.html"}, {SETDLG_KERNELS, SETDLG_DIRECTLIGHTING, "dl.html"},
    {SETDLG_KERNELS, SETDLG_PATHTRACING, "pt.html"},    {SETDLG_KERNELS, SETDLG_PMC, "pmc.html"},
    {SETDLG_CAMERAIMAGER, 0, "ci.html"},                {SETDLG_POST, 0, "post.html"},
    {SETDLG_SETTINGS, SETDLG_DEVICES, "set-dev.html"},  {SETDLG_SETTINGS, SETDLG_SHADERS, "set-c4d.html"},
    {SETDLG_SETTINGS, SETDLG_OTHER, "set-oth.html"},    {SETDLG_SETTINGS, SETDLG_ENV, "set-env.html"},
};

GeDynamicArray<String> entriesOf(const settingsrows::LayoutRow& row)
{
    // This test has to come before the loop below, which would otherwise read the table's null
    // entry.
    if (row.id == SETDLG_RESPONSE)
        return initResponseValues();
    GeDynamicArray<String> entries;
    for (Int32 i = 0; i < row.entryCount; ++i)
        entries.Push(String(row.entries[i]));
    return entries;
}

} // namespace

// Finds the layout row of a render setting by its gadget id, and with it the default and limits
// the dialog uses. The result is null for gadgets outside the kernel, imager and post tables, such
// as the device and shader gadgets, so callers must test it. The row belongs to the constant
// tables and must not be freed.
const settingsrows::LayoutRow* renderSettingRow(Int32 gadget)
{
    using namespace settingsrows;
    // The first match wins, so an id may occur only once in all the tables. For 12205 the search
    // passes the info channel and direct lighting rows and ends at "Max. samples" of path tracing.
    auto find = [gadget](const RowsPage& page) -> const LayoutRow* {
        for (const LayoutRow& r : page.rows)
            if (r.id == gadget)
                return &r;
        return nullptr;
    };
    for (const RowsPage& page : kKernelPages)
        if (const LayoutRow* r = find(page))
            return r;
    if (const LayoutRow* r = find(kImagerPage))
        return r;
    return find(kPostPage);
}

// Turns each table row into gadgets in the group that is currently open. A row with a preference
// id starts with the stored preference, any other with the default from its table. The scene's
// values are not used here, even though CreateLayout has already read them into the model.
void SettingsLayoutBuilder::rows(SettingsDialog& d, const settingsrows::Rows& rows, Int32 labelWidth, const BaseContainer& prefs)
{
    using settingsrows::RowKind;
    for (const settingsrows::LayoutRow& r : rows)
    {
        const String label(r.label);
        switch (r.kind)
        {
        case RowKind::Slider:
            d.addMySlider(r.id, labelWidth, label, r.pref != 0 ? prefs.GetFloat(r.pref) : r.value, r.minimum, r.maximum, r.sliderMinimum,
                          r.sliderMaximum, r.step);
            // Must follow addMySlider, because the slider is looked up by its id and has to exist
            // by then.
            if (r.logarithmic)
                d.setSliderLogaritmic(r.id, true);
            break;
        case RowKind::Check:
            d.addMyCheckbox(r.id, label, r.pref != 0 ? prefs.GetBool(r.pref) : r.value != 0.0);
            break;
        case RowKind::Combo:
            // A combo uses the label width of its own row, not the page's, and gets no starting
            // selection here.
            d.addMyCombo(r.id, r.labelWidth, label, entriesOf(r), 56);
            break;
        case RowKind::Colour:
            d.addMyColorField(r.id, labelWidth, label, r.pref != 0 ? prefs.GetVector(r.pref) : Vector64(r.value, r.value, r.value));
            break;
        case RowKind::Separator:
            d.AddSeparatorH(0, 24);
            break;
        }
    }
}

// The rows must be added between GroupBegin and GroupEnd, as gadgets go into the group that is
// open. The group's id also serves as the tab's id when the page lies in a tab group.
void SettingsLayoutBuilder::page(SettingsDialog& d, const settingsrows::RowsPage& p, const BaseContainer& prefs)
{
    d.GroupBegin(p.id, p.flags, 1, 0, String(p.title), 0);
    rows(d, p.rows, p.labelWidth, prefs);
    d.GroupEnd();
}

SettingsDialog::SettingsDialog()
{
    // The closing 0 marks the end of the list for addShadersPage and is not offered as a size. The
    // combo's entry number is the index in this array: entry 3 is 512.
    for (Int32 size : {64, 128, 256, 512, 1024, 2048, 4096, 8192, 0})
        renderSizes.Push(size);
}

// Adds a label and a slider side by side. The value, limits and step are passed in the settings
// container, which any slider type chosen by sliderGuiId receives.
void SettingsDialog::addMySlider(Int32 id, Int32 labelWidth, const String& label, double value, double min, double max, double sliderMin,
                                 double sliderMax, double step)
{
    GroupBegin(0, 56, 2, 0, String(), 0);
    AddStaticText(0, 9, labelWidth, 0, label, 0);
    BaseContainer settings;
    settings.SetFloat(SLIDER_SETTING_VALUE, value);
    settings.SetFloat(SLIDER_SETTING_MIN, min);
    settings.SetFloat(SLIDER_SETTING_MAX, max);
    settings.SetFloat(SLIDER_SETTING_STEP, step);
    settings.SetInt32(SLIDER_SETTING_UNIT, FORMAT_FLOAT);
    AddCustomGui(id, sliderGuiId, label, 60, 100, 0, settings);
    // The narrower range of the slider's travel can only be given to the plug-in's own slider.
    // With another slider type the cast yields null and sliderMin and sliderMax have no effect.
    if (auto* slider = dynamic_cast<ZizuzaFloatSlider*>(FindCustomGui(id, sliderGuiId)))
        slider->setValue(value, min, max, sliderMin, sliderMax, step);
    GroupEnd();
}

void SettingsDialog::addMyCheckbox(Int32 id, const String& label, Bool value)
{
    AddCheckbox(id, 56, 0, 0, label);
    SetBool(id, value);
}

// Children get the ids 0, 1, 2 and so on in the order of the entries, so the value read from the
// combo is an index into the list passed in. An empty list gives an empty combo.
void SettingsDialog::addMyCombo(Int32 id, Int32 labelWidth, const String& label, const GeDynamicArray<String>& entries, Int32 flags)
{
    GroupBegin(0, 56, 2, 0, String(), 0);
    // The label width is in pixels, as the slider rows' beside it: taken as characters it put
    // the combo some 1400 pixels right and widened every row of the page with it.
    AddStaticText(0, 24, labelWidth, 0, label, 0);
    AddComboBox(id, flags, 50, 0, true);
    for (Int i = 0; i < entries.GetCount(); ++i)
        AddChild(id, Int32(i), entries[i]);
    GroupEnd();
}

void SettingsDialog::addMyColorField(Int32 id, Int32 labelWidth, const String& label, const Vector64& colour)
{
    GroupBegin(0, 56, 2, 0, String(), 0);
    // As wide as the page's slider labels, so that its field lines up with their number fields.
    AddStaticText(0, 27, labelWidth, 16, label, 0);
    AddColorField(id, 43, 32, 16, 0);
    SetColorField(id, colour, 1.0, 1.0, 0);
    GroupEnd();
}

// Does nothing when the dialog was built with another slider type, so rows() may call it for every
// logarithmic row without checking. The scale changes only how the slider moves, not the limits
// set before.
void SettingsDialog::setSliderLogaritmic(Int32 id, Bool on)
{
    if (sliderGuiId != ID_FLOAT_SLIDER_GUI)
        return;
    if (auto* slider = dynamic_cast<ZizuzaFloatSlider*>(FindCustomGui(id, sliderGuiId)))
        slider->SetLogaritmic(on ? 1 : 0);
}

// Builds the priority combo and one line with two check boxes for each device. The device lines
// exist only if the engine has started when the layout is built; otherwise the count is 0 and the
// group stays empty.
void SettingsDialog::addDevicesPage()
{
    GroupBegin(SETDLG_DEVICES, 56, 1, 0, String("Devices"), 0);
    GroupBorder(6);
    GeDynamicArray<String> priorities;
    for (const char* p : settingsrows::kRenderPriorities)
        priorities.Push(String(p));
    addMyCombo(SETDLG_RENDER_PRIORITY, 170, String("Render priority"), priorities, 24);
    GroupBegin(-1, 56, 2, 0, String(), 0);
    GroupBorder(6);
    // The two id ranges meet after 16 devices: further devices get no row.
    const Int32 devices = Zizuza::apiMode_Shared_isStarted() ? Int32(std::min<uint32_t>(Zizuza::ApiRenderEngine::getDeviceCount(), SETDLG_MAX_DEVICE_ROWS)) : 0;
    for (Int32 i = 0; i < devices; ++i)
    {
        // The device index is the offset in both id ranges: device 3 has SETDLG_DEVICE_ACTIVE + 3
        // and SETDLG_DEVICE_PRIORITY + 3. The two-column group puts both boxes on one line.
        AddCheckbox(SETDLG_DEVICE_ACTIVE + i, 56, 200, 24, String("Device") + String::IntToString(i));
        AddCheckbox(SETDLG_DEVICE_PRIORITY + i, 56, 100, 24, String("Use Pri."));
    }
    GroupEnd();
    GroupEnd();
}

void SettingsDialog::addShadersPage()
{
    GroupBegin(SETDLG_SHADERS, 56, 1, 0, String("C4D shaders"), 0);
    AddCheckbox(12074, 56, 40, 24, String("Enable"));
    GroupBorder(6);
    GroupBegin(0, 57, 1, 0, String(), 0);
    GeDynamicArray<String> sizes;
    // Stops at the closing 0 as well as at the end of the array. A size of 512 becomes the entry
    // "512x512".
    for (Int i = 0; i < renderSizes.GetCount() && renderSizes[i] != 0; ++i)
        sizes.Push(String::IntToString(renderSizes[i]) + String("x") + String::IntToString(renderSizes[i]));
    addMyCombo(SETDLG_RENDER_SIZE, 170, String("Render size"), sizes, 24);
    // Default preferences stand in when none are loaded. The object must be declared outside the
    // expression below, because prefs is a reference that may refer to it.
    MyPrefs fallback;
    const MyPrefs& prefs = rvlPrefs != nullptr ? *rvlPrefs : fallback;
    addMyCheckbox(12072, String("Float texture for standart slots (Consumes 4x memory)"), prefs.autoBackup);
    addMyCheckbox(12073, String("Float texture for displacement (Consumes 4x memory)"), prefs.autoBackup);
    AddSeparatorH(56, 24);
    AddStaticText(0, 56, 160, 0, String("Note: Multi-cores can cause crashes, use at your own risk."), 0);
    // The field holds 1 and nothing else; the record shows it so without being stored.
    if (rvlPrefs != nullptr)
        rvlPrefs->cpuCores = 1;
    GroupBegin(0, 56, 3, 0, String(), 0);
    AddStaticText(0, 8, 160, 0, String("Cpu cores"), 0);
    AddEditNumberArrows(SETDLG_CPU_CORES, 8, 72, 0);
    // Value, minimum, maximum and step are all 1, so neither the arrows nor typing can change the
    // field.
    SetInt32(SETDLG_CPU_CORES, 1, 1, 1, 1);
    GroupEnd();
    AddSeparatorH(56, 24);
    GroupEnd();
    GroupEnd();
}

// Builds the whole dialog. The presets are read before createMenu, which lists them, and the model
// gets its document before it reads the scene. Groups nest strictly: each GroupBegin,
// TabGroupBegin and ScrollGroupBegin needs its own GroupEnd, and one missing or extra would move
// all later pages into the wrong group.
Bool SettingsDialog::CreateLayout()
{
    if (!GeDialog::CreateLayout())
        return false;
    readPresets(presets);
    if (mySettings != nullptr)
    {
        // Without a live state the engine counts as not available. If there is no active document
        // the model keeps the one it had.
        mySettings->setDocs(GetActiveDocument(), liveState() != nullptr && liveState()->interfaceReady.load() != 0);
        mySettings->readParametersFromScene(1);
    }
    createMenu();
    SetTitle(String("Zizuza Settings"));
    // One copy of the preferences serves all pages, so they start from the same values. Without
    // loaded preferences the defaults of a new MyPrefs are used.
    const BaseContainer prefs = rvlPrefs != nullptr ? rvlPrefs->toContainer() : MyPrefs().toContainer();
    ScrollGroupBegin(SETDLG_SCROLL, 63, 4252, 64, 64);
    TabGroupBegin(SETDLG_MAIN_TABS, 59, TAB_TABS);

    GroupBegin(SETDLG_KERNELS, 63, 1, 0, String("Kernels"), 0);
    // The kernel pages are chosen from a drop-down list, unlike the main and settings pages, which
    // have tabs.
    TabGroupBegin(SETDLG_KERNEL_TABS, 63, TAB_CYCLE);
    for (const settingsrows::RowsPage& p : settingsrows::kKernelPages)
        SettingsLayoutBuilder::page(*this, p, prefs);
    GroupEnd();
    GroupEnd();
    SettingsLayoutBuilder::page(*this, settingsrows::kImagerPage, prefs);
    SettingsLayoutBuilder::page(*this, settingsrows::kPostPage, prefs);

    GroupBegin(SETDLG_SETTINGS, 57, 1, 0, String("Settings"), 0);
    TabGroupBegin(SETDLG_SETTINGS_TABS, 63, TAB_TABS);
    addDevicesPage();
    addShadersPage();
    addPreferencePages(prefs);
    GroupEnd();
    GroupEnd();

    GroupEnd();
    GroupEnd();
    // A tab is selected by the id of its page, which works only now that the pages exist. The
    // kernel list opens on direct lighting, whatever kernel type the model holds.
    SetInt32(SETDLG_KERNEL_TABS, SETDLG_DIRECTLIGHTING);
    SetInt32(SETDLG_SLIDER_TYPE, prefs.GetInt32(49));
    SetInt32(SETDLG_COLOR_GUI_TYPE, prefs.GetInt32(83));
    // 0 means that no page was remembered; the tab group then keeps its own first choice. The same
    // holds for the settings tab below.
    if (lastMainTab != 0)
        SetInt32(SETDLG_MAIN_TABS, lastMainTab);
    if (lastSettingsTab != 0)
        SetInt32(SETDLG_SETTINGS_TABS, lastSettingsTab);
    return true;
}

// selectedPreset is an index into presets, so 0 names the first one; with no presets it names
// nothing, and presets must be checked before it is used as an index.
Bool SettingsDialog::InitValues()
{
    if (!GeDialog::InitValues())
        return false;
    document = nullptr;
    selectedPreset = 0;
    readPresets(presets);
    return true;
}

// Builds the menu from nothing, so it can be called again after the presets change.
void SettingsDialog::createMenu()
{
    MenuFlushAll();
    MenuSubBegin(String("Settings"));
    MenuAddString(SETDLG_MENU_RESET, String("Reset"));
    MenuAddString(SETDLG_MENU_COPY, String("Copy"));
    MenuAddString(SETDLG_MENU_PASTE, String("Paste"));
    MenuAddString(SETDLG_MENU_COPY_TO_VIDEOPOST, String("Copy To VideoPost"));
    MenuSubEnd();
    MenuSubBegin(String("Presets"));
    MenuAddString(SETDLG_MENU_ADD_PRESET, String("Add new preset"));
    MenuAddString(SETDLG_MENU_REPLACE_PRESET, String("Replace selected preset"));
    MenuAddString(SETDLG_MENU_EDIT_PRESETS, String("Edit presets"));
    MenuAddSeparator();
    // A preset's menu id is SETDLG_MENU_FIRST_PRESET plus its index, so the third preset has an
    // offset of 2. The menu has to be rebuilt whenever the list changes, or a command would reach
    // a different preset. A preset without a name is shown as "name1".
    for (Int i = 0; i < presets.GetCount(); ++i)
        MenuAddString(SETDLG_MENU_FIRST_PRESET + Int32(i), presets[i].GetString(PRESET_NAME, String("name1")));
    MenuSubEnd();
    MenuSubBegin(String("Help"));
    MenuAddString(SETDLG_MENU_HELP, String("Interactive help"));
    MenuSubEnd();
    MenuFinished();
    // The check mark is set in a second pass, once the menu is finished. At most one entry has it,
    // and none if selectedPreset lies outside the list.
    for (Int i = 0; i < presets.GetCount(); ++i)
        MenuInitString(SETDLG_MENU_FIRST_PRESET + Int32(i), true, i == selectedPreset);
}

// Sends the help topic of the page now shown. With the kernels page open on path tracing, the pair
// matches the entry for "pt.html".
void SettingsDialog::callHelp()
{
    Int32 mainPage = 0, kernelPage = 0, settingsPage = 0;
    if (!GetInt32(SETDLG_MAIN_TABS, mainPage))
        return;
    // A failed read leaves the 0 set above. On the kernels or settings page no entry has 0 as its
    // sub-page, so no topic is sent.
    GetInt32(SETDLG_KERNEL_TABS, kernelPage);
    GetInt32(SETDLG_SETTINGS_TABS, settingsPage);
    for (const HelpTopic& t : kHelpTopics)
    {
        // Only the sub-page of the open main page counts. Both tab gadgets keep a selection while
        // hidden, and on the imager page, for example, it would prevent the match with 0.
        const Int32 sub = mainPage == SETDLG_KERNELS ? kernelPage : mainPage == SETDLG_SETTINGS ? settingsPage : 0;
        if (t.mainPage == mainPage && t.subPage == sub)
        {
            callHelpFor(t.topic);
            return;
        }
    }
}

Bool SettingsDialog::AskClose()
{
    // Posted, not sent: the controller frees the dialog once the host has finished closing it.
    SpecialEventAdd(MSG_SETTINGS_CLOSED, 0, 0);
    return GeDialog::AskClose();
}

Int32 SettingsDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
    // The result is filled in before the message goes on to the base class, which still handles it
    // and supplies the return value.
    if (msg.GetId() == BFM_CIRM)
    {
        result.SetId(BFM_CIRM);
        result.SetInt32(1, 2);
        result.SetBool(3, true);
    }
    return GeDialog::Message(msg, result);
}

// The argument is ignored; the call only has the scroll group laid out again.
void SettingsDialog::SetLocked(Int32)
{
    LayoutChanged(SETDLG_SCROLL);
}

// Shows a value in a slider without touching its limits or step: the last three arguments are
// accepted but not used. The value is not clamped here, so the caller must keep it in range.
void sendReal(GeDialog* dialog, Int32 gadget, double value, double, double, double)
{
    if (dialog == nullptr)
        return;
    // The plug-in's slider is set directly. Any other custom gadget found under the id gets the
    // value as a floating-point GeData, and nothing happens if there is no such gadget.
    C4DGadget* found = dialog->FindCustomGui(gadget, ID_FLOAT_SLIDER_GUI);
    if (auto* slider = dynamic_cast<ZizuzaFloatSlider*>(found))
        slider->setVal(value);
    else if (found != nullptr)
        static_cast<BaseCustomGui*>(found)->SetData(TriState<GeData>(GeData(Float(value))));
}
