#include "render/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/mman.h>

#include <FreeImage.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <juce_core/juce_core.h>

#include "app/FileName.h"
#include "app/Log.h"
#include "render/ExrMemoryInput.h"
#include "render/ExrMemoryOutput.h"

namespace imageBufferDetail
{
constexpr uint32_t exrMagic = 20000630;

float luminance(float r, float g, float b)
{
    return 0.3f * r + 0.59f * g + 0.11f * b;
}

// The FreeImage bitmap of one scope.
struct Bitmap
{
    FIBITMAP* dib = nullptr;
    explicit Bitmap(FIBITMAP* bitmap) : dib(bitmap) {}
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap()
    {
        if (dib)
            FreeImage_Unload(dib);
    }
};

struct Memory
{
    FIMEMORY* stream;
    explicit Memory(FIMEMORY* memory) : stream(memory) {}
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    ~Memory()
    {
        if (stream)
            FreeImage_CloseMemory(stream);
    }
};

bool sizeAccepted(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= ImageBuffer::maxPixels && height <= ImageBuffer::maxPixels
           && width * height <= ImageBuffer::maxPixels;
}

// The source rows, top to bottom, whatever order they are stored in.
const unsigned char* sourceRow(const void* pixels, unsigned height, size_t bytesPerRow, bool rowsBottomUp,
                               unsigned topDownIndex)
{
    const unsigned stored = rowsBottomUp ? height - 1 - topDownIndex : topDownIndex;
    return static_cast<const unsigned char*>(pixels) + size_t(stored) * bytesPerRow;
}

bool encodeExr(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
               bool rowsBottomUp, std::vector<char>& out)
{
    try
    {
        const bool rgba = type == HDR_RGBA;
        Imf::Header header(int(size.x), int(size.y));
        header.compression() = Imf::ZIP_COMPRESSION;
        const char* const names[] = {"R", "G", "B", "A"};
        if (rgba)
            for (const char* name : names)
                header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        else
            header.channels().insert("Y", Imf::Channel(Imf::FLOAT));
        // OpenEXR stores rows top-down; the rows are gathered in that order first.
        const int channelCount = rgba ? 4 : 1;
        const size_t packedRow = size_t(size.x) * size_t(channelCount) * 4;
        std::vector<char> topDown(packedRow * size.y);
        for (unsigned y = 0; y < size.y; ++y)
            std::memcpy(topDown.data() + size_t(y) * packedRow, sourceRow(pixels, size.y, bytesPerRow, rowsBottomUp, y),
                        packedRow);
        Imf::FrameBuffer frame;
        for (int c = 0; c < channelCount; ++c)
            frame.insert(rgba ? names[c] : "Y",
                         Imf::Slice(Imf::FLOAT, topDown.data() + c * 4, size_t(channelCount) * 4, packedRow));
        ExrMemoryOutput stream;
        {
            Imf::OutputFile file(stream, header);
            file.setFrameBuffer(frame);
            file.writePixels(int(size.y));
        }
        out = stream.bytes();
        return true;
    }
    catch (const std::exception& failure)
    {
        Log::error("failed to encode EXR image: %s", failure.what());
        return false;
    }
}

// A FreeImage bitmap holding the LDR pixels (bottom row first, as FreeImage keeps them).
FIBITMAP* bitmapOf(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                   bool rowsBottomUp)
{
    const bool mono = type == LDR_MONO;
    FIBITMAP* dib = FreeImage_Allocate(int(size.x), int(size.y), mono ? 8 : 32);
    if (!dib)
        return nullptr;
    if (mono)
    {
        RGBQUAD* palette = FreeImage_GetPalette(dib);
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    for (unsigned y = 0; y < size.y; ++y)
    {
        // FreeImage's scan line 0 is the bottom row.
        const unsigned char* in = sourceRow(pixels, size.y, bytesPerRow, rowsBottomUp, size.y - 1 - y);
        BYTE* line = FreeImage_GetScanLine(dib, int(y));
        if (mono)
        {
            std::memcpy(line, in, size.x);
            continue;
        }
        for (unsigned x = 0; x < size.x; ++x)
        {
            line[4 * x + FI_RGBA_RED] = in[4 * x];
            line[4 * x + FI_RGBA_GREEN] = in[4 * x + 1];
            line[4 * x + FI_RGBA_BLUE] = in[4 * x + 2];
            line[4 * x + FI_RGBA_ALPHA] = in[4 * x + 3];
        }
    }
    return dib;
}

bool encodeWithImageLibrary(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                            bool rowsBottomUp, FREE_IMAGE_FORMAT format, std::vector<char>& out)
{
    Bitmap bitmap(bitmapOf(pixels, size, bytesPerRow, type, rowsBottomUp));
    if (!bitmap.dib)
        return false;
    if (type == LDR_RGBA && !FreeImage_FIFSupportsExportBPP(format, 32))
    {
        FIBITMAP* converted = FreeImage_ConvertTo24Bits(bitmap.dib);
        FreeImage_Unload(bitmap.dib);
        bitmap.dib = converted;
        if (!bitmap.dib)
            return false;
    }
    Memory memory(FreeImage_OpenMemory());
    if (!memory.stream || !FreeImage_SaveToMemory(format, bitmap.dib, memory.stream, 0))
    {
        Log::error("failed to stream image to memory");
        return false;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!FreeImage_AcquireMemory(memory.stream, &data, &length))
    {
        Log::error("failed to acquire image stream data");
        return false;
    }
    out.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + length);
    return true;
}

// Encoded pixels must cover what size and type say: every row, each of its pixels.
bool pixelsCover(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type)
{
    if (type < LDR_RGBA || type > HDR_MONO || !pixels || !sizeAccepted(size.x, size.y))
        return false;
    return bytesPerRow >= size_t(size.x) * imageTypeInfo(type).bytesPerPixel;
}

// A whole image is written once, front to back, right after its allocation: asking for huge
// pages turns its thousands of first-touch page faults into a few dozen. Only a hint; the
// block stays an ordinary new[] allocation.
void adviseHugePages(unsigned char* block, size_t bytes)
{
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
} // namespace imageBufferDetail

RefPtr<ImageBuffer> ImageBuffer::create(Zizuza::Vec2<unsigned> size, ImageType type)
{
    RefPtr<ImageBuffer> image(new ImageBuffer);
    image->init(size, type, true, true);
    return image;
}

void ImageBuffer::init(Zizuza::Vec2<unsigned> size, ImageType type, bool canWrapX, bool canWrapY)
{
    const uint64_t bytes = uint64_t(size.x) * size.y * imageTypeInfo(type).bytesPerPixel;
    const size_t padded = size_t((bytes + 3) / 4 * 4);
    std::unique_ptr<unsigned char[]> fresh(padded ? new unsigned char[padded] : nullptr);
    const size_t kept = fresh && pixelBytes ? std::min(padded, byteCount) : 0;
    if (kept)
        std::memcpy(fresh.get(), pixelBytes.get(), kept);
    if (fresh)
        std::memset(fresh.get() + kept, 0, padded - kept);
    pixelBytes = std::move(fresh);
    setGeometry(size, type, padded);
    wrapX = canWrapX;
    wrapY = canWrapY;
}

void ImageBuffer::initForOverwrite(Zizuza::Vec2<unsigned> size, ImageType type)
{
    const uint64_t bytes = uint64_t(size.x) * size.y * imageTypeInfo(type).bytesPerPixel;
    const size_t padded = size_t((bytes + 3) / 4 * 4);
    // Clearing a large fresh block costs a pass over memory the decoder writes anyway.
    pixelBytes.reset(padded ? new unsigned char[padded] : nullptr);
    if (pixelBytes)
        imageBufferDetail::adviseHugePages(pixelBytes.get(), padded);
    if (pixelBytes)
        std::memset(pixelBytes.get() + bytes, 0, padded - size_t(bytes));
    setGeometry(size, type, padded);
    wrapX = wrapY = true;
}

void ImageBuffer::setGeometry(Zizuza::Vec2<unsigned> size, ImageType type, size_t padded)
{
    byteCount = padded;
    imageWidth = size.x;
    imageHeight = size.y;
    imageType = type;
    alpha = false;
}

RefPtr<ImageBuffer> ImageBuffer::loadFromFile(const FileName& file, ImageChannels channels)
{
    if (channels < COLOUR || channels > 3)
    {
        Log::error("Invalid arguments");
        return nullptr;
    }
    juce::MemoryBlock bytes;
    const juce::File target = file.toJuceFile();
    if (target == juce::File() || !target.loadFileAsData(bytes))
        return nullptr;
    return loadFromMemory(bytes.getData(), bytes.getSize(), channels);
}

RefPtr<ImageBuffer> ImageBuffer::loadFromMemory(const void* data, size_t size, ImageChannels channels)
{
    if (channels < COLOUR || channels > 3)
    {
        Log::error("Invalid arguments");
        return nullptr;
    }
    if (!data || size == 0)
        return nullptr;
    RefPtr<ImageBuffer> image(new ImageBuffer);
    try
    {
        if (!image->decode(data, size, channels))
            return nullptr;
    }
    catch (const std::bad_alloc&)
    {
        Log::error("not enough memory to decode an image of %zu bytes", size);
        return nullptr;
    }
    return image;
}

bool ImageBuffer::decode(const void* data, size_t size, ImageChannels channels)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size >= 5)
    {
        const uint32_t magic =
            uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        if (magic == imageBufferDetail::exrMagic && decodeExr(data, size, channels))
            return true;
    }
    // Photometric data files are read by the geometry import, which this engine has not yet.
    return decodeWithImageLibrary(data, size, channels);
}

bool ImageBuffer::decodeExr(const void* data, size_t size, ImageChannels channels)
{
    try
    {
        ExrMemoryInput stream(data, size);
        Imf::InputFile file(stream);
        const Imath::Box2i window = file.header().dataWindow();
        const int64_t width = int64_t(window.max.x) - window.min.x + 1;
        const int64_t height = int64_t(window.max.y) - window.min.y + 1;
        if (width <= 0 || height <= 0 || !imageBufferDetail::sizeAccepted(uint64_t(width), uint64_t(height)))
            return false;
        const Imf::ChannelList& list = file.header().channels();
        const bool rgb = list.findChannel("R") && list.findChannel("G") && list.findChannel("B");
        const bool luminanceOnly = !rgb && list.findChannel("Y");
        if (!rgb && !luminanceOnly)
            return false;
        const bool withAlpha = list.findChannel("A") != nullptr;
        const Imf::Channel* first = list.findChannel(rgb ? "R" : "Y");
        const int bits = first->type == Imf::HALF ? 16 : 32;
        const char* layout = rgb ? (withAlpha ? "RGBA" : "RGB") : (withAlpha ? "mono+alpha" : "mono");
        source = std::to_string(bits) + "-bit " + layout + " HDR";

        const Zizuza::Vec2<unsigned> imageSize{unsigned(width), unsigned(height)};
        const bool monoResult = luminanceOnly && ((!withAlpha && channels != COLOUR) || (withAlpha && channels == MONOCHROME)
                                                  || (withAlpha && channels == ALPHA_DEPENDENT));
        Imf::FrameBuffer frame;
        if (monoResult)
        {
            init(imageSize, HDR_MONO, true, true);
            frame.insert("Y", Imf::Slice::Make(Imf::FLOAT, pixelBytes.get(), window, 4, size_t(width) * 4, 1, 1, 0.0));
        }
        else
        {
            init(imageSize, HDR_RGBA, true, true);
            unsigned char* base = pixelBytes.get();
            const size_t row = size_t(width) * 16;
            const auto slice = [&](int channel, double fill) {
                return Imf::Slice::Make(Imf::FLOAT, base + 4 * channel, window, 16, row, 1, 1, fill);
            };
            frame.insert(rgb ? "R" : "Y", slice(0, 0.0));
            if (rgb)
            {
                frame.insert("G", slice(1, 0.0));
                frame.insert("B", slice(2, 0.0));
            }
            frame.insert("A", slice(3, 1.0));
        }
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);

        if (!monoResult && luminanceOnly)
        {
            auto* p = reinterpret_cast<float*>(pixelBytes.get());
            for (uint64_t i = 0; i < uint64_t(width) * uint64_t(height); ++i)
                p[4 * i + 1] = p[4 * i + 2] = p[4 * i];
        }
        if (!monoResult)
            alpha = withAlpha && hasNonOpaqueAlpha();
        flipVertically();
        if (!monoResult && rgb && (channels == MONOCHROME || (channels == ALPHA_DEPENDENT && !alpha)))
            reduceToMono();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

namespace imageBufferDetail
{
// One row of the image library's 24- or 32-bit pixels as RGBA bytes; the constant step lets the
// compiler vectorise the loop.
template <unsigned step>
void toRgba(const BYTE* line, unsigned char* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, line += step, out += 4)
    {
        out[0] = line[FI_RGBA_RED];
        out[1] = line[FI_RGBA_GREEN];
        out[2] = line[FI_RGBA_BLUE];
        out[3] = step == 4 ? line[FI_RGBA_ALPHA] : 255;
    }
}
} // namespace imageBufferDetail

bool ImageBuffer::decodeWithImageLibrary(const void* data, size_t size, ImageChannels channels)
{
    if (size > UINT32_MAX)
        return false;
    imageBufferDetail::Memory memory(
        FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(data)), DWORD(size)));
    if (!memory.stream)
        return false;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.stream, 0);
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return false;
    imageBufferDetail::Bitmap loaded(FreeImage_LoadFromMemory(format, memory.stream, 0));
    if (!loaded.dib)
        return false;
    const unsigned width = FreeImage_GetWidth(loaded.dib);
    const unsigned height = FreeImage_GetHeight(loaded.dib);
    if (!imageBufferDetail::sizeAccepted(width, height))
        return false;
    const FREE_IMAGE_TYPE sourceType = FreeImage_GetImageType(loaded.dib);
    const bool isFloat = sourceType == FIT_FLOAT || sourceType == FIT_RGBF || sourceType == FIT_RGBAF;
    const bool greySource = FreeImage_GetColorType(loaded.dib) == FIC_MINISBLACK || sourceType == FIT_FLOAT;
    const unsigned bits = FreeImage_GetBPP(loaded.dib);
    source = std::to_string(bits) + "-bit " + (greySource ? "mono" : FreeImage_IsTransparent(loaded.dib) ? "RGBA" : "RGB")
             + (isFloat ? " HDR" : "");

    // Every source becomes RGBA first; mono results take the luminance (grey sources exactly).
    // 24- and 32-bit sources are read as they are: a converted copy would cost a whole image.
    const bool ready = isFloat ? sourceType == FIT_RGBAF : (sourceType == FIT_BITMAP && (bits == 32 || bits == 24));
    imageBufferDetail::Bitmap converted(
        ready ? nullptr : isFloat ? FreeImage_ConvertToRGBAF(loaded.dib) : FreeImage_ConvertTo32Bits(loaded.dib));
    FIBITMAP* rgba = ready ? loaded.dib : converted.dib;
    if (!rgba)
        return false;
    initForOverwrite({width, height}, isFloat ? HDR_RGBA : LDR_RGBA);
    const unsigned step = FreeImage_GetBPP(rgba) / 8;
    for (unsigned y = 0; y < height; ++y)
    {
        const BYTE* line = FreeImage_GetScanLine(rgba, int(y));
        unsigned char* out = pixelBytes.get() + size_t(y) * rowBytes();
        if (isFloat)
        {
            std::memcpy(out, line, rowBytes());
            continue;
        }
        if (step == 4)
            imageBufferDetail::toRgba<4>(line, out, width);
        else
            imageBufferDetail::toRgba<3>(line, out, width);
    }
    const bool keepColour = channels == ALPHA_DEPENDENT ? hasNonOpaqueAlpha() : channels == COLOUR;
    if (!keepColour)
    {
        if (greySource)
        {
            // The red channel of a grey source is its value; luminance weights would round it.
            const ImageType monoType = isFloat ? HDR_MONO : LDR_MONO;
            const size_t pixelSize = isFloat ? 4 : 1;
            const size_t count = size_t(width) * height;
            for (size_t i = 0; i < count; ++i)
                std::memmove(pixelBytes.get() + i * pixelSize, pixelBytes.get() + i * pixelSize * 4, pixelSize);
            init({width, height}, monoType, true, true);
        }
        else
            reduceToMono();
    }
    alpha = false;
    return true;
}

void ImageBuffer::copyToBgra(unsigned char* out, size_t outRowBytes, bool withAlpha, bool bgrOrder) const
{
    if (!imageTypeInfo(imageType).hasColour)
    {
        Log::error("only implemented for color images");
        return;
    }
    const auto toByte = [](float c) -> unsigned char {
        const float v = c > 0.0f ? c : 0.0f;
        return v < 1.0f ? static_cast<unsigned char>(std::floor(255.0f * v)) : 255;
    };
    const size_t outPixel = withAlpha ? 4 : 3;
    for (unsigned r = 0; r < imageHeight; ++r)
    {
        const unsigned char* row = pixelBytes.get() + size_t(imageHeight - 1 - r) * rowBytes();
        unsigned char* line = out + size_t(r) * outRowBytes;
        for (unsigned x = 0; x < imageWidth; ++x)
        {
            unsigned char rgba[4];
            if (imageType == HDR_RGBA)
            {
                const auto* p = reinterpret_cast<const float*>(row) + 4 * x;
                for (int c = 0; c < 4; ++c)
                    rgba[c] = toByte(p[c]);
            }
            else
                std::memcpy(rgba, row + 4 * x, 4);
            unsigned char* o = line + outPixel * x;
            o[0] = bgrOrder ? rgba[2] : rgba[0];
            o[1] = rgba[1];
            o[2] = bgrOrder ? rgba[0] : rgba[2];
            if (withAlpha)
                o[3] = rgba[3];
        }
    }
}

void ImageBuffer::compositOnBlack()
{
    if (!imageTypeInfo(imageType).hasColour)
    {
        Log::error("called compositOnBlack() for a monochrome image");
        return;
    }
    const size_t count = size_t(imageWidth) * imageHeight;
    for (size_t i = 0; i < count; ++i)
    {
        if (imageType == HDR_RGBA)
        {
            float* p = reinterpret_cast<float*>(pixelBytes.get()) + 4 * i;
            p[0] *= p[3];
            p[1] *= p[3];
            p[2] *= p[3];
            p[3] = 1.0f;
        }
        else
        {
            unsigned char* p = pixelBytes.get() + 4 * i;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(unsigned(p[c]) * p[3] / 255);
            p[3] = 255;
        }
    }
    alpha = false;
}

bool ImageBuffer::hasNonOpaqueAlpha() const
{
    if (!imageTypeInfo(imageType).hasAlpha)
    {
        Log::error("detecting alpha on a monochrome image");
        return false;
    }
    const size_t count = size_t(imageWidth) * imageHeight;
    for (size_t i = 0; i < count; ++i)
    {
        if (imageType == HDR_RGBA ? reinterpret_cast<const float*>(pixelBytes.get())[4 * i + 3] != 1.0f
                                  : pixelBytes[4 * i + 3] != 255)
            return true;
    }
    return false;
}

void ImageBuffer::reduceToMono()
{
    if (!imageTypeInfo(imageType).hasColour)
    {
        Log::error("called reduceToMono() for a monochrome image");
        return;
    }
    const bool hdr = imageType == HDR_RGBA;
    const size_t count = size_t(imageWidth) * imageHeight;
    const size_t bytes = count * (hdr ? 4 : 1);
    const size_t padded = (bytes + 3) / 4 * 4;
    std::unique_ptr<unsigned char[]> mono(padded ? new unsigned char[padded]() : nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        if (hdr)
        {
            const float* p = reinterpret_cast<const float*>(pixelBytes.get()) + 4 * i;
            reinterpret_cast<float*>(mono.get())[i] = imageBufferDetail::luminance(p[0], p[1], p[2]);
        }
        else
        {
            const unsigned char* p = pixelBytes.get() + 4 * i;
            mono[i] = static_cast<unsigned char>(imageBufferDetail::luminance(p[0], p[1], p[2]));
        }
    }
    pixelBytes = std::move(mono);
    byteCount = padded;
    imageType = hdr ? HDR_MONO : LDR_MONO;
    alpha = false;
}

void ImageBuffer::flipVertically()
{
    const size_t row = rowBytes();
    std::vector<unsigned char> scratch(row);
    for (unsigned i = 0; i < imageHeight / 2; ++i)
    {
        unsigned char* a = pixelBytes.get() + size_t(i) * row;
        unsigned char* b = pixelBytes.get() + size_t(imageHeight - 1 - i) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}

RefPtr<ConstRefArray<unsigned char>> ImageBuffer::takePixels()
{
    RefPtr<ConstRefArray<unsigned char>> taken(
        byteCount ? new ConstRefArray<unsigned char>(std::move(pixelBytes), byteCount, byteCount)
                  : new ConstRefArray<unsigned char>());
    pixelBytes.reset();
    byteCount = 0;
    imageWidth = 0;
    imageHeight = 0;
    return taken;
}

bool ImageBuffer::saveToFile(const FileName& file) const
{
    if (!pixelBytes)
        return false;
    return writeImageFile(pixelBytes.get(), {imageWidth, imageHeight}, rowBytes(), imageType, true, file);
}

bool ImageBuffer::streamToMemory(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                                 bool rowsBottomUp, juce::MemoryBlock& out)
{
    if (!imageBufferDetail::pixelsCover(pixels, size, bytesPerRow, type))
        return false;
    std::vector<char> bytes;
    const bool encoded = imageTypeInfo(type).isHdr
                             ? imageBufferDetail::encodeExr(pixels, size, bytesPerRow, type, rowsBottomUp, bytes)
                             : imageBufferDetail::encodeWithImageLibrary(pixels, size, bytesPerRow, type, rowsBottomUp,
                                                                         FIF_PNG, bytes);
    if (!encoded)
        return false;
    out.replaceAll(bytes.data(), bytes.size());
    return true;
}

bool writeImageFile(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                    bool rowsBottomUp, const FileName& file)
{
    const juce::File target = file.toJuceFile();
    if (target == juce::File())
        return false;
    const bool writable = target.exists() ? target.hasWriteAccess() : target.getParentDirectory().hasWriteAccess();
    if (!writable || !imageBufferDetail::pixelsCover(pixels, size, bytesPerRow, type))
        return false;
    std::vector<char> bytes;
    if (imageTypeInfo(type).isHdr)
    {
        if (!imageBufferDetail::encodeExr(pixels, size, bytesPerRow, type, rowsBottomUp, bytes))
            return false;
    }
    else
    {
        FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file.toString().c_str());
        if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(format))
            format = FIF_PNG;
        if (!imageBufferDetail::encodeWithImageLibrary(pixels, size, bytesPerRow, type, rowsBottomUp, format, bytes))
            return false;
    }
    return target.replaceWithData(bytes.data(), bytes.size());
}
