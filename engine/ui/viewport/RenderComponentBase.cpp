#include "ui/viewport/RenderComponentBase.h"

#include "image/RenderResult.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"

RenderComponentBase::RenderComponentBase(RenderingComponent& ownerIn) : owner(ownerIn)
{
}

Zizuza::Vec2<std::uint32_t> RenderComponentBase::imageSize() const
{
    const std::uint64_t packed = packedSize.load();
    return {std::uint32_t(packed >> 32), std::uint32_t(packed & 0xffffffffu)};
}

void RenderComponentBase::setImageSize(std::uint32_t width, std::uint32_t height)
{
    packedSize.store((std::uint64_t(width) << 32) | height);
}

RefPtr<RenderResult> RenderComponentBase::displayResult(RenderPassId pass, const RenderResultGroup& results)
{
    RefPtr<RenderResult> result = results.find(pass);
    if (!result || result->pixels() == nullptr || result->width() == 0 || result->height() == 0)
        return nullptr;
    if (!result->isHdr())
        return result;
    RefPtr<RenderResult> converted(new RenderResult);
    result->copyToLdr(*converted);
    return converted->pixels() != nullptr ? converted : nullptr;
}

bool RenderComponentBase::showsTransparency(const RenderResult& result)
{
    return result.alphaChannel && !result.keepEnvironment;
}

void RenderComponentBase::copyPixels(const RenderResult& result, unsigned char* destination,
                                     std::size_t destinationStride, PixelOrder order, AlphaHandling alpha)
{
    // A one-channel pass shows as opaque grey.
    const bool grey = result.type() == LDR_MONO;
    const int red = order == PixelOrder::rgba ? 0 : 2;
    const int blue = 2 - red;
    for (unsigned y = 0; y < result.height(); ++y)
    {
        const unsigned char* in = result.pixels() + std::size_t(y) * result.pitch();
        unsigned char* out = destination + std::size_t(y) * destinationStride;
        for (unsigned x = 0; x < result.width(); ++x, out += 4)
        {
            unsigned char r, g, b, a;
            if (grey)
            {
                r = g = b = in[x];
                a = 255;
            }
            else
            {
                const unsigned char* p = in + 4 * std::size_t(x);
                r = p[0];
                g = p[1];
                b = p[2];
                a = alpha == AlphaHandling::opaque ? 255 : p[3];
                if (alpha == AlphaHandling::premultiply)
                {
                    r = static_cast<unsigned char>(unsigned(r) * a / 255u);
                    g = static_cast<unsigned char>(unsigned(g) * a / 255u);
                    b = static_cast<unsigned char>(unsigned(b) * a / 255u);
                }
            }
            out[red] = r;
            out[1] = g;
            out[blue] = b;
            out[3] = a;
        }
    }
}
