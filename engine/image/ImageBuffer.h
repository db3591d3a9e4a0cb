#pragma once
// The engine's in-memory image: decoded textures and image file data, script images, images
// shown and saved. Rows are packed without padding, the first row in memory is the bottom row
// of the picture, and only the end of the whole image is padded to a multiple of four bytes,
// so the pixels can be handed to an image attribute without copying.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/ApiRecords.h"
#include "image/ImageTypeInfo.h"
#include "nodes/ConstRefArray.h"
#include "nodes/RefCounter.h"

namespace juce { class MemoryBlock; }
class FileName;
class ImageSaveJob;

class ImageBuffer : public RefCounter
{
public:
    // The largest image a decoder accepts, in pixels.
    static constexpr uint64_t maxPixels = uint64_t(1) << 28;

    // All pixels zero, both wrap flags set.
    static RefPtr<ImageBuffer> create(Zizuza::Vec2<unsigned> size, ImageType type);
    // Null after "Invalid arguments" for channels above 3, or when reading (a regular file of at
    // most maxImageFileBytes) or decoding fails. Data a decoder refuses before decoding (a size
    // its bytes cannot hold, damaged EXR data) gets an error line naming the source: the file, or
    // sourceName for bytes in memory.
    static RefPtr<ImageBuffer> loadFromFile(const FileName& file, ImageChannels channels);
    static RefPtr<ImageBuffer> loadFromMemory(const void* data, size_t size, ImageChannels channels,
                                              const std::string& sourceName = std::string());

    // Encodes pixels as EXR (HDR types, float channels, ZIP) or PNG (LDR types) into the block.
    static bool streamToMemory(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                               bool rowsBottomUp, juce::MemoryBlock& out);

    // New size and type; new pixels are zero, alpha is cleared, wrap flags set as given.
    void init(Zizuza::Vec2<unsigned> size, ImageType type, bool wrapX, bool wrapY);

    unsigned width() const { return imageWidth; }
    unsigned height() const { return imageHeight; }
    ImageType type() const { return imageType; }
    const std::string& sourceInfo() const { return source; }
    bool hasAlpha() const { return alpha; }
    bool canWrapX() const { return wrapX; }
    bool canWrapY() const { return wrapY; }
    unsigned char* pixels() { return pixelBytes.get(); }
    const unsigned char* pixels() const { return pixelBytes.get(); }
    // Padded to whole 32-bit words.
    size_t pixelByteCount() const { return byteCount; }
    size_t rowBytes() const { return size_t(imageWidth) * imageTypeInfo(imageType).bytesPerPixel; }

    void setSourceInfo(const std::string& text) { source = text; }
    void setHasAlpha(bool value) { alpha = value; }

    // Display rows, top row first; monochrome types write nothing.
    void copyToBgra(unsigned char* out, size_t outRowBytes, bool withAlpha, bool bgrOrder) const;
    void compositOnBlack();
    bool hasNonOpaqueAlpha() const;
    void reduceToMono();
    void flipVertically();
    // Moves the pixels out without copying; the image is 0 x 0 afterwards.
    RefPtr<ConstRefArray<unsigned char>> takePixels();
    bool saveToFile(const FileName& file) const;
    // A background save of a copy of the pixels; format -1 takes the format from the name.
    RefPtr<ImageSaveJob> createSaveJob(const FileName& file, int format) const;

private:
    ImageBuffer() = default;
    bool decode(const void* data, size_t size, ImageChannels channels, const std::string& sourceName);
    // False with the reason in refusal when the data is refused or damaged.
    bool decodeExr(const void* data, size_t size, ImageChannels channels, std::string& refusal);
    // False with refusal empty when the library does not read the data at all.
    bool decodeWithImageLibrary(const void* data, size_t size, ImageChannels channels, std::string& refusal);
    // Photometric data: a light distribution over the sphere of directions.
    bool decodeIes(const void* data, size_t size, ImageChannels channels);
    // As init, for a decoder that writes every pixel: nothing but the padding is cleared first.
    void initForOverwrite(Zizuza::Vec2<unsigned> size, ImageType type);
    void setGeometry(Zizuza::Vec2<unsigned> size, ImageType type, size_t padded);

    unsigned imageWidth = 0;
    unsigned imageHeight = 0;
    ImageType imageType = LDR_RGBA;
    std::unique_ptr<unsigned char[]> pixelBytes;
    size_t byteCount = 0;
    std::string source;
    bool alpha = false;
    bool wrapX = true;
    bool wrapY = true;
};

// Writes an image file: EXR for HDR types, the format the file name asks for otherwise. False
// when the destination is not writable or encoding fails.
bool writeImageFile(const void* pixels, Zizuza::Vec2<unsigned> size, size_t bytesPerRow, ImageType type,
                    bool rowsBottomUp, const FileName& file);
