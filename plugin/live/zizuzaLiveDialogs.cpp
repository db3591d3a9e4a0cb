// The host's saved layout bringing the plug-in's dialogs back at host start.
#include "zizuzaLive.h"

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

Bool zizuzaLive::InitFromRestoreLayout()
{
    info(String("InitFromRestoreLayout"));
    if (finalRenderActive.load())
        return false;
    initResponseValues();
    width = 400;
    height = 300;
    setResolutionFromRenderSettings(GetActiveDocument());
    initZizuzaLive();
    if (!interfaceReady.load())
        return false;
    createZizuzaDefaults();
    Zizuza::ApiRenderEngine::setRenderTargetNode(renderTarget);
    ApiUpdate(false, String("RestoreLayout"));
    return true;
}

Bool zizuzaLive::RestoreLayout(void* data)
{
    const Int32 subId = data != nullptr ? *static_cast<const Int32*>(data) : 0;
    switch (subId)
    {
    case LAYOUT_LIVE_VIEWER:
    case LAYOUT_MAIN_DIALOG:
        // The live viewer and the main dialog come back with their own dialogs; without the
        // engine neither can.
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        return false;
    case LAYOUT_SETTINGS:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        if (setDlg == nullptr)
            setDlg = new SettingsDialog();
        setDlg->RestoreLayout(SETDLG_PLUGIN_ID, SETDLG_SUB_ID, data);
        SpecialEventAdd(MSG_SETTINGS_SHOW, 0, 0);
        if (timerMessage != nullptr)
            ++timerMessage->refreshSetting;
        return true;
    case LAYOUT_TEXTURES:
    case LAYOUT_NODE_EDITOR:
        if (!interfaceReady.load())
            InitFromRestoreLayout();
        return true;
    default:
        return true;
    }
}
