// Host materials into the plug-in's main material: the selected materials of a document, the
// standard material channel by channel, another firm's renderer's materials, the host shaders
// of their channels, and the texture tags re-pointed to the new materials.
#include "MatConverter.h"

#include "HostMaterialIds.h"
#include "MatManager.h"
#include "MaterialParameters.h"
#include "PluginParameterIds.h"
#include "ReflectanceLayers.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace matConverter {

// The plug-in's own kinds, which convertSelectedMaterials passes over because they need no
// conversion.
bool isPluginMaterial(Int32 type)
{
    return type == ID_ZIZUZA_MATERIAL || type == ID_ZIZUZA_MIX_MATERIAL || type == ID_ZIZUZA_PORTAL_MATERIAL;
}

// A new plug-in main material in the active document, named and updated as the host wants.
BaseMaterial* newMainMaterial(const String& name)
{
    BaseMaterial* material = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    BaseDocument* doc = GetActiveDocument();
    // Without a document nobody would take the material over, so it is freed here. Once inserted
    // it belongs to the document, and callers hold only a pointer to it.
    if (material == nullptr || doc == nullptr)
    {
        BaseMaterial::Free(material);
        return nullptr;
    }
    material->SetName(name);
    doc->InsertMaterial(material);
    return material;
}

// The shader goes under the invert shader, which stands for it.
BaseShader* inverted(BaseShader* shader)
{
    // When the invert shader cannot be made, the texture is returned as it was, so the caller
    // still has something to link.
    BaseShader* invert = BaseShader::Alloc(ID_INVERT_TEXTURE);
    if (invert == nullptr)
        return shader;
    // The link tells the invert shader what to read, while the insertion puts the texture into its
    // care. The caller has to insert only the returned shader, and the texture comes along as its
    // child.
    invert->GetDataInstance()->SetLink(INVERT_TEXTURE_LINK, shader);
    shader->InsertUnder(invert);
    return invert;
}

} // namespace matConverter

using namespace matConverter;

// Compares pointers only and gives the first match, or -1. The index also serves for the list of
// new materials, which runs parallel to the old one.
int MatConverter::findIndex(std::vector<BaseMaterial*> list, BaseMaterial* material)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == material)
            return int(i);
    return -1;
}

// Applies the transformation that convertSelectedMaterials last picked. It has to be set before a
// material is converted, as the channel readers call this for their colours.
Vector64 MatConverter::tc(const Vector64& colour) const
{
    return TransformColor(colour, COLORSPACETRANSFORMATION(colourTransform));
}

// Inserting hands the shader to the material, and the link then points to it. A null shader leaves
// the link alone, so callers can pass on the result of a conversion without checking it.
void MatConverter::linkShader(BaseMaterial* material, Int32 id, BaseShader* shader)
{
    if (material == nullptr || shader == nullptr)
        return;
    material->InsertShader(shader);
    material->GetDataInstance()->SetLink(id, shader);
    EventAdd();
}

BaseShader* MatConverter::convertedShader(BaseMaterial* newMaterial, BaseMaterial* source, Int32 linkId, Int32 instanceType, Int32 channelId,
                                          Int32 alphaImage)
{
    // An empty link gives null, which callers take as a channel without a texture. A converted
    // shader comes back loose: the caller has to insert or free it.
    BaseList2D* host = getParameterLink(*source, linkId, instanceType);
    return host != nullptr ? convertC4dShaders(newMaterial, source, host, channelId, alphaImage) : nullptr;
}

void MatConverter::convertSelectedMaterials(BaseDocument* doc, std::vector<BaseMaterial*>& oldMaterials, std::vector<BaseMaterial*>& newMaterials)
{
    if (doc == nullptr)
        return;
    AtomArray selected;
    doc->GetActiveMaterials(selected);
    if (selected.GetCount() == 0)
        return;
    BaseDocument* active = GetActiveDocument();
    // newMainMaterial inserts into the active document, so that document's profile decides whether
    // colours are made linear. This must come before the loop, because tc() reads the result
    // during the conversions.
    colourTransform = getSceneColorProfile(active) == 0 ? COLORSPACETRANSFORMATION_SRGB_TO_LINEAR : COLORSPACETRANSFORMATION_NONE;
    for (Int32 i = selected.GetCount() - 1; i >= 0; --i)
    {
        auto* material = static_cast<BaseMaterial*>(selected.GetIndex(i));
        const Int32 type = material->GetType();
        info(String("Convert ") + material->GetName() + String(" type=") + material->GetTypeName());
        if (isPluginMaterial(type))
            continue;
        // Whatever the first test does not claim goes the standard way, including kinds other than
        // Mmaterial, which get little more than a name and a kind there.
        BaseMaterial* converted = isVrayMaterial(type) ? vrayToStandart(material) : stdMaterialToZizuzaMat(material);
        if (converted == nullptr)
            continue;
        // Both lists grow together, and only after a successful conversion: the material at index
        // i of one became the one at index i of the other. The tag pass below depends on this
        // pairing.
        oldMaterials.push_back(material);
        newMaterials.push_back(converted);
        userMsg(String("Converted oldmat:") + material->GetName() + String(" ->>  newmat:") + converted->GetName());
    }

    std::vector<HierarchyData> records;
    collectRealObjects(active, &records, -1);
    for (const HierarchyData& record : records)
    {
        BaseObject* op = record.object;
        if (op == nullptr)
            continue;
        // An object inside a cache is generated and would lose a changed tag when its cache is
        // rebuilt, so the tags of the object owning the cache are edited instead. Several records
        // may lead to the same owner; a later visit finds the new material there and changes
        // nothing.
        if (BaseObject* parent = op->GetCacheParent())
            op = parent;
        for (BaseTag* tag = op->GetFirstTag(); tag != nullptr; tag = tag->GetNext())
        {
            if (!tag->IsInstanceOf(Ttexture))
                continue;
            BaseMaterial* material = static_cast<TextureTag*>(tag)->GetMaterial();
            if (material == nullptr)
                continue;
            const int index = findIndex(oldMaterials, material);
            userMsg(String("oldmat tag:") + material->GetName() + String("  replace tag: ") + String::IntToString(index));
            // Tags whose material was not converted keep it.
            if (index != -1)
                tag->SetParameter(DescID(TEXTURETAG_MATERIAL), GeData(newMaterials[size_t(index)]), DESCFLAGS_SET_0);
        }
    }
    // The updates wait until the tags point to the new materials.
    for (BaseMaterial* m : newMaterials)
    {
        m->Message(MSG_UPDATE);
        m->Update(true, true);
        EventAdd();
    }
}

// One standard material read channel by channel into its plug-in copy. The reads fall back to
// the given presets where the source lacks a parameter.
struct MatConverter::StandardChannels
{
    // What the source reflects, from whichever of its channels the host offers.
    struct Reflection
    {
        // Loose until writeReflection links or frees it. Code that obtains a Reflection must
        // therefore pass it on exactly once.
        BaseShader* shader = nullptr;
        Vector64 colour {1.0};
        // The default mix of 0, with no shader, describes a source that reflects nothing.
        Float mix = 0.0;
        Float roughness = 0.0;
    };

    MatConverter& converter;
    BaseMaterial* material;
    BaseMaterial* source;
    // The data container of the new material, not of the source.
    BaseContainer* d;

    // The cast holds only for Mmaterial sources; stdMaterialToZizuzaMat returns before building
    // this struct for other types.
    bool on(Int32 channel) const { return static_cast<Material*>(source)->GetChannelState(channel); }
    Float real(Int32 id, Float preset) const { return getParameterReal(*source, id, preset); }
    Vector64 colourOf(Int32 id, const Vector64& preset) const { return getParameterVector(*source, id, preset); }
    // Xbase accepts a shader of whatever type. A nonzero alpha reaches convertC4dShaders, where it
    // changes how a bitmap is set up.
    BaseShader* shaderOf(Int32 linkId, Int32 channelId, Int32 alpha = 0) const
    {
        return converter.convertedShader(material, source, linkId, Xbase, channelId, alpha);
    }
    void link(Int32 id, BaseShader* shader) const { converter.linkShader(material, id, shader); }

    void colour();
    Reflection reflection() const;
    Reflection reflectanceLayer() const;
    Reflection specularChannels() const;
    void writeReflection(Int32 kind, Reflection reflection);
    bool luminance();
    bool alpha();
    void transparency();
    void normalAndBump();
};

// Colour: the brightness applies before and after the transformation.
void MatConverter::StandardChannels::colour()
{
    // A channel that is off writes black explicitly, so the new material's own default colour does
    // not show through.
    if (!on(CHANNEL_COLOR))
    {
        d->SetVector(ZMAT_DIFFUSE_COLOR, Vector64());
        return;
    }
    const Float brightness = real(MATERIAL_COLOR_BRIGHTNESS, 1.0);
    d->SetVector(ZMAT_DIFFUSE_COLOR, converter.tc(colourOf(MATERIAL_COLOR_COLOR, Vector64(1.0)) * brightness) * brightness);
    d->SetFloat(ZMAT_DIFFUSE_MIX, real(MATERIAL_COLOR_TEXTUREMIXING, 1.0));
    link(ZMAT_DIFFUSE_LINK, shaderOf(MATERIAL_COLOR_TEXTURE, MATERIAL_COLOR_TEXTURE));
}

// Hosts with reflectance layers read the first layer; older ones the reflection channel, or the
// specular channels where that is off.
MatConverter::StandardChannels::Reflection MatConverter::StandardChannels::reflection() const
{
    // With the channel off on such hosts the empty Reflection is returned, and the specular
    // channels are not consulted.
    if (hostHasReflectanceLayers())
        return on(CHANNEL_REFLECTION) ? reflectanceLayer() : Reflection();
    if (!on(CHANNEL_REFLECTION))
        return specularChannels();
    Reflection r;
    r.shader = shaderOf(MATERIAL_REFLECTION_SHADER, MATERIAL_REFLECTION_SHADER);
    r.colour = converter.tc(colourOf(MATERIAL_REFLECTION_COLOR, Vector64(1.0)) * real(MATERIAL_REFLECTION_BRIGHTNESS, 1.0));
    r.roughness = real(MATERIAL_REFLECTION_ROUGHNESS, 0.0);
    r.mix = real(MATERIAL_REFLECTION_TEXTUREMIXING, 1.0);
    return r;
}

MatConverter::StandardChannels::Reflection MatConverter::StandardChannels::reflectanceLayer() const
{
    Reflection r;
    Int32 layer = 0;
    // A material without a layer keeps the defaults: no shader and a mix of 0.
    if (!firstReflectanceLayerId(source, layer))
        return r;
    // A layer's parameters sit at fixed offsets from its own id, so the ids have to be formed at
    // run time. The channel id passed along stays that of the plain reflection shader.
    r.shader = shaderOf(layer + REFLECTION_LAYER_SHADER, MATERIAL_REFLECTION_SHADER);
    // Brightness and strength multiply the colour before the transformation: white at 0.5 and 0.5
    // enters it as 0.25.
    r.colour = converter.tc(colourOf(layer + REFLECTION_LAYER_COLOR, Vector64(1.0)) * real(layer + REFLECTION_LAYER_BRIGHTNESS, 1.0) *
                            real(layer + REFLECTION_LAYER_STRENGTH, 1.0));
    r.roughness = real(layer + REFLECTION_LAYER_ROUGHNESS, 0.0);
    r.mix = real(layer + REFLECTION_LAYER_TEXTUREMIXING, 1.0);
    return r;
}

MatConverter::StandardChannels::Reflection MatConverter::StandardChannels::specularChannels() const
{
    Reflection r;
    if (on(CHANNEL_SPECULARCOLOR))
    {
        r.shader = shaderOf(MATERIAL_SPECULAR_SHADER, MATERIAL_SPECULAR_SHADER);
        r.colour = converter.tc(colourOf(MATERIAL_SPECULAR_COLOR, Vector64(1.0)) * real(MATERIAL_SPECULAR_BRIGHTNESS, 1.0));
        r.mix = real(MATERIAL_SPECULAR_TEXTUREMIXING, 1.0);
    }
    // Independent of the colour channel above. With that one off the colour is still white, so a
    // height of 0.8 makes a grey of 0.8, while the mix stays at 0. The height is applied after the
    // transformation and is not converted itself.
    if (on(CHANNEL_SPECULAR))
    {
        r.roughness = real(MATERIAL_SPECULAR_WIDTH, 0.5);
        r.colour = r.colour * real(MATERIAL_SPECULAR_HEIGHT, 1.0);
    }
    return r;
}

namespace {

// Where each main kind that reflects takes the reflection; the other kinds take none.
struct ReflectionSlots
{
    // The kind is compared with the one passed to writeReflection; the other fields are ids of
    // parameters in the new material's container.
    Int32 kind;
    Int32 link;
    Int32 colour;
    Int32 mix;
    Int32 amount;
};

const ReflectionSlots reflectionSlots[] = {
    {MAIN_KIND_SPECULAR, ZMAT_REFLECTION_LINK, ZMAT_REFLECTION_COLOR, ZMAT_REFLECTION_MIX, ZMAT_REFLECTION_FLOAT},
    {MAIN_KIND_GLOSSY, ZMAT_SPECULAR_LINK, ZMAT_SPECULAR_COLOR, ZMAT_SPECULAR_MIX, ZMAT_SPECULAR_FLOAT},
};

} // namespace

void MatConverter::StandardChannels::writeReflection(Int32 kind, Reflection reflection)
{
    const ReflectionSlots* slots = nullptr;
    for (const ReflectionSlots& candidate : reflectionSlots)
        if (candidate.kind == kind)
            slots = &candidate;
    // Linking gives the shader to the material. A kind without slots has no place for it and
    // nobody else owns it, so that branch frees it.
    if (slots != nullptr)
    {
        link(slots->link, reflection.shader);
        d->SetVector(slots->colour, reflection.colour);
        d->SetFloat(slots->mix, reflection.mix);
        d->SetFloat(slots->amount, 0.0);
    }
    else if (reflection.shader != nullptr)
        BaseShader::Free(reflection.shader);
    // Written whatever the kind, even when the colour and the shader found no slot.
    d->SetFloat(ZMAT_ROUGHNESS_FLOAT, reflection.roughness);
}

// Luminance goes through an emission shader over the channel's texture, or over its colour where
// it has none; false when the emission shader cannot be made.
bool MatConverter::StandardChannels::luminance()
{
    // A channel that is off is no failure, so the conversion goes on.
    if (!on(CHANNEL_LUMINANCE))
        return true;
    BaseShader* emission = BaseShader::Alloc(ID_TEXTURE_EMISSION);
    if (emission == nullptr)
        return false;
    // The emission shader is inserted into the material first; its texture then goes below it as a
    // child and is not linked to the material directly.
    link(ZMAT_EMISSION_LINK, emission);
    emission->GetDataInstance()->SetFloat(TEXTUREEMISSION_POWER_VALUE, 1.0);
    BaseShader* texture = converter.convertedShader(material, source, MATERIAL_LUMINANCE_SHADER, 0, MATERIAL_LUMINANCE_SHADER, 0);
    if (texture == nullptr)
    {
        // If this shader cannot be made either, the emission stays without a texture and the
        // result is still true.
        texture = BaseShader::Alloc(ID_RGB_SPECTRUM);
        if (texture != nullptr)
            texture->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, converter.tc(colourOf(MATERIAL_LUMINANCE_COLOR, Vector64())));
    }
    if (texture != nullptr)
    {
        // Both steps are needed: the insertion settles ownership and the link tells the emission
        // which child to read.
        texture->InsertUnder(emission);
        emission->GetDataInstance()->SetLink(TEXTUREEMISSION_TEXTURE_LINK, texture);
    }
    return true;
}

// True when the alpha channel is on: it then stands for the transparency too.
bool MatConverter::StandardChannels::alpha()
{
    if (!on(CHANNEL_ALPHA))
        return false;
    const bool imageAlpha = getParameterBool(*source, MATERIAL_ALPHA_IMAGEALPHA, 0) != 0;
    bool invert = getParameterBool(*source, MATERIAL_ALPHA_INVERT, 0) != 0;
    // Inversion is dropped when soft is off and the alpha colour is exactly white. With soft on,
    // or with another colour, it stays.
    if (invert && !getParameterBool(*source, MATERIAL_ALPHA_SOFT, 0) && colourOf(MATERIAL_ALPHA_COLOR, Vector64()) == Vector64(1.0))
        invert = false;
    d->SetFloat(ZMAT_OPACITY_MIX, 1.0);
    // The image alpha switch travels as 1 or 0 and sets the kind of image a bitmap becomes. The
    // invert shader is added only around a texture that was really converted.
    if (BaseShader* shader = shaderOf(MATERIAL_ALPHA_SHADER, MATERIAL_ALPHA_SHADER, imageAlpha ? 1 : 0))
        link(ZMAT_OPACITY_LINK, invert ? inverted(shader) : shader);
    return true;
}

// A refracting transparency transmits; one that does not is the opacity's inverse.
void MatConverter::StandardChannels::transparency()
{
    if (!on(CHANNEL_TRANSPARENCY))
        return;
    const Float index = real(MATERIAL_TRANSPARENCY_REFRACTION, 1.0);
    const Vector64 transparent = colourOf(MATERIAL_TRANSPARENCY_COLOR, Vector64(1.0)) * real(MATERIAL_TRANSPARENCY_BRIGHTNESS, 1.0);
    d->SetFloat(ZMAT_INDEX, index);
    BaseShader* shader = shaderOf(MATERIAL_TRANSPARENCY_SHADER, MATERIAL_TRANSPARENCY_SHADER);
    // Four cases by texture and index. An index other than 1 means refraction and writes the
    // transmission; an index of exactly 1 writes the opacity. For example, 1.5 with a texture
    // links the transmission, and 1.0 with a texture links an inverted opacity.
    if (shader == nullptr && index != 1.0)
    {
        d->SetVector(ZMAT_TRANSMISSION_COLOR, transparent);
        // Overrides the kind chosen at the start, as this colour is meant for a transmitting
        // material.
        d->SetInt32(MAIN_KIND, MAIN_KIND_SPECULAR);
    }
    else if (shader == nullptr)
        d->SetVector(ZMAT_OPACITY_COLOR, transparent);
    else if (index != 1.0)
        link(ZMAT_TRANSMISSION_LINK, shader);
    else
    {
        d->SetFloat(ZMAT_OPACITY_MIX, real(MATERIAL_TRANSPARENCY_TEXTUREMIXING, 1.0));
        // Full transparency is zero opacity, so the texture has to be turned round before it can
        // serve here.
        link(ZMAT_OPACITY_LINK, inverted(shader));
    }
}

void MatConverter::StandardChannels::normalAndBump()
{
    if (on(CHANNEL_NORMAL))
        if (BaseShader* shader = shaderOf(MATERIAL_NORMAL_SHADER, MATERIAL_NORMAL_SHADER))
        {
            // The strength belongs to the shader linked as the image's power, not to the image.
            // When the converted shader has no such link, the strength is not carried over.
            if (BaseList2D* power = shader->GetDataInstance()->GetLink(IMAGETEXTURE_POWER_LINK, nullptr))
                power->GetDataInstance()->SetFloat(FLOATTEXTURE_VALUE, real(MATERIAL_NORMAL_STRENGTH, 1.0));
            link(ZMAT_NORMAL_LINK, shader);
        }
    // A missing bump texture gives null, which linkShader ignores.
    if (on(CHANNEL_BUMP))
        link(ZMAT_BUMP_LINK, shaderOf(MATERIAL_BUMP_SHADER, MATERIAL_BUMP_SHADER));
}

BaseMaterial* MatConverter::stdMaterialToZizuzaMat(BaseMaterial* source)
{
    if (source == nullptr)
        return nullptr;
    // Asked of the type rule alone: a manager made for the call would delete the temporary
    // textures of the live render as it goes.
    const Int32 kind = mainKindOf(MaterialNodes::neededZizuzaType(source));
    BaseMaterial* material = newMainMaterial(prefix + source->GetName());
    if (material == nullptr)
        return nullptr;
    BaseContainer* d = material->GetDataInstance();
    // Kind 0 leaves the new material with the kind it was created with.
    if (kind != 0)
        d->SetInt32(MAIN_KIND, kind);
    material->Message(MSG_UPDATE);
    material->Update(true, true);
    // Other materials have none of the channels read below, so they end with a name and, where one
    // was found, a kind.
    if (source->GetType() != Mmaterial)
        return material;
    StandardChannels channels {*this, material, source, d};
    channels.colour();
    // The kind decides which slots take the reflection, so it has to be known by now. This call
    // also disposes of the shader that reflection() made.
    channels.writeReflection(kind, channels.reflection());
    if (!channels.luminance())
        return nullptr;
    // Alpha and transparency both write the opacity parameters; running only one keeps the second
    // from overwriting the first.
    if (!channels.alpha())
        channels.transparency();
    channels.normalAndBump();
    return material;
}

BaseMaterial* MatConverter::vrayToStandart(BaseMaterial* source)
{
    if (source == nullptr)
        return nullptr;
    BaseMaterial* material = newMainMaterial(prefix + source->GetName());
    if (material == nullptr)
        return nullptr;
    auto* m = static_cast<Material*>(material);
    m->SetChannelState(CHANNEL_ALPHA, true);
    m->SetChannelState(CHANNEL_SPECULAR, true);
    info(String("vrayToStandart TYPE=") + source->GetTypeName() + String("  tp:") + String::IntToString(source->GetType()));
    BaseContainer* d = material->GetDataInstance();
    // Kinds other than 1020295 are not read in detail: they get a light grey diffuse colour of 0.9
    // and stop here.
    if (source->GetType() != 1020295)
    {
        d->SetVector(ZMAT_DIFFUSE_COLOR, Vector64(0.9));
        return material;
    }
    const BaseContainer* sc = source->GetDataInstance();
    // A source without a container counts as having its layers off, so the blocks below are
    // skipped.
    auto on = [&](Int32 id) { return sc != nullptr && sc->GetBool(id, false); };
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*source, id, preset); };
    auto colourOf = [&](Int32 id, const Vector64& preset) { return getParameterVector(*source, id, preset); };
    // The source's link id doubles as the channel id. An empty link converts to null and leaves
    // the target untouched.
    auto linkOf = [&](Int32 from, Int32 to, Int32 instanceType) { linkShader(material, to, convertedShader(material, source, from, instanceType, from, 0)); };

    if (const Int32 kind = mainKindOf(MaterialNodes::neededZizuzaType(source)))
        d->SetInt32(MAIN_KIND, kind);
    // The starting index; the specular layer below is the only block that changes it to something
    // else.
    d->SetFloat(ZMAT_INDEX, 1.0);
    if (on(VRAY_DIFFUSE_ON))
    {
        d->SetVector(ZMAT_DIFFUSE_COLOR, colourOf(VRAY_DIFFUSE_COLOR, Vector64()) * real(VRAY_DIFFUSE_AMOUNT, 1.0));
        d->SetFloat(ZMAT_DIFFUSE_MIX, real(VRAY_DIFFUSE_MIX, 1.0));
        linkOf(VRAY_DIFFUSE_SHADER, ZMAT_DIFFUSE_LINK, 0);
    }
    if (on(VRAY_OPACITY_BITMAP_ON))
    {
        d->SetBool(ZMAT_OPACITY_IMAGE_ON, true);
        BaseList2D* bitmap = getParameterLink(*source, VRAY_OPACITY_SHADER, 0);
        // Only a plain bitmap is used, and only its file name is handed on. With another shader
        // the image switch is on while the link stays empty.
        if (bitmap != nullptr && bitmap->GetType() == Xbitmap)
            addImageTextureToNode(material, ZMAT_OPACITY_LINK, getParameterFilename(*bitmap, BITMAP_FILE, Filename()).GetString());
    }
    if (on(VRAY_BUMP_ON))
    {
        d->SetBool(ZMAT_BUMP_ON, true);
        linkOf(VRAY_BUMP_SHADER, ZMAT_BUMP_LINK, 0);
    }
    // Reflection and specular share the same target parameters, so the reflection layer wins and
    // the specular one is read only when it is off. A reflection is written with no roughness and
    // an index of 1.
    if (on(VRAY_REFLECTION_ON))
    {
        d->SetVector(ZMAT_SPECULAR_COLOR, colourOf(VRAY_REFLECTION_COLOR, Vector64(1.0)) * real(VRAY_REFLECTION_AMOUNT, 1.0));
        d->SetFloat(ZMAT_SPECULAR_MIX, real(VRAY_REFLECTION_MIX, 1.0));
        linkOf(VRAY_REFLECTION_SHADER, ZMAT_SPECULAR_LINK, Xbase);
        d->SetFloat(ZMAT_INDEX, 1.0);
        d->SetFloat(ZMAT_ROUGHNESS_FLOAT, 0.0);
    }
    else if (on(VRAY_SPECULAR_ON))
    {
        // Colour, amount and mix fall back to 0 here, unlike the reflection, so a layer lacking
        // these parameters adds nothing.
        d->SetVector(ZMAT_SPECULAR_COLOR, colourOf(VRAY_SPECULAR_COLOR, Vector64()) * real(VRAY_SPECULAR_AMOUNT, 0.0));
        d->SetFloat(ZMAT_SPECULAR_FLOAT, 0.0);
        d->SetFloat(ZMAT_SPECULAR_MIX, real(VRAY_SPECULAR_MIX, 0.0));
        linkOf(VRAY_SPECULAR_SHADER, ZMAT_SPECULAR_LINK, Xbase);
        linkOf(VRAY_SPECULAR_GLOSSINESS_SHADER, ZMAT_ROUGHNESS_LINK, Xbase);
        d->SetFloat(ZMAT_ROUGHNESS_MIX, real(VRAY_SPECULAR_GLOSSINESS_MIX, 1.0));
        // Glossiness is the opposite of roughness: 0.75 becomes 0.25, and a missing value gives a
        // roughness of 0.
        d->SetFloat(ZMAT_ROUGHNESS_FLOAT, 1.0 - real(VRAY_SPECULAR_GLOSSINESS, 1.0));
        // The source's index counts only with its Fresnel switch on; otherwise a fixed 1.6
        // replaces the 1.0 set above.
        d->SetFloat(ZMAT_INDEX, on(VRAY_SPECULAR_FRESNEL_ON) ? real(VRAY_SPECULAR_FRESNEL_INDEX, 1.0) : 1.6);
    }
    return material;
}

// Builds a new shader for a host shader and descends into the ones linked inside it. The result is
// loose, so the caller has to insert it somewhere; null means there was nothing to convert or the
// allocation failed.
BaseShader* MatConverter::convertC4dShaders(BaseMaterial* newMaterial, BaseMaterial* source, BaseList2D* host, int channelId, int alphaImage)
{
    if (host == nullptr)
        return nullptr;
    BaseShader* result = nullptr;
    // A host shader linked inside the host shader, converted and put below the result.
    auto nested = [&](Int32 hostId, Int32 resultId) {
        // Reads result by reference, so it may be called only after result was allocated. A
        // missing inner shader ends the recursion with null and leaves that link empty.
        BaseList2D* inner = host->GetDataInstance() != nullptr ? host->GetDataInstance()->GetLink(hostId, nullptr) : nullptr;
        // The alpha flag is not passed down: a bitmap below a filter or a fusion becomes an
        // ordinary image even in an alpha channel.
        if (BaseShader* converted = convertC4dShaders(newMaterial, source, inner, resultId, 0))
        {
            converted->InsertUnder(result);
            result->GetDataInstance()->SetLink(resultId, converted);
        }
    };
    switch (host->GetType())
    {
    case Xfilter:
        if ((result = BaseShader::Alloc(ID_COLOR_CORRECTION_TEXTURE)) != nullptr)
            nested(FILTERSHADER_TEXTURE, COLORCORRECTION_TEXTURE_LINK);
        break;
    case Xbitmap:
        if ((result = BaseShader::Alloc(ID_IMAGE_TEXTURE)) != nullptr)
        {
            BaseContainer* bc = result->GetDataInstance();
            bc->SetString(IMAGETEXTURE_FILE, getParameterFilename(*host, BITMAP_FILE, Filename()).GetString());
            bc->SetFloat(IMAGETEXTURE_GAMMA, 2.2);
            bc->SetInt32(IMAGETEXTURE_KIND, alphaImage != 0 ? 2 : 0);
            if (alphaImage != 0)
                bc->SetBool(IMAGETEXTURE_INVERT, false);
            // The power is a shader of its own below the image, present only if the new image
            // texture came with one.
            if (BaseList2D* power = bc->GetLink(IMAGETEXTURE_POWER_LINK, nullptr))
                power->GetDataInstance()->SetFloat(FLOATTEXTURE_VALUE, 1.0);
        }
        break;
    case Xfalloff: result = BaseShader::Alloc(ID_FALLOFF_MAP); break;
    case Xfusion:
        if ((result = BaseShader::Alloc(ID_MIX_TEXTURE)) != nullptr)
        {
            // The blend shader becomes the first texture and the base shader the second, the same
            // order fusionShader uses for its mix node.
            nested(FUSIONSHADER_MASK, MIXTEXTURE_AMOUNT_LINK);
            nested(FUSIONSHADER_BLEND, MIXTEXTURE_FIRST_LINK);
            nested(FUSIONSHADER_BASE, MIXTEXTURE_SECOND_LINK);
        }
        break;
    // Other shaders stay host shaders. A clone is taken because the original belongs to the source
    // material, and a shader cannot sit in two materials at once.
    default: result = static_cast<BaseShader*>(host->GetClone(COPYFLAGS_0, nullptr)); break;
    }
    (void)channelId;
    EventAdd();
    return result;
}
