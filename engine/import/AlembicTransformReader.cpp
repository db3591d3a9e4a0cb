#include "import/AlembicTransformReader.h"

#include <Imath/ImathMatrix.h>

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "base/MatrixConversion.h"
#include "import/abcreader/Visibility.h"
#include "nodes/AttributeValue.h"

namespace alembicTransformReaderDetail
{
Zizuza::Matrix<float> zeroMatrix()
{
    Zizuza::Matrix<float> zero;
    for (auto& row : zero.m)
        row = {0.0f, 0.0f, 0.0f, 0.0f};
    return zero;
}
} // namespace alembicTransformReaderDetail

using namespace alembicTransformReaderDetail;

bool isConstantIdentityTransform(const AbcReader::IXformSchema& schema)
{
    const bool marked = schema.getPropertyHeader("isNotConstantIdentity") != nullptr
                        || schema.getPropertyHeader(".isNotConstantIdentity") != nullptr;
    return !marked || schema.isConstantIdentity();
}

AlembicTransformReader::AlembicTransformReader(float scale)
    : scale(scale)
{
}

void AlembicTransformReader::mergeRange(TimeRange other)
{
    if (isEmptyRange(range))
        range = other;
    else if (!isEmptyRange(other))
        range = {std::min(range.first, other.first), std::max(range.second, other.second)};
}

void AlembicTransformReader::addSchema(const AbcReader::IXformSchema& schema)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    const size_t samples = schema.getNumSamples();
    if (samples == 0)
        return;
    if (!schema.isConstant())
        mergeRange(sampleTimeRange(schema.getTimeSampling(), samples));
    const AbcReader::ICharProperty visibility = AbcReader::GetVisibilityProperty(schema.getObject());
    if (visibility.valid())
        mergeRange(sampleTimeRange(visibility));
    visibilities.push_back(visibility);
    schemas.push_back(schema);
}

size_t AlembicTransformReader::schemaCount() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return schemas.size();
}

Zizuza::Matrix<float> AlembicTransformReader::matrixAt(size_t index, float time) const
{
    const AbcReader::IXformSchema& schema = schemas[index];
    try
    {
        const AbcReader::ICharProperty& visibility = visibilities[index];
        if (visibility.valid() && visibility.getValue(AbcReader::ISampleSelector(double(time)))
                                      == AbcReader::kVisibilityHidden)
            return zeroMatrix();
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return zeroMatrix();
    }
    try
    {
        const AbcReader::TimeSamplingPtr sampling = schema.getTimeSampling();
        const auto samples = AbcReader::index_t(schema.getNumSamples());
        const auto floor = sampling->getFloorIndex(double(time), samples);
        const auto ceil = sampling->getCeilIndex(double(time), samples);
        AbcReader::XformSample floorSample = schema.getValue(AbcReader::ISampleSelector(floor.first));
        if (floor.first == ceil.first)
            return toMatrix3x4(floorSample.getMatrix(), scale);
        const AbcReader::XformSample ceilSample = schema.getValue(AbcReader::ISampleSelector(ceil.first));
        const float w = float(time - floor.second) / float(ceil.second - floor.second);
        if (floorSample.isTopologyEqual(ceilSample))
        {
            for (size_t op = 0; op < floorSample.getNumOps(); ++op)
                for (size_t c = 0; c < floorSample.getOp(op).getNumChannels(); ++c)
                    floorSample[op].setChannelValue(c, ceilSample.getOp(op).getChannelValue(c) * w
                                                           + floorSample.getOp(op).getChannelValue(c) * (1 - w));
            return toMatrix3x4(floorSample.getMatrix(), scale);
        }
        const Zizuza::Matrix<float> a = toMatrix3x4(floorSample.getMatrix(), scale);
        const Zizuza::Matrix<float> b = toMatrix3x4(ceilSample.getMatrix(), scale);
        Zizuza::Matrix<float> blended;
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned c = 0; c < 4; ++c)
                (&blended.m[r].x)[c] = ((&b.m[r].x)[c] - (&a.m[r].x)[c]) * w + (&a.m[r].x)[c];
        return blended;
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return zeroMatrix();
    }
}

void AlembicTransformReader::evaluateMatrices(float time, std::vector<Zizuza::Matrix<float>>& matrices) const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    matrices.reserve(matrices.size() + schemas.size());
    for (size_t i = 0; i < schemas.size(); ++i)
        matrices.push_back(matrixAt(i, time));
}

void AlembicTransformReader::apply(const float& time, AttributeValue& value)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<Zizuza::Matrix<float>> matrices;
    evaluateMatrices(time, matrices);
    if (value.info->isArray)
        value.setMatrixArray(RefPtr<ConstRefArray<Zizuza::Matrix<float>>>(
            new ConstRefArray<Zizuza::Matrix<float>>(matrices.data(), matrices.size())));
    else if (!matrices.empty())
        value.setMatrix(matrices.front());
}

Zizuza::Vec2<float> AlembicTransformReader::timeSpan() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return {range.first, range.second};
}

int AlembicTransformReader::sampleCount(Zizuza::Vec2<float> interval) const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    int steps = 0;
    for (const AbcReader::IXformSchema& schema : schemas)
    {
        try
        {
            const AbcReader::TimeSamplingPtr sampling = schema.getTimeSampling();
            const auto samples = AbcReader::index_t(schema.getNumSamples());
            const auto floor = sampling->getFloorIndex(double(interval.x), samples);
            const auto ceil = sampling->getCeilIndex(double(interval.y), samples);
            if (ceil.second > floor.second)
            {
                const double x = double(ceil.first - floor.first) * double(interval.y - interval.x)
                                 / (ceil.second - floor.second);
                const double rounded = std::floor(x + 0.5);
                // Saturates: a step count beyond int is no count the compile can use anyway.
                steps = std::max(steps, rounded >= double(INT32_MAX) ? INT32_MAX : int(std::max(rounded, 0.0)));
            }
            if (floor.first == ceil.first)
                continue;
            const AbcReader::XformSample a = schema.getValue(AbcReader::ISampleSelector(floor.first));
            const AbcReader::XformSample b = schema.getValue(AbcReader::ISampleSelector(ceil.first));
            int turn = 0;
            for (size_t op = 0; op < std::min(a.getNumOps(), b.getNumOps()); ++op)
            {
                const AbcReader::XformOp& p = a.getOp(op);
                const AbcReader::XformOp& q = b.getOp(op);
                if (p.getType() != q.getType())
                    continue;
                double difference = 0.0;
                if (p.getType() == AbcReader::kRotateOperation)
                    difference = q.getAngle() - p.getAngle();
                else if (p.getType() == AbcReader::kRotateXOperation || p.getType() == AbcReader::kRotateYOperation
                         || p.getType() == AbcReader::kRotateZOperation)
                    difference = q.getChannelValue(0) - p.getChannelValue(0);
                const double extra = std::floor(std::fabs(difference) / 20.0);
                turn += std::isfinite(extra) && extra < 1e6 ? int(extra) : 1000000;
            }
            steps = std::max(steps, turn);
        }
        catch (const std::exception& failure)
        {
            Log::error("%s", failure.what());
        }
    }
    return steps;
}
