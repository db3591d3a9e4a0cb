#include "image/JpegMetadataFilter.h"

#include <gtest/gtest.h>

#include "image/ImageFileTestSupport.h"

namespace jpegMetadataFilterTest
{
std::string segment(uint8_t marker, const std::string& payload)
{
    return imageFileTest::crafted::jpegSegment(marker, payload);
}

std::string filtered(const std::string& stream, std::string& refusal)
{
    std::vector<uint8_t> out;
    refusal = jpegWithoutMetadata(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), out);
    return std::string(out.begin(), out.end());
}
} // namespace jpegMetadataFilterTest

// What the JPEG library reads is copied byte for byte, wherever it stands; what only the image
// library's metadata parsers read goes, before the frame and between scans alike.
TEST(JpegMetadataFilter, MetadataSegmentsGoAndEverythingTheDecoderReadsStays)
{
    using namespace jpegMetadataFilterTest;
    const std::string soi("\xff\xd8", 2), eoi("\xff\xd9", 2);
    const std::string jfif = segment(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14));
    const std::string adobe = segment(0xEE, "Adobe" + std::string(7, '\x01'));
    const std::string tables = segment(0xDB, std::string(65, '\x02')) + segment(0xC0, std::string(15, '\x03'));
    const std::string scan = segment(0xDA, std::string(10, '\x04'));
    // Scan data with a stuffed zero, a restart marker and fill bytes before the next marker.
    const std::string data = std::string("\x12\xff\x00\x34\xff\xd1\x56", 7);
    const std::string exif = segment(0xE1, "Exif" + std::string(2, '\0') + "II*" + std::string(9, '\0'));
    const std::string metadata = exif + segment(0xE2, "ICC_PROFILE") + segment(0xED, "Photoshop 3.0")
                                 + segment(0xFE, "a comment") + segment(0xE0, std::string("JFXX\0\x10", 6));
    // An unknown marker has no length under the image library: its bytes after it are not its.
    const std::string unknown("\xff\x0f", 2);
    const std::string stream =
        soi + metadata + jfif + adobe + tables + unknown + scan + data + "\xff\xff" + exif + scan + data + eoi + "after";
    std::string refusal;
    EXPECT_EQ(filtered(stream, refusal), soi + jfif + adobe + tables + unknown + scan + data + scan + data + eoi);
    EXPECT_EQ(refusal, "");

    const struct
    {
        std::string stream;
        const char* refusal;
    } damaged[] = {
        {soi + segment(0xE1, "Exif").substr(0, 5), "runs past the end of 7 bytes"},
        {soi + std::string("\xff\xe1\x00\x01", 4), "a JPEG segment of 1 bytes"},
        {soi + std::string("\xff\xdb\x00", 3), "cut short at the end of 5 bytes"},
        {"no start", "no JPEG start of image"},
    };
    for (const auto& c : damaged)
    {
        filtered(c.stream, refusal);
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}
