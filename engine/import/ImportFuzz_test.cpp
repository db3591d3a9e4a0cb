// The import's readers of outside text fed mutations of small seed files (testdata/fuzz): OBJ,
// MTL, IES and scatter transform files. Every input must end in a result or a clear failure,
// hold what it claims to the reader's rules, and cost heap in proportion to its bytes.
#include <cmath>
#include <sstream>

#include "base/FuzzTestSupport.h"
#include "base/Utf8Text.h"
#include "image/IesReader.h"
#include "import/MtlReader.h"
#include "import/ObjImportTestSupport.h"
#include "nodes/TransformListReader.h"
#include "project/ProjectTestSupport.h"

namespace importFuzzTest
{
using objImportTest::ObjRead;

// An empty or missing seed folder fails the test through EXPECT and the run goes on: ASSERT can't
// be used in a function that returns a value.
std::vector<fuzzTest::Bytes> seeds(const char* kind)
{
    const auto files = fuzzTest::corpus(std::string(ZIZUZA_SOURCE_DIR) + "/engine/import/testdata/fuzz/" + kind);
    EXPECT_FALSE(files.empty()) << kind;
    return files;
}

// A fixed part for the reader's own state, then a multiple of the input.
std::function<int64_t(size_t)> heapBound(int64_t fixed, int64_t perByte)
{
    // With fixed 1 << 20 and perByte 64, an input of 100 bytes may take 1048576 + 6400 = 1054976
    // bytes.
    return [=](size_t bytes) { return fixed + perByte * int64_t(bytes); };
}

// Infinity counts as a failure as well as NaN; an empty array passes.
bool allFinite(const std::vector<objImportTest::Vec3f>& vectors)
{
    for (const auto& v : vectors)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    return true;
}

// Every corner index lies in its array, every polygon has its corners.
void expectConsistentMesh(const ObjRead& obj)
{
    // The ASSERTs below return from this helper only, so the replay goes on to its next input
    // after a failure.
    const std::vector<int> sizes = obj.ints(A_VERTICES_PER_POLY);
    const std::vector<int> corners = obj.ints(A_POLY_VERTEX_INDICES);
    size_t total = 0;
    for (int size : sizes)
    {
        // Checked before the cast: a negative size would turn into a huge size_t and spoil the
        // total.
        ASSERT_GE(size, 3);
        total += size_t(size);
    }
    ASSERT_EQ(total, corners.size());
    const size_t vertices = obj.vectors(A_VERTICES).size();
    // The sign is tested first, since -1 cast to size_t would be reported as a large index rather
    // than a negative one.
    for (int corner : corners)
        ASSERT_TRUE(corner >= 0 && size_t(corner) < vertices);
    EXPECT_TRUE(allFinite(obj.vectors(A_VERTICES)));
    EXPECT_EQ(obj.ints(A_POLY_MATERIAL_INDICES).size(), sizes.size());
    const size_t materials = obj.names(A_MATERIAL_NAMES).size();
    // With one polygon or more this also demands a material name: its index has to be below the
    // number of names, so zero names can't pass.
    for (int material : obj.ints(A_POLY_MATERIAL_INDICES))
        ASSERT_TRUE(material >= 0 && size_t(material) < materials);
}
} // namespace importFuzzTest

using namespace importFuzzTest;

TEST(ImportFuzz, ObjTextReadsToAConsistentMeshOrFailsItsLine)
{
    const fuzzTest::Replay replayed =
        fuzzTest::replay(seeds("obj"), 400, 5901, [](const fuzzTest::Bytes& input) {
            ObjRead obj;
            // Each input gets a new ObjRead, so nothing of an earlier read can hide or cause a
            // failure.
            const int result = obj.read(input);
            if (result == OBJ_READ_OK)
                expectConsistentMesh(obj);
            else
            {
                // Only these two codes are fair answers to bad text. OBJ_READ_STOPPED fails the
                // test here, as nothing in it asks the reader to stop.
                EXPECT_TRUE(result == OBJ_READ_INDEX_ERROR || result == OBJ_READ_FORMAT_ERROR) << result;
                EXPECT_FALSE(obj.data.errorText.empty());
            }
        }, heapBound(1 << 20, 64));
    fuzzTest::report("OBJ reader", replayed);
    // The text after << is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.front();
}

TEST(ImportFuzz, MtlTextGivesOneRecordPerMaterial)
{
    // One folder serves the whole replay; the file in it is written anew for every input before it
    // is read.
    projectTest::TemporaryFolder folder;
    const fuzzTest::Replay replayed =
        fuzzTest::replay(seeds("mtl"), 250, 5902, [&](const fuzzTest::Bytes& input) {
            ObjData data;
            // readMtlFile() returns false only for a file it can't open, so garbled text has to
            // give true as well.
            ASSERT_TRUE(readMtlFile(data, folder.write("fuzz.mtl", input)));
            // Holds even for empty text: the reader appends the record it is working on when the
            // statements end.
            EXPECT_FALSE(data.materials.empty());
            for (const ObjMaterial& material : data.materials)
                EXPECT_TRUE(isValidUtf8(reinterpret_cast<const unsigned char*>(material.name.data()),
                                        material.name.size()));
        }, heapBound(1 << 20, 256));
    fuzzTest::report("MTL reader", replayed);
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.front();
}

TEST(ImportFuzz, IesTextBecomesABoundedLightImageOrFails)
{
    const fuzzTest::Replay replayed =
        fuzzTest::replay(seeds("ies"), 400, 5903, [](const fuzzTest::Bytes& input) {
            IesReader reader;
            // Refusing the text is a valid outcome; only accepted data has to make a bounded
            // image.
            if (!reader.parse(input.data(), input.size()))
                return;
            const IesImage image = makeIesImage(reader.data());
            ASSERT_LE(image.width, IesReader::maxImageSide);
            ASSERT_LE(image.height, IesReader::maxImageSide);
            // Relative to the brightest direction; candela values may be negative.
            for (float value : image.pixels)
                ASSERT_TRUE(std::isfinite(value) && value <= 1.000001f) << value;
        }, heapBound(1 << 20, 2048));
    fuzzTest::report("IES reader", replayed);
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.front();
}

TEST(ImportFuzz, ScatterTextGivesMatricesWithoutUndefinedNumbers)
{
    const fuzzTest::Replay replayed =
        fuzzTest::replay(seeds("scatter"), 400, 5904, [](const fuzzTest::Bytes& input) {
            DynArray<Zizuza::Matrix<float>> matrices;
            readTransformListFromMemory(input.data(), input.size(), matrices);
            // A matrix is 12 numbers. Twelve single digits with 11 separators are 23 bytes, and 1
            // * 24 <= 23 + 1 just holds; the + 1 stands for the separator that the last number may
            // lack.
            EXPECT_LE(matrices.count * 24, input.size() + 1) << "every number takes a character and a separator";
            // The 12 floats are walked from the first component of the first row. Only NaN is
            // refused here; an infinite value passes.
            for (size_t i = 0; i < matrices.count; ++i)
                for (int e = 0; e < 12; ++e)
                    ASSERT_FALSE(std::isnan((&matrices[i].m[0].x)[e]));
        }, heapBound(1 << 20, 16));
    fuzzTest::report("scatter transform reader", replayed);
    EXPECT_TRUE(replayed.overBound.empty()) << replayed.overBound.front();
}
