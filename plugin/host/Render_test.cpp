/*
 * Runs whole renders with a test video post and checks the order of its calls, the files written
 * and the behaviour on a break; further tests cover the line bounds of VPBuffer and the multipass
 * list. The post logs to a global that documentWithPost resets, so a test adjusts the log after
 * that call and reads it after the run. Image files are also inspected with command-line tools,
 * where these are installed.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "testing/HostTestFixture.h"

namespace hosttest {

constexpr Int32 kFramePost = 2300021;

// Error output is merged in, so a tool's complaint shows up in the compared text.
std::string renderToolOutput(const std::string& command)
{
    return runAndRead(command + " 2>&1");
}

// A missing tool only skips its own checks; the test can still pass without it.
bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What the test video post saw, and what it is told to do.
struct FramePostLog
{
    // One entry per call: the VIDEOPOSTCALL number, open or close, and the frame, as in "2 open
    // 0". Sequence calls carry no frame, as in "1 close".
    std::vector<std::string> calls;
    std::vector<Int32> effectIds;
    std::vector<std::pair<Int32, Int32>> offsets;  // the ints at 72 and 76, per call
    std::atomic<bool>* breakSwitch = nullptr;
    // The default of -1 matches none of the frames rendered here, so no break is triggered.
    Int32 breakAtFrame = -1;
    Filename folder;
    std::vector<IMAGERESULT> saves;
};
// Global because the host creates the post through a factory without arguments. The render thread
// fills it, and the tests read it after the run has returned.
FramePostLog framePostLog;

// A video post as the plug-in's is: post-effect buffers, lines into the image and the buffers,
// and at each frame's close a layered copy saved as PSD, PSB and TIFF.
class FramePost : public VideoPostData
{
public:
    static NodeData* Alloc() { return new FramePost(); }

    RENDERRESULT AllocateBuffers(BaseVideoPost*, Render* render, BaseDocument*) override
    {
        framePostLog.calls.push_back("AllocateBuffers");
        // The order matters: effectIds[0] is used as the Emit buffer from here on.
        for (const char* name : {"Emit", "Depth"})
            framePostLog.effectIds.push_back(render->AllocateBufferFX(VPBUFFER_POSTEFFECT, String(name), 32, true));
        return RENDERRESULT_OK;
    }

    RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* vps) override
    {
        // Turns the time back into a frame number with the run's own rate: 0.08 s at 25 frames a
        // second is frame 2.
        const Int32 frame = Int32(vps->time.GetFrame(vps->fps));
        framePostLog.calls.push_back(std::to_string(vps->vp) + (vps->open ? " open" : " close") +
                                     (vps->vp == VIDEOPOSTCALL_FRAMESEQUENCE ? std::string() : " " + std::to_string(frame)));
        const char* raw = reinterpret_cast<const char*>(vps);
        Int32 at72, at76;
        // Reads through the raw bytes rather than the fields, as a plug-in relying on the offsets
        // would; memcpy avoids an aliasing cast.
        std::memcpy(&at72, raw + 72, 4);
        std::memcpy(&at76, raw + 76, 4);
        framePostLog.offsets.emplace_back(at72, at76);
        // Set while the frame opens. The host tests the switch once this call has returned, so no
        // inner call follows for that frame.
        if (vps->vp == VIDEOPOSTCALL_FRAME && vps->open && frame == framePostLog.breakAtFrame)
            *framePostLog.breakSwitch = true;
        // Filling at the inner close comes before the frame's close, where saveLayers reads the
        // buffers, and before the host writes its own files.
        if (vps->vp == VIDEOPOSTCALL_INNER && !vps->open)
            fill(*vps->render, frame);
        if (vps->vp == VIDEOPOSTCALL_FRAME && !vps->open)
            saveLayers(*vps->render, frame);
        return RENDERRESULT_OK;
    }

private:
    // Writes a pattern that can be recomputed from position and frame: red is x / width, green y /
    // height, blue frame / 10. Emit is a constant 0.5, and Depth is left untouched at 0.
    static void fill(Render& render, Int32 frame)
    {
        VPBuffer* rgba = render.GetBuffer(VPBUFFER_RGBA, 0);
        VPBuffer* emit = render.GetBuffer(VPBUFFER_POSTEFFECT, framePostLog.effectIds[0]);
        const Int32 w = rgba->GetBw();
        std::vector<Float32> row(size_t(w) * 4);
        for (Int32 y = 0; y < rgba->GetBh(); ++y)
        {
            for (Int32 x = 0; x < w; ++x)
            {
                Float32* p = &row[size_t(x) * 4];
                p[0] = Float32(x) / Float32(w), p[1] = Float32(y) / Float32(rgba->GetBh()), p[2] = Float32(frame) / 10.0f, p[3] = 1.0f;
            }
            rgba->SetLine(0, y, w, row.data(), 32, false);
            // Sized by the buffer's own channel count, because SetLine takes a count of pixels,
            // not of values.
            std::vector<Float32> glow(size_t(w) * size_t(emit->GetCpp()), 0.5f);
            emit->SetLine(0, y, w, glow.data(), 32, false);
        }
    }

    static void saveLayers(Render& render, Int32 frame)
    {
        VPBuffer* rgba = render.GetBuffer(VPBUFFER_RGBA, 0);
        const Int32 w = rgba->GetBw(), h = rgba->GetBh();
        AutoFreeMultipass image(MultipassBitmap::Alloc(w, h, COLORMODE_ARGB));
        const struct
        {
            const char* name;
            VPBuffer* buffer;
        } layers[] = {{"Beauty", rgba}, {"Emit", render.GetBuffer(VPBUFFER_POSTEFFECT, framePostLog.effectIds[0])}};
        for (const auto& l : layers)
        {
            MultipassBitmap* layer = image.bmp->AddLayer(nullptr, COLORMODE_ARGB);
            layer->SetParameter(MPBTYPE_NAME, GeData(String(l.name)));
            std::vector<Float32> row(size_t(w) * size_t(l.buffer->GetCpp()));
            for (Int32 y = 0; y < h; ++y)
            {
                l.buffer->GetLine(0, y, w, row.data(), 32, false);
                // The step between pixels is the channel count times 4 bytes, 16 for the image and
                // 12 for Emit, while the mode takes three floats from each. The image's alpha is
                // therefore stepped over.
                layer->SetPixelCnt(0, y, w, reinterpret_cast<UChar*>(row.data()), l.buffer->GetCpp() * 4, COLORMODE_RGBf, PIXELCNT_0);
            }
        }
        const std::string stem = "layers" + std::to_string(frame);
        // Three formats at each frame's close, so a run of three frames logs nine saves.
        for (const auto& f : {std::make_pair(FILTER_PSD, ".psd"), std::make_pair(FILTER_PSB, ".psb"), std::make_pair(FILTER_TIF, ".tif")})
            framePostLog.saves.push_back(
                image.bmp->Save(framePostLog.folder + Filename(String(stem + f.second)), f.first, nullptr, SAVEBIT_ALPHA | SAVEBIT_MULTILAYER));
    }

    // Frees the bitmap when saveLayers returns.
    struct AutoFreeMultipass
    {
        explicit AutoFreeMultipass(MultipassBitmap* b) : bmp(b) {}
        ~AutoFreeMultipass() { MultipassBitmap::Free(bmp); }
        MultipassBitmap* bmp;
    };
};

class HostRenderTest : public HostTest
{
protected:
    // Builds a document whose render settings hold the test post, and points the log at this
    // session's break switch and folder.
    BaseDocument* documentWithPost()
    {
        // An EXPECT, because gtest's fatal ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(RegisterVideoPostPlugin(kFramePost, String("Frames"), 0, FramePost::Alloc, String(), 0, 0));
        // Clears what an earlier test logged, so it has to come before the fields are set below.
        framePostLog = FramePostLog();
        framePostLog.breakSwitch = &session->renderBreak();
        framePostLog.folder = session->root();
        BaseDocument* doc = session->newDocument();
        doc->SetFps(25);
        doc->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(kFramePost));
        return doc;
    }
};

TEST_F(HostRenderTest, ThreeFramesCallThePostInOrderAndWriteReadableImages)
{
    BaseDocument* doc = documentWithPost();
    const RenderRun run = session->renderFrames(doc, {0, 1, 2}, 8, 6);
    EXPECT_EQ(run.result, RENDERRESULT_OK);
    ASSERT_EQ(run.frames.size(), 3u);

    // One allocation, the sequence's open, four calls for each of three frames and the sequence's
    // close make 15 entries.
    std::vector<std::string> expected {"AllocateBuffers", "1 open"};
    for (const char* f : {"0", "1", "2"})
        for (const char* c : {"2 open ", "5 open ", "5 close ", "2 close "})
            expected.push_back(c + std::string(f));
    expected.push_back("1 close");
    EXPECT_EQ(framePostLog.calls, expected);
    EXPECT_EQ(framePostLog.effectIds, (std::vector<Int32> {0, 1}));
    for (const auto& o : framePostLog.offsets)
        EXPECT_EQ(o, std::make_pair(0, 1)) << "one render, not one of several copies";
    // Three files for each of the three frames.
    EXPECT_EQ(framePostLog.saves, std::vector<IMAGERESULT>(9, IMAGERESULT_OK));

    const std::string folder = session->root().GetString().GetStdString() + "/";
    const std::string exr = run.frames[2].exr.GetString().GetStdString();
    const std::string png = run.frames[2].png.GetString().GetStdString();
    ASSERT_FALSE(exr.empty());
    ASSERT_FALSE(png.empty());
    if (haveTool("exrheader"))
    {
        const std::string header = renderToolOutput("exrheader " + exr);
        // Channels are prefixed with the name of their buffer. Depth is expected although nothing
        // was written to it, since an allocated buffer becomes a layer regardless.
        for (const char* channel : {"RGBA.R", "RGBA.A", "Emit.G", "Depth.B"})
            EXPECT_NE(header.find(channel), std::string::npos) << channel << " in\n" << header;
    }
    if (haveTool("pngcheck"))
        EXPECT_EQ(renderToolOutput("pngcheck -q " + png), "");
    if (haveTool("tiffinfo"))
    {
        const std::string info = renderToolOutput("tiffinfo " + folder + "layers2.tif");
        EXPECT_NE(info.find("Image Width: 8 Image Length: 6"), std::string::npos) << info;
        EXPECT_NE(info.find("TIFF directory 1"), std::string::npos) << "a page per layer\n" << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    }
    if (haveTool("identify"))
        for (const char* psd : {"layers2.psd", "layers2.psb"})
        {
            // The composite, then one entry per layer with its name.
            EXPECT_EQ(renderToolOutput("identify -format '%m %w %h %l|' " + folder + psd), "PSD 8 6 |PSD 8 6 Beauty|PSD 8 6 Emit|") << psd;
        }

    // The written image holds what the post wrote: red runs along x, blue is the frame.
    AutoAlloc<BaseBitmap> back;
    ASSERT_EQ(back->Init(run.frames[2].png), IMAGERESULT_OK);
    UInt16 r, g, b;
    back->GetPixel(4, 0, &r, &g, &b);
    // Pixel (4, 0) of frame 2 in an image 8 wide: red 4 / 8 = 0.5 gives 128, green in row 0 is 0,
    // and blue 2 / 10 = 0.2 gives 51.
    EXPECT_EQ((std::vector<UInt16> {r, g, b}), (std::vector<UInt16> {128, 0, 51}));
}

TEST_F(HostRenderTest, BreakDuringTheSecondFrameEndsTheRunAndClosesTheSequence)
{
    BaseDocument* doc = documentWithPost();
    // Set after documentWithPost, which would otherwise reset it to -1.
    framePostLog.breakAtFrame = 2;
    const RenderRun run = session->renderFrames(doc, {1, 2, 3}, 4, 4);
    EXPECT_EQ(run.result, RENDERRESULT_USERBREAK);
    // Frame 1 was complete before the break. Frame 2 was opened but never finished, so it has no
    // record.
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.frames[0].frame, 1);
    EXPECT_EQ(framePostLog.calls.back(), "1 close");
    // The leading 2 is the frame call and the 3 is the frame number: the third frame must not even
    // be opened.
    EXPECT_EQ(std::count(framePostLog.calls.begin(), framePostLog.calls.end(), "2 open 3"), 0);
    EXPECT_FALSE(std::filesystem::exists(session->root().GetString().GetStdString() + "/render/image0002.png"));
}

// Lines outside a buffer are refused and reported as a broken rule; nothing is written.
TEST(HostVPBufferTest, LinesOutsideTheBufferAreRefused)
{
    std::vector<std::string> broken;
    HostSessionOptions options;
    // Collects the reports that lineInside makes, so the test can count them.
    options.onViolation = [&broken](const std::string& what) { broken.push_back(what); };
    HostSession session(options);
    VPBuffer buffer(4, 2, 3, String("Emit"), nullptr);
    // More than the largest accepted line needs, which is 4 pixels of 3 floats.
    std::vector<Float32> row(64, 1.0f);
    // The buffer is 4x2. Accepted are a full row, the last pixel and an empty line; refused are a
    // line one pixel too long (1 + 4 > 4), a row past the end, negative values and a depth of 24.
    // The last case would wrap in 32-bit arithmetic, but in 64 bits it sums to 2147483649 and
    // fails.
    const struct
    {
        Int32 x, y, cnt, depth;
        bool ok;
    } cases[] = {
        {0, 0, 4, 32, true}, {3, 1, 1, 8, true},    {0, 1, 0, 16, true},   {1, 0, 4, 32, false}, {0, 2, 1, 32, false},
        {-1, 0, 2, 32, false}, {0, -1, 1, 32, false}, {0, 0, -1, 32, false}, {0, 0, 2, 24, false},
        {2147483647, 0, 2, 32, false},
    };
    for (const auto& c : cases)
    {
        broken.clear();
        EXPECT_EQ(buffer.SetLine(c.x, c.y, c.cnt, row.data(), c.depth, false), c.ok) << c.x << "," << c.y << " x" << c.cnt << " @" << c.depth;
        EXPECT_EQ(buffer.GetLine(c.x, c.y, c.cnt, row.data(), c.depth, false), c.ok);
        // SetLine and GetLine each report once, so a refused case leaves two messages.
        EXPECT_EQ(broken.size(), c.ok ? 0u : 2u);
    }
    broken.clear();
    EXPECT_FALSE(buffer.SetLine(0, 0, 1, nullptr, 32, false));
    EXPECT_EQ(broken.size(), 1u);
}

} // namespace hosttest

namespace hosttest {

// Multipass channels live in the render settings' own list: found, cloned with the document,
// and gone once removed.
TEST_F(HostTest, MultipassChannelsListInTheRenderSettings)
{
    BaseDocument* doc = session->newDocument();
    RenderData* rd = doc->GetActiveRenderData();
    EXPECT_EQ(MultipassObject::Alloc(Onull), nullptr) << "another type is no channel";
    MultipassObject* effects = MultipassObject::Alloc(Multipass);
    ASSERT_NE(effects, nullptr);
    // Gives the channel a value that the clone has to carry over, so the test covers the
    // parameters as well as the link in the list.
    effects->SetParameter(DescID(MULTIPASSOBJECT_TYPE), GeData(Int32(VPBUFFER_ALLPOSTEFFECTS)), DESCFLAGS_SET_0);
    rd->InsertMultipass(effects);
    ASSERT_EQ(rd->GetFirstMultipass(), effects);

    auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
    MultipassObject* copied = copy->GetActiveRenderData()->GetFirstMultipass();
    ASSERT_NE(copied, nullptr);
    // The clone must have a node of its own; a shared one would be lost to the original when the
    // copy is freed.
    EXPECT_NE(copied, effects);
    GeData type;
    copied->GetParameter(DescID(MULTIPASSOBJECT_TYPE), type, DESCFLAGS_GET_0);
    EXPECT_EQ(type.GetInt32(), VPBUFFER_ALLPOSTEFFECTS);
    BaseDocument::Free(copy);

    // Removing only unlinks the node, so the test still holds it and has to free it afterwards.
    effects->Remove();
    EXPECT_EQ(rd->GetFirstMultipass(), nullptr);
    BaseList2D::Free(effects);
}

} // namespace hosttest
