// The kernel set's image and utility launches: colour tables, picking, tone mapping,
// post-processing and the environment sampling table.
#include "cuda/CudaKernelSet.h"

#include "base/Log.h"
#include "contract/KernelTiles.h"
#include "image/BlendableImage.h"
#include "nodes/RotationOrder.h"

#include <cmath>
#include <cstring>

namespace {

// Film textures are read texel by texel at pixel coordinates; outside the film they give 0.
using textureMode::addressBorder;
using textureMode::filterPoint;

using kernelTiles::tileHeight;
using kernelTiles::tileWidth;
constexpr std::uint32_t envBlock = 16;
// One thread per table row, so 1024 rows take 4 blocks.
constexpr std::uint32_t envMarginalThreads = 256;
constexpr int postProcessSteps = 10; // radii 1, 2, 4 .. 512
// Enters the tint of each bloom and glare step through spectralWeight, so a more exact value would
// slightly change the resulting images.
constexpr double halfPiApprox = 1.57;


// Rounds up so that a partly filled block at the edge is launched too: 1080 rows in blocks of 16
// take 68. The divisor must not be 0.
std::uint32_t gridBlocks(std::uint64_t value, std::uint64_t divisor)
{
    return static_cast<std::uint32_t>((value + divisor - 1) / divisor);
}

} // namespace

bool CudaKernelSet::launchInitSpectrum1(const DeviceMemory& input, std::int32_t count, std::uint32_t blockSize,
                                        const std::array<DeviceMemory, 3>& outputs)
{
    // The argument list holds addresses of values that must not be const, hence the local copies.
    // The kernel receives whole memory records here, unlike the prefix sum, which passes plain
    // 64-bit addresses.
    DeviceMemory in = input;
    std::array<DeviceMemory, 3> out = outputs;
    void* arguments[] = {&in, &count, &out[0], &out[1], &out[2]};
    return driver.launchKernel(kernels[INIT_SPECTRUM_1], 1, blockSize, 0, arguments, true);
}

bool CudaKernelSet::launchInitSpectrum2(const DeviceMemory& first, const DeviceMemory& second,
                                        std::uint32_t blockSize, const std::array<DeviceMemory, 7>& outputs)
{
    DeviceMemory in1 = first, in2 = second;
    std::array<DeviceMemory, 7> out = outputs;
    // The order is the kernel's parameter order: both inputs, the block size left out, then the
    // seven outputs.
    void* arguments[] = {&in1, &in2, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6]};
    return driver.launchKernel(kernels[INIT_SPECTRUM_2], 1, blockSize, 0, arguments, true);
}

bool CudaKernelSet::launchPick(const DeviceMemory& pickBuffer, const DeviceMemory& instanceMatrices, std::int32_t x,
                               std::int32_t y, std::uint8_t option, float rayEpsilon)
{
    // Starts from zeros, where the preview block starts from the filler; only the three fields
    // below are set.
    KernelParamsImage image{};
    putKernelParam(image, kernelParams::rayEpsilon, rayEpsilon);
    putKernelParam(image, kernelParams::instanceMatrices, instanceMatrices.ptr);
    // The option travels in the noInstances field, widened from a byte to the 32 bits written
    // there.
    putKernelParam(image, kernelParams::noInstances, std::uint32_t{option});
    // Takes a ticket of its own, so a batch interrupted by this pick notices that the block has
    // changed and uploads its own again.
    if (!uploadParams(image, newParamsTicket()))
        return false;
    // The size must match exactly; a larger buffer is refused as well. By this point the shared
    // parameters have already been replaced, which the ticket accounts for.
    if (pickBuffer.size != pickBufferBytes)
    {
        reportError("Allocated CUDA pick data has incorrect size");
        return false;
    }
    DeviceMemory buffer = pickBuffer;
    // The epsilon is passed twice, in the parameter block and as an argument.
    void* arguments[] = {&buffer, &x, &y, &rayEpsilon};
    return driver.launchKernel(kernels[PICK], 1, 1, 0, arguments, true);
}

KernelParamsImage CudaKernelSet::previewParams(const PreviewRequest& request)
{
    namespace kp = kernelParams;
    KernelParamsImage image;
    image.fill(kp::filler);
    const float size = request.record.previewSize;
    // Scales with the previewed object: a size of 2 gives an epsilon of 0.0002 and, further down,
    // a radius of 1.
    putKernelParam(image, kp::rayEpsilon, 0.0001f * size);
    putKernelParam(image, kp::pathTermPower, 0.3f);
    putKernelParam(image, kp::filterRadius, 1.0f);
    putKernelParam(image, kp::causticBlur, 1.0f);
    putKernelParam(image, kp::giClamp, 1e30f);
    putKernelParam(image, kp::maxDiffuseDepth, request.maxDiffuseDepth);
    putKernelParam(image, kp::maxGlossyDepth, request.maxGlossyDepth);
    putKernelParam(image, kp::alphaShadows, std::uint8_t{1});
    putKernelParam(image, kp::keepEnvironment, std::uint8_t{1});
    // Copied as raw bytes, so the record's layout has to match the block's at this offset.
    std::memcpy(image.data() + kp::previewRecord, &request.record, kp::previewRecordBytes);
    putKernelParam(image, kp::previewRadius, size * 0.5f);
    putKernelParam(image, kp::previewWidthTerm, request.requestedWidthTerm);
    putKernelParam(image, kp::previewHeightTerm, request.requestedHeightTerm);
    putKernelParam(image, kp::filmWidth, request.widthTerm);
    putKernelParam(image, kp::filmHeight, request.heightTerm);
    putKernelParam(image, kp::randomSeed, request.seed);
    putKernelParam(image, kp::subsample, std::uint32_t{1});
    putKernelParam(image, kp::clayMode, std::uint32_t{0});
    putKernelParam(image, kp::emitterInfo, std::int32_t{0});
    // The emitter information is two 32-bit words; both are cleared.
    putKernelParam(image, kp::emitterInfo + 4, std::int32_t{0});
    // Clears the fields from regionMin up to, but not including, weightedSamples. This relies on
    // their order in the block, and a field inside that range has to be set after this line to
    // survive.
    std::memset(image.data() + kp::regionMin, 0, kp::weightedSamples - kp::regionMin);
    putKernelParam(image, kp::weightedSamples, request.weightedSamples);
    putKernelParam(image, kp::passMask, std::uint32_t{1});
    putKernelParam(image, kp::coherentRatioCopy, 0.0f);
    putKernelParam(image, kp::motionBlur, std::uint32_t{0});
    putKernelParam(image, kp::noInstances, std::uint32_t{0});
    // The preview renders straight into the caller's float4 buffer. The single-float buffer below
    // it gets a null address and no pitch.
    putKernelParam(image, kp::float4Buffers, request.output.ptr);
    putKernelParam(image, kp::float4Pitch, std::uint32_t(request.output.pitch));
    putKernelParam(image, kp::floatBuffers, std::uint64_t{0});
    putKernelParam(image, kp::floatPitch, std::uint32_t{0});
    return image;
}

bool CudaKernelSet::launchPreview(const PreviewRequest& request)
{
    if (!hasEntry(MATERIAL_PREVIEW) || !hasEntry(TEXTURE_PREVIEW))
        return false;
    // Has to come before the launch, which passes no arguments: the kernel finds its request in
    // this block alone.
    if (!uploadParams(previewParams(request), newParamsTicket()))
        return false;
    // Object type 1 is the plane; all other values take the material kernel.
    const KernelEntry& entry = kernels[request.record.previewObjectType == 1 ? TEXTURE_PREVIEW : MATERIAL_PREVIEW];
    // The width term is columns times 8, so 512 gives 64 blocks. Both divisions truncate, so a
    // height term that is no multiple of 4 * tileUnit loses its remainder. The shared memory comes
    // to 4 bytes for each of the block's 8 x 4 * tileUnit threads.
    return driver.launchKernel2D(entry, request.widthTerm / 8, request.heightTerm / (4 * tileUnit), 8, 4 * tileUnit,
                                 128 * tileUnit, nullptr, true);
}

bool CudaKernelSet::bindFilmTexture(TextureBinding& binding, const PitchedDeviceMemory& memory)
{
    return driver.bindTextureToPitchedMemory(binding, memory, addressBorder, addressBorder, false, filterPoint);
}

// Skips bindings without memory, so it serves both a complete setup and one that stopped at the
// second or third texture.
void CudaKernelSet::unbindFilmTextures()
{
    for (TextureBinding* binding : {&filmTexture, &weightsTexture, &alphaTexture})
        if (!binding->pitchedMemory.empty())
            driver.unbindTexture(*binding, false);
}

bool CudaKernelSet::launchWhitePointPick(const DeviceMemory& result, std::int32_t x, std::int32_t y,
                                         const ImagerParams::Block& imager, const PitchedDeviceMemory& film,
                                         const DeviceMemory& postProcessing, std::uint32_t filmWidth,
                                         std::uint32_t filmHeight)
{
    // The imager global has no ticket as the render parameters do, so each launch that reads it
    // uploads its own block first.
    if (!driver.uploadGlobal(imagerParams, &imager, sizeof imager))
        return false;
    if (!bindFilmTexture(filmTexture, film))
    {
        Log::error("device %u: failed to set up film for white point picking", driver.index());
        return false;
    }
    DeviceMemory out = result, post = postProcessing;
    // The kernel gets the size of the film's memory and, separately, the film size handed in by
    // the caller.
    std::uint32_t recordWidth = film.width, recordHeight = film.height;
    void* arguments[] = {&out, &x, &y, &post, &recordWidth, &recordHeight, &filmWidth, &filmHeight};
    const bool launched = driver.launchKernel(kernels[WHITE_POINT_PICK], 1, 1, 0, arguments, true);
    // Runs whether or not the launch succeeded, so that the film does not stay bound.
    driver.unbindTexture(filmTexture, false);
    return launched;
}

// --------------------------------------------------------------------------------------------
// Tone mapping

bool CudaKernelSet::launchTonemap(const TonemapRequest& request, BlendableImage& destination)
{
    // Uploads the imager block, binds the film, the weights and, if there is one, the alpha film,
    // then renders and downloads the image slice by slice. Once a texture is bound, every way out
    // goes through unbindFilmTextures.
    if (request.imager == nullptr)
        return false;
    const ImagerParams::Block& imager = *request.imager;
    if (!driver.uploadGlobal(imagerParams, &imager, sizeof imager))
        return false;
    if (!bindFilmTexture(filmTexture, request.film))
    {
        Log::error("device %u: failed to set up film for tone mapping", driver.index());
        return false;
    }
    if (!bindFilmTexture(weightsTexture, request.weights))
    {
        Log::error("device %u: failed to set up weights for tone mapping", driver.index());
        unbindFilmTextures();
        return false;
    }
    // The alpha film is optional; the kernels learn from a flag whether its texture may be read.
    const bool withAlpha = !request.alphaFilm.empty();
    if (withAlpha && !bindFilmTexture(alphaTexture, request.alphaFilm))
    {
        Log::error("device %u: failed to set up a-film for tone mapping", driver.index());
        unbindFilmTextures();
        return false;
    }

    const bool floatOutput = imager.hdrOutput != 0;
    const bool applyToneMapping = imager.applyToneMapping != 0;
    bool ok = destination.resize(floatOutput ? HDR_RGBA : LDR_RGBA, !applyToneMapping,
                                 {request.outputWidth, request.outputHeight});
    // A float pixel takes four 4-byte elements against one, so a quarter of the columns needs
    // about as many elements per row as the full width does otherwise.
    const std::uint32_t slices = floatOutput ? 4 : 1;
    // Truncates, so columns beyond the last whole tile of the film get no block.
    const std::uint32_t gridX = request.film.width / tileWidth;
    for (std::uint32_t slice = 0; ok && slice < slices; ++slice)
    {
        // 240 columns split at 0, 60, 120, 180 and 240. The product is formed in 64 bits so that
        // it cannot wrap.
        const std::uint32_t gx0 = static_cast<std::uint32_t>(std::uint64_t{gridX} * slice / slices);
        const std::uint32_t gx1 = static_cast<std::uint32_t>(std::uint64_t{gridX} * (slice + 1) / slices);
        // With fewer than four columns some slices are empty and skipped: 3 columns split at 0, 0,
        // 1, 2 and 3. The last slice is empty only when there are no columns at all, which matters
        // because it alone extends to the right edge. A failure ends the loop through ok.
        if (gx1 > gx0)
            ok = tonemapSlice(request, gx0, gx1, withAlpha ? 1u : 0u, floatOutput, destination, slice + 1 == slices);
    }
    unbindFilmTextures();
    return ok;
}

bool CudaKernelSet::tonemapSlice(const TonemapRequest& request, std::uint32_t gx0, std::uint32_t gx1,
                                 std::uint32_t alphaFlag, bool floatOutput, BlendableImage& destination,
                                 bool lastSlice)
{
    const ImagerParams::Block& imager = *request.imager;
    PitchedDeviceMemory output = request.output;
    DeviceMemory postProcessing = request.postProcessing;
    std::uint32_t pitch = output.pitch;
    std::uint32_t filmWidth = request.film.width, filmHeight = request.film.height;
    std::uint32_t outputWidth = request.outputWidth, outputHeight = request.outputHeight;
    // In film pixels; it tells the kernel where the slice lies and later places the result in the
    // destination.
    std::uint32_t columnOffset = gx0 * tileWidth;
    std::int32_t subsample = request.subsample;
    // A factor of 0 gives 0 here instead of a division by zero.
    float inverseSubsample = subsample != 0 ? 1.0f / static_cast<float>(subsample) : 0.0f;
    std::uint32_t dither = request.dither ? 1 : 0;
    std::int32_t pass = request.pass;
    const std::uint32_t gridY = filmHeight / tileHeight;

    bool launched;
    // With this flag the short kernel is enough; it takes neither the post-processing buffer nor
    // the dither, pass and output size arguments.
    if ((imager.flags & ImagerParams::unitExposureFlag) != 0)
    {
        void* arguments[] = {&output, &pitch, &filmWidth, &columnOffset, &subsample, &alphaFlag};
        launched = driver.launchKernel2D(kernels[SIMPLE_TONEMAP], gx1 - gx0, gridY, tileWidth, tileHeight, 0,
                                         arguments, true);
    }
    else
    {
        // Thirteen arguments in the kernel's own order; the array must change together with the
        // kernel's signature.
        void* arguments[] = {&pass,        &output,       &pitch,        &postProcessing, &filmWidth,
                             &filmHeight,  &outputWidth,  &outputHeight, &columnOffset,   &subsample,
                             &inverseSubsample, &dither,  &alphaFlag};
        launched = driver.launchKernel2D(kernels[CAMERA_TONEMAP], gx1 - gx0, gridY, tileWidth, tileHeight, 0,
                                         arguments, true);
    }
    // Nothing is copied after a failed launch, so the destination keeps what it held at these
    // columns.
    if (!launched)
        return false;

    // The slice lands at its columns of the destination; never past its right edge.
    if (columnOffset >= outputWidth)
        return true;
    // The last slice runs to the right edge, the others as wide as their tiles. With tiles 8
    // pixels wide and 240 columns the last slice starts at pixel 1440, so an output 1900 wide
    // takes 460 pixels from it. The minimum below trims an earlier slice that reaches over the
    // edge.
    std::uint32_t widthPixels = lastSlice ? outputWidth - columnOffset : (gx1 - gx0) * tileWidth;
    widthPixels = std::min(widthPixels, outputWidth - columnOffset);
    const std::uint32_t elementsPerPixel = floatOutput ? 4 : 1;
    const std::size_t bytesPerPixel = floatOutput ? 16 : 4;
    // Offset in bytes, widened before the multiplication.
    unsigned char* target = destination.pixels() + std::size_t{columnOffset} * bytesPerPixel;
    // The width is counted in 4-byte elements, hence the factor. Each slice is read from the start
    // of the same output buffer, so it has to be downloaded before the next slice is rendered.
    if (!driver.copyPitchedMemory(target, destination.pitch(), output, false, 0, 0, widthPixels * elementsPerPixel,
                                  outputHeight))
    {
        Log::error("device %u: failed to download tone map result", driver.index());
        return false;
    }
    return true;
}

// --------------------------------------------------------------------------------------------
// Post-processing

bool CudaKernelSet::postProcess(const PostProcessRequest& request)
{
    // work[2] collects the contributions of all channels, steps and tiles. It is cleared once for
    // the whole film, because clearing it per tile would wipe the first eye's half.
    if (!request.work[2].empty() && !driver.clearMemory(request.work[2]))
        return false;
    const std::uint32_t width = request.filmWidth, height = request.filmHeight;
    // Side-by-side (3) and top-bottom (5) stereo post-process each eye's half on its own.
    struct Tile
    {
        std::uint32_t x, y, w, h;
    };
    Tile tiles[2] = {{0, 0, width, height}, {0, 0, 0, 0}};
    int tileCount = 1;
    if (request.stereoOutput == 3)
    {
        tiles[0] = {0, 0, width / 2, height};
        // The second half takes the odd pixel: a film 1921 wide splits into 960 and 961.
        tiles[1] = {width / 2, 0, width - width / 2, height};
        tileCount = 2;
    }
    else if (request.stereoOutput == 5)
    {
        tiles[0] = {0, 0, width, height / 2};
        tiles[1] = {0, height / 2, width, height - height / 2};
        tileCount = 2;
    }
    bool ok = true;
    // The call stands before the && so that the second tile is processed even if the first failed,
    // while the failure is still returned.
    for (int i = 0; i < tileCount; ++i)
        ok = postProcessTile(request, tiles[i].x, tiles[i].y, tiles[i].w, tiles[i].h) && ok;
    return ok;
}

namespace {

// The launches of one post-processing tile: every kernel gets the tile's bounds and the film
// width after its own leading arguments, and all share one grid over the tile.
class TileLaunches
{
public:
    // x1 and y1 are inclusive, so width and height must be at least 1; postProcessTile checks that
    // before it builds one of these.
    TileLaunches(CudaDevice& driver, std::uint32_t x0, std::uint32_t y0, std::uint32_t width, std::uint32_t height,
                 std::uint32_t filmWidth)
        : driver(driver), x0(x0), y0(y0), x1(x0 + width - 1), y1(y0 + height - 1), filmWidth(filmWidth),
          gridX(gridBlocks(width, tileWidth)), gridY(gridBlocks(height, tileHeight))
    {
    }

    // (input, bounds, film width, extra values..., output)
    template <typename... Extra>
    bool run(const KernelEntry& entry, DeviceMemory input, DeviceMemory output, Extra... extra)
    {
        // A failure sticks: later calls return without launching, which lets postProcessTile chain
        // its launches unchecked and test ok once at the end.
        if (!ok)
            return false;
        // The parameters are taken by value, so each has an address that lives through the launch;
        // extra arguments land between the film width and the output.
        void* arguments[] = {&input, &x0, &y0, &x1, &y1, &filmWidth, &extra..., &output};
        // The last argument is false, unlike in the other launches here; postProcessTile calls
        // synchronize once after the whole chain.
        ok = driver.launchKernel2D(entry, gridX, gridY, tileWidth, tileHeight, 0, arguments, false);
        return ok;
    }

    bool convert(const KernelEntry& entry, const PitchedDeviceMemory& film, const PitchedDeviceMemory& environment,
                 const PitchedDeviceMemory& alpha, std::uint32_t channel, DeviceMemory output)
    {
        if (!ok)
            return false;
        PitchedDeviceMemory filmRecord = film, environmentRecord = environment, alphaRecord = alpha;
        // The kernel wants the pitch in elements: 8192 bytes at 16 bytes each make 512. An element
        // size of 0 gives 0 instead of a division by zero.
        std::uint32_t pitchElements = film.elementSize != 0 ? film.pitch / film.elementSize : 0;
        void* arguments[] = {&filmRecord, &environmentRecord, &alphaRecord, &x0, &y0, &x1, &y1,
                             &filmWidth,  &pitchElements,     &channel,     &output};
        ok = driver.launchKernel2D(entry, gridX, gridY, tileWidth, tileHeight, 0, arguments, false);
        return ok;
    }

    bool ok = true;

private:
    CudaDevice& driver;
    std::uint32_t x0, y0, x1, y1, filmWidth;
    std::uint32_t gridX, gridY;
};

// Tints a contribution with a cosine that advances about a quarter turn per step and per channel.
// With shift 0, intensity 0.5 and power 2, step 0 gives (1 * 0.5 + 1) * 2 = 3 for channel 0 and
// about (-1 * 0.5 + 1) * 2 = 1 for channel 2. Intensity 0 leaves the plain power.
float spectralWeight(int step, std::uint32_t channel, const PostProcSettingsFields& settings, float power)
{
    return static_cast<float>(
        (std::cos((step + channel + settings.spectralShift) * halfPiApprox) * settings.spectralIntensity + 1.0) *
        power);
}

} // namespace

// Adds bloom and glare for one tile into work[2], one colour channel at a time. work[0] and
// work[1] alternate as source and target of the filters, so they hold a single channel and carry
// nothing over to the next.
bool CudaKernelSet::postProcessTile(const PostProcessRequest& request, std::uint32_t x0, std::uint32_t y0,
                                    std::uint32_t width, std::uint32_t height)
{
    const std::array<DeviceMemory, 3>& work = request.work;
    // Disabled settings or a missing work buffer mean there is nothing to do, which counts as
    // success.
    if (request.settings.enabled == 0 || work[0].empty() || work[1].empty() || work[2].empty())
        return true;
    // Formed in 64 bits so that a start plus a width beyond 32 bits is still caught by the
    // comparison. A side-by-side film one pixel wide yields a first tile of width 0, which is
    // rejected here as well.
    const std::uint64_t x1 = std::uint64_t{x0} + width - 1, y1 = std::uint64_t{y0} + height - 1;
    if (width == 0 || height == 0 || x1 >= request.filmWidth || y1 >= request.filmHeight)
    {
        reportError("invalid post-processing tile (%u, %u) x (%u, %u) film (%u, %u)", x0, y0,
                    static_cast<unsigned>(x1), static_cast<unsigned>(y1), request.filmWidth, request.filmHeight);
        return false;
    }
    if (request.imager == nullptr || !driver.uploadGlobal(imagerParams, request.imager, sizeof *request.imager))
        return false;

    const PostProcSettingsFields& settings = request.settings;
    TileLaunches tile(driver, x0, y0, width, height, request.filmWidth);
    // Loads one channel of the film into work[1] and filters it into work[0], where both loops
    // below start reading. The blurs overwrite work[0], so this has to run again before each glare
    // ray.
    auto convertAndFilterHotPixels = [&](std::uint32_t channel) {
        tile.convert(kernels[POSTPROC_CONVERT], request.film, request.environment, request.alpha, channel, work[1]);
        tile.run(kernels[POSTPROC_HOT_PIXEL], work[1], work[0]);
    };
    for (std::uint32_t channel = 0; channel < 3; ++channel)
    {
        convertAndFilterHotPixels(channel);
        for (int step = 0; step < postProcessSteps; ++step)
        {
            // Each step blurs the result of the previous one further, so the spread builds up over
            // the radii. The four blur launches swap the two buffers an even number of times,
            // which puts the result back into work[0] for the sum and for the next step.
            const std::uint32_t radius = 1u << step;
            tile.run(kernels[POSTPROC_BLUR_X], work[0], work[1], radius);
            tile.run(kernels[POSTPROC_BLUR_Y], work[1], work[0], radius);
            tile.run(kernels[POSTPROC_BLUR_X], work[0], work[1], radius);
            tile.run(kernels[POSTPROC_BLUR_Y], work[1], work[0], radius);
            tile.run(kernels[POSTPROC_ADD], work[0], work[2], spectralWeight(step, channel, settings, settings.bloomPower),
                     channel);
        }
        // An amount of 0 or less skips the loop, so the division by it below is always by at least
        // 1.
        for (std::int32_t ray = 0; ray < settings.glareRayAmount; ++ray)
        {
            convertAndFilterHotPixels(channel);
            // The rays are spread over half a turn: 4 of them lie at 0, 45, 90 and 135 degrees,
            // plus the glare angle, which is given in degrees.
            const float angle = static_cast<float>(ray * M_PI / settings.glareRayAmount) +
                                settings.glareAngle * degreesToRadians;
            // Two directions slightly to either side of the ray widen it. Unlike the glare angle,
            // the blur is applied unconverted, in radians.
            const float directions[2] = {angle - settings.glareBlur, angle + settings.glareBlur};
            int entries[2];
            float slopes[2];
            for (int d = 0; d < 2; ++d)
            {
                const float s = std::sin(directions[d]), c = std::cos(directions[d]);
                // Divides by the larger component, so the slope stays within -1 and 1 and the
                // divisor cannot be 0. At 60 degrees the sine is larger, which selects the X
                // kernel with a slope of about 0.58.
                const bool steep = std::fabs(s) > std::fabs(c);
                entries[d] = steep ? POSTPROC_GLARE_X : POSTPROC_GLARE_Y;
                slopes[d] = steep ? c / s : s / c;
            }
            for (int step = 0; step < postProcessSteps; ++step)
            {
                const std::uint32_t radius = 1u << step;
                // The first direction writes work[1] and the second brings the result back to
                // work[0], so each step filters the outcome of both directions from the step
                // before.
                tile.run(kernels[entries[0]], work[0], work[1], slopes[0], radius);
                tile.run(kernels[entries[1]], work[1], work[0], slopes[1], radius);
                tile.run(kernels[POSTPROC_ADD], work[0], work[2],
                         spectralWeight(step, channel, settings, settings.glarePower), channel);
            }
        }
    }
    // A failure somewhere in the chain surfaces here; work[2] may then hold part of the sum.
    if (!tile.ok)
        return false;
    return driver.synchronize();
}

// --------------------------------------------------------------------------------------------
// Environment sampling table

bool CudaKernelSet::launchEnvironmentCdf(std::uint32_t width, std::uint32_t height, const DeviceMemory& table)
{
    // Widened first, since the product of two 32-bit sizes may not fit into 32 bits.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels == 0)
    {
        reportError("device %u: empty environment image for the sampling table", driver.index());
        return false;
    }
    // One float per row, then the pixels rounded up to whole blocks of 256, the unit in which the
    // prefix sum works. A 100 x 50 image needs 50 + 5120 = 5170 floats, or 20680 bytes.
    const std::uint64_t needed = (height + (pixels + 255) / 256 * 256) * sizeof(float);
    if (table.empty() || table.size < needed)
    {
        reportError("Data block for environment sampling function too small.");
        return false;
    }
    DeviceMemory tableRecord = table;
    void* sampleArguments[] = {&tableRecord};
    const std::uint32_t gridX = gridBlocks(width, envBlock), gridY = gridBlocks(height, envBlock);
    if (!driver.launchKernel2D(kernels[ENV_SAMPLE], gridX, gridY, envBlock, envBlock, 0, sampleArguments, true))
        return false;

    // The exclusive sum replaces each value by the total of those before it, so the last weight
    // must be read now; afterwards it is gone from the table.
    const std::uint64_t lastOffset = (height + pixels - 1) * sizeof(float);
    float weight = 0.0f, prefix = 0.0f;
    if (!driver.copyMemory(&weight, table, false, lastOffset, sizeof(float)))
        return false;
    DeviceMemory scratch = driver.allocMemory(cumsumScratchSize(pixels));
    if (scratch.empty())
        return false;
    // The offset skips the marginal values at the front, so only the pixel values are summed.
    const bool summed = launchCumsum(table.ptr, std::uint64_t{height} * sizeof(float), pixels, 0, scratch);
    // Released before the result is looked at, so a failed sum does not leak the scratch.
    driver.freeMemory(scratch);
    if (!summed || !driver.copyMemory(&prefix, table, false, lastOffset, sizeof(float)))
        return false;

    // The last prefix lacks the last weight. Weights 1, 2, 3, 4 become 0, 1, 3, 6, and 6 + 4 gives
    // the total of 10.
    float total = prefix + weight;
    void* arguments[] = {&tableRecord, &total};
    // The marginal launch comes first, and if it fails the normalising one is skipped; both
    // receive the same total.
    return driver.launchKernel(kernels[ENV_MARGINAL], gridBlocks(height, envMarginalThreads), envMarginalThreads, 0,
                               arguments, true) &&
           driver.launchKernel2D(kernels[ENV_NORMALIZE], gridX, gridY, envBlock, envBlock, 0, arguments, true);
}
