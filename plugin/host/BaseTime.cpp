/*
 * Turns document time into frames, clamps floats to integer ranges and reads the local clock.
 */
#include "BaseTime.h"

#include <cmath>
#include <ctime>
#include <limits>

Int32 SaturateToInt32(Float v)
{
    // NaN would fail both range checks and reach the cast, where the result is undefined, so it is
    // caught first.
    if (std::isnan(v))
        return 0;
    if (v >= Float(std::numeric_limits<Int32>::max()))
        return std::numeric_limits<Int32>::max();
    if (v <= Float(std::numeric_limits<Int32>::min()))
        return std::numeric_limits<Int32>::min();
    return Int32(v);
}

Int64 SaturateToInt64(Float v)
{
    if (std::isnan(v))
        return 0;
    // 2^63 is exact as a double; anything at or beyond it clamps.
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<Int64>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<Int64>::min();
    return Int64(v);
}

Int32 BaseTime::GetFrame(Float fps) const
{
    // Frame 7 at 30 fps may come out as 6.9999999; adding a half before the floor still gives 7.
    return SaturateToInt32(std::floor(Get() * fps + 0.5));
}

void GetDateTimeNow(DateTime& t)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
}
