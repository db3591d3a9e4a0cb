/*
 * Checks how image nodes become records, links and entries, first on a compile and then after
 * edits. The fixture's image() builds a node around a buffer, compileTexture makes its entry, and
 * links() and record() read back what the ShaderSystem holds. Most buffers are zeros, because only
 * their address, length, type and size matter to the outcome. The edit case changes nodes and then
 * calls system.update, which must relink without adding entries; the last case loads real files
 * through evaluate instead.
 */
#include "shaders/ImageTextureCompilers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileName.h"
#include "image/ImageType.h"
#include "nodetypes/ProjectionNode.h"
#include "shaders/ShaderTestSupport.h"

namespace imageTextureCompilersTest
{
using Pixels = RefPtr<ConstRefArray<unsigned char>>;

// Each call makes a new buffer, and records are matched by buffer address, so two calls of the
// same length still stand for two different images.
Pixels bytes(size_t count)
{
    const std::vector<unsigned char> zeros(count, 0);
    return Pixels(new ConstRefArray<unsigned char>(zeros.data(), count));
}

class ImageTextureCompilersTest : public shaderTest::ShaderTest
{
protected:
    // An image node holding the pixels as the image attributes say, with its projection pin empty.
    Node* image(const Pixels& pixels, int width, int height, ImageType type, NodeType nodeType = NT_TEX_IMAGE)
    {
        Node* node = make(nodeType);
        clearPin(*node, P_PROJECTION);
        setImage(*node, pixels, width, height, type, 0);
        return node;
    }

    // The buffer and the type are written with mode 0, and only the size, written last, carries
    // the caller's mode. Whatever that mode sets off therefore finds all three values in place.
    static void setImage(Node& node, const Pixels& pixels, int width, int height, ImageType type,
                         EvaluationMode mode)
    {
        AttributeContainer& attributes = node.attributes();
        AttributeValue buffer(attributes.valueById(A_BUFFER));
        buffer.setByteArray(pixels);
        AttributeValue size(attributes.valueById(A_SIZE));
        size.setInt2({width, height});
        AttributeValue imageType(attributes.valueById(A_TYPE));
        imageType.setInt(type);
        node.setAttrValue(A_BUFFER, buffer, 0);
        node.setAttrValue(A_TYPE, imageType, 0);
        node.setAttrValue(A_SIZE, size, mode);
    }

    // Writes straight into the attributes instead of through setAttrValue, so in the edit case the
    // flags wait for the relink that a later edit causes.
    static void setWrap(Node& node, bool x, bool y)
    {
        node.attributes().valueById(A_CAN_WRAP_X).setBool(x);
        node.attributes().valueById(A_CAN_WRAP_Y).setBool(y);
    }

    // Pairs of entry index and image index in link order. The array is null after a relink that
    // made no link, which reads as an empty list.
    static std::vector<std::pair<uint16_t, uint16_t>> links(const ShaderSystem& system)
    {
        std::vector<std::pair<uint16_t, uint16_t>> result;
        if (const auto* array = system.imageLinkArray().get())
            for (const ImageLink& link : *array)
                result.emplace_back(link.entryIndex, link.imageIndex);
        return result;
    }

    // The array must hold a record at this index; neither a null array nor the range is checked.
    static const ShaderImage& record(const ShaderSystem& system, size_t index)
    {
        return (*system.imageArray().get())[index];
    }
};
} // namespace imageTextureCompilersTest

using imageTextureCompilersTest::bytes;
using imageTextureCompilersTest::ImageTextureCompilersTest;
using imageTextureCompilersTest::Pixels;
using shaderTest::N;

// All three nodes hold the same 24000 bytes, which fit both 100 x 60 pixels of 4 bytes and 50 x 30
// of 16. The first two agree in type and size and share record 0 although their node types differ;
// the third gets record 1.
TEST_F(ImageTextureCompilersTest, NodesOfOneBufferShareARecordWhenTypeAndSizeMatch)
{
    ShaderSystem system;
    // Sizes of unequal sides, so that a width read for a height shows.
    const Pixels pixels = bytes(100 * 60 * 4);
    Node* first = image(pixels, 100, 60, LDR_RGBA);
    Node* second = image(pixels, 100, 60, LDR_RGBA, NT_TEX_ALPHAIMAGE);
    Node* hdr = image(pixels, 50, 30, HDR_RGBA);
    setWrap(*first, true, true);
    // The border is set on the second user only, while the wrap flags were set on the first, whose
    // values the record starts from.
    second->pin(P_BORDER_MODE).writeInt(3, 0);
    const uint16_t a = system.compileTexture(first, N);
    const uint16_t b = system.compileTexture(second, N);
    const uint16_t c = system.compileTexture(hdr, N);
    ASSERT_EQ(system.imageArray().size(), 2u);
    EXPECT_EQ(links(system), (std::vector<std::pair<uint16_t, uint16_t>>{{a, 0}, {b, 0}, {c, 1}}));
    EXPECT_FALSE(record(system, 0).wrapX) << "a border on either user clears the shared record's flags";
    EXPECT_FALSE(record(system, 0).wrapY);
    EXPECT_EQ(record(system, 0).size, (Zizuza::Vec2<int>{100, 60}));
    EXPECT_EQ(record(system, 1).size, (Zizuza::Vec2<int>{50, 30}));
    // Codes follow each node's own type; sizes the record's.
    EXPECT_EQ(system.wordAt(a, 0), 200);
    EXPECT_EQ(system.wordAt(b, 0), 204);
    EXPECT_EQ(system.wordAt(c, 0), 201);
    EXPECT_EQ(system.wordAt(c, 6), 50);
    EXPECT_EQ(system.wordAt(c, 7), 30);
    EXPECT_EQ(system.imageNodeList(), (std::vector<Node*>{first, second, hdr}));

    // Two materials on one image texture: one entry, one link, one listing.
    for (int i = 0; i < 2; ++i)
    {
        // The image was compiled above, so both materials must reuse its entry: the counts stay at
        // the 3 from the direct compiles.
        Node* material = make(NT_MAT_DIFFUSE);
        material->pin(P_DIFFUSE).connectTo(first, 0);
        system.addMaterialSlot(material, nullptr);
    }
    EXPECT_EQ(links(system).size(), 3u);
    EXPECT_EQ(system.imageNodeList().size(), 3u);
    EXPECT_EQ(faultsOf(system), std::vector<std::string>());
}

// 2 x 3 pixels need 24 bytes as LDR_RGBA and 96 as HDR_RGBA, so the first rows try one byte more
// and one less. With -2 x -3 the product is positive, so only a check of each side by itself can
// refuse it. The LDR_MONO row has bytes enough and fails on the pair of image and node type alone.
// An empty buffer is refused without a log line.
TEST_F(ImageTextureCompilersTest, UnusablePixelsGiveCode201WithoutALink)
{
    struct Case
    {
        size_t byteCount;
        int width;
        int height;
        ImageType type;
        NodeType nodeType;
        const char* line; // null: no error line
        uint16_t code;
    };
    const Case cases[] = {
        {2 * 3 * 4 + 1, 2, 3, LDR_RGBA, NT_TEX_IMAGE, nullptr, 200},
        {2 * 3 * 4 - 1, 2, 3, LDR_RGBA, NT_TEX_IMAGE, "Image type and image size don't match image buffer size", 201},
        {2 * 3 * 16 - 1, 2, 3, HDR_RGBA, NT_TEX_IMAGE, "Image type and image size don't match image buffer size", 201},
        {0, 2, 3, LDR_RGBA, NT_TEX_IMAGE, nullptr, 201},
        {24, 0, 3, LDR_RGBA, NT_TEX_IMAGE, "outside 1 to 65535", 201},
        {24, -2, -3, LDR_RGBA, NT_TEX_IMAGE, "outside 1 to 65535", 201},
        {70000 * 4, 70000, 1, LDR_RGBA, NT_TEX_IMAGE, "outside 1 to 65535", 201},
        {65536 * 4, 1, 65536, LDR_RGBA, NT_TEX_IMAGE, "outside 1 to 65535", 201},
        {24, 2, 3, LDR_MONO, NT_TEX_IMAGE, "Invalid image type 1 for node type NT_TEX_IMAGE", 201},
        {24, 2, 3, LDR_RGBA, NT_TEX_FLOATIMAGE, "Invalid image type 0 for node type NT_TEX_FLOATIMAGE", 201},
        {6, 2, 3, LDR_MONO, NT_TEX_FLOATIMAGE, nullptr, 202},
        {24, 2, 3, HDR_MONO, NT_TEX_FLOATIMAGE, nullptr, 203},
        {96, 2, 3, HDR_RGBA, NT_TEX_ALPHAIMAGE, nullptr, 205},
    };
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = image(bytes(c.byteCount), c.width, c.height, c.type, c.nodeType);
        // When no line is expected the counter looks for "mage", which matches both "Image" and
        // "image", so the messages about image size and type would all be noticed.
        shaderTest::LogLineCount lines(c.line ? c.line : "mage");
        const uint16_t entry = system.compileTexture(node, N);
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(system.wordAt(entry, 0), c.code) << what;
        EXPECT_EQ(system.wordAt(entry, 1), N) << what;
        // Code 201 also belongs to a usable HDR_RGBA image on NT_TEX_IMAGE. The test works because
        // the table has no such row; adding one would need another way to tell the two apart.
        const bool made = c.code != 201;
        EXPECT_EQ(system.wordAt(entry, 6), made ? c.width : 0) << what;
        EXPECT_EQ(system.wordAt(entry, 7), made ? c.height : 0) << what;
        EXPECT_EQ(links(system).size(), made ? 1u : 0u) << what;
        EXPECT_EQ(system.imageNodeList().size(), 1u) << "listed with or without an image";
        EXPECT_EQ(lines.count(), c.line ? 1 : 0) << what;
    }
}

// The border mode sits in the low bits of word 5 and invert adds 0x0100: invert with mode 1 gives
// 0x0101, mode 4 alone gives 4.
TEST_F(ImageTextureCompilersTest, FlagsWordAndSizeWords)
{
    struct Case
    {
        bool invert;
        int32_t border;
        uint16_t word;
    };
    const Case cases[] = {{false, 4, 4}, {true, 1, 0x0101}, {false, 0, 0}, {true, 2, 0x0102}};
    const Pixels pixels = bytes(1024 * 512 * 4);
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = image(pixels, 1024, 512, LDR_RGBA);
        node->pin(P_INVERT).writeBool(c.invert, 0);
        node->pin(P_BORDER_MODE).writeInt(c.border, 0);
        const uint16_t entry = system.compileTexture(node, N);
        const shaderTest::Words words = shaderTest::entryWords(system, entry);
        EXPECT_EQ(words[5], c.word) << c.border;
        EXPECT_EQ(words[6], 1024);
        EXPECT_EQ(words[7], 512);
        // Power, gamma and projection entries follow the image's own, in that order.
        EXPECT_GT(words[2], entry);
        // Higher numbers mean later compiles, so these comparisons pin down the order in which
        // compileImageTexture makes the entries it refers to.
        EXPECT_GT(words[3], words[2]);
        EXPECT_GT(words[4], words[3]);
        EXPECT_EQ(system.wordAt(words[3], 0), 401) << "gamma value";
        EXPECT_EQ(system.wordAt(words[4], 0), 2) << "UV set 1 when the projection pin is empty";
    }
}

// Only the transform's second row decides. The identity and the matrix that scales and shifts x
// and z leave y as it is, so wrapY is cleared; a y offset of 0.5 or a rotation that mixes y and z
// keeps it. wrapX stays set in all four cases.
TEST_F(ImageTextureCompilersTest, SphericalIdentityClearsWrapY)
{
    struct Case
    {
        Zizuza::Matrix<float> transform;
        bool wrapY;
    };
    const Case cases[] = {
        {Zizuza::Matrix<float>::identity(), false},
        {{{{1, 0, 0, 0}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}}}, true},
        {{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}}}, true},
        {{{{2, 0, 0, 3}, {0, 1, 0, 0}, {0, 0, 2, 0}}}, false},
    };
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = image(bytes(16), 2, 2, LDR_RGBA);
        setWrap(*node, true, true);
        Node* sphere = put(*node, P_PROJECTION, NT_PROJ_SPHERICAL);
        sphere->pin(P_TRANSFORM).writeMatrix(c.transform, 0);
        system.compileTexture(node, N);
        EXPECT_TRUE(record(system, 0).wrapX);
        EXPECT_EQ(record(system, 0).wrapY, c.wrapY);
    }
}

// Three edits in turn: the first image loses its record, then shares the second's, then the second
// gets a border. The entry numbers ea and eb hold throughout, as a relink rewrites words and links
// but compiles nothing.
TEST_F(ImageTextureCompilersTest, AnEditRelinksEveryImageInListOrder)
{
    ShaderSystem system;
    const Pixels first = bytes(16);
    const Pixels second = bytes(16);
    Node* a = image(first, 2, 2, LDR_RGBA);
    Node* b = image(second, 2, 2, LDR_RGBA);
    Node* mix = make(NT_TEX_MIX);
    mix->pin(P_TEXTURE1).connectTo(a, 0);
    mix->pin(P_TEXTURE2).connectTo(b, 0);
    // The images are compiled through the mix, so their entry numbers come from its words 2 and 3.
    const uint16_t m = system.compileTexture(mix, N);
    const uint16_t ea = system.wordAt(m, 2);
    const uint16_t eb = system.wordAt(m, 3);
    // Both buffers are 16 zero bytes, yet they make two records, as their addresses differ.
    ASSERT_EQ(links(system), (std::vector<std::pair<uint16_t, uint16_t>>{{ea, 0}, {eb, 1}}));
    // Taken before the edits, to show later that a relink builds new lists and leaves the old ones
    // to their holders.
    const ShaderData before = system.snapshot();
    const size_t entries = system.entryCount();

    // The first image becomes unusable: the second's record moves to index 0.
    setImage(*a, bytes(15), 2, 2, LDR_RGBA, 2);
    system.update(7);
    EXPECT_EQ(links(system), (std::vector<std::pair<uint16_t, uint16_t>>{{eb, 0}}));
    EXPECT_EQ(system.imageArray().size(), 1u);
    EXPECT_EQ(record(system, 0).pixels.get(), second.get());
    EXPECT_EQ(system.wordAt(ea, 0), 201);
    EXPECT_EQ(system.wordAt(ea, 6), 0);
    EXPECT_EQ(system.entryCount(), entries) << "a relink, no recompile";
    EXPECT_EQ(before.imageLinks.ref->size(), 2u) << "an earlier snapshot keeps its links";

    // Both share one buffer now: one record, two links, in list order.
    setImage(*a, second, 2, 2, LDR_RGBA, 2);
    system.update(8);
    EXPECT_EQ(links(system), (std::vector<std::pair<uint16_t, uint16_t>>{{ea, 0}, {eb, 0}}));
    EXPECT_EQ(system.wordAt(ea, 0), 200);
    EXPECT_EQ(system.wordAt(ea, 6), 2);

    // A border edit reaches the wrap flags through the relink.
    setWrap(*b, true, true);
    setWrap(*a, true, true);
    // The border goes on b alone, yet record 0 loses wrapX for a as well, since both now show the
    // same buffer. This edit is also what makes the relink read the flags set just above.
    setValue(*held(*b, P_BORDER_MODE), [](AttributeValue& value) { value.setInt(1); });
    system.update(9);
    EXPECT_EQ(system.wordAt(eb, 5), 1);
    EXPECT_FALSE(record(system, 0).wrapX);
}

// Follows the whole way from a file name to an entry. The sides are unequal, so a swap of width
// and height would show, and each file is used with all three node types.
TEST_F(ImageTextureCompilersTest, FilesFromImageToolsCompileToTheirCodesAndSizes)
{
    struct Case
    {
        const char* file;
        NodeType type;
        uint16_t code;
        uint16_t width;
        uint16_t height;
    };
    // The PNG decodes to 8-bit pixels, the EXR to floats; greyscale images read one channel.
    const Case cases[] = {
        {"rgba_4x2.png", NT_TEX_IMAGE, 200, 4, 2},      {"rgba_3x5.exr", NT_TEX_IMAGE, 201, 3, 5},
        {"rgba_4x2.png", NT_TEX_FLOATIMAGE, 202, 4, 2}, {"rgba_3x5.exr", NT_TEX_FLOATIMAGE, 203, 3, 5},
        {"rgba_4x2.png", NT_TEX_ALPHAIMAGE, 204, 4, 2}, {"rgba_3x5.exr", NT_TEX_ALPHAIMAGE, 205, 3, 5},
    };
    for (const Case& c : cases)
    {
        ShaderSystem system;
        Node* node = make(c.type);
        AttributeValue& name = node->attributes().valueById(A_FILENAME);
        name.setString((std::string(ZIZUZA_SHADER_TEST_DATA) + "/" + c.file).c_str());
        // The name is noted as written before evaluate, which then loads the file; the compile
        // reads only the pixels and size that are in the attributes by then.
        node->attributes().noteWrite(name);
        node->evaluate(false);
        const uint16_t entry = system.compileTexture(node, N);
        EXPECT_EQ(system.wordAt(entry, 0), c.code) << c.file << " " << c.type;
        // For the EXR on NT_TEX_IMAGE the code alone proves little, as 201 is also what a failed
        // image gets. The size does: a failure would leave 0 here.
        EXPECT_EQ(system.wordAt(entry, 6), c.width) << c.file;
        EXPECT_EQ(system.wordAt(entry, 7), c.height) << c.file;
        ASSERT_EQ(system.imageArray().size(), 1u) << c.file;
        EXPECT_NE(record(system, 0).file.get(), nullptr) << "the record keeps the file image";
    }
}
