// The conversion runs on the document whose settings container held the old version number.
#include "VersionConversion.h"

#include <cmath>

#include "PluginTagIds.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MaterialHousekeeping.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "core/SpaceConversion.h"
#include "settings/SettingsTable.h"

namespace {

enum : Int32 {
    CAMERATAG_CONVERTED_VERSION = 2250000,
};

// The steps and the versions they run for.
constexpr Int32 kBeforeTwoSixteen = 2160000;
constexpr Int32 kLightTagsUpTo = 2242001;
constexpr Int32 kDisplacementBefore = 2221004;
constexpr Int32 kVideoPostBefore = 2242003;

void convertCameraTag(BaseTag* tag)
{
    const Float e = getParameterReal(*tag, CAMTAG_EXPOSURE, 1.0);
    const Float f = getParameterReal(*tag, CAMTAG_FSTOP, 2.8);
    const Float iso = getParameterReal(*tag, CAMTAG_ISO, 100.0);
    setParameterReal(*tag, CAMTAG_EXPOSURE, e / (f * f) * iso * 0.1 * 118.0 / 255.0);
    setParameterLong(*tag, CAMTAG_VERSION, CAMERATAG_CONVERTED_VERSION);
}

void convertObjects(BaseDocument* doc, Int32 version)
{
    std::vector<HierarchyData> records;
    collectRealObjects(doc, &records, -1);
    for (const HierarchyData& rec : records)
    {
        BaseObject* op = rec.object;
        if (op == nullptr)
            continue;
        if (op->IsInstanceOf(Ocamera))
        {
            BaseTag* tag = getTag(op, ID_ZIZUZA_CAMERA_TAG);
            if (tag != nullptr && version < kBeforeTwoSixteen)
                convertCameraTag(tag);
        }
        if (!op->IsInstanceOf(Olight))
            continue;
        if (getParameterLong(*op, LIGHT_TYPE, -1) == LIGHT_TYPE_DISTANT)
        {
            BaseTag* tag = getTag(op, ID_ZIZUZA_DAYLIGHT_TAG);
            if (tag != nullptr && version < kBeforeTwoSixteen)
            {
                const bool on = getParameterBool(*tag, DAYTAG_MODEL, false);
                const Float power = getParameterReal(*tag, DAYTAG_POWER, 0.0);
                setParameterReal(*tag, DAYTAG_POWER, power / (on ? 0.6 : 0.8));
            }
        }
        else if (version <= kLightTagsUpTo)
        {
            if (BaseTag* tag = getTag(op, ID_ZIZUZA_LIGHT_TAG))
            {
                info(String("Convert light tag parameters for ") + tag->GetName());
                tag->GetDataInstance()->SetBool(LIGHTTAG_SURFACE_BRIGHTNESS, false);
            }
        }
    }
}

// Displacement heights were stored in engine units: back to the document's own.
void convertDisplacements(BaseMaterial* material, Float exportScale)
{
    GeDynamicArray<GeListNode*> shaders;
    collectAllShaders(shaders, material, 1);
    for (GeListNode* node : shaders)
    {
        auto* shader = static_cast<BaseList2D*>(node);
        if (shader->GetType() != ID_ZIZUZA_DISPLACEMENT)
            continue;
        const Float height = getParameterReal(*shader, DISPLACEMENT_AMOUNT, 0.0) / exportScale;
        const Float offset = getParameterReal(*shader, DISPLACEMENT_SHIFT, 0.0) / exportScale;
        info(String("Convert ") + shader->GetName() + String(" / ") + String::HexToString(UInt64(reinterpret_cast<uintptr_t>(shader)), true) +
             String("  ") + String::FloatToString(height, -1, -1) + String("  ") + String::FloatToString(offset, -1, -1));
        shader->GetDataInstance()->SetFloat(DISPLACEMENT_AMOUNT, height);
        shader->GetDataInstance()->SetFloat(DISPLACEMENT_SHIFT, offset);
    }
}

void convertMaterials(BaseDocument* doc)
{
    // A document without a usable unit keeps its values rather than dividing by nothing.
    Float scale = getExportScale(doc);
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    for (BaseMaterial* material = doc->GetFirstMaterial(); material != nullptr; material = material->GetNext())
    {
        convertDisplacements(material, scale);
        // Only the plug-in's main material has this entry; another type's 2581 means something else.
        if (material->GetType() != ID_ZIZUZA_MATERIAL)
            continue;
        const Float entry = getParameterReal(*material, ZMAT_EDGES_ROUNDING, 0.0);
        if (entry != 0.0)
            setParameterReal(*material, ZMAT_EDGES_ROUNDING, entry / 0.01);
    }
}

// The live viewer's settings move to a render data of their own with the plug-in's video post.
void moveLiveViewerSettings(BaseDocument* doc)
{
    RenderData* active = doc->GetActiveRenderData();
    if (active == nullptr)
        return;
    BaseVideoPost* found = nullptr;
    for (BaseVideoPost* vp = active->GetFirstVideoPost(); vp != nullptr; vp = vp->GetNext())
        if (vp->GetType() == ID_ZIZUZA_VIDEO_POST)
            found = vp;
    if (found == nullptr)
        return;
    RenderData* passes = RenderData::Alloc();
    BaseVideoPost* post = BaseVideoPost::Alloc(ID_ZIZUZA_VIDEO_POST);
    if (passes == nullptr || post == nullptr)
    {
        RenderData::Free(passes);
        BaseVideoPost::Free(post);
        return;
    }
    passes->GetDataInstance()->SetInt32(RDATA_RENDER_ENGINE, ID_ZIZUZA_VIDEO_POST);
    passes->InsertVideoPostLast(post);
    passes->SetName(String("Zizuza LV_passes"));
    doc->InsertRenderDataLast(passes);
    copyBaseContainer(found->GetDataInstance(), post->GetDataInstance(), 0, SETTING_LAST_STORED);
    const BaseContainer* settings = doc->GetDataInstance() != nullptr ? doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER) : nullptr;
    if (settings != nullptr && post->GetDataInstance() != nullptr)
    {
        info(String("Transfer LV settings to Zizuza VPost..."));
        copyBaseContainer(settings, post->GetDataInstance(), 3000, SETTING_LAST_STORED);
        passes->Message(MSG_UPDATE);
        post->Message(MSG_UPDATE);
        EventAdd();
    }
}

} // namespace

void doVersionConvertion(BaseDocument* doc, Int32 version)
{
    info(String("doVersionConvertion  vers:") + String::IntToString(version));
    if (doc == nullptr)
        return;
    convertObjects(doc, version);
    if (version < kDisplacementBefore)
        convertMaterials(doc);
    if (version < kVideoPostBefore)
        moveLiveViewerSettings(doc);
    EventAdd();
}
