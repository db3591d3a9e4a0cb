// The plug-in's scene hook in every host document: viewport drawing drives the live render's
// change checks, mouse input and cursor movement pick the view that triggers them, and the
// host's copy and paste notifications carry mix materials with their sub-materials across
// documents.
#pragma once

#include "c4d.h"

class BaseSceneHook;

constexpr Int32 ID_ZIZUZA_SCENE_HOOK = 1030798;

// What the live viewer offers the hook while it exists (it registers itself as the link when
// it opens and clears it when it closes). Without a link no viewer exists and drawing
// triggers nothing.
class LiveViewerLink
{
public:
    virtual ~LiveViewerLink() = default;
    // The asynchronous update path asked for an image redraw; refreshImage clears the request.
    virtual bool refreshPending() = 0;
    virtual void refreshImage() = 0;
    // The document's time changed since the viewer last looked.
    virtual bool timeChanged() = 0;
    // The update processing with the check flags (1 materials, 4 objects, 8 other items, 16
    // camera), on the asynchronous path when async is 1; false when it did not run now.
    virtual bool processUpdate(Int32 flags, Int32 async) = 0;
};
extern LiveViewerLink* liveViewerLink;

// The view that last had mouse input or cursor movement; cleared by each render start. Until
// the next input the hook takes the first view it draws, and a view of another document than
// the one drawn gives way the same way (the user made another document active).
extern BaseDraw* actBd;

class MySceneHook : public SceneHookData
{
public:
    static NodeData* Alloc();
    ~MySceneHook() override = default;
    Bool Message(GeListNode* node, Int32 type, void* data) override;
    Bool MouseInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win, const BaseContainer& msg) override;
    Bool GetCursorInfo(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, Float x, Float y, BaseContainer& bc) override;
    Bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt, SCENEHOOKDRAW flags) override;
};

Bool RegisterMySceneHook();

// Marks 99004 to 99006 of host materials hold per-run tokens (materialToken), compared among
// the live materials and never followed: 99004 the material's own, 99005 and 99006 on a mix
// material those of its two sub-materials at copy time.
enum : Int32 { COPY_MARK_SELF = 99004, COPY_MARK_FIRST = 99005, COPY_MARK_SECOND = 99006 };

// At a copy: clones of the copied mix materials and of every material they reach, marked.
// False when an alias translator could not be made; the clones made so far stay stored.
bool processCopyMessages(DocumentInfoData* info, BaseDocument* doc);
// At a paste into another document than the copy's: the sub-materials not pasted are inserted
// and the pasted mix materials point at the target document's materials, in one undo step.
// False (nothing changed) for a paste into the copy's own document.
bool processPasteMessages(DocumentInfoData* info, BaseDocument* doc);
// The first material of doc, in order, marked as a copy of the token's material (and not that
// material itself); null for token 0 or when none is.
BaseList2D* findPastedMat(BaseDocument* doc, Int64 token);
void deleteStoredCopyMats();
Int32 storedCopyMaterialCount();
