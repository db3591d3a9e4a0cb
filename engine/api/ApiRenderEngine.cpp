// The render engine interface, first half: the render target, its settings, tonemapping, change
// levels, notifications, the lent and tonemapped images and the pass statistics.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/ApiEditLock.h"
#include "api/ApiItemAccess.h"
#include "api/ApiPinAccess.h"
#include "api/ApiRenderCallbackHandler.h"
#include "api/ApiRenderEngineAccess.h"
#include "api/ApiRenderGuard.h"
#include "api/zizuza.h"
#include "image/RenderResult.h"
#include "nodes/Node.h"
#include "render/RenderEngine.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"

namespace Zizuza
{
namespace apiRenderEngineDetail
{
using apiRenderGuard::guarded;
using apiRenderGuard::guardedVoid;
using apiRenderGuard::guardedHandlerCall;
using apiRenderGuard::logLine;

ApiRenderCallbackHandler& handler()
{
    return ApiRenderCallbackHandler::instance();
}

ApiItem* projectSettings()
{
    return apiRenderEngineAccess::projectSettingsNode();
}

bool hasPixels(const RenderResult& result)
{
    return result.pixels() != nullptr && result.width() > 0 && result.height() > 0;
}

ApiRenderImage imageOf(const RenderResult& result)
{
    ApiRenderImage image{};
    image.type = result.type();
    image.isLinear = result.isLinear();
    image.size = {result.width(), result.height()};
    image.pitch = result.pitch();
    image.buffer = result.pixels();
    image.renderPassId = result.renderPassId;
    image.blendedSamples = result.weight();
    image.calculatedSamples = std::max(result.samples, result.weight());
    image.regionSamples = result.regionSamples;
    image.maxSamples = result.maxSamples;
    image.samplesPerSecond = result.samplesPerSecond;
    image.renderTime = result.renderTime;
    image.changeLevel = result.changeLevel;
    image.subSampleMode = result.subsampling;
    image.alphaChannel = result.alphaChannel;
    image.premultipliedAlpha = result.premultipliedAlpha;
    image.keepEnvironment = result.keepEnvironment;
    image.internalResult = nullptr;
    return image;
}

template <typename T>
void storeArray(ApiArray<T>& array, const std::vector<T>& values)
{
    T* data = values.empty() ? nullptr : new T[values.size()];
    std::copy(values.begin(), values.end(), data);
    array.data = data;
    array.size = values.size();
}

template <typename T>
void freeArray(ApiArray<T>& array)
{
    delete[] array.data;
    array.data = nullptr;
    array.size = 0;
}

// The results with pixels, in pass order, and their records, both read under the results' read
// lock: the blend thread may still write the statistics of a result it keeps.
void readResults(RenderTarget& target, std::vector<RefPtr<RenderResult>>& readable,
                 std::vector<ApiRenderImage>& records)
{
    const RenderResultGroup& group = target.lockRenderResults();
    try
    {
        for (std::size_t index = 0; index < group.count(); ++index)
        {
            const RefPtr<RenderResult> result = group.at(index);
            if (result && hasPixels(*result))
            {
                records.push_back(imageOf(*result));
                readable.push_back(result);
            }
            else
                Log::error("render result for pass \"%s\" (ix %d) is empty",
                           result ? renderPassName(result->renderPassId) : "", int(index));
        }
    }
    catch (...)
    {
        target.unlockRenderResults();
        throw;
    }
    target.unlockRenderResults();
}

bool isRenderedPass(RenderTarget& target, RenderPassId pass)
{
    Vec2<uint32_t> size{0, 0};
    uint64_t level = 0;
    std::vector<RenderPassStats> statistics;
    target.allRenderPassesStatistics(size, level, statistics);
    return std::any_of(statistics.begin(), statistics.end(),
                       [pass](const RenderPassStats& entry) { return entry.renderPassId == pass; });
}

// The pass tonemapped into a record that owns its result; false with the record zero.
bool tonemapInto(RenderTarget& target, RenderPassId pass, TonemapType type, ApiRenderImage& image)
{
    image = ApiRenderImage{};
    const RefPtr<RenderResult> result(new RenderResult);
    if (!target.loadHdrResult(pass, std::uint32_t(type), *result) || !hasPixels(*result))
        return false;
    image = imageOf(*result);
    result->addReference();
    image.internalResult = result.get();
    return true;
}

void releaseImage(ApiRenderImage& image)
{
    if (image.internalResult != nullptr)
        static_cast<RenderResult*>(image.internalResult)->release();
    image = ApiRenderImage{};
}

bool isTonemapType(TonemapType type)
{
    return type == LDR_TONEMAP || type == HDR_TONEMAP || type == HDR_TONEMAP_LINEAR;
}
} // namespace apiRenderEngineDetail

using namespace apiRenderEngineDetail;

// --- Render target --------------------------------------------------------------------------------

bool ApiRenderEngine::setRenderTargetNode(ApiNode* node)
{
    return guarded("setRenderTargetNode", false, [&] {
        // The render target reads the node graph: under the edit lock.
        const auto edits = apiEditLock::hold();
        logLine("Setting render target to %s", apiItemAccess::describeHandle(node).c_str());
        NodeItem* item = node != nullptr ? apiItemAccess::itemPointer(node) : nullptr;
        if (item != nullptr && (!item->isNode() || static_cast<Node*>(item)->type() != NT_RENDERTARGET))
        {
            Log::error("%s is not a valid render target node that can be used for rendering.",
                       apiItemAccess::describeHandle(node).c_str());
            return false;
        }
        const RenderTargetHold held = apiRenderEngineAccess::heldTarget();
        held.target().setRenderTargetNode(static_cast<Node*>(item), nullptr, nullptr, nullptr);
        handler().attachTo(held.target());
        return true;
    });
}

ApiNode* ApiRenderEngine::getRenderTargetNode()
{
    return guarded("getRenderTargetNode", static_cast<ApiNode*>(nullptr),
                   [] { return apiPinAccess::toHandle(apiRenderEngineAccess::heldTarget().target().renderTargetNode()); });
}

void ApiRenderEngine::setRenderRegion(bool active, Vec2<uint32_t> regionMin, Vec2<uint32_t> regionMax)
{
    guardedVoid("setRenderRegion", [&] {
        logLine("Setting render region to '%s', [%u, %u] .. [%u, %u]", active ? "active" : "inactive", regionMin.x,
                regionMin.y, regionMax.x, regionMax.y);
        const RenderTargetHold held = apiRenderEngineAccess::heldTarget();
        RenderTarget& target = held.target();
        const bool inside = !active || (apiRenderEngineAccess::insideImage(target, regionMin, "region corner") &&
                                        apiRenderEngineAccess::insideImage(target, regionMax, "region corner"));
        if (!inside)
            return;
        target.setRenderRegion(active, regionMin, regionMax);
    });
}

void ApiRenderEngine::getRenderRegion(bool& active, Vec2<uint32_t>& regionMin, Vec2<uint32_t>& regionMax)
{
    guardedVoid("getRenderRegion",
                [&] { apiRenderEngineAccess::heldTarget().target().renderRegion(active, regionMin, regionMax); });
}

// --- Settings of the project ----------------------------------------------------------------------

void ApiRenderEngine::setShutterTime(float shutterTime)
{
    guardedVoid("setShutterTime", [&] {
        logLine("Setting render target shutter time to %f", double(shutterTime));
        projectSettings()->set(A_SHUTTER_TIME, shutterTime, true);
    });
}

float ApiRenderEngine::shutterTime()
{
    return guarded("shutterTime", 0.0f, [] { return apiRenderEngineAccess::heldTarget().target().shutterTime(); });
}

void ApiRenderEngine::setShutterTimeAlignment(ShutterIntervalAlignment alignment)
{
    guardedVoid("setShutterTimeAlignment", [&] {
        logLine("Setting render target shutter alignment to %d", int(alignment));
        projectSettings()->set(A_SHUTTER_ALIGNMENT, int(alignment), true);
    });
}

ShutterIntervalAlignment ApiRenderEngine::shutterTimeAlignment()
{
    return guarded("shutterTimeAlignment", ShutterIntervalAlignment(0), [] {
        const auto edits = apiEditLock::hold();
        return ShutterIntervalAlignment(projectSettings()->getInt(A_SHUTTER_ALIGNMENT));
    });
}

void ApiRenderEngine::setSubSampleMode(SubSampleMode mode)
{
    guardedVoid("setSubSampleMode", [&] {
        logLine("Setting sub-sample mode to %u", unsigned(mode));
        projectSettings()->set(A_SUBSAMPLING, int(mode), true);
    });
}

SubSampleMode ApiRenderEngine::getSubSampleMode()
{
    return guarded("getSubSampleMode", SubSampleMode(0), [] {
        const auto edits = apiEditLock::hold();
        return SubSampleMode(projectSettings()->getInt(A_SUBSAMPLING));
    });
}

void ApiRenderEngine::setClayMode(ClayMode mode)
{
    guardedVoid("setClayMode", [&] {
        logLine("Setting clay mode to %u", unsigned(mode));
        projectSettings()->set(A_CLAY_MODE, int(mode), true);
    });
}

ClayMode ApiRenderEngine::clayMode()
{
    return guarded("clayMode", ClayMode(0), [] {
        const auto edits = apiEditLock::hold();
        return ClayMode(projectSettings()->getInt(A_CLAY_MODE));
    });
}

// --- Asynchronous tonemapping and change levels ---------------------------------------------------

void ApiRenderEngine::setAsyncTonemapType(TonemapType type)
{
    guardedVoid("setAsyncTonemapType", [&] {
        logLine("Setting the asynchronous tonemap type to %d", int(type));
        if (!isTonemapType(type))
        {
            Log::error("Invalid tonemap type: %d", int(type));
            return;
        }
        apiRenderEngineAccess::heldTarget().target().setAsyncTonemapType(std::uint32_t(type));
    });
}

TonemapType ApiRenderEngine::asyncTonemapType()
{
    return guarded("asyncTonemapType", LDR_TONEMAP,
                   [] { return TonemapType(apiRenderEngineAccess::heldTarget().target().asyncTonemapType()); });
}

bool ApiRenderEngine::setAsyncTonemapRenderPasses(const ApiArray<RenderPassId>& passes)
{
    return guarded("setAsyncTonemapRenderPasses", false, [&] {
        if (passes.data == nullptr && passes.size != 0)
        {
            Log::error("Invalid render pass array passed (%p, size %zu).", static_cast<const void*>(passes.data),
                       passes.size);
            return false;
        }
        RenderPassIdSet set;
        set.insertAll(passes.data, passes.size);
        return apiRenderEngineAccess::heldTarget().target().setAsyncTonemapPasses(set);
    });
}

void ApiRenderEngine::asyncTonemapRenderPasses(ApiArray<RenderPassId>& passes)
{
    guardedVoid("asyncTonemapRenderPasses", [&] {
        const RenderPassIdSet set = apiRenderEngineAccess::heldTarget().target().asyncTonemapPasses();
        storeArray(passes, std::vector<RenderPassId>(set.begin(), set.end()));
    });
}

void ApiRenderEngine::freeTonemapPasses(ApiArray<RenderPassId>& passes)
{
    freeArray(passes);
}

uint64_t ApiRenderEngine::getCurrentChangeLevel()
{
    return guarded("getCurrentChangeLevel", uint64_t(0),
                   [] { return apiRenderEngineAccess::heldTarget().target().currentChangeLevel(); });
}

uint64_t ApiRenderEngine::getRenderImageChangeLevel()
{
    return guarded("getRenderImageChangeLevel", uint64_t(0),
                   [] { return apiRenderEngineAccess::heldTarget().target().renderImageChangeLevel(); });
}

uint64_t ApiRenderEngine::getRenderRestartedChangeLevel()
{
    return guarded("getRenderRestartedChangeLevel", uint64_t(0),
                   [] { return apiRenderEngineAccess::heldTarget().target().renderRestartedChangeLevel(); });
}

void ApiRenderEngine::setAsyncUpdateCallback(void (*callback)(uint64_t changeLevel, void* userData), void* userData)
{
    guardedVoid("setAsyncUpdateCallback", [&] {
        // The handler hands the callback to the target it is attached to: kept meanwhile, but
        // not made for this.
        const RenderTargetHold held(apiRenderEngineAccess::engine(), false);
        handler().setAsyncUpdateCallback(callback, userData);
    });
}

bool ApiRenderEngine::updatesAreAsync()
{
    return handler().hasAsyncUpdateCallback();
}

// --- Notifications ----------------------------------------------------------------------------------

bool ApiRenderEngine::isImageReady()
{
    return handler().imageReady();
}

void ApiRenderEngine::resetImageReady()
{
    handler().resetImageReady();
}

bool ApiRenderEngine::isRenderFailure()
{
    return handler().renderFailure();
}

void ApiRenderEngine::resetRenderFailure()
{
    handler().resetRenderFailure();
}

void ApiRenderEngine::setOnNewImageAvailableCallback(void (*callback)(void* userData), void* userData)
{
    guardedVoid("setOnNewImageAvailableCallback", [&] { handler().setNewImageCallback(callback, userData); });
}

void ApiRenderEngine::setOnRenderFailureCallback(void (*callback)(void* userData), void* userData)
{
    guardedVoid("setOnRenderFailureCallback", [&] { handler().setFailureCallback(callback, userData); });
}

// --- Images and statistics ------------------------------------------------------------------------

bool ApiRenderEngine::getAndLockAllRenderImages(ApiArray<ApiRenderImage>& images)
{
    return guarded("getAndLockAllRenderImages", false, [&] {
        handler().resetImageReady();
        const RenderTargetHold held = apiRenderEngineAccess::heldTarget();
        RenderTarget& target = held.target();
        std::vector<RefPtr<RenderResult>> lent;
        std::vector<ApiRenderImage> records;
        readResults(target, lent, records);
        if (lent.empty())
        {
            logLine("unlocking since we don't have any results");
            return false;
        }
        ApiArray<ApiRenderImage> filled;
        storeArray(filled, records);
        handler().addLend(target, std::move(lent));
        images = filled;
        return true;
    });
}

void ApiRenderEngine::unlockRenderImages()
{
    guardedHandlerCall("unlockRenderImages", [] {
        logLine("unlocking render result");
        if (!handler().endLend())
            Log::error("unlockRenderImages was called without render images locked by getAndLockAllRenderImages on this thread");
    });
}

bool ApiRenderEngine::synchronousTonemap(RenderPassId pass, TonemapType type, ApiRenderImage& image)
{
    image = ApiRenderImage{};
    return guarded("synchronousTonemap", false, [&] {
        const RenderTargetHold held = apiRenderEngineAccess::heldTarget();
        RenderTarget& target = held.target();
        if (!isTonemapType(type))
        {
            Log::error("Invalid tonemap type: %d", int(type));
            return false;
        }
        if (!isRenderedPass(target, pass))
        {
            Log::error("render pass %d is not rendered by the render target", int(pass));
            return false;
        }
        return tonemapInto(target, pass, type, image);
    });
}

bool ApiRenderEngine::synchronousTonemapAllRenderPasses(TonemapType type, ApiArray<ApiRenderImage>& images)
{
    std::vector<ApiRenderImage> made;
    const bool done = guarded("synchronousTonemapAllRenderPasses", false, [&] {
        const RenderTargetHold held = apiRenderEngineAccess::heldTarget();
        RenderTarget& target = held.target();
        Vec2<uint32_t> size{0, 0};
        uint64_t level = 0;
        std::vector<RenderPassStats> statistics;
        target.allRenderPassesStatistics(size, level, statistics);
        for (const RenderPassStats& entry : statistics)
        {
            if (!(entry.calculatedSamples > 0.0f))
                continue;
            made.emplace_back();
            if (!tonemapInto(target, RenderPassId(entry.renderPassId), type, made.back()))
            {
                Log::error("failed to tonemap render pass \"%s\"", renderPassName(RenderPassId(entry.renderPassId)));
                return false;
            }
        }
        ApiArray<ApiRenderImage> filled;
        storeArray(filled, made);
        images = filled;
        return true;
    });
    if (!done)
        for (ApiRenderImage& image : made)
            releaseImage(image);
    return done;
}

void ApiRenderEngine::freeRenderImage(ApiRenderImage& image)
{
    releaseImage(image);
}

void ApiRenderEngine::freeRenderImages(ApiArray<ApiRenderImage>& images)
{
    auto* records = const_cast<ApiRenderImage*>(images.data);
    for (size_t index = 0; records != nullptr && index < images.size; ++index)
        releaseImage(records[index]);
    freeArray(images);
}

void ApiRenderEngine::getAllRenderPassesStatistics(Vec2<uint32_t>& size, uint64_t& changeLevel,
                                                   ApiArray<RenderPassStats>& statistics)
{
    guardedVoid("getAllRenderPassesStatistics", [&] {
        Vec2<uint32_t> imageSize{0, 0};
        uint64_t level = 0;
        std::vector<RenderPassStats> entries;
        apiRenderEngineAccess::heldTarget().target().allRenderPassesStatistics(imageSize, level, entries);
        ApiArray<RenderPassStats> filled;
        storeArray(filled, entries);
        size = imageSize;
        changeLevel = level;
        statistics = filled;
    });
}

void ApiRenderEngine::freeRenderPassStatistics(ApiArray<RenderPassStats>& statistics)
{
    freeArray(statistics);
}
} // namespace Zizuza
