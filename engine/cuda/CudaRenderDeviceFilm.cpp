// The film of a render device: one float4 buffer per pass (the shadow passes share one), the
// alpha and info tables, the output buffer tone mapping writes, and the post-processing buffers.
#include "cuda/CudaRenderDevice.h"

#include "base/Log.h"
#include "contract/KernelTiles.h"
#include "cuda/RenderPassBuffers.h"
#include "image/RenderPassIdSet.h"

namespace {

// Film rows and columns are padded to whole kernel blocks.
constexpr std::uint32_t filmColumnMultiple = kernelTiles::tileWidth;
constexpr std::uint32_t filmRowMultiple = kernelTiles::tileHeight;
// The output buffer is padded more widely than the film: by the tests' figures, 1921 columns
// become 1928 in the film and 1952 in the output.
constexpr std::uint32_t outputColumnMultiple = 8 * kernelTiles::tileUnit;

// The sum is formed in 64 bits because a value near the 32-bit limit would otherwise wrap to a
// tiny size. A result too large for 32 bits becomes the largest multiple that fits, so 0xFFFFFFFF
// with a multiple of 16 gives 0xFFFFFFF0. 0 stays 0, which the callers take as an empty film;
// multiple must not be 0.
std::uint32_t roundUp(std::uint32_t value, std::uint32_t multiple)
{
    const std::uint64_t rounded = (std::uint64_t{value} + multiple - 1) / multiple * multiple;
    return rounded > 0xFFFFFFFFull ? 0xFFFFFFFFu / multiple * multiple : std::uint32_t(rounded);
}

// The film a pass set needs: its passes without POST_PROC, which has no buffer, and the number
// of buffers, with one for all shadow passes together.
struct FilmLayout
{
    RenderPassIdSet passes;
    std::vector<RenderPassId> shadowPasses;
    std::size_t bufferCount = 0;

    // Beauty, sunlight, POST_PROC and three shadow passes give a count of 3: two buffers of their
    // own and the shared one. The counting has to follow allocatePassBuffers, or setFilm would not
    // recognise the film it built.
    explicit FilmLayout(const RenderPassIdSet& requested)
    {
        for (RenderPassId pass : requested)
        {
            if (pass == RENDER_PASS_POST_PROC)
                continue;
            passes.insert(pass);
            if (isShadowPass(pass))
                shadowPasses.push_back(pass);
            else
                ++bufferCount;
        }
        bufferCount += shadowPasses.empty() ? 0 : 1;
    }
};

} // namespace

// The info film comes before the alpha tables because the info alpha takes its size from it. A
// helper that fails has already freed all film tables and set the size to 0 x 0, so the next call
// with a real size starts afresh.
bool CudaRenderDevice::setFilm(std::uint32_t width, std::uint32_t height, bool alphaEnabled,
                               const RenderPassIdSet& passes, bool info)
{
    // Compared as buffers: a set with shadow passes or POST_PROC would otherwise never match
    // the film built for it and be reallocated, losing its samples, on every call.
    const FilmLayout layout(passes);
    // The requested size is compared, not the padded one: going from 64 x 48 to 64 x 40 rebuilds
    // the film although both pad to 48 rows.
    const bool keepFilm = width == filmSize[0] && height == filmSize[1] &&
                          layout.bufferCount == film->buffers().size() && film->hasPasses(layout.passes);
    bool built = false;
    if (!keepFilm)
    {
        freeFilmBuffers();
        // Has to stand between the two calls: freeFilmBuffers resets the size to 0 x 0 and
        // allocatePassBuffers reads it.
        filmSize = {width, height};
        if (!allocatePassBuffers(passes))
            return false;
        built = true;
    }
    if (!updateInfoBuffers(info) || !updateAlphaBuffers(alphaEnabled, passes))
        return false;
    // A kept film holds samples and must not be cleared. Info and alpha tables are zeroed by their
    // own helpers when they are created.
    if (built)
        film->clear();
    // An empty size succeeds without buffers. With 64 x 48 and POST_PROC alone, the output buffer
    // has been allocated by now, and freeFilmBuffers below gives it back.
    if (!film->empty() || width == 0 || height == 0)
    {
        refreshMemoryFigures();
        return true;
    }
    Log::error("CUDA device %d: Failed to update film buffers, because no render passes were specified ", handle());
    freeFilmBuffers();
    return false;
}

bool CudaRenderDevice::allocatePassBuffers(const RenderPassIdSet& passes)
{
    const std::uint32_t paddedWidth = roundUp(filmSize[0], filmColumnMultiple);
    const std::uint32_t paddedHeight = roundUp(filmSize[1], filmRowMultiple);
    if (paddedWidth == 0 || paddedHeight == 0)
        return true;
    film->setSize(paddedWidth, paddedHeight);
    std::vector<RenderPassId> shadowPasses;
    for (RenderPassId pass : passes)
    {
        if (pass == RENDER_PASS_POST_PROC)
            continue;
        if (isShadowPass(pass))
        {
            shadowPasses.push_back(pass);
            continue;
        }
        if (!film->addPass(pass))
        {
            Log::error("CUDA device %d: failed to allocate film buffer for pass \"%s\"", handle(),
                       renderPassName(pass));
            freeFilmBuffers();
            return false;
        }
    }
    // The shared buffer is added after the loop, once all its passes are known; adding it per pass
    // would allocate one each.
    if (!shadowPasses.empty() && !film->addSharedBuffer(shadowPasses))
    {
        Log::error("CUDA device %d: failed to allocate shadow pass film buffer", handle());
        freeFilmBuffers();
        return false;
    }
    output = allocPitchedMemory(4, roundUp(filmSize[0], outputColumnMultiple), paddedHeight);
    if (output.empty())
    {
        Log::error("device %u: failed to allocate film buffers", index());
        freeFilmBuffers();
        return false;
    }
    return true;
}

bool CudaRenderDevice::updateInfoBuffers(bool info)
{
    if (!info)
    {
        infoFilm->freeAll();
        return true;
    }
    // Without a film there is no size to give the info film.
    if (!infoFilm->empty() || film->empty())
        return true;
    // These sizes are already padded. An info film that exists still fits, because a new film size
    // passes through freeFilmBuffers, which empties this table too.
    infoFilm->setSize(film->width(), film->height());
    if (infoFilm->addPass(RENDER_PASS_BEAUTY) && infoFilm->clear())
        return true;
    Log::error("CUDA device %d: Failed to update info buffers", handle());
    freeFilmBuffers();
    return false;
}

bool CudaRenderDevice::updateAlphaBuffers(bool alphaEnabled, const RenderPassIdSet& passes)
{
    if (!alphaEnabled)
    {
        alpha->freeAll();
        infoAlpha->freeAll();
        return true;
    }
    bool allocated = true;
    if (alpha->empty() && !film->empty())
    {
        alpha->setSize(film->width(), film->height());
        // LAYER_COLOR_SHADOWS gets no alpha. An existing alpha table needs no check against the
        // passes, since a changed set has rebuilt the film and emptied the table.
        std::vector<RenderPassId> shadowPasses;
        for (RenderPassId pass : {RENDER_PASS_LAYER_BLACK_SHADOWS, RENDER_PASS_LAYER_SHADOWS})
            if (passes.contains(pass))
                shadowPasses.push_back(pass);
        allocated = alpha->addPass(RENDER_PASS_BEAUTY) &&
                    (shadowPasses.empty() || alpha->addSharedBuffer(shadowPasses)) && alpha->clear();
    }
    if (allocated && infoAlpha->empty() && !infoFilm->empty())
    {
        infoAlpha->setSize(infoFilm->width(), infoFilm->height());
        allocated = infoAlpha->addPass(RENDER_PASS_BEAUTY) && infoAlpha->clear();
    }
    if (allocated)
        return true;
    Log::error("CUDA device %d: Failed to update alpha buffers", handle());
    freeFilmBuffers();
    return false;
}

void CudaRenderDevice::clearFilm(const FilmRegion* region)
{
    // Both corners belong to the region, so equal corners still clear one pixel; a maximum below
    // its minimum on either axis selects the whole film.
    const bool whole = region == nullptr || region->maxX < region->minX || region->maxY < region->minY;
    for (RenderPassBuffers* table : {film.get(), alpha.get(), infoFilm.get()})
    {
        if (whole)
            table->clear();
        else
            table->clearRegion(region->minX, region->minY, region->maxX, region->maxY);
    }
}

// Also the common failure path of setFilm and its helpers. Post-processing and preview buffers
// stay as they are.
void CudaRenderDevice::freeFilmBuffers()
{
    for (RenderPassBuffers* table : {film.get(), alpha.get(), infoFilm.get(), infoAlpha.get()})
        table->freeAll();
    freePitchedMemory(output);
    filmSize = {0, 0};
    refreshMemoryFigures();
}

bool CudaRenderDevice::setPostProcessing(std::uint32_t width, std::uint32_t height)
{
    // The first factor is widened so that the product is computed in 64 bits.
    const std::uint64_t pixels =
        std::uint64_t{roundUp(width, filmColumnMultiple)} * roundUp(height, filmRowMultiple);
    const std::uint64_t bytes = 2 * pixels;
    if (bytes == 0)
    {
        freePostProcessingBuffers();
        return true;
    }
    const std::uint64_t targets[3] = {bytes, bytes, 3 * bytes};
    bool complete = true;
    for (int i = 0; i < 3; ++i)
    {
        // Sizes that pad alike reuse the buffers: 97 x 60 and 100 x 50 both become 104 x 64.
        // Otherwise the old buffer is freed before the new one is allocated, so the two do not
        // occupy memory together.
        if (postProcessing[i].size == targets[i] && !postProcessing[i].empty())
            continue;
        freeMemory(postProcessing[i]);
        postProcessing[i] = allocMemory(targets[i]);
        complete = complete && !postProcessing[i].empty();
    }
    // The third buffer is zeroed on each successful call, even when it was kept; the first two
    // keep whatever they held.
    if (complete && clearMemory(postProcessing[2]))
    {
        refreshMemoryFigures();
        return true;
    }
    Log::error("device %u: failed to allocate post-proc buffers", index());
    freePostProcessingBuffers();
    return false;
}

void CudaRenderDevice::freePostProcessingBuffers()
{
    for (DeviceMemory& buffer : postProcessing)
        freeMemory(buffer);
    refreshMemoryFigures();
}
