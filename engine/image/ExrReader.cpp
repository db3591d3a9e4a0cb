#include "image/ExrReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/openexr.h>

#include "base/Log.h"
#include "image/ExrWriter.h"
#include "image/ImageSizeClaim.h"

namespace exrReaderDetail
{
// A crafted header may claim any window; readers allocate from it, so it is checked first.
bool windowAccepted(const Imath::Box2i& window)
{
    const int64_t width = int64_t(window.max.x) - window.min.x + 1;
    const int64_t height = int64_t(window.max.y) - window.min.y + 1;
    if (width <= 0 || height <= 0)
        return false;
    return uint64_t(width) <= maxExrPixels && uint64_t(height) <= maxExrPixels
           && uint64_t(width) * uint64_t(height) <= maxExrPixels;
}

template <typename Source>
std::unique_ptr<Imf::InputFile> open(Source&& source, int threads)
{
    try
    {
        auto file = std::make_unique<Imf::InputFile>(source, threads);
        const Imath::Box2i& window = file->header().dataWindow();
        if (!windowAccepted(window))
        {
            Log::error("OpenEXR: data window (%d, %d) - (%d, %d) is empty or too large", window.min.x, window.min.y,
                       window.max.x, window.max.y);
            return nullptr;
        }
        return file;
    }
    catch (const std::exception& failure)
    {
        Log::error("OpenEXR: %s", failure.what());
        return nullptr;
    }
}

// Largest expansion of each compression, from encoded bytes to channel samples: run lengths of
// up to 128 bytes in 2, deflate's 1032 to 1 (PIZ's Huffman runs stay below it, PXR24 first
// drops a float's low byte), B44's 3 bytes for a flat 4 x 4 block; DWA codes a flat 8 x 8 block
// as one Huffman run step and one deflated DC value (a flat image of 2048 x 2048 pixels takes
// 3.5 KB).
uint64_t compressionExpansion(exr_compression_t compression)
{
    switch (compression)
    {
    case EXR_COMPRESSION_NONE: return 1;
    case EXR_COMPRESSION_RLE: return 128;
    case EXR_COMPRESSION_ZIPS:
    case EXR_COMPRESSION_ZIP:
    case EXR_COMPRESSION_PIZ: return 1032;
    case EXR_COMPRESSION_PXR24: return 2064;
    case EXR_COMPRESSION_B44:
    case EXR_COMPRESSION_B44A: return 16;
    case EXR_COMPRESSION_DWAA:
    case EXR_COMPRESSION_DWAB: return 65536;
    default: return 0;
    }
}

struct CoreBytes
{
    const char* data;
    uint64_t size;
    // The library goes on after a damaged attribute; the damage still makes the data refused.
    std::string firstError;
};

int64_t readCoreBytes(exr_const_context_t, void* userData, void* buffer, uint64_t count, uint64_t offset,
                      exr_stream_error_func_ptr_t)
{
    const auto* bytes = static_cast<const CoreBytes*>(userData);
    if (offset >= bytes->size)
        return 0;
    const uint64_t available = std::min(count, bytes->size - offset);
    std::memcpy(buffer, bytes->data + offset, size_t(available));
    return int64_t(available);
}

int64_t coreBytesSize(exr_const_context_t, void* userData)
{
    return int64_t(static_cast<const CoreBytes*>(userData)->size);
}

void keepCoreError(exr_const_context_t context, exr_result_t, const char* message)
{
    void* userData = nullptr;
    if (exr_get_user_data(context, &userData) != EXR_ERR_SUCCESS || !userData)
        return;
    std::string& kept = static_cast<CoreBytes*>(userData)->firstError;
    if (kept.empty())
        kept = message && *message ? message : "damaged EXR header";
}

class CoreHeaders
{
public:
    CoreHeaders(const void* data, size_t size) : bytes{static_cast<const char*>(data), size, {}}
    {
        exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
        init.user_data = &bytes;
        init.read_fn = readCoreBytes;
        init.size_fn = coreBytesSize;
        init.error_handler_fn = keepCoreError;
        // The name only labels the library's messages, but it may not be empty.
        if (exr_start_read(&context, "memory", &init) != EXR_ERR_SUCCESS)
            exr_finish(&context);
    }
    ~CoreHeaders() { exr_finish(&context); }
    CoreHeaders(const CoreHeaders&) = delete;
    CoreHeaders& operator=(const CoreHeaders&) = delete;

    exr_const_context_t get() const { return context; }
    // Empty when the headers read without damage.
    const std::string& error() const { return bytes.firstError; }

private:
    CoreBytes bytes;
    exr_context_t context = nullptr;
};

// The first part's size and sample bits, at full resolution whatever a channel's sampling.
bool firstPartClaim(exr_const_context_t context, ImageSizeClaim& claim, exr_compression_t& compression)
{
    exr_storage_t storage = EXR_STORAGE_LAST_TYPE;
    exr_attr_box2i_t window{};
    const exr_attr_chlist_t* channels = nullptr;
    if (exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS
        || (storage != EXR_STORAGE_SCANLINE && storage != EXR_STORAGE_TILED)
        || exr_get_data_window(context, 0, &window) != EXR_ERR_SUCCESS
        || exr_get_channels(context, 0, &channels) != EXR_ERR_SUCCESS || !channels
        || exr_get_compression(context, 0, &compression) != EXR_ERR_SUCCESS)
        return false;
    claim.width = uint64_t(std::max<int64_t>(int64_t(window.max.x) - window.min.x + 1, 0));
    claim.height = uint64_t(std::max<int64_t>(int64_t(window.max.y) - window.min.y + 1, 0));
    claim.bitsPerPixel = 0;
    for (int c = 0; c < channels->num_channels; ++c)
        claim.bitsPerPixel += channels->entries[c].pixel_type == EXR_PIXEL_HALF ? 16 : 32;
    return true;
}

// Tiles larger than the window cost what their size says, not what the window holds: the
// library's scan line reader caches a row of tiles as wide as the window and as tall as a tile,
// and its decompressors take whole tiles. Up to 65536 pixels (256 x 256, the largest tiles
// writers use) a tile may pass a small window; a larger one must fit it.
constexpr uint64_t tilePixelsBeyondWindow = 65536;

std::string tileRefusal(exr_const_context_t context, const ImageSizeClaim& claim)
{
    exr_storage_t storage = EXR_STORAGE_LAST_TYPE;
    if (exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS || storage != EXR_STORAGE_TILED)
        return {};
    uint32_t width = 0, height = 0;
    exr_tile_level_mode_t levels = EXR_TILE_LAST_TYPE;
    exr_tile_round_mode_t rounding = EXR_TILE_ROUND_LAST_TYPE;
    if (exr_get_tile_descriptor(context, 0, &width, &height, &levels, &rounding) != EXR_ERR_SUCCESS || width == 0
        || height == 0)
        return "damaged EXR tile description";
    const bool wider = width > claim.width && uint64_t(width) * height > tilePixelsBeyondWindow;
    const bool taller = height > claim.height && claim.width * height > tilePixelsBeyondWindow;
    if (!wider && !taller)
        return {};
    return "tiles of " + std::to_string(width) + " x " + std::to_string(height) + " pixels for a data window of "
           + std::to_string(claim.width) + " x " + std::to_string(claim.height);
}

// The decompressors hold a whole chunk of scan lines for every line the compression groups
// (up to 256), however few rows the window has, and as wide as the window, with every channel:
// a window of 262147 x 2 pixels, below the floor of images never refused, made the readers of
// an 800-byte file take 140 MB. What a decompressor holds must be what the bytes can unpack to;
// up to 4 MB of pixels (16 lines of 16384 pixels of four floats) it may be what any chunk
// holds. This bounds what the readers allocate; whether each chunk's own bytes hold its pixels
// is chunkBytesRefusal's.
constexpr uint64_t chunkBytesAlwaysAccepted = uint64_t(4) << 20;

// Copies of a chunk's pixels a decompressor holds at once. DWA keeps the unpacked chunk, its
// DCT coefficients, its planar channels and its run lengths: a 910-byte DWAA file of 131072 x
// 8 flat pixels, one chunk of 32 MB, took 125 MB to read. PIZ keeps the chunk twice (its
// wavelet buffer and the unpacked rows); the others once.
uint64_t chunkCopies(exr_compression_t compression)
{
    switch (compression)
    {
    case EXR_COMPRESSION_DWAA:
    case EXR_COMPRESSION_DWAB: return 4;
    case EXR_COMPRESSION_PIZ: return 2;
    default: return 1;
    }
}

std::string chunkRefusal(exr_const_context_t context, const ImageSizeClaim& claim, uint64_t size, uint64_t expansion,
                         exr_compression_t compression)
{
    exr_storage_t storage = EXR_STORAGE_LAST_TYPE;
    int32_t lines = 0;
    if (exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS || storage != EXR_STORAGE_SCANLINE
        || exr_get_scanlines_per_chunk(context, 0, &lines) != EXR_ERR_SUCCESS || lines <= 0)
        return {};
    const ImageSizeClaim chunk {claim.width, uint64_t(lines), claim.bitsPerPixel};
    const uint64_t held = chunk.bytes() > UINT64_MAX / 4 ? UINT64_MAX : chunk.bytes() * chunkCopies(compression);
    if (chunk.bytes() <= chunkBytesAlwaysAccepted || held / expansion <= size)
        return {};
    return "chunks of " + std::to_string(lines) + " scan lines of " + std::to_string(claim.width) + " pixels of "
           + std::to_string(claim.bitsPerPixel) + " bits cannot come from " + std::to_string(size) + " bytes";
}

// The sizes of the attribute types whose values have a fixed layout: the scan line library
// reads that layout whatever size the attribute gives, so another size would make it read the
// rest of the header out of step.
struct FixedAttribute
{
    const char* type;
    uint32_t size;
};

constexpr FixedAttribute fixedAttributes[] = {
    {"box2i", 16},     {"box2f", 16},          {"compression", 1}, {"lineOrder", 1}, {"envmap", 1},
    {"deepImageState", 1}, {"float", 4},       {"int", 4},         {"double", 8},    {"rational", 8},
    {"timecode", 8},   {"keycode", 28},        {"v2i", 8},         {"v2f", 8},       {"v2d", 16},
    {"v3i", 12},       {"v3f", 12},            {"v3d", 24},        {"tiledesc", 9},  {"chromaticities", 32},
    {"m33f", 36},      {"m33d", 72},           {"m44f", 64},       {"m44d", 128},
};

uint32_t le32At(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A channel list is read up to its empty name, a string vector string by string, each by its
// own length, a preview by its width and height: each must end exactly where the attribute's
// size says.
bool valueFitsItsSize(const std::string& type, const uint8_t* value, uint32_t size, size_t longestName)
{
    for (const FixedAttribute& fixed : fixedAttributes)
        if (type == fixed.type)
            return size == fixed.size;
    size_t pos = 0;
    if (type == "chlist")
    {
        while (pos < size && value[pos] != 0)
        {
            const void* end = std::memchr(value + pos, 0, size - pos);
            if (!end || size_t(static_cast<const uint8_t*>(end) - value) - pos > longestName)
                return false;
            pos = size_t(static_cast<const uint8_t*>(end) - value) + 1 + 16;
        }
        return pos + 1 == size;
    }
    // A preview image: its width and height, then four bytes a pixel.
    if (type == "preview")
        return size >= 8 && uint64_t(le32At(value)) * le32At(value + 4) * 4 == size - 8;
    if (type == "stringvector")
    {
        while (pos + 4 <= size)
            pos += 4 + size_t(le32At(value + pos));
        return pos == size;
    }
    return true;
}

// Every attribute of the headers must lie within the data, its name and type must be as long
// as the scan line library reads them (31 letters, 255 with the long names flag), and its value
// must fill its size: the core library and the scan line library then read the same header.
// Where they did not, the scan line library took a name's rest or a channel list's end for the
// next field and made room for what it found there as a size (1.6 GB for a 953-byte file).
std::string attributesRefusal(const uint8_t* b, size_t n, size_t& offsetsStart)
{
    const std::string cut = "EXR header runs past the end of " + std::to_string(n) + " bytes";
    if (n < 8)
        return cut;
    const bool multipart = b[5] & 0x10;
    const size_t longestName = b[5] & 0x04 ? 255 : 31;
    size_t pos = 8;
    do
    {
        while (true)
        {
            if (pos >= n)
                return cut;
            if (b[pos] == 0)
                break;
            // The attribute's name and type, each ending with a null byte.
            std::string texts[2];
            for (std::string& text : texts)
            {
                const void* end = std::memchr(b + pos, 0, n - pos);
                if (!end)
                    return cut;
                const size_t length = size_t(static_cast<const uint8_t*>(end) - b) - pos;
                if (length > longestName)
                    return "an EXR attribute name or type of " + std::to_string(length) + " letters";
                text.assign(reinterpret_cast<const char*>(b + pos), length);
                pos += length + 1;
            }
            if (pos + 4 > n)
                return cut;
            const uint32_t size = le32At(b + pos);
            pos += 4;
            if (size > n - pos)
                return "an EXR attribute of " + std::to_string(size) + " bytes runs past the end of "
                       + std::to_string(n) + " bytes";
            if (!valueFitsItsSize(texts[1], b + pos, size, longestName))
                return "EXR attribute '" + texts[0] + "' of type " + texts[1] + " does not fill its "
                       + std::to_string(size) + " bytes";
            pos += size;
        }
        ++pos; // the null byte that ends the header
    } while (multipart && pos < n && b[pos] != 0);
    // The headers of several parts end with an empty one.
    offsetsStart = multipart ? pos + 1 : pos;
    return {};
}

// Where the chunks of the first part lie and what their pixels are.
struct ChunkLayout
{
    const uint8_t* bytes;
    size_t size;
    size_t offsetsStart;
    int32_t chunkCount;
    bool multipart;
    bool tiled;
    exr_attr_box2i_t window;
    const exr_attr_chlist_t* channels;
    int32_t linesPerChunk; // scan lines
    uint32_t tileWidth, tileHeight;
    uint64_t expansion;
};

int64_t floorDivision(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Samples of a channel of the sampling given from first to last (both included), as the
// library counts them: at the coordinates its sampling divides.
uint64_t sampleCount(int64_t first, int64_t last, int32_t sampling)
{
    if (sampling <= 0 || last < first)
        return 0;
    return uint64_t(floorDivision(last, sampling) - floorDivision(first - 1, sampling));
}

uint64_t sampleBytes(exr_pixel_type_t type)
{
    return type == EXR_PIXEL_HALF ? 2 : 4;
}

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// The bytes of every channel's samples in the rectangle, as the library unpacks a chunk
// (saturating).
uint64_t rectangleBytes(const exr_attr_chlist_t& channels, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    uint64_t bytes = 0;
    for (int c = 0; c < channels.num_channels; ++c)
    {
        const exr_attr_chlist_entry_t& channel = channels.entries[c];
        const uint64_t samples =
            saturatingProduct(sampleCount(x0, x1, channel.x_sampling), sampleCount(y0, y1, channel.y_sampling));
        const uint64_t channelBytes = saturatingProduct(samples, sampleBytes(channel.pixel_type));
        bytes = channelBytes > UINT64_MAX - bytes ? UINT64_MAX : bytes + channelBytes;
    }
    return bytes;
}

// The pixels of a chunk of the first part, from its place in the offset table: the library
// reads it for that place and refuses a chunk whose own coordinates differ.
uint64_t chunkNeeds(const ChunkLayout& layout, int32_t chunk)
{
    const exr_attr_box2i_t& w = layout.window;
    if (!layout.tiled)
    {
        const int64_t y0 = int64_t(w.min.y) + int64_t(chunk) * layout.linesPerChunk;
        const int64_t y1 = std::min<int64_t>(y0 + layout.linesPerChunk - 1, w.max.y);
        return rectangleBytes(*layout.channels, w.min.x, y0, w.max.x, y1);
    }
    const int64_t across = (int64_t(w.max.x) - w.min.x) / layout.tileWidth + 1;
    const int64_t x0 = int64_t(w.min.x) + (chunk % across) * layout.tileWidth;
    const int64_t y0 = int64_t(w.min.y) + (chunk / across) * layout.tileHeight;
    return rectangleBytes(*layout.channels, x0, y0, std::min<int64_t>(x0 + layout.tileWidth - 1, w.max.x),
                          std::min<int64_t>(y0 + layout.tileHeight - 1, w.max.y));
}

uint64_t le64At(const uint8_t* p)
{
    return uint64_t(le32At(p)) | uint64_t(le32At(p + 4)) << 32;
}

// Every chunk of the first part that the library reads (the scan line chunks, or the tiles of
// the full resolution level) must lie within the data, and its bytes must be able to unpack to
// what its pixels need: an uncompressed chunk holds them all. The library takes a chunk whose
// byte count is below what its pixels need for packed; uncompressed, it copied the pixels from
// wherever the rows would have been, past the chunk and past the data (a window of 65539 x 2
// pixels read 1 MB beyond an 814-byte file). Offsets of 0 or less make the library rebuild the
// table from the chunks as they come, which is not what is checked here.
std::string chunkBytesRefusal(const ChunkLayout& layout)
{
    const int64_t chunks =
        layout.tiled ? ((int64_t(layout.window.max.x) - layout.window.min.x) / layout.tileWidth + 1)
                           * ((int64_t(layout.window.max.y) - layout.window.min.y) / layout.tileHeight + 1)
                     : layout.chunkCount;
    if (chunks > layout.chunkCount || layout.offsetsStart > layout.size
        || uint64_t(layout.chunkCount) * 8 > layout.size - layout.offsetsStart)
        return "EXR chunk offsets run past the end of " + std::to_string(layout.size) + " bytes";
    // Before its byte count: the part's number in a file of several parts, the tile's four
    // coordinates or the scan line's y.
    const uint64_t before = (layout.multipart ? 4 : 0) + (layout.tiled ? 16 : 4);
    for (int32_t chunk = 0; chunk < int32_t(chunks); ++chunk)
    {
        const uint64_t offset = le64At(layout.bytes + layout.offsetsStart + size_t(chunk) * 8);
        const std::string name = "EXR chunk " + std::to_string(chunk);
        if (int64_t(offset) <= 0 || offset > layout.size || before + 4 > layout.size - offset)
            return name + " lies outside the " + std::to_string(layout.size) + " bytes";
        const int32_t count = int32_t(le32At(layout.bytes + offset + before));
        if (count < 0 || uint64_t(count) > layout.size - offset - before - 4)
            return name + " of " + std::to_string(uint32_t(count)) + " bytes runs past the end of "
                   + std::to_string(layout.size) + " bytes";
        const uint64_t needs = chunkNeeds(layout, chunk);
        if (needs > saturatingProduct(uint64_t(count), layout.expansion))
            return name + " holds " + std::to_string(count) + " bytes for the " + std::to_string(needs)
                   + " bytes of its pixels";
    }
    return {};
}

bool chunkLayoutOf(exr_const_context_t context, const uint8_t* bytes, size_t size, size_t offsetsStart,
                   uint64_t expansion, ChunkLayout& layout)
{
    exr_storage_t storage = EXR_STORAGE_LAST_TYPE;
    layout = ChunkLayout{bytes, size, offsetsStart, 0, false, false, {}, nullptr, 0, 0, 0, expansion};
    layout.multipart = (bytes[5] & 0x10) != 0;
    if (exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS
        || exr_get_chunk_count(context, 0, &layout.chunkCount) != EXR_ERR_SUCCESS
        || exr_get_data_window(context, 0, &layout.window) != EXR_ERR_SUCCESS
        || exr_get_channels(context, 0, &layout.channels) != EXR_ERR_SUCCESS || !layout.channels)
        return false;
    layout.tiled = storage == EXR_STORAGE_TILED;
    if (!layout.tiled)
        return exr_get_scanlines_per_chunk(context, 0, &layout.linesPerChunk) == EXR_ERR_SUCCESS
               && layout.linesPerChunk > 0;
    exr_tile_level_mode_t levels = EXR_TILE_LAST_TYPE;
    exr_tile_round_mode_t rounding = EXR_TILE_ROUND_LAST_TYPE;
    return exr_get_tile_descriptor(context, 0, &layout.tileWidth, &layout.tileHeight, &levels, &rounding)
               == EXR_ERR_SUCCESS
           && layout.tileWidth > 0 && layout.tileHeight > 0;
}

int bitsOf(const Imf::Channel* channel)
{
    return channel->type == Imf::HALF ? 16 : 32;
}
} // namespace exrReaderDetail

std::unique_ptr<Imf::InputFile> openExrFile(Imf::IStream& stream, int threads)
{
    return exrReaderDetail::open(stream, threads);
}

std::unique_ptr<Imf::InputFile> openExrFile(const std::string& path)
{
    return exrReaderDetail::open(path.c_str(), Imf::globalThreadCount());
}

void exrLayerNames(const Imf::InputFile& file, std::set<std::string>& names)
{
    file.header().channels().layers(names);
}

Zizuza::Vec2<unsigned> exrDataWindowSize(const Imf::InputFile& file)
{
    const Imath::Box2i& window = file.header().dataWindow();
    if (!exrReaderDetail::windowAccepted(window))
        return {0, 0};
    return {unsigned(int64_t(window.max.x) - window.min.x + 1), unsigned(int64_t(window.max.y) - window.min.y + 1)};
}

void detectExrLayer(const Imf::InputFile& file, const std::string& layer, ExrLayerLayout& layout,
                    std::string& description)
{
    const Imf::ChannelList& channels = file.header().channels();
    const Imf::Channel* r = channels.findChannel(exrChannelName(layer, 'R'));
    const Imf::Channel* g = channels.findChannel(exrChannelName(layer, 'G'));
    const Imf::Channel* b = channels.findChannel(exrChannelName(layer, 'B'));
    const Imf::Channel* a = channels.findChannel(exrChannelName(layer, 'A'));
    const Imf::Channel* y = channels.findChannel(exrChannelName(layer, 'Y'));
    if (r && g && b)
    {
        const int bits = exrReaderDetail::bitsOf(r);
        layout = a ? ExrLayerLayout::RGBA : ExrLayerLayout::RGB;
        description = std::to_string((a ? 4 : 3) * bits) + (a ? "-bit RGBA HDR" : "-bit RGB HDR");
        return;
    }
    if (y)
    {
        const int bits = exrReaderDetail::bitsOf(y);
        layout = a ? ExrLayerLayout::MONO_ALPHA : ExrLayerLayout::MONO;
        description = std::to_string((a ? 2 : 1) * bits) + (a ? "-bit mono+alpha HDR" : "-bit mono HDR");
        return;
    }
    layout = ExrLayerLayout::NONE;
}

bool readExrLayer(Imf::InputFile& file, const std::string& layer, void* pixels, ExrLayerLayout layout)
{
    if (layout == ExrLayerLayout::NONE || layout > ExrLayerLayout::MONO_ALPHA || !pixels)
        return false;
    const Imath::Box2i window = file.header().dataWindow();
    if (!exrReaderDetail::windowAccepted(window))
        return false;
    const size_t width = size_t(int64_t(window.max.x) - window.min.x + 1);
    const size_t pixelSize = layout == ExrLayerLayout::MONO ? 4 : 16;
    char* base = static_cast<char*>(pixels);
    const auto slice = [&](size_t offset, double fill) {
        return Imf::Slice::Make(Imf::FLOAT, base + offset, window, pixelSize, width * pixelSize, 1, 1, fill);
    };
    try
    {
        Imf::FrameBuffer frame;
        if (layout == ExrLayerLayout::RGB || layout == ExrLayerLayout::RGBA)
        {
            frame.insert(exrChannelName(layer, 'R'), slice(0, 0.0));
            frame.insert(exrChannelName(layer, 'G'), slice(4, 0.0));
            frame.insert(exrChannelName(layer, 'B'), slice(8, 0.0));
        }
        else
            frame.insert(exrChannelName(layer, 'Y'), slice(0, 0.0));
        if (layout != ExrLayerLayout::MONO)
            frame.insert(exrChannelName(layer, 'A'), slice(12, 1.0));
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);
        return true;
    }
    catch (const std::exception& failure)
    {
        Log::error("OpenEXR: %s", failure.what());
        return false;
    }
}

bool isExrData(const void* bytes, size_t size)
{
    if (!bytes || size < 5)
        return false;
    const auto* b = static_cast<const unsigned char*>(bytes);
    const uint32_t magic = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return magic == 20000630u;
}

std::string exrClaimRefusal(const void* bytes, size_t size)
{
    using namespace exrReaderDetail;
    if (!bytes)
        return "damaged EXR header";
    size_t offsetsStart = 0;
    const std::string attributes = attributesRefusal(static_cast<const uint8_t*>(bytes), size, offsetsStart);
    if (!attributes.empty())
        return attributes;
    const CoreHeaders headers(bytes, size);
    if (!headers.error().empty())
        return "EXR header: " + headers.error();
    int parts = 0;
    if (!headers.get() || exr_get_count(headers.get(), &parts) != EXR_ERR_SUCCESS || parts < 1)
        return "damaged EXR header";
    uint64_t chunks = 0;
    for (int part = 0; part < parts; ++part)
    {
        int32_t count = 0;
        if (exr_get_chunk_count(headers.get(), part, &count) != EXR_ERR_SUCCESS || count < 0)
            return "damaged EXR header";
        chunks += uint64_t(count);
    }
    // Every chunk has an offset of 8 bytes, and the library reads them all on opening.
    if (chunks > size / 8)
        return std::to_string(chunks) + " chunk offsets cannot come from " + std::to_string(size) + " bytes";
    ImageSizeClaim claim;
    exr_compression_t compression = EXR_COMPRESSION_LAST_TYPE;
    if (!firstPartClaim(headers.get(), claim, compression))
        return "EXR data that is no flat image";
    const uint64_t expansion = compressionExpansion(compression);
    if (expansion == 0)
        return "unknown EXR compression";
    std::string refusal = tileRefusal(headers.get(), claim);
    if (refusal.empty())
        refusal = chunkRefusal(headers.get(), claim, size, expansion, compression);
    if (refusal.empty())
        refusal = imageClaimRefusal(claim, size, expansion);
    ChunkLayout layout;
    if (refusal.empty() && !chunkLayoutOf(headers.get(), static_cast<const uint8_t*>(bytes), size, offsetsStart,
                                          expansion, layout))
        return "damaged EXR header";
    return refusal.empty() ? chunkBytesRefusal(layout) : refusal;
}

uint64_t exrClaimedPixels(const void* bytes, size_t size)
{
    using namespace exrReaderDetail;
    const CoreHeaders headers(bytes, size);
    ImageSizeClaim claim;
    exr_compression_t compression = EXR_COMPRESSION_LAST_TYPE;
    return headers.get() && firstPartClaim(headers.get(), claim, compression) ? claim.pixels() : 0;
}

int exrReadThreads(const void* bytes, size_t size)
{
    using namespace exrReaderDetail;
    const CoreHeaders headers(bytes, size);
    int32_t chunks = 0;
    if (!headers.get() || exr_get_chunk_count(headers.get(), 0, &chunks) != EXR_ERR_SUCCESS)
        return 0;
    return std::max(0, std::min(Imf::globalThreadCount(), chunks / 2));
}
