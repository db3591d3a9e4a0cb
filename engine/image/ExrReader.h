#pragma once
// Reading EXR images through OpenEXR: opening a file from a stream or a path, telling which
// channel layout a layer has and reading that layer into float pixels. Nothing thrown by the
// library leaves these functions; failures are logged with "OpenEXR: " and the library's text.

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>

#include "base/ApiRecords.h"


enum class ExrLayerLayout : int32_t
{
    NONE = 0,
    RGB = 1,
    RGBA = 2,
    MONO = 3,
    MONO_ALPHA = 4,
};

// The largest data window a reader accepts, in pixels (and per side).
constexpr uint64_t maxExrPixels = uint64_t(1) << 28;

// Null when the library rejects the data or its data window is empty or too large. The stream
// must outlive the file. The library reads with that many threads of its pool, each with two
// chunks' buffers of its own (exrReadThreads).
std::unique_ptr<Imf::InputFile> openExrFile(Imf::IStream& stream, int threads);
std::unique_ptr<Imf::InputFile> openExrFile(const std::string& path);
void exrLayerNames(const Imf::InputFile& file, std::set<std::string>& names);
Zizuza::Vec2<unsigned> exrDataWindowSize(const Imf::InputFile& file);
// The layout is NONE (and the description unchanged) when the layer has neither R, G and B nor Y.
void detectExrLayer(const Imf::InputFile& file, const std::string& layer, ExrLayerLayout& layout,
                    std::string& description);
// Reads the data window into width × height pixels, top row first: 16 bytes per pixel (R, G, B,
// A floats; mono with alpha fills Y and A) or 4 for MONO. A missing alpha reads as 1.
bool readExrLayer(Imf::InputFile& file, const std::string& layer, void* pixels, ExrLayerLayout layout);
// At least 5 bytes starting with the OpenEXR magic number.
bool isExrData(const void* bytes, size_t size);
// Read from the headers alone, before the library reads its offset tables: empty when the data
// can hold what the first part claims (every part's offset table, and pixels within what the
// part's compression can expand its bytes to); otherwise why not, for the refusal's line.
std::string exrClaimRefusal(const void* bytes, size_t size);
// Threads for reading the first part: the library's pool, but no more than the part has chunks
// for two each. Every thread holds the decompressors of two chunks whatever the file has: a
// 93 KB PIZ file of one chunk of 32 MB took 1 GB to read on eight threads, 103 MB on none.
int exrReadThreads(const void* bytes, size_t size);
// The pixels of the first part's data window, 0 when the header does not read.
uint64_t exrClaimedPixels(const void* bytes, size_t size);
