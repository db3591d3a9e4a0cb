#include "LiveViewerCommands.h"

#include "LiveUpdates.h"
#include "MySceneHook.h"
#include "RenderDialog.h"
#include "SceneFileLoad.h"
#include "api/zizuza.h"
#include "core/Commands.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/MaterialHousekeeping.h"
#include "core/MyPrefs.h"
#include "core/ObjectCreation.h"
#include "core/PluginIds.h"
#include "live/zizuzaLive.h"
#include "materials/MatConverter.h"
#include "settings/Settings.h"
#include "ImageManager.h"

Int32 clay = 0;
Int32 iconsOnRvlDlg = 1, menuOnRvlDlg = 1;
GeDialog* liveViewerWindow = nullptr;
GeDialog* smallRenderWindow = nullptr;

namespace {

// The Live Viewer's region switch and image refresh, while it exists.
void switchViewerRegion()
{
    zizuzaLive* live = RVLLIVE;
    if (renderDlg == nullptr || live == nullptr)
        return;
    renderDlg->renderArea.SwitchRenderRegion(live->regionsEnabled);
    live->liveRegions.processRegions();
    renderDlg->refreshRenderView(0);
}

void refreshViewer()
{
    if (renderDlg != nullptr)
        renderDlg->refreshRenderView(0);
}

// What the scene hook asks of the Live Viewer.
class ViewerHookLink : public LiveViewerLink
{
public:
    bool refreshPending() override { return renderDlg != nullptr && renderDlg->needRefresh.load(); }
    void refreshImage() override
    {
        if (renderDlg == nullptr)
            return;
        renderDlg->needRefresh.store(false);
        renderDlg->refreshRenderView(0);
    }
    bool timeChanged() override { return msgTimeChange != 0; }
    bool processUpdate(Int32 flags, Int32 async) override
    {
        ProcessUpdate(flags, async);
        return true;
    }
};
ViewerHookLink viewerHookLink;

struct ToolbarButton
{
    Int32 id;
    const char* name;
    const char* tooltip;
    const char* image;
    const char* pressedImage;  // null: a push button
};
constexpr ToolbarButton kToolbar[] = {
    {LV_SEND, "Send Scene", "Send your scene and\nRestart new render", "/res/send2.png", nullptr},
    {LV_RESTART, "Restart", "Restart new render", "/res/restart.png", "/res/restart.png"},
    {LV_PAUSE, "Pause render", "Pause your render", "/res/pause1.png", "/res/pause2.png"},
    {LV_STOP_RESET, "Stop reset", "Stop and reset render data", "/res/reset1.png", "/res/reset1.png"},
    {LV_SETTINGS, "Open Settings", "Settings", "/res/set1.png", "/res/set1.png"},
    {LV_LOCK, "Lock resolution", "Lock resolution", "/res/lock1.png", "/res/lock2.png"},
    {LV_CLAY, "Clay modes", "Clay modes", "/res/clay1.png", "/res/clay2.png"},
    {LV_REGION, "Render region", "Render region", "/res/reg1.png", "/res/reg2.png"},
    {LV_PICK_FOCUS, "Pick focus", "Pick focus", "/res/pickFcs1.png", "/res/pickFcs2.png"},
    {LV_PICK_MATERIAL, "Pick material", "Pick material", "/res/pickMat1.png", "/res/pickMat2.png"},
};
const char* const kChannels[] = {"DL", "PT", "PMC", "Color", "Alpha", "Zdepth", "Mat ID", "UV", "Normal", "Wire"};

// A menu entry: a string of the dialog (id with text), a host command (command set), a
// separator (id 0, no text), or the begin (text, no id) or end (nothing) of a sub-menu.
struct MenuEntry
{
    Int32 id;
    const char* text;
    bool command;
};
constexpr MenuEntry kSeparator {0, nullptr, false};
constexpr MenuEntry kSubEnd {-1, nullptr, false};
constexpr MenuEntry sub(const char* title) { return {-2, title, false}; }
constexpr MenuEntry cmd(Int32 id) { return {id, nullptr, true}; }

const MenuEntry kFullMenu[] = {
    sub("File"), {LV_SAVE_EXR, "Save Render Passes As EXR", false}, {LV_SAVE_PSD, "Save Render Passes As PSD", false},
    {LV_IMPORT_DRUX, "Import Drux", false}, kSubEnd,
    sub("Objects"), cmd(ID_CMD_CAMERA), cmd(ID_CMD_TEXTURE_ENVIRONMENT), cmd(ID_CMD_HDRI_ENVIRONMENT), cmd(ID_CMD_DAYLIGHT), cmd(ID_CMD_AREALIGHT),
    cmd(ID_CMD_TARGET_AREALIGHT), cmd(ID_CMD_IES_LIGHT), cmd(ID_INSTANCER_OBJECT), kSubEnd,
    sub("Materials"), cmd(ID_CMD_NODE_EDITOR), cmd(ID_CMD_TEXTURE_MANAGER), kSeparator, cmd(ID_CMD_DIFFUSE_MATERIAL), cmd(ID_CMD_GLOSSY_MATERIAL),
    cmd(ID_CMD_SPECULAR_MATERIAL), cmd(ID_CMD_MIX_MATERIAL), {LV_PORTAL, "Zizuza Portal Material", false}, kSeparator, cmd(ID_MATERIAL_CONVERT),
    cmd(ID_CMD_REMOVE_UNUSED_MATERIALS), {LV_REMOVE_DUPLICATES, "Remove Duplicated Material", false}, kSubEnd,
    sub("Options"), {LV_CHECK_CAMERA, "Check Camera", false}, {LV_CHECK_MATERIALS, "Check Materials", false}, {LV_CHECK_LIGHTS, "Check Lights", false},
    kSeparator, sub("Check Geometry"), {LV_GEOMETRY_ENABLED, "Enabled", false}, {LV_ALL_MOVABLE, "All Movable", false}, kSubEnd,
    {LV_PAINT_TEXTURES, "Check Paint Textures", false}, sub("Interactive Motion Blur"), {LV_CAMERA_BLUR, "Camera Motion Blur", false},
    {LV_OBJECT_BLUR, "Object Motion Blur", false}, {LV_VERTEX_BLUR, "Vertex Motion Blur", false}, kSubEnd, sub("Network Rendering"),
    {LV_NETWORK_ENABLED, "Enabled", false}, {LV_NETWORK_SETTINGS, "Settings", false}, kSubEnd, {LV_SHOW_ALPHA, "Show Alpha", false},
    {LV_MATERIAL_PREVIEWS, "Materials Previews", false}, {LV_OPENGL_PREVIEWS, "Opengl Previews", false}, {LV_FULL_SCREEN, "Full Screen", false},
    sub("Sub Sampling"), {LV_SUBSAMPLING_NONE, "None", false}, {LV_SUBSAMPLING_1X, "1x", false}, {LV_SUBSAMPLING_2X, "2x", false}, kSubEnd, kSubEnd,
    sub("Help"), cmd(ID_CMD_HELP), {LV_PDF_HELP, "Pdf Help", false}, {LV_GPU_INFO, "Show Gpu Info", false}, {LV_SHOW_GRAPH, "Show Zizuza Node Graph", false},
    {LV_SHOW_LOG, "Show Zizuza Log", false}, {LV_LICENSE, "License Agreement", false}, kSubEnd,
};
const MenuEntry kGuiMenu[] = {sub("Gui"), {LV_MENU_SWITCH, "Zizuza menu", false}, {LV_ICONS_SWITCH, "Zizuza icons", false}, kSubEnd};

void addMenu(GeDialog* dialog, const MenuEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const MenuEntry& e = entries[i];
        if (e.id == -2)
            dialog->MenuSubBegin(String(e.text));
        else if (e.id == -1)
            dialog->MenuSubEnd();
        else if (e.command)
            dialog->MenuAddCommand(e.id);
        else if (e.id == 0)
            dialog->MenuAddSeparator();
        else
            dialog->MenuAddString(e.id, String(e.text));
    }
}

String pluginFile(const char* relative)
{
    return GeGetPluginPath().GetString() + String(relative);
}

BitmapButtonCustomGui* toolbarButton(GeDialog* dialog, Int32 id)
{
    return dialog != nullptr ? static_cast<BitmapButtonCustomGui*>(dialog->FindCustomGui(id, CUSTOMGUI_BITMAPBUTTON)) : nullptr;
}

Int32 commandCheckInterval()
{
    return rvlPrefs != nullptr ? rvlPrefs->lvRefreshTime : 50;
}

void setTimers(Int32 ms)
{
    if (liveViewerActions.setTimers != nullptr)
        liveViewerActions.setTimers(ms);
}

// The preference fields that toggle, by command, and whether the toggle is stored.
struct PreferenceToggle
{
    Int32 id;
    bool MyPrefs::*field;
    bool store;
};
const PreferenceToggle kPreferenceToggles[] = {
    {LV_GEOMETRY_ENABLED, &MyPrefs::checkGeometry, true}, {LV_ALL_MOVABLE, &MyPrefs::allMovable, true},
    {LV_PAINT_TEXTURES, &MyPrefs::checkPaintTextures, true}, {LV_CAMERA_BLUR, &MyPrefs::cameraMotionBlur, false},
    {LV_OBJECT_BLUR, &MyPrefs::objectMotionBlur, true},      {LV_VERTEX_BLUR, &MyPrefs::vertexMotionBlur, true},
};

bool lockResolution()
{
    return mySettings != nullptr && mySettings->lockResolution();
}

bool togglePreference(Int32 id)
{
    for (const PreferenceToggle& t : kPreferenceToggles)
        if (t.id == id)
        {
            if (rvlPrefs != nullptr)
            {
                rvlPrefs->*t.field = !(rvlPrefs->*t.field);
                if (t.store)
                    writeMyPrefs(rvlPrefs);
            }
            updateMenus();
            return true;
        }
    return false;
}

// The switches of the viewer's own state; the small render window keeps its menu and icons
// switches to itself.
bool toggleViewerSwitch(GeDialog* dialog, Int32 id)
{
    switch (id)
    {
    case LV_MENU_SWITCH:
    case LV_ICONS_SWITCH:
        if (dialog != nullptr && dialog == smallRenderWindow)
            (id == LV_MENU_SWITCH ? menuOnRvlDlg : iconsOnRvlDlg) ^= 1;
        else if (rvlPrefs != nullptr)
        {
            bool& field = id == LV_MENU_SWITCH ? rvlPrefs->lvMenu : rvlPrefs->lvIcons;
            field = !field;
            writeMyPrefs(rvlPrefs);
        }
        break;
    case LV_CHECK_CAMERA:
    case LV_CHECK_MATERIALS:
    case LV_CHECK_LIGHTS:
    {
        bool& flag = id == LV_CHECK_CAMERA ? checkCamera : id == LV_CHECK_MATERIALS ? checkMaterial : checkLight;
        flag = !flag;
        break;
    }
    case LV_SHOW_ALPHA:
        if (rvlPrefs != nullptr)
        {
            rvlPrefs->lvShowAlpha = rvlPrefs->lvShowAlpha != 0 ? 0 : 1;
            writeMyPrefs(rvlPrefs);
        }
        updateMenus();
        if (liveViewerWindow != nullptr && liveViewerActions.refreshView != nullptr)
            liveViewerActions.refreshView();
        return true;
    case LV_MATERIAL_PREVIEWS:
    case LV_OPENGL_PREVIEWS:
    {
        std::atomic<Int32>& flag = id == LV_MATERIAL_PREVIEWS ? enablePrevs : enableOpengl;
        flag.store(flag.load() ? 0 : 1);
        break;
    }
    default: return false;
    }
    updateMenus();
    return true;
}

// The commands that open a window or a file dialog, or close the viewer.
bool openFromViewer(Int32 id)
{
    switch (id)
    {
    case LV_SETTINGS:
        writeMyPrefs(rvlPrefs);
        SpecialEventAdd(MSG_SETTINGS_SHOW, 0, 0);
        return true;
    case LV_FULL_SCREEN:
        if (zizuzaLive* live = RVLLIVE)
            live->fullScreen ^= 1;
        updateMenus();
        MessageDialog(String("Live Viewer will be closed.\nYou should re-open the Live Viewer."));
        // The viewer closes as its close button closes it: it asks the controller, which frees
        // it from the message loop, so nothing is freed while its own Command still runs.
        if (liveViewerWindow != nullptr)
            liveViewerWindow->Close();
        return true;
    case LV_PDF_HELP: openManualPdf(); return true;
    case LV_LICENSE:
    {
        LicenseDialog licence;
        licence.Open(DLG_TYPE_MODAL_RESIZEABLE, -1, 400, 100, 800, 800);
        return true;
    }
    case LV_SHOW_LOG: Zizuza::ApiLogManager::openZizuzaLogWindow(); return true;
    case LV_IMPORT_DRUX:
    {
        MatConverter converter;
        converter.importDRUX(Filename(), String());
        return true;
    }
    default: return false;
    }
}

// Phase 1: every id, also during a final render and while the dialogs are locked. True when
// the id was one of them.
bool firstPhase(GeDialog* dialog, Int32 id)
{
    if (togglePreference(id) || toggleViewerSwitch(dialog, id) || openFromViewer(id))
        return true;
    switch (id)
    {
    case LV_PORTAL: createMaterials(String("portal")); return true;
    case LV_REMOVE_DUPLICATES: removeDuplicatedMaterials(); return true;
    case LV_NETWORK_ENABLED:
    case LV_NETWORK_SETTINGS:
    case LV_GPU_INFO: return true;
    case LV_SUBSAMPLING_NONE:
    case LV_SUBSAMPLING_1X:
    case LV_SUBSAMPLING_2X:
    {
        const Int32 level = id - LV_SUBSAMPLING_NONE;
        if (rvlPrefs != nullptr)
            rvlPrefs->subSampling = level;
        Zizuza::ApiRenderEngine::setSubSampleMode(Zizuza::SubSampleMode(1 << level));
        return true;
    }
    case LV_LOCK: SpecialEventAdd(MSG_ZIZUZA_LOCK_RESOLUTION, 0, 0); return true;
    case LV_REGION:
        if (liveViewerWindow != nullptr && liveViewerActions.switchRegion != nullptr)
            liveViewerActions.switchRegion();
        updateButtons(dialog);
        return true;
    default: return false;
    }
}

// After the locks: the render controls and the picks.
Int32 lastPhase(GeDialog* dialog, Int32 id, const BaseContainer& msg)
{
    zizuzaLive* live = RVLLIVE;
    const bool pressed = msg.GetInt32(BFM_ACTION_VALUE) != 0;
    switch (id)
    {
    case LV_RESTART:
        SpecialEventAdd(MSG_ZIZUZA_RESTART, UInt(reinterpret_cast<uintptr_t>(GetActiveDocument())), 0);
        setTimers(commandCheckInterval());
        break;
    case LV_SAVE_EXR:
    {
        Filename file;
        if (!file.FileSelect(FILESELECTTYPE_IMAGES, FILESELECT_SAVE, String("Save all passes as exr"), String("exr")))
            return 0;
        if (liveViewerActions.savePassesAsExr != nullptr)
            liveViewerActions.savePassesAsExr(file);
        break;
    }
    case LV_SAVE_PSD:
        if (liveViewerActions.savePassesAsPsd != nullptr)
            liveViewerActions.savePassesAsPsd();
        break;
    case LV_PAUSE:
        if (live->interfaceReady.load())
        {
            live->PauseRender(Zizuza::ApiRenderEngine::isRenderingPaused() ? 0 : 1);
            setTimers(Zizuza::ApiRenderEngine::isRenderingPaused() ? 0 : commandCheckInterval());
            updateButtons(dialog);
        }
        break;
    case LV_STOP_RESET:
        live->StopAndResetRender();
        setTimers(0);
        updateButtons(dialog);
        break;
    case LV_PICK_FOCUS:
    case LV_PICK_MATERIAL:
        pickMode = pressed ? (id == LV_PICK_FOCUS ? 1 : 2) : 0;
        updateButtons(dialog);
        break;
    case LV_SHOW_GRAPH: showGraph(); break;
    case LV_CLAY:
        clay = clay >= 2 ? 0 : clay + 1;
        updateClayBtn(dialog);
        SpecialEventAdd(MSG_ZIZUZA_CLAY_MODE, UInt(clay), 0);
        break;
    case LV_CHANNEL: SpecialEventAdd(MSG_ZIZUZA_DISPLAY_MODE, UInt(msg.GetInt32(BFM_ACTION_VALUE)), 0); break;
    case LV_LOAD_RVS: loadRVS(); break;
    case LV_CLOUD_RENDER: StartCloudRender(); break;
    default: break;
    }
    return 1;
}

} // namespace

LiveViewerActions liveViewerActions {SetTimers, switchViewerRegion, refreshViewer, saveLiveViewerPassesAsExr, saveLiveViewerPassesAsPsd, nullptr};

void liveViewerOpened(GeDialog* viewer)
{
    liveViewerWindow = viewer;
    liveViewerLink = &viewerHookLink;
}

LiveViewerLink& viewportRenderLink()
{
    return viewerHookLink;
}

void liveViewerClosed()
{
    liveViewerWindow = nullptr;
    if (liveViewerLink == &viewerHookLink)
        liveViewerLink = nullptr;
}

void createIcons(GeDialog* dialog)
{
    if (dialog == nullptr)
        return;
    dialog->GroupBegin(LV_CONTROLS, BFH_FIT | BFV_TOP | BFV_SCALE, 21, 21, String("Controls"), 8);
    dialog->GroupSpace(0, 2);
    for (const ToolbarButton& b : kToolbar)
    {
        addMyBitmapButton(dialog, b.id, String(b.name), String(b.tooltip), pluginFile(b.image),
                          b.pressedImage != nullptr ? pluginFile(b.pressedImage) : String());
        if (b.id == LV_REGION)
            updateClayBtn(dialog);
    }
    dialog->GroupSpace(2, 2);
    dialog->AddSeparatorV(0, BFH_FIT);
    GeDynamicArray<String> channels;
    for (const char* c : kChannels)
        channels.Push(String(c));
    addMyCombo(dialog, LV_CHANNEL, String("Chn:"), 72, channels);
    dialog->SetInt32(LV_CHANNEL, 0);
    dialog->GroupEnd();
}

void setButton(GeDialog* dialog, Int32 id, Int32 state)
{
    if (BitmapButtonCustomGui* button = toolbarButton(dialog, id))
        button->SetToggleState(state != 0);
}

void updateClayBtn(GeDialog* dialog)
{
    BitmapButtonCustomGui* button = toolbarButton(dialog, LV_CLAY);
    if (button == nullptr)
        return;
    const Filename image(pluginFile("/res/clay") + String::IntToString(clay) + String(".png"));
    button->SetImage(image, false);
    button->SetImage(image, false, true);
    button->SetToggleState(clay != 0);
}

void updateButtons(GeDialog* dialog)
{
    if (dialog == nullptr)
        return;
    zizuzaLive* live = RVLLIVE;
    dialog->SetBool(LV_LOCK, lockResolution());
    setButton(dialog, LV_LOCK, lockResolution() ? 1 : 0);
    setButton(dialog, LV_PICK_MATERIAL, pickMode == 2);
    setButton(dialog, LV_PICK_FOCUS, pickMode == 1);
    if (BitmapButtonCustomGui* send = toolbarButton(dialog, LV_SEND))
    {
        const bool exporting = live != nullptr && live->getStatus() == RENDERSTATUS_EXPORTING;
        const Filename image(pluginFile(exporting ? "/res/send1.png" : "/res/send2.png"));
        send->SetToggleState(false);
        send->SetImage(image, false);
        send->SetImage(image, false, true);
    }
    if (live != nullptr && live->interfaceReady.load())
    {
        setButton(dialog, LV_PAUSE, Zizuza::ApiRenderEngine::isRenderingPaused() ? 1 : 0);
        setButton(dialog, LV_REGION, live->regionRight > live->regionLeft ? 1 : 0);
    }
    dialog->LayoutChanged(LV_CONTROLS);
}

void createZizuzaMenu(GeDialog* dialog, Int32 full)
{
    if (dialog == nullptr)
        return;
    dialog->MenuFlushAll();
    if (full)
        addMenu(dialog, kFullMenu, std::size(kFullMenu));
    addMenu(dialog, kGuiMenu, std::size(kGuiMenu));
    dialog->MenuFinished();
}

void updateMenu(GeDialog* dialog)
{
    if (dialog == nullptr)
        return;
    if (mySettings != nullptr)
        mySettings->readParametersFromScene(1);
    const MyPrefs defaults;
    const MyPrefs& p = rvlPrefs != nullptr ? *rvlPrefs : defaults;
    const std::pair<Int32, bool> marks[] = {
        {LV_CHECK_CAMERA, checkCamera},        {LV_CHECK_MATERIALS, checkMaterial},   {LV_CHECK_LIGHTS, checkLight},
        {LV_GEOMETRY_ENABLED, p.checkGeometry}, {LV_ALL_MOVABLE, p.allMovable},         {LV_PAINT_TEXTURES, p.checkPaintTextures},
        {LV_CAMERA_BLUR, p.cameraMotionBlur},  {LV_SHOW_ALPHA, p.lvShowAlpha != 0},   {LV_OBJECT_BLUR, p.objectMotionBlur},
        {LV_VERTEX_BLUR, p.vertexMotionBlur},  {LV_NETWORK_ENABLED, false},           {LV_MATERIAL_PREVIEWS, enablePrevs.load() != 0},
        {LV_OPENGL_PREVIEWS, enableOpengl.load() != 0}, {LV_FULL_SCREEN, RVLLIVE != nullptr && RVLLIVE->fullScreen != 0},
    };
    for (const auto& m : marks)
        dialog->MenuInitString(m.first, true, m.second);
    const bool small = dialog == smallRenderWindow;
    dialog->MenuInitString(LV_ICONS_SWITCH, true, small ? iconsOnRvlDlg != 0 : p.lvIcons);
    dialog->MenuInitString(LV_MENU_SWITCH, true, small ? menuOnRvlDlg != 0 : p.lvMenu);
}

void updateMenus()
{
    updateMenu(liveViewerWindow);
    updateMenu(smallRenderWindow);
}

Int32 CheckCommand(GeDialog* dialog, Int32 id, const BaseContainer& msg)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr)
        return 0;
    if (firstPhase(dialog, id))
        return 1;
    if (live->finalRenderActive.load())
        return 0;
    if (id == LV_SEND)
    {
        const bool viewportOnly = liveViewerWindow == nullptr && rvlPrefs != nullptr && rvlPrefs->overlayPower > 0.0;
        SpecialEventAdd(MSG_ZIZUZA_START_RENDER, viewportOnly ? 1 : 0, 0);
        setTimers(commandCheckInterval());
        return 1;
    }
    if (live->dialogsLocked)
        return 0;
    return lastPhase(dialog, id, msg);
}

Bool LicenseDialog::CreateLayout()
{
    SetTitle(String("Zizuza Render For Cinema 4D License Agreement"));
    AddButton(10220, BFH_FIT, 0, 0, String("Close"));
    AddMultiLineEditText(10088, BFH_SCALEFIT | BFV_SCALEFIT, 800, 600, 272);
    String text;
    readTextFile(pluginFile("/res/license.txt"), text);
    SetString(10088, text);
    return true;
}

Bool LicenseDialog::Command(Int32 id, const BaseContainer&)
{
    if (id == 10220)
        Close();
    return true;
}
