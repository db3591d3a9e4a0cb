#pragma once
// What the image file tests share: a scratch folder per test, the command-line checkers
// (exrheader, pngcheck) that read our files independently, and image headers made by hand that
// claim sizes their bytes cannot hold.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include <juce_core/juce_core.h>

#include "base/FileName.h"

namespace imageFileTest
{

// A fresh folder, removed with everything in it when the test ends.
class ScratchFolder
{
public:
    // mkdtemp names and creates the folder in one step: tests running in parallel processes
    // never share one.
    ScratchFolder() : folder(makeFolder()) {}
    ~ScratchFolder() { folder.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    FileName file(const std::string& name) const
    {
        return FileName(folder.getChildFile(name).getFullPathName().toStdString());
    }

private:
    juce::File folder;

    static juce::File makeFolder()
    {
        std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("zizuza_image_test_XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        return juce::File(mkdtemp(pattern.data()) != nullptr ? pattern : std::string());
    }
};

inline bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Headers of the formats, each with a little or no pixel data after it.
namespace crafted
{
inline void be16(std::string& out, uint32_t v) { out += char(v >> 8); out += char(v); }
inline void be32(std::string& out, uint32_t v) { be16(out, v >> 16); be16(out, v); }
inline void le16(std::string& out, uint32_t v) { out += char(v); out += char(v >> 8); }
inline void le32(std::string& out, uint32_t v) { le16(out, v); le16(out, v >> 16); }

inline void pngChunk(std::string& out, const char* type, const std::string& data)
{
    be32(out, uint32_t(data.size()));
    const std::string typed = type + data;
    out += typed;
    be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A PNG whose header chunk, with its checksum, claims the size; a few rows of data follow.
inline std::string png(uint32_t width, uint32_t height, int depth = 8, int colourType = 6)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    be32(header, width);
    be32(header, height);
    header += char(depth);
    header += char(colourType);
    header += std::string(3, '\0');
    pngChunk(out, "IHDR", header);
    const std::string rows(4096, '\0');
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             uLong(rows.size()));
    packed.resize(packedSize);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", "");
    return out;
}

// A GIF with a two-colour table, a comment block and one image descriptor of the size.
inline std::string gif(uint32_t width, uint32_t height)
{
    std::string out = "GIF89a";
    le16(out, 16);
    le16(out, 16);
    out += std::string("\x80\x00\x00", 3);
    out += std::string("\x00\x00\x00\xff\xff\xff", 6);
    out += std::string("\x21\xfe\x03" "abc" "\x00", 7);
    out += '\x2c';
    le16(out, 0);
    le16(out, 0);
    le16(out, width);
    le16(out, height);
    out += std::string("\x00\x02\x02\x4c\x01\x00\x3b", 7);
    return out;
}

inline std::string bmp(uint32_t width, uint32_t height)
{
    std::string out = "BM";
    le32(out, 54 + 16);
    le32(out, 0);
    le32(out, 54);
    le32(out, 40);
    le32(out, width);
    le32(out, height);
    le16(out, 1);
    le16(out, 24);
    le32(out, 0);
    le32(out, 16);
    le32(out, 2835);
    le32(out, 2835);
    le32(out, 0);
    le32(out, 0);
    return out + std::string(16, '\x7f');
}

// A JPEG 2000 codestream's start and size marker: one 8-bit component.
inline std::string j2k(uint32_t width, uint32_t height)
{
    std::string out = "\xff\x4f\xff\x51";
    be16(out, 41);
    be16(out, 0);
    be32(out, width);
    be32(out, height);
    be32(out, 0);
    be32(out, 0);
    be32(out, width);
    be32(out, height);
    be32(out, 0);
    be32(out, 0);
    be16(out, 1);
    out += std::string("\x07\x01\x01", 3);
    return out + std::string(64, '\0');
}

inline std::string xbm(uint32_t width, uint32_t height)
{
    return "#define big_width " + std::to_string(width) + "\n#define big_height " + std::to_string(height)
           + "\nstatic char big_bits[] = {\n0x00, 0xff,\n};\n";
}

// The signature and header chunk of a MNG: the library reads its size only with its frames.
inline std::string mng(uint32_t width, uint32_t height)
{
    std::string out = "\x8aMNG\r\n\x1a\n";
    std::string header;
    be32(header, width);
    be32(header, height);
    header += std::string(20, '\0');
    pngChunk(out, "MHDR", header);
    pngChunk(out, "MEND", "");
    return out;
}
inline std::string jpegSegment(uint8_t marker, const std::string& payload)
{
    std::string out = {'\xff', char(marker)};
    be16(out, uint32_t(payload.size() + 2));
    return out + payload;
}

// A JPEG of one frame (SOF0 baseline, SOF2 progressive, SOF10 arithmetic progressive...) of
// one component or three in 4:2:0, with one scan of zeros cut short; the segments given come
// before the frame.
inline std::string jpeg(uint32_t width, uint32_t height, int components, uint8_t frameMarker = 0xC2,
                        const std::string& beforeFrame = std::string())
{
    std::string frame = {'\x08'};
    be16(frame, height);
    be16(frame, width);
    frame += char(components);
    std::string scan = {char(components)};
    for (int c = 1; c <= components; ++c)
    {
        frame += {char(c), c == 1 && components > 1 ? '\x22' : '\x11', '\0'};
        scan += {char(c), '\0'};
    }
    scan += std::string(3, '\0');
    std::string huffman(18, '\0');
    huffman[1] = 1; // one code of one bit, for the value 0
    return "\xff\xd8" + beforeFrame + jpegSegment(0xDB, '\0' + std::string(64, '\1')) + jpegSegment(frameMarker, frame)
           + jpegSegment(0xC4, huffman) + jpegSegment(0xDA, scan) + std::string(300, '\0') + "\xff\xd9";
}

// A colour JNG whose header chunk claims the size given and whose JPEG stream comes in two JDAT
// chunks, split where told.
inline std::string jng(uint32_t width, uint32_t height, const std::string& stream, size_t split)
{
    std::string out = "\x8bJNG\r\n\x1a\n";
    std::string header;
    be32(header, width);
    be32(header, height);
    header += std::string("\x0a\x08\x08\x08\0\0\0\0", 8);
    pngChunk(out, "JHDR", header);
    pngChunk(out, "JDAT", stream.substr(0, split));
    pngChunk(out, "JDAT", stream.substr(split));
    pngChunk(out, "IEND", "");
    return out;
}

// A TARGA header: run-length true colour unless told otherwise, no colour map.
inline std::string targa(uint32_t width, uint32_t height, int imageType = 10, int pixelBits = 24, int idLength = 0)
{
    std::string out;
    out += char(idLength);
    out += '\0';
    out += char(imageType);
    out += std::string(9, '\0');
    le16(out, width);
    le16(out, height);
    out += char(pixelBits);
    out += '\0';
    return out;
}

// 12 x 8 pixels in run-length packets of repeated pixels, 16 pixels each (six of them).
inline std::string targaRuns(int packets = 6)
{
    std::string out;
    for (int i = 0; i < packets; ++i)
        out += std::string("\x8f\x10\x20\x30", 4);
    return out;
}

// The version 2 footer with the extension area's offset.
inline std::string targaFooter(uint32_t extensionOffset)
{
    std::string out;
    le32(out, extensionOffset);
    le32(out, 0);
    return out + std::string("TRUEVISION-XFILE.\0", 18);
}
} // namespace crafted

} // namespace imageFileTest
