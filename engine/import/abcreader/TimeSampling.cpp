/*
 * Turns sample indices into times and times into indices. The constructor checks the stored times
 * once, and the lookups rely on it: times that strictly increase are what makes the binary
 * searches valid. A selector goes through these searches only when it holds no index.
 */
#include "TimeSampling.h"

#include "AbcException.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace AbcReader {

namespace timeSamplingDetail {

std::string describe(double value)
{
    char text[32];
    // 17 significant digits tell any two doubles apart, so two nearly equal times do not print
    // alike. The longest result, 24 characters, fits.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace timeSamplingDetail

TimeSamplingType::TimeSamplingType(uint32_t samplesPerCycle, chrono_t timePerCycle)
    : mSamplesPerCycle(samplesPerCycle), mTimePerCycle(timePerCycle)
{
}

// One stored time keeps the rule that mTimes is not empty.
TimeSampling::TimeSampling() : mTimes{0.0} {}

TimeSampling::TimeSampling(const TimeSamplingType& type, std::vector<chrono_t> storedTimes)
    : mType(type), mTimes(std::move(storedTimes))
{
    using timeSamplingDetail::describe;
    if (mTimes.empty())
        throw Exception("a time sampling without times");
    for (size_t i = 0; i < mTimes.size(); ++i)
    {
        if (!std::isfinite(mTimes[i]))
            throw Exception("time " + std::to_string(i) + " of a time sampling is not finite");
        // Equal times are refused too, as two samples at one time would leave the searches without
        // a clear answer.
        if (i > 0 && !(mTimes[i] > mTimes[i - 1]))
            throw Exception("times of a time sampling are not increasing: " + describe(mTimes[i - 1]) + " then "
                            + describe(mTimes[i]));
    }
    // The remaining rules concern the cycle, which an acyclic sampling does not have.
    if (mType.isAcyclic())
        return;
    const chrono_t period = mType.getTimePerCycle();
    if (!std::isfinite(period) || !(period > 0.0))
        throw Exception("time per cycle " + describe(period) + " is not a positive number");
    if (mType.getNumSamplesPerCycle() != mTimes.size())
        throw Exception("a cyclic time sampling of " + std::to_string(mType.getNumSamplesPerCycle())
                        + " samples per cycle stores " + std::to_string(mTimes.size()) + " times");
    // The next cycle must start after this one ends, or sample times would not increase.
    if (!(mTimes.back() < mTimes.front() + period))
        throw Exception("times of a cyclic time sampling span " + describe(mTimes.back() - mTimes.front())
                        + ", not less than the time per cycle " + describe(period));
}

chrono_t TimeSampling::getSampleTime(index_t index) const
{
    if (index < 0)
        throw Exception("negative sample index " + std::to_string(index));
    if (mType.isAcyclic())
    {
        if (size_t(index) >= mTimes.size())
            throw Exception("sample " + std::to_string(index) + " lies past the " + std::to_string(mTimes.size())
                            + " times of an acyclic time sampling");
        return mTimes[size_t(index)];
    }
    const index_t perCycle = index_t(mTimes.size());
    // With times 1, 2, 3 and a period of 3, index 7 gives 2 + 2 * 3 = 8.
    return mTimes[size_t(index % perCycle)] + double(index / perCycle) * mType.getTimePerCycle();
}

index_t TimeSampling::usableSamples(index_t numSamples) const
{
    if (numSamples <= 0)
        throw Exception("no samples to read");
    // An acyclic sampling knows no time past its last stored one.
    if (mType.isAcyclic() && numSamples > index_t(mTimes.size()))
        return index_t(mTimes.size());
    return numSamples;
}

std::pair<index_t, chrono_t> TimeSampling::getFloorIndex(chrono_t time, index_t numSamples) const
{
    const index_t count = usableSamples(numSamples);
    // The last index whose time is not after time + tolerance; 0 when even the first is.
    index_t lo = 0;
    index_t hi = count - 1;
    // A time before the first sample gets the first one, not an error.
    if (!(getSampleTime(0) <= time + kTimeTolerance))
        return {0, getSampleTime(0)};
    while (lo < hi)
    {
        // Rounds up, because lo = mid must advance: with lo 0 and hi 1, rounding down would give 0
        // again without end.
        const index_t mid = lo + (hi - lo + 1) / 2;
        if (getSampleTime(mid) <= time + kTimeTolerance)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {lo, getSampleTime(lo)};
}

std::pair<index_t, chrono_t> TimeSampling::getCeilIndex(chrono_t time, index_t numSamples) const
{
    const index_t count = usableSamples(numSamples);
    // The first index whose time is not before time - tolerance; the last when none is.
    index_t lo = 0;
    index_t hi = count - 1;
    // A time after the last sample gets the last one.
    if (!(getSampleTime(hi) >= time - kTimeTolerance))
        return {hi, getSampleTime(hi)};
    while (lo < hi)
    {
        // Rounds down, the reverse of the floor search, because here hi = mid must shrink the
        // range.
        const index_t mid = lo + (hi - lo) / 2;
        if (getSampleTime(mid) >= time - kTimeTolerance)
            hi = mid;
        else
            lo = mid + 1;
    }
    return {lo, getSampleTime(lo)};
}

std::pair<index_t, chrono_t> TimeSampling::getNearIndex(chrono_t time, index_t numSamples) const
{
    const auto floor = getFloorIndex(time, numSamples);
    const auto ceil = getCeilIndex(time, numSamples);
    if (floor.first == ceil.first)
        return floor;
    // A tie goes to the later sample: 1.5 between 1 and 2 gives 2.
    return time - floor.second < ceil.second - time ? floor : ceil;
}

index_t ISampleSelector::getIndex(const TimeSampling& sampling, index_t numSamples) const
{
    if (numSamples <= 0)
        throw Exception("no samples to read");
    // A requested index wins over the time and is limited to the last sample: 9 of 3 samples
    // becomes 2. A negative one means that the time decides.
    if (mRequestedIndex >= 0)
        return mRequestedIndex < numSamples ? mRequestedIndex : numSamples - 1;
    switch (mType)
    {
    case kFloorIndex:
        return sampling.getFloorIndex(mRequestedTime, numSamples).first;
    case kCeilIndex:
        return sampling.getCeilIndex(mRequestedTime, numSamples).first;
    case kNearIndex:
    default:
        return sampling.getNearIndex(mRequestedTime, numSamples).first;
    }
}

} // namespace AbcReader
