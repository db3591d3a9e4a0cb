#include "import/AlembicSampleConversion.h"

#include <cstring>
#include <memory>
#include <vector>

#include "import/abcreader/TimeSampling.h"

template <typename T>
RefPtr<ConstRefArray<T>> constRefArrayFromSample(const AbcReader::ArraySample& sample)
{
    const size_t count = sample.getDataType().numBytes() == 0 ? 0 : sample.size();
    if (count == 0 || !sample.getData())
        return RefPtr<ConstRefArray<T>>(new ConstRefArray<T>());
    // The element type's components are the sample's stored values, so a byte copy is exact.
    if (sample.getDataType().numBytes() != sizeof(T))
        return RefPtr<ConstRefArray<T>>(new ConstRefArray<T>());
    std::unique_ptr<T[]> block(new T[count]);
    std::memcpy(block.get(), sample.getData(), count * sizeof(T));
    return RefPtr<ConstRefArray<T>>(new ConstRefArray<T>(std::move(block), count, count));
}

template RefPtr<ConstRefArray<Zizuza::Vec3<float>>> constRefArrayFromSample(const AbcReader::ArraySample&);
template RefPtr<ConstRefArray<Zizuza::Vec2<float>>> constRefArrayFromSample(const AbcReader::ArraySample&);
template RefPtr<ConstRefArray<float>> constRefArrayFromSample(const AbcReader::ArraySample&);
template RefPtr<ConstRefArray<int>> constRefArrayFromSample(const AbcReader::ArraySample&);

RefPtr<ConstRefArray<Zizuza::Vec3<float>>> uvSampleToVec3Array(const AbcReader::ArraySample& sample)
{
    const size_t count = sample.getDataType().numBytes() == sizeof(float) * 2 ? sample.size() : 0;
    if (count == 0 || !sample.getData())
        return RefPtr<ConstRefArray<Zizuza::Vec3<float>>>(new ConstRefArray<Zizuza::Vec3<float>>());
    const auto* uvs = static_cast<const float*>(sample.getData());
    std::unique_ptr<Zizuza::Vec3<float>[]> block(new Zizuza::Vec3<float>[count]);
    for (size_t i = 0; i < count; ++i)
        block[i] = {uvs[2 * i], uvs[2 * i + 1], 0.0f};
    return RefPtr<ConstRefArray<Zizuza::Vec3<float>>>(
        new ConstRefArray<Zizuza::Vec3<float>>(std::move(block), count, count));
}

RefPtr<ConstRefArray<const char*>> stringSampleToArray(const AbcReader::ArraySample& sample)
{
    if (sample.getDataType().pod != AbcReader::kStringPOD || !sample.getData())
        return nullptr;
    const size_t count = sample.size() * sample.getDataType().extent;
    return copyStringArray(static_cast<const std::string*>(sample.getData()), count);
}

TimeRange sampleTimeRange(const AbcReader::TimeSamplingPtr& sampling, size_t numSamples)
{
    if (!sampling || numSamples == 0)
        return {0.0f, 0.0f};
    return {float(sampling->getSampleTime(0)), float(sampling->getSampleTime(AbcReader::index_t(numSamples - 1)))};
}

TimeRange sampleTimeRange(const AbcReader::IPolyMeshSchema& schema)
{
    const auto& positions = schema.getPositionsProperty();
    return sampleTimeRange(positions.getTimeSampling(), positions.getNumSamples());
}

TimeRange sampleTimeRange(const AbcReader::ISubDSchema& schema)
{
    return sampleTimeRange(schema.getTimeSampling(), schema.getNumSamples());
}

TimeRange sampleTimeRange(const AbcReader::ICurvesSchema& schema)
{
    const auto& positions = schema.getPositionsProperty();
    return sampleTimeRange(positions.getTimeSampling(), positions.getNumSamples());
}

TimeRange sampleTimeRange(const AbcReader::IScalarProperty& property)
{
    if (!property.valid())
        return {0.0f, 0.0f};
    return sampleTimeRange(property.getTimeSampling(), property.getNumSamples());
}
