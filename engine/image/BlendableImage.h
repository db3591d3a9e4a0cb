#pragma once
// An image that knows how to be the sample-weighted average of other images: every device
// renders the same picture with its own number of samples, and the engine shows their weighted
// mean. A blend takes a list of images at once; an incremental blend adds images one by one into
// an owned float accumulator and resolves it whenever asked.
//
// Rows start 16-byte aligned and hold whole groups of four pixels, so all arithmetic runs on
// four floats at a time without tail handling; the padding pixels take part and are never shown.
// Colour is averaged in squared space (as if encoded with a gamma of 2) unless the image is
// linear HDR; alpha is always averaged linearly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/ApiRecords.h"
#include "image/ImageType.h"
#include "nodes/RefCounter.h"

class BlendableImage : public RefCounter
{
public:
    // The largest image, in pixels, that gets memory; larger sizes are refused like a failed
    // allocation.
    static constexpr uint64_t maxPixels = uint64_t(1) << 28;

    BlendableImage() = default;
    ~BlendableImage() override;

    // Bytes per row: bytes per pixel times the width rounded up to four pixels, rounded up to
    // 16 bytes. 0 when the row would not fit 32 bits.
    static uint32_t pitchFor(ImageType type, unsigned width);

    ImageType type() const { return imageType; }
    bool isLinear() const { return linear; }
    unsigned width() const { return imageWidth; }
    unsigned height() const { return imageHeight; }
    Zizuza::Vec2<unsigned> size() const { return {imageWidth, imageHeight}; }
    uint32_t pitch() const { return rowPitch; }
    size_t byteCount() const { return size_t(rowPitch) * imageHeight; }
    unsigned char* pixels() { return block.get(); }
    const unsigned char* pixels() const { return block.get(); }
    float weight() const { return blendWeight; }
    void setWeight(float value) { blendWeight = value; }
    bool isHdr() const;
    bool hasIntermediate() const { return intermediate != nullptr; }

    // Pixel contents are undefined afterwards (the block is kept when the byte size stays); the
    // weight is 0. A size that cannot get memory leaves an empty image after an error line.
    bool resize(ImageType type, bool linearValues, Zizuza::Vec2<unsigned> size);
    void clear();
    // Also ends a running incremental blend.
    void clearAll();
    bool copyFrom(const BlendableImage& source);
    void moveFrom(BlendableImage& source);
    // The 8-bit version of this image; this image stays as it is.
    void copyToLdr(BlendableImage& target) const;
    // One float channel as copyToLdr makes it a byte: clamped to 0..1, times 255, rounded to the
    // nearest integer (halves to even); NaN gives 0.
    static unsigned char toByte(float value)
    {
        const float scaled = 255.0f * value;
        if (!(scaled > 0.0f))
            return 0;
        if (scaled >= 255.0f)
            return 255;
        // Below 2^23, adding 2^23 leaves no bits for a fraction: the float addition itself rounds,
        // to nearest with halves to even, as nearbyint does, without a library call.
        constexpr float noFraction = 8388608.0f;
        return static_cast<unsigned char>((scaled + noFraction) - noFraction);
    }

    // Sets this image to the weighted average of the sources; false after an error line, with
    // this image unchanged.
    bool blend(const std::vector<const BlendableImage*>& sources);
    // Adds one source to the accumulator of an incremental blend.
    bool accumulate(const BlendableImage& source);
    // Resolves the accumulator into this image and ends the incremental blend.
    void finishIncrementalBlend();
    // Resolves the accumulator into this image and keeps it for further sources.
    void resolveIncrementalBlend();

private:
    struct AlignedFree
    {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<unsigned char, AlignedFree>;
    struct FloatBlock
    {
        void operator()(float* p) const { std::free(p); }
    };

    bool checkSources(const std::vector<const BlendableImage*>& sources) const;
    bool ensureScratch();
    void blendHdr(const std::vector<const BlendableImage*>& sources, const std::vector<float>& weights);
    void blendLdr(const std::vector<const BlendableImage*>& sources, const std::vector<float>& weights);
    void resolveFrom(BlendableImage& accumulator);
    void addToAccumulator(const BlendableImage& source, float sourceWeight, bool overwrite);

    ImageType imageType = LDR_RGBA;
    bool linear = false;
    unsigned imageWidth = 0;
    unsigned imageHeight = 0;
    uint32_t rowPitch = 0;
    Block block;
    float blendWeight = 0.0f;
    uint32_t scratchCapacity = 0;
    std::unique_ptr<float, FloatBlock> scratchRow;
    std::unique_ptr<BlendableImage> intermediate;
};
