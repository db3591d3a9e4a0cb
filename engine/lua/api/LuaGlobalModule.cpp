// The global module "zizuza": no functions, only the constant tables through which scripts name
// node types, ids, attribute and pin types, graph types and the values of enumerated settings.
// Six tables mirror the enumerations of the node system and are copied from its name registry's
// own constant data, which exists before any static object is built; the others are listed here.
#include <cstddef>
#include <cstdint>

#include "lua/LuaApiRegistry.h"
#include "nodes/IdNameRegistry.h"

namespace luaGlobalModule
{
constexpr const char* moduleName = "zizuza";

struct ConstantValue
{
    const char* name;
    int32_t value;
};

struct ConstantTable
{
    const char* name;
    const char* description;
    const ConstantValue* values;
    size_t count;

    template <size_t count_>
    constexpr ConstantTable(const char* tableName, const char* text, const ConstantValue (&entries)[count_])
        : name(tableName), description(text), values(entries), count(count_)
    {
    }
};

constexpr ConstantValue borderMode[] = {
    {"WRAP", 0}, {"BLACK", 1}, {"WHITE", 2}, {"CLAMP", 3}, {"MIRROR", 4},
};
constexpr ConstantValue blendingModeId[] = {
    {"NONE", 0}, {"ALPHA", 1}, {"ADD", 2}, {"MULTIPLY", 3}, {"DEFAULT", 2},
};
constexpr ConstantValue clayMode[] = {
    {"NONE", 0}, {"GREY", 1}, {"COLOR", 2},
};
constexpr ConstantValue daylightModel[] = {
    {"OLD", 0}, {"NEW", 1},
};
constexpr ConstantValue noiseType[] = {
    {"PERLIN", 0}, {"TURBULENCE", 1}, {"CIRCULAR", 2}, {"CHIPS", 3},
};
constexpr ConstantValue displacementLod[] = {
    {"_256", 8}, {"_512", 9}, {"_1024", 10}, {"_2048", 11}, {"_4096", 12}, {"_8192", 13},
};
constexpr ConstantValue exrCompressionType[] = {
    {"NO_COMPRESSION", 1}, {"RLE", 2}, {"ZIPS", 3}, {"ZIP", 4}, {"PIZ", 5}, {"PXR24", 6}, {"B44", 7},
    {"B44A", 8},
};
constexpr ConstantValue geometryImportObjectLayers[] = {
    {"HIDE_OBJECT_LAYERS", 1}, {"LOAD_AS_ONE_OBJECT_LAYER", 2}, {"LOAD_ALL_OBJECT_LAYERS", 3},
};
constexpr ConstantValue geometryImportScale[] = {
    {"MILLIMETERS", 1}, {"CENTIMETERS", 2}, {"DECIMETERS", 3}, {"METERS", 4}, {"DECAMETERS", 5},
    {"HECTOMETERS", 6}, {"KILOMETERS", 7}, {"INCHES", 8}, {"FEET", 9}, {"YARDS", 10}, {"FURLONGS", 11},
    {"MILES", 12}, {"_8FOOT_DAZ", 13}, {"_86FOOT_POSER", 14},
};
constexpr ConstantValue imageType[] = {
    {"LDR_RGBA", 0}, {"LDR_MONO", 1}, {"HDR_RGBA", 2}, {"HDR_MONO", 3},
};
constexpr ConstantValue infoChannelType[] = {
    {"GEOMETRIC_NORMAL", 0}, {"SHADING_NORMAL", 1}, {"POSITION", 2}, {"Z_DEPTH", 3}, {"MATERIAL_ID", 4},
    {"UV_COORD", 5}, {"TANGENT_U", 6}, {"WIREFRAME", 7}, {"VERTEX_NORMAL", 8}, {"OBJECT_ID", 9},
    {"AMBIENT_OCCLUSION", 10}, {"MOTION_VECTOR", 11}, {"RENDER_LAYER_ID", 12}, {"RENDER_LAYER_MASK", 13},
    {"LIGHT_PASS_ID", 14}, {"DIFFUSE_FILTER", 15}, {"REFLECTION_FILTER", 16}, {"REFRACTION_FILTER", 17},
    {"TRANSMISSION_FILTER", 18},
};
constexpr ConstantValue objImportColorSpace[] = {
    {"LINEAR", 0}, {"SRGB", 1},
};
constexpr ConstantValue zizuzaLiveCategory[] = {
    {"UNDEFINED", 0}, {"ROOT", 1}, {"MATERIALS", 2}, {"TEXTURES", 3}, {"EMISSIONS", 4},
};
constexpr ConstantValue panoramicCameraMode[] = {
    {"SPHERICAL_CAMERA", 0}, {"CYLINDRICAL_CAMERA", 1}, {"CUBE_MAPPED_CAMERA", 2}, {"CUBE_MAPPED_CAMERA_PX", 3},
    {"CUBE_MAPPED_CAMERA_MX", 4}, {"CUBE_MAPPED_CAMERA_PY", 5}, {"CUBE_MAPPED_CAMERA_MY", 6},
    {"CUBE_MAPPED_CAMERA_PZ", 7}, {"CUBE_MAPPED_CAMERA_MZ", 8},
};
constexpr ConstantValue previewType[] = {
    {"PLANE", 1}, {"SPHERE", 2},
};
constexpr ConstantValue positionType[] = {
    {"GLOBAL", 1}, {"OBJECT", 3}, {"NORMAL", 4},
};
constexpr ConstantValue renderPassGroupId[] = {
    {"NONE", 0}, {"BEAUTY", 1}, {"LAYER", 2}, {"POST_PROC", 3}, {"LIGHT", 4}, {"INFO", 5}, {"DEFAULT", 0},
};
constexpr ConstantValue renderPassId[] = {
    {"BEAUTY", 0}, {"EMIT", 1}, {"ENVIRONMENT", 2}, {"DIFFUSE_DIRECT", 3}, {"DIFFUSE_INDIRECT", 4},
    {"REFLECTION_DIRECT", 5}, {"REFLECTION_INDIRECT", 6}, {"REFRACTION", 7}, {"TRANSMISSION", 8}, {"SSS", 9},
    {"POST_PROC", 10}, {"LAYER_SHADOWS", 11}, {"LAYER_BLACK_SHADOWS", 12}, {"LAYER_COLOR_SHADOWS", 13},
    {"LAYER_REFLECTIONS", 14}, {"AMBIENT_LIGHT", 15}, {"SUNLIGHT", 16}, {"LIGHT_1", 17}, {"LIGHT_2", 18},
    {"LIGHT_3", 19}, {"LIGHT_4", 20}, {"LIGHT_5", 21}, {"LIGHT_6", 22}, {"LIGHT_7", 23}, {"LIGHT_8", 24},
    {"INFO_OFFSET", 100000}, {"GEOMETRIC_NORMAL", 100000}, {"SHADING_NORMAL", 100001}, {"POSITION", 100002},
    {"Z_DEPTH", 100003}, {"MATERIAL_ID", 100004}, {"UV_COORD", 100005}, {"TANGENT_U", 100006},
    {"WIREFRAME", 100007}, {"VERTEX_NORMAL", 100008}, {"OBJECT_ID", 100009}, {"AMBIENT_OCCLUSION", 100010},
    {"MOTION_VECTOR", 100011}, {"RENDER_LAYER_ID", 100012}, {"RENDER_LAYER_MASK", 100013},
    {"LIGHT_PASS_ID", 100014}, {"DIFFUSE_FILTER", 100015}, {"REFLECTION_FILTER", 100016},
    {"REFRACTION_FILTER", 100017}, {"TRANSMISISON_FILTER", 100018},
};
constexpr ConstantValue responseCurveId[] = {
    {"AGFACOLOR_FUTURA_100CD", 99}, {"AGFACOLOR_FUTURA_200CD", 100}, {"AGFACOLOR_FUTURA_400CD", 101},
    {"AGFACOLOR_FUTURA_II_100CD", 102}, {"AGFACOLOR_FUTURA_II_200CD", 103}, {"AGFACOLOR_FUTURA_II_400CD", 104},
    {"AGFACOLOR_HDC_100_PLUSCD", 105}, {"AGFACOLOR_HDC_200_PLUSCD", 106}, {"AGFACOLOR_HDC_400_PLUSCD", 107},
    {"AGFACOLOR_OPTIMA_II_100CD", 108}, {"AGFACOLOR_OPTIMA_II_200CD", 109}, {"AGFACOLOR_ULTRA_050CD", 110},
    {"AGFACOLOR_VISTA_100CD", 111}, {"AGFACOLOR_VISTA_200CD", 112}, {"AGFACOLOR_VISTA_400CD", 113},
    {"AGFACOLOR_VISTA_800CD", 114}, {"AGFACHROME_CT_PRECISA_100CD", 115}, {"AGFACHROME_CT_PRECISA_200CD", 116},
    {"AGFACHROME_RSX2_050CD", 117}, {"AGFACHROME_RSX2_100CD", 118}, {"AGFACHROME_RSX2_200CD", 119},
    {"ADVANTIX_100CD", 201}, {"ADVANTIX_200CD", 202}, {"ADVANTIX_400CD", 203}, {"GOLD_100CD", 204},
    {"GOLD_200CD", 205}, {"MAX_ZOOM_800CD", 206}, {"PORTRA_100TCD", 207}, {"PORTRA_160NCCD", 208},
    {"PORTRA_160VCCD", 209}, {"PORTRA_800CD", 210}, {"PORTRA_400VCCD", 211}, {"PORTRA_400NCCD", 212},
    {"EKTACHROME_100_PLUSCD", 213}, {"EKTACHROME_320TCD", 214}, {"EKTACHROME_400XCD", 215},
    {"EKTACHROME_64CD", 216}, {"EKTACHROME_64TCD", 217}, {"EKTACHROME_E100SCD", 218}, {"EKTACHROME_100CD", 219},
    {"KODACHROME_200CD", 220}, {"KODACHROME_25", 221}, {"KODACHROME_64CD", 222}, {"F125CD", 301},
    {"F250CD", 302}, {"F400CD", 303}, {"FCICD", 304}, {"DSCS315_1", 305}, {"DSCS315_2", 306},
    {"DSCS315_3", 307}, {"DSCS315_4", 308}, {"DSCS315_5", 309}, {"DSCS315_6", 310}, {"FP2900Z", 311},
    {"LINEAR", 400},
};
constexpr ConstantValue scriptExecuteType[] = {
    {"NONE", 0}, {"EVAL", 1}, {"INIT", 2},
};
constexpr ConstantValue shutterIntervalAlignment[] = {
    {"BEFORE", 1}, {"SYMMETRIC", 2}, {"AFTER", 3},
};
constexpr ConstantValue stereoMode[] = {
    {"OFF_AXIS", 1}, {"PARALLEL", 2},
};
constexpr ConstantValue stereoOutput[] = {
    {"DISABLED", 0}, {"LEFT_EYE", 1}, {"RIGHT_EYE", 2}, {"SIDE_BY_SIDE", 3}, {"ANAGLYPHIC", 4},
    {"OVER_UNDER", 5},
};
constexpr ConstantValue subDivSchemeType[] = {
    {"CATMARK", 1}, {"LOOP", 2}, {"BILINEAR", 3},
};
constexpr ConstantValue subDivInterpolateBoundary[] = {
    {"NONE", 1}, {"EDGEONLY", 2}, {"EDGEANDCORNER", 3}, {"ALWAYSSHARP", 4},
};
constexpr ConstantValue subSampleMode[] = {
    {"NONE", 1}, {"_2X2", 2}, {"_4X4", 4},
};
constexpr ConstantValue tonemapType[] = {
    {"LDR_TONEMAP", 0}, {"HDR_TONEMAP", 1}, {"HDR_TONEMAP_LINEAR", 2},
};
constexpr ConstantValue windingOrder[] = {
    {"COUNTERCLOCKWISE", 1}, {"CLOCKWISE", 2},
};
constexpr ConstantValue luaScriptType[] = {
    {"STANDALONE", 0}, {"GRAPH", 1},
};
constexpr ConstantValue modifierKey[] = {
    {"NULL", 0}, {"NONE", 1}, {"SHIFT", 2}, {"CTRL", 3}, {"ALT", 4}, {"CMD_WIN", 5},
};
constexpr ConstantValue mouseButton[] = {
    {"LMB", 1}, {"MMB", 2}, {"RMB", 3}, {"WHEEL", 4}, {"WHEEL_AND_MMB", 5}, {"WHEEL_AND_RMB", 6},
    {"WHEEL_AND_LMB", 7},
};
constexpr ConstantValue colorPickerSpace[] = {
    {"LINEAR", 1}, {"sRGB", 2},
};
constexpr ConstantValue colorPickerBoxDisplay[] = {
    {"HUESAT_WHEEL", 1}, {"HUESAT_BOX", 2}, {"SATVAL_BOX", 3},
};
constexpr ConstantValue scrollWheelAction[] = {
    {"ZOOM", 1}, {"SCROLL", 2},
};
constexpr ConstantValue shutterTimeDisplay[] = {
    {"SECONDS", 1}, {"PERCENT", 2},
};
constexpr ConstantValue timeDisplay[] = {
    {"SECONDS", 1}, {"FRAME", 2},
};
constexpr ConstantValue viewportMode[] = {
    {"OPENGL", 1}, {"SOFTWARE", 2},
};

constexpr ConstantTable valueTables[] = {
    {"borderMode",
     "The different border modes supported by the image texture nodes. The value is set by the enum pin P_BORDER_MODE.",
     borderMode},
    {"blendingModeId",
     "Blending contribution of a render pass",
     blendingModeId},
    {"clayMode",
     "The different clay modes we currerntly support.",
     clayMode},
    {"daylightModel",
     "The different models we support in the daylight environment node. The value is set by the enum pin P_MODEL.",
     daylightModel},
    {"noiseType",
     "Types of noise used by the noise texture node (NT_TEX_NOISE)",
     noiseType},
    {"displacementLod",
     "The levels of details we currently support in displacement mapping.",
     displacementLod},
    {"exrCompressionType",
     "Compression type for OpenEXR file export.",
     exrCompressionType},
    {"geometryImportObjectLayers",
     "Specifies how objects in a mesh node should be treated on import. value is set int the A_GEOIMP_OBJECT_LAYER_IMPORT attribute of the NT_GEO_MESH node.",
     geometryImportObjectLayers},
    {"geometryImportScale",
     "The various units we support during the geometry import. It's basically the unit used during the export of the geometry. Used in the import preference attribute A_GEOIMP_SCALE_UNIT_TYPE.",
     geometryImportScale},
    {"imageType",
     "The various image types we support in the image texture node. Used in the image texture node attribute A_TYPE.",
     imageType},
    {"infoChannelType",
     "The types of data the info channels kernel can render",
     infoChannelType},
    {"objImportColorSpace",
     "The RGB color space that should be used during the import of MTL files. Used in the OBJ import preference attribute A_OBJIMP_COLOR_SPACE.",
     objImportColorSpace},
    {"zizuzaLiveCategory",
     "Categories available in the kiteDB.",
     zizuzaLiveCategory},
    {"panoramicCameraMode",
     "The different modes we currently support in the panoramic camera. The value is set in the pin P_CAMERA_MODE of the node NT_CAM_PANORAMIC.",
     panoramicCameraMode},
    {"previewType",
     "Shape used for texture/material preview mode.",
     previewType},
    {"positionType",
     "Choose between global space or object space addressing for textures.",
     positionType},
    {"renderPassGroupId",
     "",
     renderPassGroupId},
    {"renderPassId",
     "Ids for the render passes available in Zizuza.",
     renderPassId},
    {"responseCurveId",
     "All film response curves currently supported.",
     responseCurveId},
    {"scriptExecuteType",
     "Choose what to execute in a scripted graph",
     scriptExecuteType},
    {"shutterIntervalAlignment",
     "How to align the shutter interval to the current time stamp",
     shutterIntervalAlignment},
    {"stereoMode",
     "Different stereo rendering modes we support for the thinlens camera.",
     stereoMode},
    {"stereoOutput",
     "The output for stereo rendering.",
     stereoOutput},
    {"subDivSchemeType",
     "Modes used by the openSubDiv library.",
     subDivSchemeType},
    {"subDivInterpolateBoundary",
     "Modes used by the openSubDiv library.",
     subDivInterpolateBoundary},
    {"subSampleMode",
     "The sub-sampling modes we currently support.",
     subSampleMode},
    {"tonemapType",
     "The different tonemap types we support.",
     tonemapType},
    {"windingOrder",
     "Polygon winding order.",
     windingOrder},
    {"luaScriptType",
     "Type of the script",
     luaScriptType},
    {"modifierKey",
     "List of possible modifier keys.",
     modifierKey},
    {"mouseButton",
     "All the different buttons on a mouse.",
     mouseButton},
    {"colorPickerSpace",
     "Color space used for color picking.",
     colorPickerSpace},
    {"colorPickerBoxDisplay",
     "Display in the color box",
     colorPickerBoxDisplay},
    {"scrollWheelAction",
     "Behaviour of the mouse's scroll wheel.",
     scrollWheelAction},
    {"shutterTimeDisplay",
     "Display mode of shutter time",
     shutterTimeDisplay},
    {"timeDisplay",
     "Display mode of time line",
     timeDisplay},
    {"viewportMode",
     "Mode for the render viewport.",
     viewportMode},
};

template <typename Entry>
void registerMirror(LuaApiRegistry& registry, const char* name, const char* description,
                    IdNameRegistry::Table<Entry> entries)
{
    registry.addEnum(moduleName, name, description);
    for (const Entry& entry : entries)
        registry.addEnumValue(moduleName, name, entry.idName, entry.value);
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Global module that contains the Lua API for Zizuza Render.");
    registerMirror(registry, "attributeId", "IDs for attributes available.", IdNameRegistry::attributeIdTable());
    registerMirror(registry, "attributeType", "Types of attributes available.", IdNameRegistry::attributeTypeTable());
    registerMirror(registry, "graphType", "Types of node graphs available.", IdNameRegistry::graphTypeTable());
    registerMirror(registry, "nodeType", "Types of nodes available.", IdNameRegistry::nodeTypeTable());
    registerMirror(registry, "pinId", "IDs for input pins available.", IdNameRegistry::pinIdTable());
    registerMirror(registry, "pinType", "Types of node input pins available.", IdNameRegistry::pinTypeTable());
    for (const ConstantTable& table : valueTables)
    {
        registry.addEnum(moduleName, table.name, table.description);
        for (size_t index = 0; index < table.count; ++index)
            registry.addEnumValue(moduleName, table.name, table.values[index].name, table.values[index].value);
    }
    return 0;
}

const int registered = registerModule();
} // namespace luaGlobalModule
