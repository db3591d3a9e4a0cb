/*
 * Models a view with no screen behind it: the drawing methods append a name and a flat list of
 * numbers to drawCalls_, where the result can be examined. HostDrawDocument drives this by calling
 * the plug-ins' Draw methods with the view, and they call back into those methods. The view also
 * works out its frames from its size and the active render settings, and holds two cameras: an
 * editor camera it owns and a scene camera it merely links to.
 */
#include "BaseDraw.h"

#include "BaseDocument.h"
#include "BaseObject.h"
#include "C4DThread.h"
#include "DocumentRecord.h"
#include "HostIds.h"
#include "NodeData.h"
#include "NodeInternals.h"
#include "PluginRegistry.h"
#include "RenderData.h"

using namespace hostnodes;

BaseDraw::BaseDraw(BaseDocument* doc) : doc_(doc), editorCamera_(BaseObject::Alloc(Ocamera))
{
    // Stand-in choice: the editor camera looks at the origin from the front, somewhat above.
    editorCamera_->SetName(String("Editor Camera"));
    editorCamera_->SetRelPos(Vector64(0.0, 200.0, -800.0));
}

BaseDraw::~BaseDraw()
{
    // The constructor allocates this camera without inserting it into a document, so the view has
    // to destroy it.
    destroyNode(editorCamera_);
}

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const
{
    C4DAtom* a = resolve(sceneCamera_);
    // The link can point to nothing or to a node that is not an object; both are ruled out before
    // the cast below.
    if (a == nullptr || !a->Record().object)
        return nullptr;
    auto* op = static_cast<BaseObject*>(a);
    // A null doc accepts a camera from any document; otherwise the camera has to belong to doc.
    return doc == nullptr || op->GetDocument() == doc ? op : nullptr;
}

void BaseDraw::SetSceneCamera(BaseObject* op, Bool animate)
{
    sceneCamera_ = targetOf(op);
}

BaseObject* BaseDraw::GetEditorCamera() const
{
    return editorCamera_;
}

// The edges are inclusive, so a width of 640 gives right = 639.
void BaseDraw::GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const
{
    *left = 0;
    *top = 0;
    *right = width_ - 1;
    *bottom = height_ - 1;
}

// Finds the largest centred rectangle with the render format's proportions. An 800 x 600 view with
// a 1920 x 1080 format keeps the width, gets a height of 800 * 1080 / 1920 = 450, and so runs from
// top 75 to bottom 524. Without render data the whole view is used.
void BaseDraw::GetSafeFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const
{
    Int32 w = width_, h = height_;
    if (RenderData* rd = doc_ ? doc_->GetActiveRenderData() : nullptr)
    {
        const Float rw = rd->GetDataInstance()->GetFloat(RDATA_XRES, 0.0);
        const Float rh = rd->GetDataInstance()->GetFloat(RDATA_YRES, 0.0);
        // A missing or zero size reads as 0.0 and leaves the full view in place, which also avoids
        // dividing by zero.
        if (rw > 0.0 && rh > 0.0)
        {
            if (Float(width_) / Float(height_) > rw / rh)
                w = Int32(Float(height_) * rw / rh + 0.5);
            else
                h = Int32(Float(width_) * rh / rw + 0.5);
        }
    }
    *left = (width_ - w) / 2;
    *top = (height_ - h) / 2;
    *right = *left + w - 1;
    *bottom = *top + h - 1;
}

void BaseDraw::HostSetViewSize(Int32 width, Int32 height)
{
    // At least one pixel each way, which keeps the division by height_ in GetSafeFrame defined.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

namespace {

void put(std::vector<Float>& v, const Vector64& x)
{
    v.insert(v.end(), {x.x, x.y, x.z});
}

// Writes twelve numbers in the order off, v1, v2, v3; code that reads the recorded values depends
// on this order.
void put(std::vector<Float>& v, const Matrix64& m)
{
    for (const Vector64* x : {&m.off, &m.v1, &m.v2, &m.v3})
        put(v, *x);
}

} // namespace

void BaseDraw::SetMatrix_Matrix(BaseObject* op, const Matrix64& mg)
{
    DrawCall c {"SetMatrix_Matrix", {}};
    put(c.values, mg);
    drawCalls_.push_back(std::move(c));
}

void BaseDraw::SetPen(const Vector64& color)
{
    DrawCall c {"SetPen", {}};
    put(c.values, color);
    drawCalls_.push_back(std::move(c));
}

void BaseDraw::DrawLine(const Vector64& p1, const Vector64& p2, Int32 flags)
{
    DrawCall c {"DrawLine", {}};
    put(c.values, p1);
    put(c.values, p2);
    c.values.push_back(Float(flags));
    drawCalls_.push_back(std::move(c));
}

void BaseDraw::DrawCircle(const Matrix64& m)
{
    DrawCall c {"DrawCircle", {}};
    put(c.values, m);
    drawCalls_.push_back(std::move(c));
}

// Records 17 values: the matrix at 0 to 11, size at 12, colour at 13 to 15 and the wire flag at
// 16.
void BaseDraw::DrawBox(const Matrix64& m, Float size, const Vector64& color, Bool wire)
{
    DrawCall c {"DrawBox", {}};
    put(c.values, m);
    c.values.push_back(size);
    put(c.values, color);
    c.values.push_back(wire ? 1.0 : 0.0);
    drawCalls_.push_back(std::move(c));
}

void BaseDraw::DrawPointArray(Int32 cnt, const Vector32* vp, const Float32* vc, Int32 colcnt, const Vector32* vn)
{
    DrawCall c {"DrawPointArray", {Float(cnt)}};
    for (Int32 i = 0; vp && i < cnt; ++i)
        c.values.insert(c.values.end(), {vp[i].x, vp[i].y, vp[i].z});
    // A colcnt of 3 means a colour for each point and 1 means one colour for all. Two points give
    // 1 + 6 + 6 = 13 values in the first case and 1 + 6 + 3 = 10 in the second.
    const Int32 colours = vc == nullptr ? 0 : (colcnt == 3 ? 3 * cnt : (colcnt == 1 ? 3 : 0));
    for (Int32 i = 0; i < colours; ++i)
        c.values.push_back(vc[i]);
    drawCalls_.push_back(std::move(c));
}

void BaseDraw::HostAddPick(Int32 x, Int32 y, BaseObject* op, Float z)
{
    picks_.push_back(Pick {x, y, targetOf(op), z});
}

namespace {

void drawObjects(BaseObject* first, BaseDraw* bd, BaseDrawHelp* bh)
{
    for (BaseObject* op = first; op != nullptr; op = op->GetNext())
    {
        // The cast gives null for an object without ObjectData; that object is not drawn, but its
        // children are still visited.
        if (auto* od = dynamic_cast<ObjectData*>(op->Record().nodeData))
            od->Draw(op, DRAWPASS_OBJECT, bd, bh);
        drawObjects(op->GetDown(), bd, bh);
    }
}

// The scene hooks of the document, in registration order, in the view's draw pass.
void drawSceneHooks(BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh)
{
    BaseThread drawThread;
    // Walks the registry and not the document's own hook list, which is what fixes the order; a
    // hook with no node in this document is skipped.
    for (const PluginEntry* p : PluginsOfKind(PluginKind::SceneHook))
    {
        BaseSceneHook* hook = doc->FindSceneHook(p->id);
        if (auto* data = hook != nullptr ? dynamic_cast<SceneHookData*>(hook->Record().nodeData) : nullptr)
            data->Draw(hook, doc, bd, bh, &drawThread, SCENEHOOKDRAW_DRAW_PASS);
    }
}

} // namespace

void HostDrawDocument(BaseDocument* doc)
{
    if (doc == nullptr)
        return;
    for (Int32 i = 0; i < doc->GetBaseDrawCount(); ++i)
    {
        BaseDraw* bd = doc->GetBaseDraw(i);
        BaseDrawHelp bh(bd, doc);
        // This switch affects the objects alone; the scene hooks draw in either case, and after
        // them.
        if (hostDrawVisitsObjects(doc))
            drawObjects(doc->GetFirstObject(), bd, &bh);
        drawSceneHooks(doc, bd, &bh);
    }
}
