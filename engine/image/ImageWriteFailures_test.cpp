// Every road that writes an image file, into places where the write cannot succeed: a folder
// that does not exist, a path that is a folder, and a full disk (a child process whose file size
// limit is reached by the first bytes, for small images whose bytes wait in a buffer until the
// file is closed and for large ones that fill it on the way). The caller must be told, and no
// incomplete file may be left where the image was to be.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/FileName.h"
#include "image/ExrWriter.h"
#include "image/ImageBuffer.h"
#include "image/ImageFileTestSupport.h"
#include "image/ImageSaveJob.h"

namespace imageWriteFailuresTest
{
using Size = Zizuza::Vec2<unsigned>;

// Noise, so that no encoder squeezes a large image into a few bytes.
struct Pixels
{
    Size size;
    ImageType type;
    std::vector<unsigned char> bytes;

    Pixels(Size imageSize, ImageType imageType) : size(imageSize), type(imageType)
    {
        const bool hdr = type == HDR_RGBA;
        bytes.resize(size_t(size.x) * size.y * (hdr ? 16 : 4));
        uint32_t state = 12345;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        if (hdr)
            for (size_t i = 0; i < bytes.size() / 4; ++i)
            {
                const float v = float(next() % 4096) / 1024.0f;
                std::memcpy(bytes.data() + 4 * i, &v, 4);
            }
        else
            for (unsigned char& b : bytes)
                b = static_cast<unsigned char>(next());
    }
    size_t pitch() const { return bytes.size() / size.y; }
};

struct Road
{
    const char* what;
    const char* extension;
    ImageType type;
    std::function<bool(const Pixels&, const FileName&)> write;
};

const std::vector<Road>& roads()
{
    static const std::vector<Road> list = {
        {"EXR writer", ".exr", HDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             ExrWriter writer(p.size, ExrCompressionType::ZIP);
             return writer.addLayer("", p.type, p.bytes.data(), p.pitch(), false, false) && writer.writeToFile(file);
         }},
        {"image file, EXR", ".exr", HDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             return writeImageFile(p.bytes.data(), p.size, p.pitch(), p.type, false, file);
         }},
        {"image file, PNG", ".png", LDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             return writeImageFile(p.bytes.data(), p.size, p.pitch(), p.type, false, file);
         }},
        {"image file, JPEG", ".jpg", LDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             return writeImageFile(p.bytes.data(), p.size, p.pitch(), p.type, false, file);
         }},
        {"image file, TIFF", ".tif", LDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             return writeImageFile(p.bytes.data(), p.size, p.pitch(), p.type, false, file);
         }},
        {"image file, 16-bit PNG of floats", ".png", HDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             return writeImageFile(p.bytes.data(), p.size, p.pitch(), p.type, false, file);
         }},
        {"save job, PNG", ".png", LDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             return RefPtr<ImageSaveJob>(new ImageSaveJob(p.bytes.data(), p.size, p.pitch(), p.type, false, -1, file))
                 ->save();
         }},
        {"save job, EXR", ".exr", HDR_RGBA,
         [](const Pixels& p, const FileName& file) {
             return RefPtr<ImageSaveJob>(new ImageSaveJob(p.bytes.data(), p.size, p.pitch(), p.type, false, -1, file))
                 ->save();
         }},
    };
    return list;
}

const Size smallImage{4, 4}, largeImage{256, 256};

TEST(ImageWriteFailures, EveryImageWriteIntoAMissingFolderOrOntoAFolderFails)
{
    imageFileTest::ScratchFolder folder;
    for (const Road& road : roads())
    {
        SCOPED_TRACE(road.what);
        const Pixels pixels(smallImage, road.type);
        // A control: the road writes where it can.
        const FileName written = folder.file(std::string("written") + road.extension);
        EXPECT_TRUE(road.write(pixels, written));
        EXPECT_GT(written.toJuceFile().getSize(), 0);

        const FileName missing = folder.file(std::string("missing/image") + road.extension);
        EXPECT_FALSE(road.write(pixels, missing));
        EXPECT_FALSE(missing.toJuceFile().getParentDirectory().exists());

        const FileName directory = folder.file(std::string("directory") + road.extension);
        ASSERT_TRUE(directory.toJuceFile().createDirectory());
        EXPECT_FALSE(road.write(pixels, directory));
        EXPECT_TRUE(directory.toJuceFile().isDirectory());
        directory.toJuceFile().deleteRecursively();
    }
}

// In a child process whose file size limit is reached at once: its exit code says whether the
// write reported a failure (0), reported success (1) or left a file behind (2).
[[noreturn]] void writeOntoAFullDisk(const Road& road, Size size, const FileName& file)
{
    const Pixels pixels(size, road.type);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool reported = road.write(pixels, file);
    const bool left = file.toJuceFile().exists();
    ::_exit(reported ? 1 : left ? 2 : 0);
}

TEST(ImageWriteFailures, EveryImageWriteOntoAFullDiskFailsAndLeavesNoFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    imageFileTest::ScratchFolder folder;
    for (const Road& road : roads())
        for (const Size& size : {smallImage, largeImage})
        {
            SCOPED_TRACE(std::string(road.what) + (size.x == smallImage.x ? ", small" : ", large"));
            const FileName file = folder.file(std::string("full") + road.extension);
            EXPECT_EXIT(writeOntoAFullDisk(road, size, file), ::testing::ExitedWithCode(0), "");
            file.toJuceFile().deleteFile();
        }
}

} // namespace imageWriteFailuresTest
