// The render engine interface, second half: material previews, memory and texture statistics,
// the devices, the render priority, out-of-core memory, the render controls, picking and the
// names of the enumerations.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "api/ApiEditLock.h"
#include "api/ApiPinAccess.h"
#include "api/ApiRenderEngineAccess.h"
#include "api/ApiRenderGuard.h"
#include "api/zizuza.h"
#include "base/SystemInfo.h"
#include "cuda/CudaDevice.h"
#include "cuda/OutOfCoreMemory.h"
#include "nodes/ApplicationSettings.h"
#include "render/RenderDevice.h"
#include "nodes/Node.h"
#include "nodes/NodePin.h"
#include "nodetypes/LocalAppPreferencesNode.h"
#include "render/RenderEngine.h"
#include "render/PreviewJob.h"
#include "render/RenderTarget.h"
#include "render/BlockingPreview.h"
#include "render/PreviewJobManager.h"

namespace Zizuza
{
namespace apiRenderEngineDevicesDetail
{
using apiRenderEngineAccess::checkedDevice;
using apiRenderEngineAccess::engine;
using apiRenderEngineAccess::heldTarget;
using apiRenderGuard::guarded;
using apiRenderGuard::guardedVoid;
using apiRenderGuard::logLine;

const char* const unknownName = "???";

// Byte counts kept as float attributes: NaN and negative values give 0, values beyond the range
// its largest value.
uint64_t bytesOf(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 18446744073709551615.0f)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(value);
}

ApiNode* localPreferences()
{
    return apiPinAccess::toHandle(applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr);
}

// The pin through which the material reaches a geometry: a material pin among the pins the node
// feeds, else the first of them; null for none.
NodePin* materialPinOf(Node* material)
{
    if (material == nullptr || material->destinations().empty())
        return nullptr;
    const Node::DestinationSet& pins = material->destinations();
    const auto materialPin =
        std::find_if(pins.begin(), pins.end(), [](const NodePin* pin) { return pin->type() == PT_MATERIAL; });
    return materialPin != pins.end() ? *materialPin : *pins.begin();
}

ApiRenderEngine::PickIntersection recordOf(const RenderTarget::PickIntersection& hit)
{
    ApiRenderEngine::PickIntersection record{};
    // The hit's own pin is the geometry's: a material of a graph of its own feeds that graph's
    // material output first, which is no node of the scene's geometry.
    if (NodePin* pin = hit.materialPin != nullptr ? hit.materialPin : materialPinOf(hit.materialNode))
        if (Node* owner = pin->node())
        {
            record.node = apiPinAccess::toHandle(owner);
            record.pinIndex = apiPinAccess::indexOf(*owner, *pin);
        }
    record.depth = hit.distance;
    record.position = hit.position;
    record.secondVector = hit.geometricNormal;
    record.thirdVector = hit.shadingNormal;
    return record;
}

template <std::size_t N>
const char* enumeratorName(const char* const (&names)[N], int value, const char* errorFormat)
{
    if (value >= 0 && std::size_t(value) < N)
        return names[value];
    Log::error(errorFormat, value);
    return unknownName;
}
} // namespace apiRenderEngineDevicesDetail

using namespace apiRenderEngineDevicesDetail;

// --- Material preview -------------------------------------------------------------------------------

bool ApiRenderEngine::previewMaterial(const ApiNode* node, uint32_t sizeX, uint32_t sizeY, uint32_t maxSamples,
                                      float objectSize, PreviewType type, uint8_t* buffer)
{
    return guarded("previewMaterial", false, [&] {
        if (node == nullptr)
            Log::error("No node specified for material preview.");
        else if (sizeX == 0 || sizeY == 0)
            Log::error("Invalid preview render size specified.");
        else if (maxSamples == 0)
            Log::error("Invalid maximum samples specified for material preview.");
        else if (!(objectSize > 0.0f))
            Log::error("Invalid object size specified for material preview.");
        else if (type != PLANE && type != SPHERE)
            Log::error("Invalid type specified for material preview.");
        else if (buffer == nullptr)
            Log::error("No buffer specified for material preview.");
        else if (PreviewJobManager* previews = PreviewJobManager::instance())
            return renderPreviewBlocking(*previews, apiItemAccess::itemPointer(node), maxSamples,
                                         packPreviewSize(sizeX, sizeY), int32_t(type), buffer, objectSize);
        else
            Log::error("Could not render the material preview: no preview renderer is available.");
        return false;
    });
}

// --- Statistics -------------------------------------------------------------------------------------

void ApiRenderEngine::getMemoryUsage(uint64_t& usedDeviceMemory, uint64_t& freeDeviceMemory,
                                     uint64_t& totalDeviceMemory, uint32_t& displacementTriangles,
                                     uint32_t& triangles, uint32_t& hairSegments, uint32_t& meshes)
{
    guardedVoid("getMemoryUsage", [&] {
        const RenderTargetHold held = heldTarget();
        const DeviceMemoryStatistics memory = held.target().memoryStatistics();
        usedDeviceMemory = memory.usedMemory;
        freeDeviceMemory = memory.freeMemory;
        totalDeviceMemory = memory.totalMemory;
        held.target().geometryStatistics(triangles, displacementTriangles, hairSegments, meshes);
    });
}

void ApiRenderEngine::getTexturesStatistic(size_t& rgb32, size_t& rgb64, size_t& grey8, size_t& grey16)
{
    guardedVoid("getTexturesStatistic", [&] {
        const DeviceMemoryStatistics memory = heldTarget().target().memoryStatistics();
        rgb32 = memory.rgb32Textures;
        rgb64 = memory.rgb64Textures;
        grey8 = memory.grey8Textures;
        grey16 = memory.grey16Textures;
    });
}

// --- Devices ----------------------------------------------------------------------------------------

uint32_t ApiRenderEngine::getDeviceCount()
{
    return guarded("getDeviceCount", uint32_t(0), [] { return engine().deviceCount(); });
}

uint32_t ApiRenderEngine::getDeviceComputeModel(uint32_t index)
{
    return guarded("getDeviceComputeModel", uint32_t(0), [&] {
        const auto* device = dynamic_cast<const CudaDevice*>(checkedDevice(index));
        return device != nullptr ? uint32_t(device->computeModel()) : 0u;
    });
}

const char* ApiRenderEngine::getDeviceName(uint32_t index)
{
    return guarded("getDeviceName", static_cast<const char*>(nullptr), [&]() -> const char* {
        // Each index keeps its text until the next call for it.
        static std::mutex namesLock;
        static std::map<uint32_t, std::string> names;
        RenderDevice* device = checkedDevice(index);
        if (device == nullptr)
            return nullptr;
        std::string name = device->name();
        const std::lock_guard<std::mutex> lock(namesLock);
        std::string& kept = names[index];
        kept = std::move(name);
        return kept.c_str();
    });
}

bool ApiRenderEngine::isSupportedDevice(uint32_t index)
{
    return guarded("isSupportedDevice", false,
                   [&] { return checkedDevice(index) != nullptr && engine().isSupportedDevice(index); });
}

bool ApiRenderEngine::getRenderDeviceActivity(uint32_t index)
{
    return guarded("getRenderDeviceActivity", false,
                   [&] { return checkedDevice(index) != nullptr && engine().isDeviceActive(index); });
}

void ApiRenderEngine::setRenderDeviceActivity(uint32_t index, bool active)
{
    guardedVoid("setRenderDeviceActivity", [&] {
        logLine("%s device %d", active ? "Activating" : "Deactivating", int(index));
        if (checkedDevice(index) != nullptr)
            engine().setDeviceActive(index, active);
    });
}

bool ApiRenderEngine::deviceUsesPriority(uint32_t index)
{
    return guarded("deviceUsesPriority", false,
                   [&] { return checkedDevice(index) != nullptr && engine().deviceUsesPriority(index); });
}

void ApiRenderEngine::setDeviceUsingPriority(uint32_t index, bool use)
{
    guardedVoid("setDeviceUsingPriority", [&] {
        logLine("Setting device %d to %s priority", int(index), use ? "use" : "not use");
        if (checkedDevice(index) != nullptr)
            engine().setDeviceUsesPriority(index, use);
    });
}

uint32_t ApiRenderEngine::integrationSleepTime(uint32_t index)
{
    return guarded("integrationSleepTime", uint32_t(0), [&] {
        RenderDevice* device = checkedDevice(index);
        return device != nullptr ? device->integrationSleepTime.load() : 0u;
    });
}

void ApiRenderEngine::setIntegrationSleepTime(uint32_t index, uint32_t sleepTime)
{
    guardedVoid("setIntegrationSleepTime", [&] {
        logLine("Setting integration sleep time of device %d to %u", int(index), sleepTime);
        if (RenderDevice* device = checkedDevice(index))
            device->integrationSleepTime = sleepTime;
    });
}

ApiRenderEngine::RenderPriority ApiRenderEngine::renderPriority()
{
    return guarded("renderPriority", PRIORITY_HIGH, [] { return RenderPriority(engine().renderPriority()); });
}

void ApiRenderEngine::setRenderPriority(RenderPriority priority)
{
    guardedVoid("setRenderPriority", [&] {
        logLine("Setting render priority to %d", int(priority));
        RenderEngine& renderEngine = engine();
        renderEngine.setRenderPriority(std::uint32_t(priority));
        if (renderEngine.renderPriority() != std::uint32_t(priority))
            return;
        // The project's settings keep it: an engine created later (after a restart and the
        // project's load) starts with it again.
        if (ApiNode* settings = apiRenderEngineAccess::projectSettingsNode())
            settings->set(A_RENDER_PRIORITY, int(priority), true);
    });
}

void ApiRenderEngine::saveRenderDeviceConfig()
{
    guardedVoid("saveRenderDeviceConfig", [] {
        logLine("Saving render device configuration in the preferences");
        engine();
        const auto edits = apiEditLock::hold();
        Node* preferences = applicationSettingsGraph() != nullptr ? localPreferencesNode() : nullptr;
        if (preferences == nullptr)
            return;
        LocalAppPreferencesNode::saveRenderDeviceConfig(*preferences);
        preferences->evaluate(false);
    });
}

// --- Out-of-core memory -----------------------------------------------------------------------------

bool ApiRenderEngine::outOfCoreEnabled()
{
    return guarded("outOfCoreEnabled", false, [] {
        const auto edits = apiEditLock::hold();
        return localPreferences()->getBool(A_OUT_OF_CORE_ENABLED);
    });
}

void ApiRenderEngine::enableOutOfCore(uint64_t ramLimit, uint64_t gpuHeadroom)
{
    guardedVoid("enableOutOfCore", [&] {
        ApiNode* preferences = localPreferences();
        preferences->set(A_OUT_OF_CORE_ENABLED, true, false);
        preferences->set(A_OUT_OF_CORE_RAM_LIMIT, float(ramLimit), false);
        if (float(gpuHeadroom) > 0.0f)
            preferences->set(A_OUT_OF_CORE_GPU_HEADROOM, float(gpuHeadroom), false);
        preferences->evaluate();
    });
}

void ApiRenderEngine::disableOutOfCore()
{
    guardedVoid("disableOutOfCore", [] {
        ApiNode* preferences = localPreferences();
        preferences->set(A_OUT_OF_CORE_ENABLED, false, false);
        preferences->evaluate();
    });
}

void ApiRenderEngine::getOutOfCoreMemoryUsage(uint64_t& used, uint64_t& ramLimit, uint64_t& processMemory,
                                              uint64_t& usedSystemMemory, uint64_t& totalSystemMemory)
{
    guardedVoid("getOutOfCoreMemoryUsage", [&] {
        used = outOfCoreMemoryUsed();
        {
            const auto edits = apiEditLock::hold();
            ramLimit = bytesOf(localPreferences()->getFloat(A_OUT_OF_CORE_RAM_LIMIT));
        }
        const MemoryInfo memory = getMemoryInfo();
        processMemory = memory.residentBytes;
        usedSystemMemory = memory.inUseBytes;
        totalSystemMemory = memory.physicalBytes;
    });
}

uint64_t ApiRenderEngine::getOutOfCoreGpuHeadroom()
{
    return guarded("getOutOfCoreGpuHeadroom", uint64_t(0), [] {
        const auto edits = apiEditLock::hold();
        return bytesOf(localPreferences()->getFloat(A_OUT_OF_CORE_GPU_HEADROOM));
    });
}

// --- Render control ---------------------------------------------------------------------------------

void ApiRenderEngine::pauseRendering()
{
    guardedVoid("pauseRendering", [] {
        logLine("Pause rendering.");
        heldTarget().target().pause();
    });
}

void ApiRenderEngine::continueRendering()
{
    guardedVoid("continueRendering", [] {
        logLine("Continue rendering.");
        heldTarget().target().continueRendering();
    });
}

bool ApiRenderEngine::isRenderingPaused()
{
    return guarded("isRenderingPaused", false, [] { return heldTarget().target().isPaused(); });
}

void ApiRenderEngine::restartRendering()
{
    guardedVoid("restartRendering", [] {
        logLine("Restart rendering.");
        heldTarget().target().restart();
    });
}

void ApiRenderEngine::stopRendering()
{
    guardedVoid("stopRendering", [] {
        logLine("Stopping render engine.");
        RenderEngine::stopRendering();
    });
}

// --- Picking ----------------------------------------------------------------------------------------

uint32_t ApiRenderEngine::pick(uint32_t x, uint32_t y, bool filterDuplicates, PickIntersection* intersections,
                               uint32_t size)
{
    return guarded("pick", uint32_t(0), [&]() -> uint32_t {
        logLine("Picking materials at (%u, %u) (duplicate filte %s).", x, y, filterDuplicates ? "enabled" : "disabled");
        if (intersections == nullptr || size == 0)
        {
            Log::error("Invalid pick result buffer passed (%p, size %u).", static_cast<void*>(intersections), size);
            return 0;
        }
        // The hits name nodes an edit may be destroying: found, and read into the records, under
        // the edit lock, which the pick holds while it waits for the render threads.
        const auto edits = apiEditLock::hold();
        const RenderTargetHold held = heldTarget();
        RenderTarget& renderTarget = held.target();
        std::vector<RenderTarget::PickIntersection> hits;
        if (!apiRenderEngineAccess::insideImage(renderTarget, {x, y}, "pick position") ||
            !renderTarget.pick(x, y, false, filterDuplicates, false, hits) || hits.empty())
        {
            logLine("Either an error occured or no pick intersections found.");
            return 0;
        }
        const uint32_t filled = uint32_t(std::min<std::size_t>(hits.size(), size));
        for (uint32_t index = 0; index < filled; ++index)
            intersections[index] = recordOf(hits[index]);
        logLine("Picked %u intersections.", filled);
        return filled;
    });
}

bool ApiRenderEngine::pickWhitePoint(uint32_t x, uint32_t y, Vec3<float>& whitePoint)
{
    return guarded("pickWhitePoint", false, [&] {
        logLine("Picking white point at (%u, %u).", x, y);
        const RenderTargetHold held = heldTarget();
        RenderTarget& renderTarget = held.target();
        return apiRenderEngineAccess::insideImage(renderTarget, {x, y}, "white point position") &&
               renderTarget.pickWhitePoint(x, y, whitePoint);
    });
}

// --- Names ------------------------------------------------------------------------------------------

const char* ApiRenderEngine::toString(ImageTypeSaving type)
{
    static const char* const names[] = {"IMAGETYPE_PNG8", "IMAGETYPE_PNG16", "IMAGETYPE_EXR",
                                        "IMAGETYPE_EXRTONEMAPPED"};
    return guarded("toString", unknownName, [&] { return enumeratorName(names, int(type), "Invalid image type: %d"); });
}

const char* ApiRenderEngine::toString(RenderPriority priority)
{
    static const char* const names[] = {"PRIORITY_LOW", "PRIORITY_MEDIUM", "PRIORITY_HIGH", "PRIORITY_COUNT"};
    return guarded("toString", unknownName,
                   [&] { return enumeratorName(names, int(priority), "Invalid render priority: %d"); });
}
} // namespace Zizuza
