// What the settings dialog does with a changed gadget or a picked menu entry: render settings go
// to the model with the live flag, device and clipboard requests go to the hub as core messages,
// presets are chosen, replaced and edited here.
#include "SettingsDialog.h"

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"
#include "core/MaterialHousekeeping.h"
#include "core/MyPrefs.h"
#include "core/ResponseTable.h"
#include "core/LiveState.h"
#include "settings/PresetDialog.h"
#include "settings/Settings.h"

namespace {

enum class Read : uint8_t { Int, Float, Bool, Colour, Response, RenderSize };

// A render-settings gadget: the model's group, the four-character key (or the name, for the
// camera imager and post-processing) and how its value is read.
struct GadgetParameter
{
    Int32 id;
    const char* group;
    const char* key;
    Read read;
    bool byName;
};

constexpr GadgetParameter byKey(Int32 id, const char* group, const char* key, Read read)
{
    return {id, group, key, read, false};
}
constexpr GadgetParameter byName(Int32 id, const char* group, const char* name, Read read)
{
    return {id, group, name, read, true};
}

constexpr Read AsInt = Read::Int, AsFloat = Read::Float, AsBool = Read::Bool;

const GadgetParameter kGadgetParameters[] = {
    byKey(12242, "Ic", "MAXS", AsInt), byKey(12240, "Ic", "TYPE", AsInt), byKey(12241, "Ic", "RAYD", AsInt), byKey(12246, "Ic", "REPS", AsFloat),
    byKey(12243, "Ic", "FSIZ", AsFloat), byKey(12245, "Ic", "ACHN", AsBool), byKey(12244, "Ic", "ZDPT", AsFloat), byKey(12248, "Ic", "UVMX", AsFloat),
    byKey(12249, "Ic", "UVST", AsInt), byKey(12250, "Ic", "MSPD", AsFloat), byKey(12252, "Ic", "BMNR", AsInt), byKey(12253, "Ic", "WRBL", AsInt),
    byKey(12254, "Ic", "AODS", AsFloat), byKey(12255, "Ic", "AOSH", AsBool),

    byKey(12185, "DL", "MAXS", AsInt), byKey(12191, "DL", "GMOD", AsInt), byKey(12181, "DL", "SPCD", AsInt), byKey(12182, "DL", "GLSD", AsInt),
    byKey(12180, "DL", "DDPT", AsInt), byKey(12183, "DL", "AODS", AsFloat), byKey(12190, "DL", "PTRM", AsFloat), byKey(12184, "DL", "REPS", AsFloat),
    byKey(12186, "DL", "FSIZ", AsFloat), byKey(12189, "DL", "ASHD", AsBool), byKey(12187, "DL", "ACHN", AsBool), byKey(12188, "DL", "KENV", AsBool),
    byKey(12192, "DL", "COHE", AsFloat), byKey(12194, "DL", "SNOI", AsBool),

    byKey(12205, "Pt", "MAXS", AsInt), byKey(12200, "Pt", "DDPT", AsInt), byKey(12201, "Pt", "GLSD", AsInt), byKey(12203, "Pt", "PTRM", AsFloat),
    byKey(12204, "Pt", "REPS", AsFloat), byKey(12206, "Pt", "FSIZ", AsFloat), byKey(12207, "Pt", "ASHD", AsBool), byKey(12208, "Pt", "ACHN", AsBool),
    byKey(12209, "Pt", "KENV", AsBool), byKey(12210, "Pt", "CBLR", AsFloat), byKey(12211, "Pt", "GICL", AsFloat), byKey(12212, "Pt", "COHE", AsFloat),
    byKey(12213, "Pt", "SNOI", AsBool),

    byKey(12227, "Pmc", "MAXS", AsInt), byKey(12220, "Pmc", "DDPT", AsInt), byKey(12221, "Pmc", "GLSD", AsInt), byKey(12222, "Pmc", "PTRM", AsFloat),
    byKey(12223, "Pmc", "REPS", AsFloat), byKey(12224, "Pmc", "EXST", AsFloat), byKey(12225, "Pmc", "DIMP", AsFloat), byKey(12226, "Pmc", "MREJ", AsFloat),
    byKey(12228, "Pmc", "FSIZ", AsFloat), byKey(12229, "Pmc", "ASHD", AsBool), byKey(12230, "Pmc", "ACHN", AsBool), byKey(12231, "Pmc", "KENV", AsBool),
    byKey(12232, "Pmc", "CBLR", AsFloat), byKey(12237, "Pmc", "GICL", AsFloat), byKey(12233, "Pmc", "PARA", AsFloat),

    byName(12153, "Ci", "exposure", AsFloat), byName(12156, "Ci", "gamma", AsFloat), byName(12157, "Ci", "hcomp", AsFloat),
    byName(12158, "Ci", "response", Read::Response), byName(12160, "Ci", "vignetting", AsFloat), byName(12161, "Ci", "saturation", AsFloat),
    byName(12162, "Ci", "hotpixel", AsFloat), byName(12163, "Ci", "premAlpha", AsBool), byName(12164, "Ci", "minDSamples", AsFloat),
    byName(12165, "Ci", "dither", AsBool), byName(12166, "Ci", "wSaturation", AsFloat), byName(12167, "Ci", "wBalance", Read::Colour),

    byName(12170, "Post", "enable", AsBool), byName(12171, "Post", "bloompower", AsFloat), byName(12172, "Post", "glrpower", AsFloat),
    byName(12173, "Post", "rayamnt", AsFloat), byName(12174, "Post", "glrangle", AsFloat), byName(12175, "Post", "glrblur", AsFloat),
    byName(12176, "Post", "specint", AsFloat), byName(12177, "Post", "specshft", AsFloat),

    byKey(12074, "", "RNTX", AsBool), byKey(12072, "", "RNTH", AsBool), byKey(12073, "", "RTHD", AsBool), byKey(12071, "", "SHTS", Read::RenderSize),
    byKey(10265, "", "STLG", AsInt),
};

// The kernel type of each page of the kernel tab group.
constexpr Int32 kKernelTabPages[] = {SETDLG_INFOCHANNELS, SETDLG_DIRECTLIGHTING, SETDLG_PATHTRACING, SETDLG_PMC};
// Only the first ten devices' check boxes ask the hub; the device manager reads the rest with
// the next device message.
constexpr Int32 kDeviceMessageRows = 10;
// Only the first eight presets of the menu are chosen by their entries.
constexpr Int32 kChoosablePresets = 8;

constexpr UInt32 keyOf(const char* k)
{
    return UInt32(uint8_t(k[0])) << 24 | UInt32(uint8_t(k[1])) << 16 | UInt32(uint8_t(k[2])) << 8 | UInt32(uint8_t(k[3]));
}

const GadgetParameter* parameterOf(Int32 id)
{
    for (const GadgetParameter& p : kGadgetParameters)
        if (p.id == id)
            return &p;
    return nullptr;
}

} // namespace

bool SettingsDialog::liveFlag()
{
    const LiveState* live = liveState();
    if (live == nullptr || live->getStatus() == RENDERSTATUS_NOT_INITIALISED || live->finalRenderActive.load() != 0)
        return false;
    return mySettings != nullptr && const_cast<LiveState*>(live)->getActDoc() == mySettings->document();
}

bool SettingsDialog::renderSettingCommand(Int32 id, const BaseContainer& msg, bool live)
{
    const GadgetParameter* p = parameterOf(id);
    if (p == nullptr)
        return false;
    if (mySettings == nullptr)
        return true;
    const String group(p->group);
    const Int32 apply = live ? 1 : 0;
    double value = 0.0;
    switch (p->read)
    {
    case Read::Int:
    {
        // A typed number comes as a float: one that is no number must not become 0 or a limit
        // of the integers on the way.
        const GeData& typed = msg.GetData(BFM_ACTION_VALUE);
        value = typed.GetType() == GeData::DA_REAL_ID ? typed.GetFloat() : double(typed.GetInt32());
        value = Settings::withinDialogRange(id, value);
        break;
    }
    case Read::Float:
        value = Settings::withinDialogRange(id, msg.GetFloat(BFM_ACTION_VALUE));
        break;
    case Read::Bool:
        value = msg.GetBool(BFM_ACTION_VALUE) ? 1.0 : 0.0;
        break;
    case Read::Colour:
        mySettings->setParameter(group, String(p->key), msg.GetVector(BFM_ACTION_VALUE), apply);
        mySettings->assignParameterToGUI(this, id);
        return true;
    case Read::Response:
    {
        // The model takes the response id of the chosen entry, not the entry's index.
        const Int32 index = msg.GetInt32(BFM_ACTION_VALUE);
        const GeDynamicArray<String> names = initResponseValues();
        const myResponse* table = responseList.load();
        if (table == nullptr || index < 0 || index >= names.GetCount())
            return true;
        value = table[index].responseId;
        break;
    }
    case Read::RenderSize:
    {
        const Int32 index = msg.GetInt32(BFM_ACTION_VALUE);
        if (index < 0 || index >= renderSizes.GetCount() || renderSizes[index] == 0)
            return true;
        shdTextSize.store(renderSizes[index]);
        value = renderSizes[index];
        break;
    }
    }
    if (p->byName)
        mySettings->setParameter(group, String(p->key), value, apply);
    else
        mySettings->setParameterL(group, keyOf(p->key), value, apply);
    // What was typed may be no number, or one the model keeps otherwise: the gadget shows what
    // the model holds.
    mySettings->assignParameterToGUI(this, id);
    return true;
}

void SettingsDialog::choosePreset(Int32 index, bool live)
{
    selectedPreset = index;
    BaseContainer* scene = mySettings != nullptr ? mySettings->getSceneStorage() : nullptr;
    if (scene == nullptr || selectedPreset >= presets.GetCount())
        return;
    // The camera imager's gamma and the chosen values reach the engine only when the live flag
    // lets changes through.
    mySettings->setParameter(String("Ci"), String("gamma"), 1.0, live ? 1 : 0);
    scene = mySettings->getSceneStorage();
    // A preset file is edited outside the dialog: what its gadgets could not hold is mended
    // before it reaches the scene, the sliders and the engine.
    BaseContainer chosen = presets[selectedPreset];
    if (const Int32 mended = Settings::keepWithinDialogRanges(chosen))
        info(String("Preset \"") + chosen.GetString(PRESET_NAME) + String("\": ") + String::IntToString(mended) +
             String(" values outside the dialog's ranges were mended"));
    copyBaseContainer(&chosen, scene, 3001, 4000);
    mySettings->readParametersFromScene(1);
    mySettings->assignParametersToGUI(this);
    for (Int32 i = 0; i < kChoosablePresets; ++i)
        MenuInitString(SETDLG_MENU_FIRST_PRESET + i, true, false);
    MenuInitString(SETDLG_MENU_FIRST_PRESET + selectedPreset, true, true);
    if (!live)
        return;
    mySettings->applyCameraImagerParams();
    SpecialEventAdd(MSG_ZIZUZA_FLUSH_CHANGES, 0, 0);
}

bool SettingsDialog::menuCommand(Int32 id, bool live)
{
    switch (id)
    {
    case SETDLG_MENU_RESET:
        if (mySettings == nullptr)
            return true;
        mySettings->setDocs(GetActiveDocument(), liveState() != nullptr && liveState()->interfaceReady.load() != 0);
        mySettings->factoryReset();
        mySettings->assignParametersToGUI(this);
        // Gamma ends at 1 whatever the factory values say; the engine hears it only when live.
        mySettings->setParameter(String("Ci"), String("gamma"), 1.0, live ? 1 : 0);
        return true;
    case SETDLG_MENU_COPY:
        SpecialEventAdd(MSG_SETTINGS_COPY, 0, 0);
        return true;
    case SETDLG_MENU_PASTE:
        SpecialEventAdd(MSG_SETTINGS_PASTE, 0, 0);
        return true;
    case SETDLG_MENU_COPY_TO_VIDEOPOST:
        SpecialEventAdd(MSG_SETTINGS_TO_VIDEOPOST, 0, 0);
        return true;
    case SETDLG_MENU_ADD_PRESET:
    {
        BaseContainer candidate;
        if (BaseContainer* scene = mySettings != nullptr ? mySettings->getSceneStorage() : nullptr)
            copyBaseContainer(scene, &candidate, 1000, 4000);
        candidate.SetString(PRESET_NAME, String("preset") + String::IntToString(presets.GetCount()));
        editPresets(String("add"), candidate);
        return true;
    }
    case SETDLG_MENU_REPLACE_PRESET:
    {
        BaseContainer* scene = mySettings != nullptr ? mySettings->getSceneStorage() : nullptr;
        if (scene != nullptr && selectedPreset >= 0 && selectedPreset < presets.GetCount())
            copyBaseContainer(scene, &presets[selectedPreset], 3001, 4000);
        writePresets(presets);
        return true;
    }
    case SETDLG_MENU_EDIT_PRESETS:
    {
        BaseContainer empty;
        editPresets(String("edit"), empty);
        return true;
    }
    case SETDLG_MENU_HELP:
        SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(static_cast<const void*>("set.html")), 0);
        return true;
    default:
        if (id >= SETDLG_MENU_FIRST_PRESET && id < SETDLG_MENU_FIRST_PRESET + kChoosablePresets)
        {
            choosePreset(id - SETDLG_MENU_FIRST_PRESET, live);
            return true;
        }
        return false;
    }
}

Bool SettingsDialog::Command(Int32 id, const BaseContainer& msg)
{
    if (id == SETDLG_MAIN_TABS)
        GetInt32(SETDLG_MAIN_TABS, lastMainTab);
    if (id == SETDLG_SETTINGS_TABS)
        GetInt32(SETDLG_SETTINGS_TABS, lastSettingsTab);
    const bool live = liveFlag();
    callHelp();

    if (id == SETDLG_KERNEL_TABS)
    {
        const Int32 shown = msg.GetInt32(BFM_ACTION_VALUE);
        for (Int32 k = 0; k < Int32(std::size(kKernelTabPages)); ++k)
            if (kKernelTabPages[k] == shown)
            {
                if (mySettings != nullptr)
                    mySettings->setParameterL(String("Krn"), 0, k, live ? 1 : 0);
                SpecialEventAdd(MSG_SETTINGS_KERNEL, UInt(k), UInt(-1));
            }
    }
    else if (id >= SETDLG_DEVICE_ACTIVE && id < SETDLG_DEVICE_ACTIVE + kDeviceMessageRows)
        SpecialEventAdd(MSG_SETTINGS_DEVICES, 0, 0);
    else if ((id >= SETDLG_DEVICE_PRIORITY && id < SETDLG_DEVICE_PRIORITY + kDeviceMessageRows) || id == SETDLG_RENDER_PRIORITY)
        SpecialEventAdd(MSG_SETTINGS_DEVICE_PRIORITY, 0, 0);
    else if (!renderSettingCommand(id, msg, live) && !menuCommand(id, live) && !preferenceCommand(id, msg))
        return true;

    // Every command but the application path's ends with the camera check and a flush. The
    // live viewer's camera check runs only while the viewer is open, which no viewer is yet.
    LiveState* controller = liveState();
    if (controller != nullptr && controller->interfaceReady.load() != 0 && controller->getStatus() != RENDERSTATUS_EXPORTING)
        ApiUpdate(false, String("CoreMessage"));
    return true;
}

void SettingsDialog::editPresets(const String& mode, BaseContainer& candidate)
{
    PresetDialog dialog(mode, candidate, &presets);
    dialog.Open(DLG_TYPE_MODAL_RESIZEABLE, -1, 400, 400, 200, 400, 11995);
    writePresets(presets);
    createMenu();
}
