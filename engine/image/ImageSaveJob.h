#pragma once
// One image file to be written, packed with a ready-to-write encoder (an EXR writer or an image
// library bitmap), so that it can be saved at once or handed whole to a background thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ApiRecords.h"
#include "image/ImageType.h"
#include "nodes/RefCounter.h"

class ExrWriter;
class FileName;
class RenderResult;
class fipImage;

// The image library's format id of EXR: jobs of this format carry an EXR writer.
constexpr int32_t exrImageFormat = 29;

// What a job was made of, recorded with it.
struct ImageSaveEntry
{
    int32_t renderPassId = 0;
    bool premultipliedAlpha = false;
    bool isHdr = false;
    bool linear = false;
};

class ImageSaveInfo
{
public:
    // -1: the format comes from the file name.
    int32_t format = -1;
    std::string fileName;
    std::vector<ImageSaveEntry> images;
};

class ImageSaveJob : public ImageSaveInfo, public RefCounter
{
public:
    // The pixels are copied into the encoder; an ".exr" name (any case) or the EXR format gives
    // an EXR file with float channels, any other name a bitmap with alpha (16 bits per channel
    // for float pixels) for the format the name or id asks for.
    ImageSaveJob(const void* pixels, Zizuza::Vec2<unsigned> size, size_t pitch, ImageType type, bool rowsBottomUp,
                 int32_t format, const FileName& file);
    ImageSaveJob(bool rowsBottomUp, int32_t format, const FileName& file, const RefPtr<RenderResult>& result);
    ImageSaveJob(std::unique_ptr<fipImage> bitmap, const FileName& file, const RefPtr<RenderResult>& result,
                 int32_t format);
    ImageSaveJob(std::unique_ptr<ExrWriter> writer, const FileName& file, const RefPtr<RenderResult>& result);
    ImageSaveJob(std::unique_ptr<ExrWriter> writer, const FileName& file,
                 const std::vector<RefPtr<RenderResult>>& results);
    ~ImageSaveJob() override;

    // Writes the file now, in the calling thread. False when the encoder could not be prepared
    // or the write failed.
    bool save();
    bool hasEncoder() const { return bitmap || exrWriter; }

private:
    void prepare(const void* pixels, Zizuza::Vec2<unsigned> size, size_t pitch, ImageType type, bool rowsBottomUp);
    void record(const RenderResult& result);

    std::unique_ptr<fipImage> bitmap;
    std::unique_ptr<ExrWriter> exrWriter;
};
