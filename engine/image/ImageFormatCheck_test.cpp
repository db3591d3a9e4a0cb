/*
 * Holds the check to both of its answers: real and crafted files must get an empty refusal, and
 * broken bytes must get a refusal that contains a given reason. The first test lets the library
 * guess the format from the bytes and passes that guess on, as a reader of unknown data would. The
 * second names the format itself, so each row reaches the check it is meant for whatever the
 * library would guess. No image is decoded here.
 */
#include "image/ImageFormatCheck.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include "base/FuzzTestSupport.h"
#include "image/ImageFileTestSupport.h"

namespace imageFormatCheckTest
{
int libraryFormat(const std::string& bytes)
{
    // The cast is there because the function takes a non-const pointer. The stream reads the
    // string's own memory, so it is closed before this function returns and the string can go
    // away.
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), DWORD(bytes.size()));
    const int format = FreeImage_GetFileTypeFromMemory(memory, 0);
    FreeImage_CloseMemory(memory);
    return format;
}
} // namespace imageFormatCheckTest

TEST(ImageFormatCheck, FilesOfEveryFormatWeReadPass)
{
    namespace crafted = imageFileTest::crafted;
    const std::string folder = ZIZUZA_RENDER_TEST_DATA;
    std::vector<fuzzTest::Bytes> files = fuzzTest::corpus(folder + "/fuzz");
    for (const char* fixture : {"grey8.png", "palette4.png", "rgb565.bmp", "float_rgb.tif"})
        files.push_back(fuzzTest::fileBytes(folder + "/" + fixture));
    files.push_back(crafted::targa(12, 8) + crafted::targaRuns());
    // Type 2 stores its pixels without packets: 12 x 8 pixels of three bytes make the 288 bytes.
    // The footer's 0 stands for no extension area, so a footer alone must not be a reason to
    // refuse.
    files.push_back(crafted::targa(12, 8, 2) + std::string(12 * 8 * 3, '\x40') + crafted::targaFooter(0));
    // Four fixtures and two crafted files leave five for the corpus folder. Without this count a
    // folder that was empty or not found would let the loop pass on fewer files.
    ASSERT_EQ(files.size(), 11u);
    for (const fuzzTest::Bytes& bytes : files)
    {
        const int format = imageFormatCheckTest::libraryFormat(bytes);
        SCOPED_TRACE(FreeImage_GetFormatFromFIF(FREE_IMAGE_FORMAT(format)));
        // An unknown format would be refused as one whose decoder is not used, which would hide
        // that the guess was what failed.
        ASSERT_NE(format, FIF_UNKNOWN);
        EXPECT_EQ(imageFormatRefusal(format, bytes.data(), bytes.size()), "");
    }
}

TEST(ImageFormatCheck, BytesThatAreNotTheFormatAreRefused)
{
    namespace crafted = imageFileTest::crafted;
    // The id field of 128 bytes runs past the end of the 138 bytes: the library's run-length
    // decoder sized its cache from the negative remainder and crashed.
    const std::string crashingTarga = crafted::targa(12, 8, 10, 24, 0x80) + crafted::targaRuns() + std::string(96, '\x11');
    // 18 bytes of header, 24 of runs and 96 of filler. After the header 120 bytes remain, so an id
    // field of 128 leaves -8.
    ASSERT_EQ(crashingTarga.size(), 138u);
    std::string extension(495, '\0');
    extension[482] = '\x10'; // a thumbnail at offset 16, inside the header
    // 42 bytes: the header and six packets of 4 bytes, each repeating one colour for 16 pixels, 96
    // in all. Five packets therefore stop at 80, and an image of 12 x 7 = 84 pixels is overrun by
    // the sixth. An extension appended here starts at 42, the offset its footer gives.
    const std::string withRuns = crafted::targa(12, 8) + crafted::targaRuns();
    const struct
    {
        const char* name;
        int format;
        // Rows with null bytes inside a literal pass its length as well, or the string would end
        // at the first null. In the TIFF directory row the offset is 255 while the data has 72
        // bytes.
        std::string bytes;
        // Only a part of the refusal, so the wording around it can change without breaking the
        // row.
        const char* reason;
    } cases[] = {
        {"targa id past the end", FIF_TARGA, crashingTarga, "the id field (128 bytes) and colour map run past the end of 138"},
        {"targa runs cut short", FIF_TARGA, crafted::targa(12, 8) + crafted::targaRuns(5), "cut short after 80 of 96 pixels"},
        {"targa packet cut", FIF_TARGA, withRuns.substr(0, withRuns.size() - 1), "runs past the end of 41 bytes"},
        {"targa runs past the image", FIF_TARGA, crafted::targa(12, 7) + crafted::targaRuns(), "runs past the last pixel"},
        {"targa pixels cut short", FIF_TARGA, crafted::targa(12, 8, 2) + std::string(100, '\0'), "pixel data cut short"},
        {"targa 12-bit pixels", FIF_TARGA, crafted::targa(12, 8, 10, 12) + crafted::targaRuns(), "12-bit pixels"},
        {"targa no pixels", FIF_TARGA, crafted::targa(0, 8) + crafted::targaRuns(), "no pixels"},
        {"targa type 4", FIF_TARGA, crafted::targa(12, 8, 4) + crafted::targaRuns(), "image type 4"},
        {"targa mapped without map", FIF_TARGA, crafted::targa(12, 8, 9, 8) + crafted::targaRuns(), "without a colour map"},
        {"targa extension past the end", FIF_TARGA, withRuns + crafted::targaFooter(4000), "extension area lies outside"},
        {"targa thumbnail in the header", FIF_TARGA, withRuns + extension + crafted::targaFooter(42), "thumbnail lies outside"},
        {"targa short", FIF_TARGA, crafted::targa(12, 8).substr(0, 10), "header cut short"},
        {"bmp information header", FIF_BMP, "BM" + std::string(12, '\0') + "\x07" + std::string(40, '\0'), "information header of 7 bytes"},
        {"bmp pixels past the end", FIF_BMP, crafted::bmp(4, 4).replace(10, 1, "\xff"), "pixel data starts past the end"},
        {"tiff directory past the end", FIF_TIFF, std::string("II*\0\xff\0\0\0", 8) + std::string(64, '\0'), "first directory lies outside"},
        {"tiff signature", FIF_TIFF, std::string("IX*\0\x08\0\0\0", 8) + std::string(64, '\0'), "no signature"},
        // Icons hand their images to the PNG and BMP decoders.
        {"icon", FIF_ICO, std::string("\0\0\1\0\x01\0", 6) + std::string(20, '\0'), "not used on outside data"},
        // 80 bytes whose width the library's reader wrapped to -2 wrote past its row buffer.
        {"bitmap width past an int", FIF_PBMRAW, "P4\n4294967294 2\n" + std::string(64, 'U'), "a width of more than 9 digits"},
        {"greymap maximum", FIF_PGMRAW, "P5 2 2 65536\n" + std::string(8, '\0'), "a maximum value of 65536"},
        {"pixmap pixels cut short", FIF_PPMRAW, "P6 2 2 255\n" + std::string(11, '\0'), "12 bytes needed, 11 there"},
        // The reader converted 65535 / 1000 times the sample to a 16-bit integer.
        {"raw sample above the maximum", FIF_PGMRAW, std::string("P5 1 2 1000\n\x03\xe8\x03\xe9", 16), "a sample of 1001 above the maximum of 1000"},
        {"16-bit greymap cut short", FIF_PGMRAW, "P5 2 2 256\n" + std::string(7, '\0'), "8 bytes needed, 7 there"},
        {"text sample above the maximum", FIF_PGM, "P2 2 1 100 7 101 ", "a sample of 101 above the maximum of 100"},
        {"text samples cut short", FIF_PPM, "P3 1 1 255 1 2 ", "cut short after 2 of 3 samples"},
        {"text bitmap of unseparated bits", FIF_PBM, "P1 2 1 01 ", "cut short after 1 of 2 samples"},
        {"no height", FIF_PBM, "P1 2 ", "no height"},
        {"empty map", FIF_PGMRAW, "P5 0 2 255\n", "a size of 0 x 2"},
        // The library copies 256 bytes of the scale line and reads them to a null byte.
        {"float map scale line", FIF_PFM, "PF 1 1\n" + std::string(300, ' ') + "1\n", "a scale line longer than 255"},
        {"float map scale", FIF_PFM, "Pf 1 1\nscale\n" + std::string(4, '\0'), "no scale factor"},
        {"float map cut short", FIF_PFM, "PF 2 1\n-1\n" + std::string(20, '\0'), "24 bytes needed, 20 there"},
        {"png signature", FIF_PNG, std::string("\x89PNG\r\n\x1a", 7), "no signature"},
        {"gif cut short", FIF_GIF, "GIF89a\x01", "no signature"},
        {"wireless bitmap", FIF_WBMP, std::string("\0\0\x0c\x08", 4) + std::string(12, '\0'), "not used on outside data"},
        {"camera raw", FIF_RAW, std::string(64, '\0'), "not used on outside data"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty refusal does not contain the reason either, so bytes that are wrongly let
        // through fail here too.
        EXPECT_NE(imageFormatRefusal(c.format, c.bytes.data(), c.bytes.size()).find(c.reason), std::string::npos)
            << imageFormatRefusal(c.format, c.bytes.data(), c.bytes.size());
    }
    // A null pointer counts as no bytes whatever size comes with it, so the answer is a refusal
    // and nothing is read.
    EXPECT_NE(imageFormatRefusal(FIF_TARGA, nullptr, 138), "");
}
