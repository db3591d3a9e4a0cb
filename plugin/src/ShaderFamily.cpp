/*
 * Describes a family of shader plug-ins as table rows and drives their shared behaviour from those
 * rows. Three functions build the rows, makeFamily joins them, and shaderFamily keeps the one list
 * that registration and the shader objects look up by id. A FamilyShader takes the row of its id
 * and uses it to write defaults, switch inputs in the description, answer add buttons, pass
 * messages to a linked shader and choose a preview colour. Classes with behaviour of their own
 * derive from it and still need a row. The Register functions at the end are the entry points, one
 * for each row.
 */
#include "ShaderFamily.h"

#include <cstdint>
#include <utility>

#include "EmissionShaders.h"
#include "GradientTexture.h"
#include "ImageTexture.h"
#include "ProjectionShaders.h"
#include "core/DescriptionHelpers.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

// The info flags most members register with (0x80000000); the host reads them.
constexpr Int32 kShaderFlagged = INT32_MIN;
// For members that answer both messages and descriptions through the family code. Where a bit is
// missing, FamilyShader hands that call straight to ShaderData.
constexpr Int32 kShaderHandlesBoth = HANDLES_MESSAGES | HANDLES_DESCRIPTION;

// Describes a button that puts a new float texture holding this value into the link. Nothing is
// created here; pressAddButton acts on the entry, and only while the link is empty.
AddButton floatInto(Int32 button, Int32 link, Float value)
{
    return {button, AddInput::Float, link, value};
}
// The same kind of entry for a transform, which needs no start value.
AddButton transformInto(Int32 button, Int32 link)
{
    return {button, AddInput::Transform, link};
}
// The same kind of entry for a projection.
AddButton projectionInto(Int32 button, Int32 link)
{
    return {button, AddInput::Projection, link};
}

// The host's allocator takes no argument, so it cannot be told which member to make. Instantiating
// FamilyMember once per id gives each row a function of its own, for example
// FamilyMember<ID_MIX_TEXTURE>::Alloc. Rows whose class has its own code name that class's Alloc
// instead.
template <Int32 Id>
DataAllocator* generic()
{
    return &FamilyMember<Id>::Alloc;
}

// The spectra, the float and image textures and the procedural patterns.
std::vector<ShaderMember> spectraAndPatterns()
{
    // After the allocator a row holds the preview kind, the handled calls, the defaults, the
    // inputs as {element, link} pairs and the buttons, then optionally the link that receives
    // messages and the anyLinkCounts switch, which only the Gaussian row sets. For transforms and
    // projections the element is the button itself, as with 1119 in ImageTexture; a float input
    // has a separate one, such as 1121 beside button 1120. Numbers count only within their own
    // row: 1224 is a button in RidgedFractal and a link in TurbulenceTexture. Changing a number
    // cuts off values that stored documents keep under it.
    return {
        {"RgbSpectrum", ID_RGB_SPECTRUM, "RgbSpectrum", 10011, kShaderFlagged, &RgbSpectrum::Alloc, Preview::OwnColour, 0,
         {defaultVector(1200, 0.9, 0.9, 0.9)}, {}, {}},
        {"Gaussianspectrum", ID_GAUSSIAN_SPECTRUM, "GaussianSpectrum", 10021, kShaderFlagged, generic<ID_GAUSSIAN_SPECTRUM>(), Preview::White, kShaderHandlesBoth,
         {defaultFloat(1093, 1.0), defaultFloat(1094, 0.255), defaultFloat(1095, 0.9)},
         {{1099, 1090}, {1100, 1091}, {1101, 1092}},
         {floatInto(1096, 1090, 1.0), floatInto(1097, 1091, 0.0), floatInto(1098, 1092, 0.5)}, 0, true},
        {"FloatTexture", ID_FLOAT_TEXTURE, "FloatTexture", 10020, kShaderFlagged, &FloatTexture::Alloc, Preview::Value, HANDLES_MESSAGES,
         {defaultFloat(1080, 0.5)}, {}, {}},
        {"ImageTexture", ID_IMAGE_TEXTURE, "ImageTexture", 10025, kShaderFlagged, &ImageTexture::Alloc, Preview::Bitmap, kShaderHandlesBoth,
         {{1100, EntryKind::Text}, {1108, EntryKind::File}, defaultLink(1101), defaultFloat(1109, 1.0), defaultLink(1110), defaultLink(1111), defaultFloat(1102, 2.2),
          defaultBool(1104, false), defaultInt(1105, 0), defaultBool(1113, true), defaultBool(1114, false), defaultBool(991, false), defaultInt(2000, 0),
          defaultInt(2001, 0), defaultFloat(2002, 25.0), defaultFloat(1106, 1.0), defaultFloat(1107, 1.0)},
         {{1121, 1101}, {1119, 1110}, {1118, 1111}},
         {projectionInto(1118, 1111), transformInto(1119, 1110), floatInto(1120, 1101, 1.0)}},
        {"FalloffmapData", ID_FALLOFF_MAP, "zizuzaFalloffMap", 10012, kShaderFlagged, generic<ID_FALLOFF_MAP>(), Preview::Red, 0,
         {defaultFloat(1160, 0.0), defaultFloat(1161, 1.0), defaultFloat(1162, 6.0)}, {}, {}},
        {"RidgedFractal", ID_RIDGED_FRACTAL, "RidgedFractal", 10029, kShaderFlagged, generic<ID_RIDGED_FRACTAL>(), Preview::White, kShaderHandlesBoth,
         {defaultLink(1210), defaultLink(1211), defaultLink(1214), defaultFloat(1219, 0.9), defaultFloat(1220, 0.0), defaultFloat(1221, 0.5), defaultInt(1223, 2), defaultFloat(1212, 3.0),
          defaultFloat(1215, 1.0), defaultFloat(1216, 1.0), defaultFloat(1217, 1.0)},
         {{1229, 1210}, {1230, 1211}, {1231, 1214}, {1225, 1222}, {1224, 1218}},
         {transformInto(1224, 1218), projectionInto(1225, 1222), floatInto(1226, 1210, 1.0), floatInto(1227, 1211, 0.0),
          floatInto(1228, 1214, 0.5)}},
        {"TurbulenceTexture", ID_TURBULENCE_TEXTURE, "TurbulenceTexture", 10033, kShaderFlagged, generic<ID_TURBULENCE_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultLink(1220), defaultLink(1221), defaultLink(1224), defaultLink(1228), defaultLink(1231), defaultFloat(1232, 1.0), defaultFloat(1233, 0.0), defaultFloat(1234, 0.5), defaultInt(1235, 2),
          defaultBool(1237, true), defaultBool(1238, false), defaultFloat(1239, 1.0), defaultFloat(1222, 3.0), defaultFloat(1225, 1.0), defaultFloat(1226, 1.0), defaultFloat(1227, 1.0),
          defaultVector(1230, 0, 0, 0)},
         {{1246, 1220}, {1247, 1221}, {1248, 1224}, {1243, 1228}, {1244, 1231}},
         {floatInto(1240, 1220, 1.0), floatInto(1241, 1221, 0.0), floatInto(1242, 1224, 0.5), transformInto(1243, 1228),
          projectionInto(1244, 1231)}},
        // Buttons 1237 to 1239 fill links the noise conversion does not read; they are kept as
        // stored documents have them.
        {"NoiseTexture", ID_NOISE_TEXTURE, "NoiseTexture", 10059, kShaderFlagged, generic<ID_NOISE_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultInt(1226, 0), defaultInt(1225, 5), defaultBool(1227, false), defaultFloat(1230, 0.5), defaultFloat(1231, 1.0), defaultFloat(1232, 0.01), defaultFloat(1228, 1.0),
          defaultFloat(1229, 0.0), defaultVector(1236, 0, 0, 0), defaultLink(1223), defaultLink(1224)},
         {{1240, 1223}, {1241, 1224}},
         {floatInto(1237, 1220, 1.0), floatInto(1238, 1221, 0.0), floatInto(1239, 1222, 0.5), transformInto(1240, 1223),
          projectionInto(1241, 1224)}},
        {"MarbleTexture", ID_MARBLE_TEXTURE, "MarbleTexture", 10027, kShaderFlagged, generic<ID_MARBLE_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultLink(1120), defaultLink(1122), defaultLink(1124), defaultLink(1125), defaultLink(1135), defaultFloat(1131, 1.0), defaultFloat(1132, 0.0), defaultFloat(1133, 0.5), defaultFloat(1134, 0.5),
          defaultInt(1136, 2), defaultFloat(1123, 5.0), defaultFloat(1126, 1.0), defaultFloat(1127, 1.0), defaultFloat(1128, 1.0)},
         {{1138, 1120}, {1139, 1122}, {1140, 1124}, {1141, 1125}, {1148, 1135}, {1147, 1130}},
         {floatInto(1143, 1120, 1.0), floatInto(1144, 1122, 0.0), floatInto(1145, 1124, 0.5), floatInto(1146, 1125, 0.5),
          transformInto(1147, 1130), projectionInto(1148, 1135)}},
    };
}

// The textures that mix, clamp, correct or invert their inputs.
std::vector<ShaderMember> textureOperators()
{
    // The number that closes most of these rows is the link whose shader gets the member's
    // messages, such as 1131 for MixTexture; ChecksMixTexture names none. It works only together
    // with HANDLES_MESSAGES, because passMessageOn is called behind that test. The buttons and
    // inputs cover other links than this one, except in ClampTexture, where 1040 serves as both.
    return {
        {"MixTexture", ID_MIX_TEXTURE, "MixTexture", 10013, kShaderFlagged, generic<ID_MIX_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultFloat(1133, 0.5), defaultLink(1130), defaultLink(1131), defaultLink(1132)}, {{1135, 1130}}, {floatInto(1134, 1130, 1.0)}, 1131},
        {"ClampTexture", ID_CLAMP_TEXTURE, "ClampTexture", 10016, kShaderFlagged, generic<ID_CLAMP_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultLink(1040), defaultLink(1041), defaultLink(1042), defaultFloat(1043, 0.5), defaultFloat(1044, 0.0), defaultFloat(1045, 1.0)},
         {{1049, 1040}, {1050, 1041}, {1051, 1042}},
         {floatInto(1046, 1040, 1.0), floatInto(1047, 1041, 0.0), floatInto(1048, 1042, 0.5)}, 1040},
        {"ColorCorrectionTexture", ID_COLOR_CORRECTION_TEXTURE, "ColorCorrectionTexture", 10017, kShaderFlagged,
         generic<ID_COLOR_CORRECTION_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultLink(1050), defaultBool(1051, false), defaultLink(1052), defaultFloat(1057, 1.0), defaultFloat(1053, 1.0), defaultFloat(1055, 1.0), defaultFloat(1058, 0.0), defaultFloat(1059, 1.0),
          defaultFloat(1060, 0.001)},
         {{1064, 1052}}, {floatInto(1062, 1052, 1.0)}, 1050},
        {"ChecksMixTexture", ID_CHECKS_MIX_TEXTURE, "ChecksMixTexture", 10014, kShaderFlagged, generic<ID_CHECKS_MIX_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultVector(1030, 4, 4, 4), defaultVector(1031, 0, 0, 0), defaultVector(1032, 0, 0, 0), defaultLink(1034)},
         {{1038, 1033}, {1039, 1034}}, {transformInto(1038, 1033), projectionInto(1039, 1034)}},
        {"CosinemixTexture", ID_COSINEMIX_TEXTURE, "CosinemixTexture", 10018, kShaderFlagged, generic<ID_COSINEMIX_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultFloat(1063, 0.5), defaultLink(1060), defaultLink(1061), defaultLink(1062)}, {{1065, 1060}}, {floatInto(1064, 1060, 1.0)}, 1061},
        {"MultiplyTexture", ID_MULTIPLY_TEXTURE, "MultiplyTexture", 10028, kShaderFlagged, generic<ID_MULTIPLY_TEXTURE>(), Preview::White,
         HANDLES_MESSAGES, {defaultLink(1140), defaultLink(1141)}, {}, {}, 1140},
        {"InvertTexture", ID_INVERT_TEXTURE, "InvertTexture", 10026, kShaderFlagged, generic<ID_INVERT_TEXTURE>(), Preview::White,
         HANDLES_MESSAGES, {}, {}, {}, 1110},
    };
}

// The media, the emissions, and the textures and tools that stand apart.
std::vector<ShaderMember> mediaEmissionsAndTools()
{
    // Several rows handle both calls yet list no inputs or buttons. For them the family code loads
    // the description without switching anything and finds no button to act on, while messages
    // still go on to ShaderData. GradientTexture also passes its messages to the shader in link
    // 1130.
    return {
        {"AbsorptionMedium", ID_ABSORPTION_MEDIUM, "AbsorptionMedium", 10036, 0, generic<ID_ABSORPTION_MEDIUM>(), Preview::White, 0,
         {defaultLink(2000), defaultFloat(2001, 0.01), defaultFloat(2002, 0.0001)}, {}, {}},
        {"ScatteringMedium", ID_SCATTERING_MEDIUM, "ScatteringMedium", 10037, kShaderFlagged, generic<ID_SCATTERING_MEDIUM>(), Preview::White, 0,
         {defaultLink(2020), defaultLink(2021), defaultLink(2023), defaultFloat(2022, 0.0), defaultFloat(2024, 100.0), defaultFloat(2025, 1000.0)}, {}, {}},
        {"BlackBodyEmission", ID_BLACK_BODY_EMISSION, "BlackBodyEmission", 10038, 0, &BlackBodyEmission::Alloc, Preview::White, kShaderHandlesBoth,
         {defaultFloat(2020, 6500.0), defaultFloat(2021, 100.0), defaultBool(2022, true), defaultLink(2023), defaultLink(2024), defaultVector(2025, 0, 0, 0), defaultFloat(2026, 100.0),
          defaultBool(2027, false), defaultBool(2028, true)},
         {}, {}},
        {"TextureEmission", ID_TEXTURE_EMISSION, "TextureEmission", 10039, kShaderFlagged, &TextureEmission::Alloc, Preview::White, kShaderHandlesBoth,
         {defaultLink(2170), defaultFloat(2171, 100.0), defaultLink(2172), defaultVector(2173, 0, 0, 0), defaultFloat(2174, 100.0), defaultBool(2175, false), defaultBool(2176, true)}, {}, {}},
        {"DirtTextureData", ID_DIRT_TEXTURE, "DirtTexture", 10044, kShaderFlagged, generic<ID_DIRT_TEXTURE>(), Preview::Red, 0,
         {defaultFloat(1240, 1.0), defaultFloat(1241, 1.0), defaultFloat(1242, 1.0), defaultBool(1243, false)}, {}, {}},
        {"SineWaveTexture", ID_SINE_WAVE_TEXTURE, "SineWaveTexture", 10031, kShaderFlagged, generic<ID_SINE_WAVE_TEXTURE>(), Preview::White, kShaderHandlesBoth,
         {defaultInt(1261, 0), defaultBool(1251, false), defaultFloat(1252, 0.0), defaultFloat(1253, 0.0), defaultFloat(1254, 0.0), defaultFloat(1255, 0.0), defaultFloat(1256, 0.0),
          defaultFloat(1257, 0.0), defaultFloat(1258, 1.0), defaultFloat(1259, 1.0), defaultFloat(1260, 1.0)},
         {{1264, 1262}, {1265, 1263}}, {transformInto(1264, 1262), projectionInto(1265, 1263)}},
        {"Transform", ID_TRANSFORM, "Transform", 10051, kShaderFlagged, &Transform::Alloc, Preview::White, kShaderHandlesBoth,
         {defaultInt(1264, 4), defaultFloat(1266, 0.0), defaultFloat(1267, 0.0), defaultFloat(1268, 0.0), defaultFloat(1269, 1.0), defaultFloat(1270, 1.0), defaultFloat(1271, 1.0),
          defaultFloat(1272, 0.0), defaultFloat(1273, 0.0), defaultFloat(1274, 0.0), defaultBool(1275, false), defaultVector(1260, 0, 0, 0), defaultVector(1262, 0, 0, 0),
          defaultVector(1263, 0, 0, 0), defaultVector(1261, 1, 1, 1), defaultInt(1265, 0)},
         {}, {}},
        {"TextureProjection", ID_TEXTURE_PROJECTION, "TextureProjection", 10052, kShaderFlagged, &TextureProjection::Alloc, Preview::Black, kShaderHandlesBoth,
         {defaultInt(1360, 2), defaultInt(1361, 1), defaultInt(1367, 4), defaultLink(1387), defaultFloat(1369, 0.0), defaultFloat(1370, 0.0), defaultFloat(1371, 0.0),
          defaultFloat(1372, 1.0), defaultFloat(1373, 1.0), defaultFloat(1374, 1.0), defaultFloat(1375, 0.0), defaultFloat(1376, 0.0), defaultFloat(1377, 0.0)},
         {}, {}},
        {"GradientTexture", ID_GRADIENT_TEXTURE, "GradientTexture", 10022, kShaderFlagged, &GradientTexture::Alloc, Preview::White, kShaderHandlesBoth,
         {defaultLink(1130), {1131, EntryKind::Gradient}, defaultVector(1134, 1, 0, 0), defaultVector(1136, 1, 1, 1)}, {}, {}, 1130},
        {"RefShader", ID_REF_SHADER, "RefShader", 10056, kShaderFlagged, generic<ID_REF_SHADER>(), Preview::Black, 0, {defaultLink(1400)}, {}, {}},
        {"ZizuzaDisplacement", ID_ZIZUZA_DISPLACEMENT, "ZizuzaDisplacement", 10047, 0, &ZizuzaDisplacement::Alloc, Preview::White,
         HANDLES_DESCRIPTION, {defaultInt(2051, 8), defaultLink(2050), defaultFloat(2052, 10.0), defaultFloat(2053, 0.0), defaultFloat(2054, 0.0)}, {}, {}},
        {"RandomColor", ID_RANDOM_COLOR, "RandomColor", 10057, kShaderFlagged, &RandomColor::Alloc, Preview::OwnSeed, 0, {defaultFloat(1500, 1.0)}, {}, {}},
        {"PolygonSide", ID_POLYGON_SIDE, "PolygonSide", 10058, kShaderFlagged, generic<ID_POLYGON_SIDE>(), Preview::Black, 0,
         {defaultBool(3020, false)}, {}, {}},
    };
}

// The members in the order the plug-in's start registers them.
std::vector<ShaderMember> makeFamily()
{
    std::vector<ShaderMember> family;
    // The order inside the braces is the order of the family. Each group returns a temporary list
    // that lives until its inner loop ends, so its rows can be moved out rather than copied with
    // all their vectors.
    for (std::vector<ShaderMember> (*group)() : {spectraAndPatterns, textureOperators, mediaEmissionsAndTools})
        for (ShaderMember& member : group())
            family.push_back(std::move(member));
    return family;
}

} // namespace

// Looks up the row and registers the plug-in from it. The result is false for an id without a row,
// where the null test stops before the row is read, and otherwise whatever the host's registration
// returns.
Bool registerShaderMember(Int32 id)
{
    const ShaderMember* m = findShaderMember(id);
    return m != nullptr && RegisterShaderPlugin(m->id, GeLoadString(m->label), m->info, m->alloc, String(m->description), 0);
}

// The list is built on the first call, so it does not depend on the order in which static objects
// of other source files are set up. It is const and never grows afterwards, so pointers to its
// rows stay valid while the program runs.
const std::vector<ShaderMember>& shaderFamily()
{
    static const std::vector<ShaderMember> family = makeFamily();
    return family;
}

// Walks the rows in order and returns the first with this id, or null if there is none. If two
// rows shared an id, the later one would never be found.
const ShaderMember* findShaderMember(Int32 id)
{
    for (const ShaderMember& m : shaderFamily())
        if (m.id == id)
            return &m;
    return nullptr;
}

// The id must have a row, since the lookup result is dereferenced without a test. A new derived
// class therefore needs its table entry before an object of it is created.
FamilyShader::FamilyShader(Int32 id) : member_(*findShaderMember(id))
{
}

// Fills the new node's container from the row's defaults and reports whether that worked. Links
// that a row lists only under inputs or buttons, such as 1218 in RidgedFractal, get no entry here.
Bool FamilyShader::Init(GeListNode* node)
{
    return writeDefaults(static_cast<BaseList2D*>(node)->GetDataInstance(), member_.defaults);
}

// Members without HANDLES_DESCRIPTION leave everything to ShaderData. For the others the
// description is loaded here by the node's type, and ShaderData is not called any more.
Bool FamilyShader::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (!(member_.handles & HANDLES_DESCRIPTION))
        return ShaderData::GetDDescription(node, description, flags);
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    // This has to follow the loading, because it changes elements of the loaded description. The
    // flag set next tells the host that the description is filled.
    showInputs(node, description);
    flags |= DESCFLAGS_DESC_LOADED;
    return true;
}

// Order matters here: the linked shader hears the message first, then an add button may fill a
// link, and ShaderData comes last and supplies the result. For members that handle messages, one
// without data is answered with false and goes no further.
Bool FamilyShader::Message(GeListNode* node, Int32 type, void* data)
{
    if (!(member_.handles & HANDLES_MESSAGES))
        return ShaderData::Message(node, type, data);
    if (node == nullptr || data == nullptr)
        return false;
    passMessageOn(node, type, data);
    // Only this message type carries a DescriptionCommand, so data may be cast only after the
    // test. The first level of its id is the number of the pressed button.
    if (type == MSG_DESCRIPTION_COMMAND)
        pressAddButton(node, static_cast<DescriptionCommand*>(data)->id[0].id);
    return ShaderData::Message(node, type, data);
}

// Gives one flat colour for the whole shader, whatever position is being sampled.
Vector64 FamilyShader::Output(BaseShader* sh, ChannelData*)
{
    switch (member_.preview)
    {
    case Preview::Black: return Vector64(0.0);
    case Preview::Red: return Vector64(1.0, 0.0, 0.0);
    // A float texture shows its value as grey, so 0.5 gives (0.5, 0.5, 0.5). Without a shader or
    // container it is black.
    case Preview::Value: return Vector64(sh != nullptr && sh->GetDataInstance() ? sh->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE, 0.0) : 0.0);
    // White also covers the kinds without a case of their own, such as OwnColour, OwnSeed and
    // Bitmap.
    default: return Vector64(1.0);
    }
}

// Makes each input show either its element or its link, depending on whether something is linked.
// The work is repeated with each description request, so the display follows the links without any
// stored state.
void FamilyShader::showInputs(GeListNode* node, Description* description) const
{
    // The host may ask for a single element only; this is then its id, otherwise null. It is
    // handed to the helpers with each change.
    const DescID* asked = description->GetSingleDescID();
    const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    for (const TextureInput& input : member_.inputs)
    {
        if (!member_.anyLinkCounts)
        {
            switchTextureCTRLS(node, description, asked, input.element, input.link);
            continue;
        }
        // No type is demanded of the linked object, so whatever the link resolves to counts. A
        // missing container is treated as an empty link.
        const bool linked = bc != nullptr && bc->GetLink(input.link, node->GetDocument()) != nullptr;
        // The two calls get opposite values, so element and link are never in the same state. In
        // the Gaussian row, a filled link 1090 gives 1 to element 1099 and 0 to the link itself.
        hideTab(description, asked, input.element, linked ? 1 : 0);
        hideTab(description, asked, input.link, linked ? 0 : 1);
    }
}

// Finds the pressed button in the row and creates the matching shader in its link. In
// ClampTexture, button 1047 with link 1041 empty adds a float texture of 0.0. The result tells
// whether the button belongs to this member, not whether something was added.
bool FamilyShader::pressAddButton(GeListNode* node, Int32 button) const
{
    for (const AddButton& b : member_.buttons)
    {
        if (b.button != button)
            continue;
        const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
        // A filled link is left alone, so a second press cannot replace what is already connected.
        // The button still counts as known.
        if (bc == nullptr || bc->GetLink(b.link, node->GetDocument()) != nullptr)
            return true;
        switch (b.kind)
        {
        case AddInput::Float: addFloatTextureToNode(node, b.link, b.value); break;
        case AddInput::Transform: addTransformToNode(node, b.link); break;
        case AddInput::Projection: addProjectionToNode(node, b.link); break;
        }
        return true;
    }
    // Commands from other buttons of the description end up here and change nothing.
    return false;
}

// Lets the shader in the pass-through link take part in messages sent to this node. A row with 0
// there has no such link.
void FamilyShader::passMessageOn(GeListNode* node, Int32 type, void* data) const
{
    if (member_.passThrough == 0)
        return;
    HandleInitialChannel(node, member_.passThrough, type, data);
    // The link is read after HandleInitialChannel, so the shader fetched is the one linked once
    // that call is done.
    const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    // Asking for Xbase makes GetLink return only shaders, which is what allows the cast. With an
    // empty link or no container the pointer is null and is passed on as such.
    auto* shader = bc ? static_cast<BaseShader*>(bc->GetLink(member_.passThrough, node->GetDocument(), Xbase)) : nullptr;
    HandleShaderMessage(node, shader, type, data);
}

RgbSpectrum::RgbSpectrum() : FamilyShader(ID_RGB_SPECTRUM)
{
}

// Copies the colour out of the container once, before rendering starts, so later changes to the
// container do not reach colour_ until the next InitRender. Without a shader or container it
// becomes the zero vector, and the call still succeeds.
INITRENDERRESULT RgbSpectrum::InitRender(BaseShader* sh, const InitRenderStruct&)
{
    colour_ = sh != nullptr && sh->GetDataInstance() ? sh->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR) : Vector64();
    return INITRENDERRESULT_OK;
}

RandomColor::RandomColor() : FamilyShader(ID_RANDOM_COLOR)
{
}

INITRENDERRESULT RandomColor::InitRender(BaseShader* sh, const InitRenderStruct&)
{
    // Entry 1500 starts at 1.0 through the row's defaults. The 0.0 applies only if the entry, the
    // container or the shader is missing.
    seed_ = sh != nullptr && sh->GetDataInstance() ? sh->GetDataInstance()->GetFloat(1500, 0.0) : 0.0;
    return INITRENDERRESULT_OK;
}

FloatTexture::FloatTexture() : FamilyShader(ID_FLOAT_TEXTURE)
{
}

ZizuzaDisplacement::ZizuzaDisplacement() : FamilyShader(ID_ZIZUZA_DISPLACEMENT)
{
}

// Replaces the family version, so neither the row's handled calls nor its inputs are consulted
// here.
Bool ZizuzaDisplacement::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    const DescID* asked = description->GetSingleDescID();
    // These two values are fixed and do not depend on the node's settings. They must come after
    // LoadDescription, which supplies the elements they change.
    hideTab(description, asked, 2053, 0);
    hideTab(description, asked, 2054, 1);
    flags |= DESCFLAGS_DESC_LOADED;
    // Unlike the family version, this one also lets ShaderData work on the loaded description and
    // returns its result.
    return ShaderData::GetDDescription(node, description, flags);
}

// One function without arguments per row, so callers need neither the ids nor the table. Each
// returns false if its row is missing or the host refuses the plug-in. A new row is not registered
// by being in the table alone; it needs a function like these and a call to it.
Bool RegisterRgbSpectrum() { return registerShaderMember(ID_RGB_SPECTRUM); }
Bool RegisterFalloff() { return registerShaderMember(ID_FALLOFF_MAP); }
Bool RegisterMixTexture() { return registerShaderMember(ID_MIX_TEXTURE); }
Bool RegisterChecksMixTexture() { return registerShaderMember(ID_CHECKS_MIX_TEXTURE); }
Bool RegisterClampTexture() { return registerShaderMember(ID_CLAMP_TEXTURE); }
Bool RegisterColorCorrectionTexture() { return registerShaderMember(ID_COLOR_CORRECTION_TEXTURE); }
Bool RegisterCosinemixTexture() { return registerShaderMember(ID_COSINEMIX_TEXTURE); }
Bool RegisterFloatTexture() { return registerShaderMember(ID_FLOAT_TEXTURE); }
Bool RegisterGaussianSpectrum() { return registerShaderMember(ID_GAUSSIAN_SPECTRUM); }
Bool RegisterGradientTexture() { return registerShaderMember(ID_GRADIENT_TEXTURE); }
Bool RegisterImageTexture() { return registerShaderMember(ID_IMAGE_TEXTURE); }
Bool RegisterInvertTexture() { return registerShaderMember(ID_INVERT_TEXTURE); }
Bool RegisterMarbleTexture() { return registerShaderMember(ID_MARBLE_TEXTURE); }
Bool RegisterMultiplyTexture() { return registerShaderMember(ID_MULTIPLY_TEXTURE); }
Bool RegisterRidgedFractal() { return registerShaderMember(ID_RIDGED_FRACTAL); }
Bool RegisterSineWave() { return registerShaderMember(ID_SINE_WAVE_TEXTURE); }
Bool RegisterTurbulence() { return registerShaderMember(ID_TURBULENCE_TEXTURE); }
Bool RegisterAbsorptionMedium() { return registerShaderMember(ID_ABSORPTION_MEDIUM); }
Bool RegisterScatteringMedium() { return registerShaderMember(ID_SCATTERING_MEDIUM); }
Bool RegisterBlackBodyEmission() { return registerShaderMember(ID_BLACK_BODY_EMISSION); }
Bool RegisterTextureEmission() { return registerShaderMember(ID_TEXTURE_EMISSION); }
Bool RegisterDirtTexture() { return registerShaderMember(ID_DIRT_TEXTURE); }
Bool RegisterZizuzaDisplacement() { return registerShaderMember(ID_ZIZUZA_DISPLACEMENT); }
Bool RegisterTransform() { return registerShaderMember(ID_TRANSFORM); }
Bool RegisterTextureProjection() { return registerShaderMember(ID_TEXTURE_PROJECTION); }
Bool RegisterReferanceShader() { return registerShaderMember(ID_REF_SHADER); }
Bool RegisterRandomColor() { return registerShaderMember(ID_RANDOM_COLOR); }
Bool RegisterPolygonSide() { return registerShaderMember(ID_POLYGON_SIDE); }
Bool RegisterNoise() { return registerShaderMember(ID_NOISE_TEXTURE); }
