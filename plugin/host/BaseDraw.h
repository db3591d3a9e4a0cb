// A view of a document: its scene camera, its editor camera and the safe frame of the render
// size inside the view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BaseLink.h"
#include "Matrix64.h"

class BaseObject;
class BaseDocument;

class BaseDraw
{
public:
    explicit BaseDraw(BaseDocument* doc);
    ~BaseDraw();
    BaseDraw(const BaseDraw&) = delete;
    BaseDraw& operator=(const BaseDraw&) = delete;

    // The camera object the view looks through, null when it uses its editor camera or the
    // camera is gone.
    BaseObject* GetSceneCamera(const BaseDocument* doc) const;
    void SetSceneCamera(BaseObject* op, Bool animate = false);
    BaseObject* GetEditorCamera() const;
    // The view's rectangle in pixels, right and bottom included.
    void GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const;
    // The largest rectangle of the render settings' aspect ratio, centred in the view.
    void GetSafeFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const;

    // Drawing: recorded, nothing is painted. Points and matrices are in the space of the last
    // SetMatrix_Matrix.
    void SetMatrix_Matrix(BaseObject* op, const Matrix64& mg);
    void SetPen(const Vector64& color);
    void DrawLine(const Vector64& p1, const Vector64& p2, Int32 flags);
    void DrawCircle(const Matrix64& m);
    void DrawBox(const Matrix64& m, Float size, const Vector64& color, Bool wire);
    // cnt points, with three colour floats each when colcnt is 3 (per point) or 1 (one colour).
    void DrawPointArray(Int32 cnt, const Vector32* vp, const Float32* vc, Int32 colcnt, const Vector32* vn);

    // A recorded drawing call: its name and its numbers in argument order (vectors as three,
    // matrices as offset and three axes).
    struct DrawCall
    {
        std::string what;
        std::vector<Float> values;
    };
    std::vector<DrawCall> HostDrawCalls() const { return drawCalls_; }
    void HostClearDrawCalls() { drawCalls_.clear(); }

    // The scripted answers of the view's object pick (ViewportSelect::PickObject): an object
    // seen at a pixel, nearer for a smaller depth.
    struct Pick
    {
        Int32 x = 0, y = 0;
        LinkTarget object;
        Float z = 0.0;
    };
    void HostAddPick(Int32 x, Int32 y, BaseObject* op, Float z = 0.0);
    const std::vector<Pick>& HostPicks() const { return picks_; }

    // Host internal: the view's size in pixels (640 by 480 at first).
    void HostSetViewSize(Int32 width, Int32 height);

private:
    BaseDocument* doc_;
    BaseObject* editorCamera_;
    LinkTarget sceneCamera_;
    Int32 width_ = 640, height_ = 480;
    std::vector<DrawCall> drawCalls_;
    std::vector<Pick> picks_;
};

using BaseView = BaseDraw;

// What the host hands a drawing object besides its view.
class BaseDrawHelp
{
public:
    BaseDrawHelp(BaseDraw* bd, BaseDocument* doc) : bd_(bd), doc_(doc) {}
    BaseDocument* GetDocument() const { return doc_; }
    BaseDraw* GetBaseDraw() const { return bd_; }

private:
    BaseDraw* bd_;
    BaseDocument* doc_;
};

// Host internal (DrawViews, and the redraw after each change event, on the main thread): every
// view of the document draws the plug-in objects of the document's object tree, parents before
// their children, in the object pass, then the document's scene hooks in registration order in
// the draw pass. Stand-in choice: the host's own objects draw nothing and no other pass runs.
void HostDrawDocument(BaseDocument* doc);
