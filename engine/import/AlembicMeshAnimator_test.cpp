#include "import/AlembicMeshAnimator.h"

#include <gtest/gtest.h>

#include "import/AbcImportTestSupport.h"

namespace alembicMeshAnimatorTest
{
using namespace abcImportTest;

const std::vector<float> quad = flat({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});

struct Animated
{
    MeshAttributes attributes;
    RefPtr<AlembicArchive> archive;
    RefPtr<AlembicGeometryReader> reader;
    RefPtr<AlembicMeshAnimator> animator;

    explicit Animated(MemoryArchive& builder)
        : archive(new AlembicArchive(builder.archive())),
          reader(AlembicGeometryReader::create(attributes.container))
    {
        const IPolyMeshSchema schema(archive->findObject("mesh"));
        animator = RefPtr<AlembicMeshAnimator>(new AlembicMeshAnimator(archive, reader, schema));
    }
    AttributeValue& value(AttributeId id) { return attributes.container.valueById(id); }
};

// A named quad whose positions and visibility are sampled at the given times.
void addSampledMesh(MemoryArchive& builder, const std::vector<double>& positionTimes,
                    const std::vector<double>& visibilityTimes, const std::vector<int8_t>& visibility)
{
    const uint32_t positions = addSampling(builder, positionTimes);
    std::vector<std::vector<float>> samples;
    for (size_t i = 0; i < positionTimes.size(); ++i)
    {
        samples.push_back(quad);
        samples.back()[0] = float(i);
    }
    MemoryCompound& geom = addPolyMesh(builder.top(), "mesh", samples, {4}, {0, 1, 2, 3}, positions);
    MemoryCompound& arbitrary = geom.addCompound(".arbGeomParams");
    MemoryCompound& ids = arbitrary.addCompound(
        "vazivudodaro_objectids", MetaData{{"podName", "string"}, {"podExtent", "1"}, {"geoScope", "uni"}});
    ids.addArray(".vals", {kStringPOD, 1}, {{"geoScope", "uni"}}).addArrayTexts({"layer"});
    ids.addArray(".indices", {kUint32POD, 1}).addArrayValues(std::vector<uint32_t>{0});
    if (!visibilityTimes.empty())
        addVisibility(*builder.top().child(0), visibility, addSampling(builder, visibilityTimes));
}

TEST(AlembicMeshAnimator, TimeRangeJoinsPositionsAndVisibility)
{
    const struct
    {
        const char* what;
        std::vector<double> positions;
        std::vector<double> visibility;
        float first, last;
    } cases[] = {
        {"one position sample", {3.0}, {1.0, 5.0}, 1.0f, 5.0f},
        {"both animated", {0.0, 2.0}, {1.0, 5.0}, 0.0f, 5.0f},
        {"no visibility", {0.0, 2.0}, {}, 0.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        addSampledMesh(builder, c.positions, c.visibility, std::vector<int8_t>(c.visibility.size(), 1));
        Animated animated(builder);
        const Zizuza::Vec2<float> span = animated.animator->timeSpan();
        EXPECT_EQ(span.x, c.first) << c.what;
        EXPECT_EQ(span.y, c.last) << c.what;
    }
}

TEST(AlembicMeshAnimator, HiddenObjectsHaveNoGeometryButKeepTheirNames)
{
    MemoryArchive builder;
    addSampledMesh(builder, {0.0}, {0.0, 1.0}, {1, 0});
    Animated animated(builder);
    ASSERT_EQ(animated.animator->update(0.0f), 0);
    ASSERT_TRUE(animated.animator->hasGeometry());

    AttributeValue& vertices = animated.value(A_VERTICES);
    AttributeValue& objects = animated.value(A_OBJECT_NAMES);
    animated.animator->apply(0.0f, vertices);
    animated.animator->apply(0.0f, objects);
    EXPECT_EQ(vertices.getFloat3Array()->size(), 4u);
    EXPECT_EQ(textsOf(objects.getStringArray()), std::vector<std::string>{"layer"});

    animated.animator->apply(1.0f, vertices);
    animated.animator->apply(1.0f, objects);
    EXPECT_FALSE(animated.animator->hasGeometry());
    EXPECT_TRUE(vertices.getFloat3Array()->empty());
    EXPECT_EQ(textsOf(objects.getStringArray()), std::vector<std::string>{"layer"});
}

TEST(AlembicMeshAnimator, ATimeIsReadOnceAndAClosedArchiveNotAtAll)
{
    MemoryArchive builder;
    addSampledMesh(builder, {0.0, 1.0}, {}, {});
    Animated animated(builder);
    ASSERT_EQ(animated.animator->update(0.5f), 0);
    animated.reader->clearChanged();
    EXPECT_EQ(animated.animator->update(0.5f), 0);
    EXPECT_FALSE(animated.reader->changed()) << "the same time reads nothing";

    AttributeValue& vertices = animated.value(A_VERTICES);
    animated.animator->apply(0.5f, vertices);
    const auto before = vertices.getFloat3Array();
    animated.archive->close();
    EXPECT_EQ(animated.animator->update(1.0f), AlembicMeshAnimator::archiveClosed);
    animated.animator->apply(1.0f, vertices);
    EXPECT_EQ(vertices.getFloat3Array().get(), before.get());
}

// Curves (hair) and subdivision surfaces animate as meshes do: the positions of the sample at
// the time, over the time span of their samples.
TEST(AlembicMeshAnimator, CurvesAndSubdivisionSurfacesFollowTheirPositionSamples)
{
    for (const bool curves : {true, false})
    {
        SCOPED_TRACE(curves ? "curves" : "subdivision surface");
        MemoryArchive builder;
        const uint32_t ts = addSampling(builder, {0.0, 2.0});
        MemoryCompound& geom = builder.top().addChild("shape", curves ? kCurvesInfo : kSubDInfo).schema();
        MemoryProperty& p = geom.addArray("P", {kFloat32POD, 3}, {}, ts);
        std::vector<float> moved = quad;
        moved[0] = 7.5f;
        p.addArrayValues(quad);
        p.addArrayValues(moved);
        if (curves)
        {
            geom.addArray("nVertices", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{4});
            const uint8_t linear[4] = {kLinear, kNonPeriodic, kNoBasis, 0};
            geom.addScalar("curveBasisAndType", {kUint8POD, 4}).addScalarSample(linear);
        }
        else
        {
            geom.addArray(".faceIndices", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{0, 1, 2, 3});
            geom.addArray(".faceCounts", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{4});
        }
        MeshAttributes attributes;
        RefPtr<AlembicArchive> archive(new AlembicArchive(builder.archive()));
        RefPtr<AlembicGeometryReader> reader = AlembicGeometryReader::create(attributes.container);
        const AbcReader::IObject object = archive->findObject("shape");
        RefPtr<AlembicMeshAnimator> animator =
            curves ? RefPtr<AlembicMeshAnimator>(new AlembicMeshAnimator(archive, reader, ICurvesSchema(object)))
                   : RefPtr<AlembicMeshAnimator>(new AlembicMeshAnimator(archive, reader, ISubDSchema(object)));
        EXPECT_EQ(animator->timeSpan().x, 0.0f);
        EXPECT_EQ(animator->timeSpan().y, 2.0f);
        AttributeValue& points = attributes.container.valueById(curves ? A_HAIR_VERTICES : A_VERTICES);
        for (const auto& [time, x] : {std::pair<float, float>{2.0f, 7.5f}, std::pair<float, float>{0.0f, 0.0f}})
        {
            ASSERT_EQ(animator->update(time), 0) << time;
            EXPECT_TRUE(animator->hasGeometry());
            animator->apply(time, points);
            const auto array = points.getFloat3Array();
            ASSERT_TRUE(array && array->size() == 4u) << time;
            EXPECT_EQ((*array)[0].x, x) << time;
            EXPECT_EQ((*array)[1].x, 1.0f) << time;
        }
    }
}

TEST(AlembicSampleConversion, TimeRangesOfFewSamples)
{
    MemoryArchive builder;
    MemoryCompound& properties = builder.top().addChild("a").properties();
    properties.addScalar("none", {kInt8POD, 1});
    const uint32_t ts = addSampling(builder, {2.5});
    properties.addScalar("one", {kInt8POD, 1}, {}, ts).addScalarValue(int8_t(1));
    const IObject a(builder.archive().getTop(), "a");
    EXPECT_EQ(sampleTimeRange(IScalarProperty(a.getProperties(), "none")), TimeRange(0.0f, 0.0f));
    EXPECT_EQ(sampleTimeRange(IScalarProperty(a.getProperties(), "one")), TimeRange(2.5f, 2.5f));
    EXPECT_EQ(sampleTimeRange(IScalarProperty()), TimeRange(0.0f, 0.0f));
}
} // namespace alembicMeshAnimatorTest
