// The settings dialog: the window in which the user edits the render settings of the active
// document (kernels, camera imager, post-processing), the render devices, the baking of host
// shaders, the presets and the plug-in preferences. One exists at a time; the live controller
// makes, opens and frees it. Its layout is data (SettingsDialogLayout.cpp); its gadgets reach the
// render settings model, the live controller's message hub or the preferences record
// (SettingsDialogCommands.cpp, SettingsDialogPrefs.cpp). Main thread.
#pragma once

#include "c4d.h"
#include "widgets/FloatSlider.h"

class MyPrefs;
class zizuzaLive;

enum : Int32 {
    SETDLG_SCROLL = 12043,
    SETDLG_MAIN_TABS = 12054,
    SETDLG_KERNELS = 12046,
    SETDLG_KERNEL_TABS = 12047,
    SETDLG_INFOCHANNELS = 12049,
    SETDLG_DIRECTLIGHTING = 12048,
    SETDLG_PATHTRACING = 12050,
    SETDLG_PMC = 12051,
    SETDLG_CAMERAIMAGER = 12052,
    SETDLG_POST = 12053,
    SETDLG_SETTINGS = 12045,
    SETDLG_SETTINGS_TABS = 10079,
    SETDLG_DEVICES = 12000,
    SETDLG_SHADERS = 12068,
    SETDLG_OTHER = 12034,
    SETDLG_ENV = 12035,
    SETDLG_OUT_OF_CORE = 12036,
    SETDLG_NODES = 12037,

    SETDLG_RENDER_PRIORITY = 10283,
    SETDLG_DEVICE_ACTIVE = 12001,    // + device index
    SETDLG_DEVICE_PRIORITY = 12017,  // + device index
    SETDLG_RENDER_SIZE = 12071,
    SETDLG_RESPONSE = 12158,
    SETDLG_CPU_CORES = 12081,
    SETDLG_LOG_OUTPUT = 10265,
    SETDLG_COLOR_GUI_TYPE = 10266,
    SETDLG_SLIDER_TYPE = 10267,
    SETDLG_APPLY_STYLES = 10268,
    SETDLG_APPLICATION = 12098,
    SETDLG_APPLICATION_BROWSE = 12099,
    SETDLG_SHOW_RENDER_LOG = 12065,
    SETDLG_SHOW_SCENE_INFO = 12066,
    SETDLG_SCENE_INFO_MODE = 12067,
    SETDLG_SCENE_INFO_TEXT = 10083,
    SETDLG_RESET_COLORS = 12106,

    // Menu entries.
    SETDLG_MENU_RESET = 10212,
    SETDLG_MENU_COPY = 10213,
    SETDLG_MENU_PASTE = 10214,
    SETDLG_MENU_COPY_TO_VIDEOPOST = 10215,
    SETDLG_MENU_EDIT_PRESETS = 10216,
    SETDLG_MENU_REPLACE_PRESET = 10217,
    SETDLG_MENU_ADD_PRESET = 10218,
    SETDLG_MENU_FIRST_PRESET = 10223,  // + preset index
    SETDLG_MENU_HELP = 10131,

    // Where the host opens it, and its layout sub-id.
    SETDLG_PLUGIN_ID = 1029499,
    SETDLG_SUB_ID = 11993,
    // The device rows' two id ranges meet after this many devices.
    SETDLG_MAX_DEVICE_ROWS = 16,
    // A preset's name in its container.
    PRESET_NAME = 3000,
};

class SettingsDialog : public GeDialog
{
public:
    SettingsDialog();

    Bool CreateLayout() override;
    Bool InitValues() override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
    Bool AskClose() override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    void setExporter(zizuzaLive*) {}
    virtual Bool SupportLayoutSwitch() { return true; }
    void setDocument(BaseDocument* doc) { document = doc; }
    // Has the host lay out the scroll group again; the gadgets stay usable.
    void SetLocked(Int32 locked);
    void createMenu();
    // Asks for the help topic of the visible page.
    virtual void callHelp();
    // Called by the model after it filled the dialog.
    virtual void updatePassControls() {}
    void assignPrefsToSettingDlg(MyPrefs* prefs);
    void getPrefsFromSettingDlg(MyPrefs* prefs);
    // Opens the preset dialog on the preset list, then stores the list and rebuilds the menus.
    void editPresets(const String& mode, BaseContainer& candidate);
    // Switches the float slider at the id to the logarithmic scale or back; nothing elsewhere.
    void setSliderLogaritmic(Int32 id, Bool on);

    // Whether a change goes to the running engine at once: only with a controller that is
    // initialised, renders no final frames and whose active document is the model's.
    static bool liveFlag();

    Int32 selectedPreset = 0;
    BaseDocument* document = nullptr;
    GeDynamicArray<BaseContainer> presets;
    Int32 sliderGuiId = ID_FLOAT_SLIDER_GUI;
    Int32 lastMainTab = 0;
    Int32 lastSettingsTab = 0;
    // The texture edge lengths the "Render size" combo offers, ending with 0.
    GeDynamicArray<Int32> renderSizes;

private:
    // Row builders of the layout.
    void addMySlider(Int32 id, Int32 labelWidth, const String& label, double value, double min, double max, double sliderMin,
                     double sliderMax, double step);
    void addMyCheckbox(Int32 id, const String& label, Bool value);
    void addMyCombo(Int32 id, Int32 labelWidth, const String& label, const GeDynamicArray<String>& entries, Int32 flags);
    void addMyColorField(Int32 id, Int32 labelWidth, const String& label, const Vector64& colour);
    friend struct SettingsLayoutBuilder;

    void addDevicesPage();
    void addShadersPage();
    // The pages "Other", "Env.", "Out-of-core" and "Nodes", from the record as its container.
    void addPreferencePages(const BaseContainer& prefs);

    bool renderSettingCommand(Int32 id, const BaseContainer& msg, bool live);
    bool menuCommand(Int32 id, bool live);
    // Whether the common end of a command follows: not for the application path's gadgets.
    bool preferenceCommand(Int32 id, const BaseContainer& msg);
    void choosePreset(Int32 index, bool live);
};

// Sets the value of the dialog's float slider at the gadget; the slider keeps the range its
// layout gave it, so min, max and step are not used.
void sendReal(GeDialog* dialog, Int32 gadget, double value, double min, double max, double step);
