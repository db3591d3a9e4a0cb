// The video post that renders final frames in the host's render pipeline: at each frame it has
// the live controller render the document at the frame's time, waits for the sample target (or
// the time limit), copies the engine's image into the host's RGBA buffer and, with render passes
// on, fills the post-effect buffers and writes the pass files.
#pragma once

#include <memory>

#include "live/ImageManager.h"
#include "api/zizuza.h"
#include "c4d.h"
#include "core/VideoPostIds.h"
#include "settings/Settings.h"

constexpr Int32 kVpBufferCount = 49;
constexpr Int32 kLayerMaskCount = 8;

// One post-effect buffer of the multipass output: its name, its switch in the container and the
// render pass copied into it (-1: none).
struct VpBufferRow
{
    const char* name;
    Int32 switchId;
    Int32 passId;
    Int32 layerMask;
};
// The 49 buffers in their allocation order.
const VpBufferRow* vpBufferRows();

// The host image format of a pass format value 1 to 7 (3284), and its file extension.
Int32 passFormatId(Int32 formatValue);
const char* passFormatExtension(Int32 formatId);
// A pass or folder name made safe as a file name part: no separators, no "..".
String safeFileNamePart(const String& name);

class ZizuzaVpRenderer : public VideoPostData
{
public:
    static NodeData* Alloc() { return new ZizuzaVpRenderer(); }
    ~ZizuzaVpRenderer() override;

    Bool Init(GeListNode* node) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags) override;
    RENDERRESULT AllocateBuffers(BaseVideoPost* videoPost, Render* render, BaseDocument* doc) override;
    Int32 GetRenderInfo(BaseVideoPost*) override { return VIDEOPOSTINFO_EXECUTELINE | VIDEOPOSTINFO_EXECUTEPIXEL; }
    RENDERRESULT Execute(BaseVideoPost* videoPost, VideoPostStruct* call) override;
    Bool RenderEngineCheck(BaseVideoPost*, Int32) override { return true; }

    void selectAllPasses(BaseContainer* container, Int32 firstPass, Int32 lastPass, bool on);
    // The hide flag of a parameter or group by id, or by id and data type (400006001 bool,
    // 15 int), when the host asks for all parameters or for that one.
    void hideTab(Description* description, const DescID* single, Int32 id, Int32 hide);
    void hidePopup(Description* description, Int32 dtype, const DescID* single, Int32 id, Int32 hide);
    // The motion blur cycle (1013) in group 1037: full motion blur only while changes are
    // updated; the depth cycle (3285) in group 1050 with the depths the pass format can hold.
    void setMblurCombo(Description* description, Int32 unused, const DescID* single);
    void setSaveDepthCombo(Description* description, const DescID* single, Int32 format);
    void applyParamsToMySettings(BaseContainer* container, Int32 kernel, Int32 imager, Int32 post, Int32 passes);
    void ApplyVPSettings(BaseVideoPost* videoPost);
    // The post-effects multipass channel of the render settings, with passes on.
    void setMultiPass(GeListNode* node, BaseContainer* container);
    // The kernel's maximum samples become the samples reached, so the frame counts as finished.
    void setMaxSaplesForStopping();

    // The engine's image into the host buffer, by the copy mode (Part of the final frame).
    void copyBuffer(VPBuffer* buffer, VideoPostStruct* call, bool stamp, Int32, Int32);
    void copyHdrBuffer(VPBuffer* buffer, VideoPostStruct* call, bool stamp, Zizuza::TonemapType tonemap, Int32, Int32);
    void copy8BitBuffer(VPBuffer* buffer, VideoPostStruct* call, bool stamp, Int32, Int32);
    // The information stamp: a progress bar in the bottom 4 rows, the statistics at y = 0.
    void drawInfo(GeClipMap* stamp, float progress, Int32 width, Int32 height);
    // After the frame: passes into the multi-layer bitmap, the post-effect buffers and files.
    Bool processZizuzaPasses(BaseVideoPost* videoPost, VideoPostStruct* call);
    // The separate pass file name of a layer: dir/file_S_0012.ext, or dir/S/file_S_0012.ext.
    Filename separatePassFile(const Filename& passFile, const String& shortName, Int32 frame) const;
    Filename layeredPassFile(const Filename& passFile, Int32 frame) const;

    // Fields (read by tests).
    VPBuffer* rgbaBuffer = nullptr;
    Float frameStart = 0.0;
    Int32 passesPending = 0;
    Int32 frameRendered = 0;
    Int32 passesReady = 0;
    Int32 renderMode = 0;
    Int32 copyMode = 2;
    Int32 movableMethod = 2;
    Int32 ownSettings = 0;
    Filename passFile;
    Int32 passFormat = 1106;
    Int32 passDepth = 0;
    Int32 exrCompression = 1;
    Zizuza::TonemapType passTonemap = Zizuza::HDR_TONEMAP_LINEAR;
    Int32 linearProfile = 1;
    Int32 passesEnabled = 0;
    Int32 layeredFile = 1;
    Int32 perPassFolders = 0;
    Int32 hostBuffers = 1;
    Int32 includeBeauty = 0;
    Int32 maskEnabled[kLayerMaskCount] = {};
    std::unique_ptr<Settings> renderSettings;
    std::unique_ptr<cImageState> passState;
    Int32 bufferIds[kVpBufferCount] = {};
    // The time limit of the frame running (seconds; 0 none) and whether it ended the frame.
    Float timeLimit = 0.0;
    Int32 limitReached = 0;

private:
    void resetFields();
    void openSequence(BaseVideoPost* videoPost, VideoPostStruct* call, BaseContainer* data, RENDERRESULT& result);
    void renderFrame(BaseVideoPost* videoPost, VideoPostStruct* call, BaseContainer* data);
    void closeFrame(BaseVideoPost* videoPost, VideoPostStruct* call, BaseContainer* data);
    void closeSequence(VideoPostStruct* call);
};

// The poll interval of the render wait in milliseconds (50; 100 after an 8-bit copy, 500
// after a float copy).
extern std::atomic<Int32> SLEEPTM;
// 4 after a pass or render-settings parameter of the video post changed.
extern std::atomic<Int32> setChanged;

Bool RegisterVpRenderer();
// Whether the user or the host asked the render to stop; sets renderBreak when the host did.
bool finalRenderBroken(VideoPostStruct* call);
// A status text of the render: on its status line with volume data, else in the status bar.
void finalRenderStatus(VideoPostStruct* call, const String& text);
