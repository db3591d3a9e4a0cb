// The material and texture preview kernels: the previewed item of the active data context's
// shader program on a sphere ("mprev") or on a square plane ("tprev") of the preview size, seen
// straight on by an orthographic camera and lit by a fixed key light and a soft sky, over a
// checkerboard that shows through transparent parts. Each block holds one film column of four
// rows and adds 32 samples to each of its pixels (XYZ and weight, as the path tracer's film).
// A texture (preview flag 1) shows its colour as reflectance under white light.
#include <algorithm>
#include <cmath>

#include "contract/GeoMath.h"
#include "contract/LaunchParams.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "cuda/standin/kernels/ShaderProgram.h"
#include "cuda/standin/kernels/ShadingInterface.h"
#include "cuda/standin/kernels/SpectralFilm.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

namespace previewKernelsDetail {

using namespace geomath;
using kernelFormats::FilmPixel;
using shading::Spectrum;
namespace kp = kernelParams;

constexpr std::uint32_t samplesPerPixel = 32;
constexpr std::uint32_t rowsPerBlock = 4;
constexpr float keyLightRadiance = 2.0f;
constexpr float skyZenith = 0.35f;
constexpr float skyNadir = 0.12f;
constexpr float checkerLight = 0.32f;
constexpr float checkerDark = 0.18f;
constexpr int checkersAcross = 8;
// The sphere leaves a little room around it.
constexpr float sphereMargin = 1.1f;
constexpr std::uint8_t textureFlag = 1;

struct PreviewBatch
{
    std::uint32_t columns = 0, rows = 0; // film pixels the launch covers
    float width = 0, height = 0;         // the requested image
    float size = 0, radius = 0;
    std::uint16_t entry = shading::noEntry;
    std::uint8_t flag = 0;
    std::uint32_t seed = 0, batch = 0;
    CUdeviceptr film = 0;
    std::uint32_t pitch = 0;

    static PreviewBatch read(const unsigned char* p)
    {
        using traceKernels::read;
        PreviewBatch b;
        b.columns = read<std::uint32_t>(p, kp::filmWidth) / 8;
        b.rows = read<std::uint32_t>(p, kp::filmHeight) / 4;
        b.width = read<float>(p, kp::previewWidthTerm) / 4.0f;
        b.height = read<float>(p, kp::previewHeightTerm) / 2.0f;
        b.size = read<float>(p, kp::previewSize);
        b.radius = read<float>(p, kp::previewRadius);
        b.entry = read<std::uint16_t>(p, kp::previewShaderNode);
        b.flag = read<std::uint8_t>(p, kp::previewFlag);
        b.seed = read<std::uint32_t>(p, kp::randomSeed);
        const float batchNumber = read<float>(p, kp::weightedSamples);
        b.batch = std::isfinite(batchNumber) && batchNumber > 0 ? std::uint32_t(std::min(batchNumber, 1e9f)) : 0;
        b.film = read<std::uint64_t>(p, kp::float4Buffers);
        b.pitch = read<std::uint32_t>(p, kp::float4Pitch);
        return b;
    }

    bool usable() const
    {
        return film != 0 && std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1 &&
               std::isfinite(radius) && radius > 0;
    }
};

Float3 keyLightDirection()
{
    return normalize(Float3{-0.45f, 0.65f, 0.62f});
}

Spectrum skyRadiance(const Float3& direction)
{
    const float up = 0.5f * (direction.y + 1.0f);
    return Spectrum::constant(skyNadir + (skyZenith - skyNadir) * up);
}

Spectrum checkerboard(float u, float v)
{
    const int cu = int(std::floor(u * checkersAcross)), cv = int(std::floor(v * checkersAcross));
    return Spectrum::constant(((cu + cv) & 1) != 0 ? checkerLight : checkerDark);
}

class PreviewScene
{
public:
    PreviewScene(const BlockContext& block, const PreviewBatch& batch, bool plane)
        : batch(batch), plane(plane), materials(block), textures(block)
    {
        // The sphere fits the shorter side; the plane covers the longer one, so it fills the image.
        const float side = plane ? std::max(batch.width, batch.height) : std::min(batch.width, batch.height);
        const float extent = plane ? batch.radius : batch.radius * sphereMargin;
        spanX = extent * batch.width / side;
        spanY = extent * batch.height / side;
    }

    // Radiance at a point of the image, u and v in [0, 1] from the top left.
    Spectrum radiance(float u, float v, const shading::Wavelengths& wavelengths, traceKernels::SampleRandom& random) const
    {
        const float x = (2.0f * u - 1.0f) * spanX, y = (1.0f - 2.0f * v) * spanY;
        const Spectrum background = checkerboard(u * batch.width / std::min(batch.width, batch.height),
                                                 v * batch.height / std::min(batch.width, batch.height));
        shading::SurfaceHit hit;
        if (!surfaceAt(x, y, hit))
            return background;
        hit.wavelengths = wavelengths;
        if (batch.flag == textureFlag)
            return textures.spectrum(batch.entry, hit.texturePoint(), wavelengths, materials.spectra());
        const shading::SurfaceClosure closure = materials.evaluateSurface(hit);
        const Float3 wo = Float3{0, 0, 1};
        Spectrum light = closure.emission.radiance;
        const shading::ClosureEval key = closure.eval(keyLightDirection(), wo);
        light = light + (keyLightRadiance * key.value);
        const shading::ClosureSample sky = closure.sample(wo, Float3{random.next(), random.next(), random.next()});
        if (sky.valid())
            light = light + (sky.weight * skyRadiance(sky.direction));
        const float opacity = std::clamp(closure.opacity, 0.0f, 1.0f);
        return (opacity * light) + ((1.0f - opacity) * background);
    }

private:
    bool surfaceAt(float x, float y, shading::SurfaceHit& hit) const
    {
        hit.rayDirection = Float3{0, 0, -1};
        hit.materialEntry = batch.entry;
        if (plane)
        {
            hit.position = hit.objectPosition = Float3{x, y, 0};
            hit.uvw[0] = Float3{x / batch.size + 0.5f, y / batch.size + 0.5f, 0};
            return std::fabs(x) <= batch.radius && std::fabs(y) <= batch.radius;
        }
        const float r = batch.radius, d2 = x * x + y * y;
        if (d2 >= r * r)
            return false;
        const Float3 p{x, y, std::sqrt(r * r - d2)};
        const Float3 n = scale(p, 1.0f / r);
        hit.position = hit.objectPosition = p;
        hit.geometricNormal = hit.shadingNormal = n;
        // Around the vertical axis, so that the tangent follows the U direction.
        hit.tangent = normalize(Float3{n.z, 0, -n.x + (n.x == 0 && n.z == 0 ? 1.0f : 0.0f)});
        constexpr float pi = 3.14159265358979f;
        hit.uvw[0] = Float3{0.5f + std::atan2(p.x, p.z) / (2 * pi), 0.5f + std::asin(std::clamp(n.y, -1.0f, 1.0f)) / pi, 0};
        return true;
    }

    const PreviewBatch& batch;
    bool plane;
    shading::ShadingContext materials;
    ShaderProgramEvaluator textures;
    float spanX = 1, spanY = 1;
};

void renderPreview(BlockContext& block, bool plane)
{
    const unsigned char* params = block.global(kernelGlobal::params);
    if (params == nullptr)
        return;
    const PreviewBatch batch = PreviewBatch::read(params);
    if (!batch.usable())
        return;
    const XyzTransfer transfer(block);
    const PreviewScene scene(block, batch, plane);
    const std::uint32_t x = block.blockIdx.x;
    for (std::uint32_t row = 0; row < rowsPerBlock; ++row)
    {
        const std::uint32_t y = block.blockIdx.y * rowsPerBlock + row;
        if (x >= batch.columns || y >= batch.rows || float(x) >= batch.width || float(y) >= batch.height)
            continue;
        auto* pixel = block.deviceArray<FilmPixel>(batch.film + std::uint64_t(y) * batch.pitch + std::uint64_t(x) * 16, 1);
        if (pixel == nullptr)
            return;
        float sum[3] = {0, 0, 0};
        for (std::uint32_t s = 0; s < samplesPerPixel; ++s)
        {
            traceKernels::SampleRandom random(batch.seed, x, y, batch.batch * samplesPerPixel + s);
            const shading::Wavelengths wavelengths = shading::Wavelengths::sample(random.next());
            const float u = (float(x) + random.next()) / batch.width, v = (float(y) + random.next()) / batch.height;
            const Spectrum value = scene.radiance(u, v, wavelengths, random);
            float xyz[3];
            transfer.toXyz(value.values(), wavelengths.nm, shading::spectralSamples, xyz);
            // One bad sample must not spoil the pixel for the rest of the preview.
            if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
                continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += xyz[c];
        }
        kernelFormats::accumulateSample(*pixel, sum, 1.0f, false);
        pixel->w += float(samplesPerPixel);
    }
}

void renderMaterialPreview(BlockContext& block, void* const*)
{
    renderPreview(block, false);
}

void renderTexturePreview(BlockContext& block, void* const*)
{
    renderPreview(block, true);
}

} // namespace previewKernelsDetail

namespace {
[[maybe_unused]] const bool previewKernelsRegistered =
    registerKernel({"do_matpreview", {}, {8, 16, 1}, 512, previewKernelsDetail::renderMaterialPreview}) &&
    registerKernel({"do_texpreview", {}, {8, 16, 1}, 512, previewKernelsDetail::renderTexturePreview});
} // namespace

} // namespace cudaStandIn
