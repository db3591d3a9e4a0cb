/*
 * Decodes image data into packed pixels stored bottom row first, converts them, and encodes them
 * again. Loading runs through decode, which sends EXR data to its own reader and other data to
 * FreeImage, then to the photometric reader if FreeImage gave no reason for refusing. A decoder
 * checks the size, allocates through init or initForOverwrite, and then fills the block. The pixel
 * block, its byte count, the dimensions and the type are one shared state from which row offsets
 * are derived, so they must change together. Saving chooses EXR for HDR types and a FreeImage
 * format for the others.
 */
#include "image/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/mman.h>

#include <juce_core/juce_core.h>

#include "base/FileName.h"
#include "base/Log.h"
#include "base/RegularFile.h"
#include "image/ExrMemoryIStream.h"
#include "image/ExrMemoryOStream.h"
#include "image/ExrReader.h"
#include "image/ExrWriter.h"
#include "image/FreeImageConversion.h"
#include "image/IesReader.h"
#include "image/ImageSaveJob.h"

namespace imageBufferDetail
{
// The weights add up to 1, so the result stays in the range of the inputs, be it 0 to 1 or 0 to
// 255. Pure red at 255 gives 76.5.
float luminance(float r, float g, float b)
{
    return 0.3f * r + 0.59f * g + 0.11f * b;
}

// Each side is bounded before the two are multiplied: with both at most 2^28 the product is at
// most 2^56 and cannot wrap around in 64 bits. An empty image is refused as well.
bool sizeAccepted(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= ImageBuffer::maxPixels && height <= ImageBuffer::maxPixels
           && width * height <= ImageBuffer::maxPixels;
}

// Encoded pixels must cover what size and type say: every row, each of its pixels.
bool pixelsCover(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type)
{
    // The type range is tested first, because imageTypeInfo is asked about the type just below.
    if (type < LDR_RGBA || type > HDR_MONO || !pixels || !sizeAccepted(size.x, size.y))
        return false;
    // A stride longer than the packed row is accepted; a shorter one would let an encoder read
    // past the end of a row. An LDR_RGBA row of 3 pixels needs at least 12 bytes.
    return bytesPerRow >= size_t(size.x) * imageTypeInfo(type).bytesPerPixel;
}

// A whole image is written once, front to back, right after its allocation: asking for huge
// pages turns its thousands of first-touch page faults into a few dozen. Only a hint; the
// block stays an ordinary new[] allocation.
void adviseHugePages(unsigned char* block, size_t bytes)
{
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MiB boundaries, so the hint covers only whole
    // huge pages inside the block and no neighbouring memory. A 5 MiB block starting 1 MiB past a
    // boundary gets its middle 4 MiB advised.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(hugePage - 1);
    // A small block may contain no whole aligned huge page; the rounded end then does not lie
    // beyond the rounded start, and the unsigned difference must not be used as a length.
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

// Carries over the leading bytes of the old block as they are, without converting them to the new
// type or width. decodeExr relies on this to cut a buffer down after packing its values at the
// front.
void ImageBuffer::init(Zizuza::Vec2<unsigned> size, ImageType type, bool canWrapX, bool canWrapY)
{
    const uint64_t bytes = uint64_t(size.x) * size.y * imageTypeInfo(type).bytesPerPixel;
    // The total is rounded up to whole 32-bit words: a 3 x 3 image of one byte per pixel has 9
    // bytes and gets 12.
    const size_t padded = size_t((bytes + 3) / 4 * 4);
    // The new block is allocated while the old one is still owned, so a failed allocation leaves
    // the image as it was. A size of zero gives a null pointer instead of an empty array.
    std::unique_ptr<unsigned char[]> fresh(padded ? new unsigned char[padded] : nullptr);
    const size_t kept = fresh && pixelBytes ? std::min(padded, byteCount) : 0;
    if (kept)
        std::memcpy(fresh.get(), pixelBytes.get(), kept);
    // new[] leaves the bytes uninitialised, so everything beyond the carried-over part is cleared
    // here, padding included.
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
    // The hint has to come before the first write, since pages that have already been touched are
    // already backed by memory.
    if (pixelBytes)
        imageBufferDetail::adviseHugePages(pixelBytes.get(), padded);
    // Up to three padding bytes are cleared because no decoder writes them, yet byteCount includes
    // them and takePixels hands them out.
    if (pixelBytes)
        std::memset(pixelBytes.get() + bytes, 0, padded - size_t(bytes));
    setGeometry(size, type, padded);
    wrapX = wrapY = true;
}

// Records the padded size, not the bare pixel size, and leaves the wrap flags to the caller.
// Because alpha is reset here, a decoder that finds transparency has to set the flag after
// allocating.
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
    // Checked before the file is read, so a bad argument costs no disk access.
    if (channels < COLOUR || channels > 3)
    {
        Log::error("Invalid arguments");
        return nullptr;
    }
    juce::MemoryBlock bytes;
    // toJuceFile reports a relative name.
    if (file.toJuceFile() == juce::File() || !readRegularFile(file.toString(), maxImageFileBytes, bytes))
        return nullptr;
    return loadFromMemory(bytes.getData(), bytes.getSize(), channels, file.toString());
}

// Builds the image in a private buffer and returns it only once decoding has succeeded, so a
// half-filled image is released here and does not reach the caller. Running out of memory while
// decoding becomes a log line and a null result; other exceptions pass through.
RefPtr<ImageBuffer> ImageBuffer::loadFromMemory(const void* data, size_t size, ImageChannels channels,
                                                const std::string& sourceName)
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
        if (!image->decode(data, size, channels, sourceName))
            return nullptr;
    }
    catch (const std::bad_alloc&)
    {
        Log::error("not enough memory to decode an image of %zu bytes", size);
        return nullptr;
    }
    return image;
}

bool ImageBuffer::decode(const void* data, size_t size, ImageChannels channels, const std::string& sourceName)
{
    std::string refusal;
    bool decoded = false;
    // Our EXR reader has the last word on EXR data: another decoder handed data it refused would
    // only spend more time and memory on the same damage.
    if (isExrData(data, size))
        decoded = decodeExr(data, size, channels, refusal);
    else
        decoded = decodeWithImageLibrary(data, size, channels, refusal)
                  || (refusal.empty() && decodeIes(data, size, channels));
    // Data that no decoder recognises leaves refusal empty and adds no line here. With a reason,
    // the line names the source, or the size if there is no name, as in "Image of 512 bytes not
    // decoded: ...".
    if (!decoded && !refusal.empty())
    {
        const std::string source =
            sourceName.empty() ? "of " + std::to_string(size) + " bytes" : "'" + sourceName + "'";
        Log::error("Image %s not decoded: %s", source.c_str(), refusal.c_str());
    }
    return decoded;
}

// Produces float pixels whatever the channels: one per pixel for a mono request, or the same value
// in R, G and B with alpha 1 for COLOUR.
bool ImageBuffer::decodeIes(const void* data, size_t size, ImageChannels channels)
{
    if (channels > ALPHA_DEPENDENT)
        return false;
    IesReader reader;
    if (!reader.parse(data, size))
    {
        // Every undecodable file ends here; only text that announced itself as IES data is worth
        // a line.
        if (reader.looksLikeIes())
            Log::error("IES file: %s", reader.failure().c_str());
        return false;
    }
    const IesImage light = makeIesImage(reader.data());
    if (!imageBufferDetail::sizeAccepted(light.width, light.height))
        return false;
    const bool mono = channels != COLOUR;
    // The wrap flags come from the light image, unlike the other decoders, which set both.
    init({light.width, light.height}, mono ? HDR_MONO : HDR_RGBA, light.wrapX, light.wrapY);
    auto* out = reinterpret_cast<float*>(pixelBytes.get());
    for (unsigned row = 0; row < light.height; ++row)
    {
        // The light image runs from the zenith down; our rows are stored bottom first.
        const float* in = light.pixels.data() + size_t(row) * light.width;
        // Row 0 goes to the last stored row: with a height of 3, rows 0, 1 and 2 land in 2, 1 and
        // 0. The offset counts floats, hence the factor 4 for RGBA.
        float* target = out + size_t(light.height - 1 - row) * light.width * (mono ? 1 : 4);
        for (unsigned x = 0; x < light.width; ++x)
        {
            if (mono)
            {
                target[x] = in[x];
                continue;
            }
            target[4 * x] = target[4 * x + 1] = target[4 * x + 2] = in[x];
            target[4 * x + 3] = 1.0f;
        }
    }
    source = light.description;
    alpha = false;
    return true;
}

// Sets refusal to the reason for the next possible failure before each step, so that every early
// return already carries the right text. It must be cleared on success, and a new step needs its
// own reason ahead of it.
bool ImageBuffer::decodeExr(const void* data, size_t size, ImageChannels channels, std::string& refusal)
{
    // Runs before the library opens the data, so a claim refused here costs no decoding.
    refusal = exrClaimRefusal(data, size);
    if (!refusal.empty())
        return false;
    // The stream is declared before the file that reads from it, so it is destroyed after the
    // file.
    ExrMemoryIStream stream(data, size);
    std::unique_ptr<Imf::InputFile> file = openExrFile(stream, exrReadThreads(data, size));
    refusal = "the OpenEXR library could not read it";
    if (!file)
        return false;
    ExrLayerLayout layout = ExrLayerLayout::NONE;
    std::string description;
    detectExrLayer(*file, "", layout, description);
    refusal = "no R, G and B or Y channels";
    if (layout == ExrLayerLayout::NONE)
        return false;
    const Zizuza::Vec2<unsigned> windowSize = exrDataWindowSize(*file);
    refusal = "data window too large";
    if (!imageBufferDetail::sizeAccepted(windowSize.x, windowSize.y))
        return false;
    refusal = "the OpenEXR library could not read its pixels";
    // One float per pixel is enough when the file has only Y and colour was not asked for, or when
    // it has Y and alpha but MONOCHROME was asked for, in which case alpha is not even read. Other
    // combinations are read into four floats per pixel.
    const bool monoResult = (layout == ExrLayerLayout::MONO && channels != COLOUR)
                            || (layout == ExrLayerLayout::MONO_ALPHA && channels == MONOCHROME);
    // A Y-only file read as colour gets the alpha of 1 that a missing channel reads as.
    const ExrLayerLayout readLayout =
        monoResult ? ExrLayerLayout::MONO : layout == ExrLayerLayout::MONO ? ExrLayerLayout::MONO_ALPHA : layout;
    init(windowSize, monoResult ? HDR_MONO : HDR_RGBA, true, true);
    if (!readExrLayer(*file, "", pixelBytes.get(), readLayout))
        return false;
    source = description;
    // Has to run while the pixels still have four floats each, before the packing below. It looks
    // at the layout of the file, so a plain RGB file skips the scan.
    if (!monoResult)
        alpha = layout != ExrLayerLayout::RGB && hasNonOpaqueAlpha();
    if (readLayout == ExrLayerLayout::MONO_ALPHA)
    {
        // Y sits in the first float of each four and alpha in the last. Packing forward in place
        // works because the write index never passes the read index: three pixels read floats 0, 4
        // and 8 and write 0, 1 and 2. The init that follows keeps those first 12 of 48 bytes.
        auto* p = reinterpret_cast<float*>(pixelBytes.get());
        const size_t count = size_t(windowSize.x) * windowSize.y;
        if (channels == ALPHA_DEPENDENT)
        {
            // The luminance alone: alpha is dropped.
            for (size_t i = 0; i < count; ++i)
                p[i] = p[4 * i];
            init(windowSize, HDR_MONO, true, true);
        }
        else
            for (size_t i = 0; i < count; ++i)
                p[4 * i + 1] = p[4 * i + 2] = p[4 * i];
    }
    refusal.clear();
    // Comes after the last change of type, since the row length used for swapping depends on it.
    flipVertically();
    // Grey layouts are left out because they may already be HDR_MONO, which reduceToMono rejects
    // with an error line. An ALPHA_DEPENDENT colour image keeps its four channels only if some
    // pixel is not opaque.
    const bool colourLayout = layout == ExrLayerLayout::RGB || layout == ExrLayerLayout::RGBA;
    if (colourLayout && (channels == MONOCHROME || (channels == ALPHA_DEPENDENT && !alpha)))
        reduceToMono();
    return true;
}

bool ImageBuffer::decodeWithImageLibrary(const void* data, size_t size, ImageChannels channels, std::string& refusal)
{
    DecodedImage decoded;
    if (!loadFreeImageFromMemory(decoded, data, size))
    {
        refusal = decoded.refusal;
        return false;
    }
    const Zizuza::Vec2<unsigned> imageSize = freeImageSize(decoded.bitmap);
    if (!imageBufferDetail::sizeAccepted(imageSize.x, imageSize.y))
        return false;
    // ALPHA_DEPENDENT keeps colour only for a bitmap with transparency and otherwise gives a mono
    // image; of the remaining values, only COLOUR keeps it.
    const bool keepColour =
        channels == ALPHA_DEPENDENT ? freeImageHasTransparency(decoded.bitmap) : channels == COLOUR;
    const bool hdr = freeImageIsHdr(decoded.bitmap);
    const ImageType imageTypeWanted = keepColour ? (hdr ? HDR_RGBA : LDR_RGBA) : (hdr ? HDR_MONO : LDR_MONO);
    // The block holds uninitialised memory until freeImageToPixels has filled it, so after a
    // failure there the pixels must not be used.
    initForOverwrite(imageSize, imageTypeWanted);
    if (!freeImageToPixels(decoded.bitmap, pixelBytes.get(), imageTypeWanted))
        return false;
    source = decoded.description;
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
    // Clamps to 0 to 1 and rounds down: 0.5 gives 127, and 1 or more gives 255. The comparison is
    // written so that NaN fails it and becomes 0.
    const auto toByte = [](float c) -> unsigned char {
        const float v = c > 0.0f ? c : 0.0f;
        return v < 1.0f ? static_cast<unsigned char>(std::floor(255.0f * v)) : 255;
    };
    const size_t outPixel = withAlpha ? 4 : 3;
    for (unsigned r = 0; r < imageHeight; ++r)
    {
        // Reads from the last stored row backwards, since the bottom row is stored first while the
        // output starts at the top. The output stride is the caller's and may exceed the pixels
        // written; the bytes in between are left alone.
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

// Premultiplies the colour with alpha and then makes each pixel opaque. Alpha has to be
// overwritten last, as the three products need it.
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
            // The product is formed as unsigned int, since a byte could not hold it, and the
            // division rounds down: 200 at alpha 128 gives 25600 / 255 = 100.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(unsigned(p[c]) * p[3] / 255);
            p[3] = 255;
        }
    }
    alpha = false;
}

// Scans the pixels and stops at the first hit; the stored alpha flag is neither read nor changed.
// The comparison is exact, so a float alpha above 1 counts as non-opaque too.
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

// Writes into a new block and swaps it in at the end; width, height, row order and wrap flags stay
// as they are.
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
    // The trailing parentheses zero the block, which also clears the padding: 5 LDR pixels take 8
    // bytes, the last 3 of them zero.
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
            // The fraction is cut off, so pure red, at 76.5, is stored as 76.
            mono[i] = static_cast<unsigned char>(imageBufferDetail::luminance(p[0], p[1], p[2]));
        }
    }
    pixelBytes = std::move(mono);
    byteCount = padded;
    // rowBytes derives from the type, so the type has to change along with the block; otherwise
    // later row offsets would be four times too large.
    imageType = hdr ? HDR_MONO : LDR_MONO;
    alpha = false;
}

void ImageBuffer::flipVertically()
{
    const size_t row = rowBytes();
    std::vector<unsigned char> scratch(row);
    // Stops at half the height, as going further would swap the rows back. With 5 rows, 0 and 4
    // then 1 and 3 change places and the middle row stays.
    for (unsigned i = 0; i < imageHeight / 2; ++i)
    {
        unsigned char* a = pixelBytes.get() + size_t(i) * row;
        unsigned char* b = pixelBytes.get() + size_t(imageHeight - 1 - i) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}

// Transfers ownership of the block to the array; an image without pixels yields an empty array,
// not a null pointer. Type, source text, alpha and wrap flags stay behind.
RefPtr<ConstRefArray<unsigned char>> ImageBuffer::takePixels()
{
    RefPtr<ConstRefArray<unsigned char>> taken(
        byteCount ? new ConstRefArray<unsigned char>(std::move(pixelBytes), byteCount, byteCount)
                  : new ConstRefArray<unsigned char>());
    pixelBytes.reset();
    // Cleared together with the dimensions, so that loops over the image run zero times and do not
    // touch the null block.
    byteCount = 0;
    imageWidth = 0;
    imageHeight = 0;
    return taken;
}

bool ImageBuffer::saveToFile(const FileName& file) const
{
    // True for an image that was never given a size or whose pixels were taken.
    if (!pixelBytes)
        return false;
    return writeImageFile(pixelBytes.get(), {imageWidth, imageHeight}, rowBytes(), imageType, true, file);
}

bool ImageBuffer::streamToMemory(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                                 bool rowsBottomUp, juce::MemoryBlock& out)
{
    // The caller supplies pointer, size, stride and type separately, so they are checked against
    // each other before an encoder reads the pixels.
    if (!imageBufferDetail::pixelsCover(pixels, size, bytesPerRow, type))
        return false;
    try
    {
        if (imageTypeInfo(type).isHdr)
        {
            ExrWriter writer(size, ExrCompressionType::ZIP);
            ExrMemoryOStream stream;
            if (!writer.addLayer("", type, pixels, bytesPerRow, false, rowsBottomUp) || !writer.writeToStream(stream))
                return false;
            // The output block is touched only once encoding has succeeded, here as in the PNG
            // branch.
            stream.takeData(out);
            return true;
        }
        fipImage bitmap;
        fipMemoryIO memory;
        if (!pixelsToFreeImage(bitmap, type, pixels, bytesPerRow, size, true, false, rowsBottomUp)
            || !saveFreeImageToMemory(bitmap, memory, FIF_PNG, 0))
        {
            Log::error("failed to stream image to memory");
            return false;
        }
        BYTE* data = nullptr;
        DWORD length = 0;
        if (!memory.acquire(&data, &length))
        {
            Log::error("failed to acquire image stream data");
            return false;
        }
        // The acquired pointer refers to a buffer owned by the memory stream, so the bytes are
        // copied before that stream goes out of scope.
        out.replaceAll(data, length);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        Log::error("not enough memory to encode an image of %ux%u pixels", size.x, size.y);
        return false;
    }
}

RefPtr<ImageSaveJob> ImageBuffer::createSaveJob(const FileName& file, int format) const
{
    return RefPtr<ImageSaveJob>(
        new ImageSaveJob(pixelBytes.get(), {imageWidth, imageHeight}, rowBytes(), imageType, true, format, file));
}

bool writeImageFile(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                    bool rowsBottomUp, const FileName& file)
{
    const juce::File target = file.toJuceFile();
    if (target == juce::File())
        return false;
    // An existing file must itself be writable; for a new one its directory must be. Testing this
    // first avoids encoding an image that could not be stored.
    const bool writable = target.exists() ? target.hasWriteAccess() : target.getParentDirectory().hasWriteAccess();
    if (!writable || !imageBufferDetail::pixelsCover(pixels, size, bytesPerRow, type))
        return false;
    try
    {
        if (imageTypeInfo(type).isHdr)
        {
            ExrWriter writer(size, ExrCompressionType::ZIP);
            return writer.addLayer("", type, pixels, bytesPerRow, false, rowsBottomUp) && writer.writeToFile(file);
        }
        fipImage bitmap;
        // FIF_UNKNOWN leaves the choice of format to the file name, whereas streamToMemory asks
        // for PNG explicitly.
        return pixelsToFreeImage(bitmap, type, pixels, bytesPerRow, size, true, false, rowsBottomUp)
               && saveFreeImage(bitmap, file, FIF_UNKNOWN, 0);
    }
    catch (const std::bad_alloc&)
    {
        Log::error("not enough memory to encode an image of %ux%u pixels", size.x, size.y);
        return false;
    }
}
