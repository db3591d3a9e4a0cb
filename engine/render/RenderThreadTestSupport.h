/*
 * Lets render thread behaviour be tested without rendering hardware. A test builds a snapshot with
 * completeSnapshot, derives later ones with nextSnapshot, and replaces parts through part and
 * array, which stamp the level that the thread compares. ScriptedRenderThread applies the
 * snapshot, its uploads arrive at RecordingRenderDevice, and each goes through record, which both
 * logs it and decides whether it succeeds. The log is guarded by a mutex and the scripted answers
 * are atomics, so a test may read and change them while a started thread is running.
 */
#pragma once
// Test support for render threads: a render device that records every operation as one line of
// text (data textures by the name the kernels give them) and fails the operations a test names,
// and a render thread over it whose device operations are scripted. The thread is started only
// by tests of the loop; tests of its steps call them directly on the test thread.

#include <atomic>
#include <new>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "base/ThreadStop.h"
#include "render/RenderDevice.h"
#include "contract/BvhNode.h"
#include "render/CameraSettingsData.h"
#include "render/EnvironmentSettingsData.h"
#include "render/ImagerSettingsData.h"
#include "render/ResolutionSettings.h"
#include "contract/DataTextures.h"
#include "render/RenderPassesInfoTask.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"
#include "render/RenderThread.h"

namespace renderThreadTest
{
// The text of each record is what the tests compare, so changing a format here means changing the
// expected lines as well. Queries about the device answer with fixed values and are not logged.
class RecordingRenderDevice : public RenderDevice
{
public:
    // Operations whose record starts with this text fail (empty: none).
    void failOn(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(mutex);
        failingPrefix = prefix;
    }
    // Returns a copy taken under the lock. A reference would let the caller read the vector while
    // a running thread appends to it.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    void clearCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.clear();
    }

    int deviceType() const override { return 0; }
    bool isSupported() const override { return true; }
    unsigned index() const override { return 0; }
    std::string name() const override { return "recording"; }
    DeviceMemoryStatistics memoryStatistics() override { return {}; }
    std::uint64_t runtimeDataMemory() const override { return 0; }
    std::uint64_t filmBufferMemory() const override { return 0; }
    std::uint64_t geometryMemory() const override { return 0; }
    std::uint64_t nodeMemory() const override { return 0; }
    std::uint64_t imageTextureMemory() const override { return 0; }
    std::uint64_t outOfCoreImageMemory() const override { return 0; }
    // Makes no thread, because the tests construct theirs directly over this device.
    RenderThread* createRenderThread(RenderTarget&) override { return nullptr; }
    void deleteRenderThread() override {}

    bool bind() override { return record("bind"); }
    bool unbind() override { return record("unbind"); }
    bool uploadTransferTables(const Zizuza::Vec4<float>*) override { return record("transferTables"); }
    bool uploadColorTables(const Zizuza::Vec4<float>*, const Zizuza::Vec4<float>*) override
    {
        return record("colorTables");
    }
    // The flags add text only when set, so an ordinary upload reads "camera 64x48" and a flag that
    // is set by mistake makes the comparison fail.
    bool uploadCamera(const KernelCamera&, std::uint32_t width, std::uint32_t height, bool autoFocus,
                      bool noInstances) override
    {
        return record("camera " + size(width, height) + (autoFocus ? " autofocus" : "") +
                      (noInstances ? " noInstances" : ""));
    }
    // "texture <context> <name> <bytes>", "free <context> <name>" for a null upload.
    bool setDataTexture(int context, int texture, const void* data, std::uint64_t bytes) override
    {
        // The range check comes before the table is read; a number outside it is logged as the
        // plain number.
        const std::string name =
            texture >= 0 && texture < dataTexture::count ? dataTexture::table[texture].name : std::to_string(texture);
        // The null pointer decides, not the size: an upload of 0 bytes from a valid address is
        // still logged as a texture.
        if (data == nullptr)
            return record("free " + std::to_string(context) + " " + name);
        return record("texture " + std::to_string(context) + " " + name + " " + std::to_string(bytes));
    }
    bool uploadSceneBounds(const float[6]) override { return record("bounds"); }
    bool setImages(int, const ShaderImage*, std::size_t count, std::uint64_t) override
    {
        return record("images " + std::to_string(count));
    }
    void mapImageIndices(int, const ShaderImage*, std::size_t, const ImageLink*, std::size_t, ShaderNode*,
                         std::size_t nodes) override
    {
        // Logs the number of nodes, not of images. There is no result to return, so failOn cannot
        // make this operation fail; the same holds for clearFilm.
        record("mapImages " + std::to_string(nodes));
    }
    bool uploadEnvironment(const EnvironmentState&, const SunSkyModel&, bool build) override
    {
        return record(build ? "environment build" : "environment");
    }
    bool setKernel(const KernelSettingsData& settings, bool& filmChanged) override
    {
        // Set before the record is made, so the flag is answered even when the kernel itself is
        // made to fail.
        filmChanged = kernelAsksForFilm;
        return record("kernel " + std::to_string(settings.nodeType));
    }
    bool setFilm(std::uint32_t width, std::uint32_t height, bool alpha, const RenderPassIdSet& passes,
                 bool info) override
    {
        return record("film " + size(width, height) + " passes " + std::to_string(passes.size()) +
                      (alpha ? " alpha" : "") + (info ? " info" : ""));
    }
    void clearFilm(const FilmRegion* region) override
    {
        // A null region stands for the whole film. With a region, the corners are printed as
        // given, for example "clear 4,5-10,11".
        if (region == nullptr)
            record("clear whole");
        else
            record("clear " + std::to_string(region->minX) + "," + std::to_string(region->minY) + "-" +
                   std::to_string(region->maxX) + "," + std::to_string(region->maxY));
    }
    bool setPostProcessing(std::uint32_t width, std::uint32_t height) override
    {
        return record("postProcessing " + size(width, height));
    }

    // What setKernel answers through its film flag.
    std::atomic<bool> kernelAsksForFilm{false};

private:
    static std::string size(std::uint32_t width, std::uint32_t height)
    {
        return std::to_string(width) + "x" + std::to_string(height);
    }
    // Logs first and answers afterwards, so a failed operation is still in the log. The comparison
    // covers just the first characters: with the prefix "kernel" the call "kernel 25" fails, while
    // "bind" leaves "unbind" alone. A prefix stays in force for later matching calls until failOn
    // replaces it.
    bool record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(call);
        return failingPrefix.empty() || call.compare(0, failingPrefix.size(), failingPrefix) != 0;
    }

    // Mutable because calls() is const and still has to lock.
    mutable std::mutex mutex;
    std::vector<std::string> log;
    std::string failingPrefix;
};

// The render target the threads under test belong to.
struct TestTarget
{
    // Declared before the target, which is constructed from it and therefore has to be destroyed
    // first.
    RenderEngine engine;
    RenderTarget target{engine};
};

// A render thread whose device operations answer what the test sets; its steps are reachable
// from tests. Stops itself when the test started it.
class ScriptedRenderThread : public RenderThread
{
public:
    // Does not start the thread, so a test can call the steps itself without a second thread
    // taking the pending snapshot.
    ScriptedRenderThread(RenderDevice& device, RenderTarget& target) : RenderThread("test render thread", device, target)
    {
    }
    // The stop has to happen in this class's destructor. Once its body has finished, the atomics
    // below are destroyed and the overrides no longer apply, and a loop still running would use
    // both.
    ~ScriptedRenderThread() override
    {
        stopThreadWithoutKill(*this);
    }

    using RenderThread::answerResultRequest;
    using RenderThread::answeredRequestNumber;
    using RenderThread::appliedData;
    using RenderThread::applyRenderData;
    using RenderThread::filmHeight;
    using RenderThread::filmWidth;
    using RenderThread::hasCompleteData;
    using RenderThread::initializeDevice;
    using RenderThread::pendingState;
    using RenderThread::postProcData;
    using RenderThread::postProcessPending;
    using RenderThread::setPostProcessPending;
    using RenderThread::totalSamples;
    using RenderThread::view;

    // The tonemap of the n-th call (from 0) fails when n equals this; -1: none fails.
    std::atomic<int> failingToneMap{-1};
    // Counts failed calls too, as its old value is the n that is compared with failingToneMap.
    std::atomic<int> toneMapCalls{0};
    // Shared by object picks and white point picks.
    std::atomic<int> pickCalls{0};
    // Samples each renderSamples call adds.
    std::atomic<float> samplesPerPass{1.0f};
    // The next renders that throw std::bad_alloc, as a device whose memory ran out.
    std::atomic<int> throwingRenders{0};

protected:
    // Appends one default hit and leaves whatever is already in the list.
    int pickObjects(std::uint32_t, std::uint32_t, std::vector<PickHit>& hits) override
    {
        ++pickCalls;
        hits.push_back(PickHit{});
        return STATUS_OK;
    }
    int pickWhitePoint(std::uint32_t, std::uint32_t, Zizuza::Vec3<float>& colour) override
    {
        ++pickCalls;
        colour = {0.5f, 0.5f, 0.5f};
        return STATUS_OK;
    }
    int renderSamples(const RenderWorkItem&, const std::uint32_t*, float& samplesAdded, float) override
    {
        // The value is tested before it is decremented, so it stops at 0 and does not run below
        // it. With 2 set, two renders throw and the third succeeds. A throwing render leaves
        // samplesAdded unwritten.
        if (throwingRenders.load() > 0 && throwingRenders-- > 0)
            throw std::bad_alloc();
        samplesAdded = samplesPerPass.load();
        return STATUS_OK;
    }
    int toneMap(RenderPassId, std::uint32_t, std::uint32_t, RenderResult& output) override
    {
        // With failingToneMap at 1, call 0 succeeds, call 1 fails and call 2 succeeds again. The
        // failing call returns before it touches the output.
        const int call = toneMapCalls++;
        if (call == failingToneMap.load())
            return STATUS_LAUNCH_FAILED;
        // The image is 4 by 4 whatever size was asked for, so tests cannot draw conclusions about
        // the film size from it.
        output.reset(LDR_RGBA, false, {4, 4});
        return STATUS_OK;
    }
    int renderInfoPassImage(RenderPassesInfoTask& task) override
    {
        // Finishes the task on its first call, so one pass over it is enough.
        task.status = RenderPassesInfoTask::FINISHED;
        return STATUS_OK;
    }
};
// Stores a newly made record as the common base type that the setting slots hold. The reference
// takes the raw pointer over, so callers pass a fresh record and do not delete it.
template <typename Record>
VersionedRef<RefCounter> part(Record* record, std::uint64_t level)
{
    VersionedRef<RefCounter> stamped;
    stamped.ref = record;
    stamped.level = level;
    return stamped;
}

// The elements are value-initialised, since tests look at length and address. The upload is count
// times the element size: array<Float2>(5, level) gives 40 bytes. A count of 0 still gives a
// reference to an empty array, unlike a default VersionedRef, which refers to none.
template <typename T>
VersionedRef<RefVector<T>> array(std::size_t count, std::uint64_t level)
{
    VersionedRef<RefVector<T>> stamped;
    stamped.ref = new RefVector<T>(std::vector<T>(count));
    stamped.level = level;
    return stamped;
}

inline RenderPassIdSet orderedPasses(std::initializer_list<RenderPassId> ids)
{
    RenderPassIdSet set;
    for (RenderPassId id : ids)
        set.insert(id);
    return set;
}

// Returns a new record on each call, meant to be handed straight to part(). The same goes for the
// other functions below that return a raw pointer.
inline CameraSettingsData* thinLensCamera()
{
    auto* record = new CameraSettingsData();
    record->nodeType = 13;
    return record;
}

inline ResolutionSettingsData* resolution(std::int32_t width, std::int32_t height)
{
    auto* record = new ResolutionSettingsData();
    record->width = width;
    record->height = height;
    return record;
}

inline RenderPassWipeData* wipePasses(std::initializer_list<RenderPassId> ids)
{
    auto* record = new RenderPassWipeData();
    record->passes = orderedPasses(ids);
    return record;
}

// Sets two fields and leaves the rest at their defaults. A bloom value other than the default is
// what lets a test see whether the record was applied.
inline PostProcSettingsData* postProcessing(bool enabled, float bloom)
{
    auto* record = new PostProcSettingsData();
    record->enabled = enabled ? 1 : 0;
    record->bloomPower = bloom;
    return record;
}

// Every part at the level, a 64 x 48 film, every array of its own length so that its upload
// shows where it went.
inline RenderTargetData completeSnapshot(std::uint64_t level)
{
    RenderTargetData snapshot;
    snapshot.changeLevel = level;
    snapshot.restart = true;
    // The region's end is inclusive: 63 and 47 are the last column and row of the 64 x 48 film, so
    // this region covers it whole.
    snapshot.options.regionEnd[0] = 63;
    snapshot.options.regionEnd[1] = 47;
    snapshot.asyncTonemapPasses = orderedPasses({RENDER_PASS_BEAUTY});

    auto* kernel = new KernelSettingsData();
    kernel->nodeType = 25;
    // A setting missing here would leave the snapshot incomplete for tests that expect
    // hasCompleteData() after applying it. The levels are equal, so a thread that has applied
    // nothing finds each of them newer.
    snapshot.setting(SettingsPart::Imager) = part(new ImagerSettingsData(), level);
    snapshot.setting(SettingsPart::PostProc) = part(postProcessing(true, 2.0f), level);
    snapshot.setting(SettingsPart::RenderPassWipe) = part(wipePasses({RENDER_PASS_BEAUTY}), level);
    snapshot.setting(SettingsPart::RenderPassNoWipe) = part(new RenderPassNoWipeData(), level);
    snapshot.setting(SettingsPart::Camera) = part(thinLensCamera(), level);
    snapshot.setting(SettingsPart::Environment) = part(new EnvironmentSettingsData(), level);
    snapshot.setting(SettingsPart::Kernel) = part(kernel, level);
    snapshot.setting(SettingsPart::Resolution) = part(resolution(64, 48), level);
    snapshot.setting(SettingsPart::RenderLayer) = part(new RenderLayerSettingsData(), level);

    GeometryData& geometry = snapshot.geometry;
    // The group has a level of its own beside those of its arrays. A test that replaces a
    // displacement array, for example, raises both the group's level and the array's.
    geometry.changeLevel = level;
    geometry.primitiveData = array<Float4>(3, level);      // 48 bytes
    geometry.uvData = array<Float2>(5, level);             // 40 bytes
    geometry.bvhNodes = array<Bvh::VNode>(1, level);       // 64 bytes
    geometry.primitiveRefs = array<std::uint32_t>(7, level); // 28 bytes
    geometry.instanceTransforms = array<Float4>(2, level); // 32 bytes

    snapshot.emitters.changeLevel = level;
    snapshot.emitters.emitterCount = 2;
    snapshot.emitters.emitterMeshCount = 1;
    snapshot.emitters.cdf = array<float>(3, level);               // 12 bytes
    snapshot.emitters.emitters = array<Float2>(2, level);         // 16 bytes
    snapshot.emitters.materialWeights = array<Float2>(3, level);  // 24 bytes

    snapshot.displacement.changeLevel = level;
    snapshot.displacement.heights = array<std::uint16_t>(9, level); // 18 bytes
    snapshot.displacement.index = array<std::uint32_t>(5, level);   // 20 bytes

    // Two 2-byte layer indices give the 4 bytes of objindex_tex, and six 4-byte layer ids give the
    // 24 of objorder_tex. The number of shader nodes, 2, also appears in the mapImages record.
    ShaderData& shaders = snapshot.shaderData;
    shaders.changeLevel = level;
    shaders.shaderNodes = array<ShaderNode>(2, level);
    shaders.materialIndices = array<std::uint16_t>(1, level);
    shaders.objectLayerIndices = array<std::uint16_t>(2, level);
    shaders.vec4Data = array<Zizuza::Vec4<float>>(1, level);
    shaders.floatData = array<float>(1, level);
    shaders.matrixData = array<Zizuza::Matrix<float>>(1, level);
    shaders.tableData = array<float>(3, level);
    shaders.materialIds = array<std::uint32_t>(5, level);
    shaders.objectLayerIds = array<std::uint32_t>(6, level);
    return snapshot;
}

// A newer snapshot that carries the parts of the complete one at their old levels, the way a
// commit hands them over, with the given parts raised to the new level.
inline RenderTargetData nextSnapshot(const RenderTargetData& base, std::uint64_t level, bool restart)
{
    // Changes nothing but the snapshot's own level and its restart flag; a test raises parts
    // afterwards by replacing them. Used as it is, nextSnapshot(first, 2, false) therefore holds
    // nothing newer, and a thread that has applied first makes no device call for it.
    RenderTargetData snapshot = base;
    snapshot.changeLevel = level;
    snapshot.restart = restart;
    return snapshot;
}

} // namespace renderThreadTest
