// The host plug-in ids of the plug-in's materials, shaders, tags and scatter object. Host
// documents store these numbers; the material conversion reads them. The classes' parameters,
// which code outside a class writes into its container too, come along.
#pragma once

#include "HostTypes.h"
#include "PluginParameterIds.h"

enum : Int32 {
    ID_ZIZUZA_MATERIAL = 1029501,
    ID_ZIZUZA_MIX_MATERIAL = 1029622,
    ID_ZIZUZA_PORTAL_MATERIAL = 1029623,

    ID_RGB_SPECTRUM = 1029504,
    ID_FALLOFF_MAP = 1029503,
    ID_MIX_TEXTURE = 1029505,
    ID_CHECKS_MIX_TEXTURE = 1029517,
    ID_CLAMP_TEXTURE = 1029511,
    ID_COLOR_CORRECTION_TEXTURE = 1029512,
    ID_COSINEMIX_TEXTURE = 1029515,
    ID_FLOAT_TEXTURE = 1029506,
    ID_GAUSSIAN_SPECTRUM = 1029507,
    ID_GRADIENT_TEXTURE = 1029513,
    ID_IMAGE_TEXTURE = 1029508,
    ID_INVERT_TEXTURE = 1029514,
    ID_MARBLE_TEXTURE = 1029523,
    ID_MULTIPLY_TEXTURE = 1029516,
    ID_RIDGED_FRACTAL = 1029518,
    ID_SINE_WAVE_TEXTURE = 1029520,
    ID_TURBULENCE_TEXTURE = 1029522,
    ID_ABSORPTION_MEDIUM = 1029510,
    ID_SCATTERING_MEDIUM = 1029509,
    ID_BLACK_BODY_EMISSION = 1029641,
    ID_TEXTURE_EMISSION = 1029642,
    ID_DIRT_TEXTURE = 1029975,
    ID_ZIZUZA_DISPLACEMENT = 1031901,
    ID_TRANSFORM = 1030961,
    ID_TEXTURE_PROJECTION = 1031460,
    ID_REF_SHADER = 1031605,
    ID_RANDOM_COLOR = 1032069,
    ID_POLYGON_SIDE = 1034143,
    ID_NOISE_TEXTURE = 1033698,

    // The fog volume object of another plug-in, whose shaders this plug-in sets up.
    ID_FOG_VOLUME = 1035792,

    ID_ZIZUZA_CAMERA_TAG = 1029524,
    ID_ZIZUZA_LIGHT_TAG = 1029526,
    ID_ZIZUZA_OBJECT_TAG = 1029603,
    ID_ZIZUZA_ENVIRONMENT_TAG = 1029643,
    ID_ZIZUZA_DAYLIGHT_TAG = 1029754,
    ID_ZIZUZA_VIDEO_POST = 1029525,
    ID_INSTANCER_OBJECT = 1035961,
    // The host icon the light tag's registration makes of the help button's image.
    ID_HELP_ICON = 200000000,
};
