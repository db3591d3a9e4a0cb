// The host's ids with the values the plug-in relies on. Where the plug-in gives only a number,
// the name is ours; where it leaves a value open, the value is marked "stand-in choice".
#pragma once

#include "HostTypes.h"

// Four characters as one id, as the host writes message and container keys.
constexpr Int32 HostFourCC(const char (&s)[5])
{
    return Int32((UInt32(UChar(s[0])) << 24) | (UInt32(UChar(s[1])) << 16) | (UInt32(UChar(s[2])) << 8) | UInt32(UChar(s[3])));
}

// Loader entry actions of c4d_main (stand-in choice) and the plug-in messages the host sends.
enum : Int32 {
    C4DMAIN_MESSAGE = 1,  // PluginMessage(p1 as id, p2 as data)
    C4DMAIN_START = 2,    // PluginStart()
    C4DMAIN_END = 3,      // PluginEnd()
};
enum : Int32 {
    C4DPL_INIT_SYS = 1,
    C4DPL_ENDACTIVITY = 1001,
    C4DPL_COMMANDLINEARGS = 1002,
    C4DPL_BUILDMENU = 1001188,
};

// The data of message 1002: the host's argument count and array; consumed entries become null.
struct C4DPL_CommandLineArgs
{
    Int32 argc = 0;
    char** argv = nullptr;
};

// Node messages.
enum : Int32 {
    MSG_UPDATE = 5,
    MSG_NODE_CHANGED = 7,  // stand-in choice: sent to the tags of an object the user changed
    MSG_MATERIALS_CHANGED = 11,  // stand-in choice: sent to the scene hooks when materials were added or removed
    MSG_DESCRIPTION_EDITED = 17,  // stand-in choice: sent after a user's parameter edit, once its 19 has gone out
    MSG_DESCRIPTION_COMMAND = 18,
    MSG_DESCRIPTION_POSTSETPARAMETER = 19,
    MSG_DESCRIPTION_GETBITMAP = 27,
    MSG_GETALLASSETS = 112004,
    MSG_RENAMETEXTURES = 112010,
    MSG_FILENAME_ONLY = 200000040,
    MSG_DOCUMENTINFO = 1001078,
    MSG_MARKMATERIALS = 0x40000004,
};

// Info types of MSG_DOCUMENTINFO.
enum : Int32 {
    MSG_DOCUMENTINFO_TYPE_NODE_OF_ACTIVE = 1012,
    MSG_DOCUMENTINFO_TYPE_1013 = 1013,
    MSG_DOCUMENTINFO_TYPE_1014 = 1014,
    MSG_DOCUMENTINFO_TYPE_PASTE = 1015,
    MSG_DOCUMENTINFO_TYPE_COPY = 1016,
};

// Core messages and their container keys.
enum : Int32 {
    EVMSG_CHANGE = 604,
    EVMSG_MATERIALSELECTION = -1009,
    EVMSG_112008 = 112008,
    EVMSG_CURSORINFO = 200000073,
    EVMSG_DOCUMENTRECALCULATED = HostFourCC("drcl"),
    EVMSG_TIMECHANGED = HostFourCC("tchg"),
    EVMSG_ASYNCEDITORMOVE = HostFourCC("edmv"),
    EVMSG_TIMERTICK = HostFourCC("Htmr"),  // stand-in choice: a message plug-in's timer tick
    BFM_CORE_PAR1 = HostFourCC("Mci1"),
    BFM_CORE_PAR2 = HostFourCC("Mci2"),
    BFM_CORE_SERIAL = HostFourCC("Mcsr"),  // stand-in choice: the broadcast's serial, for CheckCoreMessage
    BFM_ACTION_VALUE = 1835365985,
    BFM_CIRM = HostFourCC("cirm"),
    BFM_GETCURSORINFO = HostFourCC("cinf"),
    RESULT_BUBBLEHELP = 2,  // cursor information result: the bubble help text
    BFM_DRAGRECEIVE = 10003,
    BFM_DRAG_SCREENX = 3,  // drag and cursor messages: the pointer in screen pixels
    BFM_DRAG_SCREENY = 4,
    BFM_DRAG_FINISHED = 5,
    DRAGTYPE_ATOMARRAY = 201,
    DRAGTYPE_FILENAME_IMAGE = 202,
    DRAGTYPE_FILENAME_SCENE = 204,
    DRAGTYPE_FILENAME_OTHER = 205,
    DRAGTYPE_BROWSER = 1017705,
};

// Node types of the host.
enum : Int32 {
    Obase = 5155,
    Opolygon = 5100,
    Ospline = 5101,
    Olight = 5102,
    Ocamera = 5103,
    Osky = 5105,
    Obackground = 5122,
    Oforeground = 5121,
    Oparticle = 5109,
    Oinstance = 5126,
    Oline = 5137,
    Onull = 5140,
    Ocube = 5159,
    Osphere = 5160,
    Ocylinder = 5170,
    Oplane = 5168,
    Odisc = 5164,
    Tbase = 5694,
    Tpolygonselection = 5673,
    Ttexture = 5616,
    Tdisplay = 5613,
    Tphong = 5612,
    Tuvw = 5671,
    Ttargetexpression = 5676,
    Tsunexpression = 5678,
    Mbase = 5702,
    Mmaterial = 5703,
    Xbase = 5707,
    Xbitmap = 5833,
    Xlayer = 1011123,
    Dbase = 110059,       // stand-in choice: the document's own type
    Rbase = 110304,       // stand-in choice: render data
    VPbase = 110310,      // stand-in choice: the base type of video posts
    Olayer = 100004801,   // stand-in choice: layer objects
    SHbase = 110012,      // stand-in choice: the base type of scene hooks
    Multipass = 300001048,
    Tparticle = 5630,
    Tvertexmap = 5682,
    Xcolor = 5832,
    Xgradient = 1011100,
    Xfalloff = 1011103,
    Xfusion = 1011109,
    Xposterizer = 1011111,
    Xcolorizer = 1011112,
    Xnoise = 1011116,
    Xfilter = 1011128,
    Xmgcolor = 1018767,
    Xmgmulti = 1019397,
    Xmultiply = 1026315,
    Ohair = 1017305,
    Thairmaterial = 1017729,  // links the hair material at 1000
    Mhair = 1017730,
    Omgcloner = 1018544,
    Omgmatrix = 1018791,
    Omgfracture = 1018957,
    Omgplain = 1018560,       // an effector
    Tmgmograph = 1018625,     // MoGraph data tag
};

// Parameters of host types.
enum : Int32 {
    ID_BASELIST_NAME = 900,  // stand-in choice
    MATERIAL_CHANNEL_STATE_FIRST = 1900,  // stand-in choice: channel n's switch at 1900 + n
    MATERIAL_COLOR_COLOR = 2100,
    TEXTURETAG_PROJECTION = 1004,
    TEXTURETAG_RESTRICTION = 1006,
    TEXTURETAG_MATERIAL = 1010,
    TEXTURETAG_PROJECTION_UVW = 6,
    DISPLAYTAG_VISIBILITY = 1006,
    DISPLAYTAG_AFFECT_VISIBILITY = 1012,
    CAMERAOBJECT_FOCAL_LENGTH = 500,
    CAMERAOBJECT_ZOOM = 1000,
    CAMERAOBJECT_PROJECTION = 1001,
    CAMERAOBJECT_APERTURE_WIDTH = 1006,
    CAMERAOBJECT_TARGETDISTANCE = 1010,
    CAMERAOBJECT_FILM_OFFSET_X = 1118,
    CAMERAOBJECT_FILM_OFFSET_Y = 1119,
    CAMERAOBJECT_NEAR_CLIP = 1122,
    CAMERAOBJECT_NEAR_CLIP_ENABLED = 1123,
    CAMERAOBJECT_FOCUS_OBJECT = 1130,
    INSTANCEOBJECT_LINK = 1001,
    LIGHT_TYPE = 90002,
    LIGHT_COLOR = 90000,
    LIGHT_BRIGHTNESS = 90001,
    LIGHT_TYPE_DISTANT = 3,
    LIGHT_TYPE_AREA = 8,
    LIGHT_AREADETAILS_SHAPE = 100015,
    LIGHT_AREADETAILS_SHOWINRENDER = 100021,
    DOCUMENT_COLORPROFILE = 2101,
    DOCUMENT_LINEARWORKFLOW = 2102,
    DOCUMENT_DOCUNIT = 2117,
    RDATA_XRES = 5008,
    RDATA_YRES = 5009,
    RDATA_FRAMERATE = 5020,
    RDATA_MODE_5002 = 5002,         // the name is ours: material previews render with it at 1
    RDATA_MULTIPASS_ENABLE = 5202,
    RDATA_RENDERREGION = 1017,      // the region switch; its borders are fractions of the frame
    RDATA_REGION_LEFT = 1018,
    RDATA_REGION_TOP = 1019,
    RDATA_REGION_RIGHT = 1020,
    RDATA_REGION_BOTTOM = 1021,
    RDATA_RENDER_ENGINE = 5300,
    MOGRAPH_CLONE_INDEX = 440000062,
    ID_BASEOBJECT_GENERATOR_FLAG = 906,
    TEXTURETAG_OFFSETX = 1000,
    TEXTURETAG_OFFSETY = 1001,
    TEXTURETAG_TILE = 1013,         // stand-in choice of the id: the tile switch (on when absent)
    TEXTURETAG_TILESX = 1014,
    TEXTURETAG_TILESY = 1015,
    TEXTURETAG_MATRIX = 110100,     // stand-in choice: the tag's own matrix (TextureTag::GetMl)
    PHONGTAG_PHONG_ANGLELIMIT = 1001,
    PHONGTAG_PHONG_ANGLE = 1002,    // stand-in choice: in degrees
    INSTANCEOBJECT_RENDERINSTANCE = 1002,
    SPLINEOBJECT_CLOSED = 1000,     // stand-in choice
    // Primitives; the axis 1300 takes 0 +x, 1 -x, 2 +y (when absent), 3 -y, 4 +z, 5 -z (stand-in
    // choice of the values).
    PRIM_AXIS = 1300,
    PRIM_PLANE_WIDTH = 1230,
    PRIM_PLANE_HEIGHT = 1231,
    PRIM_PLANE_SUBW = 1232,
    PRIM_PLANE_SUBH = 1233,
    PRIM_CUBE_LEN = 1100,
    PRIM_SPHERE_RAD = 1110,
    PRIM_SPHERE_SUB = 1111,
    PRIM_DISC_IRAD = 1160,
    PRIM_DISC_ORAD = 1161,
    PRIM_CYLINDER_RADIUS = 5000,
    PRIM_CYLINDER_HEIGHT = 5005,
    PRIM_CYLINDER_SEG = 5010,       // stand-in choice: segments around (36 when absent)
    PRIM_DISC_SEG = 5011,           // stand-in choice: segments around (36 when absent)
    // MoGraph: the cloners' effector list; stand-in choices for what the cloners and the plain
    // effector take (count, step, colour, per-clone flags; position, scale, colour).
    ID_MG_EFFECTOR_ENABLE = 906,
    ID_MG_EFFECTOR_COLORMODE = 1014,
    ID_MG_MOTIONGENERATOR_EFFECTORLIST = 2009,
    MG_CLONER_COUNT = 1030,
    MG_CLONER_STEP = 1031,
    MG_CLONER_COLOR = 1032,
    MG_CLONER_FLAGS = 1033,         // a container: clone index to flags
    MG_EFFECTOR_POSITION = 1020,
    MG_EFFECTOR_SCALE = 1021,
    MG_EFFECTOR_COLOR = 1022,
    // Hair: the hair tag's material link.
    HAIRMATERIALTAG_LINK = 1000,
    // Stand-in choices of the emitter's particles: count, spacing and velocity (per second).
    PARTICLEOBJECT_COUNT = 1040,
    PARTICLEOBJECT_SPACING = 1041,
    PARTICLEOBJECT_VELOCITY = 1042,
    // The host's preferences: the colour profile of its colour management. Stand-in choice of
    // the values: 0 (also when absent) the default sRGB profile, 1 the default linear one, any
    // other a profile of the user's.
    WPREF_COLOR_PROFILE = 1086,
    WPREF_COLOR_PROFILE_SRGB = 0,
    WPREF_COLOR_PROFILE_LINEAR = 1,
    ID_USERDATA = 700,
    ID_DEFAULT_GROUP = 802,
};

// Description element container entries and data types.
enum : Int32 {
    DESC_NAME = 1,
    DESC_SHORT_NAME = 2,
    DESC_MIN = 3,
    DESC_MAX = 4,
    DESC_STEP = 5,
    DESC_DEFAULT = 6,
    DESC_PARENTGROUP = 7,
    DESC_CYCLE = 8,
    DESC_ACCEPT = 9,
    DESC_CUSTOMGUI = 10,
    DESC_HIDE = 15,
    DTYPE_GROUP = 1,
    DTYPE_SUBCONTAINER = 5,
    DTYPE_LONG = 15,
    DTYPE_REAL = 19,
    DTYPE_TIME = 22,
    DTYPE_VECTOR = 23,
    DTYPE_COLOR = 3,
    DTYPE_STRING = 130,
    DTYPE_FILENAME = 131,
    DTYPE_BUTTON = 8,
    DTYPE_BASELISTLINK = 133,
    DTYPE_STATICTEXT = 12,
    DTYPE_BOOL = 400006001,
};

// GeData types; 15, 19, 22, 23, 25 and 133 are the host's, the rest stand-in choices.
enum : Int32 {
    DA_NIL = 0,
    DA_VOID = 14,
    DA_LONG = 15,
    DA_LLONG = 16,
    DA_REAL = 19,
    DA_TIME = 22,
    DA_VECTOR = 23,
    DA_MATRIX = 25,
    DA_BYTEARRAY = 128,
    DA_CONTAINER = 129,
    DA_STRING = 130,
    DA_FILENAME = 131,
    DA_ALIASLINK = 133,
};

// Custom data types and custom GUIs.
enum : Int32 {
    CUSTOMDATATYPE_GRADIENT = 1000481,
    CUSTOMDATATYPE_BITMAPBUTTON = 1001053,
    CUSTOMDATATYPE_INEXCLUDE_LIST = 1009290,
    CUSTOMDATATYPE_PRIORITY = 1009369,
    CUSTOMDATATYPE_MATPREVIEW = 1011153,
    CUSTOMDATATYPE_LAYERSET = 200000044,
    CUSTOMDATATYPE_UNITSCALE = 200000275,
    CUSTOMGUI_DESCRIPTION = 1000469,
    CUSTOMGUI_TREEVIEW = 1000475,
    CUSTOMGUI_BITMAPBUTTON = 1000479,
    CUSTOMGUI_HTMLVIEWER = 200000114,
};

// Settings of the bitmap-button GUI and data.
enum : Int32 {
    BITMAPBUTTON_BORDER = HostFourCC("brdr"),
    BITMAPBUTTON_BUTTON = HostFourCC("butt"),
    BITMAPBUTTON_TOGGLE = HostFourCC("togg"),
    BITMAPBUTTON_TOOLTIP = HostFourCC("ttip"),
    BITMAPBUTTON_ICONSIZE = HostFourCC("size"),
};

// Number formats of number fields and sliders.
enum : Int32 {
    FORMAT_FLOAT = HostFourCC("frea"),
    FORMAT_INT = HostFourCC("flng"),
    FORMAT_METER = HostFourCC("fmet"),
};

// Tab group types: a row of tabs, or one page at a time chosen from a drop-down.
enum : Int32 { TAB_TABS = 0, TAB_CYCLE = 2 };

// Dialogs.
enum : Int32 {
    DLG_TYPE_MODAL = 10,
    DLG_TYPE_MODAL_RESIZEABLE = 11,
    DLG_TYPE_ASYNC = 20,
    DLG_TYPE_ASYNC_POPUP_RESIZEABLE = 21,
};

// Menu resource entries.
enum : Int32 {
    MENURESOURCE_SEPERATOR = 2,
    MENURESOURCE_COMMAND = 3,
    MENURESOURCE_SUBTITLE = 4,
    MENURESOURCE_SUBMENU = 5,
    MENURESOURCE_STRING = 6,  // stand-in choice: the text of a sub-menu entry in the host's main menu
};

// Files and folders.
enum : Int32 {
    C4D_PATH_PREFS = 1,
    C4D_PATH_STARTUPWRITE = 8,
    GE_FKILL_DIRECTORY = 1,
    GE_FKILL_RECURSIVE = 2,
    GE_FKILL_FORCE = 4,
    GE_FCOPY_OVERWRITE = 1,
    FILTER_TGA = 1101,
    FILTER_JPG = 1104,
    FILTER_PSD = 1106,
    FILTER_TIF = 1110,
    FILTER_PSB = 1111,
    FILTER_EXR = 1016606,
    FILTER_PNG = 1023671,
    BROWSEFILES_0 = 0,
};

// GeGetVersionType answers; 8 is the client the plug-in asks for.
enum : Int32 { VERSIONTYPE_CLIENT = 8, VERSIONTYPE_STUDIO = 1 };

// Plug-in info flags the host reads.
enum : Int32 { PLUGINFLAG_HIDE = 0x10000000 };

// Commands the host carries out itself (recorded only), and the one it runs: the delete of the
// active document's active objects (with their children, as one undo step).
enum : Int32 { CMD_HOST_12104 = 12104, CMD_REMOVE_DUPLICATE_MATERIALS = 12211, CMD_DELETE_ACTIVE_OBJECTS = 12109 };

// Layout flags of dialog gadgets: three bits down, then three bits across (56 fills across, 63
// both ways).
enum : Int32 {
    BFV_CENTER = 0,
    BFV_TOP = 1,
    BFV_BOTTOM = 2,
    BFV_FIT = 3,
    BFV_SCALE = 4,
    BFV_SCALEFIT = 7,
    BFH_CENTER = 0,
    BFH_LEFT = 8,
    BFH_RIGHT = 16,
    BFH_FIT = 24,
    BFH_SCALE = 32,
    BFH_SCALEFIT = 56,
};

// Group flags, and the weights container of GroupWeightsSave and GroupWeightsLoad: the count,
// then one weight per column (or per row of a one-column group).
enum : Int32 {
    BFV_GRIDGROUP_ALLOW_WEIGHTS = 0x10000,
    GROUPWEIGHTS_PERCENT_W_CNT = 2000,
    GROUPWEIGHTS_PERCENT_W_VAL = 2001,
    BFM_WEIGHTS_CHANGED = HostFourCC("wChg"),
    BFM_ACTION = HostFourCC("bACT"),
    BFM_ACTION_ID = HostFourCC("meid"),
};
