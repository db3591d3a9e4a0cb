/*
 * Connects the mix material to the host's material interface and to the preview manager; the blend
 * itself is not computed here. Message refreshes lastMaterial_ through takeLinkedMaterial before
 * it looks at the message type, and the preview code relies on that pointer. Two paths render
 * through prevMatMgr: renderPreview for the material preview and openglPreview for the viewport
 * texture, and both need a device, a live render and a manager that is not in preview mode.
 * Parameter writes advance updateCount_, which GetDParameter hands to the preview helper.
 * matHandled and oglHandled are global, so mix materials share them.
 */
#include "pluginMixMaterial.h"

#include <cstdint>

#include "ParameterDefaults.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "materials/MaterialIds.h"
#include "pluginDiffuseMaterial.h"

namespace {

constexpr Int32 kMixMaterialLabel = 10035;
constexpr Int32 kMixMaterialInfo = INT32_MIN | 1;  // 0x80000001
// The host's volume information: 0x200000 | 0x80000000 | 0x4000000 | 0x2000000.
constexpr Int32 kMixMaterialRenderInfo = 0x200000 | INT32_MIN | 0x4000000 | 0x2000000;
// Serves as the default amount and as the value of the float texture the button adds, so both
// start at the same blend.
constexpr Float kMixStartAmount = 0.5;
constexpr Int32 kMixHelpFilter = 1333;

const std::vector<ParameterDefault> kMixDefaults = {
    {ZMIX_AMOUNT, EntryKind::Float, kMixStartAmount}, {ZMIX_PREVIEW, EntryKind::Preview}, {1283, EntryKind::Bool, 1.0}, {1285, EntryKind::Bool, 1.0}};

} // namespace

// A null node is logged as a bare pointer and then fails, because the && stops before the node is
// used.
Bool ZizuzaMixMaterial::Init(GeListNode* node)
{
    if (LOGOUT.load() != 0)
        GeConsoleOut(String("---------------INIT MIX MATERIAL------------ ") + String::PtrToString(node));
    updateCount_ = 0;
    lastMaterial_ = nullptr;
    return node != nullptr && writeDefaults(static_cast<BaseList2D*>(node)->GetDataInstance(), kMixDefaults);
}

// glDirty_ is not copied, so a new copy compares its first viewport texture with 0; color_ needs
// no copy because InitRender sets it.
Bool ZizuzaMixMaterial::CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn)
{
    if (auto* d = dynamic_cast<ZizuzaMixMaterial*>(dest))
    {
        d->updateCount_ = updateCount_;
        d->lastMaterial_ = lastMaterial_;
    }
    return MaterialData::CopyTo(dest, snode, dnode, flags, trn);
}

// A null asked id means that the whole description is wanted; otherwise the help call is made only
// when the request covers the filter id.
Bool ZizuzaMixMaterial::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    flags |= DESCFLAGS_DESC_LOADED;
    const DescID* asked = description->GetSingleDescID();
    // The amount group is shown while no amount texture is linked, and the link field takes its
    // place once there is one.
    switchTextureCTRLS(node, description, asked, ZMIX_AMOUNT_GROUP, ZMIX_AMOUNT_LINK);
    if (asked == nullptr || DescID(kMixHelpFilter).IsPartOf(*asked, nullptr))
        callHelpFor("mat-mix.html");
    return true;
}

Bool ZizuzaMixMaterial::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    if (node != nullptr && id[0].id == ZMIX_PREVIEW)
    {
        auto* material = static_cast<BaseMaterial*>(node);
        return GetDParameterPreview(material->GetDataInstance(), &t_data, flags, ZMIX_PREVIEW, updateCount_, material);
    }
    return MaterialData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaMixMaterial::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    // Counts each write, whichever parameter it is for and whether or not it succeeds; the preview
    // helper receives the new count on the next read.
    ++updateCount_;
    if (node != nullptr && id[0].id == ZMIX_PREVIEW)
        return SetDParameterPreview(static_cast<BaseList2D*>(node)->GetDataInstance(), &t_data, flags, ZMIX_PREVIEW);
    return MaterialData::SetDParameter(node, id, t_data, flags);
}

Int32 ZizuzaMixMaterial::GetRenderInfo(BaseMaterial*)
{
    return kMixMaterialRenderInfo;
}

// Sets the white that CalcSurface passes on. CalcSurface hands over only the volume data and this
// colour, not the linked materials or the amount.
INITRENDERRESULT ZizuzaMixMaterial::InitRender(BaseMaterial* mat, const InitRenderStruct&)
{
    color_ = Vector64(1.0);
    if (LOGOUT.load() != 0 && mat != nullptr)
        info(String("INITRENDER MAT:") + String::PtrToString(mat) + String("  ") + mat->GetName());
    return INITRENDERRESULT_OK;
}

void ZizuzaMixMaterial::CalcSurface(BaseMaterial*, VolumeData* vd)
{
    calcZizuzaSurface(vd, color_);
}

// Looks in the active document, not the node's own. When slot 0 names nothing there, the earlier
// material is kept rather than cleared.
void ZizuzaMixMaterial::takeLinkedMaterial(GeListNode* node)
{
    if (BaseMaterial* m = materialOfSlot0(static_cast<BaseList2D*>(node), GetActiveDocument()))
        lastMaterial_ = m;
}

Bool ZizuzaMixMaterial::InitGLImage(BaseMaterial* mat, BaseDocument*, BaseThread*, BaseBitmap* bmp, Int32, Bool)
{
    // Without a device nothing is drawn: the host keeps its own texture.
    if (!checkActivateGPUS())
        return false;
    takeLinkedMaterial(mat);
    // Stored before the drawing starts, so it is set even when openglPreview returns false.
    oglHandled.store(2);
    return openglPreview(mat, bmp);
}

Bool ZizuzaMixMaterial::openglPreview(BaseMaterial* mat, BaseBitmap* bmp)
{
    // With enableOpengl at 0 the call returns true and leaves bmp untouched, while the checks
    // below return false.
    if (enableOpengl.load() == 0)
        return true;
    if (mat == nullptr || matManager == nullptr || prevMatMgr == nullptr || matManager->busy || matManager->previewMode)
        return false;
    MatLink* link = matManager->getLink(mat);
    const Int32 dirty = Int32(mat->GetHDirty(HDIRTYFLAGS_ALL));
    // Set ahead of the live render checks, so the link carries it even if no texture is rendered
    // this time.
    if (link != nullptr)
        link->skipOnce = 1;
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || live->getStatus() == RENDERSTATUS_NOT_INITIALISED)
        return false;
    live->checker.collectApiNodes(String("openglPreview"));
    BaseDocument* active = GetActiveDocument();
    // The documents must be set before the manager creates the material; without preferences the
    // sample count passed is 0.
    prevMatMgr->setDocs(active, active);
    const bool rendered = prevMatMgr->createApiMaterialForPreview(&live->checker, mat, bmp, 1, rvlPrefs != nullptr ? rvlPrefs->openglSamples : 0,
                                                                  COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
    matHandled.store(1);
    // Flags the bitmap only if the material's dirty count moved: with glDirty_ at 7, a render at
    // count 7 leaves it unflagged and one at 8 flags it.
    if (rendered && dirty != glDirty_ && bmp != nullptr)
        bmp->SetDirty();
    glDirty_ = dirty;
    return rendered;
}

Bool ZizuzaMixMaterial::renderPreview(GeListNode* node, MatPreviewGenerateImage* request)
{
    if (request == nullptr || RVLLIVE == nullptr || matManager == nullptr || matManager->previewMode || prevMatMgr == nullptr)
        return false;
    // From here on an early return leaves this result in the request; only a successful render
    // replaces it with RENDERRESULT_OK.
    request->result = kPreviewNotRendered;
    if (!checkActivateGPUS() || !previewsMayRun(false))
        return false;
    BaseDocument* active = GetActiveDocument();
    // lastMaterial_ is a plain pointer that can outlast its material, so it is used only if it is
    // valid for the active document; otherwise the mix node itself is rendered.
    BaseMaterial* material = MatManager::c4dmatIsValid(active, lastMaterial_) ? lastMaterial_ : static_cast<BaseMaterial*>(node);
    prevMatMgr->setDocs(active, active);
    const bool rendered = prevMatMgr->createApiMaterialForPreview(&RVLLIVE->checker, material, request->bmp, 0,
                                                                  rvlPrefs != nullptr ? rvlPrefs->previewSamples : 0, COLORSPACETRANSFORMATION_NONE);
    if (rendered)
        request->result = RENDERRESULT_OK;
    return rendered;
}

Bool ZizuzaMixMaterial::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || static_cast<BaseList2D*>(node)->GetDataInstance() == nullptr)
        return true;
    takeLinkedMaterial(node);
    // Counts updates, starting again at 1 from zero or below: 5 becomes 6, -2 becomes 1. It stands
    // before the enablePrevs test, so updates count with previews off too.
    if (type == MSG_UPDATE)
    {
        if (matHandled.load() <= 0)
            matHandled.store(1);
        else
            ++matHandled;
    }
    if (enablePrevs.load() == 0)
        return true;
    switch (type)
    {
    // A texture is added only while the link is empty, so a second press keeps the first one.
    case MSG_DESCRIPTION_COMMAND:
        if (data != nullptr && static_cast<DescriptionCommand*>(data)->id[0].id == ZMIX_ADD_AMOUNT_TEXTURE &&
            getParameterLink(*node, ZMIX_AMOUNT_LINK, Xbase) == nullptr)
            addFloatTextureToNode(node, ZMIX_AMOUNT_LINK, kMixStartAmount);
        return true;
    // Never drawn by the host: the live controller is asked to take the material up first.
    case MATPREVIEW_CAN_GENERATE:
        // Announces the material that slot 0 last named, not the mix node; without one, nothing is
        // sent.
        if (matManager != nullptr && previewsMayRun(true) && lastMaterial_ != nullptr)
            SpecialEventAdd(MSG_ZIZUZA_ADD_MATERIAL, UInt(reinterpret_cast<uintptr_t>(lastMaterial_)), 0);
        return false;
    // Names the parameter that GetDParameter and SetDParameter treat as the preview.
    case MATPREVIEW_GET_PREVIEW_ID:
        if (data != nullptr)
            static_cast<MatPreviewGetPreviewId*>(data)->id = ZMIX_PREVIEW;
        return true;
    case MATPREVIEW_GET_OBJECT_INFO:
        if (data != nullptr)
            *static_cast<MatPreviewObjectInfo*>(data) = MatPreviewObjectInfo {1, 0, 0, 0};
        return true;
    case MATPREVIEW_GENERATE_IMAGE: return renderPreview(node, static_cast<MatPreviewGenerateImage*>(data));
    // Links are resolved in the node's own document and limited to materials. An empty link is
    // skipped, and one material in both slots is simply marked twice. The base class still gets
    // the message.
    case MSG_MARKMATERIALS:
    {
        const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
        BaseDocument* doc = node->GetDocument();
        for (Int32 id : {ZMIX_FIRST_MATERIAL, ZMIX_SECOND_MATERIAL})
            if (BaseList2D* m = bc->GetLink(id, doc, Mbase))
                m->SetBit(BIT_MATMARK);
        return MaterialData::Message(node, type, data);
    }
    default: return MaterialData::Message(node, type, data);
    }
}

// Only the registration's result is returned, not that of adding the preview scene. The last
// argument is the disk level; it stays 0 as the class writes no data of its own to scene files.
Bool RegisterZizuzaMixMaterial()
{
    const Filename scene = GeGetPluginPath() + Filename("res") + Filename("scene") + Filename("Stairs.c4d");
    AddUserPreviewScene(scene, ID_ZIZUZA_MIX_MATERIAL, nullptr);
    return RegisterMaterialPlugin(ID_ZIZUZA_MIX_MATERIAL, GeLoadString(kMixMaterialLabel), kMixMaterialInfo, ZizuzaMixMaterial::Alloc, String("ZizuzaMixMaterial"), 0);
}
