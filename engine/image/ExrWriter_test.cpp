/*
 * Most tests here make a round trip: known pixels go through ExrWriter into a memory stream or
 * scratch file, come back through openExrFile and readExrLayer, and are compared for exact
 * equality. Others look at the header, at the memory streams themselves, or at files stored with
 * the test data. Tests of failures create a NodesTestLog before the call that should fail and then
 * search its lines. The exrheader tool and tinyexr act as second opinions where they are
 * available.
 */
#include "image/ExrWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <OpenEXR/Iex.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <juce_core/juce_core.h>
#ifdef ZIZUZA_HAVE_TINYEXR
#include <tinyexr.h>
#endif

#include "base/FileName.h"
#include "image/ExrMemoryIStream.h"
#include "image/ExrMemoryOStream.h"
#include "image/ExrReader.h"
#include "image/ImageFileTestSupport.h"
#include "image/ImageTypeInfo.h"
#include "image/RenderResult.h"
#include "nodes/NodesTestSupport.h"

namespace exrWriterTest
{
using imageFileTest::commandOutput;
using imageFileTest::haveTool;
using imageFileTest::ScratchFolder;

// 3 × 2 RGBA floats, top row first, every value distinct and exact in half precision.
std::vector<float> rgbaPixels(unsigned width = 3, unsigned height = 2)
{
    // Quarter steps keep the values exact: the largest one used, 255.75 for 16x16 pixels, is 1023
    // / 4 and needs 10 significant bits, while a half holds 11.
    std::vector<float> values(size_t(width) * height * 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i) * 0.25f;
    return values;
}

// The channel list iterates in byte order of the names, not in the order of insertion, so expected
// lists read A, B, G, R.
std::vector<std::string> channelNames(const Imf::Header& header)
{
    std::vector<std::string> names;
    for (auto it = header.channels().begin(); it != header.channels().end(); ++it)
        names.emplace_back(it.name());
    return names;
}

// Float layers are read from the caller's vector during writeToStream, which is finished before
// this returns. The checks are EXPECT because gtest's ASSERT macros need a function returning
// void.
juce::MemoryBlock encodeToMemory(const std::vector<float>& pixels, unsigned width, unsigned height,
                                 ExrCompressionType compression, bool half)
{
    ExrWriter writer({width, height}, compression);
    EXPECT_TRUE(writer.addLayer("", HDR_RGBA, pixels.data(), size_t(width) * 16, half, false));
    ExrMemoryOStream stream;
    EXPECT_TRUE(writer.writeToStream(stream));
    juce::MemoryBlock block;
    stream.takeData(block);
    return block;
}

// An empty vector stands for any failure to open or read, which the tests of damaged data rely on.
// The stream is declared before the file so that it is destroyed after it.
std::vector<float> decodeRgba(const juce::MemoryBlock& block)
{
    ExrMemoryIStream stream(block.getData(), block.getSize());
    std::unique_ptr<Imf::InputFile> file = openExrFile(stream, Imf::globalThreadCount());
    if (!file)
        return {};
    const Zizuza::Vec2<unsigned> size = exrDataWindowSize(*file);
    // readExrLayer is given no buffer size, so the vector must be sized from the data window: four
    // floats per pixel for the RGBA layout.
    std::vector<float> pixels(size_t(size.x) * size.y * 4);
    if (!readExrLayer(*file, "", pixels.data(), ExrLayerLayout::RGBA))
        return {};
    return pixels;
}

// Each case is checked up to three ways: the library's header, detectExrLayer's description and,
// if installed, the exrheader tool's listing.
TEST(ExrWriter, ChannelsTypesAndDescriptionsPerLayout)
{
    struct Case
    {
        const char* layer;
        ImageType type;
        bool half;
        std::vector<std::string> channels;
        const char* exrheaderType;
        const char* description;
    };
    const Case cases[] = {
        {"", HDR_RGBA, false, {"A", "B", "G", "R"}, "32-bit floating-point", "128-bit RGBA HDR"},
        {"", HDR_RGBA, true, {"A", "B", "G", "R"}, "16-bit floating-point", "64-bit RGBA HDR"},
        {"Position", HDR_RGBA, false, {"Position.A", "Position.B", "Position.G", "Position.R"}, "32-bit floating-point",
         "128-bit RGBA HDR"},
        {"", HDR_MONO, false, {"Y"}, "32-bit floating-point", "32-bit mono HDR"},
        {"Depth", HDR_MONO, true, {"Depth.Y"}, "16-bit floating-point", "16-bit mono HDR"},
        // 8-bit pixels are written as float channels.
        {"", LDR_RGBA, false, {"A", "B", "G", "R"}, "32-bit floating-point", "128-bit RGBA HDR"},
    };
    ScratchFolder scratch;
    const std::vector<float> pixels = rgbaPixels();
    // 3 x 2 pixels of four 8-bit channels make 24 bytes.
    const std::vector<unsigned char> bytes(24, 200);
    for (const Case& c : cases)
    {
        const FileName path = scratch.file("layout.exr");
        {
            ExrWriter writer({3, 2}, ExrCompressionType::ZIP);
            // Mono cases take the same float array and use only its first six values, one per
            // pixel.
            const void* data = c.type == LDR_RGBA ? static_cast<const void*>(bytes.data()) : pixels.data();
            // The tightest pitch allowed: 48 bytes for float RGBA, 12 for 8-bit RGBA.
            ASSERT_TRUE(writer.addLayer(c.layer, c.type, data, 3 * imageTypeInfo(c.type).bytesPerPixel, c.half, false));
            ASSERT_TRUE(writer.writeToFile(path));
        }
        std::unique_ptr<Imf::InputFile> file = openExrFile(path.toString());
        ASSERT_TRUE(file) << c.description;
        EXPECT_EQ(channelNames(file->header()), c.channels) << c.description;
        EXPECT_EQ(file->header().compression(), Imf::ZIP_COMPRESSION);
        // The window's corners are inclusive, so a 3x2 image ends at (2, 1).
        EXPECT_EQ(file->header().dataWindow().max, Imath::V2i(2, 1));
        EXPECT_EQ(file->header().dataWindow().min, Imath::V2i(0, 0));
        ExrLayerLayout layout = ExrLayerLayout::NONE;
        std::string description;
        detectExrLayer(*file, c.layer, layout, description);
        EXPECT_EQ(description, c.description);
        // The tool is optional; the checks above have already run by the time a case is cut short
        // here.
        if (!haveTool("exrheader"))
            continue;
        const std::string header = commandOutput("exrheader '" + path.toString() + "'");
        for (const std::string& channel : c.channels)
            EXPECT_NE(header.find(channel + ", " + c.exrheaderType), std::string::npos) << header;
        EXPECT_NE(header.find("zip, multi-scanline blocks"), std::string::npos) << header;
    }
}

// Exact equality holds for the lossy methods only because of the chosen pixels: PXR24, for one,
// rounds float channels to 24 bits, which quarter steps up to 5.75 survive. Other test values
// could fail here without any error in the writer.
TEST(ExrWriter, EveryCompressionReadsBackEqual)
{
    const std::vector<float> pixels = rgbaPixels();
    // 1 to 8 are the enumerators from NO_COMPRESSION to B44A; a new one needs this bound raised.
    for (int compression = 1; compression <= 8; ++compression)
        for (bool half : {false, true})
        {
            const juce::MemoryBlock block = encodeToMemory(pixels, 3, 2, ExrCompressionType(compression), half);
            const std::vector<float> read = decodeRgba(block);
            ASSERT_EQ(read.size(), pixels.size()) << compression;
            // B44 is lossy for half channels; the values here survive it all the same.
            for (size_t i = 0; i < pixels.size(); ++i)
                ASSERT_EQ(read[i], pixels[i]) << "compression " << compression << " half " << half << " value " << i;
#ifdef ZIZUZA_HAVE_TINYEXR
            // tinyexr 1.0 reads the lossless compressions that libraries commonly write.
            if (compression > int(ExrCompressionType::PIZ))
                continue;
            // On success tinyexr hands over an array it allocated with malloc, four floats per
            // pixel, hence the free below.
            float* rgba = nullptr;
            int width = 0;
            int height = 0;
            const char* error = nullptr;
            ASSERT_EQ(LoadEXRFromMemory(&rgba, &width, &height, static_cast<const unsigned char*>(block.getData()),
                                        block.getSize(), &error),
                      TINYEXR_SUCCESS)
                << (error ? error : "");
            EXPECT_EQ(width, 3);
            EXPECT_EQ(height, 2);
            EXPECT_EQ(std::vector<float>(rgba, rgba + pixels.size()), pixels) << compression;
            free(rgba);
#endif
        }
}

// Readers take an EXR file without chromaticities for Rec. 709 with a D65 white: the film's
// white point E must be stated.
TEST(ExrWriter, FilesStateTheFilmsPrimariesAndWhitePoint)
{
    const juce::MemoryBlock block = encodeToMemory(rgbaPixels(), 3, 2, ExrCompressionType::ZIP, true);
    ExrMemoryIStream stream(block.getData(), block.getSize());
    std::unique_ptr<Imf::InputFile> file = openExrFile(stream, Imf::globalThreadCount());
    ASSERT_TRUE(file);
    // Must hold before the next line, since the library throws when the attribute is absent.
    ASSERT_TRUE(Imf::hasChromaticities(file->header()));
    const Imf::Chromaticities& c = Imf::chromaticities(file->header());
    // x and y of red, green, blue and white, in the same order as the values read below.
    const float expected[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 1.0f / 3.0f, 1.0f / 3.0f};
    const float read[8] = {c.red.x, c.red.y, c.green.x, c.green.y, c.blue.x, c.blue.y, c.white.x, c.white.y};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(read[i], expected[i]) << "coordinate " << i;
}

TEST(ExrWriter, InvalidCompressionIsReportedAndWrittenAsZip)
{
    // The two values just outside the enumeration's range of 1 to 8.
    for (int compression : {0, 9})
    {
        // Created before the writer because the constructor itself reports the bad value.
        NodesTestLog log;
        ExrWriter writer({1, 1}, ExrCompressionType(compression));
        EXPECT_TRUE(NodesTestLog::contains("invalid EXR compression type " + std::to_string(compression)));
        EXPECT_EQ(writer.header().compression(), Imf::ZIP_COMPRESSION);
    }
}

TEST(ExrWriter, HalfConversionOfPaddedRowsReadsOnlyThePixels)
{
    // Width 3 pads every row to four pixels; the padding holds values that must not appear.
    RefPtr<RenderResult> result(new RenderResult);
    result->reset(HDR_RGBA, true, {3, 2});
    auto* values = reinterpret_cast<float*>(result->pixels());
    // byteCount covers the padding too, so NaN lands in every float. NaN equals nothing, itself
    // included, so one stray padding value would fail the comparison.
    for (size_t i = 0; i < result->byteCount() / 4; ++i)
        values[i] = std::nanf("");
    const std::vector<float> pixels = rgbaPixels();
    // The source advances 12 floats, or 48 bytes, per row, while the target advances by the
    // result's larger pitch. This leaves the NaNs standing in the fourth pixel of each row.
    for (unsigned y = 0; y < 2; ++y)
        std::memcpy(result->pixels() + y * result->pitch(), pixels.data() + y * 12, 48);
    // The two rounds take different paths: halves are copied row by row into a packed block,
    // floats are read in place with the result's pitch as the slice's row stride.
    for (bool half : {true, false})
    {
        ExrWriter writer({3, 2}, ExrCompressionType::PIZ);
        ASSERT_TRUE(writer.addRenderResult("", result, half));
        ExrMemoryOStream stream;
        ASSERT_TRUE(writer.writeToStream(stream));
        juce::MemoryBlock block;
        stream.takeData(block);
        EXPECT_EQ(decodeRgba(block), pixels) << half;
    }
    // A result of another size than the file is refused instead of read past its end.
    ExrWriter larger({4, 2}, ExrCompressionType::ZIP);
    // Width 4 would fit into the padded rows, so the pitch check in addLayer could not catch this;
    // the comparison of sizes in addRenderResult has to.
    NodesTestLog log;
    EXPECT_FALSE(larger.addRenderResult("", result, false));
    EXPECT_TRUE(NodesTestLog::contains("OpenEXR: layer '' is 3x2, the file 4x2"));
}

// The rows are one RGBA pixel wide, so the pitch is 16 bytes. A height of 1 shows that flipping a
// single row changes nothing.
TEST(ExrWriter, FlipRowsReversesTheRowOrder)
{
    struct Case
    {
        unsigned height;
        std::vector<float> stored;
        std::vector<float> written;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        ExrWriter writer({1, c.height}, ExrCompressionType::NO_COMPRESSION);
        ASSERT_TRUE(writer.addLayer("", HDR_RGBA, c.stored.data(), 16, false, true));
        ExrMemoryOStream stream;
        ASSERT_TRUE(writer.writeToStream(stream));
        juce::MemoryBlock block;
        stream.takeData(block);
        EXPECT_EQ(decodeRgba(block), c.written) << c.height;
    }
}

TEST(ExrWriter, MultiLayerFileKeepsLayersAndAttributes)
{
    // Makes a result with one value throughout, so a mix-up of the two layers would show in any
    // pixel.
    auto result = [](float value) {
        RefPtr<RenderResult> r(new RenderResult);
        r->reset(HDR_RGBA, true, {2, 2});
        auto* v = reinterpret_cast<float*>(r->pixels());
        for (size_t i = 0; i < r->byteCount() / 4; ++i)
            v[i] = value;
        return r;
    };
    ExrLayerSet set;
    // The empty name gives the bare letters R, G, B and A; 0.5 and 2 are both exact as halves.
    set.layers[""] = result(0.5f);
    set.layers["Diffuse direct"] = result(2.0f);
    set.attributes["renderer"] = "zizuza";
    set.half = true;
    ExrWriter writer({2, 2}, ExrCompressionType::ZIP);
    ASSERT_TRUE(writer.addLayers(set));
    ExrMemoryOStream stream;
    ASSERT_TRUE(writer.writeToStream(stream));
    juce::MemoryBlock block;
    stream.takeData(block);

    ExrMemoryIStream in(block.getData(), block.getSize());
    std::unique_ptr<Imf::InputFile> file = openExrFile(in, Imf::globalThreadCount());
    ASSERT_TRUE(file);
    // OpenEXR lists channels in byte order of their names.
    EXPECT_EQ(channelNames(file->header()),
              (std::vector<std::string>{"A", "B", "Diffuse direct.A", "Diffuse direct.B", "Diffuse direct.G",
                                        "Diffuse direct.R", "G", "R"}));
    for (auto it = file->header().channels().begin(); it != file->header().channels().end(); ++it)
        EXPECT_EQ(it.channel().type, Imf::HALF) << it.name();
    const auto* attribute = file->header().findTypedAttribute<Imf::StringAttribute>("renderer");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->value(), "zizuza");
    std::set<std::string> layers;
    exrLayerNames(*file, layers);
    // Only named layers are listed: the channels without a dot add no empty name to the set.
    EXPECT_EQ(layers, (std::set<std::string>{"Diffuse direct"}));
    // 2 x 2 pixels of four floats.
    std::vector<float> pixels(16);
    ASSERT_TRUE(readExrLayer(*file, "Diffuse direct", pixels.data(), ExrLayerLayout::RGBA));
    EXPECT_EQ(pixels, std::vector<float>(16, 2.0f));
}

// The layer is complete and the size valid, so the path alone can cause the refusal.
TEST(ExrWriter, EmptyPathIsRefused)
{
    ExrWriter writer({1, 1}, ExrCompressionType::ZIP);
    const float pixel[4] = {1, 1, 1, 1};
    ASSERT_TRUE(writer.addLayer("", HDR_RGBA, pixel, 16, false, false));
    NodesTestLog log;
    EXPECT_FALSE(writer.writeToFile(FileName()));
    EXPECT_TRUE(NodesTestLog::contains("invalid characters in file path: "));
}

// Takes the first bytes, then refuses every write as a full disk or a lost connection would.
class FailingOStream : public Imf::OStream
{
public:
    explicit FailingOStream(uint64_t room) : Imf::OStream("failing"), room(room) {}
    // Keeps no data, only the position. A write ending exactly at the limit still passes; one that
    // goes beyond throws without moving the position. Iex::IoExc derives from std::exception,
    // which is what the writer catches.
    void write(const char[], int n) override
    {
        if (position + uint64_t(n) > room)
            throw Iex::IoExc("no room left");
        position += uint64_t(n);
    }
    uint64_t tellp() override { return position; }
    // The library seeks back to fill in its table of line offsets, so the position must be able to
    // move down again.
    void seekp(uint64_t pos) override { position = pos; }

private:
    uint64_t room;
    uint64_t position = 0;
};

// A write that cannot be made (a size no header states, a header OpenEXR refuses, a stream that
// fails half way) is a failure on each road out of the writer, and the file road leaves no file
// behind: the file of a failed write is no image, whether or not its own stream saw an error.
TEST(ExrWriter, AWriteThatCannotBeMadeFailsOnEveryRoadAndLeavesNoFile)
{
    const std::vector<float> pixels = rgbaPixels(3, 2);
    const struct
    {
        const char* what;
        Zizuza::Vec2<unsigned> size;
        // Null leaves the header as the writer made it.
        const char* type;
        // 1u << 20 is ample for these tiny images, so in those cases the refusal cannot come from
        // the stream.
        uint64_t streamRoom;
        const char* logged;
    } cases[] = {
        {"no pixels wide", {0, 2}, nullptr, 1u << 20, "an image of 0x2 pixels cannot be written"},
        {"wider than a header states", {0x80000000u, 2}, nullptr, 1u << 20,
         "an image of 2147483648x2 pixels cannot be written"},
        {"a part type OpenEXR refuses for the pixels", {3, 2}, "deepscanline", 1u << 20, "OpenEXR: "},
        {"a stream that fails after the header", {3, 2}, nullptr, 40, "OpenEXR: "},
    };
    ScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExrWriter writer(c.size, ExrCompressionType::ZIP);
        // The pixel array holds 3x2 pixels, so only writers of that size get a layer; the other
        // sizes must fail without one.
        if (c.size.x == 3)
            ASSERT_TRUE(writer.addLayer("", HDR_RGBA, pixels.data(), 3 * 16, false, false));
        // Set before the log is created. The header accepts the text, and the library objects only
        // when the output file is opened.
        if (c.type != nullptr)
            writer.addAttribute("type", c.type);
        NodesTestLog log;
        FailingOStream stream(c.streamRoom);
        EXPECT_FALSE(writer.writeToStream(stream)) << "stream";
        EXPECT_TRUE(NodesTestLog::contains(c.logged));
        if (c.streamRoom < 1024)
            continue; // the file road's own write failures are the image write failure tests'
        const FileName file = folder.file("refused.exr");
        // The same writer is used for a second write: a failed one leaves its header and slices as
        // they were.
        EXPECT_FALSE(writer.writeToFile(file)) << "file";
        EXPECT_FALSE(file.toJuceFile().exists()) << "no file of a failed write";
    }
}

TEST(ExrReader, RecognisesTheMagicNumberFromFiveBytes)
{
    // Four bytes of magic number and a fifth after them. With size 4 the number is complete, yet
    // the data is still refused as too short.
    const unsigned char magic[] = {0x76, 0x2f, 0x31, 0x01, 0x02};
    struct Case
    {
        size_t size;
        bool expected;
    };
    for (const Case& c : {Case{4, false}, Case{5, true}, Case{0, false}})
        EXPECT_EQ(isExrData(magic, c.size), c.expected) << c.size;
    // Five bytes as well, so the content and not the length decides.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0d};
    EXPECT_FALSE(isExrData(png, sizeof png));
}

TEST(ExrMemoryStreams, ReadsReportTheEndAndRefuseToPassIt)
{
    const char bytes[6] = {1, 2, 3, 4, 5, 6};
    ExrMemoryIStream stream(bytes, sizeof bytes);
    char out[6] = {};
    // The result tells whether bytes remain, not whether the read worked: 4 of 6 gives true, and
    // taking the last 2 gives false although both arrive.
    EXPECT_TRUE(stream.read(out, 4));
    EXPECT_FALSE(stream.read(out + 4, 2));
    EXPECT_EQ(std::memcmp(out, bytes, 6), 0);
    stream.seekg(4);
    try
    {
        // Two bytes are left at offset 4 and three are asked for. The read must throw and, as
        // checked below, leave the position at 4.
        stream.read(out, 3);
        FAIL() << "read past the end";
    }
    catch (const std::exception& failure)
    {
        EXPECT_STREQ(failure.what(), "Reading past end of file.");
    }
    EXPECT_EQ(stream.tellg(), 4u);
    // Seeking beyond the six bytes is accepted; the error comes with the next access, even one of
    // zero bytes.
    stream.seekg(7);
    try
    {
        stream.readMemoryMapped(0);
        FAIL() << "read beyond the end";
    }
    catch (const std::exception& failure)
    {
        EXPECT_STREQ(failure.what(), "Unexpected end of file.");
    }

    ExrMemoryOStream output;
    output.write(bytes, 6);
    // Seeking to 10 extends the data to ten bytes, and going back to 2 does not shorten it. The
    // second write then replaces offsets 2 and 3 with 1 and 2, so offset 4 still holds the 5 of
    // the first write.
    output.seekp(10);
    output.seekp(2);
    output.write(bytes, 2);
    juce::MemoryBlock block;
    output.takeData(block);
    ASSERT_EQ(block.getSize(), 10u);
    EXPECT_EQ(static_cast<const char*>(block.getData())[2], 1);
    EXPECT_EQ(static_cast<const char*>(block.getData())[4], 5);
}

TEST(ExrMemoryStreams, TruncatedDataFailsCleanly)
{
    const juce::MemoryBlock whole = encodeToMemory(rgbaPixels(16, 16), 16, 16, ExrCompressionType::ZIP, false);
    // Shows that the whole data decodes, so the failures below come from the cut alone.
    ASSERT_FALSE(decodeRgba(whole).empty());
    // The cuts leave little more than the magic number, a part of the header, half of the data,
    // and all but the last byte.
    for (size_t size : {size_t(5), size_t(40), whole.getSize() / 2, whole.getSize() - 1})
    {
        NodesTestLog log;
        EXPECT_TRUE(decodeRgba(juce::MemoryBlock(whole.getData(), size)).empty()) << size;
        ASSERT_GE(NodesTestLog::count(), 1u) << size;
        EXPECT_EQ(NodesTestLog::lines().back().find("OpenEXR: ") != std::string::npos, true)
            << NodesTestLog::lines().back();
    }
}

TEST(ExrReader, CraftedDataWindowFailsWithItsLine)
{
    juce::MemoryBlock block = encodeToMemory(rgbaPixels(), 3, 2, ExrCompressionType::NO_COMPRESSION, false);
    const char name[] = "dataWindow";
    auto* bytes = static_cast<char*>(block.getData());
    const char* end = bytes + block.getSize();
    // The search includes the terminating zero of the name, so a longer name that merely starts
    // the same way does not match.
    char* at = std::search(bytes, const_cast<char*>(end), name, name + sizeof name);
    ASSERT_NE(at, end);
    // Name, type "box2i", size 16, then min.x, min.y, max.x, max.y.
    char* box = at + sizeof name + sizeof "box2i" + 4;
    // Each side spans 2000000000 + 2000000000 + 1 = 4000000001 pixels, more than a 32-bit integer
    // can hold, so the size must be refused before anything is allocated for it.
    const int32_t window[4] = {-2000000000, -2000000000, 2000000000, 2000000000};
    std::memcpy(box, window, sizeof window);
    NodesTestLog log;
    EXPECT_TRUE(decodeRgba(block).empty());
    // Exactly one line: the refusal is not reported a second time on its way out.
    ASSERT_EQ(NodesTestLog::count(), 1u);
    EXPECT_EQ(NodesTestLog::lines().front().find("OpenEXR: ") != std::string::npos, true) << NodesTestLog::lines().front();
}

TEST(ExrReader, FilesOfAnotherWriterReadWithTheirLayouts)
{
    struct Case
    {
        std::string file;
        ExrLayerLayout layout;
        const char* description;
        std::vector<float> firstTwoPixels; // as read: RGBA, Y and A in R and A, or Y alone
    };
    const std::vector<float> rgba = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0.125f, 0.0f, 0.5f};
    // The same colours as rgba, but with alpha 1 in both pixels, which the reader supplies when a
    // file has none.
    const std::vector<float> rgb = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0.125f, 0.0f, 1.0f};
    std::vector<Case> cases = {
        {"oiio_y_float.exr", ExrLayerLayout::MONO, "32-bit mono HDR", {0.25f, 0.75f}},
        {"oiio_ya_half.exr", ExrLayerLayout::MONO_ALPHA, "32-bit mono+alpha HDR", {0.25f, 0, 0, 0.5f, 0.75f, 0, 0, 1}},
        {"oiio_rgb_float.exr", ExrLayerLayout::RGB, "96-bit RGB HDR", rgb},
        {"oiio_rgba_float.exr", ExrLayerLayout::RGBA, "128-bit RGBA HDR", rgba},
        {"oiio_rgb_window_10_20.exr", ExrLayerLayout::RGB, "96-bit RGB HDR", rgb},
    };
    // The expected values are the same for each method, lossy ones included, and are exact as
    // halves.
    for (const char* compression : {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a"})
        cases.push_back({std::string("oiio_rgba_half_") + compression + ".exr", ExrLayerLayout::RGBA, "64-bit RGBA HDR",
                         rgba});
    for (const Case& c : cases)
    {
        const std::string& name = c.file;
        std::unique_ptr<Imf::InputFile> file = openExrFile(std::string(ZIZUZA_RENDER_TEST_DATA) + "/" + name);
        ASSERT_TRUE(file) << name;
        ExrLayerLayout layout = ExrLayerLayout::NONE;
        std::string description;
        detectExrLayer(*file, "", layout, description);
        EXPECT_EQ(layout, c.layout) << name;
        EXPECT_EQ(description, c.description) << name;
        const Zizuza::Vec2<unsigned> size = exrDataWindowSize(*file);
        ASSERT_EQ(size.x, 3u) << name;
        ASSERT_EQ(size.y, 2u) << name;
        // MONO yields one float per pixel; the other layouts yield four, even when the file has
        // fewer channels.
        const size_t valuesPerPixel = layout == ExrLayerLayout::MONO ? 1 : 4;
        std::vector<float> pixels(6 * valuesPerPixel);
        ASSERT_TRUE(readExrLayer(*file, "", pixels.data(), layout)) << name;
        if (layout == ExrLayerLayout::MONO_ALPHA)
            for (size_t p = 0; p < 6; ++p)
                pixels[4 * p + 1] = pixels[4 * p + 2] = 0.0f; // not written by the reader
        EXPECT_EQ(std::vector<float>(pixels.begin(), pixels.begin() + 2 * valuesPerPixel), c.firstTwoPixels) << name;
        // The second row starts with the other colour of the checker.
        EXPECT_EQ(pixels[3 * valuesPerPixel], c.firstTwoPixels[valuesPerPixel]) << name;
    }
}

} // namespace exrWriterTest
