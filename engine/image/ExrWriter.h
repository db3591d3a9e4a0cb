#pragma once
// The engine's float images written as OpenEXR scan-line files, single layer (image saving) or
// one layer per render pass (render pass export), to files or to output streams. Layers point at
// the caller's pixels where they can; a private copy is made only to flip rows or to convert to
// half floats or from 8-bit pixels.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfHeader.h>

#include "base/ApiRecords.h"
#include "image/ImageType.h"
#include "nodes/RefCounter.h"

class FileName;
class ImageBuffer;
class RenderResult;

// Scoped: the image library's header defines macros of the EXR_ names.
enum class ExrCompressionType : int32_t
{
    NO_COMPRESSION = 1,
    RLE = 2,
    ZIPS = 3,
    ZIP = 4,
    PIZ = 5,
    PXR24 = 6,
    B44 = 7,
    B44A = 8,
};

// The bare letter for the unnamed layer, otherwise layer name, a dot and the letter.
std::string exrChannelName(const std::string& layer, char letter);

// A multi-layer file: one layer per name (in byte-wise name order), string attributes, and
// whether every layer is written as half floats.
struct ExrLayerSet
{
    std::map<std::string, RefPtr<RenderResult>> layers;
    std::map<std::string, std::string> attributes;
    bool half = false;
};

class ExrWriter
{
public:
    // A compression outside the enumeration is reported and written as ZIP.
    ExrWriter(Zizuza::Vec2<unsigned> size, ExrCompressionType compression);
    ~ExrWriter();
    ExrWriter(const ExrWriter&) = delete;
    ExrWriter& operator=(const ExrWriter&) = delete;

    // Colour images give the channels R, G, B, A, mono images Y. pitch is the byte distance of
    // rows, which must hold at least the file's width of pixels; flipRows reverses the rows
    // (for pixels stored bottom row first). The pixels must stay valid until the file is written
    // unless the layer copies them (half floats, flipped rows, 8-bit types).
    bool addLayer(const std::string& layer, ImageType type, const void* pixels, size_t pitch, bool half, bool flipRows);
    // As addLayer, but the layer always holds its own copy of the rows, so the writer can be
    // handed to another thread while the caller's pixels change or go.
    bool addLayerCopy(const std::string& layer, ImageType type, const void* pixels, size_t pitch, bool half,
                      bool flipRows);
    // Image buffers keep the bottom row first.
    bool addImageBuffer(const std::string& layer, const ImageBuffer& image, bool half);
    // The result is kept alive by the writer while its pixels are used in place.
    bool addRenderResult(const std::string& layer, const RefPtr<RenderResult>& result, bool half);
    bool addLayers(const ExrLayerSet& set);
    void addAttribute(const std::string& name, const std::string& text);
    void addAttributes(const std::map<std::string, std::string>& attributes);

    // False, with a log line, when the write fails; a size of no pixels or beyond int range is
    // never written. A failed file write leaves no file.
    bool writeToFile(const FileName& file);
    bool writeToStream(Imf::OStream& stream);

    const Imf::Header& header() const { return exrHeader; }
    Zizuza::Vec2<unsigned> size() const { return imageSize; }

private:
    bool writable() const;
    bool insertLayer(const std::string& layer, ImageType type, const void* pixels, size_t pitch, bool half,
                     bool flipRows, bool copy);
    // Copies rows (flipped or not) as floats or halves, as one image of this writer's width.
    const unsigned char* copyLayer(ImageType type, const unsigned char* pixels, size_t& pitch, bool half,
                                   bool flipRows);

    Zizuza::Vec2<unsigned> imageSize;
    Imf::Header exrHeader;
    Imf::FrameBuffer frameBuffer;
    std::vector<RefPtr<RefCounter>> keepAlive;
};
