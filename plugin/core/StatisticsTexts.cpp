/*
 * Turns render statistics into the texts shown to the user and decides when a render counts as
 * finished. Small formatters for counts, memory and times feed formatStatistics, which fills a
 * StatisticsTexts from one RenderInfo. The finish checks come in two kinds: passesFinished goes
 * over a set of passes with a little tolerance, while renderFinished asks the live state for one
 * pass and compares strictly.
 */
#include "StatisticsTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Logging.h"
#include "core/LiveState.h"

// Thousands are cut to whole numbers, so 1999 gives 1k, while millions keep their fraction.
// Negative numbers pass both limits and are printed in full.
String LSS(Int32 n)
{
    if (n >= 1000000)
        return String::FloatToString(Float(n) / 1000000.0) + String("m");
    if (n >= 1000)
        return String::IntToString(n / 1000) + String("k");
    return String::IntToString(n);
}

String MSS(uint64_t bytes)
{
    // Gigabytes to a hundredth: the float text of the bare quotient ("3.99999612569808Gb")
    // ran off the Live Viewer's memory bar.
    if (bytes >= 1073741824ull)
        return String::FloatToString(std::round(Float(bytes) / 1073741824.0 * 100.0) / 100.0) + String("Gb");
    // Whole units, rounded down: 1572864 bytes (one and a half) give 1Mb, and fewer than 1024
    // bytes give 0Kb.
    if (bytes >= 1048576ull)
        return String::UIntToString(bytes / 1048576ull) + String("Mb");
    return String::UIntToString(bytes / 1024ull) + String("Kb");
}

String VectorToString(const Vector64& v)
{
    return String::FloatToString(v.x) + String(",") + String::FloatToString(v.y) + String(",") + String::FloatToString(v.z);
}

String timeToStr(const DateTime& t)
{
    // Room for three full-range integers with their signs, the two colons and the end mark, 36
    // characters at most.
    char text[48];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", t.hour, t.minute, t.second);
    return String(text);
}

// Uses DateTime as a holder for a duration: the date is a fixed filler and hours do not roll over
// into days. 90061.5 seconds become 25:01:01.
DateTime secondsToTime(double seconds)
{
    DateTime t;
    t.year = 2000;
    t.month = 1;
    t.day = 1;
    // Saturating keeps a huge estimate within the integer range instead of overflowing.
    t.hour = SaturateToInt32(std::floor(std::floor(seconds) / 3600.0));
    t.minute = SaturateToInt32(std::fmod(std::floor(seconds / 60.0), 60.0));
    t.second = SaturateToInt32(std::floor(std::fmod(seconds, 60.0)));
    return t;
}

void formatStatistics(const RenderInfo& r, Int32 flags, const std::function<String()>& textureText, StatisticsTexts& texts)
{
    // Cleared first, so the early return below leaves an empty line.
    texts.line = String();
    const double progress = r.maxSamples > 0 ? double(r.calculatedSamples) / double(r.maxSamples) : 0.0;
    // Also covers a target of zero, for which the quotient above is not computed.
    if (progress == 0.0 || r.maxSamples == 0)
    {
        texts.speed = texts.time = texts.samples = texts.textures = String("....");
        return;
    }
    const String elapsed = timeToStr(secondsToTime(r.renderTime));
    const String estimate = timeToStr(secondsToTime(r.estimatedTime));
    const String speed = String::FloatToString(r.samplesPerSecond / 1048576.0);
    const String maxSamples = String::FloatToString(Float(r.maxSamples));
    String line = String(" Rendering:%") + String::FloatToString(100.0 * progress) + String(" sps:") + speed;
    texts.progress = String::FloatToString(100.0 * progress) + String("%");
    texts.speed = speed;
    texts.time = elapsed + String("/") + estimate;
    texts.samples = String::UIntToString(r.calculatedSamples) + String("/") + maxSamples;
    // The estimate is of use only while samples are still to come; at the target the elapsed time
    // stands alone.
    if (progress < 1.0)
        line += String(" Time:") + elapsed + String("/") + estimate + String("sec.");
    else
        line += String(" Render time:") + elapsed + String("sec.");
    // The flags are bits: 1 adds samples, memory and scene counts, 2 adds image size and textures,
    // 3 adds both.
    if (flags & 1)
    {
        line += String(" spp/maxspp:") + String::UIntToString(r.calculatedSamples) + String("/") + maxSamples;
        line += String(" Mem:") + String::UIntToString(r.usedMemory / 1048576ull) + String("/") +
                String::UIntToString(r.freeMemory / 1048576ull) + String("/") + String::UIntToString(r.totalMemory / 1048576ull) +
                String("Mb");
        line += String(" Tri:") + String::UIntToString(r.displacedTriangles) + String("/") + String::UIntToString(r.triangles) +
                String(" hair:") + String::UIntToString(r.hairSegments) + String(" Mesh:") + String::UIntToString(r.meshes);
        line += String(" clevel:") + String::IntToString(Int32(r.changeLevel));
    }
    if (flags & 2)
    {
        line += String(" size:") + String::UIntToString(r.width) + String("*") + String::UIntToString(r.height);
        // The callback runs only when this bit is set and progress exists; an empty one gives an
        // empty text.
        texts.textures = textureText ? textureText() : String();
        line += String(" Textures:") + texts.textures;
    }
    texts.line = line;
}

bool passCountsAsFinished(const Zizuza::RenderPassStats& pass)
{
    // A target above 16 samples is met when fewer than two are missing: of 100, 98.5 will do but
    // 98 will not. Smaller targets rely on finished() alone.
    return pass.finished() || (pass.maxSamples > 16.0f && pass.calculatedSamples > pass.maxSamples - 2.0f);
}

String getPassName(long id)
{
    return String(Zizuza::ApiInfo::renderPassInfo(Zizuza::RenderPassId(id)).name);
}

int passesFinished(const Zizuza::ApiArray<Zizuza::RenderPassStats>& passes, float& progress, VolumeData* vd)
{
    // Stays at 1 when nothing is left to do, which includes an empty set of passes; that counts as
    // finished too.
    progress = 1.0f;
    bool allFinished = true;
    for (size_t i = 0; i < passes.size; ++i)
    {
        const Zizuza::RenderPassStats& pass = passes.data[i];
        if (passCountsAsFinished(pass))
            continue;
        allFinished = false;
        const String text = String("PASS:") + getPassName(pass.renderPassId) + String(" samples:") +
                            String::IntToString(SaturateToInt64(pass.calculatedSamples)) + String("/") +
                            String::IntToString(SaturateToInt64(pass.maxSamples));
        // Each unfinished pass sends its own text, to the status of vd if there is one, else as a
        // user message.
        if (vd != nullptr)
            vd->StatusSetText(text);
        else
            userMsg(text);
        // The slowest unfinished pass sets the overall progress.
        progress = std::min(progress, pass.calculatedProgress());
    }
    return allFinished ? 1 : 0;
}

int renderFinishedAll(float& progress, VolumeData* vd)
{
    Zizuza::ApiArray<Zizuza::RenderPassStats> passes;
    Zizuza::Vec2<uint32_t> size {0, 0};
    uint64_t changeLevel = 0;
    Zizuza::ApiRenderEngine::getAllRenderPassesStatistics(size, changeLevel, passes);
    const int finished = passesFinished(passes, progress, vd);
    // The pass array is handed back only after passesFinished has read it; the result holds no
    // pointer into it.
    Zizuza::ApiRenderEngine::freeRenderPassStatistics(passes);
    return finished;
}

int renderFinished(Zizuza::RenderPassId pass, float& progress)
{
    unsigned int calculated = 0, maximum = 0;
    // Same check for callers that do not need the two counts.
    return renderFinished(pass, progress, calculated, maximum);
}

int renderFinished(Zizuza::RenderPassId pass, float& progress, unsigned int& calculated, unsigned int& maximum)
{
    RenderInfo record;
    if (liveState() != nullptr)
        liveState()->apiWrapper.getResultStatistics(pass, record, Zizuza::Vec2<unsigned int> {0, 0});
    // No target yet: no progress either.
    progress = record.maxSamples > 0 ? float(record.calculatedSamples) / float(record.maxSamples) : 0.0f;
    calculated = record.calculatedSamples;
    maximum = record.maxSamples;
    // Without the second condition, 0 of 0 samples would pass as finished.
    return record.calculatedSamples >= record.maxSamples && record.maxSamples > 0 ? 1 : 0;
}
