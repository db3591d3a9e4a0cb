// Short number texts, time texts and the pass progress tests of final renders.
#pragma once

#include <functional>

#include "RenderInfo.h"
#include "api/zizuza.h"
#include "c4d.h"

// Counts: "1.5m", "12k", "999".
String LSS(Int32 n);
// Bytes: "1.5Gb", "12Mb", "0Kb".
String MSS(uint64_t bytes);
String VectorToString(const Vector64& v);
// "h:mm:ss" of the hours, minutes and seconds.
String timeToStr(const DateTime& t);
// Hours, minutes and seconds of a duration; the date stays 1 January 2000.
DateTime secondsToTime(double seconds);

// The texts of getZizuzaStatisticsString, from a record that is already filled.
struct StatisticsTexts
{
    String line;
    String progress;
    String speed;
    String time;
    String samples;
    String textures;
};
// flags bit 1: samples, memory, geometry and change level; bit 2: size and textures (the
// texture text is asked for only then). Without samples the texts are "....", the progress
// text keeps what it held and the line is empty.
void formatStatistics(const RenderInfo& record, Int32 flags, const std::function<String()>& textureText, StatisticsTexts& texts);

// A pass with its target reached, or nearly so on a long one (above 16 samples and fewer than
// 2 missing).
bool passCountsAsFinished(const Zizuza::RenderPassStats& pass);

// Every pass finished; progress the least of the unfinished passes (1.0 when all are). Each
// unfinished pass shows "PASS:" name " samples:" calculated "/" maximum on the render's status
// line when there is volume data, else through userMsg.
int passesFinished(const Zizuza::ApiArray<Zizuza::RenderPassStats>& passes, float& progress, VolumeData* vd);
// The same over all passes, straight from the engine without the guard; the final render
// passes its volume data (null outside a render).
int renderFinishedAll(float& progress, VolumeData* vd);
String getPassName(long id);

// The engine's statistics of the pass through the controller's guard.
int renderFinished(Zizuza::RenderPassId pass, float& progress);
int renderFinished(Zizuza::RenderPassId pass, float& progress, unsigned int& calculated, unsigned int& maximum);
