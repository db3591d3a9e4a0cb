#include "import/AlembicMeshAnimator.h"

#include <cmath>
#include <limits>

#include "base/Log.h"
#include "import/abcreader/Visibility.h"

AlembicMeshAnimator::AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive,
                                         const RefPtr<AlembicGeometryReader>& reader,
                                         const AbcReader::IPolyMeshSchema& schema)
    : AlembicMeshAnimator(archive, reader, schema.getObject(), schema.getFaceCountsProperty(), sampleTimeRange(schema))
{
}

AlembicMeshAnimator::AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive,
                                         const RefPtr<AlembicGeometryReader>& reader,
                                         const AbcReader::ICurvesSchema& schema)
    : AlembicMeshAnimator(archive, reader, schema.getObject(), schema.getNumVerticesProperty(), sampleTimeRange(schema))
{
}

AlembicMeshAnimator::AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive,
                                         const RefPtr<AlembicGeometryReader>& reader,
                                         const AbcReader::ISubDSchema& schema)
    : AlembicMeshAnimator(archive, reader, schema.getObject(), schema.getFaceCountsProperty(), sampleTimeRange(schema))
{
}

AlembicMeshAnimator::AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive,
                                         const RefPtr<AlembicGeometryReader>& reader, const AbcReader::IObject& object,
                                         const AbcReader::IArrayProperty& counts, TimeRange range)
    : archive(archive),
      geometryReader(reader),
      visibility(AbcReader::GetVisibilityProperty(object)),
      counts(counts),
      lastTime(std::numeric_limits<float>::quiet_NaN()),
      range(range)
{
    if (!visibility.valid())
        return;
    const TimeRange visible = sampleTimeRange(visibility);
    if (isEmptyRange(this->range))
        this->range = visible;
    else if (!isEmptyRange(visible))
        this->range = {std::min(this->range.first, visible.first), std::max(this->range.second, visible.second)};
}

int AlembicMeshAnimator::update(float time)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    if (!archive || !archive->isOpen())
        return archiveClosed;
    if (time == lastTime)
        return status;
    lastTime = time;
    const AbcReader::ISampleSelector selector{double(time)};
    try
    {
        if (visibility.valid())
            geometry = visibility.getValue(selector) != AbcReader::kVisibilityHidden;
        else
        {
            AbcReader::Dimensions dimensions;
            counts.getDimensions(dimensions, selector);
            geometry = dimensions.numPoints() != 0;
        }
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        status = AlembicGeometryReader::readLibraryError;
        return status;
    }
    if (!geometry)
        return 0;
    status = geometryReader->readAt(counts.getObject(), lastTime);
    return status;
}

bool AlembicMeshAnimator::hasGeometry() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return geometry;
}

void AlembicMeshAnimator::apply(const float& time, AttributeValue& value)
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    // The reader may be shared: its answer must be the sample this update read.
    const std::lock_guard<std::recursive_mutex> readerGuard(geometryReader->lock());
    if (update(time) != 0)
        return;
    const AttributeId id = value.info->id;
    if (geometry || id == A_MATERIAL_NAMES || id == A_OBJECT_NAMES)
        value.assign(geometryReader->value(id));
    else
        value.reset();
}

Zizuza::Vec2<float> AlembicMeshAnimator::timeSpan() const
{
    const std::lock_guard<std::recursive_mutex> guard(lock);
    return {range.first, range.second};
}
