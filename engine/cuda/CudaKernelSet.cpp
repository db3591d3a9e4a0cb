/*
 * Binds the entries, globals and textures of a loaded CUDA module and launches its prefix-sum and
 * sample-rendering kernels. A render request becomes a parameter image with a ticket, planBands
 * cuts its window into launches of bounded size, and launchBands runs them in turn. The parameter
 * global is shared by the launches, so the image goes up again before a band whenever another
 * ticket has replaced it. Several passes can share a launch through a second global, whose
 * contents must be cleared before a later single-pass launch. bind has to succeed before anything
 * is launched, and unbind forgets which ticket was uploaded.
 */
#include "cuda/CudaKernelSet.h"

#include "base/Log.h"
#include "contract/DataTextures.h"
#include "contract/PassRunParams.h"
#include "cuda/TextureReference.h"
#include "render/RenderDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderPassInterrupt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Its position in entryRows is its identity: the row carries no number of its own.
struct EntryRow
{
    const char* entryName;
    const char* shortName;
};

// The rows must stay in the order of the Entry enumeration, because the constructor copies row i
// into kernels[i] and launches index by Entry. PATH_TRACING is 6, for instance, and row 6 is
// do_pathtracing. The two index lists below depend on the same order, so a row inserted in the
// middle shifts them as well.
const EntryRow entryRows[CudaKernelSet::ENTRY_COUNT] = {
    {"initSpectrum1", "init1"},
    {"initSpectrum2", "init2"},
    {"do_cumsum_scan_blocks", "cumsum_scan"},
    {"do_cumsum_add_offsets", "cumsum_offs"},
    {"do_pick", "pick"},
    {"do_pick_white_point", "wppick"},
    {"do_pathtracing", "pt"},
    {"do_directlighting", "dl"},
    {"do_trace_paths", "pmc"},
    {"do_cumsum_pmc_scan_blocks", "pmc_scan"},
    {"do_cumsum_pmc_add_offsets", "pmc_offs"},
    {"do_choose_seed_samples", "pmc_pick"},
    {"do_copy_seed_samples", "pmc_copy"},
    {"do_info", "info"},
    {"do_wireframe", "wireframe"},
    {"do_matpreview", "mprev"},
    {"do_texpreview", "tprev"},
    {"do_simpletonemap", "stonemap"},
    {"do_cameratonemap", "ctonemap"},
    {"do_postprocblurx", "ppblur1"},
    {"do_postprocblury", "ppblur2"},
    {"do_postprocglarex", "ppglare1"},
    {"do_postprocglarey", "ppglare2"},
    {"do_postprocadd", "ppadd"},
    {"do_postprochotpixel", "pphotp"},
    {"do_postprocconvert", "ppconv"},
    {"sampleForEnvironmentCdf", "envSample"},
    {"fillMarginalEnvironmentCdf", "envMarginal"},
    {"normalizeEnvironmentCdf", "envNorm"},
};

// Entries the module may lack; their launches then fail.
const int optionalEntries[] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Bound in this order after the textures and globals; the first failure fails the bind.
const int requiredEntries[] = {0, 1, 2, 3, 4, 5, 17, 18, 19, 20, 21, 22, 25, 24, 23, 26, 27, 28};

// A scan block reduces 256 values to one sum. This sets the shrink factor per level in
// cumsumScratchSize and launchCumsum, which must agree.
constexpr std::uint32_t cumsumBlockElements = 256;
constexpr std::uint32_t cumsumThreads = 128;
// Equals 256 values of 4 bytes. launchCumsum also aligns each level of sums to this many bytes,
// matching the rounding to 256 elements in cumsumScratchSize.
constexpr std::uint32_t cumsumSharedBytes = 1024;
constexpr std::uint32_t bandRows = 16; // pixel rows of a band's block row before subsampling

// Largest launch in blocks, and the pause factor, per render priority (low, medium, high).
struct PriorityLimits
{
    std::uint32_t maxBlocks[3];
    // Multiplied by the launch time in seconds to give milliseconds, so 100 means pausing for a
    // tenth of the launch time; 0 drops the proportional pause.
    std::uint32_t pauseFactor[3];
};

const PriorityLimits pathTracingLimits = {{512, 1024, 4096}, {100, 100, 0}};
const PriorityLimits directLightingLimits = {{1024, 2048, 8192}, {100, 100, 0}};
const PriorityLimits infoLimits = {{2048, 4096, 16384}, {100, 100, 0}};

// Needs a nonzero divisor and a value far enough below the 64-bit limit for the addition not to
// wrap. 257 over 256 gives 2, and 0 gives 0.
std::uint64_t ceilDiv(std::uint64_t value, std::uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// 257 becomes 512 for a multiple of 256, while 256 and 0 stay as they are.
std::uint64_t roundUp(std::uint64_t value, std::uint64_t multiple)
{
    return ceilDiv(value, multiple) * multiple;
}

ModuleGlobal boundGlobal(kernelGlobal::Id id)
{
    return {kernelGlobal::table[id].name, kernelGlobal::table[id].label};
}

} // namespace

CudaKernelSet::CudaKernelSet(CudaDevice& driverDevice, RenderDevice& owner)
    : filmTexture(::filmTexture),
      weightsTexture(::weightsTexture),
      alphaTexture(alphaFilmTexture),
      params{boundGlobal(kernelGlobal::params)},
      imagerParams{boundGlobal(kernelGlobal::imagerParams)},
      passParams{boundGlobal(kernelGlobal::passParams)},
      sleep([](std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }),
      driver(driverDevice),
      device(owner)
{
    // The null function makes hasEntry false for every entry until bind has run.
    for (int index = 0; index < ENTRY_COUNT; ++index)
        kernels[index] = KernelEntry{entryRows[index].entryName, entryRows[index].shortName, 2, nullptr};
}

// A false return leaves whatever was bound before the failure in place; nothing is rolled back
// here, and unbind goes over the complete set.
bool CudaKernelSet::bind()
{
    // The results are ignored on purpose: launches of these entries ask hasEntry first and return
    // false without one.
    for (int index : optionalEntries)
        driver.initKernel(kernels[index]);
    if (!driver.initTexture(filmTexture) || !driver.initTexture(weightsTexture) || !driver.initTexture(alphaTexture) ||
        !driver.initGlobal(params) || !driver.initGlobal(imagerParams))
        return false;
    for (int index : requiredEntries)
        if (!driver.initKernel(kernels[index]))
            return false;
    // Optional: a module without it renders one pass per launch.
    if (driver.initGlobal(passParams) && passParams.size != passRunParams::blockBytes)
        driver.resetGlobal(passParams);
    return true;
}

void CudaKernelSet::unbind()
{
    driver.resetTexture(filmTexture);
    driver.resetTexture(weightsTexture);
    driver.resetTexture(alphaTexture);
    driver.resetGlobal(params);
    driver.resetGlobal(imagerParams);
    driver.resetGlobal(passParams);
    // Tickets start at 1, so 0 matches none of them and the first launch after the next bind
    // uploads its block.
    uploadedParamsTicket = 0;
    for (KernelEntry& entry : kernels)
        driver.resetKernel(entry);
}

bool CudaKernelSet::hasEntry(int entry) const
{
    // The range test comes first so that an index outside the table is rejected before kernels is
    // read.
    return entry >= 0 && entry < ENTRY_COUNT && kernels[entry].function != nullptr;
}

const char* CudaKernelSet::entryName(int entry)
{
    return entry >= 0 && entry < ENTRY_COUNT ? entryRows[entry].entryName : nullptr;
}

// Bytes needed for the block sums of all levels that launchCumsum goes through. For 100000 values
// the levels hold 391 and 2 sums, rounded up to 512 and 256 words; with the single sum of the last
// scan that makes 768 * 4 + 4 = 3076 bytes. Up to 256 values need just the last 4 bytes.
std::uint64_t CudaKernelSet::cumsumScratchSize(std::uint64_t count)
{
    std::uint64_t levels = 0;
    while (count > cumsumBlockElements)
    {
        count = ceilDiv(count, cumsumBlockElements);
        levels += roundUp(count, cumsumBlockElements);
    }
    return levels * 4 + 4;
}

// Scans each block of 256 on its own and stores the block totals in the scratch, then turns those
// totals into prefix sums by calling itself on them, and last adds each block's offset to its
// values. The recursion ends when one block covers the count.
bool CudaKernelSet::launchCumsum(std::uint64_t data, std::uint64_t dataOffset, std::uint64_t count,
                                 std::uint64_t sumsOffset, const DeviceMemory& scratch)
{
    if (!hasEntry(CUMSUM_SCAN) || !hasEntry(CUMSUM_OFFSETS))
        return false;
    // Nothing to sum counts as success, even with an empty scratch.
    if (count == 0)
        return true;
    // The kernels trust the scratch's size; a short one would be written past its end.
    if (scratch.empty() || scratch.size < sumsOffset + cumsumScratchSize(count))
    {
        reportError("device %u: prefix sum scratch of %llu bytes too small for %llu elements", driver.index(),
                    static_cast<unsigned long long>(scratch.size), static_cast<unsigned long long>(count));
        return false;
    }
    const auto blocks = static_cast<std::uint32_t>(ceilDiv(count, cumsumBlockElements));
    std::uint64_t sums = scratch.ptr + sumsOffset;
    std::uint64_t elements = data + dataOffset;
    void* arguments[] = {&sums, &elements};
    if (!driver.launchKernel(kernels[CUMSUM_SCAN], blocks, cumsumThreads, cumsumSharedBytes, arguments, true))
        return false;
    if (count <= cumsumBlockElements)
        return true;
    // The next level starts behind this one's sums at a 1024-byte boundary. With 100000 values and
    // an offset of 0, 391 sums take 1564 bytes, so the next level begins at 2048 and the one after
    // it at 3072, where the last 4 of the 3076 bytes lie.
    const std::uint64_t nextSums = sumsOffset + roundUp(std::uint64_t{blocks} * 4, cumsumSharedBytes);
    // The totals must be summed before they are added as offsets, so the order of the two operands
    // matters. The scratch serves as the data of the inner call, which writes its own sums behind
    // them.
    return launchCumsum(scratch.ptr, sumsOffset, blocks, nextSums, scratch) &&
           driver.launchKernel(kernels[CUMSUM_OFFSETS], blocks, cumsumThreads, 0, arguments, true);
}

// --------------------------------------------------------------------------------------------
// Render launches

void CudaKernelSet::pathTracingParams(const RenderPassBufferView& view, const KernelJob& job,
                                     KernelParamsImage& image) const
{
    buildKernelParams(device, view, job, image);
}

void CudaKernelSet::directLightingParams(const RenderPassBufferView& view, const KernelJob& job,
                                        const DirectLightingKernelFields& block, KernelParamsImage& image) const
{
    buildKernelParams(device, view, job, image);
    // These writes have to follow buildKernelParams, so that they replace whatever it put at the
    // same offsets.
    putKernelParam(image, kernelParams::causticBlur, 1.0f);
    putKernelParam(image, kernelParams::giClamp, 1e30f);
    // A raw byte copy: the field layout of the block has to match what the kernel reads from this
    // offset.
    std::memcpy(image.data() + kernelParams::kernelBlock, &block, kernelParams::directLightingBlockBytes);
}

bool CudaKernelSet::launchPathTracing(const RenderPassBufferView& view, const KernelJob& job,
                                      RenderPassInterrupt* interrupt)
{
    if (!hasEntry(PATH_TRACING))
        return false;
    KernelParamsImage image;
    pathTracingParams(view, job, image);
    // The clear comes first and its failure stops the launch, since the kernel could otherwise
    // pick up the passes of an earlier run.
    return clearPassRun() && launchBands(RenderKind::PathTracing, image, newParamsTicket(), job, interrupt);
}

bool CudaKernelSet::launchDirectLighting(const RenderPassBufferView& view, const KernelJob& job,
                                         const DirectLightingKernelFields& block, RenderPassInterrupt* interrupt)
{
    if (!hasEntry(DIRECT_LIGHTING))
        return false;
    KernelParamsImage image;
    directLightingParams(view, job, block, image);
    return clearPassRun() && launchBands(RenderKind::DirectLighting, image, newParamsTicket(), job, interrupt);
}

std::uint32_t CudaKernelSet::passesPerLaunch() const
{
    // bind resets a global whose size differs from the expected block, so a bound address also
    // means a matching layout.
    return passParams.ptr != 0 ? passRunParams::maxPasses : 1;
}

bool CudaKernelSet::launchPasses(RenderKind kind, const std::vector<KernelParamsImage>& passes, const KernelJob& job,
                                 RenderPassInterrupt* interrupt)
{
    const bool pathTracing = kind == RenderKind::PathTracing;
    // Only the two sampling kinds take pass runs, and a run longer than the global can hold is
    // refused before anything is uploaded.
    if ((!pathTracing && kind != RenderKind::DirectLighting) || !hasEntry(pathTracing ? PATH_TRACING : DIRECT_LIGHTING) ||
        passes.empty() || passes.size() > passesPerLaunch())
        return false;
    // A single pass goes the ordinary way and leaves the run block unused.
    if (passes.size() == 1)
        return clearPassRun() && launchBands(kind, passes.front(), newParamsTicket(), job, interrupt);
    // Picks served between the bands overwrite cuParams, never the run: it goes up once.
    std::vector<std::uint8_t> run(passRunParams::blockBytes, kernelParams::filler);
    const auto count = static_cast<std::uint32_t>(passes.size());
    // The count and the parameter images sit at fixed offsets, image n at passes + n * blockBytes;
    // bytes between them keep the filler.
    std::memcpy(run.data() + passRunParams::passCount, &count, sizeof count);
    for (std::size_t pass = 0; pass < passes.size(); ++pass)
        std::memcpy(run.data() + passRunParams::passes + pass * kernelParams::blockBytes, passes[pass].data(),
                    kernelParams::blockBytes);
    // Even a failed upload may have written part of the block.
    passRunLeft = true;
    if (!driver.uploadGlobal(passParams, run.data(), run.size()))
        return false;
    // The first pass goes to cuParams: the kernels take the run for the launch whose cuParams it is.
    const bool launched = launchBands(kind, passes.front(), newParamsTicket(), job, interrupt);
    // The clear is the left operand so that it runs even when the bands failed; an interrupted
    // batch gets here too, with launched true.
    return clearPassRun() && launched;
}

bool CudaKernelSet::clearPassRun()
{
    // Without the global there is no run to remove. The flag spares ordinary launches an upload
    // when no run was left behind.
    if (!passRunLeft || passParams.ptr == 0)
        return true;
    // An all-zero block has a pass count of 0.
    const std::vector<std::uint8_t> none(passRunParams::blockBytes, 0);
    if (!driver.uploadGlobal(passParams, none.data(), none.size()))
        return false;
    // Lowered only after the upload succeeded, so a failed clear is tried again by the next
    // launch.
    passRunLeft = false;
    return true;
}

bool CudaKernelSet::launchInfo(const RenderPassBufferView& view, const KernelJob& job, const InfoKernelFields& block,
                               RenderPassInterrupt* interrupt)
{
    // Both kernels are required whichever one the channel selects, so a module with just one of
    // them refuses every info launch.
    if (!hasEntry(INFO) || !hasEntry(WIREFRAME))
        return false;
    KernelParamsImage image;
    buildKernelParams(device, view, job, image);
    std::memcpy(image.data() + kernelParams::kernelBlock, &block, kernelParams::infoBlockBytes);
    return launchBands(block.infoChannel == wireframeChannel ? RenderKind::Wireframe : RenderKind::Info, image,
                       newParamsTicket(), job, interrupt);
}

std::uint32_t CudaKernelSet::effectivePriority(const KernelJob& job) const
{
    return device.usesPriority ? job.priority : std::uint32_t(RenderEngine::PRIORITY_HIGH);
}

bool CudaKernelSet::uploadParams(const KernelParamsImage& image, std::uint64_t ticket)
{
    // Tickets are compared, not contents. If a batch holds ticket 7 and a pick between two bands
    // takes 8, the next band finds 8 here and uploads its block again; without a pick, the later
    // bands skip the upload.
    if (uploadedParamsTicket == ticket)
        return true;
    // A failed upload may have written part of the block: it holds nobody's parameters.
    uploadedParamsTicket = 0;
    if (!driver.uploadGlobal(params, image.data(), image.size()))
        return false;
    uploadedParamsTicket = ticket;
    return true;
}

CudaKernelSet::BandPlan CudaKernelSet::planBands(RenderKind kind, const RenderWorkItem& window,
                                                 std::uint32_t subsample, std::uint32_t priority)
{
    const PriorityLimits& limits = kind == RenderKind::PathTracing      ? pathTracingLimits
                                   : kind == RenderKind::DirectLighting ? directLightingLimits
                                                                        : infoLimits;
    // The priority indexes the limit arrays, so a value above the high one is taken as the high
    // one.
    priority = std::min<std::uint32_t>(priority, RenderEngine::PRIORITY_HIGH);
    BandPlan plan;
    plan.pauseFactor = limits.pauseFactor[priority];
    const std::uint32_t s = subsample;
    // A reversed window or no subsampling factor yields no block, as an empty window does.
    if (s == 0 || window.windowMax[0] < window.windowMin[0] || window.windowMax[1] < window.windowMin[1])
        return plan;
    constexpr std::uint32_t tileWidth = 2 * tileUnit;
    // The window grows outwards to whole tiles, as its bounds are inclusive and may fall anywhere.
    // Rows 20 to 40 start at 16 and span 25 rows, rounded up to 32.
    const std::uint32_t xStart = window.windowMin[0] - window.windowMin[0] % tileWidth;
    const std::uint32_t yStart = window.windowMin[1] - window.windowMin[1] % bandRows;
    const std::uint64_t xSpan = roundUp(std::uint64_t{window.windowMax[0]} - xStart + 1, tileWidth);
    const std::uint64_t ySpan = roundUp(std::uint64_t{window.windowMax[1]} - yStart + 1, bandRows);
    // A block has fewer threads as subsampling grows but covers the same pixels: at subsampling 4
    // it has 4 rows of threads, 4 pixels apart, for 16 pixel rows. The minimum of 1 applies once
    // the factor exceeds the tile size.
    const std::uint32_t blockX = std::max(1u, tileWidth / s);
    const std::uint32_t blockY = std::max(1u, bandRows / s);
    const auto gridX = static_cast<std::uint32_t>(xSpan / (std::uint64_t{blockX} * s));
    const auto gridY = static_cast<std::uint32_t>(ySpan / (std::uint64_t{blockY} * s));
    // Possible with a large factor: at subsampling 32 a block covers 32 rows, so a span of 16
    // gives no grid row.
    if (gridX == 0 || gridY == 0)
        return plan;

    const std::uint64_t maxBlocks = limits.maxBlocks[priority];
    std::uint64_t bands = 1;
    // Adds bands until the rows of one band, squared, fit into the block limit, which keeps
    // launches from becoming tall and narrow. With 68 rows and a limit of 1024, one band has 68
    // rows and two have 34, both too many; three have at most 23, and 1024 / 23 leaves room for 44
    // columns.
    while (bands < gridY && maxBlocks / ceilDiv(gridY, bands) < ceilDiv(gridY, bands))
        ++bands;
    const std::uint64_t perLaunch = std::max<std::uint64_t>(1, maxBlocks / ceilDiv(gridY, bands));
    const std::uint64_t columns = ceilDiv(gridX, perLaunch);
    for (std::uint64_t band = 0; band < bands; ++band)
        for (std::uint64_t column = 0; column < columns; ++column)
        {
            // Each share ends where the next begins, so there are no gaps or overlaps and sizes
            // differ by at most one. 68 rows in 3 bands split at 0, 22, 45 and 68.
            const auto gx0 = static_cast<std::uint32_t>(column * gridX / columns);
            const auto gx1 = static_cast<std::uint32_t>((column + 1) * gridX / columns);
            const auto gy0 = static_cast<std::uint32_t>(band * gridY / bands);
            const auto gy1 = static_cast<std::uint32_t>((band + 1) * gridY / bands);
            BandLaunch launch;
            launch.grid[0] = gx1 - gx0;
            launch.grid[1] = gy1 - gy0;
            launch.block[0] = blockX;
            launch.block[1] = blockY;
            // Converts a block index to pixels: a block advances by its threads times the
            // subsampling, counted from the aligned start and not from the window's own edge.
            launch.origin[0] = static_cast<std::int32_t>(s * blockX * gx0 + xStart);
            launch.origin[1] = static_cast<std::int32_t>(s * blockY * gy0 + yStart);
            if (kind == RenderKind::Wireframe)
            {
                // A wireframe block spans twice the pixels of a sample block's threads; at
                // subsampling 4 that leaves half a block over, so the grid rounds up and the
                // kernel skips what lies beyond the window.
                launch.block[0] = 2 * s * blockX;
                // Five sample columns become 10 at subsampling 1, 5 at 2, and 3 at 4, where 10 / 4
                // is rounded up.
                launch.grid[0] = static_cast<std::uint32_t>(ceilDiv(std::uint64_t{gx1 - gx0} * 2, s));
                // Eight bytes per thread of the block, so it has to follow the widening of
                // block[0].
                launch.sharedBytes = launch.block[0] * blockY * 8;
            }
            plan.launches.push_back(launch);
        }
    return plan;
}

bool CudaKernelSet::launchBands(RenderKind kind, const KernelParamsImage& image, std::uint64_t ticket,
                                const KernelJob& job, RenderPassInterrupt* interrupt)
{
    const BandPlan plan = planBands(kind, job.workItem, job.subsample, effectivePriority(job));
    if (plan.launches.empty())
    {
        // Reported, yet not a failure: the caller goes on as after a finished batch.
        reportError("Invalid image size");
        return true;
    }
    const KernelEntry& entry = kernels[kind == RenderKind::PathTracing      ? PATH_TRACING
                                       : kind == RenderKind::DirectLighting ? DIRECT_LIGHTING
                                       : kind == RenderKind::Wireframe      ? WIREFRAME
                                                                            : INFO];
    // A restart drops the batch's samples: a launch may end between its blocks once one is due.
    std::function<bool()> abandon;
    // Without an interrupt the function stays empty.
    if (interrupt != nullptr)
        abandon = [interrupt] { return interrupt->batchAbandoned(); };
    for (const BandLaunch& launch : plan.launches)
    {
        // Repeated for each band, because shouldContinue below may have served a pick that
        // replaced the parameters.
        if (!uploadParams(image, ticket))
            return false;
        std::int32_t offsetX = launch.origin[0], offsetY = launch.origin[1];
        void* arguments[] = {&offsetX, &offsetY};
        const auto start = std::chrono::steady_clock::now();
        if (!driver.launchKernel2D(entry, launch.grid[0], launch.grid[1], launch.block[0], launch.block[1],
                                   launch.sharedBytes, arguments, true, abandon))
            return false;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Asked after each band, the last included. Stopping returns true, since an interruption
        // is no driver failure, and skips the pause.
        if (interrupt != nullptr && !interrupt->shouldContinue())
            return true;
        pauseAfterLaunch(seconds, plan.pauseFactor);
    }
    return true;
}

// A launch of 0.25 s with factor 100 and 10 ms of extra sleep pauses for 25 + 10 = 35 ms. One of
// 0.02 s would give 2 ms and is raised to 5 before the extra is added.
void CudaKernelSet::pauseAfterLaunch(double launchSeconds, std::uint32_t factor)
{
    const std::uint32_t extra = device.integrationSleepTime;
    if (factor == 0 && extra == 0)
        return;
    const double scaled = std::floor(launchSeconds * factor);
    // Limits the proportional part to a minute, which also keeps the conversion to an integer in
    // range.
    const auto proportional = static_cast<std::uint32_t>(std::min(scaled, 60000.0));
    sleep(std::max<std::uint32_t>(5, proportional) + extra);
}
