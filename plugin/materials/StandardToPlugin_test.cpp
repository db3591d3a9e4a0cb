// The standard material's conversion into the plug-in's main material, parameter by parameter:
// every value the conversion writes is checked against the table of the conversion, and every
// other parameter of the table against the new material's own default, so that a value written
// into its neighbour's parameter (the glossy reflection colour into the specular material's
// reflection, say) shows. Compiled for R17 (reflectance layers) and R15 (reflection and
// specular channels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostMaterialIds.h"
#include "PluginParameterIds.h"
#include "core/PluginIds.h"
#include "materials/MatConverter.h"
#include "materials/MaterialTestSupport.h"

namespace plugintest {

namespace standardToPlugin {

// The parameters of the plug-in material that the conversion writes: kind; diffuse colour and
// mix; glossy (specular) colour, value and mix; reflection colour, value and mix; roughness;
// opacity colour and mix; index; transmission colour.
const std::vector<Int32> kParameters = {2509, 2515, 2519, 2522, 2523, 2525, 2526, 2527, 2529,
                                        2532, 2546, 2548, 2551, 2554};

using Values = std::map<Int32, GeData>;

Vector64 linearOf(const Vector64& srgb) { return TransformColor(srgb, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR); }

struct Case
{
    const char* what;
    std::vector<Int32> channels;
    // The source's values, and those of its first reflectance layer (R17) or of its reflection
    // and specular channels (R15).
    std::function<void(Material&)> source;
    // The parameters the conversion writes, by release.
    std::function<Values()> expected;
};

// A standard material of the document with just these channels on and the values the source
// gives, converted as the material-convert command converts it (the document's sRGB colours made
// linear); the one material the conversion made, or null.
BaseMaterial* convertedStandard(BaseDocument* doc, MatConverter& converter, const char* name,
                                const std::vector<Int32>& channels, const std::function<void(Material&)>& values)
{
    Material* source = Material::Alloc();
    source->SetName(String(name));
    doc->InsertMaterial(source);
    for (Int32 channel : {CHANNEL_COLOR, CHANNEL_LUMINANCE, CHANNEL_TRANSPARENCY, CHANNEL_REFLECTION, CHANNEL_ALPHA,
                          CHANNEL_SPECULAR, CHANNEL_SPECULARCOLOR, CHANNEL_BUMP, CHANNEL_NORMAL})
        source->SetChannelState(channel, std::find(channels.begin(), channels.end(), channel) != channels.end());
    values(*source);
    doc->SetActiveMaterial(source, SELECTION_NEW);
    std::vector<BaseMaterial*> before, made;
    converter.convertSelectedMaterials(doc, before, made);
    return made.size() == 1 ? made.front() : nullptr;
}

// The shader tree a link of the converted material holds, as text: the kinds the luminance and
// alpha channels make, with what tells them apart.
std::string shaderTree(BaseList2D* shader, BaseDocument* doc)
{
    if (shader == nullptr)
        return "none";
    const BaseContainer& bc = *shader->GetDataInstance();
    switch (shader->GetType())
    {
    case ID_TEXTURE_EMISSION:
        return "emission(" + shaderTree(bc.GetLink(TEXTUREEMISSION_TEXTURE_LINK, doc), doc) + ")";
    case ID_INVERT_TEXTURE:
        return "invert(" + shaderTree(bc.GetLink(INVERT_TEXTURE_LINK, doc), doc) + ")";
    case ID_IMAGE_TEXTURE:
        return "image " + bc.GetString(IMAGETEXTURE_FILE).GetStdString();
    case ID_RGB_SPECTRUM:
    {
        const Vector64 c = bc.GetVector(RGBSPECTRUM_COLOR);
        char text[64];
        std::snprintf(text, sizeof text, "rgb %.4f %.4f %.4f", c.x, c.y, c.z);
        return text;
    }
    default:
        return "type " + std::to_string(shader->GetType());
    }
}

} // namespace standardToPlugin

class StandardToPluginTest : public MaterialEngineTest
{
};

TEST_F(StandardToPluginTest, EveryParameterOfTheStandardMaterialGoesToItsOwnPluginParameter)
{
    using namespace standardToPlugin;
    SetActiveDocument(doc);
    const Vector64 colour(0.2, 0.4, 0.6), reflection(0.3, 0.5, 0.7), transparency(0.7, 0.8, 0.9);
    const auto withColour = [&](Material& m) {
        BaseContainer& bc = *m.GetDataInstance();
        bc.SetVector(2100, colour);
        bc.SetFloat(2101, 0.8);
        bc.SetFloat(2102, 0.55);
    };
    // A reflection of colour (0.3, 0.5, 0.7), brightness 0.9, strength 0.6 (R17), roughness
    // 0.35 and mix 0.45.
    const auto withReflection = [&](Material& m) {
        BaseContainer& bc = *m.GetDataInstance();
#if HOST_RELEASE >= 16
        const Int32 d = m.AddReflectionLayer()->GetDataID();
        bc.SetVector(d + 65, reflection);
        bc.SetFloat(d + 66, 0.9);
        bc.SetFloat(d + 37, 0.6);
        bc.SetFloat(d + 32, 0.35);
        bc.SetFloat(d + 69, 0.45);
#else
        bc.SetVector(2500, reflection);
        bc.SetFloat(2501, 0.9);
        bc.SetFloat(8021, 0.35);
        bc.SetFloat(2502, 0.45);
#endif
    };
#if HOST_RELEASE >= 16
    const Vector64 reflected = linearOf(reflection * 0.9 * 0.6);
#else
    const Vector64 reflected = linearOf(reflection * 0.9);
#endif
    const Vector64 diffuse = linearOf(colour * 0.8) * 0.8;
    const Case cases[] = {
        {"glossy: colour and reflection", {CHANNEL_COLOR, CHANNEL_REFLECTION},
         [&](Material& m) {
             withColour(m);
             withReflection(m);
         },
         [&] {
             return Values{{2509, GeData(Int32(2511))}, {2515, GeData(diffuse)},    {2519, GeData(0.55)},
                           {2522, GeData(reflected)},    {2523, GeData(0.0)},       {2525, GeData(0.45)},
                           {2532, GeData(0.35)}};
         }},
        // The specular channel alone: a glossy material; R15 takes its width and height, R17
        // its reflection without a layer (white, no mix, smooth).
        {"glossy: the specular channels", {CHANNEL_SPECULAR, CHANNEL_SPECULARCOLOR},
         [&](Material& m) {
             BaseContainer& bc = *m.GetDataInstance();
             bc.SetVector(3100, Vector64(0.6, 0.5, 0.4));
             bc.SetFloat(3101, 0.7);
             bc.SetFloat(3102, 0.65);
             bc.SetFloat(1016, 0.25);
             bc.SetFloat(1017, 0.75);
         },
         [&] {
#if HOST_RELEASE >= 16
             return Values{{2509, GeData(Int32(2511))}, {2515, GeData(Vector64())}, {2522, GeData(Vector64(1.0))},
                           {2523, GeData(0.0)},          {2525, GeData(0.0)},        {2532, GeData(0.0)}};
#else
             return Values{{2509, GeData(Int32(2511))},
                           {2515, GeData(Vector64())},
                           {2522, GeData(linearOf(Vector64(0.6, 0.5, 0.4) * 0.7) * 0.75)},
                           {2523, GeData(0.0)},
                           {2525, GeData(0.65)},
                           {2532, GeData(0.25)}};
#endif
         }},
        {"specular: a refraction index other than 1", {CHANNEL_COLOR, CHANNEL_REFLECTION, CHANNEL_TRANSPARENCY},
         [&](Material& m) {
             withColour(m);
             withReflection(m);
             BaseContainer& bc = *m.GetDataInstance();
             bc.SetVector(2400, transparency);
             bc.SetFloat(2401, 0.5);
             bc.SetFloat(1005, 1.4);
             bc.SetFloat(2402, 0.35);
         },
         [&] {
             return Values{{2509, GeData(Int32(2513))}, {2515, GeData(diffuse)},       {2519, GeData(0.55)},
                           {2526, GeData(reflected)},    {2527, GeData(0.0)},          {2529, GeData(0.45)},
                           {2532, GeData(0.35)},         {2551, GeData(1.4)},          {2554, GeData(transparency * 0.5)}};
         }},
        {"diffuse: a transparency of index 1", {CHANNEL_COLOR, CHANNEL_TRANSPARENCY},
         [&](Material& m) {
             withColour(m);
             BaseContainer& bc = *m.GetDataInstance();
             bc.SetVector(2400, transparency);
             bc.SetFloat(2401, 0.5);
             bc.SetFloat(2402, 0.35);
         },
         [&] {
             return Values{{2515, GeData(diffuse)}, {2519, GeData(0.55)},  {2532, GeData(0.0)},
                           {2551, GeData(1.0)},     {2546, GeData(transparency * 0.5)}};
         }},
        // Alpha leaves the transparency out, but its index still makes the kind specular,
        // whose reflection is then white, unmixed and smooth.
        {"specular: alpha over a refraction", {CHANNEL_COLOR, CHANNEL_ALPHA, CHANNEL_TRANSPARENCY},
         [&](Material& m) {
             withColour(m);
             m.GetDataInstance()->SetFloat(1005, 1.4);
         },
         [&] {
             return Values{{2509, GeData(Int32(2513))}, {2515, GeData(diffuse)},        {2519, GeData(0.55)},
                           {2526, GeData(Vector64(1.0))}, {2527, GeData(0.0)},           {2529, GeData(0.0)},
                           {2532, GeData(0.0)},           {2548, GeData(1.0)}};
         }},
    };

    BaseMaterial* fresh = BaseMaterial::Alloc(ID_ZIZUZA_MATERIAL);
    ASSERT_NE(fresh, nullptr);
    doc->InsertMaterial(fresh);
    const BaseContainer defaults = *fresh->GetDataInstance();
    MatConverter converter;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseMaterial* made = convertedStandard(doc, converter, c.what, c.channels, c.source);
        ASSERT_NE(made, nullptr);
        const BaseContainer& result = *made->GetDataInstance();
        const Values expected = c.expected();
        for (Int32 id : kParameters)
        {
            const auto found = expected.find(id);
            const bool written = found != expected.end();
            const GeData* want = written ? &found->second : defaults.GetDataPointer(id);
            const GeData* got = result.GetDataPointer(id);
            if (want == nullptr)
            {
                EXPECT_EQ(got, nullptr) << "parameter " << id << " was written";
                continue;
            }
            ASSERT_NE(got, nullptr) << "parameter " << id;
            const char* what = written ? "" : " (the default)";
            if (want->GetType() == GeData::DA_VECTOR_ID)
                EXPECT_LT((got->GetVector() - want->GetVector()).GetLength(), 1e-6) << "parameter " << id << what;
            else if (want->GetType() == GeData::DA_LONG_ID)
                EXPECT_EQ(got->GetInt32(), want->GetInt32()) << "parameter " << id << what;
            else
                EXPECT_NEAR(got->GetFloat(), want->GetFloat(), 1e-6) << "parameter " << id << what;
        }
    }
}

} // namespace plugintest

namespace plugintest {

// The luminance channel becomes an emission of its own colour or shader, never the colour
// channel's; the alpha channel's shader goes to the opacity, under an invert shader when the
// channel inverts it (except a hard alpha of a white colour, where the invert changes nothing).
TEST_F(StandardToPluginTest, LuminanceAndAlphaTakeTheirOwnValues)
{
    using namespace standardToPlugin;
    SetActiveDocument(doc);
    const auto linear = [](const Vector64& c) {
        const Vector64 l = linearOf(c);
        char text[64];
        std::snprintf(text, sizeof text, "rgb %.4f %.4f %.4f", l.x, l.y, l.z);
        return std::string(text);
    };
    const auto bitmap = [](Material& m, Int32 link, const char* file) {
        BaseShader* shader = BaseShader::Alloc(Xbitmap);
        shader->GetDataInstance()->SetFilename(BITMAP_FILE, Filename(file));
        m.InsertShader(shader);
        m.GetDataInstance()->SetLink(link, shader);
    };
    const auto alpha = [&](bool invert, bool soft, const Vector64& colour) {
        return [=](Material& m) {
            bitmap(m, MATERIAL_ALPHA_SHADER, "mask.png");
            BaseContainer& bc = *m.GetDataInstance();
            bc.SetBool(MATERIAL_ALPHA_INVERT, invert);
            bc.SetBool(MATERIAL_ALPHA_SOFT, soft);
            bc.SetVector(MATERIAL_ALPHA_COLOR, colour);
        };
    };
    const struct
    {
        const char* what;
        std::vector<Int32> channels;
        std::function<void(Material&)> source;
        std::string emission, opacity;
    } cases[] = {
        {"luminance of its own colour", {CHANNEL_COLOR, CHANNEL_LUMINANCE},
         [](Material& m) {
             m.GetDataInstance()->SetVector(2100, Vector64(0.2, 0.4, 0.6));
             m.GetDataInstance()->SetVector(MATERIAL_LUMINANCE_COLOR, Vector64(0.9, 0.5, 0.1));
         },
         "emission(" + linear(Vector64(0.9, 0.5, 0.1)) + ")", "none"},
        {"luminance of a shader", {CHANNEL_LUMINANCE},
         [&](Material& m) { bitmap(m, MATERIAL_LUMINANCE_SHADER, "glow.png"); }, "emission(image glow.png)", "none"},
        {"no luminance", {CHANNEL_COLOR},
         [](Material& m) { m.GetDataInstance()->SetVector(MATERIAL_LUMINANCE_COLOR, Vector64(0.9, 0.5, 0.1)); },
         "none", "none"},
        {"alpha", {CHANNEL_ALPHA}, alpha(false, true, Vector64(0.5)), "none", "image mask.png"},
        {"alpha inverted", {CHANNEL_ALPHA}, alpha(true, true, Vector64(0.5)), "none", "invert(image mask.png)"},
        {"hard alpha of a grey colour inverted", {CHANNEL_ALPHA}, alpha(true, false, Vector64(0.5)), "none",
         "invert(image mask.png)"},
        {"hard alpha of white inverted", {CHANNEL_ALPHA}, alpha(true, false, Vector64(1.0)), "none", "image mask.png"},
    };
    MatConverter converter;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseMaterial* made = convertedStandard(doc, converter, c.what, c.channels, c.source);
        ASSERT_NE(made, nullptr);
        const BaseContainer& result = *made->GetDataInstance();
        EXPECT_EQ(shaderTree(result.GetLink(ZMAT_EMISSION_LINK, doc), doc), c.emission);
        EXPECT_EQ(shaderTree(result.GetLink(ZMAT_OPACITY_LINK, doc), doc), c.opacity);
    }
}

} // namespace plugintest
