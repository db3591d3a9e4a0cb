#pragma once
// When the samples of a property lie in time, and which sample a time asks for.
//
// Three kinds: uniform (one time per cycle: start + i * timePerCycle), cyclic (n times repeated
// every timePerCycle) and acyclic (a plain list of times). Times are strictly increasing, so
// every lookup is a binary search. A time within kTimeTolerance of a sample counts as on it.

#include "AbcTypes.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace AbcReader {

class TimeSamplingType
{
public:
    static constexpr uint32_t kAcyclicNumSamples = UINT32_MAX;
    static constexpr double kAcyclicTimePerCycle = 1.7976931348623157e308 / 32.0;

    // Uniform, one sample per second.
    TimeSamplingType() = default;
    TimeSamplingType(uint32_t samplesPerCycle, chrono_t timePerCycle);
    static TimeSamplingType acyclic() { return TimeSamplingType(kAcyclicNumSamples, kAcyclicTimePerCycle); }

    uint32_t getNumSamplesPerCycle() const { return mSamplesPerCycle; }
    chrono_t getTimePerCycle() const { return mTimePerCycle; }
    bool isUniform() const { return mSamplesPerCycle == 1; }
    bool isCyclic() const { return mSamplesPerCycle > 1 && mSamplesPerCycle != kAcyclicNumSamples; }
    bool isAcyclic() const { return mSamplesPerCycle == kAcyclicNumSamples; }
    bool operator==(const TimeSamplingType& other) const
    {
        return mSamplesPerCycle == other.mSamplesPerCycle && mTimePerCycle == other.mTimePerCycle;
    }

private:
    uint32_t mSamplesPerCycle = 1;
    chrono_t mTimePerCycle = 1.0;
};

class TimeSampling
{
public:
    static constexpr chrono_t kTimeTolerance = 1e-5;

    // The identity sampling every archive has at index 0: uniform from 0, one per second.
    TimeSampling();
    // Throws Exception when the times do not fit the type: none, not finite, not strictly
    // increasing, a cycle not longer than its times, or a count that differs from the type's.
    TimeSampling(const TimeSamplingType& type, std::vector<chrono_t> storedTimes);

    const TimeSamplingType& getTimeSamplingType() const { return mType; }
    const std::vector<chrono_t>& getStoredTimes() const { return mTimes; }
    size_t getNumStoredTimes() const { return mTimes.size(); }

    // Throws for an index past the times of an acyclic sampling.
    chrono_t getSampleTime(index_t index) const;

    // Each answers (index, time of that index) among numSamples samples: floor is the last
    // sample at or before the time, ceil the first at or after it, near the closer of the two
    // (the later one on a tie). Times before the first or after the last sample give the first
    // or last sample. Throws when numSamples is 0: there is nothing to read.
    std::pair<index_t, chrono_t> getFloorIndex(chrono_t time, index_t numSamples) const;
    std::pair<index_t, chrono_t> getCeilIndex(chrono_t time, index_t numSamples) const;
    std::pair<index_t, chrono_t> getNearIndex(chrono_t time, index_t numSamples) const;

    bool operator==(const TimeSampling& other) const { return mType == other.mType && mTimes == other.mTimes; }

private:
    index_t usableSamples(index_t numSamples) const;

    TimeSamplingType mType;
    std::vector<chrono_t> mTimes;
};

// Which sample a read asks for: an index (clamped to the samples there are), or a time with
// the kind of lookup.
class ISampleSelector
{
public:
    enum TimeIndexType
    {
        kFloorIndex,
        kCeilIndex,
        kNearIndex
    };

    ISampleSelector() : mRequestedIndex(0) {}
    // Any integer is an index, so that ISampleSelector(0) means the first sample.
    template <class Integer, std::enable_if_t<std::is_integral_v<Integer>, int> = 0>
    ISampleSelector(Integer requestedIndex) : mRequestedIndex(index_t(requestedIndex))
    {
    }
    ISampleSelector(chrono_t requestedTime, TimeIndexType type = kNearIndex)
        : mRequestedIndex(-1), mRequestedTime(requestedTime), mType(type)
    {
    }

    index_t getRequestedIndex() const { return mRequestedIndex; }
    chrono_t getRequestedTime() const { return mRequestedTime; }
    TimeIndexType getRequestedTimeIndexType() const { return mType; }

    // Throws when numSamples is 0.
    index_t getIndex(const TimeSampling& sampling, index_t numSamples) const;

private:
    index_t mRequestedIndex;
    chrono_t mRequestedTime = 0.0;
    TimeIndexType mType = kNearIndex;
};

} // namespace AbcReader
