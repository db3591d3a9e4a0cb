#include "BaseDraw.h"

#include "BaseDocument.h"
#include "BaseObject.h"
#include "HostIds.h"
#include "NodeInternals.h"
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
    destroyNode(editorCamera_);
}

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const
{
    C4DAtom* a = resolve(sceneCamera_);
    if (a == nullptr || !a->Record().object)
        return nullptr;
    auto* op = static_cast<BaseObject*>(a);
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

void BaseDraw::GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const
{
    *left = 0;
    *top = 0;
    *right = width_ - 1;
    *bottom = height_ - 1;
}

void BaseDraw::GetSafeFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const
{
    Int32 w = width_, h = height_;
    if (RenderData* rd = doc_ ? doc_->GetActiveRenderData() : nullptr)
    {
        const Float rw = rd->GetDataInstance()->GetFloat(RDATA_XRES, 0.0);
        const Float rh = rd->GetDataInstance()->GetFloat(RDATA_YRES, 0.0);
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
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}
