#include "LivePicking.h"

#include <cmath>
#include <limits>

#include "core/ChangeFlush.h"
#include "core/CoreMessages.h"
#include "core/MaterialHousekeeping.h"
#include "core/SpaceConversion.h"
#include "export/updatemanager.h"
#include "live/zizuzaLive.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

uint32_t (*livePick)(uint32_t, uint32_t, bool, Zizuza::ApiRenderEngine::PickIntersection*, uint32_t) = Zizuza::ApiRenderEngine::pick;

namespace {

constexpr Int32 kCameraTagFocus = 1418;
constexpr Int32 kCameraTargetDistance = 1010;
// The host's viewport pick: flags and radii.
constexpr Int32 kViewportPickFlags = 1 | 4 | 16;
constexpr Int32 kSelectRadius = 5;
constexpr Int32 kDropRadius = 2;
const DRAWFLAGS kPickRedraw = DRAWFLAGS(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION);

// A pixel of the image: truncated towards zero; false for positions no pixel has (negative,
// NaN or beyond 32 bits).
bool pixelOf(double v, uint32_t& pixel)
{
    if (!(v >= 0.0) || v >= double(std::numeric_limits<uint32_t>::max()))
        return false;
    pixel = uint32_t(v);
    return true;
}

// An export on the send thread clears the engine's graphs and builds them again: a node a pick
// answered meanwhile may be freed before it is read. Only this thread asks the send thread for
// its passes, so one that is free now stays free for the rest of the pick.
bool engineNodesSteady()
{
    const zizuzaLive* live = RVLLIVE;
    if (live != nullptr && (live->exportBusy.load() || live->getStatus() == RENDERSTATUS_EXPORTING))
        return false;
    return sendThread == nullptr || sendThread->isFree();
}

// 0 nothing hit, 1 a node was hit (out filled). Nothing is hit while an export runs.
bool pickAt(Zizuza::ApiRenderEngine::PickIntersection& out, double x, double y)
{
    uint32_t px = 0, py = 0;
    out = Zizuza::ApiRenderEngine::PickIntersection {};
    if (!pixelOf(x, px) || !pixelOf(y, py) || livePick == nullptr || !engineNodesSteady())
        return false;
    return livePick(px, py, true, &out, 1) > 0 && out.node != nullptr;
}

bool isMesh(const Zizuza::ApiRenderEngine::PickIntersection& hit)
{
    return hit.node != nullptr && hit.node->type() == NT_GEO_MESH;
}

BaseObject* linkedObject(Zizuza::ApiNode* mesh)
{
    return sendThread != nullptr ? sendThread->objectPass.getC4DbyZizuza(mesh) : nullptr;
}

BaseObject* viewportPick(BaseDocument* doc, double viewX, double viewY, Int32 radius)
{
    BaseDraw* view = doc != nullptr ? doc->GetRenderBaseDraw() : nullptr;
    if (view == nullptr)
        return nullptr;
    AutoAlloc<C4DObjectList> list;
    if (!list)
        return nullptr;
    ViewportSelect::PickObject(view, doc, Int32(viewX), Int32(viewY), radius, kViewportPickFlags, nullptr, list);
    return list->GetObject(0);
}

} // namespace

Int32 getPickIntersection(Zizuza::ApiRenderEngine::PickIntersection& out, double x, double y)
{
    if (!pickAt(out, x, y) || !isMesh(out))
        return 0;
    return linkedObject(out.node) != nullptr ? 1 : 2;
}

BaseMaterial* pickMaterial(double x, double y)
{
    Zizuza::ApiRenderEngine::PickIntersection hit;
    if (!pickAt(hit, x, y) || !isMesh(hit) || matManager == nullptr)
        return nullptr;
    MatLink* link = matManager->getLinkByApiNode(hit.node->inputNodeIx(hit.pinIndex));
    BaseDocument* active = GetActiveDocument();
    BaseMaterial* material = link != nullptr ? link->getC4Dmat() : nullptr;
    if (material == nullptr || !c4dmatIsValid(active, material))
        return nullptr;
    // The engine nodes carry no client pointer: the send thread's link table names the object.
    if (BaseObject* op = linkedObject(hit.node))
        active->SetActiveObject(op->GetCacheParent() != nullptr ? op->GetCacheParent() : op, SELECTION_NEW);
    return material;
}

BaseObject* selectObject(double x, double y, double viewX, double viewY, Int32 select, Vector64& hitPos)
{
    Zizuza::ApiRenderEngine::PickIntersection hit;
    if (!pickAt(hit, x, y))
        return nullptr;
    hitPos = Vector64(hit.position.x, hit.position.y, -hit.position.z);
    if (!isMesh(hit))
        return nullptr;
    zizuzaLive* live = RVLLIVE;
    BaseDocument* doc = live != nullptr ? live->getActDoc() : nullptr;
    BaseObject* found = viewportPick(doc, viewX, viewY, kSelectRadius);
    if (found != nullptr && select && doc != nullptr && doc->GetActiveObject() != found)
    {
        doc->StartUndo();
        doc->AddUndo(UNDOTYPE_CHANGE, found);
        doc->SetActiveObject(found, SELECTION_NEW);
        doc->EndUndo();
        EventAdd();
        DrawViews(kPickRedraw);
    }
    return found;
}

void pickAndReplaceMaterial(double x, double y, double viewX, double viewY, BaseMaterial* material, Zizuza::ApiNode*)
{
    zizuzaLive* live = RVLLIVE;
    BaseDocument* doc = live != nullptr ? live->getActDoc() : nullptr;
    if (material == nullptr || doc == nullptr)
        return;
    Zizuza::ApiRenderEngine::PickIntersection hit;
    if (!pickAt(hit, x, y))
        return;
    // The redraw runs the scene hook, which may take an update step owed by an export: its
    // object pass rebuilds the link table and the meshes. What the engine answered is read
    // before it, or the drop would miss the linked object (and restart the render for it).
    const bool meshHit = isMesh(hit);
    BaseMaterial* picked = meshHit ? pickMaterial(x, y) : nullptr;
    BaseObject* target = meshHit ? linkedObject(hit.node) : nullptr;
    DrawViews(kPickRedraw);
    if (!meshHit)
        return;
    const bool fromViewport = target == nullptr;
    if (fromViewport)
        target = viewportPick(doc, viewX, viewY, kDropRadius);
    if (target == nullptr)
        return;
    if (target->GetCacheParent() != nullptr)
        target = target->GetCacheParent();
    assignMaterialToObject(doc, target, picked, material);
    if (fromViewport)
    {
        SpecialEventAdd(MSG_ZIZUZA_START_RENDER, 0, 0);
        EventAdd(EVENT(1));
    }
}

Int32 pickFocus(double x, double y)
{
    zizuzaLive* live = RVLLIVE;
    // During an export the render target and its camera are being made anew: nothing changes.
    if (live == nullptr || !live->interfaceReady.load() || live->activeDocument == nullptr || !engineNodesSteady())
        return 0;
    Zizuza::ApiNode* camera = live->renderTarget != nullptr ? live->renderTarget->inputNode(P_CAMERA) : nullptr;
    if (camera != nullptr)
        camera->setPinValue(P_AUTOFOCUS, false, true);
    Zizuza::ApiRenderEngine::PickIntersection hit;
    if (!pickAt(hit, x, y))
        return 0;
    if (camera != nullptr)
        camera->setPinValue(P_FOCAL_DEPTH, hit.depth, true);
    BaseObject* hostCamera = activeCamera(live->getActDoc());
    if (hostCamera == nullptr || live->renderTarget == nullptr)
        return 0;
    if (BaseTag* tag = hostCamera->GetTag(ID_ZIZUZA_CAMERA_TAG))
    {
        const Float distance = Float(hit.depth / float(sceneScale));
        tag->SetParameter(DescID(kCameraTagFocus), GeData(distance), DESCFLAGS_SET_0);
        hostCamera->SetParameter(DescID(kCameraTargetDistance), GeData(distance), DESCFLAGS_SET_0);
        hostCamera->Message(MSG_UPDATE);
        tag->Message(MSG_UPDATE);
        EventAdd();
    }
    return 1;
}

Int32 pickFocusAndRefresh(double x, double y)
{
    if (!pickFocus(x, y))
        return 0;
    if (updateCompleted())
        ApiUpdate(true, String("PickDOF"));
    GeSyncMessage(MSG_ZIZUZA_REFRESH_VIEW, 0, 0, 0);
    return 1;
}
