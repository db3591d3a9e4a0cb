/*
 * Runs the plug-in's two windows, the live viewer and the small main window, and the functions
 * that open and close them. Each window is one heap object behind a global pointer, renderDlg or
 * zizuzaDlg; the open functions reuse an existing object, and only the close functions delete it.
 * While the main window exists it handles core messages and timer ticks, and the viewer leaves
 * them alone. Drops on the viewer are turned from screen to area coordinates, then to an image and
 * a view position, and handed to the drop functions. Closing a window by hand merely posts a
 * message.
 */
#include "RenderDialog.h"

#include "BrowserContent.h"
#include "LiveViewerCommands.h"
#include "LiveViewerDrops.h"

#include "LiveUpdates.h"
#include "SettingsMessages.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "export/updatemanager.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "settings/Settings.h"
#include "ImageManager.h"

ZizuzaDialog* zizuzaDlg = nullptr;

namespace {

constexpr Int32 kDialogPlugin = ID_ZIZUZA_LIVE;

// The engine's current image for the host's picture viewer; null while the engine has none.
BaseBitmap* copyViewerImage()
{
    BaseBitmap* image = BaseBitmap::Alloc();
    // Free sets the pointer to null, so a failed copy returns null. A bitmap that is returned
    // belongs to the caller.
    if (image != nullptr && (imgMngr == nullptr || imgMngr->copyLVRenderBuffer(image) == 0))
        BaseBitmap::Free(image);
    return image;
}

// Both windows open under the same plug-in id; the sub-ids let the host tell them apart.
constexpr Int32 kViewerSubId = 11999;
constexpr Int32 kMainDialogSubId = 11992;
constexpr Int32 kDialogPosition = 400;
// The host's core-message delivery to a user area.
constexpr Int32 kAreaCoreMessages = 4;
// Files come as image files (202), scene files (204) or other files (205), as the host sees
// their suffixes; the drop itself goes by the suffix (a package is imported whatever its type).
constexpr Int32 kDragImageFiles = 202, kDragSceneFiles = 204, kDragOtherFiles = 205, kDragAtoms = 201, kDragBrowser = 1017705;
constexpr Int32 kDragCursor = 40;
constexpr Int32 kBaseMaterial = 5702;

// The pointer is taken by reference and ends up null, so InitValues and the destructor can both
// call this for the same member.
void freeBitmap(BaseBitmap*& bitmap)
{
    if (bitmap != nullptr)
        BaseBitmap::Free(bitmap);
}

bool isFileDrag(Int32 type)
{
    return type == kDragImageFiles || type == kDragSceneFiles || type == kDragOtherFiles;
}

// The drags the window takes: files, content-browser items and one host material.
bool acceptedDrag(Int32 type, void* object)
{
    if (isFileDrag(type) || type == kDragBrowser)
        return true;
    // The type is tested before the cast, because only an atom drag carries an AtomArray. A
    // selection of several materials is refused.
    if (type != kDragAtoms || object == nullptr)
        return false;
    const auto* atoms = static_cast<AtomArray*>(object);
    return atoms->GetCount() == 1 && atoms->GetIndex(0) != nullptr && atoms->GetIndex(0)->IsInstanceOf(kBaseMaterial);
}

// Content-browser items are only described in the log: how many, or the one item's name, type
// and file once its link is resolved.
void describeBrowserDrop(const BrowserDragInfo* drag)
{
    if (drag == nullptr || drag->GetItemCount() == 0)
        return;
    if (drag->GetItemCount() > 1)
    {
        info(String::IntToString(drag->GetItemCount()) + String(" browser object(s)"));
        return;
    }
    const BrowserContentNode* dropped = drag->GetItem(0);
    const BrowserContentNode* item = dropped->Resolve();
    if (item == nullptr)
    {
        info(dropped->name + String(" is a dead link"));
        return;
    }
    // A preset gets this line in addition to its name, type and file.
    if (item->preset)
        info(item->name + String(" is a preset"));
    info(String("Name: ") + item->name);
    info(String("Type: ") + item->typeName + String(" (") + String::IntToString(item->typeId) + String(")"));
    info(String("File: ") + item->file.GetString());
}

} // namespace

RenderDialog::RenderDialog()
{
    // The pick mode is a global that outlives the window, so a new viewer must not start in a mode
    // left over from the last one.
    pickMode = 0;
}

RenderDialog::~RenderDialog()
{
    // The image area's overlay holds these same three pointers without owning them, so the area
    // must not draw after this point.
    freeBitmap(infoBarLine);
    freeBitmap(infoBarGpu);
    freeBitmap(infoBarMemory);
}

// The size is kept for CreateLayout, which asks for an image area of these dimensions, while
// checkBuffer lets the existing area react at once.
void RenderDialog::setSize(Int32 width, Int32 height)
{
    imageWidth = width;
    imageHeight = height;
    renderArea.checkBuffer();
}

void RenderDialog::setDocument(BaseDocument* live, BaseDocument* render)
{
    liveDoc = live;
    renderDoc = render;
}

void RenderDialog::setExportMessage(const String& text, Bool threaded)
{
    // The text is stored before the redraw is requested, so that the redraw finds it. Callers
    // outside the main thread pass true for threaded.
    renderArea.setExportMessage(text);
    renderArea.Redraw(threaded);
}

void RenderDialog::refreshRenderView(Int32 threaded)
{
    zizuzaLive* live = RVLLIVE;
    if (!GeIsMainThread())
    {
        // The copy belongs to the main thread: the redraw there makes it.
        needRefresh.store(true);
        // The flag is raised before this request; the other way round the main thread could redraw
        // in between and miss it.
        renderArea.Redraw(true);
        return;
    }
    // When no image could be drawn, needRefresh keeps its value, so a refresh asked for by another
    // thread stays pending. It is cleared only after a successful copy.
    if (live == nullptr || !live->liveRegions.drawRenderImage(renderArea.viewBitmap))
        return;
    needRefresh.store(false);
    renderArea.Redraw(threaded != 0);
}

void RenderDialog::getSize(Int32& width, Int32& height) const
{
    width = renderArea.GetWidth();
    height = renderArea.GetHeight();
}

Bool RenderDialog::CreateLayout()
{
    const Bool ok = GeDialog::CreateLayout();
    zizuzaLive* live = RVLLIVE;
    const bool fullScreen = live != nullptr && live->fullScreen;
    SetTitle(String("Live Viewer ") + String(kPluginVersionText));
    // A full-screen viewer has neither menu nor icons. Without preferences the menu is shown.
    if (!fullScreen)
        createZizuzaMenu(this, rvlPrefs == nullptr || rvlPrefs->lvMenu ? 1 : 0);
    if (showStatusLine)
    {
        // Drawn by the plug-in rather than a static text: the menu line cuts its gadgets where
        // the room ends, and a static text would end mid-word there.
        GroupBeginInMenuLine();
        AddUserArea(ID_STATUS, BFV_SCALEFIT, SizeChr(200), 0);
        AttachUserArea(statusLine, ID_STATUS);
        statusLine.setText(String("..........."));
        GroupEnd();
    }
    if (rvlPrefs != nullptr && rvlPrefs->lvIcons && !fullScreen)
    {
        GroupBegin(ID_TOOLBAR_ROW, BFH_SCALEFIT, 0, 1, String(), 0);
        createIcons(this);
        GroupEnd();
    }
    GroupBegin(ID_AREA_GROUP, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String("Live Viewer"), 0);
    AddUserArea(ID_AREA, BFH_SCALEFIT | BFV_SCALEFIT, imageWidth, imageHeight);
    AttachUserArea(renderArea, ID_AREA, kAreaCoreMessages);
    GroupEnd();
    // Regions are processed only once the engine interface is ready; before that the layout is
    // built without them.
    if (live != nullptr && live->interfaceReady.load())
        live->liveRegions.processRegions();
    return ok;
}

Bool RenderDialog::InitValues()
{
    if (!GeDialog::InitValues())
        return false;
    zizuzaLive* live = RVLLIVE;
    readMyPrefs(rvlPrefs);
    if (live != nullptr)
        live->materialCheck = 0;
    showStatusLine = true;
    // The host may initialise the same window again, so the images of the previous round are freed
    // before new ones are loaded. The overlay is handed the new pointers right after, before
    // control returns to the host and a redraw could use the old ones.
    freeBitmap(infoBarLine);
    freeBitmap(infoBarGpu);
    freeBitmap(infoBarMemory);
    infoBarLine = loadResourceImage("info-bar-line.png");
    infoBarGpu = loadResourceImage("info-bar-gpu.png");
    infoBarMemory = loadResourceImage("info-bar-memory.png");
    renderArea.overlay = OverlayImages {infoBarLine, infoBarGpu, infoBarMemory};
    if (live != nullptr && live->fullScreen)
    {
        showStatusLine = false;
        renderArea.fitSafeFrame = 0;
    }
    else
        renderArea.fitSafeFrame = 1;
    // Clears the dots that CreateLayout put there.
    statusLine.setText(String());
    return true;
}

Int32 RenderDialog::Message(const BaseContainer& msg, BaseContainer& result)
{
    zizuzaLive* live = RVLLIVE;
    // During a final render the viewer answers no message at all, not even through the base class.
    if (live != nullptr && live->finalRenderActive.load())
        return 0;
    if (msg.GetId() == BFM_GETCURSORINFO)
    {
        cx = msg.GetInt32(BFM_DRAG_SCREENX);
        cy = msg.GetInt32(BFM_DRAG_SCREENY);
        renderArea.Screen2Local(&cx, &cy);
        // A dragged material is dropped here by the first cursor message that arrives after it was
        // set, at that message's position.
        if (live != nullptr && live->draggedMaterial != nullptr)
        {
            BaseMaterial* material = live->draggedMaterial;
            // Cleared before the validity test, so that the material is dropped at most once and a
            // deleted one is not tried again with the next message.
            live->draggedMaterial = nullptr;
            // The drag is held across host events: a material deleted meanwhile is not dropped.
            if (!MatManager::c4dmatIsValid(live->getActDoc(), material))
                return GeDialog::Message(msg, result);
            const Point2 local(cx, cy);
            // Two positions are needed: one in the image buffer and one for the screen pick. Both
            // start from the same area coordinates.
            const Point2 buffer = renderArea.convMouse2BufferPos(local), view = renderArea.calculateScreenPickPoint(local);
            DropMaterialToLV(nullptr, material, buffer.x, buffer.y, view.x, view.y);
        }
    }
    else if (msg.GetId() == BFM_DRAGRECEIVE)
    {
        Int32 type = 0;
        void* object = nullptr;
        if (GetDragObject(msg, &type, &object) && acceptedDrag(type, object))
        {
            // While the drag is still hovering, only the cursor below is answered; the drop is
            // carried out with the finishing message.
            if (msg.GetBool(BFM_DRAG_FINISHED))
            {
                cx = msg.GetInt32(BFM_DRAG_SCREENX);
                cy = msg.GetInt32(BFM_DRAG_SCREENY);
                renderArea.Screen2Local(&cx, &cy);
                const Point2 local(cx, cy);
                const Point2 buffer = renderArea.convMouse2BufferPos(local), view = renderArea.calculateScreenPickPoint(local);
                if (isFileDrag(type))
                    DropFileToLV(type, static_cast<const Filename*>(object), buffer.x, buffer.y, view.x, view.y);
                else if (type == kDragAtoms)
                {
                    // acceptedDrag has already made sure that the array holds exactly one
                    // material, so the first entry can be cast without another test.
                    auto* material = static_cast<BaseMaterial*>(static_cast<AtomArray*>(object)->GetIndex(0));
                    DropMaterialToLV(nullptr, material, buffer.x, buffer.y, view.x, view.y);
                }
                else if (type == kDragBrowser)
                    describeBrowserDrop(static_cast<const BrowserDragInfo*>(object));
            }
            // Reached for hovering and finished drags alike. Drags that are not accepted fall
            // through to the base class.
            return SetDragDestination(kDragCursor);
        }
    }
    return GeDialog::Message(msg, result);
}

Bool RenderDialog::CoreMessage(Int32 id, const BaseContainer& msg)
{
    // With the main window present this message would otherwise be handled twice, as that window
    // receives it too. Skipped messages are still answered with true.
    if (RVLLIVE == nullptr || zizuzaDlg != nullptr || checkBusy || locked)
        return true;
    return CheckZizuzaCoreMessage(this, id, msg) != 0;
}

Bool RenderDialog::Command(Int32 id, const BaseContainer& msg)
{
    if (RVLLIVE == nullptr)
        return false;
    callHelpFor("live.html");
    CheckCommand(this, id, msg);
    return true;
}

// The host reads true as a refusal to close. An update in progress is explained to the user, an
// export refuses silently.
Bool RenderDialog::AskClose()
{
    zizuzaLive* live = RVLLIVE;
    if (live != nullptr && live->updateInProgress.load())
    {
        MessageDialog(String("Please wait until update progress is completed..."));
        return true;
    }
    if (live != nullptr && live->getStatus() == RENDERSTATUS_EXPORTING)
        return true;
    renderArea.KillEvents();
    // The object cannot delete itself inside its own callback, so it only announces the closing;
    // closeRenderDialog does the deleting.
    SpecialEventAdd(MSG_ZIZUZA_VIEWER_CLOSED, 0, 0);
    return false;
}

void RenderDialog::Timer(const BaseContainer& msg)
{
    // As with the core messages, the main window takes over the ticks while it exists.
    if (zizuzaDlg == nullptr)
        OnTimer(msg);
}

// A new main window starts unlocked, whatever state the previous one left in the controller.
ZizuzaDialog::ZizuzaDialog()
{
    if (RVLLIVE != nullptr)
    {
        RVLLIVE->dialogsLocked = 0;
        RVLLIVE->hostInteraction = 0;
    }
    pickMode = 0;
}

void ZizuzaDialog::SetLocked(bool lockedNow)
{
    lock.Lock();
    if (RVLLIVE != nullptr)
        RVLLIVE->dialogsLocked = lockedNow ? 1 : 0;
    // An interval of 0 stops the ticks while an export runs. Unlocking restores the preferred
    // interval, or 50 ms without preferences.
    SetTimers(lockedNow ? 0 : (rvlPrefs != nullptr ? rvlPrefs->lvRefreshTime : 50));
    SetString(ID_SEND_BUTTON, String(lockedNow ? "Exporting" : "Restart"));
    LayoutChanged(ID_TOOLBAR_GROUP);
    lock.Unlock();
}

Bool ZizuzaDialog::CreateLayout()
{
    if (!GeDialog::CreateLayout())
        return false;
    SetTitle(String("Zizuza Render For Cinema 4D ") + String(kPluginVersionText));
    createZizuzaMenu(this, menuOnRvlDlg);
    if (iconsOnRvlDlg)
        createIcons(this);
    else
    {
        // SetLocked lays out this group id again after changing the button text, so without icons
        // an empty group takes its place.
        GroupBegin(ID_TOOLBAR_GROUP, BFH_SCALEFIT, 0, 1, String(), 0);
        GroupEnd();
    }
    return true;
}

Bool ZizuzaDialog::InitValues()
{
    if (!GeDialog::InitValues())
        return false;
    SetTimers(rvlPrefs != nullptr ? rvlPrefs->lvRefreshTime : 50);
    if (RVLLIVE != nullptr)
        RVLLIVE->materialCheck = 0;
    return true;
}

Bool ZizuzaDialog::CoreMessage(Int32 id, const BaseContainer& msg)
{
    // A message that arrives while checkBusy is set is dropped, not queued, and still answered
    // with true.
    if (RVLLIVE != nullptr && !checkBusy)
        CheckZizuzaCoreMessage(this, id, msg);
    return true;
}

Bool ZizuzaDialog::Command(Int32 id, const BaseContainer& msg)
{
    if (RVLLIVE == nullptr)
        return false;
    callHelpFor("rvldlg.html");
    CheckCommand(this, id, msg);
    return true;
}

Bool ZizuzaDialog::AskClose()
{
    // An export still holds the window: it closes without telling the controller, which opens
    // the same object again next time.
    if (RVLLIVE != nullptr && RVLLIVE->getStatus() == RENDERSTATUS_EXPORTING)
        return false;
    // The timer and pending events are stopped before the closing is announced, so no tick reaches
    // a window that is going away.
    SetTimer(0);
    KillEvents();
    SpecialEventAdd(MSG_ZIZUZA_MAIN_DIALOG_CLOSED, 0, 0);
    return false;
}

Bool openRenderDialog()
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr)
        return false;
    // A viewer that already exists is opened again with its state; only a missing one is created.
    if (renderDlg == nullptr)
    {
        renderDlg = new RenderDialog();
        renderDlg->restoredFromLayout = false;
    }
    if (mySettings != nullptr)
    {
        // The settings are reset and given the active document first, because the parameters are
        // then read from that scene.
        mySettings->reset();
        mySettings->setDocs(GetActiveDocument(), live->interfaceReady.load() != 0);
        mySettings->readParametersFromScene(0);
    }
    renderDlg->setSize(live->width, live->height);
    // The resizable pop-up is used only for full screen while the main window exists; otherwise
    // the viewer opens as a normal asynchronous window.
    const bool popUp = zizuzaDlg != nullptr && live->fullScreen;
    // Has to be set before Open: the host calls CreateLayout, which reads it, ahead of InitValues,
    // which sets it again.
    renderDlg->showStatusLine = !popUp;
    renderDlg->renderArea.fitSafeFrame = popUp ? 0 : 1;
    renderDlg->Open(popUp ? DLG_TYPE_ASYNC_POPUP_RESIZEABLE : DLG_TYPE_ASYNC, kDialogPlugin, kDialogPosition, kDialogPosition, live->width,
                    live->height, kViewerSubId);
    liveViewerOpened(renderDlg);
    liveViewerActions.copyLiveImage = copyViewerImage;
    updateButtons(renderDlg);
    updateMenus();
    live->deviceManager.restoreDeviceStates(live->getStatus());
    // A single attempt at the lock, so the main thread never waits here. If another thread holds
    // it, the old status lines simply stay.
    if (!lockMessages.test_and_set(std::memory_order_acquire))
    {
        live->statusLines.clear();
        lockMessages.clear(std::memory_order_release);
    }
    return true;
}

void closeRenderDialog()
{
    if (renderDlg == nullptr)
        return;
    // The object links are reset and the viewer's hooks withdrawn while the dialog still exists;
    // only then is its window destroyed and the object deleted.
    if (sendThread != nullptr)
        sendThread->objectPass.resetObjectLinks();
    liveViewerActions.copyLiveImage = nullptr;
    liveViewerClosed();
    renderDlg->KillEvents();
    renderDlg->DestroyWindow();
    delete renderDlg;
    // Null makes openRenderDialog create a new object, and tells closeZizuzaDialog that no viewer
    // needs the devices.
    renderDlg = nullptr;
}

Bool openZizuzaDialog()
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr)
        return false;
    // Without a working engine the user gets the settings window in place of the main one, and the
    // caller gets false.
    if (!live->interfaceReady.load())
    {
        MessageDialog(String("The Zizuza render engine could not be initialised."));
        openSettingsDialog();
        return false;
    }
    // The object may have survived an earlier close during an export, in which case it is opened
    // again.
    if (zizuzaDlg == nullptr)
        zizuzaDlg = new ZizuzaDialog();
    zizuzaDlg->Open(DLG_TYPE_ASYNC, kDialogPlugin, kDialogPosition, kDialogPosition, 0, 0, kMainDialogSubId);
    smallRenderWindow = zizuzaDlg;
    updateButtons(zizuzaDlg);
    updateMenus();
    live->deviceManager.restoreDeviceStates(live->getStatus());
    return true;
}

void closeZizuzaDialog()
{
    zizuzaLive* live = RVLLIVE;
    if (zizuzaDlg == nullptr)
        return;
    // The second pointer to the same window is cleared first, so nothing can reach the dialog
    // through it while it is torn down.
    smallRenderWindow = nullptr;
    zizuzaDlg->KillEvents();
    zizuzaDlg->DestroyWindow();
    delete zizuzaDlg;
    zizuzaDlg = nullptr;
    if (live == nullptr)
        return;
    live->overlayActive = 0;
    // The devices are switched off only when nothing else may need them: no final render is
    // running, closing is not set and the viewer is not open.
    if (!live->finalRenderActive.load() && !closing && renderDlg == nullptr)
        live->deviceManager.disableAllDevices();
}

Bool OpenZizuzaDialogCmd::Execute(BaseDocument*)
{
    // The result is ignored and the command counts as executed; when the engine is not ready,
    // openZizuzaDialog has already told the user.
    openZizuzaDialog();
    return true;
}
