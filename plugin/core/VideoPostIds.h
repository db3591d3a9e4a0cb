// The container of the plug-in's video post (ID_ZIZUZA_VIDEO_POST, core/PluginIds.h): the final
// render's options, its region, its groups and the pass output. The render settings share the
// kernel and pass ids (settings/SettingsTable.h).
#pragma once

#include "HostTypes.h"

enum : Int32 {
    VP_MATERIAL_RECHECK = 1001,
    VP_OWN_SETTINGS = 1005,
    VP_ALL_DEVICES = 1007,
    VP_COPY_MODE = 1008,
    VP_STAMP = 1009,
    VP_REGENERATION_MODE = 1010,
    VP_UPDATE_MODE = 1011,
    VP_TIME_LIMIT = 1012,
    VP_BLUR_MODE = 1013,
    VP_MOTION_FACTOR = 1014,
    VP_CLAY_MODE = 1016,
    VP_REGION_ON = 1017,
    // The region of a final render (fractions of the frame from each border), and the values
    // typed for it, which the apply button copies into it.
    VP_REGION_LEFT = 1018,
    VP_REGION_TOP = 1019,
    VP_REGION_RIGHT = 1020,
    VP_REGION_BOTTOM = 1021,
    VP_REGION_VALUE_LEFT = 1031,
    VP_REGION_VALUE_TOP = 1032,
    VP_REGION_VALUE_RIGHT = 1033,
    VP_REGION_VALUE_BOTTOM = 1034,
    VP_MOVABLE_MODE = 1023,
    VP_USED_MATERIALS = 1024,
    VP_APPLY_REGION = 1035,
    VP_HELP = 1048,
    VP_BEAUTY_PASSES_OFF = 1059,
    VP_BEAUTY_PASSES_ON = 1060,
    VP_KERNEL_TYPE = 3001,
    VP_BLUR_GROUP = 1037,
    VP_KERNEL_GROUP_FIRST = 1041,
    VP_IMAGER_GROUP = 1045,
    VP_POST_GROUP = 1046,
    VP_PASS_GROUP = 1050,
    VP_PASSES_ON = 3280,
    VP_PASS_FILE = 3281,
    VP_LAYERED_FILE = 3283,
    VP_PASS_FORMAT = 3284,
    VP_PASS_DEPTH = 3285,
    VP_PER_PASS_FOLDERS = 3286,
    VP_PASS_TONEMAP = 3287,
    VP_EXR_COMPRESSION = 3288,
    VP_HOST_BUFFERS = 3289,
    VP_LINEAR_PROFILE = 3290,
    VP_INCLUDE_BEAUTY = 3291,
    VP_LAYER_MASK_FIRST = 3411,
};
