// Image textures compiled by the shader system and read as the kernels read them: every image
// kind in a slot, through the image pointer table and out of core gives its pixels; border
// modes, projections, transforms, gamma, invert and power act on the lookup.
#include "cuda/standin/kernels/TextureKernelTestSupport.h"

#include "nodetypes/ProjectionNode.h"

#include <cmath>
#include <functional>
#include <string>

namespace imageTexturesTest {

using namespace textureKernelTest;
using cudaStandIn::TexturePoint;

// Texel centres of a width x height image.
Float3 centre(int i, int j, int width, int height)
{
    // Sampling exactly here gives bilinear filtering a weight of 1 for this texel and 0 for its
    // neighbours, so the pixel comes back unmixed. Texel (1, 0) of a 4 x 2 image is centred at
    // (1.5 / 4, 0.5 / 2) = (0.375, 0.25).
    return {(float(i) + 0.5f) / float(width), (float(j) + 0.5f) / float(height), 0.0f};
}

// Fills only UV set 1, the one an image entry reads when it has no projection. The other members
// keep their defaults, so this point suits images looked up by UV and no other projection.
TexturePoint atUv(const Float3& uv)
{
    TexturePoint point;
    point.uvw[0] = uv;
    return point;
}

::testing::AssertionResult near(const Float4& actual, const Float4& expected, float tolerance)
{
    // The comparison is negated so that a NaN channel fails instead of slipping through. A
    // tolerance of 0 demands equal values.
    for (unsigned c = 0; c < 4; ++c)
        if (!(std::fabs(actual[c] - expected[c]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ") instead of ("
                   << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
    return ::testing::AssertionSuccess();
}

// This is what bilinear filtering gives half way between two texel centres, where both weights are
// one half.
Float4 average(const Float4& a, const Float4& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.w + b.w) / 2};
}

// A 3 x 2 image of each type whose pixels all differ (the HDR values are exact halves).
struct TestImage
{
    ImageType type;
    int width = 3;
    int height = 2;
    // Rows follow each other without padding, starting with j = 0, the bottom row by the image
    // convention. An LDR channel takes one byte and an HDR channel four.
    std::vector<unsigned char> bytes;

    explicit TestImage(ImageType imageType) : type(imageType)
    {
        // The steps keep all six pixels distinct and within a byte: at p = 5 the LDR_RGBA pixel is
        // (210, 220, 230, 105) and the LDR_MONO one is 220.
        for (int p = 0; p < width * height; ++p)
            switch (type)
            {
            case LDR_RGBA:
                for (int c : {10 + 40 * p, 20 + 40 * p, 30 + 40 * p, 255 - 30 * p})
                    bytes.push_back(static_cast<unsigned char>(c));
                break;
            case LDR_MONO: bytes.push_back(static_cast<unsigned char>(20 + 40 * p)); break;
            case HDR_RGBA:
                for (float c : {0.5f + float(p), 0.25f * float(p), 2.0f - 0.25f * float(p), 1.0f - 0.125f * float(p)})
                    appendFloat(c);
                break;
            // Other types get one float per pixel, running from 0.5 to 8.0. HDR_MONO is the one
            // that arrives here.
            default: appendFloat(0.5f + 1.5f * float(p)); break;
            }
    }

    void appendFloat(float value)
    {
        // The float's bytes are copied in native order; pixel() copies them back the same way, so
        // the round trip is exact.
        unsigned char raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }

    // Pixel (i, j) as normalised or float channels, grey images replicated with alpha 1.
    Float4 pixel(int i, int j) const
    {
        const std::size_t p = std::size_t(i + width * j);
        if (type == LDR_RGBA)
            return {bytes[4 * p] / 255.0f, bytes[4 * p + 1] / 255.0f, bytes[4 * p + 2] / 255.0f, bytes[4 * p + 3] / 255.0f};
        if (type == LDR_MONO)
            return {bytes[p] / 255.0f, bytes[p] / 255.0f, bytes[p] / 255.0f, 1.0f};
        // Grey HDR images store one float per pixel, so the byte offset is 4 * (channels * p + c).
        // Channel 1 of RGBA pixel 2 starts at byte 36. With one channel v[1] to v[3] stay unset,
        // and the return below must not read them.
        const int channels = type == HDR_RGBA ? 4 : 1;
        float v[4];
        for (int c = 0; c < channels; ++c)
            std::memcpy(&v[c], bytes.data() + 4 * (std::size_t(channels) * p + std::size_t(c)), 4);
        return channels == 4 ? Float4{v[0], v[1], v[2], v[3]} : Float4{v[0], v[0], v[0], 1.0f};
    }
};

// A 4 x 2 grey image whose pixel (i, j) holds 10 + 30 (i + 4 j).
std::vector<unsigned char> greyRamp()
{
    std::vector<unsigned char> grey;
    // The ramp ends at 10 + 30 * 7 = 220, inside a byte, and each pixel has its own value, so a
    // lookup that lands on the wrong pixel shows in the result.
    for (int p = 0; p < 8; ++p)
        grey.push_back(static_cast<unsigned char>(10 + 30 * p));
    return grey;
}

// What an entry of the node type gives for a texel: RGB as it is, alpha images their alpha.
Float4 entryValue(NodeType nodeType, const Float4& texel)
{
    // An alpha image is a scalar, so its alpha fills all four lanes, the fourth included, where a
    // grey image would have 1.
    if (nodeType == NT_TEX_ALPHAIMAGE)
        return {texel.w, texel.w, texel.w, texel.w};
    return texel;
}

// Carries an image node through the whole path the kernels depend on: compile, snapshot, place,
// upload, then read through a module snapshot. The helper returns an empty list when any stage
// fails, so callers must check the size before they index the result.
class ImageTexturesTest : public TextureKernelTest
{
protected:
    // Compiles the image texture, places its image and evaluates the entry at each point.
    std::vector<Float4> evaluate(ShaderSystem& system, Node* texture, Placement where,
                                 const std::vector<TexturePoint>& points, bool* faulted = nullptr)
    {
        // Compilation has to come before the snapshot, because the snapshot is what carries the
        // entry and its image to the bench.
        const std::uint16_t entry = system.compileTexture(texture, noneOperand);
        const ShaderData data = system.snapshot();
        TextureBench bench(bound->device);
        std::vector<Float4> values;
        // Placement precedes the upload, since the uploaded entry must already carry the texture
        // index of the placed image. A program without images never reaches place().
        if (!(data.images.ref && bench.place(data, 0, where)) || !bench.upload(data))
            return values;
        cudaStandIn::ModuleInstance* module = bench.snapshot();
        if (module == nullptr)
            return values;
        // One reader serves all the points, so whatever its evaluator prepared for the first
        // lookup is used again by the later ones.
        KernelReads reads(*module);
        for (const TexturePoint& point : points)
            values.push_back(reads.textures.evaluate(entry, point));
        // Written only after all lookups ran. A caller that starts with true therefore never takes
        // an early return for a clean read.
        if (faulted)
            *faulted = reads.faulted;
        return values;
    }
};

} // namespace imageTexturesTest

using namespace imageTexturesTest;

TEST_F(ImageTexturesTest, EveryImageKindGivesItsPixelsInEveryPlacement)
{
    // Each row pairs a node type with a pixel type it accepts. Alpha images are given RGBA pixels
    // because entryValue() takes their fourth channel as the result.
    const struct
    {
        NodeType nodeType;
        ImageType type;
    } kinds[] = {
        {NT_TEX_IMAGE, LDR_RGBA},      {NT_TEX_IMAGE, HDR_RGBA},      {NT_TEX_FLOATIMAGE, LDR_MONO},
        {NT_TEX_FLOATIMAGE, HDR_MONO}, {NT_TEX_ALPHAIMAGE, LDR_RGBA}, {NT_TEX_ALPHAIMAGE, HDR_RGBA},
    };
    for (const auto& kind : kinds)
        for (Placement where : {Placement::Slot, Placement::PointerTable, Placement::OutOfCore})
        {
            const TestImage image(kind.type);
            ShaderSystem system;
            Node* node = scene.image(kind.nodeType, kind.type, image.width, image.height,
                                     pixelBytes(image.bytes.data(), image.bytes.size()));
            // The points are added row by row, so the value of pixel (i, j) is found again at i +
            // width * j, and the filtered point is the last one.
            std::vector<TexturePoint> points;
            for (int j = 0; j < image.height; ++j)
                for (int i = 0; i < image.width; ++i)
                    points.push_back(atUv(centre(i, j, image.width, image.height)));
            // Half way between the first two texel centres, bilinear filtering averages them.
            points.push_back(atUv({1.0f / 3.0f, 0.25f, 0.0f}));
            bool faulted = true;
            const std::vector<Float4> values = evaluate(system, node, where, points, &faulted);
            const std::string what = std::to_string(kind.nodeType) + "/" + std::to_string(kind.type) + " in " +
                                     placementName(where);
            ASSERT_EQ(values.size(), points.size()) << what;
            EXPECT_FALSE(faulted) << what;
            for (int j = 0; j < image.height; ++j)
                for (int i = 0; i < image.width; ++i)
                    EXPECT_TRUE(near(values[std::size_t(i + image.width * j)],
                                     entryValue(kind.nodeType, image.pixel(i, j)), 1e-6f))
                        << what << " pixel " << i << ", " << j;
            // The wider tolerance leaves room for the filter weights: u = 1/3 has no exact float,
            // so the weights need not be exactly one half.
            EXPECT_TRUE(near(values.back(), entryValue(kind.nodeType, average(image.pixel(0, 0), image.pixel(1, 0))),
                             1e-5f))
                << what;
        }
}

TEST_F(ImageTexturesTest, BorderModesDecideWhatLiesOutsideTheImage)
{
    const std::vector<unsigned char> grey = greyRamp();
    const auto pixel = [&grey](int i, int j) {
        const float v = grey[std::size_t(i + 4 * j)] / 255.0f;
        return Float4{v, v, v, 1.0f};
    };
    // Both border colours are opaque. This sets black outside an image apart from a missing image,
    // which reads zero in alpha as well.
    const Float4 black{0, 0, 0, 1}, white{1, 1, 1, 1};
    // The columns of the 4 x 2 ramp are centred at u = 0.125, 0.375, 0.625 and 0.875. Repeating
    // takes 1.125 to 0.125, column 0, and -0.125 to 0.875, column 3. At u = 0 the filter lies half
    // way between columns 3 and 0, so a wrapping image averages them while one that may not wrap
    // gives column 0 alone.
    const struct
    {
        // The value written to the border mode pin. The expectations have 0 repeat the image, 1
        // give black and 2 white outside it, and 3 hold the edge pixel: u = 1.7 gives column 3 and
        // v = -2 gives row 0.
        int border;
        // Goes to setWrap for both of its flags, so no case lets the image wrap in one direction
        // only.
        bool wraps;
        float u, v;
        Float4 expected;
    } cases[] = {
        {0, true, 1.125f, 0.25f, pixel(0, 0)},
        {0, true, -0.125f, 0.25f, pixel(3, 0)},
        {0, true, 0.0f, 0.25f, average(pixel(0, 0), pixel(3, 0))},
        {0, true, 0.375f, 1.75f, pixel(1, 1)},
        // An image that may not wrap repeats, but its filter does not reach across the edge.
        {0, false, 0.0f, 0.25f, pixel(0, 0)},
        {0, false, 1.125f, 0.25f, pixel(0, 0)},
        {1, false, 1.2f, 0.25f, black},
        {1, false, 0.625f, 0.25f, pixel(2, 0)},
        {2, false, -0.3f, 0.75f, white},
        {3, false, 1.7f, 0.25f, pixel(3, 0)},
        {3, false, 0.375f, -2.0f, pixel(1, 0)},
        {4, false, 1.125f, 0.25f, pixel(3, 0)},
        {4, false, -0.125f, 0.25f, pixel(0, 0)},
        {4, false, 0.375f, 1.25f, pixel(1, 1)},
    };
    for (Placement where : {Placement::Slot, Placement::PointerTable})
        for (const auto& c : cases)
        {
            // A new system for each case keeps entries and images of earlier cases out of the
            // snapshot, so that image 0 is the one under examination.
            ShaderSystem system;
            Node* node = scene.image(NT_TEX_FLOATIMAGE, LDR_MONO, 4, 2, pixelBytes(grey.data(), grey.size()));
            NodeScene::setWrap(*node, c.wraps, c.wraps);
            node->pin(P_BORDER_MODE).writeInt(c.border, 0);
            const std::vector<Float4> values = evaluate(system, node, where, {atUv({c.u, c.v, 0})});
            ASSERT_EQ(values.size(), 1u);
            EXPECT_TRUE(near(values[0], c.expected, 1e-6f))
                << placementName(where) << ": border " << c.border << " wraps " << c.wraps << " at " << c.u << ", "
                << c.v;
        }
}

TEST_F(ImageTexturesTest, ProjectionsAndTransformsMapPointsOntoTheirPixels)
{
    const std::vector<unsigned char> grey = greyRamp();
    const auto pixel = [&grey](int i, int j) { return grey[std::size_t(i + 4 * j)] / 255.0f; };

    // The returned closure copies type, space and matrix, because it runs later, when the table is
    // walked and these parameters are gone.
    const auto project = [](NodeType type, int space, const Zizuza::Matrix<float>& placement) {
        return [=](Node& image) {
            Node* projection = image.pin(P_PROJECTION).createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f});
            projection->pin(P_POSITION_TYPE).writeInt(space, 0);
            projection->pin(P_TRANSFORM).writeMatrix(placement, 0);
        };
    };
    const auto uvSet = [](int set) {
        return [=](Node& image) {
            Node* projection = image.pin(P_PROJECTION).createNode(NT_PROJ_UVW, 0, "", false, true, Vec2f{0.0f, 0.0f});
            projection->pin(P_UV_SET).writeInt(set, 0);
        };
    };
    const Zizuza::Matrix<float> identity = Zizuza::Matrix<float>::identity();
    // Places the projection 10 units along x. The program stores the inverse, so the point (10.5,
    // y, z) is taken back to (0.5, y, z) before its direction is measured, and it lands on the
    // same pixel as the unmoved case.
    const Zizuza::Matrix<float> moved{{{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    // (0.5, 1/√2, 0.5) lies 45° around from +z and 45° up: spherical coordinates (0.625, 0.75).
    const float up45 = 0.70710678f;
    // The three UV sets point at the centres of different pixels, (3, 1), (1, 0) and (0, 1), so
    // reading the wrong set shows in the result.
    const auto at = [](Float3 position, Float3 object, Float3 normal) {
        TexturePoint point;
        point.position = position;
        point.objectPosition = object;
        point.normal = normal;
        point.uvw[0] = {0.875f, 0.75f, 0};
        point.uvw[1] = {0.375f, 0.25f, 0};
        point.uvw[2] = {0.125f, 0.75f, 0};
        return point;
    };
    // Fillers for the inputs a case does not depend on.
    const Float3 o{0, 0, 0}, n{0, 0, 1};
    // The expected centres can be worked out by hand. For the perspective point (0.25, 0.5, -1),
    // 0.5 plus half of x / -z and of y / -z gives (0.625, 0.75), pixel (2, 1). On the top face of
    // the box, x = 0.125 and z = 0.25 must come out at (0.5 + x, 0.5 - z) = (0.625, 0.25), pixel
    // (2, 0).
    const struct
    {
        const char* what;
        std::function<void(Node&)> setUp;
        TexturePoint point;
        float expected;
    } cases[] = {
        {"UV set 1 by default", [](Node&) {}, at(o, o, n), pixel(3, 1)},
        {"UV set 2", uvSet(2), at(o, o, n), pixel(1, 0)},
        {"UV set 3", uvSet(3), at(o, o, n), pixel(0, 1)},
        {"world XYZ", project(NT_PROJ_LINEAR, PROJECTION_WORLD_SPACE, identity), at({0.625f, 0.25f, 0}, o, n), pixel(2, 0)},
        {"object XYZ", project(NT_PROJ_LINEAR, PROJECTION_OBJECT_SPACE, identity), at(o, {0.875f, 0.75f, 3}, n),
         pixel(3, 1)},
        {"spherical", project(NT_PROJ_SPHERICAL, PROJECTION_WORLD_SPACE, identity), at({0.5f, up45, 0.5f}, o, n),
         pixel(2, 1)},
        {"moved spherical", project(NT_PROJ_SPHERICAL, PROJECTION_WORLD_SPACE, moved),
         at({10.5f, up45, 0.5f}, o, n), pixel(2, 1)},
        {"normal space ignores moves", project(NT_PROJ_SPHERICAL, PROJECTION_NORMAL_SPACE, moved),
         at(o, o, {0.5f, up45, 0.5f}), pixel(2, 1)},
        {"cylindrical", project(NT_PROJ_CYLINDRICAL, PROJECTION_WORLD_SPACE, identity), at({1, 0.25f, 1}, o, n),
         pixel(2, 1)},
        {"perspective", project(NT_PROJ_PERSPECTIVE, PROJECTION_WORLD_SPACE, identity), at({0.25f, 0.5f, -1}, o, n),
         pixel(2, 1)},
        {"box, top face", project(NT_PROJ_BOX, PROJECTION_WORLD_SPACE, identity), at({0.125f, 0, 0.25f}, o, {0, 1, 0}),
         pixel(2, 0)},
        {"texture scaled by 2",
         [](Node& image) {
             // The UV transform is two-dimensional: its value node keeps scale, not a matrix.
             Node* transform = image.pin(P_TRANSFORM).connectedItem();
             // Starts from the attribute's present value, so that only its content changes before
             // it is set again.
             AttributeValue scale(transform->attributes().valueById(A_SCALE));
             scale.setFloat2({2, 2});
             transform->setAttrValue(A_SCALE, scale, 0);
         },
         [] {
             // Scaling the texture by 2 halves the coordinates: (1.25, 1.5) becomes (0.625, 0.75),
             // the centre of pixel (2, 1).
             TexturePoint point;
             point.uvw[0] = {1.25f, 1.5f, 0};
             return point;
         }(),
         pixel(2, 1)},
    };
    for (const auto& c : cases)
    {
        ShaderSystem system;
        Node* node = scene.image(NT_TEX_FLOATIMAGE, LDR_MONO, 4, 2, pixelBytes(grey.data(), grey.size()));
        // The pins must be set before evaluate() compiles the node, as the entry is read from that
        // snapshot.
        c.setUp(*node);
        const std::vector<Float4> values = evaluate(system, node, Placement::Slot, {c.point});
        ASSERT_EQ(values.size(), 1u) << c.what;
        // One channel is enough here, because a grey image repeats its value in red, green and
        // blue.
        EXPECT_NEAR(values[0].x, c.expected, 1e-5f) << c.what;
    }
}

TEST_F(ImageTexturesTest, GammaInvertAndPowerActOnTheTexel)
{
    // A single pixel with four different channels, so swapped channels would show. Blue is at full
    // scale, which gamma leaves at 1 and inversion takes to 0.
    const unsigned char rgba[] = {128, 64, 255, 200};
    const float r = 128 / 255.0f, g = 64 / 255.0f, b = 1.0f, a = 200 / 255.0f;
    const auto gamma22 = [](float v) { return std::pow(v, 2.2f); };
    // Gives the power as a colour entry instead of a plain value, with a different factor for each
    // channel.
    const auto setRgbPower = [](Node& image) {
        Node* colour = image.pin(P_POWER).createNode(NT_TEX_RGB, 0, "", false, true, Vec2f{0.0f, 0.0f});
        AttributeValue value(colour->attributes().valueById(A_VALUE));
        value.setFloat3({0.5f, 1.0f, 2.0f});
        colour->setAttrValue(A_VALUE, value, 0);
    };
    // Power multiplies the texel and is no exponent: 0.5 halves red to 64 / 255. Gamma is the
    // exponent, taking 128 / 255 to about 0.22. Alpha passes through all of them in an RGBA image,
    // but an alpha image inverts it, since there it is the value itself.
    const struct
    {
        const char* what;
        NodeType nodeType;
        std::function<void(Node&)> setUp;
        Float4 expected;
    } cases[] = {
        {"plain", NT_TEX_IMAGE, [](Node&) {}, {r, g, b, a}},
        {"gamma 2.2 leaves alpha", NT_TEX_IMAGE, [](Node& n) { n.pin(P_GAMMA).writeFloat(2.2f, 0); },
         {gamma22(r), gamma22(g), gamma22(b), a}},
        {"inverted", NT_TEX_IMAGE, [](Node& n) { n.pin(P_INVERT).writeBool(true, 0); }, {1 - r, 1 - g, 1 - b, a}},
        {"power 0.5", NT_TEX_IMAGE, [](Node& n) { n.pin(P_POWER).writeFloat(0.5f, 0); }, {r / 2, g / 2, b / 2, a}},
        {"coloured power", NT_TEX_IMAGE, setRgbPower, {r * 0.5f, g, b * 2, a}},
        {"inverted alpha", NT_TEX_ALPHAIMAGE, [](Node& n) { n.pin(P_INVERT).writeBool(true, 0); },
         {1 - a, 1 - a, 1 - a, 1 - a}},
    };
    for (const auto& c : cases)
    {
        ShaderSystem system;
        Node* node = scene.image(c.nodeType, LDR_RGBA, 1, 1, pixelBytes(rgba, 4));
        c.setUp(*node);
        const std::vector<Float4> values = evaluate(system, node, Placement::Slot, {atUv({0.5f, 0.5f, 0})});
        ASSERT_EQ(values.size(), 1u) << c.what;
        EXPECT_TRUE(near(values[0], c.expected, 1e-5f)) << c.what;
    }
}

TEST_F(ImageTexturesTest, ImagesPoweredByImagesMultiplyWhicheverEntryIsReadFirst)
{
    // A chain of more images than the evaluator keeps records of, each the power of the one
    // before: reading any of them, in any order, gives the product of its texel and those after.
    const unsigned char greys[] = {250, 128, 64, 200, 30, 99};
    // The elements are single bytes, so the size is also their number, six, against the four
    // prepared image records of an evaluator.
    constexpr int count = sizeof greys;
    ShaderSystem system;
    Node* images[count] = {};
    // Runs from the last image to the first, because an image can only be connected to a power
    // operand that already exists.
    for (int i = count - 1; i >= 0; --i)
    {
        images[i] = scene.image(NT_TEX_FLOATIMAGE, LDR_MONO, 1, 1, pixelBytes(&greys[i], 1));
        if (i + 1 < count)
            images[i]->pin(P_POWER).connectTo(images[i + 1], 0);
    }
    // Gamma in the middle of the chain must bend this image's texel alone, not the product that
    // arrives through its power.
    images[2]->pin(P_GAMMA).writeFloat(2.2f, 0);
    // Image 4, for example, gives 30 / 255 * 99 / 255, about 0.0457: its own texel times that of
    // image 5, the end of the chain.
    const auto value = [&](int i) {
        float product = 1.0f;
        for (int k = count - 1; k >= i; --k)
        {
            const float texel = greys[k] / 255.0f;
            product *= k == 2 ? std::pow(texel, 2.2f) : texel;
        }
        return product;
    };
    std::uint16_t entries[count];
    // Compiling the head brings in the whole chain, since each image is reached through the power
    // of the one before it.
    entries[0] = system.compileTexture(images[0], noneOperand);
    const ShaderData data = system.snapshot();
    TextureBench bench(bound->device);
    for (std::size_t k = 0; k < data.images.ref->size(); ++k)
        ASSERT_TRUE(bench.place(data, k, Placement::PointerTable));
    ASSERT_TRUE(bench.upload(data));
    // The power operands' entries, from the program as compiled.
    for (int i = 1; i < count; ++i)
        entries[i] = (*data.shaderNodes.ref)[entries[i - 1]].word[2];
    cudaStandIn::ModuleInstance* module = bench.snapshot();
    ASSERT_NE(module, nullptr);
    // The reader is made once for the whole sequence. A new one for each read would start without
    // records and never have to replace any.
    KernelReads reads(*module);
    // Entries are repeated with deeper and shallower reads between them. Reading image 0 goes
    // through all six images, more than there are records, and later reads must still give their
    // own products.
    for (const int i : {3, 0, 5, 1, 0, 4, 2, 5, 3, 0})
    {
        const float expected = value(i);
        EXPECT_TRUE(near(reads.textures.evaluate(entries[i], atUv({0.5f, 0.5f, 0})), {expected, expected, expected, 1},
                         1e-6f))
            << "image " << i;
    }
    EXPECT_FALSE(reads.faulted);
}

TEST_F(ImageTexturesTest, EntriesWithoutAPlacedImageReadBlack)
{
    // The pixel is bright and opaque, so reading the placed image by mistake could not pass for
    // zero.
    const unsigned char rgba[] = {200, 200, 200, 255};
    const struct
    {
        const char* what;
        std::uint16_t index;
    } cases[] = {
        {"not placed", 0xFFFD},
        {"no image", noneOperand},
        {"pointer beyond the table", std::uint16_t(imagePointerBase + 3)},
        {"slot the module does not declare", 200},
    };
    for (const auto& c : cases)
    {
        ShaderSystem system;
        Node* node = scene.image(NT_TEX_IMAGE, LDR_RGBA, 1, 1, pixelBytes(rgba, 4));
        const std::uint16_t entry = system.compileTexture(node, noneOperand);
        const ShaderData data = system.snapshot();
        TextureBench bench(bound->device);
        // One image placed elsewhere, so that the slot table and the pointer table both exist.
        ASSERT_TRUE(bench.place(data, 0, Placement::PointerTable));
        ASSERT_TRUE(bench.place(data, 0, Placement::Slot));
        // Set after both placements and before the upload, so that the entry carries the index of
        // this case and not that of a placed image.
        bench.textureIndex[0] = c.index;
        ASSERT_TRUE(bench.upload(data));
        cudaStandIn::ModuleInstance* module = bench.snapshot();
        ASSERT_NE(module, nullptr);
        KernelReads reads(*module);
        // All four lanes must be exactly zero, alpha included.
        EXPECT_TRUE(near(reads.textures.evaluate(entry, atUv({0.5f, 0.5f, 0})), {0, 0, 0, 0}, 0.0f)) << c.what;
        // A black value alone would not do: an index that names no image has to be turned away
        // without a faulting read.
        EXPECT_FALSE(reads.faulted) << c.what;
    }
}

TEST_F(ImageTexturesTest, EnvironmentEntryScalesItsTextureByItsPower)
{
    const std::vector<unsigned char> grey = greyRamp();
    ShaderSystem system;
    Node* image = scene.image(NT_TEX_FLOATIMAGE, LDR_MONO, 4, 2, pixelBytes(grey.data(), grey.size()));
    // The environment is looked up by direction, and the spherical projection turns that direction
    // into the image's u and v.
    image->pin(P_PROJECTION).createNode(NT_PROJ_SPHERICAL, 0, "", false, true, Vec2f{0.0f, 0.0f});
    Node* environment = scene.make(NT_ENV_TEXTURE);
    environment->pin(P_TEXTURE).connectTo(image, 0);
    environment->pin(P_POWER).writeFloat(3.0f, 0);
    system.compileEnvironment(environment);
    const std::uint16_t entry = system.environmentIndex();
    ASSERT_NE(entry, noneOperand);
    const ShaderData data = system.snapshot();
    TextureBench bench(bound->device);
    ASSERT_TRUE(bench.place(data, 0, Placement::Slot));
    ASSERT_TRUE(bench.upload(data));
    cudaStandIn::ModuleInstance* module = bench.snapshot();
    ASSERT_NE(module, nullptr);
    KernelReads reads(*module);
    // 45° around from +z and 45° up: the centre of pixel (2, 1).
    const Float4 value = reads.textures.environment(entry, {0.5f, 0.70710678f, 0.5f});
    // Pixel (2, 1) is element 2 + 4 * 1 = 6 of the ramp, 10 + 30 * 6 = 190. Three times 190 / 255
    // is about 2.24, so the radiance must not be clamped to 1.
    EXPECT_NEAR(value.x, 3.0f * grey[6] / 255.0f, 1e-5f);
    // In an environment entry word 2 names the texture. That is a valid entry with an image behind
    // it, yet environment() must give zero for it because of its kind.
    const std::uint16_t textureEntry = data.shaderNodes.ref->at(entry).word[2];
    EXPECT_TRUE(near(reads.textures.environment(textureEntry, {0, 1, 0}), {0, 0, 0, 0}, 0.0f))
        << "an entry that is no environment";
}
