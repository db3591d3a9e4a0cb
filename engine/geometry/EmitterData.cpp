#include "geometry/EmitterData.h"

void EmitterData::write(uint8_t*& cursor) const
{
    serial::put(cursor, emitterCount);
    serial::put(cursor, emitterMeshCount);
}

bool EmitterData::read(const uint8_t*& cursor, size_t available)
{
    if (available < serializedSize)
        return false;
    emitterCount = serial::get<int32_t>(cursor);
    emitterMeshCount = serial::get<int32_t>(cursor);
    return true;
}

namespace emitterDataDetail
{
template <typename T>
void restartArray(TrackedArray<T>& array)
{
    if (array.isShared())
        array.data.reset();
    if (!array.data)
        array.data = new RefVector<T>();
    else
        array.data->clear();
    array.stamp();
}
} // namespace emitterDataDetail

void TrackedEmitterData::reset(uint64_t level)
{
    changeLevel = level;
    emitterCount = 0;
    emitterMeshCount = 0;
    emitterDataDetail::restartArray(cdf);
    emitterDataDetail::restartArray(emitters);
    emitterDataDetail::restartArray(materialWeights);
}

void TrackedEmitterData::copyTo(EmitterData& target) const
{
    target.changeLevel = changeLevel;
    target.emitterCount = emitterCount;
    target.emitterMeshCount = emitterMeshCount;
    cdf.publishTo(target.cdf);
    emitters.publishTo(target.emitters);
    materialWeights.publishTo(target.materialWeights);
}
