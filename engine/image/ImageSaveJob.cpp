/*
 * Packs pixels into an encoder when the job is made, so that saving later needs nothing from the
 * caller. Constructors given pixels or a result to encode go through prepare(); the others take
 * over a finished encoder and record the results behind it. A job holds at most one encoder, and
 * save() writes whichever is there.
 */
#include "image/ImageSaveJob.h"

#include <new>

#include "base/FileName.h"
#include "base/Log.h"
#include "image/ExrWriter.h"
#include "image/FreeImageConversion.h"
#include "image/RenderResult.h"

ImageSaveJob::ImageSaveJob(const void* pixels, Zizuza::Vec2<unsigned> size, size_t pitch, ImageType type,
                           bool rowsBottomUp, int32_t format, const FileName& file)
{
    this->format = format;
    fileName = file.toString();
    // Comes last because prepare() chooses the encoder from the format and file name set above.
    prepare(pixels, size, pitch, type, rowsBottomUp);
}

ImageSaveJob::ImageSaveJob(bool rowsBottomUp, int32_t format, const FileName& file, const RefPtr<RenderResult>& result)
{
    this->format = format;
    fileName = file.toString();
    // Without a result the job has no encoder, and save() answers false.
    if (result)
        prepare(result->pixels(), result->size(), result->pitch(), result->type(), rowsBottomUp);
}

ImageSaveJob::ImageSaveJob(std::unique_ptr<fipImage> image, const FileName& file, const RefPtr<RenderResult>& result,
                           int32_t format)
    : bitmap(std::move(image))
{
    this->format = format;
    fileName = file.toString();
    if (result)
        record(*result);
}

ImageSaveJob::ImageSaveJob(std::unique_ptr<ExrWriter> writer, const FileName& file, const RefPtr<RenderResult>& result)
    : exrWriter(std::move(writer))
{
    format = exrImageFormat;
    fileName = file.toString();
    if (result)
        record(*result);
}

ImageSaveJob::ImageSaveJob(std::unique_ptr<ExrWriter> writer, const FileName& file,
                           const std::vector<RefPtr<RenderResult>>& results)
    : exrWriter(std::move(writer))
{
    format = exrImageFormat;
    fileName = file.toString();
    for (const RefPtr<RenderResult>& result : results)
        if (result)
            record(*result);
}

// Defined here because deleting the two encoders needs their full types, which the header only
// declares.
ImageSaveJob::~ImageSaveJob() = default;

void ImageSaveJob::record(const RenderResult& result)
{
    images.push_back({int32_t(result.renderPassId), result.premultipliedAlpha, result.isHdr(), result.isLinear()});
}

void ImageSaveJob::prepare(const void* pixels, Zizuza::Vec2<unsigned> size, size_t pitch, ImageType type,
                           bool rowsBottomUp)
{
    try
    {
        // Either is enough: "by_format.img" with format 29 becomes an EXR file, and so does
        // "upper.EXR" with format -1.
        const bool exr = format == exrImageFormat || FileName(fileName).suffix(true) == ".exr";
        if (!exr)
        {
            auto image = std::make_unique<fipImage>();
            // The bitmap is kept only after the conversion succeeds, so hasEncoder() is never true
            // for a half-filled one.
            if (pixelsToFreeImage(*image, type, pixels, pitch, size, true, false, rowsBottomUp))
                bitmap = std::move(image);
            else
                Log::error("can't prepare %ux%u pixels for saving %s", size.x, size.y, fileName.c_str());
            return;
        }
        auto writer = std::make_unique<ExrWriter>(size, ExrCompressionType::ZIP);
        if (writer->addLayerCopy("", type, pixels, pitch, false, rowsBottomUp))
            exrWriter = std::move(writer);
    }
    catch (const std::bad_alloc&)
    {
        // The exception ends here, so the constructor still completes and the lack of memory shows
        // as a save() that returns false.
        Log::error("not enough memory to save %s", fileName.c_str());
    }
}

bool ImageSaveJob::save()
{
    if (bitmap)
        return saveFreeImage(*bitmap, FileName(fileName), format, 0);
    if (exrWriter)
        return exrWriter->writeToFile(FileName(fileName));
    return false;
}
