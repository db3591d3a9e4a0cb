/*
 * Allocates the nodes of the render settings and keeps their video posts and multipass channels in
 * two separate lists inside the settings' record. Callers walk a list from its first node with
 * GetNext, and the order of the video posts is the order in which a render calls them. Layer data
 * is read and replaced in the layer's own record. RenderDocument stands apart: it logs the request
 * and fills the bitmap with one colour.
 */
#include "RenderData.h"

#include <algorithm>

#include "BaseBitmap.h"
#include "BaseDocument.h"
#include "HostState.h"

#include "HostIds.h"
#include "LayerObject.h"
#include "NodeInternals.h"

using namespace hostnodes;

// The kind is checked before allocating, because the cast is valid only for a video post node;
// another type gives null.
BaseVideoPost* BaseVideoPost::Alloc(Int32 type)
{
    return kindOfType(type) == NodeKind::VideoPost ? static_cast<BaseVideoPost*>(allocNode(type)) : nullptr;
}

RenderData* RenderData::Alloc()
{
    auto* rd = static_cast<RenderData*>(allocNode(Rbase));
    // Stand-in choice of the default render size and rate.
    rd->GetDataInstance()->SetInt32(RDATA_XRES, 800);
    rd->GetDataInstance()->SetInt32(RDATA_YRES, 600);
    rd->GetDataInstance()->SetFloat(RDATA_FRAMERATE, 30.0);
    return rd;
}

BaseVideoPost* RenderData::GetFirstVideoPost() const
{
    return static_cast<BaseVideoPost*>(Record().videoPosts.first);
}

// A null post is ignored. A predecessor counts only if it is linked in this very list; one from
// other settings is treated as none, so two lists cannot become entangled.
void RenderData::InsertVideoPost(BaseVideoPost* vp, BaseVideoPost* pred)
{
    if (vp == nullptr)
        return;
    ListHead& list = Record().videoPosts;
    if (pred && pred->Record().list != &list)
        pred = nullptr;
    insertAfter(list, vp, pred);
}

void RenderData::InsertVideoPostLast(BaseVideoPost* vp)
{
    if (vp)
        insertLast(Record().videoPosts, vp);
}

MultipassObject* MultipassObject::Alloc(Int32 type)
{
    return type == Multipass ? static_cast<MultipassObject*>(allocNode(type)) : nullptr;
}

MultipassObject* RenderData::GetFirstMultipass() const
{
    return static_cast<MultipassObject*>(Record().multipasses.first);
}

void RenderData::InsertMultipass(MultipassObject* obj, MultipassObject* pred)
{
    if (obj == nullptr)
        return;
    ListHead& list = Record().multipasses;
    if (pred && pred->Record().list != &list)
        pred = nullptr;
    insertAfter(list, obj, pred);
}

LayerObject* LayerObject::Alloc()
{
    return static_cast<LayerObject*>(allocNode(Olayer));
}

// Points at the stored data itself, so a later SetLayerData shows through a pointer obtained
// earlier.
const LayerData* LayerObject::GetLayerData(BaseDocument* doc, Bool rawdata) const
{
    return Record().layer.get();
}

Bool LayerObject::SetLayerData(BaseDocument* doc, const LayerData& data)
{
    *Record().layer = data;
    // Marks the layer's data as changed, so code that compares dirty counts notices the new
    // values.
    bumpDirty(this, DIRTYFLAGS_DATA);
    return true;
}

RENDERRESULT RenderDocument(BaseDocument* doc, const BaseContainer& rdata, ProgressHook* prog, void* privateData, BaseBitmap* bmp,
                            RENDERFLAGS renderflags, BaseThread* th, WriteProgressHook* wprog, void* data)
{
    // Recorded before the null checks, so refused calls appear in the log too, with an empty name
    // when there is no document.
    HostState::get().record("RenderDocument", {Int64(rdata.GetFloat(RDATA_XRES)), Int64(rdata.GetFloat(RDATA_YRES)), Int64(renderflags), Int64(rdata.GetInt32(RDATA_MODE_5002))},
                            doc ? doc->GetDocumentName().GetString().GetStdString() : std::string());
    if (doc == nullptr || bmp == nullptr)
        return RENDERRESULT_OUTOFMEMORY;
    const Vector64 c = HostState::get().renderColor;
    // Clamps, then rounds by adding a half before truncation: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.
    const auto byte = [](Float v) { return Int32(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    bmp->Clear(byte(c.x), byte(c.y), byte(c.z));
    return RENDERRESULT_OK;
}
