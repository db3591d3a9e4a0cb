// The Live Viewer image's context menu and what it does with files and materials dropped on
// it: both act on what lies under the pointer in the rendered image, which the engine pick and
// the live controller map to host objects and materials. Positions are pixels of the view
// buffer (x, y) and of the host's render view (viewX, viewY). Main thread only.
#pragma once

#include "c4d.h"

namespace Zizuza {
class ApiNode;
}

// Context menu ids.
enum : Int32 {
    LVMENU_COPY_MATERIAL = 900000,
    LVMENU_PASTE_MATERIAL = 900001,
    LVMENU_SELECT_OBJECT = 900002,
    LVMENU_NODE_EDITOR = 900003,
    LVMENU_PICK_DOF = 900004,
    LVMENU_COLOR_PICKING = 900005,
    LVMENU_CREATE_OBJECT_TAG = 900006,
    LVMENU_HDR_ENVIRONMENT = 900007,
    LVMENU_REMOVE_OBJECT_TAG = 900008,
    LVMENU_SELECT_MATERIAL = 900009,
    LVMENU_CREATE_AND_ASSIGN = 900010,
    LVMENU_ASSIGN_DIFFUSE = 900011,
    LVMENU_ASSIGN_OPACITY = 900012,
    LVMENU_CREATE_MATERIALS = 900013,
    LVMENU_DIFFUSE = 900014,
    LVMENU_GLOSSY = 900015,
    LVMENU_SPECULAR = 900016,
    LVMENU_MIX = 900017,
    LVMENU_TOGGLE_INFO = 900018,
    LVMENU_RENDER_REGION = 900019,
    LVMENU_PICTURE_VIEWER = 900020,
    LVMENU_HELP = 10131,
};

// What the menu of a press shows: a material found under it, what the press hit (0 nothing, 1
// a mesh of a host object with its own engine mesh, 2 another mesh), whether a material is held
// for pasting, the pick mode, whether a render region is active and an image exists.
struct ContextMenuState
{
    bool materialFound = false;
    Int32 hit = 0;
    bool materialHeld = false;
    Int32 pickMode = 0;
    bool regionActive = false;
    bool imageExists = false;
};
BaseContainer contextMenu(const ContextMenuState& state);
// The file drop's menu: with geometry hit and no material there "Create And Assign Material",
// with a material the two assign entries, always "Create HDR Environment".
BaseContainer fileDropMenu(bool hit, bool materialFound);

// The image area's state the menu and the drops use.
struct ImageAreaPick
{
    double bufferX = 0.0, bufferY = 0.0;
    double viewX = 0.0, viewY = 0.0;
    // The material held for pasting, while it exists.
    BaseLink copiedMaterial;
    Int32 infoLevel = 0;
};

// The Live Viewer image's pick state, kept across presses (the held material).
ImageAreaPick& liveImagePick();
// The context menu of a right press with the hit of that press; the chosen entry runs.
void showPopup(Int32 hit, ImageAreaPick& area);
// A file dropped (202 a file list, 205 another file, 204 a scene file) at the position; a null
// file does nothing.
void DropFileToLV(Int32 dragType, const Filename* file, double x, double y, double viewX, double viewY);
// A host material dropped at the position goes to the object under it.
void DropMaterialToLV(Zizuza::ApiNode* node, BaseMaterial* material, double x, double y, double viewX, double viewY);
// The file as image texture in the material's parameter: a linked image texture takes the file,
// another shader is replaced.
void AssignFileToMaterial(BaseMaterial* material, Int32 id, const String& file);
// The file as the environment's image: the first sky (made when there is none) and its
// environment tag; an image texture already linked there only changes its file.
void DropHdrFromFile(const String& file);
