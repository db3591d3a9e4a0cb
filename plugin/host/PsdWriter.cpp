// PSD and PSB files as the published layout of the format has them: the header, empty colour
// mode data and image resources, the layer and mask section (one record per layer, then each
// layer's channels), and the composite image. Channel data is written raw (compression 0),
// big-endian; PSB widens the section and channel lengths to 64 bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

#include "ImageWriters.h"

namespace {

class BigEndianOut
{
public:
    explicit BigEndianOut(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    bool good() const { return bool(out_); }
    void bytes(const void* p, size_t n) { out_.write(static_cast<const char*>(p), std::streamsize(n)); }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        bytes(b, 2);
    }
    void u32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        bytes(b, 4);
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v >> 32));
        u32(uint32_t(v));
    }
    // PSB widens these lengths.
    void length(uint64_t v, bool wide) { wide ? u64(v) : u32(uint32_t(v)); }
    void text(const char* s) { bytes(s, std::strlen(s)); }

private:
    std::ofstream out_;
};

// One channel (0 red, 1 green, 2 blue, 3 alpha) of the bitmap, row by row, in the depth asked for.
void writePlane(BigEndianOut& out, const BaseBitmap& bmp, int channel, int bits)
{
    const int w = bmp.GetBw(), h = bmp.GetBh();
    const BaseBitmap* alpha = bmp.GetInternalChannel();
    std::vector<uint8_t> row(size_t(w) * size_t(bits / 8));
    for (int y = 0; y < h; ++y)
    {
        uint8_t* p = row.data();
        for (int x = 0; x < w; ++x)
        {
            float rgb[3];
            bmp.HostGet(x, y, rgb);
            const float v = channel < 3 ? rgb[channel] : (alpha ? bmp.HostAlpha(alpha, x, y) : 1.0f);
            if (bits == 32)
            {
                uint32_t u;
                std::memcpy(&u, &v, 4);
                *p++ = uint8_t(u >> 24), *p++ = uint8_t(u >> 16), *p++ = uint8_t(u >> 8), *p++ = uint8_t(u);
            }
            else if (bits == 16)
            {
                const uint16_t u = uint16_t(std::lround(HostClamp01(v) * 65535.0f));
                *p++ = uint8_t(u >> 8), *p++ = uint8_t(u);
            }
            else
                *p++ = uint8_t(std::lround(HostClamp01(v) * 255.0f));
        }
        out.bytes(row.data(), row.size());
    }
}

// The layer name as a Pascal string, padded to a multiple of four bytes with its length byte.
std::string pascalName(const std::string& name)
{
    std::string s = name.substr(0, 255);
    std::string out(1, char(uint8_t(s.size())));
    out += s;
    while (out.size() % 4 != 0)
        out.push_back('\0');
    return out;
}

} // namespace

IMAGERESULT WritePsdFile(const std::string& path, const ImageSaveRequest& r, bool psb, std::string* why)
{
    const BaseBitmap& first = *r.layers.front().bitmap;
    const BaseBitmap& composite = r.composite ? *r.composite : first;
    const uint64_t w = uint64_t(first.GetBw()), h = uint64_t(first.GetBh());
    const int64_t maxSide = psb ? kPsbMaxSide : kPsdMaxSide;
    if (w > uint64_t(maxSide) || h > uint64_t(maxSide))
    {
        *why = std::string(psb ? "PSB" : "PSD") + " images are at most " + std::to_string(maxSide) + " pixels a side";
        return IMAGERESULT_MISC_ERROR;
    }
    if (composite.GetBw() != first.GetBw() || composite.GetBh() != first.GetBh())
    {
        *why = "the composite differs in size from the layers";
        return IMAGERESULT_MISC_ERROR;
    }
    const int bits = r.bits >= 32 ? 32 : (r.bits >= 16 ? 16 : 8);
    const std::vector<ImageLayer> layers = r.layered ? r.layers : std::vector<ImageLayer> {r.layers.front()};
    if (layers.size() > size_t(std::numeric_limits<int16_t>::max()))
    {
        *why = "too many layers";
        return IMAGERESULT_MISC_ERROR;
    }
    // Every layer carries red, green, blue and its transparency.
    const uint64_t channelBytes = w * h * uint64_t(bits / 8);
    const uint64_t channelLength = 2 + channelBytes;
    uint64_t recordsSize = 0;
    std::vector<std::string> names;
    for (const ImageLayer& l : layers)
    {
        names.push_back(pascalName(l.name));
        recordsSize += 16 + 2 + 4 * uint64_t(2 + (psb ? 8 : 4)) + 12 + 4 + (4 + 4 + names.back().size());
    }
    uint64_t layerInfo = 2 + recordsSize + uint64_t(layers.size()) * 4 * channelLength;
    layerInfo += layerInfo % 2;
    const uint64_t section = (psb ? 8 : 4) + layerInfo + 4;
    // A PSD keeps these lengths in 32 bits; what does not fit belongs in a PSB.
    if (!psb && (section > std::numeric_limits<uint32_t>::max() || channelLength > std::numeric_limits<uint32_t>::max()))
    {
        *why = "the layers are too large for a PSD file";
        return IMAGERESULT_MISC_ERROR;
    }

    BigEndianOut out(path);
    if (!out.good())
    {
        *why = "cannot open the file";
        return IMAGERESULT_FILEERROR;
    }
    const int compositeChannels = r.alpha ? 4 : 3;
    out.text("8BPS");
    out.u16(psb ? 2 : 1);
    out.bytes("\0\0\0\0\0\0", 6);
    out.u16(uint16_t(compositeChannels));
    out.u32(uint32_t(h));
    out.u32(uint32_t(w));
    out.u16(uint16_t(bits));
    out.u16(3);  // RGB
    out.u32(0);  // colour mode data
    out.u32(0);  // image resources

    out.length(section, psb);
    out.length(layerInfo, psb);
    out.u16(uint16_t(layers.size()));
    static const int16_t kChannelIds[] = {-1, 0, 1, 2};
    for (size_t i = 0; i < layers.size(); ++i)
    {
        out.u32(0), out.u32(0), out.u32(uint32_t(h)), out.u32(uint32_t(w));
        out.u16(4);
        for (int16_t id : kChannelIds)
        {
            out.u16(uint16_t(id));
            out.length(channelLength, psb);
        }
        out.text("8BIMnorm");
        out.u8(255);  // opacity
        out.u8(0);    // clipping
        out.u8(0);    // flags: visible
        out.u8(0);
        out.u32(uint32_t(4 + 4 + names[i].size()));
        out.u32(0);  // layer mask
        out.u32(0);  // blending ranges
        out.bytes(names[i].data(), names[i].size());
    }
    for (const ImageLayer& l : layers)
        for (int16_t id : kChannelIds)
        {
            out.u16(0);
            writePlane(out, *l.bitmap, id < 0 ? 3 : id, bits);
        }
    if ((2 + recordsSize + uint64_t(layers.size()) * 4 * channelLength) % 2 != 0)
        out.u8(0);
    out.u32(0);  // global layer mask

    out.u16(0);
    for (int c = 0; c < compositeChannels; ++c)
        writePlane(out, composite, c, bits);
    if (!out.good())
    {
        *why = "writing failed";
        return IMAGERESULT_FILEERROR;
    }
    return IMAGERESULT_OK;
}
