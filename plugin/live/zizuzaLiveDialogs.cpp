// The host's saved layout bringing the plug-in's dialogs back at host start.
#include "zizuzaLive.h"

#include "RenderDialog.h"

#include "SettingsMessages.h"
#include "TimerMessage.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"
#include "core/ResponseTable.h"
#include "settings/SettingsDialog.h"

namespace {

// The layout sub-ids of the plug-in's dialogs.
enum : Int32 {
    LAYOUT_LIVE_VIEWER = 11999,
    LAYOUT_MAIN_DIALOG = 11992,
    LAYOUT_SETTINGS = 11993,
    LAYOUT_TEXTURES = 11994,
    LAYOUT_NODE_EDITOR = 11998,
};

} // namespace

// Returns false during a final render, before anything is changed, and also when the engine did
// not start. On success the scene has its defaults and the engine has been given the render
// target.
Bool zizuzaLive::InitFromRestoreLayout()
{
    info(String("InitFromRestoreLayout"));
    if (finalRenderActive.load())
        return false;
    initResponseValues();
    // Stays in force just when the document offers no render data.
    width = 400;
    height = 300;
    setResolutionFromRenderSettings(GetActiveDocument());
    initZizuzaLive();
    if (!interfaceReady.load())
        return false;
    createZizuzaDefaults();
    Zizuza::ApiRenderEngine::setRenderTargetNode(renderTarget);
    // Passes the new defaults on to the engine, after the target has been set.
    ApiUpdate(false, String("RestoreLayout"));
    return true;
}

Bool zizuzaLive::RestoreLayout(void* data)
{
    // Missing data gives 0, which matches no dialog and ends in the default case with true.
    const Int32 subId = data != nullptr ? *static_cast<const Int32*>(data) : 0;
    switch (subId)
    {
    case LAYOUT_LIVE_VIEWER:
    {
        // Without the engine the live viewer cannot come back.
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        if (!interfaceReady.load())
            return false;
        // An existing dialog is reused, so a repeated restore does not leak the earlier one.
        if (renderDlg == nullptr)
            renderDlg = new RenderDialog();
        renderDlg->restoredFromLayout = true;
        const Bool restored = renderDlg->RestoreLayout(ID_ZIZUZA_LIVE, LAYOUT_LIVE_VIEWER, data);
        // Also unlocks the dialogs, and happens even when the restore itself reported failure.
        setInteractive(1);
        return restored;
    }
    case LAYOUT_MAIN_DIALOG:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        if (!interfaceReady.load())
            return false;
        if (zizuzaDlg == nullptr)
            zizuzaDlg = new ZizuzaDialog();
        zizuzaDlg->RestoreLayout(ID_ZIZUZA_LIVE, LAYOUT_MAIN_DIALOG, data);
        deviceManager.disableAllDevices();
        return true;
    case LAYOUT_SETTINGS:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        if (setDlg == nullptr)
            setDlg = new SettingsDialog();
        setDlg->RestoreLayout(SETDLG_PLUGIN_ID, SETDLG_SUB_ID, data);
        // Posted rather than called, so the settings are shown once the host handles the message.
        SpecialEventAdd(MSG_SETTINGS_SHOW, 0, 0);
        if (timerMessage != nullptr)
            ++timerMessage->refreshSetting;
        return true;
    // These two bring back no window here; they just make sure the engine start has been tried.
    case LAYOUT_TEXTURES:
    case LAYOUT_NODE_EDITOR:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        return true;
    default:
        return true;
    }
}
