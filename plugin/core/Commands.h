// The plug-in's small host commands: ready-made lights, cameras, environments and materials,
// the editors and help, the live render's start, pause, stop and reset, the removal of unused
// materials and the collection timing test. Registered hidden from the host's plug-in menu;
// the Live Viewer's menus list most of them by id.
#pragma once

#include "c4d.h"

enum : Int32 {
    ID_CMD_DAYLIGHT = 1033863,
    ID_CMD_AREALIGHT = 1033864,
    ID_CMD_CAMERA = 1033865,
    ID_CMD_TEXTURE_ENVIRONMENT = 1033866,
    ID_CMD_HDRI_ENVIRONMENT = 1033867,
    ID_CMD_TARGET_AREALIGHT = 1033868,
    ID_CMD_IES_LIGHT = 1033869,
    ID_CMD_KITEDB = 1033870,
    ID_CMD_NODE_EDITOR = 1033872,
    ID_CMD_TEXTURE_MANAGER = 1035275,
    ID_CMD_DIFFUSE_MATERIAL = 1033871,
    ID_CMD_GLOSSY_MATERIAL = 1033893,
    ID_CMD_SPECULAR_MATERIAL = 1033894,
    ID_CMD_MIX_MATERIAL = 1033895,
    ID_CMD_FOG_VOLUME = 1036589,
    ID_CMD_START_RENDER = 1033873,
    ID_CMD_HELP = 1033896,
    ID_CMD_REMOVE_UNUSED_MATERIALS = 1035351,
    ID_CMD_PAUSE_RENDER = 1033954,
    ID_CMD_STOP_RENDER = 1033955,
    ID_CMD_STOP_RESET_RENDER = 1033956,
    ID_ZIZUZA_TEST_PLUGIN = 1031194,
};

// The host flag that keeps a command out of the host's plug-in menu.
constexpr Int32 kHiddenCommandInfo = 0x10000000;

// Registers the 22 commands in their order; only a refused test command is reported (a
// console line), and nothing stops the plug-in's start.
void registerCommands();

// The collection timing test that the "Test" command runs with its repetitions per step. It
// walks the scene collection of the live controller above this folder, so the plug-in's entry
// puts it in place at the start and takes it away at the end; without one the command does
// nothing.
using CollectionTimingTest = void (*)(int repetitions);
void setCollectionTimingTest(CollectionTimingTest test);

// The daylight command's sub-ids (a host script names them): 1000 says "Hello", 1001 "World".
class CreateDayLightCommand : public CommandData
{
public:
    Bool Execute(BaseDocument* doc) override;
    Bool ExecuteSubID(BaseDocument* doc, Int32 subid) override;
};
