/*
 * Reads finished render results and turns them into 8-bit rows a drawer can put on screen.
 * displayResult picks the pass and rejects a result without pixels; copyPixels then chooses a
 * reader by the result's storage type and runs copyRows with it, one pixel at a time, unless the
 * layout already matches. The image size sits apart from this in a single atomic word, so
 * setImageSize and imageSize can run on different threads without a lock.
 */
#include "ui/viewport/RenderComponentBase.h"

#include <cstring>

#include "image/RenderResult.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"

RenderComponentBase::RenderComponentBase(RenderingComponent& ownerIn) : owner(ownerIn)
{
}

Zizuza::Vec2<std::uint32_t> RenderComponentBase::imageSize() const
{
    // One load gives both halves. Two separate loads could pair the old width with the new height.
    const std::uint64_t packed = packedSize.load();
    return {std::uint32_t(packed >> 32), std::uint32_t(packed & 0xffffffffu)};
}

void RenderComponentBase::setImageSize(std::uint32_t width, std::uint32_t height)
{
    // The width is widened before the shift, since shifting a 32-bit value by 32 is undefined. For
    // 1920 x 1080 the word is 1920 * 2^32 + 1080, and imageSize() splits it again.
    packedSize.store((std::uint64_t(width) << 32) | height);
}

RefPtr<RenderResult> RenderComponentBase::displayResult(RenderPassId pass, const RenderResultGroup& results)
{
    RefPtr<RenderResult> result = results.find(pass);
    // A result may exist before it has memory or a size. Such a result counts as none, so callers
    // that get a non-null pointer can read at least one pixel.
    if (!result || result->pixels() == nullptr || result->width() == 0 || result->height() == 0)
        return nullptr;
    return result;
}

bool RenderComponentBase::showsTransparency(const RenderResult& result)
{
    // A result that keeps its environment is shown as solid even when it has an alpha channel.
    return result.alphaChannel && !result.keepEnvironment;
}

namespace renderComponentDetail
{

// The pixel x of a row as 8-bit R, G, B, A, for each kind of result: float channels become bytes
// as an 8-bit copy of the result would hold them (clamped to 0..1); one-channel passes show as
// opaque grey.
struct ReadRgba
{
    void operator()(const unsigned char* row, unsigned x, unsigned char* out) const
    {
        std::memcpy(out, row + 4 * std::size_t(x), 4);
    }
};
struct ReadMono
{
    void operator()(const unsigned char* row, unsigned x, unsigned char* out) const
    {
        out[0] = out[1] = out[2] = row[x];
        out[3] = 255;
    }
};
struct ReadFloatRgba
{
    void operator()(const unsigned char* row, unsigned x, unsigned char* out) const
    {
        // The row pointer counts bytes, so it is cast before x is added; four floats make one
        // pixel.
        const auto* in = reinterpret_cast<const float*>(row) + 4 * std::size_t(x);
        for (int c = 0; c < 4; ++c)
            out[c] = BlendableImage::toByte(in[c]);
    }
};
// A single-channel pass in an RGBA result: its value is in red.
struct ReadRedAsGrey
{
    void operator()(const unsigned char* row, unsigned x, unsigned char* out) const
    {
        const unsigned char* in = row + 4 * std::size_t(x);
        out[0] = out[1] = out[2] = in[0];
        // Unlike the true one-channel readers, which write 255, this one keeps the alpha stored
        // with the pixel.
        out[3] = in[3];
    }
};
struct ReadFloatRedAsGrey
{
    void operator()(const unsigned char* row, unsigned x, unsigned char* out) const
    {
        const auto* in = reinterpret_cast<const float*>(row) + 4 * std::size_t(x);
        out[0] = out[1] = out[2] = BlendableImage::toByte(in[0]);
        out[3] = BlendableImage::toByte(in[3]);
    }
};
struct ReadFloatMono
{
    void operator()(const unsigned char* row, unsigned x, unsigned char* out) const
    {
        out[0] = out[1] = out[2] = BlendableImage::toByte(reinterpret_cast<const float*>(row)[x]);
        out[3] = 255;
    }
};

// One pass over the rows, so a float result needs no 8-bit copy of its own first.
template <typename Read>
void copyRows(const RenderResult& result, unsigned char* destination, std::size_t destinationStride, int red,
              bool opaque, bool premultiply, Read read)
{
    // Red is at 0 or 2 and blue takes the other place: 2 - 0 = 2 for RGBA, 2 - 2 = 0 for BGRA.
    // Green at 1 and alpha at 3 are the same in both orders.
    const int blue = 2 - red;
    for (unsigned y = 0; y < result.height(); ++y)
    {
        // Source and destination each step by their own row length in bytes, so padding at the end
        // of a row on either side is skipped.
        const unsigned char* in = result.pixels() + std::size_t(y) * result.pitch();
        unsigned char* out = destination + std::size_t(y) * destinationStride;
        for (unsigned x = 0; x < result.width(); ++x, out += 4)
        {
            unsigned char p[4];
            read(in, x, p);
            // The colour is scaled after the conversion to bytes and rounds down: red 200 at alpha
            // 128 gives 200 * 128 / 255 = 100. Opaque output leaves the colour unscaled and only
            // replaces the alpha.
            if (opaque)
                p[3] = 255;
            else if (premultiply)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(unsigned(p[c]) * p[3] / 255u);
            out[red] = p[0];
            out[1] = p[1];
            out[blue] = p[2];
            out[3] = p[3];
        }
    }
}

} // namespace renderComponentDetail

void RenderComponentBase::copyPixels(const RenderResult& result, unsigned char* destination,
                                     std::size_t destinationStride, PixelOrder order, AlphaHandling alpha)
{
    using namespace renderComponentDetail;
    const int red = order == PixelOrder::rgba ? 0 : 2;
    const bool opaque = alpha == AlphaHandling::opaque, premultiply = alpha == AlphaHandling::premultiply;
    // The pass catalogue calls these grey; the data clients get keeps the value in red alone.
    const bool grey = isSingleChannelPass(result.renderPassId);
    // The destination needs height rows of at least width * 4 bytes. The reader is a template
    // argument, so the choice is made once per image and not once per pixel.
    switch (result.type())
    {
    case LDR_RGBA:
        // This comes before the whole-row copy below, which would show such a pass as red instead
        // of grey.
        if (grey)
        {
            copyRows(result, destination, destinationStride, red, opaque, premultiply, ReadRedAsGrey{});
            return;
        }
        if (order == PixelOrder::rgba && alpha == AlphaHandling::copy)
        {
            // The result's own layout: whole rows at once.
            for (unsigned y = 0; y < result.height(); ++y)
                std::memcpy(destination + std::size_t(y) * destinationStride,
                            result.pixels() + std::size_t(y) * result.pitch(), std::size_t(result.width()) * 4);
            return;
        }
        copyRows(result, destination, destinationStride, red, opaque, premultiply, ReadRgba{});
        return;
    case LDR_MONO:
        copyRows(result, destination, destinationStride, red, opaque, premultiply, ReadMono{});
        return;
    case HDR_RGBA:
        if (grey)
            copyRows(result, destination, destinationStride, red, opaque, premultiply, ReadFloatRedAsGrey{});
        else
            copyRows(result, destination, destinationStride, red, opaque, premultiply, ReadFloatRgba{});
        return;
    case HDR_MONO:
        copyRows(result, destination, destinationStride, red, opaque, premultiply, ReadFloatMono{});
        return;
    }
}
