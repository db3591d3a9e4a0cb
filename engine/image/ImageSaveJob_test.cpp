/*
 * Saves small images through jobs and reads the files back with the EXR reader, FreeImage, libpng
 * or our own loader, to check encoder choice, values, alpha and row order. The fixtures are stored
 * bottom row first, so the expected top row is the second one stored. The queue tests then follow
 * saves with and without a running queue. For the latter a recording main window notes the status
 * texts and icons, and the message loop has to run before the saves count as ended.
 */
#include "image/ImageSaveJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <FreeImagePlus.h>
#include <png.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ZizuzaApp.h"
#include "base/FileName.h"
#include "base/ResourceData.h"
#include "image/ExrReader.h"
#include "image/ImageBuffer.h"
#include "image/ImageFileTestSupport.h"
#include "image/ImageSaveQueue.h"
#include "image/ImageSavingIcon.h"
#include "nodes/NodesTestSupport.h"

namespace imageSaveJobTest
{
using imageFileTest::commandOutput;
using imageFileTest::haveTool;
using imageFileTest::ScratchFolder;

// Two rows of three RGBA pixels, the bottom row first; the float image holds q(0.5) and q(NaN).
const std::vector<float>& floatPixels()
{
    static const std::vector<float> pixels = {0.5f, std::nanf(""), 1.0f, 0.5f, 0, 0, 0, 1, 2, 2, 2, 1,
                                              0.25f, 0.25f, 0.25f, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    return pixels;
}

const std::vector<unsigned char>& bytePixels()
{
    static const std::vector<unsigned char> pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                                      10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    return pixels;
}

// The pitch is that of tightly packed rows: 12 bytes for 8-bit pixels, 48 for float ones. Every
// type but HDR_RGBA is given the 24 bytes of the 8-bit fixture, so it must not need more than 4
// bytes per pixel.
RefPtr<ImageSaveJob> jobFor(ImageType type, const FileName& file, int format = -1)
{
    const void* pixels = type == HDR_RGBA ? static_cast<const void*>(floatPixels().data()) : bytePixels().data();
    return RefPtr<ImageSaveJob>(
        new ImageSaveJob(pixels, {3, 2}, 3 * imageTypeInfo(type).bytesPerPixel, type, true, format, file));
}

// Empty when the file does not open or its layer can't be read, so callers check for 24 values
// before they index.
std::vector<float> readExrRgba(const FileName& file)
{
    std::unique_ptr<Imf::InputFile> exr = openExrFile(file.toString());
    if (!exr)
        return {};
    // 3 x 2 pixels of four channels: the buffer fits the fixtures' size and no larger image.
    std::vector<float> pixels(24);
    return readExrLayer(*exr, "", pixels.data(), ExrLayerLayout::RGBA) ? pixels : std::vector<float>();
}

TEST(ImageSaveJob, TheNameOrFormatChoosesTheEncoder)
{
    struct Case
    {
        const char* name;
        ImageType type;
        int format;
        bool exr;
        // Null in the EXR rows, which leave the loop before it is used.
        const char* pngcheckLayout; // for PNG files
    };
    const Case cases[] = {
        {"upper.EXR", HDR_RGBA, -1, true, nullptr},
        {"by_format.img", HDR_RGBA, exrImageFormat, true, nullptr},
        // 8-bit pixels with an EXR name become float channels.
        {"bytes.exr", LDR_RGBA, -1, true, nullptr},
        {"float.png", HDR_RGBA, -1, false, "64-bit RGB+alpha"},
        {"bytes.png", LDR_RGBA, -1, false, "32-bit RGB+alpha"},
    };
    ScratchFolder scratch;
    for (const Case& c : cases)
    {
        const FileName file = scratch.file(c.name);
        RefPtr<ImageSaveJob> job = jobFor(c.type, file, c.format);
        EXPECT_EQ(job->fileName, file.toString());
        ASSERT_TRUE(job->save()) << c.name;
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.toJuceFile().loadFileAsData(bytes)) << c.name;
        // Looks at the file's content, since "by_format.img" says nothing about it in its name.
        EXPECT_EQ(isExrData(bytes.getData(), bytes.getSize()), c.exr) << c.name;
        if (c.exr)
        {
            const std::vector<float> read = readExrRgba(file);
            ASSERT_EQ(read.size(), 24u) << c.name;
            // Stored bottom row first, written top row first.
            const float expected = c.type == HDR_RGBA ? 0.25f : 10.0f / 255.0f;
            EXPECT_FLOAT_EQ(read[0], expected) << c.name;
            continue;
        }
        // Without the tool the PNG rows still prove that the save worked and made no EXR, but not
        // which layout was written.
        if (!imageFileTest::haveTool("pngcheck"))
            continue;
        const std::string check = commandOutput("pngcheck -v '" + file.toString() + "'");
        EXPECT_NE(check.find(c.pngcheckLayout), std::string::npos) << check;
        EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
    }
}

TEST(ImageSaveJob, SixteenBitPngHoldsTheQuantisedValues)
{
    ScratchFolder scratch;
    const FileName file = scratch.file("values.png");
    ASSERT_TRUE(jobFor(HDR_RGBA, file)->save());
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.toJuceFile().loadFileAsData(bytes));
    fipMemoryIO memory(static_cast<BYTE*>(bytes.getData()), DWORD(bytes.getSize()));
    fipImage image;
    ASSERT_TRUE(image.loadFromMemory(memory));
    // Must hold before the scan line is read as 16-bit values below.
    ASSERT_EQ(image.getImageType(), FIT_RGBA16);
    // The library's first scan line is the picture's bottom row, our first stored row.
    const auto* first = reinterpret_cast<const uint16_t*>(image.getScanLine(0));
    // Values are scaled by 65535 and cut, not rounded: 0.5 gives 32767.5 and so 32767. NaN becomes
    // 0. The eight values are the first two pixels of the stored bottom row.
    EXPECT_EQ(std::vector<uint16_t>(first, first + 8), (std::vector<uint16_t>{32767, 0, 65535, 32767, 0, 0, 0, 65535}));
}

// An 8-bit PNG has its alpha channel however opaque its pixels are, written to a file by a save
// job or into memory; libpng reads both back.
TEST(ImageSaveJob, EightBitPngsKeepTheirAlphaChannelWhenOpaque)
{
    std::vector<unsigned char> opaque = bytePixels();
    // Alpha is the fourth byte of each pixel: 3, 7 and so on up to 23.
    for (std::size_t alpha = 3; alpha < opaque.size(); alpha += 4)
        opaque[alpha] = 255;
    ScratchFolder scratch;
    const FileName file = scratch.file("opaque.png");
    RefPtr<ImageSaveJob> job(new ImageSaveJob(opaque.data(), {3, 2}, 12, LDR_RGBA, true, -1, file));
    ASSERT_TRUE(job->save());
    juce::MemoryBlock fromFile, fromMemory;
    ASSERT_TRUE(file.toJuceFile().loadFileAsData(fromFile));
    ASSERT_TRUE(ImageBuffer::streamToMemory(opaque.data(), {3, 2}, 12, LDR_RGBA, true, fromMemory));
    for (const juce::MemoryBlock* encoded : {&fromFile, &fromMemory})
    {
        png_image image;
        // libpng expects the structure zeroed and its version set before the read begins.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_memory(&image, encoded->getData(), encoded->getSize()), 0);
        // At this point the format is still what the file's header says. The next assignment
        // replaces it with the layout we ask for, after which the flag would prove nothing.
        EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << (encoded == &fromFile ? "file" : "memory");
        image.format = PNG_FORMAT_RGBA;
        // The size follows from the format just set: 3 x 2 pixels of 4 bytes are 24.
        std::vector<unsigned char> read(PNG_IMAGE_SIZE(image));
        ASSERT_NE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr), 0);
        // PNG rows run top first: the stored second row comes first.
        std::vector<unsigned char> topFirst(opaque.begin() + 12, opaque.end());
        // A row is 12 bytes, so the two halves of the array change places.
        topFirst.insert(topFirst.end(), opaque.begin(), opaque.begin() + 12);
        EXPECT_EQ(read, topFirst);
    }
}

TEST(ImageSaveJob, KeepsItsOwnCopyOfThePixels)
{
    ScratchFolder scratch;
    for (const char* name : {"copy.exr", "copy.png"})
    {
        std::vector<float> pixels = floatPixels();
        const FileName file = scratch.file(name);
        RefPtr<ImageSaveJob> job(new ImageSaveJob(pixels.data(), {3, 2}, 48, HDR_RGBA, true, -1, file));
        // Overwritten first and then released: a job that had kept the pointer would save black or
        // read freed memory instead of the fixture's values.
        std::fill(pixels.begin(), pixels.end(), 0.0f);
        pixels.clear();
        pixels.shrink_to_fit();
        ASSERT_TRUE(job->save()) << name;
        RefPtr<ImageBuffer> read = ImageBuffer::loadFromFile(file, COLOUR);
        ASSERT_TRUE(read) << name;
        // The top row's first pixel, 0.25 grey, is stored last in the buffer's bottom-up rows.
        const float* top = reinterpret_cast<const float*>(read->pixels()) + 12;
        // The tolerance leaves room for the PNG's 16 bits: 0.25 is stored as 16383, which reads
        // back as about 0.24999.
        EXPECT_NEAR(top[0], 0.25f, 1e-4f) << name;
    }
}

TEST(ImageSaveJob, ImageBufferMakesJobsOfItsPixels)
{
    ScratchFolder scratch;
    RefPtr<ImageBuffer> image = ImageBuffer::create({2, 1}, LDR_RGBA);
    // Two pixels of 4 bytes, the first two of the fixture.
    std::memcpy(image->pixels(), bytePixels().data(), 8);
    const FileName file = scratch.file("buffer.png");
    RefPtr<ImageSaveJob> job = image->createSaveJob(file, -1);
    // The returned pointer is the only owner, so the job goes away with it.
    EXPECT_EQ(job->referenceCount(), 1);
    ASSERT_TRUE(job->save());
    RefPtr<ImageBuffer> read = ImageBuffer::loadFromFile(file, COLOUR);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::vector<unsigned char>(read->pixels(), read->pixels() + 8),
              std::vector<unsigned char>(bytePixels().begin(), bytePixels().begin() + 8));
}

TEST(ImageSaveQueue, WithoutAQueueTheSaveIsDoneOnReturn)
{
    ScratchFolder scratch;
    // With a queue running, the answers below would no longer be those of the saves themselves.
    ASSERT_FALSE(imageSaveQueueRunning());
    const FileName file = scratch.file("now.png");
    EXPECT_TRUE(queueImageSave(jobFor(LDR_RGBA, file)));
    EXPECT_TRUE(file.existsAsFile());
    // An unknown extension has no codec: the save's failure is the answer.
    EXPECT_FALSE(queueImageSave(jobFor(LDR_RGBA, scratch.file("now.unknown"))));
    EXPECT_FALSE(scratch.file("now.unknown").exists());
}

// What the save queue put on the status bar: its texts, and its icons while they were up.
struct StatusSeen
{
    struct Icon
    {
        // Tooltip, size and picture are copied when the icon is added, because the component may
        // be gone by the time the test compares them.
        juce::String tooltip;
        int width = 0, height = 0;
        juce::Image painted;
        bool alignLeft = true;
        bool removed = false;
    };
    std::vector<std::string> texts;
    // The pointers serve only to tell icons apart; after removal they must not be followed.
    std::map<juce::Component*, Icon> icons;
    // Counts removals of an icon that was never added or was already removed.
    int removedUnknown = 0;
};

// Writes into a record owned by the test, since the application takes ownership of the window and
// the record is read after the window has been given up.
class StatusRecorder : public MainWindow
{
public:
    explicit StatusRecorder(StatusSeen& into) : seen(into) {}
    juce::Component* content() override { return nullptr; }
    void showStatusMessage(const juce::String& text, int milliseconds) override
    {
        EXPECT_EQ(milliseconds, 5000);
        seen.texts.push_back(text.toStdString());
    }
    void addStatusItem(juce::Component* item, bool alignLeft) override
    {
        StatusSeen::Icon icon;
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*>(item))
            icon.tooltip = tip->getTooltip();
        icon.width = item->getWidth();
        icon.height = item->getHeight();
        // Painted at once, while the component is certain to exist.
        icon.painted = item->createComponentSnapshot(item->getLocalBounds());
        icon.alignLeft = alignLeft;
        seen.icons[item] = icon;
    }
    void removeStatusItem(juce::Component* item) override
    {
        const auto found = seen.icons.find(item);
        if (found == seen.icons.end() || found->second.removed)
            ++seen.removedUnknown;
        else
            found->second.removed = true;
    }
    void runScript(int, bool) override {}

private:
    StatusSeen& seen;
};

// The "Save render" picture in a test colour, twice the icon's size: drawn scaled down, it
// fills the whole icon.
std::vector<std::uint8_t> saveRenderPicture()
{
    juce::Image image(juce::Image::ARGB, 32, 40, true);
    image.clear(image.getBounds(), juce::Colour(200, 30, 90));
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);
    // The stream owns the encoded bytes and ends with this function, so the return value is a copy
    // of them.
    const auto* bytes = static_cast<const std::uint8_t*>(png.getData());
    return {bytes, bytes + png.getDataSize()};
}

// Each queued save shows the saving icon (its file in the tooltip, the "Save render" picture)
// until it has ended, failed or not.
TEST(ImageSaveQueue, QueuedSavesReportAndFailedOnesLeaveNoFile)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    const std::vector<std::uint8_t> picture = saveRenderPicture();
    // The picture's vector lives until the end of the test, past the point where the override is
    // taken back.
    overrideResourceSlot(ImageSavingIcon::imageSlot, picture.data(), int(picture.size()));
    StatusSeen seen;
    zizuzaApp().setMainWindow(std::make_unique<StatusRecorder>(seen));
    ScratchFolder scratch;
    // Nothing in this test creates the folder "sub", yet the file must exist there as soon as it
    // is queued.
    const FileName good = scratch.file("sub/queued.exr");
    const FileName bad = scratch.file("queued.unknown");
    startImageSaveQueue(2);
    ASSERT_TRUE(queueImageSave(jobFor(HDR_RGBA, good)));
    ASSERT_TRUE(queueImageSave(jobFor(LDR_RGBA, bad)));
    // The targets exist from the moment they are queued (a failed one may
    // already be gone again, so only the good one is looked at).
    EXPECT_TRUE(good.existsAsFile());
    // Expected to be two even if a save has already failed in the background: the test counts on
    // ends being reported only while the wait below runs the message loop.
    EXPECT_EQ(pendingImageSaveCount(), 2);
    ASSERT_EQ(seen.icons.size(), 2u);
    for (const auto& entry : seen.icons)
        EXPECT_FALSE(entry.second.removed) << "an icon stays up while its save is pending";
    // No display here: the wait runs the message loop without a window.
    waitForPendingImageSaves();
    EXPECT_EQ(pendingImageSaveCount(), 0);
    stopImageSaveQueue();
    // The window and the picture are shared by the whole process, so both are put back before
    // other tests run. The recorder also has to go before the record it refers to.
    zizuzaApp().setMainWindow(nullptr);
    overrideResourceSlot(ImageSavingIcon::imageSlot, nullptr, -1);
    EXPECT_EQ(readExrRgba(good).size(), 24u);
    // Queueing made this target too, so the failed save must have removed it.
    EXPECT_FALSE(bad.exists());
    ASSERT_EQ(seen.texts.size(), 4u);
    EXPECT_EQ(seen.texts[0], "Saving image...");
    EXPECT_EQ(seen.texts[1], "Saving image...");
    // The two saves may end in either order, so only the closing texts are sorted. "Saved" comes
    // before "Saving" because e sorts before i.
    std::sort(seen.texts.begin() + 2, seen.texts.end());
    EXPECT_EQ(seen.texts[2], "Saved " + good.toString());
    EXPECT_EQ(seen.texts[3], "Saving " + bad.toString() + " failed");

    std::vector<std::string> tooltips;
    for (const auto& entry : seen.icons)
    {
        const StatusSeen::Icon& icon = entry.second;
        tooltips.push_back(icon.tooltip.toStdString());
        EXPECT_TRUE(icon.removed) << icon.tooltip;
        EXPECT_EQ(icon.width, 16);
        EXPECT_EQ(icon.height, 20);
        ASSERT_EQ(icon.painted.getWidth(), 16);
        // Points near two opposite corners and in the middle: a picture drawn at its own size or
        // off centre could miss one of them.
        for (const auto& at : {juce::Point<int>(1, 1), juce::Point<int>(8, 10), juce::Point<int>(14, 18)})
            EXPECT_EQ(icon.painted.getPixelAt(at.x, at.y).getARGB(), juce::Colour(200, 30, 90).getARGB()) << at.toString();
    }
    // The map is ordered by address, which says nothing about the order of the saves. Sorted,
    // "queued.unknown" comes before "sub/queued.exr".
    std::sort(tooltips.begin(), tooltips.end());
    EXPECT_EQ(tooltips, (std::vector<std::string>{"Saving " + bad.toString(), "Saving " + good.toString()}));
    EXPECT_EQ(seen.removedUnknown, 0);
}

} // namespace imageSaveJobTest
