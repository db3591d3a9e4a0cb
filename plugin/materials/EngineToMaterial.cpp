// Engine material graphs back into plug-in materials: a material node and the texture,
// emission, medium, projection and transform nodes that feed it become a plug-in material
// whose slots hold plain values or links to plug-in shaders. The reverse of the shader tree
// conversion, with the same shader types and parameter ids.
#include "EngineToMaterial.h"

#include "MatConverter.h"

#include <algorithm>

#include "ConversionHelpers.h"
#include "MatManager.h"
#include "MaterialParameters.h"
#include "PluginParameterIds.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace engineToMaterial {

using namespace mainKinds;

// Flag values for SetParameter on the mix material: the first goes with the link to the amount
// shader, the second with the links to the two blended materials.
enum : Int32 {
    SET_FLAGS_LINK = 0x80,
    SET_FLAGS_MATERIAL = 4,
};

Float pinFloat(Zizuza::ApiNode* node, Zizuza::PinId pin)
{
    return Float(node->getPinFloat(pin));
}

Vector64 vectorOf(const Zizuza::Vec3<float>& v)
{
    return Vector64(v.x, v.y, v.z);
}

// The value of a value or float texture node, read as its first attribute.
Float firstValue(Zizuza::ApiNode* node)
{
    return Float(node->getFloatIx(0));
}

// Accepts null, so the result of connectedNode can be tested directly, connected or not.
bool isType(Zizuza::ApiNode* node, Zizuza::NodeType type)
{
    return node != nullptr && node->type() == type;
}

void logNode(Zizuza::ApiNode* node, const String& label)
{
    // The text is put together only when logging is on, as this is called while converting many
    // nodes.
    if (LOGOUT.load() != 0)
        info(String("ApiNode:") + String(node->name()) + label);
}

// The shaders at the top level of the material, in order.
std::vector<BaseShader*> topShaders(BaseList2D* material)
{
    // A list of pointers taken at one moment: shaders inserted later are not in it. That lets
    // modifyC4DmatFromApiNode tell the shaders it replaces from those it has just made.
    std::vector<BaseShader*> shaders;
    for (BaseShader* s = material->GetFirstShader(); s != nullptr; s = s->GetNext())
        shaders.push_back(s);
    return shaders;
}

// One material slot: the engine pin it is read from and the four container entries it may end up
// in. convertSlot fills the float, colour and mix entries where plain values suffice; the link
// takes a converted shader.
struct SlotRow
{
    Zizuza::PinId pin;
    int floatId, colourId, mixId, linkId;
};
// The rows are filled by position: pin, float, colour, mix, link. Four of the fields are plain
// ints, so two ids swapped by mistake would still compile.
constexpr SlotRow kDiffuse = {P_DIFFUSE, ZMAT_DIFFUSE_FLOAT, ZMAT_DIFFUSE_COLOR, ZMAT_DIFFUSE_MIX, ZMAT_DIFFUSE_LINK};
constexpr SlotRow kOpacity = {P_OPACITY, ZMAT_OPACITY_FLOAT, ZMAT_OPACITY_COLOR, ZMAT_OPACITY_MIX, ZMAT_OPACITY_LINK};
constexpr SlotRow kSpecular = {P_SPECULAR, ZMAT_SPECULAR_FLOAT, ZMAT_SPECULAR_COLOR, ZMAT_SPECULAR_MIX, ZMAT_SPECULAR_LINK};
constexpr SlotRow kReflection = {P_REFLECTION, ZMAT_REFLECTION_FLOAT, ZMAT_REFLECTION_COLOR, ZMAT_REFLECTION_MIX, ZMAT_REFLECTION_LINK};
constexpr SlotRow kRoughness = {P_ROUGHNESS, ZMAT_ROUGHNESS_FLOAT, ZMAT_ROUGHNESS_COLOR, ZMAT_ROUGHNESS_MIX, ZMAT_ROUGHNESS_LINK};

// Value pins written whatever feeds them, for the kinds named.
struct ValueRow
{
    Zizuza::PinId pin;
    // A set of kind bits, tested against the bit of the node's type. A row with GLOSSY | SPECULAR
    // is written for a glossy node and skipped for a diffuse one.
    unsigned kinds;
    // Chooses both the way the pin is read and the container type it is written as, so it has to
    // agree with the pin and with the entry.
    bool boolean;
    Int32 id;
};
constexpr ValueRow kValues[] = {
    {P_INDEX, GLOSSY | SPECULAR, false, ZMAT_INDEX},
    {P_FILM_INDEX, GLOSSY | SPECULAR, false, ZMAT_FILM_INDEX},
    {P_DISPERSION_COEFFICIENT_B, SPECULAR, false, ZMAT_DISPERSION_B},
    {P_FAKE_SHADOWS, SPECULAR, true, ZMAT_FAKE_SHADOWS},
    {P_MATTE, DIFFUSE, true, ZMAT_MATTE},
    {P_SMOOTH, ALL, true, ZMAT_SMOOTH},
};

// Inputs with a float when a float texture feeds them, else a converted shader.
struct FloatOrShaderRow
{
    Zizuza::PinId pin;
    int floatId, linkId;
};
constexpr FloatOrShaderRow kFilmWidth = {P_FILM_WIDTH, ZMAT_FILM_WIDTH_FLOAT, ZMAT_FILM_WIDTH_LINK};
constexpr FloatOrShaderRow kNormal = {P_NORMAL, ZMAT_NORMAL_FLOAT, ZMAT_NORMAL_LINK};
constexpr FloatOrShaderRow kBump = {P_BUMP, ZMAT_BUMP_FLOAT, ZMAT_BUMP_LINK};

// The projection kinds of the projection shader by engine type; the UVW projection is 2.
struct ProjectionKind
{
    Zizuza::NodeType type;
    Int32 kind;
};
// The number is what goes into PROJECTION_KIND. A type that is not listed leaves that entry as the
// new shader had it.
constexpr ProjectionKind kProjections[] = {
    {NT_PROJ_BOX, 0}, {NT_PROJ_CYLINDRICAL, 1}, {NT_PROJ_UVW, 2}, {NT_PROJ_PERSPECTIVE, 3}, {NT_PROJ_SPHERICAL, 4}, {NT_PROJ_LINEAR, 5},
};

// The engine node types whose shader is a plug-in shader and its values, a row each.
enum class ShaderPinKind : unsigned char {
    // Must stay the first value: the places a row does not fill are zero-initialised, and zero has
    // to mean that nothing is done for them.
    None,
    // The node at the pin converted into the link, with the value id as the value target.
    Linked,
    // As Linked, through the linker nodes in between.
    LinkedThroughLinkers,
    Real,
    Bool,
    Integer,
    // For entries the host keeps as a float although the engine pin is an integer, such as the
    // marble octaves: 5 is stored as 5.0.
    IntegerAsReal,
    // The new shader's own float shaders go first.
    DropFloatShaders,
};

struct ShaderPin
{
    ShaderPinKind kind;
    Zizuza::PinId pin;
    // The link for Linked, else the value written.
    Int32 id;
    // The entry that takes the number when the pin is fed by its own float value; 0 means there is
    // none, and a float then becomes a shader of its own.
    Int32 valueId;
};

// With a value id, as for the amount of a mix texture, a pin's own float is stored as a number.
// Without one, as for the two textures of the mix, whatever feeds the pin has to become a shader
// to be kept.
constexpr ShaderPin linked(Zizuza::PinId pin, Int32 linkId, Int32 valueId = 0)
{
    return {ShaderPinKind::Linked, pin, linkId, valueId};
}
constexpr ShaderPin linkedThroughLinkers(Zizuza::PinId pin, Int32 linkId)
{
    return {ShaderPinKind::LinkedThroughLinkers, pin, linkId, 0};
}
constexpr ShaderPin real(Zizuza::PinId pin, Int32 id)
{
    return {ShaderPinKind::Real, pin, id, 0};
}
constexpr ShaderPin boolean(Zizuza::PinId pin, Int32 id)
{
    return {ShaderPinKind::Bool, pin, id, 0};
}
constexpr ShaderPin integer(Zizuza::PinId pin, Int32 id)
{
    return {ShaderPinKind::Integer, pin, id, 0};
}
constexpr ShaderPin integerAsReal(Zizuza::PinId pin, Int32 id)
{
    return {ShaderPinKind::IntegerAsReal, pin, id, 0};
}
// The pin and the ids are placeholders, since this kind reads none of them.
constexpr ShaderPin kDropFloatShaders = {ShaderPinKind::DropFloatShaders, P_UNKNOWN, 0, 0};

// The black body row uses all ten places. A longer row does not compile until this number is
// raised.
constexpr size_t kMaxShaderPins = 10;

struct ShaderRow
{
    Zizuza::NodeType type;
    Int32 shader;
    // Logged (with the node's name) before the shader is made; null for none.
    const char* log;
    // In the order they are written; the unused rest is None.
    ShaderPin pins[kMaxShaderPins];
};

// makeShader asks this table before its switch, so a type given a row here never reaches a case
// there. Types that need more than copying pins one by one, such as gradients, images or
// projections, have their own function instead. Entries are carried out from left to right.
constexpr ShaderRow kShaderRows[] = {
    {NT_TEX_GAUSSIANSPECTRUM, ID_GAUSSIAN_SPECTRUM, nullptr,
     {linked(P_WAVELENGTH, GAUSSIAN_WAVELENGTH_LINK, GAUSSIAN_WAVELENGTH), linked(P_WIDTH, GAUSSIAN_WIDTH_LINK, GAUSSIAN_WIDTH),
      linked(P_POWER, GAUSSIAN_POWER_LINK, GAUSSIAN_POWER)}},
    {NT_TEX_MIX, ID_MIX_TEXTURE, nullptr,
     {linked(P_AMOUNT, MIXTEXTURE_AMOUNT_LINK, MIXTEXTURE_AMOUNT), linked(P_TEXTURE1, MIXTEXTURE_FIRST_LINK),
      linked(P_TEXTURE2, MIXTEXTURE_SECOND_LINK)}},
    {NT_TEX_MULTIPLY, ID_MULTIPLY_TEXTURE, " MULTIPLY_TEXTURE ",
     {linkedThroughLinkers(P_TEXTURE1, MULTIPLY_FIRST_LINK), linkedThroughLinkers(P_TEXTURE2, MULTIPLY_SECOND_LINK)}},
    {NT_TEX_COSINEMIX, ID_COSINEMIX_TEXTURE, " TEXTURE_MIX ",
     {linked(P_AMOUNT, COSINEMIX_AMOUNT_LINK, COSINEMIX_AMOUNT), linked(P_TEXTURE1, COSINEMIX_FIRST_LINK), linked(P_TEXTURE2, COSINEMIX_SECOND_LINK)}},
    {NT_TEX_CLAMP, ID_CLAMP_TEXTURE, nullptr,
     {linked(P_INPUT, CLAMP_INPUT_LINK, CLAMP_INPUT), linked(P_MIN, CLAMP_MIN_LINK, CLAMP_MIN), linked(P_MAX, CLAMP_MAX_LINK, CLAMP_MAX)}},
    {NT_TEX_INVERT, ID_INVERT_TEXTURE, " INVERT_TEXTURE ", {linked(P_TEXTURE, INVERT_TEXTURE_LINK)}},
    {NT_TEX_MARBLE, ID_MARBLE_TEXTURE, " MARBLE_TEXTURE ",
     {linked(P_POWER, MARBLE_POWER_LINK, MARBLE_POWER), linked(P_OFFSET, MARBLE_OFFSET_LINK, MARBLE_OFFSET), integerAsReal(P_OCTAVES, MARBLE_OCTAVES),
      linked(P_OMEGA, MARBLE_OMEGA_LINK, MARBLE_OMEGA), linked(P_VARIANCE, MARBLE_VARIANCE_LINK, MARBLE_VARIANCE),
      linked(P_TRANSFORM, MARBLE_TRANSFORM_LINK), linked(P_PROJECTION, MARBLE_PROJECTION_LINK)}},
    {NT_TEX_FALLOFF, ID_FALLOFF_MAP, nullptr, {real(P_NORMAL, FALLOFF_NORMAL), real(P_GRAZING, FALLOFF_GRAZING), real(P_FALLOFF, FALLOFF_INDEX)}},
    {NT_TEX_COLORCORRECTION, ID_COLOR_CORRECTION_TEXTURE, nullptr,
     {linked(P_TEXTURE, COLORCORRECTION_TEXTURE_LINK), linked(P_BRIGHTNESS, COLORCORRECTION_BRIGHTNESS_LINK, COLORCORRECTION_BRIGHTNESS),
      boolean(P_INVERT, COLORCORRECTION_INVERT), real(P_BRIGHTNESS_SCALE, COLORCORRECTION_BRIGHTNESS_SCALE),
      real(P_BLACK_LEVEL, COLORCORRECTION_BLACK_LEVEL), real(P_GAMMA, COLORCORRECTION_GAMMA), real(P_CONTRAST, COLORCORRECTION_CONTRAST),
      real(P_HUE, COLORCORRECTION_HUE), real(P_SATURATION, COLORCORRECTION_SATURATION)}},
    {NT_TEX_DIRT, ID_DIRT_TEXTURE, " DIRT ",
     {real(P_STRENGTH, DIRT_STRENGTH), real(P_DETAILS, DIRT_DETAILS), real(P_RADIUS, DIRT_RADIUS), boolean(P_INVERT_NORMAL, DIRT_INVERT_NORMAL)}},
    {NT_TEX_RANDOMCOLOR, ID_RANDOM_COLOR, nullptr, {real(P_RANDOM_SEED, RANDOMCOLOR_SEED)}},
    {NT_TEX_NOISE, ID_NOISE_TEXTURE, nullptr,
     {linked(P_TRANSFORM, NOISE_TRANSFORM_LINK), linked(P_PROJECTION, NOISE_PROJECTION_LINK), real(P_GAMMA, NOISE_GAMMA),
      real(P_CONTRAST, NOISE_CONTRAST), real(P_OMEGA, NOISE_OMEGA), integer(P_OCTAVES, NOISE_OCTAVES), integer(P_NOISE_TYPE, NOISE_KIND),
      boolean(P_INVERT, NOISE_INVERT)}},
    {NT_TEX_SIDE, ID_POLYGON_SIDE, nullptr, {boolean(P_INVERT, POLYGONSIDE_INVERT)}},
    {NT_EMIS_BLACKBODY, ID_BLACK_BODY_EMISSION, nullptr,
     {kDropFloatShaders, real(P_TEMPERATURE, BLACKBODY_TEMPERATURE), real(P_POWER, BLACKBODY_POWER), boolean(P_NORMALIZE, BLACKBODY_NORMALIZE),
      boolean(P_SURFACE_BRIGHTNESS, BLACKBODY_SURFACE_BRIGHTNESS), boolean(P_ILLUMINATION, BLACKBODY_ILLUMINATION),
      linked(P_DISTRIBUTION, BLACKBODY_DISTRIBUTION_LINK), linked(P_TEX_OR_EFF, BLACKBODY_TEXTURE_LINK),
      real(P_SAMPLING_RATE, BLACKBODY_SAMPLING_RATE), integer(P_LIGHT_PASS_ID, BLACKBODY_LIGHT_PASS_ID)}},
    {NT_EMIS_TEXTURE, ID_TEXTURE_EMISSION, nullptr,
     {kDropFloatShaders, real(P_POWER, TEXTUREEMISSION_POWER_VALUE), linked(P_DISTRIBUTION, TEXTUREEMISSION_DISTRIBUTION_LINK),
      linked(P_TEX_OR_EFF, TEXTUREEMISSION_TEXTURE_LINK), real(P_SAMPLING_RATE, TEXTUREEMISSION_SAMPLING_RATE),
      boolean(P_SURFACE_BRIGHTNESS, TEXTUREEMISSION_SURFACE_BRIGHTNESS), boolean(P_ILLUMINATION, TEXTUREEMISSION_ILLUMINATION),
      integer(P_LIGHT_PASS_ID, TEXTUREEMISSION_LIGHT_PASS_ID)}},
    {NT_MED_ABSORPTION, ID_ABSORPTION_MEDIUM, " MEDIUM_ABSORPTION ",
     {kDropFloatShaders, linked(P_ABSORPTION, ABSORPTION_ABSORPTION_LINK), real(P_SCALE, ABSORPTION_SCALE)}},
};

// Null is the normal answer for types without a row and sends makeShader on to its switch.
const ShaderRow* shaderRowOf(Zizuza::NodeType type)
{
    for (const ShaderRow& row : kShaderRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

// A conversion makes at most this many materials and shaders together. A texture node that feeds
// several inputs is converted anew for each (a shader has one place in its material's tree), so
// a package whose nodes feed each other many times over would otherwise make exponentially many.
constexpr size_t kConversionBudget = 4096;

// Marks an engine node as under conversion for the scope. The engine keeps graphs whose
// connections lead back into themselves (a loaded package may hold one): a node met again on
// its own path is not entered, and that input is left out.
class EngineNodePath
{
public:
    // The search has to run before the push, or the node would find itself. The path holds just
    // the nodes between the start and the present one, so a node that feeds two inputs side by
    // side passes both times; only a node that feeds itself, directly or through others, is
    // refused.
    EngineNodePath(std::vector<const Zizuza::ApiNode*>& path, const Zizuza::ApiNode* node)
        : path_(path), entered_(std::find(path.begin(), path.end(), node) == path.end())
    {
        if (entered_)
            path_.push_back(node);
        else
            info(String("Engine node ") + String(node->name()) + String(" leads back into itself; that input is left out"));
    }
    ~EngineNodePath()
    {
        // A refused scope added nothing, so popping here would take away the entry of an outer
        // scope that is still at work.
        if (entered_)
            path_.pop_back();
    }
    // A copy would pop the shared path a second time.
    EngineNodePath(const EngineNodePath&) = delete;
    EngineNodePath& operator=(const EngineNodePath&) = delete;
    bool entered() const { return entered_; }

private:
    std::vector<const Zizuza::ApiNode*>& path_;
    const bool entered_;
};

} // namespace engineToMaterial

using namespace engineToMaterial;

// Public entry points call each other recursively, and each opens a scope. Only the outermost one,
// which finds the depth at 0, resets the counters, so the budget and the table of finished
// materials cover the whole conversion rather than one level of it.
EngineToMaterial::ConversionScope::ConversionScope(EngineToMaterial& conversion) : conversion_(conversion)
{
    if (conversion_.conversionDepth_++ != 0)
        return;
    conversion_.itemsMade_ = 0;
    conversion_.budgetReported_ = false;
    // The keys are engine node addresses. A graph may have been destroyed since the last
    // conversion, as importDRUX does with its root, and a new node at the same address must not be
    // given the old material.
    conversion_.materialsMade_.clear();
}

// Counts before anything is allocated. The first 4096 calls in a conversion answer true; call 4097
// answers false and logs the message, and later ones answer false silently because budgetReported_
// is set.
bool EngineToMaterial::claimItem()
{
    if (itemsMade_ < kConversionBudget)
    {
        ++itemsMade_;
        return true;
    }
    if (!budgetReported_)
        info(String("The engine material makes more than ") + String::IntToString(Int32(kConversionBudget)) +
             String(" materials and shaders; the rest is left out"));
    budgetReported_ = true;
    return false;
}

// Null stands for a used-up budget as well as for a failed allocation. Callers treat both alike
// and leave the material out.
BaseMaterial* EngineToMaterial::allocMaterial(Int32 type)
{
    return claimItem() ? BaseMaterial::Alloc(type) : nullptr;
}

// The one place where this conversion gets its shaders. Going round it would take the shader out
// of the budget.
BaseShader* EngineToMaterial::allocShader(Int32 type)
{
    return claimItem() ? BaseShader::Alloc(type) : nullptr;
}

// Turns a material node into a material inserted in the active document, or returns null without a
// node, a document, a supported type or budget left. A mix converts its two inputs by calling this
// again. Within one conversion a node gives one material: ten mixes that each feed both inputs of
// the next, over one diffuse node, make 11 materials instead of doubling at every level.
BaseMaterial* EngineToMaterial::createC4DmatFromApiNode(Zizuza::ApiNode* node, String text)
{
    if (node == nullptr)
        return nullptr;
    const ConversionScope scope(*this);
    userMsg(String("create C4Dmat FromApiNode ") + text + String("  ") + handleText(node) + String(" mat:") + String(node->name()) +
            String(" tip:") + getTypeName(node));
    if (node->type() == NT_OUT_MATERIAL)
    {
        // An output linker is replaced by the material that feeds it before the lookup below, so
        // both ways of naming that material find the same entry.
        node = node->connectedNode(P_INPUT);
        if (node == nullptr)
            return nullptr;
    }
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return nullptr;
    // Comes before any allocation: a second use of a node costs no budget and puts no second
    // material into the document.
    if (const auto made = materialsMade_.find(node); made != materialsMade_.end())
        return made->second;
    const Zizuza::NodeType type = node->type();
    if (type == NT_MAT_DIFFUSE || type == NT_MAT_GLOSSY || type == NT_MAT_SPECULAR)
    {
        BaseMaterial* material = allocMaterial(ID_ZIZUZA_MATERIAL);
        if (material == nullptr)
            return nullptr;
        materialsMade_[node] = material;
        material->GetDataInstance()->SetInt32(MAIN_KIND, mainKindOf(type));
        material->SetName(converter_.prefix + String(node->name()));
        doc->InsertMaterial(material);
        material->Message(MSG_UPDATE);
        material->Update(true, false);
        modifyC4DmatFromApiNode(material, node, text);
        return material;
    }
    if (type != NT_MAT_MIX)
        return nullptr;
    // Plain materials never lead on to further materials, so only a mix needs the guard against
    // feeding itself.
    const EngineNodePath step(path_, node);
    if (!step.entered())
        return nullptr;
    BaseMaterial* mix = allocMaterial(ID_ZIZUZA_MIX_MATERIAL);
    if (mix == nullptr)
        return nullptr;
    // Has to happen before the amount is converted: a plain float amount becomes a float shader
    // inserted in this same material, and would be removed together with those the new mix brought
    // along.
    removeShaders(mix, ID_FLOAT_TEXTURE);
    // No value target is given, so even a constant amount comes back as a shader that the link can
    // hold.
    if (Zizuza::ApiNode* amount = node->connectedNode(P_AMOUNT))
        mix->SetParameter(DescID(ZMIX_AMOUNT_LINK), GeData(apiNodeToZizuzaNodes(mix, nullptr, amount, 0)), DESCFLAGS_SET(SET_FLAGS_LINK));
    // The inputs are converted, and inserted in the document, before the mix itself. An input that
    // is unconnected, not a material, part of a loop or beyond the budget gives null and leaves
    // this link empty.
    mix->SetParameter(DescID(ZMIX_FIRST_MATERIAL), GeData(createC4DmatFromApiNode(node->connectedNode(P_MATERIAL1), text)), DESCFLAGS_SET(SET_FLAGS_MATERIAL));
    mix->SetParameter(DescID(ZMIX_SECOND_MATERIAL), GeData(createC4DmatFromApiNode(node->connectedNode(P_MATERIAL2), text)), DESCFLAGS_SET(SET_FLAGS_MATERIAL));
    doc->InsertMaterial(mix);
    mix->Message(MSG_UPDATE);
    mix->Update(true, false);
    // Shared once complete: a way back into a mix still being converted is cut above instead.
    materialsMade_[node] = mix;
    return mix;
}

// Rewrites the material from the engine node. An input that nothing feeds leaves its slot values
// as they were, but the shaders the material had before are removed in any case. It can be called
// for a material that exists already, and then forms a conversion with a budget of its own.
void EngineToMaterial::modifyC4DmatFromApiNode(BaseMaterial* material, Zizuza::ApiNode* node, String text)
{
    if (material == nullptr || node == nullptr || material->GetDataInstance() == nullptr)
        return;
    const ConversionScope scope(*this);
    // Taken before the first slot is converted, because the new shaders are inserted into the same
    // list.
    const std::vector<BaseShader*> old = topShaders(material);
    BaseContainer* bc = material->GetDataInstance();
    // The diffuse, glossy and specular nodes do not share the same pins; a pin the node lacks is
    // treated like one that nothing feeds.
    auto input = [&](Zizuza::PinId pin) { return node->hasPin(pin) ? node->connectedNode(pin) : nullptr; };
    // Tries plain values first. Only when convertSlot answers 0 is the input converted into a
    // shader and linked, so one input is never converted by both.
    auto slot = [&](const SlotRow& row) {
        Zizuza::ApiNode* in = input(row.pin);
        if (in == nullptr || convertSlot(material, text, in, row.floatId, row.colourId, row.mixId, row.linkId))
            return;
        bc->SetLink(row.linkId, apiNodeToZizuzaNodes(material, nullptr, in, row.floatId));
    };
    // Unlike a slot, these inputs have no colour entry, so an RGB texture here becomes a linked
    // shader too.
    auto floatOrShader = [&](const FloatOrShaderRow& row) {
        Zizuza::ApiNode* in = input(row.pin);
        if (in == nullptr)
            return;
        if (in->type() == NT_TEX_FLOAT)
            bc->SetFloat(row.floatId, Float(in->getFloat(A_VALUE)));
        else
            bc->SetLink(row.linkId, apiNodeToZizuzaNodes(material, nullptr, in, row.floatId));
    };

    slot(kDiffuse);
    slot(kOpacity);
    slot(kSpecular);
    const unsigned kind = kindBit(node->type());
    for (const ValueRow& row : kValues)
        if (kind & row.kinds)
        {
            if (row.boolean)
                bc->SetBool(row.id, node->getPinBool(row.pin));
            else
                bc->SetFloat(row.id, pinFloat(node, row.pin));
        }
    slot(kReflection);
    slot(kRoughness);
    floatOrShader(kFilmWidth);
    // Written out because transmission has no mix entry: a mix texture becomes a linked shader
    // here rather than being split into amount and colour. A float of 0 also blackens the colour,
    // so that no earlier colour stays behind it.
    if (Zizuza::ApiNode* in = input(P_TRANSMISSION))
    {
        if (in->type() == NT_TEX_FLOAT)
        {
            const Float value = Float(in->getFloat(A_VALUE));
            bc->SetFloat(ZMAT_TRANSMISSION_FLOAT, value);
            if (value == 0.0)
                bc->SetVector(ZMAT_TRANSMISSION_COLOR, Vector64());
        }
        else if (in->type() == NT_TEX_RGB)
            bc->SetVector(ZMAT_TRANSMISSION_COLOR, vectorOf(in->getFloat3(A_VALUE)));
        else
            bc->SetLink(ZMAT_TRANSMISSION_LINK, apiNodeToZizuzaNodes(material, nullptr, in, ZMAT_TRANSMISSION_FLOAT));
    }
    floatOrShader(kNormal);
    floatOrShader(kBump);
    // A medium or an emission has no plain value to fall back on, so the value id is 0 and the
    // result is a link or nothing.
    if (Zizuza::ApiNode* in = input(P_MEDIUM))
        bc->SetLink(ZMAT_MEDIUM_LINK, apiNodeToZizuzaNodes(material, nullptr, in, 0));
    if (Zizuza::ApiNode* in = input(P_EMISSION))
        bc->SetLink(ZMAT_EMISSION_LINK, apiNodeToZizuzaNodes(material, nullptr, in, 0));
    // Comes last, when the slots fed by the engine already link to their new shaders. Each one is
    // taken out of the material's list before it is freed, or the list would keep a dangling
    // entry.
    for (BaseShader* s : old)
    {
        s->Remove();
        BaseShader::Free(s);
    }
}

// Answers 1 when the input could be kept as plain values and 0 when the caller has to make a
// shader of it. A float of 0.3 sets just the float entry; a float of 0 sets the colour to black as
// well, so an old colour does not remain.
int EngineToMaterial::convertSlot(BaseMaterial* material, String&, Zizuza::ApiNode* input, int floatId, int colourId, int mixId, int linkId)
{
    if (material == nullptr || input == nullptr)
        return 0;
    BaseContainer* bc = material->GetDataInstance();
    switch (input->type())
    {
    case NT_TEX_FLOAT:
    {
        const Float value = Float(input->getFloat(A_VALUE));
        bc->SetFloat(floatId, value);
        if (value == 0.0)
            bc->SetVector(colourId, Vector64());
        return 1;
    }
    case NT_TEX_RGB: bc->SetVector(colourId, vectorOf(input->getFloat3(A_VALUE))); return 1;
    case NT_TEX_MIX:
    {
        // The slot has a mix entry of its own, so a mix of a constant amount and a plain colour
        // needs no mix shader: amount 0.25 over (0.8, 0.1, 0.1) sets the mix to 0.25 and the
        // colour to that value, and the second texture is linked.
        Zizuza::ApiNode* amount = input->connectedNode("amount");
        Zizuza::ApiNode* first = input->connectedNode(P_TEXTURE1);
        // Both tests come before the first write, so a mix that does not fit leaves the slot
        // untouched for the caller's shader.
        if (!isType(amount, NT_TEX_FLOAT) || !isType(first, NT_TEX_RGB))
            return 0;
        bc->SetFloat(mixId, Float(amount->getFloat(A_VALUE)));
        bc->SetVector(colourId, vectorOf(first->getFloat3(A_VALUE)));
        if (BaseShader* second = apiNodeToZizuzaNodes(material, nullptr, input->connectedNode(P_TEXTURE2), 0))
            bc->SetLink(linkId, second);
        return 1;
    }
    default: return 0;
    }
}

// Stores the number when the pin is fed by its own float, that is a node no graph owns. A float
// node placed in a graph is linked as a shader instead, so it stays an object of its own. An
// unconnected pin gives a null link.
void EngineToMaterial::setTexPIN(BaseMaterial* material, BaseContainer* target, Zizuza::ApiNode* input, int floatId, int linkId)
{
    if (target == nullptr)
        return;
    if (input != nullptr && (input->type() == NT_FLOAT || input->type() == NT_TEX_FLOAT) && !input->graphOwned())
    {
        target->SetFloat(floatId, Float(input->getFloat(A_VALUE)));
        return;
    }
    target->SetLink(linkId, apiNodeToZizuzaNodes(material, target, input, floatId));
}

// Reads one pin of the transform that feeds the node, found by its name because the transform
// types do not have the same pins. The preset comes back when there is no transform, no such pin,
// or something other than a plain value feeding it. A single float spreads to three components: 2
// gives (2, 2, 2).
std::array<float, 3> EngineToMaterial::getTransform(Zizuza::ApiNode* node, const char* pinName)
{
    std::array<float, 3> result {1.0f, 1.0f, 1.0f};
    Zizuza::ApiNode* transform = node != nullptr ? node->connectedNode(P_TRANSFORM) : nullptr;
    unsigned index = 0;
    if (transform == nullptr || !transform->findPin(pinName, index))
        return result;
    Zizuza::ApiNode* value = transform->connectedNodeIx(index);
    if (!isType(value, NT_FLOAT))
        return result;
    // The value node's own kind tells how many components the pin has.
    switch (value->attrType(A_VALUE))
    {
    case AT_FLOAT:
    {
        const float v = transform->getPinFloatIx(index);
        result = {v, v, v};
        break;
    }
    case AT_FLOAT2:
    {
        const Zizuza::Vec2<float> v = transform->getPinFloat2Ix(index);
        result = {v.x, v.y, 0.0f};
        break;
    }
    case AT_FLOAT3:
    {
        const Zizuza::Vec3<float> v = transform->getPinFloat3Ix(index);
        result = {v.x, v.y, v.z};
        break;
    }
    default: break;
    }
    return result;
}

// Converts what feeds one pin and writes the link in any case, with null when nothing was made.
// With a value id the shader's own container is the target: a pin's own float is then stored there
// as a number and the link stays null.
void EngineToMaterial::linkPin(BaseMaterial* material, BaseShader* shader, Zizuza::ApiNode* node, Zizuza::PinId pin, Int32 linkId, Int32 valueId,
                           bool throughLinkers)
{
    BaseContainer* bc = shader->GetDataInstance();
    Zizuza::ApiNode* input = throughLinkers ? node->inputNode(pin) : node->connectedNode(pin);
    bc->SetLink(linkId, apiNodeToZizuzaNodes(material, valueId != 0 ? bc : nullptr, input, valueId));
}

// The knots are pairs of dynamic pins behind the static ones, the position first and the colour
// after it. With 3 static and 4 dynamic pins there are 2 knots, and the second reads its position
// from pin 5 and its colour from pin 6.
void EngineToMaterial::gradientKnots(BaseMaterial* material, BaseShader* shader, Zizuza::ApiNode* node)
{
    BaseContainer* bc = shader->GetDataInstance();
    linkPin(material, shader, node, P_INPUT, GRADIENT_INPUT_LINK);
    // Points into the container when the shader already holds a gradient, so the knots are then
    // edited in place. Otherwise a local gradient collects them and is stored after the loop.
    auto* gradient = static_cast<Gradient*>(bc->GetCustomDataType(GRADIENT_KNOT_LIST, CUSTOMDATATYPE_GRADIENT));
    Gradient fresh;
    if (gradient == nullptr)
        gradient = &fresh;
    // The new shader's own knots would otherwise stay between those of the engine.
    gradient->FlushKnots();
    const unsigned base = unsigned(node->staticPinCount());
    const unsigned knots = unsigned(node->dynPinCount() / 2);
    Int32 inserted = 0;
    for (unsigned k = 0; k < knots; ++k)
    {
        Zizuza::ApiNode* colour = node->connectedNodeIx(base + 2 * k + 1);
        // A pair without a colour is left out, but the numbering goes on: knots 0 and 2 use link
        // entries 0 and 2, and entry 1 is not written.
        if (colour == nullptr)
            continue;
        bc->SetLink(GRADIENT_FIRST_KNOT_LINK + Int32(k), apiNodeToZizuzaNodes(material, nullptr, colour, 0));
        GradientKnot knot;
        knot.pos = Float(node->getPinFloatIx(base + 2 * k));
        // A plain colour is linear in the engine and turned into sRGB for the knot. Any other
        // texture has no single colour, so its knot is white and the link carries the texture.
        knot.col = colour->type() == NT_TEX_RGB ? TransformColor(vectorOf(colour->getFloat3(A_VALUE)), COLORSPACETRANSFORMATION_LINEAR_TO_SRGB)
                                                : Vector64(1.0);
        gradient->InsertKnot(knot);
        ++inserted;
    }
    // The container receives a copy, so this has to wait until the last knot is in.
    if (gradient == &fresh)
        bc->SetData(GRADIENT_KNOT_LIST, GeData(CUSTOMDATATYPE_GRADIENT, fresh));
    // linkPin would write a null link for an unconnected pin; the test leaves the new shader's
    // entry alone instead.
    if (node->connectedNode(P_MIN) != nullptr)
        linkPin(material, shader, node, P_MIN, GRADIENT_MIN_LINK);
    if (node->connectedNode(P_MAX) != nullptr)
        linkPin(material, shader, node, P_MAX, GRADIENT_MAX_LINK);
    bc->SetInt32(GRADIENT_MODE, 1);
    bc->SetBool(GRADIENT_SMOOTH, node->getPinBool(P_SMOOTH));
    logNode(node, String(" GRADIENT_TEXTURE knot:") + String::IntToString(Int32(knots)) + String("  ") + String::IntToString(inserted));
}

// Makes the shader a table row describes and carries out its entries in order. A linked entry
// leads back into apiNodeToZizuzaNodes, so a whole subtree may be made in this loop. The shader is
// returned uninserted; the caller puts it into the material.
BaseShader* EngineToMaterial::makeRowShader(BaseMaterial* material, Zizuza::ApiNode* node, const ShaderRow& row)
{
    if (row.log != nullptr)
        logNode(node, String(row.log));
    BaseShader* s = allocShader(row.shader);
    if (s == nullptr)
        return nullptr;
    BaseContainer* bc = s->GetDataInstance();
    for (const ShaderPin& p : row.pins)
        switch (p.kind)
        {
        case ShaderPinKind::None: break;
        case ShaderPinKind::Linked: linkPin(material, s, node, p.pin, p.id, p.valueId); break;
        case ShaderPinKind::LinkedThroughLinkers: linkPin(material, s, node, p.pin, p.id, 0, true); break;
        case ShaderPinKind::Real: bc->SetFloat(p.id, pinFloat(node, p.pin)); break;
        case ShaderPinKind::Bool: bc->SetBool(p.id, node->getPinBool(p.pin)); break;
        case ShaderPinKind::Integer: bc->SetInt32(p.id, node->getPinInt(p.pin)); break;
        case ShaderPinKind::IntegerAsReal: bc->SetFloat(p.id, Float(node->getPinInt(p.pin))); break;
        case ShaderPinKind::DropFloatShaders: removeShaders(s, ID_FLOAT_TEXTURE); break;
        }
    return s;
}

// Null has two meanings here: the number went straight into the target, or no shader could be
// made. Both leave the link empty, which is right for the first, as the value entry then holds the
// result.
BaseShader* EngineToMaterial::makeFloatShader(Zizuza::ApiNode* node, bool internal, BaseContainer* target, int valueId)
{
    // A pin's own float goes straight into the value it stands for.
    if (internal && target != nullptr && valueId != 0)
    {
        target->SetFloat(valueId, firstValue(node));
        return nullptr;
    }
    BaseShader* s = allocShader(ID_FLOAT_TEXTURE);
    if (s != nullptr)
        s->GetDataInstance()->SetFloat(FLOATTEXTURE_VALUE, Float(node->getFloat(A_VALUE)));
    return s;
}

BaseShader* EngineToMaterial::makeRgbShader(Zizuza::ApiNode* node)
{
    BaseShader* s = allocShader(ID_RGB_SPECTRUM);
    if (s != nullptr)
        s->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, converter_.tc(vectorOf(node->getFloat3(A_VALUE))));
    return s;
}

BaseShader* EngineToMaterial::makeImageShader(BaseMaterial* material, Zizuza::ApiNode* node)
{
    BaseShader* s = allocShader(ID_IMAGE_TEXTURE);
    if (s == nullptr)
        return nullptr;
    BaseContainer* bc = s->GetDataInstance();
    String file = String(node->getString(A_FILENAME));
    BaseDocument* doc = GetActiveDocument();
    // In a saved document just the file name is kept, so "/packages/tex/wood.jpg" becomes
    // "wood.jpg" and is left to the host's texture search. An unsaved document has no folder to
    // search from, so there the full path stays.
    if (doc != nullptr && doc->GetDocumentPath().Content())
        file = Filename(file).GetFileString();
    bc->SetString(IMAGETEXTURE_FILE, file);
    bc->SetFilename(IMAGETEXTURE_FILENAME, Filename(file));
    linkPin(material, s, node, P_POWER, IMAGETEXTURE_POWER_LINK, IMAGETEXTURE_POWER);
    bc->SetFloat(IMAGETEXTURE_GAMMA, pinFloat(node, P_GAMMA));
    bc->SetBool(IMAGETEXTURE_INVERT, node->getPinBool(P_INVERT));
    linkPin(material, s, node, P_TRANSFORM, IMAGETEXTURE_TRANSFORM_LINK);
    linkPin(material, s, node, P_PROJECTION, IMAGETEXTURE_PROJECTION);
    const Zizuza::NodeType type = node->type();
    // The shader's numbering differs from the order of the cases in makeShader: 0 for a colour
    // image, 1 for a float image, 2 for an alpha image.
    bc->SetInt32(IMAGETEXTURE_KIND, type == NT_TEX_IMAGE ? 0 : type == NT_TEX_ALPHAIMAGE ? 2 : 1);
    return s;
}

BaseShader* EngineToMaterial::makeWaveShader(BaseMaterial* material, Zizuza::ApiNode* node)
{
    BaseShader* s = allocShader(ID_SINE_WAVE_TEXTURE);
    if (s == nullptr)
        return nullptr;
    removeShaders(s, ID_FLOAT_TEXTURE);
    linkPin(material, s, node, P_OFFSET, SINEWAVE_OFFSET_LINK);
    const Zizuza::NodeType type = node->type();
    // One shader serves three engine types: 0 for the sine, 1 for the triangle and 2 for the saw
    // wave.
    s->GetDataInstance()->SetInt32(SINEWAVE_KIND, type == NT_TEX_SINEWAVE ? 0 : type == NT_TEX_TRIANGLEWAVE ? 1 : 2);
    linkPin(material, s, node, P_TRANSFORM, SINEWAVE_TRANSFORM_LINK);
    linkPin(material, s, node, P_PROJECTION, SINEWAVE_PROJECTION_LINK);
    return s;
}

BaseShader* EngineToMaterial::makeChecksShader(BaseMaterial* material, Zizuza::ApiNode* node)
{
    BaseShader* s = allocShader(ID_CHECKS_MIX_TEXTURE);
    if (s == nullptr)
        return nullptr;
    removeShaders(s, ID_TRANSFORM);
    linkPin(material, s, node, P_TRANSFORM, CHECKS_TRANSFORM_LINK);
    linkPin(material, s, node, P_PROJECTION, CHECKS_PROJECTION_LINK);
    // The transform is kept twice, as a linked shader and as plain vectors in the checks shader
    // itself; a change to one form needs the same change in the other.
    const auto scale = getTransform(node, "scale"), rotation = getTransform(node, "rotation"), translation = getTransform(node, "translation");
    BaseContainer* bc = s->GetDataInstance();
    bc->SetVector(CHECKS_SCALE, Vector64(scale[0], scale[1], scale[2]));
    bc->SetVector(CHECKS_ROTATION, Vector64(rotation[0], rotation[1], rotation[2]));
    bc->SetVector(CHECKS_TRANSLATION, Vector64(translation[0], translation[1], translation[2]));
    return s;
}

// The ridged fractal and the turbulence share their first pins; the fractal's third is the
// lacunarity, the turbulence's the omega and three more values.
BaseShader* EngineToMaterial::makeFractalShader(BaseMaterial* material, Zizuza::ApiNode* node)
{
    const bool fractal = node->type() == NT_TEX_RGFRACTAL;
    logNode(node, String(fractal ? " RGFRACTAL " : ""));
    BaseShader* s = allocShader(fractal ? ID_RIDGED_FRACTAL : ID_TURBULENCE_TEXTURE);
    if (s == nullptr)
        return nullptr;
    BaseContainer* bc = s->GetDataInstance();
    // setTexPIN is used here rather than linkPin because it also takes a pin's value held in an
    // NT_FLOAT node, for which makeShader has no case.
    setTexPIN(material, bc, node->connectedNode(P_POWER), fractal ? FRACTAL_POWER : TURBULENCE_POWER,
              fractal ? FRACTAL_POWER_LINK : TURBULENCE_POWER_LINK);
    setTexPIN(material, bc, node->connectedNode(P_OFFSET), fractal ? FRACTAL_OFFSET : TURBULENCE_OFFSET,
              fractal ? FRACTAL_OFFSET_LINK : TURBULENCE_OFFSET_LINK);
    if (fractal)
        setTexPIN(material, bc, node->connectedNode(P_LACUNARITY), FRACTAL_LACUNARITY, FRACTAL_LACUNARITY_LINK);
    else
        setTexPIN(material, bc, node->connectedNode(P_OMEGA), TURBULENCE_OMEGA, TURBULENCE_OMEGA_LINK);
    bc->SetFloat(fractal ? FRACTAL_OCTAVES : TURBULENCE_OCTAVES, Float(node->getPinInt(P_OCTAVES)));
    if (!fractal)
    {
        bc->SetFloat(TURBULENCE_GAMMA, pinFloat(node, P_GAMMA));
        bc->SetBool(TURBULENCE_INVERT, node->getPinBool(P_INVERT));
        bc->SetBool(TURBULENCE_TURBULENCE, node->getPinBool(P_TURBULENCE));
    }
    linkPin(material, s, node, P_TRANSFORM, fractal ? FRACTAL_TRANSFORM_LINK : TURBULENCE_TRANSFORM_LINK);
    linkPin(material, s, node, P_PROJECTION, fractal ? FRACTAL_PROJECTION_LINK : TURBULENCE_PROJECTION_LINK);
    const auto scale = getTransform(node, "scale");
    // The x, y and z entries are addressed by counting up from the first, so the three ids of each
    // shader have to stay consecutive.
    const Int32 first = fractal ? FRACTAL_SCALE_X : TURBULENCE_SCALE_X;
    for (Int32 i = 0; i < 3; ++i)
        bc->SetFloat(first + i, scale[size_t(i)]);
    return s;
}

BaseShader* EngineToMaterial::makeGradientShader(BaseMaterial* material, Zizuza::ApiNode* node)
{
    BaseShader* s = allocShader(ID_GRADIENT_TEXTURE);
    if (s != nullptr)
        gradientKnots(material, s, node);
    return s;
}

BaseShader* EngineToMaterial::makeScatteringShader(BaseMaterial* material, Zizuza::ApiNode* node)
{
    logNode(node, String(" MEDIUM_SCATTERING "));
    BaseShader* s = allocShader(ID_SCATTERING_MEDIUM);
    if (s == nullptr)
        return nullptr;
    removeShaders(s, ID_FLOAT_TEXTURE);
    linkPin(material, s, node, P_ABSORPTION, SCATTERING_ABSORPTION_LINK);
    linkPin(material, s, node, P_SCATTERING, SCATTERING_SCATTERING_LINK);
    Zizuza::ApiNode* phase = node->connectedNode(P_PHASE);
    BaseContainer* bc = s->GetDataInstance();
    // The phase node gets no shader: just the number on its first pin is kept, or 0 without a
    // phase node.
    bc->SetFloat(SCATTERING_PHASE, phase != nullptr ? Float(phase->getPinFloatIx(0)) : 0.0);
    linkPin(material, s, node, P_EMISSION, SCATTERING_EMISSION_LINK);
    bc->SetFloat(SCATTERING_SCALE, pinFloat(node, P_SCALE));
    return s;
}

BaseShader* EngineToMaterial::makeTransformShader(Zizuza::ApiNode* node)
{
    BaseShader* s = allocShader(ID_TRANSFORM);
    if (s != nullptr)
        setTransformData(s, node);
    return s;
}

BaseShader* EngineToMaterial::makeProjectionShader(Zizuza::ApiNode* node)
{
    BaseShader* s = allocShader(ID_TEXTURE_PROJECTION);
    if (s == nullptr)
        return nullptr;
    BaseContainer* bc = s->GetDataInstance();
    const Zizuza::NodeType type = node->type();
    for (const ProjectionKind& k : kProjections)
        if (k.type == type)
            bc->SetInt32(PROJECTION_KIND, k.kind);
    if (type != NT_PROJ_UVW)
    {
        // The engine's position types 1, 3 and 4 become 0, 1 and 2. Another type, or a node
        // without the pin, leaves the entry as the new shader had it. A UVW projection skips this
        // and the transform altogether.
        const Int32 position = node->hasPin(P_POSITION_TYPE) ? node->getPinInt(P_POSITION_TYPE) : 0;
        if (position == 1 || position == 3 || position == 4)
            bc->SetInt32(PROJECTION_POSITION_TYPE, position == 1 ? 0 : position == 3 ? 1 : 2);
        setProjectionTransformData(s, node->connectedNode(P_TRANSFORM));
    }
    return s;
}

// Chooses how a node is converted: first the table, then the functions for types that need more.
// Null is no error by itself; it also covers a float already stored in the target, a pin's own UVW
// projection and types without a shader.
BaseShader* EngineToMaterial::makeShader(BaseMaterial* material, Zizuza::ApiNode* node, bool internal, BaseContainer* target, int valueId)
{
    const Zizuza::NodeType type = node->type();
    if (const ShaderRow* row = shaderRowOf(type))
        return makeRowShader(material, node, *row);
    switch (type)
    {
    case NT_TEX_FLOAT: return makeFloatShader(node, internal, target, valueId);
    case NT_TEX_RGB: return makeRgbShader(node);
    case NT_TEX_IMAGE:
    case NT_TEX_ALPHAIMAGE:
    case NT_TEX_FLOATIMAGE: return makeImageShader(material, node);
    case NT_TEX_SINEWAVE:
    case NT_TEX_TRIANGLEWAVE:
    case NT_TEX_SAWWAVE: return makeWaveShader(material, node);
    case NT_TEX_CHECKS: return makeChecksShader(material, node);
    case NT_TEX_RGFRACTAL:
    case NT_TEX_TURBULENCE: return makeFractalShader(material, node);
    case NT_TEX_GRADIENT: return makeGradientShader(material, node);
    case NT_MED_SCATTERING: return makeScatteringShader(material, node);
    case NT_TRANSFORM_VALUE:
    case NT_TRANSFORM_3D:
    case NT_TRANSFORM_SCALE:
    case NT_TRANSFORM_ROTATION:
    case NT_TRANSFORM_2D: return makeTransformShader(node);
    case NT_PROJ_UVW:
        // A pin's own UVW projection is what the shader does without one.
        if (internal)
            return nullptr;
        // Reached by a UVW node that a graph owns: it was placed there deliberately, so it gets a
        // shader.
        return makeProjectionShader(node);
    case NT_PROJ_BOX:
    case NT_PROJ_CYLINDRICAL:
    case NT_PROJ_PERSPECTIVE:
    case NT_PROJ_SPHERICAL:
    case NT_PROJ_LINEAR: return makeProjectionShader(node);
    // A bool has no shader of its own; it is merely logged, and the link to it stays empty.
    case NT_BOOL:
        logNode(node, String(" tip:BOOL val=") + String::FloatToString(Float(node->getFloat(A_VALUE))));
        return nullptr;
    default: return nullptr;
    }
}

// The recursive centre of the shader conversion: it guards the path, has makeShader build the
// shader, and makeShader comes back here through linkPin or setTexPIN for the inputs. Inputs are
// therefore finished and inserted before the shader that uses them, and all of them lie directly
// in the material, tied together by links.
BaseShader* EngineToMaterial::apiNodeToZizuzaNodes(BaseMaterial* material, BaseContainer* target, Zizuza::ApiNode* node, int valueId)
{
    if (node == nullptr || material == nullptr)
        return nullptr;
    const ConversionScope scope(*this);
    const EngineNodePath step(path_, node);
    // Refused only when the node is already being converted further up. The same node on two
    // separate inputs is converted twice, which is what the budget keeps in bounds.
    if (!step.entered())
        return nullptr;
    const Zizuza::NodeType type = node->type();
    // A linker stands for what feeds it.
    if (type == NT_IN_TRANSFORM || type == NT_IN_TEXTURE)
        return apiNodeToZizuzaNodes(material, nullptr, node->connectedNode(P_INPUT), valueId);
    // A node no graph owns is the pin's own value rather than something placed in the graph; float
    // and UVW nodes are treated differently for it.
    const bool internal = !node->graphOwned();
    BaseShader* shader = makeShader(material, node, internal, target, valueId);
    if (shader == nullptr)
        return nullptr;
    // The material takes the shader over here, so callers only link the pointer and never free it.
    material->InsertShader(shader);
    // Points the manager's entry for this engine node at the new shader. During an import the
    // material is usually not linked yet, so a missing manager, link or entry is normal and passed
    // over.
    if (matManager != nullptr)
        if (MatLink* link = matManager->getLink(material))
            if (NodeLink* entry = link->getNodeLink(KeptNode(node)))
                entry->hostNode = shader;
    return shader;
}

// Reads whichever of rotation, scale and translation the node type has; the others keep the
// neutral values 0, 1 and 0. The value node holds them as attributes, the other types on pins. An
// unknown type returns before anything is written, so the shader keeps what it had.
void setTransformData(BaseShader* shader, Zizuza::ApiNode* node)
{
    if (shader == nullptr || node == nullptr)
        return;
    Zizuza::Vec3<float> rotation = Zizuza::Vec3<float>::make(0, 0, 0), scale = Zizuza::Vec3<float>::make(1, 1, 1),
                        translation = Zizuza::Vec3<float>::make(0, 0, 0);
    Int32 mode = 0;
    switch (node->type())
    {
    case NT_TRANSFORM_VALUE:
        mode = 4;
        rotation = node->getFloat3(A_ROTATION);
        scale = node->getFloat3(A_SCALE);
        translation = node->getFloat3(A_TRANSLATION);
        break;
    case NT_TRANSFORM_3D:
        mode = 3;
        rotation = node->getPinFloat3(P_ROTATION);
        scale = node->getPinFloat3(P_SCALE);
        translation = node->getPinFloat3(P_TRANSLATION);
        break;
    case NT_TRANSFORM_SCALE:
        mode = 2;
        scale = node->getPinFloat3(P_SCALE);
        break;
    case NT_TRANSFORM_ROTATION:
        mode = 1;
        rotation = node->getPinFloat3(P_ROTATION);
        break;
    case NT_TRANSFORM_2D:
    {
        mode = 0;
        // A flat transform turns about z only: a rotation of 30 becomes (0, 0, 30), a scale of (2,
        // 3) becomes (2, 3, 1), and the translation gets a z of 0.
        rotation = Zizuza::Vec3<float>::make(0, 0, node->getPinFloat(P_ROTATION));
        const Zizuza::Vec2<float> s = node->getPinFloat2(P_SCALE), t = node->getPinFloat2(P_TRANSLATION);
        scale = Zizuza::Vec3<float>::make(s.x, s.y, 1);
        translation = Zizuza::Vec3<float>::make(t.x, t.y, 0);
        break;
    }
    default: return;
    }
    BaseContainer* bc = shader->GetDataInstance();
    bc->SetInt32(TRANSFORM_MODE, mode);
    // The order has to match the nine consecutive entries from TRANSFORM_FIRST_VALUE: rotation,
    // scale, translation. The y scale, for example, is at offset 4. The projection below uses
    // another order.
    const float values[9] = {rotation.x, rotation.y, rotation.z, scale.x, scale.y, scale.z, translation.x, translation.y, translation.z};
    for (Int32 i = 0; i < 9; ++i)
        bc->SetFloat(TRANSFORM_FIRST_VALUE + i, values[i]);
}

// Reads attributes rather than pins, unlike most of setTransformData. Without a transform node it
// writes nothing, so the projection keeps the values it was made with.
void setProjectionTransformData(BaseShader* shader, Zizuza::ApiNode* transformNode)
{
    if (shader == nullptr || transformNode == nullptr)
        return;
    int order = 0;
    Zizuza::Vec3<float> rotation = Zizuza::Vec3<float>::make(0, 0, 0), translation = rotation, scale = rotation;
    transformNode->get(A_ROTATION_ORDER, order);
    transformNode->get(A_ROTATION, rotation);
    transformNode->get(A_TRANSLATION, translation);
    transformNode->get(A_SCALE, scale);
    BaseContainer* bc = shader->GetDataInstance();
    bc->SetInt32(PROJECTION_TRANSFORM_MODE, 4);
    bc->SetInt32(PROJECTION_ROTATION_ORDER, order);
    const float values[9] = {scale.x, scale.y, scale.z, rotation.x, rotation.y, rotation.z, translation.x, translation.y, translation.z};
    const Int32 firsts[3] = {PROJECTION_SCALE_X, PROJECTION_ROTATION_X, PROJECTION_TRANSLATION_X};
    // The three groups have separate first ids: i / 3 picks the group and i % 3 the component. For
    // i = 5 that is group 1 and component 2, so the z rotation goes to PROJECTION_ROTATION_X + 2.
    for (Int32 i = 0; i < 9; ++i)
        bc->SetFloat(firsts[i / 3] + i % 3, values[i]);
}
