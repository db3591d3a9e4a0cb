/*
 * Translates between the numeric values of the node system's enumerations and their names.
 * Constant tables list the enumerators; the constructor feeds them through the add methods into
 * hash maps, and the lookup methods read those maps. Types map one way, from value to enumerator
 * name, while attribute and pin ids also carry a readable name and can be found by it. The public
 * methods are thin: each picks the maps and the wording for its kind and hands them to a shared
 * helper. Bad entries and failed lookups are reported as errors, and a failed lookup still returns
 * a usable value.
 */
#include "nodes/IdNameRegistry.h"

#include "base/Log.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NullObjects.h"

#include <string_view>
#include <unordered_map>

// The registry's whole state, kept behind a pointer. The maps hold bare pointers to the texts and
// copy none of them, so a text passed to an add method must live as long as the registry; the
// string literals of the tables do.
struct IdNameRegistry::Maps
{
    // What a readable name leads to. The readable name itself is the map's key and is not repeated
    // here.
    struct ReadableNameEntry
    {
        // The enumerator's spelling, such as "P_GAMMA" for the readable name "gamma".
        const char* idName;
        int32_t value;
    };
    using TypeNames = std::unordered_map<int32_t, const char*>;
    using IdNames = std::unordered_map<int32_t, AttributeIdEntry>;
    // Keyed by views of the static texts, so a lookup hashes the caller's bytes and allocates nothing.
    using ReadableNames = std::unordered_map<std::string_view, ReadableNameEntry>;

    // Types have no readable name, so one map from value to enumerator name is enough for each of
    // the four kinds.
    TypeNames attributeTypeNames;
    TypeNames pinTypeNames;
    TypeNames graphTypeNames;
    TypeNames nodeTypeNames;
    // This map and attributeNames describe the same entries from two sides. addIdName writes both
    // or neither, so an id found in one has its partner in the other.
    IdNames attributeIds;
    ReadableNames attributeNames;
    // Pins have maps of their own because readable names are unique only within a kind:
    // "transform", "scale" and "size" belong to an attribute and to a pin alike, and a shared map
    // would refuse the second of each.
    IdNames pinIds;
    ReadableNames pinNames;
};

namespace idNameRegistryDetail {

using TypeName = IdNameRegistry::TypeName;
using IdName = IdNameRegistry::IdName;

// How one enumeration is named in the registry's error lines.
struct TypeKind
{
    // The lookup and add wordings are separate fields because they differ for pins: a failed
    // lookup says "node pin type" where a failed add says "pin type".
    const char* lookupWhat;   // "Unknown <lookupWhat> %d"
    const char* addWhat;      // "Invalid name specified for <addWhat> %d"
    // Begins the error line, hence the capital letter; the same goes for IdKind::whatFirst.
    const char* addWhatFirst; // "<addWhatFirst> %d is specified more than once"
};

// One pair of words covers every message about an id, as attributes and pins are worded alike:
// "Unknown pin ID 7" or "Pin ID 7 is specified more than once".
struct IdKind
{
    const char* what;      // "attribute", "pin"
    const char* whatFirst; // "Attribute", "Pin"
};

// These descriptions are built from literals alone, so they are initialised before any code runs.
// The registry may be created while other static objects are being built, and its error lines need
// these texts by then.
const TypeKind attributeTypeKind{"attribute type", "attribute type", "Attribute type"};
// The one kind whose lookup wording and add wording are not the same.
const TypeKind pinTypeKind{"node pin type", "pin type", "Pin type"};
const TypeKind graphTypeKind{"node graph type", "node graph type", "Node graph type"};
const TypeKind nodeTypeKind{"node type", "node type", "Node type"};
// Passed by address nowhere: the helpers only read the words from it while they format a message.
const IdKind attributeIdKind{"attribute", "Attribute"};
const IdKind pinIdKind{"pin", "Pin"};

// The null test must come first, because the second half reads the first character. An empty text
// counts as missing just as a null pointer does.
bool isMissing(const char* text) { return text == nullptr || *text == '\0'; }
// For error lines only: a null pointer must not be handed to a %s conversion, so the words
// "(null)" stand in for it.
const char* printable(const char* text) { return text ? text : "(null)"; }

// Shared by the four type kinds. The first entry for a value stays; a later one with the same
// value is reported and dropped, even if its name is the same.
void addTypeName(IdNameRegistry::Maps::TypeNames& names, const TypeKind& kind,
                 const char* idName, int32_t value)
{
    // Returning the call's void result reports and leaves in one statement. Nothing has been
    // stored at this point, so a refused entry leaves the map as it was.
    if (isMissing(idName))
        return reportError("Invalid name specified for %s %d", kind.addWhat, value);
    // emplace doesn't overwrite: if the value is already there, existing points to the older entry
    // and added is false. One hash lookup thus serves both the test and the insertion.
    const auto [existing, added] = names.emplace(value, idName);
    // Both names are printed, the one that stays first and the refused one second, so the clash
    // can be found from the log line.
    if (!added)
        reportError("%s %d is specified more than once ('%s' and '%s')", kind.addWhatFirst, value, existing->second,
                    idName);
}

// Shared by attributes and pins. All four checks come before the first write, so a refused entry
// changes neither map and the two can't drift apart. Only the first failing check is reported.
void addIdName(IdNameRegistry::Maps::IdNames& ids, IdNameRegistry::Maps::ReadableNames& names, const IdKind& kind,
               const char* idName, int32_t value, const char* name)
{
    // The value is the only thing that identifies the entry here, as there is no enumerator name
    // to print.
    if (isMissing(idName))
        return reportError("Invalid ID name specified for %s ID %d", kind.what, value);
    // The kind is used twice and gives, for example, "Invalid pin name specified for pin ID 12".
    // The check also guards the lookup by name below, because a string view can't be made from a
    // null pointer.
    if (isMissing(name))
        return reportError("Invalid %s name specified for %s ID %d", kind.what, kind.what, value);
    // The value must be new. The message shows the enumerator name already registered and then the
    // one being refused.
    if (const auto existing = ids.find(value); existing != ids.end())
        return reportError("%s ID %d is specified more than once ('%s' and '%s')", kind.whatFirst, value,
                           existing->second.idName, idName);
    // The readable name must be new within its kind as well; otherwise a lookup by name could mean
    // two ids. An entry with a fresh value but a used name is therefore refused as a whole, and
    // its value stays unknown.
    if (const auto existing = names.find(name); existing != names.end())
        return reportError("%s name '%s' is specified more than once ('%s' and '%s')", kind.whatFirst, name,
                           existing->second.idName, idName);
    // Only pointers are stored. The entry keeps both texts, so a lookup by value can give the
    // readable name as well as the enumerator name.
    ids.emplace(value, IdNameRegistry::AttributeIdEntry{idName, name});
    // The key is a view of the caller's text. If that text were changed or freed afterwards, the
    // map would hash and compare garbage, so it must stay as it is for the registry's life.
    names.emplace(name, IdNameRegistry::Maps::ReadableNameEntry{idName, value});
}

// Returns an empty text, not a null pointer, for an unknown value, so the result can be printed or
// compared without a test.
const char* findTypeName(const IdNameRegistry::Maps::TypeNames& names, const TypeKind& kind, int32_t value)
{
    // The stored pointer is handed out as it is; the text belongs to whoever registered it and the
    // caller must not free it.
    if (const auto found = names.find(value); found != names.end())
        return found->second;
    reportError("Unknown %s %d", kind.lookupWhat, value);
    return "";
}

// Finds the entry of an id, from which callers take the field they need. The failure is reported
// here, so a caller that gets a null pointer only has to choose its fallback and must not report
// again.
const IdNameRegistry::AttributeIdEntry* findId(const IdNameRegistry::Maps::IdNames& ids, const IdKind& kind,
                                               int32_t value)
{
    // The address of a map element stays valid when the map grows, since an unordered_map moves no
    // elements on a rehash, and no code here erases any.
    if (const auto found = ids.find(value); found != ids.end())
        return &found->second;
    reportError("Unknown %s ID %d", kind.what, value);
    return nullptr;
}

// The reverse direction, from readable name to entry. The comparison is byte for byte, so case and
// spaces count: "ISO" is a pin name and "iso" is not.
const IdNameRegistry::Maps::ReadableNameEntry* findReadableName(const IdNameRegistry::Maps::ReadableNames& names,
                                                                 const IdKind& kind, const char* name)
{
    // The test for null comes before find because find turns the pointer into a string view, which
    // reads the text to get its length.
    if (name != nullptr)
        if (const auto found = names.find(name); found != names.end())
            return &found->second;
    // A null name is handled as an unknown one and appears in the message as '(null)'.
    reportError("Unknown %s name '%s'", kind.what, printable(name));
    return nullptr;
}

// The # operator takes the enumerator as it is written, so PT_BOOL becomes { PT_BOOL, "PT_BOOL" }
// and value and text can't disagree. A misspelled or removed enumerator fails to compile instead
// of leaving a stale row.
#define ZIZUZA_TYPE_NAME(enumerator) { enumerator, #enumerator }
// Adds the readable name, which is written by hand and need not resemble the enumerator:
// P_POSITION gives { P_POSITION, "P_POSITION", "pos" }. Nothing but the checks at registration
// catches a name used twice.
#define ZIZUZA_ID_NAME(enumerator, name) { enumerator, #enumerator, name }

// A compile-time constant, like the tables after it, so it is ready even when the registry is
// first used during the start-up of static objects. The unknown type has a row too, so asking for
// its name is not an error.
constexpr TypeName attributeTypeTable[] = {
    ZIZUZA_TYPE_NAME(AT_UNKNOWN),
    ZIZUZA_TYPE_NAME(AT_BOOL),
    ZIZUZA_TYPE_NAME(AT_INT),
    ZIZUZA_TYPE_NAME(AT_INT2),
    ZIZUZA_TYPE_NAME(AT_INT3),
    ZIZUZA_TYPE_NAME(AT_INT4),
    ZIZUZA_TYPE_NAME(AT_FLOAT),
    ZIZUZA_TYPE_NAME(AT_FLOAT2),
    ZIZUZA_TYPE_NAME(AT_FLOAT3),
    ZIZUZA_TYPE_NAME(AT_FLOAT4),
    ZIZUZA_TYPE_NAME(AT_STRING),
    ZIZUZA_TYPE_NAME(AT_FILENAME),
    ZIZUZA_TYPE_NAME(AT_BYTE),
    ZIZUZA_TYPE_NAME(AT_MATRIX),
};

// A pin type without a row here is not refused anywhere at compile time; asking for its name
// reports an unknown node pin type and yields an empty text. A new enumerator therefore needs a
// row as well.
constexpr TypeName pinTypeTable[] = {
    ZIZUZA_TYPE_NAME(PT_UNKNOWN),
    ZIZUZA_TYPE_NAME(PT_BOOL),
    ZIZUZA_TYPE_NAME(PT_FLOAT),
    ZIZUZA_TYPE_NAME(PT_INT),
    ZIZUZA_TYPE_NAME(PT_TRANSFORM),
    ZIZUZA_TYPE_NAME(PT_TEXTURE),
    ZIZUZA_TYPE_NAME(PT_EMISSION),
    ZIZUZA_TYPE_NAME(PT_MATERIAL),
    ZIZUZA_TYPE_NAME(PT_CAMERA),
    ZIZUZA_TYPE_NAME(PT_ENVIRONMENT),
    ZIZUZA_TYPE_NAME(PT_IMAGER),
    ZIZUZA_TYPE_NAME(PT_KERNEL),
    ZIZUZA_TYPE_NAME(PT_GEOMETRY),
    ZIZUZA_TYPE_NAME(PT_MEDIUM),
    ZIZUZA_TYPE_NAME(PT_PHASEFUNCTION),
    ZIZUZA_TYPE_NAME(PT_ENUM),
    ZIZUZA_TYPE_NAME(PT_OBJECTLAYER),
    ZIZUZA_TYPE_NAME(PT_POSTPROCESSING),
    ZIZUZA_TYPE_NAME(PT_RENDERTARGET),
    ZIZUZA_TYPE_NAME(PT_WORK_PANE),
    ZIZUZA_TYPE_NAME(PT_PROJECTION),
    ZIZUZA_TYPE_NAME(PT_DISPLACEMENT),
    ZIZUZA_TYPE_NAME(PT_STRING),
    ZIZUZA_TYPE_NAME(PT_RENDER_PASSES),
    ZIZUZA_TYPE_NAME(PT_RENDER_LAYER),
};

// The order of rows has no effect on lookups, which go through a hash map. It matters only if two
// rows share a value, when the earlier one is kept.
constexpr TypeName graphTypeTable[] = {
    ZIZUZA_TYPE_NAME(GT_UNKNOWN),
    ZIZUZA_TYPE_NAME(GT_STANDARD),
    ZIZUZA_TYPE_NAME(GT_GEOMETRYARCHIVE),
    ZIZUZA_TYPE_NAME(GT_APP_SETTINGS),
    ZIZUZA_TYPE_NAME(GT_PROJECT_SETTINGS),
    ZIZUZA_TYPE_NAME(GT_SCRIPTED),
    ZIZUZA_TYPE_NAME(GT_SCRIPT_STORAGE),
};

// The rows hold the spelling of the enumerator exactly, so the ones with a leading underscore are
// registered with it, as in "_NT_FLOAT2". The two OFFSET enumerators are ordinary rows and need
// values of their own, as a value shared with another row would be reported and its second name
// dropped.
constexpr TypeName nodeTypeTable[] = {
    ZIZUZA_TYPE_NAME(NT_UNKNOWN),
    ZIZUZA_TYPE_NAME(NT_GEO_MESH),
    ZIZUZA_TYPE_NAME(NT_MAT_MAP),
    ZIZUZA_TYPE_NAME(NT_GEO_GROUP),
    ZIZUZA_TYPE_NAME(NT_GEO_PLACEMENT),
    ZIZUZA_TYPE_NAME(NT_GEO_SCATTER),
    ZIZUZA_TYPE_NAME(NT_FLOAT),
    ZIZUZA_TYPE_NAME(_NT_FLOAT2),
    ZIZUZA_TYPE_NAME(_NT_FLOAT3),
    ZIZUZA_TYPE_NAME(NT_INT),
    ZIZUZA_TYPE_NAME(_NT_INT2),
    ZIZUZA_TYPE_NAME(NT_BOOL),
    ZIZUZA_TYPE_NAME(NT_IMAGE_RESOLUTION),
    ZIZUZA_TYPE_NAME(NT_CAM_THINLENS),
    ZIZUZA_TYPE_NAME(NT_ENV_DAYLIGHT),
    ZIZUZA_TYPE_NAME(NT_IMAGER_CAMERA),
    ZIZUZA_TYPE_NAME(NT_MAT_GLOSSY),
    ZIZUZA_TYPE_NAME(NT_MAT_DIFFUSE),
    ZIZUZA_TYPE_NAME(NT_MAT_SPECULAR),
    ZIZUZA_TYPE_NAME(NT_MAT_MIX),
    ZIZUZA_TYPE_NAME(NT_MAT_PORTAL),
    ZIZUZA_TYPE_NAME(_NT_CAMERARESPONSE),
    ZIZUZA_TYPE_NAME(NT_TEX_TURBULENCE),
    ZIZUZA_TYPE_NAME(NT_KERN_PMC),
    ZIZUZA_TYPE_NAME(NT_KERN_DIRECTLIGHTING),
    ZIZUZA_TYPE_NAME(NT_KERN_PATHTRACING),
    ZIZUZA_TYPE_NAME(NT_KERN_INFO),
    ZIZUZA_TYPE_NAME(NT_TRANSFORM_3D),
    ZIZUZA_TYPE_NAME(NT_TRANSFORM_SCALE),
    ZIZUZA_TYPE_NAME(NT_TRANSFORM_ROTATION),
    ZIZUZA_TYPE_NAME(NT_SUN_DIRECTION),
    ZIZUZA_TYPE_NAME(NT_TEX_FLOAT),
    ZIZUZA_TYPE_NAME(NT_TEX_GAUSSIANSPECTRUM),
    ZIZUZA_TYPE_NAME(NT_TEX_RGB),
    ZIZUZA_TYPE_NAME(NT_TEX_IMAGE),
    ZIZUZA_TYPE_NAME(NT_TEX_ALPHAIMAGE),
    ZIZUZA_TYPE_NAME(NT_TEX_FLOATIMAGE),
    ZIZUZA_TYPE_NAME(NT_ENV_TEXTURE),
    ZIZUZA_TYPE_NAME(NT_TEX_MIX),
    ZIZUZA_TYPE_NAME(NT_TEX_MULTIPLY),
    ZIZUZA_TYPE_NAME(NT_TEX_COSINEMIX),
    ZIZUZA_TYPE_NAME(NT_TEX_CLAMP),
    ZIZUZA_TYPE_NAME(NT_TEX_SAWWAVE),
    ZIZUZA_TYPE_NAME(NT_TEX_TRIANGLEWAVE),
    ZIZUZA_TYPE_NAME(NT_TEX_SINEWAVE),
    ZIZUZA_TYPE_NAME(NT_TEX_CHECKS),
    ZIZUZA_TYPE_NAME(NT_TEX_INVERT),
    ZIZUZA_TYPE_NAME(NT_TEX_MARBLE),
    ZIZUZA_TYPE_NAME(NT_TEX_RGFRACTAL),
    ZIZUZA_TYPE_NAME(NT_TEX_GRADIENT),
    ZIZUZA_TYPE_NAME(NT_TEX_FALLOFF),
    ZIZUZA_TYPE_NAME(NT_TEX_COLORCORRECTION),
    ZIZUZA_TYPE_NAME(NT_EMIS_BLACKBODY),
    ZIZUZA_TYPE_NAME(NT_EMIS_TEXTURE),
    ZIZUZA_TYPE_NAME(NT_LOCAL_APP_PREFS),
    ZIZUZA_TYPE_NAME(NT_RENDERTARGET),
    ZIZUZA_TYPE_NAME(NT_ENUM),
    ZIZUZA_TYPE_NAME(NT_MED_ABSORPTION),
    ZIZUZA_TYPE_NAME(NT_MED_SCATTERING),
    ZIZUZA_TYPE_NAME(NT_PHASE_SCHLICK),
    ZIZUZA_TYPE_NAME(NT_POSTPROCESSING),
    ZIZUZA_TYPE_NAME(NT_CAM_PANORAMIC),
    ZIZUZA_TYPE_NAME(NT_TEX_DIRT),
    ZIZUZA_TYPE_NAME(NT_OBJECTLAYER_MAP),
    ZIZUZA_TYPE_NAME(NT_OBJECTLAYER),
    ZIZUZA_TYPE_NAME(NT_TRANSFORM_2D),
    ZIZUZA_TYPE_NAME(NT_TRANSFORM_VALUE),
    ZIZUZA_TYPE_NAME(NT_ANNOTATION),
    ZIZUZA_TYPE_NAME(NT_KERN_MATPREVIEW),
    ZIZUZA_TYPE_NAME(NT_PROJECT_SETTINGS),
    ZIZUZA_TYPE_NAME(NT_REMOTE_APP_PREFS),
    ZIZUZA_TYPE_NAME(NT_SPLIT_PANE),
    ZIZUZA_TYPE_NAME(NT_WORK_PANE),
    ZIZUZA_TYPE_NAME(NT_PROJ_CYLINDRICAL),
    ZIZUZA_TYPE_NAME(NT_PROJ_LINEAR),
    ZIZUZA_TYPE_NAME(NT_PROJ_PERSPECTIVE),
    ZIZUZA_TYPE_NAME(NT_PROJ_SPHERICAL),
    ZIZUZA_TYPE_NAME(NT_PROJ_UVW),
    ZIZUZA_TYPE_NAME(NT_PROJ_BOX),
    ZIZUZA_TYPE_NAME(NT_DISPLACEMENT),
    ZIZUZA_TYPE_NAME(NT_TEX_RANDOMCOLOR),
    ZIZUZA_TYPE_NAME(NT_IMPORT_ALEMBIC_PREFS),
    ZIZUZA_TYPE_NAME(NT_IMPORT_OBJ_PREFS),
    ZIZUZA_TYPE_NAME(NT_STRING),
    ZIZUZA_TYPE_NAME(NT_SCRIPT_INPUT),
    ZIZUZA_TYPE_NAME(NT_RENDER_PASSES),
    ZIZUZA_TYPE_NAME(NT_TEX_NOISE),
    ZIZUZA_TYPE_NAME(NT_FILE),
    ZIZUZA_TYPE_NAME(NT_TEX_SIDE),
    ZIZUZA_TYPE_NAME(NT_RENDER_LAYER),
    ZIZUZA_TYPE_NAME(NT_NIM_VERSION),
    ZIZUZA_TYPE_NAME(NT_IN_OFFSET),
    ZIZUZA_TYPE_NAME(NT_IN_BOOL),
    ZIZUZA_TYPE_NAME(NT_IN_FLOAT),
    ZIZUZA_TYPE_NAME(NT_IN_INT),
    ZIZUZA_TYPE_NAME(NT_IN_TRANSFORM),
    ZIZUZA_TYPE_NAME(NT_IN_TEXTURE),
    ZIZUZA_TYPE_NAME(NT_IN_EMISSION),
    ZIZUZA_TYPE_NAME(NT_IN_MATERIAL),
    ZIZUZA_TYPE_NAME(NT_IN_CAMERA),
    ZIZUZA_TYPE_NAME(NT_IN_ENVIRONMENT),
    ZIZUZA_TYPE_NAME(NT_IN_IMAGER),
    ZIZUZA_TYPE_NAME(NT_IN_KERNEL),
    ZIZUZA_TYPE_NAME(NT_IN_GEOMETRY),
    ZIZUZA_TYPE_NAME(NT_IN_MEDIUM),
    ZIZUZA_TYPE_NAME(NT_IN_PHASEFUNCTION),
    ZIZUZA_TYPE_NAME(NT_IN_ENUM),
    ZIZUZA_TYPE_NAME(NT_IN_OBJECTLAYER),
    ZIZUZA_TYPE_NAME(NT_IN_POSTPROCESSING),
    ZIZUZA_TYPE_NAME(NT_IN_RENDERTARGET),
    ZIZUZA_TYPE_NAME(NT_IN_PROJECTION),
    ZIZUZA_TYPE_NAME(NT_IN_DISPLACEMENT),
    ZIZUZA_TYPE_NAME(NT_IN_STRING),
    ZIZUZA_TYPE_NAME(NT_IN_RENDER_PASSES),
    ZIZUZA_TYPE_NAME(NT_IN_RENDER_LAYER),
    ZIZUZA_TYPE_NAME(NT_OUT_OFFSET),
    ZIZUZA_TYPE_NAME(NT_OUT_BOOL),
    ZIZUZA_TYPE_NAME(NT_OUT_FLOAT),
    ZIZUZA_TYPE_NAME(NT_OUT_INT),
    ZIZUZA_TYPE_NAME(NT_OUT_TRANSFORM),
    ZIZUZA_TYPE_NAME(NT_OUT_TEXTURE),
    ZIZUZA_TYPE_NAME(NT_OUT_EMISSION),
    ZIZUZA_TYPE_NAME(NT_OUT_MATERIAL),
    ZIZUZA_TYPE_NAME(NT_OUT_CAMERA),
    ZIZUZA_TYPE_NAME(NT_OUT_ENVIRONMENT),
    ZIZUZA_TYPE_NAME(NT_OUT_IMAGER),
    ZIZUZA_TYPE_NAME(NT_OUT_KERNEL),
    ZIZUZA_TYPE_NAME(NT_OUT_GEOMETRY),
    ZIZUZA_TYPE_NAME(NT_OUT_MEDIUM),
    ZIZUZA_TYPE_NAME(NT_OUT_PHASEFUNCTION),
    ZIZUZA_TYPE_NAME(NT_OUT_ENUM),
    ZIZUZA_TYPE_NAME(NT_OUT_OBJECTLAYER),
    ZIZUZA_TYPE_NAME(NT_OUT_POSTPROCESSING),
    ZIZUZA_TYPE_NAME(NT_OUT_RENDERTARGET),
    ZIZUZA_TYPE_NAME(NT_OUT_PROJECTION),
    ZIZUZA_TYPE_NAME(NT_OUT_DISPLACEMENT),
    ZIZUZA_TYPE_NAME(NT_OUT_STRING),
    ZIZUZA_TYPE_NAME(NT_OUT_RENDER_PASSES),
    ZIZUZA_TYPE_NAME(NT_OUT_RENDER_LAYER),
};

// The third column is the text attributeId() accepts, so changing one makes lookups by the former
// text fail. The texts follow no single style: "cuda_active_devices" stands beside "aspectRatio",
// and some say something else than the enumerator, as "default_mesh_path" for
// A_LAST_GEOMETRY_DIRECTORY. They can't be derived from the enumerator and have to be looked up
// here.
constexpr IdName attributeIdTable[] = {
    ZIZUZA_ID_NAME(A_UNKNOWN, "unknown"),
    ZIZUZA_ID_NAME(A_ABCIMP_DETECT_INSTANCES, "detectInstances"),
    ZIZUZA_ID_NAME(A_ABCIMP_EXTRA_CAMERA_INPUTS, "extraCameraInputs"),
    ZIZUZA_ID_NAME(A_ABCIMP_IMPORT_CAMERAS, "importCameras"),
    ZIZUZA_ID_NAME(A_ABCIMP_IMPORT_GEOMETRY, "importGeometry"),
    ZIZUZA_ID_NAME(A_ABCIMP_LOAD_OBJECTS, "loadObjects"),
    ZIZUZA_ID_NAME(A_ABCIMP_MERGE_MATERIALS, "mergeMaterials"),
    ZIZUZA_ID_NAME(A_ABCIMP_MERGE_OBJECTS, "mergeObjects"),
    ZIZUZA_ID_NAME(A_ABCIMP_SUBDIV_ALL_MESHES, "subdivideAllMeshes"),
    ZIZUZA_ID_NAME(A_ACTIVE_RENDER_DEVICES_LIST, "cuda_active_devices"),
    ZIZUZA_ID_NAME(A_ALLOW_STATISTICS_COLLECTION, "allowStatisticsCollection"),
    ZIZUZA_ID_NAME(A_ASPECT_RATIO, "aspectRatio"),
    ZIZUZA_ID_NAME(A_BACKGROUND_IMAGE_PATH, "backgroundImagePath"),
    ZIZUZA_ID_NAME(A_BUFFER, "buffer"),
    ZIZUZA_ID_NAME(A_CAM_MOD_KEY_MULTIPLIER, "camera_multiplier"),
    ZIZUZA_ID_NAME(A_CAM_MULTIPLIER_MOD_KEY, "camera_multiplier_modifierkey"),
    ZIZUZA_ID_NAME(A_CAM_PAN_INVERT_FLAG, "camera_pan_invert"),
    ZIZUZA_ID_NAME(A_CAM_PAN_MOD_KEY, "camera_pan_modifierkey"),
    ZIZUZA_ID_NAME(A_CAM_PAN_MOUSE_BUTTON, "camera_pan_mousebutton"),
    ZIZUZA_ID_NAME(A_CAM_ROT_INVERT_FLAG, "camera_rotate_invert"),
    ZIZUZA_ID_NAME(A_CAM_ROT_MOD_KEY, "camera_rotate_modifierkey"),
    ZIZUZA_ID_NAME(A_CAM_ROT_MOUSE_BUTTON, "camera_rotate_mousebutton"),
    ZIZUZA_ID_NAME(A_CAM_ZOOM_INVERT_FLAG, "camera_zoom_invert"),
    ZIZUZA_ID_NAME(A_CAM_ZOOM_MOD_KEY, "camera_zoom_modifierkey"),
    ZIZUZA_ID_NAME(A_CAM_ZOOM_MOUSE_BUTTON, "camera_zoom_mousebutton"),
    ZIZUZA_ID_NAME(A_CAN_WRAP_X, "canWrapX"),
    ZIZUZA_ID_NAME(A_CAN_WRAP_Y, "canWrapY"),
    ZIZUZA_ID_NAME(A_CLAY_MODE, "clayMode"),
    ZIZUZA_ID_NAME(A_COLOR, "color"),
    ZIZUZA_ID_NAME(A_COLOR_PICKER_BOX_DISPLAY, "colorPickerBoxDisplay"),
    ZIZUZA_ID_NAME(A_COLOR_PICKER_SPACE, "color_picker_space"),
    ZIZUZA_ID_NAME(A_CONSTANT_TOPOLOGY, "constantTopology"),
    ZIZUZA_ID_NAME(A_EXECUTE, "execute"),
    ZIZUZA_ID_NAME(A_FETCH_ONLINE, "fetchOnline"),
    ZIZUZA_ID_NAME(A_FILENAME, "filename"),
    ZIZUZA_ID_NAME(A_FIT_RESOLUTION, "fitResolution"),
    ZIZUZA_ID_NAME(A_FRAMES_PER_SECOND, "framesPerSecond"),
    ZIZUZA_ID_NAME(A_GEOIMP_DEFAULT_HAIR_THICKNESS, "defaultHairThickness"),
    ZIZUZA_ID_NAME(A_GEOIMP_EDIT_PREFS_FOR_NEW_GEOMETRY, "overrideDuringMeshImport"),
    ZIZUZA_ID_NAME(A_GEOIMP_INVERT_FACE_NORMALS, "invertFaceNormals"),
    ZIZUZA_ID_NAME(A_GEOIMP_LOAD_VERTEX_NORMALS, "useSuppliedVertexNormals"),
    ZIZUZA_ID_NAME(A_GEOIMP_MAX_SMOOTH_ANGLE, "maxSmoothAngle"),
    ZIZUZA_ID_NAME(A_GEOIMP_OBJECT_LAYER_IMPORT, "objectLayerImport"),
    ZIZUZA_ID_NAME(A_GEOIMP_SCALE_UNIT, "scaleUnitType"),
    ZIZUZA_ID_NAME(A_HAIR_MATERIAL_INDICES, "hairMaterialIndices"),
    ZIZUZA_ID_NAME(A_HAIR_OBJECT_INDICES, "hairObjectIndices"),
    ZIZUZA_ID_NAME(A_HAIR_THICKNESS, "hairThickness"),
    ZIZUZA_ID_NAME(A_HAIR_UVS, "hairUVs"),
    ZIZUZA_ID_NAME(A_HAIR_VERTEX_SPEED, "hairVertexSpeed"),
    ZIZUZA_ID_NAME(A_HAIR_VERTICES, "hairVertices"),
    ZIZUZA_ID_NAME(A_IMAGE_PAN_INVERT_FLAG, "image_pan_invert"),
    ZIZUZA_ID_NAME(A_IMAGE_PAN_MOD_KEY, "image_pan_modifierkey"),
    ZIZUZA_ID_NAME(A_IMAGE_PAN_MOUSE_BUTTON, "image_pan_mousebutton"),
    ZIZUZA_ID_NAME(A_IMAGE_ZOOM_INVERT_FLAG, "image_zoom_invert"),
    ZIZUZA_ID_NAME(A_IMAGE_ZOOM_MOD_KEY, "image_zoom_modifierkey"),
    ZIZUZA_ID_NAME(A_IMAGE_ZOOM_MOUSE_BUTTON, "image_zoom_mousebutton"),
    ZIZUZA_ID_NAME(A_INHERIT, "inherit"),
    ZIZUZA_ID_NAME(A_LAST_GEOMETRY_DIRECTORY, "default_mesh_path"),
    ZIZUZA_ID_NAME(A_LAST_IMAGE_DIRECTORY, "default_texture_path"),
    ZIZUZA_ID_NAME(A_LAST_PROJECT_DIRECTORY, "default_project_path"),
    ZIZUZA_ID_NAME(A_LAST_RENDER_DIRECTORY, "default_render_path"),
    ZIZUZA_ID_NAME(A_LOAD_INITIAL_STATE, "loadInitialState"),
    ZIZUZA_ID_NAME(A_LOCALDB_DIR, "localDbDirectory"),
    ZIZUZA_ID_NAME(A_MATERIAL_NAMES, "materialNames"),
    ZIZUZA_ID_NAME(A_MAT_PREVIEW_DPI, "preview_resolution"),
    ZIZUZA_ID_NAME(A_MAT_PREVIEW_IMG_SIZE, "preview_size"),
    ZIZUZA_ID_NAME(A_MAT_PREVIEW_SAMPLES_PER_PIXEL, "preview_max_samples"),
    ZIZUZA_ID_NAME(A_MAT_PREVIEW_SHAPE, "preview_material_mode"),
    ZIZUZA_ID_NAME(A_MAXIMIZED, "maximized"),
    ZIZUZA_ID_NAME(A_MAX_CONCURRENT_NIM_UPLOADS, "max_concurrent_nim_uploads"),
    ZIZUZA_ID_NAME(A_MESH_ID, "meshId"),
    ZIZUZA_ID_NAME(A_NET_DAEMON_PORT, "netDaemonPort"),
    ZIZUZA_ID_NAME(A_NET_DAEMON_SELECTION, "netDaemonSelection"),
    ZIZUZA_ID_NAME(A_NET_MASTER_PORT, "netMasterPort"),
    ZIZUZA_ID_NAME(A_NET_RENDER_ENABLED, "netRenderEnabled"),
    ZIZUZA_ID_NAME(A_NET_SUBNET, "netSubnet"),
    ZIZUZA_ID_NAME(A_NET_SUBNET_RANGES, "netSubnetRanges"),
    ZIZUZA_ID_NAME(A_NODE_GRAPH_EDITOR_SCROLL_ACTION, "graph_scroll_action"),
    ZIZUZA_ID_NAME(A_NODE_GRAPH_EDITOR_TOOLBAR, "nodeGraphToolbar"),
    ZIZUZA_ID_NAME(A_NODE_STACK_TOOLBAR, "nodeStackToolbar"),
    ZIZUZA_ID_NAME(A_NORMALS, "normals"),
    ZIZUZA_ID_NAME(A_NUM_CONTROLPOINTS, "controlpoints"),
    ZIZUZA_ID_NAME(A_OBJECT_NAMES, "objectNames"),
    ZIZUZA_ID_NAME(A_OBJIMP_COLOR_SPACE, "rgbColorSpaceId"),
    ZIZUZA_ID_NAME(A_OBJIMP_DIFFUSE, "diffuse"),
    ZIZUZA_ID_NAME(A_OBJIMP_GLOSSY, "glossy"),
    ZIZUZA_ID_NAME(A_OBJIMP_GLOSSY_SPECULAR_SCALE, "glossySpecularScale"),
    ZIZUZA_ID_NAME(A_OBJIMP_IMPORT_IMAGE_TEXTURES, "importImageTextures"),
    ZIZUZA_ID_NAME(A_OBJIMP_IMPORT_MATERIALS, "importMtlMaterials"),
    ZIZUZA_ID_NAME(A_OBJIMP_INVERT_OPACITY_TEX, "textureOpacityInvert"),
    ZIZUZA_ID_NAME(A_OBJIMP_INVERT_OPACITY_VALUE, "textureOpacityValueInvert"),
    ZIZUZA_ID_NAME(A_OBJIMP_SMOOTH_GROUPS_AS_BOUNDARIES, "useSuppliedSmoothGroupsAsBoundaries"),
    ZIZUZA_ID_NAME(A_OBJIMP_SPECULAR, "specular"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_AUTO_ALPHA_IMAGE, "textureAutoAlphaImage"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_BUMP_AS_FLOAT, "textureBumpAsFloatImage"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_BUMP, "textureBump"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_BUMP_USE_SCALE, "textureBumpUseScale"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_DIFFUSE_AS_FLOAT, "textureDiffuseAsFloatImage"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_DIFFUSE, "textureDiffuse"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_OPACITY_AS_FLOAT, "textureOpacityAsFloatImage"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_OPACITY, "textureOpacity"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_ROUGHNESS_AS_FLOAT, "textureRoughnessAsFloatImage"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_ROUGHNESS, "textureRoughness"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_SPECULAR_AS_FLOAT, "textureSpecularAsFloatImage"),
    ZIZUZA_ID_NAME(A_OBJIMP_TEX_SPECULAR, "textureSpecular"),
    ZIZUZA_ID_NAME(A_NIM_GUID, "nimGuid"),
    ZIZUZA_ID_NAME(A_NIM_PARENT_GUID, "nimParentGuid"),
    ZIZUZA_ID_NAME(A_NIM_ROOT_GUID, "nimRootGuid"),
    ZIZUZA_ID_NAME(A_OUTLINER_TOOLBAR, "outlinerToolbar"),
    ZIZUZA_ID_NAME(A_OUT_OF_CORE_ENABLED, "outOfCoreEnabled"),
    ZIZUZA_ID_NAME(A_OUT_OF_CORE_GPU_HEADROOM, "outOfCoreGpuHeadroom"),
    ZIZUZA_ID_NAME(A_OUT_OF_CORE_RAM_LIMIT, "outOfCoreRamLimit"),
    ZIZUZA_ID_NAME(A_PACKAGE, "package"),
    ZIZUZA_ID_NAME(A_PIN_COUNT, "pin_count"),
    ZIZUZA_ID_NAME(A_POLY_MATERIAL_INDICES, "polyMaterialIndices"),
    ZIZUZA_ID_NAME(A_POLY_NORMAL_INDICES, "polyNormalIndices"),
    ZIZUZA_ID_NAME(A_POLY_OBJECT_INDICES, "polyObjectIndices"),
    ZIZUZA_ID_NAME(A_POLY_UVW_INDICES_2, "polyUvwIndices2"),
    ZIZUZA_ID_NAME(A_POLY_UVW_INDICES_3, "polyUvwIndices3"),
    ZIZUZA_ID_NAME(A_POLY_UVW_INDICES, "polyUvwIndices"),
    ZIZUZA_ID_NAME(A_POLY_VERTEX_INDICES, "polyVertexIndices"),
    ZIZUZA_ID_NAME(A_POLY_VERTEX_SPEED, "polyVertexSpeed"),
    ZIZUZA_ID_NAME(A_PRESET, "preset"),
    ZIZUZA_ID_NAME(A_RECENT_PROJECT_FILES, "recentProjectFiles"),
    ZIZUZA_ID_NAME(A_RELOAD, "reload"),
    ZIZUZA_ID_NAME(A_RENDER_MATERIAL_NODES, "renderMaterialNodes"),
    ZIZUZA_ID_NAME(A_RENDER_MESH_NODES, "renderMeshNodes"),
    ZIZUZA_ID_NAME(A_RENDER_PASSES_COUNT, "renderPassesCount"),
    ZIZUZA_ID_NAME(A_RENDER_PASSES_INFO_COUNT, "renderPassesInfoCount"),
    ZIZUZA_ID_NAME(A_RENDER_PASSES_MASK, "renderPassesMask"),
    ZIZUZA_ID_NAME(A_RENDER_PRIORITY_LIST, "devices_using_priority"),
    ZIZUZA_ID_NAME(A_RENDER_PRIORITY, "renderPriority"),
    ZIZUZA_ID_NAME(A_RENDER_RENDERTARGET_NODES, "renderRendertargetNodes"),
    ZIZUZA_ID_NAME(A_RENDER_TEXTURE_NODES, "renderTextureNodes"),
    ZIZUZA_ID_NAME(A_RENDER_TOOLBAR, "renderToolbar"),
    ZIZUZA_ID_NAME(A_RENDER_VIEWPORT_MODE, "viewport_mode"),
    ZIZUZA_ID_NAME(A_ROTATION_ORDER, "rotationOrder"),
    ZIZUZA_ID_NAME(A_ROTATION, "rotation"),
    ZIZUZA_ID_NAME(A_SAVE_INITIAL_STATE, "saveInitialState"),
    ZIZUZA_ID_NAME(A_SCALE, "scale"),
    ZIZUZA_ID_NAME(A_SCRIPT_DEVELOPER_MODE, "scriptDeveloperMode"),
    ZIZUZA_ID_NAME(A_SCRIPT_DIRECTORY, "default_script_path"),
    ZIZUZA_ID_NAME(A_SCRIPT, "script"),
    ZIZUZA_ID_NAME(A_SCRIPT_STORAGE, "scriptStorage"),
    ZIZUZA_ID_NAME(A_SHUTTER_ALIGNMENT, "shutterAlignment"),
    ZIZUZA_ID_NAME(A_SHUTTER_TIME_DISPLAY, "shutterTimeDisplay"),
    ZIZUZA_ID_NAME(A_SHUTTER_TIME, "shutterTime"),
    ZIZUZA_ID_NAME(A_SIZE, "size"),
    ZIZUZA_ID_NAME(A_SMOOTH_GROUPS, "smoothGroups"),
    ZIZUZA_ID_NAME(A_SOURCE_INFO, "sourceInfo"),
    ZIZUZA_ID_NAME(A_SPACE_MOUSE_INVERT, "space_mouse_invert"),
    ZIZUZA_ID_NAME(A_SPACE_MOUSE_SENSITIVITY, "space_mouse_sensitivity"),
    ZIZUZA_ID_NAME(A_SPLIT_VALUE, "splitValue"),
    ZIZUZA_ID_NAME(A_SUBD_BOUND_INTERP, "subdBoundInterp"),
    ZIZUZA_ID_NAME(A_SUBD_CORNER_INDICES, "subdCornerIndices"),
    ZIZUZA_ID_NAME(A_SUBD_CORNER_SHARPNESS, "subdCornerSharpness"),
    ZIZUZA_ID_NAME(A_SUBD_CREASE_INDICES, "subdCreaseIndices"),
    ZIZUZA_ID_NAME(A_SUBD_CREASE_LENGTH, "subdCreaseLength"),
    ZIZUZA_ID_NAME(A_SUBD_CREASE_SHARPNESS, "subdCreaseSharpness"),
    ZIZUZA_ID_NAME(A_SUBD_FVR_BOUND_INTERP, "subdFaceVaryingBoundInterp"),
    ZIZUZA_ID_NAME(A_SUBD_FVR_PROPAGATE_CORNERS, "subdFaceVaryingPropagateCorners"),
    ZIZUZA_ID_NAME(A_SUBD_LEVEL, "subdLevel"),
    ZIZUZA_ID_NAME(A_SUBD_SCHEME, "subdScheme"),
    ZIZUZA_ID_NAME(A_SUBD_SHARPNESS, "subdSharpness"),
    ZIZUZA_ID_NAME(A_SUBSAMPLING, "subsampling"),
    ZIZUZA_ID_NAME(A_TEX_PREVIEW_SHAPE, "preview_texture_mode"),
    ZIZUZA_ID_NAME(A_TEXT, "text"),
    ZIZUZA_ID_NAME(A_TIME_DISPLAY, "timeDisplay"),
    ZIZUZA_ID_NAME(A_TIME, "time"),
    ZIZUZA_ID_NAME(A_TOOLBAR_PLACEMENT, "toolbarPlacement"),
    ZIZUZA_ID_NAME(A_TRANSFORMS, "transforms"),
    ZIZUZA_ID_NAME(A_TRANSFORM, "transform"),
    ZIZUZA_ID_NAME(A_TRANSLATION, "translation"),
    ZIZUZA_ID_NAME(A_TYPE, "type"),
    ZIZUZA_ID_NAME(A_UNDO_STEPS_COUNT, "undoStepsCount"),
    ZIZUZA_ID_NAME(A_USE_BACKGROUND_IMAGE, "useBackgroundImage"),
    ZIZUZA_ID_NAME(A_USE_NATIVE_FILE_DIALOG, "useNativeFileDialog"),
    ZIZUZA_ID_NAME(A_USER_COPYRIGHT, "copyright"),
    ZIZUZA_ID_NAME(A_USER_CREDITS, "credits"),
    ZIZUZA_ID_NAME(A_USE_RELATIVE_PATHS, "use_relative_paths"),
    ZIZUZA_ID_NAME(A_USER_FULL_NAME, "fullName"),
    ZIZUZA_ID_NAME(A_USER_NICKNAME, "nickName"),
    ZIZUZA_ID_NAME(A_UVWS_2, "uvws2"),
    ZIZUZA_ID_NAME(A_UVWS_3, "uvws3"),
    ZIZUZA_ID_NAME(A_UVWS, "uvws"),
    ZIZUZA_ID_NAME(A_VALUE, "value"),
    ZIZUZA_ID_NAME(A_VERSION, "version"),
    ZIZUZA_ID_NAME(A_VERTICAL_SPLIT, "verticalSplit"),
    ZIZUZA_ID_NAME(A_VERTICES_PER_HAIR, "verticesPerHair"),
    ZIZUZA_ID_NAME(A_VERTICES_PER_POLY, "verticesPerPoly"),
    ZIZUZA_ID_NAME(A_VERTICES, "vertices"),
    ZIZUZA_ID_NAME(A_WINDING_ORDER, "windingOrder"),
};

// Readable names must be unique among the pins but may repeat an attribute's. Some hold spaces or
// capitals, like "falloff index", "efficiency or texture" and "GI_mode", and lookups need them
// exactly so. P_INFOCHANNELS_TYPE is plain "type", so another pin can't take that name.
constexpr IdName pinIdTable[] = {
    ZIZUZA_ID_NAME(P_UNKNOWN, "unknown"),
    ZIZUZA_ID_NAME(P_ABSORPTION, "absorption"),
    ZIZUZA_ID_NAME(P_ALPHA_CHANNEL, "alphachannel"),
    ZIZUZA_ID_NAME(P_ALPHA_SHADOWS, "alphashadows"),
    ZIZUZA_ID_NAME(P_ALPHA_STORES_DEPTH, "alphaStoresDepth"),
    ZIZUZA_ID_NAME(P_ALPHA_STORES_DEPTH_MAX, "alphaStoresDepthMax"),
    ZIZUZA_ID_NAME(P_AMOUNT, "amount"),
    ZIZUZA_ID_NAME(P_AO_DISTANCE, "aodist"),
    ZIZUZA_ID_NAME(P_APERTURE, "aperture"),
    ZIZUZA_ID_NAME(P_APERTURE_ASPECT_RATIO, "apertureAspectRatio"),
    ZIZUZA_ID_NAME(P_APERTURE_EDGE, "aperture_edge"),
    ZIZUZA_ID_NAME(P_APPLY_TONEMAPPING, "applyTonemapping"),
    ZIZUZA_ID_NAME(P_AUTOFOCUS, "autofocus"),
    ZIZUZA_ID_NAME(P_BLACK_LEVEL, "black_level"),
    ZIZUZA_ID_NAME(P_BLOOM_POWER, "bloom_power"),
    ZIZUZA_ID_NAME(P_BORDER_MODE, "borderMode"),
    ZIZUZA_ID_NAME(P_BRIGHTNESS, "brightness"),
    ZIZUZA_ID_NAME(P_BRIGHTNESS_SCALE, "brightness_scale"),
    ZIZUZA_ID_NAME(P_BUMP, "bump"),
    ZIZUZA_ID_NAME(P_CAMERA, "camera"),
    ZIZUZA_ID_NAME(P_CAMERA_MODE, "cameramode"),
    ZIZUZA_ID_NAME(P_CAMERA_VISIBILITY, "camera_visibility"),
    ZIZUZA_ID_NAME(P_CAUSTIC_BLUR, "caustic_blur"),
    ZIZUZA_ID_NAME(P_CIRCULAR, "circular"),
    ZIZUZA_ID_NAME(P_COHERENT_MODE, "coherentMode"),
    ZIZUZA_ID_NAME(P_COHERENT_RATIO, "coherentRatio"),
    ZIZUZA_ID_NAME(P_CONTRAST, "contrast"),
    ZIZUZA_ID_NAME(P_DAY, "day"),
    ZIZUZA_ID_NAME(P_DETAILS, "details"),
    ZIZUZA_ID_NAME(P_DIFFUSE_DEPTH, "diffusedepth"),
    ZIZUZA_ID_NAME(P_DIFFUSE, "diffuse"),
    ZIZUZA_ID_NAME(P_DIMENSIONS, "dimensions"),
    ZIZUZA_ID_NAME(P_DIRECT_LIGHT_IMPORTANCE, "direct_light_importance"),
    ZIZUZA_ID_NAME(P_DISPERSION_COEFFICIENT_B, "dispersion_coefficient_B"),
    ZIZUZA_ID_NAME(P_DISPLACEMENT, "displacement"),
    ZIZUZA_ID_NAME(P_DISTORTION, "distortion"),
    ZIZUZA_ID_NAME(P_DISTRUBUTED_TRACING, "distributedTracing"),
    ZIZUZA_ID_NAME(P_DISTRIBUTION, "distribution"),
    ZIZUZA_ID_NAME(P_DITHERING, "dithering"),
    ZIZUZA_ID_NAME(P_EDGES_ROUNDING, "edgesRounding"),
    ZIZUZA_ID_NAME(P_EFFICIENCY, "efficiency "),
    ZIZUZA_ID_NAME(P_EMISSION, "emission"),
    ZIZUZA_ID_NAME(P_ENABLED, "enabled"),
    ZIZUZA_ID_NAME(P_ENVIRONMENT, "environment"),
    ZIZUZA_ID_NAME(P_EXPLORATION_STRENGTH, "exploration_strength"),
    ZIZUZA_ID_NAME(P_EXPOSURE, "exposure"),
    ZIZUZA_ID_NAME(P_FAKE_SHADOWS, "fake_shadows"),
    ZIZUZA_ID_NAME(P_FALLOFF, "falloff index"),
    ZIZUZA_ID_NAME(P_FILM_INDEX, "filmindex"),
    ZIZUZA_ID_NAME(P_FILM_WIDTH, "filmwidth"),
    ZIZUZA_ID_NAME(P_FILTERSIZE, "filtersize"),
    ZIZUZA_ID_NAME(P_FOCAL_DEPTH, "focalDepth"),
    ZIZUZA_ID_NAME(P_FOCAL_LENGTH, "focalLength"),
    ZIZUZA_ID_NAME(P_FOV, "fov"),
    ZIZUZA_ID_NAME(P_FOVX, "fovx"),
    ZIZUZA_ID_NAME(P_FOVY, "fovy"),
    ZIZUZA_ID_NAME(P_FSTOP, "fstop"),
    ZIZUZA_ID_NAME(P_GAMMA, "gamma"),
    ZIZUZA_ID_NAME(P_GENERAL_VISIBILITY, "general_visibility"),
    ZIZUZA_ID_NAME(P_GEOMETRY, "geometry"),
    ZIZUZA_ID_NAME(P_GI_CLAMP, "giClamp"),
    ZIZUZA_ID_NAME(P_GI_MODE, "GI_mode"),
    ZIZUZA_ID_NAME(P_GLARE_ANGLE, "glare_angle"),
    ZIZUZA_ID_NAME(P_GLARE_BLUR, "glare_blur"),
    ZIZUZA_ID_NAME(P_GLARE_POWER, "glare_power"),
    ZIZUZA_ID_NAME(P_GLARE_RAY_AMOUNT, "glare_ray_amount"),
    ZIZUZA_ID_NAME(P_GLOSSY_DEPTH, "glossydepth"),
    ZIZUZA_ID_NAME(P_GMT_OFFSET, "gmtoffset"),
    ZIZUZA_ID_NAME(P_GRAZING, "grazing"),
    ZIZUZA_ID_NAME(P_GRID_DIMENSIONS, "gridDimensions"),
    ZIZUZA_ID_NAME(P_GRID_DISTANCE, "gridDistance"),
    ZIZUZA_ID_NAME(P_GRID_OFFSET, "gridOffset"),
    ZIZUZA_ID_NAME(P_HIGHLIGHT_BACKFACES, "highlightBackfaces"),
    ZIZUZA_ID_NAME(P_HIGHLIGHT_COMPRESSION, "highlightCompression"),
    ZIZUZA_ID_NAME(P_HOTPIXEL_REMOVAL, "hotpixel_removal"),
    ZIZUZA_ID_NAME(P_HOUR, "hour"),
    ZIZUZA_ID_NAME(P_HUE, "hue"),
    ZIZUZA_ID_NAME(P_ILLUMINATION, "illumination"),
    ZIZUZA_ID_NAME(P_IMAGER, "imager"),
    ZIZUZA_ID_NAME(P_IMPORTANCE_SAMPLING, "importance_sampling"),
    ZIZUZA_ID_NAME(P_INDEX, "index"),
    ZIZUZA_ID_NAME(P_INFOCHANNELS_TYPE, "type"),
    ZIZUZA_ID_NAME(P_INPUT, "input"),
    ZIZUZA_ID_NAME(P_INVERT, "invert"),
    ZIZUZA_ID_NAME(P_INVERT_NORMAL, "invert_normal"),
    ZIZUZA_ID_NAME(P_ISO, "ISO"),
    ZIZUZA_ID_NAME(P_KEEP_ENVIRONMENT, "keep_environment"),
    ZIZUZA_ID_NAME(P_KEEP_UPRIGHT, "keepUpright"),
    ZIZUZA_ID_NAME(P_KERNEL_ALPHA, "kernelalpha"),
    ZIZUZA_ID_NAME(P_KERNEL, "kernel"),
    ZIZUZA_ID_NAME(P_LACUNARITY, "lacunarity"),
    ZIZUZA_ID_NAME(P_LATITUDE, "latitude"),
    ZIZUZA_ID_NAME(P_LAYER_ID, "layerId"),
    ZIZUZA_ID_NAME(P_LEFT_FILTER, "leftFilter"),
    ZIZUZA_ID_NAME(P_LEFT_WORK_PANE, "leftWorkPane"),
    ZIZUZA_ID_NAME(P_LENS_SHIFT, "lensShift"),
    ZIZUZA_ID_NAME(P_LEVEL_OF_DETAIL, "levelOfDetail"),
    ZIZUZA_ID_NAME(P_LIGHT_PASS_ID, "lightPassId"),
    ZIZUZA_ID_NAME(P_LOCK_RES, "lock_res"),
    ZIZUZA_ID_NAME(P_LONGITUDE, "longitude"),
    ZIZUZA_ID_NAME(P_MATERIAL1, "material1"),
    ZIZUZA_ID_NAME(P_MATERIAL2, "material2"),
    ZIZUZA_ID_NAME(P_MATTE, "matte"),
    ZIZUZA_ID_NAME(P_MAX_DEPTH, "maxdepth"),
    ZIZUZA_ID_NAME(P_MAX_DIFFUSEDEPTH, "maxDiffuseDepth"),
    ZIZUZA_ID_NAME(P_MAX_GLOSSYDEPTH, "maxGlossyDepth"),
    ZIZUZA_ID_NAME(P_MAX, "max"),
    ZIZUZA_ID_NAME(P_MAX_REJECTS, "maxrejects"),
    ZIZUZA_ID_NAME(P_MAX_SAMPLES, "maxsamples"),
    ZIZUZA_ID_NAME(P_MAX_SPEED, "maxSpeed"),
    ZIZUZA_ID_NAME(P_MEDIUM, "medium"),
    ZIZUZA_ID_NAME(P_MESH, "mesh"),
    ZIZUZA_ID_NAME(P_MIN_DISPLAY_SAMPLES, "min_display_samples"),
    ZIZUZA_ID_NAME(P_MIN, "min"),
    ZIZUZA_ID_NAME(P_MODEL, "model"),
    ZIZUZA_ID_NAME(P_MONTH, "month"),
    ZIZUZA_ID_NAME(P_NEAR_CLIP_DEPTH, "nearClipDepth"),
    ZIZUZA_ID_NAME(P_NOISE_TYPE, "noiseType"),
    ZIZUZA_ID_NAME(P_NORMALIZE, "normalize"),
    ZIZUZA_ID_NAME(P_NORMAL, "normal"),
    ZIZUZA_ID_NAME(P_NORTHOFFSET, "northoffset"),
    ZIZUZA_ID_NAME(P_OCTAVES, "octaves"),
    ZIZUZA_ID_NAME(P_OFFSET, "offset"),
    ZIZUZA_ID_NAME(P_OMEGA, "omega"),
    ZIZUZA_ID_NAME(P_ON_OFF, "on_off"),
    ZIZUZA_ID_NAME(P_OPACITY, "opacity"),
    ZIZUZA_ID_NAME(P_ORIENTATION, "orientation"),
    ZIZUZA_ID_NAME(P_ORTHOGRAPHIC, "orthographic"),
    ZIZUZA_ID_NAME(P_PARALLELISM, "parallelism"),
    ZIZUZA_ID_NAME(P_PATH_TERM_POWER, "pathTermPower"),
    ZIZUZA_ID_NAME(P_PERSPECTIVE_CORRECTION, "perspectiveCorrection"),
    ZIZUZA_ID_NAME(P_PHASE, "phase"),
    ZIZUZA_ID_NAME(P_PIXEL_ASPECT_RATIO, "pixelAspectRatio"),
    ZIZUZA_ID_NAME(P_POSITION, "pos"),
    ZIZUZA_ID_NAME(P_POSITION_SHIFT, "positionShift"),
    ZIZUZA_ID_NAME(P_POSITION_TYPE, "positionType"),
    ZIZUZA_ID_NAME(P_POST_PROCESSING, "postproc"),
    ZIZUZA_ID_NAME(P_POST_PROC_ENVIRONMENT, "postProcEnvironment"),
    ZIZUZA_ID_NAME(P_POWER, "power"),
    ZIZUZA_ID_NAME(P_PREMULTIPLIED_ALPHA, "premultiplied_alpha"),
    ZIZUZA_ID_NAME(P_PREVIEW_OBJECT_TYPE, "object_type"),
    ZIZUZA_ID_NAME(P_PROJECTION, "projection"),
    ZIZUZA_ID_NAME(P_RADIUS, "radius"),
    ZIZUZA_ID_NAME(P_RANDOM_SEED, "randomSeed"),
    ZIZUZA_ID_NAME(P_RAY_EPSILON, "rayepsilon"),
    ZIZUZA_ID_NAME(P_REFLECTION, "reflection"),
    ZIZUZA_ID_NAME(P_REFRACTION_ALPHA, "refractionAlpha"),
    ZIZUZA_ID_NAME(P_RENDER_LAYER, "renderLayer"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_AMBIENT_LIGHT, "renderPassAmbientLight"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_AMBIENT_OCCLUSION, "renderPassAmbientOcclusion"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_AO_MAX_SAMPLES, "renderPassAOMaxSamples"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_DEPTH, "renderPassDepth"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_DIFFUSE_DIRECT, "renderPassDiffuseDirect"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_DIFFUSE_FILTER, "renderPassDiffuseFilter"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_DIFFUSE_INDIRECT, "renderPassDiffuseIndirect"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_EMIT, "renderPassEmit"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_ENVIRONMENT_MAX_SAMPLES, "renderPassEnvironmentMaxSamples"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_ENVIRONMENT, "renderPassEnvironment"),
    ZIZUZA_ID_NAME(P_RENDER_PASSES, "renderPasses"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_GEOMETRIC_NORMAL, "renderPassGeometricNormal"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_INFO_AFTER_BEAUTY, "renderPassInfoAfterBeauty"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_INFO_MAX_SAMPLES, "renderPassInfoMaxSamples"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_INFO_START_SAMPLES, "renderPassInfoStartSamples"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LAYER_BLACK_SHADOWS, "renderPassLayerBlackShadows"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LAYER_COLOR_SHADOWS, "renderPassLayerColorShadows"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LAYER_REFLECTIONS, "renderPassLayerReflections"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LAYER_SHADOWS, "renderPassLayerShadows"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_1, "renderPassLight1"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_2, "renderPassLight2"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_3, "renderPassLight3"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_4, "renderPassLight4"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_5, "renderPassLight5"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_6, "renderPassLight6"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_7, "renderPassLight7"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_8, "renderPassLight8"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_LIGHT_PASS_ID, "renderPassLightPassId"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_MATERIAL_ID, "renderPassMaterialId"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_MOTION_VECTOR, "renderPassMotionVector"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_OBJECT_ID, "renderPassObjectId"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_POSITION, "renderPassPosition"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_POST_PROCESSING, "renderPassPostProcessing"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_REFLECTION_DIRECT, "renderPassReflectionDirect"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_REFLECTION_FILTER, "renderPassReflectionFilter"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_REFLECTION_INDIRECT, "renderPassReflectionIndirect"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_REFRACTION_FILTER, "renderPassRefractionFilter"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_REFRACTION, "renderPassRefraction"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_RENDER_LAYER_ID, "renderPassRenderLayerId"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_RENDER_LAYER_MASK, "renderPassRenderLayerMask"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_SHADING_NORMAL, "renderPassShadingNormal"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_SSS, "renderPassSSS"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_SUNLIGHT, "renderPassSunLight"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_TANGENT_U, "renderPassTangentU"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_TRANSMISSION_FILTER, "renderPassTransmissionFilter"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_TRANSMISSION, "renderPassTransmission"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_UV_COORD, "renderPassUvCoord"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_VERTEX_NORMAL, "renderPassVertexNormal"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_WIREFRAME, "renderPassWireframe"),
    ZIZUZA_ID_NAME(P_RENDER_PASS_Z_DEPTH, "renderPassZDepth"),
    ZIZUZA_ID_NAME(P_RESOLUTION, "resolution"),
    ZIZUZA_ID_NAME(P_RESPONSE, "response"),
    ZIZUZA_ID_NAME(P_RIGHT_FILTER, "rightFilter"),
    ZIZUZA_ID_NAME(P_RIGHT_WORK_PANE, "rightWorkPane"),
    ZIZUZA_ID_NAME(P_ROTATION_ORDER, "rotationOrder"),
    ZIZUZA_ID_NAME(P_ROTATION, "rotation"),
    ZIZUZA_ID_NAME(P_ROUGHNESS, "roughness"),
    ZIZUZA_ID_NAME(P_RR_PROB, "rrprob"),
    ZIZUZA_ID_NAME(P_SAMPLING_RATE, "sampling_rate"),
    ZIZUZA_ID_NAME(P_SATURATE_TO_WHITE, "saturate_to_white"),
    ZIZUZA_ID_NAME(P_SATURATION, "saturation"),
    ZIZUZA_ID_NAME(P_SCALE, "scale"),
    ZIZUZA_ID_NAME(P_SCATTERING_DIRECTION, "scattering_direction"),
    ZIZUZA_ID_NAME(P_SCATTERING, "scattering"),
    ZIZUZA_ID_NAME(P_SENSOR_WIDTH, "sensorWidth"),
    ZIZUZA_ID_NAME(P_SHADOW_VISIBILITY, "shadow_visibility"),
    ZIZUZA_ID_NAME(P_SHIFT, "shift"),
    ZIZUZA_ID_NAME(P_SHOW_RULERS, "show_rulers"),
    ZIZUZA_ID_NAME(P_SIZE, "size"),
    ZIZUZA_ID_NAME(P_SKY_COLOR, "sky_color"),
    ZIZUZA_ID_NAME(P_SMOOTH, "smooth"),
    ZIZUZA_ID_NAME(P_SPECTRAL_INTENSITY, "spectral_intensity"),
    ZIZUZA_ID_NAME(P_SPECTRAL_SHIFT, "spectral_shift"),
    ZIZUZA_ID_NAME(P_SPECULAR_DEPTH, "speculardepth"),
    ZIZUZA_ID_NAME(P_SPECULAR, "specular"),
    ZIZUZA_ID_NAME(P_STATIC_NOISE, "staticNoise"),
    ZIZUZA_ID_NAME(P_STEREO_DIST, "stereodist"),
    ZIZUZA_ID_NAME(P_STEREO_DIST_FALLOFF, "stereoDistFalloff"),
    ZIZUZA_ID_NAME(P_STEREO_CUTOFF_LATITUDE, "stereoCutoffLatitude"),
    ZIZUZA_ID_NAME(P_STEREO_MODE, "stereoMode"),
    ZIZUZA_ID_NAME(P_STEREO_OUTPUT, "stereoOutput"),
    ZIZUZA_ID_NAME(P_STEREO, "stereo"),
    ZIZUZA_ID_NAME(P_STRENGTH, "strength"),
    ZIZUZA_ID_NAME(P_SUN_DIR, "sundir"),
    ZIZUZA_ID_NAME(P_SUNSET_COLOR, "sunset_color"),
    ZIZUZA_ID_NAME(P_SUN_SIZE, "sun_size"),
    ZIZUZA_ID_NAME(P_SURFACE_BRIGHTNESS, "surfaceBrightness"),
    ZIZUZA_ID_NAME(P_TARGET, "target"),
    ZIZUZA_ID_NAME(P_TEMPERATURE, "temperature"),
    ZIZUZA_ID_NAME(P_TEX_OR_EFF, "efficiency or texture"),
    ZIZUZA_ID_NAME(P_TEXTURE1, "texture1"),
    ZIZUZA_ID_NAME(P_TEXTURE2, "texture2"),
    ZIZUZA_ID_NAME(P_TEXTURE, "texture"),
    ZIZUZA_ID_NAME(P_TIME, "time"),
    ZIZUZA_ID_NAME(P_TOLERANCE, "tolerance"),
    ZIZUZA_ID_NAME(P_TRANSFORM, "transform"),
    ZIZUZA_ID_NAME(P_TRANSLATION, "translation"),
    ZIZUZA_ID_NAME(P_TRANSMISSION, "transmission"),
    ZIZUZA_ID_NAME(P_TURBIDITY, "turbidity"),
    ZIZUZA_ID_NAME(P_TURBULENCE, "turbulence"),
    ZIZUZA_ID_NAME(P_UP, "up"),
    ZIZUZA_ID_NAME(P_UV_SET, "uvSet"),
    ZIZUZA_ID_NAME(P_UV_MAX, "UV_max"),
    ZIZUZA_ID_NAME(P_VARIANCE, "variance"),
    ZIZUZA_ID_NAME(P_VIGNETTING, "vignetting"),
    ZIZUZA_ID_NAME(P_VISIBILITY_ONLY, "visibilityOnly"),
    ZIZUZA_ID_NAME(P_WAVELENGTH, "wavelength"),
    ZIZUZA_ID_NAME(P_WHITE_BALANCE, "white_balance"),
    ZIZUZA_ID_NAME(P_WIDTH, "width"),
    ZIZUZA_ID_NAME(P_Z_DEPTH_MAX, "Z_depth_max"),
};

#undef ZIZUZA_TYPE_NAME
#undef ZIZUZA_ID_NAME

} // namespace idNameRegistryDetail

// The shared registry, filled with the built-in tables. It is handed out as const, so users can
// look names up but not add any.
const IdNameRegistry& IdNameRegistry::instance()
{
    // Pin infos ask for pin names while the library's static objects are built, so the registry
    // must come into being on first use rather than at a fixed point of initialisation.
    static const IdNameRegistry registry;
    // C++ initialises a local static once, even if several threads make the first call together;
    // the others wait until the tables are registered. Later calls only return the reference.
    return registry;
}

// Creates the maps and, if asked to, registers the built-in tables through the same add methods
// that other callers use, so the rows pass the same checks and a clash between two of them is
// reported. Without registerAll the registry starts empty and holds just what is added to it.
IdNameRegistry::IdNameRegistry(bool registerAll) : myMaps(std::make_unique<Maps>())
{
    namespace detail = idNameRegistryDetail;
    // The maps exist by now, so an empty registry can be used like a full one: its lookups report
    // unknown values and return their fallbacks.
    if (!registerAll)
        return;
    // Makes room for all rows at once, so that the maps need not rehash while they are filled. An
    // id table fills two maps with one element per row each, hence two calls with the same count.
    myMaps->attributeIds.reserve(std::size(detail::attributeIdTable));
    myMaps->attributeNames.reserve(std::size(detail::attributeIdTable));
    myMaps->pinIds.reserve(std::size(detail::pinIdTable));
    myMaps->pinNames.reserve(std::size(detail::pinIdTable));
    // Of the type tables only this one gets room in advance; the other three are far shorter.
    myMaps->nodeTypeNames.reserve(std::size(detail::nodeTypeTable));

    // The kinds share no map, so these loops could run in any order. Within one table the order
    // decides which row survives if two clash.
    for (const auto& entry : detail::attributeTypeTable)
        addAttributeType(entry.idName, entry.value);
    for (const auto& entry : detail::pinTypeTable)
        addPinType(entry.idName, entry.value);
    for (const auto& entry : detail::graphTypeTable)
        addGraphType(entry.idName, entry.value);
    for (const auto& entry : detail::nodeTypeTable)
        addNodeType(entry.idName, entry.value);
    // Mind the argument order: the methods take enumerator name, value and readable name, while a
    // row lists the value first. Both names are plain texts, so the compiler wouldn't notice if
    // they were swapped.
    for (const auto& entry : detail::attributeIdTable)
        addAttributeId(entry.idName, entry.value, entry.name);
    // Registered apart from the attributes, so a pin may use the same number or the same readable
    // name as an attribute.
    for (const auto& entry : detail::pinIdTable)
        addPinId(entry.idName, entry.value, entry.name);
}

// Defined here, where Maps is a complete type: the unique_ptr has to delete it, which code that
// sees only a declaration of Maps can't do.
IdNameRegistry::~IdNameRegistry() = default;

// Gives the built-in rows as a pointer and a count, without a copy; they stay valid for the whole
// program. The rows come from the constant table and not from the maps, so types added later don't
// show up in them.
IdNameRegistry::Table<IdNameRegistry::TypeName> IdNameRegistry::attributeTypeTable()
{
    // The namespace has to be written out, because within the class the bare name means this
    // method and not the table.
    return {idNameRegistryDetail::attributeTypeTable, std::size(idNameRegistryDetail::attributeTypeTable)};
}

// Lists the built-in pin types in table order, for callers that want to go through all of them;
// the maps offer no such order.
IdNameRegistry::Table<IdNameRegistry::TypeName> IdNameRegistry::pinTypeTable()
{
    return {idNameRegistryDetail::pinTypeTable, std::size(idNameRegistryDetail::pinTypeTable)};
}

// Needs no filled registry, as it reads no map; the same holds for the other table methods.
IdNameRegistry::Table<IdNameRegistry::TypeName> IdNameRegistry::graphTypeTable()
{
    return {idNameRegistryDetail::graphTypeTable, std::size(idNameRegistryDetail::graphTypeTable)};
}

// The longest of the type lists. Its rows include the NT_IN_ and NT_OUT_ types along with the
// ordinary nodes.
IdNameRegistry::Table<IdNameRegistry::TypeName> IdNameRegistry::nodeTypeTable()
{
    return {idNameRegistryDetail::nodeTypeTable, std::size(idNameRegistryDetail::nodeTypeTable)};
}

// Rows of this table and of the pin table carry three fields, so they come as IdName and not as
// TypeName.
IdNameRegistry::Table<IdNameRegistry::IdName> IdNameRegistry::attributeIdTable()
{
    return {idNameRegistryDetail::attributeIdTable, std::size(idNameRegistryDetail::attributeIdTable)};
}

// The rows are as written in the table; one refused at registration would still be listed here
// although a lookup could not find it.
IdNameRegistry::Table<IdNameRegistry::IdName> IdNameRegistry::pinIdTable()
{
    return {idNameRegistryDetail::pinIdTable, std::size(idNameRegistryDetail::pinIdTable)};
}

// Adds to the attribute types alone. A missing name or a value already in use is reported and
// changes nothing; the caller gets no return value to test.
void IdNameRegistry::addAttributeType(const char* idName, int32_t value)
{
    idNameRegistryDetail::addTypeName(myMaps->attributeTypeNames, idNameRegistryDetail::attributeTypeKind, idName,
                                      value);
}

// A pin type may have the same number as an attribute, graph or node type, because only
// pinTypeNames is searched for a clash.
void IdNameRegistry::addPinType(const char* idName, int32_t value)
{
    idNameRegistryDetail::addTypeName(myMaps->pinTypeNames, idNameRegistryDetail::pinTypeKind, idName, value);
}

// Keeps the pointer to idName, so a text built at run time must outlive the registry. This holds
// for all the add methods.
void IdNameRegistry::addGraphType(const char* idName, int32_t value)
{
    idNameRegistryDetail::addTypeName(myMaps->graphTypeNames, idNameRegistryDetail::graphTypeKind, idName, value);
}

// A value from the built-in table can't be renamed this way: in a registry that holds the tables
// the call reports the clash and the first name stays.
void IdNameRegistry::addNodeType(const char* idName, int32_t value)
{
    idNameRegistryDetail::addTypeName(myMaps->nodeTypeNames, idNameRegistryDetail::nodeTypeKind, idName, value);
}

// Both the value and the readable name must be new among the attributes. If either is taken,
// neither map is changed, so a later call with a corrected name can still succeed for the same
// value.
void IdNameRegistry::addAttributeId(const char* idName, int32_t value, const char* name)
{
    idNameRegistryDetail::addIdName(myMaps->attributeIds, myMaps->attributeNames, idNameRegistryDetail::attributeIdKind,
                                    idName, value, name);
}

// Uses the pin maps and wording; a readable name already used by an attribute is accepted here.
void IdNameRegistry::addPinId(const char* idName, int32_t value, const char* name)
{
    idNameRegistryDetail::addIdName(myMaps->pinIds, myMaps->pinNames, idNameRegistryDetail::pinIdKind, idName, value,
                                    name);
}

// AT_FLOAT gives "AT_FLOAT". A value without an entry is reported as an unknown attribute type and
// gives an empty text.
const char* IdNameRegistry::attributeTypeName(AttributeType type) const
{
    return idNameRegistryDetail::findTypeName(myMaps->attributeTypeNames, idNameRegistryDetail::attributeTypeKind,
                                              type);
}

// For an unknown value the message reads "Unknown node pin type" followed by the number, the
// longer of the two pin wordings.
const char* IdNameRegistry::pinTypeName(NodePinType type) const
{
    return idNameRegistryDetail::findTypeName(myMaps->pinTypeNames, idNameRegistryDetail::pinTypeKind, type);
}

// Also used by itemTypeName for items that are graphs.
const char* IdNameRegistry::graphTypeName(NodeGraphType type) const
{
    return idNameRegistryDetail::findTypeName(myMaps->graphTypeNames, idNameRegistryDetail::graphTypeKind, type);
}

// Also used by itemTypeName for items that are nodes. A type has a name only once it was
// registered, so a node type defined elsewhere needs addNodeType first.
const char* IdNameRegistry::nodeTypeName(NodeType type) const
{
    return idNameRegistryDetail::findTypeName(myMaps->nodeTypeNames, idNameRegistryDetail::nodeTypeKind, type);
}

// Gives the readable name, "transform" for A_TRANSFORM; attributeIdName gives the enumerator's
// spelling, "A_TRANSFORM".
const char* IdNameRegistry::attributeName(AttributeId id) const
{
    const auto* entry = idNameRegistryDetail::findId(myMaps->attributeIds, idNameRegistryDetail::attributeIdKind, id);
    // findId has reported the unknown id already, so only the empty text is left to return. A
    // registered name can't be empty, so an empty result does mean a failed lookup.
    return entry ? entry->name : "";
}

// Searches the same map as attributeName and takes the other field of the entry.
const char* IdNameRegistry::attributeIdName(AttributeId id) const
{
    const auto* entry = idNameRegistryDetail::findId(myMaps->attributeIds, idNameRegistryDetail::attributeIdKind, id);
    return entry ? entry->idName : "";
}

// Turns a readable name into its id. "unknown" is itself a registered name, so A_UNKNOWN comes
// back for it without an error, while for a name that isn't registered it comes back after one;
// the result alone doesn't tell the two apart.
AttributeId IdNameRegistry::attributeId(const char* name) const
{
    const auto* entry =
        idNameRegistryDetail::findReadableName(myMaps->attributeNames, idNameRegistryDetail::attributeIdKind, name);
    // The map keeps plain integers so that attributes and pins can share its type; the cast gives
    // the value back the enumeration it was registered from.
    return entry ? static_cast<AttributeId>(entry->value) : A_UNKNOWN;
}

// Goes straight from the readable name to the enumerator's spelling, "scale" to "A_SCALE". One
// lookup is enough because the entry found by name holds the spelling too. A null or unregistered
// name is reported and gives an empty text.
const char* IdNameRegistry::attributeIdName(const char* name) const
{
    const auto* entry =
        idNameRegistryDetail::findReadableName(myMaps->attributeNames, idNameRegistryDetail::attributeIdKind, name);
    return entry ? entry->idName : "";
}

// P_POSITION gives "pos". Pin infos call for names while static objects are being built, so this
// has to work before main starts.
const char* IdNameRegistry::pinName(PinId id) const
{
    const auto* entry = idNameRegistryDetail::findId(myMaps->pinIds, idNameRegistryDetail::pinIdKind, id);
    return entry ? entry->name : "";
}

// The enumerator's spelling, "P_POSITION" where pinName gives "pos".
const char* IdNameRegistry::pinIdName(PinId id) const
{
    const auto* entry = idNameRegistryDetail::findId(myMaps->pinIds, idNameRegistryDetail::pinIdKind, id);
    return entry ? entry->idName : "";
}

// Finds pins only: a name that belongs just to an attribute, such as "filename", is reported as an
// unknown pin name and gives P_UNKNOWN.
PinId IdNameRegistry::pinId(const char* name) const
{
    const auto* entry = idNameRegistryDetail::findReadableName(myMaps->pinNames, idNameRegistryDetail::pinIdKind, name);
    // P_UNKNOWN is also the proper answer for the registered name "unknown", so only the error
    // line marks a failed lookup.
    return entry ? static_cast<PinId>(entry->value) : P_UNKNOWN;
}

// The overload for a readable name, "pos" to "P_POSITION". It searches the map by name, whereas
// the overload for an id searches by value, so their error lines differ: one names a pin name, the
// other a pin ID.
const char* IdNameRegistry::pinIdName(const char* name) const
{
    const auto* entry = idNameRegistryDetail::findReadableName(myMaps->pinNames, idNameRegistryDetail::pinIdKind, name);
    return entry ? entry->idName : "";
}

// Names the type of any item, node or graph, through the lookup that fits it.
const char* IdNameRegistry::itemTypeName(const NodeItem* item) const
{
    // A null pointer is replaced by the null item, so the code below has a real object to ask and
    // the caller gets that item's type name.
    const NodeItem& named = item != nullptr ? *item : nullItem();
    // Node types and graph types are separate enumerations with separate maps, so the kind must be
    // known before the type is read. static_cast checks nothing at run time; isNode() is what
    // makes the cast to Node valid.
    if (named.isNode())
        return nodeTypeName(static_cast<const Node&>(named).type());
    // An item that isn't a node is taken to be a graph. A third kind of item would need a test of
    // its own before this line, as the cast would then be wrong.
    return graphTypeName(static_cast<const NodeGraph&>(named).type());
}
