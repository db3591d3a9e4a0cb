/*
 * Reads sample archives and checks what the reader reports about them: camera values, time
 * samplings, instances, object paths, array keys and the texts of refusals. Tests that depend on
 * sample files begin with SKIP_WITHOUT_ABC_DATA and look objects up by name, one level at a time
 * from the top object. The two broad tests run a Walk over whole archives instead and judge it by
 * its text, its errors and its object count.
 */
#include "AbcTestSupport.h"
#include "IArchive.h"
#include "IObject.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ogawaArchiveTest {

using namespace AbcReader;
using abcTestSupport::dataPath;

TEST(OgawaArchive, CameraCoreMatchesTheHandDecodedValues)
{
    SKIP_WITHOUT_ABC_DATA();
    const IArchive archive = IArchive::openFile(dataPath("valid/camera1.abc"));
    const ICamera camera(IObject(archive.getTop(), "cam"));
    const ICameraSchema& schema = camera.getSchema();
    // The test reads sample 1 further down, so a wrong count has to end it here.
    ASSERT_EQ(schema.getNumSamples(), 2u);
    // The entries stand in the order of the CameraSample::Value enum, one for each of its
    // kNumValues values, since the loop uses the same number for both.
    const double expected[] = {35, 3.6, 0, 2.4, 0, 1, 0, 0, 0, 0, 5.6, 5, 0, 1.0 / 48, 0.1, 100000};
    const CameraSample sample = schema.getValue(index_t(0));
    for (int i = 0; i < CameraSample::kNumValues; ++i)
        EXPECT_DOUBLE_EQ(sample.getValue(CameraSample::Value(i)), expected[i]) << "value " << i;
    EXPECT_FALSE(schema.isConstant());
    // The second sample changes the horizontal aperture, the vertical film offset and the squeeze.
    const CameraSample second = schema.getValue(index_t(1));
    EXPECT_DOUBLE_EQ(second.getHorizontalAperture(), 4.8);
    EXPECT_DOUBLE_EQ(second.getVerticalFilmOffset(), 3.0);
    EXPECT_DOUBLE_EQ(second.getLensSqueezeRatio(), 2.0);
}

TEST(OgawaArchive, CubeHasACyclicSecondTimeSampling)
{
    SKIP_WITHOUT_ABC_DATA();
    const IArchive archive = IArchive::openFile(dataPath("valid/cube.abc"));
    ASSERT_EQ(archive.getNumTimeSamplings(), 2u);
    EXPECT_TRUE(archive.getTimeSampling(0)->getTimeSamplingType().isUniform());
    const TimeSampling& cyclic = *archive.getTimeSampling(1);
    EXPECT_TRUE(cyclic.getTimeSamplingType().isCyclic());
    EXPECT_EQ(cyclic.getTimeSamplingType().getNumSamplesPerCycle(), 3u);
    EXPECT_EQ(cyclic.getTimeSamplingType().getTimePerCycle(), 3.0);
    EXPECT_EQ(cyclic.getStoredTimes(), (std::vector<double>{1, 2, 3}));
    // Sample 4 is the second of the second cycle: 4 % 3 picks the stored time 2, and 4 / 3 = 1
    // full cycle adds 3.0, which gives 5.0.
    EXPECT_EQ(cyclic.getSampleTime(4), 5.0);
    EXPECT_EQ(archive.getMaxNumSamplesForTimeSamplingIndex(1), 3u);

    const IXform cube(IObject(archive.getTop(), "cube1"));
    // This compares pointers, so the schema has to hand out the archive's own sampling, not an
    // equal copy.
    EXPECT_EQ(cube.getSchema().getTimeSampling(), archive.getTimeSampling(1));
    EXPECT_EQ(cube.getSchema().getNumSamples(), 3u);
    // Matrices of 1, 2 and 4 on the whole diagonal, stored as one matrix operation.
    const double scales[] = {1, 2, 4};
    for (index_t i = 0; i < 3; ++i)
    {
        const XformSample sample = cube.getSchema().getValue(ISampleSelector(i));
        ASSERT_EQ(sample.getNumOps(), 1u);
        EXPECT_EQ(sample.getOp(0).getType(), kMatrixOperation);
        EXPECT_EQ(sample.getMatrix()[0][0], scales[i]);
        // The corner grows with the rest, to 4 in the last sample. The stored matrix must come
        // back as it is; one rebuilt from a scale would have 1 here.
        EXPECT_EQ(sample.getMatrix()[3][3], scales[i]);
        EXPECT_EQ(sample.getMatrix()[3][0], 0.0);
    }
}

TEST(OgawaArchive, InstanceShowsItsSource)
{
    SKIP_WITHOUT_ABC_DATA();
    const IArchive archive = IArchive::openFile(dataPath("valid/instance.abc"));
    const IObject a(archive.getTop(), "a");
    const IObject instance(a, "c");
    ASSERT_TRUE(instance.valid());
    EXPECT_TRUE(instance.isInstanceRoot());
    // The instance keeps its own place, /a/c, and only names the source. Both paths are absolute.
    EXPECT_EQ(instance.instanceSourcePath(), "/a/b");
    EXPECT_EQ(instance.getFullName(), "/a/c");
    // The source's child shows below the instance, under the instance's path.
    ASSERT_EQ(instance.getNumChildren(), 1u);
    const IObject child = instance.getChild(0);
    EXPECT_EQ(child.getFullName(), "/a/c/d");
    // The two flags exclude each other: c, where the source is attached, is the root, and what
    // shows below it is a descendant.
    EXPECT_TRUE(child.isInstanceDescendant());
    EXPECT_FALSE(child.isInstanceRoot());
    EXPECT_EQ(child.getChild(0).getFullName(), "/a/c/d/e");
    // Reached by its own path, the source carries neither flag, although its children also show
    // below c.
    const IObject source(a, "b");
    EXPECT_FALSE(source.isInstanceRoot());
    EXPECT_FALSE(source.isInstanceDescendant());
}

TEST(OgawaArchive, NestedInstancesShareOneSource)
{
    SKIP_WITHOUT_ABC_DATA();
    const IArchive archive = IArchive::openFile(dataPath("usd/nestedInstancing.abc"));
    const IObject root(archive.getTop(), "rootNode");
    const IObject instance1(IObject(root, "c"), "instance1");
    ASSERT_TRUE(instance1.isInstanceRoot());
    // The source lies outside the instance's parent: instance1 sits under c, instance0 directly
    // under rootNode.
    EXPECT_EQ(instance1.instanceSourcePath(), "/rootNode/instance0");
    // The instance's header has to answer for the source's schema, or typed readers would not
    // recognise an instance as a transform.
    EXPECT_TRUE(IXform::matches(instance1.getHeader()));
    EXPECT_EQ(instance1.getNumChildren(), IObject(root, "instance0").getNumChildren());
}

TEST(OgawaArchive, ObjectsHavePathsMetadataAndSchemas)
{
    SKIP_WITHOUT_ABC_DATA();
    const IArchive archive = IArchive::openFile(dataPath("valid/cube.abc"));
    const IObject top = archive.getTop();
    EXPECT_EQ(top.getName(), "ABC");
    // The top object has a name, but it does not enter any path: its child is /cube1, not
    // /ABC/cube1.
    EXPECT_EQ(top.getFullName(), "/");
    EXPECT_FALSE(top.getParent().valid());
    const IObject shape(IObject(top, "cube1"), "cube1Shape");
    ASSERT_TRUE(shape.valid());
    EXPECT_EQ(shape.getFullName(), "/cube1/cube1Shape");
    EXPECT_EQ(shape.getParent().getFullName(), "/cube1");
    EXPECT_TRUE(IPolyMesh::matches(shape.getHeader()));
    EXPECT_FALSE(IXform::matches(shape.getHeader()));
    // A lookup that finds nothing gives an invalid object and does not throw. An invalid parent
    // gives the same, so a chain of lookups can be checked once at its end.
    EXPECT_FALSE(IObject(top, "nothing").valid());
    EXPECT_FALSE(IObject(IObject(), "cube1").valid());

    const IPolyMeshSchema mesh(shape);
    EXPECT_EQ(mesh.getTopologyVariance(), kConstantTopology);
    EXPECT_EQ(mesh.getFaceCountsProperty().getValue()->size(), 6u);
    EXPECT_EQ(mesh.getPositionsProperty().getValue()->size(), 8u);
    EXPECT_EQ((*mesh.getFaceIndicesProperty().getValue())[0], 1);
    EXPECT_FALSE(mesh.getUVsParam().valid());
    // A missing optional parameter is merely invalid, but opening the wrong schema throws. The
    // braces matter: with parentheses this statement would declare a new variable called shape.
    EXPECT_THROW(IXformSchema{shape}, Exception);
}

TEST(OgawaArchive, ArrayKeysAndDimensionsComeWithoutTheData)
{
    SKIP_WITHOUT_ABC_DATA();
    const IArchive archive = IArchive::openFile(dataPath("valid/polyMesh1.abc"));
    const IPolyMesh mesh(IObject(archive.getTop(), "meshy"));
    const IP3fArrayProperty& positions = mesh.getSchema().getPositionsProperty();
    ASSERT_EQ(positions.getNumSamples(), 2u);
    ArraySampleKey first;
    ArraySampleKey second;
    positions.getKey(first, index_t(0));
    positions.getKey(second, index_t(1));
    // The size covers the values alone, 7 * 3 * 4 = 84 bytes, without the digest.
    EXPECT_EQ(first.numBytes, 84u); // 7 points of 3 floats
    EXPECT_EQ(first.origPOD, kFloat32POD);
    EXPECT_NE(first, second);
    Dimensions dimensions;
    positions.getDimensions(dimensions, index_t(1));
    // Dimensions count whole points, so 7 and not 21 floats.
    EXPECT_EQ(dimensions, Dimensions(7));
    // Face indices are constant: both sample indices read the one stored sample.
    const IInt32ArrayProperty& indices = mesh.getSchema().getFaceIndicesProperty();
    ArraySampleKey a;
    ArraySampleKey b;
    indices.getKey(a, index_t(0));
    indices.getKey(b, index_t(1));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(indices.isConstant());
}

TEST(OgawaArchive, FilesStreamsAndMemoryAnswerAlike)
{
    SKIP_WITHOUT_ABC_DATA();
    for (const char* name : {"valid/curves1.abc", "usd/testAbcCamera.abc", "usd/testUsdAbcP_OldEncoding.abc"})
    {
        const std::string path = dataPath(name);
        abcTestSupport::Walk fromFile;
        fromFile.archive(IArchive::openFile(path));
        abcTestSupport::Walk fromStream;
        auto bytes = std::make_shared<const std::vector<uint8_t>>(abcTestSupport::readBytes(path));
        // The string is built from a pair of iterators, so zero bytes in the archive do not cut it
        // short.
        fromStream.archive(IArchive::openStream(
            std::make_unique<std::istringstream>(std::string(bytes->begin(), bytes->end())), path));
        abcTestSupport::Walk fromMemory;
        fromMemory.archive(IArchive::openMemory(bytes, path));
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(fromFile.errors.empty()) << name << ": " << fromFile.errors.front();
        EXPECT_EQ(fromFile.text, fromStream.text) << name;
        EXPECT_EQ(fromFile.text, fromMemory.text) << name;
    }
}

TEST(OgawaArchive, EveryValidArchiveReadsWithoutErrors)
{
    SKIP_WITHOUT_ABC_DATA();
    for (const char* folder : {"valid", "usd"})
        for (const std::string& path : abcTestSupport::archivesIn(folder))
        {
            // A new Walk for each file keeps the errors and the object count of one archive out of
            // the next.
            abcTestSupport::Walk walk;
            walk.archive(IArchive::openFile(path));
            EXPECT_TRUE(walk.errors.empty()) << path << ": " << walk.errors.front();
            // An archive that showed nothing below its top object would also have no errors; this
            // check catches that.
            EXPECT_GT(walk.objects, 1u) << path;
        }
}

TEST(OgawaArchive, HdfArchivesAreRefusedByName)
{
    SKIP_WITHOUT_ABC_DATA();
    for (const std::string& path : abcTestSupport::archivesIn("hdf5"))
    {
        try
        {
            IArchive::openFile(path);
            // EXPECT_THROW could not look at the text, hence the try block. This failure is not
            // fatal, so the remaining files are still tried.
            ADD_FAILURE() << path << " opened";
        }
        catch (const Exception& error)
        {
            EXPECT_NE(std::string(error.what()).find("HDF5"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

TEST(OgawaArchive, MissingFilesAndUnseekableStreamsAreErrors)
{
    // Neither call needs sample data, so this test also runs where the others are skipped.
    EXPECT_THROW(IArchive::openFile("/nonexistent/archive.abc"), Exception);
    EXPECT_THROW(IArchive::openStream(nullptr, "none"), Exception);
}

} // namespace ogawaArchiveTest
