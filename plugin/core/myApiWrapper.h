// The engine access guard: serialises the few engine calls that may come from several host
// threads at once. A waiter sleeps in 2 ms steps and gives up on its 501st sleep.
#pragma once

#include <atomic>

#include "RenderInfo.h"
#include "StatisticsTexts.h"
#include "api/zizuza.h"
#include "c4d.h"

class myApiWrapper
{
public:
    static constexpr Int32 kMaxSleeps = 500;

    // 1 when the guard is free, 0 after giving up ("lock failed..." on the console).
    Int32 checkMutex();
    // 1 when taken. Only a caller whose lock answered 1 calls unlock.
    Int32 lock();
    void unlock();
    Bool isHeld() const { return busy.load() != 0; }

    void restartRendering();
    void pauseRendering();
    void continueRendering();
    // False also when the guard cannot be taken.
    Bool isRenderingPaused();

    // Sample counts, speed, render time and change level of the pass; unchanged when the guard
    // cannot be taken.
    void getResultStatistics(Zizuza::RenderPassId pass, RenderInfo& record, Zizuza::Vec2<unsigned int> size);
    // The whole record; 0 when the guard cannot be taken.
    Int32 getZizuzaStatistics(RenderInfo& record, Zizuza::RenderPassId pass);
    static String getZizuzaTextureStatisticsString();
    String getZizuzaStatisticsString(Zizuza::RenderPassId pass, Int32 flags, String& progressText, String& speedText,
                                     String& timeText, String& samplesText, RenderInfo& record, String& textureText);

private:
    // Makes the call under the guard; false, without the call, when the guard cannot be had.
    template <typename Call>
    bool guarded(Call&& call)
    {
        if (!lock())
            return false;
        call();
        unlock();
        return true;
    }
    // Fills the pass entries of record; the size the engine reports goes to size.
    void readPassStatistics(Zizuza::RenderPassId pass, RenderInfo& record, Zizuza::Vec2<unsigned int>& size, bool estimate);

    AutoLock autoLock;
    std::atomic<Int32> busy {0};
};
