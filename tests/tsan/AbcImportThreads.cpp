// Races the import must not have, for the ThreadSanitizer build only (test_abcimport_tsan):
// instances that share one geometry reader evaluated from two threads, and two threads asking
// the file data cache for one archive file.
#include <gtest/gtest.h>

#include <thread>

#include "import/AbcImportTestSupport.h"
#include "import/AlembicArchive.h"
#include "import/AlembicMeshAnimator.h"

namespace abcImportThreadsTest
{
using namespace abcImportTest;

TEST(AbcImportThreads, InstancesSharingAReaderEvaluateOnTwoThreads)
{
    MemoryArchive builder;
    const uint32_t ts = addSampling(builder, {0.0, 1.0, 2.0});
    std::vector<std::vector<float>> samples;
    for (int i = 0; i < 3; ++i)
        samples.push_back(flat({{{float(i), 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}}));
    addPolyMesh(builder.top(), "mesh", samples, {4}, {0, 1, 2, 3}, ts);
    RefPtr<AlembicArchive> archive(new AlembicArchive(builder.archive()));
    MeshAttributes attributes;
    RefPtr<AlembicGeometryReader> reader = AlembicGeometryReader::create(attributes.container);
    const IPolyMeshSchema schema(archive->findObject("mesh"));
    RefPtr<AlembicMeshAnimator> first(new AlembicMeshAnimator(archive, reader, schema));
    RefPtr<AlembicMeshAnimator> second(new AlembicMeshAnimator(archive, reader, schema));

    auto evaluate = [&](const RefPtr<AlembicMeshAnimator>& animator, size_t& vertices) {
        MeshAttributes own;
        for (int step = 0; step < 200; ++step)
        {
            AttributeValue& value = own.container.valueById(A_VERTICES);
            animator->apply(float(step % 21) * 0.1f, value);
            vertices = value.getFloat3Array()->size();
        }
    };
    size_t a = 0, b = 0;
    std::thread one([&] { evaluate(first, a); });
    std::thread two([&] { evaluate(second, b); });
    one.join();
    two.join();
    EXPECT_EQ(a, 4u);
    EXPECT_EQ(b, 4u);
}

TEST(AbcImportThreads, TwoThreadsGetOneFilesItem)
{
    SKIP_WITHOUT_ABC_DATA();
    const FileReference reference(FileName(abcTestSupport::dataPath("valid/cube.abc")), FileName());
    for (int round = 0; round < 20; ++round)
    {
        RefPtr<AlembicFileArchive> a, b;
        std::thread one([&] { a = AlembicFileArchive::get(reference); });
        std::thread two([&] { b = AlembicFileArchive::get(reference); });
        one.join();
        two.join();
        EXPECT_EQ(a, b);
    }
}
} // namespace abcImportThreadsTest
