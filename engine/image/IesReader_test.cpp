/*
 * Tests the IES reader by writing small photometric files as text, parsing them and, where pixels
 * matter, resampling the result into an image. IesText makes a complete file from angle lists and
 * a candela function; a test sets its fields and then calls text. Damaged files are made by
 * editing such a text, and since the reader names the line where it gave up, those tests depend on
 * the exact line layout that text writes.
 */
#include "image/IesReader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "base/FileName.h"
#include "base/Log.h"
#include "image/ImageBuffer.h"

namespace iesReaderTest
{
struct IesText
{
    int type = 1;
    std::vector<float> vertical;
    std::vector<float> horizontal;
    std::string tilt = "TILT=NONE";
    float lumens = 1000.0f;
    // Candela of (horizontal, vertical) angles.
    std::function<float(float, float)> candela = [](float h, float v) {
        // Repeats every 180 degrees of h and mirrors about 0 and 90, so the one function suits
        // each symmetry tested. At h = 0 it runs from 175 at v = 0 to 25 at v = 180, its extremes,
        // so it stays positive; the reader refuses a table with no value above 0.
        return 100.0f + 50.0f * std::cos(v * 3.14159265f / 180.0f) * (1.0f + 0.5f * std::cos(h * 3.14159265f / 90.0f));
    };

    std::string text() const
    {
        std::ostringstream out;
        out << "IESNA:LM-63-2002\n[TEST] generated\n[MANUFAC] none\n" << tilt << "\n";
        out << "1 " << lumens << " 1.0 " << vertical.size() << " " << horizontal.size() << " " << type
            << " 2 0.5 0.5 0.2\n1.0 1.0 100\n";
        for (float v : vertical)
            out << v << " ";
        out << "\n";
        for (float h : horizontal)
            out << h << " ";
        out << "\n";
        // Type C rotational data list one column whatever the header says.
        const bool rotational = type == 1 && horizontal.back() == 0.0f;
        for (size_t h = 0; h < (rotational ? 1 : horizontal.size()); ++h)
        {
            for (float v : vertical)
                out << candela(horizontal[h], v) << " ";
            out << "\n";
        }
        return out.str();
    }
};

std::vector<float> range(float first, float last, float step)
{
    std::vector<float> values;
    // The slack of a hundredth of a step keeps the last angle when summed rounding errors
    // overshoot it. The step must be above 0 or the loop does not end.
    for (float a = first; a <= last + step * 0.01f; a += step)
        values.push_back(a);
    return values;
}

IesImage imageOf(const std::string& text)
{
    IesReader reader;
    // An EXPECT, as a fatal assertion cannot be used in a function that returns a value; after a
    // failed parse the image is still made.
    EXPECT_TRUE(reader.parse(text.data(), text.size())) << reader.failure();
    return makeIesImage(reader.data());
}

float at(const IesImage& image, unsigned x, unsigned y)
{
    return image.pixels[size_t(y) * image.width + x];
}

// The images go to the build folder as PNGs, to be looked at.
void writePng(const IesImage& image, const std::string& name)
{
    std::vector<unsigned char> bytes(image.pixels.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)std::lround(std::clamp(image.pixels[i], 0.0f, 1.0f) * 255.0f);
    const juce::File folder = juce::File(ZIZUZA_BINARY_DIR).getChildFile("ies_images");
    folder.createDirectory();
    writeImageFile(bytes.data(), {image.width, image.height}, image.width, LDR_MONO, false,
                   FileName(folder.getChildFile(name + ".png").getFullPathName().toStdString()));
}

// count angles from first to last, each computed from its index rather than summed.
std::vector<float> evenly(float first, float last, int count)
{
    // count must be at least 2, as count - 1 divides. Adding a step of 180 / 65535 = 0.0027 tens
    // of thousands of times could drift by more than a step.
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = first + (last - first) * float(i) / float(count - 1);
    return values;
}

struct Shape
{
    const char* name;
    int type;
    std::vector<float> vertical;
    std::vector<float> horizontal;
    int symmetry;
    unsigned width;
    unsigned height;
};

struct Failure
{
    const char* name;
    std::string text;
    unsigned line;
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Replaces the first match alone. A missing one fails the test, since the unchanged file would
    // not have the damage the case is about.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
} // namespace iesReaderTest

using namespace iesReaderTest;

TEST(IesReader, TypesAndSymmetriesBecomeImagesOfTheirSizes)
{
    // An image side is 128, doubled until it holds the angle count but no more than 2048: 200
    // angles give 256, 400 give 512, 5000 and 65536 give 2048. Type C takes its symmetry from the
    // last horizontal angle (0, 90, 180, or 270 after a start at 90; full otherwise), Types B and
    // A from the first (0 bilateral, -90 full). A rotational image is one column wide.
    const Shape shapes[] = {
        {"c_quadrant", 1, range(0, 90, 5), range(0, 90, 15), IesData::QUADRANT, 128, 128},
        {"c_bilateral", 1, range(0, 180, 10), range(0, 180, 30), IesData::BILATERAL, 128, 128},
        {"c_bilateral90", 1, range(0, 180, 10), range(90, 270, 30), IesData::BILATERAL_90, 128, 128},
        {"c_full", 1, range(0, 180, 10), range(0, 360, 30), IesData::FULL, 128, 128},
        {"c_rotational", 1, range(0, 180, 2.5f), {0}, IesData::ROTATIONAL, 1, 128},
        {"c_200_vertical", 1, range(0, 179.1f, 0.9f), range(0, 90, 10), IesData::QUADRANT, 128, 256},
        {"b_bilateral", 2, range(-90, 90, 10), range(0, 90, 10), IesData::BILATERAL, 128, 128},
        {"b_full", 2, range(-90, 90, 10), range(-90, 90, 10), IesData::FULL, 128, 128},
        {"a_bilateral", 3, range(-90, 90, 5), range(0, 90, 15), IesData::BILATERAL, 128, 128},
        {"c_400_horizontal", 1, range(0, 90, 10), range(0, 359.1f, 0.9f), IesData::FULL, 512, 128},
        // More angles than an image side may hold are resampled: a file of 780 KB made 190 MB.
        {"c_65536_vertical", 1, evenly(0, 180, 65536), range(0, 90, 45), IesData::QUADRANT, 128, 2048},
        {"c_5000_horizontal", 1, range(0, 90, 30), evenly(0, 359.9f, 5000), IesData::FULL, 2048, 128},
    };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        IesText file;
        file.type = shape.type;
        file.vertical = shape.vertical;
        file.horizontal = shape.horizontal;
        IesReader reader;
        const std::string text = file.text();
        ASSERT_TRUE(reader.parse(text.data(), text.size())) << reader.failure();
        EXPECT_EQ(reader.data().horizontalSymmetry, shape.symmetry);
        const IesImage image = makeIesImage(reader.data());
        EXPECT_EQ(image.width, shape.width);
        EXPECT_EQ(image.height, shape.height);
        EXPECT_EQ(image.description, std::string("IES light, ") + (shape.type == 1 ? "Type C" : shape.type == 2 ? "Type B" : "Type A"));
        EXPECT_TRUE(image.wrapX);
        EXPECT_FALSE(image.wrapY);
        float brightest = 0.0f;
        for (float value : image.pixels)
        {
            ASSERT_TRUE(std::isfinite(value));
            brightest = std::max(brightest, value);
        }
        // Pixels are relative to the largest candela, so 1 is the ceiling. It need not be reached:
        // with 128 rows the first one stands for 0.7 degrees, not 0.
        EXPECT_LE(brightest, 1.0f);
        EXPECT_GT(brightest, 0.9f);
        writePng(image, shape.name);
    }
}

TEST(IesReader, QuadrantDataMirrorIntoFourQuarters)
{
    IesText file;
    file.vertical = range(0, 90, 5);
    file.horizontal = range(0, 90, 15);
    const IesImage image = imageOf(file.text());
    ASSERT_EQ(image.width, 128u);
    const unsigned w = image.width;
    for (unsigned y : {0u, 40u, 127u})
        for (unsigned k = 0; k < w / 4; ++k)
        {
            // The data cover columns 0 to 31 and each value is stored four times, hence the exact
            // comparison: column 0 also lands in 127, 63 and 64.
            const float value = at(image, k, y);
            EXPECT_EQ(at(image, w - 1 - k, y), value);
            EXPECT_EQ(at(image, w / 2 - 1 - k, y), value);
            EXPECT_EQ(at(image, k + w / 2, y), value);
        }
    // Varies across: the pattern is not constant along a row.
    EXPECT_NE(at(image, 0, 10), at(image, w / 8, 10));
}

TEST(IesReader, FullDataFillEveryColumnUpToTheLast)
{
    IesText file;
    file.vertical = range(0, 180, 10);
    file.horizontal = range(0, 360, 30);
    // Not periodic, so 0 and 360 degrees differ: a last column wrapped to the first sample would
    // fall from near 370 to near 10.
    file.candela = [](float h, float) { return 10.0f + h; };
    const IesImage image = imageOf(file.text());
    ASSERT_EQ(image.width, 128u);
    // Brightness grows with the horizontal angle, up to the last column.
    for (unsigned x = 1; x < image.width; ++x)
        EXPECT_GT(at(image, x, 64), at(image, x - 1, 64)) << x;
    // The last column's centre is at 358.59 degrees, between the samples at 330 and 360: 368.59 /
    // 370 = 0.9962.
    EXPECT_NEAR(at(image, 127, 64), (10.0f + 360.0f / 128 * 127.5f) / 370.0f, 1e-4f);
}

TEST(IesReader, RowsRunFromTheZenithDownInterpolatingBetweenAngles)
{
    IesText file;
    file.vertical = {0, 90, 180};
    file.horizontal = {0};
    // Linear in v, so interpolating between the samples 200, 110 and 20 gives the function itself.
    // Row 31 lies at 44.3 degrees in the first interval and row 64 at 90.7, just inside the
    // second.
    file.candela = [](float, float v) { return 200.0f - v; };
    const IesImage image = imageOf(file.text());
    ASSERT_EQ(image.height, 128u);
    // Row j stands for 180/128 (j + 0.5) degrees.
    for (unsigned row : {0u, 31u, 64u, 127u})
        EXPECT_NEAR(image.pixels[row], (200.0f - 180.0f / 128 * (row + 0.5f)) / 200.0f, 1e-5f) << row;
}

TEST(IesReader, TypeBVerticalAnglesMoveIntoZeroTo180)
{
    IesText file;
    file.type = 2;
    file.vertical = range(-90, 90, 45);
    file.horizontal = range(-90, 90, 45);
    IesReader reader;
    const std::string text = file.text();
    ASSERT_TRUE(reader.parse(text.data(), text.size()));
    // Types A and B have 90 added to their vertical angles, so -90 becomes 0; the horizontal
    // angles keep their values.
    EXPECT_EQ(reader.data().verticalAngles, (std::vector<float>{0, 45, 90, 135, 180}));
    EXPECT_EQ(reader.data().horizontalSymmetry, IesData::FULL);
}

TEST(IesReader, AbsolutePhotometryGivesTheSameImage)
{
    IesText relative;
    relative.vertical = range(0, 90, 10);
    relative.horizontal = range(0, 90, 30);
    IesText absolute = relative;
    // A negative lumen value makes the reader divide by 1 in place of 1000. That factor is in the
    // maximum too and cancels in the image, up to rounding.
    absolute.lumens = -1.0f;
    const IesImage a = imageOf(relative.text());
    const IesImage b = imageOf(absolute.text());
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    for (size_t i = 0; i < a.pixels.size(); ++i)
        ASSERT_NEAR(a.pixels[i], b.pixels[i], 1e-6f);
}

TEST(IesReader, NumbersTakeSignsCommasAndIntegerPrefixes)
{
    // Commas separate as spaces do, the leading plus is skipped, the vertical count 2.0 reads as 2
    // and +5e1 as 50. The single horizontal angle of 0 leaves one column of two candela values.
    const std::string text = "IESNA91\nTILT=NONE\n1,+1000,1.0,2.0,1,1,2,0,0,0\n1 1 100\n0,90\n0\n+5e1 25\n";
    IesReader reader;
    ASSERT_TRUE(reader.parse(text.data(), text.size())) << reader.failure();
    EXPECT_EQ(reader.data().verticalAngles.size(), 2u);
    ASSERT_EQ(reader.data().candela.size(), 2u);
    EXPECT_FLOAT_EQ(reader.data().candela[0], 50.0f / 1000.0f);
}

TEST(IesReader, IncludedTiltTablesAreReadAndSkipped)
{
    IesText file;
    file.vertical = range(0, 90, 45);
    file.horizontal = {0};
    // Geometry 1, then 3 angles and 3 factors. The factors are dropped, but all six numbers must
    // be consumed, or each number after them would be read in the wrong place.
    file.tilt = "TILT=INCLUDE\n1\n3\n0 45 90\n1.0 0.9 0.8";
    IesReader reader;
    std::string text = file.text();
    ASSERT_TRUE(reader.parse(text.data(), text.size())) << reader.failure();
    EXPECT_EQ(reader.data().tiltMode, 2);
}

TEST(IesReader, MalformedFilesFailWithTheirLine)
{
    IesText good;
    good.vertical = {0, 45, 90};
    good.horizontal = {0, 45, 90};
    const std::string text = good.text();
    // Lines: 1-3 keywords, 4 TILT, 5 counts, 6 ballast, 7 vertical, 8 horizontal, 9-11 values.
    const std::string counts = "1 1000 1.0 3 3 1";
    // These 5006 bytes hold no TILT line. The one in the text appended later lies past the
    // reader's 4096-byte limit, so it is not reached.
    std::string longHeader = "IESNA\n";
    while (longHeader.size() < 5000)
        longHeader += "[MORE] keyword line\n";
    const Failure failures[] = {
        {"zero vertical angles", replaced(text, counts, "1 1000 1.0 0 3 1"), 6},
        {"negative horizontal angles", replaced(text, counts, "1 1000 1.0 3 -2 1"), 6},
        {"counts beyond the values", replaced(text, counts, "1 1000 1.0 3 30 1"), 6},
        {"counts beyond the values by one", replaced(text, counts, "1 1000 1.0 3 4 1"), 11},
        {"counts whose product overflows", replaced(text, counts, "1 1000 1.0 2147483647 2147483647 1"), 6},
        {"huge counts as text", replaced(text, counts, "1 1000 1.0 99999999999999999999 3 1"), 6},
        {"photometric type 4", replaced(text, counts, "1 1000 1.0 3 3 4"), 5},
        {"values cut short", text.substr(0, text.rfind("\n", text.size() - 2)), 10},
        {"all candela values zero", replaced(text, "1.0 1.0 100", "0 1.0 100"), 11},
        {"tilt geometry 4", replaced(text, "TILT=NONE", "TILT=INCLUDE\n4\n0"), 5},
        {"tilt file", replaced(text, "TILT=NONE", "TILT=lamp.tlt"), 4},
        {"NUL in the header", replaced(text, "[TEST]", std::string("[TE\0ST]", 7)), 2},
        {"no TILT line in 4096 bytes", longHeader + text, 0},
        {"Type B starting at 45", replaced(replaced(text, counts, "1 1000 1.0 3 3 2"), "0 45 90 \n0 45 90",
                                           "0 45 90 \n45 60 90"), 8},
        {"number beyond float range", replaced(text, "1.0 1.0 100", "1e99 1.0 100"), 6},
        {"empty", "", 1},
    };
    for (const Failure& failure : failures)
    {
        SCOPED_TRACE(failure.name);
        IesReader reader;
        EXPECT_FALSE(reader.parse(failure.text.data(), failure.text.size()));
        if (failure.line)
            EXPECT_EQ(reader.failure().rfind("line " + std::to_string(failure.line) + ": ", 0), 0u)
                << reader.failure();
        else
            EXPECT_FALSE(reader.failure().empty());
    }
}

// The reader's budgets at their edges, with every number the counts announce present, so that
// only the budget itself can refuse: an angle list of maxAngles reads (into an image no larger
// than maxImageSide), one more is refused; a TILT line that starts at the header's limit is
// found, one that starts a byte later is not.
TEST(IesReader, BudgetsHoldAtTheirEdgesWithEveryNumberPresent)
{
    for (const auto& [count, reads] : {std::pair<int, bool>{IesReader::maxAngles, true}, {IesReader::maxAngles + 1, false}})
    {
        SCOPED_TRACE(count);
        IesText ies;
        ies.vertical = evenly(0.0f, 90.0f, count);
        ies.horizontal = {0.0f};
        const std::string text = ies.text();
        IesReader reader;
        EXPECT_EQ(reader.parse(text.data(), text.size()), reads) << reader.failure();
        // Too many angles and too few numbers give the same failure text, so the complete table is
        // what ties the refusal to the limit.
        if (reads)
            EXPECT_LE(makeIesImage(reader.data()).height, IesReader::maxImageSide);
        else
            EXPECT_NE(reader.failure().find("more angles or values announced than the file holds"), std::string::npos)
                << reader.failure();
    }
    IesText good;
    good.vertical = {0, 45, 90};
    good.horizontal = {0};
    const std::string text = good.text();
    const std::string first = "IESNA:LM-63-2002\n";
    // The reader checks its position before each header line and gives up above 4096, so a line
    // starting at 4096 itself is still read.
    for (const auto& [tiltAt, reads] : {std::pair<size_t, bool>{4096, true}, {4097, false}})
    {
        SCOPED_TRACE(tiltAt);
        // Keyword lines of 100 bytes, and one shorter, before the TILT line.
        std::string header = first;
        while (header.size() < tiltAt)
        {
            const size_t left = tiltAt - header.size();
            // Writing 100 bytes while at least 104 are left leaves 4 or more for the last line,
            // enough for [X] and the newline, so line - 4 cannot wrap below 0. From 17 bytes to
            // 4096 that is 40 lines of 100 and one of 79. Each stays under the 300 bytes at which
            // the reader splits a line.
            const size_t line = left >= 104 ? 100 : left;
            header += "[X]" + std::string(line - 4, 'x') + "\n";
        }
        ASSERT_EQ(header.size(), tiltAt);
        const std::string padded = header + text.substr(text.find("TILT="));
        IesReader reader;
        EXPECT_EQ(reader.parse(padded.data(), padded.size()), reads) << reader.failure();
    }
}
