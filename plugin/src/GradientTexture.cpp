/*
 * Shapes the gradient shader's description to its current settings and builds the input wave for
 * the two preset buttons. GetDDescription reads the mode and the knot count from the container and
 * hides the knot links that have no use, so it has to run again after either changes. Message
 * passes each command on first and then lets buildPreset replace the wave below the node.
 */
#include "GradientTexture.h"

#include "core/DescriptionHelpers.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"

namespace {

enum : Int32 {
    KNOT_TEXTURE_GROUP = 3004,
    PRESET_WAVE = 3001,
    PRESET_SPHERE = 3002,
    GRADIENT_STATIC_TEXT = 10001,
    WAVE_KIND_SAW = 2,
    TRANSFORM_ROTATION_Y = 1267,
    TRANSFORM_SCALE_X = 1269,
};
constexpr Int32 kKnotTextureCount = 32;
constexpr const char* kGradientStaticText = "The Static Text that will be displayed in the AM";

} // namespace

GradientTexture::GradientTexture() : FamilyShader(ID_GRADIENT_TEXTURE)
{
}

Bool GradientTexture::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (bc == nullptr)
        return false;
    // Without a gradient there is no knot count to go by, so the description is refused.
    const auto* gradient = static_cast<const Gradient*>(bc->GetCustomDataType(GRADIENT_KNOT_LIST, CUSTOMDATATYPE_GRADIENT));
    if (gradient == nullptr)
        return false;
    const DescID* asked = description->GetSingleDescID();
    const bool knotTextures = bc->GetInt32(GRADIENT_MODE) != 0;
    hideTab(description, asked, KNOT_TEXTURE_GROUP, knotTextures ? 0 : 1);
    // All 32 links are visited, so that links also reappear when knots are added. With three
    // knots, i = 0 to 2 are shown and i = 3 to 31 hidden.
    if (knotTextures)
        for (Int32 i = 0; i < kKnotTextureCount; ++i)
            hideTab(description, asked, GRADIENT_FIRST_KNOT_LINK + i, i < gradient->GetKnotCount() ? 0 : 1);
    // A null id means the host wants the whole description; otherwise the text is built only when
    // it is the element asked for.
    if (asked == nullptr || DescID(GRADIENT_STATIC_TEXT).IsPartOf(*asked, nullptr))
    {
        BaseContainer text = GetCustomDataTypeDefault(DTYPE_STATICTEXT);
        text.SetString(DESC_NAME, String("statictext"));
        if (!description->SetParameter(DescID(DescLevel(GRADIENT_STATIC_TEXT, DTYPE_STATICTEXT, 0)), text, DescID(DescLevel(ID_DEFAULT_GROUP))))
            return true;
        bc->SetString(GRADIENT_STATIC_TEXT, String(kGradientStaticText));
    }
    flags |= DESCFLAGS_DESC_LOADED;
    return true;
}

Bool GradientTexture::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return false;
    passMessageOn(node, type, data);
    if (type == MSG_DESCRIPTION_COMMAND)
    {
        const Int32 button = static_cast<DescriptionCommand*>(data)->id[0].id;
        // A preset that cannot be built ends the message here, before the base class sees it.
        if ((button == PRESET_WAVE || button == PRESET_SPHERE) && !buildPreset(node, button))
            return false;
    }
    return ShaderData::Message(node, type, data);
}

bool GradientTexture::buildPreset(GeListNode* node, Int32 button)
{
    // Clearing the old waves first is what leaves a single wave after repeated presses.
    removeShaders(node, ID_SINE_WAVE_TEXTURE);
    auto* wave = static_cast<BaseShader*>(addZizuzaShaderToNode(node, GRADIENT_INPUT_LINK, ID_SINE_WAVE_TEXTURE));
    if (wave == nullptr || wave->GetDataInstance() == nullptr)
        return false;
    // A missing transform or projection does not fail the preset: its values are skipped and the
    // wave is kept.
    auto* transform = static_cast<BaseShader*>(addTransformToNode(wave, SINEWAVE_TRANSFORM_LINK));
    if (button == PRESET_SPHERE)
    {
        BaseList2D* projection = addProjectionToNode(wave, SINEWAVE_PROJECTION_LINK);
        if (transform != nullptr)
            transform->GetDataInstance()->SetFloat(TRANSFORM_ROTATION_Y, 90.0);
        if (projection != nullptr)
        {
            BaseContainer* p = projection->GetDataInstance();
            p->SetInt32(PROJECTION_KIND, PROJECTION_KIND_SPHERICAL);
            p->SetFloat(PROJECTION_SCALE_X, 1.0);
            // The second scale is addressed as the id right after the first, so the two ids must
            // stay adjacent.
            p->SetFloat(PROJECTION_SCALE_X + 1, 1.0);
        }
    }
    wave->GetDataInstance()->SetInt32(SINEWAVE_KIND, WAVE_KIND_SAW);
    if (transform != nullptr)
        transform->GetDataInstance()->SetFloat(TRANSFORM_SCALE_X, 1.0);
    return true;
}
