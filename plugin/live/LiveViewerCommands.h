// The toolbar, menu and command handler that the Live Viewer and the small render window share:
// free functions over the window as a host dialog. Most commands act through the live
// controller (a call or one of its core messages); the rest toggle plug-in flags and
// preferences. Main thread only.
#pragma once

#include "MySceneHook.h"
#include "c4d.h"

// Gadget and menu ids of both windows.
enum : Int32 {
    LV_CONTROLS = 10232,
    LV_SEND = 10234,
    LV_RESTART = 10235,
    LV_PAUSE = 10236,
    LV_STOP_RESET = 10237,
    LV_SETTINGS = 10075,
    LV_LOCK = 10275,
    LV_CLAY = 10276,
    LV_REGION = 10277,
    LV_PICK_FOCUS = 10253,
    LV_PICK_MATERIAL = 10254,
    LV_CHANNEL = 10285,
    LV_MENU_SWITCH = 10090,
    LV_ICONS_SWITCH = 10091,
    LV_SAVE_EXR = 10096,
    LV_SAVE_PSD = 10097,
    LV_PORTAL = 10111,
    LV_REMOVE_DUPLICATES = 10112,
    LV_CHECK_CAMERA = 10113,
    LV_CHECK_MATERIALS = 10114,
    LV_CHECK_LIGHTS = 10115,
    LV_GEOMETRY_ENABLED = 10116,
    LV_ALL_MOVABLE = 10117,
    LV_PAINT_TEXTURES = 10119,
    LV_CAMERA_BLUR = 10120,
    LV_SHOW_ALPHA = 10121,
    LV_OBJECT_BLUR = 10123,
    LV_VERTEX_BLUR = 10124,
    LV_MATERIAL_PREVIEWS = 10125,
    LV_OPENGL_PREVIEWS = 10126,
    LV_NETWORK_ENABLED = 10128,
    LV_NETWORK_SETTINGS = 10129,
    LV_FULL_SCREEN = 10130,
    LV_PDF_HELP = 10133,
    LV_GPU_INFO = 10134,
    LV_LICENSE = 10135,
    LV_SHOW_LOG = 10137,
    LV_SUBSAMPLING_NONE = 10138,
    LV_SUBSAMPLING_1X = 10139,
    LV_SUBSAMPLING_2X = 10140,
    LV_LOAD_RVS = 10242,
    LV_IMPORT_DRUX = 10243,
    LV_CLOUD_RENDER = 10252,
    LV_SHOW_GRAPH = 10256,
};

// The clay mode the clay button shows (0, 1, 2).
extern Int32 clay;
// The small render window's toolbar and menu.
extern Int32 iconsOnRvlDlg, menuOnRvlDlg;
// The two windows while they exist; their openers and closers set them.
extern GeDialog* liveViewerWindow;
extern GeDialog* smallRenderWindow;
// The Live Viewer opened or went: the commands and the scene hook follow it.
void liveViewerOpened(GeDialog* viewer);
void liveViewerClosed();
// What the scene hook works with while a render for the host's viewport runs without the
// viewer: the viewer's link, which needs no window.
LiveViewerLink& viewportRenderLink();

// What the windows offer the commands: their check timers (0 stops them), the image area's
// region switch, the image refresh, and the render-pass files (written as the final frames'
// pass files are). Null: nothing happens.
struct LiveViewerActions
{
    void (*setTimers)(Int32 ms) = nullptr;
    void (*switchRegion)() = nullptr;
    void (*refreshView)() = nullptr;
    // The chosen file; false when nothing was saved.
    bool (*savePassesAsExr)(const Filename& file) = nullptr;
    bool (*savePassesAsPsd)() = nullptr;
    // A copy of the Live Viewer's image for the picture viewer (the caller frees it); null
    // without an image.
    BaseBitmap* (*copyLiveImage)() = nullptr;
};
extern LiveViewerActions liveViewerActions;

// Adds the toolbar to the dialog being laid out.
void createIcons(GeDialog* dialog);
// The toolbar in step with the render state; nothing for a null dialog.
void updateButtons(GeDialog* dialog);
void updateClayBtn(GeDialog* dialog);
// The toggle state of the bitmap button; nothing without the dialog or the button.
void setButton(GeDialog* dialog, Int32 id, Int32 state);
// The menu bar; with full 0 only "Gui".
void createZizuzaMenu(GeDialog* dialog, Int32 full);
void updateMenu(GeDialog* dialog);
void updateMenus();
// Carries out the command of either window: 0 when nothing was done (no controller, a final
// render runs, the dialogs are locked), else 1.
Int32 CheckCommand(GeDialog* dialog, Int32 id, const BaseContainer& msg);

// The licence agreement text, modal.
class LicenseDialog : public GeDialog
{
public:
    Bool CreateLayout() override;
    Bool Command(Int32 id, const BaseContainer& msg) override;
};
