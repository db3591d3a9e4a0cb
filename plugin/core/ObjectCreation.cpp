/*
 * Builds ready-made scene content from a keyword and puts it into the active document. For
 * objects, makeObject picks a builder that returns an object outside the document, and
 * createZizuzaObjects then inserts, selects and records it as one undo step. Materials come from a
 * table of start values and are inserted without undo. Both paths hang shader nodes on tags or
 * materials through the add...ToNode helpers, and setIes serves the light tag here as well as
 * outside callers.
 */
#include "ObjectCreation.h"

#include "HostParameters.h"
#include "Logging.h"
#include "PluginIds.h"
#include "PluginParameterIds.h"
#include "PluginTagIds.h"
#include "ShaderTree.h"
#include "SpaceConversion.h"
#include "VolumeObjectData.h"

namespace {

// Host parameters the ready-made objects set.
enum : Int32 {
    CREATE_LIGHT_AREA_PARAMETER = 90046,
    CREATE_SUN_EXPRESSION_PARAMETER = 1000999,
    CREATE_TARGET_EXPRESSION_LINK = 1001,
    // The host's set flags of the daylight's light type and sun parameter.
    kDaylightSetFlags = 128,
};

// The projection of an IES distribution, in the order it is written: scale, translation,
// rotation.
struct IesProjectionValue
{
    Int32 id;
    Float value;
};
// Each group of three uses consecutive ids for X, Y and Z, so the only value that turns anything
// is the 90 for rotation about X.
constexpr IesProjectionValue kIesProjection[] = {
    {PROJECTION_SCALE_X, 1.0}, {PROJECTION_SCALE_X + 1, 1.0}, {PROJECTION_SCALE_X + 2, 1.0},
    {PROJECTION_TRANSLATION_X, 0.0}, {PROJECTION_TRANSLATION_X + 1, 0.0}, {PROJECTION_TRANSLATION_X + 2, 0.0},
    {PROJECTION_ROTATION_X, 90.0}, {PROJECTION_ROTATION_X + 1, 0.0}, {PROJECTION_ROTATION_X + 2, 0.0},
};

// The object belongs to no document yet: the caller has to insert it or pass it on. Null when the
// allocation fails, which each builder checks before using it.
BaseObject* namedObject(Int32 type, const char* name)
{
    BaseObject* op = BaseObject::Alloc(type);
    if (op != nullptr)
        op->SetName(String(name));
    return op;
}

// The light tag comes last; a targetted light gets its target expression first.
BaseObject* areaLight(BaseObject* target = nullptr)
{
    BaseObject* light = namedObject(Olight, "ZizuzaLight");
    if (light == nullptr)
        return nullptr;
    light->GetDataInstance()->SetInt32(LIGHT_TYPE, LIGHT_TYPE_AREA);
    light->GetDataInstance()->SetInt32(CREATE_LIGHT_AREA_PARAMETER, 1);
    // Without a target no expression tag is made; the "arealight" and "ieslight" keywords come
    // through here that way.
    if (target != nullptr)
        if (BaseTag* aim = light->MakeTag(Ttargetexpression))
            aim->SetParameter(DescID(CREATE_TARGET_EXPRESSION_LINK), GeData(static_cast<BaseList2D*>(target)), DESCFLAGS_SET_0);
    light->MakeTag(ID_ZIZUZA_LIGHT_TAG);
    return light;
}

// Serves both sky keywords: "env" gets a grey RGB spectrum of 0.8, "env2" an image texture with
// gamma 1.0. If the tag can't be made, the sky is still returned, without an environment.
BaseObject* skyWithEnvironment(bool hdr)
{
    BaseObject* sky = namedObject(Osky, "ZizuzaSky");
    if (sky == nullptr)
        return nullptr;
    BaseTag* tag = sky->MakeTag(ID_ZIZUZA_ENVIRONMENT_TAG);
    if (tag != nullptr && !hdr)
        addRgbSpectrumToNode(tag, ENVTAG_TEXTURE, Vector64(0.8, 0.8, 0.8));
    // Each step depends on the one before, so a texture that could not be made just leaves the
    // gamma unset.
    if (tag != nullptr && hdr)
        if (GeListNode* texture = addImageTextureToNode(tag, ENVTAG_TEXTURE, String("filename.hdr")))
            if (BaseContainer* bc = static_cast<BaseList2D*>(texture)->GetDataInstance())
                bc->SetFloat(IMAGETEXTURE_GAMMA, 1.0);
    EventAdd();
    return sky;
}

BaseObject* dayLight()
{
    BaseObject* light = namedObject(Olight, "ZizuzaDayLight");
    if (light == nullptr)
        return nullptr;
    // The type goes through SetParameter with the host's flags here, while areaLight writes its
    // container directly.
    light->SetParameter(DescID(LIGHT_TYPE), GeData(Int32(LIGHT_TYPE_DISTANT)), DESCFLAGS_SET(kDaylightSetFlags));
    if (BaseTag* sun = light->MakeTag(Tsunexpression))
        sun->SetParameter(DescID(CREATE_SUN_EXPRESSION_PARAMETER), GeData(Int32(0)), DESCFLAGS_SET(kDaylightSetFlags));
    light->MakeTag(ID_ZIZUZA_DAYLIGHT_TAG);
    EventAdd();
    light->Message(MSG_UPDATE);
    return light;
}

// The light stands a third of the way along camera plus target: 0.33 × (C + T).
BaseObject* targettedAreaLight(BaseDocument* doc)
{
    // The selected object becomes the target. The caller has already made sure that doc is not
    // null.
    BaseObject* target = doc->GetActiveObject();
    // Checked before anything is made or inserted, so a refusal leaves the document as it was.
    if (target != nullptr && target->IsInstanceOf(Olight))
    {
        MessageDialog(String("Don't select a Light for targetting!"));
        return nullptr;
    }
    if (target != nullptr)
        info(String("target:") + target->GetName());
    else
    {
        target = namedObject(Onull, "LightTarget");
        if (target == nullptr)
            return nullptr;
        // Inserted at once and outside the undo step, which createZizuzaObjects opens only later;
        // undoing the light therefore leaves this null in the document.
        doc->InsertObject(target, nullptr, nullptr);
    }
    BaseObject* light = areaLight(target);
    if (light == nullptr)
        return nullptr;
    BaseObject* camera = activeCamera(doc);
    // Without a camera the origin stands in, which leaves 0.33 × T.
    const Vector64 cameraPos = camera != nullptr ? camera->GetMgn().off : Vector64();
    Matrix64 mg = light->GetMg();
    // Only the offset is replaced; the matrix keeps its axes. With the camera at (0, 0, 300) and
    // the target at (100, 0, 0) the light lands at (33, 0, 99).
    mg.off = (cameraPos + target->GetMgn().off) * 0.33;
    light->SetMg(mg);
    return light;
}

// Returns an object not yet inserted, or null for an unknown keyword, a failed allocation or a
// refused target; the caller then stops without touching the undo list.
BaseObject* makeObject(BaseDocument* doc, const std::string& keyword)
{
    if (keyword == "camera")
    {
        BaseObject* camera = namedObject(Ocamera, "ZizuzaCamera");
        if (camera == nullptr)
            return nullptr;
        // Takes over the current view's position and direction; with no active camera the new one
        // keeps its initial matrix.
        if (BaseObject* current = activeCamera(doc))
            camera->SetMg(current->GetMg());
        if (BaseTag* tag = camera->MakeTag(ID_ZIZUZA_CAMERA_TAG))
            tag->GetDataInstance()->SetInt32(CAMTAG_KIND, 0);
        return camera;
    }
    if (keyword == "env" || keyword == "env2")
        return skyWithEnvironment(keyword == "env2");
    if (keyword == "daylight")
        return dayLight();
    if (keyword == "arealight")
        return areaLight();
    if (keyword == "ieslight")
    {
        // An ordinary area light first; the distribution is then linked into its light tag, so the
        // tag must already exist when setIes runs.
        BaseObject* light = areaLight();
        EventAdd();
        if (light != nullptr)
            setIes(light->GetTag(ID_ZIZUZA_LIGHT_TAG), LIGHTTAG_DISTRIBUTION);
        return light;
    }
    if (keyword == "tarealight")
        return targettedAreaLight(doc);
    if (keyword == "fogvolume")
    {
        // Null when the fog volume's plug-in is not installed.
        BaseObject* fog = BaseObject::Alloc(ID_FOG_VOLUME);
        if (fog != nullptr)
            VolumeObjectData::assignShaders(fog, 0);
        return fog;
    }
    return nullptr;
}

struct CreatedMaterialStart
{
    const char* keyword;
    Int32 type;
    const char* name;
    Int32 kind;  // 0: none
};
// One row per keyword. The mix and portal rows have kind 0, so MAIN_KIND is not written for them.
constexpr CreatedMaterialStart kMaterials[] = {
    {"diffuse", ID_ZIZUZA_MATERIAL, "RvlDiffuse", MAIN_KIND_DIFFUSE},
    {"glossy", ID_ZIZUZA_MATERIAL, "RvlGlossy", MAIN_KIND_GLOSSY},
    {"specular", ID_ZIZUZA_MATERIAL, "RvlSpecular", MAIN_KIND_SPECULAR},
    {"mix", ID_ZIZUZA_MIX_MATERIAL, "RvlMix", 0},
    {"portal", ID_ZIZUZA_PORTAL_MATERIAL, "RvlPortal", 0},
};

} // namespace

void createZizuzaObjects(const String& keyword)
{
    BaseDocument* doc = GetActiveDocument();
    if (doc == nullptr)
        return;
    // Made before StartUndo, so a keyword that gives nothing leaves no empty undo step behind.
    BaseObject* op = makeObject(doc, keyword.GetStdString());
    if (op == nullptr)
        return;
    doc->StartUndo();
    op->Message(MSG_UPDATE);
    doc->InsertObject(op, nullptr, nullptr);
    doc->SetActiveObject(op, SELECTION_NEW);
    // UNDOTYPE_NEW is recorded once the object is in the document, because undoing it means taking
    // the object out again.
    doc->AddUndo(UNDOTYPE_NEW, op);
    doc->EndUndo();
    EventAdd();
}

BaseMaterial* createMaterials(const String& keyword)
{
    BaseDocument* doc = GetActiveDocument();
    const std::string key = keyword.GetStdString();
    for (const CreatedMaterialStart& start : kMaterials)
    {
        if (key != start.keyword)
            continue;
        // Without a document nothing is allocated, so there is no material left over that nobody
        // owns.
        BaseMaterial* material = doc != nullptr ? BaseMaterial::Alloc(start.type) : nullptr;
        if (material == nullptr)
            return nullptr;
        BaseContainer* bc = material->GetDataInstance();
        if (start.kind != 0)
            bc->SetInt32(MAIN_KIND, start.kind);
        if (start.kind == MAIN_KIND_SPECULAR)
        {
            bc->SetFloat(ZMAT_REFLECTION_FLOAT, 1.0);
            bc->SetFloat(ZMAT_ROUGHNESS_FLOAT, 0.0);
            bc->SetVector(ZMAT_TRANSMISSION_COLOR, Vector64(0.9, 0.9, 0.9));
        }
        // The amount is a linked float texture of 0.5, not a plain number in the container.
        if (start.type == ID_ZIZUZA_MIX_MATERIAL)
            addFloatTextureToNode(material, ZMIX_AMOUNT_LINK, 0.5);
        material->SetName(String(start.name));
        // The false switches off the host's name check, so two "diffuse" calls give two materials
        // named "RvlDiffuse".
        doc->InsertMaterial(material, nullptr, false);
        material->Message(MSG_UPDATE);
        material->Update(true, true);
        EventAdd();
        // Follows the insertion, because only a material of the document can be made its active
        // one.
        doc->SetActiveMaterial(material, SELECTION_NEW);
        material->Message(MSG_UPDATE);
        return material;
    }
    return nullptr;
}

void setIes(GeListNode* node, int paramId)
{
    GeListNode* texture = addImageTextureToNode(node, paramId, String("filename.ies"));
    if (texture == nullptr)
        return;
    // The projection is linked to the texture, not to node. If it can't be made, the image texture
    // stays linked without one.
    BaseList2D* projection = addProjectionToNode(texture, IMAGETEXTURE_PROJECTION);
    if (projection == nullptr)
        return;
    projection->SetParameter(DescID(PROJECTION_KIND), GeData(Int32(PROJECTION_KIND_SPHERICAL)), DESCFLAGS_SET_0);
    BaseContainer* bc = projection->GetDataInstance();
    for (const IesProjectionValue& v : kIesProjection)
        bc->SetFloat(v.id, v.value);
}
