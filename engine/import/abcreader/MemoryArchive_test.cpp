/*
 * Checks the readers against archives built in memory, so that the expected values and errors
 * stand beside the input that causes them. A typical test crafts a tree with a builder, freezes it
 * by calling archive() and then reads it through objects, properties, schemas or geometry
 * parameters; the first test instead compares archives on disk with their copies. The mesh tests
 * share one fixture, whose SetUp puts sound and deliberately broken parameters into a single tree.
 * Refusals are expected as exceptions, in several tests with a part of their message, while absent
 * properties and parameters are expected as invalid handles.
 */
#include "AbcTestSupport.h"
#include "IGeomParam.h"
#include "MemoryArchive.h"
#include "Visibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace memoryArchiveTest {

using namespace AbcReader;

// Each archive is walked twice, once from its file and once from its copy in memory. Both the
// collected text and the collected errors must agree, so a copy may neither lose a value nor hide
// or add an error.
TEST(MemoryArchive, CopiesOfTheTestArchivesAnswerAlike)
{
    SKIP_WITHOUT_ABC_DATA();
    for (const char* folder : {"valid", "usd"})
        for (const std::string& path : abcTestSupport::archivesIn(folder))
        {
            const IArchive original = IArchive::openFile(path);
            abcTestSupport::Walk fromFile;
            fromFile.archive(original);
            abcTestSupport::Walk fromCopy;
            fromCopy.archive(MemoryArchive::copyOf(original));
            EXPECT_EQ(fromFile.text, fromCopy.text) << path;
            EXPECT_EQ(fromFile.errors, fromCopy.errors) << path;
        }
}

TEST(MemoryArchive, BuiltArchivesRefuseChangesAndUnknownSamplings)
{
    MemoryArchive builder;
    // A new builder has just the sampling at index 0, so index 3 is unknown until samplings are
    // added.
    EXPECT_THROW(builder.top().properties().addScalar("p", {kInt32POD, 1}, {}, 3), Exception);
    EXPECT_THROW(builder.top().addChild("a/b"), Exception);
    EXPECT_THROW(builder.top().addChild(""), Exception);
    MemoryObject& child = builder.top().addChild("a");
    // The child was added without a schema, so there is no schema compound to hand out.
    EXPECT_THROW(child.schema(), Exception);
    // From here on the builder is frozen. The refusals below cover both the top and a node whose
    // reference was taken before the freeze, and the child count of 1 shows that the refused "b"
    // left no trace.
    const IArchive archive = builder.archive();
    EXPECT_THROW(builder.top().addChild("b"), Exception);
    EXPECT_THROW(child.properties().addCompound("c"), Exception);
    EXPECT_EQ(archive.getTop().getNumChildren(), 1u);
}

TEST(MemoryArchive, ReadsWithoutSamplesAreErrors)
{
    MemoryArchive builder;
    MemoryCompound& properties = builder.top().addChild("a").properties();
    properties.addScalar("scalar", {kInt32POD, 1});
    properties.addArray("array", {kFloat32POD, 3});
    // The archive handle is a temporary that is gone after this line; the object handle alone must
    // keep the tree readable for the rest of the test.
    const IObject a(builder.archive().getTop(), "a");
    const IInt32Property scalar(a.getProperties(), "scalar");
    const IP3fArrayProperty array(a.getProperties(), "array");
    // A property without samples counts as constant, so constancy alone does not promise that
    // sample 0 can be read. Values and keys must throw instead of giving a default.
    EXPECT_EQ(scalar.getNumSamples(), 0u);
    EXPECT_TRUE(scalar.isConstant());
    EXPECT_THROW(scalar.getValue(), Exception);
    EXPECT_THROW(array.getValue(), Exception);
    ArraySampleKey key;
    EXPECT_THROW(array.getKey(key, index_t(0)), Exception);
    // A property of another type is refused by name, a missing one is merely invalid.
    EXPECT_THROW(IFloatProperty(a.getProperties(), "scalar"), Exception);
    EXPECT_THROW(IInt32ArrayProperty(a.getProperties(), "array"), Exception);
    EXPECT_THROW(IScalarProperty(a.getProperties(), "array"), Exception);
    EXPECT_FALSE(IInt32Property(a.getProperties(), "none").valid());
}

TEST(MemoryArchive, ClosedArchivesReadNothingButKeepWhatWasDecoded)
{
    MemoryArchive builder;
    builder.top().addChild("a").properties().addScalar("p", {kInt32POD, 1}).addScalarValue(int32_t(7));
    IArchive archive = builder.archive();
    const IObject a(archive.getTop(), "a");
    const IInt32Property p(a.getProperties(), "p");
    // The value is read once before the archive is closed. The same call must throw afterwards, so
    // an earlier read does not make a later one work, whereas the name and the sample count came
    // with the handles and stay available.
    EXPECT_EQ(p.getValue(), 7);
    archive.close();
    EXPECT_FALSE(archive.isOpen());
    EXPECT_EQ(a.getFullName(), "/a");
    EXPECT_EQ(p.getNumSamples(), 1u);
    EXPECT_THROW(p.getValue(), Exception);
    EXPECT_THROW(a.getProperties(), Exception);
    EXPECT_THROW(archive.getTop(), Exception);
    EXPECT_THROW(IObject(archive.getTop(), "a"), Exception);
}

TEST(GeometryScope, ScopesComeFromTheGeoScopeText)
{
    const struct
    {
        const char* text;
        GeometryScope scope;
    } cases[] = {{"", kConstantScope},   {"con", kConstantScope},     {"uni", kUniformScope}, {"var", kVaryingScope},
                 {"vtx", kVertexScope}, {"fvr", kFacevaryingScope}, {"xyz", kUnknownScope}};
    for (const auto& c : cases)
    {
        MetaData metaData;
        // The empty case leaves the key out altogether, which must give the constant scope just as
        // the text "con" does. An unknown text such as "xyz" must not fall back to constant.
        if (*c.text)
            metaData.set("geoScope", c.text);
        EXPECT_EQ(GetGeometryScope(metaData), c.scope) << c.text;
    }
}

// A polygon mesh of one triangle with the parameters the tests read.
class CraftedMesh : public ::testing::Test
{
protected:
    // Builds the whole tree anew for each test. The references to compounds and objects stay
    // usable while siblings are added, since the nodes are held by shared pointers and do not move
    // when the lists of them grow.
    void SetUp() override
    {
        MemoryObject& object = mBuilder.top().addChild("mesh", kPolyMeshInfo);
        MemoryCompound& geom = object.schema();
        geom.addArray("P", {kFloat32POD, 3}, {{"geoScope", "vtx"}})
            .addArrayValues(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0});
        geom.addArray(".faceCounts", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{3});
        geom.addArray(".faceIndices", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{0, 1, 2});
        MemoryCompound& uv = geom.addCompound("uv", uvMetaData("fvr"));
        // Two values for three corners: the indices 0, 1, 1 expand to (0.25, 0.5), (0.75, 1) and
        // (0.75, 1) again.
        uv.addArray(".vals", {kFloat32POD, 2}, {{"geoScope", "fvr"}})
            .addArrayValues(std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f});
        uv.addArray(".indices", {kUint32POD, 1}).addArrayValues(std::vector<uint32_t>{0, 1, 1});
        geom.addArray("N", {kFloat32POD, 3}, {{"geoScope", "vtx"}})
            .addArrayValues(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1});
        MemoryCompound& arbitrary = geom.addCompound(".arbGeomParams");
        arbitrary.addArray("st", {kFloat32POD, 2}, {{"geoScope", "vtx"}})
            .addArrayValues(std::vector<float>{0, 0, 1, 0, 0, 1});
        arbitrary.addArray("notuv", {kFloat32POD, 2}, {{"notUV", "1"}}).addArrayValues(std::vector<float>{0, 0});
        arbitrary.addArray("weight", {kFloat32POD, 1}).addArrayValues(std::vector<float>{1, 2, 3});
        // Its second index, 5, points past the two values. The header is sound, so the parameter
        // opens as valid and fails when it is expanded.
        MemoryCompound& bad = arbitrary.addCompound("bad", uvMetaData("fvr"));
        bad.addArray(".vals", {kFloat32POD, 2}).addArrayValues(std::vector<float>{0, 0, 1, 1});
        bad.addArray(".indices", {kUint32POD, 1}).addArrayValues(std::vector<uint32_t>{0, 5, 1});
        // A compound with values but no indices: it has the form of an indexed parameter but
        // cannot be read as one.
        arbitrary.addCompound("noindices", uvMetaData("uni"))
            .addArray(".vals", {kFloat32POD, 2})
            .addArrayValues(std::vector<float>{0, 0});
        // The single index 1 selects "green", so a reader that ignored the indices would show
        // "red" first and be caught.
        MemoryCompound& names = arbitrary.addCompound("ids", {{"podName", "string"}, {"podExtent", "1"}});
        names.addArray(".vals", {kStringPOD, 1}, {{"geoScope", "uni"}}).addArrayTexts({"red", "green"});
        names.addArray(".indices", {kUint32POD, 1}).addArrayValues(std::vector<uint32_t>{1});
        object.properties().addScalar("visible", {kInt8POD, 1}).addScalarValue(int8_t(0));
        MemoryObject& faces = object.addChild("top", kFaceSetInfo);
        faces.schema().addArray(".faces", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{0});
        // A child without schema, property or face set data, for the tests of what must be passed
        // over or refused.
        object.addChild("plain");
        // This has to come last, because archive() makes the builder refuse further additions.
        mMesh = IPolyMesh(IObject(mBuilder.archive().getTop(), "mesh"));
    }

    static MetaData uvMetaData(const char* scope)
    {
        // The metadata that makes a compound a parameter of two floats; the scope is left to the
        // caller.
        return {{"podName", "float32_t"}, {"podExtent", "2"}, {"geoScope", scope}, {"isGeomParam", "true"}};
    }

    const ICompoundProperty arbitrary() const { return mMesh.getSchema().getArbGeomParams(); }

    MemoryArchive mBuilder;
    IPolyMesh mMesh;
};

TEST_F(CraftedMesh, IndexedParametersExpandThroughTheirIndices)
{
    const IV2fGeomParam& uv = mMesh.getSchema().getUVsParam();
    ASSERT_TRUE(uv.valid());
    EXPECT_TRUE(uv.isIndexed());
    EXPECT_EQ(uv.getScope(), kFacevaryingScope);
    EXPECT_EQ(uv.getIndexProperty().getValue()->size(), 3u);
    const auto expanded = uv.getExpandedValue();
    ASSERT_EQ(expanded->size(), 3u);
    EXPECT_EQ((*expanded)[0].x, 0.25f);
    EXPECT_EQ((*expanded)[1].y, 1.0f);
    EXPECT_EQ((*expanded)[2].x, 0.75f);
    // Expansion must not alter what is stored: the value property still has 2 values after 3 were
    // expanded.
    EXPECT_EQ(uv.getValueProperty().getValue()->size(), 2u);

    const IN3fGeomParam& normals = mMesh.getSchema().getNormalsParam();
    EXPECT_TRUE(normals.valid());
    // The normals are a plain array property, not a compound, so their expanded value is simply
    // the 3 stored normals.
    EXPECT_FALSE(normals.isIndexed());
    EXPECT_EQ(normals.getScope(), kVertexScope);
    EXPECT_EQ(normals.getExpandedValue()->size(), 3u);

    const IStringGeomParam ids(arbitrary(), "ids");
    ASSERT_TRUE(ids.valid());
    EXPECT_EQ(ids.getScope(), kUniformScope);
    EXPECT_EQ((*ids.getExpandedValue())[0], "green");
}

TEST_F(CraftedMesh, IndicesOutsideTheValuesAreAnErrorNotARead)
{
    const IV2fGeomParam bad(arbitrary(), "bad");
    ASSERT_TRUE(bad.valid());
    try
    {
        // The expansion must throw before it follows the index, and the message must name the
        // index 5, its position 1 and the number of values, 2.
        bad.getExpandedValue();
        FAIL() << "an index past the values was followed";
    }
    catch (const Exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("index 5 at 1 lies outside its 2 values"), std::string::npos)
            << error.what();
    }
}

TEST(MemoryArchive, ExpansionsBeyondTheLimitAreRefused)
{
    MemoryArchive builder;
    MemoryCompound& param =
        builder.top().addChild("a").properties().addCompound("names", {{"podName", "string"}, {"podExtent", "1"}});
    // One text of 1048576 characters, named by 2048 indices, would expand to 2147483648 characters
    // although little more than 1 MiB is stored. The limit therefore has to look at the expanded
    // size and not at the stored one.
    param.addArray(".vals", {kStringPOD, 1}).addArrayTexts({std::string(1 << 20, 'x')});
    param.addArray(".indices", {kUint32POD, 1}).addArrayValues(std::vector<uint32_t>(2048, 0));
    const IStringGeomParam names(IObject(builder.archive().getTop(), "a").getProperties(), "names");
    ASSERT_TRUE(names.valid());
    try
    {
        names.getExpandedValue();
        FAIL() << "two gigabytes were expanded";
    }
    catch (const Exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("would take more than"), std::string::npos) << error.what();
    }
}

TEST_F(CraftedMesh, ParametersWithoutIndicesOrOfAnotherTypeAreNotValid)
{
    const IV2fGeomParam noIndices(arbitrary(), "noindices");
    // Being indexed follows from the compound form and being valid from the complete set of
    // children, so the two answers differ here. The scope can still be read from the metadata.
    EXPECT_TRUE(noIndices.isIndexed());
    EXPECT_FALSE(noIndices.valid());
    EXPECT_EQ(noIndices.getScope(), kUniformScope);
    // A missing name gives an invalid handle, while an existing property of another type, here one
    // float instead of two, is an error.
    EXPECT_FALSE(IV2fGeomParam(arbitrary(), "missing").valid());
    EXPECT_THROW(IV2fGeomParam(arbitrary(), "weight"), Exception);
    EXPECT_TRUE(IStringGeomParam::matches(*arbitrary().getPropertyHeader("ids")));
    EXPECT_FALSE(IV2fGeomParam::matches(*arbitrary().getPropertyHeader("ids")));
}

TEST_F(CraftedMesh, TheUvTestTakesTwoFloatParametersNotMarkedOtherwise)
{
    const ICompoundProperty params = arbitrary();
    const struct
    {
        const char* name;
        // The test looks at headers alone: "bad" passes although its indices are broken, "notuv"
        // fails through its metadata, "weight" through its extent of 1 and "ids" through its text
        // type.
        bool uv;
    } cases[] = {{"st", true}, {"notuv", false}, {"weight", false}, {"bad", true}, {"ids", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isUV(*params.getPropertyHeader(c.name)), c.uv) << c.name;
}

TEST_F(CraftedMesh, VisibilityFaceSetsAndTopology)
{
    const ICharProperty visibility = GetVisibilityProperty(mMesh);
    ASSERT_TRUE(visibility.valid());
    EXPECT_EQ(visibility.getValue(), kVisibilityHidden);
    // An object without the property yields an invalid handle, not a default visibility.
    EXPECT_FALSE(GetVisibilityProperty(mMesh.getChild("plain")).valid());

    std::vector<std::string> names;
    mMesh.getSchema().getFaceSetNames(names);
    // The "plain" child must not be listed, and asking for it by name is refused just like a name
    // that does not exist.
    EXPECT_EQ(names, std::vector<std::string>{"top"});
    const IFaceSet top = mMesh.getSchema().getFaceSet("top");
    EXPECT_EQ((*top.getSchema().getFaces())[0], 0);
    EXPECT_THROW(mMesh.getSchema().getFaceSet("plain"), Exception);
    EXPECT_THROW(mMesh.getSchema().getFaceSet("none"), Exception);
    EXPECT_EQ(mMesh.getSchema().getTopologyVariance(), kConstantTopology);
    EXPECT_EQ(mMesh.getSchema().getNumSamples(), 1u);
}

TEST(MemoryArchive, SchemasNeedTheirTitleAndTheirRequiredProperties)
{
    MemoryArchive builder;
    MemoryObject& mesh = builder.top().addChild("mesh", kPolyMeshInfo);
    // The mesh has the right title and its positions, but neither face counts nor face indices.
    // The curves below have their title and an empty compound.
    mesh.schema().addArray("P", {kFloat32POD, 3});
    builder.top().addChild("curves", kCurvesInfo);
    MemoryObject& nameOnly = builder.top().addChild("named", MetaData{{"schema", kXformInfo.title}});
    nameOnly.properties().addCompound(".xform");
    const IObject top = builder.archive().getTop();
    EXPECT_THROW(IPolyMeshSchema(top.getChild("mesh")), Exception);
    EXPECT_THROW(ICurvesSchema(top.getChild("curves")), Exception);
    EXPECT_THROW(ISubDSchema(top.getChild("mesh")), Exception);
    // An object that only names its schema is no transform for matching, but opens as one.
    EXPECT_FALSE(IXform::matches(top.getChild("named").getHeader()));
    // An empty transform compound stores no operations and no samples, so it reads as a constant
    // identity.
    EXPECT_TRUE(IXformSchema(top.getChild("named")).isConstantIdentity());
    EXPECT_TRUE(IPolyMesh::matches(top.getChild("mesh").getHeader()));
    EXPECT_FALSE(IPoints::matches(top.getChild("mesh").getHeader()));
}

TEST(MemoryArchive, CurvesTellTheirTypeWrapAndBasis)
{
    MemoryArchive builder;
    MemoryCompound& geom = builder.top().addChild("hair", kCurvesInfo).schema();
    // The 15 floats are 5 points, which matches the vertex counts 3 and 2 of the two curves.
    geom.addArray("P", {kFloat32POD, 3}).addArrayValues(std::vector<float>(15, 0.0f));
    geom.addArray("nVertices", {kInt32POD, 1}).addArrayValues(std::vector<int32_t>{3, 2});
    // The first three bytes are the type, the wrap and the basis, in the order in which the checks
    // below read them back.
    const uint8_t linearPeriodic[4] = {kLinear, kPeriodic, kBsplineBasis, 1};
    geom.addScalar("curveBasisAndType", {kUint8POD, 4}).addScalarSample(linearPeriodic);
    geom.addArray("width", {kFloat32POD, 1}, {{"geoScope", "uni"}}).addArrayValues(std::vector<float>{0.5f, 1.5f});
    const ICurves curves(IObject(builder.archive().getTop(), "hair"));
    const CurvesSample sample = curves.getSchema().getValue();
    EXPECT_EQ(sample.getType(), kLinear);
    EXPECT_EQ(sample.getWrap(), kPeriodic);
    EXPECT_EQ(sample.getBasis(), kBsplineBasis);
    EXPECT_EQ(curves.getSchema().getWidthsParam().getScope(), kUniformScope);
    EXPECT_EQ((*curves.getSchema().getWidthsParam().getExpandedValue())[1], 1.5f);
    EXPECT_EQ(curves.getSchema().getTopologyVariance(), kConstantTopology);
}

// Objects a, b (source) and instances of the given sources below a.
IArchive withInstances(const std::vector<std::pair<std::string, std::string>>& instances, bool withSource = true)
{
    // The builder ends with this function, and the returned archive must stay readable without it.
    // The order of instances is the order of the children, after "b".
    MemoryArchive builder;
    MemoryObject& a = builder.top().addChild("a");
    a.addChild("b").addChild("leaf");
    for (const auto& instance : instances)
    {
        MemoryObject& object = a.addChild(instance.first, MetaData{{"isInstance", "1"}});
        // Without the source property the object still carries the metadata of an instance, which
        // gives the case of an instance with no source path.
        if (withSource)
            object.properties().addScalar(".instanceSource", {kStringPOD, 1}).addScalarValue(instance.second);
    }
    return builder.archive();
}

TEST(Instances, SourcesResolveAndBrokenOnesAreErrors)
{
    {
        const IObject c(IObject(withInstances({{"c", "/a/b"}}).getTop(), "a"), "c");
        EXPECT_TRUE(c.isInstanceRoot());
        // The path is that of the instance, not of the source: the leaf is reached through "c"
        // although it is stored below "b".
        EXPECT_EQ(c.getChild(0).getFullName(), "/a/c/leaf");
    }
    {
        // An instance of an instance shows the final source.
        const IObject d(IObject(withInstances({{"c", "/a/b"}, {"d", "/a/c"}}).getTop(), "a"), "d");
        EXPECT_EQ(d.getChild(0).getFullName(), "/a/d/leaf");
        // The children come from the end of the chain, "/a/b", but the source path is the one
        // stored on "d" itself.
        EXPECT_EQ(d.instanceSourcePath(), "/a/c");
    }
    const struct
    {
        const char* what;
        IArchive archive;
        const char* expected;
    } broken[] = {
        {"a loop of two instances", withInstances({{"c", "/a/d"}, {"d", "/a/c"}}), "longer than 32 or loops"},
        {"an instance of itself", withInstances({{"c", "/a/c"}}), "longer than 32 or loops"},
        {"an instance of its parent", withInstances({{"c", "/a"}}), "contains it"},
        {"an instance of the top", withInstances({{"c", "/"}}), "contains it"},
        {"a missing source", withInstances({{"c", "/a/nothing"}}), "does not exist"},
        {"no source path", withInstances({{"c", ""}}, false), "has no source path"},
    };
    for (const auto& b : broken)
    {
        try
        {
            // Opening the object must already throw, with no child or property asked for.
            // ADD_FAILURE records a miss without leaving the test, so the remaining cases still
            // run.
            IObject(IObject(b.archive.getTop(), "a"), "c");
            ADD_FAILURE() << b.what << ": no error";
        }
        catch (const Exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(b.expected), std::string::npos) << b.what << ": " << error.what();
        }
    }
}

} // namespace memoryArchiveTest
