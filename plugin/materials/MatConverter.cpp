// Host materials into the plug-in's main material: the selected materials of a document, the
// standard material channel by channel, another firm's renderer's materials, the host shaders
// of their channels, and the texture tags re-pointed to the new materials.
#include "MatConverter.h"

#include "MatManager.h"
#include "MaterialParameters.h"
#include "ReflectanceLayers.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace matConverter {

bool isPluginMaterial(Int32 type)
{
    return type == ID_ZIZUZA_MATERIAL || type == ID_ZIZUZA_MIX_MATERIAL || type == ID_ZIZUZA_PORTAL_MATERIAL;
}

// A new plug-in main material in the active document, named and updated as the host wants.
BaseMaterial* newMainMaterial(const String& name)
{
    BaseMaterial* material = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    BaseDocument* doc = GetActiveDocument();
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
    BaseShader* invert = BaseShader::Alloc(ID_INVERT_TEXTURE);
    if (invert == nullptr)
        return shader;
    invert->GetDataInstance()->SetLink(1110, shader);
    shader->InsertUnder(invert);
    return invert;
}

} // namespace matConverter

using namespace matConverter;

int MatConverter::findIndex(std::vector<BaseMaterial*> list, BaseMaterial* material)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == material)
            return int(i);
    return -1;
}

Vector64 MatConverter::tc(const Vector64& colour) const
{
    return TransformColor(colour, COLORSPACETRANSFORMATION(colourTransform));
}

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
    colourTransform = getSceneColorProfile(active) == 0 ? COLORSPACETRANSFORMATION_SRGB_TO_LINEAR : COLORSPACETRANSFORMATION_NONE;
    for (Int32 i = selected.GetCount() - 1; i >= 0; --i)
    {
        auto* material = static_cast<BaseMaterial*>(selected.GetIndex(i));
        const Int32 type = material->GetType();
        info(String("Convert ") + material->GetName() + String(" type=") + material->GetTypeName());
        if (isPluginMaterial(type))
            continue;
        BaseMaterial* converted = isVrayMaterial(type) ? vrayToStandart(material) : stdMaterialToZizuzaMat(material);
        if (converted == nullptr)
            continue;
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
            if (index != -1)
                tag->SetParameter(DescID(TEXTURETAG_MATERIAL), GeData(newMaterials[size_t(index)]), DESCFLAGS_SET_0);
        }
    }
    for (BaseMaterial* m : newMaterials)
    {
        m->Message(MSG_UPDATE);
        m->Update(true, true);
        EventAdd();
    }
}

BaseMaterial* MatConverter::stdMaterialToZizuzaMat(BaseMaterial* source)
{
    if (source == nullptr)
        return nullptr;
    // Asked of the type rule alone: a manager made for the call would delete the temporary
    // textures of the live render as it goes.
    const Int32 kind = mainKindOf(MatManager::neededZizuzaType(source));
    BaseMaterial* material = newMainMaterial(prefix + source->GetName());
    if (material == nullptr)
        return nullptr;
    BaseContainer* d = material->GetDataInstance();
    if (kind != 0)
        d->SetInt32(MAIN_KIND, kind);
    material->Message(MSG_UPDATE);
    material->Update(true, true);
    if (source->GetType() != Mmaterial)
        return material;
    auto* s = static_cast<Material*>(source);
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*source, id, preset); };
    auto colourOf = [&](Int32 id, const Vector64& preset) { return getParameterVector(*source, id, preset); };
    auto shaderOf = [&](Int32 linkId, Int32 channelId, Int32 alpha = 0) { return convertedShader(material, source, linkId, Xbase, channelId, alpha); };

    // Colour: the brightness applies before and after the transformation.
    if (s->GetChannelState(CHANNEL_COLOR))
    {
        const Float brightness = real(2101, 1.0);
        d->SetVector(2515, tc(colourOf(2100, Vector64(1.0)) * brightness) * brightness);
        d->SetFloat(2519, real(2102, 1.0));
        linkShader(material, 2517, shaderOf(8000, 8000));
    }
    else
        d->SetVector(2515, Vector64());

    // Reflection.
    BaseShader* reflection = nullptr;
    Vector64 colour(1.0);
    Float mix = 0.0, roughness = 0.0;
    Int32 layer = 0;
    if (hostHasReflectanceLayers())
    {
        if (s->GetChannelState(CHANNEL_REFLECTION) && firstReflectanceLayerId(source, layer))
        {
            reflection = shaderOf(layer + 67, 8004);
            colour = tc(colourOf(layer + 65, Vector64(1.0)) * real(layer + 66, 1.0) * real(layer + 37, 1.0));
            roughness = real(layer + 32, 0.0);
            mix = real(layer + 69, 1.0);
        }
    }
    else if (s->GetChannelState(CHANNEL_REFLECTION))
    {
        reflection = shaderOf(8004, 8004);
        colour = tc(colourOf(2500, Vector64(1.0)) * real(2501, 1.0));
        roughness = real(8021, 0.0);
        mix = real(2502, 1.0);
    }
    else
    {
        if (s->GetChannelState(CHANNEL_SPECULARCOLOR))
        {
            reflection = shaderOf(8008, 8008);
            colour = tc(colourOf(3100, Vector64(1.0)) * real(3101, 1.0));
            mix = real(3102, 1.0);
        }
        if (s->GetChannelState(CHANNEL_SPECULAR))
        {
            roughness = real(1016, 0.5);
            colour = colour * real(1017, 1.0);
        }
    }
    if (kind == MAIN_KIND_SPECULAR)
    {
        linkShader(material, 2528, reflection);
        d->SetVector(2526, colour);
        d->SetFloat(2529, mix);
        d->SetFloat(2527, 0.0);
    }
    else if (kind == MAIN_KIND_GLOSSY)
    {
        linkShader(material, 2524, reflection);
        d->SetVector(2522, colour);
        d->SetFloat(2525, mix);
        d->SetFloat(2523, 0.0);
    }
    else if (reflection != nullptr)
        BaseShader::Free(reflection);
    d->SetFloat(2532, roughness);

    // Luminance.
    if (s->GetChannelState(CHANNEL_LUMINANCE))
    {
        BaseShader* emission = BaseShader::Alloc(ID_TEXTURE_EMISSION);
        if (emission == nullptr)
            return nullptr;
        linkShader(material, 2557, emission);
        emission->GetDataInstance()->SetFloat(2171, 1.0);
        BaseShader* texture = convertedShader(material, source, 8002, 0, 8002, 0);
        if (texture == nullptr)
        {
            texture = BaseShader::Alloc(ID_RGB_SPECTRUM);
            if (texture != nullptr)
                texture->GetDataInstance()->SetVector(RGBSPECTRUM_COLOR, tc(colourOf(2300, Vector64())));
        }
        if (texture != nullptr)
        {
            texture->InsertUnder(emission);
            emission->GetDataInstance()->SetLink(2170, texture);
        }
    }

    // Alpha.
    const bool alphaOn = s->GetChannelState(CHANNEL_ALPHA);
    if (alphaOn)
    {
        const bool imageAlpha = getParameterBool(*source, 1013, 0) != 0;
        bool invert = getParameterBool(*source, 1014, 0) != 0;
        if (invert && !getParameterBool(*source, 1012, 0) && colourOf(2900, Vector64()) == Vector64(1.0))
            invert = false;
        d->SetFloat(2548, 1.0);
        if (BaseShader* shader = shaderOf(8007, 8007, imageAlpha ? 1 : 0))
            linkShader(material, 2545, invert ? inverted(shader) : shader);
    }

    // Transparency.
    if (!alphaOn && s->GetChannelState(CHANNEL_TRANSPARENCY))
    {
        const Float index = real(1005, 1.0);
        const Vector64 transparent = colourOf(2400, Vector64(1.0)) * real(2401, 1.0);
        d->SetFloat(2551, index);
        BaseShader* shader = shaderOf(8003, 8003);
        if (shader == nullptr && index != 1.0)
        {
            d->SetVector(2554, transparent);
            d->SetInt32(MAIN_KIND, MAIN_KIND_SPECULAR);
        }
        else if (shader == nullptr)
            d->SetVector(2546, transparent);
        else if (index != 1.0)
            linkShader(material, 2555, shader);
        else
        {
            d->SetFloat(2548, real(2402, 1.0));
            linkShader(material, 2545, inverted(shader));
        }
    }

    // Normal.
    if (s->GetChannelState(CHANNEL_NORMAL))
        if (BaseShader* shader = shaderOf(8012, 8012))
        {
            if (BaseList2D* power = shader->GetDataInstance()->GetLink(1101, nullptr))
                power->GetDataInstance()->SetFloat(FLOATTEXTURE_VALUE, real(3300, 1.0));
            linkShader(material, 2542, shader);
        }

    // Bump.
    if (s->GetChannelState(CHANNEL_BUMP))
        linkShader(material, 2539, shaderOf(8006, 8006));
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
    if (source->GetType() != 1020295)
    {
        d->SetVector(2515, Vector64(0.9));
        return material;
    }
    const BaseContainer* sc = source->GetDataInstance();
    auto on = [&](Int32 id) { return sc != nullptr && sc->GetBool(id, false); };
    auto real = [&](Int32 id, Float preset) { return getParameterReal(*source, id, preset); };
    auto colourOf = [&](Int32 id, const Vector64& preset) { return getParameterVector(*source, id, preset); };
    auto linkOf = [&](Int32 from, Int32 to, Int32 instanceType) { linkShader(material, to, convertedShader(material, source, from, instanceType, from, 0)); };

    if (const Int32 kind = mainKindOf(MatManager::neededZizuzaType(source)))
        d->SetInt32(MAIN_KIND, kind);
    d->SetFloat(2551, 1.0);
    if (on(2000))
    {
        d->SetVector(2515, colourOf(3000, Vector64()) * real(3001, 1.0));
        d->SetFloat(2519, real(3002, 1.0));
        linkOf(4100, 2517, 0);
    }
    if (on(2009))
    {
        d->SetBool(2008, true);
        BaseList2D* bitmap = getParameterLink(*source, 4122, 0);
        if (bitmap != nullptr && bitmap->GetType() == Xbitmap)
            addImageTextureToNode(material, 2545, getParameterFilename(*bitmap, 1000, Filename()).GetString());
    }
    if (on(2004))
    {
        d->SetBool(2007, true);
        linkOf(4109, 2539, 0);
    }
    if (on(2003))
    {
        d->SetVector(2522, colourOf(3400, Vector64(1.0)) * real(3401, 1.0));
        d->SetFloat(2525, real(3402, 1.0));
        linkOf(4107, 2524, Xbase);
        d->SetFloat(2551, 1.0);
        d->SetFloat(2532, 0.0);
    }
    else if (on(2005))
    {
        d->SetVector(2522, colourOf(3601, Vector64()) * real(3602, 0.0));
        d->SetFloat(2523, 0.0);
        d->SetFloat(2525, real(3603, 0.0));
        linkOf(4110, 2524, Xbase);
        linkOf(4113, 2533, Xbase);
        d->SetFloat(2534, real(3612, 1.0));
        d->SetFloat(2532, 1.0 - real(3611, 1.0));
        d->SetFloat(2551, on(3618) ? real(3619, 1.0) : 1.6);
    }
    return material;
}

BaseShader* MatConverter::convertC4dShaders(BaseMaterial* newMaterial, BaseMaterial* source, BaseList2D* host, int channelId, int alphaImage)
{
    if (host == nullptr)
        return nullptr;
    BaseShader* result = nullptr;
    // A host shader linked inside the host shader, converted and put below the result.
    auto nested = [&](Int32 hostId, Int32 resultId) {
        BaseList2D* inner = host->GetDataInstance() != nullptr ? host->GetDataInstance()->GetLink(hostId, nullptr) : nullptr;
        if (BaseShader* converted = convertC4dShaders(newMaterial, source, inner, resultId, 0))
        {
            converted->InsertUnder(result);
            result->GetDataInstance()->SetLink(resultId, converted);
        }
    };
    switch (host->GetType())
    {
    case 1011128:
        if ((result = BaseShader::Alloc(ID_COLOR_CORRECTION_TEXTURE)) != nullptr)
            nested(1001, 1050);
        break;
    case Xbitmap:
        if ((result = BaseShader::Alloc(ID_IMAGE_TEXTURE)) != nullptr)
        {
            BaseContainer* bc = result->GetDataInstance();
            bc->SetString(IMAGETEXTURE_FILE, getParameterFilename(*host, 1000, Filename()).GetString());
            bc->SetFloat(IMAGETEXTURE_GAMMA, 2.2);
            bc->SetInt32(1105, alphaImage != 0 ? 2 : 0);
            if (alphaImage != 0)
                bc->SetBool(1104, false);
            if (BaseList2D* power = bc->GetLink(1101, nullptr))
                power->GetDataInstance()->SetFloat(FLOATTEXTURE_VALUE, 1.0);
        }
        break;
    case 1011103: result = BaseShader::Alloc(ID_FALLOFF_MAP); break;
    case 1011109:
        if ((result = BaseShader::Alloc(ID_MIX_TEXTURE)) != nullptr)
        {
            nested(1007, 1130);
            nested(1008, 1131);
            nested(1006, 1132);
        }
        break;
    default: result = static_cast<BaseShader*>(host->GetClone(COPYFLAGS_0, nullptr)); break;
    }
    (void)channelId;
    EventAdd();
    return result;
}
