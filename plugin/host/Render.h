// The host's final render as video posts see it: the render with its buffers (the RGBA image
// and the post-effect buffers of the multipass output), the record of each call, and the run
// that calls every video post of the active render settings frame by frame on a render thread
// of the host. The host renders nothing itself: the RGBA buffer starts cleared.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "BaseTime.h"
#include "Filename.h"
#include "NodeData.h"
#include "RenderData.h"

class BaseDocument;
class BaseThread;
class ColorProfile;
class VolumeData;

// Where in the render a video post is called.
enum VIDEOPOSTCALL : Int32 {
    VIDEOPOSTCALL_FRAMESEQUENCE = 1,
    VIDEOPOSTCALL_FRAME = 2,
    VIDEOPOSTCALL_SUBFRAME = 3,
    VIDEOPOSTCALL_RENDER = 4,
    VIDEOPOSTCALL_INNER = 5,
};

// Buffers of a render: the RGBA image (sub-id 0) and the post-effect buffers (sub-id: the id
// AllocateBufferFX gave).
enum : Int32 { VPBUFFER_RGBA = 1, VPBUFFER_POSTEFFECT = 111 };

// Flags of GetRenderInfo that the host reads (stand-in choice of the names).
enum : Int32 { VIDEOPOSTINFO_EXECUTELINE = 64, VIDEOPOSTINFO_EXECUTEPIXEL = 128 };

class VPBuffer
{
public:
    Int32 GetBw() const { return width_; }
    Int32 GetBh() const { return height_; }
    // Bits a channel: the host keeps every buffer in 32-bit floats.
    Int32 GetBt() const { return 32; }
    // Channels a pixel: 4 for the RGBA image, 3 for a post-effect buffer (stand-in choice).
    Int32 GetCpp() const { return channels_; }
    // cnt pixels of row y from x on, GetCpp() values each, as bytes (bitdepth 8), 16-bit values
    // (16) or floats (32). A line that does not lie inside the buffer, a null line or another
    // depth is refused (a broken host rule): nothing is read or written past the buffer.
    Bool GetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool dithering) const;
    Bool SetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool dithering);
    const ColorProfile* GetColorProfile() const { return profile_; }

    // Host side.
    VPBuffer(Int32 width, Int32 height, Int32 channels, const String& name, const ColorProfile* profile);
    const String& HostName() const { return name_; }
    Float32 HostValue(Int32 x, Int32 y, Int32 channel) const;
    void HostClear();

private:
    bool lineInside(const char* what, Int32 x, Int32 y, Int32 cnt, const void* data, Int32 bitdepth) const;

    Int32 width_, height_, channels_;
    String name_;
    const ColorProfile* profile_;
    std::vector<Float32> values_;
};

class Render
{
public:
    // Null when there is no such buffer.
    VPBuffer* GetBuffer(Int32 id, Int32 subid);
    // A post-effect buffer (type 111) of the render's size; its id, or -1 when refused (another
    // type or depth, or later than AllocateBuffers).
    Int32 AllocateBufferFX(Int32 id, const String& name, Int32 bitdepth, Bool visible);

    // Host side.
    Render(Int32 width, Int32 height, const ColorProfile* imageProfile);
    ~Render();
    void HostCloseAllocation() { allocating_ = false; }
    VPBuffer& HostImage() { return *image_; }
    const std::vector<std::unique_ptr<VPBuffer>>& HostEffectBuffers() const { return effects_; }

private:
    Int32 width_, height_;
    bool allocating_ = true;
    std::unique_ptr<VPBuffer> image_;
    std::vector<std::unique_ptr<VPBuffer>> effects_;
};

// One call of a video post. The two ints at byte offsets 72 and 76 are read by their offset
// too; a run of the host sets them to 0 and 1 (one render, not one of several copies).
struct VideoPostStruct
{
    Int32 version = 1;
    VIDEOPOSTCALL vp = VIDEOPOSTCALL_FRAMESEQUENCE;
    Bool open = true;
    BaseDocument* doc = nullptr;
    BaseThread* thread = nullptr;
    VolumeData* vd = nullptr;
    Render* render = nullptr;
    BaseTime time;
    RENDERFLAGS renderflags = RENDERFLAGS_0;
    Int32 fps = 30;
    Int32 renderCopyIndex = 0;
    Int32 renderCopies = 1;
};

// The record of one frame's images after the run: the RGBA image and the post-effect buffers
// as the host's multipass output writes them (frame number, then the files).
struct RenderedFrame
{
    Int32 frame = 0;
    Filename png;
    Filename exr;
};

struct RenderRun
{
    RENDERRESULT result = RENDERRESULT_OK;
    std::vector<RenderedFrame> frames;
};

// Renders the frames of the document at the size on a host render thread: AllocateBuffers of
// every video post of the active render settings, then Execute at the frame sequence (1), and
// per frame at the frame (2) and the inner render (5), each opening and closing, then the
// sequence's close. After each frame the RGBA image goes to a PNG and, with the post-effect
// buffers as layers, to an EXR in folder. A video post answering another result than 0, or the
// break switch, ends the run with that result (the break: RENDERRESULT_USERBREAK); the
// sequence is closed either way. The caller's thread runs the main loop meanwhile.
RenderRun HostRenderFrames(BaseDocument* doc, const std::vector<Int32>& frames, Int32 width, Int32 height, std::atomic<bool>& breakSwitch,
                           const Filename& folder);
