/*
 * Runs the file helpers on real files below the test session's folders and compares the returned
 * paths with what is on disk afterwards. The preset test is one long sequence: it goes from no
 * document to an unsaved one, then a saved one, and each stage relies on the files the earlier
 * stages left. The image test writes a PNG and reads it back through the host, and asks command
 * line tools as well where they are installed. The help test needs the message queue to run before
 * it can look at the result.
 */
#include "core/FileHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/CoreMessages.h"
#include "core/MyPrefs.h"
#include "core/TextureFolders.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shell's "command -v" exits with 0 when the tool is on the path; the callers use this to skip
// checks that need it.
bool toolFound(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(PluginTest, FrameNumbersAreTheLastRunOfDigits)
{
    const struct
    {
        const char* text;
        const char* number;
        Int32 position;
    } cases[] = {{"image.0042.png", "0042", 6}, {"12", "12", 0}, {"frame.png", "", -7}, {"a1b22", "22", 3}, {"", "", -7}, {"7x", "7", 0}};
    for (const auto& c : cases)
    {
        String text(c.text);
        // No index can be -7, so finding it again proves that position was not written. "a1b22"
        // expects 3, which shows that the earlier digit 1 is passed over.
        Int32 position = -7;
        EXPECT_EQ(findNumberString(text, position).GetStdString(), c.number) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
}

TEST_F(PluginTest, PresetTexturesAreCopiedOnceIntoTheTexFolderUnderTheirOwnName)
{
    const std::string presets = HostState::get().presetFolder.GetString().GetStdString();
    fs::create_directories(presets + "/wood.lib4d/tex");
    std::ofstream(presets + "/wood.lib4d/tex/oak.png") << "first";
    // Has to come before newDocument: once a document is active, a null doc resolves to it and the
    // file would be copied.
    EXPECT_EQ(correctFilePath(nullptr, Filename("preset://wood.lib4d/tex/oak.png")).GetStdString(), "preset://wood.lib4d/tex/oak.png")
        << "no document: the path as it is";

    // The new document has no path yet, so the copies of this stage land in the start-up folder.
    BaseDocument* doc = session->newDocument();
    const std::string startup = GeGetC4DPath(C4D_PATH_STARTUPWRITE).GetString().GetStdString();
    const std::string target = startup + "/tex/oak.png";
    EXPECT_EQ(correctFilePath(nullptr, Filename("preset://wood.lib4d/tex/oak.png")).GetStdString(), target);
    EXPECT_EQ(fileText(target), "first");
    // The preset changes between the calls so that a second copy would show up as "second" in the
    // target.
    std::ofstream(presets + "/wood.lib4d/tex/oak.png") << "second";
    EXPECT_EQ(correctFilePath(doc, Filename("preset://wood.lib4d/tex/oak.png")).GetStdString(), target);
    EXPECT_EQ(fileText(target), "first") << "an existing copy is kept";

    // A name part that is no plain file name is not copied anywhere.
    const size_t entries = size_t(std::distance(fs::directory_iterator(startup), fs::directory_iterator()));
    // The file parts are "..", ".", nothing, and a name with backslashes. Each must give an empty
    // path and add no entry to the start-up folder; the "tex" folder was already there when the
    // entries were counted.
    for (const char* hostile : {"preset://wood.lib4d/..", "preset://wood.lib4d/.", "preset://wood.lib4d/", "preset://a\\..\\..\\oak.png"})
    {
        EXPECT_EQ(correctFilePath(doc, Filename(hostile)).GetStdString(), "") << hostile;
        EXPECT_EQ(size_t(std::distance(fs::directory_iterator(startup), fs::directory_iterator())), entries) << hostile;
    }
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(startup + "/tex"), fs::directory_iterator())), 1u);

    // A saved document keeps its copies beside it; other textures are searched by the host.
    const std::string folder = session->root().GetString().GetStdString() + "/scene";
    fs::create_directories(folder);
    std::ofstream(folder + "/stone.png") << "stone";
    doc->SetDocumentPath(Filename(String(folder)));
    EXPECT_EQ(correctFilePath(doc, Filename("preset://wood.lib4d/tex/oak.png")).GetStdString(), folder + "/tex/oak.png");
    // This folder had no copy yet, so it receives the preset's present content, unlike the
    // start-up folder, which still holds "first".
    EXPECT_EQ(fileText(folder + "/tex/oak.png"), "second");
    EXPECT_EQ(correctFilePath(doc, Filename("stone.png")).GetStdString(), folder + "/stone.png");
    EXPECT_EQ(correctFilePath(doc, Filename("missing.png")).GetStdString(), "");

    // The project's texture folders are those below its "tex".
    fs::create_directories(folder + "/tex/bark");
    MyPrefs prefs;
    // getProjectSubDirs delivers its result through the preferences behind this global pointer. It
    // is set back to null at the end, because prefs lives only as long as this test.
    rvlPrefs = &prefs;
    getProjectSubDirs();
    // By now "tex" also holds oak.png, yet one entry is expected: neither files nor "tex" itself
    // count as search folders.
    ASSERT_EQ(prefs.projectSearchDirs().GetCount(), 1);
    EXPECT_EQ(prefs.projectSearchDirs()[0].GetStdString(), folder + "/tex/bark");
    doc->SetDocumentPath(Filename());
    getProjectSubDirs();
    EXPECT_EQ(prefs.projectSearchDirs().GetCount(), 0) << "an unsaved document has no folder of its own";
    rvlPrefs = nullptr;
}

TEST_F(PluginTest, TextFilesAreReadUpToTheLimitWithoutACutCharacter)
{
    const std::string folder = session->root().GetString().GetStdString();
    const std::string ascii = std::string(50000, 'a');
    // A two-byte character across the limit.
    const std::string cut = std::string(size_t(kTextFileLimit) - 1, 'b') + "\xC3\xA9" + "tail";
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it, and 9Fe would be read as one number.
    const std::string small = "gr\xC3\xBC\xC3\x9F" "e\n";
    const struct
    {
        const char* name;
        std::string content;
        std::string expected;
    } cases[] = {
        {"long.txt", ascii, std::string(size_t(kTextFileLimit), 'a')},
        {"cut.txt", cut, std::string(size_t(kTextFileLimit) - 1, 'b')},
        {"small.txt", small, small},
        {"exact.txt", std::string(size_t(kTextFileLimit), 'c'), std::string(size_t(kTextFileLimit), 'c')},
    };
    // In cut.txt the 39999 letters are followed by C3 as byte 40000, the last one read, while A9
    // lies beyond the limit; C3 alone must be dropped. exact.txt fills the buffer too but must
    // lose nothing.
    for (const auto& c : cases)
    {
        std::ofstream(folder + "/" + c.name, std::ios::binary) << c.content;
        // The old content shows that a successful read replaces the text instead of adding to it.
        String text("old");
        readTextFile(String(folder + "/" + c.name), text);
        EXPECT_TRUE(text.GetStdString() == c.expected) << c.name << ": " << text.GetLength() << " characters";
    }
    String text("kept");
    readTextFile(String(folder + "/absent.txt"), text);
    EXPECT_EQ(text.GetStdString(), "kept");
    // A count of one also proves that the four reads above printed no such line.
    EXPECT_EQ(consoleCount("File not found!"), 1);
}

TEST_F(PluginTest, PassFilesAreSavedOpaqueWhateverTheSourcesAlpha)
{
    AutoAlloc<BaseBitmap> source;
    ASSERT_EQ(source->Init(8, 6, 32), IMAGERESULT_OK);
    BaseBitmap* alpha = source->GetInternalChannel() != nullptr ? source->GetInternalChannel() : source->AddChannel(true, false);
    for (Int32 y = 0; y < 6; ++y)
        for (Int32 x = 0; x < 8; ++x)
        {
            // Red follows x and green follows y, up to 210 and 200, so shifted rows or swapped
            // channels would be noticed. The alpha alternates between 100 and 0 and is nowhere
            // 255, so any value taken over from source fails the comparison below.
            source->SetPixel(x, y, x * 30, y * 40, 200);
            source->SetAlphaPixel(alpha, x, y, (x + y) % 2 ? 0 : 100);
        }
    const std::string path = session->root().GetString().GetStdString() + "/pass.png";
    ASSERT_EQ(SavePngWithAlpha(source, String(path), FILTER_PNG, SAVEBIT_ALPHA), IMAGERESULT_OK);

    AutoAlloc<BaseBitmap> back;
    ASSERT_EQ(back->Init(Filename(String(path))), IMAGERESULT_OK);
    ASSERT_NE(back->GetInternalChannel(), nullptr);
    for (Int32 y = 0; y < 6; ++y)
        for (Int32 x = 0; x < 8; ++x)
        {
            UInt16 r = 0, g = 0, b = 0, a = 0;
            back->GetPixel(x, y, &r, &g, &b);
            back->GetAlphaPixel(back->GetInternalChannel(), x, y, &a);
            ASSERT_EQ(std::vector<Int32>({r, g, b, a}), std::vector<Int32>({x * 30, y * 40, 200, 255})) << x << "," << y;
        }
    if (toolFound("pngcheck"))
    {
        // With -q pngcheck prints nothing for a valid file, hence the empty string.
        EXPECT_EQ(hosttest::runAndRead("pngcheck -q " + path + " 2>&1"), "");
    }
    if (toolFound("identify"))
    {
        // A lowest alpha of 255 means that the whole image is opaque.
        EXPECT_EQ(hosttest::runAndRead("identify -format '%[channels] %[fx:minima.a*255]' " + path), "srgba 255");
    }
    EXPECT_EQ(SavePngWithAlpha(nullptr, String(path), FILTER_PNG, SAVEBIT_ALPHA), IMAGERESULT_MISC_ERROR);
}

TEST_F(PluginTest, HelpPagesAreAskedForThroughTheHub)
{
    HelpPages* hub = watchHelpPages();
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(callHelpFor("cam.html"));
    // callHelpFor only queues the message; the hub sees the page name when the pending messages
    // run.
    session->runPending();
    EXPECT_EQ(hub->of(MSG_ZIZUZA_HELP), std::vector<std::string> {"cam.html"});
}

} // namespace plugintest
