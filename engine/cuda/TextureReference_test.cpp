/*
 * Checks that texture references describe the texels the kernels expect. The first tests construct
 * single references and compare their fields and logged lines, covering type names, rejected
 * arguments and normalised reads. The later ones inspect the static data, film and image tables,
 * comparing every data slot with the C++ types the kernels read it through. The fixture's captured
 * log lines are part of the expectations, so a changed message can fail a test even when the
 * fields are right.
 */
#include "cuda/TextureReference.h"

#include "cuda/CudaTestSupport.h"
#include "cuda/standin/KernelApi.h"

#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class TextureReferenceTest : public cudaTest::DriverTest
{
};

TEST_F(TextureReferenceTest, TexelTypesGiveFormatChannelsAndSize)
{
    const struct
    {
        const char* type;
        bool half;
        int format, channels, texelSize;
    } cases[] = {
        {"char", false, 8, 1, 1},    {"char1", false, 8, 1, 1},   {"char4", false, 8, 4, 4},
        {"uchar2", false, 1, 2, 2},  {"short4", false, 9, 4, 8},  {"ushort", false, 2, 1, 2},
        {"int2", false, 10, 2, 8},   {"uint4", false, 3, 4, 16},  {"uint1", false, 3, 1, 4},
        {"float4", false, 32, 4, 16}, {"float4", true, 16, 4, 8}, {"float", true, 16, 1, 2},
        {"float2", false, 32, 2, 8}, {"uchar4", true, 1, 4, 4} /* the half flag only changes floats */,
    };
    // The texel size is bytes per channel times channels: "short4" gives 2 * 4 = 8, and "float"
    // with the half flag gives 2 * 1 = 2.
    for (const auto& c : cases)
    {
        const TextureReference reference("t", "label", c.type, c.half, 2, TextureReference::READ_ELEMENT_TYPE);
        EXPECT_EQ(reference.format, c.format) << c.type;
        EXPECT_EQ(reference.channels, c.channels) << c.type;
        EXPECT_EQ(reference.texelSize, c.texelSize) << c.type;
        EXPECT_EQ(reference.dimensions, 2) << c.type;
        EXPECT_FALSE(reference.readNormalized) << c.type;
    }
    // Accepted arguments must log nothing, including the half flag on an integer type.
    EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(TextureReferenceTest, RejectedPartsAreLoggedWithTheLabel)
{
    // With an unknown type the header's defaults stay: no channels, format 1 and a texel size of
    // 0. The channel count, not the format, therefore shows that the lookup failed, since 1 is
    // also the format of "uchar".
    const TextureReference unknownType("t", "dbl", "double", false, 1, TextureReference::READ_ELEMENT_TYPE);
    EXPECT_EQ(unknownType.channels, 0);
    EXPECT_EQ(unknownType.format, 1);
    EXPECT_EQ(unknownType.texelSize, 0);
    const TextureReference caseMatters("t", "upper", "Float", false, 1, TextureReference::READ_ELEMENT_TYPE);
    EXPECT_EQ(caseMatters.channels, 0);
    const TextureReference badDimensions("t", "dims", "float", false, 4, TextureReference::READ_ELEMENT_TYPE);
    EXPECT_EQ(badDimensions.dimensions, 0);
    // Read mode 2 lies just past the two enumerators. The texel type is one that could be
    // normalised, so the mode alone causes the rejection.
    const TextureReference badReadMode("t", "mode", "uchar", false, 1, 2);
    EXPECT_FALSE(badReadMode.readNormalized);
    // ElementsAre fixes both number and order: four references with one bad argument apiece must
    // give four lines, in the order they were constructed.
    EXPECT_THAT(lines(), ElementsAre(HasSubstr("Unknown texel type 'double' specified for texture 'dbl'!"),
                                     HasSubstr("Unknown texel type 'Float' specified for texture 'upper'!"),
                                     HasSubstr("Unknown texture type 4 specified for texture 'dims'!"),
                                     HasSubstr("Unknown texture read mode 2 specified for texture 'mode'!")));
}

TEST_F(TextureReferenceTest, NormalisedReadsExistForSmallIntegersOnly)
{
    const struct
    {
        const char* type;
        bool normalised;
    } cases[] = {{"uchar4", true}, {"char", true}, {"ushort2", true}, {"short", true},
                 {"float", false}, {"int", false}, {"uint4", false}};
    for (const auto& c : cases)
    {
        // Clears the lines of the previous case, so that the count below belongs to this one.
        clearLines();
        const TextureReference reference("t", "r", c.type, false, 2, TextureReference::READ_NORMALIZED_FLOAT);
        EXPECT_EQ(reference.readNormalized, c.normalised) << c.type;
        // A type that cannot be normalised is still built, but falls back to plain reads and logs
        // one line.
        EXPECT_EQ(countLinesContaining("Not applicable read mode 1 for texture 'r'"), c.normalised ? 0 : 1) << c.type;
    }
}

TEST_F(TextureReferenceTest, DataAndFilmTablesFollowTheKernelDeclarations)
{
    EXPECT_EQ(dataTextures[0].name, "noiseperm_tex");
    EXPECT_EQ(dataTextures[5].name, "tri_extra_data_tex");
    // Label numbers do not follow the slots: slot 5 is "data8" and slot 24 is "data25". Messages
    // have to be matched by label, not by index.
    EXPECT_EQ(dataTextures[5].label, "data8");
    EXPECT_EQ(dataTextures[7].name, "tri_displacement_tex");
    EXPECT_EQ(dataTextures[7].dimensions, 2);
    // Format 2 with four channels is what the name "ushort4" parses to.
    EXPECT_EQ(dataTextures[11].format, 2);
    EXPECT_EQ(dataTextures[11].channels, 4);
    EXPECT_EQ(dataTextures[20].name, "imageptr_tex");
    EXPECT_EQ(dataTextures[24].label, "data25");
    for (const TextureReference& reference : dataTextures)
    {
        // Zero channels would mean that the declaration's texel name was not found in the type
        // table.
        EXPECT_GT(reference.channels, 0) << reference.name;
        EXPECT_FALSE(reference.readNormalized) << reference.name;
    }
    // The film and weights textures share one label, so a message that prints the label alone does
    // not tell them apart.
    EXPECT_EQ(filmTexture.label, "f1");
    EXPECT_EQ(weightsTexture.label, "f1");
    EXPECT_EQ(alphaFilmTexture.format, 32);
    EXPECT_EQ(alphaFilmTexture.channels, 1);
}

namespace textureReferenceTest {

// One data slot seen from both sides. An element may span several texels, which is why its size is
// kept beside the texel size instead of being expected to equal it.
struct BoundAndRead
{
    std::int32_t boundFormat, boundChannels, texelSize;
    int readFormat, readChannels;
    std::size_t elementBytes;
};

// What the device binds for each data texture (parsed from the declared texel name) beside what
// the kernels check their reads against (from the slot's C++ types).
template <std::size_t... slot>
std::vector<BoundAndRead> boundAndRead(std::index_sequence<slot...>)
{
    using cudaStandIn::texelFormat;
    // The slot is a template argument of RowOf and Element, so it must be known at compile time.
    // The pack expansion makes one record per slot, which the test can then walk with an ordinary
    // loop.
    return {BoundAndRead{dataTextures[slot].format, dataTextures[slot].channels, dataTextures[slot].texelSize,
                         int(texelFormat<typename dataTexture::RowOf<dataTexture::Slot(slot)>::TexelScalar>()),
                         dataTexture::RowOf<dataTexture::Slot(slot)>::channels,
                         sizeof(dataTexture::Element<dataTexture::Slot(slot)>)}...};
}

} // namespace textureReferenceTest

// A disagreement would leave every kernel read of the texture without its data.
TEST_F(TextureReferenceTest, EachDataTextureIsBoundWithTheTexelsItsKernelsRead)
{
    const std::vector<textureReferenceTest::BoundAndRead> slots =
        textureReferenceTest::boundAndRead(std::make_index_sequence<dataTextureCount>());
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
    {
        const textureReferenceTest::BoundAndRead& s = slots[slot];
        SCOPED_TRACE(dataTextures[slot].name);
        EXPECT_EQ(s.boundFormat, s.readFormat);
        EXPECT_EQ(s.boundChannels, s.readChannels);
        // Asserted, not merely expected, because the next check takes a remainder by this value
        // and zero would be undefined.
        ASSERT_GT(s.texelSize, 0);
        // An element must fill whole texels, or its later fields could not be fetched by texel
        // index.
        EXPECT_EQ(s.elementBytes % std::size_t(s.texelSize), 0u);
        EXPECT_EQ(dataTexture::table[slot].elementBytes, s.elementBytes);
    }
    // Elements of several texels: a node of four float4, a program entry of two ushort4, a matrix
    // of three float4 rows.
    EXPECT_EQ(slots[dataTexture::bvhNodes].elementBytes, 4u * slots[dataTexture::bvhNodes].texelSize);
    // A program entry is 2 * 8 = 16 bytes and a matrix is 3 * 16 = 48.
    EXPECT_EQ(slots[dataTexture::shaderNodes].elementBytes, 2u * slots[dataTexture::shaderNodes].texelSize);
    EXPECT_EQ(slots[dataTexture::matrixData].elementBytes, 3u * slots[dataTexture::matrixData].texelSize);
    // Compares with the driver's own constants, so the numbers in the type table are checked
    // against CUDA's and not just against themselves.
    EXPECT_EQ(dataTextures[dataTexture::noisePermutation].format, CU_AD_FORMAT_SIGNED_INT32);
    EXPECT_EQ(dataTextures[dataTexture::materialIndices].format, CU_AD_FORMAT_UNSIGNED_INT16);
    EXPECT_EQ(dataTextures[dataTexture::imagePointers].format, CU_AD_FORMAT_UNSIGNED_INT32);
    EXPECT_EQ(dataTextures[dataTexture::imagePointers].channels, 4);
}

TEST_F(TextureReferenceTest, ImageTablesHaveTheirSlotsAndReadModes)
{
    const struct
    {
        int kind;
        int count;
        const char* lastName;
        const char* lastLabel;
        int format, channels;
        bool normalised;
    } kinds[] = {
        {0, 144, "image_texture_32RGBA_143", "i32_143", 1, 4, true},
        {1, 68, "image_texture_8Y_67", "i8_67", 1, 1, true},
        {2, 10, "image_texture_64RGBA_9", "i64_9", 16, 4, false},
        {3, 10, "image_texture_16Y_9", "i16_9", 16, 1, false},
    };
    for (const auto& k : kinds)
    {
        const ImageTextureTable table = imageTextureTable(k.kind);
        // Stops here on a wrong count, since the lines below index the table by the expected count
        // and would run past a shorter one.
        ASSERT_EQ(table.count, k.count);
        EXPECT_EQ(table.references[k.count - 1].name, k.lastName);
        EXPECT_EQ(table.references[k.count - 1].label, k.lastLabel);
        // Samples an entry beyond the first where there is one: 10 % 144 and 10 % 68 are 10, while
        // the ten-slot kinds wrap to 0 and stay in range.
        EXPECT_EQ(table.references[10 % k.count].dimensions, 2);
        EXPECT_EQ(table.references[0].format, k.format);
        EXPECT_EQ(table.references[0].channels, k.channels);
        EXPECT_EQ(table.references[0].readNormalized, k.normalised);
    }
    // Kind 4 is the first past the end and -1 the first below zero, so both bounds of the check
    // are covered.
    EXPECT_EQ(imageTextureTable(4).references, nullptr);
    EXPECT_EQ(imageTextureTable(4).count, 0);
    EXPECT_EQ(imageTextureTable(-1).count, 0);
}
