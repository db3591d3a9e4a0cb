#include "image/ImageFormatCheck.h"

#include <cstdint>
#include <cstring>

#include <FreeImage.h>

#include "image/ByteOrder.h"
#include "image/NetpbmCheck.h"
#include "image/TargaCheck.h"

namespace imageFormatCheckDetail
{
using Bytes = const uint8_t*;
using namespace byteOrder;

bool startsWith(Bytes b, size_t n, const char* prefix, size_t length)
{
    return n >= length && std::memcmp(b, prefix, length) == 0;
}

template <size_t length>
bool startsWith(Bytes b, size_t n, const char (&prefix)[length])
{
    return startsWith(b, n, prefix, length - 1);
}

std::string ofBytes(size_t n)
{
    return std::to_string(n) + " bytes";
}

const char* const noSignature = "no signature of the format";

std::string bmpRefusal(Bytes b, size_t n)
{
    if (!startsWith(b, n, "BM") || n < 18)
        return noSignature;
    const uint64_t infoBytes = le32(b + 14);
    if (infoBytes != 12 && infoBytes != 16 && infoBytes != 40 && infoBytes != 52 && infoBytes != 56 && infoBytes != 64
        && infoBytes != 108 && infoBytes != 124)
        return "an information header of " + std::to_string(infoBytes) + " bytes";
    if (14 + infoBytes > n)
        return "the information header runs past the end of " + ofBytes(n);
    return le32(b + 10) <= n ? std::string() : "the pixel data starts past the end of " + ofBytes(n);
}

std::string tiffRefusal(Bytes b, size_t n)
{
    const bool little = startsWith(b, n, "II");
    if (n < 8 || (!little && !startsWith(b, n, "MM")))
        return noSignature;
    const uint32_t version = little ? le16(b + 2) : be16(b + 2);
    uint64_t directory = 0;
    if (version == 42)
        directory = little ? le32(b + 4) : be32(b + 4);
    else if (version == 43 && n >= 16)
        directory = little ? le64(b + 8) : be64(b + 8);
    else
        return noSignature;
    return directory >= 8 && directory + 2 <= n ? std::string() : "the first directory lies outside the data";
}

std::string signatureRefusal(bool present)
{
    return present ? std::string() : noSignature;
}

std::string notReadFromOutside()
{
    return "its decoder is not used on outside data";
}
} // namespace imageFormatCheckDetail

std::string imageFormatRefusal(int imageLibraryFormat, const void* bytes, size_t size)
{
    using namespace imageFormatCheckDetail;
    const auto* b = static_cast<Bytes>(bytes);
    const size_t n = b ? size : 0;
    switch (imageLibraryFormat)
    {
    case FIF_PNG: return signatureRefusal(startsWith(b, n, "\x89PNG\r\n\x1a\n"));
    case FIF_JPEG: return signatureRefusal(startsWith(b, n, "\xff\xd8\xff"));
    case FIF_GIF: return signatureRefusal(n >= 13 && (startsWith(b, n, "GIF87a") || startsWith(b, n, "GIF89a")));
    case FIF_HDR: return signatureRefusal(startsWith(b, n, "#?RADIANCE") || startsWith(b, n, "#?RGBE"));
    case FIF_PSD: return signatureRefusal(startsWith(b, n, "8BPS"));
    case FIF_DDS: return signatureRefusal(n >= 128 && startsWith(b, n, "DDS ") && le32(b + 4) == 124);
    case FIF_PBM:
    case FIF_PGM:
    case FIF_PPM:
    case FIF_PBMRAW:
    case FIF_PGMRAW:
    case FIF_PPMRAW:
    case FIF_PFM: return netpbmRefusal(b, n);
    case FIF_TARGA: return targaRefusal(b, n);
    case FIF_BMP: return bmpRefusal(b, n);
    case FIF_TIFF: return tiffRefusal(b, n);
    // Decoders whose own parsing of a file's structure goes unchecked here, or that hand parts
    // of it to other decoders (icons to PNG, MNG and JNG to PNG and JPEG): Windows icons,
    // JPEG 2000, JPEG XR, WebP, MNG, JNG, IFF, PCX, Sun and SGI rasters, XBM, XPM, Koala; and
    // formats without a signature to check (WBMP, fax) or written for trusted files (Kodak
    // Photo CD, Dr. Halo, Macintosh pictures, camera raw data).
    default: return notReadFromOutside();
    }
}
