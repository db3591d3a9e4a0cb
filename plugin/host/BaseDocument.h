// Documents: the object, material, render data and layer lists, the active nodes, time, views
// and undo. The host keeps a list of open documents, one of them active.
#pragma once

#include "BaseList2D.h"
#include "BaseTime.h"

class BaseObject;
class BaseMaterial;
class AtomArray;
class BaseTag;
class BaseDraw;
class RenderData;
class BaseSceneHook;
class LayerObject;
class BaseThread;

class BaseDocument : public BaseList2D
{
public:
    static BaseDocument* Alloc();
    static void Free(BaseDocument*& doc)
    {
        BaseList2D::FreeNode(doc);
        doc = nullptr;
    }

    BaseDocument* GetNext() const { return static_cast<BaseDocument*>(GeListNode::GetNext()); }
    BaseDocument* GetPred() const { return static_cast<BaseDocument*>(GeListNode::GetPred()); }

    BaseObject* GetFirstObject() const;
    // The top-level objects in the order of their last change, newest first (stand-in choice;
    // GeListNode::GetNextChanged goes on).
    BaseObject* GetFirstChangedObject() const;
    BaseMaterial* GetFirstMaterial() const;
    RenderData* GetFirstRenderData() const;
    LayerObject* GetFirstLayer() const;
    // Under parent after pred; with neither, first in the document.
    void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool checkNames = false);
    // After pred, first without one. checkNames makes the name unique among the materials.
    void InsertMaterial(BaseMaterial* mat, BaseMaterial* pred = nullptr, Bool checkNames = false);
    void InsertRenderData(RenderData* rd, RenderData* parent = nullptr, RenderData* pred = nullptr);
    void InsertRenderDataLast(RenderData* rd);
    void InsertLayer(LayerObject* layer, LayerObject* pred = nullptr);

    // Active nodes carry BIT_ACTIVE; SELECTION_NEW makes the node the only active one of its kind.
    BaseObject* GetActiveObject() const;
    void SetActiveObject(BaseObject* op, Int32 mode = 0);
    BaseMaterial* GetActiveMaterial() const;
    // Every active material, in document order; the array is emptied first.
    void GetActiveMaterials(AtomArray& selection) const;
    void SetActiveMaterial(BaseMaterial* mat, Int32 mode = 0);
    BaseTag* GetActiveTag() const;
    void SetActiveTag(BaseTag* tag, Int32 mode = 0);
    RenderData* GetActiveRenderData() const;
    void SetActiveRenderData(RenderData* rd);

    BaseTime GetTime() const;
    void SetTime(const BaseTime& t);
    Int32 GetFps() const;
    void SetFps(Int32 fps);
    BaseTime GetMinTime() const;
    void SetMinTime(const BaseTime& t);
    BaseTime GetMaxTime() const;
    void SetMaxTime(const BaseTime& t);

    Filename GetDocumentPath() const;
    void SetDocumentPath(const Filename& path);
    Filename GetDocumentName() const;
    void SetDocumentName(const Filename& name);
    Bool GetChanged() const;
    void SetChanged();

    // Views: the document has at least one; the render view is the first.
    BaseDraw* GetActiveBaseDraw() const;
    BaseDraw* GetRenderBaseDraw() const;
    BaseDraw* GetBaseDraw(Int32 index) const;
    Int32 GetBaseDrawCount() const;

    BaseSceneHook* FindSceneHook(Int32 id) const;

    // Evaluates the document at its time, in three passes: animation (the fixtures' animators,
    // HostAnimation.h), expressions (plug-in objects and tags by their priority lists, Execute)
    // and caches (children before their parents, each rebuilt only when what it is made from
    // changed): primitives, splines to lines, instances, cloners with their MoGraph data,
    // emitters' particles, plug-in generators (GetVirtualObjects), then deform caches.
    Bool ExecutePasses(BaseThread* bt, Bool animation, Bool expressions, Bool caches, BUILDFLAGS flags);

    // One undo step is everything added between the outermost StartUndo and its EndUndo; a
    // step reverts as one. AddUndo outside a step records nothing and answers false.
    Bool StartUndo();
    Bool AddUndo(UNDOTYPE type, void* node);
    Bool EndUndo();
    Bool DoUndo(Bool multiple = false);
    // Host internal: the number of closed steps.
    Int32 HostUndoStepCount() const;

protected:
    BaseDocument() = default;
};

BaseDocument* GetFirstDocument();
BaseDocument* GetActiveDocument();
void SetActiveDocument(BaseDocument* doc);
// The document joins the host's list (last) and becomes active.
void InsertBaseDocument(BaseDocument* doc);
// Takes the document out of the host's list and frees it.
void KillDocument(BaseDocument*& doc);
