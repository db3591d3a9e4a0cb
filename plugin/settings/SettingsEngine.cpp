// The model's push into the engine: the kernel node the render target renders with, the values
// of the kernel, camera imager, post-processing and render pass nodes, and the out-of-core
// memory. Pins are read before they are written and written only when they differ.
#include "Settings.h"

#include <algorithm>
#include <cmath>

#include "core/ApiChecker.h"
#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/LiveState.h"

using Zizuza::ApiNode;

namespace {

// One pin and the id of the setting that feeds it. The tables hold no types: value() yields a
// double and setPinIfDifferent converts it to whatever kind the pin has.
struct PinSetting
{
    PinId pin;
    Int32 setting;
};

// Pins in the order they are written, with the setting behind each.
const PinSetting kInfoChannelPins[] = {
    {P_INFOCHANNELS_TYPE, 3025}, {P_MAX_SAMPLES, 3024}, {P_ALPHA_CHANNEL, 3026}, {P_DISTRUBUTED_TRACING, 3031},
    {P_HIGHLIGHT_BACKFACES, 3033}, {P_ALPHA_SHADOWS, 3036}, {P_BUMP, 3032}, {P_AO_DISTANCE, 3034},
    {P_FILTERSIZE, 3030}, {P_UV_MAX, 3028}, {P_UV_SET, 3037}, {P_RAY_EPSILON, 3027},
    {P_OPACITY, 3121}, {P_Z_DEPTH_MAX, 3029}, {P_MAX_SPEED, 3035},
};
// The same pin is fed by a different setting in each kernel: P_MAX_SAMPLES takes 3003 here, 3063
// in path tracing and 3086 in PMC. P_GI_MODE is the one entry that applyKernelValues corrects on
// its way to the pin.
const PinSetting kDirectLightingPins[] = {
    {P_MAX_SAMPLES, 3003}, {P_DIFFUSE_DEPTH, 3005}, {P_SPECULAR_DEPTH, 3007}, {P_GLOSSY_DEPTH, 3006},
    {P_AO_DISTANCE, 3002}, {P_FILTERSIZE, 3008}, {P_PATH_TERM_POWER, 3014}, {P_RAY_EPSILON, 3009},
    {P_ALPHA_SHADOWS, 3013}, {P_ALPHA_CHANNEL, 3004}, {P_KEEP_ENVIRONMENT, 3010}, {P_COHERENT_RATIO, 3017},
    {P_STATIC_NOISE, 3016}, {P_GI_MODE, 3012},
};
const PinSetting kPathTracingPins[] = {
    {P_MAX_SAMPLES, 3063}, {P_MAX_DIFFUSEDEPTH, 3060}, {P_MAX_GLOSSYDEPTH, 3069}, {P_FILTERSIZE, 3064},
    {P_PATH_TERM_POWER, 3071}, {P_RAY_EPSILON, 3062}, {P_CAUSTIC_BLUR, 3068}, {P_GI_CLAMP, 3070},
    {P_ALPHA_SHADOWS, 3065}, {P_ALPHA_CHANNEL, 3066}, {P_KEEP_ENVIRONMENT, 3067}, {P_COHERENT_RATIO, 3074},
    {P_STATIC_NOISE, 3073},
};
const PinSetting kPmcPins[] = {
    {P_MAX_SAMPLES, 3086}, {P_MAX_DIFFUSEDEPTH, 3080}, {P_MAX_GLOSSYDEPTH, 3093}, {P_PARALLELISM, 3092},
    {P_MAX_REJECTS, 3085}, {P_FILTERSIZE, 3087}, {P_PATH_TERM_POWER, 3095}, {P_RAY_EPSILON, 3082},
    {P_CAUSTIC_BLUR, 3091}, {P_GI_CLAMP, 3094}, {P_EXPLORATION_STRENGTH, 3083}, {P_DIRECT_LIGHT_IMPORTANCE, 3084},
    {P_ALPHA_SHADOWS, 3088}, {P_ALPHA_CHANNEL, 3089}, {P_KEEP_ENVIRONMENT, 3090},
};
// The exposure (3041) goes between the response and the gamma; the white balance comes last.
const PinSetting kImagerPins[] = {
    {P_GAMMA, 3044}, {P_HIGHLIGHT_COMPRESSION, 3054}, {P_VIGNETTING, 3046}, {P_SATURATION, 3047},
    {P_HOTPIXEL_REMOVAL, 3048}, {P_PREMULTIPLIED_ALPHA, 3049}, {P_MIN_DISPLAY_SAMPLES, 3050}, {P_DITHERING, 3051},
    {P_SATURATE_TO_WHITE, 3052},
};
// P_ON_OFF is left out on purpose of this table: applyPostProcParams writes it separately, because
// a change of the switch is announced by another message than a change of a value.
const PinSetting kPostValuePins[] = {
    {P_BLOOM_POWER, 3100}, {P_GLARE_POWER, 3104}, {P_GLARE_RAY_AMOUNT, 3105}, {P_GLARE_ANGLE, 3102},
    {P_GLARE_BLUR, 3103}, {P_SPECTRAL_INTENSITY, 3106}, {P_SPECTRAL_SHIFT, 3107},
};
// After the info-after-beauty switch (3360).
const PinSetting kInfoPassPins[] = {
    {P_FILTERSIZE, 3347}, {P_APPLY_TONEMAPPING, 3361}, {P_RENDER_PASS_AO_MAX_SAMPLES, 3353},
    {P_DISTRUBUTED_TRACING, 3350}, {P_RENDER_PASS_INFO_MAX_SAMPLES, 3356}, {P_AO_DISTANCE, 3354},
    {P_UV_MAX, 3339}, {P_Z_DEPTH_MAX, 3352}, {P_MAX_SPEED, 3358}, {P_UV_SET, 3459},
};

// What findOrCreateKernel and applyKernelValues need to know of a kernel. alphaSetting repeats the
// setting that the kernel's pin table lists for P_ALPHA_CHANNEL, so the two have to be changed
// together.
struct KernelKind
{
    NodeType type;
    const char* useLine;
    const char* createLine;
    Int32 alphaSetting;
};

// Indexed by the kernel type itself, so the order has to follow the constants from
// KERNEL_INFO_CHANNELS to KERNEL_PMC, and the order of pinsOfKernel in applyKernelValues too.
const KernelKind kKernels[] = {
    {NT_KERN_INFO, "use active InfoChannelKernel", "create InfoChannelKernel", 3026},
    {NT_KERN_DIRECTLIGHTING, "use active DirectLighting Kernel", "create DirectLighting Kernel", 3004},
    {NT_KERN_PATHTRACING, "use active PathTracing", "create PathTracing", 3066},
    {NT_KERN_PMC, "use active PMCKernel", "create PMCKernel", 3089},
};

// Guards the arrays indexed by kernel type; a type outside this range would read past kKernels,
// pinsOfKernel or kernels_.
bool isKernelType(Int32 type)
{
    return type >= KERNEL_INFO_CHANNELS && type <= KERNEL_PMC;
}

void debugLine(const String& text)
{
    if (LOGOUT.load() == LOGOUT_ALL)
        info(text);
}

// The pin's value in the pin's own kind; true when it was written. A setting whose pin the
// node lacks (the info-channel kernel has no opacity pin, say) is skipped: asking for the pin
// would only fill the engine's log with errors.
bool setPinIfDifferent(ApiNode* node, PinId pin, double value)
{
    if (!node->hasPin(pin))
        return false;
    switch (node->pinType(pin))
    {
    case PT_BOOL:
    {
        // Anything but zero counts as on, so 0.5 sets the pin as 1 does.
        const bool v = value != 0.0;
        if (node->getPinBool(pin) == v)
            return false;
        node->setPinValue(pin, v, true);
        return true;
    }
    case PT_FLOAT:
    {
        // The comparison is made in float, the pin's own precision. A double such as 0.1 would
        // differ from the float read back and cause a write on each call.
        const float v = float(value);
        const float now = node->getPinFloat(pin);
        // NaN on either side counts as different, so the value is written.
        if (now == v && !std::isnan(now) && !std::isnan(v))
            return false;
        node->setPinValue(pin, v, true);
        return true;
    }
    default:
    {
        const int v = saturatingInt(value);
        if (node->getPinInt(pin) == v)
            return false;
        node->setPinValue(pin, v, true);
        return true;
    }
    }
}

// The GI modes the kernel knows are 0 to 4; any other goes as 3.
double giModePinValue(double mode)
{
    // Mode 2 stays 2, while 7 and -1 become 3. NaN fails both comparisons and becomes 3 as well.
    return mode >= 0.0 && mode <= 4.0 ? mode : 3.0;
}

// Out-of-core preferences reach the engine inside the ranges their sliders offer.
constexpr double kRamLimitMaxGb = 64.0;
constexpr double kHeadroomMinMb = 100.0;
constexpr double kHeadroomMaxMb = 1024.0;

// The limits are in the preference's unit and unit is the number of bytes in one of them. A RAM
// limit of 12.5 GB gives 13421772800 bytes and one of 100 GB is cut to 64 GB; a headroom of 50 MB
// is raised to 100 MB, 104857600 bytes.
uint64_t clampedBytes(double value, double lo, double hi, double unit)
{
    // std::clamp would hand a NaN through, and converting that to an integer is undefined, so NaN
    // takes the lower limit.
    const double v = std::isnan(value) ? lo : std::clamp(value, lo, hi);
    return uint64_t(v * unit);
}

// How long a render layer mask waits for its image: 10 ms steps, about half a minute.
constexpr Int32 kLayerMaskWaitSteps = 3000;

} // namespace

// Binds the model to a render target and pushes everything once. The scene's values are read first
// because the later steps send them on. The steps lock mutex_ again while it is held here, so it
// has to stay a recursive mutex.
void Settings::init(ApiNode* renderTarget, MyPrefs* prefs)
{
    Lock lock(mutex_);
    renderTarget_ = renderTarget;
    readParametersFromScene(1);
    setKernelType(kernelType_);
    createKernels();
    applyOutOfCoreParams(prefs);
    setKernelParameters();
    // With 0 the nodes are changed without an ApiUpdate call.
    applyRenderPassParams(0);
    applyCameraImagerParams();
    applyPostProcParams();
}

ApiNode* Settings::getRT() const
{
    Lock lock(mutex_);
    // The remembered pointer may outlive its node, so it is checked before use. Otherwise the
    // render target is looked up in the project's root graph, and the result, possibly null, is
    // not remembered.
    if (renderTarget_ != nullptr && itemIsValid(nullptr, renderTarget_))
        return renderTarget_;
    return findNode(Zizuza::ApiProjectManager::rootNodeGraph(), NT_RENDERTARGET);
}

// The type must have passed isKernelType, as both callers ensure, since it indexes two arrays
// unchecked. A node of that type already in the root graph is reused, so repeated calls do not
// pile up kernels.
ApiNode* Settings::findOrCreateKernel(Int32 type)
{
    const KernelKind& kind = kKernels[type];
    if (getRT() == nullptr)
    {
        // Forgets the node remembered for this type, so that assingKernel cannot connect it later.
        kernels_[size_t(type)] = nullptr;
        if (type == KERNEL_DIRECT_LIGHTING)
            info(String("********* DL RenderTarget is NULL **********"));
        return nullptr;
    }
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    ApiNode* node = root != nullptr ? root->findFirstNode(kind.type) : nullptr;
    if (node != nullptr)
        debugLine(String(kind.useLine));
    else if (root != nullptr)
    {
        debugLine(String(kind.createLine));
        node = ApiNode::create(kind.type, *root, true);
    }
    // Stored before the next call, because assingKernel takes the node from this array. It
    // connects the kernel of kernelType_, whatever type was asked for here.
    kernels_[size_t(type)] = node;
    assingKernel();
    return node;
}

void Settings::assingKernel()
{
    ApiNode* rt = getRT();
    if (rt == nullptr)
    {
        info(String("RT is NULL"));
        return;
    }
    if (!isKernelType(kernelType_))
        return;
    ApiNode* kernel = kernels_[size_t(kernelType_)];
    // Connecting counts as a change to the render target, so a kernel that is already its input is
    // left alone.
    if (kernel != nullptr && kernel != rt->inputNode(P_KERNEL))
        rt->connectTo(P_KERNEL, kernel, true, false);
}

void Settings::createKernels()
{
    Lock lock(mutex_);
    if (getRT() == nullptr)
        return;
    if (isKernelType(kernelType_))
        findOrCreateKernel(kernelType_);
    createCameraImager();
    assingKernel();
    applyRenderPassParams(0);
}

// Takes over the imager connected to the render target, or creates one inside its pin. It takes no
// lock around imager_ itself and relies on the one createKernels holds.
void Settings::createCameraImager()
{
    ApiNode* rt = getRT();
    if (rt == nullptr)
        return;
    if (ApiNode* existing = rt->inputNode(P_IMAGER))
    {
        imager_ = existing;
        debugLine(String("use active CameraImager"));
        return;
    }
    imager_ = rt->createInternal(P_IMAGER, NT_IMAGER_CAMERA, true, true);
    debugLine(String("create CameraImager: ") + String::HexToString(UInt64(reinterpret_cast<uintptr_t>(imager_)), true));
}

// Pushes the active kernel's settings. It goes through findOrCreateKernel rather than the stored
// pointer, so a kernel that has gone from the graph is found or made anew before its pins are
// written.
void Settings::setKernelParameters()
{
    Lock lock(mutex_);
    if (!engineAvailable_ || getRT() == nullptr || !isKernelType(kernelType_))
        return;
    if (ApiNode* kernel = findOrCreateKernel(kernelType_))
        applyKernelValues(kernel, kernelType_);
}

// Writes the pins of one kernel type and tells whether any of them differed. The node has to be of
// that type, and type has to be in the range isKernelType accepts.
bool Settings::applyKernelValues(ApiNode* kernel, Int32 type)
{
    struct Pins
    {
        const PinSetting* first;
        size_t count;
    };
    static const Pins pinsOfKernel[] = {
        {kInfoChannelPins, std::size(kInfoChannelPins)},
        {kDirectLightingPins, std::size(kDirectLightingPins)},
        {kPathTracingPins, std::size(kPathTracingPins)},
        {kPmcPins, std::size(kPmcPins)},
    };
    bool changed = false;
    const Pins& pins = pinsOfKernel[type];
    // Kept beside the pins as the alpha switch of the kernel in use, as each kernel has its own
    // alpha setting.
    alpha_ = boolValue(kKernels[type].alphaSetting);
    for (size_t i = 0; i < pins.count; ++i)
    {
        const PinSetting& p = pins.first[i];
        const double v = p.pin == P_GI_MODE ? giModePinValue(value(p.setting)) : value(p.setting);
        // The |= does not short-circuit, so the remaining pins are still written after the first
        // change; an || with changed in front would skip them.
        changed |= setPinIfDifferent(kernel, p.pin, v);
    }
    return changed;
}

// Writes to the imager found at the render target now, not to the remembered one, and refreshes
// imager_ from it. Without an imager nothing happens; creating one is createCameraImager's part.
void Settings::applyCameraImagerParams()
{
    Lock lock(mutex_);
    ApiNode* rt = getRT();
    ApiNode* imager = rt != nullptr ? rt->inputNode(P_IMAGER) : nullptr;
    if (imager == nullptr)
        return;
    imager_ = imager;
    float exposure = floatValue(SETTING_EXPOSURE);
    // Scenes of a known version before 2.16 stored the exposure before the f-stop and ISO.
    if (sceneVersion_ > 0 && sceneVersion_ < 2160000)
    {
        // Exposure 1 at f-stop 2.8 and ISO 100 becomes 1 / 7.84 * 100 * 0.1 * 118 / 255, about
        // 0.59. Only the local value is converted and the setting keeps the old one, so a second
        // call does not convert twice.
        const float fstop = floatValue(SETTING_FSTOP);
        const float converted = exposure / (fstop * fstop) * floatValue(SETTING_ISO) * 0.1f * 118.0f / 255.0f;
        info(String("Apply newExp:") + String::FloatToString(converted) + String("  CiExposure:") + String::FloatToString(exposure) +
             String("  version:") + String::IntToString(sceneVersion_) + String("  resp:") + String::IntToString(intValue(SETTING_RESPONSE)));
        exposure = converted;
    }
    setPinIfDifferent(imager, P_RESPONSE, value(SETTING_RESPONSE));
    setPinIfDifferent(imager, P_EXPOSURE, exposure);
    for (const PinSetting& p : kImagerPins)
        setPinIfDifferent(imager, p.pin, value(p.setting));
    // The white balance is a vector, which setPinIfDifferent cannot carry, so the comparison
    // before the write is made here by component.
    const Zizuza::Vec3<float> balance {float(whiteBalance_.x), float(whiteBalance_.y), float(whiteBalance_.z)};
    const Zizuza::Vec3<float> now = imager->getPinFloat3(P_WHITE_BALANCE);
    if (!(now.x == balance.x && now.y == balance.y && now.z == balance.z))
        imager->setPinValue(P_WHITE_BALANCE, balance, true);
}

// Works on an existing post-processing node and creates none. While the effect is off its values
// are not sent; they follow at the first call with it on.
void Settings::applyPostProcParams()
{
    Lock lock(mutex_);
    ApiNode* rt = getRT();
    ApiNode* post = rt != nullptr ? rt->inputNode(P_POST_PROCESSING) : nullptr;
    if (post == nullptr)
        return;
    post_ = post;
    bool changed = false;
    const bool on = postProcEnabled();
    if (on)
        for (const PinSetting& p : kPostValuePins)
            changed |= setPinIfDifferent(post, p.pin, value(p.setting));
    // One message at most is sent. A flipped switch asks for the engine flush even if values
    // changed too, and changed values alone ask for the lighter request to flush changes.
    if (setPinIfDifferent(post, P_ON_OFF, on ? 1.0 : 0.0))
        SpecialEventAdd(MSG_ZIZUZA_ENGINE_FLUSH, 0, 0);
    else if (changed)
        SpecialEventAdd(MSG_ZIZUZA_FLUSH_CHANGES, 0, 0);
}

// Writes the settings shared by all passes and returns whether a pin was written. It triggers no
// update itself; that is left to the callers, applyRenderPassParams and activateRenderLayerMask.
bool Settings::applyRPNodeParams(ApiNode* passes)
{
    if (passes == nullptr)
        return false;
    bool changed = false;
    if (!passes->getPinBool(P_RENDER_PASS_INFO_AFTER_BEAUTY))
    {
        passes->setPinValue(P_RENDER_PASS_INFO_AFTER_BEAUTY, true, true);
        changed = true;
    }
    changed |= setPinIfDifferent(passes, P_RENDER_PASS_INFO_AFTER_BEAUTY, value(SETTING_INFO_AFTER_BEAUTY));
    for (const PinSetting& p : kInfoPassPins)
        changed |= setPinIfDifferent(passes, p.pin, value(p.setting));
    return changed;
}

// Brings the render pass and render layer nodes in line with the settings. A non-zero update calls
// ApiUpdate, and then only if something changed; the set-up calls pass 0.
void Settings::applyRenderPassParams(Int32 update)
{
    Lock lock(mutex_);
    ApiNode* rt = getRT();
    if (rt == nullptr)
        return;
    bool changed = false;
    ApiNode* passes = rt->inputNode(P_RENDER_PASSES);
    ApiNode* layer = rt->inputNode(P_RENDER_LAYER);
    if (!renderPassesOn_)
    {
        for (ApiNode* node : {passes, layer})
            if (node != nullptr)
            {
                node->destroy();
                changed = true;
            }
        if (update != 0 && changed)
            ApiUpdate(true, String("RPass"));
        return;
    }
    // The pass node exists only while at least one switch row is on. Rows that are not switches do
    // not count, so with every switch off the node is disconnected even if other pass values are
    // set.
    const bool anyFlag = std::any_of(passRows_.begin(), passRows_.end(), [](const PassPer& r) { return r.isSwitch() && r.flag(); });
    if (!anyFlag && passes != nullptr)
    {
        rt->connectTo(P_RENDER_PASSES, nullptr, true, false);
        passes = nullptr;
        changed = true;
    }
    else if (anyFlag && passes == nullptr)
        passes = rt->createInternal(P_RENDER_PASSES, NT_RENDER_PASSES, true, true);

    // The layer node is independent of the pass switches: it is made and filled even when no pass
    // is on and passes is null.
    if (boolValue(SETTING_RENDER_LAYER_ON))
    {
        if (layer == nullptr)
        {
            layer = rt->createInternal(P_RENDER_LAYER, NT_RENDER_LAYER, true, true);
            changed = true;
        }
        if (layer != nullptr)
        {
            changed |= setPinIfDifferent(layer, P_ENABLED, 1.0);
            changed |= setPinIfDifferent(layer, P_INVERT, value(SETTING_RENDER_LAYER_INVERT));
            changed |= setPinIfDifferent(layer, P_LAYER_ID, value(SETTING_RENDER_LAYER_ID));
        }
    }
    else if (layer != nullptr)
    {
        layer->destroy();
        rt->connectTo(P_RENDER_LAYER, nullptr, true, false);
        changed = true;
    }

    if (passes != nullptr)
    {
        // Rows that are off are written too, otherwise a pass switched off in the settings would
        // go on rendering.
        for (const PassPer& row : passRows_)
            if (row.isSwitch())
                changed |= setPinIfDifferent(passes, row.pinId, row.flag() ? 1.0 : 0.0);
        changed |= applyRPNodeParams(passes);
    }

    // The pass the live viewer shows renders even when its own flag is off.
    const RenderPassId shown = liveState() != nullptr ? liveState()->getDisplayPass() : RENDER_PASS_BEAUTY;
    const PinId shownPin = passPinOf(shown);
    if (shown != RENDER_PASS_BEAUTY && passes != nullptr && shownPin != P_UNKNOWN && !passes->getPinBool(shownPin))
    {
        // This has to come after the loop over the rows, which would set the pin back to the row's
        // own flag.
        passes->setPinValue(shownPin, true, true);
        changed = true;
    }
    if (update != 0 && changed)
    {
        // The list holds just the displayed pass, which is RENDER_PASS_BEAUTY when there is no
        // live state. It is handed over before the update is called.
        Zizuza::ApiArray<RenderPassId> tonemapped;
        tonemapped.data = &shown;
        tonemapped.size = 1;
        Zizuza::ApiRenderEngine::setAsyncTonemapRenderPasses(tonemapped);
        ApiUpdate(true, String("RPass"));
    }
}

// Switches the pins alone and leaves the rows' flags as they are, so the next
// applyRenderPassParams with passes enabled puts the pins back to the flags. No update is called
// here.
void Settings::enableAllPassPins(Int32 on)
{
    Lock lock(mutex_);
    ApiNode* rt = getRT();
    ApiNode* passes = rt != nullptr ? rt->inputNode(P_RENDER_PASSES) : nullptr;
    if (passes == nullptr)
        return;
    for (const PassPer& row : passRows_)
        if (row.isSwitch())
            setPinIfDifferent(passes, row.pinId, on != 0 ? 1.0 : 0.0);
}

// Turns the layer mask pass on or off in the engine, then blocks until an image with that change
// is there, the render stops or the wait runs out. The settings are not touched: layer id and
// inversion come from the arguments.
void Settings::activateRenderLayerMask(Int32 enable, Int32 layerId, Int32 invert, Int32)
{
    // Declared outside the locked block because the wait below needs it after the lock is
    // released.
    uint64_t level = 0;
    {
        Lock lock(mutex_);
        ApiNode* rt = getRT();
        if (rt == nullptr)
            return;
        ApiNode* passes = rt->inputNode(P_RENDER_PASSES);
        if (passes == nullptr)
            passes = rt->createInternal(P_RENDER_PASSES, NT_RENDER_PASSES, true, true);
        if (passes == nullptr)
            return;
        ApiNode* layer = rt->inputNode(P_RENDER_LAYER);
        if (enable != 0)
        {
            if (layer == nullptr)
                layer = rt->createInternal(P_RENDER_LAYER, NT_RENDER_LAYER, true, true);
            if (layer != nullptr)
            {
                layer->setPinValue(P_ENABLED, true, true);
                layer->setPinValue(P_INVERT, invert != 0, true);
                layer->setPinValue(P_LAYER_ID, int(layerId), true);
            }
            applyRPNodeParams(passes);
            passes->setPinValue(P_RENDER_PASS_RENDER_LAYER_MASK, true, true);
            // Has to follow applyRPNodeParams, which sets this pin from the setting; the mask pass
            // is rendered with it off.
            passes->setPinValue(P_RENDER_PASS_INFO_AFTER_BEAUTY, false, true);
        }
        else if (layer != nullptr)
            rt->connectTo(P_RENDER_LAYER, nullptr, true, false);
        // While another update is in progress the node changes stay in place, but neither the
        // update nor the wait happens here.
        if (liveState() != nullptr && liveState()->updateInProgress.load())
            return;
        ApiUpdate(true, String("RLayer"));
        // Read after the update, so that it covers the changes made above; an image of a lower
        // level was rendered without them.
        level = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    }
    // Outside the lock: the other threads of the model go on while the image catches up. A
    // controller that does not render any more delivers no such image.
    for (Int32 step = 0; Zizuza::ApiRenderEngine::getRenderImageChangeLevel() < level; ++step)
    {
        // Fetched anew at each step, because the lock is not held and the live state may go away
        // during the wait.
        LiveState* live = liveState();
        if (live == nullptr || live->getStatus() != RENDERSTATUS_RENDERING || Zizuza::ApiRenderEngine::isRenderFailure())
            return;
        if (step == kLayerMaskWaitSteps)
        {
            info(String("The render layer mask image did not arrive in time"));
            return;
        }
        GeSleep(10);
    }
}

// The RAM limit is a number of gigabytes and the headroom one of megabytes, and both go to the
// engine in bytes. Null preferences leave the engine's state as it is, whereas a cleared switch
// turns out-of-core off.
void Settings::applyOutOfCoreParams(const MyPrefs* prefs)
{
    if (prefs == nullptr)
        return;
    if (!prefs->outOfCoreTextures)
    {
        Zizuza::ApiRenderEngine::disableOutOfCore();
        return;
    }
    const uint64_t ramLimit = clampedBytes(prefs->outOfCoreRamLimit, 0.0, kRamLimitMaxGb, 1048576.0 * 1024.0);
    const uint64_t headroom = clampedBytes(prefs->gpuHeadroom, kHeadroomMinMb, kHeadroomMaxMb, 1048576.0);
    Zizuza::ApiRenderEngine::enableOutOfCore(ramLimit, headroom);
}
