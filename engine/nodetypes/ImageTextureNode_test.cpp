#include "nodetypes/ImageTextureNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <ImfRgbaFile.h>

#include "base/FileBrowser.h"
#include "image/ImageType.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/TestNodeTypeIds.h"
#include "project/FileImage.h"
#include "project/ProjectTestSupport.h"

namespace imageTextureTest
{

// A 2x2 PNG made by ImageMagick 6.9.11 from raw RGBA bytes, top row red and green, bottom row
// blue and half-transparent white:
//   printf '\xff\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff\xff\xff\x80' > raw.rgba
//   convert -size 2x2 -depth 8 rgba:raw.rgba -define png:exclude-chunks=date,time PNG32:quad.png
const unsigned char quadPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00,
    0x04, 0x67, 0x41, 0x4d, 0x41, 0x00, 0x00, 0xb1, 0x8f, 0x0b, 0xfc, 0x61, 0x05, 0x00, 0x00, 0x00, 0x20, 0x63,
    0x48, 0x52, 0x4d, 0x00, 0x00, 0x7a, 0x26, 0x00, 0x00, 0x80, 0x84, 0x00, 0x00, 0xfa, 0x00, 0x00, 0x00, 0x80,
    0xe8, 0x00, 0x00, 0x75, 0x30, 0x00, 0x00, 0xea, 0x60, 0x00, 0x00, 0x3a, 0x98, 0x00, 0x00, 0x17, 0x70, 0x9c,
    0xba, 0x51, 0x3c, 0x00, 0x00, 0x00, 0x06, 0x62, 0x4b, 0x47, 0x44, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0xa0,
    0xbd, 0xa7, 0x93, 0x00, 0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x05, 0xc1, 0x01, 0x0d, 0x00,
    0x00, 0x08, 0xc0, 0x20, 0xdc, 0x2c, 0x6e, 0xf2, 0x0b, 0x22, 0x69, 0x47, 0xe2, 0x1e, 0x3f, 0x80, 0x06, 0x81,
    0xca, 0x6f, 0xcb, 0x7d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// The decoded quad: rows bottom first.
const unsigned char quadPixels[] = {0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255};

// The length is passed explicitly because the PNG contains zero bytes; built from the pointer
// alone, the string would end after the eight signature bytes.
std::string pngBytes()
{
    return std::string(reinterpret_cast<const char*>(quadPng), sizeof(quadPng));
}

// A 2x2 EXR written by OpenEXR's own RGBA writer (half floats), top row first.
const float exrTop[2][4] = {{0.5f, 1.0f, 2.0f, 1.0f}, {4.0f, 0.25f, 0.0f, 1.0f}};
// Each value in both rows is exactly representable as a half float, so the tests can compare
// decoded floats for equality.
const float exrBottom[2][4] = {{0.0f, 0.0f, 8.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}};

// Writes the EXR under whatever name it is given, replacing a file already there, so the extension
// need not match the content. The file is complete on return because the writer is closed when it
// goes out of scope.
void writeExr(const FileName& file)
{
    std::vector<Imf::Rgba> pixels;
    // Flattens the rows into one array, top row first, the order in which the writer takes its
    // scan lines.
    for (const auto* row : {exrTop, exrBottom})
        for (int x = 0; x < 2; ++x)
            pixels.emplace_back(row[x][0], row[x][1], row[x][2], row[x][3]);
    Imf::RgbaOutputFile out(file.toString().c_str(), 2, 2, Imf::WRITE_RGBA);
    // Strides count pixels, not bytes: 1 to the next column and 2 to the next row, so pixel (x, y)
    // is read from index x + 2 * y.
    out.setFrameBuffer(pixels.data(), 1, 2);
    out.writePixels(2);
}

// The type of the node a pin holds as its own item, NT_UNKNOWN for none.
NodeType ownedType(const NodePin& pin)
{
    // Only an item owned by the pin counts; a node that is merely connected is not looked at here.
    const auto* owned = static_cast<const Node*>(pin.ownedItem());
    return owned ? owned->type() : NT_UNKNOWN;
}

// Ids reserved for this test, so the two extra types cannot be mistaken for the built-in ones.
constexpr NodeType emitterType = NodeType(testNodeTypeIds::IMAGE_TEXTURE_EMITTER);
constexpr NodeType otherReaderType = NodeType(testNodeTypeIds::IMAGE_TEXTURE_OTHER_READER);

// An emission type whose distribution is a texture, and another reader of textures.
void registerReaders()
{
    // Static, so the infos outlive the call and a second call does not build them again. Both
    // types use the same pin list; apart from id and label they differ only in their pin type,
    // emission against material.
    static const NodePinInfo pins[] = {
        NodePinInfo::makeTexturePin(P_DISTRIBUTION, "Distribution", "", false, TexturePinDefault(1.0f)),
    };
    static const NodeInfo emitter(emitterType, PT_EMISSION, "", "Emitter", 0, 0, &liveGraphTest::TestNode::create,
                                  pins, 1, nullptr, 0);
    static const NodeInfo other(otherReaderType, PT_MATERIAL, "", "Reader", 0, 0, &liveGraphTest::TestNode::create,
                                pins, 1, nullptr, 0);
}

// Fixture with a root graph, a temporary folder for the image files and a log capture for the load
// errors. The static helpers read the node through its attributes, as other code would see it.
class ImageTextureLive : public liveGraphTest::LiveGraphTest
{
protected:
    projectTest::TemporaryFolder temp;
    projectTest::LogCapture log;

    // The browser a test installs captures that test's local variables by reference, so it must go
    // before anything could call it again.
    void TearDown() override
    {
        setFileBrowser(nullptr);
        LiveGraphTest::TearDown();
    }

    // Creates the node without asking for a file but with its pins configured; it holds no file
    // data until load() is called.
    Node* image(NodeType type = NT_TEX_IMAGE, const std::string& name = "")
    {
        return root->createNode(type, 0, name, false, true, {0, 0});
    }

    // Sets the file name the way an edit does: write the value, report the write, then evaluate.
    // The image is loaded during the evaluation, so results can be checked as soon as this
    // returns. An empty FileName clears the attribute.
    static void load(Node& node, const FileName& file)
    {
        AttributeValue& value = node.attributes().valueById(A_FILENAME);
        value.setString(file.toString().c_str());
        node.attributes().noteWrite(value);
        node.evaluate(false);
    }

    // Precondition: the node is one of the image texture types, since the cast is unchecked. The
    // result is null while the node has no file data.
    static const FileImage* held(Node& node) { return static_cast<ImageTextureNode&>(node).image(); }
    static std::string fileAttribute(Node& node) { return node.attributes().valueById(A_FILENAME).getString(); }
    static Zizuza::Vec2<int> size(Node& node) { return node.attributes().valueById(A_SIZE).getInt2(); }
    static int32_t imageType(Node& node) { return node.attributes().valueById(A_TYPE).getInt(); }
    // Returns a copy, so the bytes stay comparable after the node replaces its buffer. The local
    // reference keeps the array alive while it is copied.
    static std::vector<unsigned char> pixelBytes(Node& node)
    {
        const RefPtr<ConstRefArray<unsigned char>> bytes = node.attributes().valueById(A_BUFFER).getByteArray();
        return std::vector<unsigned char>(bytes->begin(), bytes->end());
    }
};

} // namespace imageTextureTest

using ImageTextureLive = imageTextureTest::ImageTextureLive;

// Covers the 8-bit path from file to attributes, including the flip from the PNG's top-first rows
// to the node's bottom-first rows.
TEST_F(ImageTextureLive, LoadsAPngIntoItsImageAttributes)
{
    using namespace imageTextureTest;
    const FileName file = temp.write("quad.png", pngBytes());
    Node* node = image();
    ASSERT_NE(node, nullptr);
    load(*node, file);
    ASSERT_NE(held(*node), nullptr);
    EXPECT_EQ(size(*node), (Zizuza::Vec2<int>{2, 2}));
    EXPECT_EQ(imageType(*node), LDR_RGBA);
    const std::vector<unsigned char> pixels = pixelBytes(*node);
    // The buffer may be longer than the 16 bytes of the four pixels; only that leading part is
    // specified here, and the size check keeps the range below within bounds.
    ASSERT_GE(pixels.size(), sizeof(quadPixels));
    EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + sizeof(quadPixels)),
              std::vector<unsigned char>(std::begin(quadPixels), std::end(quadPixels)));
    EXPECT_TRUE(node->needsFileData());

    // Evaluating again without a change loads nothing.
    const FileImage* first = held(*node);
    // Marks the reload attribute as changed while its value is still false. That forces an
    // evaluation without requesting a reload, so the node must keep the very same file data
    // object.
    node->attributes().valueById(A_RELOAD).dirty = true;
    node->attributes().noteWrite(node->attributes().valueById(A_RELOAD));
    node->evaluate(false);
    EXPECT_EQ(held(*node), first);
    EXPECT_EQ(size(*node), (Zizuza::Vec2<int>{2, 2}));
}

// Half floats in the file have to arrive as 32-bit floats, unclamped: the 8.0 and 4.0 in the
// source would be lost in an 8-bit image.
TEST_F(ImageTextureLive, LoadsAnExrAsFloats)
{
    using namespace imageTextureTest;
    const FileName file = temp.file("light.exr");
    writeExr(file);
    Node* node = image();
    load(*node, file);
    ASSERT_NE(held(*node), nullptr);
    EXPECT_EQ(size(*node), (Zizuza::Vec2<int>{2, 2}));
    EXPECT_EQ(imageType(*node), HDR_RGBA);
    const std::vector<unsigned char> bytes = pixelBytes(*node);
    // 2 x 2 pixels with 4 channels make 16 floats, or 64 bytes.
    ASSERT_GE(bytes.size(), 16 * sizeof(float));
    float pixels[16];
    // Copied rather than cast, because a byte buffer need not be aligned for float access.
    std::memcpy(pixels, bytes.data(), sizeof(pixels));
    int i = 0;
    // The bottom row is expected first, the reverse of the order in which writeExr() stored them.
    // The message prints i after its increment, so a mismatch in the very first float is reported
    // as 1.
    for (const auto* row : {exrBottom, exrTop})
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(pixels[i++], row[x][c]) << i;
}

// Sharing depends on the file and on the channel layout: two RGB nodes get one object, while the
// greyscale node needs a one-channel decoding of the same file and gets its own, with the variant
// "mono".
TEST_F(ImageTextureLive, NodesShareOneDecodedImagePerFileAndLayout)
{
    const FileName file = temp.write("quad.png", imageTextureTest::pngBytes());
    Node* first = image();
    Node* second = image();
    Node* grey = image(NT_TEX_FLOATIMAGE);
    for (Node* node : {first, second, grey})
        load(*node, file);
    ASSERT_NE(held(*first), nullptr);
    EXPECT_EQ(held(*first), held(*second));
    ASSERT_NE(held(*grey), nullptr);
    EXPECT_NE(held(*grey), held(*first));
    EXPECT_EQ(held(*grey)->variant(), "mono");
    EXPECT_EQ(imageType(*grey), LDR_MONO);
    // The shared object also knows its users, which is what a reload needs in order to reach the
    // other nodes.
    EXPECT_TRUE(held(*first)->hasUser(second->fileDataUser()));
}

// Only the first node asks for the reload; the second is never evaluated by the test and must
// still end up with the new data. The file keeps its .png name while holding an EXR, so the HDR
// result also shows that the content, not the extension, decides how it is decoded.
TEST_F(ImageTextureLive, ReloadReadsTheFileAgainForEveryUser)
{
    using namespace imageTextureTest;
    const FileName file = temp.write("quad.png", pngBytes());
    Node* first = image();
    Node* second = image();
    load(*first, file);
    load(*second, file);
    const FileImage* before = held(*first);
    writeExr(file); // the same name now holds other content

    AttributeValue& reload = first->attributes().valueById(A_RELOAD);
    reload.setBool(true);
    first->attributes().noteWrite(reload);
    first->evaluate(false);

    // The reload attribute works as a trigger: the node resets it to false once it has been
    // handled, so later evaluations do not read the file again.
    EXPECT_FALSE(first->attributes().valueById(A_RELOAD).getBool());
    ASSERT_NE(held(*first), nullptr);
    EXPECT_NE(held(*first), before);
    EXPECT_EQ(imageType(*first), HDR_RGBA);
    // The other user was moved to the new data and took its content.
    EXPECT_EQ(held(*second), held(*first));
    EXPECT_EQ(imageType(*second), HDR_RGBA);
}

// A failed reload must leave everything as it was: the same data object, file name and size, with
// the failure visible only in the log.
TEST_F(ImageTextureLive, ReloadOfAVanishedFileKeepsThePreviousImage)
{
    const FileName file = temp.write("quad.png", imageTextureTest::pngBytes());
    Node* node = image();
    load(*node, file);
    const FileImage* before = held(*node);
    ASSERT_NE(before, nullptr);
    // If the file could not be deleted, the reload would succeed and the checks below would mean
    // nothing.
    ASSERT_TRUE(file.toJuceFile().deleteFile());

    AttributeValue& reload = node->attributes().valueById(A_RELOAD);
    reload.setBool(true);
    node->attributes().noteWrite(reload);
    node->evaluate(false);

    EXPECT_TRUE(projectTest::LogCapture::contains("Could not load"));
    EXPECT_EQ(held(*node), before);
    EXPECT_EQ(fileAttribute(*node), file.toString());
    EXPECT_EQ(size(*node), (Zizuza::Vec2<int>{2, 2}));
}

// A name that cannot be loaded is replaced by the last one that could, so the attribute and the
// pixels keep describing the same file.
TEST_F(ImageTextureLive, MissingFileFallsBackToThePreviousOne)
{
    const FileName good = temp.write("quad.png", imageTextureTest::pngBytes());
    Node* node = image();
    load(*node, good);
    load(*node, temp.file("missing.png"));
    EXPECT_TRUE(projectTest::LogCapture::contains("Could not load"));
    EXPECT_EQ(fileAttribute(*node), good.toString());
    EXPECT_EQ(size(*node), (Zizuza::Vec2<int>{2, 2}));
    ASSERT_NE(held(*node), nullptr);

    // A new node has nothing to fall back to: the name becomes empty, the size stays 0 x 0 and no
    // file data is wanted.
    Node* fresh = image();
    load(*fresh, temp.file("missing.png"));
    EXPECT_EQ(held(*fresh), nullptr);
    EXPECT_EQ(fileAttribute(*fresh), "");
    EXPECT_EQ(size(*fresh), (Zizuza::Vec2<int>{0, 0}));
    EXPECT_FALSE(fresh->needsFileData());
}

// The image attributes are a copy of the decoded file, so they survive the release of the shared
// data.
TEST_F(ImageTextureLive, ClearingTheFileNameDropsTheDataButKeepsTheImage)
{
    Node* node = image();
    load(*node, temp.write("quad.png", imageTextureTest::pngBytes()));
    ASSERT_NE(held(*node), nullptr);
    load(*node, FileName());
    EXPECT_EQ(held(*node), nullptr);
    EXPECT_EQ(size(*node), (Zizuza::Vec2<int>{2, 2}));
}

// Of the nine attributes only the package and the file name are for the user; the rest hold image
// content or state. Adding an attribute changes the total below, which is a prompt to decide
// whether it should be visible.
TEST_F(ImageTextureLive, InspectorShowsOnlyTheFileAttributes)
{
    Node* node = image();
    uint32_t visible = 0;
    for (uint32_t i = 0; i < node->attributes().count(); ++i)
    {
        const AttributeId id = node->attributes().at(i).info->id;
        if (node->isAttributeVisible(id))
        {
            ++visible;
            EXPECT_TRUE(id == A_PACKAGE || id == A_FILENAME) << id;
        }
    }
    EXPECT_EQ(visible, 2u);
    EXPECT_EQ(node->attributes().count(), 9u);
}

TEST_F(ImageTextureLive, InteractiveCreationNamesTheNodeAfterItsFile)
{
    using namespace imageTextureTest;
    const FileName sky = temp.file("sky.exr");
    writeExr(sky);
    // PNG data under an .IES name: it decodes as an ordinary 8-bit image, while its node is
    // expected to start with a spherical projection. The upper-case extension must be accepted as
    // well.
    const FileName lamp = temp.write("lamp.IES", pngBytes());
    FileName answer;
    FileBrowseRequest asked;
    // Captures by reference, so each step below sets the next reply through answer and inspects
    // the latest request through asked.
    setFileBrowser([&](const FileBrowseRequest& request) {
        asked = request;
        return answer;
    });

    answer = sky;
    Node* node = root->createNode(NT_TEX_IMAGE, 0, "", true, true, {0, 0});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(asked.title, "Choose new image file");
    EXPECT_EQ(asked.directoryPreference, A_LAST_IMAGE_DIRECTORY);
    EXPECT_NE(asked.patterns.find("*.exr"), std::string::npos);
    EXPECT_EQ(node->name(), "sky.exr");
    // Float image data starts with a gamma of 1; the 8-bit data of the second file gets 2.2.
    EXPECT_FLOAT_EQ(node->pin(P_GAMMA).readFloat(), 1.0f);
    EXPECT_EQ(ownedType(node->pin(P_PROJECTION)), NT_PROJ_UVW);

    answer = lamp;
    Node* ies = root->createNode(NT_TEX_ALPHAIMAGE, 0, "", true, true, {0, 0});
    ASSERT_NE(ies, nullptr);
    // The alpha image offers a shorter pattern list than the file types it can load: the .IES
    // reply is not on it and is still accepted.
    EXPECT_EQ(asked.patterns, "*.png;*.tif;*.tiff;*.exr");
    EXPECT_EQ(ies->name(), "lamp.IES");
    EXPECT_FLOAT_EQ(ies->pin(P_GAMMA).readFloat(), 2.2f);
    EXPECT_EQ(ownedType(ies->pin(P_PROJECTION)), NT_PROJ_SPHERICAL);

    // Counted before the two failing attempts, a cancelled choice and a missing file. Both must
    // return null and leave no half-built node in the graph.
    const size_t items = root->ownedItems().size();
    answer = FileName();
    EXPECT_EQ(root->createNode(NT_TEX_IMAGE, 0, "", true, true, {0, 0}), nullptr);
    answer = temp.file("missing.png");
    EXPECT_EQ(root->createNode(NT_TEX_IMAGE, 0, "", true, true, {0, 0}), nullptr);
    EXPECT_EQ(root->ownedItems().size(), items);
}

// The starting projection depends on where the image is created: under an emission it wraps
// spherically, under another reader it uses UVW coordinates.
TEST_F(ImageTextureLive, EnvironmentAndEmissionImagesProjectSpherically)
{
    imageTextureTest::registerReaders();
    struct Case
    {
        NodeType reader;
        NodeType projection;
    };
    const Case cases[] = {{imageTextureTest::emitterType, NT_PROJ_SPHERICAL},
                          {NT_EMIS_TEXTURE, NT_PROJ_SPHERICAL},
                          {imageTextureTest::otherReaderType, NT_PROJ_UVW}};
    for (const Case& c : cases)
    {
        Node* reader = root->createNode(c.reader, 0, "", false, true, {0, 0});
        ASSERT_NE(reader, nullptr);
        // Created through the pin and not in the root graph, so the new node can see its reader
        // while it is being set up.
        Node* node = reader->pin(P_DISTRIBUTION).createNode(NT_TEX_IMAGE, 0, "", false, true, {0, 0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(imageTextureTest::ownedType(node->pin(P_PROJECTION)), c.projection) << c.reader;
    }
}

// Node names may contain path characters, and the saved file must still land inside the assets
// folder. Each slash, colon and asterisk becomes an underscore while dots stay:
// "../../up:and*away" gives ".._.._up_and_away".
TEST_F(ImageTextureLive, SavedImagesAreNamedAfterTheNodeMadeSafe)
{
    Node* node = image(NT_TEX_IMAGE, "../../up:and*away");
    load(*node, temp.write("quad.png", imageTextureTest::pngBytes()));
    load(*node, FileName()); // pixels only in memory now
    // Without a source file the pixels exist only in the attributes, so the node still asks for
    // file data to be stored.
    ASSERT_TRUE(node->needsFileData());
    const FileName scene(temp.folder + "/scene");
    ASSERT_TRUE(scene.createDirectory());
    // Storing writes the file, points the file name attribute at it and gives the node file data
    // again.
    node->storeFileData(&scene, nullptr, nullptr);
    const std::string saved = fileAttribute(*node);
    EXPECT_EQ(saved, temp.folder + "/scene/assets/.._.._up_and_away.png");
    EXPECT_TRUE(FileName(saved).existsAsFile());
    EXPECT_NE(held(*node), nullptr);
}

TEST(ImageTextureScale, DeprecatedScalesBecomeFiniteTransforms)
{
    using Vec2 = Zizuza::Vec2<float>;
    struct Case
    {
        Vec2 stored, scale;
    };
    // In the first case a Y of 0 takes the X, so (2, 0) gives (2, 2), whereas (0, 3) keeps its Y
    // and only the X becomes 1. 1e-40 is not zero, but its reciprocal of 1e40 exceeds the float
    // range, so it counts as 1. Infinity and NaN also become 1.
    const Case cases[] = {
        {{2, 0}, {2, 2}}, {{2, 4}, {2, 4}}, {{0, 0}, {1, 1}}, {{0, 3}, {1, 3}}, {{1e-40f, 0}, {1, 1}},
        {{std::numeric_limits<float>::infinity(), 2}, {1, 2}}, {{std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upgradedImageScale(c.stored), c.scale) << c.stored.x << " " << c.stored.y;
    // For a scale of 2 the factor is 1/2, and keeping the point -0.5 fixed takes an offset of -0.5
    // * (1 - 0.5) = -0.25 in X and Y. Z is untouched.
    Zizuza::Matrix<float> expected;
    expected.m[0] = {0.5f, 0, 0, -0.25f};
    expected.m[1] = {0, 0.5f, 0, -0.25f};
    expected.m[2] = {0, 0, 1, 0};
    EXPECT_EQ(imageScaleTransform({2, 2}), expected);
}

namespace imageTextureTest
{
// Adds a scene of version 1200000, which lies before imageTextureTransformSince, so image nodes
// created in it have the deprecated scale pin and go through the upgrade on conversion.
class ImageTextureUpgrade : public liveGraphTest::LiveGraphTest
{
protected:
    std::unique_ptr<RootNodeGraph> scene = std::make_unique<RootNodeGraph>();

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        scene->init(1200000, false);
    }
    // The scene goes first, while everything the base fixture set up still exists.
    void TearDown() override
    {
        scene.reset();
        LiveGraphTest::TearDown();
    }
};
} // namespace imageTextureTest

using ImageTextureUpgrade = imageTextureTest::ImageTextureUpgrade;

// Nodes that shared a scale node must share the transform that replaces it; separate copies would
// no longer change together.
TEST_F(ImageTextureUpgrade, SharedScaleBecomesOneSharedUvTransform)
{
    Node* scale = scene->createNode(NT_FLOAT, 0, "scale", false, true, {0, 0});
    ASSERT_NE(scale, nullptr);
    // A Y of 0 makes this a uniform scale of 2, hence the factor 0.5 in both rows of the expected
    // matrix.
    scale->attributes().valueById(A_VALUE).setFloat3({2, 0, 0});
    Node* first = scene->createNode(NT_TEX_IMAGE, 0, "", false, true, {0, 0});
    Node* second = scene->createNode(NT_TEX_FLOATIMAGE, 0, "", false, true, {0, 0});
    for (Node* node : {first, second})
    {
        ASSERT_NE(node->findPin(P_SCALE), nullptr);
        EXPECT_EQ(node->findPin(P_TRANSFORM), nullptr);
        node->pin(P_SCALE).connectTo(scale, 0);
    }

    // The conversion runs the upgrade, which swaps the pins: from here on the scale pin is gone
    // and the transform pin exists.
    scene->convertAndEvaluate(false);

    Node* transform = first->pin(P_TRANSFORM).connectedItem();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->type(), NT_TRANSFORM_VALUE);
    EXPECT_EQ(second->pin(P_TRANSFORM).connectedItem(), transform);
    Zizuza::Matrix<float> expected;
    expected.m[0] = {0.5f, 0, 0, -0.25f};
    expected.m[1] = {0, 0.5f, 0, -0.25f};
    expected.m[2] = {0, 0, 1, 0};
    EXPECT_EQ(first->pin(P_TRANSFORM).readMatrix(), expected);
    EXPECT_EQ(first->findPin(P_SCALE), nullptr);
    // The pins that are new to the old node must also be filled, with a border mode of 0 and a UVW
    // projection.
    ASSERT_NE(first->pin(P_BORDER_MODE).ownedItem(), nullptr);
    EXPECT_EQ(first->pin(P_BORDER_MODE).readInt(), 0);
    EXPECT_EQ(imageTextureTest::ownedType(first->pin(P_PROJECTION)), NT_PROJ_UVW);
}

TEST_F(ImageTextureUpgrade, ZeroScaleGivesTheIdentityNotAnInfiniteMatrix)
{
    Node* node = scene->createNode(NT_TEX_IMAGE, 0, "", false, true, {0, 0});
    // With nothing connected, the pin owns its value node, which is edited here as a stored file
    // would have held it.
    auto* own = static_cast<Node*>(node->pin(P_SCALE).ownedItem());
    ASSERT_NE(own, nullptr);
    own->attributes().valueById(A_VALUE).setFloat3({0, 0, 0});

    scene->convertAndEvaluate(false);

    EXPECT_EQ(node->pin(P_TRANSFORM).readMatrix(), Zizuza::Matrix<float>::identity());
    // Even an identity transform gets its own node, so the pin is not left empty.
    ASSERT_NE(node->pin(P_TRANSFORM).ownedItem(), nullptr);
}
