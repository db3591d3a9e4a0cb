// A view of a document: its scene camera, its editor camera and the safe frame of the render
// size inside the view.
#pragma once

#include <memory>

#include "BaseLink.h"
#include "HostTypes.h"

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

    // Host internal: the view's size in pixels (640 by 480 at first).
    void HostSetViewSize(Int32 width, Int32 height);

private:
    BaseDocument* doc_;
    BaseObject* editorCamera_;
    LinkTarget sceneCamera_;
    Int32 width_ = 640, height_ = 480;
};

using BaseView = BaseDraw;
