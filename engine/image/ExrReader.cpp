#include "image/ExrReader.h"

#include <cstdint>
#include <exception>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfThreading.h>

#include "base/Log.h"
#include "image/ExrWriter.h"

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
std::unique_ptr<Imf::InputFile> open(Source&& source)
{
    try
    {
        auto file = std::make_unique<Imf::InputFile>(source, Imf::globalThreadCount());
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

int bitsOf(const Imf::Channel* channel)
{
    return channel->type == Imf::HALF ? 16 : 32;
}
} // namespace exrReaderDetail

std::unique_ptr<Imf::InputFile> openExrFile(Imf::IStream& stream)
{
    return exrReaderDetail::open(stream);
}

std::unique_ptr<Imf::InputFile> openExrFile(const std::string& path)
{
    return exrReaderDetail::open(path.c_str());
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
