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

// The sizes every part of the file follows from, and the layers it holds.
struct PsdLayout
{
    bool psb = false;
    uint64_t w = 0, h = 0;
    int bits = 8;
    std::vector<ImageLayer> layers;
    std::vector<std::string> names;
    uint64_t channelLength = 0;  // each layer's channels: compression word and pixels
    uint64_t records = 0;        // the layers' count and records, then their channels
    uint64_t layerInfo = 0;      // records padded to an even length
    uint64_t section = 0;
};

// Every layer carries red, green, blue and its transparency.
const int16_t kChannelIds[] = {-1, 0, 1, 2};

// Lays the file out; false, with the reason, when the format cannot hold the images.
bool planLayout(const ImageSaveRequest& r, bool psb, PsdLayout& l, std::string* why)
{
    const BaseBitmap& first = *r.layers.front().bitmap;
    const BaseBitmap& composite = r.composite ? *r.composite : first;
    l.psb = psb;
    l.w = uint64_t(first.GetBw()), l.h = uint64_t(first.GetBh());
    const int64_t maxSide = psb ? kPsbMaxSide : kPsdMaxSide;
    if (l.w > uint64_t(maxSide) || l.h > uint64_t(maxSide))
    {
        *why = std::string(psb ? "PSB" : "PSD") + " images are at most " + std::to_string(maxSide) + " pixels a side";
        return false;
    }
    if (composite.GetBw() != first.GetBw() || composite.GetBh() != first.GetBh())
    {
        *why = "the composite differs in size from the layers";
        return false;
    }
    l.bits = r.bits >= 32 ? 32 : (r.bits >= 16 ? 16 : 8);
    l.layers = r.layered ? r.layers : std::vector<ImageLayer> {r.layers.front()};
    if (l.layers.size() > size_t(std::numeric_limits<int16_t>::max()))
    {
        *why = "too many layers";
        return false;
    }
    l.channelLength = 2 + l.w * l.h * uint64_t(l.bits / 8);
    uint64_t recordsSize = 0;
    for (const ImageLayer& layer : l.layers)
    {
        l.names.push_back(pascalName(layer.name));
        recordsSize += 16 + 2 + 4 * uint64_t(2 + (psb ? 8 : 4)) + 12 + 4 + (4 + 4 + l.names.back().size());
    }
    l.records = 2 + recordsSize + uint64_t(l.layers.size()) * 4 * l.channelLength;
    l.layerInfo = l.records + l.records % 2;
    l.section = (psb ? 8 : 4) + l.layerInfo + 4;
    // A PSD keeps these lengths in 32 bits; what does not fit belongs in a PSB.
    if (!psb && (l.section > std::numeric_limits<uint32_t>::max() || l.channelLength > std::numeric_limits<uint32_t>::max()))
    {
        *why = "the layers are too large for a PSD file";
        return false;
    }
    return true;
}

void writeHeader(BigEndianOut& out, const PsdLayout& l, int compositeChannels)
{
    out.text("8BPS");
    out.u16(l.psb ? 2 : 1);
    out.bytes("\0\0\0\0\0\0", 6);
    out.u16(uint16_t(compositeChannels));
    out.u32(uint32_t(l.h));
    out.u32(uint32_t(l.w));
    out.u16(uint16_t(l.bits));
    out.u16(3);  // RGB
    out.u32(0);  // colour mode data
    out.u32(0);  // image resources
}

void writeLayerRecord(BigEndianOut& out, const PsdLayout& l, const std::string& name)
{
    out.u32(0), out.u32(0), out.u32(uint32_t(l.h)), out.u32(uint32_t(l.w));
    out.u16(4);
    for (int16_t id : kChannelIds)
    {
        out.u16(uint16_t(id));
        out.length(l.channelLength, l.psb);
    }
    out.text("8BIMnorm");
    out.u8(255);  // opacity
    out.u8(0);    // clipping
    out.u8(0);    // flags: visible
    out.u8(0);
    out.u32(uint32_t(4 + 4 + name.size()));
    out.u32(0);  // layer mask
    out.u32(0);  // blending ranges
    out.bytes(name.data(), name.size());
}

// The layer and mask section: the records, then every layer's channels.
void writeLayerSection(BigEndianOut& out, const PsdLayout& l)
{
    out.length(l.section, l.psb);
    out.length(l.layerInfo, l.psb);
    out.u16(uint16_t(l.layers.size()));
    for (const std::string& name : l.names)
        writeLayerRecord(out, l, name);
    for (const ImageLayer& layer : l.layers)
        for (int16_t id : kChannelIds)
        {
            out.u16(0);
            writePlane(out, *layer.bitmap, id < 0 ? 3 : id, l.bits);
        }
    if (l.records % 2 != 0)
        out.u8(0);
    out.u32(0);  // global layer mask
}

} // namespace

IMAGERESULT WritePsdFile(const std::string& path, const ImageSaveRequest& r, bool psb, std::string* why)
{
    PsdLayout layout;
    if (!planLayout(r, psb, layout, why))
        return IMAGERESULT_MISC_ERROR;
    BigEndianOut out(path);
    if (!out.good())
    {
        *why = "cannot open the file";
        return IMAGERESULT_FILEERROR;
    }
    const int compositeChannels = r.alpha ? 4 : 3;
    writeHeader(out, layout, compositeChannels);
    writeLayerSection(out, layout);
    const BaseBitmap& composite = r.composite ? *r.composite : *r.layers.front().bitmap;
    out.u16(0);
    for (int c = 0; c < compositeChannels; ++c)
        writePlane(out, composite, c, layout.bits);
    if (!out.good())
    {
        *why = "writing failed";
        return IMAGERESULT_FILEERROR;
    }
    return IMAGERESULT_OK;
}
