#pragma once
// The engine's glue to the image library for every format other than EXR: encoded bytes become
// a library bitmap normalised to a few layouts (8-bit grey, 24- or 32-bit colour, or one of the
// library's 16-bit and float types) with a short description of the source, and the bitmap's
// pixels become one of the engine's image formats; in the other direction engine pixels become a
// bitmap that is saved to a file (format from the name) or into memory. The library keeps its
// first scan line at the bottom of the picture.

#include <cstddef>
#include <cstdint>
#include <string>

#include <FreeImagePlus.h>

#include "base/ApiRecords.h"
#include "image/ImageType.h"

class FileName;
class ImageBuffer;

struct DecodedImage
{
    fipImage bitmap;
    std::string description;
    // Why a readable image was not decoded: its size claim exceeds what its bytes can hold, or
    // cannot be read before its pixels. Empty for data the library does not read at all.
    std::string refusal;
};

// The largest bitmap a decoder accepts, in pixels.
constexpr uint64_t maxFreeImagePixels = uint64_t(1) << 28;

// False for unknown, unreadable, invalid, empty, too large and complex-valued images, for EXR
// data (the engine's own reader has the last word on it) and for images refused before their
// pixels are decoded (image.refusal says why).
bool loadFreeImageFromMemory(DecodedImage& image, const void* bytes, size_t size);
// The pixels the image's header claims, read without decoding one; 0 when the data is refused or
// its size cannot be read before its pixels.
uint64_t freeImageClaimedPixels(const void* bytes, size_t size);
Zizuza::Vec2<unsigned> freeImageSize(const fipImage& bitmap);
bool freeImageIsHdr(const fipImage& bitmap);
bool freeImageIsColour(const fipImage& bitmap);
// Some alpha not fully opaque (a NaN alpha counts as not opaque); false without alpha.
bool freeImageHasTransparency(const fipImage& bitmap);
// Packed rows of the engine format, the picture's bottom row first; the destination holds
// width × height × bytes per pixel. Asking LDR of an HDR bitmap (or the reverse) writes nothing.
bool freeImageToPixels(const fipImage& bitmap, void* destination, ImageType type);
// rowsBottomUp: the source's first row is the picture's bottom row, as in the library.
bool pixelsToFreeImage(fipImage& bitmap, ImageType type, const void* pixels, size_t pitch,
                       Zizuza::Vec2<unsigned> size, bool keepAlpha, bool floatOutput, bool rowsBottomUp);
bool imageBufferToFreeImage(fipImage& bitmap, const ImageBuffer& image, bool floatOutput);
// Format -1 takes the format from the file's extension.
bool saveFreeImage(fipImage& bitmap, const FileName& file, int format, int flags);
bool saveFreeImageToMemory(fipImage& bitmap, fipMemoryIO& memory, int format, int flags);
bool freeImageSupportsFloatExport(const FileName& file);
bool freeImageSupportsFloatExport(int format);
// 16-bit quantisation: below 0 and NaN give 0, 1 and above 65535, otherwise floor(v × 65535).
uint16_t quantise16(float value);
