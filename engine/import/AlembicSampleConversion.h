#pragma once
// Moving archive samples into attribute arrays: typed array samples become ConstRefArrays, and
// the first and last sample times of a schema or property give its animation range.

#include <string>
#include <utility>

#include "base/ApiRecords.h"
#include "import/abcreader/ArraySample.h"
#include "import/abcreader/ICurvesSchema.h"
#include "import/abcreader/IPolyMeshSchema.h"
#include "import/abcreader/IScalarProperty.h"
#include "import/abcreader/ISubDSchema.h"
#include "nodes/ConstRefArray.h"

// The key of the array sample an attribute holds, and whether any source of it was animated.
struct SampleKeyEntry
{
    AbcReader::ArraySampleKey key;
    bool animated = false;
};

// Copies every element of a numeric sample, component by component, into a new array of T
// (whose components must be the sample's values). An empty sample gives an empty array.
template <typename T>
RefPtr<ConstRefArray<T>> constRefArrayFromSample(const AbcReader::ArraySample& sample);

// Each (u, v) becomes (u, v, 0).
RefPtr<ConstRefArray<Zizuza::Vec3<float>>> uvSampleToVec3Array(const AbcReader::ArraySample& sample);
// Copies of the texts of a string sample; null for an empty one.
RefPtr<ConstRefArray<const char*>> stringSampleToArray(const AbcReader::ArraySample& sample);

// Times of the first and last sample; (0, 0) when there is none, so that an object without
// samples counts as not animated.
using TimeRange = std::pair<float, float>;
TimeRange sampleTimeRange(const AbcReader::IPolyMeshSchema& schema);
TimeRange sampleTimeRange(const AbcReader::ISubDSchema& schema);
TimeRange sampleTimeRange(const AbcReader::ICurvesSchema& schema);
TimeRange sampleTimeRange(const AbcReader::IScalarProperty& property);
TimeRange sampleTimeRange(const AbcReader::TimeSamplingPtr& sampling, size_t numSamples);
inline bool isEmptyRange(const TimeRange& range)
{
    return !(range.first < range.second);
}
