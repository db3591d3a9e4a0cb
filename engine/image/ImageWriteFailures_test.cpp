// Every road that writes an image file, into places where the write cannot succeed: a folder
// that does not exist, a path that is a folder, and a full disk (a child process whose file size
// limit is reached by the first bytes, for small images whose bytes wait in a buffer until the
// file is closed and for large ones that fill it on the way). The caller must be told, and no
// incomplete file may be left where the image was to be. Over an image that is already there, a
// save that fails or is killed at any moment leaves that image whole, and nothing beside it.

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/FileName.h"
#include "base/FileReplacement.h"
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

    Pixels(Size imageSize, ImageType imageType, uint32_t seed = 12345) : size(imageSize), type(imageType)
    {
        const bool hdr = type == HDR_RGBA;
        bytes.resize(size_t(size.x) * size.y * (hdr ? 16 : 4));
        uint32_t state = seed;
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

std::string fileBytes(const FileName& file)
{
    juce::MemoryBlock block;
    if (!file.toJuceFile().loadFileAsData(block))
        return std::string();
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}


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

// A save through a symbolic link replaces the file the link names and leaves the link a link; a
// file no one may write stays as it was, as project saves treat them.
TEST(ImageWriteFailures, ASaveThroughALinkReplacesItsFileAndAReadOnlyImageStays)
{
    imageFileTest::ScratchFolder folder;
    for (const Road& road : roads())
    {
        SCOPED_TRACE(road.what);
        const FileName real = folder.file(std::string("real") + road.extension);
        const FileName link = folder.file(std::string("link") + road.extension);
        ASSERT_TRUE(road.write(Pixels(smallImage, road.type, 1), real));
        const std::string first = fileBytes(real);
        ASSERT_EQ(::symlink(real.toString().c_str(), link.toString().c_str()), 0);
        ASSERT_TRUE(road.write(Pixels(smallImage, road.type, 2), link));
        EXPECT_TRUE(link.toJuceFile().isSymbolicLink());
        const std::string replaced = fileBytes(real);
        EXPECT_NE(replaced, first);
        EXPECT_EQ(folder.file("").toJuceFile().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);

        ASSERT_EQ(::chmod(real.toString().c_str(), 0444), 0);
        EXPECT_FALSE(road.write(Pixels(smallImage, road.type, 3), real));
        EXPECT_EQ(fileBytes(real), replaced);
        ::unlink(link.toString().c_str());
        ::unlink(real.toString().c_str());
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

// The image library decodes the file whole, at the size it was written.
bool decodesWhole(const FileName& file, Size size)
{
    const std::string path = file.toString();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    FIBITMAP* bitmap = format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, path.c_str(), 0);
    const bool whole = bitmap != nullptr && FreeImage_GetWidth(bitmap) == size.x && FreeImage_GetHeight(bitmap) == size.y;
    if (bitmap != nullptr)
        FreeImage_Unload(bitmap);
    return whole;
}

// The image a road writes first, and the other one it then tries to write over it.
struct Replacement
{
    imageFileTest::ScratchFolder folder;
    FileName target;
    Size size;
    std::string oldBytes;
    std::string newBytes;

    Replacement(const Road& road, Size imageSize) : size(imageSize)
    {
        target = folder.file(std::string("place/image") + road.extension);
        const FileName reference = folder.file(std::string("reference") + road.extension);
        EXPECT_TRUE(target.parentDirectory().toJuceFile().createDirectory());
        EXPECT_TRUE(road.write(Pixels(size, road.type, 1), target));
        EXPECT_TRUE(road.write(Pixels(size, road.type, 2), reference));
        oldBytes = fileBytes(target);
        newBytes = fileBytes(reference);
        EXPECT_NE(oldBytes, newBytes);
        reference.toJuceFile().deleteFile();
    }

    int entriesBeside() const
    {
        return target.parentDirectory().toJuceFile().getNumberOfChildFiles(juce::File::findFilesAndDirectories);
    }

    // The folder holds the target alone, whole, as the old image (or, after a kill, the new one).
    // A save killed between naming its content and moving the name over the target leaves that
    // name, a window of two calls; the next save of the target removes it, as it does here.
    bool holdsOneWholeImage(bool killed) const
    {
        const std::string bytes = fileBytes(target);
        const bool whole = (bytes == oldBytes || (killed && bytes == newBytes)) && decodesWhole(target, size);
        if (killed && entriesBeside() > 1)
            FileReplacement::removeAbandonedTemporaries(FileReplacement::target(target.toString()), nullptr);
        return whole && entriesBeside() == 1;
    }
};

// Saves of the other image over the target, each in a process whose files may grow to a limit
// only (none, a quarter, half and all but a byte of the new image), with the signal of a passed
// limit ignored, so that the write fails, or not, so that the process dies. The exit code counts
// the saves that reported success, did not die, or left the target other than the old image,
// whole and alone in its folder. It runs in a fresh child, whose own children inherit no threads
// of the test process's libraries.
[[noreturn]] void replaceWithinLimits(const Road& road, const Replacement& replacement)
{
    const rlim_t newSize = rlim_t(replacement.newBytes.size());
    int broken = 0;
    for (const rlim_t limit : {rlim_t(0), newSize / 4, newSize / 2, newSize - 1})
        for (const bool killed : {false, true})
        {
            const pid_t saver = ::fork();
            if (saver == 0)
            {
                const Pixels pixels(replacement.size, road.type, 2);
                std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
                const rlimit bound{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &bound);
                ::_exit(road.write(pixels, replacement.target) ? 1 : 0);
            }
            int status = 0;
            ::waitpid(saver, &status, 0);
            const bool ended = killed ? WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ
                                      : WIFEXITED(status) && WEXITSTATUS(status) == 0;
            broken += !ended || !replacement.holdsOneWholeImage(false);
        }
    ::_exit(broken);
}

// Runs the experiment on every road, over an image it wrote before, in a fresh child whose exit
// code counts the times the image did not survive.
void expectEveryRoadKeepsItsImage(void (*experiment)(const Road&, const Replacement&))
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Road& road : roads())
    {
        SCOPED_TRACE(road.what);
        const Replacement replacement(road, largeImage);
        EXPECT_EXIT(experiment(road, replacement), ::testing::ExitedWithCode(0), "");
    }
}

TEST(ImageWriteFailures, ASaveOverAnImageOntoAFullDiskKeepsTheOldImageWhole)
{
    expectEveryRoadKeepsItsImage(replaceWithinLimits);
}

bool readMarks(int pipe, int count)
{
    char mark;
    for (int i = 0; i < count; ++i)
        if (::read(pipe, &mark, 1) != 1)
            return false;
    return true;
}

// A process saves the other image over the target again and again, writing a byte into the pipe
// as each save starts and another as it ends.
[[noreturn]] void replaceAgainAndAgain(const Road& road, const Replacement& replacement, int pipe)
{
    const Pixels pixels(replacement.size, road.type, 2);
    for (;;)
    {
        const char mark = 's';
        if (::write(pipe, &mark, 1) != 1 || !road.write(pixels, replacement.target) || ::write(pipe, &mark, 1) != 1)
            ::_exit(1);
    }
}

// Kills such a process at twelve moments spread over a save (its first save measures how long
// one takes); its exit code counts the kills after which the target was not one of the two
// images, whole, alone in its folder. It runs in a fresh child, whose own children inherit no
// threads of the test process's libraries.
[[noreturn]] void killSavesAtTwelveMoments(const Road& road, const Replacement& replacement)
{
    constexpr int moments = 12;
    int broken = 0;
    for (int moment = 0; moment < moments; ++moment)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(100);
        const pid_t saver = ::fork();
        if (saver == 0)
        {
            ::close(ends[0]);
            replaceAgainAndAgain(road, replacement, ends[1]);
        }
        ::close(ends[1]);
        const bool started = readMarks(ends[0], 1);
        const auto firstStart = std::chrono::steady_clock::now();
        // The first save's end and the second's start.
        const bool measured = started && readMarks(ends[0], 2);
        std::this_thread::sleep_for((std::chrono::steady_clock::now() - firstStart) * moment / moments);
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);
        ::close(ends[0]);
        const bool whole = replacement.holdsOneWholeImage(true);
        if (!measured || !WIFSIGNALED(status) || !whole)
        {
            // Shown by the death test's report.
            std::fprintf(stderr, "moment %d: %s\n", moment,
                         !measured ? "no first save" : !WIFSIGNALED(status) ? "the saver was not killed"
                                                                            : "the target is not one whole image");
            ++broken;
        }
    }
    ::_exit(broken);
}

TEST(ImageWriteFailures, ASaveOverAnImageKilledAtAnyMomentLeavesAWholeImage)
{
    expectEveryRoadKeepsItsImage(killSavesAtTwelveMoments);
}

} // namespace imageWriteFailuresTest
