/*
 * Bakes host shaders into engine image nodes and compares every texel with what a recording shader
 * answers for that sample position, so both the pixel layout and the number of evaluations can be
 * predicted. The fixture hooks that evaluator to the noise shader type and puts the global bake
 * settings back afterwards. The tests go from pixels and formats through the skipping of unchanged
 * shaders and the choice of size to bitmap shaders. They change shared settings, the manager and
 * the link's recorded nodes as they go, so the order of statements inside a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/MyPrefs.h"
#include "settings/Settings.h"
#include "materials/MaterialTestSupport.h"

namespace plugintest {

using Zizuza::ApiNode;

namespace baking {

// The byte of a colour value: clamped to 0..255 first, then truncated.
unsigned char expectedByte(Float v)
{
    // Truncation and not rounding: 0.5 gives 127.5 and so the byte 127, while 1.0 gives exactly
    // 255.
    const Float scaled = v * 255.0;
    // Both limits are tested before the cast, because converting a floating value outside 0..255
    // to unsigned char is undefined.
    return scaled <= 0.0 ? 0 : scaled >= 255.0 ? 255 : static_cast<unsigned char>(scaled);
}

} // namespace baking

using baking::expectedByte;

// Keeps one noise shader on the material and counts its evaluations in samples, which is how the
// tests tell a real bake from a skipped one.
class ShaderBakingTest : public MaterialEngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the material that receives the noise shader below is
        // inherited from it.
        MaterialEngineTest::SetUp();
        savedSize = shdTextSize.load();
        savedHdr = SHDTXT_HDR.load();
        // The host's noise shader answers what the test's recording shader answers, and counts.
        HostRegisterShaderEvaluator(Xnoise, [this](BaseShader*, ChannelData* cd) {
            // One evaluation is one sample, so a bake of n by n texels must raise the counter by n
            // * n.
            ++samples;
            return recordedColour(cd->p);
        });
        noise = addShader(material, 9000, Xnoise);
    }
    void TearDown() override
    {
        // These settings are process-wide atomics; a size or format left behind would change the
        // bakes of later tests.
        shdTextSize.store(savedSize);
        SHDTXT_HDR.store(savedHdr);
        // A material size of 1 is not above 2, so it leaves the general size in charge.
        matShdTexSize.store(1);
    }

    Int32 savedSize = 128;
    bool savedHdr = false;
    Int32 samples = 0;
    BaseShader* noise = nullptr;
};

// A material asking for 2^3 bakes at 8 x 8; each row y holds the samples at v = 1 - y / 8, as
// clamped bytes or as floats, through either baker.
TEST_F(ShaderBakingTest, AShaderBakesIntoBytesOrFloats)
{
    // Parameter 502 holds the exponent, not the size: 3 stands for 2^3 = 8.
    material->GetDataInstance()->SetInt32(502, 3);
    takeMaterialBakeSize(material);
    ASSERT_EQ(manager->bakeSize(), 8);
    const struct
    {
        const char* what;
        bool floats;
        Int32 cores;
    } cases[] = {{"bytes, sampler", false, 1}, {"floats, sampler", true, 1}, {"bytes, shader copy", false, 4}, {"floats, shader copy", true, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SHDTXT_HDR.store(c.floats);
        rvlPrefs->cpuCores = c.cores;
        // Without the dirty mark the later cases could be skipped as unchanged, and samples would
        // stay at 0.
        noise->SetDirty(DIRTYFLAGS_DATA);
        // The previous case's node is dropped from the link, so each case starts without an
        // earlier image.
        link->nodes.FreeArray();
        samples = 0;
        ApiNode* image = manager->baking.convertC4DShaderToImage(link, noise);
        ASSERT_NE(image, nullptr);
        // 8 * 8 = 64, exactly one evaluation for each texel.
        EXPECT_EQ(samples, 64);
        EXPECT_EQ(image->type(), NT_TEX_IMAGE);
        EXPECT_EQ(image->getInt2(A_SIZE).x, 8);
        EXPECT_EQ(image->getInt2(A_SIZE).y, 8);
        EXPECT_EQ(image->getInt(A_TYPE), c.floats ? int(HDR_RGBA) : int(LDR_RGBA));
        EXPECT_FLOAT_EQ(image->getPinFloat(P_GAMMA), 1.0f);
        const Zizuza::ApiArray<unsigned char> buffer = image->getByteArray(A_BUFFER);
        // Four channels per texel: 256 bytes for the byte format and 1024 for floats.
        ASSERT_EQ(buffer.size, size_t(8 * 8 * 4) * (c.floats ? sizeof(float) : 1));
        for (Int32 y = 0; y < 8; ++y)
            for (Int32 x = 0; x < 8; ++x)
            {
                // Samples sit on texel corners, not centres: x = 7 reads u = 0.875, and rows run
                // from v = 1 down to v = 0.125.
                const Vector64 want = recordedColour(Vector64(x / 8.0, 1.0 - y / 8.0, 0.0));
                // Index of the texel's first channel: x = 3, y = 2 gives (3 + 16) * 4 = 76.
                const size_t at = size_t(x + y * 8) * 4;
                if (c.floats)
                {
                    float px[4];
                    // The buffer is typed as bytes, so the channel index is scaled to a byte
                    // offset and the floats are copied out instead of read through a cast pointer.
                    std::memcpy(px, buffer.data + at * sizeof(float), sizeof px);
                    EXPECT_FLOAT_EQ(px[0], float(want.x)) << x << "," << y;
                    EXPECT_FLOAT_EQ(px[1], float(want.y)) << x << "," << y;
                    EXPECT_FLOAT_EQ(px[3], 1.0f);
                }
                else
                {
                    EXPECT_EQ(buffer.data[at], expectedByte(want.x)) << x << "," << y;
                    EXPECT_EQ(buffer.data[at + 1], expectedByte(want.y)) << x << "," << y;
                    EXPECT_EQ(buffer.data[at + 2], expectedByte(want.z));
                    EXPECT_EQ(buffer.data[at + 3], 255);
                }
            }
        const NodeLink* entry = link->getNodeLink(image);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->baked, 1);
        // The third component is the bits per texel: 4 channels of 8 bits make 32, of 32 bits make
        // 128.
        EXPECT_EQ(entry->bakeSize, Vector64(8, 8, c.floats ? 128 : 32));
    }
}

// An unchanged shader keeps its earlier image without a new bake; a change bakes again into the
// same node.
TEST_F(ShaderBakingTest, AnUnchangedShaderIsNotBakedAgain)
{
    shdTextSize.store(4);
    ApiNode* image = manager->baking.convertC4DShaderToImage(link, noise);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(samples, 16);
    // A repeated conversion runs between prepareCheck and endCheck, as do the later ones in this
    // test.
    link->prepareCheck();
    EXPECT_EQ(manager->baking.convertC4DShaderToImage(link, noise), image);
    link->endCheck(false);
    EXPECT_EQ(samples, 16) << "skipped";
    EXPECT_EQ(image->getByteArray(A_BUFFER).size, 64u) << "the earlier image stays";
    EXPECT_EQ(link->getNodeLink(image)->baked, 1);
    noise->SetDirty(DIRTYFLAGS_DATA);
    link->prepareCheck();
    EXPECT_EQ(manager->baking.convertC4DShaderToImage(link, noise), image);
    link->endCheck(false);
    // The count grows by another 16 while the node pointer stays the same, so whoever is connected
    // to the image keeps a valid connection.
    EXPECT_EQ(samples, 32);
    // A node the user deleted is baked anew even when the shader did not change.
    link->prepareCheck();
    image->destroy();
    // The shader is not dirty here, so only the missing node can cause this third bake. The old
    // pointer must not be used from here on.
    ApiNode* again = manager->baking.convertC4DShaderToImage(link, noise);
    link->endCheck(false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(samples, 48);
    EXPECT_EQ(again->getByteArray(A_BUFFER).size, 64u);
}

// Sizes: previews bake at 128; a material's own size counts above 2; a size beyond the largest
// bake is the largest bake. A shader that refuses to start, or no document, bakes nothing.
TEST_F(ShaderBakingTest, BakeSizesAndFailures)
{
    shdTextSize.store(16);
    const struct
    {
        Int32 exponent;
        Int32 preview;
        // With the general size at 16: exponent 1 gives 2, which is not above 2, so 16 stays; 2
        // gives 4; the preview row answers 128 although its material asks for 8; 40 is far too
        // large for a 32-bit shift and must end at the limit; a negative exponent falls back to
        // 16.
        Int32 size;
    } sizes[] = {{0, 0, 16}, {1, 0, 16}, {2, 0, 4}, {3, 1, 128}, {40, 0, kMaxBakeSize}, {-3, 0, 16}};
    for (const auto& s : sizes)
    {
        material->GetDataInstance()->SetInt32(502, s.exponent);
        takeMaterialBakeSize(material);
        manager->previewMode = s.preview;
        EXPECT_EQ(manager->bakeSize(), s.size) << s.exponent << " " << s.preview;
    }
    manager->previewMode = 0;
    matShdTexSize.store(1);

    BaseShader* refusing = addShader(material, 9001, kRecordingShader, [](BaseContainer& bc) { bc.SetInt32(1, 1); });
    // Taken before the failing bakes, so that a node created too early and left in the graph would
    // show as a difference.
    const size_t owned = ownedCount();
    // One core and four cores take different bakers, and both must report the refusal.
    for (Int32 cores : {1, 4})
    {
        rvlPrefs->cpuCores = cores;
        EXPECT_EQ(manager->baking.convertC4DShaderToImage(link, refusing), nullptr) << cores;
    }
    EXPECT_EQ(ownedCount(), owned) << "no image node for a failed bake";
    EXPECT_EQ(link->nodes.GetCount(), 0);
    std::vector<UChar> bytes(16);
    // A null shader and, below, a zero width fail even though the buffer is valid.
    EXPECT_EQ(manager->RenderShader(material, nullptr, bytes.data(), nullptr, 2, 2, 1.0, COLORSPACETRANSFORMATION_NONE), 0);
    EXPECT_EQ(manager->RenderShader(material, noise, bytes.data(), nullptr, 0, 2, 1.0, COLORSPACETRANSFORMATION_NONE), 0);
    // This shader is never inserted anywhere, so the test still owns it and frees it itself.
    BaseShader* loose = BaseShader::Alloc(Xnoise);
    manager->doc = nullptr;
    EXPECT_EQ(manager->baking.RenderShaderMultiCore(material, loose, bytes.data(), nullptr, 2, 2, 1.0, COLORSPACETRANSFORMATION_NONE), 0)
        << "no document";
    BaseShader::Free(loose);

    // A channel bakes through its shader.
    Material* standard = Material::Alloc();
    doc->InsertMaterial(standard);
    addShader(standard, 8000, Xnoise);
    EXPECT_EQ(manager->RenderChannel(standard, doc, CHANNEL_COLOR, bytes.data(), nullptr, 2, 2, 1.0, COLORSPACETRANSFORMATION_NONE), 1);
    // Byte 4 is the red channel of the second texel in the first row: x = 1 of 2 gives u = 0.5, at
    // v = 1.
    EXPECT_EQ(bytes[4], expectedByte(recordedColour(Vector64(0.5, 1.0, 0.0)).x));
    // Only the colour channel was given a shader, so the luminance channel has nothing to bake.
    EXPECT_EQ(manager->RenderChannel(standard, doc, CHANNEL_LUMINANCE, bytes.data(), nullptr, 2, 2, 1.0, COLORSPACETRANSFORMATION_NONE), 0);
}

// A bitmap shader copies the host's bitmap, bottom row first, when its file cannot be used;
// otherwise the engine reads the file.
TEST_F(ShaderBakingTest, BitmapShadersReadTheFileOrCopyTheBitmap)
{
    const Filename file = session->root() + Filename("stripes.png");
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(4, 2, 24), IMAGERESULT_OK);
    for (Int32 x = 0; x < 4; ++x)
    {
        // The two rows use different channels, so a flipped or shifted copy cannot pass by chance.
        bmp->SetPixel(x, 0, 10 * x, 0, 0);
        bmp->SetPixel(x, 1, 0, 200, 10 * x);
    }
    ASSERT_EQ(bmp->Save(file, FILTER_PNG, nullptr, SAVEBIT_0), IMAGERESULT_OK);
    BaseShader* bitmap = addShader(material, 9002, Xbitmap, [&](BaseContainer& bc) { bc.SetFilename(1000, file); });

    ApiNode* node = ApiNode::create(NT_TEX_IMAGE, *root, true);
    ASSERT_EQ(manager->baking.makeTextureFromXBitmap(doc, link, bitmap, 0, node), node);
    EXPECT_EQ(node->getInt2(A_SIZE).x, 4);
    EXPECT_EQ(node->getInt2(A_SIZE).y, 2);
    EXPECT_EQ(node->getInt(A_TYPE), int(LDR_RGBA));
    const Zizuza::ApiArray<unsigned char> copied = node->getByteArray(A_BUFFER);
    // 4 * 2 texels of four bytes, although the bitmap itself has 24 bits and no alpha.
    ASSERT_EQ(copied.size, 32u);
    for (Int32 x = 0; x < 4; ++x)
    {
        const unsigned char* bottom = copied.data + x * 4;
        // The second row of the buffer starts after 4 * 4 = 16 bytes and holds the bitmap's row 0.
        const unsigned char* top = copied.data + 16 + x * 4;
        EXPECT_EQ(bottom[1], 200) << "the bitmap's bottom row comes first";
        EXPECT_EQ(bottom[2], 10 * x);
        EXPECT_EQ(top[0], 10 * x);
        EXPECT_EQ(top[3], 255);
    }

    ApiNode* reading = manager->baking.XBitmapToImageTexture(link, bitmap, 0);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->type(), NT_TEX_IMAGE);
    // Here the node only carries the file name, in contrast to the copied pixels above.
    EXPECT_EQ(std::string(reading->getString(A_FILENAME)), file.GetString().GetStdString());
    manager->forceAlpha = 1;
    // The recorded image node is dropped first, since the next conversion must give a node of
    // another type.
    link->nodes.FreeArray();
    EXPECT_EQ(manager->baking.XBitmapToImageTexture(link, bitmap, 0)->type(), NT_TEX_ALPHAIMAGE);
    // The texture being painted is copied from the host, so the engine shows the paint.
    PaintTexture::HostSelect(file);
    manager->paintTexture = PaintTexture::GetSelectedTexture();
    link->nodes.FreeArray();
    ApiNode* painted = manager->baking.XBitmapToImageTexture(link, bitmap, 0);
    EXPECT_EQ(painted->type(), NT_TEX_IMAGE);
    // 32 bytes of pixels show that the bitmap was copied although the file exists.
    EXPECT_EQ(painted->getByteArray(A_BUFFER).size, 32u);
    // Both overrides are cleared so that the missing file below is handled without them.
    manager->paintTexture = nullptr;
    manager->forceAlpha = 0;

    // A missing file and no bitmap: an image node without data, and the line.
    const Filename missing = session->root() + Filename("gone.png");
    BaseShader* lost = addShader(material, 9003, Xbitmap, [&](BaseContainer& bc) { bc.SetFilename(1000, missing); bc.SetInt32(2017, 1); });
    ApiNode* empty = manager->baking.XBitmapToImageTexture(link, lost, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->type(), NT_TEX_IMAGE);
    EXPECT_EQ(empty->getByteArray(A_BUFFER).size, 0u);
    EXPECT_FLOAT_EQ(empty->getPinFloat(P_GAMMA), 1.0f);
    EXPECT_EQ(consoleCount("FILE is not found:" + missing.GetString().GetStdString()), 1);
}

} // namespace plugintest
