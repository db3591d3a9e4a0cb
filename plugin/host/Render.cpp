/*
 * Holds a render's buffers as interleaved floats and drives the video posts through a run.
 * HostRenderFrames clones the document, gathers its posts and starts a thread that lets them
 * allocate buffers, then calls them through each frame and writes the images, while the calling
 * thread runs the main loop. Posts reach the buffers through the Render in the call struct, and
 * the frame writer reads the same buffers once the posts have closed the frame. The break switch
 * is shared by caller, thread and volume data, and the run's result keeps the first failure.
 */
#include "Render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "BaseDocument.h"
#include "C4DThread.h"
#include "ColorProfile.h"
#include "HostFiles.h"
#include "HostIds.h"
#include "HostState.h"
#include "MainLoop.h"
#include "MultipassBitmap.h"
#include "VolumeData.h"

namespace {

// Below four channels, so bufferLayer gives post-effect layers a colour mode without alpha.
constexpr Int32 kEffectChannels = 3;
constexpr Int64 kRenderLimitMs = 24 * 3600 * 1000;

} // namespace

// Posts may read these two ints by raw byte offset, so adding, resizing or reordering a field
// ahead of them in VideoPostStruct stops the build here.
static_assert(offsetof(VideoPostStruct, renderCopyIndex) == 72, "the int the plug-in reads at offset 72");
static_assert(offsetof(VideoPostStruct, renderCopies) == 76, "the int the plug-in reads at offset 76");

// The sizes are widened to size_t before multiplying, so a large image does not overflow Int32.
// All values start at zero.
VPBuffer::VPBuffer(Int32 width, Int32 height, Int32 channels, const String& name, const ColorProfile* profile)
    : width_(width), height_(height), channels_(channels), name_(name), profile_(profile),
      values_(size_t(width) * size_t(height) * size_t(channels), 0.0f)
{
}

void VPBuffer::HostClear()
{
    std::fill(values_.begin(), values_.end(), 0.0f);
}

// Coordinates or channels outside the buffer read as 0 instead of failing. Values lie row by row
// with a pixel's channels together: in a 4x2 buffer of 3 channels, channel 2 of pixel (3, 1) is at
// (1 * 4 + 3) * 3 + 2 = 23, the last of 24.
Float32 VPBuffer::HostValue(Int32 x, Int32 y, Int32 channel) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || channel < 0 || channel >= channels_)
        return 0.0f;
    return values_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_) + size_t(channel)];
}

bool VPBuffer::lineInside(const char* what, Int32 x, Int32 y, Int32 cnt, const void* data, Int32 bitdepth) const
{
    // The end of the line is summed in 64 bits, because x = 2147483647 with two pixels would
    // overflow Int32 and could slip past the width test. A count of 0 is accepted.
    const bool inside = data != nullptr && x >= 0 && y >= 0 && y < height_ && cnt >= 0 && Int64(x) + cnt <= width_ &&
                        (bitdepth == 8 || bitdepth == 16 || bitdepth == 32);
    if (!inside)
        HostState::get().violation(std::string(what) + " outside the buffer \"" + name_.GetStdString() + "\" (" + std::to_string(width_) + "x" +
                                   std::to_string(height_) + "): x " + std::to_string(x) + ", y " + std::to_string(y) + ", " +
                                   std::to_string(cnt) + " pixels, depth " + std::to_string(bitdepth));
    return inside;
}

Bool VPBuffer::GetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool dithering) const
{
    if (!lineInside("VPBuffer::GetLine", x, y, cnt, data, bitdepth))
        return false;
    const Float32* src = &values_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_)];
    const size_t n = size_t(cnt) * size_t(channels_);
    for (size_t i = 0; i < n; ++i)
    {
        const Float32 v = src[i];
        // NaN becomes 0 and the rest is held to 0..1, since rounding and narrowing anything else
        // would give a meaningless integer.
        const Float32 c = std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v));
        if (bitdepth == 32)
            static_cast<Float32*>(data)[i] = v;
        else if (bitdepth == 16)
            static_cast<UInt16*>(data)[i] = UInt16(std::lround(c * 65535.0f));
        else
            static_cast<UChar*>(data)[i] = UChar(std::lround(c * 255.0f));
    }
    return true;
}

// The reverse of GetLine: integers are scaled so that their maximum becomes 1.0, and floats are
// stored unclamped. A byte of 128 is kept as about 0.502 and reads back as 128.
Bool VPBuffer::SetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool dithering)
{
    if (!lineInside("VPBuffer::SetLine", x, y, cnt, data, bitdepth))
        return false;
    Float32* dst = &values_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_)];
    const size_t n = size_t(cnt) * size_t(channels_);
    for (size_t i = 0; i < n; ++i)
    {
        if (bitdepth == 32)
            dst[i] = static_cast<const Float32*>(data)[i];
        else if (bitdepth == 16)
            dst[i] = static_cast<const UInt16*>(data)[i] / 65535.0f;
        else
            dst[i] = static_cast<const UChar*>(data)[i] / 255.0f;
    }
    return true;
}

Render::Render(Int32 width, Int32 height, const ColorProfile* imageProfile)
    : width_(width), height_(height), image_(std::make_unique<VPBuffer>(width, height, 4, String("RGBA"), imageProfile))
{
}

Render::~Render() = default;

// A post-effect sub-id is the index into effects_. Each buffer has its own heap allocation, so a
// pointer handed out here stays valid when later allocations grow the vector.
VPBuffer* Render::GetBuffer(Int32 id, Int32 subid)
{
    if (id == VPBUFFER_RGBA)
        return subid == 0 ? image_.get() : nullptr;
    if (id == VPBUFFER_POSTEFFECT && subid >= 0 && subid < Int32(effects_.size()))
        return effects_[size_t(subid)].get();
    return nullptr;
}

Int32 Render::AllocateBufferFX(Int32 id, const String& name, Int32 bitdepth, Bool visible)
{
    // allocating_ turns false once every post has had its AllocateBuffers call, which keeps the
    // set of layers the same for all frames.
    if (!allocating_ || id != VPBUFFER_POSTEFFECT || (bitdepth != 8 && bitdepth != 16 && bitdepth != 32))
        return -1;
    effects_.push_back(std::make_unique<VPBuffer>(width_, height_, kEffectChannels, name, ColorProfile::GetDefaultLinearRGB()));
    // Ids count up from 0 across all posts of the render, in the order of their allocations.
    return Int32(effects_.size()) - 1;
}

namespace {

// A buffer as a bitmap (floats, alpha where the buffer has four channels).
MultipassBitmap* bufferLayer(MultipassBitmap& image, const VPBuffer& buffer)
{
    MultipassBitmap* layer = image.AddLayer(nullptr, buffer.GetCpp() >= 4 ? COLORMODE_ARGBf : COLORMODE_RGBf);
    if (layer == nullptr)
        return nullptr;
    BaseBitmap* alpha = layer->GetInternalChannel();
    for (Int32 y = 0; y < buffer.GetBh(); ++y)
        for (Int32 x = 0; x < buffer.GetBw(); ++x)
        {
            const Float32 rgb[3] = {buffer.HostValue(x, y, 0), buffer.HostValue(x, y, 1), buffer.HostValue(x, y, 2)};
            layer->HostSet(x, y, rgb);
            // Alpha is clamped before scaling to a byte, so 0.5 gives 128 and an overbright 1.7
            // gives 255.
            if (alpha)
                layer->SetAlphaPixel(alpha, x, y, Int32(std::lround(std::min(1.0f, std::max(0.0f, buffer.HostValue(x, y, 3))) * 255.0f)));
        }
    layer->SetParameter(MPBTYPE_NAME, GeData(buffer.HostName()));
    return layer;
}

// The host's multipass output of one frame: the image as a PNG, and image and post-effect
// buffers as the layers of an EXR.
RenderedFrame writeFrame(Render& render, Int32 frame, const Filename& folder)
{
    RenderedFrame out;
    out.frame = frame;
    char number[16];
    // Pads to four digits, so frame 2 is written as image0002; longer numbers are not cut.
    std::snprintf(number, sizeof number, "%04d", int(frame));
    VPBuffer& image = render.HostImage();
    std::unique_ptr<MultipassBitmap> bmp(MultipassBitmap::Alloc(image.GetBw(), image.GetBh(), COLORMODE_ARGBf));
    if (!bmp)
        return out;
    bufferLayer(*bmp, image);
    // The effect buffers follow the image in allocation order. The PNG below is taken from layer
    // 0, so the image has to be added before them.
    for (const auto& b : render.HostEffectBuffers())
        bufferLayer(*bmp, *b);
    const Filename png = folder + Filename(String("image") + String(number) + String(".png"));
    const Filename exr = folder + Filename(String("image") + String(number) + String(".exr"));
    // A path is filled in only after its save succeeded, so an empty png or exr in the record
    // means that file was not written. Neither failure ends the run.
    if (MultipassBitmap* first = bmp->GetLayerNum(0))
        if (first->Save(png, FILTER_PNG, nullptr, SAVEBIT_ALPHA) == IMAGERESULT_OK)
            out.png = png;
    BaseContainer options;
    BaseContainer exrOptions;
    exrOptions.SetInt32(0, 3);
    exrOptions.SetBool(1, false);
    options.SetContainer(0, exrOptions);
    if (bmp->Save(exr, FILTER_EXR, &options, SAVEBIT_ALPHA | SAVEBIT_MULTILAYER | SAVEBIT_32BITCHANNELS) == IMAGERESULT_OK)
        out.exr = exr;
    return out;
}

class RenderThread : public C4DThread
{
public:
    RenderThread(std::atomic<bool>& breakSwitch, std::function<void(RenderThread&)> body) : breakSwitch_(breakSwitch), body_(std::move(body)) {}
    // Ends the thread while body_ and the overrides still exist; in the base class destructor they
    // would already be gone.
    ~RenderThread() override { End(true); }
    // Reads the run's own switch, so code that polls the thread notices a break in the middle of a
    // call.
    Bool TestDBreak() override { return breakSwitch_.load(); }
    void Main() override { body_(*this); }
    const Char* GetThreadName() override { return "host render thread"; }

private:
    std::atomic<bool>& breakSwitch_;
    std::function<void(RenderThread&)> body_;
};

// Borrowed pointers into the cloned document, valid until the clone is freed at the end of the
// run.
struct VideoPostCall
{
    BaseVideoPost* node;
    VideoPostData* data;
};

} // namespace

// Blocks until the render thread has ended. breakSwitch must outlive the call, and it is also set
// from here when the time limit passes.
RenderRun HostRenderFrames(BaseDocument* doc, const std::vector<Int32>& frames, Int32 width, Int32 height, std::atomic<bool>& breakSwitch,
                           const Filename& folder)
{
    RenderRun run;
    if (doc == nullptr || width <= 0 || height <= 0)
    {
        run.result = RENDERRESULT_OUTOFMEMORY;
        return run;
    }
    // The render works on a copy of the document, as the host's renders do, so that the main
    // thread may go on with the document meanwhile.
    auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
    if (copy == nullptr)
    {
        run.result = RENDERRESULT_OUTOFMEMORY;
        return run;
    }
    // Gathered once, in list order, which is the order of every later round of calls. With no
    // posts the run still succeeds and writes cleared images.
    std::vector<VideoPostCall> posts;
    if (RenderData* rd = copy->GetActiveRenderData())
        for (BaseVideoPost* vp = rd->GetFirstVideoPost(); vp; vp = vp->GetNext())
            if (auto* data = vp->GetNodeData<VideoPostData>())
                posts.push_back(VideoPostCall {vp, data});
    const bool linear = copy->GetDataInstance()->GetBool(DOCUMENT_LINEARWORKFLOW, true);
    Render render(width, height, linear ? ColorProfile::GetDefaultLinearRGB() : ColorProfile::GetDefaultSRGB());
    GeFCreateDir(folder);
    // Kept at 1 or more because it divides the frame number in BaseTime.
    const Int32 fps = std::max(1, copy->GetFps());
    std::atomic<bool> finished {false};

    // The body captures locals by reference, which holds because this function waits for the
    // thread before returning. The thread is declared after them, so it is also destroyed first.
    RenderThread thread(breakSwitch, [&](RenderThread& self) {
        VolumeData* vd = VolumeData::Alloc();
        vd->hostBreak = &breakSwitch;
        // Every post is asked even after one refuses; the first refusal is the one kept.
        for (const VideoPostCall& p : posts)
        {
            const RENDERRESULT r = p.data->AllocateBuffers(p.node, &render, copy);
            if (r != RENDERRESULT_OK && run.result == RENDERRESULT_OK)
                run.result = r;
        }
        render.HostCloseAllocation();
        // One struct serves all calls of the run, so a field keeps its value until it is set
        // again. At the sequence's close, time is still that of the last frame begun.
        VideoPostStruct call;
        call.doc = copy;
        call.thread = self.Get();
        call.vd = vd;
        call.render = &render;
        call.fps = fps;
        // Every post hears the call; the first answer other than ok ends the run after it.
        const auto execute = [&](VIDEOPOSTCALL where, Bool open) {
            call.vp = where;
            call.open = open;
            for (const VideoPostCall& p : posts)
            {
                const RENDERRESULT r = p.data->Execute(p.node, &call);
                if (r != RENDERRESULT_OK && run.result == RENDERRESULT_OK)
                    run.result = r;
            }
            // Tested after the posts have answered, so a post's own error takes precedence over a
            // break.
            if (breakSwitch.load() && run.result == RENDERRESULT_OK)
                run.result = RENDERRESULT_USERBREAK;
            return run.result == RENDERRESULT_OK;
        };
        if (run.result == RENDERRESULT_OK && execute(VIDEOPOSTCALL_FRAMESEQUENCE, true))
        {
            for (Int32 frame : frames)
            {
                // Only the RGBA image is cleared; post-effect buffers keep what was last written
                // to them.
                render.HostImage().HostClear();
                call.time = BaseTime(Float(frame), Float(fps));
                // The time is set before the passes run, so the scene is evaluated for this frame
                // when the posts see it.
                copy->SetTime(call.time);
                copy->ExecutePasses(self.Get(), true, true, true, BUILDFLAGS_EXTERNALRENDERER);
                // The chain stops at the first failure: a break at the frame's open skips the
                // inner calls and the frame's close, and the frame gets neither files nor a
                // record.
                const bool ok = execute(VIDEOPOSTCALL_FRAME, true) && execute(VIDEOPOSTCALL_INNER, true) &&
                                execute(VIDEOPOSTCALL_INNER, false) && execute(VIDEOPOSTCALL_FRAME, false);
                if (!ok)
                    break;
                run.frames.push_back(writeFrame(render, frame, folder));
            }
            // The sequence closes also after a break or a refusal, so posts can clean up.
            const RENDERRESULT before = run.result;
            run.result = RENDERRESULT_OK;
            execute(VIDEOPOSTCALL_FRAMESEQUENCE, false);
            // An earlier failure outranks the answer to the close; only a run that was ok so far
            // takes the close's result.
            if (before != RENDERRESULT_OK)
                run.result = before;
        }
        VolumeData::Free(vd);
        finished = true;
        // The flag is set first, then an empty call is posted to give the main loop a reason to
        // test its condition again.
        MainLoop::get().postCall([] {});
    });
    thread.Start();
    // The main thread serves what the render thread asks of it (synchronous messages) until the
    // run ends; a day of host time bounds a render that never ends.
    MainLoop::get().runUntil([&finished] { return finished.load(); }, kRenderLimitMs);
    if (!finished.load())
    {
        // The thread sees the switch after its current round of calls, or sooner where a post
        // polls it.
        breakSwitch = true;
        HostState::get().console("The render did not end within a day of host time: it was broken off");
    }
    // finished is set while the thread still has work to do, so it must have ended before the
    // clone it uses is freed.
    thread.Wait(false);
    BaseDocument::Free(copy);
    HostState::get().record("render", {Int64(run.result), Int64(run.frames.size())});
    return run;
}
