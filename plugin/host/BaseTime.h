// Document time and wall-clock dates.
#pragma once

#include "HostTypes.h"

class BaseTime
{
public:
    BaseTime() = default;
    explicit BaseTime(Float seconds) : numerator_(seconds), denominator_(1.0) {}
    BaseTime(Float numerator, Float denominator) : numerator_(numerator), denominator_(denominator == 0.0 ? 1.0 : denominator) {}

    Float Get() const { return numerator_ / denominator_; }
    Float GetNumerator() const { return numerator_; }
    Float GetDenominator() const { return denominator_; }
    // The frame at this time. Stand-in choice: the nearest whole frame, so that a time made
    // from a frame gives that frame back; saturated to the int range, NaN gives 0.
    Int32 GetFrame(Float fps) const;
    bool operator==(const BaseTime& o) const { return Get() == o.Get(); }
    bool operator!=(const BaseTime& o) const { return !(*this == o); }
    bool operator<(const BaseTime& o) const { return Get() < o.Get(); }

private:
    Float numerator_ = 0.0;
    Float denominator_ = 1.0;
};

struct DateTime
{
    Int32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The local date and time now (the wall clock, not the host's clock).
void GetDateTimeNow(DateTime& t);

// Float to int conversion of the host: NaN gives 0, values beyond the range clamp to it.
Int32 SaturateToInt32(Float v);
Int64 SaturateToInt64(Float v);
