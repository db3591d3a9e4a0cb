// How a render thread fills its device: once at start the data every render needs, then each
// handed-over snapshot, part by part and only where the snapshot is newer than what the device
// holds.

#include "render/RenderThread.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "contract/DataTextures.h"
#include "render/CameraSettingsData.h"
#include "render/DataTextureUpload.h"
#include "render/EnvironmentSettingsData.h"
#include "render/ImagerSettingsData.h"
#include "render/OutOfCorePreferences.h"
#include "render/RenderDevice.h"
#include "render/ResolutionSettings.h"
#include "render/SpectralTables.h"

namespace renderThreadData
{
// The device calls take this number to tell two sets of data textures apart: scene uploads pass 0
// and preview uploads pass 1, although both use the same slots, such as shaderNodes and rgbData.
// Mixing them up would put preview materials where the scene's belong.
constexpr int sceneContext = 0;
constexpr int previewContext = 1;
constexpr std::int32_t thinLensCamera = 13;

using dataTextureUpload::shareArray;
using dataTextureUpload::uploadArray;
using dataTextureUpload::uploadElements;

// Uploads the array when its level moved past the applied one; the applied level follows on
// success.
//
// The scene's arrays are shared with the device: one that reads host memory in place keeps the
// array (which its producer copies before it writes again) instead of a copy of its own.
template <dataTexture::Slot slot, typename T>
bool uploadIfNewer(RenderDevice& device, const VersionedRef<RefVector<T>>& array, std::uint64_t& appliedLevel)
{
    // Equal levels count as already held: with an applied level of 5, an array at 5 returns true
    // without touching the device and one at 6 is uploaded. The answer is true for a skipped array
    // so that the && chains of the callers go on to the next one.
    if (array.level <= appliedLevel)
        return true;
    if (!shareArray<slot>(device, sceneContext, array))
        return false;
    // Moved only after success, so an array that failed still counts as newer when a later
    // snapshot brings the same level, while the arrays that went through before it in the chain
    // are skipped then.
    appliedLevel = array.level;
    return true;
}

// One channel's response curve; none frees its texture.
template <dataTexture::Slot slot>
bool uploadResponseChannel(RenderDevice& device, const float* values, std::size_t length)
{
    // A null pointer is always paired with length 0, whatever length the caller passes, so nothing
    // is read through it.
    return uploadElements<slot>(device, sceneContext, values, values == nullptr ? 0 : length);
}

// The headroom preference is a float count of bytes: NaN and negative give 0, huge values clamp.
std::uint64_t headroomBytes(float headroom)
{
    // Written as a negated comparison because every comparison with NaN is false: a test for
    // headroom <= 0 would let NaN through to the cast below, where its conversion to an integer is
    // undefined.
    if (!(headroom > 0.0f))
        return 0;
    // As a double the 64-bit maximum rounds up to 2^64, so this catches 2^64 and everything above,
    // infinity included. The largest float below it, 2^64 - 2^40, still fits the cast.
    if (double(headroom) >= double(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(headroom);
}

// Keeps the counts, bounds and levels.
void releaseArrays(GeometryData& geometry)
{
    // The snapshot gives up its references here and not at the end of applyRenderData, so they
    // don't keep the large host arrays alive while the later parts are uploaded.
    geometry.primitiveData.ref.reset();
    geometry.uvData.ref.reset();
    geometry.bvhNodes.ref.reset();
    geometry.primitiveRefs.ref.reset();
    geometry.instanceTransforms.ref.reset();
    geometry.materialAreas.ref.reset();
    geometry.meshOffsets.ref.reset();
    geometry.packedHierarchy.reset();
}

// For settings stored as signed numbers but used as sizes and modes: a plain cast would turn a
// film width of -1 into 4294967295.
std::uint32_t nonNegative(std::int32_t value)
{
    return value < 0 ? 0u : std::uint32_t(value);
}
} // namespace renderThreadData

using namespace renderThreadData;

// Notes that the early steps of one applyRenderData call leave for the later ones, because a part
// can need new device data even when its own level has not moved. They start all false for each
// snapshot. The first two and filmSizeChanged lead to setFilm, geometryChanged and filmSizeChanged
// to a new camera upload, and cameraKindChanged to a new imager update.
struct RenderThread::ApplyFlags
{
    // Also set by applyKernel when the device wants another film layout; in a restart it widens
    // the clear from the region to the whole film.
    bool passesChanged = false;   // A: the film's pass set must be rebuilt
    bool infoFilmChanged = false; // B
    // Set once the arrays and the bounds are on the device. It makes applyCamera upload an
    // unchanged camera again, since that upload also carries noInstancesFlag, which the new
    // geometry may have altered.
    bool geometryChanged = false; // C
    // The camera switched between panoramic and not, or its stereo output mode changed; the imager
    // update takes both as input.
    bool cameraKindChanged = false; // D
    // Set by every newer resolution record, even one that repeats the old width and height.
    bool filmSizeChanged = false; // E
};

// Binding comes first because the uploads go to the bound device. They form one && chain, so the
// first failure skips the rest and leads to the unbind at the end; on success the device stays
// bound for the thread's later uploads and launches.
std::int32_t RenderThread::initializeDevice()
{
    if (!deviceRef.bind())
        return STATUS_DATA_FAILED;

    // A camera to upload before the first snapshot brings the scene's: it looks down -z with +y
    // up, so that the device holds a sound block and no degenerate camera is reported.
    CameraSettingsData defaultCamera;
    defaultCamera.nodeType = thinLensCamera;
    defaultCamera.target = {0.0f, 0.0f, -1.0f};
    defaultCamera.up = {0.0f, 1.0f, 0.0f};
    camera.setFromSettings(defaultCamera);
    // No resolution has arrived yet, so the size is the 0 by 0 that filmSize also starts with;
    // applyCamera sets the real one.
    camera.setResolution(0, 0);

    const SpectralTables& tables = spectralTables();
    // The last upload of the chain gives the preview context a hierarchy of one empty node.
    // uploadPreviewShaderData later adds shader data and images there, but no geometry.
    const bool ready =
        deviceRef.uploadCamera(camera, 0, 0, false, noInstancesFlag) &&
        deviceRef.uploadTransferTables(tables.cmfTable.data()) &&
        deviceRef.uploadColorTables(tables.rgbSpectrumTables[0].data(), tables.rgbSpectrumTables[1].data()) &&
        uploadElements<dataTexture::noisePermutation>(deviceRef, sceneContext, tables.noisePermutation.data(),
                                                      tables.noisePermutation.size()) &&
        uploadElements<dataTexture::bvhNodes>(deviceRef, previewContext, &tables.emptyBvhNode, 1);
    if (ready)
        return STATUS_OK;
    deviceRef.unbind();
    return STATUS_DATA_FAILED;
}

// Takes the snapshot under the lock, then uploads it without the lock. True only means that a
// snapshot was taken: whether the device accepted it is told by status, which the caller has to
// look at separately.
bool RenderThread::applyRenderData()
{
    std::unique_ptr<RenderTargetData> snapshot;
    {
        // Held just for the take. The uploads can be long, and the thread that hands over a
        // snapshot must not wait for them.
        std::lock_guard<std::recursive_mutex> lock(dataMutex);
        if (pending.load() == 0 || !pendingData)
            return false;
        snapshot = std::move(pendingData);
        // Reset under the same lock as the move, so that the state and the pointer always change
        // together and a snapshot handed over right afterwards is not marked as taken.
        pending = 0;
        // Once true it stays true: a partial snapshot that follows a complete one does not take it
        // back. Until then no restart clears the film and the camera is uploaded without
        // autofocus.
        if (!snapshot->partial)
            completeData = true;
    }
    // After a failure the film and the device's data may no longer belong together, so the next
    // snapshot restarts the render even if it did not ask to.
    if (status.load() != STATUS_OK)
        snapshot->restart = true;

    ApplyFlags flags;
    // A snapshot older than the last applied one must not turn the view back; an equal level still
    // counts. The parts further down are not covered by this test, as each compares its own level.
    if (snapshot->changeLevel >= appliedLevel.load())
    {
        // A partial snapshot leaves the subsampling, clay mode and region of the last complete one
        // in force.
        if (!snapshot->partial)
        {
            viewBlock.subsamplingMode = nonNegative(snapshot->options.subsampling);
            viewBlock.clayMode = nonNegative(snapshot->options.clayMode);
            std::copy_n(snapshot->options.regionStart, 2, viewBlock.regionMin);
            std::copy_n(snapshot->options.regionEnd, 2, viewBlock.regionMax);
        }
        asyncTonemap = nonNegative(snapshot->asyncTonemapType);
    }

    // Later steps read what earlier ones left, so the order matters: the pass and kernel steps
    // decide whether the film step rebuilds the film, the camera needs the film size and the
    // geometry's noInstancesFlag, and the imager needs the camera kind just set.
    RenderTargetData& data = *snapshot;
    // The rows in their order; the first failure leaves the later parts for the next snapshot.
    const bool applied = applyRenderPasses(data, flags) && applyGeometry(data, flags) && applyEmitters(data) &&
                         applyDisplacement(data) && applyKernel(data, flags) && applyResolutionAndFilm(data, flags) &&
                         applyShaders(data) && applyEnvironment(data) && applyCamera(data, flags) &&
                         applyImager(data, flags) && applyPostProcessing(data, flags);
    // Has to follow the steps above: they may have replaced the film, and their flags decide
    // whether the region or the whole film is cleared.
    if (applied && data.restart && completeData)
        clearFilmForRestart(flags);

    // A snapshot that goes through also ends an earlier failure, since the old status is
    // overwritten and not merged.
    status = applied ? STATUS_OK : STATUS_DATA_FAILED;
    // Follows the snapshot even after a failure. What the device really holds is told by the
    // levels of the single parts in the member applied, which move only as their steps allow.
    appliedLevel = data.changeLevel;
    // The sample counts start over with the image. The value at the clock's start goes back with
    // them, because a start above the running total would make the difference of the two negative.
    if (data.restart)
    {
        samplesTotal = 0.0f;
        samplesInRegion = 0.0f;
        samplesAtClockStart = 0.0f;
    }
    return true;
}

// Rows a to d: values the thread keeps for the launches; no device operation.
bool RenderThread::applyRenderPasses(RenderTargetData& snapshot, ApplyFlags& flags)
{
    VersionedRef<RefCounter>& wipe = snapshot.setting(SettingsPart::RenderPassWipe);
    std::uint64_t& appliedWipe = applied.setting(SettingsPart::RenderPassWipe).level;
    if (wipe.level > appliedWipe)
    {
        // Without a record the kept values stay as they are, but the level still advances and the
        // film is still rebuilt.
        if (const RenderPassWipeData* record = wipe.as<RenderPassWipeData>())
            wipeData.assignFrom(*record);
        flags.passesChanged = true;
        appliedWipe = wipe.level;
    }
    wipe.ref.reset();

    VersionedRef<RefCounter>& noWipe = snapshot.setting(SettingsPart::RenderPassNoWipe);
    std::uint64_t& appliedNoWipe = applied.setting(SettingsPart::RenderPassNoWipe).level;
    if (noWipe.level > appliedNoWipe)
    {
        if (const RenderPassNoWipeData* record = noWipe.as<RenderPassNoWipeData>())
        {
            // Compared before assignFrom overwrites the old set. Only a change between none and
            // some counts, because setFilm is told just whether there are info passes: going from
            // one non-empty set to another leaves the film alone.
            flags.infoFilmChanged = noWipeData.infoPasses.empty() != record->infoPasses.empty();
            // Added to, never cleared: a post-processing run still owed for an earlier change
            // must not be dropped.
            if (noWipeData.postProcEnvironment != record->postProcEnvironment)
                postProcessNeeded = true;
            noWipeData.assignFrom(*record);
        }
        appliedNoWipe = noWipe.level;
    }
    noWipe.ref.reset();

    {
        std::lock_guard<std::recursive_mutex> lock(requestMutex);
        // Done for every snapshot, outside the level checks, since the asynchronous passes carry
        // no level of their own. It must follow the update of wipeData: if A and B are asked for
        // and the film now holds B and C, only B is tone mapped.
        tonemapPassSet = RenderPassIdSet::intersection(snapshot.asyncTonemapPasses, wipeData.passes);
    }

    VersionedRef<RefCounter>& layer = snapshot.setting(SettingsPart::RenderLayer);
    std::uint64_t& appliedLayer = applied.setting(SettingsPart::RenderLayer).level;
    if (layer.level > appliedLayer)
    {
        if (const RenderLayerSettingsData* record = layer.as<RenderLayerSettingsData>())
            renderLayer.assignFrom(*record);
        appliedLayer = layer.level;
    }
    layer.ref.reset();
    // Nothing here can fail on the device; the bool only lets the step stand in the && chain of
    // applyRenderData.
    return true;
}

// Two gates decide what is uploaded: the part's changeLevel opens the block, then each array is
// checked by its own level. Moving instances alone thus uploads the transforms and the bounds, but
// neither the primitives nor the nodes.
bool RenderThread::applyGeometry(RenderTargetData& snapshot, ApplyFlags& flags)
{
    GeometryData& geometry = snapshot.geometry;
    GeometryData& done = applied.geometry;
    // A hierarchy built by the other method has new nodes and indices even at the same levels.
    if (geometry.fullBuild > done.fullBuild)
    {
        // With nodes at level 8 both here and in the snapshot, 8 > 8 would skip the new hierarchy,
        // whereas 8 > 0 uploads it. changeLevel goes to 0 too, or equal part levels would keep the
        // block below closed.
        done.bvhNodes.level = 0;
        done.primitiveRefs.level = 0;
        done.changeLevel = 0;
    }
    bool uploaded = true;
    if (done.changeLevel < geometry.changeLevel)
    {
        // The host may have let the arrays go once the other threads had them: this device lays
        // them out again from the packed form, for this upload only.
        if (geometry.bvhNodes.level > done.bvhNodes.level || geometry.primitiveRefs.level > done.primitiveRefs.level)
            geometry.restoreHierarchy();
        // Recorded before the uploads without losing a retry: if they fail, the levels set to 0
        // above still make the next snapshot upload the hierarchy.
        done.fullBuild = geometry.fullBuild;
        // A missing list and an empty one both count as no instances. It has to be read before
        // releaseArrays drops the reference.
        noInstancesFlag = !geometry.instanceTransforms.ref || geometry.instanceTransforms.ref->empty();
        uploaded =
            uploadIfNewer<dataTexture::primitives>(deviceRef, geometry.primitiveData, done.primitiveData.level) &&
            uploadIfNewer<dataTexture::uvData>(deviceRef, geometry.uvData, done.uvData.level) &&
            uploadIfNewer<dataTexture::bvhNodes>(deviceRef, geometry.bvhNodes, done.bvhNodes.level) &&
            uploadIfNewer<dataTexture::bvhIndices>(deviceRef, geometry.primitiveRefs, done.primitiveRefs.level) &&
            uploadIfNewer<dataTexture::instanceMatrices>(deviceRef, geometry.instanceTransforms,
                                                         done.instanceTransforms.level);
        if (uploaded)
        {
            // The bounds have no level of their own, so they go up with every geometry change: the
            // minimum corner first, then the maximum.
            const Aabb& box = geometry.bounds;
            const float bounds[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
            uploaded = deviceRef.uploadSceneBounds(bounds);
        }
        if (uploaded)
        {
            // Moves only when the arrays and the bounds are all there. After a failure the next
            // snapshot enters the block again and skips the arrays that made it.
            done.changeLevel = geometry.changeLevel;
            flags.geometryChanged = true;
        }
    }
    // Reached on every path, so a snapshot with nothing new, or one whose upload failed, gives up
    // its arrays as well.
    releaseArrays(geometry);
    // Nodes at 7 and references at 5 give 5, as the host may drop its arrays only when both are on
    // the device. The value can also fall: after a reset for a new build whose upload fails, it no
    // longer claims the old level.
    uploadedHierarchy = std::min(done.bvhNodes.level, done.primitiveRefs.level);
    return uploaded;
}

bool RenderThread::applyEmitters(RenderTargetData& snapshot)
{
    EmitterData& emitters = snapshot.emitters;
    EmitterData& done = applied.emitters;
    bool uploaded = true;
    if (done.changeLevel < emitters.changeLevel)
    {
        uploaded = uploadIfNewer<dataTexture::emissionCdf>(deviceRef, emitters.cdf, done.cdf.level) &&
                   uploadIfNewer<dataTexture::emitterVertices>(deviceRef, emitters.emitters, done.emitters.level) &&
                   uploadIfNewer<dataTexture::emitterMaterials>(deviceRef, emitters.materialWeights,
                                 done.materialWeights.level);
        // The counts have no level and follow the part's changeLevel; the derived class reads them
        // through emitterInfo.
        emitterValues = {emitters.emitterCount, emitters.emitterMeshCount};
        if (uploaded)
            done.changeLevel = emitters.changeLevel;
    }
    emitters.cdf.reset();
    emitters.emitters.reset();
    emitters.materialWeights.reset();
    return uploaded;
}

// Works in two stages: a newer index is first put in heldDisplacementIndex, then uploaded from
// there once the device has height blocks. Both stages may run in one call, or the second may come
// many snapshots later.
bool RenderThread::applyDisplacement(RenderTargetData& snapshot)
{
    DisplacementData& displacement = snapshot.displacement;
    DisplacementData& done = applied.displacement;
    bool uploaded = true;
    if (done.changeLevel < displacement.changeLevel)
    {
        // Noted first because uploadIfNewer moves the applied level, after which the same
        // comparison would be false.
        const bool newHeights = displacement.heights.level > done.heights.level;
        uploaded = uploadIfNewer<dataTexture::displacementHeights>(deviceRef, displacement.heights,
                                                                   done.heights.level);
        // New heights may be an empty list, which means the blocks are gone; unchanged heights
        // leave the flag as it was.
        if (uploaded && newHeights)
            heightsOnDevice = displacement.heights.ref && !displacement.heights.ref->empty();
        // The kernels read the block index only beside height blocks: without them an index of a
        // word for each material slot would lie on the device unread. It is held back until
        // blocks arrive.
        if (uploaded && displacement.index.level > done.index.level)
        {
            heldDisplacementIndex = displacement.index;
            // The heights went away while an index is still on the device, so its texture is
            // freed. If that fails, indexOnDevice stays true.
            if (!heightsOnDevice && indexOnDevice)
            {
                uploaded = uploadElements<dataTexture::displacementIndex>(deviceRef, sceneContext, nullptr, 0);
                indexOnDevice = !uploaded;
            }
            // The level moves although the index may only be held. Say index 4 arrives without
            // heights; when heights come later and the index is still 4, no level shows that an
            // upload is owed, and the held reference is what the next block acts on.
            if (uploaded)
                done.index.level = displacement.index.level;
        }
        // Level 0 marks an empty holder, the state it starts in and returns to after a successful
        // upload.
        if (uploaded && heightsOnDevice && heldDisplacementIndex.level != 0)
        {
            uploaded = uploadArray<dataTexture::displacementIndex>(deviceRef, sceneContext, heldDisplacementIndex);
            if (uploaded)
            {
                indexOnDevice = heldDisplacementIndex.ref && !heldDisplacementIndex.ref->empty();
                // Drops the reference and marks nothing as owed. After a failed upload this is not
                // reached, and since changeLevel stays behind too, a later snapshot tries the held
                // index again.
                heldDisplacementIndex = {};
            }
        }
        if (uploaded)
            done.changeLevel = displacement.changeLevel;
    }
    displacement.heights.ref.reset();
    displacement.index.ref.reset();
    return uploaded;
}

bool RenderThread::applyKernel(RenderTargetData& snapshot, ApplyFlags& flags)
{
    VersionedRef<RefCounter>& part = snapshot.setting(SettingsPart::Kernel);
    std::uint64_t& done = applied.setting(SettingsPart::Kernel).level;
    bool uploaded = true;
    if (part.level > done)
    {
        if (const KernelSettingsData* record = part.as<KernelSettingsData>())
        {
            // Must be done before the film step, which takes the alpha setting from this record.
            kernel.assignFrom(*record);
            // The device may ask for a new film (another alpha layout); it never takes back a
            // rebuild the passes already asked for.
            bool filmChanged = false;
            uploaded = deviceRef.setKernel(kernel, filmChanged);
            flags.passesChanged = flags.passesChanged || filmChanged;
        }
        if (uploaded)
            done = part.level;
    }
    part.ref.reset();
    return uploaded;
}

// Rows i and j: the film follows a new size, pass set or info film.
bool RenderThread::applyResolutionAndFilm(RenderTargetData& snapshot, ApplyFlags& flags)
{
    VersionedRef<RefCounter>& part = snapshot.setting(SettingsPart::Resolution);
    std::uint64_t& done = applied.setting(SettingsPart::Resolution).level;
    if (part.level > done)
    {
        const ResolutionSettingsData* record = part.as<ResolutionSettingsData>();
        // Without a record the film becomes 0 by 0.
        filmSize[0] = record ? nonNegative(record->width) : 0;
        filmSize[1] = record ? nonNegative(record->height) : 0;
        postProcessNeeded = true;
        flags.filmSizeChanged = true;
    }
    bool uploaded = true;
    // setFilm takes size, alpha, passes and info film in one call, so any one of the three changes
    // goes through the same rebuild.
    if (flags.passesChanged || flags.infoFilmChanged || flags.filmSizeChanged)
    {
        uploaded = deviceRef.setFilm(filmSize[0], filmSize[1], kernel.alphaChannel != 0, wipeData.passes,
                                     !noWipeData.infoPasses.empty());
        // The test keeps the level from going back when another flag caused the rebuild: a
        // snapshot with resolution level 3 must not replace an applied 5.
        if (uploaded && flags.filmSizeChanged)
            done = part.level;
    }
    part.ref.reset();
    return uploaded;
}

bool RenderThread::applyShaders(RenderTargetData& snapshot)
{
    ShaderData& shaders = snapshot.shaderData;
    ShaderData& done = applied.shaderData;
    bool uploaded = true;
    if (shaders.changeLevel != 0 && shaders.changeLevel > done.changeLevel)
    {
        // The plain arrays go first, each by its own level. The node program and the images come
        // after them in applyShaderProgram, as they depend on each other and can't be checked one
        // by one.
        uploaded =
            uploadIfNewer<dataTexture::materialIndices>(deviceRef, shaders.materialIndices,
                                                        done.materialIndices.level) &&
            uploadIfNewer<dataTexture::objectIndices>(deviceRef, shaders.objectLayerIndices,
                                                      done.objectLayerIndices.level) &&
            uploadIfNewer<dataTexture::rgbData>(deviceRef, shaders.vec4Data, done.vec4Data.level) &&
            uploadIfNewer<dataTexture::floatData>(deviceRef, shaders.floatData, done.floatData.level) &&
            uploadIfNewer<dataTexture::matrixData>(deviceRef, shaders.matrixData, done.matrixData.level) &&
            uploadIfNewer<dataTexture::gradientData>(deviceRef, shaders.tableData, done.tableData.level) &&
            uploadIfNewer<dataTexture::materialOrder>(deviceRef, shaders.materialIds, done.materialIds.level) &&
            uploadIfNewer<dataTexture::objectOrder>(deviceRef, shaders.objectLayerIds, done.objectLayerIds.level);
        if (uploaded)
            uploaded = applyShaderProgram(shaders);
        if (uploaded)
            done.changeLevel = shaders.changeLevel;
    }
    shaders.clear();
    return uploaded;
}

// The node program names images by their index in the image list; the device patches those
// entries to where it placed each image, so the program follows every new image list.
bool RenderThread::applyShaderProgram(const ShaderData& shaders)
{
    ShaderData& done = applied.shaderData;
    const bool nodesMoved = shaders.shaderNodes.level > done.shaderNodes.level;
    const bool imagesMoved = shaders.images.level > done.images.level;
    const bool linksMoved = shaders.imageLinks.level > done.imageLinks.level;
    // Any one of the three is enough. If the nodes stay at 4 while the images go from 6 to 7, the
    // unchanged nodes are still patched and uploaded again, because the images may now lie
    // elsewhere.
    if (!nodesMoved && !imagesMoved && !linksMoved)
        return true;

    // A private copy, because the patching writes this device's image places into it. The
    // snapshot's list keeps its plain image indices for whoever else shares it.
    std::vector<ShaderNode> program;
    if (shaders.shaderNodes.ref)
        program.assign(shaders.shaderNodes.ref->begin(), shaders.shaderNodes.ref->end());
    const ShaderImage* images = shaders.images.ref ? shaders.images.ref->data() : nullptr;
    const std::size_t imageCount = shaders.images.ref ? shaders.images.ref->size() : 0;
    if (imagesMoved)
    {
        // The program is uploaded after the images, so its bytes are added to the user's headroom
        // as room the images must leave free; 1000 nodes add 1000 times sizeof(ShaderNode).
        const std::uint64_t reserve =
            headroomBytes(OutOfCorePreferences::current().gpuHeadroom) + program.size() * sizeof(ShaderNode);
        if (!deviceRef.setImages(sceneContext, images, imageCount, reserve))
            return false;
        done.images.level = shaders.images.level;
    }
    const ImageLink* links = shaders.imageLinks.ref ? shaders.imageLinks.ref->data() : nullptr;
    const std::size_t linkCount = shaders.imageLinks.ref ? shaders.imageLinks.ref->size() : 0;
    // Runs after setImages, which decides the places written here, and before the upload, which
    // has to send the patched entries. If only the links moved, the images stay where they are and
    // just the mapping is done again.
    deviceRef.mapImageIndices(sceneContext, images, imageCount, links, linkCount, program.data(), program.size());
    if (!uploadElements<dataTexture::shaderNodes>(deviceRef, sceneContext, program.data(), program.size()))
        return false;
    // The block also runs when only one of the three moved, so the larger level is kept: an
    // applied 6 stays 6 if the snapshot says 5.
    done.shaderNodes.level = std::max(done.shaderNodes.level, shaders.shaderNodes.level);
    done.imageLinks.level = std::max(done.imageLinks.level, shaders.imageLinks.level);
    return true;
}

// Unlike the scene's path this compares no levels: each call uploads the whole set, as no applied
// levels are kept for a preview.
int RenderThread::uploadPreviewShaderData(const ShaderData* shaders)
{
    if (shaders == nullptr)
    {
        // Empties the same five slots that the upload path fills; the images follow in a call of
        // their own.
        for (int texture : {dataTexture::shaderNodes, dataTexture::rgbData, dataTexture::floatData,
                            dataTexture::matrixData, dataTexture::gradientData})
            deviceRef.setDataTexture(previewContext, texture, nullptr, 0);
        deviceRef.setImages(previewContext, nullptr, 0, 0);
        return STATUS_OK;
    }
    bool uploaded = uploadArray<dataTexture::shaderNodes>(deviceRef, previewContext, shaders->shaderNodes) &&
                    uploadArray<dataTexture::rgbData>(deviceRef, previewContext, shaders->vec4Data) &&
                    uploadArray<dataTexture::floatData>(deviceRef, previewContext, shaders->floatData) &&
                    uploadArray<dataTexture::matrixData>(deviceRef, previewContext, shaders->matrixData) &&
                    uploadArray<dataTexture::gradientData>(deviceRef, previewContext, shaders->tableData);
    std::vector<ShaderNode> program;
    if (shaders->shaderNodes.ref)
        program.assign(shaders->shaderNodes.ref->begin(), shaders->shaderNodes.ref->end());
    const ShaderImage* images = shaders->images.ref ? shaders->images.ref->data() : nullptr;
    const std::size_t imageCount = shaders->images.ref ? shaders->images.ref->size() : 0;
    if (uploaded)
    {
        // Same reckoning as for the scene: the patched program goes up after the images and needs
        // its room.
        const std::uint64_t reserve =
            headroomBytes(OutOfCorePreferences::current().gpuHeadroom) + program.size() * sizeof(ShaderNode);
        uploaded = deviceRef.setImages(previewContext, images, imageCount, reserve);
    }
    const ImageLink* links = shaders->imageLinks.ref ? shaders->imageLinks.ref->data() : nullptr;
    const std::size_t linkCount = shaders->imageLinks.ref ? shaders->imageLinks.ref->size() : 0;
    deviceRef.mapImageIndices(previewContext, images, imageCount, links, linkCount, program.data(), program.size());
    // The patched program replaces the one uploaded above, whose image entries were unplaced.
    const bool patched =
        uploadElements<dataTexture::shaderNodes>(deviceRef, previewContext, program.data(), program.size());
    // Both must hold, since a patched program is of no use if one of the arrays or images it
    // refers to is not there.
    return uploaded && patched ? STATUS_OK : STATUS_DATA_FAILED;
}

bool RenderThread::applyEnvironment(RenderTargetData& snapshot)
{
    VersionedRef<RefCounter>& part = snapshot.setting(SettingsPart::Environment);
    std::uint64_t& done = applied.setting(SettingsPart::Environment).level;
    bool uploaded = true;
    if (part.level > done)
    {
        if (const EnvironmentSettingsData* record = part.as<EnvironmentSettingsData>())
        {
            // Read before update, which takes in the new record; afterwards there would be no old
            // level left to compare.
            const std::uint32_t samplingLevel = std::uint32_t(environment.samplingChangeLevel());
            environment.update(*record);
            // The sampling table is rebuilt only when the sampling level rose: from 3 to 4 it is,
            // but a newer record that still says 3 uploads the new values and keeps the table.
            const bool rebuildTable = samplingLevel < record->samplingChangeLevel;
            uploaded = deviceRef.uploadEnvironment(environment, environment.sunSkyModel(), rebuildTable);
        }
        if (uploaded)
            done = part.level;
    }
    part.ref.reset();
    return uploaded;
}

bool RenderThread::applyCamera(RenderTargetData& snapshot, ApplyFlags& flags)
{
    VersionedRef<RefCounter>& part = snapshot.setting(SettingsPart::Camera);
    std::uint64_t& done = applied.setting(SettingsPart::Camera).level;
    bool uploaded = true;
    const CameraSettingsData* record = part.as<CameraSettingsData>();
    // A new film size or new geometry sends the camera again even at an unchanged level, because
    // the upload also carries the size and noInstancesFlag.
    if (record && (part.level > done || flags.filmSizeChanged || flags.geometryChanged))
    {
        // Both old values are read before setFromSettings replaces them; the imager step depends
        // on the comparison.
        const bool wasPanoramic = camera.isPanoramic();
        const std::int32_t stereoOutput = camera.stereoOutputMode();
        camera.setFromSettings(*record);
        flags.cameraKindChanged = wasPanoramic != camera.isPanoramic() || stereoOutput != camera.stereoOutputMode();
        camera.setResolution(filmSize[0], filmSize[1]);
        // Autofocus waits for a complete snapshot, as before that the scene it would focus on may
        // be only partly on the device.
        uploaded = deviceRef.uploadCamera(camera, filmSize[0], filmSize[1], completeData && record->autofocus != 0,
                                          noInstancesFlag);
        // The larger level is kept because the block also runs for a resize or new geometry, when
        // the camera record itself need not be newer.
        if (uploaded)
            done = std::max(done, part.level);
    }
    part.ref.reset();
    return uploaded;
}

bool RenderThread::applyImager(RenderTargetData& snapshot, ApplyFlags& flags)
{
    VersionedRef<RefCounter>& part = snapshot.setting(SettingsPart::Imager);
    std::uint64_t& done = applied.setting(SettingsPart::Imager).level;
    bool uploaded = true;
    const ImagerSettingsData* record = part.as<ImagerSettingsData>();
    // The imager's values depend on the camera kind, so a switch to panoramic recomputes them from
    // an unchanged record.
    if (record && (part.level > done || flags.cameraKindChanged))
    {
        imager.update(*record, camera.isPanoramic(), camera.stereoOutputMode());
        premultiplied = record->premultipliedAlpha != 0;
        if (imager.responseCurveChanged())
        {
            imager.takeResponseCurve(responseCurve[0], responseCurve[1], responseCurve[2], responseLength);
            responseUploadPending = true;
        }
        // Tests the pending flag and not the change just seen, so a curve left over from a failed
        // upload goes up here even if this record did not touch it.
        if (responseUploadPending)
            uploaded = uploadResponseCurve();
        if (uploaded)
        {
            done = std::max(done, part.level);
            // The finished image depends on the imager settings, so it is owed a new
            // post-processing run although no sample has to be rendered again.
            postProcessNeeded = true;
        }
    }
    part.ref.reset();
    return uploaded;
}

// A curve that failed to upload stays pending, so the next imager step tries again.
bool RenderThread::uploadResponseCurve()
{
    // Length 0 means no curve: all three channels then pass null, which frees their textures
    // instead of uploading stale pointers.
    const auto values = [this](int channel) { return responseLength == 0 ? nullptr : responseCurve[channel]; };
    // The three channels count as one: if green fails, blue is not tried, and the next attempt
    // sends red again as well.
    if (!uploadResponseChannel<dataTexture::responseRed>(deviceRef, values(0), responseLength) ||
        !uploadResponseChannel<dataTexture::responseGreen>(deviceRef, values(1), responseLength) ||
        !uploadResponseChannel<dataTexture::responseBlue>(deviceRef, values(2), responseLength))
        return false;
    responseUploadPending = false;
    return true;
}

bool RenderThread::applyPostProcessing(RenderTargetData& snapshot, ApplyFlags& flags)
{
    VersionedRef<RefCounter>& part = snapshot.setting(SettingsPart::PostProc);
    std::uint64_t& done = applied.setting(SettingsPart::PostProc).level;
    bool uploaded = true;
    // A new film size counts like a newer record, since setPostProcessing is given the film's
    // width and height.
    if (part.level > done || flags.filmSizeChanged)
    {
        if (const PostProcSettingsData* record = part.as<PostProcSettingsData>())
            postProc.assignFrom(*record);
        else
            postProc.resetPayload();
        const bool enabled = postProc.enabled != 0;
        // Switched off is expressed as a size of 0 by 0, whatever the film measures.
        uploaded = enabled ? deviceRef.setPostProcessing(filmSize[0], filmSize[1]) : deviceRef.setPostProcessing(0, 0);
        if (uploaded)
        {
            done = std::max(done, part.level);
            postProcessNeeded = enabled;
        }
    }
    part.ref.reset();
    return uploaded;
}

void RenderThread::clearFilmForRestart(const ApplyFlags& flags)
{
    // A film rebuilt for new passes or a new size has no older pixels worth keeping around the
    // region, so it is cleared whole. Otherwise only the region is cleared and the image around it
    // stays; a null region stands for the whole film.
    if (flags.passesChanged || flags.filmSizeChanged || regionIsWholeFilm(viewBlock.regionMin, viewBlock.regionMax))
    {
        deviceRef.clearFilm(nullptr);
    }
    else
    {
        const FilmRegion region{viewBlock.regionMin[0], viewBlock.regionMin[1], viewBlock.regionMax[0],
                                viewBlock.regionMax[1]};
        deviceRef.clearFilm(&region);
    }
    // The image shown so far no longer matches the film, in the region or everywhere, so
    // post-processing is owed again.
    postProcessNeeded = true;
}

bool RenderThread::regionIsWholeFilm(const std::uint32_t regionMin[2], const std::uint32_t regionMax[2]) const
{
    // The bounds are inclusive, so a film of 1920 by 1080 is covered by a region from 0, 0 to
    // 1919, 1079. The sum is done in 64 bits because 4294967295 + 1 would wrap to 0 in 32 bits and
    // match a film of width 0.
    return regionMin[0] == 0 && regionMin[1] == 0 && std::uint64_t(regionMax[0]) + 1 == filmSize[0] &&
           std::uint64_t(regionMax[1]) + 1 == filmSize[1];
}
