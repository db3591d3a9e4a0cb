/*
 * Keeps the one settings dialog in setDlg and answers the core messages around it.
 * openSettingsDialog makes the dialog if needed, opens it and fills it from mySettings, rvlPrefs
 * and the engine's device list; closeSettingsDialog takes it down again. coreMessage sorts
 * messages by id: changes to the render settings go through mySettings and are then shown in the
 * dialog, while device changes go through the live controller's device manager. RVLLIVE,
 * mySettings and a running engine can each be absent, and the dialog still opens without them.
 */
#include "SettingsMessages.h"

#include <algorithm>

#include "api/zizuza.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"
#include "core/MaterialHousekeeping.h"
#include "core/PluginIds.h"
#include "live/zizuzaLive.h"
#include "settings/Settings.h"
#include "settings/SettingsDialog.h"

SettingsDialog* setDlg = nullptr;

namespace {

// A core message's numbers as the poster gave them.
bool engineRunning()
{
    // The null test comes first, so this can be asked while there is no live controller; the
    // answer is then false.
    return RVLLIVE != nullptr && RVLLIVE->interfaceReady.load() != 0;
}

} // namespace

Bool openSettingsDialog()
{
    zizuzaLive* live = RVLLIVE;
    if (setDlg == nullptr)
        setDlg = new SettingsDialog();
    // Runs before the device rows are read from the engine further down, so the rows show the
    // states as they are after this call.
    if (live != nullptr)
        live->deviceManager.restoreDeviceStates(live->getStatus());
    setDlg->setExporter(live);
    // An asynchronous dialog returns from Open at once, and its gadgets exist from then on. That
    // is why the values are set after this call.
    setDlg->Open(DLG_TYPE_ASYNC, SETDLG_PLUGIN_ID, 0, 0, 400, 400, SETDLG_SUB_ID);
    if (mySettings != nullptr)
    {
        mySettings->setDocs(GetActiveDocument(), engineRunning());
        mySettings->assignParametersToGUI(setDlg);
        setDlg->assignPrefsToSettingDlg(rvlPrefs);
    }
    setDlg->SetInt32(SETDLG_LOG_OUTPUT, LOGOUT.load());
    setDlg->SetInt32(SETDLG_RENDER_PRIORITY, live != nullptr ? live->deviceManager.savedRenderPriority() : 0);
    if (!engineRunning())
        return true;
    // A row's gadget id is a base id plus the device index, so the count is capped at the number
    // of rows.
    const Int32 devices = Int32(std::min<uint32_t>(Zizuza::ApiRenderEngine::getDeviceCount(), SETDLG_MAX_DEVICE_ROWS));
    for (Int32 i = 0; i < devices; ++i)
    {
        setDlg->SetBool(SETDLG_DEVICE_ACTIVE + i, Zizuza::ApiRenderEngine::getRenderDeviceActivity(unsigned(i)));
        const char* name = Zizuza::ApiRenderEngine::getDeviceName(unsigned(i));
        // The label of device 0 is "Gpu0:" followed by its name; a null name leaves just "Gpu0:".
        setDlg->SetString(SETDLG_DEVICE_ACTIVE + i, String("Gpu") + String::IntToString(i) + String(":") + String(name != nullptr ? name : ""));
        setDlg->Enable(SETDLG_DEVICE_ACTIVE + i, true);
        setDlg->SetBool(SETDLG_DEVICE_PRIORITY + i, Zizuza::ApiRenderEngine::deviceUsesPriority(unsigned(i)));
    }
    return true;
}

void closeSettingsDialog()
{
    SettingsDialog* dialog = setDlg;
    if (dialog == nullptr)
        return;
    dialog->KillEvents();
    dialog->DestroyWindow();
    // The global is cleared before the delete, so code that runs during destruction finds no
    // dialog instead of a half-destroyed one.
    setDlg = nullptr;
    delete dialog;
}

bool SettingsMessages::coreMessage(Int32 id, const BaseContainer& msg)
{
    zizuzaLive* live = RVLLIVE;
    switch (id)
    {
    case MSG_SETTINGS_DEVICES:
    case MSG_SETTINGS_DEVICE_PRIORITY:
        if (live != nullptr)
        {
            live->deviceManager.getDeviceParamsFromDlg(setDlg);
            live->deviceManager.restoreDeviceStates(live->getStatus());
        }
        return true;
    case MSG_SETTINGS_KERNEL:
        switchKernel(coreMessageValue(msg, BFM_CORE_PAR1), coreMessageValue(msg, BFM_CORE_PAR2));
        return true;
    case MSG_SETTINGS_SHOW:
    {
        openSettingsDialog();
        if (setDlg == nullptr)
            return true;
        setDlg->assignPrefsToSettingDlg(rvlPrefs);
        setDlg->Activate(SETDLG_NODES);
        const Int32 mainPage = coreMessageValue(msg, BFM_CORE_PAR1), settingsPage = coreMessageValue(msg, BFM_CORE_PAR2);
        // Page 0 means that the poster asked for no particular page, and the tab stays as it is.
        if (mainPage != 0)
            setDlg->SetInt32(SETDLG_MAIN_TABS, mainPage);
        if (settingsPage != 0)
            setDlg->SetInt32(SETDLG_SETTINGS_TABS, settingsPage);
        return true;
    }
    case MSG_SETTINGS_CLOSED:
        // Posted by the dialog as it closes; one opened again meanwhile stays.
        if (setDlg != nullptr && !setDlg->IsOpen())
            closeSettingsDialog();
        return true;
    case MSG_SETTINGS_FACTORY_RESET:
        if (mySettings != nullptr)
        {
            mySettings->setDocs(GetActiveDocument(), engineRunning());
            mySettings->factoryReset();
            // The reset is followed by a fresh read from the scene, then by the dialog, so that
            // mySettings and the gadgets agree.
            mySettings->readParametersFromScene(1);
            mySettings->assignParametersToGUI(setDlg);
        }
        return true;
    case MSG_SETTINGS_COPY:
        // Copies the container's contents, so later edits of the scene do not reach the clipboard.
        // Without scene storage the previous copy is kept.
        if (BaseContainer* scene = mySettings != nullptr ? mySettings->getSceneStorage() : nullptr)
            settingsClipboard = *scene;
        return true;
    case MSG_SETTINGS_PASTE:
    {
        // Before any copy the clipboard is empty, and a paste leaves the scene's settings alone.
        BaseContainer* scene = mySettings != nullptr ? mySettings->getSceneStorage() : nullptr;
        if (scene == nullptr || settingsClipboard.GetDataCount() == 0)
            return true;
        *scene = settingsClipboard;
        EventAdd();
        mySettings->readParametersFromScene(1);
        mySettings->assignParametersToGUI(setDlg);
        return true;
    }
    case MSG_SETTINGS_TO_VIDEOPOST:
        copyToVideoPosts();
        return true;
    default:
        return false;
    }
}

// Stores the kernel in the settings, the scene and the dialog first, then rebuilds the engine's
// kernels if the engine can take it. A kernel outside KERNEL_INFO_CHANNELS to KERNEL_PMC changes
// nothing, and an infoChannelType of -1 keeps the present type.
void SettingsMessages::switchKernel(Int32 kernel, Int32 infoChannelType)
{
    if (mySettings == nullptr || kernel < KERNEL_INFO_CHANNELS || kernel > KERNEL_PMC)
        return;
    mySettings->setKernelType(kernel);
    if (infoChannelType != -1)
        mySettings->setParameter(String("Ic"), String("type"), infoChannelType, 0);
    mySettings->writeParametersToScene(1, 1, 1, 1);
    mySettings->assignParametersToGUI(setDlg);
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !engineRunning() || live->getStatus() == RENDERSTATUS_NOT_INITIALISED || live->exportBusy.load() != 0)
        return;
    mySettings->createKernels();
    mySettings->setKernelParameters();
    mySettings->applyCameraImagerParams();
    mySettings->applyPostProcParams();
    // While the status is exporting, the kernels are set up but no update is requested.
    if (live->getStatus() != RENDERSTATUS_EXPORTING)
        ApiUpdate(false, String("CoreMessage"));
}

void SettingsMessages::copyToVideoPosts()
{
    BaseDocument* doc = GetActiveDocument();
    RenderData* renderData = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
    BaseContainer* scene = mySettings != nullptr ? mySettings->getSceneStorage() : nullptr;
    if (renderData == nullptr || scene == nullptr)
        return;
    // A render setting can hold several matching video posts, and each gets the values. Without a
    // match no update event is raised.
    for (BaseVideoPost* vp = renderData->GetFirstVideoPost(); vp != nullptr; vp = vp->GetNext())
    {
        if (!vp->IsInstanceOf(ID_ZIZUZA_VIDEO_POST))
            continue;
        copyBaseContainer(scene, vp->GetDataInstance(), 3000, 4000);
        renderData->Message(MSG_UPDATE);
        EventAdd();
    }
}
