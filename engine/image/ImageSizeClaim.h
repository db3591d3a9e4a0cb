#pragma once
// What an encoded image claims about its size before any pixel is decoded, and whether the
// bytes that carry the claim could hold that much. Decoders allocate from such claims, so a
// few hundred crafted bytes could otherwise ask for gigabytes and seconds; as the package reader
// does with its indexes, a claim is measured against the densest coding its format has.

#include <cstddef>
#include <cstdint>
#include <string>

struct ImageSizeClaim
{
    uint64_t width = 0;
    uint64_t height = 0;
    // Of the samples as the file codes them.
    uint64_t bitsPerPixel = 0;

    uint64_t pixels() const;
    // Whole rows of samples of at least a byte a pixel (what any decoder holds a pixel in);
    // saturates instead of wrapping.
    uint64_t bytes() const;
};

// Images of up to this many pixels are never refused, whatever their bytes.
constexpr uint64_t imageDecodeFloorPixels = uint64_t(1) << 20;
// Largest expansion of the codings the image library reads, by its format: deflate reaches 1032
// to 1 (PNG), Huffman-coded JPEG 1536 to 1 (one bit per 8 x 8 block); formats with more than one
// coding get 4096, above LZW's 2730 to 1 (GIF, TIFF) and every run-length coding.
uint64_t imageLibraryExpansion(int imageLibraryFormat);

// Empty when the claim is within the floor or fits encodedBytes expanded by the coding's largest
// expansion; otherwise why it does not, for the refusal's line.
std::string imageClaimRefusal(const ImageSizeClaim& claim, uint64_t encodedBytes, uint64_t expansion);

// The size of the first image from the format's own header, read here rather than by the
// image library, whose header reading already parses more than the size: GIF, DDS, PNG (whose
// samples the header tells exactly), Radiance HDR and PSD (whose headers the library reads
// wrongly when damaged), JPEG (whose header reading decodes a progressive stream's scans into
// buffers of its claimed size: 3.3 GB for 428 bytes), TARGA (whose header reading loads a
// thumbnail), the Netpbm maps (whose numbers it wraps), TIFF and Windows bitmaps: every format
// read from outside. False when the format has no such reading here or the header is not there;
// a format that has one is never read without it.
bool hasImageSizePeek(int imageLibraryFormat);
bool peekImageSize(int imageLibraryFormat, const void* bytes, size_t size, ImageSizeClaim& claim);
// Lengths inside the data that the library's readers trust: PNG chunks, the sections
// and packed rows of PSD, the code size of a GIF's first image and the strips of a TIFF
// (TiffStripCheck.h). Empty when they fit; otherwise why not.
std::string imageStructureRefusal(int imageLibraryFormat, const void* bytes, size_t size);
