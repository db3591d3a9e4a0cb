/*
 * Checks which frame a bitmap shader shows at given document times, how that frame is written into
 * a path, and how suffixes and layer sets are read. The fixture holds one document and one loose
 * bitmap shader; sequence() writes the shader's parameters and framesAt() moves the document's
 * time before each query. Parameters outside sequence(), such as the frame rate, the time range
 * and the loops, stay as a test last set them.
 */
#include "materials/ImageSequence.h"

#include <gtest/gtest.h>

#include "testing/PluginTestFixture.h"

namespace plugintest {

class ImageSequenceTest : public PluginTest
{
protected:
    void SetUp() override
    {
        doc = session->newDocument();
        // The expected frames rest on this rate: one document frame lasts 0.04 s.
        doc->SetFps(25);
        shader = BaseShader::Alloc(Xbitmap);
        ASSERT_NE(shader, nullptr);
    }
    // The shader is never inserted into the document, so the fixture has to free it itself.
    void TearDown() override { BaseShader::Free(shader); }

    void sequence(Int32 first, Int32 last, Int32 mode, Int32 timing = 0)
    {
        BaseContainer* bc = shader->GetDataInstance();
        bc->SetInt32(BITMAP_FIRST_FRAME, first);
        bc->SetInt32(BITMAP_LAST_FRAME, last);
        bc->SetInt32(BITMAP_MODE, mode);
        bc->SetInt32(BITMAP_TIMING, timing);
    }
    std::vector<Int32> framesAt(const std::vector<Int32>& documentFrames)
    {
        std::vector<Int32> out;
        for (Int32 f : documentFrames)
        {
            doc->SetTime(BaseTime(f, doc->GetFps()));
            out.push_back(determineCurrentFrame(doc, shader));
        }
        return out;
    }

    BaseDocument* doc = nullptr;
    BaseShader* shader = nullptr;
};

TEST_F(ImageSequenceTest, ModesAndTimingsPickTheFrame)
{
    const std::vector<Int32> zeroToNine {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Five frames make four steps per pass. Document frame 6 is step 2 of the backward pass, so it
    // shows 5 + (4 - 2) = 7.
    sequence(5, 9, 2);
    EXPECT_EQ(framesAt(zeroToNine), (std::vector<Int32> {5, 6, 7, 8, 9, 8, 7, 6, 5, 6})) << "ping-pong";
    sequence(1, 4, 1);
    EXPECT_EQ(framesAt({0, 1, 2, 3, 4, 5}), (std::vector<Int32> {1, 2, 3, 4, 1, 2})) << "loop";
    // Playing once does not stop at the last frame: document frame 7 gives 8 although the range
    // ends at 4.
    sequence(1, 4, 0);
    EXPECT_EQ(framesAt({0, 3, 7}), (std::vector<Int32> {1, 4, 8})) << "once";
    // A first frame after the last: document frames as they are, never below 0.
    sequence(3, 1, 2);
    EXPECT_TRUE(isAnimatedBitmap(shader));
    EXPECT_EQ(framesAt({0, 4}), (std::vector<Int32> {3, 7}));
    // The descending range switches looping off, so raw frame 2 is added to -10 and the negative
    // sum becomes 0.
    sequence(-10, -20, 1);
    EXPECT_EQ(framesAt({2}), (std::vector<Int32> {0}));

    // The shader's own rate: one sequence frame per 0.2 s.
    sequence(0, 100, 0, 1);
    shader->GetDataInstance()->SetFloat(BITMAP_FRAME_RATE, 5.0);
    // Document frame 10 lies at 0.4 s, which is frame 2 at 5 frames per second.
    EXPECT_EQ(framesAt({0, 10, 25}), (std::vector<Int32> {0, 2, 5}));
    // A time range of 1 s to 2 s over two loops of 5 frames.
    sequence(10, 14, 1, 2);
    BaseContainer* bc = shader->GetDataInstance();
    bc->SetTime(BITMAP_RANGE_START, BaseTime(1.0));
    bc->SetTime(BITMAP_RANGE_END, BaseTime(2.0));
    bc->SetInt32(BITMAP_LOOPS, 1);
    // Document frame 35 is 1.4 s, 40 percent into the range of ten raw frames, hence 10 + 4. At 2
    // s and later the raw frame is 9, which loops to 4.
    EXPECT_EQ(framesAt({0, 25, 35, 50, 75}), (std::vector<Int32> {10, 10, 14, 14, 14}));

    // Far-apart frames from a document stay in range.
    sequence(-2147483647, 2147483647, 2, 2);
    // About 2^32 steps times 2^31 passes bring the raw frame close to the 64-bit limit; only a
    // result of 0 or more is asked for.
    bc->SetInt32(BITMAP_LOOPS, 2147483647);
    EXPECT_GE(framesAt({75})[0], 0);
}

TEST_F(ImageSequenceTest, TheFramesNumberReplacesTheLastDigitRun)
{
    const String path("/textures/shot/frame_0001.png");
    sequence(1, 100, 0);
    doc->SetTime(BaseTime(12, 25));
    // Document frame 12 of a sequence starting at 1 is frame 13, padded to the four digits it
    // replaces.
    EXPECT_EQ(getImageSekansName(doc, shader, path), String("/textures/shot/frame_0013.png"));
    sequence(1000, 2000, 0);
    doc->SetTime(BaseTime(0, 25));
    EXPECT_EQ(getImageSekansName(doc, shader, String("/textures/shot/f123.png")), String("/textures/shot/f1000.png")) << "never cut";
    EXPECT_EQ(getImageSekansName(nullptr, shader, String("/a/f01.png")), String("/a/f1000.png")) << "no document: the first frame";
    EXPECT_EQ(getImageSekansName(doc, shader, String("/textures/shot/frame.png")), String("/textures/shot/frame.png")) << "no digits";
    EXPECT_EQ(getImageSekansName(doc, shader, String()), String());
    sequence(0, 0, 0);
    EXPECT_FALSE(isAnimatedBitmap(shader));
    EXPECT_EQ(getImageSekansName(doc, shader, path), path) << "a still image";
    EXPECT_FALSE(isAnimatedBitmap(nullptr));
}

TEST_F(ImageSequenceTest, SuffixesTellMoviesAndLayerSetsAreSelections)
{
    const struct
    {
        const char* path;
        const char* suffix;
        // The last row has its dot in a folder name, which must not count as a suffix.
        bool movie;
    } cases[] = {{"/clips/take.MOV", "mov", true}, {"/clips/take.mp4", "mp4", true}, {"/clips/take.Avi", "avi", true},
                 {"/stills/take.png", "png", false}, {"/stills/take", "", false}, {"/stills.d/take", "", false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetFileExt(String(c.path)), String(c.suffix)) << c.path;
        EXPECT_EQ(isMovie(String(c.path)) != 0, c.movie) << c.path;
    }

    EXPECT_FALSE(isLayerSetSelected(shader)) << "no layer set";
    LayerSet layers;
    shader->GetDataInstance()->SetData(BITMAP_LAYERSET, GeData(CUSTOMDATATYPE_LAYERSET, layers));
    EXPECT_FALSE(isLayerSetSelected(shader)) << "mode 0, no name";
    // A chosen layer or a mode other than 0 is enough for a selection, so the two are tried on
    // separate layer sets.
    layers.SelectLayer(String("Background"));
    shader->GetDataInstance()->SetData(BITMAP_LAYERSET, GeData(CUSTOMDATATYPE_LAYERSET, layers));
    EXPECT_TRUE(isLayerSetSelected(shader));
    LayerSet mode;
    mode.SetMode(1);
    shader->GetDataInstance()->SetData(BITMAP_LAYERSET, GeData(CUSTOMDATATYPE_LAYERSET, mode));
    EXPECT_TRUE(isLayerSetSelected(shader));
}

} // namespace plugintest
