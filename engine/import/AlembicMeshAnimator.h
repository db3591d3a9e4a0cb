#pragma once
// Keeps the array attributes of one mesh node in step with the time: for every time it decides
// whether the object has geometry (its visibility, else a non-empty counts sample), lets the
// geometry reader read that sample and answers each attribute from the reader.

#include <mutex>

#include "import/AlembicArchive.h"
#include "import/AlembicGeometryReader.h"
#include "import/AlembicSampleConversion.h"
#include "import/abcreader/IArrayProperty.h"
#include "import/abcreader/TypedProperties.h"
#include "nodes/AttributeAnimator.h"

class AlembicMeshAnimator : public AttributeAnimator
{
public:
    // The update's answer once the archive has been closed.
    static constexpr int archiveClosed = 9;

    AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive, const RefPtr<AlembicGeometryReader>& reader,
                        const AbcReader::IPolyMeshSchema& schema);
    AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive, const RefPtr<AlembicGeometryReader>& reader,
                        const AbcReader::ICurvesSchema& schema);
    AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive, const RefPtr<AlembicGeometryReader>& reader,
                        const AbcReader::ISubDSchema& schema);

    // Reads the sample of the time unless the time is the last one; the reader's status.
    int update(float time);
    bool hasGeometry() const;
    const RefPtr<AlembicGeometryReader>& reader() const { return geometryReader; }

    void apply(const float& time, AttributeValue& value) override;
    Zizuza::Vec2<float> timeSpan() const override;
    int sampleCount(Zizuza::Vec2<float>) const override { return 0; }
    // Not stored in scene files: the archive is read again on load.
    void dump(std::ostream&, unsigned, const std::string&) const override {}

private:
    AlembicMeshAnimator(const RefPtr<AlembicArchive>& archive, const RefPtr<AlembicGeometryReader>& reader,
                        const AbcReader::IObject& object, const AbcReader::IArrayProperty& counts, TimeRange range);

    mutable std::recursive_mutex lock;
    RefPtr<AlembicArchive> archive;
    RefPtr<AlembicGeometryReader> geometryReader;
    int status = 0;
    AbcReader::ICharProperty visibility;
    AbcReader::IArrayProperty counts;
    float lastTime;
    TimeRange range;
    bool geometry = false;
};
