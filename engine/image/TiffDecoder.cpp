#include "image/TiffDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <Imath/half.h>
#include <tiffio.h>

#include <FreeImage.h>

#include "image/FreeImageConversion.h"
#include "image/ImageSizeClaim.h"

namespace tiffDecoderDetail
{
// libtiff reads through these from the caller's bytes.
struct Source
{
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
};

tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* source = static_cast<Source*>(handle);
    if (count <= 0 || source->position >= source->size)
        return 0;
    const uint64_t available = std::min<uint64_t>(uint64_t(count), source->size - source->position);
    std::memcpy(buffer, source->data + source->position, size_t(available));
    source->position += available;
    return tmsize_t(available);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekSource(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    const uint64_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
    source->position = offset > UINT64_MAX - base ? UINT64_MAX : base + offset;
    return source->position;
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sourceSize(thandle_t handle)
{
    return static_cast<Source*>(handle)->size;
}

struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// The largest single buffer libtiff may allocate for a file: what its bytes can expand to (with
// 16 MB for any file), as the pixels of a file are bounded; a strip or tile buffer of a file we
// accept stays far below it.
tmsize_t largestTiffAllocation(uint64_t size)
{
    const uint64_t expanded = std::min<uint64_t>(size, uint64_t(1) << 30) * imageLibraryExpansion(FIF_TIFF);
    return tmsize_t(std::min<uint64_t>(std::max<uint64_t>(expanded, uint64_t(16) << 20), uint64_t(1) << 30));
}

TiffHandle open(Source& source)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, largestTiffAllocation(source.size));
    // "m": read through the functions above rather than a mapping of the file.
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &source, readSource, writeNothing, seekSource, closeNothing,
                                   sourceSize, nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    return TiffHandle(tiff);
}

struct Fields
{
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG, extraCount = 0;
    bool tiled = false;
    bool hasPhotometric = false;

    bool separate() const { return planar == PLANARCONFIG_SEPARATE && samples > 1; }
};

Fields fieldsOf(TIFF* tiff)
{
    Fields f;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &f.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &f.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &f.planar);
    f.hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &f.photometric) != 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &f.extraCount, &kinds);
    f.tiled = TIFFIsTiled(tiff) != 0;
    return f;
}

// How the samples become a bitmap.
enum class Layout
{
    NONE,
    GREY_PALETTED, // 1, 4 or 8 bits of grey, as a bitmap of that depth
    GREY_ALPHA8,   // 8-bit grey and alpha, as 32-bit RGBA
    GREY_WIDE,     // wider grey samples, as a grey type of the library (or RGBA16, RGBAF with alpha)
    RGB8,          // 24 or 32 bits
    RGB_WIDE,      // RGB16, RGBA16, RGBF, RGBAF
    PALETTE,       // colour-mapped, 1, 4 or 8 bits
    VIA_RGBA,      // libtiff's own conversion to 8-bit RGBA
};

uint16_t colourSamples(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_RGB ? 3 : 1;
}

bool isGrey(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
}

// The grey and colour samples we read ourselves: unsigned or signed integers of 16 or 32 bits
// and IEEE floats of 16, 32 or 64 bits (grey only for 64).
bool wideSamples(const Fields& f, bool grey)
{
    switch (f.format)
    {
    case SAMPLEFORMAT_UINT: return f.bits == 16 || (grey && f.bits == 32);
    case SAMPLEFORMAT_INT: return grey && (f.bits == 16 || f.bits == 32);
    case SAMPLEFORMAT_IEEEFP: return f.bits == 16 || f.bits == 32 || (grey && f.bits == 64);
    default: return false;
    }
}

Layout layoutOf(TIFF* tiff, const Fields& f)
{
    const bool direct = f.photometric == PHOTOMETRIC_RGB || isGrey(f.photometric) || f.photometric == PHOTOMETRIC_PALETTE;
    const uint16_t colour = colourSamples(f.photometric);
    const bool samplesFit = f.samples >= colour && f.extraCount == f.samples - colour;
    if (direct && samplesFit && f.hasPhotometric)
    {
        const bool alpha = f.samples > colour;
        const bool bytes = f.format == SAMPLEFORMAT_UINT && f.bits == 8;
        const bool packed = f.format == SAMPLEFORMAT_UINT && (f.bits == 1 || f.bits == 4 || f.bits == 8);
        // Separate planes are read a plane at a time and interleaved by whole bytes.
        const bool planesFit = !f.separate() || f.bits % 8 == 0;
        if (planesFit && f.photometric == PHOTOMETRIC_PALETTE && packed && !alpha)
            return Layout::PALETTE;
        if (planesFit && isGrey(f.photometric))
        {
            if (packed && !alpha)
                return Layout::GREY_PALETTED;
            if (bytes)
                return Layout::GREY_ALPHA8;
            if (wideSamples(f, true))
                return Layout::GREY_WIDE;
        }
        if (planesFit && f.photometric == PHOTOMETRIC_RGB)
        {
            if (bytes)
                return Layout::RGB8;
            if (wideSamples(f, false))
                return Layout::RGB_WIDE;
        }
    }
    // Samples that do not fit the colour space (two for RGB) are no image at all; other bit
    // depths of it are libtiff's to convert.
    char unused[1024];
    return (!direct || samplesFit) && f.hasPhotometric && TIFFRGBAImageOK(tiff, unused) ? Layout::VIA_RGBA
                                                                                        : Layout::NONE;
}

std::string layoutText(const Fields& f)
{
    return std::to_string(f.samples) + " samples of " + std::to_string(f.bits) + " bits (format "
           + std::to_string(f.format) + ") for photometric " + std::to_string(f.photometric) + " with "
           + std::to_string(f.extraCount) + " extra samples" + (f.separate() ? " in planes" : "");
}

// The samples of every row, top row first, interleaved: rowBytes apart.
struct Samples
{
    std::vector<uint8_t> bytes;
    size_t rowBytes = 0;
};

uint64_t roundUp16(uint32_t side)
{
    return (uint64_t(side) + 15) / 16 * 16;
}

// One plane's rows (or all samples' when they are contiguous) from its strips or tiles into
// out, rowBytes apart.
bool readPlane(TIFF* tiff, const Fields& f, uint16_t plane, uint8_t* out, size_t rowBytes, std::string& refusal)
{
    if (!f.tiled)
    {
        uint32_t rowsPerStrip = f.height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::max<uint32_t>(std::min(rowsPerStrip, f.height), 1);
        for (uint32_t row = 0; row < f.height; row += rowsPerStrip)
        {
            const uint32_t rows = std::min(rowsPerStrip, f.height - row);
            const uint32_t strip = TIFFComputeStrip(tiff, row, plane);
            const tmsize_t wanted = tmsize_t(rows) * tmsize_t(rowBytes);
            if (TIFFReadEncodedStrip(tiff, strip, out + size_t(row) * rowBytes, wanted) < 0)
            {
                refusal = "strip " + std::to_string(strip) + " does not decode";
                return false;
            }
        }
        return true;
    }
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    const tmsize_t tileRowBytes = TIFFTileRowSize(tiff);
    const uint64_t samplesAcross = f.separate() ? 1 : f.samples;
    // A tile starts at a whole byte of the row (tile widths are multiples of 16), and is no larger
    // than the image's sides rounded up to whole tiles of 16, unless it is one of the 256 x 256
    // tiles writers use for any image: its buffer costs what its size says.
    const uint64_t sides = uint64_t(roundUp16(f.width)) * roundUp16(f.height);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 || tileRowBytes <= 0
        || uint64_t(tileWidth) * tileHeight > std::max<uint64_t>(sides, 65536)
        || uint64_t(tileWidth) * samplesAcross * f.bits % 8 != 0 || uint64_t(tileRowBytes) * tileHeight > uint64_t(tileBytes))
    {
        refusal = "tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " pixels";
        return false;
    }
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    const size_t tileStep = size_t(uint64_t(tileWidth) * samplesAcross * f.bits / 8);
    for (uint32_t y = 0; y < f.height; y += tileHeight)
        for (uint32_t x = 0; x < f.width; x += tileWidth)
        {
            const uint32_t index = TIFFComputeTile(tiff, x, y, 0, plane);
            if (TIFFReadEncodedTile(tiff, index, tile.data(), tileBytes) < 0)
            {
                refusal = "tile " + std::to_string(index) + " does not decode";
                return false;
            }
            const size_t start = size_t(x / tileWidth) * tileStep;
            const size_t across = std::min(size_t(tileRowBytes), rowBytes - start);
            const uint32_t rows = std::min(tileHeight, f.height - y);
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(out + size_t(y + r) * rowBytes + start, tile.data() + size_t(r) * size_t(tileRowBytes), across);
        }
    return true;
}

bool readSamples(TIFF* tiff, const Fields& f, Samples& samples, std::string& refusal)
{
    const uint64_t bitsAcross = uint64_t(f.width) * f.samples * f.bits;
    samples.rowBytes = size_t((bitsAcross + 7) / 8);
    samples.bytes.assign(samples.rowBytes * f.height, 0);
    if (!f.separate())
        return readPlane(tiff, f, 0, samples.bytes.data(), samples.rowBytes, refusal);
    const size_t sampleBytes = f.bits / 8;
    const size_t planeRow = size_t(f.width) * sampleBytes;
    std::vector<uint8_t> plane(planeRow * f.height);
    for (uint16_t p = 0; p < f.samples; ++p)
    {
        if (!readPlane(tiff, f, p, plane.data(), planeRow, refusal))
            return false;
        for (uint32_t y = 0; y < f.height; ++y)
            for (uint32_t x = 0; x < f.width; ++x)
                std::memcpy(samples.bytes.data() + size_t(y) * samples.rowBytes + (size_t(x) * f.samples + p) * sampleBytes,
                            plane.data() + size_t(y) * planeRow + size_t(x) * sampleBytes, sampleBytes);
    }
    return true;
}

// The top row first in the file, the bottom one first in the library's bitmaps.
BYTE* bitmapRow(fipImage& bitmap, const Fields& f, uint32_t y)
{
    return bitmap.getScanLine(f.height - 1 - y);
}

// The index-th float sample of a row: a half, float or double.
float floatSample(const Fields& f, const uint8_t* row, size_t index)
{
    if (f.bits == 16)
    {
        uint16_t bits;
        std::memcpy(&bits, row + 2 * index, 2);
        half value;
        value.setBits(bits);
        return float(value);
    }
    if (f.bits == 64)
    {
        double value;
        std::memcpy(&value, row + 8 * index, 8);
        return float(value);
    }
    float value;
    std::memcpy(&value, row + 4 * index, 4);
    return value;
}

// The index-th 32-bit integer sample of a row over its range, from 0 to 1.
float integerSample(const Fields& f, const uint8_t* row, size_t index)
{
    uint32_t raw;
    std::memcpy(&raw, row + 4 * index, 4);
    if (f.format == SAMPLEFORMAT_INT)
        return float((double(int32_t(raw)) + 2147483648.0) / 4294967296.0);
    return float(double(raw) / 4294967296.0);
}

void setGreyPalette(fipImage& bitmap, unsigned bits, bool whiteIsZero)
{
    RGBQUAD* palette = bitmap.getPalette();
    const unsigned colours = 1u << bits;
    for (unsigned i = 0; i < colours; ++i)
    {
        const unsigned level = (whiteIsZero ? colours - 1 - i : i) * 255 / (colours - 1);
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(level);
        palette[i].rgbReserved = 0;
    }
}

bool paletted(TIFF* tiff, const Fields& f, const Samples& s, fipImage& bitmap, std::string& refusal)
{
    if (!bitmap.setSize(FIT_BITMAP, f.width, f.height, f.bits))
        return false;
    if (f.photometric == PHOTOMETRIC_PALETTE)
    {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        {
            refusal = "a colour-mapped image without its colour map";
            return false;
        }
        const unsigned colours = 1u << f.bits;
        // Some writers store 8-bit map entries; a map of 16-bit ones has some above 255.
        const bool eightBit = std::all_of(red, red + colours, [](uint16_t v) { return v < 256; })
                              && std::all_of(green, green + colours, [](uint16_t v) { return v < 256; })
                              && std::all_of(blue, blue + colours, [](uint16_t v) { return v < 256; });
        const int shift = eightBit ? 0 : 8;
        RGBQUAD* palette = bitmap.getPalette();
        for (unsigned i = 0; i < colours; ++i)
        {
            palette[i].rgbRed = BYTE(red[i] >> shift);
            palette[i].rgbGreen = BYTE(green[i] >> shift);
            palette[i].rgbBlue = BYTE(blue[i] >> shift);
            palette[i].rgbReserved = 0;
        }
    }
    else
        setGreyPalette(bitmap, f.bits, f.photometric == PHOTOMETRIC_MINISWHITE);
    for (uint32_t y = 0; y < f.height; ++y)
        std::memcpy(bitmapRow(bitmap, f, y), s.bytes.data() + size_t(y) * s.rowBytes, s.rowBytes);
    return true;
}

bool bytesRgba(const Fields& f, const Samples& s, fipImage& bitmap)
{
    const bool grey = isGrey(f.photometric);
    const bool alpha = f.samples > colourSamples(f.photometric);
    const unsigned outBytes = alpha ? 4 : 3;
    if (!bitmap.setSize(FIT_BITMAP, f.width, f.height, 8 * outBytes))
        return false;
    for (uint32_t y = 0; y < f.height; ++y)
    {
        const uint8_t* in = s.bytes.data() + size_t(y) * s.rowBytes;
        BYTE* out = bitmapRow(bitmap, f, y);
        for (uint32_t x = 0; x < f.width; ++x, in += f.samples, out += outBytes)
        {
            const uint8_t first = grey && f.photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - in[0]) : in[0];
            out[FI_RGBA_RED] = first;
            out[FI_RGBA_GREEN] = grey ? first : in[1];
            out[FI_RGBA_BLUE] = grey ? first : in[2];
            if (alpha)
                out[FI_RGBA_ALPHA] = in[grey ? 1 : 3];
        }
    }
    return true;
}

// Grey types of the library that keep the samples as they are. (The library sizes the pixels
// of every type but its bitmaps by the type: their bits go as 0.)
FREE_IMAGE_TYPE greyType(const Fields& f)
{
    if (f.format == SAMPLEFORMAT_IEEEFP)
        return f.bits == 64 ? FIT_DOUBLE : FIT_FLOAT;
    if (f.bits == 16)
        return f.format == SAMPLEFORMAT_INT ? FIT_INT16 : FIT_UINT16;
    return f.format == SAMPLEFORMAT_INT ? FIT_INT32 : FIT_UINT32;
}

bool wide(const Fields& f, const Samples& s, fipImage& bitmap)
{
    const bool grey = isGrey(f.photometric);
    const bool alpha = f.samples > colourSamples(f.photometric);
    const bool floats = f.format == SAMPLEFORMAT_IEEEFP;
    const size_t sampleBytes = f.bits / 8;
    if (grey && !alpha)
    {
        const FREE_IMAGE_TYPE type = greyType(f);
        if (!bitmap.setSize(type, f.width, f.height, 0))
            return false;
        for (uint32_t y = 0; y < f.height; ++y)
        {
            const uint8_t* in = s.bytes.data() + size_t(y) * s.rowBytes;
            BYTE* out = bitmapRow(bitmap, f, y);
            if (floats && f.bits == 16)
                for (uint32_t x = 0; x < f.width; ++x)
                    reinterpret_cast<float*>(out)[x] = floatSample(f, in, x);
            else
                std::memcpy(out, in, size_t(f.width) * sampleBytes);
        }
        return true;
    }
    // Colour, or grey with alpha: four channels with alpha, three without; floats stay floats,
    // 16-bit integers stay 16-bit; other grey samples with alpha become floats.
    const bool asFloats = floats || f.bits != 16;
    const unsigned channels = alpha ? 4 : 3;
    const FREE_IMAGE_TYPE type = asFloats ? (alpha ? FIT_RGBAF : FIT_RGBF) : (alpha ? FIT_RGBA16 : FIT_RGB16);
    if (!bitmap.setSize(type, f.width, f.height, 0))
        return false;
    for (uint32_t y = 0; y < f.height; ++y)
    {
        const uint8_t* in = s.bytes.data() + size_t(y) * s.rowBytes;
        BYTE* out = bitmapRow(bitmap, f, y);
        for (uint32_t x = 0; x < f.width; ++x)
            for (unsigned c = 0; c < channels; ++c)
            {
                const size_t sample = size_t(x) * f.samples + (grey ? (c == 3 ? 1 : 0) : c);
                if (!asFloats)
                    std::memcpy(out + (size_t(x) * channels + c) * 2, in + sample * 2, 2);
                else
                    reinterpret_cast<float*>(out)[size_t(x) * channels + c] =
                        floats ? floatSample(f, in, sample) : integerSample(f, in, sample);
            }
    }
    return true;
}

bool viaRgba(TIFF* tiff, const Fields& f, fipImage& bitmap, std::string& refusal)
{
    std::vector<uint32_t> raster(size_t(f.width) * f.height);
    // Bottom row first, as the library keeps its rows.
    if (!TIFFReadRGBAImageOriented(tiff, f.width, f.height, raster.data(), ORIENTATION_BOTLEFT, 0))
    {
        refusal = "libtiff could not turn its " + layoutText(f) + " into RGBA";
        return false;
    }
    const bool alpha = f.extraCount > 0;
    const unsigned outBytes = alpha ? 4 : 3;
    if (!bitmap.setSize(FIT_BITMAP, f.width, f.height, 8 * outBytes))
        return false;
    for (uint32_t y = 0; y < f.height; ++y)
    {
        const uint32_t* in = raster.data() + size_t(y) * f.width;
        BYTE* out = bitmap.getScanLine(y);
        for (uint32_t x = 0; x < f.width; ++x, out += outBytes)
        {
            out[FI_RGBA_RED] = BYTE(TIFFGetR(in[x]));
            out[FI_RGBA_GREEN] = BYTE(TIFFGetG(in[x]));
            out[FI_RGBA_BLUE] = BYTE(TIFFGetB(in[x]));
            if (alpha)
                out[FI_RGBA_ALPHA] = BYTE(TIFFGetA(in[x]));
        }
    }
    return true;
}

bool decode(TIFF* tiff, const Fields& f, size_t size, fipImage& bitmap, std::string& refusal)
{
    if (f.width == 0 || f.height == 0 || uint64_t(f.width) * f.height > maxFreeImagePixels)
    {
        refusal = "an image of " + std::to_string(f.width) + " x " + std::to_string(f.height) + " pixels";
        return false;
    }
    // What libtiff read, not what the directory check before it found.
    refusal = imageClaimRefusal({f.width, f.height, uint64_t(f.samples) * f.bits}, size,
                                imageLibraryExpansion(FIF_TIFF));
    if (!refusal.empty())
        return false;
    const Layout layout = layoutOf(tiff, f);
    if (layout == Layout::NONE)
    {
        refusal = layoutText(f);
        return false;
    }
    if (layout == Layout::VIA_RGBA)
        return viaRgba(tiff, f, bitmap, refusal);
    Samples samples;
    if (!readSamples(tiff, f, samples, refusal))
        return false;
    switch (layout)
    {
    case Layout::GREY_PALETTED:
    case Layout::PALETTE: return paletted(tiff, f, samples, bitmap, refusal);
    case Layout::GREY_ALPHA8:
    case Layout::RGB8: return bytesRgba(f, samples, bitmap);
    default: return wide(f, samples, bitmap);
    }
}
} // namespace tiffDecoderDetail

bool decodeTiff(const void* bytes, size_t size, fipImage& bitmap, std::string& refusal)
{
    using namespace tiffDecoderDetail;
    refusal.clear();
    Source source{static_cast<const uint8_t*>(bytes), size, 0};
    const TiffHandle tiff = bytes ? open(source) : TiffHandle();
    if (!tiff)
    {
        refusal = "libtiff could not read its first directory";
        return false;
    }
    const Fields fields = fieldsOf(tiff.get());
    try
    {
        if (decode(tiff.get(), fields, size, bitmap, refusal))
            return true;
    }
    catch (const std::bad_alloc&)
    {
        refusal = "not enough memory for " + std::to_string(fields.width) + " x " + std::to_string(fields.height)
                  + " pixels";
    }
    if (refusal.empty())
        refusal = "no bitmap of " + std::to_string(fields.width) + " x " + std::to_string(fields.height) + " pixels";
    bitmap.clear();
    return false;
}
