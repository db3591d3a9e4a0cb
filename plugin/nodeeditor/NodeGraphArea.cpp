// The graph area itself: construction, the box list and its ids, adding boxes with their host
// nodes, finding, selecting, copying and pasting, deleting, renaming and resetting boxes.
#include "NodeGraphArea.h"

#include <algorithm>
#include <functional>
#include <set>

#include "core/ApiChecker.h"
#include "core/CoreMessages.h"
#include "core/HostParameters.h"
#include "core/MaterialHousekeeping.h"
#include "NodeGraphAreaSync.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/ShaderTree.h"
#include "core/LiveState.h"
#include "materials/MatLink.h"
#include "materials/MatManager.h"

// Keeps the area's list of boxes and ties them to host materials and shaders. addFuncBox builds a
// box around a given or newly allocated host node and publishes it under boxesMutex_, since the
// preview thread looks boxes up by id. Removal takes the box and its queued job out under the same
// lock, then deletes the box or parks it in retired_ while its pictures are in use. Copying turns
// selected boxes into records that need no host node, and pasting sends those records through
// addFuncBox again.
const char* const kTempMaterialName = "__ZizuzaTemp__";

namespace {

// The lowest id getFreeID gives out; -1 stands for no box.
constexpr Int32 kFirstBoxId = 100;
constexpr Int32 kDisableParameter = 991;
constexpr Int32 kHostChangeMessage = 7;
// Bounded waits of the main thread on a box's pictures: 200 x 5 ms.
constexpr Int32 kPreviewWaits = 200;
constexpr Int32 kPreviewWaitMs = 5;

// The types giveNewHostNode allocates as a material of the document; for other types it allocates
// a shader.
bool isMaterialType(Int32 type)
{
    return type == ID_ZIZUZA_MATERIAL || type == ID_ZIZUZA_MIX_MATERIAL || type == 5703;
}

} // namespace

// Takes values rather than a reference to the box, so the record can be pasted after its source is
// deleted. The pins are taken over as they are, which is why pasting gives them a new owner and
// resets their connections.
TempBox::TempBox(const cFuncBox& box)
    : showPreview(box.showPreview), pos(box.pos), size(box.size), type(box.type), category(box.category), pins(box.pins), state(box.getSate())
{
    // A box without a host node leaves data an empty container.
    if (BaseList2D* node = box.getC4Dnode())
        data = node->GetData();
}

// The position is passed on for any button, but the flags are set for the left one only. A double
// click counts only together with its press, so leftDouble implies leftPress.
cFuncBox::PointerEvent NodePointer::forBox() const
{
    cFuncBox::PointerEvent e;
    e.x = x;
    e.y = y;
    e.leftPress = channel == 1 && press;
    e.leftHeld = channel == 1 && held;
    e.leftRelease = channel == 1 && release;
    e.leftDouble = channel == 1 && press && doubleClick;
    return e;
}

NodeGraphArea::NodeGraphArea()
{
    tempMaterialLink = BaseLink::Alloc();
    backBitmap = BaseBitmap::Alloc();
    previewThread = std::make_unique<IconPreviewThread>();
    previewThread->Start(THREADMODE_ASYNC, THREADPRIORITY_NORMAL);
    previewThread->setArea(this);
}

NodeGraphArea::~NodeGraphArea()
{
    // End(true) waits until the thread has finished. This comes before any box is freed because
    // the thread takes boxes from this area's list.
    if (previewThread)
    {
        previewThread->stop();
        previewThread->End(true);
        previewThread.reset();
    }
    // Must run before resetNodes, which destroys the boxes whose values are written here.
    writeBoxValuesToC4D();
    deleteTempMaterial();
    resetNodes();
    // resetNodes has already freed the idle retired boxes; this loop takes whatever is left.
    for (cFuncBox* box : retired_)
        delete box;
    retired_.clear();
    BaseBitmap::Free(backBitmap);
    BaseLink::Free(tempMaterialLink);
}

Bool NodeGraphArea::Init()
{
    zoom = 1;
    pan = {};
    mouseMode = MouseMode::Idle;
    expandedBox = nullptr;
    hoverBoxId = -1;
    // The new bitmap has no size until Sized initialises it. Meanwhile DrawMsg goes by the area's
    // own width and height.
    BaseBitmap::Free(backBitmap);
    backBitmap = BaseBitmap::Alloc();
    initCommands();
    applyPrefs();
    return true;
}

Bool NodeGraphArea::GetMinSize(Int32& w, Int32& h)
{
    w = 200;
    h = 200;
    return true;
}

void NodeGraphArea::Sized(Int32 w, Int32 h)
{
    if (backBitmap == nullptr)
        backBitmap = BaseBitmap::Alloc();
    // Initialises only on a real change of size. An area collapsed to zero width or height keeps
    // the bitmap it had.
    if (backBitmap != nullptr && (backBitmap->GetBw() != w || backBitmap->GetBh() != h) && w > 0 && h > 0)
        backBitmap->Init(w, h, 32);
}

cFuncBox* NodeGraphArea::findBoxByID(Int32 id) const
{
    if (id == -1)
        return nullptr;
    // Lines store box ids, not pointers, so a line whose box is gone ends in null here rather than
    // in a freed box.
    for (cFuncBox* b : boxes)
        if (b->id == id)
            return b;
    return nullptr;
}

cPin* NodeGraphArea::findNode(Int32 boxId, Int32 pin) const
{
    cFuncBox* b = findBoxByID(boxId);
    return b != nullptr ? b->getPin(pin) : nullptr;
}

// Returns the lowest unused id: with 100, 101 and 103 taken, it returns 102. Ids of removed boxes
// are therefore given out again, and a job or line left under an old id would attach itself to the
// new box.
Int32 NodeGraphArea::getFreeID() const
{
    Int32 id = kFirstBoxId;
    while (findBoxByID(id) != nullptr)
        ++id;
    return id;
}

cFuncBox* NodeGraphArea::findBoxByBaseList(BaseList2D* node) const
{
    if (node == nullptr)
        return nullptr;
    for (cFuncBox* b : boxes)
        if (b->getC4Dnode() == node)
            return b;
    return nullptr;
}

// Returns null for type 0, so callers have to check. A given node is adopted with its name and
// disabled flag. Without one a new node is allocated, and if that fails the box still joins the
// list, with no host node.
cFuncBox* NodeGraphArea::addFuncBox(MatLink* link, BaseList2D* node, Int32 type, Int32 showPreview, GraphPoint pos, GraphPoint size,
                                    Int32 previewSize, const std::vector<cPin>& pins, Int32 category)
{
    if (type == 0)
        return nullptr;
    auto* box = new cFuncBox(type, getFreeID(), pos.x, pos.y, size.x, size.y, category);
    box->previewSize = previewSize;
    box->pins = pins;
    // The copied pins may still name the box they were copied from as their owner.
    for (cPin& p : box->pins)
        p.owner = box;
    box->doc = doc;
    if (node != nullptr)
    {
        box->setC4Dnode(node);
        box->name = node->GetName();
        box->disabled = getParameterBool(*node, kDisableParameter, 0) ? 1 : 0;
    }
    else
        giveNewHostNode(box, type);
    // Only an adopted node is looked up in the engine. A node the link does not know falls back to
    // the link's material node.
    if (link != nullptr && node != nullptr)
    {
        box->apiNode = link->findZizuza(node);
        if (box->apiNode == nullptr)
            box->apiNode = link->materialNode;
    }
    box->outPin = cPin(String("output"), PIN_OUTPUT);
    box->outPin.owner = box;
    box->matLink = link;
    box->showPreview = showPreview;
    // For a new material this flag was set by giveNewHostNode, so the test has to follow that
    // call.
    if (box->isMaterial)
        changePinsOfMaterials(box);
    box->pinDuzenle(1);
    {
        // From the push on, the preview thread can find the box, so its pins, host node and engine
        // node are set beforehand. The preview is requested afterwards because the thread finds
        // the box by its id in this list.
        std::lock_guard<std::mutex> lock(boxesMutex_);
        boxes.push_back(box);
    }
    assignToPreview(box);
    return box;
}

// A new material goes into the document and the engine; a new shader waits in the temporary
// material until it is connected.
void NodeGraphArea::giveNewHostNode(cFuncBox* box, Int32 type)
{
    if (isMaterialType(type))
    {
        BaseMaterial* m = BaseMaterial::Alloc(type);
        // The box then stays without a host node, and the code that uses boxes tests getC4Dnode
        // for null.
        if (m == nullptr)
            return;
        if (doc != nullptr)
            doc->InsertMaterial(m);
        if (type == ID_ZIZUZA_MIX_MATERIAL)
            removeShaders(m, ID_FLOAT_TEXTURE);
        box->setC4Dnode(m);
        box->isMaterial = 1;
        box->name = m->GetName();
        EventAdd();
        if (matManager != nullptr)
            matManager->createApiMaterialWithLink(m);
        SpecialEventAdd(MSG_ZIZUZA_REFRESH_VIEW, 0, 0);
        return;
    }
    BaseShader* shader = BaseShader::Alloc(type);
    if (shader == nullptr)
        return;
    removeShaders(shader);
    box->setC4Dnode(shader);
    box->name = shader->GetName();
    if (BaseMaterial* temp = getTempMaterial())
    {
        temp->InsertShader(shader);
        temp->Message(kHostChangeMessage);
        EventAdd();
    }
}

void NodeGraphArea::findConnectedBoxes(cFuncBox* box, std::vector<cFuncBox*>& list) const
{
    if (box == nullptr)
        return;
    for (const cConnectLine& l : lines)
    {
        if (l.from != box->id)
            continue;
        cFuncBox* to = findBoxByID(l.to);
        if (to == nullptr || std::find(list.begin(), list.end(), to) != list.end())
            continue;
        list.push_back(to);
        findConnectedBoxes(to, list);
    }
}

// Selecting sets only the flag of each box and leaves selectedBoxes alone, so the two can differ.
// Copying, deleting and renaming go by the flag for that reason.
void NodeGraphArea::selectAll(Int32 flag)
{
    for (cFuncBox* b : boxes)
        b->selectBox(flag);
    if (flag == 0)
        selectedBoxes.clear();
    boxSelected(nullptr);
}

cFuncBox* NodeGraphArea::getSelBox() const
{
    for (cFuncBox* b : boxes)
        if (b->selected)
            return b;
    return nullptr;
}

// The search runs on past the first hit, so the last match wins: boxes are drawn in list order,
// and the later one lies on top. It also highlights the pin under the pointer on that box.
cFuncBox* NodeGraphArea::getNodeUnderMouse(double x, double y, Int32 margin)
{
    cFuncBox* hit = nullptr;
    for (cFuncBox* b : boxes)
        if (b->shown && b->mouseOverFuncBox(x, y, margin))
            hit = b;
    if (hit != nullptr)
        hit->highlightPin(hit->findPinUnderMouse({x, y}, 1.5));
    return hit;
}

// Walks against the direction of findConnectedBoxes, from each input pin to the box that feeds it.
// The visited set ends loops and takes a box feeding several pins only once per walk.
void NodeGraphArea::selectChildBoxes(cFuncBox* root, Int32 flag)
{
    std::set<cFuncBox*> visited;
    std::function<void(cFuncBox*)> walk = [&](cFuncBox* box) {
        if (box == nullptr || !visited.insert(box).second)
            return;
        box->selectBox(flag);
        selectedBoxes.push_back(box);
        for (cPin& p : box->pins)
            if (p.source != nullptr)
                walk(p.source->owner);
    };
    walk(root);
}

void NodeGraphArea::boxSelected(cFuncBox* box)
{
    if (box == nullptr)
    {
        lastSelectedBox = nullptr;
        return;
    }
    // Selecting the same box again sends no second selection event.
    if (box == lastSelectedBox)
        return;
    if (liveState() != nullptr && liveState()->engineStarted)
        liveState()->checker.collectApiNodes(String("boxSelected"));
    lastSelectedBox = nullptr;
    // A box with neither an engine node nor a host node is not remembered, and no event is sent.
    if (box->apiNode != nullptr || box->getC4Dnode() != nullptr)
    {
        lastSelectedBox = box;
        SpecialEventAdd(MSG_NODE_SELECTION_CHANGED, 0, 0);
    }
}

// Replaces the copy buffer, so copying with nothing selected empties it. Positions are kept
// relative to the pointer: a box at (50, 20) copied with the pointer at (30, 10) is stored as (20,
// 10). Pasted with the pointer at (100, 100) it lands at (130, 120), including the paste offset of
// 10.
void NodeGraphArea::copySelBoxes()
{
    resetTempBoxes();
    const GraphPoint at = lastRealPos();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if ((*it)->selected)
        {
            auto record = std::make_unique<TempBox>(**it);
            record->pos = record->pos - at;
            tempBoxes.push_back(std::move(record));
        }
}

void NodeGraphArea::pasteTempBoxes()
{
    selectAll(0);
    const GraphPoint anchor = lastRealPos();
    for (const auto& record : tempBoxes)
    {
        // The null node makes addFuncBox allocate a host node for each copy, so a pasted box never
        // shares its source's node.
        cFuncBox* box = addFuncBox(nullptr, nullptr, record->type, record->showPreview, record->pos + anchor + GraphPoint {10, 10}, record->size,
                                   32, record->pins, record->category);
        if (box == nullptr)
            continue;
        // Connections are not pasted; the copied pins would otherwise still refer to the boxes
        // they were copied from.
        for (cPin& p : box->pins)
            p.resetConn();
        // Works on a copy, so the record keeps its data and can be pasted again.
        BaseContainer data = record->data;
        resetLinksInBC(&data);
        if (BaseList2D* node = box->getC4Dnode())
            node->SetData(data, true);
        box->setSate(record->state);
        box->selectBox(1);
    }
}

// Takes the box off the graph, waits for the preview thread and frees it. Lines and selectedBoxes
// are not touched here, so the caller has to clear them.
void NodeGraphArea::destroyBox(cFuncBox* box)
{
    {
        std::lock_guard<std::mutex> lock(boxesMutex_);
        boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
        jobs_.erase(box->id);
    }
    // Out of the list the preview thread can no longer claim it; wait for a claim in progress.
    for (Int32 i = 0; i < kPreviewWaits && box->previewBusy.load(); ++i)
        GeSleep(kPreviewWaitMs);
    if (box == lastSelectedBox)
        lastSelectedBox = nullptr;
    if (box == expandedBox)
        expandedBox = nullptr;
    // After about one second of waiting (200 x 5 ms) a box still in use is set aside, since
    // deleting it would pull it from under the preview thread.
    if (box->previewBusy.load())
        retired_.push_back(box);
    else
        delete box;
}

void NodeGraphArea::freeRetiredBoxes()
{
    auto idle = [](cFuncBox* b) {
        if (b->previewBusy.load())
            return false;
        delete b;
        return true;
    };
    // The predicate deletes the box it accepts. This works because remove_if calls it exactly once
    // per element, and the leftover tail is erased at once.
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(), idle), retired_.end());
}

void NodeGraphArea::deleteSelBoxes()
{
    BaseMaterial* temp = getTempMaterial();
    if (previewThread)
    {
        // Empties the queue first so that the wait, at most 200 x 10 ms, covers only work already
        // begun.
        previewThread->resetQueue();
        for (Int32 i = 0; i < kPreviewWaits && previewThread->isBusy(); ++i)
            GeSleep(10);
    }
    if (doc != nullptr)
        doc->StartUndo();
    // Collected beforehand because destroyBox erases from boxes, which would invalidate the
    // iterators of this loop.
    std::vector<cFuncBox*> doomed;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if ((*it)->selected)
            doomed.push_back(*it);
    for (cFuncBox* box : doomed)
    {
        removeConnectedLines(box->id);
        if (BaseList2D* node = box->getC4Dnode())
        {
            // Shaders below the node move to the temporary material first; otherwise they would
            // leave the document with it, although their own boxes may stay in the graph.
            if (temp != nullptr)
                moveSubShadersToMaterial(temp, node);
            // The host needs the delete step recorded before the node is taken out.
            if (doc != nullptr)
                doc->AddUndo(UNDOTYPE_DELETE, node);
            // The owner is looked up while the node is still in its place.
            if (BaseList2D* owner = findOwnerOfShader(node))
                owner->SetDirty(DIRTYFLAGS_ALL);
            static_cast<GeListNode*>(node)->Remove();
            EventAdd();
        }
        destroyBox(box);
    }
    if (doc != nullptr)
        doc->EndUndo();
    selectedBoxes.clear();
    lastSelectedBox = nullptr;
}

// Removes a box from the graph and leaves its host node alone. The result is 0 whether or not the
// id was found.
Int32 NodeGraphArea::fonkBoxSil(Int32 id)
{
    cFuncBox* box = findBoxByID(id);
    if (box == nullptr)
        return 0;
    // Runs backwards so that removing line i does not shift the indices still to be visited.
    for (Int32 i = Int32(lines.size()) - 1; i >= 0; --i)
        if (lines[size_t(i)].from == id || lines[size_t(i)].to == id)
            removeConnection(i);
    {
        std::lock_guard<std::mutex> lock(boxesMutex_);
        boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
        jobs_.erase(box->id);
    }
    // The selection may still hold it during a gesture: freed with the retired boxes.
    if (box == lastSelectedBox)
        lastSelectedBox = nullptr;
    retired_.push_back(box);
    return 0;
}

// Both conditions must hold: a box with a host node stays even if its stamp is old.
void NodeGraphArea::deleteUnSyncedBoxes(Int32 stamp)
{
    std::vector<Int32> ids;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if ((*it)->syncStamp != stamp && (*it)->getC4Dnode() == nullptr)
            ids.push_back((*it)->id);
    for (Int32 id : ids)
    {
        cFuncBox* box = findBoxByID(id);
        selectedBoxes.erase(std::remove(selectedBoxes.begin(), selectedBoxes.end(), box), selectedBoxes.end());
        fonkBoxSil(id);
    }
    // During a gesture the retired boxes are kept, because the gesture may still point to one.
    if (mouseMode == MouseMode::Idle)
        freeRetiredBoxes();
}

// Opens one dialog per selected material; boxes of shaders are skipped. A cancelled dialog or an
// unchanged name leaves the node as it is, and the loop goes on.
void NodeGraphArea::renameSelBoxes()
{
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    {
        cFuncBox* box = *it;
        BaseList2D* node = box->getC4Dnode();
        if (!box->selected || !box->isMaterial || node == nullptr)
            continue;
        String text = node->GetName();
        if (!RenameDialog(&text) || text == node->GetName())
            continue;
        node->SetName(text);
        box->name = text;
        EventAdd();
    }
}

void NodeGraphArea::resetNodes()
{
    selectedBoxes.clear();
    // Iterates over a copy, since destroyBox erases from boxes itself.
    const std::vector<cFuncBox*> all = boxes;
    for (cFuncBox* box : all)
        destroyBox(box);
    // Forgets the lines on the graph side only.
    lines.clear();
    lastSelectedBox = nullptr;
    freeRetiredBoxes();
}

void NodeGraphArea::applyPrefs()
{
    createSideButtons(2, 2);
    enableButtons(nodePrefs().sideMenu ? 1 : 0);
    for (cFuncBox* b : boxes)
        b->applyColors();
}
