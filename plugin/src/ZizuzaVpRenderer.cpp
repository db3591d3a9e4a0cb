/*
 * Renders final frames through the host's nested video post calls: AllocateBuffers turns the
 * node's container into fields and buffer ids, then Execute opens the sequence, does the whole
 * render on the opening inner call and completes the picture on the closing one. The run works
 * with its own Settings object, held in renderSettings from the opening to the closing of the
 * sequence. The wait loops share the flags renderBreak and renderError, and either one ends them.
 * A second path serves the dialog: SetDParameter marks a change, Message passes it to mySettings,
 * and GetDDescription shows or hides controls to match the container.
 */
#include "ZizuzaVpRenderer.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "live/ImageManager.h"
#include "core/ChangeFlush.h"
#include "core/DescriptionHelpers.h"
#include "core/FileHelpers.h"
#include "core/Logging.h"
#include "core/StatisticsTexts.h"
#include "live/zizuzaLive.h"
#include "settings/Settings.h"

std::atomic<Int32> SLEEPTM {50};
std::atomic<Int32> setChanged {0};

namespace {

// Render flag of the host's interactive region render, which this video post leaves alone.
constexpr Int32 kInteractiveRegionRender = 16;
// The inner-close and sequence-close waits give up after this long (host milliseconds).
constexpr Float kCloseWaitLimitMs = 100000.0;
constexpr Int32 kStringVideoPostName = 10005;

// One value column serves all three kinds: Init compares it with zero for a bool, truncates it for
// an int and stores it unchanged for a float.
struct VpDefault
{
    Int32 id;
    enum Kind { BOOL, INT, FLOAT } kind;
    Float value;
};
// Init writes these after mySettings has assigned its own defaults, so an id covered by both ends
// up with the value given here.
const VpDefault kVpDefaults[] = {
    {1000, VpDefault::BOOL, 1},  {1001, VpDefault::BOOL, 1},  {1003, VpDefault::INT, 128}, {1005, VpDefault::BOOL, 0},
    {1007, VpDefault::BOOL, 0},  {1008, VpDefault::INT, 2},   {1009, VpDefault::BOOL, 0},  {1010, VpDefault::INT, 0},
    {1011, VpDefault::INT, 1},   {1012, VpDefault::FLOAT, 0}, {1013, VpDefault::INT, 2},   {1014, VpDefault::FLOAT, 1},
    {1016, VpDefault::INT, 0},   {1023, VpDefault::INT, 2},   {1024, VpDefault::BOOL, 0},  {3001, VpDefault::INT, 1},
    {3280, VpDefault::BOOL, 0},  {3283, VpDefault::BOOL, 1},  {3284, VpDefault::INT, 3},   {3286, VpDefault::BOOL, 0},
    {3287, VpDefault::INT, 1},   {3288, VpDefault::INT, 1},   {3289, VpDefault::BOOL, 1},  {3290, VpDefault::INT, 1},
    {3291, VpDefault::BOOL, 0},  {3350, VpDefault::BOOL, 1},  {3355, VpDefault::INT, 1},   {3401, VpDefault::INT, 1},
    {3356, VpDefault::INT, 128},
};

// A row's position is also its index in bufferIds, so the order must stay in step with anything
// that reads those ids. Nine rows share pass 100013 and differ only in layerMask, 0 for the plain
// one and 1 to 8 for the numbered masks. With fewer rows than kVpBufferCount the array would still
// compile, and the rest would have null names.
const VpBufferRow kVpBufferRows[kVpBufferCount] = {
    {"Opacity", 3458, -1, 0},
    {"AO", 3343, 100010, 0},
    {"Wireframe", 3341, 100007, 0},
    {"Render layer mask", 3346, 100013, 0},
    {"Render layer ID", 3345, 100012, 0},
    {"Light pass ID", 3348, 100014, 0},
    {"ObjectId", 3342, 100009, 0},
    {"MatId", 3337, 100004, 0},
    {"Motion vector", 3344, 100011, 0},
    {"Texture tangent", 3457, 100006, 0},
    {"UV", 3338, 100005, 0},
    {"Position", 3334, 100002, 0},
    {"Z-depth", 3335, 100003, 0},
    {"Tangent normal", 3340, -1, 0},
    {"Shading normal", 3332, 100001, 0},
    {"Vertex normal", 3333, 100008, 0},
    {"Geometric normal", 3331, 100000, 0},
    {"objMaskID1", 3411, 100013, 1},
    {"objMaskID2", 3412, 100013, 2},
    {"objMaskID3", 3413, 100013, 3},
    {"objMaskID4", 3414, 100013, 4},
    {"objMaskID5", 3415, 100013, 5},
    {"objMaskID6", 3416, 100013, 6},
    {"objMaskID7", 3417, 100013, 7},
    {"objMaskID8", 3418, 100013, 8},
    {"Light pass 8", 3324, 24, 0},
    {"Light pass 7", 3323, 23, 0},
    {"Light pass 6", 3322, 22, 0},
    {"Light pass 5", 3321, 21, 0},
    {"Light pass 4", 3320, 20, 0},
    {"Light pass 3", 3319, 19, 0},
    {"Light pass 2", 3318, 18, 0},
    {"Light pass 1", 3317, 17, 0},
    {"Sun light", 3316, 16, 0},
    {"Ambient light", 3315, 15, 0},
    {"Layer reflection", 3314, 14, 0},
    {"Colored shadows", 3313, 13, 0},
    {"Black shadows", 3312, 12, 0},
    {"Shadows", 3311, 11, 0},
    {"Post", 3310, 10, 0},
    {"Sss", 3309, 9, 0},
    {"Transmission", 3308, 8, 0},
    {"Refraction", 3307, 7, 0},
    {"Reflection indirect", 3306, 6, 0},
    {"Reflection direct", 3305, 5, 0},
    {"Diffuse indirect", 3304, 4, 0},
    {"Diffuse direct", 3303, 3, 0},
    {"Environment", 3302, 2, 0},
    {"Emit", 3301, 1, 0},
};

struct VpPassFormat
{
    Int32 value;
    Int32 id;
    const char* extension;
};
// Searched in both directions: passFormatId goes from the container's value to the host's filter,
// passFormatExtension from the filter to the extension. A new format needs one row here, plus a
// look at the value ranges tested in GetDDescription and setSaveDepthCombo.
constexpr VpPassFormat kVpPassFormats[] = {
    {1, FILTER_TIF, ".tif"}, {2, FILTER_PSD, ".psd"}, {3, FILTER_EXR, ".exr"}, {4, FILTER_JPG, ".jpg"},
    {5, FILTER_TGA, ".tga"}, {6, FILTER_PNG, ".png"}, {7, FILTER_PSB, ".psb"},
};

// Mode 0 gives the LDR image and mode 3 the linear HDR one; every other value, the default 2
// included, falls to HDR_TONEMAP.
Zizuza::TonemapType vpTonemapOfCopyMode(Int32 mode)
{
    return mode == 0 ? Zizuza::LDR_TONEMAP : (mode == 3 ? Zizuza::HDR_TONEMAP_LINEAR : Zizuza::HDR_TONEMAP);
}

// A time of 2 s at 25 fps gives frame 50.
Int32 vpFrameOf(VideoPostStruct* call)
{
    return call->time.GetFrame(Float(call->fps));
}


// With no live controller the record is returned as constructed, so callers must guard against a
// maximum of zero before they divide.
RenderInfo vpBeautyStatistics()
{
    RenderInfo record;
    if (RVLLIVE != nullptr)
        RVLLIVE->apiWrapper.getResultStatistics(Zizuza::RenderPassId(0), record, Zizuza::Vec2<unsigned int> {0, 0});
    return record;
}

} // namespace

const VpBufferRow* vpBufferRows()
{
    return kVpBufferRows;
}

Int32 passFormatId(Int32 formatValue)
{
    for (const VpPassFormat& f : kVpPassFormats)
        if (f.value == formatValue)
            return f.id;
    // Values outside the table, such as 0 or 8, fall back to PSD; passFormatExtension has the
    // matching fallback, so filter and extension agree.
    return FILTER_PSD;
}

const char* passFormatExtension(Int32 formatId)
{
    for (const VpPassFormat& f : kVpPassFormats)
        if (f.id == formatId)
            return f.extension;
    return ".psd";
}

String safeFileNamePart(const String& name)
{
    std::string text = name.GetStdString();
    // The cast matters where char is signed: bytes from 128 up would otherwise count as negative,
    // pass the test for control characters and turn accented letters into underscores.
    for (char& c : text)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32)
            c = '_';
    size_t dots;
    // Each replacement shortens the text, so the loop ends. Separators are already gone by now:
    // "../x" has become ".._x" and leaves here as "__x", while "a...b" becomes "a_.b".
    while ((dots = text.find("..")) != std::string::npos)
        text.replace(dots, 2, "_");
    // An empty name would leave no file name part at all, and a single dot would mean the current
    // folder.
    if (text.empty() || text == ".")
        text = "_";
    return String(text.c_str());
}

void finalRenderStatus(VideoPostStruct* call, const String& text)
{
    if (call != nullptr && call->vd != nullptr)
        call->vd->StatusSetText(text);
    else
        StatusSetText(text);
}

bool finalRenderBroken(VideoPostStruct* call)
{
    // A host break is latched in renderBreak and stays set until Execute opens the next frame. The
    // wait loops test that flag, so they call this on every round for its side effect and ignore
    // the result.
    if (call != nullptr && call->thread != nullptr && call->thread->TestBreak())
        renderBreak.store(1);
    return renderBreak.load() != 0;
}

// ---------------------------------------------------------------------------------------------

ZizuzaVpRenderer::~ZizuzaVpRenderer() = default;

void ZizuzaVpRenderer::resetFields()
{
    frameStart = 0.0;
    passesPending = frameRendered = passesReady = 0;
    passFormat = FILTER_PSD;
    // -1 marks a row without a host buffer. The member initializer leaves zeros, so this fill is
    // what sets up that rule.
    std::fill(std::begin(bufferIds), std::end(bufferIds), -1);
    passState.reset();
}

Bool ZizuzaVpRenderer::Init(GeListNode* node)
{
    resetFields();
    auto* list = static_cast<BaseList2D*>(node);
    BaseContainer* data = list != nullptr ? list->GetDataInstance() : nullptr;
    // A node without a container still initialises successfully; it just gets no defaults.
    if (data == nullptr)
        return true;
    if (mySettings != nullptr)
        mySettings->assignDefaultValues(data);
    for (const VpDefault& d : kVpDefaults)
        switch (d.kind)
        {
        case VpDefault::BOOL: data->SetBool(d.id, d.value != 0.0); break;
        case VpDefault::INT: data->SetInt32(d.id, Int32(d.value)); break;
        case VpDefault::FLOAT: data->SetFloat(d.id, d.value); break;
        }
    return true;
}

Bool ZizuzaVpRenderer::SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags)
{
    const Int32 first = id[0].id;
    // Only the first level of the id is looked at. 3457 or 3284 marks a change, while 1013 or 3001
    // does not. The mark is set before the base class handles the value, and Message acts on it at
    // the next edit notification.
    if ((first >= 3280 && first <= 3418) || (first >= 3450 && first <= 3460))
        setChanged.store(4);
    return VideoPostData::SetDParameter(node, id, value, flags);
}

Bool ZizuzaVpRenderer::Message(GeListNode* node, Int32 type, void* data)
{
    auto* list = static_cast<BaseList2D*>(node);
    BaseContainer* container = list != nullptr ? list->GetDataInstance() : nullptr;
    if (type == MSG_DESCRIPTION_EDITED)
    {
        // Returning here leaves setChanged as it is, so an edit made during a final render is
        // still pending at the first edit message after it.
        if (RVLLIVE != nullptr && RVLLIVE->finalRenderActive.load())
            return false;
        // Only the passes group is passed on; kernel, imager and post stay untouched because their
        // flags are 0.
        if (setChanged.load() == 4)
            applyParamsToMySettings(container, 0, 0, 0, 1);
        setChanged.store(0);
        return true;
    }
    if (type == MSG_DESCRIPTION_COMMAND && data != nullptr && container != nullptr)
    {
        switch (static_cast<DescriptionCommand*>(data)->id[0].id)
        {
        case VP_APPLY_REGION:
            // Relies on the four value ids and the four region ids each being consecutive. Each
            // edge is checked alone: an entry of 1.2 is skipped and that edge keeps its old value,
            // while the other three are still applied.
            for (Int32 i = 0; i < 4; ++i)
            {
                const Float v = container->GetFloat(VP_REGION_VALUE_LEFT + i);
                if (v >= 0.0 && v <= 1.0)
                    container->SetFloat(VP_REGION_LEFT + i, v);
            }
            break;
        case VP_HELP: callHelpFor("render.html"); break;
        case VP_BEAUTY_PASSES_OFF: selectAllPasses(container, 0, 10, false); break;
        case VP_BEAUTY_PASSES_ON: selectAllPasses(container, 0, 10, true); break;
        default: break;
        }
    }
    return true;
}

Bool ZizuzaVpRenderer::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
    auto* list = static_cast<BaseList2D*>(node);
    if (list == nullptr || description == nullptr || !description->LoadDescription(list->GetType()))
        return false;
    BaseContainer* data = list->GetDataInstance();
    // Kept in a field because setMblurCombo reads it further down, so it has to be set before that
    // call.
    renderMode = data->GetInt32(VP_UPDATE_MODE, 1);
    const Int32 kernelType = data->GetInt32(VP_KERNEL_TYPE, 1);
    const bool own = data->GetBool(VP_OWN_SETTINGS);
    const DescID* single = description->GetSingleDescID();
    // Asking for the description also brings the document's multipass settings into line with the
    // passes switch.
    setMultiPass(node, data);
    hideTab(description, single, VP_MOVABLE_MODE, renderMode == 0);
    setMblurCombo(description, 0, single);
    hidePopup(description, DTYPE_BOOL, single, VP_PER_PASS_FOLDERS, data->GetBool(VP_LAYERED_FILE));
    const Int32 format = data->GetInt32(VP_PASS_FORMAT, 3);
    // Format 3 is EXR, the only one that shows the compression choice; the layered file switch is
    // shown for 1 to 3, which are TIF, PSD and EXR.
    hidePopup(description, DTYPE_LONG, single, VP_EXR_COMPRESSION, format != 3);
    hidePopup(description, DTYPE_BOOL, single, VP_LAYERED_FILE, format < 1 || format > 3);
    setSaveDepthCombo(description, single, format);
    // Hides all four kernel groups first, so that at most one is shown again below: with own
    // settings and kernel type 2, the group at VP_KERNEL_GROUP_FIRST + 2.
    for (Int32 group = VP_KERNEL_GROUP_FIRST; group < VP_KERNEL_GROUP_FIRST + 4; ++group)
        hideTab(description, single, group, 1);
    hidePopup(description, DTYPE_LONG, single, VP_KERNEL_TYPE, !own);
    hideTab(description, single, VP_IMAGER_GROUP, !own);
    hideTab(description, single, VP_POST_GROUP, !own);
    if (own && kernelType >= 0 && kernelType < 4)
        hideTab(description, single, VP_KERNEL_GROUP_FIRST + kernelType, 0);
    flags = DESCFLAGS_DESC(flags | DESCFLAGS_DESC_LOADED);
    return true;
}

// The leading :: picks the free function of the same name; without it this method would call
// itself without end.
void ZizuzaVpRenderer::hideTab(Description* description, const DescID* single, Int32 id, Int32 hide)
{
    ::hideTab(description, single, id, hide);
}

void ZizuzaVpRenderer::hidePopup(Description* description, Int32 dtype, const DescID* single, Int32 id, Int32 hide)
{
    if (description == nullptr)
        return;
    const DescID parameter(DescLevel(id, dtype, 0));
    // A null single means that the host wants the whole description. Otherwise everything but the
    // requested parameter is skipped.
    if (single != nullptr && !parameter.IsPartOf(*single, nullptr))
        return;
    // The returned container belongs to the description itself, so setting the flag takes effect
    // without writing it back. A parameter the description lacks is passed over.
    if (BaseContainer* element = description->GetParameterI(parameter, nullptr))
        element->SetBool(DESC_HIDE, hide != 0);
}

namespace {

// The host's custom GUI that shows an int parameter as a cycle.
constexpr Int32 kCycleGui = 200000180;

// A cycle parameter of the description built anew in its group: its name and entries.
void setCycle(Description* description, const DescID* single, Int32 id, const char* name, Int32 group,
              std::initializer_list<std::pair<Int32, const char*>> entries)
{
    const DescID parameter(DescLevel(id, DTYPE_LONG, 0));
    if (description == nullptr || (single != nullptr && !parameter.IsPartOf(*single, nullptr)))
        return;
    // Starts from the type's default container, so attributes the parameter had in the loaded
    // description are not carried over. The entry numbers become the cycle's keys, and those are
    // what the node stores.
    BaseContainer element = GetCustomDataTypeDefault(DTYPE_LONG);
    element.SetString(DESC_NAME, String(name));
    element.SetString(DESC_SHORT_NAME, String(name));
    element.SetInt32(DESC_CUSTOMGUI, kCycleGui);
    BaseContainer cycle;
    for (const auto& [value, text] : entries)
        cycle.SetString(value, String(text));
    element.SetContainer(DESC_CYCLE, cycle);
    description->SetParameter(parameter, element, DescID(DescLevel(group)));
}

} // namespace

// Changes the menu only. A stored value of 2 stays in the container when the third entry
// disappears, and renderFrame reads it from there whatever the menu shows.
void ZizuzaVpRenderer::setMblurCombo(Description* description, Int32, const DescID* single)
{
    if (renderMode == 1)
        setCycle(description, single, VP_BLUR_MODE, "Motion blur", VP_BLUR_GROUP,
                 {{0, "Disabled"}, {1, "Camera motion blur"}, {2, "Full motion blur"}});
    else
        setCycle(description, single, VP_BLUR_MODE, "Motion blur", VP_BLUR_GROUP, {{0, "Disabled"}, {1, "Camera motion blur"}});
}

void ZizuzaVpRenderer::setSaveDepthCombo(Description* description, const DescID* single, Int32 format)
{
    // The numbers are the stored values and stay the same in every menu, so the one for EXR starts
    // at 1 rather than 0. A stored depth that the new format does not list is not corrected here.
    constexpr std::pair<Int32, const char*> bits8 {0, "8 Bit/Channel"}, bits16 {1, "16 Bit/Channel"}, bits32 {2, "32 Bit/Channel"};
    switch (format)
    {
    case 4:
    case 5: setCycle(description, single, VP_PASS_DEPTH, "Depth", VP_PASS_GROUP, {bits8}); break;
    case 6: setCycle(description, single, VP_PASS_DEPTH, "Depth", VP_PASS_GROUP, {bits8, bits16}); break;
    case 3: setCycle(description, single, VP_PASS_DEPTH, "Depth", VP_PASS_GROUP, {bits16, bits32}); break;
    default: setCycle(description, single, VP_PASS_DEPTH, "Depth", VP_PASS_GROUP, {bits8, bits16, bits32}); break;
    }
}

void ZizuzaVpRenderer::setMultiPass(GeListNode* node, BaseContainer* container)
{
    BaseDocument* doc = node != nullptr ? node->GetDocument() : nullptr;
    RenderData* rd = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
    if (rd == nullptr || container == nullptr)
        return;
    constexpr Int32 kMultipassOn = 5202, kChannelType = 1000, kPostEffects = 12, kMultipassType = 300001048;
    const bool on = container->GetBool(VP_PASSES_ON);
    MultipassObject* channel = rd->GetFirstMultipass();
    // Stops at the first post-effects channel, or at null when there is none; both branches below
    // depend on which it was.
    while (channel != nullptr && channel->GetDataInstance()->GetInt32(kChannelType) != kPostEffects)
        channel = channel->GetNext();
    rd->GetDataInstance()->SetBool(kMultipassOn, on);
    // Acts only when the channel is missing, so repeated calls add no second one. EventAdd is
    // likewise sent only after a real change, which matters because every description request
    // comes through here.
    if (on && channel == nullptr)
    {
        if (MultipassObject* fresh = MultipassObject::Alloc(kMultipassType))
        {
            fresh->GetDataInstance()->SetInt32(kChannelType, kPostEffects);
            // From here on the render data owns the new channel, so it is not freed here.
            rd->InsertMultipass(fresh);
            rd->Message(MSG_UPDATE);
            EventAdd();
        }
    }
    else if (!on && channel != nullptr)
    {
        // The channel has to leave the list before it is freed, or the list would keep a pointer
        // to dead memory. One call removes one channel.
        channel->Remove();
        MultipassObject* gone = channel;
        MultipassObject::Free(gone);
        rd->Message(MSG_UPDATE);
        EventAdd();
    }
}

void ZizuzaVpRenderer::selectAllPasses(BaseContainer* container, Int32 firstPass, Int32 lastPass, bool on)
{
    if (mySettings == nullptr || container == nullptr)
        return;
    // Both ends of the range are included, and rows that are not switches are left alone.
    for (const PassPer& row : mySettings->passRows())
        if (row.isSwitch() && row.passId >= firstPass && row.passId <= lastPass)
        {
            // The container has to be changed as well as mySettings, because
            // applyParamsToMySettings below reads the container again and would bring the old
            // switch back.
            container->SetBool(row.containerId, on);
            mySettings->setParameter(String("pass"), row.dialogId, on ? 1.0 : 0.0, 0);
        }
    applyParamsToMySettings(container, 0, 0, 0, 1);
}

// The four flags choose which parameter groups take part. The container is read first, since the
// steps after it work from what mySettings then holds; the kernel is set only if the node uses its
// own settings.
void ZizuzaVpRenderer::applyParamsToMySettings(BaseContainer* container, Int32 kernel, Int32 imager, Int32 post, Int32 passes)
{
    if (container == nullptr || mySettings == nullptr)
        return;
    const bool own = container->GetBool(VP_OWN_SETTINGS);
    mySettings->readParamsFromBC(container, 0, kernel, imager, post, passes);
    mySettings->writeParametersToScene(kernel, imager, post, passes);
    if (passes)
        mySettings->applyRenderPassParams(1);
    if (kernel && own)
        mySettings->setKernelParameters();
}

void ZizuzaVpRenderer::ApplyVPSettings(BaseVideoPost* videoPost)
{
    BaseContainer* data = videoPost->GetDataInstance();
    // Writes are allowed only when the render has a document of its own. In the active document
    // they would overwrite the scene the user is editing.
    if (renderSettings == nullptr || renderSettings->document() == GetActiveDocument())
        return;
    // Doubles as the kernel flag of both calls below, so kernel values are read and written only
    // with own settings on; imager and post are left out in either case.
    const Int32 own = data->GetBool(VP_OWN_SETTINGS) ? 1 : 0;
    renderSettings->readParamsFromBC(data, 0, own, 0, 0, passesEnabled);
    if (ownSettings)
        renderSettings->setKernelType(data->GetInt32(VP_KERNEL_TYPE, 1));
    renderSettings->writeParametersToScene(own, 0, 0, passesEnabled);
}

RENDERRESULT ZizuzaVpRenderer::AllocateBuffers(BaseVideoPost* videoPost, Render* render, BaseDocument*)
{
    BaseContainer* data = videoPost != nullptr ? videoPost->GetDataInstance() : nullptr;
    if (data == nullptr)
        return RENDERRESULT_OK;
    const bool passesOn = data->GetBool(VP_PASSES_ON);
    hostBuffers = data->GetBool(VP_HOST_BUFFERS, true) ? 1 : 0;
    includeBeauty = data->GetBool(VP_INCLUDE_BEAUTY) ? 1 : 0;
    perPassFolders = data->GetBool(VP_PER_PASS_FOLDERS) ? 1 : 0;
    layeredFile = data->GetBool(VP_LAYERED_FILE, true) ? 1 : 0;
    exrCompression = data->GetInt32(VP_EXR_COMPRESSION, 1);
    passDepth = data->GetInt32(VP_PASS_DEPTH);
    // Only 0 selects HDR_TONEMAP; any other value, and a missing one, gives the linear variant.
    passTonemap = data->GetInt32(VP_PASS_TONEMAP, 1) == 0 ? Zizuza::HDR_TONEMAP : Zizuza::HDR_TONEMAP_LINEAR;
    linearProfile = data->GetInt32(VP_LINEAR_PROFILE, 1);
    for (Int32 n = 0; n < kLayerMaskCount; ++n)
        maskEnabled[n] = data->GetBool(VP_LAYER_MASK_FIRST + n) ? 1 : 0;
    passFormat = passFormatId(data->GetInt32(VP_PASS_FORMAT, 3));
    // Clears ids left from an earlier render. They all stay -1 when passes or host buffers are
    // off, and single rows stay -1 when their switch is off.
    std::fill(std::begin(bufferIds), std::end(bufferIds), -1);
    if (passesOn && hostBuffers && render != nullptr)
        for (Int32 i = 0; i < kVpBufferCount; ++i)
            if (data->GetBool(kVpBufferRows[i].switchId))
                bufferIds[i] = render->AllocateBufferFX(VPBUFFER_POSTEFFECT, String(kVpBufferRows[i].name), 32, true);
    // Execute copies this into passesPending when a frame opens, so the buffers must be allocated
    // before that call.
    passesEnabled = passesOn ? 1 : 0;
    return RENDERRESULT_OK;
}

RENDERRESULT ZizuzaVpRenderer::Execute(BaseVideoPost* videoPost, VideoPostStruct* call)
{
    BaseContainer* data = videoPost != nullptr ? videoPost->GetDataInstance() : nullptr;
    if (call == nullptr || data == nullptr)
        return RENDERRESULT_OUTOFMEMORY;
    // Declines the interactive region render before any state is touched.
    if ((Int32(call->renderflags) & kInteractiveRegionRender) != 0)
        return RENDERRESULT_USERBREAK;
    // The picture comes from the engine, so the host is told to leave out its own rendering.
    if (call->vd != nullptr)
        call->vd->SkipRenderProcess();
    RENDERRESULT result = RENDERRESULT_OK;
    switch (call->vp)
    {
    // Clearing renderBreak here keeps a stop from an earlier frame from ending this one at once.
    case VIDEOPOSTCALL_FRAME:
        if (call->open)
        {
            passesPending = 0;
            renderBreak.store(0);
            copyMode = data->GetInt32(VP_COPY_MODE, 2);
            passesPending = passesEnabled;
        }
        break;
    case VIDEOPOSTCALL_FRAMESEQUENCE:
        if (call->open)
            openSequence(videoPost, call, data, result);
        else
            closeSequence(call);
        break;
    // The opening call blocks until the frame is done. The closing call has work only if
    // renderFrame has reached its end.
    case VIDEOPOSTCALL_INNER:
        if (call->open)
            renderFrame(videoPost, call, data);
        else if (frameRendered)
            closeFrame(videoPost, call, data);
        break;
    default: break;
    }
    return result;
}

void ZizuzaVpRenderer::openSequence(BaseVideoPost* videoPost, VideoPostStruct* call, BaseContainer* data, RENDERRESULT& result)
{
    if (RVLLIVE != nullptr && RVLLIVE->finalRenderActive.load())
    {
        // The message box belongs to the main thread; a render thread shows the line instead.
        if (GeIsMainThread())
            MessageDialog(String("Cannot start render !!!"));
        else
        {
            finalRenderStatus(call, String("Cannot start render !!!"));
            info(String("Cannot start render !!!"));
        }
        result = RENDERRESULT_USERBREAK;
        return;
    }
    // The order counts: the shared settings are copied and reset, then bound to the render's
    // document, and only then read from the scene, which needs that document.
    renderSettings = std::make_unique<Settings>();
    if (mySettings != nullptr)
        *renderSettings = *mySettings;
    renderSettings->reset();
    renderSettings->setDocs(call->doc, RVLLIVE != nullptr && RVLLIVE->interfaceReady.load() != 0);
    renderSettings->readParametersFromScene(1);
    ownSettings = data->GetBool(VP_OWN_SETTINGS) ? 1 : 0;
    movableMethod = data->GetInt32(VP_MOVABLE_MODE, 2);
    if (LOGOUT.load())
        info(String("------- VP START:") + String::HexToString(UInt64(uintptr_t(videoPost))) + String(" VPS:") +
             String::HexToString(UInt64(uintptr_t(call))) + String(" -----------"));
    rgbaBuffer = call->render != nullptr ? call->render->GetBuffer(VPBUFFER_RGBA, 0) : nullptr;
    // The size of the host's RGBA buffer is the size handed to the controller. If the controller
    // refuses, the render ends as a user break.
    if (rgbaBuffer != nullptr && RVLLIVE != nullptr)
        if (!RVLLIVE->initVpRender(call->doc, data, rgbaBuffer->GetBw(), rgbaBuffer->GetBh(), movableMethod))
            result = RENDERRESULT_USERBREAK;
}

void ZizuzaVpRenderer::renderFrame(BaseVideoPost* videoPost, VideoPostStruct* call, BaseContainer* data)
{
    const String starting = String("Starting render frame:") + String::IntToString(vpFrameOf(call));
    userMsg(starting);
    if (call->vd != nullptr)
        call->vd->StatusSetText(starting);
    zizuzaLive* live = RVLLIVE;
    // A missing controller is treated like one that is not initialised, so one test below covers
    // both.
    const Int32 status = live != nullptr ? live->getStatus() : RENDERSTATUS_NOT_INITIALISED;
    Int32 started = 0;
    if (live != nullptr && live->interfaceReady.load() && status != RENDERSTATUS_EXPORTING && status != RENDERSTATUS_NOT_INITIALISED)
    {
        finalRenderStatus(call, String("Start Rendering"));
        renderSettings->setDocs(call->doc, true);
        // Has to come before readParametersFromScene further down, so that the values it writes to
        // the scene are among those read back.
        if (ownSettings || passesEnabled)
            ApplyVPSettings(videoPost);
        // Taken before the start call, so the time spent in that call counts towards the time
        // limit.
        frameStart = GeGetMilliSeconds();
        timeLimit = data->GetFloat(VP_TIME_LIMIT);
        const Float factor = data->GetFloat(VP_MOTION_FACTOR, 1.0);
        live->finalBlurMode = data->GetInt32(VP_BLUR_MODE, 2);
        live->displayPass.store(0);
        renderSettings->readParametersFromScene(1);
        // The frame is passed with its fraction, unlike vpFrameOf: 0.5 s at 25 fps is 12.5.
        started = live->startVpRender(call->doc, call->time.Get() * Float(call->fps), data, call, renderSettings.get(), factor, movableMethod);
    }
    const Zizuza::TonemapType tonemap = vpTonemapOfCopyMode(copyMode);
    if (Zizuza::ApiRenderEngine::asyncTonemapType() != tonemap)
        Zizuza::ApiRenderEngine::setAsyncTonemapType(tonemap);
    GeSleep(200);
    RenderInfo stats = vpBeautyStatistics();
    // A maximum of zero gives progress 0 and keeps the loop waiting instead of dividing by zero.
    // The casts avoid integer division: 250 of 1000 samples is 0.25, not 0.
    const auto progressOf = [](const RenderInfo& r) { return r.maxSamples > 0 ? float(r.calculatedSamples) / float(r.maxSamples) : 0.0f; };
    float progress = progressOf(stats);
    // Zero or less means no limit, expressed as ten million seconds, about 115 days.
    const Float limit = timeLimit > 0.0 ? timeLimit : 10000000.0;
    limitReached = 0;
    // A frame that did not start has no samples to wait for.
    if (!started)
        finalRenderStatus(call, String("Frame not started"));
    while (started && progress < 1.0f && !limitReached && !renderBreak.load() && !renderError.load())
    {
        stats = vpBeautyStatistics();
        progress = progressOf(stats);
        // The limit is in seconds and the clock in milliseconds, so a limit of 30 ends the frame
        // once 30000 ms have passed.
        limitReached = GeGetMilliSeconds() - frameStart >= limit * 1000.0 ? 1 : 0;
        // The preview is copied, with the stamp, only when a new image has arrived; other rounds
        // just poll.
        if (newImage.load())
        {
            finalRenderStatus(call, String("Rendering samples:") + String::IntToString(Int32(stats.calculatedSamples)) + String("/") +
                                 String::IntToString(Int32(stats.maxSamples)) + String(" Stat:") +
                                 String::IntToString(live != nullptr ? live->getStatus() : 0));
            copyBuffer(rgbaBuffer, call, true, 0, 0);
            newImage.store(0);
        }
        // SLEEPTM can be raised by the copies, so a frame that has reached its target uses a fixed
        // short sleep instead.
        GeSleep(progress >= 1.0f ? 50 : SLEEPTM.load());
        finalRenderBroken(call);
        if (stats.maxSamples != 0)
            StatusSetBar(Int32(progress * 100.0f));
    }
    // Replaces the stamped preview with a picture without the stamp. It runs after a stop and for
    // a frame that never started, too.
    copyBuffer(rgbaBuffer, call, false, 0, 0);
    // Without this, closeFrame would see progress below 1 after a time limit and wait for samples
    // that are no longer wanted.
    if (limitReached)
        setMaxSaplesForStopping();
    // closeFrame waits for the last samples only if it finds this status.
    if (live != nullptr)
        live->setStatus(RENDERSTATUS_FINISHED, 0);
    finalRenderStatus(call, String("Frame finished"));
    frameRendered = 1;
}

void ZizuzaVpRenderer::closeFrame(BaseVideoPost* videoPost, VideoPostStruct* call, BaseContainer* data)
{
    // After a break, or with any other status, the wait is skipped and the picture is copied as it
    // stands.
    if (RVLLIVE != nullptr && RVLLIVE->getStatus() == RENDERSTATUS_FINISHED && !renderBreak.load())
    {
        float progress = 0.0f;
        unsigned int calculated = 0, maximum = 0;
        const Float started = GeGetMilliSeconds();
        // Fills progress and the counts before the loop tests them; with maximum still 0 the loop
        // is never entered.
        renderFinished(Zizuza::RenderPassId(0), progress, calculated, maximum);
        // A pass without a target counts as finished.
        while (maximum != 0 && progress < 1.0f && !renderBreak.load() && !renderError.load() &&
               GeGetMilliSeconds() - started < kCloseWaitLimitMs)
        {
            finalRenderStatus(call, String("RenderComplete:") + String::FloatToString(progress));
            GeSleep(SLEEPTM.load());
            finalRenderBroken(call);
            renderFinished(Zizuza::RenderPassId(0), progress, calculated, maximum);
        }
    }
    copyBuffer(rgbaBuffer, call, data->GetBool(VP_STAMP), 0, 0);
    // passesPending was copied from passesEnabled when the frame opened. Dropping passState makes
    // the pass processing begin without the state of the frame before.
    if (passesPending)
    {
        passesReady = 1;
        passState.reset();
    }
    if (passesEnabled && passesReady)
        processZizuzaPasses(videoPost, call);
}

void ZizuzaVpRenderer::closeSequence(VideoPostStruct* call)
{
    zizuzaLive* live = RVLLIVE;
    if (LOGOUT.load())
        info(String("**** RENDER FINISHED ****  stat=") + String::IntToString(live != nullptr ? live->getStatus() : 0));
    GeSleep(100);
    const Float started = GeGetMilliSeconds();
    // Lets a running export end before the controller is told that the render is over. A break, an
    // error or the time cap ends the wait early.
    while (live != nullptr && live->getStatus() == RENDERSTATUS_EXPORTING && !renderBreak.load() && !renderError.load() &&
           GeGetMilliSeconds() - started < kCloseWaitLimitMs)
    {
        GeSleep(20);
        finalRenderStatus(call, String("Wait finish...."));
        finalRenderBroken(call);
    }
    if (live != nullptr && live->finalRenderActive.load())
        live->VpRenderFinished();
    // Released last, because startVpRender was handed a raw pointer to this object and the
    // controller may use it until VpRenderFinished has returned.
    renderSettings.reset();
}

void ZizuzaVpRenderer::setMaxSaplesForStopping()
{
    const RenderInfo stats = vpBeautyStatistics();
    Zizuza::ApiNode* target = Zizuza::ApiRenderEngine::getRenderTargetNode();
    Zizuza::ApiNode* kernel = target != nullptr ? target->inputNode(P_KERNEL) : nullptr;
    if (kernel == nullptr)
        return;
    // At least 1, so a frame stopped before its first sample still gets a valid maximum. Stopped
    // at 340 of 1000 samples, the maximum becomes 340 and progress works out as 340/340 = 1.
    const Int32 samples = Int32(std::max<uint32_t>(1, stats.calculatedSamples));
    kernel->setPinValue(P_MAX_SAMPLES, int(samples), true);
    info(String("cspp:") + String::IntToString(samples));
    ApiUpdate(false, String("set max samples"));
    if (RVLLIVE != nullptr && RVLLIVE->getStatus() == RENDERSTATUS_EXPORTING)
        ApiUpdate(false, String("set max samples"));
}

Bool RegisterVpRenderer()
{
    // Alloc is handed over as the factory, so the host creates one renderer object for each video
    // post node.
    return RegisterVideoPostPlugin(ID_ZIZUZA_VIDEO_POST, GeLoadString(kStringVideoPostName), 72, ZizuzaVpRenderer::Alloc, String("VPrenderer"), 0, 0);
}
