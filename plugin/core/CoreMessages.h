// The plug-in's own core message ids that the units of this folder post.
#pragma once

#include "HostTypes.h"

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
    // The help window opens, when it is not open, at a page (p1 as above).
    MSG_ZIZUZA_OPEN_HELP = 18010,
};
