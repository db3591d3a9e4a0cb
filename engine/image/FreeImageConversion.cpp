/*
 * Loading runs in stages: the library detects the format, mayDecode checks the bytes and the
 * claimed size, the pixels are decoded, and low-depth bitmaps are converted so that the pixel
 * readers see few layouts. freeImageToPixels then walks the scan lines and hands each to an HDR or
 * an LDR row converter, chosen by the bitmap's type. pixelsToFreeImage goes the other way,
 * allocating a bitmap and filling it row by row. Saving picks between the library's own writers,
 * fed through callbacks on an ImageFileOutput, and a libpng path for 32-bit PNGs. No state is kept
 * between calls; results live in the caller's bitmap, buffer or DecodedImage.
 */
#include "image/FreeImageConversion.h"

#include <png.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/FileName.h"
#include "base/Log.h"
#include "image/ImageBuffer.h"
#include "image/ImageFileOutput.h"
#include "image/ImageFormatCheck.h"
#include "image/ImageSizeClaim.h"

namespace freeImageDetail
{
constexpr float scale16 = 1.5259022e-05f; // 1 / 65535
constexpr float scale32 = 2.3283064e-10f; // 2^-32

// The weights add up to 1, so a grey triple keeps its value up to rounding. The same formula
// serves bytes in 0..255 and unbounded HDR floats; nothing is clamped here.
float luminance(float r, float g, float b)
{
    return 0.3f * r + 0.59f * g + 0.11f * b;
}

bool sizeAccepted(unsigned width, unsigned height)
{
    // The width is widened to 64 bits before the product: in 32 bits 65536 × 65536 would wrap to 0
    // and pass. 16384 × 16384 is exactly the limit of 2^28 and is still accepted.
    return width > 0 && height > 0 && uint64_t(width) * height <= maxFreeImagePixels;
}

// A bitmap below 16 bits per pixel, made 8-bit grey, 24- or 32-bit by its colour type.
bool normalisePalette(DecodedImage& image)
{
    // Read before the conversion below, which changes the bitmap's depth; the description tells
    // the depth of the source.
    const std::string bits = std::to_string(image.bitmap.getBitsPerPixel());
    switch (image.bitmap.getColorType())
    {
    // Both polarities go through the grey conversion because ldrRowToPixels later copies 8-bit
    // samples as they are, without looking at a palette.
    case FIC_MINISWHITE:
    case FIC_MINISBLACK:
        image.description = bits + "-bit mono LDR";
        return image.bitmap.convertToGrayscale();
    // A palette with transparency needs 32 bits; the 24-bit conversion below has no room for its
    // alpha.
    case FIC_RGBALPHA:
        image.description = bits + "-bit RGBA palette";
        return image.bitmap.convertTo32Bits();
    default:
        image.description = bits + "-bit RGB palette";
        return image.bitmap.convertTo24Bits();
    }
}

// The suffix follows the bits of the whole pixel, not of one channel: three 16-bit channels read
// "48-bit RGB HDR", four floats "128-bit RGBA HDR".
const char* hdrKind(FREE_IMAGE_TYPE type)
{
    switch (type)
    {
    case FIT_RGB16:
    case FIT_RGBF: return "-bit RGB HDR";
    case FIT_RGBA16:
    case FIT_RGBAF: return "-bit RGBA HDR";
    default: return "-bit mono HDR";
    }
}

// The pixel's (r, g, b, a) as floats, for the HDR types; false for complex values.
bool hdrPixel(FREE_IMAGE_TYPE type, const BYTE* line, unsigned x, float rgba[4])
{
    float grey = 0.0f;
    switch (type)
    {
    case FIT_UINT16: grey = float(reinterpret_cast<const uint16_t*>(line)[x]) * scale16; break;
    // Signed samples are shifted so that their lowest value becomes 0: -32768 gives 0, 0 gives
    // about 0.5 and 32767 gives about 1.
    case FIT_INT16: grey = float((double(reinterpret_cast<const int16_t*>(line)[x]) + 32768.0) * scale16); break;
    // The scaling is done in double because a float holds only 24 significant bits; the value is
    // rounded once, at the end. The largest sample, 2^32 - 1, rounds to 1.0.
    case FIT_UINT32: grey = float(double(reinterpret_cast<const uint32_t*>(line)[x]) * scale32); break;
    case FIT_INT32: grey = float((double(reinterpret_cast<const int32_t*>(line)[x]) + 2147483648.0) * scale32); break;
    // Float and double samples are not scaled or clamped, so values below 0, above 1 or NaN pass
    // on to the caller.
    case FIT_FLOAT: grey = reinterpret_cast<const float*>(line)[x]; break;
    case FIT_DOUBLE: grey = float(reinterpret_cast<const double*>(line)[x]); break;
    case FIT_RGB16:
    case FIT_RGBA16:
    {
        // Samples per pixel in the source, which is also the stride; a missing fourth channel is
        // filled with an opaque 1.0 below.
        const int channels = type == FIT_RGB16 ? 3 : 4;
        const auto* p = reinterpret_cast<const uint16_t*>(line) + channels * x;
        for (int c = 0; c < 4; ++c)
            rgba[c] = c < channels ? float(p[c]) * scale16 : 1.0f;
        return true;
    }
    case FIT_RGBF:
    case FIT_RGBAF:
    {
        const int channels = type == FIT_RGBF ? 3 : 4;
        const auto* p = reinterpret_cast<const float*>(line) + channels * x;
        for (int c = 0; c < 4; ++c)
            rgba[c] = c < channels ? p[c] : 1.0f;
        return true;
    }
    // rgba is left unwritten here, so a caller may use it only after a true result or after ruling
    // such types out itself.
    default: return false;
    }
    rgba[0] = rgba[1] = rgba[2] = grey;
    rgba[3] = 1.0f;
    return true;
}

bool isGreyHdr(FREE_IMAGE_TYPE type)
{
    return type == FIT_UINT16 || type == FIT_INT16 || type == FIT_UINT32 || type == FIT_INT32 || type == FIT_FLOAT
           || type == FIT_DOUBLE;
}

// Writes four floats per pixel for HDR_RGBA and one for any other target. The type must be one
// hdrPixel knows, since its result is not looked at; freeImageToPixels turns FIT_COMPLEX away
// before the first row.
void hdrRowToPixels(FREE_IMAGE_TYPE type, const BYTE* line, unsigned width, ImageType target, float* out)
{
    float rgba[4];
    for (unsigned x = 0; x < width; ++x)
    {
        hdrPixel(type, line, x, rgba);
        if (target == HDR_RGBA)
        {
            std::memcpy(out + 4 * x, rgba, sizeof rgba);
            continue;
        }
        // Grey sources keep their value exactly; luminance weights would round it.
        out[x] = isGreyHdr(type) ? rgba[0] : luminance(rgba[0], rgba[1], rgba[2]);
    }
}

// step is the number of bytes per source pixel: 1 for grey, 3 for 24-bit and 4 for 32-bit. Grey is
// repeated over the three colours, and alpha is 255 unless the source has a fourth byte.
template <unsigned step>
void ldrRowToRgba(const BYTE* line, unsigned char* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, line += step, out += 4)
    {
        // The FI_RGBA constants are the byte offsets of the channels in a library pixel, whose
        // order depends on the platform; the output is red, green, blue, alpha everywhere.
        out[0] = step == 1 ? line[0] : line[FI_RGBA_RED];
        out[1] = step == 1 ? line[0] : line[FI_RGBA_GREEN];
        out[2] = step == 1 ? line[0] : line[FI_RGBA_BLUE];
        out[3] = step == 4 ? line[FI_RGBA_ALPHA] : 255;
    }
}

// For steps 3 and 4 only, as it reads three colour bytes per pixel; alpha is ignored. The cast
// drops the fraction: pure red 255 gives 76.5 and is stored as 76.
template <unsigned step>
void ldrRowToMono(const BYTE* line, unsigned char* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, line += step)
        out[x] = static_cast<unsigned char>(luminance(line[FI_RGBA_RED], line[FI_RGBA_GREEN], line[FI_RGBA_BLUE]));
}

// Other depths give false and leave out untouched. freeImageToPixels checks the depth before its
// loop, so it does not test this result.
bool ldrRowToPixels(unsigned bits, const BYTE* line, unsigned width, ImageType target, unsigned char* out)
{
    const bool rgba = target == LDR_RGBA;
    switch (bits)
    {
    case 32: rgba ? ldrRowToRgba<4>(line, out, width) : ldrRowToMono<4>(line, out, width); return true;
    case 24: rgba ? ldrRowToRgba<3>(line, out, width) : ldrRowToMono<3>(line, out, width); return true;
    case 8:
        if (rgba)
            ldrRowToRgba<1>(line, out, width);
        else
            std::memcpy(out, line, width);
        return true;
    default: return false;
    }
}

// The engine pixel of one source position as library samples.
void writeLdrPixel(ImageType type, const unsigned char* in, bool keepAlpha, BYTE* out)
{
    // Grey has the same single byte on both sides, so no channel order applies.
    if (type == LDR_MONO)
    {
        out[0] = in[0];
        return;
    }
    out[FI_RGBA_RED] = in[0];
    out[FI_RGBA_GREEN] = in[1];
    out[FI_RGBA_BLUE] = in[2];
    // Without alpha the library pixel is only three bytes wide, and a fourth write would land in
    // the next pixel or beyond the row's last one.
    if (keepAlpha)
        out[FI_RGBA_ALPHA] = in[3];
}

// Source and destination strides differ when alpha is dropped: the source still advances four
// floats per pixel while the destination advances three, so pixel 2 is read from in[8..10] and
// written to samples 6..8.
void writeHdrRow(ImageType type, const float* in, unsigned width, bool keepAlpha, bool floatOutput, BYTE* out)
{
    const unsigned channels = type == HDR_MONO ? 1 : keepAlpha ? 4 : 3;
    const unsigned step = type == HDR_MONO ? 1 : 4;
    for (unsigned x = 0; x < width; ++x)
        for (unsigned c = 0; c < channels; ++c)
        {
            const float v = in[step * x + c];
            // Float output keeps the value as it is; only the 16-bit output is clamped, by
            // quantise16.
            if (floatOutput)
                reinterpret_cast<float*>(out)[channels * x + c] = v;
            else
                reinterpret_cast<uint16_t*>(out)[channels * x + c] = quantise16(v);
        }
}
// UNREADABLE and UNKNOWN are kept apart because mayDecode reports only the latter with a refusal
// text.
enum class ClaimRead
{
    FOUND,
    UNREADABLE, // the library cannot read even the header: nothing to decode
    UNKNOWN,    // the format tells its size only with its pixels
};

// The size the image claims, read without decoding a pixel.
ClaimRead readClaim(fipMemoryIO& memory, FREE_IMAGE_FORMAT format, const void* bytes, size_t size,
                    ImageSizeClaim& claim)
{
    // The peek works on the raw bytes and leaves the memory stream alone. Its failure counts as
    // UNKNOWN, with no second attempt through the library.
    if (hasImageSizePeek(format))
        return peekImageSize(format, bytes, size, claim) ? ClaimRead::FOUND : ClaimRead::UNKNOWN;
    if (!FreeImage_FIFSupportsNoPixels(format))
        return ClaimRead::UNKNOWN;
    fipImage header;
    const bool read = header.loadFromMemory(format, memory, FIF_LOAD_NOPIXELS) != FALSE;
    // Reading the header moves the stream. It is rewound before the result is tested, so the full
    // decode that follows in loadFreeImageFromMemory starts at the first byte.
    memory.seek(0, SEEK_SET);
    if (!read || !header.isValid())
        return ClaimRead::UNREADABLE;
    claim.width = header.getWidth();
    claim.height = header.getHeight();
    claim.bitsPerPixel = header.getBitsPerPixel();
    return ClaimRead::FOUND;
}

// Whether the data goes to the decoder: its bytes must be the format's, and what its header
// claims must be what they can hold. False with refusal empty when the library cannot read
// even the header.
bool mayDecode(fipMemoryIO& memory, FREE_IMAGE_FORMAT format, const void* bytes, size_t size, std::string& refusal)
{
    // The checks run in order, each only while refusal is still empty: the format's bytes, the
    // claimed size, then the structure. The first one to object supplies the text.
    const std::string formatName = FreeImage_GetFormatFromFIF(format);
    // The library's guess of the format goes no further than its decoders' header reading.
    refusal = imageFormatRefusal(format, bytes, size);
    ImageSizeClaim claim;
    if (refusal.empty())
        switch (readClaim(memory, format, bytes, size, claim))
        {
        case ClaimRead::UNREADABLE: return false;
        // This text already names the format, so it returns at once instead of reaching the prefix
        // added at the end.
        case ClaimRead::UNKNOWN:
            refusal = formatName + " image whose size cannot be read before its pixels";
            return false;
        case ClaimRead::FOUND: refusal = imageClaimRefusal(claim, size, imageLibraryExpansion(format)); break;
        }
    if (refusal.empty())
        refusal = imageStructureRefusal(format, bytes, size);
    if (refusal.empty())
        return true;
    refusal.insert(0, formatName + " image: ");
    return false;
}
} // namespace freeImageDetail

using namespace freeImageDetail;

uint16_t quantise16(float value)
{
    // Written as a negated comparison so that NaN lands here too; converting NaN to an integer
    // would be undefined behaviour.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 65535;
    // The value is strictly between 0 and 1 here, so the product fits 16 bits. The cast truncates:
    // 0.5 gives 32767.5 and is stored as 32767.
    return static_cast<uint16_t>(value * 65535.0f);
}

bool loadFreeImageFromMemory(DecodedImage& image, const void* bytes, size_t size)
{
    // The library's memory stream takes a 32-bit length; a larger size would be cut by the DWORD
    // cast below.
    if (!bytes || size == 0 || size > UINT32_MAX)
        return false;
    // The constructor wants a mutable pointer, hence the const_cast; the stream is only read from
    // here.
    fipMemoryIO memory(static_cast<BYTE*>(const_cast<void*>(bytes)), DWORD(size));
    const FREE_IMAGE_FORMAT format = memory.getFileType();
    if (format == FIF_UNKNOWN || format == FIF_EXR || !FreeImage_FIFSupportsReading(format))
        return false;
    if (!mayDecode(memory, format, bytes, size, image.refusal))
        return false;
    // The size is tested again on the decoded bitmap, since the checks before it saw only what the
    // header claims.
    if (!image.bitmap.loadFromMemory(format, memory, 0) || !image.bitmap.isValid()
        || !sizeAccepted(image.bitmap.getWidth(), image.bitmap.getHeight()))
        return false;
    const FREE_IMAGE_TYPE type = image.bitmap.getImageType();
    const unsigned bits = image.bitmap.getBitsPerPixel();
    if (type == FIT_COMPLEX)
        return false;
    // HDR types stay in the library's own layout; hdrPixel turns them into floats when the pixels
    // are asked for.
    if (type != FIT_BITMAP)
    {
        image.description = std::to_string(bits) + hdrKind(type);
        return true;
    }
    // Packed 16-bit pixels are widened because freeImageToPixels takes only 8, 24 and 32 bits.
    if (bits == 16)
    {
        image.description = "16-bit hi-color";
        return image.bitmap.convertTo32Bits();
    }
    if (bits == 24 || bits == 32)
    {
        image.description = bits == 24 ? "24-bit RGB" : "32-bit RGBA";
        return true;
    }
    if (bits < 16)
        return normalisePalette(image);
    return false;
}

// Stops after the format check and the size claim. The claim is not compared with the byte count
// or the pixel limit, so a non-zero answer does not mean that loadFreeImageFromMemory will accept
// the image.
uint64_t freeImageClaimedPixels(const void* bytes, size_t size)
{
    if (!bytes || size == 0 || size > UINT32_MAX)
        return 0;
    fipMemoryIO memory(static_cast<BYTE*>(const_cast<void*>(bytes)), DWORD(size));
    const FREE_IMAGE_FORMAT format = memory.getFileType();
    ImageSizeClaim claim;
    if (format == FIF_UNKNOWN || format == FIF_EXR || !imageFormatRefusal(format, bytes, size).empty()
        || readClaim(memory, format, bytes, size, claim) != ClaimRead::FOUND)
        return 0;
    return claim.pixels();
}

Zizuza::Vec2<unsigned> freeImageSize(const fipImage& bitmap)
{
    return {bitmap.getWidth(), bitmap.getHeight()};
}

bool freeImageIsHdr(const fipImage& bitmap)
{
    // FIT_BITMAP covers the library's ordinary bitmaps of up to 32 bits per pixel; every other
    // type counts as HDR, whatever its sample format.
    return bitmap.getImageType() != FIT_BITMAP;
}

bool freeImageIsColour(const fipImage& bitmap)
{
    const FREE_IMAGE_TYPE type = bitmap.getImageType();
    // Relies on the layouts left by loading, where 8 bits mean grey. A bitmap of lower depth that
    // was not normalised would count as colour.
    if (type == FIT_BITMAP)
        return bitmap.getBitsPerPixel() != 8;
    return type == FIT_RGB16 || type == FIT_RGBA16 || type == FIT_RGBF || type == FIT_RGBAF;
}

bool freeImageHasTransparency(const fipImage& bitmap)
{
    const FREE_IMAGE_TYPE type = bitmap.getImageType();
    const unsigned bits = bitmap.getBitsPerPixel();
    const bool alphaFloat = type == FIT_RGBAF;
    const bool alpha16 = type == FIT_RGBA16;
    // Alpha exists only in these three layouts; the loop below stops at the first pixel that is
    // not opaque.
    const bool alphaByte = type == FIT_BITMAP && bits == 32;
    // A bitmap read without its pixels has none to look at.
    if ((!alphaFloat && !alpha16 && !alphaByte) || !bitmap.accessPixels())
        return false;
    for (unsigned y = 0; y < bitmap.getHeight(); ++y)
    {
        // The scan width includes the padding at the end of a row: five 24-bit pixels take 15
        // bytes but the rows lie 16 apart.
        const BYTE* line = bitmap.accessPixels() + size_t(y) * bitmap.getScanWidth();
        for (unsigned x = 0; x < bitmap.getWidth(); ++x)
        {
            if (alphaFloat && !(reinterpret_cast<const float*>(line)[4 * x + 3] == 1.0f))
                return true;
            if (alpha16 && reinterpret_cast<const uint16_t*>(line)[4 * x + 3] != 65535)
                return true;
            if (alphaByte && line[4 * x + FI_RGBA_ALPHA] != 255)
                return true;
        }
    }
    return false;
}

bool freeImageToPixels(const fipImage& bitmap, void* destination, ImageType type)
{
    // The range test relies on the enumerators from LDR_RGBA to HDR_MONO being the engine formats
    // handled here.
    if (type < LDR_RGBA || type > HDR_MONO || !destination || !bitmap.isValid() || !bitmap.accessPixels())
        return false;
    const ImageTypeInfo& info = imageTypeInfo(type);
    if (bool(info.isHdr) != freeImageIsHdr(bitmap))
    {
        reportError("Tried to convert between HDR and LDR.");
        return false;
    }
    const FREE_IMAGE_TYPE sourceType = bitmap.getImageType();
    const unsigned bits = bitmap.getBitsPerPixel();
    // Everything the row converters cannot handle is turned away before the first write, so a
    // false result leaves the destination untouched.
    if (info.isHdr ? sourceType == FIT_COMPLEX : (bits != 8 && bits != 24 && bits != 32))
        return false;
    const unsigned width = bitmap.getWidth();
    // Destination rows are packed, unlike the library's: five pixels of LDR_MONO take 5 bytes with
    // no padding.
    const size_t rowBytes = size_t(width) * info.bytesPerPixel;
    for (unsigned y = 0; y < bitmap.getHeight(); ++y)
    {
        const BYTE* line = bitmap.accessPixels() + size_t(y) * bitmap.getScanWidth();
        auto* out = static_cast<unsigned char*>(destination) + size_t(y) * rowBytes;
        if (info.isHdr)
            hdrRowToPixels(sourceType, line, width, type, reinterpret_cast<float*>(out));
        else
            ldrRowToPixels(bits, line, width, type, out);
    }
    return true;
}

bool pixelsToFreeImage(fipImage& bitmap, ImageType type, const void* pixels, size_t pitch,
                       Zizuza::Vec2<unsigned> size, bool keepAlpha, bool floatOutput, bool rowsBottomUp)
{
    // The pitch may exceed a packed row, for sources with padding, but a shorter one would make
    // rows overlap.
    if (type < LDR_RGBA || type > HDR_MONO || !pixels || !sizeAccepted(size.x, size.y)
        || pitch < size_t(size.x) * imageTypeInfo(type).bytesPerPixel)
        return false;
    FREE_IMAGE_TYPE libraryType = FIT_BITMAP;
    unsigned bits = 0;
    switch (type)
    {
    case LDR_MONO: bits = 8; break;
    case LDR_RGBA: bits = keepAlpha ? 32 : 24; break;
    // bits stays 0 for the HDR types, whose depth follows from the library type itself.
    case HDR_MONO: libraryType = floatOutput ? FIT_FLOAT : FIT_UINT16; break;
    case HDR_RGBA:
        libraryType = floatOutput ? (keepAlpha ? FIT_RGBAF : FIT_RGBF) : (keepAlpha ? FIT_RGBA16 : FIT_RGB16);
        break;
    }
    if (!bitmap.setSize(libraryType, size.x, size.y, bits))
        return false;
    // Samples of an 8-bit bitmap are palette indices. Entry i is set to grey i so that a sample of
    // 200 also means a brightness of 200.
    if (type == LDR_MONO)
    {
        RGBQUAD* palette = bitmap.getPalette();
        if (!palette)
            return false;
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    const unsigned pixelBytes = bitmap.getBitsPerPixel() / 8;
    for (unsigned y = 0; y < size.y; ++y)
    {
        const unsigned sourceRow = rowsBottomUp ? y : size.y - 1 - y;
        const auto* in = static_cast<const unsigned char*>(pixels) + size_t(sourceRow) * pitch;
        BYTE* line = bitmap.getScanLine(y);
        if (imageTypeInfo(type).isHdr)
        {
            writeHdrRow(type, reinterpret_cast<const float*>(in), size.x, keepAlpha, floatOutput, line);
            continue;
        }
        const unsigned sourceStep = imageTypeInfo(type).bytesPerPixel;
        for (unsigned x = 0; x < size.x; ++x)
            writeLdrPixel(type, in + sourceStep * x, keepAlpha, line + pixelBytes * x);
    }
    return true;
}

bool imageBufferToFreeImage(fipImage& bitmap, const ImageBuffer& image, bool floatOutput)
{
    // Passes the buffer's rows as bottom row first, which needs no flip, and keeps the alpha
    // channel.
    return pixelsToFreeImage(bitmap, image.type(), image.pixels(), image.rowBytes(), {image.width(), image.height()},
                             true, floatOutput, true);
}

namespace freeImageDetail
{
// The image library writes a 32-bit bitmap whose alpha is opaque everywhere as a PNG without
// alpha; ours carry their alpha whatever it holds, so those go through libpng directly.
bool needsOwnPngWriter(const fipImage& bitmap, FREE_IMAGE_FORMAT format, int flags)
{
    // Only flags of 0 qualify, because the libpng path takes no options; any other flags go to the
    // library's writer.
    return format == FIF_PNG && flags == 0 && bitmap.getImageType() == FIT_BITMAP &&
           bitmap.getBitsPerPixel() == 32;
}

// The bitmap's rows run bottom-up from its first byte: a negative stride hands them over top first.
png_image pngDescription(const fipImage& bitmap, png_int_32& rowStride)
{
    png_image image;
    // libpng's simplified interface expects the structure cleared, with the version set, before
    // its first use.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = bitmap.getWidth();
    image.height = bitmap.getHeight();
    image.format = FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
    // libpng counts the stride in components, which are single bytes in these formats, so the scan
    // width in bytes can be used directly.
    rowStride = -png_int_32(bitmap.getScanWidth());
    return image;
}

bool encodePngWithAlpha(const fipImage& bitmap, std::vector<unsigned char>& encoded)
{
    png_int_32 stride = 0;
    png_image image = pngDescription(bitmap, stride);
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the encoded size; the second call below writes into
    // a vector of that size.
    bool written = png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.accessPixels(), stride, nullptr) != 0;
    encoded.resize(written ? size : 0);
    written = written && png_image_write_to_memory(&image, encoded.data(), &size, 0, bitmap.accessPixels(), stride,
                                                   nullptr) != 0;
    png_image_free(&image);
    // Trims the vector to the bytes really written, or empties it on failure, so no partial data
    // is left for the caller.
    encoded.resize(written ? size : 0);
    return written;
}

// Encoded whole first: the file then gets its bytes through the output that replaces the old
// file only once they are all written.
bool writePngWithAlpha(const fipImage& bitmap, const std::string& path)
{
    std::vector<unsigned char> encoded;
    // A failed encoding returns before the output is created, so the path is not touched.
    if (!encodePngWithAlpha(bitmap, encoded))
        return false;
    ImageFileOutput output(path);
    return output.isOpen() && output.write(encoded.data(), encoded.size()) && output.finish();
}

bool writePngWithAlpha(const fipImage& bitmap, fipMemoryIO& memory)
{
    std::vector<unsigned char> encoded;
    // The stream's count is an unsigned int, hence the size limit. With items of one byte the
    // returned count equals the number of bytes written.
    return encodePngWithAlpha(bitmap, encoded) && encoded.size() <= 0xFFFFFFFFu &&
           memory.write(encoded.data(), 1, unsigned(encoded.size())) == unsigned(encoded.size());
}
// The image library writes through an output that checks every write and the close.
unsigned DLL_CALLCONV writeToOutput(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    // Reports all items or none: a failed write yields 0, which the library sees as a short write.
    return static_cast<ImageFileOutput*>(handle)->write(buffer, size_t(size) * count) ? count : 0;
}

unsigned DLL_CALLCONV readFromOutput(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    // Counts whole items only, so 10 bytes read as 4-byte items give 2. The test for 0 avoids a
    // division by zero.
    return size == 0 ? 0 : unsigned(static_cast<ImageFileOutput*>(handle)->read(buffer, size_t(size) * count) / size);
}

int DLL_CALLCONV seekInOutput(fi_handle handle, long offset, int origin)
{
    // Follows the fseek convention the library expects: 0 for success, anything else for failure.
    return static_cast<ImageFileOutput*>(handle)->seek(offset, origin) ? 0 : -1;
}

long DLL_CALLCONV tellOutput(fi_handle handle)
{
    return long(static_cast<ImageFileOutput*>(handle)->tell());
}

bool saveToFile(fipImage& bitmap, FREE_IMAGE_FORMAT format, const std::string& path, int flags)
{
    ImageFileOutput output(path);
    if (!output.isOpen())
        return false;
    // The callbacks stand in the order of the library's structure: read, write, seek, tell. The
    // address of output passed below comes back to them as the handle, so it must outlive the save
    // call.
    FreeImageIO io{readFromOutput, writeToOutput, seekInOutput, tellOutput};
    const bool saved = bitmap.saveToHandle(format, &io, &output, flags) != FALSE;
    return output.finish() && saved;
}
} // namespace freeImageDetail

bool saveFreeImage(fipImage& bitmap, const FileName& file, int format, int flags)
{
    const std::string path = file.toString();
    // An explicit format wins over the file's extension; the name is consulted only for
    // FIF_UNKNOWN.
    const FREE_IMAGE_FORMAT chosen =
        format == FIF_UNKNOWN ? FreeImage_GetFIFFromFilename(path.c_str()) : FREE_IMAGE_FORMAT(format);
    if (chosen == FIF_UNKNOWN)
        return false;
    // Formats without alpha take the colour alone rather than refusing the file: JPEG among
    // them, whose 32 bits the library takes for CMYK only.
    if (bitmap.getImageType() == FIT_BITMAP && bitmap.getBitsPerPixel() == 32
        && (chosen == FIF_JPEG || !FreeImage_FIFSupportsExportBPP(chosen, 32)))
    {
        // The conversion runs on a copy, so the caller's bitmap keeps its alpha.
        fipImage colour(bitmap);
        return colour.convertTo24Bits() && freeImageDetail::saveToFile(colour, chosen, path, flags);
    }
    if (freeImageDetail::needsOwnPngWriter(bitmap, chosen, flags))
        return freeImageDetail::writePngWithAlpha(bitmap, path);
    return freeImageDetail::saveToFile(bitmap, chosen, path, flags);
}

bool saveFreeImageToMemory(fipImage& bitmap, fipMemoryIO& memory, int format, int flags)
{
    // The format has to be given here, as there is no name to take it from, and the bitmap is
    // passed on unchanged: no colour-only copy is made as in saveFreeImage.
    if (freeImageDetail::needsOwnPngWriter(bitmap, FREE_IMAGE_FORMAT(format), flags))
        return freeImageDetail::writePngWithAlpha(bitmap, memory);
    return bitmap.saveToMemory(FREE_IMAGE_FORMAT(format), memory, flags);
}

bool freeImageSupportsFloatExport(int format)
{
    // Float RGB stands for float support as a whole; grey and RGBA floats are not asked about
    // separately.
    return format != FIF_UNKNOWN && FreeImage_FIFSupportsExportType(FREE_IMAGE_FORMAT(format), FIT_RGBF);
}

bool freeImageSupportsFloatExport(const FileName& file)
{
    // A name with no known extension yields FIF_UNKNOWN, which the other overload answers with
    // false.
    return freeImageSupportsFloatExport(int(FreeImage_GetFIFFromFilename(file.toString().c_str())));
}
