/*
 * Pins down the published names and numbers of the node enumerations, and the rules by which names
 * are registered. Three tests check the shared registry against literal tables, two ask it for
 * values and names it does not know, and two build private registries through a friend class and
 * feed them bad or repeated entries. The fixture hooks a callback into the log, so a lookup is
 * judged by its result and by the lines it logs. Those lines pile up in one vector until a check
 * takes them, so a step that logs needs a check or a discard before the next step can be judged.
 */
#include "nodes/IdNameRegistry.h"

#include "base/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Reaches the registration operations, which only the registry's own constructor uses otherwise.
class IdNameRegistryTestAccess
{
public:
    // The caller becomes the sole owner of a registry built with registerAll false. Entries added
    // to it, or refused by it, stay out of the registry that instance() shares, so a test can
    // provoke duplicates without disturbing the lookups of the other tests.
    static std::unique_ptr<IdNameRegistry> makeEmpty()
    {
        // The constructor is private and reachable here through friendship. std::make_unique would
        // call it from outside this class and fail to compile, which is why new is written out.
        return std::unique_ptr<IdNameRegistry>(new IdNameRegistry(false));
    }

    // The four type functions share one signature, with the registry passed as the first argument.
    // That lets a test keep them in a table as plain function pointers, although the member
    // functions behind them are private and cannot be named outside this class.
    static void addAttributeType(IdNameRegistry& r, const char* idName, int32_t value)
    {
        r.addAttributeType(idName, value);
    }
    static void addPinType(IdNameRegistry& r, const char* idName, int32_t value) { r.addPinType(idName, value); }
    static void addGraphType(IdNameRegistry& r, const char* idName, int32_t value) { r.addGraphType(idName, value); }
    static void addNodeType(IdNameRegistry& r, const char* idName, int32_t value) { r.addNodeType(idName, value); }
    // The two id functions share a second signature, which puts the value between the two texts:
    // enumerator name, value, readable name, as in "X_ONE", 1, "one". Both texts have the same
    // type, so swapping them would still compile.
    static void addAttributeId(IdNameRegistry& r, const char* idName, int32_t value, const char* name)
    {
        r.addAttributeId(idName, value, name);
    }
    static void addPinId(IdNameRegistry& r, const char* idName, int32_t value, const char* name)
    {
        r.addPinId(idName, value, name);
    }
};

namespace {

// The names as the node system publishes them to scene files, clients and scripts, written out
// independently of the registry's own tables.
struct TypeNameCase
{
    // A plain integer rather than an enumeration type, so that one struct serves all four type
    // tables. Each test loop casts it to the enumeration that its lookup takes.
    int32_t value;
    const char* idName;
};

// A readable name is unique within its own table but not across the two. "scale" is attribute 139
// and also pin 209, and "type" is attribute 173 and also pin 81, so a name can be resolved only
// when it is known which kind is meant.
struct IdNameCase
{
    int32_t value;
    const char* idName;
    // The key of the lookup by name. It cannot be worked out from idName: attribute 9 pairs
    // A_ACTIVE_RENDER_DEVICES_LIST with "cuda_active_devices", and pin 133 pairs P_POSITION with
    // "pos". That is why both texts are spelled out in each row.
    const char* name;
};

// The values run from 0 to 13 without a gap. The test for unknown values relies on 14 being free,
// so an attribute type added with that number also needs a new first unused value there.
const TypeNameCase attributeTypeCases[] = {
    {0, "AT_UNKNOWN"},
    {1, "AT_BOOL"},
    {2, "AT_INT"},
    {3, "AT_INT2"},
    {4, "AT_INT3"},
    {5, "AT_INT4"},
    {6, "AT_FLOAT"},
    {7, "AT_FLOAT2"},
    {8, "AT_FLOAT3"},
    {9, "AT_FLOAT4"},
    {10, "AT_STRING"},
    {11, "AT_FILENAME"},
    {12, "AT_BYTE"},
    {13, "AT_MATRIX"},
};

// 15 is not in use: the rows step from 14 to 16, and the test for unknown values expects 15 to be
// reported. The numbers also matter outside this enumeration, because the linker node types are
// these values added to an offset.
const TypeNameCase pinTypeCases[] = {
    {0, "PT_UNKNOWN"},
    {1, "PT_BOOL"},
    {2, "PT_FLOAT"},
    {3, "PT_INT"},
    {4, "PT_TRANSFORM"},
    {5, "PT_TEXTURE"},
    {6, "PT_EMISSION"},
    {7, "PT_MATERIAL"},
    {8, "PT_CAMERA"},
    {9, "PT_ENVIRONMENT"},
    {10, "PT_IMAGER"},
    {11, "PT_KERNEL"},
    {12, "PT_GEOMETRY"},
    {13, "PT_MEDIUM"},
    {14, "PT_PHASEFUNCTION"},
    {16, "PT_ENUM"},
    {17, "PT_OBJECTLAYER"},
    {18, "PT_POSTPROCESSING"},
    {19, "PT_RENDERTARGET"},
    {20, "PT_WORK_PANE"},
    {21, "PT_PROJECTION"},
    {22, "PT_DISPLACEMENT"},
    {23, "PT_STRING"},
    {24, "PT_RENDER_PASSES"},
    {25, "PT_RENDER_LAYER"},
};

// The values run from 0 to 6, and 7 is the first number that the test for unknown values expects
// to be refused.
const TypeNameCase graphTypeCases[] = {
    {0, "GT_UNKNOWN"},
    {1, "GT_STANDARD"},
    {2, "GT_GEOMETRYARCHIVE"},
    {3, "GT_APP_SETTINGS"},
    {4, "GT_PROJECT_SETTINGS"},
    {5, "GT_SCRIPTED"},
    {6, "GT_SCRIPT_STORAGE"},
};

// Three ranges share this enumeration. Ordinary nodes use 0 to 92, with 52 and 91 free. Input
// linkers start at 20000 and output linkers at 30000, each at the offset plus the pin type, so
// PT_FLOAT with value 2 gives 20002 and 30002. The bare offsets have names of their own. The
// leading underscore in names such as "_NT_FLOAT2" is part of the expected text.
const TypeNameCase nodeTypeCases[] = {
    {0, "NT_UNKNOWN"},
    {1, "NT_GEO_MESH"},
    {2, "NT_MAT_MAP"},
    {3, "NT_GEO_GROUP"},
    {4, "NT_GEO_PLACEMENT"},
    {5, "NT_GEO_SCATTER"},
    {6, "NT_FLOAT"},
    {7, "_NT_FLOAT2"},
    {8, "_NT_FLOAT3"},
    {9, "NT_INT"},
    {10, "_NT_INT2"},
    {11, "NT_BOOL"},
    {12, "NT_IMAGE_RESOLUTION"},
    {13, "NT_CAM_THINLENS"},
    {14, "NT_ENV_DAYLIGHT"},
    {15, "NT_IMAGER_CAMERA"},
    {16, "NT_MAT_GLOSSY"},
    {17, "NT_MAT_DIFFUSE"},
    {18, "NT_MAT_SPECULAR"},
    {19, "NT_MAT_MIX"},
    {20, "NT_MAT_PORTAL"},
    {21, "_NT_CAMERARESPONSE"},
    {22, "NT_TEX_TURBULENCE"},
    {23, "NT_KERN_PMC"},
    {24, "NT_KERN_DIRECTLIGHTING"},
    {25, "NT_KERN_PATHTRACING"},
    {26, "NT_KERN_INFO"},
    {27, "NT_TRANSFORM_3D"},
    {28, "NT_TRANSFORM_SCALE"},
    {29, "NT_TRANSFORM_ROTATION"},
    {30, "NT_SUN_DIRECTION"},
    {31, "NT_TEX_FLOAT"},
    {32, "NT_TEX_GAUSSIANSPECTRUM"},
    {33, "NT_TEX_RGB"},
    {34, "NT_TEX_IMAGE"},
    {35, "NT_TEX_ALPHAIMAGE"},
    {36, "NT_TEX_FLOATIMAGE"},
    {37, "NT_ENV_TEXTURE"},
    {38, "NT_TEX_MIX"},
    {39, "NT_TEX_MULTIPLY"},
    {40, "NT_TEX_COSINEMIX"},
    {41, "NT_TEX_CLAMP"},
    {42, "NT_TEX_SAWWAVE"},
    {43, "NT_TEX_TRIANGLEWAVE"},
    {44, "NT_TEX_SINEWAVE"},
    {45, "NT_TEX_CHECKS"},
    {46, "NT_TEX_INVERT"},
    {47, "NT_TEX_MARBLE"},
    {48, "NT_TEX_RGFRACTAL"},
    {49, "NT_TEX_GRADIENT"},
    {50, "NT_TEX_FALLOFF"},
    {51, "NT_TEX_COLORCORRECTION"},
    {53, "NT_EMIS_BLACKBODY"},
    {54, "NT_EMIS_TEXTURE"},
    {55, "NT_LOCAL_APP_PREFS"},
    {56, "NT_RENDERTARGET"},
    {57, "NT_ENUM"},
    {58, "NT_MED_ABSORPTION"},
    {59, "NT_MED_SCATTERING"},
    {60, "NT_PHASE_SCHLICK"},
    {61, "NT_POSTPROCESSING"},
    {62, "NT_CAM_PANORAMIC"},
    {63, "NT_TEX_DIRT"},
    {64, "NT_OBJECTLAYER_MAP"},
    {65, "NT_OBJECTLAYER"},
    {66, "NT_TRANSFORM_2D"},
    {67, "NT_TRANSFORM_VALUE"},
    {68, "NT_ANNOTATION"},
    {69, "NT_KERN_MATPREVIEW"},
    {70, "NT_PROJECT_SETTINGS"},
    {71, "NT_REMOTE_APP_PREFS"},
    {72, "NT_SPLIT_PANE"},
    {73, "NT_WORK_PANE"},
    {74, "NT_PROJ_CYLINDRICAL"},
    {75, "NT_PROJ_LINEAR"},
    {76, "NT_PROJ_PERSPECTIVE"},
    {77, "NT_PROJ_SPHERICAL"},
    {78, "NT_PROJ_UVW"},
    {79, "NT_PROJ_BOX"},
    {80, "NT_DISPLACEMENT"},
    {81, "NT_TEX_RANDOMCOLOR"},
    {82, "NT_IMPORT_ALEMBIC_PREFS"},
    {83, "NT_IMPORT_OBJ_PREFS"},
    {84, "NT_STRING"},
    {85, "NT_SCRIPT_INPUT"},
    {86, "NT_RENDER_PASSES"},
    {87, "NT_TEX_NOISE"},
    {88, "NT_FILE"},
    {89, "NT_TEX_SIDE"},
    {90, "NT_RENDER_LAYER"},
    {92, "NT_NIM_VERSION"},
    {20000, "NT_IN_OFFSET"},
    {20001, "NT_IN_BOOL"},
    {20002, "NT_IN_FLOAT"},
    {20003, "NT_IN_INT"},
    {20004, "NT_IN_TRANSFORM"},
    {20005, "NT_IN_TEXTURE"},
    {20006, "NT_IN_EMISSION"},
    {20007, "NT_IN_MATERIAL"},
    {20008, "NT_IN_CAMERA"},
    {20009, "NT_IN_ENVIRONMENT"},
    {20010, "NT_IN_IMAGER"},
    {20011, "NT_IN_KERNEL"},
    {20012, "NT_IN_GEOMETRY"},
    {20013, "NT_IN_MEDIUM"},
    {20014, "NT_IN_PHASEFUNCTION"},
    {20016, "NT_IN_ENUM"},
    {20017, "NT_IN_OBJECTLAYER"},
    {20018, "NT_IN_POSTPROCESSING"},
    {20019, "NT_IN_RENDERTARGET"},
    {20021, "NT_IN_PROJECTION"},
    {20022, "NT_IN_DISPLACEMENT"},
    {20023, "NT_IN_STRING"},
    {20024, "NT_IN_RENDER_PASSES"},
    {20025, "NT_IN_RENDER_LAYER"},
    {30000, "NT_OUT_OFFSET"},
    {30001, "NT_OUT_BOOL"},
    {30002, "NT_OUT_FLOAT"},
    {30003, "NT_OUT_INT"},
    {30004, "NT_OUT_TRANSFORM"},
    {30005, "NT_OUT_TEXTURE"},
    {30006, "NT_OUT_EMISSION"},
    {30007, "NT_OUT_MATERIAL"},
    {30008, "NT_OUT_CAMERA"},
    {30009, "NT_OUT_ENVIRONMENT"},
    {30010, "NT_OUT_IMAGER"},
    {30011, "NT_OUT_KERNEL"},
    {30012, "NT_OUT_GEOMETRY"},
    {30013, "NT_OUT_MEDIUM"},
    {30014, "NT_OUT_PHASEFUNCTION"},
    {30016, "NT_OUT_ENUM"},
    {30017, "NT_OUT_OBJECTLAYER"},
    {30018, "NT_OUT_POSTPROCESSING"},
    {30019, "NT_OUT_RENDERTARGET"},
    {30021, "NT_OUT_PROJECTION"},
    {30022, "NT_OUT_DISPLACEMENT"},
    {30023, "NT_OUT_STRING"},
    {30024, "NT_OUT_RENDER_PASSES"},
    {30025, "NT_OUT_RENDER_LAYER"},
};

// The ids run from 0 to 191 without a gap, and 192 is expected to be unknown. The readable names
// mix styles, "camera_pan_invert" next to "aspectRatio", and must stay exactly as spelled because
// lookups compare bytes. Changing one in the registry alone makes its row fail here, which shows
// that the text by which scene files and clients address the attribute has changed.
const IdNameCase attributeIdCases[] = {
    {0, "A_UNKNOWN", "unknown"},
    {1, "A_ABCIMP_DETECT_INSTANCES", "detectInstances"},
    {2, "A_ABCIMP_EXTRA_CAMERA_INPUTS", "extraCameraInputs"},
    {3, "A_ABCIMP_IMPORT_CAMERAS", "importCameras"},
    {4, "A_ABCIMP_IMPORT_GEOMETRY", "importGeometry"},
    {5, "A_ABCIMP_LOAD_OBJECTS", "loadObjects"},
    {6, "A_ABCIMP_MERGE_MATERIALS", "mergeMaterials"},
    {7, "A_ABCIMP_MERGE_OBJECTS", "mergeObjects"},
    {8, "A_ABCIMP_SUBDIV_ALL_MESHES", "subdivideAllMeshes"},
    {9, "A_ACTIVE_RENDER_DEVICES_LIST", "cuda_active_devices"},
    {10, "A_ALLOW_STATISTICS_COLLECTION", "allowStatisticsCollection"},
    {11, "A_ASPECT_RATIO", "aspectRatio"},
    {12, "A_BACKGROUND_IMAGE_PATH", "backgroundImagePath"},
    {13, "A_BUFFER", "buffer"},
    {14, "A_CAM_MOD_KEY_MULTIPLIER", "camera_multiplier"},
    {15, "A_CAM_MULTIPLIER_MOD_KEY", "camera_multiplier_modifierkey"},
    {16, "A_CAM_PAN_INVERT_FLAG", "camera_pan_invert"},
    {17, "A_CAM_PAN_MOD_KEY", "camera_pan_modifierkey"},
    {18, "A_CAM_PAN_MOUSE_BUTTON", "camera_pan_mousebutton"},
    {19, "A_CAM_ROT_INVERT_FLAG", "camera_rotate_invert"},
    {20, "A_CAM_ROT_MOD_KEY", "camera_rotate_modifierkey"},
    {21, "A_CAM_ROT_MOUSE_BUTTON", "camera_rotate_mousebutton"},
    {22, "A_CAM_ZOOM_INVERT_FLAG", "camera_zoom_invert"},
    {23, "A_CAM_ZOOM_MOD_KEY", "camera_zoom_modifierkey"},
    {24, "A_CAM_ZOOM_MOUSE_BUTTON", "camera_zoom_mousebutton"},
    {25, "A_CAN_WRAP_X", "canWrapX"},
    {26, "A_CAN_WRAP_Y", "canWrapY"},
    {27, "A_CLAY_MODE", "clayMode"},
    {28, "A_COLOR", "color"},
    {29, "A_COLOR_PICKER_BOX_DISPLAY", "colorPickerBoxDisplay"},
    {30, "A_COLOR_PICKER_SPACE", "color_picker_space"},
    {31, "A_CONSTANT_TOPOLOGY", "constantTopology"},
    {32, "A_EXECUTE", "execute"},
    {33, "A_FETCH_ONLINE", "fetchOnline"},
    {34, "A_FILENAME", "filename"},
    {35, "A_FIT_RESOLUTION", "fitResolution"},
    {36, "A_FRAMES_PER_SECOND", "framesPerSecond"},
    {37, "A_GEOIMP_DEFAULT_HAIR_THICKNESS", "defaultHairThickness"},
    {38, "A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY", "overrideDuringMeshImport"},
    {39, "A_GEOIMP_INVERT_FACE_NORMALS", "invertFaceNormals"},
    {40, "A_GEOIMP_LOAD_VERTEX_NORMALS", "useSuppliedVertexNormals"},
    {41, "A_GEOIMP_MAX_SMOOTH_ANGLE", "maxSmoothAngle"},
    {42, "A_GEOIMP_OBJECT_LAYER_IMPORT", "objectLayerImport"},
    {43, "A_GEOIMP_SCALE_UNIT", "scaleUnitType"},
    {44, "A_HAIR_MATERIAL_INDICES", "hairMaterialIndices"},
    {45, "A_HAIR_OBJECT_INDICES", "hairObjectIndices"},
    {46, "A_HAIR_THICKNESS", "hairThickness"},
    {47, "A_HAIR_UVS", "hairUVs"},
    {48, "A_HAIR_VERTEX_SPEED", "hairVertexSpeed"},
    {49, "A_HAIR_VERTICES", "hairVertices"},
    {50, "A_IMAGE_PAN_INVERT_FLAG", "image_pan_invert"},
    {51, "A_IMAGE_PAN_MOD_KEY", "image_pan_modifierkey"},
    {52, "A_IMAGE_PAN_MOUSE_BUTTON", "image_pan_mousebutton"},
    {53, "A_IMAGE_ZOOM_INVERT_FLAG", "image_zoom_invert"},
    {54, "A_IMAGE_ZOOM_MOD_KEY", "image_zoom_modifierkey"},
    {55, "A_IMAGE_ZOOM_MOUSE_BUTTON", "image_zoom_mousebutton"},
    {56, "A_INHERIT", "inherit"},
    {57, "A_LAST_GEOMETRY_DIRECTORY", "default_mesh_path"},
    {58, "A_LAST_IMAGE_DIRECTORY", "default_texture_path"},
    {59, "A_LAST_PROJECT_DIRECTORY", "default_project_path"},
    {60, "A_LAST_RENDER_DIRECTORY", "default_render_path"},
    {61, "A_LOAD_INITIAL_STATE", "loadInitialState"},
    {62, "A_LOCALDB_DIR", "localDbDirectory"},
    {63, "A_MATERIAL_NAMES", "materialNames"},
    {64, "A_MAT_PREVIEW_DPI", "preview_resolution"},
    {65, "A_MAT_PREVIEW_IMG_SIZE", "preview_size"},
    {66, "A_MAT_PREVIEW_SAMPLES_PER_PIXEL", "preview_max_samples"},
    {67, "A_MAT_PREVIEW_SHAPE", "preview_material_mode"},
    {68, "A_MAXIMIZED", "maximized"},
    {69, "A_MAX_CONCURRENT_NIM_UPLOADS", "max_concurrent_nim_uploads"},
    {70, "A_MESH_ID", "meshId"},
    {71, "A_NET_DAEMON_PORT", "netDaemonPort"},
    {72, "A_NET_DAEMON_SELECTION", "netDaemonSelection"},
    {73, "A_NET_MASTER_PORT", "netMasterPort"},
    {74, "A_NET_RENDER_ENABLED", "netRenderEnabled"},
    {75, "A_NET_SUBNET", "netSubnet"},
    {76, "A_NET_SUBNET_RANGES", "netSubnetRanges"},
    {77, "A_NODE_GRAPH_EDITOR_SCROLL_ACTION", "graph_scroll_action"},
    {78, "A_NODE_GRAPH_EDITOR_TOOLBAR", "nodeGraphToolbar"},
    {79, "A_NODE_STACK_TOOLBAR", "nodeStackToolbar"},
    {80, "A_NORMALS", "normals"},
    {81, "A_NUM_CONTROLPOINTS", "controlpoints"},
    {82, "A_OBJECT_NAMES", "objectNames"},
    {83, "A_OBJIMP_COLOR_SPACE", "rgbColorSpaceId"},
    {84, "A_OBJIMP_DIFFUSE", "diffuse"},
    {85, "A_OBJIMP_GLOSSY", "glossy"},
    {86, "A_OBJIMP_GLOSSY_SPECULAR_SCALE", "glossySpecularScale"},
    {87, "A_OBJIMP_IMPORT_IMAGE_TEXTURES", "importImageTextures"},
    {88, "A_OBJIMP_IMPORT_MATERIALS", "importMtlMaterials"},
    {89, "A_OBJIMP_INVERT_OPACITY_TEX", "textureOpacityInvert"},
    {90, "A_OBJIMP_INVERT_OPACITY_VALUE", "textureOpacityValueInvert"},
    {91, "A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES", "useSuppliedSmoothGroupsAsBoundaries"},
    {92, "A_OBJIMP_SPECULAR", "specular"},
    {93, "A_OBJIMP_TEX_AUTO_ALPHA_IMAGE", "textureAutoAlphaImage"},
    {94, "A_OBJIMP_TEX_BUMP_AS_FLOAT", "textureBumpAsFloatImage"},
    {95, "A_OBJIMP_TEX_BUMP", "textureBump"},
    {96, "A_OBJIMP_TEX_BUMP_USE_SCALE", "textureBumpUseScale"},
    {97, "A_OBJIMP_TEX_DIFFUSE_AS_FLOAT", "textureDiffuseAsFloatImage"},
    {98, "A_OBJIMP_TEX_DIFFUSE", "textureDiffuse"},
    {99, "A_OBJIMP_TEX_OPACITY_AS_FLOAT", "textureOpacityAsFloatImage"},
    {100, "A_OBJIMP_TEX_OPACITY", "textureOpacity"},
    {101, "A_OBJIMP_TEX_ROUGHNESS_AS_FLOAT", "textureRoughnessAsFloatImage"},
    {102, "A_OBJIMP_TEX_ROUGHNESS", "textureRoughness"},
    {103, "A_OBJIMP_TEX_SPECULAR_AS_FLOAT", "textureSpecularAsFloatImage"},
    {104, "A_OBJIMP_TEX_SPECULAR", "textureSpecular"},
    {105, "A_NIM_GUID", "nimGuid"},
    {106, "A_NIM_PARENT_GUID", "nimParentGuid"},
    {107, "A_NIM_ROOT_GUID", "nimRootGuid"},
    {108, "A_OUTLINER_TOOLBAR", "outlinerToolbar"},
    {109, "A_OUT_OF_CORE_ENABLED", "outOfCoreEnabled"},
    {110, "A_OUT_OF_CORE_GPU_HEADROOM", "outOfCoreGpuHeadroom"},
    {111, "A_OUT_OF_CORE_RAM_LIMIT", "outOfCoreRamLimit"},
    {112, "A_PACKAGE", "package"},
    {113, "A_PIN_COUNT", "pin_count"},
    {114, "A_POLY_MATERIAL_INDICES", "polyMaterialIndices"},
    {115, "A_POLY_NORMAL_INDICES", "polyNormalIndices"},
    {116, "A_POLY_OBJECT_INDICES", "polyObjectIndices"},
    {117, "A_POLY_UVW_INDICES_2", "polyUvwIndices2"},
    {118, "A_POLY_UVW_INDICES_3", "polyUvwIndices3"},
    {119, "A_POLY_UVW_INDICES", "polyUvwIndices"},
    {120, "A_POLY_VERTEX_INDICES", "polyVertexIndices"},
    {121, "A_POLY_VERTEX_SPEED", "polyVertexSpeed"},
    {122, "A_PRESET", "preset"},
    {123, "A_RECENT_PROJECT_FILES", "recentProjectFiles"},
    {124, "A_RELOAD", "reload"},
    {125, "A_RENDER_MATERIAL_NODES", "renderMaterialNodes"},
    {126, "A_RENDER_MESH_NODES", "renderMeshNodes"},
    {127, "A_RENDER_PASSES_COUNT", "renderPassesCount"},
    {128, "A_RENDER_PASSES_INFO_COUNT", "renderPassesInfoCount"},
    {129, "A_RENDER_PASSES_MASK", "renderPassesMask"},
    {130, "A_RENDER_PRIORITY_LIST", "devices_using_priority"},
    {131, "A_RENDER_PRIORITY", "renderPriority"},
    {132, "A_RENDER_RENDERTARGET_NODES", "renderRendertargetNodes"},
    {133, "A_RENDER_TEXTURE_NODES", "renderTextureNodes"},
    {134, "A_RENDER_TOOLBAR", "renderToolbar"},
    {135, "A_RENDER_VIEWPORT_MODE", "viewport_mode"},
    {136, "A_ROTATION_ORDER", "rotationOrder"},
    {137, "A_ROTATION", "rotation"},
    {138, "A_SAVE_INITIAL_STATE", "saveInitialState"},
    {139, "A_SCALE", "scale"},
    {140, "A_SCRIPT_DEVELOPER_MODE", "scriptDeveloperMode"},
    {141, "A_SCRIPT_DIRECTORY", "default_script_path"},
    {142, "A_SCRIPT", "script"},
    {143, "A_SCRIPT_STORAGE", "scriptStorage"},
    {144, "A_SHUTTER_ALIGNMENT", "shutterAlignment"},
    {145, "A_SHUTTER_TIME_DISPLAY", "shutterTimeDisplay"},
    {146, "A_SHUTTER_TIME", "shutterTime"},
    {147, "A_SIZE", "size"},
    {148, "A_SMOOTH_GROUPS", "smoothGroups"},
    {149, "A_SOURCE_INFO", "sourceInfo"},
    {150, "A_SPACE_MOUSE_INVERT", "space_mouse_invert"},
    {151, "A_SPACE_MOUSE_SENSITIVITY", "space_mouse_sensitivity"},
    {152, "A_SPLIT_VALUE", "splitValue"},
    {153, "A_SUBD_BOUND_INTERP", "subdBoundInterp"},
    {154, "A_SUBD_CORNER_INDICES", "subdCornerIndices"},
    {155, "A_SUBD_CORNER_SHARPNESS", "subdCornerSharpness"},
    {156, "A_SUBD_CREASE_INDICES", "subdCreaseIndices"},
    {157, "A_SUBD_CREASE_LENGTH", "subdCreaseLength"},
    {158, "A_SUBD_CREASE_SHARPNESS", "subdCreaseSharpness"},
    {159, "A_SUBD_FVR_BOUND_INTERP", "subdFaceVaryingBoundInterp"},
    {160, "A_SUBD_FVR_PROPAGATE_CORNERS", "subdFaceVaryingPropagateCorners"},
    {161, "A_SUBD_LEVEL", "subdLevel"},
    {162, "A_SUBD_SCHEME", "subdScheme"},
    {163, "A_SUBD_SHARPNESS", "subdSharpness"},
    {164, "A_SUBSAMPLING", "subsampling"},
    {165, "A_TEX_PREVIEW_SHAPE", "preview_texture_mode"},
    {166, "A_TEXT", "text"},
    {167, "A_TIME_DISPLAY", "timeDisplay"},
    {168, "A_TIME", "time"},
    {169, "A_TOOLBAR_PLACEMENT", "toolbarPlacement"},
    {170, "A_TRANSFORMS", "transforms"},
    {171, "A_TRANSFORM", "transform"},
    {172, "A_TRANSLATION", "translation"},
    {173, "A_TYPE", "type"},
    {174, "A_UNDO_STEPS_COUNT", "undoStepsCount"},
    {175, "A_USE_BACKGROUND_IMAGE", "useBackgroundImage"},
    {176, "A_USE_NATIVE_FILE_DIALOG", "useNativeFileDialog"},
    {177, "A_USER_COPYRIGHT", "copyright"},
    {178, "A_USER_CREDITS", "credits"},
    {179, "A_USE_RELATIVE_PATHS", "use_relative_paths"},
    {180, "A_USER_FULL_NAME", "fullName"},
    {181, "A_USER_NICKNAME", "nickName"},
    {182, "A_UVWS_2", "uvws2"},
    {183, "A_UVWS_3", "uvws3"},
    {184, "A_UVWS", "uvws"},
    {185, "A_VALUE", "value"},
    {186, "A_VERSION", "version"},
    {187, "A_VERTICAL_SPLIT", "verticalSplit"},
    {188, "A_VERTICES_PER_HAIR", "verticesPerHair"},
    {189, "A_VERTICES_PER_POLY", "verticesPerPoly"},
    {190, "A_VERTICES", "vertices"},
    {191, "A_WINDING_ORDER", "windingOrder"},
};

// The ids run from 0 to 257 without a gap. Some readable names hold characters that are easily
// lost: id 47 is "falloff index" with a space inside, id 85 is "ISO" in capitals, and id 40 is
// "efficiency " with a space at its end. Trimming that last one would break its row here and also
// the test that expects "efficiency" without the space to be unknown.
const IdNameCase pinIdCases[] = {
    {0, "P_UNKNOWN", "unknown"},
    {1, "P_ABSORPTION", "absorption"},
    {2, "P_ALPHA_CHANNEL", "alphachannel"},
    {3, "P_ALPHA_SHADOWS", "alphashadows"},
    {4, "P_ALPHA_STORES_DEPTH", "alphaStoresDepth"},
    {5, "P_ALPHA_STORES_DEPTH_MAX", "alphaStoresDepthMax"},
    {6, "P_AMOUNT", "amount"},
    {7, "P_AO_DISTANCE", "aodist"},
    {8, "P_APERTURE", "aperture"},
    {9, "P_APERTURE_ASPECT_RATIO", "apertureAspectRatio"},
    {10, "P_APERTURE_EDGE", "aperture_edge"},
    {11, "P_APPLY_TONEMAPPING", "applyTonemapping"},
    {12, "P_AUTOFOCUS", "autofocus"},
    {13, "P_BLACK_LEVEL", "black_level"},
    {14, "P_BLOOM_POWER", "bloom_power"},
    {15, "P_BORDER_MODE", "borderMode"},
    {16, "P_BRIGHTNESS", "brightness"},
    {17, "P_BRIGHTNESS_SCALE", "brightness_scale"},
    {18, "P_BUMP", "bump"},
    {19, "P_CAMERA", "camera"},
    {20, "P_CAMERA_MODE", "cameramode"},
    {21, "P_CAMERA_VISIBILITY", "camera_visibility"},
    {22, "P_CAUSTIC_BLUR", "caustic_blur"},
    {23, "P_CIRCULAR", "circular"},
    {24, "P_COHERENT_MODE", "coherentMode"},
    {25, "P_COHERENT_RATIO", "coherentRatio"},
    {26, "P_CONTRAST", "contrast"},
    {27, "P_DAY", "day"},
    {28, "P_DETAILS", "details"},
    {29, "P_DIFFUSE_DEPTH", "diffusedepth"},
    {30, "P_DIFFUSE", "diffuse"},
    {31, "P_DIMENSIONS", "dimensions"},
    {32, "P_DIRECT_LIGHT_IMPORTANCE", "direct_light_importance"},
    {33, "P_DISPERSION_COEFFICIENT_B", "dispersion_coefficient_B"},
    {34, "P_DISPLACEMENT", "displacement"},
    {35, "P_DISTORTION", "distortion"},
    {36, "P_DISTRUBUTED_TRACING", "distributedTracing"},
    {37, "P_DISTRIBUTION", "distribution"},
    {38, "P_DITHERING", "dithering"},
    {39, "P_EDGES_ROUNDING", "edgesRounding"},
    {40, "P_EFFICIENCY", "efficiency "},
    {41, "P_EMISSION", "emission"},
    {42, "P_ENABLED", "enabled"},
    {43, "P_ENVIRONMENT", "environment"},
    {44, "P_EXPLORATION_STRENGTH", "exploration_strength"},
    {45, "P_EXPOSURE", "exposure"},
    {46, "P_FAKE_SHADOWS", "fake_shadows"},
    {47, "P_FALLOFF", "falloff index"},
    {48, "P_FILM_INDEX", "filmindex"},
    {49, "P_FILM_WIDTH", "filmwidth"},
    {50, "P_FILTERSIZE", "filtersize"},
    {51, "P_FOCAL_DEPTH", "focalDepth"},
    {52, "P_FOCAL_LENGTH", "focalLength"},
    {53, "P_FOV", "fov"},
    {54, "P_FOVX", "fovx"},
    {55, "P_FOVY", "fovy"},
    {56, "P_FSTOP", "fstop"},
    {57, "P_GAMMA", "gamma"},
    {58, "P_GENERAL_VISIBILITY", "general_visibility"},
    {59, "P_GEOMETRY", "geometry"},
    {60, "P_GI_CLAMP", "giClamp"},
    {61, "P_GI_MODE", "GI_mode"},
    {62, "P_GLARE_ANGLE", "glare_angle"},
    {63, "P_GLARE_BLUR", "glare_blur"},
    {64, "P_GLARE_POWER", "glare_power"},
    {65, "P_GLARE_RAY_AMOUNT", "glare_ray_amount"},
    {66, "P_GLOSSY_DEPTH", "glossydepth"},
    {67, "P_GMT_OFFSET", "gmtoffset"},
    {68, "P_GRAZING", "grazing"},
    {69, "P_GRID_DIMENSIONS", "gridDimensions"},
    {70, "P_GRID_DISTANCE", "gridDistance"},
    {71, "P_GRID_OFFSET", "gridOffset"},
    {72, "P_HIGHLIGHT_BACKFACES", "highlightBackfaces"},
    {73, "P_HIGHLIGHT_COMPRESSION", "highlightCompression"},
    {74, "P_HOTPIXEL_REMOVAL", "hotpixel_removal"},
    {75, "P_HOUR", "hour"},
    {76, "P_HUE", "hue"},
    {77, "P_ILLUMINATION", "illumination"},
    {78, "P_IMAGER", "imager"},
    {79, "P_IMPORTANCE_SAMPLING", "importance_sampling"},
    {80, "P_INDEX", "index"},
    {81, "P_INFOCHANNELS_TYPE", "type"},
    {82, "P_INPUT", "input"},
    {83, "P_INVERT", "invert"},
    {84, "P_INVERT_NORMAL", "invert_normal"},
    {85, "P_ISO", "ISO"},
    {86, "P_KEEP_ENVIRONMENT", "keep_environment"},
    {87, "P_KEEP_UPRIGHT", "keepUpright"},
    {88, "P_KERNEL_ALPHA", "kernelalpha"},
    {89, "P_KERNEL", "kernel"},
    {90, "P_LACUNARITY", "lacunarity"},
    {91, "P_LATITUDE", "latitude"},
    {92, "P_LAYER_ID", "layerId"},
    {93, "P_LEFT_FILTER", "leftFilter"},
    {94, "P_LEFT_WORK_PANE", "leftWorkPane"},
    {95, "P_LENS_SHIFT", "lensShift"},
    {96, "P_LEVEL_OF_DETAIL", "levelOfDetail"},
    {97, "P_LIGHT_PASS_ID", "lightPassId"},
    {98, "P_LOCK_RES", "lock_res"},
    {99, "P_LONGITUDE", "longitude"},
    {100, "P_MATERIAL1", "material1"},
    {101, "P_MATERIAL2", "material2"},
    {102, "P_MATTE", "matte"},
    {103, "P_MAX_DEPTH", "maxdepth"},
    {104, "P_MAX_DIFFUSEDEPTH", "maxDiffuseDepth"},
    {105, "P_MAX_GLOSSYDEPTH", "maxGlossyDepth"},
    {106, "P_MAX", "max"},
    {107, "P_MAX_REJECTS", "maxrejects"},
    {108, "P_MAX_SAMPLES", "maxsamples"},
    {109, "P_MAX_SPEED", "maxSpeed"},
    {110, "P_MEDIUM", "medium"},
    {111, "P_MESH", "mesh"},
    {112, "P_MIN_DISPLAY_SAMPLES", "min_display_samples"},
    {113, "P_MIN", "min"},
    {114, "P_MODEL", "model"},
    {115, "P_MONTH", "month"},
    {116, "P_NEAR_CLIP_DEPTH", "nearClipDepth"},
    {117, "P_NOISE_TYPE", "noiseType"},
    {118, "P_NORMALIZE", "normalize"},
    {119, "P_NORMAL", "normal"},
    {120, "P_NORTHOFFSET", "northoffset"},
    {121, "P_OCTAVES", "octaves"},
    {122, "P_OFFSET", "offset"},
    {123, "P_OMEGA", "omega"},
    {124, "P_ON_OFF", "on_off"},
    {125, "P_OPACITY", "opacity"},
    {126, "P_ORIENTATION", "orientation"},
    {127, "P_ORTHOGRAPHIC", "orthographic"},
    {128, "P_PARALLELISM", "parallelism"},
    {129, "P_PATH_TERM_POWER", "pathTermPower"},
    {130, "P_PERSPECTIVE_CORRECTION", "perspectiveCorrection"},
    {131, "P_PHASE", "phase"},
    {132, "P_PIXEL_ASPECT_RATIO", "pixelAspectRatio"},
    {133, "P_POSITION", "pos"},
    {134, "P_POSITION_SHIFT", "positionShift"},
    {135, "P_POSITION_TYPE", "positionType"},
    {136, "P_POST_PROCESSING", "postproc"},
    {137, "P_POST_PROC_ENVIRONMENT", "postProcEnvironment"},
    {138, "P_POWER", "power"},
    {139, "P_PREMULTIPLIED_ALPHA", "premultiplied_alpha"},
    {140, "P_PREVIEW_OBJECT_TYPE", "object_type"},
    {141, "P_PROJECTION", "projection"},
    {142, "P_RADIUS", "radius"},
    {143, "P_RANDOM_SEED", "randomSeed"},
    {144, "P_RAY_EPSILON", "rayepsilon"},
    {145, "P_REFLECTION", "reflection"},
    {146, "P_REFRACTION_ALPHA", "refractionAlpha"},
    {147, "P_RENDER_LAYER", "renderLayer"},
    {148, "P_RENDER_PASS_AMBIENT_LIGHT", "renderPassAmbientLight"},
    {149, "P_RENDER_PASS_AMBIENT_OCCLUSION", "renderPassAmbientOcclusion"},
    {150, "P_RENDER_PASS_AO_MAX_SAMPLES", "renderPassAOMaxSamples"},
    {151, "P_RENDER_PASS_DEPTH", "renderPassDepth"},
    {152, "P_RENDER_PASS_DIFFUSE_DIRECT", "renderPassDiffuseDirect"},
    {153, "P_RENDER_PASS_DIFFUSE_FILTER", "renderPassDiffuseFilter"},
    {154, "P_RENDER_PASS_DIFFUSE_INDIRECT", "renderPassDiffuseIndirect"},
    {155, "P_RENDER_PASS_EMIT", "renderPassEmit"},
    {156, "P_RENDER_PASS_ENVIRONMENT_MAX_SAMPLES", "renderPassEnvironmentMaxSamples"},
    {157, "P_RENDER_PASS_ENVIRONMENT", "renderPassEnvironment"},
    {158, "P_RENDER_PASSES", "renderPasses"},
    {159, "P_RENDER_PASS_GEOMETRIC_NORMAL", "renderPassGeometricNormal"},
    {160, "P_RENDER_PASS_INFO_AFTER_BEAUTY", "renderPassInfoAfterBeauty"},
    {161, "P_RENDER_PASS_INFO_MAX_SAMPLES", "renderPassInfoMaxSamples"},
    {162, "P_RENDER_PASS_INFO_START_SAMPLES", "renderPassInfoStartSamples"},
    {163, "P_RENDER_PASS_LAYER_BLACK_SHADOWS", "renderPassLayerBlackShadows"},
    {164, "P_RENDER_PASS_LAYER_COLOR_SHADOWS", "renderPassLayerColorShadows"},
    {165, "P_RENDER_PASS_LAYER_REFLECTIONS", "renderPassLayerReflections"},
    {166, "P_RENDER_PASS_LAYER_SHADOWS", "renderPassLayerShadows"},
    {167, "P_RENDER_PASS_LIGHT_1", "renderPassLight1"},
    {168, "P_RENDER_PASS_LIGHT_2", "renderPassLight2"},
    {169, "P_RENDER_PASS_LIGHT_3", "renderPassLight3"},
    {170, "P_RENDER_PASS_LIGHT_4", "renderPassLight4"},
    {171, "P_RENDER_PASS_LIGHT_5", "renderPassLight5"},
    {172, "P_RENDER_PASS_LIGHT_6", "renderPassLight6"},
    {173, "P_RENDER_PASS_LIGHT_7", "renderPassLight7"},
    {174, "P_RENDER_PASS_LIGHT_8", "renderPassLight8"},
    {175, "P_RENDER_PASS_LIGHT_PASS_ID", "renderPassLightPassId"},
    {176, "P_RENDER_PASS_MATERIAL_ID", "renderPassMaterialId"},
    {177, "P_RENDER_PASS_MOTION_VECTOR", "renderPassMotionVector"},
    {178, "P_RENDER_PASS_OBJECT_ID", "renderPassObjectId"},
    {179, "P_RENDER_PASS_POSITION", "renderPassPosition"},
    {180, "P_RENDER_PASS_POST_PROCESSING", "renderPassPostProcessing"},
    {181, "P_RENDER_PASS_REFLECTION_DIRECT", "renderPassReflectionDirect"},
    {182, "P_RENDER_PASS_REFLECTION_FILTER", "renderPassReflectionFilter"},
    {183, "P_RENDER_PASS_REFLECTION_INDIRECT", "renderPassReflectionIndirect"},
    {184, "P_RENDER_PASS_REFRACTION_FILTER", "renderPassRefractionFilter"},
    {185, "P_RENDER_PASS_REFRACTION", "renderPassRefraction"},
    {186, "P_RENDER_PASS_RENDER_LAYER_ID", "renderPassRenderLayerId"},
    {187, "P_RENDER_PASS_RENDER_LAYER_MASK", "renderPassRenderLayerMask"},
    {188, "P_RENDER_PASS_SHADING_NORMAL", "renderPassShadingNormal"},
    {189, "P_RENDER_PASS_SSS", "renderPassSSS"},
    {190, "P_RENDER_PASS_SUNLIGHT", "renderPassSunLight"},
    {191, "P_RENDER_PASS_TANGENT_U", "renderPassTangentU"},
    {192, "P_RENDER_PASS_TRANSMISSION_FILTER", "renderPassTransmissionFilter"},
    {193, "P_RENDER_PASS_TRANSMISSION", "renderPassTransmission"},
    {194, "P_RENDER_PASS_UV_COORD", "renderPassUvCoord"},
    {195, "P_RENDER_PASS_VERTEX_NORMAL", "renderPassVertexNormal"},
    {196, "P_RENDER_PASS_WIREFRAME", "renderPassWireframe"},
    {197, "P_RENDER_PASS_Z_DEPTH", "renderPassZDepth"},
    {198, "P_RESOLUTION", "resolution"},
    {199, "P_RESPONSE", "response"},
    {200, "P_RIGHT_FILTER", "rightFilter"},
    {201, "P_RIGHT_WORK_PANE", "rightWorkPane"},
    {202, "P_ROTATION_ORDER", "rotationOrder"},
    {203, "P_ROTATION", "rotation"},
    {204, "P_ROUGHNESS", "roughness"},
    {205, "P_RR_PROB", "rrprob"},
    {206, "P_SAMPLING_RATE", "sampling_rate"},
    {207, "P_SATURATE_TO_WHITE", "saturate_to_white"},
    {208, "P_SATURATION", "saturation"},
    {209, "P_SCALE", "scale"},
    {210, "P_SCATTERING_DIRECTION", "scattering_direction"},
    {211, "P_SCATTERING", "scattering"},
    {212, "P_SENSOR_WIDTH", "sensorWidth"},
    {213, "P_SHADOW_VISIBILITY", "shadow_visibility"},
    {214, "P_SHIFT", "shift"},
    {215, "P_SHOW_RULERS", "show_rulers"},
    {216, "P_SIZE", "size"},
    {217, "P_SKY_COLOR", "sky_color"},
    {218, "P_SMOOTH", "smooth"},
    {219, "P_SPECTRAL_INTENSITY", "spectral_intensity"},
    {220, "P_SPECTRAL_SHIFT", "spectral_shift"},
    {221, "P_SPECULAR_DEPTH", "speculardepth"},
    {222, "P_SPECULAR", "specular"},
    {223, "P_STATIC_NOISE", "staticNoise"},
    {224, "P_STEREO_DIST", "stereodist"},
    {225, "P_STEREO_DIST_FALLOFF", "stereoDistFalloff"},
    {226, "P_STEREO_CUTOFF_LATITUDE", "stereoCutoffLatitude"},
    {227, "P_STEREO_MODE", "stereoMode"},
    {228, "P_STEREO_OUTPUT", "stereoOutput"},
    {229, "P_STEREO", "stereo"},
    {230, "P_STRENGTH", "strength"},
    {231, "P_SUN_DIR", "sundir"},
    {232, "P_SUNSET_COLOR", "sunset_color"},
    {233, "P_SUN_SIZE", "sun_size"},
    {234, "P_SURFACE_BRIGHTNESS", "surfaceBrightness"},
    {235, "P_TARGET", "target"},
    {236, "P_TEMPERATURE", "temperature"},
    {237, "P_TEX_OR_EFF", "efficiency or texture"},
    {238, "P_TEXTURE1", "texture1"},
    {239, "P_TEXTURE2", "texture2"},
    {240, "P_TEXTURE", "texture"},
    {241, "P_TIME", "time"},
    {242, "P_TOLERANCE", "tolerance"},
    {243, "P_TRANSFORM", "transform"},
    {244, "P_TRANSLATION", "translation"},
    {245, "P_TRANSMISSION", "transmission"},
    {246, "P_TURBIDITY", "turbidity"},
    {247, "P_TURBULENCE", "turbulence"},
    {248, "P_UP", "up"},
    {249, "P_UV_SET", "uvSet"},
    {250, "P_UV_MAX", "UV_max"},
    {251, "P_VARIANCE", "variance"},
    {252, "P_VIGNETTING", "vignetting"},
    {253, "P_VISIBILITY_ONLY", "visibilityOnly"},
    {254, "P_WAVELENGTH", "wavelength"},
    {255, "P_WHITE_BALANCE", "white_balance"},
    {256, "P_WIDTH", "width"},
    {257, "P_Z_DEPTH_MAX", "Z_depth_max"},
};

// Kept at namespace scope because the log callback is a plain function that has no fixture object
// to write to. The tests of this fixture share it, so what one test leaves behind must be cleared
// before the next one counts lines.
std::vector<std::string> idNameTestLines;
// Stores a copy of the text, so the checks made later do not depend on the pointer once the
// callback has returned. The same function is handed to both addCallback and removeCallback.
void recordIdNameTestLine(const char* line) { idNameTestLines.emplace_back(line); }

// GoogleTest builds a new fixture object for each test and calls SetUp, the test body and TearDown
// in that order. The callback is therefore installed only while one of these tests runs.
class IdNameRegistryTest : public testing::Test
{
protected:
    // The vector is emptied before the callback is installed, so lines that an earlier test never
    // took cannot be mistaken for lines of this one.
    void SetUp() override
    {
        idNameTestLines.clear();
        // A fatal failure in SetUp makes GoogleTest skip the test body. Without the callback the
        // checks for an empty list would pass without having proved anything, and the checks for
        // one line would fail for the wrong reason.
        ASSERT_TRUE(Log::addCallback(recordIdNameTestLine));
    }
    void TearDown() override { Log::removeCallback(recordIdNameTestLine); }

    // The lines logged since the last call, so each step of a table checks only its own lines.
    static std::vector<std::string> takeLines() { return std::exchange(idNameTestLines, {}); }

    // Takes the recorded lines and requires exactly one that contains the expected text. Call it
    // directly after the step it judges: it empties the list, so the next step starts from
    // nothing. The context is added to the failure message, to tell which row of a table was
    // running.
    static void expectOneLine(const std::string& expected, const std::string& context)
    {
        // Held in a local because taking the lines empties the shared list; the size check, the
        // search and the failure message all have to look at the same lines.
        const auto lines = takeLines();
        // This has to be a fatal check, since front() on an empty vector is undefined. ASSERT_EQ
        // returns from this helper alone, so the calling test carries on with its next step.
        ASSERT_EQ(lines.size(), 1u) << context;
        // Searches within the line instead of comparing all of it, so text that the log puts
        // before or after the message does not matter.
        EXPECT_NE(lines.front().find(expected), std::string::npos) << lines.front() << " / " << context;
    }

    // Initialised while the fixture object is built, which is before SetUp installs the callback.
    // If this is the first use of the shared registry, lines logged while it fills itself are not
    // recorded, and the tests see only the lines of their own lookups.
    const IdNameRegistry& registry = IdNameRegistry::instance();
};

// Checks all four type tables in one direction, from value to name, since type names have no
// lookup by text. The values come from the literal tables above, so a number that moved in the
// enumeration or in the registry shows up as a wrong name.
TEST_F(IdNameRegistryTest, EveryTypeValueHasItsEnumeratorName)
{
    // The comparison is by text and not by pointer. EXPECT_STREQ also treats a null pointer as
    // different from any string, so a lookup that returned null would be reported as a failure and
    // not dereferenced.
    for (const auto& c : attributeTypeCases)
        EXPECT_STREQ(registry.attributeTypeName(AttributeType(c.value)), c.idName);
    for (const auto& c : pinTypeCases)
        EXPECT_STREQ(registry.pinTypeName(NodePinType(c.value)), c.idName);
    for (const auto& c : graphTypeCases)
        EXPECT_STREQ(registry.graphTypeName(NodeGraphType(c.value)), c.idName);
    for (const auto& c : nodeTypeCases)
        EXPECT_STREQ(registry.nodeTypeName(NodeType(c.value)), c.idName);
    // Comparing with an empty vector, instead of asking whether the list is empty, makes a failure
    // print the stray lines themselves. It covers all four loops at once, because nothing has
    // taken lines in between.
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

// Takes each row through four lookups: id to readable name, id to enumerator name, and readable
// name back to both the id and the enumerator name. Going back also proves that readable names are
// unique within a kind: if two ids shared one, the lookup could return only one of them and the
// other row would fail.
TEST_F(IdNameRegistryTest, EveryAttributeAndPinIdResolvesBothWays)
{
    for (const auto& c : attributeIdCases)
    {
        EXPECT_STREQ(registry.attributeName(AttributeId(c.value)), c.name);
        EXPECT_STREQ(registry.attributeIdName(AttributeId(c.value)), c.idName);
        // The id is compared with the plain number of the row. The readable name is added to the
        // message, because a failure would otherwise show just two integers.
        EXPECT_EQ(registry.attributeId(c.name), c.value) << c.name;
        // The argument type picks the overload. Given text, attributeIdName searches by readable
        // name; given an AttributeId, as two lines earlier, it searches by value. Both routes must
        // end at the same enumerator name.
        EXPECT_STREQ(registry.attributeIdName(c.name), c.idName);
    }
    // The same four lookups for pins. Texts such as "scale" and "transform" were looked up as
    // attributes in the loop before, and here they must give the pin ids.
    for (const auto& c : pinIdCases)
    {
        EXPECT_STREQ(registry.pinName(PinId(c.value)), c.name);
        EXPECT_STREQ(registry.pinIdName(PinId(c.value)), c.idName);
        EXPECT_EQ(registry.pinId(c.name), c.value) << c.name;
        EXPECT_STREQ(registry.pinIdName(c.name), c.idName);
    }
    // "unknown" is the readable name of the zero ids, so finding it is no error.
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

// Checks the rule that ties linker nodes to pin types: offset plus pin type gives the linker's
// value, and the pin type's name with its prefix exchanged gives the linker's name. A pin type
// added to the table above without its two linker node types fails here.
TEST_F(IdNameRegistryTest, LinkerTypesFollowTheirPinTypes)
{
    for (const auto& c : pinTypeCases)
    {
        // Two pin types have no linkers under this rule. PT_UNKNOWN is 0, so adding it gives the
        // bare offset, whose name is "NT_IN_OFFSET" and not "NT_IN_UNKNOWN". PT_WORK_PANE is 20,
        // and 20020 and 30020 are not node types.
        if (c.value == PT_UNKNOWN || c.value == PT_WORK_PANE)
            continue;
        // Drops the three characters of "PT_". For "PT_FLOAT" with value 2 this leaves "FLOAT", so
        // node type 20002 must be called "NT_IN_FLOAT" and 30002 "NT_OUT_FLOAT".
        const std::string suffix = std::string(c.idName).substr(3);
        // The right-hand side is a std::string, so EXPECT_EQ compares the characters and not two
        // pointers.
        EXPECT_EQ(registry.nodeTypeName(NodeType(NT_IN_OFFSET + c.value)), "NT_IN_" + suffix);
        EXPECT_EQ(registry.nodeTypeName(NodeType(NT_OUT_OFFSET + c.value)), "NT_OUT_" + suffix);
    }
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

// The values are picked at the edges: one past the end of a range (14, 26, 7, 93, 30026, 192,
// 258), inside a gap (15, 52, 91, 20020, 30015), below zero (-1, -5) and far beyond the end
// (1000). Numbers in a gap matter because a plain range check would let them through.
TEST_F(IdNameRegistryTest, UnknownValuesGiveEmptyTextAndOneErrorLine)
{
    const auto& r = registry;
    const struct
    {
        // The lookups differ in parameter type, so each row wraps its call in a function without
        // arguments. Nothing is looked up while the table is built; the call happens in the loop,
        // where its log line can be matched to the row.
        std::function<const char*()> lookup;
        const char* expectedLine;
    } cases[] = {
        {[&] { return r.attributeTypeName(AttributeType(14)); }, "Unknown attribute type 14"},
        {[&] { return r.attributeTypeName(AttributeType(-1)); }, "Unknown attribute type -1"},
        {[&] { return r.pinTypeName(NodePinType(15)); }, "Unknown node pin type 15"},
        {[&] { return r.pinTypeName(NodePinType(26)); }, "Unknown node pin type 26"},
        {[&] { return r.graphTypeName(NodeGraphType(7)); }, "Unknown node graph type 7"},
        {[&] { return r.nodeTypeName(NodeType(52)); }, "Unknown node type 52"},
        {[&] { return r.nodeTypeName(NodeType(91)); }, "Unknown node type 91"},
        {[&] { return r.nodeTypeName(NodeType(93)); }, "Unknown node type 93"},
        {[&] { return r.nodeTypeName(NodeType(NT_IN_OFFSET + PT_WORK_PANE)); }, "Unknown node type 20020"},
        {[&] { return r.nodeTypeName(NodeType(NT_OUT_OFFSET + 15)); }, "Unknown node type 30015"},
        {[&] { return r.nodeTypeName(NodeType(30026)); }, "Unknown node type 30026"},
        {[&] { return r.attributeName(AttributeId(192)); }, "Unknown attribute ID 192"},
        {[&] { return r.attributeIdName(AttributeId(-5)); }, "Unknown attribute ID -5"},
        {[&] { return r.pinName(PinId(258)); }, "Unknown pin ID 258"},
        {[&] { return r.pinIdName(PinId(1000)); }, "Unknown pin ID 1000"},
    };
    for (const auto& c : cases)
    {
        // The expected result is an empty string and not null, so callers can use the text without
        // checking the pointer. The lookup runs once here, which the count of lines that follows
        // depends on.
        EXPECT_STREQ(c.lookup(), "") << c.expectedLine;
        // The expected line also serves as the context, since it already names the kind and the
        // value of the row.
        expectOneLine(c.expectedLine, c.expectedLine);
    }
}

// Runs each unknown name through the four lookups by text. An unknown name gives id 0 or the empty
// text, and the error line quotes the name exactly as it was passed.
TEST_F(IdNameRegistryTest, UnknownReadableNamesGiveZeroAndOneErrorLine)
{
    // Readable names compare as exact bytes: no case folding, no trimming, and enumerator names
    // are not readable names. A null name is an unknown name, not a crash.
    const char* const unknownNames[] = {"Value", "A_VALUE", "value ", "", "efficiency", "P_ISO", "iso", nullptr};
    // Most rows are near misses of a real name. "Value" and "value " differ from attribute 185 by
    // case and by a space, "iso" differs from pin 85 "ISO" by case, and "efficiency" lacks the
    // final space of pin 40. None of the rows is a readable name of either kind, so the same list
    // serves attributes and pins.
    for (const char* name : unknownNames)
    {
        // Building a std::string from a null pointer is undefined, so null is replaced here before
        // any text is joined. "(null)" is also what the registry is expected to print for it,
        // giving "Unknown attribute name '(null)'".
        const std::string shown = name ? name : "(null)";
        const std::string attributeLine = "Unknown attribute name '" + shown + "'";
        const std::string pinLine = "Unknown pin name '" + shown + "'";

        // The result 0 is also the id of the name "unknown", so the return value alone cannot tell
        // a failed lookup from a successful one. The log line checked next makes the difference.
        EXPECT_EQ(registry.attributeId(name), A_UNKNOWN) << shown;
        expectOneLine(attributeLine, shown);
        // The search by text has to report the unknown name once. A second line, for example about
        // the id 0 that a failed search gives, would break the check for exactly one line.
        EXPECT_STREQ(registry.attributeIdName(name), "") << shown;
        expectOneLine(attributeLine, shown);
        EXPECT_EQ(registry.pinId(name), P_UNKNOWN) << shown;
        expectOneLine(pinLine, shown);
        EXPECT_STREQ(registry.pinIdName(name), "") << shown;
        expectOneLine(pinLine, shown);
    }
}

// Drives the four type registrations through the same steps: null name, empty name, first entry,
// second entry with the same value. The first entry wins, so a repeated value cannot change a name
// that is already registered.
TEST_F(IdNameRegistryTest, TypeRegistrationRefusesMissingNamesAndKeepsTheFirstName)
{
    using Access = IdNameRegistryTestAccess;
    const struct
    {
        // A plain function pointer is enough, since the functions of the access class are static
        // and capture nothing.
        void (*add)(IdNameRegistry&, const char*, int32_t);
        // Reads back the name of a value. The registry is a parameter because this table is built
        // before the registries it is used on, one of which is created in each turn of the loop.
        std::function<const char*(const IdNameRegistry&, int32_t)> name;
        // The messages are written out in full because their wording does not follow one pattern:
        // registration says "pin type" where a failed lookup says "node pin type", while graph
        // types are called "node graph type" in both.
        const char* invalidLine;
        const char* duplicateLine;
    } kinds[] = {
        {Access::addAttributeType,
         [](const IdNameRegistry& r, int32_t v) { return r.attributeTypeName(AttributeType(v)); },
         "Invalid name specified for attribute type 3",
         "Attribute type 2 is specified more than once ('FIRST' and 'SECOND')"},
        {Access::addPinType, [](const IdNameRegistry& r, int32_t v) { return r.pinTypeName(NodePinType(v)); },
         "Invalid name specified for pin type 3", "Pin type 2 is specified more than once ('FIRST' and 'SECOND')"},
        {Access::addGraphType, [](const IdNameRegistry& r, int32_t v) { return r.graphTypeName(NodeGraphType(v)); },
         "Invalid name specified for node graph type 3",
         "Node graph type 2 is specified more than once ('FIRST' and 'SECOND')"},
        {Access::addNodeType, [](const IdNameRegistry& r, int32_t v) { return r.nodeTypeName(NodeType(v)); },
         "Invalid name specified for node type 3", "Node type 2 is specified more than once ('FIRST' and 'SECOND')"},
    };
    for (const auto& kind : kinds)
    {
        // A new registry for each kind, so that 2 and 3 start out unregistered and the entries of
        // one turn do not reach the next.
        const auto registryOfTest = Access::makeEmpty();
        auto& r = *registryOfTest;
        kind.add(r, nullptr, 3);
        expectOneLine(kind.invalidLine, kind.invalidLine);
        // An empty name is refused in the same way as null. If it were stored, the value would
        // count as registered and yet give the same empty text as an unknown one.
        kind.add(r, "", 3);
        expectOneLine(kind.invalidLine, kind.invalidLine);
        EXPECT_STREQ(kind.name(r, 3), "");
        // The lookup just before fails by design and logs its own line about value 3. That line is
        // thrown away here, or the check for silence after the next registration would find it.
        takeLines();

        // A valid first entry must log nothing. This also shows that the two refusals before it
        // left the registry able to accept entries.
        kind.add(r, "FIRST", 2);
        EXPECT_EQ(takeLines(), std::vector<std::string>{});
        // The same value with another name. The error line has to quote the kept name first and
        // the refused one second, so that both places in the registration data can be found.
        kind.add(r, "SECOND", 2);
        expectOneLine(kind.duplicateLine, kind.duplicateLine);
        // Reading the value back proves that the second entry was dropped and did not replace the
        // first, which the log line alone would not show.
        EXPECT_STREQ(kind.name(r, 2), "FIRST");
    }
}

// An id entry is stored in two directions, by value and by readable name. An entry refused because
// of one of them must leave no trace in the other, or a value and a name would no longer lead to
// each other. After each refusal the test therefore looks at the direction that was not the cause.
TEST_F(IdNameRegistryTest, IdRegistrationRefusesBadEntriesWithoutTouchingEitherMap)
{
    using Access = IdNameRegistryTestAccess;
    using Add = void (*)(IdNameRegistry&, const char*, int32_t, const char*);
    // Each kind is driven through the same steps; only its words differ.
    const struct
    {
        Add add;
        // The two readers look from opposite sides: this one goes from value to enumerator name,
        // the next from readable name to number. Together they show whether a refused entry got
        // into either direction.
        std::function<const char*(const IdNameRegistry&, int32_t)> idName;
        std::function<int32_t(const IdNameRegistry&, const char*)> value;
        // The kind's word in lower case for the middle of a message, with a capitalised one after
        // it for the start. They are std::string so that they can be joined with literals using
        // plus.
        std::string what;
        std::string whatFirst;
    } kinds[] = {
        {Access::addAttributeId,
         [](const IdNameRegistry& r, int32_t v) { return r.attributeIdName(AttributeId(v)); },
         [](const IdNameRegistry& r, const char* n) { return int32_t(r.attributeId(n)); }, "attribute", "Attribute"},
        {Access::addPinId, [](const IdNameRegistry& r, int32_t v) { return r.pinIdName(PinId(v)); },
         [](const IdNameRegistry& r, const char* n) { return int32_t(r.pinId(n)); }, "pin", "Pin"},
    };
    for (const auto& kind : kinds)
    {
        // Starts from an empty registry, so ids 1, 2 and 4 and the names used below are free
        // whatever the real tables contain.
        const auto registryOfTest = Access::makeEmpty();
        auto& r = *registryOfTest;
        const std::string invalidIdName = "Invalid ID name specified for " + kind.what + " ID 4";
        const std::string invalidName = "Invalid " + kind.what + " name specified for " + kind.what + " ID 4";
        // The enumerator name is checked before the readable name.
        const struct
        {
            const char* idName;
            const char* name;
            // Refers to one of the two strings built just above, which live until the end of this
            // turn of the loop and so outlast the table. Each of them is shared by two rows.
            const std::string& line;
        } invalid[] = {{nullptr, "four", invalidIdName}, {"", nullptr, invalidIdName},
                       {"X_FOUR", nullptr, invalidName}, {"X_FOUR", "", invalidName}};
        // The second row has both texts bad, "" and null, and expects the message about the ID
        // name; this row fixes the order of the two checks. The last two rows have a good
        // enumerator name, so the check gets as far as the readable name.
        for (const auto& c : invalid)
        {
            kind.add(r, c.idName, 4, c.name);
            expectOneLine(c.line, c.line);
        }
        // None of the four attempts may have registered id 4 by value, even the two that came with
        // the usable enumerator name "X_FOUR".
        EXPECT_STREQ(kind.idName(r, 4), "");
        // "four" was passed in the first row, whose enumerator name was null. If the readable name
        // had been stored before that check, this would give 4 instead of 0.
        EXPECT_EQ(kind.value(r, "four"), 0);
        // Both lookups above miss and log an error. Their lines are dropped so that the next check
        // sees only what the valid registration logs.
        takeLines();

        // The one entry that is accepted. The two conflicts below are set against it, one
        // repeating its id and the other its readable name.
        kind.add(r, "X_ONE", 1, "one");
        EXPECT_EQ(takeLines(), std::vector<std::string>{});

        // Repeats id 1 with new texts. The clash is found by value, so the risk is that "other"
        // gets stored as a name before the entry is refused; the lookup of "other" below must give
        // 0.
        kind.add(r, "X_OTHER", 1, "other");
        expectOneLine(kind.whatFirst + " ID 1 is specified more than once ('X_ONE' and 'X_OTHER')", kind.what);
        EXPECT_EQ(kind.value(r, "other"), 0);
        takeLines();

        // The opposite clash: id 2 is free but the readable name "one" is taken. Here id 2 could
        // be stored by value before the name is checked, so the lookup of id 2 below must give the
        // empty text. The message names both enumerators, since the readable name is the same in
        // both entries.
        kind.add(r, "X_TWO", 2, "one");
        expectOneLine(kind.whatFirst + " name 'one' is specified more than once ('X_ONE' and 'X_TWO')", kind.what);
        EXPECT_STREQ(kind.idName(r, 2), "");
        takeLines();

        // After both conflicts the first entry must still be complete: id 1 leads to "X_ONE" and
        // "one" leads back to 1. If the refused second entry had overwritten the name, the last
        // lookup would give 2.
        EXPECT_STREQ(kind.idName(r, 1), "X_ONE");
        EXPECT_EQ(kind.value(r, "one"), 1);
        // Lookups that succeed log nothing, so an empty list here confirms that both directions
        // found the entry and did not fall back to a default result.
        EXPECT_EQ(takeLines(), std::vector<std::string>{});
    }
}

} // namespace
