/*
 * Guards engine calls with a busy flag and turns the engine's statistics into a record and display
 * texts. Simple calls go through guarded, which pairs lock with unlock; getZizuzaStatistics holds
 * the guard itself across several reads. readPassStatistics takes no lock and relies on its caller
 * holding it.
 */
#include "myApiWrapper.h"

#include <cstdio>

// Only waits and looks; it does not take the guard. A guard that stays held costs the caller about
// a second, 501 sleeps of 2 ms, before the 0.
Int32 myApiWrapper::checkMutex()
{
    Int32 sleeps = 0;
    while (busy.load() != 0)
    {
        GeSleep(2);
        if (++sleeps > kMaxSleeps)
        {
            GePrint(String("lock failed..."));
            return 0;
        }
    }
    return 1;
}

Int32 myApiWrapper::lock()
{
    // Covers both the test and the store, so two threads cannot both find the flag at 0 and take
    // it. The locker ends with this method while busy stays set. A holder that calls lock again
    // waits for itself and gets 0.
    AutoLocker locker(autoLock);
    const Int32 free = checkMutex();
    if (free)
        busy.store(1);
    return free;
}

void myApiWrapper::unlock()
{
    // Does not take autoLock: a waiter keeps that during its sleeps, so the holder would be stuck
    // here until the waiter gave up.
    busy.store(0);
}

void myApiWrapper::restartRendering()
{
    guarded([] { Zizuza::ApiRenderEngine::restartRendering(); });
}

void myApiWrapper::pauseRendering()
{
    guarded([] { Zizuza::ApiRenderEngine::pauseRendering(); });
}

void myApiWrapper::continueRendering()
{
    guarded([] { Zizuza::ApiRenderEngine::continueRendering(); });
}

Bool myApiWrapper::isRenderingPaused()
{
    bool paused = false;
    guarded([&paused] { paused = Zizuza::ApiRenderEngine::isRenderingPaused(); });
    return paused;
}

// A pass that the engine does not list leaves its sample and time entries in record as they were;
// the change level does not depend on the pass.
void myApiWrapper::readPassStatistics(Zizuza::RenderPassId pass, RenderInfo& record, Zizuza::Vec2<unsigned int>& size, bool estimate)
{
    Zizuza::ApiArray<Zizuza::RenderPassStats> stats;
    Zizuza::Vec2<uint32_t> engineSize {0, 0};
    Zizuza::ApiRenderEngine::getAllRenderPassesStatistics(engineSize, record.changeLevel, stats);
    size = {engineSize.x, engineSize.y};
    for (size_t i = 0; i < stats.size; ++i)
    {
        const Zizuza::RenderPassStats& entry = stats.data[i];
        if (entry.renderPassId != pass)
            continue;
        record.calculatedSamples = uint32_t(SaturateToInt64(entry.calculatedSamples));
        record.blendedSamples = uint32_t(SaturateToInt64(entry.blendedSamples));
        record.maxSamples = uint32_t(SaturateToInt64(entry.maxSamples));
        record.samplesPerSecond = entry.samplesPerSecond;
        record.renderTime = entry.renderTime;
        if (estimate)
        {
            // Estimates the total time, not the rest: 16 of 64 samples after 3725 s give 3725 /
            // 0.25 = 14900 s. No samples or no maximum give 0 instead of a division by zero.
            const double done = record.maxSamples > 0 ? double(record.calculatedSamples) / double(record.maxSamples) : 0.0;
            record.estimatedTime = done != 0.0 ? record.renderTime / done : 0.0;
        }
    }
    // The engine provides the array and takes it back here, after the last entry was read.
    Zizuza::ApiRenderEngine::freeRenderPassStatistics(stats);
}

void myApiWrapper::getResultStatistics(Zizuza::RenderPassId pass, RenderInfo& record, Zizuza::Vec2<unsigned int> size)
{
    // Without the estimate, estimatedTime keeps its earlier value.
    guarded([&] { readPassStatistics(pass, record, size, false); });
}

Int32 myApiWrapper::getZizuzaStatistics(RenderInfo& record, Zizuza::RenderPassId pass)
{
    // One hold spans the pass, texture and memory reads, so no other guarded call comes between
    // them.
    if (!lock())
        return 0;
    Zizuza::Vec2<unsigned int> size {0, 0};
    readPassStatistics(pass, record, size, true);
    size_t rgb32 = 0, rgb64 = 0, grey8 = 0, grey16 = 0;
    Zizuza::ApiRenderEngine::getTexturesStatistic(rgb32, rgb64, grey8, grey16);
    record.rgb32Textures = rgb32;
    record.rgb64Textures = rgb64;
    record.grey8Textures = grey8;
    record.grey16Textures = grey16;
    // Displaced triangles come before triangles in the engine's order.
    Zizuza::ApiRenderEngine::getMemoryUsage(record.usedMemory, record.freeMemory, record.totalMemory, record.displacedTriangles,
                                            record.triangles, record.hairSegments, record.meshes);
    record.width = size.x;
    record.height = size.y;
    unlock();
    return 1;
}

String myApiWrapper::getZizuzaTextureStatisticsString()
{
    size_t rgb32 = 0, rgb64 = 0, grey8 = 0, grey16 = 0;
    Zizuza::ApiRenderEngine::getTexturesStatistic(rgb32, rgb64, grey8, grey16);
    char text[160];
    // Four longs of up to 20 characters and the fixed text stay below the 160 bytes.
    std::snprintf(text, sizeof text, " grey8/16: %ld/%ld  rgb32/64: %ld/%ld", long(grey8), long(grey16), long(rgb32), long(rgb64));
    return String(text);
}

String myApiWrapper::getZizuzaStatisticsString(Zizuza::RenderPassId pass, Int32 flags, String& progressText, String& speedText,
                                               String& timeText, String& samplesText, RenderInfo& record, String& textureText)
{
    // Read into a separate record, so that a failed lock leaves the caller's last values to be
    // formatted again.
    RenderInfo fresh;
    if (getZizuzaStatistics(fresh, pass))
        record = fresh;
    StatisticsTexts texts;
    // Passed in because formatStatistics leaves the progress text alone when there are no samples;
    // the copy back would otherwise blank it.
    texts.progress = progressText;
    formatStatistics(record, flags, getZizuzaTextureStatisticsString, texts);
    progressText = texts.progress;
    speedText = texts.speed;
    timeText = texts.time;
    samplesText = texts.samples;
    // Without samples the texture text shows the dots too; otherwise only flag 2 asks for it.
    if (!texts.line.Content() || (flags & 2))
        textureText = texts.textures;
    return texts.line;
}
