#include "MySceneHook.h"

#include <algorithm>
#include <new>
#include <vector>

#include "TimerMessage.h"
#include "PluginParameterIds.h"
#include "core/HierarchyData.h"
#include "core/HostParameters.h"
#include "core/Logging.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "export/updatemanager.h"
#include "live/LiveUpdates.h"
#include "live/LiveViewerCommands.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "materials/MaterialIds.h"

LiveViewerLink* liveViewerLink = nullptr;
BaseDraw* actBd = nullptr;

namespace {

constexpr Int32 kRenumberMessage = 11;
constexpr Int32 kHookTagMaterial = 1010;
constexpr Int32 kNestingMark = 99002;
// Check flags of the update processing.
enum : Int32 { CHECK_MATERIALS = 1, CHECK_OBJECTS = 4, CHECK_OTHERS = 8, CHECK_CAMERA = 16, CHECK_ALL_BUT_LIGHTS = 29 };

// The hook's state across draws.
struct HookState
{
    Int32 drawCount = 0;
    // The document of actBd when it was taken (compared, never followed): a view of a document
    // that is no longer the one drawn gives way to the active document's views.
    const BaseDocument* actBdDocument = nullptr;
    // The clones of the last copy and the document it was made in.
    std::vector<BaseMaterial*> storedCopyMaterials;
    BaseDocument* copySourceDocument = nullptr;
};
HookState hook;

String hex(const void* p)
{
    return String::PtrToString(p);
}

void renumberMarks()
{
    if (matManager != nullptr)
        matManager->correctMaterialPointers();
}

bool isMix(const BaseList2D* node)
{
    return node != nullptr && node->IsInstanceOf(ID_ZIZUZA_MIX_MATERIAL);
}

BaseMaterial* linkedMaterial(BaseMaterial* mix, Int32 id)
{
    return static_cast<BaseMaterial*>(getParameterLink(*mix, id, Mbase));
}

void addOnce(std::vector<BaseMaterial*>& list, BaseMaterial* m)
{
    if (m != nullptr && std::find(list.begin(), list.end(), m) == list.end())
        list.push_back(m);
}

// The materials of the copied items: materials themselves and those of the texture tags of
// the copied objects and everything below them.
std::vector<BaseMaterial*> copiedMaterials(const AtomArray* items)
{
    std::vector<BaseMaterial*> materials;
    std::vector<HierarchyData> objects;
    for (Int32 i = 0; items != nullptr && i < items->GetCount(); ++i)
    {
        C4DAtom* item = items->GetIndex(i);
        if (item != nullptr && item->IsInstanceOf(Obase))
        {
            HierarchyData rec(1);
            rec.object = static_cast<BaseObject*>(item);
            objects.push_back(rec);
            collectChilds(&objects, static_cast<BaseObject*>(item)->GetDown(), HierarchyData(1), -1);
        }
        else if (item != nullptr && item->IsInstanceOf(Mbase))
            addOnce(materials, static_cast<BaseMaterial*>(item));
    }
    for (const HierarchyData& rec : objects)
        for (BaseTag* tag = rec.object != nullptr ? rec.object->GetFirstTag() : nullptr; tag != nullptr; tag = tag->GetNext())
            if (tag->IsInstanceOf(Ttexture))
                addOnce(materials, static_cast<BaseMaterial*>(getParameterLink(*tag, kHookTagMaterial, Mbase)));
    return materials;
}

void markSelf(BaseMaterial* m)
{
    m->GetDataInstance()->SetInt64(COPY_MARK_SELF, materialToken(m));
}

// A stored clone lies in no document: its translator works on the paste's document.
BaseMaterial* cloneThrough(BaseMaterial* m, COPYFLAGS flags, BaseDocument* doc, bool& translatorFailed)
{
    AutoAlloc<AliasTrans> translator;
    if (!translator || !translator->Init(m->GetDocument() != nullptr ? m->GetDocument() : doc))
    {
        translatorFailed = true;
        return nullptr;
    }
    auto* clone = static_cast<BaseMaterial*>(m->GetClone(flags, translator));
    translator->Translate(true);
    return clone;
}

void setLink(BaseMaterial* mix, Int32 id, BaseList2D* target)
{
    if (target != nullptr)
        mix->SetParameter(DescID(id), GeData(target), DESCFLAGS_SET_0);
}

void traceDocumentInfo(GeListNode* node, const DocumentInfoData* record)
{
    if (!logsEverything())
        return;
    String line = String("MSG_DOCUMENTINFO  type:[") + String::IntToString(record->type) + String("] node:") + hex(node) + String("  BL:") + hex(record->bl);
    if (record->bl != nullptr)
        line += String(" blType:") + record->bl->GetTypeName() + String(" BLDOC:") + hex(record->bl->GetDocument());
    line += String(" infoDOC:") + (record->doc != nullptr ? record->doc->GetName() : hex(nullptr)) + String(" adoc:") + hex(GetActiveDocument());
    ::info(line);
}

// The export built the engine's objects from a copy of the document; this check binds the
// links to the user's objects and compares them with what the export sent. An object moved in
// between is found by this check only (later ones compare with what it saw), so it goes to the
// engine now.
void bindObjectsTo(BaseDocument* doc)
{
    if (sendThread->objectPass.checkObjectsNEW(doc, 0, 0) == 0 || !rvlPrefs->checkGeometry)
        return;
    const Int32 motion = rvlPrefs->objectMotionBlur ? RVLLIVE->objectMotionBlur : 0;
    if (motion)
        RVLLIVE->liveMotionBlur.sampleMotion(doc);
    if (sendThread->objectPass.GenerateObjectsNEW(doc, 1, motion, 1))
        sendThread->requestFlush();
}

} // namespace

NodeData* MySceneHook::Alloc()
{
    return new (std::nothrow) MySceneHook();
}

Bool RegisterMySceneHook()
{
    return RegisterSceneHookPlugin(ID_ZIZUZA_SCENE_HOOK, String("Zizuza Render"), 6, MySceneHook::Alloc, 5000, 0);
}

Bool MySceneHook::Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt, SCENEHOOKDRAW flags)
{
    const auto hostDefault = [&] { return SceneHookData::Draw(node, doc, bd, bh, bt, flags); };
    zizuzaLive* live = RVLLIVE;
    if (node == nullptr || doc == nullptr || bd == nullptr || bh == nullptr || bt == nullptr || sendThread == nullptr || live == nullptr ||
        rvlPrefs == nullptr || live->finalRenderActive.load())
        return hostDefault();
    if (actBd == nullptr || hook.actBdDocument != doc)
    {
        actBd = bd;
        hook.actBdDocument = doc;
    }
    const Int32 status = live->getStatus();
    LiveViewerLink* viewer = liveViewerLink != nullptr ? liveViewerLink : rendersForTheUser(live) ? &viewportRenderLink() : nullptr;
    if (viewer == nullptr)
        return hostDefault();
    if (viewer->refreshPending())
        viewer->refreshImage();
    if (status < RENDERSTATUS_IDLE || status == RENDERSTATUS_EXPORTING)
        return hostDefault();
    BaseDocument* active = GetActiveDocument();
    if (sendThread->needFixOp(active))
    {
        // Right after a render start the checks still look at the rendered copy: they bind to
        // the user's document. Another document made active is rendered afresh by the message
        // hub; until then nothing of it goes to the engine.
        if (active != live->getActDoc())
            return true;
        bindObjectsTo(active);
        // The draw came with the user's change event, which may carry more than moves (a
        // material edit): the checks below look at it as at any other draw's.
    }
    // An earlier step the engine could not take yet, or that the send thread was too busy for.
    if (live->updatePending)
    {
        viewer->processUpdate(CHECK_ALL_BUT_LIGHTS, 1);
        return true;
    }
    if ((flags & SCENEHOOKDRAW_DRAW_PASS) && rvlPrefs->syncOnGeometryUpdates && live->cursorInViewport == 0)
    {
        Int32 check = CHECK_CAMERA;
        if (bd == actBd)
        {
            // The geometry road of this mode: nothing else looks at moved, added or removed objects.
            check |= live->dirtyChecker.checkScene(active) & (CHECK_OBJECTS | CHECK_OTHERS);
            if (viewer->timeChanged() || sendThread->getDoc() != active)
                check |= CHECK_OBJECTS | CHECK_OTHERS;
            ++hook.drawCount;
            // A material change the materials or the node editor sent already is not checked again.
            if (matHandled.load() > 0 || oglHandled.load() > 0)
            {
                --matHandled;
                --oglHandled;
            }
            else
                check |= CHECK_MATERIALS;
        }
        const bool async = (check & (2 | CHECK_OBJECTS | CHECK_OTHERS)) != 0;
        viewer->processUpdate(check, async ? 1 : 0);
    }
    return hostDefault();
}

Bool MySceneHook::MouseInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win, const BaseContainer& msg)
{
    if (timerMessage != nullptr)
        timerMessage->needCheck = 1;
    actBd = bd;
    hook.actBdDocument = doc;
    return SceneHookData::MouseInput(node, doc, bd, win, msg);
}

Bool MySceneHook::GetCursorInfo(BaseSceneHook*, BaseDocument* doc, BaseDraw* bd, Float, Float, BaseContainer&)
{
    if (RVLLIVE != nullptr)
        RVLLIVE->cursorInViewport = 1;
    actBd = bd;
    hook.actBdDocument = doc;
    return false;
}

Bool MySceneHook::Message(GeListNode* node, Int32 type, void* data)
{
    if (node == nullptr || data == nullptr)
        return NodeData::Message(node, type, data);
    if (type == kRenumberMessage)
    {
        renumberMarks();
        return NodeData::Message(node, type, data);
    }
    if (type == MSG_DOCUMENTINFO)
    {
        auto* record = static_cast<DocumentInfoData*>(data);
        BaseDocument* active = GetActiveDocument();
        switch (record->type)
        {
        case MSG_DOCUMENTINFO_TYPE_NODE_OF_ACTIVE: return record->bl != nullptr && record->bl->GetDocument() == active;
        case MSG_DOCUMENTINFO_TYPE_PASTE: processPasteMessages(record, active); return true;
        case MSG_DOCUMENTINFO_TYPE_COPY:
            renumberMarks();
            processCopyMessages(record, active);
            return true;
        default: traceDocumentInfo(node, record); return NodeData::Message(node, type, data);
        }
    }
    if (type != 0x40000004 && type != 200000040 && logsEverything())
        info(String("Message type:") + String::IntToString(type) + String(" data:") + hex(data));
    return NodeData::Message(node, type, data);
}

bool processCopyMessages(DocumentInfoData* record, BaseDocument* doc)
{
    deleteStoredCopyMats();
    hook.copySourceDocument = doc;
    GeDynamicArray<BaseMaterial*> work;
    for (BaseMaterial* m : copiedMaterials(record != nullptr ? record->data : nullptr))
    {
        markSelf(m);
        if (isMix(m))
        {
            MatManager walker;
            walker.recursiveAddMaterials(m, work, m->GetDataInstance()->GetInt32(kNestingMark) + 1);
        }
    }
    for (Int32 i = 0; i < work.GetCount(); ++i)
    {
        BaseMaterial* m = work[i];
        markSelf(m);
        if (isMix(m))
        {
            BaseContainer* bc = m->GetDataInstance();
            bc->SetInt64(COPY_MARK_FIRST, materialToken(linkedMaterial(m, ZMIX_FIRST_MATERIAL)));
            bc->SetInt64(COPY_MARK_SECOND, materialToken(linkedMaterial(m, ZMIX_SECOND_MATERIAL)));
        }
        bool translatorFailed = false;
        BaseMaterial* clone = cloneThrough(m, COPYFLAGS_0, doc, translatorFailed);
        if (translatorFailed)
            return false;
        if (clone != nullptr)
            hook.storedCopyMaterials.push_back(clone);
    }
    return true;
}

bool processPasteMessages(DocumentInfoData*, BaseDocument* doc)
{
    if (doc == nullptr || doc == hook.copySourceDocument)
        return false;
    doc->StartUndo();
    std::vector<BaseMaterial*> work;
    for (BaseMaterial* stored : hook.storedCopyMaterials)
    {
        const BaseContainer* marks = stored->GetDataInstance();
        if (auto* pasted = static_cast<BaseMaterial*>(findPastedMat(doc, marks->GetInt64(COPY_MARK_SELF))))
        {
            pasted->GetDataInstance()->SetInt64(COPY_MARK_FIRST, marks->GetInt64(COPY_MARK_FIRST));
            pasted->GetDataInstance()->SetInt64(COPY_MARK_SECOND, marks->GetInt64(COPY_MARK_SECOND));
            work.push_back(pasted);
            continue;
        }
        bool translatorFailed = false;
        BaseMaterial* inserted = cloneThrough(stored, COPYFLAGS_PRIVATE_IDENTMARKER, doc, translatorFailed);
        if (translatorFailed)
        {
            doc->EndUndo();
            return false;
        }
        if (inserted == nullptr)
            continue;
        doc->InsertMaterial(inserted, nullptr, false);
        inserted->SetName(inserted->GetName());
        doc->AddUndo(UNDOTYPE_NEW, inserted);
        work.push_back(inserted);
    }
    for (BaseMaterial* m : work)
        if (isMix(m))
        {
            setLink(m, ZMIX_FIRST_MATERIAL, findPastedMat(doc, m->GetDataInstance()->GetInt64(COPY_MARK_FIRST)));
            setLink(m, ZMIX_SECOND_MATERIAL, findPastedMat(doc, m->GetDataInstance()->GetInt64(COPY_MARK_SECOND)));
        }
    doc->EndUndo();
    EventAdd();
    deleteStoredCopyMats();
    return true;
}

BaseList2D* findPastedMat(BaseDocument* doc, Int64 token)
{
    if (doc == nullptr || token == 0)
        return nullptr;
    for (BaseMaterial* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext())
        if (m->GetDataInstance()->GetInt64(COPY_MARK_SELF) == token && materialToken(m) != token)
            return m;
    return nullptr;
}

void deleteStoredCopyMats()
{
    for (BaseMaterial* m : hook.storedCopyMaterials)
        BaseMaterial::Free(m);
    hook.storedCopyMaterials.clear();
}

Int32 storedCopyMaterialCount()
{
    return Int32(hook.storedCopyMaterials.size());
}
