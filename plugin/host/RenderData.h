// Render settings of a document and the video posts they hold.
#pragma once

#include "BaseList2D.h"
#include "NodeData.h"

class BaseVideoPost : public BaseList2D
{
public:
    static BaseVideoPost* Alloc(Int32 type);
    BaseVideoPost* GetNext() const { return static_cast<BaseVideoPost*>(GeListNode::GetNext()); }

protected:
    BaseVideoPost() = default;
};

// A channel of the multipass output (type 300001048); parameter 1000 holds its kind, 12 being
// the post-effect buffers of video posts.
class MultipassObject : public BaseList2D
{
public:
    static MultipassObject* Alloc(Int32 type);
    MultipassObject* GetNext() const { return static_cast<MultipassObject*>(GeListNode::GetNext()); }

protected:
    MultipassObject() = default;
};

enum : Int32 { MULTIPASSOBJECT_TYPE = 1000, VPBUFFER_ALLPOSTEFFECTS = 12 };

class RenderData : public BaseList2D
{
public:
    static RenderData* Alloc();
    RenderData* GetNext() const { return static_cast<RenderData*>(GeListNode::GetNext()); }
    BaseVideoPost* GetFirstVideoPost() const;
    void InsertVideoPost(BaseVideoPost* vp, BaseVideoPost* pred = nullptr);
    void InsertVideoPostLast(BaseVideoPost* vp);
    MultipassObject* GetFirstMultipass() const;
    void InsertMultipass(MultipassObject* obj, MultipassObject* pred = nullptr);

protected:
    RenderData() = default;
};

// Scene hooks exist once per document for every registered scene-hook plug-in.
class BaseSceneHook : public BaseList2D
{
protected:
    BaseSceneHook() = default;
};

class BaseBitmap;
class BaseThread;

// 16: the host's interactive region render.
enum RENDERFLAGS : Int32 { RENDERFLAGS_0 = 0, RENDERFLAGS_EXTERNAL = 1, RENDERFLAGS_NODOCUMENTCLONE = 8, RENDERFLAGS_IRR = 16 };
HOST_FLAG_OPERATORS(RENDERFLAGS)
using ProgressHook = void(Float progress, Int32 type, void* privateData);
using WriteProgressHook = void(Int32 mode, void* data);

// The host renders nothing: the call is recorded ("RenderDocument": width 5008, height 5009,
// flags, setting 5002) and the bitmap is filled with the session's flat colour (mid grey
// unless set). A null document or bitmap gives RENDERRESULT_OUTOFMEMORY (stand-in choice),
// anything else RENDERRESULT_OK.
RENDERRESULT RenderDocument(BaseDocument* doc, const BaseContainer& rdata, ProgressHook* prog, void* privateData, BaseBitmap* bmp,
                            RENDERFLAGS renderflags, BaseThread* th, WriteProgressHook* wprog = nullptr, void* data = nullptr);
