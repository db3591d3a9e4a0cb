/*
 * Turns one static table of render passes into an indexed catalogue and answers lookups by pass ID
 * or pin from it. The first lookup that needs the catalogue builds it: the rows become public
 * records with group and blending names filled in, and two maps lead from ID and pin to a row's
 * position. Lookups come in two kinds, those that tell the caller when nothing matches and those
 * that report an error and fall back to the Beauty pass. The shadow and single-channel tests and
 * the group and blending names work without the catalogue.
 */
#include "image/RenderPassCatalogue.h"

#include <array>
#include <iterator>
#include <map>

#include "base/Log.h"
#include "base/NeverDestroyed.h"

namespace renderPassCatalogueDetail
{

// The value is a plain integer so that one row type and one search serve both enums. The compiler
// therefore does not notice a group looked up in the blending table or the reverse.
struct NamedValue
{
    int32_t value;
    const char* name;
};

// Every group used in the pass table needs a row here, or its records are built with a null group
// name and an error is reported for each of them.
const NamedValue groupNames[] = {
    {RENDER_PASS_GROUP_NONE, "None"},
    {RENDER_PASS_GROUP_BEAUTY, "Beauty passes"},
    {RENDER_PASS_GROUP_LAYER, "Render layer passes"},
    {RENDER_PASS_GROUP_POST_PROC, "Post processing passes"},
    {RENDER_PASS_GROUP_LIGHT, "Lighting passes"},
    {RENDER_PASS_GROUP_INFO, "Info passes"},
};

const NamedValue blendingModeNames[] = {
    {BLENDING_MODE_NONE, "None"},
    {BLENDING_MODE_ALPHA, "Alpha"},
    {BLENDING_MODE_ADD, "Add"},
    {BLENDING_MODE_MULTIPLY, "Multiply"},
};

// The table's length is deduced from the array, so a new row is searched without any other change.
// A value without a row is reported and gives null, which callers have to expect: the public name
// functions at the end pass it on as it is.
template <size_t N>
const char* nameOf(const NamedValue (&table)[N], int32_t value)
{
    for (const NamedValue& entry : table)
        if (entry.value == value)
            return entry.name;
    reportError("Enum id %d not found", value);
    return nullptr;
}

// One row of the pass table. It holds only enum values for group and blending; their display names
// are looked up when the catalogue is built.
struct PassEntry
{
    RenderPassId id;
    const char* name;
    const char* shortName;
    RenderPassGroupId group;
    BlendingModeId blending;
    // The key of the search by pin, so it has to differ from row to row. Beauty carries P_UNKNOWN.
    PinId pin;
    const char* description;
};

// Short names that keep the table rows readable. The two enums each have a "none" value, hence
// NONE for the group and NO_BLEND for the blending mode.
constexpr RenderPassGroupId NONE = RENDER_PASS_GROUP_NONE;
constexpr RenderPassGroupId BEAUTY = RENDER_PASS_GROUP_BEAUTY;
constexpr RenderPassGroupId LAYER = RENDER_PASS_GROUP_LAYER;
constexpr RenderPassGroupId POST = RENDER_PASS_GROUP_POST_PROC;
constexpr RenderPassGroupId LIGHT = RENDER_PASS_GROUP_LIGHT;
constexpr RenderPassGroupId INFO = RENDER_PASS_GROUP_INFO;
constexpr BlendingModeId NO_BLEND = BLENDING_MODE_NONE;
constexpr BlendingModeId ALPHA = BLENDING_MODE_ALPHA;
constexpr BlendingModeId ADD = BLENDING_MODE_ADD;
constexpr BlendingModeId MULTIPLY = BLENDING_MODE_MULTIPLY;

// Shared by the geometric, vertex and shading normal rows, so a change of wording shows in all
// three.
const char* const normalDescription =
    "Assigns a colour for the geometry normal at the position hit by the camera ray.";

// Catalogue order is the order of every pass list built from it.
const PassEntry passes[renderPassCount] = {
    {RENDER_PASS_BEAUTY, "Beauty", "Main", NONE, NO_BLEND, P_UNKNOWN, "Main render."},
    {RENDER_PASS_EMIT, "Emitters", "Emit", BEAUTY, ADD, P_RENDER_PASS_EMIT,
     "Contains all samples where the camera ray hits an emitter"},
    {RENDER_PASS_ENVIRONMENT, "Environment", "Env", BEAUTY, ADD, P_RENDER_PASS_ENVIRONMENT,
     "Contains the environment of the scene."},
    {RENDER_PASS_DIFFUSE_DIRECT, "Diffuse direct", "DifD", BEAUTY, ADD, P_RENDER_PASS_DIFFUSE_DIRECT,
     "Contains all samples where a diffuse material is directly lit."},
    {RENDER_PASS_DIFFUSE_INDIRECT, "Diffuse indirect", "DifI", BEAUTY, ADD, P_RENDER_PASS_DIFFUSE_INDIRECT,
     "Contains all samples where a diffuse material is indirectly lit (GI)."},
    {RENDER_PASS_REFLECTION_DIRECT, "Reflection direct", "RefD", BEAUTY, ADD, P_RENDER_PASS_REFLECTION_DIRECT,
     "Contains all samples where direct light is reflected."},
    {RENDER_PASS_REFLECTION_INDIRECT, "Reflection indirect", "RefI", BEAUTY, ADD, P_RENDER_PASS_REFLECTION_INDIRECT,
     "Contains all samples where indirect light is reflected."},
    {RENDER_PASS_REFRACTION, "Refraction", "Refr", BEAUTY, ADD, P_RENDER_PASS_REFRACTION,
     "Contains all samples where the camera ray was refracted by a specular material on the first bounce."},
    {RENDER_PASS_TRANSMISSION, "Transmission", "Tran", BEAUTY, ADD, P_RENDER_PASS_TRANSMISSION,
     "Contains all samples where the camera ray is transmitted by a diffuse material on the first bounce."},
    {RENDER_PASS_SSS, "Subsurface scattering", "SSS", BEAUTY, ADD, P_RENDER_PASS_SSS,
     "Contains all samples that scattered in a volume visible from the camera."},
    {RENDER_PASS_POST_PROC, "Post processing", "Post", POST, ADD, P_RENDER_PASS_POST_PROCESSING,
     "Contains the post-processing applied to the beauty pass. When enabled, no post-processing is applied to the "
     "beauty pass itself."},
    {RENDER_PASS_LAYER_SHADOWS, "Shadows", "LSh", LAYER, ALPHA, P_RENDER_PASS_LAYER_SHADOWS,
     "Contains shadows cast by objects in the active render layer on objects in the other render layers. Combines "
     "black shadows and colored shadows in a single image."},
    {RENDER_PASS_LAYER_BLACK_SHADOWS, "Black shadows", "LBSh", LAYER, MULTIPLY, P_RENDER_PASS_LAYER_BLACK_SHADOWS,
     "Contains shadows cast by opaque objects in the active render layer on objects in the other render layers. "
     "NOTE: this render pass doesn't work if the alpha channel is disabled."},
    {RENDER_PASS_LAYER_COLOR_SHADOWS, "Colored shadows", "LCSh", LAYER, MULTIPLY, P_RENDER_PASS_LAYER_COLOR_SHADOWS,
     "Contains shadows cast by specular materials with fake shadows enabled in the active render layer on objects "
     "in the other render layers."},
    {RENDER_PASS_LAYER_REFLECTIONS, "Reflections", "LRef", LAYER, ADD, P_RENDER_PASS_LAYER_REFLECTIONS,
     "Contains light reflected by the objects in the active layer on the objects in all the other layers"},
    {RENDER_PASS_AMBIENT_LIGHT, "Ambient light", "ALi", LIGHT, ADD, P_RENDER_PASS_AMBIENT_LIGHT,
     "Captures the ambient light (sky and environment) in the scene"},
    {RENDER_PASS_SUNLIGHT, "Sunlight", "SLi", LIGHT, ADD, P_RENDER_PASS_SUNLIGHT, "Captures the sunlight in the scene."},
    {RENDER_PASS_LIGHT_1, "Light pass 1", "Li1", LIGHT, ADD, P_RENDER_PASS_LIGHT_1,
     "Captures the light of the emitters with light pass ID 1."},
    {RENDER_PASS_LIGHT_2, "Light pass 2", "Li2", LIGHT, ADD, P_RENDER_PASS_LIGHT_2,
     "Captures the light of the emitters with light pass ID 2."},
    {RENDER_PASS_LIGHT_3, "Light pass 3", "Li3", LIGHT, ADD, P_RENDER_PASS_LIGHT_3,
     "Captures the light of the emitters with light pass ID 3."},
    {RENDER_PASS_LIGHT_4, "Light pass 4", "Li4", LIGHT, ADD, P_RENDER_PASS_LIGHT_4,
     "Captures the light of the emitters with light pass ID 4."},
    {RENDER_PASS_LIGHT_5, "Light pass 5", "Li5", LIGHT, ADD, P_RENDER_PASS_LIGHT_5,
     "Captures the light of the emitters with light pass ID 5."},
    {RENDER_PASS_LIGHT_6, "Light pass 6", "Li6", LIGHT, ADD, P_RENDER_PASS_LIGHT_6,
     "Captures the light of the emitters with light pass ID 6."},
    {RENDER_PASS_LIGHT_7, "Light pass 7", "Li7", LIGHT, ADD, P_RENDER_PASS_LIGHT_7,
     "Captures the light of the emitters with light pass ID 7."},
    {RENDER_PASS_LIGHT_8, "Light pass 8", "Li8", LIGHT, ADD, P_RENDER_PASS_LIGHT_8,
     "Captures the light of the emitters with light pass ID 8."},
    {RENDER_PASS_GEOMETRIC_NORMAL, "Geometric normal", "GN", INFO, NO_BLEND, P_RENDER_PASS_GEOMETRIC_NORMAL,
     normalDescription},
    {RENDER_PASS_VERTEX_NORMAL, "Vertex normal", "VN", INFO, NO_BLEND, P_RENDER_PASS_VERTEX_NORMAL, normalDescription},
    {RENDER_PASS_SHADING_NORMAL, "Shading normal", "SN", INFO, NO_BLEND, P_RENDER_PASS_SHADING_NORMAL,
     normalDescription},
    {RENDER_PASS_Z_DEPTH, "Z-depth", "Z", INFO, NO_BLEND, P_RENDER_PASS_Z_DEPTH,
     "Assigns a gray value propertional to the camera ray hit distance."},
    {RENDER_PASS_POSITION, "Position", "Pos", INFO, NO_BLEND, P_RENDER_PASS_POSITION,
     "Assigns RGB values according the intersection point of the camera ray."},
    {RENDER_PASS_UV_COORD, "UV coordinates", "UV", INFO, NO_BLEND, P_RENDER_PASS_UV_COORD,
     "Assigns RGB values according the geometry's texture coordinates."},
    {RENDER_PASS_TANGENT_U, "Texture tangent", "Tang", INFO, NO_BLEND, P_RENDER_PASS_TANGENT_U,
     "The tangent vector of U texture coordinates (Dp du)."},
    {RENDER_PASS_MOTION_VECTOR, "Motion vector", "MV", INFO, NO_BLEND, P_RENDER_PASS_MOTION_VECTOR,
     "Assigns a colour proportional to the velocity of the objects in the scene. When enabled, motion blur render "
     "is disabled."},
    {RENDER_PASS_MATERIAL_ID, "Material ID", "MID", INFO, NO_BLEND, P_RENDER_PASS_MATERIAL_ID,
     "Assigns RGB values according the material mapped to the geometry."},
    {RENDER_PASS_OBJECT_ID, "Object ID", "OID", INFO, NO_BLEND, P_RENDER_PASS_OBJECT_ID,
     "Colours each distinct object in the scene with a colour based on it's ID."},
    {RENDER_PASS_LIGHT_PASS_ID, "Light pass ID", "LPid", INFO, NO_BLEND, P_RENDER_PASS_LIGHT_PASS_ID,
     "Colours emitters based on their light pass ID."},
    {RENDER_PASS_RENDER_LAYER_ID, "Render layer ID", "RLID", INFO, NO_BLEND, P_RENDER_PASS_RENDER_LAYER_ID,
     "Colours objects on the same layer with the same color based on the render layer ID."},
    {RENDER_PASS_RENDER_LAYER_MASK, "Render layer mask", "RLMa", INFO, NO_BLEND, P_RENDER_PASS_RENDER_LAYER_MASK,
     "Mask for geometry on the active render layer"},
    {RENDER_PASS_WIREFRAME, "Wireframe", "Wire", INFO, NO_BLEND, P_RENDER_PASS_WIREFRAME,
     "Wireframe display of the geometry."},
    {RENDER_PASS_AMBIENT_OCCLUSION, "Ambient occlusion", "AO", INFO, NO_BLEND, P_RENDER_PASS_AMBIENT_OCCLUSION,
     "Assigns a colour to the camera ray's hit point proportional to the amount of occlusion by other geometry."},
};

// The four members are filled together and share one numbering: position i in the records and in
// the IDs is row i of the pass table, and both maps hold such positions. It is handed out only as
// const, so readers need no lock once it is built.
struct Catalogue
{
    std::array<Zizuza::ApiRenderPassInfo, renderPassCount> records;
    std::array<RenderPassId, renderPassCount> ids;
    // Maps to positions instead of indexing by the ID's value, so IDs may have gaps and the table
    // may list them in any order.
    std::map<RenderPassId, size_t> positionById;
    std::map<PinId, size_t> positionByPin;

    // Runs inside the initialisation of the static in catalogue(), so nothing called from here may
    // call catalogue() again: re-entering a static's initialisation is undefined behaviour.
    Catalogue()
    {
        for (size_t i = 0; i < renderPassCount; ++i)
        {
            const PassEntry& e = passes[i];
            // The values are matched to the record's members by position, so their order here must
            // follow the declaration of the record. The sixth tells info passes from the others:
            // true for Z-depth, false for Emitters, whose last two values become "Add" and "Beauty
            // passes".
            records[i] = {e.id,
                          e.pin,
                          e.name,
                          e.shortName,
                          e.description,
                          e.group == RENDER_PASS_GROUP_INFO,
                          e.blending,
                          e.group,
                          nameOf(blendingModeNames, e.blending),
                          nameOf(groupNames, e.group)};
            ids[i] = e.id;
            // emplace keeps the entry already there, so if two rows shared an ID or a pin the
            // earlier one would be found and the later one passed over without a report.
            positionById.emplace(e.id, i);
            positionByPin.emplace(e.pin, i);
        }
    }
};

// Built on first use; a function-local static makes the build thread-safe. Never destroyed: the
// render thread reads it while the exit handlers run.
const Catalogue& catalogue()
{
    static const NeverDestroyed<Catalogue> instance;
    return *instance;
}

// Null for an ID without a row, with no report; the callers decide whether that is an error. A
// record found stays valid for the rest of the process, since the catalogue is neither changed nor
// destroyed.
const Zizuza::ApiRenderPassInfo* findRecord(RenderPassId id)
{
    const Catalogue& c = catalogue();
    const auto found = c.positionById.find(id);
    return found == c.positionById.end() ? nullptr : &c.records[found->second];
}

// P_UNKNOWN is a key like the others here: it finds the Beauty row, not null.
const Zizuza::ApiRenderPassInfo* findRecordForPin(PinId pin)
{
    const Catalogue& c = catalogue();
    const auto found = c.positionByPin.find(pin);
    return found == c.positionByPin.end() ? nullptr : &c.records[found->second];
}

} // namespace renderPassCatalogueDetail

// There is always a record to refer to: an unknown ID is reported and answered with the first row.
// That row must stay Beauty, because the fallback goes by position and not by ID.
const Zizuza::ApiRenderPassInfo& renderPassInfo(RenderPassId id)
{
    if (const Zizuza::ApiRenderPassInfo* record = renderPassCatalogueDetail::findRecord(id))
        return *record;
    reportError("render pass ID %d not found", int(id));
    return renderPassCatalogueDetail::catalogue().records[0];
}

// An unknown ID gives "Beauty" after an error report, never null.
const char* renderPassName(RenderPassId id)
{
    return renderPassInfo(id).name;
}

// Falls back in the same way, here to "Main".
const char* renderPassShortName(RenderPassId id)
{
    return renderPassInfo(id).shortName;
}

// Listed by ID because the group cannot tell: the layer group holds the reflections pass as well.
// A new shadow pass has to be added here by hand. An ID without a row gives false and no report.
bool isShadowPass(RenderPassId id)
{
    return id == RENDER_PASS_LAYER_SHADOWS || id == RENDER_PASS_LAYER_BLACK_SHADOWS ||
           id == RENDER_PASS_LAYER_COLOR_SHADOWS;
}

// No column of the table records this, and the info group mixes both kinds: Z-depth is listed,
// Position is not. A new pass counts as having several channels until it is added here.
bool isSingleChannelPass(RenderPassId id)
{
    return id == RENDER_PASS_Z_DEPTH || id == RENDER_PASS_AMBIENT_OCCLUSION || id == RENDER_PASS_RENDER_LAYER_MASK;
}

// On false the ID is left as the caller set it, so it must not be read without checking the
// result.
bool findRenderPassIdForPinId(PinId pin, RenderPassId& id)
{
    const Zizuza::ApiRenderPassInfo* record = renderPassCatalogueDetail::findRecordForPin(pin);
    if (record == nullptr)
        return false;
    id = record->id;
    return true;
}

// Unlike the search the other way, this one always writes its output. P_UNKNOWN alone does not
// mean failure, since Beauty gives it together with true; only the result tells the two apart.
bool findPinIdForRenderPassId(RenderPassId id, PinId& pin)
{
    const Zizuza::ApiRenderPassInfo* record = renderPassCatalogueDetail::findRecord(id);
    pin = record != nullptr ? record->pinId : P_UNKNOWN;
    return record != nullptr;
}

// For callers that need some pass whatever the pin. Beauty may be a real match or the fallback,
// and only the error report distinguishes them; findRenderPassIdForPinId lets the caller tell.
RenderPassId pinIdToRenderPassId(PinId pin)
{
    if (const Zizuza::ApiRenderPassInfo* record = renderPassCatalogueDetail::findRecordForPin(pin))
        return record->id;
    reportError("invalid pin ID %d", int(pin));
    return RENDER_PASS_BEAUTY;
}

// The IDs in table order, Beauty first. The array belongs to the catalogue: the caller must not
// free it and may keep the pointer.
const RenderPassId* getAllRenderPassIds(size_t& count)
{
    count = renderPassCount;
    return renderPassCatalogueDetail::catalogue().ids.data();
}

// Null, after an error report, for a value that is not in the table; unlike the pass names there
// is no fallback text.
const char* renderPassGroupName(RenderPassGroupId group)
{
    return renderPassCatalogueDetail::nameOf(renderPassCatalogueDetail::groupNames, group);
}

const char* renderPassBlendingModeName(BlendingModeId mode)
{
    return renderPassCatalogueDetail::nameOf(renderPassCatalogueDetail::blendingModeNames, mode);
}
