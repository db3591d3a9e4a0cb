/*
 * Checks FileName and its helper functions mostly through tables of inputs and expected results,
 * from parsing and joining to comparison, file-system access and escaping. Messages are part of
 * what is tested: a LogLines object placed before the call collects what is logged, and the test
 * compares the exact lines. The file-system test works in a temporary folder that it creates and
 * removes itself.
 */
#include "base/FileName.h"

#include "base/Log.h"

#include <juce_core/juce_core.h>

#include <boost/filesystem/path.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fileNameTestDetail {

using Parts = std::vector<std::string>;

// Shared by the LogLines objects, because the log callback is a plain function with no object to
// write to.
std::vector<std::string> gFileNameLines;
void collect(const char* line) { gFileNameLines.emplace_back(line); }

// Records the log lines written while it lives.
struct LogLines
{
    // Empties the shared list first, so one object should be finished before the next is made; two
    // alive together would mix their lines.
    LogLines()
    {
        gFileNameLines.clear();
        Log::addCallback(collect);
    }
    ~LogLines() { Log::removeCallback(collect); }
    // Refers to the live list, so lines logged later show up in it as well.
    const std::vector<std::string>& lines() const { return gFileNameLines; }
};

// Must match the text in normalize word for word, as whole lines are compared.
const char* const normalizationError =
    "Absolute path specified, but after normalization there are still some '..' left. Removing these...";
const char* const relativeToJuceFileError = "FileName::toJuceFile() can be called only on absolute file names";

} // namespace fileNameTestDetail

using fileNameTestDetail::Parts;

TEST(FileName, ParsesTexts)
{
    struct Case
    {
        const char* text;
        bool absolute;
        Parts parts;
        const char* asText;
        // How many times the normalization error is expected: once per name, however many ".."
        // parts are removed, as "/../../a" shows.
        size_t errorLines;
    };
    const Case cases[] = {
        {"/a/b/../c", true, {"a", "c"}, "/a/c", 0},
        {"a/../../b", false, {"..", "b"}, "../b", 0},
        {"../../x", false, {"..", "..", "x"}, "../../x", 0},
        {"/../a", true, {"a"}, "/a", 1},
        {"/../../a", true, {"a"}, "/a", 1},
        {"a\\b/c", false, {"a", "b", "c"}, "a/b/c", 0},
        {"a//b/", false, {"a", "b"}, "a/b", 0},
        {"C:\\x\\y", true, {"x", "y"}, "/x/y", 0},
        {"c:/x", true, {"x"}, "/x", 0},
        {"C:", false, {}, "", 0},
        // ':' is an ordinary character here: only a drive letter before a separator is dropped.
        {"C:x", false, {"C:x"}, "C:x", 0},
        {"a:b.png", false, {"a:b.png"}, "a:b.png", 0},
        {"1:\\x", false, {"1:", "x"}, "1:/x", 0},
        {"//host/share/f", true, {"share", "f"}, "/share/f", 0},
        {"//", true, {}, "/", 0},
        {"//x", true, {}, "/", 0},
        {"\\\\host\\share", true, {"share"}, "/share", 0},
        {"..a/...", false, {"..a", "..."}, "..a/...", 0},
        {"./a/.", false, {".", "a", "."}, "./a/.", 0},
        {"", false, {}, "", 0},
        {nullptr, false, {}, "", 0},
    };
    for (const auto& c : cases)
    {
        // The table holds a null text, which cannot be streamed into a failure message.
        const char* label = c.text != nullptr ? c.text : "(null)";
        // Must exist before the name is built, since the error is logged during construction.
        fileNameTestDetail::LogLines log;
        const FileName name(c.text);
        EXPECT_EQ(name.isAbsolute(), c.absolute) << label;
        EXPECT_EQ(name.tokens(), c.parts) << label;
        EXPECT_EQ(name.toString(), c.asText) << label;
        // Builds a list of errorLines copies of the message, which is empty for the silent cases.
        const std::vector<std::string> expectedLines(c.errorLines, fileNameTestDetail::normalizationError);
        EXPECT_EQ(log.lines(), expectedLines) << label;
    }
    EXPECT_TRUE(FileName().isEmpty());
    // The root has no parts but is absolute, and that alone makes it non-empty.
    EXPECT_FALSE(FileName("/").isEmpty());
}

TEST(FileName, JoinsAndMakesRelative)
{
    struct Join
    {
        const char* base;
        const char* relative;
        const char* result;
    };
    // Covers ".." that stops at the root, ".." that stays in front of a relative result, and an
    // absolute second name that replaces the first.
    const Join joins[] = {
        {"/a/b", "../../../c", "/c"}, {"a", "../../c", "../c"},  {"/a/b", "/x/y", "/x/y"},
        {"a", "/x", "/x"},            {"/a", "b/./c", "/a/b/./c"}, {"", "../x", "../x"},
        {"/", "..", "/"},
    };
    for (const Join& j : joins)
        EXPECT_EQ(FileName(FileName(j.base), FileName(j.relative)).toString(), j.result) << j.base << " + " << j.relative;

    struct Relative
    {
        const char* name;
        const char* base;
        bool ok;
        const char* result;
    };
    // The base's case is ignored when the shared start is found, yet the result keeps this name's
    // spelling. Mixed absolute and relative pairs must fail.
    const Relative relatives[] = {
        {"/a/b/c", "/A/x", true, "../b/c"}, {"/a/b", "/a/b/c/d", true, "../.."}, {"/a/b", "/a/b", true, ""},
        {"x/y", "x", true, "y"},           {"/a", "a", false, "/a"},           {"a", "/a", false, "a"},
    };
    for (const Relative& r : relatives)
    {
        FileName name(r.name);
        EXPECT_EQ(name.makeRelativeTo(FileName(r.base)), r.ok) << r.name << " to " << r.base;
        // Also checked after a failure, where the result column repeats the input to show that the
        // name was left alone.
        EXPECT_EQ(name.toString(), r.result) << r.name << " to " << r.base;
    }
}

TEST(FileName, DerivedNamesAndSuffixes)
{
    const FileName name("/p/dir/Image.tar.PNG");
    EXPECT_EQ(name.fileName(), "Image.tar.PNG");
    EXPECT_EQ(name.parentDirectoryString(), "/p/dir");
    EXPECT_EQ(name.parentDirectory(), FileName("/p/dir"));
    EXPECT_EQ(name.leafName().toString(), "Image.tar.PNG");
    EXPECT_EQ(name.root(), "");
    EXPECT_EQ(name.suffix(true), ".png");
    EXPECT_EQ(name.suffix(false), ".PNG");
    // A dot in a folder name is no suffix.
    EXPECT_EQ(FileName("/p.d/file").suffix(), "");
    EXPECT_EQ(FileName().suffix(), "");
    EXPECT_EQ(FileName().parentDirectory(), FileName());
    // The root is its own parent, so a loop that climbs by parentDirectory must compare names or
    // count parts to stop.
    EXPECT_EQ(FileName("/").parentDirectory(), FileName("/"));
    EXPECT_EQ(FileName("/").fileName(), "");
    EXPECT_EQ(FileName("a/b/a").toRelativeString(), "a/b/a");
    EXPECT_EQ(FileName("/x/y").toRelativeString(), "x/y");
    EXPECT_EQ(FileName("/x/y").toFilesystemPath().string(), "/x/y");

    struct Edit
    {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*edit)(FileName&);
        const char* result;
    };
    const Edit edits[] = {
        {"a.b.png", [](FileName& n) { n.setSuffix(".exr"); }, "a.b.exr"},
        {"/d/a", [](FileName& n) { n.setSuffix(".exr"); }, "/d/a.exr"},
        {"/", [](FileName& n) { n.setSuffix(".exr"); }, "/"},
        {"d/a.png", [](FileName& n) { n.insertBeforeSuffix("_2"); }, "d/a_2.png"},
        {"d/a", [](FileName& n) { n.insertBeforeSuffix("_2"); }, "d/a_2"},
        {"", [](FileName& n) { n.insertBeforeSuffix("_2"); }, ""},
    };
    for (const Edit& e : edits)
    {
        FileName edited(e.name);
        e.edit(edited);
        // The root and the empty name have no last part to edit and must come back unchanged.
        EXPECT_EQ(edited.toString(), e.result) << e.name;
    }
}

TEST(FileName, ComparesPartsIgnoringAsciiCase)
{
    EXPECT_EQ(FileName("/A/b"), FileName("/a/B"));
    EXPECT_NE(FileName("a"), FileName("/a"));
    EXPECT_LT(FileName("a"), FileName("/a"));
    // Asked in both directions, as an ordering that said yes twice would break sorted containers.
    EXPECT_FALSE(FileName("/a") < FileName("a"));
    // The number of parts outranks the text: "/z" has one part and precedes "/a/b", though z sorts
    // after a.
    EXPECT_LT(FileName("/z"), FileName("/a/b")); // fewer parts first
    EXPECT_LT(FileName("/a/B"), FileName("/a/c"));
    // Equal names must not be less than each other, or a map would hold both spellings.
    EXPECT_FALSE(FileName("/A/b") < FileName("/a/B"));
    // The two names are a capital and a small umlaut in UTF-8; they differ in the second byte,
    // 0x84 against 0xA4, which is not folded.
    EXPECT_NE(FileName("/\xC3\x84"), FileName("/\xC3\xA4")); // only ASCII letters fold

    EXPECT_TRUE(equalsIgnoringCase("ReadMe.TXT", "readme.txt"));
    EXPECT_TRUE(lessIgnoringCase("ab", "ABC"));
    // 'a' is 97 and the first byte of the other text is 0xC3, or 195; read as signed it would be
    // negative and sort first.
    EXPECT_TRUE(lessIgnoringCase("a", "\xC3\xA4")); // bytes compare unsigned
    EXPECT_FALSE(lessIgnoringCase("B", "a"));

    // As a map key, names differing only in case are one entry.
    std::map<FileName, int> byName;
    byName[FileName("/Pkg/Scene.drux")] = 1;
    // Finds the entry made above and overwrites its value instead of adding a second one.
    byName[FileName("/pkg/scene.DRUX")] = 2;
    EXPECT_EQ(byName.size(), 1u);
}

TEST(FileName, FileSystemNeedsAnAbsoluteName)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    // Built from the full path, because the calls below refuse relative names.
    const FileName directory(folder.getFile().getFullPathName().toStdString());
    const FileName sub(directory, FileName("sub"));
    EXPECT_FALSE(sub.exists());
    EXPECT_TRUE(sub.createDirectory());
    EXPECT_TRUE(sub.existsAsDirectory());
    EXPECT_FALSE(sub.existsAsFile());
    ASSERT_TRUE(folder.getFile().getChildFile("sub/f.txt").replaceWithText("x"));
    EXPECT_TRUE(FileName(sub, FileName("f.txt")).existsAsFile());
    EXPECT_EQ(FileName(sub, FileName("f.txt")).toJuceFile(), folder.getFile().getChildFile("sub/f.txt"));
    // Removes the folder together with the file in it; a plain delete works only on an empty
    // folder.
    folder.getFile().deleteRecursively();

    struct Use
    {
        bool (*call)(const FileName&);
        const char* error;
    };
    const Use uses[] = {
        {[](const FileName& n) { return n.exists(); }, "FileName::exists() can be called only on absolute file names"},
        {[](const FileName& n) { return n.existsAsFile(); },
         "FileName::existsAsFile() can be called only on absolute file names"},
        {[](const FileName& n) { return n.existsAsDirectory(); },
         "FileName::existsAsDirectory() can be called only on absolute file names"},
        {[](const FileName& n) { return n.createDirectory(); },
         "FileName::createDirectory() can be called only on absolute file names"},
    };
    // The empty name counts as relative here and must be reported just as "rel/x" is.
    for (const Use& use : uses)
        for (const char* text : {"rel/x", ""})
        {
            fileNameTestDetail::LogLines log;
            EXPECT_FALSE(use.call(FileName(text)));
            // Exactly one line: the method has to return before toJuceFile could add a message of
            // its own.
            EXPECT_EQ(log.lines(), std::vector<std::string>{use.error}) << text;
        }

    fileNameTestDetail::LogLines log;
    EXPECT_EQ(FileName().toJuceFile(), juce::File());
    // Has to come before the relative name is tried, since both checks read the same growing list.
    // Unlike the calls above, toJuceFile accepts the empty name in silence.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(FileName("rel/x").toJuceFile(), juce::File());
    EXPECT_EQ(log.lines(), std::vector<std::string>{fileNameTestDetail::relativeToJuceFileError});
}

TEST(FileName, DumpWritesFiveLines)
{
    fileNameTestDetail::LogLines log;
    FileName("/d/Pic.JPG").dump();
    // Four spaces precede 'd' because the format ends in three and each quoted part brings one.
    // The suffix is printed in lower case although the name keeps ".JPG".
    const std::vector<std::string> expected = {"'/d/Pic.JPG' ->", "  mRoot:     ''", "  mAbsolute: true",
                                               "  mTokens:    'd' 'Pic.JPG'", "  suffix:    '.jpg'"};
    EXPECT_EQ(log.lines(), expected);
}

TEST(FileName, SafeNamesAndEscapes)
{
    // Inner characters are replaced one for one, so "*?" becomes two underscores, while the blanks
    // at both ends are trimmed.
    EXPECT_EQ(makeFileSafeName("  a/b:c*?  "), "a_b_c__");
    EXPECT_EQ(makeFileSafeName("\t\r\n\v\f"), "");
    // The two bytes of the accented letter pass through, as only ASCII characters are replaced or
    // trimmed.
    EXPECT_EQ(makeFileSafeName(" x\\y \xC3\xA9 "), "x_y \xC3\xA9");

    const struct
    {
        const char* plain;
        const char* escaped;
    } escapes[] = {
        {"a/b", "a%2fb"},
        {"%\"#@,;:<>*^|?\\/", "%25%22%23%40%2c%3b%3a%3c%3e%2a%5e%7c%3f%5c%2f"},
        {"plain name.png", "plain name.png"},
        {"", ""},
    };
    for (const auto& e : escapes)
    {
        EXPECT_EQ(escapeFileNameText(e.plain), e.escaped) << e.plain;
        // The same row is read backwards, which proves that the escape loses nothing, '%'
        // included.
        EXPECT_EQ(unescapeFileNameText(e.escaped), e.plain) << e.escaped;
    }
    // Stray or malformed escapes are copied, never turned into other bytes.
    EXPECT_EQ(unescapeFileNameText("50%"), "50%");
    // Only one digit follows the '%', so there is no complete escape to decode.
    EXPECT_EQ(unescapeFileNameText("%2"), "%2");
    // The first '%' is copied and reading goes on right after it, so the valid escape that follows
    // is still decoded. Upper-case digits are accepted although escaping writes lower-case ones.
    EXPECT_EQ(unescapeFileNameText("%zz%2F"), "%zz/");
}
