/*
 * Implements a host material: its parameter defaults, the settings shown for its kind, a simple
 * shading for the host's own renderer, and its preview images. An update message raises the change
 * counter, refreshes the mix materials linked to this one and remembers the node in lastMaterial_,
 * which the renderer-based previews draw later. Those previews first pass previewsMayRun, while
 * the software preview composes its bitmap from the parameters alone. For host rendering,
 * InitRender must run before CalcSurface, because it caches the colour that the shading reads.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "HostMaterialIds.h"
#include "ParameterDefaults.h"
#include "core/CoreMessages.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MaterialHousekeeping.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/PreviewBitmap.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "materials/MaterialIds.h"
#include "pluginDiffuseMaterial.h"

namespace {

constexpr Int32 kMainMaterialLabel = 10001;
constexpr Int32 kMainMaterialInfo = 1;
// The host's volume information: 0x4 | 0x8 | 0x200000 | 0x2000000 | 0x4000000.
constexpr Int32 kMainMaterialRenderInfo = 0x4 | 0x8 | 0x200000 | 0x2000000 | 0x4000000;
// Only reported in the multipass data; the shaded colour itself does not use it.
constexpr Float kMainMaterialSpecularity = 0.4;

ParameterDefault switchOn(Int32 id)
{
    return defaultBool(id, true);
}
ParameterDefault switchOff(Int32 id)
{
    return defaultBool(id, false);
}
// One value for all three components, so grey(2515, 0.9) gives the vector (0.9, 0.9, 0.9).
ParameterDefault grey(Int32 id, Float v)
{
    return defaultVector(id, v, v, v);
}

// Channel by channel (colour, float, mix, shader link, switch), then the single values.
const std::vector<ParameterDefault>& materialDefaults()
{
    // Built once at the first call and shared by all materials of this type, so nothing may depend
    // on a particular node here.
    static const std::vector<ParameterDefault> d = {
        {MAIN_KIND, EntryKind::Int, Float(MAIN_KIND_DIFFUSE)},
        grey(2515, 0.9), defaultFloat(2518, 0.0), defaultFloat(2519, 1.0), defaultLink(2517), switchOn(2563),      // diffuse
        grey(2522, 0.0), defaultFloat(2523, 1.0), defaultFloat(2525, 1.0), defaultLink(2524), switchOn(2564),      // specular
        grey(2531, 0.0), defaultFloat(2532, 0.0), defaultFloat(2534, 1.0), defaultLink(2533), switchOn(2565),      // roughness
        defaultLink(2528), switchOn(2566),                                                          // reflection
        grey(2536, 0.0), defaultFloat(2537, 0.0), defaultLink(2535), switchOn(2567),                        // film width
        grey(2540, 0.0), defaultFloat(2541, 0.0), defaultLink(2539), switchOn(2569),                        // bump
        grey(2543, 0.0), defaultFloat(2544, 0.0), defaultLink(2542), switchOn(2570),                        // normal
        grey(2546, 0.0), defaultFloat(2547, 1.0), defaultFloat(2548, 1.0), defaultLink(2545), switchOn(2571),      // opacity
        grey(2554, 0.0), defaultFloat(2556, 0.0), defaultLink(2555), switchOn(2574),                        // transmission
        defaultLink(2557), switchOn(2575),                                                          // emission
        defaultLink(2560), switchOn(2576),                                                          // medium
        defaultLink(2580), switchOn(2578),                                                          // displacement
        defaultFloat(2538, 1.45), defaultFloat(2551, 1.3), defaultFloat(2552, 0.0), switchOn(2572), switchOn(2559), switchOff(2558), switchOn(2568), switchOn(2573), switchOn(2577), switchOn(2579),
        defaultLink(2550),
    };
    return d;
}
const std::vector<ParameterDefault> kPreviewDefaults = {{ZMAT_PREVIEW, EntryKind::Preview}, {2586, EntryKind::Clock}};

// A tab group with the switch that shows it.
struct MaterialTab
{
    // Id of the tab's group in the description.
    Int32 group;
    // Id of the bool parameter that switches the channel; it is also hidden when a kind never
    // shows the tab.
    Int32 onOff;
};
// Every kind: a channel's tab only while its switch is on.
constexpr MaterialTab kSwitchedTabs[] = {{2593, 2569}, {2594, 2570}, {2602, 2578}, {2595, 2571}, {2598, 2574},
                                 {2587, 2563}, {2589, 2565}, {2599, 2575}, {2600, 2576}, {2588, 2564}};
// The tabs (with their switches) a kind never shows.
constexpr MaterialTab kNotDiffuse[] = {{2590, 2566}, {2588, 2564}, {2592, 2567}, {2591, 2568}, {2596, 2572}, {2597, 2573}, {2601, 2577}};
// Groups 2591 and 2592 are neither here nor in kSwitchedTabs, so describeKind leaves them as the
// description resource has them for a glossy material, whatever their switches say.
constexpr MaterialTab kNotGlossy[] = {{2590, 2566}, {2599, 2575}, {2598, 2574}, {2596, 2572}, {2600, 2576}, {2601, 2577}};
// All three groups are in kSwitchedTabs too, so this table has to be applied after that one to
// win.
constexpr MaterialTab kNotSpecular[] = {{2587, 2563}, {2599, 2575}, {2588, 2564}};
// Specular shows these tabs only while their switches are on.
constexpr MaterialTab kSpecularSwitched[] = {{2601, 2577}, {2590, 2566}, {2596, 2572}, {2591, 2568}, {2592, 2567}};
// A checkbox without a tab of its own; describeKind hides it for glossy and specular.
constexpr Int32 kMatteSwitch = 2558;

// The host may ask for a single element instead of the whole description. A null id means the
// whole description, so everything counts as asked for.
bool hostAsksFor(const DescID* asked, Int32 id)
{
    return asked == nullptr || DescID(id).IsPartOf(*asked, nullptr);
}

// An id that the loaded description does not contain gives a null container and is passed over.
void hideElement(Description* description, Int32 id, bool hide)
{
    if (BaseContainer* element = description->GetParameterI(DescID(id), nullptr))
        element->SetBool(DESC_HIDE, hide);
}

// A group and its switch both hidden, when the host asks for the group.
void hideTabs(Description* description, const DescID* asked, const MaterialTab& tab)
{
    if (!hostAsksFor(asked, tab.group))
        return;
    hideElement(description, tab.group, true);
    hideElement(description, tab.onOff, true);
}

void hideCheckbox(Description* description, const DescID* asked, Int32 onOff, bool hide)
{
    if (hostAsksFor(asked, onOff))
        hideElement(description, onOff, hide);
}

// The array length is deduced, so tables of different lengths can be passed without a count. A
// switch that is missing from the node reads as 0, which hides its tab.
template <size_t N>
void showWhileSwitchedOn(GeListNode* node, Description* description, const MaterialTab (&tabs)[N])
{
    for (const MaterialTab& t : tabs)
        hideTab(description, description->GetSingleDescID(), t.group, getParameterBool(*node, t.onOff, 0) ? 0 : 1);
}

template <size_t N>
void hideAll(Description* description, const MaterialTab (&tabs)[N])
{
    for (const MaterialTab& t : tabs)
        hideTabs(description, description->GetSingleDescID(), t);
}

UChar toByte(Float v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : UChar(v);
}

// The two shader types that bitmapToGL can load a file from; null counts as no image.
bool isImageShader(const BaseList2D* shader)
{
    return shader != nullptr && (shader->GetType() == ID_IMAGE_TEXTURE || shader->GetType() == Xbitmap);
}

// The pixels of bmp in one colour (0 to 255 a component).
void fillBitmap(BaseBitmap* bmp, const Vector64& rgb255)
{
    for (Int32 y = 0; y < bmp->GetBh(); ++y)
        for (Int32 x = 0; x < bmp->GetBw(); ++x)
            bmp->SetPixel(x, y, toByte(rgb255.x), toByte(rgb255.y), toByte(rgb255.z));
}

} // namespace

// Tints diffuse and ambient light with the colour and adds the highlights untinted. With colour
// 0.5, diffuse 0.6, ambient 0.2 and specular 0.1 a component becomes 0.5 x (0.6 + 0.2) + 0.1 =
// 0.5.
void calcZizuzaSurface(VolumeData* vd, const Vector64& color)
{
    if (vd == nullptr)
        return;
    Vector64 diffuse, specular;
    // Has to come first: everything below is computed from the light gathered here.
    vd->IlluminanceSimple(&diffuse, &specular, 0.0, SimpleIllumModel, nullptr);
    const Vector64 c(1.0);
    const Vector64 a = c * color;
    vd->col = a * (diffuse + vd->ambient) + c * specular;
    if (VolumeMultipass* mp = vd->multipass)
    {
        // The passes get the same factors as vd->col, so that they agree with the combined colour.
        // The light entries are scaled in place, so running this twice on the same data would tint
        // them twice.
        mp->materialColor = a;
        mp->materialSpecularColor = c;
        mp->materialSpecular = kMainMaterialSpecularity;
        mp->ambient = a * vd->ambient;
        for (Vector64& d : mp->diffuse)
            d = d * a;
        for (Vector64& s : mp->specular)
            s = s * c;
    }
}

// Resets the preview state of this object and writes the defaults into the node's container. It
// fails without a container, since there would be nowhere to write.
Bool ZizuzaDiffuseMaterial::Init(GeListNode* node)
{
    auto* material = static_cast<BaseMaterial*>(node);
    BaseContainer* bc = material != nullptr ? material->GetDataInstance() : nullptr;
    if (bc == nullptr)
        return false;
    glShader_ = nullptr;
    // A value the dirty counters are not expected to have, so the first rendered GL preview marks
    // its bitmap as changed.
    glDirty_ = -1;
    lastKind_ = bc->GetInt32(MAIN_KIND);
    writeDefaults(bc, materialDefaults());
    updateCount_ = 0;
    if (LOGOUT.load() != 0)
    {
        BaseDocument* doc = material->GetDocument();
        info(String("...INIT MAT:") + String::PtrToString(material) + String("  ") + material->GetName() + String("  ID:") +
             String::IntToString(bc->GetInt32(2585)) + String(" time:") + String::IntToString(GeGetTimer()) + String(" doc:") +
             (doc != nullptr ? doc->GetName() : String()));
    }
    return writeDefaults(bc, kPreviewDefaults);
}

// Only the change counter is carried over here. The copy does not take over lastMaterial_ or
// glShader_, which are plain pointers belonging to the source's state. A destination of another
// class just gets the base class copy.
Bool ZizuzaDiffuseMaterial::CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn)
{
    if (auto* d = dynamic_cast<ZizuzaDiffuseMaterial*>(dest))
        d->updateCount_ = updateCount_;
    return MaterialData::CopyTo(dest, snode, dnode, flags, trn);
}

// Loads the description resource, then hides what does not fit the material's kind. The loaded
// flag is set only after the resource was found.
Bool ZizuzaDiffuseMaterial::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
        return false;
    const Int32 kind = getParameterLong(*node, MAIN_KIND, MAIN_KIND_DIFFUSE);
    describeKind(node, description, kind);
    flags |= DESCFLAGS_DESC_LOADED;
    // Must follow describeKind, which compares the new kind with the previous one to notice a
    // switch to specular.
    lastKind_ = kind;
    return true;
}

// Works in two passes: first the tabs follow their switches, then the tabs a kind never has are
// hidden. The order matters: in a diffuse material with switch 2564 on, group 2588 is first shown
// and then hidden by kNotDiffuse. An unknown kind gets only the first pass.
void ZizuzaDiffuseMaterial::describeKind(GeListNode* node, Description* description, Int32 kind)
{
    const DescID* asked = description->GetSingleDescID();
    showWhileSwitchedOn(node, description, kSwitchedTabs);
    switch (kind)
    {
    case MAIN_KIND_DIFFUSE:
        callHelpFor("mat-dif.html");
        hideAll(description, kNotDiffuse);
        break;
    case MAIN_KIND_GLOSSY:
        callHelpFor("mat-gls.html");
        hideCheckbox(description, asked, kMatteSwitch, true);
        hideAll(description, kNotGlossy);
        break;
    case MAIN_KIND_SPECULAR:
    {
        showWhileSwitchedOn(node, description, kSpecularSwitched);
        callHelpFor("mat-spc.html");
        hideCheckbox(description, asked, kMatteSwitch, true);
        hideAll(description, kNotSpecular);
        BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
        // Once, as the user switches to specular, and only while nothing is transmitted yet.
        if (kind != lastKind_ && bc->GetFloat(2556) == 0.0 && bc->GetVector(2554).IsZero())
        {
            // This changes the node's data while its description is being built. The white written
            // to 2554 also makes the condition above false from now on, so later calls leave the
            // user's values alone.
            bc->SetVector(2554, Vector64(1.0));
            bc->SetFloat(2527, 1.0);
            bc->SetFloat(2532, 0.0);
        }
        break;
    }
    default: break;
    }
}

// The preview parameter is answered here, together with updateCount_ as its change count; other
// ids go to the base class.
Bool ZizuzaDiffuseMaterial::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
    if (node != nullptr && id[0].id == ZMAT_PREVIEW)
    {
        auto* material = static_cast<BaseMaterial*>(node);
        return GetDParameterPreview(material->GetDataInstance(), &t_data, flags, ZMAT_PREVIEW, updateCount_, material);
    }
    return MaterialData::GetDParameter(node, id, t_data, flags);
}

Bool ZizuzaDiffuseMaterial::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
    // Counts every attempt to set a parameter, the preview itself included, before it is known
    // whether the write succeeds.
    ++updateCount_;
    if (node != nullptr && id[0].id == ZMAT_PREVIEW)
        return SetDParameterPreview(static_cast<BaseList2D*>(node)->GetDataInstance(), &t_data, flags, ZMAT_PREVIEW);
    return MaterialData::SetDParameter(node, id, t_data, flags);
}

Int32 ZizuzaDiffuseMaterial::GetRenderInfo(BaseMaterial*)
{
    return kMainMaterialRenderInfo;
}

// Caches the diffuse colour so that shading needs no container access. Without a material or
// container the earlier colour stays, and the render still goes ahead.
INITRENDERRESULT ZizuzaDiffuseMaterial::InitRender(BaseMaterial* mat, const InitRenderStruct&)
{
    if (mat != nullptr && mat->GetDataInstance() != nullptr)
        color_ = mat->GetDataInstance()->GetVector(ZMAT_DIFFUSE_COLOR);
    return INITRENDERRESULT_OK;
}

// Called for many samples and possibly from several render threads, so it should only read color_
// and write to vd.
void ZizuzaDiffuseMaterial::CalcSurface(BaseMaterial*, VolumeData* vd)
{
    calcZizuzaSurface(vd, color_);
}

// Tells whether a preview may use the renderer now. It refuses while the live object is missing,
// not initialised, exporting or updating. previewMode of the manager always blocks, but its busy
// flag only if askSceneBusy is set: with busy on and previewMode off, the answer is false for true
// and true for false. A missing manager blocks nothing.
bool previewsMayRun(bool askSceneBusy)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr)
        return false;
    const Int32 status = live->getStatus();
    if (status == RENDERSTATUS_NOT_INITIALISED || status == RENDERSTATUS_EXPORTING || live->updateInProgress.load())
        return false;
    return matManager == nullptr || (!(askSceneBusy && matManager->busy) && !matManager->previewMode);
}

// Chooses between the renderer and the software preview for the viewport texture. Without
// preferences the renderer is used.
Bool ZizuzaDiffuseMaterial::InitGLImage(BaseMaterial* mat, BaseDocument* doc, BaseThread*, BaseBitmap* bmp, Int32, Bool)
{
    oglHandled.store(2);
    if (rvlPrefs == nullptr || rvlPrefs->useZizuzaGlPreviews)
        return openglPreview(mat, bmp);
    return openglSWPreview(mat, doc, bmp);
}

// Draws the viewport texture with the renderer. With OpenGL previews disabled it returns true and
// leaves the bitmap untouched; false means that no image was made.
Bool ZizuzaDiffuseMaterial::openglPreview(BaseMaterial* mat, BaseBitmap* bmp)
{
    if (enableOpengl.load() == 0)
        return true;
    if (mat == nullptr || mat->GetDataInstance() == nullptr || matManager == nullptr || prevMatMgr == nullptr || !previewsMayRun(true))
        return false;
    BaseDocument* active = GetActiveDocument();
    // If no source material is found for mat, the one remembered from an earlier preview or update
    // message is kept.
    if (BaseMaterial* source = materialOfSlot0(mat, active))
        lastMaterial_ = source;
    // lastMaterial_ is a plain pointer that does not notice when its material is deleted, so it is
    // checked against the active document before anything uses it.
    if (!MatManager::c4dmatIsValid(active, lastMaterial_))
        return false;
    MatLink* link = matManager->getLink(lastMaterial_);
    if (LOGOUT.load() != 0)
        info(String("OPENGLPREVIEW ") + mat->GetName() + String(" ") + String::PtrToString(mat) + String(" baseMat:") +
             String::PtrToString(lastMaterial_) + String(" curLink:") + String::PtrToString(link));
    Int32 dirty = Int32(mat->GetHDirty(HDIRTYFLAGS_ALL));
    if (link != nullptr)
    {
        // A linked material has a counter of its own, which takes precedence over the dirty count
        // of mat.
        dirty = link->dirtyCount;
        link->skipOnce = 1;
    }
    // Without a device nothing is drawn: the host keeps its own texture.
    if (!checkActivateGPUS())
        return false;
    prevMatMgr->setDocs(active, active);
    // Differs from the call in renderPreview in its sample setting, its fourth argument and its
    // colour transformation; keep the two apart when changing either.
    const bool rendered = prevMatMgr->createApiMaterialForPreview(&RVLLIVE->checker, lastMaterial_, bmp, 1,
                                                                  rvlPrefs != nullptr ? rvlPrefs->openglSamples : 0, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
    userMsg(String("Opengl Preview ") + mat->GetName());
    // An unchanged count does not mark the bitmap again: with glDirty_ at 7 and dirty at 7 the
    // image is rendered, but SetDirty is not called.
    if (rendered && dirty != glDirty_ && bmp != nullptr)
        bmp->SetDirty();
    glDirty_ = dirty;
    return rendered;
}

// Renders from the node that the link already holds instead of building a new one, so the link
// must be ready. With previews disabled it reports success without drawing.
Bool ZizuzaDiffuseMaterial::generatePreview(BaseDocument*, BaseBitmap* bmp, MatLink* link)
{
    if (enablePrevs.load() == 0)
        return true;
    zizuzaLive* live = RVLLIVE;
    if (link == nullptr || live == nullptr || live->getStatus() == RENDERSTATUS_NOT_INITIALISED || !link->ready || link->materialNode == nullptr)
        return false;
    return makePreview(link->materialNode, bmp, 0, rvlPrefs != nullptr ? rvlPrefs->previewSamples : 0, COLORSPACETRANSFORMATION_NONE);
}

// Answers the host's request for a material preview, either from the live scene's node or from a
// material built for the purpose. The outcome is given twice: as the return value and in
// request->result.
Bool ZizuzaDiffuseMaterial::renderPreview(GeListNode* node, MatPreviewGenerateImage* request)
{
    if (request == nullptr || RVLLIVE == nullptr || prevMatMgr == nullptr)
        return false;
    // Set before the checks that follow, so that each later early return leaves the request marked
    // as not rendered.
    request->result = kPreviewNotRendered;
    if (!checkActivateGPUS() || matManager == nullptr || !previewsMayRun(true))
        return false;
    MatLink* link = matManager->getLink(lastMaterial_);
    if (LOGOUT.load() != 0)
        info(String("******MATPREVIEW_GENERATE_IMAGE*******  basemat:") + String::PtrToString(lastMaterial_));
    zizuzaLive* live = RVLLIVE;
    // The link's graph is tested for null before the checker sees it, and the checker must accept
    // it before its node is reused.
    const bool liveUsable = link != nullptr && link->graph != nullptr && live->checker.isValid(link->graph);
    if (link != nullptr && renderDlg != nullptr && live->materialCheck && liveUsable)
    {
        // A failure here ends the request; there is no second try with a newly built material.
        if (!generatePreview(request->doc, request->bmp, link))
            return false;
        request->result = RENDERRESULT_OK;
        return true;
    }
    const Int32 started = GeGetTimer();
    BaseDocument* active = GetActiveDocument();
    prevMatMgr->setDocs(active, active);
    // Until an update message or a GL preview has set lastMaterial_, the node that received the
    // message is drawn.
    BaseMaterial* material = lastMaterial_ != nullptr ? lastMaterial_ : static_cast<BaseMaterial*>(node);
    const bool rendered = prevMatMgr->createApiMaterialForPreview(&live->checker, material, request->bmp, 0,
                                                                  rvlPrefs != nullptr ? rvlPrefs->previewSamples : 0, COLORSPACETRANSFORMATION_NONE);
    if (LOGOUT.load() != 0)
        info(String("MATPREVIEW ") + material->GetName() + String(" pMat:") + String::PtrToString(material) + String(" curLink:") +
             String::PtrToString(link) + String(" tm:") + String::IntToString(GeGetTimer() - started) + String("ms.  ret:") +
             String::IntToString(rendered ? 1 : 0));
    if (rendered)
        request->result = RENDERRESULT_OK;
    return rendered;
}

// Composes the viewport texture without the renderer: the shader's picture is first drawn into
// bmp, then every pixel is read back, blended with the diffuse colour and given an alpha value.
Bool ZizuzaDiffuseMaterial::openglSWPreview(BaseMaterial* mat, BaseDocument* doc, BaseBitmap* bmp)
{
    if (enableOpengl.load() == 0)
        return true;
    if (mat == nullptr || bmp == nullptr || mat->GetDataInstance() == nullptr)
        return false;
    const BaseContainer* bc = mat->GetDataInstance();
    const Vector64 colour = bc->GetVector(ZMAT_DIFFUSE_COLOR);
    const Float mix = bc->GetFloat(ZMAT_DIFFUSE_MIX, 0.0);
    glShader_ = static_cast<BaseShader*>(bc->GetLink(ZMAT_DIFFUSE_LINK, doc));
    BaseList2D* opacityShader = bc->GetLink(ZMAT_OPACITY_LINK, doc);
    if (LOGOUT.load() != 0)
        info(String("InitGLImage:") + mat->GetName() + String(" col:") + String::VectorToString(colour) + String(" shader:") +
             String::PtrToString(glShader_));
    // Used only for the RGB spectrum colour below, which is converted to sRGB unless the host's
    // colour profile is sRGB already.
    const COLORSPACETRANSFORMATION transform = GetWorldContainerInstance()->GetInt32(WPREF_COLOR_PROFILE) == WPREF_COLOR_PROFILE_SRGB
                                                   ? COLORSPACETRANSFORMATION_NONE
                                                   : COLORSPACETRANSFORMATION_LINEAR_TO_SRGB;
    AutoAlloc<BaseBitmap> opacity;
    bool hasOpacity = false;
    // The opacity picture gets the size of bmp, so that the same x and y address matching pixels
    // in the loop below.
    if (isImageShader(opacityShader) && opacity != nullptr && opacity->Init(bmp->GetBw(), bmp->GetBh(), 32) == IMAGERESULT_OK)
    {
        bitmapToGL(opacityShader, opacity);
        hasOpacity = true;
    }
    if (glShader_ != nullptr)
    {
        // A shader type not handled here fills bmp with the diffuse colour, so the blend below
        // returns that colour, up to rounding, whatever the mix is.
        const Int32 type = glShader_->GetType();
        if (isImageShader(glShader_))
            bitmapToGL(glShader_, bmp);
        else if (type == ID_RGB_SPECTRUM)
            fillBitmap(bmp, TransformColor(glShader_->GetDataInstance()->GetVector(RGBSPECTRUM_COLOR, Vector64(1.0)), transform) * 255.0);
        else if (type == ID_COLOR_CORRECTION_TEXTURE)
        {
            // For a colour correction only the linked image is drawn, not the correction itself.
            BaseList2D* corrected = glShader_->GetDataInstance()->GetLink(1050, doc);
            if (isImageShader(corrected))
                bitmapToGL(corrected, bmp);
        }
        else
            fillBitmap(bmp, colour * 255.0);
    }
    // An existing alpha channel is reused, so repeated previews into one bitmap do not add more of
    // them.
    BaseBitmap* alpha = bmp->GetInternalChannel() != nullptr ? bmp->GetInternalChannel() : bmp->AddChannel(true, false);
    BaseBitmap* opacityAlpha = hasOpacity ? opacity->GetChannelNum(0) : nullptr;
    for (Int32 y = 0; y < bmp->GetBh(); ++y)
        for (Int32 x = 0; x < bmp->GetBw(); ++x)
        {
            Vector64 out = colour * 255.0;
            if (glShader_ != nullptr)
            {
                UInt16 r, g, b;
                bmp->GetPixel(x, y, &r, &g, &b);
                // The mix weighs the picture against the colour. A pixel value of 200, a mix of
                // 0.25 and a colour of 0.4 give 200 x 0.25 + 0.4 x 255 x 0.75 = 126.5, stored as
                // 126.
                out = Vector64(r, g, b) * mix + colour * (255.0 * (1.0 - mix));
            }
            bmp->SetPixel(x, y, toByte(out.x), toByte(out.y), toByte(out.z));
            UInt16 a = 0;
            if (opacityAlpha != nullptr)
                opacity->GetAlphaPixel(opacityAlpha, x, y, &a);
            // The opacity picture's alpha is inverted: 60 becomes 195. Without one the pixel is
            // fully opaque at 255.
            if (alpha != nullptr)
                bmp->SetAlphaPixel(alpha, x, y, opacityAlpha != nullptr ? 255 - a : 255);
        }
    return true;
}

// Loads the image file behind a shader and scales it into target. Other shader types return early
// and leave target as it was.
void ZizuzaDiffuseMaterial::bitmapToGL(BaseList2D* shader, BaseBitmap* target)
{
    if (shader == nullptr || target == nullptr || shader->GetDataInstance() == nullptr)
        return;
    const bool imageTexture = shader->GetType() == ID_IMAGE_TEXTURE;
    if (!imageTexture && shader->GetType() != Xbitmap)
        return;
    // The two shader types store their file differently, one as a string and the other as a
    // Filename, which is why the type is settled first.
    const Filename file = imageTexture ? Filename(shader->GetDataInstance()->GetString(IMAGETEXTURE_FILE))
                                       : shader->GetDataInstance()->GetFilename(BITMAP_FILE);
    // Freed on every way out of the method; target receives the scaled pixels.
    AutoAlloc<BaseBitmap> image;
    if (image == nullptr)
        return;
    const bool loaded = image->Init(Filename(correctFilePath(GetActiveDocument(), file)), -1) == IMAGERESULT_OK;
    if (imageTexture || loaded)
        image->ScaleIt(target, 256, true, true);
}

// Marks each mix material that links to node as changed, because its look depends on this one. A
// node outside a document has no mix materials to find.
void ZizuzaDiffuseMaterial::forceMixmatUpdates(GeListNode* node, Bool a, Bool b)
{
    BaseDocument* doc = node != nullptr ? node->GetDocument() : nullptr;
    if (doc == nullptr)
        return;
    bool touched = false;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
    {
        if (m->GetType() != ID_ZIZUZA_MIX_MATERIAL || m == node || m->GetDataInstance() == nullptr)
            continue;
        const BaseContainer* bc = m->GetDataInstance();
        // One matching link out of the two is enough; a mix using the node in both places is still
        // updated only once.
        if (bc->GetLink(1271, doc) != node && bc->GetLink(1272, doc) != node)
            continue;
        if (matManager != nullptr)
            if (MatLink* link = matManager->getLink(m))
                link->skipOnce = 1;
        m->Message(MSG_UPDATE);
        m->SetDirty(DIRTYFLAGS_ALL);
        m->Update(a, b);
        touched = true;
    }
    // One host event after the loop covers all updated materials, and none is sent when nothing
    // was touched.
    if (touched)
        EventAdd();
}

// Handles updates first and then answers the host's preview messages; what is not handled here
// goes to the base class.
Bool ZizuzaDiffuseMaterial::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || static_cast<BaseList2D*>(node)->GetDataInstance() == nullptr)
        return false;
    // Stands above the enablePrevs return, so updates are counted and passed on to mix materials
    // even while previews are off.
    if (type == MSG_UPDATE)
    {
        ++updateCount_;
        // Restarts at 1 from zero or any negative value, otherwise counts up: -3 becomes 1, and 4
        // becomes 5.
        if (matHandled.load() <= 0)
            matHandled.store(1);
        else
            ++matHandled;
        forceMixmatUpdates(node, true, true);
        // From here on, renderer previews of this object draw this node.
        lastMaterial_ = static_cast<BaseMaterial*>(node);
    }
    if (enablePrevs.load() == 0)
        return true;
    switch (type)
    {
    case MSG_DESCRIPTION_COMMAND:
        if (data == nullptr)
            return false;
        if (static_cast<DescriptionCommand*>(data)->id[0].id == ZMAT_HELP)
            SpecialEventAdd(MSG_ZIZUZA_OPEN_HELP, UInt(reinterpret_cast<uintptr_t>("mat.html")), 0);
        return MaterialData::Message(node, type, data);
    // The host asks this before requesting an image. renderPreview repeats the check, since the
    // state may change in between.
    case MATPREVIEW_CAN_GENERATE: return previewsMayRun(true);
    case MATPREVIEW_GET_PREVIEW_ID:
        if (data != nullptr)
            static_cast<MatPreviewGetPreviewId*>(data)->id = ZMAT_PREVIEW;
        return true;
    case MATPREVIEW_GET_OBJECT_INFO:
        if (data == nullptr)
            return false;
        *static_cast<MatPreviewObjectInfo*>(data) = MatPreviewObjectInfo {1, 0, 0, 0};
        return true;
    case MATPREVIEW_GENERATE_IMAGE: return renderPreview(node, static_cast<MatPreviewGenerateImage*>(data));
    case MATPREVIEW_PREPARE_SCENE: return true;
    default: return MaterialData::Message(node, type, data);
    }
}

// Must succeed before the host can create materials of this type, each of which gets its object
// from Alloc. Saved documents refer to the type by its plugin id, so that id has to stay the same.
Bool RegisterZizuzaDiffuseMaterial()
{
    return RegisterMaterialPlugin(ID_ZIZUZA_MATERIAL, GeLoadString(kMainMaterialLabel), kMainMaterialInfo, ZizuzaDiffuseMaterial::Alloc, String("ZizuzaMaterial"), 0);
}
