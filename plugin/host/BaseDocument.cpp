/*
 * Implements documents as thin accessors over a DocumentRecord, which holds the node lists, times,
 * views, change flag and undo steps. Open documents are chained in one process-wide list, and the
 * active one is kept beside it as a link that is resolved at each read. Selection has no storage
 * of its own: it is BIT_ACTIVE on the nodes, so the getters scan the lists and the setters flip
 * bits. A document from Alloc is in no list until InsertBaseDocument adds it, and
 * SetActiveDocument ignores it until then.
 */
#include "BaseDocument.h"

#include "GeDynamicArray.h"

#include "BaseMaterial.h"
#include "BaseObject.h"
#include "BaseTag.h"
#include "DocumentRecord.h"
#include "HostIds.h"
#include "HostState.h"
#include "LayerObject.h"
#include "NodeInternals.h"
#include "PluginRegistry.h"
#include "RenderData.h"

using namespace hostnodes;

namespace {

// A function-local static is built at the first call, so use from other static initialisers does
// not depend on the order in which source files are initialised.
ListHead& documentList()
{
    static ListHead docs;
    return docs;
}

LinkTarget& activeDocument()
{
    static LinkTarget active;
    return active;
}

// Precondition: the node carries a document record, which is dereferenced directly. A const
// document still yields a writable record, so constness of the document does not protect its
// contents.
DocumentRecord& docRec(const BaseDocument* doc)
{
    return *doc->Record().document;
}

// Visits a parent, then everything below it, then its next sibling: Group with Box and Camera
// inside, followed by Floor, gives Group, Box, Camera, Floor. There is no early exit, so callers
// that want the first match must guard against later ones. Links are read after f returns, so f
// must not unlink or free the node it is given.
template <typename F>
void forEachObject(GeListNode* first, const F& f)
{
    for (GeListNode* n = first; n; n = n->GetNext())
    {
        f(static_cast<BaseObject*>(n));
        forEachObject(n->GetDown(), f);
    }
}

// Visits siblings only and does not go down to children, which suits flat lists such as the
// materials.
template <typename F>
void forEachInList(GeListNode* first, const F& f)
{
    for (GeListNode* n = first; n; n = n->GetNext())
        f(static_cast<BaseList2D*>(n));
}

// Shared by the object, material and tag setters; all is the walker that applies a callback to
// every candidate of that kind. A mode other than SELECTION_NEW leaves the other nodes alone, and
// a mode other than SELECTION_SUB sets the bit.
void select(BaseList2D* node, Int32 mode, const std::function<void(const std::function<void(BaseList2D*)>&)>& all)
{
    if (mode == SELECTION_NEW)
        all([](BaseList2D* n) {
            if (n->GetBit(BIT_ACTIVE))
                n->DelBit(BIT_ACTIVE);
        });
    // Tested after the clearing above, so a null node with SELECTION_NEW empties the selection,
    // while with another mode it does nothing.
    if (node == nullptr)
        return;
    if (mode == SELECTION_SUB)
        node->DelBit(BIT_ACTIVE);
    else
        node->SetBit(BIT_ACTIVE);
}

} // namespace

// Every registered scene hook has one node in each document.
void hostAddSceneHooks(BaseDocument* doc)
{
    // The lookup makes this repeatable: a second call adds nodes just for hooks registered since
    // the first. A hook whose node cannot be allocated is skipped.
    for (const PluginEntry* p : PluginsOfKind(PluginKind::SceneHook))
        if (doc->FindSceneHook(p->id) == nullptr)
            if (C4DAtom* hook = allocNode(p->id))
                insertLast(docRec(doc).sceneHooks, static_cast<GeListNode*>(hook));
}

void hostAddSceneHooksToAllDocuments()
{
    // Reaches documents in the host's list; one that is allocated but not yet inserted got its
    // hooks in Alloc.
    for (GeListNode* n = documentList().first; n; n = n->GetNext())
        hostAddSceneHooks(static_cast<BaseDocument*>(n));
}

BaseDocument* BaseDocument::Alloc()
{
    auto* doc = static_cast<BaseDocument*>(allocNode(Dbase));
    DocumentRecord& d = docRec(doc);
    // Added before anything else so that GetBaseDraw(0), which serves as both the active and the
    // render view, has something to return.
    d.draws.push_back(std::make_unique<BaseDraw>(doc));
    RenderData* rd = RenderData::Alloc();
    doc->InsertRenderDataLast(rd);
    doc->SetActiveRenderData(rd);
    hostAddSceneHooks(doc);
    // Stand-in choice: documents start in centimetres with the sRGB input profile and the
    // linear workflow.
    doc->GetDataInstance()->SetInt32(DOCUMENT_COLORPROFILE, 0);
    doc->GetDataInstance()->SetInt32(DOCUMENT_LINEARWORKFLOW, 1);
    // Cleared last, so that nothing done during the set-up leaves a new document marked as
    // changed.
    d.changed = false;
    return doc;
}

BaseObject* BaseDocument::GetFirstObject() const
{
    return static_cast<BaseObject*>(docRec(this).objects.first);
}

BaseObject* BaseDocument::GetFirstChangedObject() const
{
    return static_cast<BaseObject*>(docRec(this).objects.changedFirst);
}

BaseMaterial* BaseDocument::GetFirstMaterial() const
{
    return static_cast<BaseMaterial*>(docRec(this).materials.first);
}

RenderData* BaseDocument::GetFirstRenderData() const
{
    return static_cast<RenderData*>(docRec(this).renderData.first);
}

LayerObject* BaseDocument::GetFirstLayer() const
{
    return static_cast<LayerObject*>(docRec(this).layers.first);
}

// A pred that already sits in a list decides the place alone and parent is not consulted: with
// Camera below Group as pred, op lands below Group even if parent is null. A pred outside any list
// is ignored, and parent decides instead.
void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool checkNames)
{
    if (op == nullptr)
        return;
    if (pred && pred->Record().list)
        op->InsertAfter(pred);
    else if (parent)
        op->InsertUnder(parent);
    else
        insertAfter(docRec(this).objects, op, nullptr);
}

void BaseDocument::InsertMaterial(BaseMaterial* mat, BaseMaterial* pred, Bool checkNames)
{
    if (mat == nullptr)
        return;
    ListHead& list = docRec(this).materials;
    // A pred from another list cannot give a position in this one, so the material then goes
    // first.
    if (pred && pred->Record().list != &list)
        pred = nullptr;
    if (checkNames)
    {
        const String base = mat->GetName();
        String name = base;
        // The number is added to the original name, not to the last attempt. With "Mat" and
        // "Mat.1" taken, the tries are "Mat", "Mat.1", "Mat.2" and the last is kept, never
        // "Mat.1.2". The list is finite, so a free name turns up.
        for (Int32 n = 1;; ++n)
        {
            bool taken = false;
            // The material itself is left out of the comparison, so one that is already listed
            // does not clash with its own name.
            for (BaseMaterial* m = GetFirstMaterial(); m && !taken; m = m->GetNext())
                taken = m != mat && m->GetName() == name;
            if (!taken)
                break;
            name = base + String(".") + String::IntToString(n);
        }
        mat->SetName(name);
    }
    insertAfter(list, mat, pred);
}

void BaseDocument::InsertRenderData(RenderData* rd, RenderData* parent, RenderData* pred)
{
    if (rd == nullptr)
        return;
    if (pred && pred->Record().list)
        rd->InsertAfter(pred);
    else if (parent)
        rd->InsertUnder(parent);
    else
        insertAfter(docRec(this).renderData, rd, nullptr);
}

void BaseDocument::InsertRenderDataLast(RenderData* rd)
{
    if (rd)
        insertLast(docRec(this).renderData, rd);
}

void BaseDocument::InsertLayer(LayerObject* layer, LayerObject* pred)
{
    if (layer == nullptr)
        return;
    ListHead& list = docRec(this).layers;
    // Same rule as for materials: a foreign pred is dropped and the layer goes first.
    if (pred && pred->Record().list != &list)
        pred = nullptr;
    insertAfter(list, layer, pred);
}

BaseObject* BaseDocument::GetActiveObject() const
{
    BaseObject* found = nullptr;
    // The walk cannot stop early, so the test on found keeps the first active object in
    // depth-first order and not the last.
    forEachObject(docRec(this).objects.first, [&found](BaseObject* op) {
        if (!found && op->GetBit(BIT_ACTIVE))
            found = op;
    });
    return found;
}

void BaseDocument::SetActiveObject(BaseObject* op, Int32 mode)
{
    select(op, mode, [this](const std::function<void(BaseList2D*)>& f) { forEachObject(docRec(this).objects.first, f); });
}

BaseMaterial* BaseDocument::GetActiveMaterial() const
{
    for (BaseMaterial* m = GetFirstMaterial(); m; m = m->GetNext())
        if (m->GetBit(BIT_ACTIVE))
            return m;
    return nullptr;
}

void BaseDocument::GetActiveMaterials(AtomArray& selection) const
{
    selection.Flush();
    for (BaseMaterial* m = GetFirstMaterial(); m; m = m->GetNext())
        if (m->GetBit(BIT_ACTIVE))
            selection.Append(m);
}

void BaseDocument::SetActiveMaterial(BaseMaterial* mat, Int32 mode)
{
    select(mat, mode, [this](const std::function<void(BaseList2D*)>& f) { forEachInList(docRec(this).materials.first, f); });
}

BaseTag* BaseDocument::GetActiveTag() const
{
    BaseTag* found = nullptr;
    forEachObject(docRec(this).objects.first, [&found](BaseObject* op) {
        for (BaseTag* t = op->GetFirstTag(); t && !found; t = t->GetNext())
            if (t->GetBit(BIT_ACTIVE))
                found = t;
    });
    return found;
}

void BaseDocument::SetActiveTag(BaseTag* tag, Int32 mode)
{
    // Tags are reached through the objects that own them, so SELECTION_NEW clears active tags
    // across the whole document, not just on the object of the given tag.
    select(tag, mode, [this](const std::function<void(BaseList2D*)>& f) {
        forEachObject(docRec(this).objects.first, [&f](BaseObject* op) {
            for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
                f(t);
        });
    });
}

// With no bit set the first entry stands in, so the result is null only when the list is empty.
RenderData* BaseDocument::GetActiveRenderData() const
{
    RenderData* first = GetFirstRenderData();
    for (RenderData* rd = first; rd; rd = rd->GetNext())
        if (rd->GetBit(BIT_ACTIVE))
            return rd;
    return first;
}

void BaseDocument::SetActiveRenderData(RenderData* rd)
{
    // Old bits go before the new one is set, which leaves at most one in this list. Passing null
    // leaves none, and the getter then falls back to the first entry.
    for (RenderData* r = GetFirstRenderData(); r; r = r->GetNext())
        r->DelBit(BIT_ACTIVE);
    if (rd)
        rd->SetBit(BIT_ACTIVE);
}

BaseTime BaseDocument::GetTime() const
{
    return docRec(this).time;
}

void BaseDocument::SetTime(const BaseTime& t)
{
    docRec(this).time = t;
    docRec(this).changed = true;
}

Int32 BaseDocument::GetFps() const
{
    return docRec(this).fps;
}

void BaseDocument::SetFps(Int32 fps)
{
    // Zero and negative rates are ignored and the previous rate stays, which protects callers that
    // divide by it.
    if (fps > 0)
        docRec(this).fps = fps;
}

BaseTime BaseDocument::GetMinTime() const
{
    return docRec(this).minTime;
}

void BaseDocument::SetMinTime(const BaseTime& t)
{
    docRec(this).minTime = t;
}

BaseTime BaseDocument::GetMaxTime() const
{
    return docRec(this).maxTime;
}

void BaseDocument::SetMaxTime(const BaseTime& t)
{
    docRec(this).maxTime = t;
}

Filename BaseDocument::GetDocumentPath() const
{
    return docRec(this).path;
}

void BaseDocument::SetDocumentPath(const Filename& path)
{
    docRec(this).path = path;
}

Filename BaseDocument::GetDocumentName() const
{
    return docRec(this).name;
}

void BaseDocument::SetDocumentName(const Filename& name)
{
    docRec(this).name = name;
}

Bool BaseDocument::GetChanged() const
{
    return docRec(this).changed;
}

void BaseDocument::SetChanged()
{
    docRec(this).changed = true;
}

BaseDraw* BaseDocument::GetActiveBaseDraw() const
{
    return GetBaseDraw(0);
}

BaseDraw* BaseDocument::GetRenderBaseDraw() const
{
    return GetBaseDraw(0);
}

BaseDraw* BaseDocument::GetBaseDraw(Int32 index) const
{
    const auto& draws = docRec(this).draws;
    // The sign is tested before the cast, because -1 as size_t would be a huge index. The view
    // stays owned by the record; callers only borrow it.
    return index >= 0 && size_t(index) < draws.size() ? draws[size_t(index)].get() : nullptr;
}

Int32 BaseDocument::GetBaseDrawCount() const
{
    return Int32(docRec(this).draws.size());
}

BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) const
{
    for (GeListNode* n = docRec(this).sceneHooks.first; n; n = n->GetNext())
        if (n->GetType() == id)
            return static_cast<BaseSceneHook*>(n);
    return nullptr;
}

Bool BaseDocument::StartUndo()
{
    return docRec(this).undo.start();
}

Bool BaseDocument::AddUndo(UNDOTYPE type, void* node)
{
    if (node == nullptr)
        return false;
    // The untyped pointer must have started as a BaseList2D pointer. It is turned back into that
    // type first and then converted to C4DAtom, which lets the compiler adjust the address between
    // the classes; a direct cast from void* would not.
    return docRec(this).undo.add(type, static_cast<C4DAtom*>(static_cast<BaseList2D*>(node)));
}

Bool BaseDocument::EndUndo()
{
    return docRec(this).undo.end();
}

Bool BaseDocument::DoUndo(Bool multiple)
{
    return docRec(this).undo.undo(multiple);
}

Int32 BaseDocument::HostUndoStepCount() const
{
    return docRec(this).undo.stepCount();
}

BaseDocument* GetFirstDocument()
{
    return static_cast<BaseDocument*>(documentList().first);
}

BaseDocument* GetActiveDocument()
{
    // The link can resolve to null, so callers must be ready for there being no active document.
    C4DAtom* a = resolve(activeDocument());
    return a ? static_cast<BaseDocument*>(a) : nullptr;
}

void SetActiveDocument(BaseDocument* doc)
{
    // Only a document in the host's list can become active; otherwise the current one stays.
    if (doc == nullptr || doc->Record().list != &documentList())
        return;
    activeDocument() = targetOf(doc);
}

void InsertBaseDocument(BaseDocument* doc)
{
    if (doc == nullptr)
        return;
    insertLast(documentList(), doc);
    activeDocument() = targetOf(doc);
}

void KillDocument(BaseDocument*& doc)
{
    if (doc == nullptr)
        return;
    // The active state and the neighbour are read before unlink and destroyNode, since both need
    // the node intact and in its list. With A, B, C open and B active, closing B activates C;
    // closing C, which has no successor, then activates A.
    const bool wasActive = GetActiveDocument() == doc;
    BaseDocument* next = doc->GetNext() ? doc->GetNext() : doc->GetPred();
    unlink(doc);
    destroyNode(doc);
    // The parameter is a reference, so this clears the caller's own pointer to the freed document.
    doc = nullptr;
    if (wasActive)
        activeDocument() = targetOf(next);
}
