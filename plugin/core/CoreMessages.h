// The plug-in's own core message ids that the units of this folder post.
#pragma once

#include "BaseContainer.h"
#include "HostIds.h"
#include "HostTypes.h"

// A core message's number as the poster gave it (which: BFM_CORE_PAR1 or BFM_CORE_PAR2).
inline Int32 coreMessageValue(const BaseContainer& msg, Int32 which)
{
    return Int32(reinterpret_cast<intptr_t>(msg.GetVoid(which)));
}

enum : Int32 {
    // The live viewer redraws its image (p1: refresh mode).
    MSG_ZIZUZA_REFRESH_VIEW = 18023,
    // The main thread asks the engine error questions that engine threads queued; the id has
    // no other poster and no other effect.
    MSG_ZIZUZA_ENGINE_ERROR_QUESTION = 18014,
    // An open help window shows a page (p1: the page name, a constant text).
    MSG_ZIZUZA_HELP = 18011,
    // The live viewer flushes the scene's changes to the engine.
    MSG_ZIZUZA_FLUSH_CHANGES = 18009,
    // The hub flushes the engine.
    MSG_ZIZUZA_ENGINE_FLUSH = 18052,
    // The main thread shows the device check's messages that other threads queued; the id has
    // no other poster and no other effect.
    MSG_ZIZUZA_DEVICE_MESSAGE = 18024,
    // The scene material manager takes up a material it has no link for (p1: the material).
    MSG_ZIZUZA_ADD_MATERIAL = 18042,
    // The help window opens, when it is not open, at a page (p1 as above).
    MSG_ZIZUZA_OPEN_HELP = 18010,
    // The node editor and the texture manager open.
    MSG_ZIZUZA_NODE_EDITOR = 18027,
    MSG_ZIZUZA_TEXTURE_MANAGER = 18028,
    // The help window and the texture manager asked to close: the controller frees them.
    MSG_ZIZUZA_HELP_CLOSED = 18036,
    MSG_ZIZUZA_TEXTURE_MANAGER_CLOSED = 18037,
    // The texture manager's entry was selected (p1: the entry).
    MSG_ZIZUZA_TEXTURE_SELECTED = 18013,

    // The message hub's own vocabulary.
    // The interactive render start (p1: 1 renders for the host viewport without the viewer).
    MSG_ZIZUZA_START_RENDER = 18016,
    MSG_ZIZUZA_RESTART = 18017,
    // The live size (p1 width, p2 height).
    MSG_ZIZUZA_SIZE = 18020,
    // The dialogs refresh their buttons.
    MSG_ZIZUZA_REFRESH_BUTTONS = 18030,
    MSG_ZIZUZA_UPDATE_FINISHED = 18015,
    MSG_ZIZUZA_LOCK_RESOLUTION = 18029,
    MSG_ZIZUZA_CLAY_MODE = 18040,
    MSG_ZIZUZA_SCENE_INFO = 18044,
    // The live viewer and the main dialog asked to close.
    MSG_ZIZUZA_VIEWER_CLOSED = 18045,
    MSG_ZIZUZA_REDRAW_VIEWS = 18046,
    MSG_ZIZUZA_MAIN_DIALOG_CLOSED = 18047,
    // The display mode of the live viewer (p1: 0 to 9).
    MSG_ZIZUZA_DISPLAY_MODE = 18053,

    // The settings dialog's requests of the hub.
    // The device manager reads the device gadgets and restores the devices (also 18061).
    MSG_SETTINGS_DEVICES = 18021,
    MSG_SETTINGS_DEVICE_PRIORITY = 18061,
    // The render kernel switches (p1: kernel type, p2: info channel type or -1 to keep it).
    MSG_SETTINGS_KERNEL = 18022,
    // The settings dialog opens at pages (p1: of the main tab group, p2: of the "Settings"
    // page; 0 keeps one).
    MSG_SETTINGS_SHOW = 18034,
    // The settings dialog asked to close: the controller frees it.
    MSG_SETTINGS_CLOSED = 18035,
    MSG_SETTINGS_FACTORY_RESET = 18057,
    // The scene's render settings into the settings clipboard, and back.
    MSG_SETTINGS_COPY = 18058,
    MSG_SETTINGS_PASTE = 18059,
    // The scene's render settings into the video-post renderers of the active render data.
    MSG_SETTINGS_TO_VIDEOPOST = 18060,
};
