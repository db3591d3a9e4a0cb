// The pass exporters against a real render: passes fetched from the engine's render target,
// written with OpenEXR and the image library, and checked with exrheader and pngcheck.

#include "render/RenderPassesExporter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "image/ImageFileTestSupport.h"
#include "render/DiscreteFileExporter.h"
#include "render/MultiLayerExrExporter.h"
#include "render/RenderedPassesTestSupport.h"

namespace renderPassesExporterTest
{
using imageFileTest::commandOutput;
using imageFileTest::haveTool;
using imageFileTest::ScratchFolder;
using Status = std::pair<std::string, int>;

// Every test gets a new fixture object and with it an empty folder and status list. The render
// target comes from the base fixture, either idle or with a finished render, and the tests build
// their exporters on it.
class RenderPassesExporterTest : public renderedPassesTest::RenderedPassesTest
{
protected:
    // The passes with the exporter's names; the status reports are recorded.
    void prepare(RenderPassesExporter& exporter, const std::vector<RenderPassId>& ids)
    {
        // Naming is virtual, so the entries have to be built with the very exporter that will
        // receive them.
        std::vector<RenderPassExport> entries;
        for (RenderPassId id : ids)
            entries.push_back({id, exporter.exportName(id)});
        exporter.addPasses(entries);
        // The observer refers to the fixture, which therefore has to outlive the exports. It needs
        // no lock, because exportPasses() reports in the calling thread.
        exporter.setStatusObserver(
            [this](const juce::String& text, int progress) { statuses.emplace_back(text.toStdString(), progress); });
    }

    // PNG files of 8 bits per channel into the test's folder, saved in the run.
    std::unique_ptr<DiscreteFileExporter> discrete(RenderTarget& target, const std::string& pattern)
    {
        // The three false flags stand for EXR output, half floats and queued saves, in this order.
        // As saves are not queued, a failed one is reported by exportPasses().
        return std::make_unique<DiscreteFileExporter>(target, folder.file(""), pattern,
                                                      RenderPassesExporter::LDR_TONEMAP, false,
                                                      ExrCompressionType::ZIP, false, false);
    }

    // A discrete PNG export and a multi-layer EXR file, both into the test's folder.
    std::vector<std::unique_ptr<RenderPassesExporter>> bothKinds(RenderTarget& target)
    {
        // One exporter writes a file per pass and the other one file for all; what the shared base
        // class promises is checked on both.
        std::vector<std::unique_ptr<RenderPassesExporter>> exporters;
        exporters.push_back(discrete(target, "pass %l.%e"));
        exporters.push_back(std::make_unique<MultiLayerExrExporter>(
            target, folder.file("passes.exr"), false, ExrCompressionType::ZIP, false, std::vector<std::string>(), false));
        return exporters;
    }

    std::vector<std::string> writtenFiles() const
    {
        // Lists files and folders at every depth by relative path, so an empty list means that
        // nothing at all was left behind, not even a subfolder.
        std::vector<std::string> names;
        for (const juce::File& file : folder.file("").toJuceFile().findChildFiles(juce::File::findFilesAndDirectories,
                                                                                 true, "*", juce::File::FollowSymlinks::no))
            names.push_back(file.getRelativePathFrom(folder.file("").toJuceFile()).toStdString());
        // The directory search promises no order, so the names are sorted before a test compares
        // them.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder folder;
    std::vector<Status> statuses;
};

// The channel lines of exrheader: name and type, in the file's order.
std::vector<std::string> exrChannels(const FileName& file)
{
    std::vector<std::string> channels;
    juce::StringArray lines;
    lines.addLines(juce::String(commandOutput("exrheader '" + file.toString() + "'")));
    bool inList = false;
    for (const juce::String& line : lines)
    {
        // The list begins after the line starting with "channels" and lasts as long as lines are
        // indented by four spaces. Cutting at the sampling field leaves entries such as "A, 16-bit
        // floating-point".
        if (line.startsWith("channels "))
            inList = true;
        else if (inList && line.startsWith("    "))
            channels.push_back(line.trim().upToFirstOccurrenceOf(", sampling", false, false).toStdString());
        else
            inList = false;
    }
    return channels;
}

// The bit depth field of a PNG file's header chunk.
int pngBitDepth(const FileName& file)
{
    // A PNG file starts with an 8-byte signature, then the header chunk's length and type (4 bytes
    // each) and the width and height (4 bytes each). The bit depth is the next byte, at offset 24,
    // so 25 bytes have to be read.
    std::ifstream in(file.toString(), std::ios::binary);
    char header[25] = {};
    in.read(header, sizeof header);
    // A missing file or one shorter than 25 bytes puts the stream into a failed state and gives
    // -1, which matches no expected depth.
    return in ? int(static_cast<unsigned char>(header[24])) : -1;
}

TEST_F(RenderPassesExporterTest, WithoutPassesNothingIsExportedAndNoStatusIsSet)
{
    // An idle target is enough, because an empty list is refused before anything is fetched.
    RenderTarget& target = idleTarget();
    for (const std::unique_ptr<RenderPassesExporter>& exporter : bothKinds(target))
    {
        prepare(*exporter, {});
        // The preset text shows that exportPasses() overwrites the caller's string and does not
        // append to it.
        std::string error = "untouched";
        EXPECT_FALSE(exporter->exportPasses(error));
        EXPECT_EQ(error, "no render passes to export");
    }
    // The check for an empty list comes before the export's first status report, so the observer
    // hears nothing.
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(writtenFiles().empty());
}

TEST_F(RenderPassesExporterTest, BeautyAndDiffuseDirectBecomeEightChannelsOfOneExr)
{
    ASSERT_TRUE(haveTool("exrheader")) << "exrheader comes with the openexr test package";
    RenderTarget& target = renderedTarget();
    struct Case
    {
        bool half;
        ExrCompressionType compression;
        const char* type;
        const char* compressionName;
    };
    // Pixel type and compression both differ between the cases, so a setting that is ignored fails
    // in at least one of them.
    const Case cases[] = {
        {false, ExrCompressionType::ZIP, "32-bit floating-point", "zip"},
        {true, ExrCompressionType::PIZ, "16-bit floating-point", "piz"},
    };
    for (const Case& c : cases)
    {
        // The type is part of the name to give each case its own file; otherwise the second export
        // would meet the file of the first.
        const FileName file = folder.file(std::string("passes ") + c.type + ".exr");
        // The strings alternate between attribute name and value, so artist is given twice, first
        // as "zizuza" and then as "x".
        MultiLayerExrExporter exporter(target, file, false, c.compression, c.half, {"artist", "zizuza", "artist", "x"},
                                       false);
        prepare(exporter, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT});
        std::string error = "untouched";
        ASSERT_TRUE(exporter.exportPasses(error)) << error;
        // Success has to empty the string, not merely leave it alone.
        EXPECT_EQ(error, "");
        // The beauty channels have no prefix, while the other pass's carry its name. In byte order
        // "D" falls between "B" and "G", so the four diffuse channels stand in the middle of the
        // beauty channels.
        const std::string t = std::string(", ") + c.type;
        // The file keeps its channels in byte order of their names.
        EXPECT_EQ(exrChannels(file), (std::vector<std::string>{"A" + t, "B" + t, "Diffuse direct.A" + t,
                                                                "Diffuse direct.B" + t, "Diffuse direct.G" + t,
                                                                "Diffuse direct.R" + t, "G" + t, "R" + t}));
        const std::string header = commandOutput("exrheader '" + file.toString() + "'");
        EXPECT_NE(header.find(std::string("compression (type compression): ") + c.compressionName), std::string::npos)
            << header;
        // The first of two equal attribute names wins.
        EXPECT_NE(header.find("artist (type string): \"zizuza\""), std::string::npos) << header;
    }
}

TEST_F(RenderPassesExporterTest, TheDefaultTemplateWritesOneCheckedFilePerPass)
{
    ASSERT_TRUE(haveTool("pngcheck")) << "pngcheck is a test package";
    ASSERT_TRUE(haveTool("exrheader")) << "exrheader comes with the openexr test package";
    RenderTarget& target = renderedTarget();
    struct Case
    {
        std::uint32_t tonemap;
        bool exr;
        bool half;
        bool queue;
        int pngBits; // 0: an EXR file
    };
    // The tonemapping decides the depth of a PNG file: LDR gives 8 bits per channel and HDR 16.
    // The linear case goes to EXR with half floats.
    const Case cases[] = {
        {RenderPassesExporter::LDR_TONEMAP, false, false, false, 8},
        {RenderPassesExporter::HDR_TONEMAP, false, false, false, 16},
        // The save queue is not running: the jobs are saved at once after the run.
        {RenderPassesExporter::LDR_TONEMAP, false, false, true, 8},
        {RenderPassesExporter::HDR_TONEMAP_LINEAR, true, true, false, 0},
    };
    for (const Case& c : cases)
    {
        // Three of the cases write the same PNG names, so each needs its own folder; otherwise
        // files of an earlier case could satisfy the checks of a later one.
        ScratchFolder caseFolder;
        // The pattern's %l becomes the pass name and %e the extension, so the beauty pass goes to
        // "pass Beauty.png" or "pass Beauty.exr".
        DiscreteFileExporter exporter(target, caseFolder.file(""), "pass %l.%e", c.tonemap, c.exr,
                                      ExrCompressionType::ZIP, c.half, c.queue);
        prepare(exporter, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT, RENDER_PASS_REFLECTION_DIRECT});
        std::string error;
        ASSERT_TRUE(exporter.exportPasses(error)) << error;
        const std::string extension = c.exr ? ".exr" : ".png";
        for (const char* name : {"Beauty", "Diffuse direct", "Reflection direct"})
        {
            const FileName file = caseFolder.file(std::string("pass ") + name + extension);
            ASSERT_TRUE(file.existsAsFile()) << file.toString();
            // Each discrete EXR file holds a single pass, so its four channels carry no layer
            // prefix.
            if (c.exr)
            {
                const std::string t = ", 16-bit floating-point";
                EXPECT_EQ(exrChannels(file), (std::vector<std::string>{"A" + t, "B" + t, "G" + t, "R" + t}));
                continue;
            }
            const std::string check = commandOutput("pngcheck '" + file.toString() + "'");
            // Searching backwards from position 0 can only match at the very start, so this asks
            // whether the output begins with "OK:".
            EXPECT_EQ(check.rfind("OK:", 0), 0u) << check;
            EXPECT_EQ(pngBitDepth(file), c.pngBits) << file.toString();
        }
    }
}

TEST_F(RenderPassesExporterTest, APassThatCannotBeFetchedLeavesNoFile)
{
    RenderTarget& target = renderedTarget();
    for (const std::unique_ptr<RenderPassesExporter>& exporter : bothKinds(target))
    {
        // The subsurface pass is not rendered.
        prepare(*exporter, {RENDER_PASS_BEAUTY, RENDER_PASS_SSS, RENDER_PASS_DIFFUSE_DIRECT});
        std::string error;
        EXPECT_FALSE(exporter->exportPasses(error));
        // The text names the pass that failed, not the first or last of the list.
        EXPECT_EQ(error, std::string("failed to tonemap ") + renderPassName(RENDER_PASS_SSS));
        // The failing pass is the second of three, so beauty had been fetched by then. That no
        // file exists shows that saving waits until every pass is there.
        EXPECT_TRUE(writtenFiles().empty());
    }
}

TEST_F(RenderPassesExporterTest, TheProgressOfATwoPassExportIsZeroThenFifty)
{
    RenderTarget& target = renderedTarget();
    auto exporter = discrete(target, "%l.%e");
    prepare(*exporter, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT});
    std::string error;
    ASSERT_TRUE(exporter->exportPasses(error)) << error;
    // The first entry comes from exportPasses() before any pass. The counter is read before it is
    // raised, hence 0 / 2 and 1 / 2. Clearing the status at the end of the run does not reach the
    // observer, so no entry of 100 follows.
    EXPECT_EQ(statuses, (std::vector<Status>{
                            {"exporting render passes", 0}, {"exporting Beauty", 0}, {"exporting Diffuse direct", 50}}));
}

TEST_F(RenderPassesExporterTest, NamesOutsideTheDirectoryOrSharedByTwoPassesAreRefusedBeforeAnyFetch)
{
    // Both passes are available in this target, so a refusal can only come from the names.
    RenderTarget& target = renderedTarget();
    // The export goes into a subfolder, so that names escaping it would land in the test's folder.
    const FileName outputFolder = folder.file("out");
    ASSERT_TRUE(outputFolder.createDirectory());
    ScratchFolder elsewhere;
    const std::string outside = elsewhere.file("").toString();
    const std::string patterns[] = {
        "pass.%e",          // both passes get the same name
        "../%l.%e",         // the parent folder
        "sub/../../%l.%e",  // the parent folder, folded
        outside + "/%l.%e", // an absolute name
        "",                 // no name at all: the folder itself
        "sub/..",           // folds to the folder itself
    };
    for (const std::string& pattern : patterns)
    {
        // The list belongs to the fixture and would otherwise still hold the reports of the
        // previous pattern.
        statuses.clear();
        DiscreteFileExporter exporter(target, outputFolder, pattern, RenderPassesExporter::LDR_TONEMAP, false,
                                      ExrCompressionType::ZIP, false, false);
        prepare(exporter, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT});
        std::string error;
        EXPECT_FALSE(exporter.exportPasses(error)) << pattern;
        EXPECT_NE(error, "") << pattern;
        // Only the export's first status: no pass was fetched.
        EXPECT_EQ(statuses, (std::vector<Status>{{"exporting render passes", 0}})) << pattern;
        // The listing is recursive, so this shows both that nothing escaped into the test's folder
        // and that the output folder is empty.
        EXPECT_EQ(writtenFiles(), std::vector<std::string>{"out"}) << pattern;
        // Only the absolute pattern points here, but the folder has to stay empty for all of them.
        EXPECT_TRUE(elsewhere.file("").toJuceFile().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty())
            << pattern;
    }
}

TEST_F(RenderPassesExporterTest, ASaveThatFailsNamesItsFileAndStopsTheSaves)
{
    RenderTarget& target = renderedTarget();
    // The subfolder does not exist and is not made.
    auto exporter = discrete(target, "missing/%l.%e");
    prepare(*exporter, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT});
    std::string error;
    EXPECT_FALSE(exporter->exportPasses(error));
    // Beauty is the first job. Saving stops at the first failure, so the error names its file and
    // not that of the diffuse pass.
    EXPECT_EQ(error, "failed to save :" + folder.file("missing/Beauty.png").toString());
    // This would also list the folder "missing" if the save had created it.
    EXPECT_TRUE(writtenFiles().empty());
}

// Each exporter into a folder that does not exist, onto a folder, and onto a full disk (a child
// process whose file size limit is reached at once): the export fails, names its file, and
// leaves no file behind.
struct ExportRoad
{
    // Shown in the failure trace, to tell which exporter a failed check belongs to.
    const char* what;
    // A factory and not an exporter, because each exporter is tied to its output at construction
    // and every situation needs a new one.
    std::function<std::unique_ptr<RenderPassesExporter>(RenderTarget&, const FileName& folder)> make;
    // For the discrete exporters this is the file of the first pass, the one at which saving
    // stops.
    const char* file; // what it writes in the folder
};

std::vector<ExportRoad> exportRoads()
{
    return {
        {"discrete PNG files",
         [](RenderTarget& target, const FileName& folder) {
             return std::make_unique<DiscreteFileExporter>(target, folder, "%l.%e", RenderPassesExporter::LDR_TONEMAP,
                                                           false, ExrCompressionType::ZIP, false, false);
         },
         "Beauty.png"},
        {"discrete EXR files",
         [](RenderTarget& target, const FileName& folder) {
             return std::make_unique<DiscreteFileExporter>(target, folder, "%l.%e", RenderPassesExporter::LDR_TONEMAP,
                                                           true, ExrCompressionType::ZIP, false, false);
         },
         "Beauty.exr"},
        {"one multi-layer EXR",
         [](RenderTarget& target, const FileName& folder) {
             // This exporter takes a complete file name, not a folder and a pattern, so the two
             // are joined here.
             return std::make_unique<MultiLayerExrExporter>(target, FileName(folder, FileName("passes.exr")), false,
                                                            ExrCompressionType::ZIP, false, std::vector<std::string>(),
                                                            false);
         },
         "passes.exr"},
    };
}

// Runs in the child process of a death test and answers through the exit code: 0 is the expected
// failure, 1 means that the export claimed success, 2 that a file was left, and 3 that the error
// does not name the file. _exit() ends the child at once, without destructors or exit handlers.
[[noreturn]] void exportOntoAFullDisk(RenderPassesExporter& exporter, const FileName& file)
{
    // The default action of this signal ends the process at the first write beyond the limit. With
    // the signal ignored the write fails with an error instead, which the exporter can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 0, so no file can grow by even one byte. An ordinary process
    // cannot raise a hard limit again, which is why this needs a child process.
    const rlimit limit{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool reported = exporter.exportPasses(error);
    ::_exit(reported ? 1 : file.toJuceFile().exists() ? 2 : error.find(file.toString()) == std::string::npos ? 3 : 0);
}

TEST_F(RenderPassesExporterTest, EveryExportThatCannotWriteItsFileFailsAndNamesIt)
{
    // In this style the child starts the test program afresh and repeats the test up to the
    // EXPECT_EXIT. A plain fork copies only the calling thread, so a lock held by another thread
    // would stay locked in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RenderTarget& target = renderedTarget();
    for (const ExportRoad& road : exportRoads())
    {
        SCOPED_TRACE(road.what);
        // Into a folder that does not exist.
        const FileName missing = folder.file("missing");
        auto intoMissing = road.make(target, missing);
        prepare(*intoMissing, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT});
        std::string error;
        EXPECT_FALSE(intoMissing->exportPasses(error));
        EXPECT_NE(error.find(FileName(missing, FileName(road.file)).toString()), std::string::npos) << error;
        // A failed save must not create the missing folder either.
        EXPECT_FALSE(missing.toJuceFile().exists());

        // Onto a folder of the file's name.
        const FileName blocked = folder.file(road.file);
        // A folder that already has the file's name makes it impossible to write the file there.
        ASSERT_TRUE(blocked.toJuceFile().createDirectory());
        auto ontoFolder = road.make(target, folder.file(""));
        prepare(*ontoFolder, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT});
        // Text from the previous failure must not satisfy the search below.
        error.clear();
        EXPECT_FALSE(ontoFolder->exportPasses(error));
        EXPECT_NE(error.find(blocked.toString()), std::string::npos) << error;
        // The folder in the way has to survive, neither replaced by a file nor removed by a
        // clean-up after the failure.
        EXPECT_TRUE(blocked.toJuceFile().isDirectory());
        // The next step needs the name free: the child checks this path and answers 2 if anything
        // exists there.
        blocked.toJuceFile().deleteRecursively();

        auto full = road.make(target, folder.file(""));
        prepare(*full, {RENDER_PASS_BEAUTY, RENDER_PASS_DIFFUSE_DIRECT});
        // From here on this is just the path the file would have had. The exporter is already
        // prepared, so only the export itself runs under the limit.
        EXPECT_EXIT(exportOntoAFullDisk(*full, blocked), ::testing::ExitedWithCode(0), "");
        // Covers the whole folder, so leftovers of the earlier steps would show up too, before the
        // next exporter starts.
        EXPECT_TRUE(writtenFiles().empty());
    }
}
} // namespace renderPassesExporterTest
