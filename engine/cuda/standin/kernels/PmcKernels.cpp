// The PMC kernels: Markov chains over the path tracer's primary sample space, one per thread.
// Each launch gives every chain one proposal, a large step (a fresh, independent path) or a
// small step (every stored dimension perturbed a little), accepted in proportion to the
// importance of the two paths (the mean of their XYZ). Both paths go to the film with their
// expected share, scaled by the mean importance of the seeding paths over their own importance,
// so that the chains' samples converge to the path-traced image. While the chains are seeded
// (large steps only) the paths count as plain path-traced samples. Every launch adds its
// sample count evenly to the weights of the window's pixels; coverage comes from the large
// steps alone, which are spread evenly over the window.
//
// Chain state (72 words): 0 to 3 the random state (a four-word Tausworthe generator), 4 and 5
// the current path's pixel, 6 its dimension seed, 7 how many leading dimensions the path record
// holds (the others come from the seed), 8 its importance, 9 the scan's prefix, 10 the latest
// path's importance, 11 the rejections in a row, 12 to 14 the current path's BEAUTY XYZ, 15 the
// number of pass entries and from 16 the entries (slot, X, Y, Z). Path records hold the current
// path's leading dimensions, grouped by launch block (PmcChainLayout.h).
#include "contract/PmcChainLayout.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "cuda/standin/kernels/PathTracer.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cudaStandIn {

namespace pmcKernelsDetail {

using traceKernels::SampleRandom;

namespace word {
constexpr std::uint32_t pixelX = 4;
constexpr std::uint32_t pixelY = 5;
constexpr std::uint32_t seed = 6;
constexpr std::uint32_t storedValues = 7;
constexpr std::uint32_t importance = 8;
constexpr std::uint32_t prefix = pmcLayout::prefixWord;
constexpr std::uint32_t weight = pmcLayout::weightWord;
constexpr std::uint32_t rejects = 11;
constexpr std::uint32_t beauty = 12;
constexpr std::uint32_t entryCount = 15;
constexpr std::uint32_t entries = 16;
constexpr std::uint32_t entryWords = 4;
constexpr std::uint32_t maxEntries = (pmcLayout::chainStateWords - entries) / entryWords;
} // namespace word

static_assert(word::maxEntries >= passSlot::count - 1 - 8, "room for every slot one path can reach");

constexpr std::uint32_t maxRecordLength = pmcLayout::pathRecordLength(pmcLayout::maxDepth);
// Kelemen's small step: perturbations between these sizes, exponentially distributed.
constexpr float smallestStep = 1.0f / 1024.0f;
constexpr float largestStep = 1.0f / 64.0f;

float loadFloat(const std::uint32_t* words, std::uint32_t index)
{
    float value;
    std::memcpy(&value, words + index, 4);
    return value;
}

void storeFloat(std::uint32_t* words, std::uint32_t index, float value)
{
    std::memcpy(words + index, &value, 4);
}

float unitOf(std::uint32_t bits)
{
    return float(bits >> 8) * (1.0f / 16777216.0f);
}

// L'Ecuyer's LFSR113 on the chain's four words; words below a component's minimum are raised
// to it, so that any words the host drew give a working generator.
class ChainRandom
{
public:
    explicit ChainRandom(const std::uint32_t* words)
    {
        static const std::uint32_t minimum[4] = {2, 8, 16, 128};
        for (int i = 0; i < 4; ++i)
            z[i] = words[i] < minimum[i] ? words[i] + minimum[i] : words[i];
    }

    void store(std::uint32_t* words) const { std::copy(z, z + 4, words); }

    std::uint32_t next()
    {
        std::uint32_t b = ((z[0] << 6) ^ z[0]) >> 13;
        z[0] = ((z[0] & 4294967294u) << 18) ^ b;
        b = ((z[1] << 2) ^ z[1]) >> 27;
        z[1] = ((z[1] & 4294967288u) << 2) ^ b;
        b = ((z[2] << 13) ^ z[2]) >> 21;
        z[2] = ((z[2] & 4294967280u) << 7) ^ b;
        b = ((z[3] << 3) ^ z[3]) >> 12;
        z[3] = ((z[3] & 4294967168u) << 13) ^ b;
        return z[0] ^ z[1] ^ z[2] ^ z[3];
    }

    float uniform() { return unitOf(next()); }

private:
    std::uint32_t z[4];
};

// Dimension d of the sample vector a seed stands for.
float seededValue(std::uint32_t seed, std::uint32_t d)
{
    return unitOf(SampleRandom::mix(seed ^ SampleRandom::mix(d * 0x9E3779B9u + 0x7F4A7C15u)));
}

float perturbed(float value, ChainRandom& random)
{
    const float direction = random.uniform();
    const float step = largestStep * std::exp(-std::log(largestStep / smallestStep) * random.uniform());
    float moved = direction < 0.5f ? value + step : value - step;
    moved -= std::floor(moved);
    return std::min(moved, 0.99999994f);
}

// The proposal's vector: its leading dimensions held here, the rest from its seed.
class ProposalSamples : public PrimarySampleSource
{
public:
    std::uint32_t seed = 0;
    std::uint32_t held = 0;
    float values[maxRecordLength] = {};

    float next() override
    {
        const std::uint32_t d = dimension++;
        return d < held ? values[d] : seededValue(seed, d);
    }

private:
    std::uint32_t dimension = 0;
};

// What the PMC block and the chain buffers of cuParams say.
struct PmcBatch
{
    float largeStepShare = 1.0f;
    std::int32_t maxRejects = 0;
    CUdeviceptr pathRecords = 0;
    std::uint32_t recordLength = 0;
    float normalisation = 0.0f;
    CUdeviceptr chainStates = 0;

    static PmcBatch read(const unsigned char* p)
    {
        namespace kp = kernelParams;
        using traceKernels::read;
        PmcBatch b;
        b.largeStepShare = read<float>(p, kp::pmcExplorationStrength);
        b.maxRejects = read<std::int32_t>(p, kp::pmcMaxRejects);
        b.pathRecords = read<std::uint64_t>(p, kp::pmcPathRecords);
        b.recordLength = std::min(read<std::uint32_t>(p, kp::pmcPathRecordLength), maxRecordLength);
        b.normalisation = read<float>(p, kp::pmcWeightNorm);
        b.chainStates = read<std::uint64_t>(p, kp::pmcChainStates);
        if (!(b.largeStepShare > 0.0f))
            b.largeStepShare = 1.0f;
        if (!(b.normalisation > 0.0f) || !std::isfinite(b.normalisation))
            b.normalisation = 0.0f;
        return b;
    }

    bool seeding() const { return largeStepShare >= 1.0f; }
};

// The window as whole s × s pixel blocks, the places a path can start from.
struct WindowBlocks
{
    std::uint32_t origin[2] = {0, 0};
    std::uint32_t count[2] = {0, 0};
    std::uint32_t s = 1;

    explicit WindowBlocks(const traceKernels::BatchParams& screen) : s(screen.subsample)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            origin[axis] = screen.windowMin[axis] - screen.windowMin[axis] % s;
            if (screen.windowMax[axis] >= origin[axis])
                count[axis] = (screen.windowMax[axis] - origin[axis]) / s + 1;
        }
    }

    std::uint64_t total() const { return std::uint64_t(count[0]) * count[1]; }

    std::uint32_t pixel(int axis, float u) const
    {
        const auto index = std::min(count[axis] - 1, std::uint32_t(u * float(count[axis])));
        return origin[axis] + s * index;
    }
};

float importanceOf(const float xyz[3])
{
    return std::max(0.0f, (xyz[0] + xyz[1] + xyz[2]) * (1.0f / 3.0f));
}

// Splats from many chains meet in one pixel at once.
void atomicAdd(float* target, float value)
{
    float expected;
    __atomic_load(target, &expected, __ATOMIC_RELAXED);
    float desired;
    do
        desired = expected + value;
    while (!__atomic_compare_exchange(target, &expected, &desired, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
}

class ChainFilm
{
public:
    ChainFilm(const BlockContext& block, const PathTraceBatch& batch) : block(block), batch(batch) {}

    // Adds the values of a path, scaled, to the s × s block at (x, y); the weights are the
    // launch's to add.
    bool addPath(std::uint32_t x, std::uint32_t y, const FilmSample& sample, float scale) const
    {
        return forEachPixel(x, y, [&](std::uint64_t row, std::uint64_t column) {
            for (int slot = 0; slot < passSlot::count; ++slot)
                if (!addToSlot(slot, row, column, sample.value[slot], scale))
                    return false;
            return true;
        });
    }

    bool addCoverage(std::uint32_t x, std::uint32_t y, float coverage) const
    {
        const CUdeviceptr buffer = batch.alphaBuffers[passSlot::beauty];
        if (buffer == 0 || coverage == 0.0f)
            return true;
        return forEachPixel(x, y, [&](std::uint64_t row, std::uint64_t column) {
            float* alpha = block.deviceArray<float>(buffer + row * batch.alphaPitch + column * 4, 1);
            if (alpha == nullptr)
                return false;
            atomicAdd(alpha, coverage);
            return true;
        });
    }

    // Each pixel of the block gains the share of the launch's samples that lands there.
    bool addWeight(std::uint32_t x, std::uint32_t y, float weight) const
    {
        const CUdeviceptr buffer = batch.passBuffers[passSlot::beauty];
        if (buffer == 0)
            return true;
        return forEachPixel(x, y, [&](std::uint64_t row, std::uint64_t column) {
            auto* pixel = block.deviceArray<kernelFormats::FilmPixel>(buffer + row * batch.passPitch + column * 16, 1);
            if (pixel == nullptr)
                return false;
            atomicAdd(&pixel->w, weight);
            return true;
        });
    }

    bool addToSlot(int slot, std::uint64_t row, std::uint64_t column, const float xyz[3], float scale) const
    {
        const CUdeviceptr buffer = batch.passBuffers[slot];
        if (buffer == 0 || (slot != passSlot::beauty && (batch.passMask & passMaskOfSlot(slot)) == 0))
            return true;
        if (xyz[0] == 0.0f && xyz[1] == 0.0f && xyz[2] == 0.0f)
            return true;
        auto* pixel = block.deviceArray<kernelFormats::FilmPixel>(buffer + row * batch.passPitch + column * 16, 1);
        if (pixel == nullptr)
            return false;
        atomicAdd(&pixel->x, scale * xyz[0]);
        atomicAdd(&pixel->y, scale * xyz[1]);
        atomicAdd(&pixel->z, scale * xyz[2]);
        return true;
    }

private:
    template <typename Visit>
    bool forEachPixel(std::uint32_t x, std::uint32_t y, Visit visit) const
    {
        const traceKernels::BatchParams& screen = batch.screen;
        for (std::uint32_t dy = 0; dy < screen.subsample && y + dy < screen.filmHeight; ++dy)
            for (std::uint32_t dx = 0; dx < screen.subsample && x + dx < screen.filmWidth; ++dx)
                if (!visit(std::uint64_t(y + dy), std::uint64_t(x + dx)))
                    return false;
        return true;
    }

    const BlockContext& block;
    const PathTraceBatch& batch;
};

// The current path of a chain as its state keeps it: BEAUTY and the other slots it reached.
void storePath(std::uint32_t* state, const FilmSample& sample)
{
    for (int c = 0; c < 3; ++c)
        storeFloat(state, word::beauty + c, sample.value[passSlot::beauty][c]);
    std::uint32_t entries = 0;
    for (int slot = passSlot::beauty + 1; slot < passSlot::count && entries < word::maxEntries; ++slot)
    {
        const float* xyz = sample.value[slot];
        if (xyz[0] == 0.0f && xyz[1] == 0.0f && xyz[2] == 0.0f)
            continue;
        std::uint32_t* entry = state + word::entries + entries * word::entryWords;
        entry[0] = std::uint32_t(slot);
        for (int c = 0; c < 3; ++c)
            storeFloat(entry, 1 + c, xyz[c]);
        ++entries;
    }
    state[word::entryCount] = entries;
}

FilmSample loadPath(const std::uint32_t* state)
{
    FilmSample sample;
    for (int c = 0; c < 3; ++c)
        sample.value[passSlot::beauty][c] = loadFloat(state, word::beauty + c);
    const std::uint32_t entries = std::min(state[word::entryCount], word::maxEntries);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const std::uint32_t* entry = state + word::entries + i * word::entryWords;
        if (entry[0] == 0 || entry[0] >= std::uint32_t(passSlot::count))
            continue;
        for (int c = 0; c < 3; ++c)
            sample.value[entry[0]][c] = loadFloat(entry, 1 + c);
    }
    return sample;
}

struct ChainStep
{
    const BlockContext& block;
    const PathTraceBatch& batch;
    const PmcBatch& pmc;
    const PathTracer& tracer;
    const WindowBlocks& window;
    const ChainFilm& film;

    // One proposal of the chain whose state and path record (values `stride` floats apart)
    // are given. False when the film is not device memory.
    bool run(std::uint32_t* state, float* record, std::uint32_t stride) const
    {
        ChainRandom random(state);
        const std::uint32_t length = pmc.recordLength;
        const float currentImportance = loadFloat(state, word::importance);
        const bool chosenLarge = pmc.seeding() || random.uniform() < pmc.largeStepShare;
        const bool forcedLarge = pmc.maxRejects > 0 && state[word::rejects] >= std::uint32_t(pmc.maxRejects);
        const bool large = chosenLarge || forcedLarge;

        ProposalSamples proposal;
        if (large)
            proposal.seed = random.next();
        else
        {
            proposal.seed = state[word::seed];
            const std::uint32_t stored = std::min(state[word::storedValues], length);
            for (std::uint32_t d = 0; d < length; ++d)
                proposal.values[d] =
                    perturbed(d < stored ? record[d * stride] : seededValue(proposal.seed, d), random);
            proposal.held = length;
        }
        PathSamples samples(batch, proposal);
        const std::uint32_t x = window.pixel(0, samples.next());
        const std::uint32_t y = window.pixel(1, samples.next());
        FilmSample path = tracer.trace(x, y, samples);
        float importance = importanceOf(path.value[passSlot::beauty]);
        if (!path.isFinite() || !std::isfinite(importance))
        {
            countDroppedSample(block);
            path = FilmSample();
            importance = 0.0f;
        }

        bool splatted = true;
        float accept = 1.0f;
        if (pmc.seeding())
            splatted = film.addPath(x, y, path, 1.0f) && film.addCoverage(x, y, path.alpha);
        else
        {
            accept = currentImportance > 0.0f ? std::min(1.0f, importance / currentImportance) : 1.0f;
            if (accept < 1.0f && pmc.normalisation > 0.0f)
                splatted = film.addPath(state[word::pixelX], state[word::pixelY], loadPath(state),
                                        (1.0f - accept) * pmc.normalisation / currentImportance);
            if (splatted && accept > 0.0f && importance > 0.0f && pmc.normalisation > 0.0f)
                splatted = film.addPath(x, y, path, accept * pmc.normalisation / importance);
            // Large steps chosen by chance are spread evenly: coverage from them needs no weight
            // but their share.
            if (splatted && chosenLarge)
                splatted = film.addCoverage(x, y, path.alpha / pmc.largeStepShare);
        }

        storeFloat(state, word::weight, importance);
        if (pmc.seeding() || random.uniform() < accept)
        {
            state[word::pixelX] = x;
            state[word::pixelY] = y;
            state[word::seed] = proposal.seed;
            state[word::storedValues] = proposal.held;
            for (std::uint32_t d = 0; d < proposal.held; ++d)
                record[d * stride] = proposal.values[d];
            storeFloat(state, word::importance, importance);
            state[word::rejects] = 0;
            storePath(state, path);
        }
        else
            ++state[word::rejects];
        random.store(state);
        return splatted;
    }
};

void traceChains(BlockContext& block, void* const*)
{
    const unsigned char* params = block.global(kernelGlobal::params);
    const unsigned char* cameraBlock = block.global(kernelGlobal::camera);
    if (params == nullptr || cameraBlock == nullptr)
        return;
    const PathTraceBatch batch = PathTraceBatch::read(params, false);
    const PmcBatch pmc = PmcBatch::read(params);
    const std::uint32_t group = block.blockDim.x * block.blockDim.y;
    const std::uint64_t threads = std::uint64_t(block.gridDim.x) * group;
    const std::uint64_t firstThread = std::uint64_t(block.blockIdx.x) * group;
    auto* states = block.deviceArray<std::uint32_t>(pmc.chainStates + firstThread * pmcLayout::chainStateBytes,
                                                    std::size_t(group) * pmcLayout::chainStateWords);
    auto* records = block.deviceArray<float>(pmc.pathRecords + firstThread * pmc.recordLength * 4,
                                             std::size_t(group) * pmc.recordLength);
    if (states == nullptr || (records == nullptr && pmc.recordLength != 0))
        return;

    const TracingLaunch launch(block, batch, cameraBlock, false);
    const WindowBlocks window(batch.screen);
    const ChainFilm film(block, batch);
    const ChainStep step{block, batch, pmc, launch.tracer, window, film};
    if (window.total() == 0)
        return;

    const float launchWeight = float(double(threads) / double(window.total()));
    for (std::uint32_t lane = 0; lane < group; ++lane)
    {
        float* record = records != nullptr ? records + lane : nullptr;
        if (!step.run(states + std::size_t(lane) * pmcLayout::chainStateWords, record, group))
            return;
        for (std::uint64_t b = firstThread + lane; b < window.total(); b += threads)
            if (!film.addWeight(window.origin[0] + window.s * std::uint32_t(b % window.count[0]),
                                window.origin[1] + window.s * std::uint32_t(b / window.count[0]), launchWeight))
                return;
    }
}

// The chain states of one scan block, or null.
std::uint32_t* scanBlockStates(const BlockContext& block, CUdeviceptr states)
{
    return block.deviceArray<std::uint32_t>(
        states + std::uint64_t(block.blockIdx.x) * pmcLayout::scanBlockStates * pmcLayout::chainStateBytes,
        std::size_t(pmcLayout::scanBlockStates) * pmcLayout::chainStateWords);
}

void scanWeights(BlockContext& block, void* const* arguments)
{
    float* sum = block.deviceArray<float>(argument<CUdeviceptr>(arguments, 0) + block.blockIdx.x * 4, 1);
    std::uint32_t* states = scanBlockStates(block, argument<CUdeviceptr>(arguments, 1));
    if (sum == nullptr || states == nullptr)
        return;
    float running = 0.0f;
    for (std::uint32_t i = 0; i < pmcLayout::scanBlockStates; ++i)
    {
        std::uint32_t* state = states + std::size_t(i) * pmcLayout::chainStateWords;
        const float weight = loadFloat(state, word::weight);
        storeFloat(state, word::prefix, running);
        // A weight that is no number adds nothing, so that one bad path cannot spoil the sum.
        if (weight > 0.0f && std::isfinite(weight))
            running += weight;
    }
    *sum = running;
}

void addScanOffsets(BlockContext& block, void* const* arguments)
{
    const float* offset = block.deviceArray<float>(argument<CUdeviceptr>(arguments, 0) + block.blockIdx.x * 4, 1);
    std::uint32_t* states = scanBlockStates(block, argument<CUdeviceptr>(arguments, 1));
    if (offset == nullptr || states == nullptr)
        return;
    for (std::uint32_t i = 0; i < pmcLayout::scanBlockStates; ++i)
    {
        std::uint32_t* state = states + std::size_t(i) * pmcLayout::chainStateWords;
        storeFloat(state, word::prefix, loadFloat(state, word::prefix) + *offset);
    }
}

// Picks `picks` chains in proportion to their weights, by stratified points over the scanned
// weights; without any weight the picks spread evenly.
void chooseSeeds(BlockContext& block, void* const* arguments)
{
    const auto picks = argument<std::uint32_t>(arguments, 0);
    const auto count = argument<std::uint32_t>(arguments, 1);
    const auto total = argument<float>(arguments, 2);
    const auto statesAddress = argument<CUdeviceptr>(arguments, 3);
    if (picks == 0 || count == 0)
        return;
    const auto* states =
        block.deviceArray<std::uint32_t>(statesAddress, std::size_t(count) * pmcLayout::chainStateWords);
    auto* candidates = block.deviceArray<std::uint32_t>(argument<CUdeviceptr>(arguments, 4), picks);
    if (states == nullptr || candidates == nullptr)
        return;
    std::uint32_t totalBits;
    std::memcpy(&totalBits, &total, 4);
    const float offset = unitOf(SampleRandom::mix(states[0] ^ SampleRandom::mix(totalBits ^ picks)));
    auto valueOf = [&](std::uint32_t i, std::uint32_t index) {
        return loadFloat(states + std::size_t(i) * pmcLayout::chainStateWords, index);
    };
    for (std::uint32_t lane = 0; lane < block.blockDim.x; ++lane)
    {
        const std::uint64_t k = std::uint64_t(block.blockIdx.x) * block.blockDim.x + lane;
        if (k >= picks)
            return;
        if (!(total > 0.0f) || !std::isfinite(total))
        {
            candidates[k] = std::uint32_t(k * count / picks);
            continue;
        }
        const float point = (float(k) + offset) / float(picks) * total;
        // The last state whose prefix lies at or below the point.
        std::uint32_t low = 0, high = count;
        while (high - low > 1)
        {
            const std::uint32_t middle = low + (high - low) / 2;
            (valueOf(middle, word::prefix) <= point ? low : high) = middle;
        }
        // Rounding can land the point on a state without weight: take the nearest one before.
        while (low > 0 && !(valueOf(low, word::weight) > 0.0f))
            --low;
        candidates[k] = low;
    }
}

void copySeeds(BlockContext& block, void* const* arguments)
{
    const auto picks = argument<std::uint32_t>(arguments, 0);
    const auto length = argument<std::uint32_t>(arguments, 1);
    const auto candidatesAddress = argument<CUdeviceptr>(arguments, 2);
    const auto recordsAddress = argument<CUdeviceptr>(arguments, 3);
    const auto statesAddress = argument<CUdeviceptr>(arguments, 4);
    const auto valuesAddress = argument<CUdeviceptr>(arguments, 5);
    const auto chosenAddress = argument<CUdeviceptr>(arguments, 6);
    const std::uint32_t group = block.blockDim.x;
    for (std::uint32_t lane = 0; lane < group; ++lane)
    {
        const std::uint64_t k = std::uint64_t(block.blockIdx.x) * group + lane;
        if (k >= picks)
            return;
        const auto* candidate = block.deviceArray<std::uint32_t>(candidatesAddress + k * 4, 1);
        if (candidate == nullptr)
            return;
        const std::uint64_t c = *candidate;
        const auto* state = block.deviceArray<std::uint32_t>(statesAddress + c * pmcLayout::chainStateBytes,
                                                             pmcLayout::chainStateWords);
        auto* chosen = block.deviceArray<std::uint32_t>(chosenAddress + k * pmcLayout::chainStateBytes,
                                                        pmcLayout::chainStateWords);
        if (state == nullptr || chosen == nullptr)
            return;
        std::copy(state, state + pmcLayout::chainStateWords, chosen);
        // Only the leading values travel with a seed; the rest comes from its dimension seed.
        chosen[word::storedValues] = std::min(chosen[word::storedValues], pmcLayout::seedValues);
        for (std::uint32_t v = 0; v < pmcLayout::seedValues && v < length; ++v)
        {
            const auto* from =
                block.deviceArray<float>(recordsAddress + pmcLayout::groupedIndex(c, v, length, group) * 4, 1);
            auto* to = block.deviceArray<float>(
                valuesAddress + pmcLayout::groupedIndex(k, v, pmcLayout::seedValues, group) * 4, 1);
            if (from == nullptr || to == nullptr)
                return;
            *to = *from;
        }
    }
}

} // namespace pmcKernelsDetail

namespace {
[[maybe_unused]] const bool pmcRegistered =
    registerKernel({"do_trace_paths", {}, {0, 0, 0}, 0, pmcKernelsDetail::traceChains}) &&
    registerKernel({"do_cumsum_pmc_scan_blocks", {8, 8}, {128, 1, 1}, 1024, pmcKernelsDetail::scanWeights}) &&
    registerKernel({"do_cumsum_pmc_add_offsets", {8, 8}, {128, 1, 1}, 0, pmcKernelsDetail::addScanOffsets}) &&
    registerKernel({"do_choose_seed_samples", {4, 4, 4, 8, 8}, {128, 1, 1}, 512, pmcKernelsDetail::chooseSeeds}) &&
    registerKernel({"do_copy_seed_samples", {4, 4, 8, 8, 8, 8, 8}, {0, 0, 0}, 0, pmcKernelsDetail::copySeeds});
} // namespace

} // namespace cudaStandIn
