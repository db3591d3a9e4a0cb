/*
 * Answers the host's preview messages for a portal material: it reports a one-by-one object,
 * shrinks the object named "Polygon" in the preview scene and renders that scene into the bitmap
 * the host supplies. Message picks the step by message type and casts the untyped data to match
 * it. The helpers keep no state between calls, so each request must bring its own document and
 * bitmap.
 */
#include "pluginPortalMaterial.h"

#include "core/PluginIds.h"

namespace {

constexpr Int32 kPortalMaterialLabel = 10034;
constexpr Int32 kPortalOn = 1096;
constexpr Float kPreviewObjectScale = 0.1;
enum : Int32 { PORTAL_EDITOR_PREVIEW_SETTING = 5300 };

// Depth-first search in hierarchy order: an object is tested before its children, and they before
// its next sibling. The first match wins; null means no match or an empty scene.
BaseObject* findObjectNamed(BaseObject* op, const String& name)
{
    for (; op != nullptr; op = op->GetNext())
    {
        if (op->GetName() == name)
            return op;
        if (BaseObject* below = findObjectNamed(op->GetDown(), name))
            return below;
    }
    return nullptr;
}

void renderPreview(MatPreviewGenerateImage* request)
{
    if (request->doc == nullptr || request->skip || request->bmp == nullptr)
        return;
    BaseBitmap* bmp = request->bmp;
    RenderData* rd = request->doc->GetActiveRenderData();
    // Works on a copy of the render settings, so the bitmap's size does not end up in the
    // document's own render data.
    BaseContainer settings = rd != nullptr ? rd->GetData() : BaseContainer();
    settings.SetFloat(RDATA_XRES, Float(bmp->GetBw()));
    settings.SetFloat(RDATA_YRES, Float(bmp->GetBh()));
    settings.SetInt32(RDATA_MODE_5002, 1);
    if (request->editorPreview)
        settings.SetBool(PORTAL_EDITOR_PREVIEW_SETTING, true);
    bmp->Clear(0, 0, 0);
    request->result = RenderDocument(request->doc, settings, nullptr, nullptr, bmp, RENDERFLAGS_EXTERNAL | RENDERFLAGS_NODOCUMENTCLONE,
                                     request->thread, nullptr, nullptr);
}

} // namespace

Bool ZizuzaPortalMaterial::Init(GeListNode* node)
{
    if (BaseContainer* bc = node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr)
        bc->SetBool(kPortalOn, true);
    // A data type the host doesn't know gives DA_NIL, and Init then fails.
    return GeData(CUSTOMDATATYPE_MATPREVIEW, DEFAULTVALUE).GetType() != DA_NIL;
}

Bool ZizuzaPortalMaterial::Message(GeListNode*, Int32 type, void* data)
{
    if (data == nullptr)
        return true;
    switch (type)
    {
    case MATPREVIEW_GET_OBJECT_INFO: *static_cast<MatPreviewObjectInfo*>(data) = MatPreviewObjectInfo {1, 1, 0, 0}; break;
    case MATPREVIEW_GENERATE_IMAGE: renderPreview(static_cast<MatPreviewGenerateImage*>(data)); break;
    case MATPREVIEW_PREPARE_SCENE:
    {
        BaseDocument* doc = static_cast<MatPreviewPrepareScene*>(data)->doc;
        if (BaseObject* polygon = doc != nullptr ? findObjectNamed(doc->GetFirstObject(), String("Polygon")) : nullptr)
            polygon->SetRelScale(Vector64(kPreviewObjectScale));
        break;
    }
    default: break;
    }
    return true;
}

Bool RegisterZizuzaPortalMaterial()
{
    return RegisterMaterialPlugin(ID_ZIZUZA_PORTAL_MATERIAL, GeLoadString(kPortalMaterialLabel), 0, ZizuzaPortalMaterial::Alloc, String("ZizuzaPortal"), 0);
}
