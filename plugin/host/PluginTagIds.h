// The description parameters of the plug-in's tags and objects and of the host objects the
// scene export reads: the object, light, environment, daylight and camera tags, the volume and scatter
// objects, fluid containers and hair. The names are ours; the numbers are the descriptions'.
#pragma once

#include "HostTypes.h"

// The plug-in's object tag: export settings.
enum : Int32 {
    OBJECTTAG_GROUP = 1281,
    OBJECTTAG_VISIBILITY = 1282,
    OBJECTTAG_CAMERA_VISIBLE = 1283,
    OBJECTTAG_SHADOW_VISIBLE = 1284,
    OBJECTTAG_MOTION_BLUR = 1285,
    OBJECTTAG_FORCE_LAYER = 1287,
    OBJECTTAG_LAYER_ID = 1288,
    OBJECTTAG_SUBD_LEVEL = 1291,
    OBJECTTAG_SUBD_SHARPNESS = 1292,
    OBJECTTAG_MATCH_BY_IDS = 1294,
    OBJECTTAG_PARTICLE_MODE = 1295,
    OBJECTTAG_RENDER_AS_HAIR = 1303,
    OBJECTTAG_SWITCH_1304 = 1304,
    OBJECTTAG_CHECK_GEOMETRY = 1307,
    OBJECTTAG_NUMBER_1310 = 1310,
    OBJECTTAG_HELP = 1313,
    // The groups the tag shows for the kind of object it is on.
    OBJECTTAG_GROUP_PARTICLES = 1317,
    OBJECTTAG_GROUP_INSTANCES = 1318,
    OBJECTTAG_GROUP_VOLUME = 1319,
    OBJECTTAG_GROUP_OTHER_OBJECTS = 1320,
    OBJECTTAG_GROUP_SPLINE = 1321,
};

// The host sphere's "render perfect" switch.
enum : Int32 {
    SPHERE_RENDER_PERFECT = 1113,
};

// The object tag of a particle source, the volume object (1035792), the scatter object
// (1035961) and fluid containers (1023131).
enum : Int32 {
    OBJECTTAG_ABSORPTION = 1296,
    OBJECTTAG_SCATTERING = 1297,
    OBJECTTAG_EMISSION = 1298,
    OBJECTTAG_DENSITY = 1299,
    OBJECTTAG_PARTICLE_SIZE = 1300,
    OBJECTTAG_CLONES = 1302,
    OBJECTTAG_SWITCH = 1308,
    OBJECTTAG_PHASE = 1309,
    VOLUME_ABSORPTION = 10004,
    VOLUME_SCATTERING = 10005,
    VOLUME_EMISSION = 10006,
    VOLUME_DENSITY = 10007,
    VOLUME_PHASE = 10016,
    SCATTER_SURFACE_LINK = 10000,
    FLUID_CONTAINER_SIZE = 1219,
    FLUID_CHANNEL = 1089,
    FLUID_CHANNEL_DENSITY = 1097,
    FLUID_CHANNEL_TEMPERATURE = 1098,
    PARTICLE_MODE_VOLUME = 2,
};

// The object tag's hair thickness of splines rendered as hair.
enum : Int32 {
    OBJECTTAG_HAIR_ROOT = 1305,
    OBJECTTAG_HAIR_TIP = 1306,
};

// The environment tag (1029643).
enum : Int32 {
    ENVTAG_TEXTURE = 1150,
    ENVTAG_POWER = 1151,
    ENVTAG_IMPORTANCE_SAMPLING = 1153,
    ENVTAG_OFFSET_U = 1154,
    ENVTAG_OFFSET_V = 1155,
    ENVTAG_MEDIUM = 1157,
    ENVTAG_GREY_BUTTON = 1160,
    ENVTAG_HDR_BUTTON = 1161,
    ENVTAG_HELP = 1162,
    ENVTAG_MEDIUM_BUTTON = 1163,
    ENVTAG_HIDDEN = 1164,
};

// The daylight tag (1029754).
enum : Int32 {
    DAYTAG_TURBIDITY = 1230,
    DAYTAG_POWER = 1231,
    DAYTAG_NORTH_OFFSET = 1232,
    DAYTAG_MODEL = 1233,
    DAYTAG_SKY_COLOR = 1234,
    DAYTAG_SUNSET_COLOR = 1235,
    DAYTAG_SUN_SIZE = 1236,
    DAYTAG_SKY_TEXTURE = 1237,
    DAYTAG_IMPORTANCE_SAMPLING = 1238,
    DAYTAG_MEDIUM = 1240,
    DAYTAG_HIDDEN = 1243,
    DAYTAG_HELP = 1244,
    DAYTAG_MEDIUM_BUTTON = 1245,
};

// The light tag (1029526).
enum : Int32 {
    LIGHTTAG_POWER = 1151,
    LIGHTTAG_TEMPERATURE = 1152,
    LIGHTTAG_NORMALIZE = 1153,
    LIGHTTAG_DISTRIBUTION = 1154,
    LIGHTTAG_TEXTURE = 1155,  // the efficiency of a blackbody emission, else the emitted texture
    LIGHTTAG_ROTATION = 1156,
    LIGHTTAG_SAMPLING_RATE = 1157,
    LIGHTTAG_OPACITY = 1158,
    LIGHTTAG_EMISSION_KIND = 1159,
    LIGHTTAG_USE_HOST_LIGHT = 1160,
    LIGHTTAG_ENABLED = 1161,
    LIGHTTAG_GENERAL_VISIBILITY = 1162,
    LIGHTTAG_CAMERA_VISIBILITY = 1163,
    LIGHTTAG_SHADOW_VISIBILITY = 1164,
    LIGHTTAG_LIGHT_PASS_ID = 1165,
    LIGHTTAG_SURFACE_BRIGHTNESS = 1166,
    LIGHTTAG_GROUP_BLACK_BODY = 1169,
    LIGHTTAG_GROUP_TEXTURE = 1170,
    LIGHTTAG_RESET = 1171,
    LIGHTTAG_IES = 1172,
    LIGHTTAG_HELP = 1174,
};

// The camera tag (1029524): lens, focus, stereo, imager and post-processing. The tag's other
// entries reach the engine through tables of numbers beside the pins they feed.
enum : Int32 {
    CAMTAG_APERTURE = 1412,
    CAMTAG_FOCUS_DISTANCE = 1418,
    CAMTAG_AUTOFOCUS = 1419,
    CAMTAG_NEAR_CLIP = 1420,
    CAMTAG_IMAGER_ON = 1423,
    CAMTAG_EXPOSURE = 1424,
    CAMTAG_FSTOP = 1425,  // the exposure conversion's of old documents; the lens has its own
    CAMTAG_ISO = 1426,
    CAMTAG_RESPONSE = 1428,
    CAMTAG_GROUP_THIN_LENS = 1437,
    CAMTAG_GROUP_PANORAMIC = 1438,
    CAMTAG_KIND = 1439,  // 0 thin lens, 1 panoramic
    CAMTAG_ORTHOGRAPHIC = 1445,
    CAMTAG_HELP = 1447,
    CAMTAG_LENS_SHIFT = 1450,
    CAMTAG_STEREO_FALLOFF = 1455,
    CAMTAG_APERTURE_FSTOP = 1457,
    CAMTAG_HIDDEN_1468 = 1468,
    CAMTAG_POST_ON = 1520,
    CAMTAG_STEREO_MODE = 1529,
    CAMTAG_GROUP_1532 = 1532,
    CAMTAG_GROUP_1534 = 1534,
    CAMTAG_VERSION = 3225,
};

// The host hair object's render switch.
enum : Int32 {
    HAIR_RENDER_SWITCH = 1031,
};
