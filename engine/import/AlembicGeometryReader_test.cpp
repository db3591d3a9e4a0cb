#include "import/AlembicGeometryReader.h"

#include <gtest/gtest.h>

#include <functional>

#include "import/AbcImportTestSupport.h"

namespace alembicGeometryReaderTest
{
using namespace abcImportTest;

const std::vector<float> quad = flat({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});

struct Reading
{
    MeshAttributes attributes;
    RefPtr<AlembicGeometryReader> reader;
    IArchive archive;

    explicit Reading(MemoryArchive& builder, const std::function<void(AttributeContainer&)>& settings = {})
        : archive(builder.archive())
    {
        if (settings)
            settings(attributes.container);
        reader = AlembicGeometryReader::create(attributes.container);
    }
    IObject object(const std::string& name) const { return IObject(archive.getTop(), name); }
    int readAt(const std::string& name, float time)
    {
        const IObject o = object(name);
        if (ISubD::matches(o.getHeader()))
        {
            const ISubDSchema schema(o);
            reader->chooseUvSets(schema, schema.getArbGeomParams());
        }
        else if (IPolyMesh::matches(o.getHeader()))
        {
            const IPolyMeshSchema schema(o);
            reader->chooseUvSets(schema, schema.getArbGeomParams());
        }
        return reader->readAt(o, time);
    }
    std::vector<int> ints(AttributeId id) const { return arrayOf(reader->value(id).getIntArray()); }
    std::vector<float> floats(AttributeId id) const { return arrayOf(reader->value(id).getFloatArray()); }
    size_t float3Count(AttributeId id) const { return reader->value(id).getFloat3Array()->size(); }
    std::vector<std::string> texts(AttributeId id) const { return textsOf(reader->value(id).getStringArray()); }
};

TEST(AlembicGeometryReader, MeshChecksRejectIndicesOutsideTheArrays)
{
    const struct
    {
        const char* what;
        std::vector<int32_t> counts;
        std::vector<int32_t> indices;
        int status;
        const char* line;
    } cases[] = {
        {"a quad", {4}, {0, 1, 2, 3}, 0, nullptr},
        {"an index past the points", {4}, {0, 1, 2, 4}, 5, "Vertex index out of bounds."},
        {"a negative index", {4}, {0, -1, 2, 3}, 5, "Vertex index out of bounds."},
        {"fewer indices than the counts", {4, 3}, {0, 1, 2, 3}, 5, "Face index and face count list mismatch."},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        addPolyMesh(builder.top(), "mesh", {quad}, c.counts, c.indices);
        Reading reading(builder);
        LogLines log;
        EXPECT_EQ(reading.readAt("mesh", 0.0f), c.status) << c.what;
        if (c.line)
        {
            EXPECT_TRUE(log.has(c.line)) << c.what;
            EXPECT_TRUE(log.has("Parsing of mesh failed: /mesh")) << c.what;
            EXPECT_EQ(reading.float3Count(A_VERTICES), 0u) << c.what << ": the failure resets the arrays";
        }
        else
        {
            EXPECT_EQ(reading.float3Count(A_VERTICES), 4u);
            EXPECT_EQ(reading.ints(A_POLY_VERTEX_INDICES), c.indices);
            EXPECT_TRUE(reading.reader->value(A_CONSTANT_TOPOLOGY).getBool());
        }
    }
}

TEST(AlembicGeometryReader, AnimatedPositionsAreBlendedAndTheRestReadOnce)
{
    MemoryArchive builder;
    const uint32_t ts = addSampling(builder, {0.0, 1.0});
    std::vector<float> moved = quad;
    for (size_t i = 0; i < moved.size(); i += 3)
        moved[i] += 2.0f;
    addPolyMesh(builder.top(), "mesh", {quad, moved}, {4}, {0, 1, 2, 3}, ts);
    Reading reading(builder);
    ASSERT_EQ(reading.readAt("mesh", 0.0f), 0);
    const auto indicesBefore = reading.reader->value(A_POLY_VERTEX_INDICES).getIntArray();
    reading.reader->clearChanged();
    ASSERT_EQ(reading.readAt("mesh", 0.25f), 0);
    EXPECT_TRUE(reading.reader->changed());
    EXPECT_FLOAT_EQ((*reading.reader->value(A_VERTICES).getFloat3Array())[1].x, 1.5f);
    EXPECT_EQ(reading.reader->value(A_POLY_VERTEX_INDICES).getIntArray().get(), indicesBefore.get())
        << "topology is read once";
    ASSERT_EQ(reading.readAt("mesh", 1.0f), 0);
    EXPECT_FLOAT_EQ((*reading.reader->value(A_VERTICES).getFloat3Array())[1].x, 3.0f);
    EXPECT_TRUE(reading.reader->value(A_CONSTANT_TOPOLOGY).getBool());
}

TEST(AlembicGeometryReader, FaceSetsNameTheMaterialsOfTheirFaces)
{
    const struct
    {
        const char* what;
        std::vector<std::vector<int32_t>> sets;
        std::vector<std::string> names;
        std::vector<int> indices;
    } cases[] = {
        {"faces in no set", {{0, 1}, {1}, {3}}, {"s0", "s1", "s2", ""}, {0, 1, 3, 2, 3}},
        {"every face in a set", {{0, 1, 2}, {3, 4}}, {"s0", "s1"}, {0, 0, 0, 1, 1}},
        // Faces the mesh does not have name nothing.
        {"faces outside the mesh", {{0, 1, 2, 3, 4, 5, -1, 99}}, {"s0"}, {0, 0, 0, 0, 0}},
    };
    const std::vector<float> points = flat({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}});
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        addPolyMesh(builder.top(), "mesh", {points}, {3, 3, 3, 3, 3}, std::vector<int32_t>(15, 0));
        MemoryCompound& materialIds = builder.top().child(0)->schema();
        materialIds.addArray(".materialids", {kUint32POD, 1}).addArrayValues(std::vector<uint32_t>{9, 9, 9, 9, 9});
        materialIds.addArray(".materialnames", {kStringPOD, 1}).addArrayTexts({"ignored"});
        for (size_t s = 0; s < c.sets.size(); ++s)
            builder.top()
                .child(0)
                ->addChild("s" + std::to_string(s), kFaceSetInfo)
                .schema()
                .addArray(".faces", {kInt32POD, 1})
                .addArrayValues(c.sets[s]);
        Reading reading(builder);
        ASSERT_EQ(reading.readAt("mesh", 0.0f), 0) << c.what;
        EXPECT_EQ(reading.texts(A_MATERIAL_NAMES), c.names) << c.what;
        EXPECT_EQ(reading.ints(A_POLY_MATERIAL_INDICES), c.indices) << c.what;
    }
}

TEST(AlembicGeometryReader, SubdivisionSettingsFollowTheFileWithinTheirRanges)
{
    const struct
    {
        const char* scheme;
        int32_t boundary;
        int32_t level;
        int expectedScheme;
        int expectedBoundary;
        int expectedLevel;
    } cases[] = {
        {"loop", 0, 7, 2, 1, 7},
        {"catmull-clark", 1, 2, 1, 2, 2},
        // An unknown scheme keeps the setting; levels past the settings' range are clamped.
        {"bilinear", 2, 99, 1, 3, 10},
        {"subdiv", 0, -3, 3, 1, 0},
        {"loop", INT32_MAX, 0, 2, INT32_MAX, 0},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        MemoryObject& object = builder.top().addChild("subd", kSubDInfo);
        MemoryCompound& geom = object.schema();
        geom.addArray("P", {kFloat32POD, 3}).addArrayValues(quad);
        geom.addArray(".faceIndices", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{0, 1, 2, 3});
        geom.addArray(".faceCounts", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{4});
        geom.addArray(".creaseIndices", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{0, 1});
        geom.addArray(".creaseLengths", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{2});
        geom.addScalar(".scheme", {kStringPOD, 1}).addScalarValue(std::string(c.scheme));
        geom.addScalar(".interpolateBoundary", {kInt32POD, 1}).addScalarValue(c.boundary);
        geom.addScalar(".faceVaryingPropagateCorners", {kInt32POD, 1}).addScalarValue(int32_t(2));
        geom.addCompound(".userProperties").addScalar("vazivudodaro_subdiv_level", {kInt32POD, 1}).addScalarValue(c.level);
        Reading reading(builder);
        ASSERT_EQ(reading.readAt("subd", 0.0f), 0) << c.scheme;
        EXPECT_EQ(reading.reader->value(A_SUBD_SCHEME).getInt(), c.expectedScheme) << c.scheme;
        EXPECT_EQ(reading.reader->value(A_SUBD_BOUND_INTERP).getInt(), c.expectedBoundary) << c.scheme;
        EXPECT_EQ(reading.reader->value(A_SUBD_LEVEL).getInt(), c.expectedLevel) << c.scheme;
        EXPECT_TRUE(reading.reader->value(A_SUBD_FVR_PROPAGATE_CORNERS).getBool());
        EXPECT_EQ(reading.ints(A_SUBD_CREASE_LENGTH), std::vector<int>{2});
    }
}

TEST(AlembicGeometryReader, HairWidthsAndUvsBecomePerVertexAndPerHair)
{
    const std::vector<float> fiveVertices(15, 0.0f);
    struct Case
    {
        const char* what;
        std::function<void(MemoryCompound&)> add;
        int status;
        std::vector<float> widths;
        std::vector<float> firstUs;
    };
    const Case cases[] = {
        {"no widths: the default in file units", [](MemoryCompound&) {}, 0, {0.1f}, {}},
        {"constant widths",
         [](MemoryCompound& g) { g.addArray("width", {kFloat32POD, 1}, {{"geoScope", "con"}}).addArrayValues(std::vector<float>{0.25f}); },
         0, {0.25f}, {}},
        {"uniform widths",
         [](MemoryCompound& g) { g.addArray("width", {kFloat32POD, 1}, {{"geoScope", "uni"}}).addArrayValues(std::vector<float>{1, 2}); },
         0, {1, 1, 1, 2, 2}, {}},
        {"uniform widths short of the hairs",
         [](MemoryCompound& g) { g.addArray("width", {kFloat32POD, 1}, {{"geoScope", "uni"}}).addArrayValues(std::vector<float>{1}); },
         5, {}, {}},
        {"constant widths without a value",
         [](MemoryCompound& g) { g.addArray("width", {kFloat32POD, 1}, {{"geoScope", "con"}}).addArrayValues(std::vector<float>{}); },
         5, {}, {}},
        {"vertex uvs: those of each hair's first vertex",
         [](MemoryCompound& g) { g.addArray("uv", {kFloat32POD, 2}, {{"geoScope", "vtx"}}).addArrayValues(std::vector<float>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}); },
         0, {0.1f}, {0, 3}},
        {"vertex uvs short of the hairs",
         [](MemoryCompound& g) { g.addArray("uv", {kFloat32POD, 2}, {{"geoScope", "vtx"}}).addArrayValues(std::vector<float>{0, 0, 1, 1, 2, 2}); },
         5, {}, {}},
        {"uniform uvs short of the hairs",
         [](MemoryCompound& g) { g.addArray("uv", {kFloat32POD, 2}, {{"geoScope", "uni"}}).addArrayValues(std::vector<float>{7, 7}); },
         5, {}, {}},
    };
    for (const Case& c : cases)
    {
        MemoryArchive builder;
        c.add(addCurves(builder.top(), "hair", fiveVertices, {3, 2}));
        // A default of 1 mm with file units of centimetres: 0.1 units.
        Reading reading(builder, [](AttributeContainer& settings) {
            settings.valueById(A_GEOIMP_SCALE_UNIT).setInt(geometryImportScale::CENTIMETERS);
            settings.valueById(A_GEOIMP_DEFAULT_HAIR_THICKNESS).setFloat(0.001f);
        });
        LogLines log;
        EXPECT_EQ(reading.readAt("hair", 0.0f), c.status) << c.what;
        const std::vector<float> widths = reading.floats(A_HAIR_THICKNESS);
        ASSERT_EQ(widths.size(), c.widths.size()) << c.what;
        for (size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-6) << c.what;
        const auto uvs = reading.reader->value(A_HAIR_UVS).getFloat2Array();
        ASSERT_EQ(uvs->size(), c.firstUs.size()) << c.what;
        for (size_t i = 0; i < uvs->size(); ++i)
            EXPECT_EQ((*uvs)[i].x, c.firstUs[i]) << c.what;
        if (c.status == 5)
            EXPECT_TRUE(log.has("Parsing of curves failed: /hair")) << c.what;
    }
}

TEST(AlembicGeometryReader, HairCountsThatAreNotPositiveFail)
{
    for (const std::vector<int32_t>& counts : {std::vector<int32_t>{3, 0}, std::vector<int32_t>{-2, 5}})
    {
        MemoryArchive builder;
        addCurves(builder.top(), "hair", std::vector<float>(15, 0.0f), counts);
        Reading reading(builder);
        LogLines log;
        EXPECT_EQ(reading.readAt("hair", 0.0f), 5);
        EXPECT_TRUE(log.has("Parsing of curves failed: /hair"));
        EXPECT_TRUE(reading.ints(A_VERTICES_PER_HAIR).empty());
    }
}

TEST(AlembicGeometryReader, UvIndicesFollowTheirScope)
{
    const struct
    {
        const char* what;
        const char* scope;
        std::vector<uint32_t> indices;
        int status;
        std::vector<int> expected;
    } cases[] = {
        {"face-varying: as stored", "fvr", {3, 2, 1, 0}, 0, {3, 2, 1, 0}},
        {"vertex: through the corners", "vtx", {1, 0, 1, 0}, 0, {1, 0, 1, 0}},
        // A uniform index list that does not match the faces leaves the indices as they were:
        // none, so the four corners read the four values directly.
        {"uniform with too many indices", "uni", {0, 1, 0}, 0, {}},
        {"uniform", "uni", {1}, 0, {1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        MemoryCompound& geom = addPolyMesh(builder.top(), "mesh", {quad}, {4}, {0, 1, 2, 3});
        addIndexedV2f(geom, "uv", c.scope, {0, 0, 1, 0, 1, 1, 0, 1}, c.indices);
        Reading reading(builder);
        LogLines log;
        EXPECT_EQ(reading.readAt("mesh", 0.0f), c.status) << c.what;
        EXPECT_EQ(reading.ints(A_POLY_UVW_INDICES), c.expected) << c.what;
    }
}

TEST(AlembicGeometryReader, UniformIndicesAreNotBuiltFromCountsPastTheCorners)
{
    MemoryArchive builder;
    // One face claims a billion corners; the mesh check rejects it without the reader building
    // a billion indices first.
    MemoryCompound& geom = addPolyMesh(builder.top(), "mesh", {quad}, {1000000000}, {0, 1, 2, 3});
    geom.addArray("uv", {kFloat32POD, 2}, {{"geoScope", "uni"}}).addArrayValues(std::vector<float>{0, 0});
    Reading reading(builder);
    LogLines log;
    EXPECT_EQ(reading.readAt("mesh", 0.0f), 5);
    EXPECT_TRUE(log.has("Face index and face count list mismatch."));
}

TEST(AlembicGeometryReader, IndexedVertexChecks)
{
    const struct
    {
        const char* what;
        size_t values;
        std::vector<int> indices;
        bool ok;
        const char* line;
    } cases[] = {
        {"no indices, a value per corner", 4, {}, true, nullptr},
        {"no indices, no values", 0, {}, true, nullptr},
        {"no indices, other values", 3, {}, false, "Normal list size mismatch"},
        {"an index of -1", 4, {0, 1, 2, -1}, false, "Normal index out of range."},
        {"too few indices", 4, {0, 1}, false, "Normal index size mismatch."},
        {"indices in range", 2, {0, 1, 1, 0}, true, nullptr},
    };
    for (const auto& c : cases)
    {
        MeshAttributes attributes;
        std::vector<Zizuza::Vec3<float>> normals(c.values, Zizuza::Vec3<float>{0, 0, 1});
        attributes.container.valueById(A_NORMALS).setFloat3Array(
            RefPtr<ConstRefArray<Zizuza::Vec3<float>>>(new ConstRefArray<Zizuza::Vec3<float>>(normals.data(), normals.size())));
        attributes.container.valueById(A_POLY_NORMAL_INDICES).setIntArray(
            RefPtr<ConstRefArray<int>>(new ConstRefArray<int>(c.indices.data(), c.indices.size())));
        LogLines log;
        EXPECT_EQ(checkIndexedVertexAttribute(attributes.container, 4, A_NORMALS, A_POLY_NORMAL_INDICES), c.ok)
            << c.what;
        if (c.line)
            EXPECT_TRUE(log.has(c.line)) << c.what;
    }
}

TEST(AlembicGeometryReader, UvSetsArePickedByPreferredNameThenByOrder)
{
    const struct
    {
        const char* what;
        std::vector<const char*> arbitrary;
        std::vector<const char*> onSchema;
        const char* second;
        const char* third;
        bool fromSchema;
    } cases[] = {
        {"preferred names", {"uv2", "st", "uv3"}, {}, "uv2", "uv3", false},
        {"other names by order", {"b", "a"}, {}, "a", "b", false},
        {"the schema's own sets", {}, {"uv1", "uv"}, "uv1", "", true},
        {"none", {}, {}, "", "", false},
    };
    for (const auto& c : cases)
    {
        MemoryArchive builder;
        MemoryCompound& geom = addPolyMesh(builder.top(), "mesh", {quad}, {4}, {0, 1, 2, 3});
        for (const char* name : c.onSchema)
            geom.addArray(name, {kFloat32POD, 2}, {{"geoScope", "fvr"}}).addArrayValues(std::vector<float>(8, 0.0f));
        MemoryCompound& arbitrary = geom.addCompound(".arbGeomParams");
        for (const char* name : c.arbitrary)
            arbitrary.addArray(name, {kFloat32POD, 2}, {{"geoScope", "fvr"}}).addArrayValues(std::vector<float>(8, 0.0f));
        Reading reading(builder);
        const IPolyMeshSchema schema(reading.object("mesh"));
        reading.reader->chooseUvSets(schema, schema.getArbGeomParams());
        EXPECT_EQ(reading.reader->secondUvSet(), c.second) << c.what;
        EXPECT_EQ(reading.reader->thirdUvSet(), c.third) << c.what;
        EXPECT_EQ(reading.reader->uvSetsFromSchema(), c.fromSchema) << c.what;
        EXPECT_EQ(reading.reader->readAt(reading.object("mesh"), 0.0f), 0) << c.what;
        if (*c.second)
            EXPECT_EQ(reading.reader->value(A_UVWS_2).getFloat3Array()->size(), 4u) << c.what;
    }
}

TEST(AlembicGeometryReader, ObjectsOfOtherSchemasAreNoGeometry)
{
    MemoryArchive builder;
    addXform(builder.top(), "xform", {{{kTranslateOperation, {1, 2, 3}}}});
    Reading reading(builder);
    LogLines log;
    EXPECT_EQ(reading.reader->readAt(reading.object("xform"), 0.0f), 4);
    EXPECT_TRUE(log.has("Not a mesh or curves object."));
}
} // namespace alembicGeometryReaderTest
