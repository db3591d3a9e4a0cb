/*
 * Layers are gathered first and written last: each add call puts channels in the header and slices
 * of the same names in the frame buffer, and the library reads the pixels only during the write. A
 * slice holds a bare pointer, so private copies and render results used in place stay referenced
 * in keepAlive until the writer goes. Size and compression are fixed at construction; layers and
 * attributes must be in before a write, or the file lacks them. Exceptions of the library end here
 * as a log line and, except for attributes, a false result.
 */
#include "image/ExrWriter.h"

#include <cstring>
#include <exception>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfThreading.h>

#include "base/FileName.h"
#include "base/HalfFloat.h"
#include "base/Log.h"
#include "image/ExrFileOStream.h"
#include "image/ImageBuffer.h"
#include "image/RenderResult.h"
#include "nodes/ConstRefArray.h"

namespace exrWriterDetail
{
// Mapped name by name because the two enumerations count differently: ZIP is 4 here, while 4 is
// PIZ in the library, so a plain cast would pick the wrong method.
Imf::Compression libraryCompression(ExrCompressionType compression)
{
    switch (compression)
    {
    case ExrCompressionType::NO_COMPRESSION: return Imf::NO_COMPRESSION;
    case ExrCompressionType::RLE: return Imf::RLE_COMPRESSION;
    case ExrCompressionType::ZIPS: return Imf::ZIPS_COMPRESSION;
    case ExrCompressionType::ZIP: return Imf::ZIP_COMPRESSION;
    case ExrCompressionType::PIZ: return Imf::PIZ_COMPRESSION;
    case ExrCompressionType::PXR24: return Imf::PXR24_COMPRESSION;
    case ExrCompressionType::B44: return Imf::B44_COMPRESSION;
    case ExrCompressionType::B44A: return Imf::B44A_COMPRESSION;
    }
    reportError("invalid EXR compression type %d", int(compression));
    return Imf::ZIP_COMPRESSION;
}

// A header states windows of 1 to INT32_MAX pixels a side; OpenEXR throws on any other.
bool describable(Zizuza::Vec2<unsigned> size)
{
    // The upper bound matters because makeHeader and the writes convert the sides to int, where
    // 0x80000000 would turn negative.
    return size.x >= 1 && size.y >= 1 && size.x <= unsigned(INT32_MAX) && size.y <= unsigned(INT32_MAX);
}

// Runs in the constructor's initialiser list, which has no result to report a bad size with. The
// size is judged as a whole: 0x2 gives a header of 1x1, not 1x2.
Imf::Header makeHeader(Zizuza::Vec2<unsigned> size, ExrCompressionType compression)
{
    // A size no header states keeps a header of one pixel; the writes then fail.
    const int width = describable(size) ? int(size.x) : 1;
    const int height = describable(size) ? int(size.y) : 1;
    Imf::Header header(width, height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                       libraryCompression(compression));
    // The images the library writes are in the film's colour space: the primaries of Rec. 709
    // with the equal-energy white point E. Without the attribute a reader assumes D65.
    constexpr float third = 1.0f / 3.0f;
    Imf::addChromaticities(header, Imf::Chromaticities(Imath::V2f(0.64f, 0.33f), Imath::V2f(0.30f, 0.60f),
                                                       Imath::V2f(0.15f, 0.06f), Imath::V2f(third, third)));
    return header;
}

// 8-bit channels become floats of the same value range as a float image: byte / 255.
void bytesToFloats(const unsigned char* in, float* out, size_t count)
{
    // Alpha is scaled like the colours and no transfer curve is undone: 255 becomes 1 and 128
    // about 0.502.
    for (size_t i = 0; i < count; ++i)
        out[i] = float(in[i]) * (1.0f / 255.0f);
}

// Uncleared: the copy writes every byte of every row.
RefPtr<ConstRefArray<unsigned char>> rowBlock(size_t bytes)
{
    // new[] leaves the bytes unset, where std::make_unique would zero them first.
    std::unique_ptr<unsigned char[]> block(new unsigned char[bytes]);
    return RefPtr<ConstRefArray<unsigned char>>(new ConstRefArray<unsigned char>(std::move(block), bytes, bytes));
}

// Target: the output stream of a file or of memory.
template <typename Target>
bool writeExr(Target&& target, const Imf::Header& header, const Imf::FrameBuffer& frameBuffer, int rows)
{
    try
    {
        // Declared inside the try block, so a header the library refuses is caught too, and the
        // file is completed by the destructor before the caller touches the stream again.
        Imf::OutputFile output(target, header, Imf::globalThreadCount());
        // The library pairs slices with header channels by name; a channel without a slice would
        // be filled with zeros.
        output.setFrameBuffer(frameBuffer);
        output.writePixels(rows);
        return true;
    }
    catch (const std::exception& failure)
    {
        Log::error("OpenEXR: %s", failure.what());
        return false;
    }
}
} // namespace exrWriterDetail

using namespace exrWriterDetail;

std::string exrChannelName(const std::string& layer, char letter)
{
    return layer.empty() ? std::string(1, letter) : layer + "." + letter;
}

ExrWriter::ExrWriter(Zizuza::Vec2<unsigned> size, ExrCompressionType compression)
    : imageSize(size), exrHeader(makeHeader(size, compression))
{
}

ExrWriter::~ExrWriter() = default;

// Gives back a pointer into a block that keepAlive owns, and changes pitch to that block's row
// distance. Three RGBA pixels are 12 values, so a row takes 24 bytes as halves and 48 as floats.
const unsigned char* ExrWriter::copyLayer(ImageType type, const unsigned char* pixels, size_t& pitch, bool half,
                                          bool flipRows)
{
    const ImageTypeInfo& info = imageTypeInfo(type);
    const size_t w = imageSize.x;
    const size_t h = imageSize.y;
    const size_t values = w * info.channels;
    const size_t outPitch = values * (half ? 2 : 4);
    RefPtr<ConstRefArray<unsigned char>> copy = rowBlock(outPitch * h);
    auto* out = const_cast<unsigned char*>(copy->data());
    // A scratch row, needed only for 8-bit input, which has to become floats before it can become
    // halves.
    std::vector<float> floats(info.isHdr ? 0 : values);
    for (size_t y = 0; y < h; ++y)
    {
        // With flipRows and a height of 2, output row 0 reads input row 1. Only the pixels of a
        // row are taken, so padding within the caller's pitch stays behind.
        const unsigned char* in = pixels + (flipRows ? h - 1 - y : y) * pitch;
        const float* rowFloats = reinterpret_cast<const float*>(in);
        if (!info.isHdr)
        {
            bytesToFloats(in, floats.data(), values);
            rowFloats = floats.data();
        }
        unsigned char* target = out + y * outPitch;
        if (half)
            floatToHalf(reinterpret_cast<::half*>(target), rowFloats, values);
        else
            std::memcpy(target, rowFloats, values * 4);
    }
    keepAlive.emplace_back(copy);
    // The caller builds its slices from this value; with the old pitch they would step wrongly
    // through the packed copy.
    pitch = outPitch;
    return copy->data();
}

bool ExrWriter::addLayer(const std::string& layer, ImageType type, const void* pixels, size_t pitch, bool half,
                         bool flipRows)
{
    return insertLayer(layer, type, pixels, pitch, half, flipRows, false);
}

bool ExrWriter::addLayerCopy(const std::string& layer, ImageType type, const void* pixels, size_t pitch, bool half,
                             bool flipRows)
{
    return insertLayer(layer, type, pixels, pitch, half, flipRows, true);
}

// Both public add calls end here. A layer whose name is already present replaces the earlier one's
// channels of the same letters, in the header and in the frame buffer alike.
bool ExrWriter::insertLayer(const std::string& layer, ImageType type, const void* pixels, size_t pitch, bool half,
                            bool flipRows, bool copy)
{
    const ImageTypeInfo& info = imageTypeInfo(type);
    // The product is formed in size_t so that a wide image cannot wrap it. The height cannot be
    // checked here, as a pointer and a pitch do not tell how many rows exist.
    if (type < LDR_RGBA || type > HDR_MONO || !pixels || pitch < size_t(imageSize.x) * info.bytesPerPixel)
    {
        Log::error("OpenEXR: layer '%s' has no pixels of the file's size", layer.c_str());
        return false;
    }
    try
    {
        const auto* data = static_cast<const unsigned char*>(pixels);
        // Slices read floats or halves in the image's own row layout, or a private copy.
        if (copy || flipRows || half || !info.isHdr)
            data = copyLayer(type, data, pitch, half, flipRows);
        const Imf::PixelType pixelType = half ? Imf::HALF : Imf::FLOAT;
        const size_t component = half ? 2 : 4;
        const size_t xStride = component * info.channels;
        // A letter's place in the string is its place in the pixel: G of a float RGBA image starts
        // 4 bytes in and recurs every 16.
        const char* letters = info.hasColour ? "RGBA" : "Y";
        for (size_t c = 0; letters[c]; ++c)
        {
            const std::string name = exrChannelName(layer, letters[c]);
            exrHeader.channels().insert(name, Imf::Channel(pixelType, 1, 1, false));
            frameBuffer.insert(name, Imf::Slice(pixelType, const_cast<char*>(reinterpret_cast<const char*>(data))
                                                               + c * component,
                                                xStride, pitch, 1, 1, 0.0));
        }
        return true;
    }
    catch (const std::exception& failure)
    {
        Log::error("OpenEXR: %s", failure.what());
        return false;
    }
}

// Asking for flipped rows forces a private copy, so the image may change or go once this returns.
bool ExrWriter::addImageBuffer(const std::string& layer, const ImageBuffer& image, bool half)
{
    if (image.width() != imageSize.x || image.height() != imageSize.y)
    {
        Log::error("OpenEXR: layer '%s' is %ux%u, the file %ux%u", layer.c_str(), image.width(), image.height(),
                   imageSize.x, imageSize.y);
        return false;
    }
    return addLayer(layer, image.type(), image.pixels(), image.rowBytes(), half, true);
}

bool ExrWriter::addRenderResult(const std::string& layer, const RefPtr<RenderResult>& result, bool half)
{
    if (!result || result->width() != imageSize.x || result->height() != imageSize.y)
    {
        Log::error("OpenEXR: layer '%s' is %ux%u, the file %ux%u", layer.c_str(), result ? result->width() : 0u,
                   result ? result->height() : 0u, imageSize.x, imageSize.y);
        return false;
    }
    // Halves are converted into a private copy during the call, so only the float path may still
    // need the result's own pixels at the write.
    if (!half)
        keepAlive.emplace_back(result);
    return addLayer(layer, result->type(), result->pixels(), result->pitch(), half, false);
}

// The library throws, for instance, when the name belongs to a header attribute of another type.
// The caller is not told, and the header keeps its old value.
void ExrWriter::addAttribute(const std::string& name, const std::string& text)
{
    try
    {
        exrHeader.insert(name, Imf::StringAttribute(text));
    }
    catch (const std::exception& failure)
    {
        Log::error("OpenEXR: %s", failure.what());
    }
}

void ExrWriter::addAttributes(const std::map<std::string, std::string>& attributes)
{
    for (const auto& [name, text] : attributes)
        addAttribute(name, text);
}

// Stops at the first layer that fails; the attributes and the layers before it remain in the
// writer.
bool ExrWriter::addLayers(const ExrLayerSet& set)
{
    addAttributes(set.attributes);
    for (const auto& [name, result] : set.layers)
        if (!addRenderResult(name, result, set.half))
            return false;
    return true;
}

// Tests the size asked for, not the header's, which is a valid one pixel when the size was
// refused.
bool ExrWriter::writable() const
{
    if (describable(imageSize))
        return true;
    Log::error("OpenEXR: an image of %ux%u pixels cannot be written", imageSize.x, imageSize.y);
    return false;
}

bool ExrWriter::writeToFile(const FileName& file)
{
    const std::string path = file.toString();
    if (path.empty())
    {
        Log::error("invalid characters in file path: %s", path.c_str());
        return false;
    }
    // Asked before the stream exists, so an impossible size never touches the path.
    if (!writable())
        return false;
    ExrFileOStream stream(path);
    if (!stream.isOpen())
        return false;
    // The output file is closed (its line offsets written) before the stream's own close. A
    // write OpenEXR gave up leaves the stream unfinished, which removes the file: its own bytes
    // may all have gone out.
    return writeExr(stream, exrHeader, frameBuffer, int(imageSize.y)) && stream.finish();
}

bool ExrWriter::writeToStream(Imf::OStream& stream)
{
    return writable() && writeExr(stream, exrHeader, frameBuffer, int(imageSize.y));
}
