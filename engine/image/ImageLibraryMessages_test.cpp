/*
 * Reads a TIFF that libtiff complains about, once with logging on and once with it off, and looks
 * at both places a complaint could go. The process's stderr is diverted to a file during the read,
 * and a log callback collects lines in a shared list that is cleared before each round.
 */
#include "image/ImageLibraryMessages.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileName.h"
#include "base/FuzzTestSupport.h"
#include "base/Log.h"
#include "image/ImageBuffer.h"
#include "image/ImageFileTestSupport.h"

namespace imageLibraryMessagesTest
{
std::vector<std::string>& lines()
{
    // The log callback is a plain function without state of its own, so the lines live in a static
    // that both it and the test can reach.
    static std::vector<std::string> logged;
    return logged;
}

void record(const char* line)
{
    lines().emplace_back(line ? line : "");
}

// What the process writes on stderr while the call runs.
template <typename Call>
std::string stderrDuring(const imageFileTest::ScratchFolder& folder, Call call)
{
    const std::string path = folder.file("stderr.txt").toString();
    std::FILE* capture = std::fopen(path.c_str(), "w+");
    if (!capture)
        return "no capture file";
    // Text buffered earlier must leave before the switch, or it would count as written by the
    // call.
    std::fflush(stderr);
    // A second descriptor for the real stderr, the only way back to it once dup2 has replaced the
    // first.
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    call();
    // What the call left in the buffer has to reach the capture file before stderr is put back.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    return fuzzTest::fileBytes(path);
}

size_t countContaining(const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines())
        count += line.find(text) != std::string::npos;
    return count;
}
} // namespace imageLibraryMessagesTest

TEST(ImageLibraryMessages, ATiffReadWritesNothingOnStderrAndItsNoiseGoesToTheLogWhenAsked)
{
    namespace test = imageLibraryMessagesTest;
    imageFileTest::ScratchFolder folder;
    // Another writer's TIFF whose page number tag (297) is renamed to a private one: libtiff
    // reports the tag it does not know, and the one out of order.
    std::string bytes = fuzzTest::fileBytes(std::string(ZIZUZA_RENDER_TEST_DATA) + "/rgb_strips.tif");
    const size_t pageNumber = bytes.find(std::string("\x29\x01\x03\x00\x02\x00", 6));
    ASSERT_NE(pageNumber, std::string::npos);
    // The bytes 29 01 are 0x0129 = 297 in little-endian order, and e8 fd are 0xfde8 = 65000, the
    // number looked for in the log.
    bytes.replace(pageNumber, 2, "\xe8\xfd");
    const FileName tiff = folder.file("private_tag.tif");
    ASSERT_TRUE(tiff.toJuceFile().replaceWithData(bytes.data(), bytes.size()));
    for (const bool logged : {true, false})
    {
        SCOPED_TRACE(logged ? "logged" : "dropped");
        setImageLibraryMessagesLogged(logged);
        test::lines().clear();
        Log::addCallback(&test::record);
        RefPtr<ImageBuffer> image;
        const std::string written = test::stderrDuring(folder, [&] { image = ImageBuffer::loadFromFile(tiff, COLOUR); });
        Log::removeCallback(&test::record);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->type(), LDR_RGBA);
        EXPECT_EQ(written, "");
        EXPECT_EQ(test::countContaining("libtiff TIFFReadDirectory: Unknown field with tag 65000") == 1, logged)
            << test::lines().size();
    }
    setImageLibraryMessagesLogged(false);
}
