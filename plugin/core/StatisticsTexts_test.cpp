/*
 * Pins the exact texts and pass decisions of a render's statistics with fixed inputs. Texts are
 * compared whole, so a change in rounding, spacing or order fails here. The progress test alone
 * needs the plug-in fixture, because it reads back the status lines that the session recorded; the
 * others work on plain values.
 */
#include "core/StatisticsTexts.h"

#include <gtest/gtest.h>

#include "testing/PluginTestFixture.h"

namespace plugintest {

TEST(StatisticsTexts, ShortNumberTexts)
{
    // Counts are cut, not rounded: 1999 stays "1k". A negative count lies below the thresholds and
    // is written out in full. The text for exactly 1.0 comes from the host's own float formatting.
    const std::pair<Int32, std::string> counts[] = {
        {999, "999"}, {1000, "1k"}, {1999, "1k"}, {1000000, String::FloatToString(1.0).GetStdString() + "m"},
        {2500000, "2.5m"}, {-5000, "-5000"},
    };
    for (const auto& c : counts)
        EXPECT_EQ(LSS(c.first).GetStdString(), c.second) << c.first;
    // Units are powers of 1024. Kb is cut, so 1048575 bytes (1023.999 Kb) give "1023Kb", while Gb
    // is rounded to two decimals: 4294963000 bytes are 3.999996 Gb and show as "4Gb", 3500000000
    // are 3.2596 and show as "3.26Gb".
    const std::pair<uint64_t, std::string> bytes[] = {
        {1023, "0Kb"}, {1048575, "1023Kb"}, {1048576, "1Mb"}, {1073741824ull, String::FloatToString(1.0).GetStdString() + "Gb"},
        {3221225472ull, "3Gb"}, {4294963000ull, "4Gb"}, {2684354560ull, "2.5Gb"}, {3500000000ull, "3.26Gb"},
    };
    for (const auto& b : bytes)
        EXPECT_EQ(MSS(b.first).GetStdString(), b.second) << b.first;
    EXPECT_EQ(VectorToString(Vector64(1.0, 0.5, -2.0)).GetStdString(), "1,0.5,-2");
}

TEST(StatisticsTexts, PassesNearTheirTargetCountAsFinished)
{
    struct Case
    {
        float calculated, maximum;
        bool finished;
    };
    // 30 of 31 passes with one sample missing, 15 of 16 lacks one too but is too short for the
    // tolerance, and 29 of 31 lacks exactly two. 0 of 0 must not count as finished although
    // nothing is missing; overshooting the target does.
    const Case cases[] = {{10, 10, true}, {30, 31, true}, {15, 16, false}, {29, 31, false}, {0, 0, false}, {5, 4, true}};
    for (const Case& c : cases)
    {
        Zizuza::RenderPassStats pass;
        pass.calculatedSamples = c.calculated;
        pass.maxSamples = c.maximum;
        EXPECT_EQ(passCountsAsFinished(pass), c.finished) << c.calculated << " of " << c.maximum;
    }
}

TEST_F(PluginTest, UnfinishedPassesShowTheirSamplesAndHoldTheProgressBack)
{
    float progress = 0.0f;
    // An empty list is finished and overwrites the 0.0 in progress with 1.0.
    EXPECT_EQ(passesFinished({}, progress, nullptr), 1);
    EXPECT_EQ(progress, 1.0f);

    Zizuza::RenderPassStats passes[3];
    // Only the middle pass is unfinished. The result must be 15/16 = 0.9375, the value of that
    // pass alone.
    const float samples[3][2] = {{10, 10}, {15, 16}, {30, 31}};
    for (int i = 0; i < 3; ++i)
    {
        // The unfinished pass has its own id, so the name in the line proves which pass was
        // reported.
        passes[i].renderPassId = i == 1 ? RENDER_PASS_EMIT : RENDER_PASS_BEAUTY;
        passes[i].calculatedSamples = samples[i][0];
        passes[i].maxSamples = samples[i][1];
    }
    const std::string line = std::string("PASS:") + Zizuza::ApiInfo::renderPassInfo(RENDER_PASS_EMIT).name + " samples:15/16";
    EXPECT_EQ(passesFinished({passes, 3}, progress, nullptr), 0);
    EXPECT_FLOAT_EQ(progress, 15.0f / 16.0f);
    // Without volume data the line arrives with the "Zizuza:" prefix; the final render's line
    // below has none.
    EXPECT_EQ(session->statusLines().back(), "Zizuza:" + line);

    // During a final render the line goes to the render's own status.
    VolumeData* vd = VolumeData::Alloc();
    EXPECT_EQ(passesFinished({passes, 3}, progress, vd), 0);
    EXPECT_EQ(session->statusLines().back(), line);
    VolumeData::Free(vd);
    EXPECT_EQ(passesFinished({passes, 1}, progress, nullptr), 1);
}

TEST(StatisticsTexts, TimesSplitIntoHoursMinutesAndSeconds)
{
    // 3725 = 1 * 3600 + 2 * 60 + 5.
    const DateTime t = secondsToTime(3725.0);
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 2);
    EXPECT_EQ(t.second, 5);
    EXPECT_EQ(timeToStr(t).GetStdString(), "1:02:05");
    // The fraction is dropped; rounding 59.9 up would give 60 seconds.
    EXPECT_EQ(timeToStr(secondsToTime(59.9)).GetStdString(), "0:00:59");
}

TEST(StatisticsTexts, TheStatisticsLineHasThePartsItsFlagsAskFor)
{
    RenderInfo r;
    r.calculatedSamples = 16;
    r.maxSamples = 64;
    r.samplesPerSecond = 2.0 * 1048576.0;
    r.renderTime = 3725.0;
    // Matches 16 of 64 samples after 3725 s: 3725 / 0.25 = 14900 s, shown as 4:08:20.
    r.estimatedTime = 14900.0;
    r.usedMemory = 3 * 1048576ull;
    // The 10 odd bytes must vanish in the whole megabytes of "3/5/8Mb".
    r.freeMemory = 5 * 1048576ull + 10;
    r.totalMemory = 8 * 1048576ull;
    r.displacedTriangles = 7;
    r.triangles = 12;
    r.hairSegments = 3;
    r.meshes = 2;
    r.changeLevel = 41;
    r.width = 32;
    r.height = 24;
    // Counts the calls, to show that the texture text is fetched only on request.
    int textureCalls = 0;
    const auto textures = [&textureCalls] {
        ++textureCalls;
        return String(" grey8/16: 0/0  rgb32/64: 1/0");
    };
    StatisticsTexts t;
    formatStatistics(r, 0, textures, t);
    EXPECT_EQ(t.line.GetStdString(), " Rendering:%25 sps:2 Time:1:02:05/4:08:20sec.");
    EXPECT_EQ(t.progress.GetStdString(), "25%");
    EXPECT_EQ(t.time.GetStdString(), "1:02:05/4:08:20");
    EXPECT_EQ(t.samples.GetStdString(), "16/64");
    EXPECT_EQ(textureCalls, 0);

    formatStatistics(r, 3, textures, t);
    EXPECT_EQ(t.line.GetStdString(), " Rendering:%25 sps:2 Time:1:02:05/4:08:20sec. spp/maxspp:16/64 Mem:3/5/8Mb Tri:7/12 hair:3 "
                                     "Mesh:2 clevel:41 size:32*24 Textures: grey8/16: 0/0  rgb32/64: 1/0");
    EXPECT_EQ(textureCalls, 1);

    // With the target reached, the estimate disappears and the label becomes "Render time".
    r.calculatedSamples = 64;
    formatStatistics(r, 0, textures, t);
    EXPECT_EQ(t.line.GetStdString(), " Rendering:%100 sps:2 Render time:1:02:05sec.");

    // No samples yet: dots, and the progress text as it was.
    r.calculatedSamples = 0;
    t.progress = String("kept");
    formatStatistics(r, 3, textures, t);
    EXPECT_EQ(t.line.GetStdString(), "");
    EXPECT_EQ(t.progress.GetStdString(), "kept");
    EXPECT_EQ(t.speed.GetStdString(), "....");
    // The dots replace the texture text left in t by the earlier call.
    EXPECT_EQ(t.textures.GetStdString(), "....");
}

} // namespace plugintest
