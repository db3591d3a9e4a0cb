/*
 * Paints the live render image in a dialog area and turns mouse input on it into picks, region
 * edits, menus and navigation. A draw message first fetches the render image into viewBitmap, then
 * paints image, statistics, status and regions in that order. A press is converted to area, buffer
 * and viewport coordinates, kept in members that the pick methods read later. It is then offered
 * in turn to the pass buttons, the regions, the popup menu, the Ctrl picks, the pick modes and the
 * info level, and what none of them ends goes to navigation. The live session is reached through
 * the global RVLLIVE, which can be null, hence the checks at the entry points.
 */
#include "RenderArea.h"

#include "LiveNavigation.h"
#include "LiveViewerDrops.h"
#include "LivePicking.h"

#include "core/ApiChecker.h"
#include "core/CoreMessages.h"
#include "core/FileHelpers.h"
#include "core/MyPrefs.h"
#include "core/StatisticsTexts.h"
#include "live/zizuzaLive.h"
#include "nodeeditor/NodeEditorDlg.h"
#include "settings/Settings.h"

// Zero means no pick mode, and only then does a plain left click step the info level; the other
// values are the kPick constants below.
Int32 pickMode = 0;

namespace {

// Draw reasons that only move the focus: nothing to redraw.
constexpr Int32 kGotFocus = 1648838211;   // 'bGFC'
constexpr Int32 kLostFocus = 1649165891;  // 'bLFC'
// The id under which the draw message carries its reason.
constexpr Int32 kDrawReason = 7;
// Width in pixels of the grey frame around the image; an image no larger than this in either
// direction gets no frame.
constexpr Int32 kFrame = 4;
// Clicks in the bottom band of the image belong to the overlay, not to the info level.
constexpr Int32 kOverlayBand = 100;
// Clicks step through 1, 2, 3 and back to 1, so a click never returns the level to zero.
constexpr Int32 kMaxInfoLevel = 3;
constexpr Int64 kTriangleHintLimit = 17000000;
constexpr Int64 kNodeHintLimit = 32000;
// Pause between two polls of the mouse while a region is dragged, so the loop does not spin.
constexpr Int32 kDragPollMs = 10;
constexpr Int32 kPickFocus = 1;
constexpr Int32 kPickMaterial = 2;
constexpr Int32 kPickColour = 3;
// Host pointer shapes of the Ctrl picks: a material held for pasting, none held.
constexpr Int32 kPointerPaste = 40;
constexpr Int32 kPointerCopy = 41;

// Any other channel, such as the wheel, becomes 0. Callers read that as no button pressed and
// leave out picks and region edits.
Int32 channelButton(Int32 channel)
{
    return channel == BFM_INPUT_MOUSELEFT || channel == BFM_INPUT_MOUSERIGHT || channel == BFM_INPUT_MOUSEMIDDLE ? channel : 0;
}

} // namespace

// Both limits are exclusive, and below them the text is empty. The nodes text replaces the
// triangle text: 20,000,000 triangles with 40,000 nodes gives only the nodes hint.
String failureHint(Int64 triangles, Int64 nodes)
{
    String msg;
    if (triangles > kTriangleHintLimit)
        msg = String(" triangle count:") + LSS(Int32(triangles)) + String(" can be high. Try to decrease polygon counts.");
    if (nodes > kNodeHintLimit)
        msg = String(" nodes count:") + LSS(Int32(nodes)) + String(" is exceeding the limits. Use less movable meshes.");
    return msg;
}

// The area owns this bitmap: Init replaces it and the destructor frees it. Alloc can return null,
// which is why the users of the bitmap test it.
cRenderArea::cRenderArea() : viewBitmap(BaseBitmap::Alloc()) {}

cRenderArea::~cRenderArea()
{
    if (viewBitmap != nullptr)
        BaseBitmap::Free(viewBitmap);
}

Bool cRenderArea::Init()
{
    if (viewBitmap != nullptr)
        BaseBitmap::Free(viewBitmap);
    viewBitmap = BaseBitmap::Alloc();
    // The size at this moment is what GetMinSize reports for as long as the resolution is locked.
    lockedWidth = GetWidth();
    lockedHeight = GetHeight();
    return true;
}

// Counts as unlocked while there are no settings.
bool cRenderArea::lockResolution() const
{
    return mySettings != nullptr && mySettings->lockResolution();
}

Bool cRenderArea::GetMinSize(Int32& w, Int32& h)
{
    w = lockResolution() ? lockedWidth : 32;
    h = lockResolution() ? lockedHeight : 32;
    return true;
}

// Takes the size over only while the stored one is below 10, that is before a real size is known;
// after that DrawMsg keeps it current. The new size is announced to the other parts of the plugin
// in every case.
void cRenderArea::Sized(Int32 w, Int32 h)
{
    if (areaWidth < 10)
        areaWidth = w;
    if (areaHeight < 10)
        areaHeight = h;
    SpecialEventAdd(MSG_ZIZUZA_SIZE, UInt(w), UInt(h));
}

void cRenderArea::checkBuffer()
{
    if (viewBitmap == nullptr)
        viewBitmap = BaseBitmap::Alloc();
}

void cRenderArea::setExportMessage(const String& text)
{
    std::lock_guard<std::mutex> lock(exportMessageMutex_);
    exportMessage_ = text;
}

// The copy is made while the lock is held, so a writer on another thread cannot change the text
// halfway through the read.
String cRenderArea::exportMessageText()
{
    std::lock_guard<std::mutex> lock(exportMessageMutex_);
    return exportMessage_;
}

// The message holds global coordinates; they are cut to whole pixels and converted in place to
// coordinates of this area.
Point2 cRenderArea::getMouseCoord(const BaseContainer& msg) const
{
    Int32 x = Int32(msg.GetFloat(BFM_INPUT_X)), y = Int32(msg.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    return Point2(x, y);
}

// Inverse of the centring in drawImage when the resolution is locked. With an 800 x 600 bitmap in
// a 600 x 400 area and no pan, the corner (0, 0) maps to (100, 100) and the centre (300, 200) to
// (400, 300). The result may lie outside the image, so whoever reads pixels must check the range.
Point2 cRenderArea::convMouse2BufferPos(Point2 p) const
{
    const float dx = float(p.x - panX), dy = float(p.y - panY);
    if (!lockResolution() || viewBitmap == nullptr)
        return Point2(dx, dy);
    return Point2(0.5 * (viewBitmap->GetBw() - areaWidth) + dx, 0.5 * (viewBitmap->GetBh() - areaHeight) + dy);
}

// Scales the position in the image to the safe frame, then adds the safe frame's offset inside the
// view frame. For an image 800 wide, a safe frame from 100 to 500 and a view frame starting at 0,
// buffer x 400 gives 0.5 * 400 + 100 = 300. Without a view or with an empty bitmap the answer is a
// default point, which also avoids a division by zero.
Point2 cRenderArea::calculateScreenPickPoint(Point2 p) const
{
    BaseDocument* doc = RVLLIVE != nullptr ? RVLLIVE->getActDoc() : nullptr;
    BaseDraw* view = doc != nullptr ? doc->GetRenderBaseDraw() : nullptr;
    if (view == nullptr || viewBitmap == nullptr || viewBitmap->GetBw() <= 0 || viewBitmap->GetBh() <= 0)
        return Point2();
    const Point2 b = convMouse2BufferPos(p);
    Int32 l = 0, t = 0, r = 0, bo = 0, fl = 0, ft = 0, fr = 0, fb = 0;
    view->GetSafeFrame(&l, &t, &r, &bo);
    view->GetFrame(&fl, &ft, &fr, &fb);
    return Point2(b.x / viewBitmap->GetBw() * (r - l) + (l - fl), b.y / viewBitmap->GetBh() * (bo - t) + (t - ft));
}

// Works out how much of the area's height the safe frame's aspect leaves over. A 1000 x 500 safe
// frame has aspect 2, so an area 800 wide and 600 high gets a safeHeight of 400 and a safeBand of
// 200. The band is negative when the area is flatter than the safe frame.
void cRenderArea::calcSafeArea(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr)
        return;
    if (lockResolution() || fitSafeFrame != 1)
    {
        live->safeAreaBorder = 0;
        return;
    }
    BaseDocument* doc = live->getActDoc();
    BaseDraw* view = doc != nullptr ? doc->GetRenderBaseDraw() : nullptr;
    if (view == nullptr)
        return;
    Int32 l = 0, t = 0, r = 0, b = 0;
    view->GetSafeFrame(&l, &t, &r, &b);
    // A safe frame without height or width gives no aspect; the band stays as it was.
    if (b - t <= 0 || r - l <= 0)
        return;
    const double aspect = double(r - l) / double(b - t);
    safeHeight = Int32(double(x2 - x1 + 1) / aspect);
    safeBand = (y2 - y1 + 1) - safeHeight;
    live->safeAreaBorder = safeBand;
}

// Expects a bitmap; DrawMsg calls it only when there is one.
void cRenderArea::drawImage(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    const Int32 bw = viewBitmap->GetBw(), bh = viewBitmap->GetBh();
    // Centres the image. One larger than the area starts at a negative position, so 800 pixels in
    // a 600 wide area start at -100 and lose 100 on each side.
    Int32 ix = Int32(0.5 * (GetWidth() - bw)), iy = Int32(0.5 * (GetHeight() - bh));
    if (lockResolution())
    {
        ix += Int32(panX);
        iy += Int32(panY);
    }
    DrawSetPen(Vector64(0.3, 0.3, 0.3));
    if (bw > kFrame && bh > kFrame)
        DrawRectangle(ix - kFrame, iy - kFrame, ix + bw + kFrame, iy + bh + kFrame);
    // Has to run before the lines below are drawn, because it updates the safeBand they are placed
    // by.
    calcSafeArea(x1, y1, x2, y2);
    if (bw > 0 && bh > 0)
        DrawBitmap(viewBitmap, ix, iy, bw, bh, 0, 0, bw, bh, 256);
    DrawSetPen(Vector64(150, 0, 0));
    // The band is split evenly between top and bottom: with a safeBand of 200 and y2 at 599 the
    // lines lie at 100 and 499.
    DrawLine(0, Int32(0.5 * safeBand), x2, Int32(0.5 * safeBand));
    DrawLine(0, Int32(y2 - 0.5 * safeBand), x2, Int32(y2 - 0.5 * safeBand));
}

// Uses the live session without a check of its own, so it may only be called after DrawMsg has
// made sure there is one.
void cRenderArea::drawStatus()
{
    zizuzaLive* live = RVLLIVE;
    // The controller keeps the export message of every thread under its lock.
    setExportMessage(live->liveStatus.pendingExportMessage(nullptr));
    String text = exportMessageText();
    const Int64 nodes = Int64(live->checker.getNodeCount());
    const Int64 tris = live->liveExport.getTriangleCount();
    const Int32 es = live->exportStatus();
    if (tris != 0 && es == EXPORTSTATUS_UPDATING)
        text = String(" Tri:") + LSS(Int32(tris)) + String(" Nodes:") + String::IntToString(nodes) + String("  ") + text;
    if (es == EXPORTSTATUS_UPDATING)
        DrawSetTextCol(Vector64(0.7, 0.9, 0.0), COLOR_TRANS);
    else if (es > 0 && es < EXPORTSTATUS_UPDATING)
        DrawSetTextCol(Vector64(0.7, 0.5, 0.0), COLOR_TRANS);
    // A failure takes the place of the usual status line, and drawCount stands still meanwhile.
    if (renderFailure.load())
    {
        DrawSetTextCol(Vector64(0.8, 0.1, 0.0), COLOR_TRANS);
        DrawText(String("Render Failure!!!  ") + failureHint(tris, nodes), 0, 40);
    }
    else if (es <= EXPORTSTATUS_UPDATING)
    {
        // The number in front goes up with each status line drawn, so a running count shows that
        // the area is being redrawn.
        DrawText(String::IntToString(drawCount) + String("  ") + text, 0, 24);
        ++drawCount;
    }
}

void cRenderArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg)
{
    zizuzaLive* live = RVLLIVE;
    const Int32 reason = msg.GetInt32(kDrawReason);
    // During a final render the area leaves the live image alone, and a mere change of focus is no
    // reason to fetch it again.
    if (live == nullptr || live->finalRenderActive.load() || reason == kGotFocus || reason == kLostFocus)
        return;
    live->liveRegions.drawRenderImage(viewBitmap);
    // The host's corners are both inside the area.
    areaWidth = x2 - x1 + 1;
    areaHeight = y2 - y1 + 1;
    checkBuffer();
    // Must come before the first drawing call: from here on everything is painted into a hidden
    // buffer, so the black background does not flicker through.
    OffScreenOn(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    DrawSetPen(Vector64(0, 0, 0));
    DrawRectangle(x1, y1, x2, y2);
    // Stays at 0 unless the engine is rendering, and is passed on to drawRenderInfo either way.
    float progress = 0.0f;
    if (live->getStatus() == RENDERSTATUS_RENDERING)
        renderFinished(Zizuza::RenderPassId(0), progress);
    if (viewBitmap != nullptr)
        drawImage(x1, y1, x2, y2);
    // Statistics are read into a local first, so a failed query leaves the last good ones on
    // display. The regions drawn at the end read their sample counts from the same member.
    RenderInfo fresh;
    if (live->apiWrapper.getZizuzaStatistics(fresh, Zizuza::RenderPassId(0)))
        renderInfo = fresh;
    drawRenderInfo(progress, x1, y1, x2, y2);
    drawStatus();
    drawRegions();
}

// The first button that takes the event wins and the others are switched off, so at most one stays
// active. Returning true ends the press in InputEvent.
bool cRenderArea::processMouseInputs(MouseEvent& event)
{
    for (Int i = 0; i < buttons.GetCount(); ++i)
    {
        if (!buttons[i].ProcessMouse(event, 1, 0, 0))
            continue;
        for (Int k = 0; k < buttons.GetCount(); ++k)
            if (k != i)
                buttons[k].active = 0;
        // The button's id is looked up as a pass id. If there is no definition for it, or no
        // settings at all, the display falls back to pass 0 and pin 0.
        const PassPer* def = mySettings != nullptr ? mySettings->getPassDef(Zizuza::RenderPassId(buttons[i].id)) : nullptr;
        if (RVLLIVE != nullptr)
        {
            if (def != nullptr)
                RVLLIVE->liveRegions.setDisplayPass(def->passId, def->pinId);
            else
                RVLLIVE->liveRegions.setDisplayPass(Zizuza::RenderPassId(0), Zizuza::PinId(0));
        }
        if (mySettings != nullptr)
            mySettings->applyRenderPassParams(1);
        return true;
    }
    return false;
}

Int32 cRenderArea::Message(const BaseContainer& msg, BaseContainer& result)
{
    if (msg.GetId() == BFM_GETCURSORINFO)
    {
        // Cursor messages carry screen coordinates, unlike input messages, so they need the other
        // conversion.
        Int32 x = msg.GetInt32(BFM_DRAG_SCREENX), y = msg.GetInt32(BFM_DRAG_SCREENY);
        Screen2Local(&x, &y);
        MouseEvent event;
        event.process(msg, Point2(x, y));
        // Fills in the help of the button under the pointer. There is no early exit, so the last
        // of several overlapping buttons supplies the text, and the message still goes on to the
        // base class.
        for (cButton& b : buttons)
            if (b.underMouse(event))
            {
                result.SetId(2);
                result.SetBool(3, false);
                result.SetString(20, b.helpTitle);
                result.SetString(2, b.helpText);
                result.SetString(10, String("RESULT_HELP1"));
            }
    }
    return GeUserArea::Message(msg, result);
}

bool cRenderArea::pickColour()
{
    // Reads the buffer position of the last press, so InputEvent must have set it. For an image
    // 800 wide, x may run from 0 to 799.
    const Int32 px = Int32(bufferPos.x), py = Int32(bufferPos.y);
    // Outside the image there is no colour to read.
    if (viewBitmap == nullptr || px < 0 || py < 0 || px >= viewBitmap->GetBw() || py >= viewBitmap->GetBh())
        return false;
    UInt16 r = 0, g = 0, b = 0;
    viewBitmap->GetPixel(px, py, &r, &g, &b);
    // The channels are stored as read from the bitmap, without scaling to the range 0 to 1.
    pickedColor = Vector64(r, g, b);
    GeConsoleOut(String("Picked color RGB:") + String::IntToString(r) + String(",") + String::IntToString(g) + String(",") +
                 String::IntToString(b));
    return true;
}

// The picked material is the one the user works on: the node editor, when open, shows its
// graph and it becomes the active document's active material.
void cRenderArea::showPickedMaterial(BaseMaterial* material)
{
    if (nodeDlg != nullptr && nodeDlg->IsOpen())
        nodeDlg->displayGraphForMaterial(material, 1, 0);
    // SELECTION_NEW drops the previous material selection, and EventAdd then lets the host's
    // managers show the change.
    if (BaseDocument* doc = GetActiveDocument())
        doc->SetActiveMaterial(material, SELECTION_NEW);
    EventAdd();
}

// Ctrl with the left button copies the material under the pointer, with the right one pastes
// the held material there, with the middle one picks the focus. The answer tells whether the
// event ends here.
bool cRenderArea::ctrlPick(Int32 button)
{
    ImageAreaPick& held = liveImagePick();
    // The held material is a link resolved in the active document. If it is not found there the
    // result is null, the pointer shows the copy shape and the right button pastes nothing.
    BaseMaterial* copied = static_cast<BaseMaterial*>(held.copiedMaterial.GetLink(GetActiveDocument(), Mbase));
    SetMousePointer(copied != nullptr ? kPointerPaste : kPointerCopy);
    if (button == BFM_INPUT_MOUSELEFT)
    {
        if (BaseMaterial* m = pickMaterial(bufferPos.x, bufferPos.y))
        {
            showPickedMaterial(m);
            held.copiedMaterial.SetLink(m);
            SetMousePointer(kPointerCopy);
        }
        // The left button ends the event even when no material was hit, so a missed Ctrl click
        // does not start a navigation.
        return true;
    }
    if (button == BFM_INPUT_MOUSERIGHT)
    {
        if (copied != nullptr)
        {
            pickAndReplaceMaterial(bufferPos.x, bufferPos.y, screenPickPoint.x, screenPickPoint.y, copied, nullptr);
            SetMousePointer(kPointerPaste);
        }
        return true;
    }
    // The middle button answers false, so after the focus pick the event still reaches navigation;
    // the steps between them need a press without qualifier.
    if (button == BFM_INPUT_MOUSEMIDDLE)
        pickFocusAndRefresh(bufferPos.x, bufferPos.y);
    return false;
}

// A plain left click in one of the pick modes; false when the event goes on.
bool cRenderArea::modePick(Bool& answer)
{
    // The return value says whether a mode took the click, and answer is set only in that case. A
    // material pick that hits nothing still takes the click but answers false to the host.
    switch (pickMode)
    {
    case kPickMaterial:
    {
        BaseMaterial* m = pickMaterial(bufferPos.x, bufferPos.y);
        if (m != nullptr)
            showPickedMaterial(m);
        answer = m != nullptr;
        return true;
    }
    case kPickFocus:
        pickFocusAndRefresh(bufferPos.x, bufferPos.y);
        answer = true;
        return true;
    case kPickColour:
        pickColour();
        answer = true;
        return true;
    default: return false;
    }
}

Bool cRenderArea::InputEvent(const BaseContainer& msg)
{
    zizuzaLive* live = RVLLIVE;
    // Input is left to the host until the interface is ready and interaction is switched on.
    if (live == nullptr || !live->interfaceReady.load() || !live->interactive.load())
        return false;
    const Int32 button = channelButton(msg.GetInt32(BFM_INPUT_CHANNEL));
    const Int32 qualifier = msg.GetInt32(BFM_INPUT_QUALIFIER);
    pressX = Int32(msg.GetFloat(BFM_INPUT_X));
    pressY = Int32(msg.GetFloat(BFM_INPUT_Y));
    Global2Local(&pressX, &pressY);
    // Cleared for every message, so that a wheel event does not navigate by the hit of an earlier
    // press.
    pressHit = 0;
    if (button != 0)
    {
        mousePos = getMouseCoord(msg);
        // The two conversions come before the intersection, which needs the buffer position. They
        // are kept in members for the picks, the popup and navigate.
        bufferPos = convMouse2BufferPos(Point2(pressX, pressY));
        screenPickPoint = calculateScreenPickPoint(Point2(pressX, pressY));
        pressHit = getPickIntersection(pick, bufferPos.x, bufferPos.y);
        mouseEvent.process(msg, mousePos);
        const bool taken = processMouseInputs(mouseEvent);
        // The host hands the area one message per press; its release ends the press here, so
        // the next press counts as one wherever this one landed.
        mouseEvent.up();
        if (taken)
        {
            Redraw();
            return true;
        }
    }
    // Regions come before the menu and the pick modes, but only without qualifier keys. The call
    // ends the event only if the pointer was dragged, so a simple click falls through to the steps
    // below.
    if (qualifier == 0 && editRegions(msg, button))
        return true;
    // Shift still opens the menu; with Alt or Ctrl the right button is left for navigation or for
    // pasting a material.
    if (button == BFM_INPUT_MOUSERIGHT && (qualifier & (QALT | QCTRL)) == 0)
    {
        ImageAreaPick& picks = liveImagePick();
        picks.bufferX = bufferPos.x, picks.bufferY = bufferPos.y;
        picks.viewX = screenPickPoint.x, picks.viewY = screenPickPoint.y;
        // The info level travels to the popup inside picks and is written back afterwards, so a
        // change made there is kept.
        picks.infoLevel = rvlPrefs != nullptr ? rvlPrefs->infoMode : 0;
        showPopup(pressHit, picks);
        if (rvlPrefs != nullptr)
            rvlPrefs->infoMode = picks.infoLevel;
        Redraw();
        return true;
    }
    if ((qualifier & QCTRL) != 0 && ctrlPick(button))
        return true;
    Bool answer = false;
    if (qualifier == 0 && button == BFM_INPUT_MOUSELEFT && viewBitmap != nullptr && modePick(answer))
        return answer;
    if (qualifier == 0 && button == BFM_INPUT_MOUSELEFT && pickMode == 0 && bufferPos.y < areaHeight - kOverlayBand && rvlPrefs != nullptr)
    {
        // Level 3 would become 4, exceeds the limit and wraps to 1. The click is not used up here
        // and still reaches navigate.
        if (++rvlPrefs->infoMode > kMaxInfoLevel)
            rvlPrefs->infoMode = 1;
        callHelpFor("live.html");
        Redraw();
    }
    return navigate(msg);
}

Bool cRenderArea::navigate(const BaseContainer& msg)
{
    // Hands navigation a copy of the press and view state; only the pan is taken back. The depth
    // comes from the pick result only when the press hit something, otherwise it is 0.
    NavigationState nav;
    nav.pressX = pressX, nav.pressY = pressY;
    nav.areaWidth = areaWidth;
    nav.panX = panX, nav.panY = panY;
    nav.bufferWidth = viewBitmap != nullptr ? viewBitmap->GetBw() : 0;
    nav.bufferHeight = viewBitmap != nullptr ? viewBitmap->GetBh() : 0;
    nav.bufferX = bufferPos.x, nav.bufferY = bufferPos.y;
    nav.viewX = screenPickPoint.x, nav.viewY = screenPickPoint.y;
    nav.pressHit = pressHit != 0;
    nav.hitDepth = pressHit != 0 ? pick.depth : 0.0f;
    const Bool answer = navigateLiveImage(*this, msg, nav);
    panX = nav.panX, panY = nav.panY;
    return answer;
}

void cRenderArea::SwitchRenderRegion(Int32)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr)
        return;
    bool active = false;
    Zizuza::Vec2<uint32_t> lo {}, hi {};
    Zizuza::ApiRenderEngine::getRenderRegion(active, lo, hi);
    // The switch follows the engine's own state and not the flag: if the engine has a region
    // active the flag goes off, otherwise on. The engine itself is not changed here.
    live->regionsEnabled = active ? 0 : 1;
    if (live->regions.GetCount() == 0)
        live->regions.Push(cRegion());
    cRegion& last = live->regions[live->regions.GetCount() - 1];
    // Makes sure that a usable box exists after the switch, 100 by 100 at (100, 100). A region
    // that has already been set up keeps its place.
    if (!last.initialised)
    {
        last.x = last.y = 100;
        last.width = last.height = 100;
        last.initialised = 1;
    }
}

bool cRenderArea::editRegionsWithMouse(MouseEvent& event)
{
    bool taken = false;
    // The call stands before "|| taken" on purpose: the other way round, short-circuiting would
    // hide the event from the regions after the first that took it, including the release that
    // ends their drag.
    if (RVLLIVE != nullptr)
        for (cRegion& r : RVLLIVE->regions)
            taken = r.ProcessMouseOnBox(event, 1, 0, 0) != 0 || taken;
    return taken;
}

// Of overlapping regions the first in the list is returned. The pointer leads into the regions
// array, so it must not be kept across a change of that array.
cRegion* cRenderArea::getRegionUnderMouse(Int32 x, Int32 y, Int32 margin)
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !live->regionsEnabled)
        return nullptr;
    for (cRegion& r : live->regions)
        if (r.mouseOverFuncBox(x, y, margin))
            return &r;
    return nullptr;
}

bool cRenderArea::editRegions(const BaseContainer& msg, Int32 button)
{
    zizuzaLive* live = RVLLIVE;
    if (button == 0 || live == nullptr)
        return false;
    Int32 x = Int32(msg.GetFloat(BFM_INPUT_X)), y = Int32(msg.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    const Point2 press = convMouse2BufferPos(Point2(x, y));
    MouseEvent event;
    event.process(msg, press);
    // With regions switched on, a left press first makes sure there is one. A fresh region starts
    // at the press with zero size, and the drag that follows gives it its extent.
    if (button == BFM_INPUT_MOUSELEFT && live->regionsEnabled)
    {
        if (live->regions.GetCount() == 0)
            live->regions.Push(cRegion());
        cRegion& last = live->regions[live->regions.GetCount() - 1];
        if (!last.initialised)
        {
            last.x = Int32(press.x);
            last.y = Int32(press.y);
            last.width = last.height = 0;
            last.initialised = 1;
        }
    }
    editRegionsWithMouse(event);
    if (!live->regionsEnabled)
        return false;
    Point2 last = press;
    BaseContainer state;
    // Polls within this one input event until the button is released, redrawing at each step so
    // that the box follows the pointer.
    while (GetInputState(BFM_INPUT_MOUSE, button, state) && state.GetInt32(BFM_INPUT_VALUE) != 0)
    {
        Int32 px = Int32(state.GetFloat(BFM_INPUT_X)), py = Int32(state.GetFloat(BFM_INPUT_Y));
        Global2Local(&px, &py);
        last = convMouse2BufferPos(Point2(px, py));
        event.process(msg, last);
        editRegionsWithMouse(event);
        Redraw();
        GeSleep(kDragPollMs);
    }
    // The regions must see the release as an event too, so that an edit in progress ends. Only
    // then are they processed, once per drag and not at every step.
    event.up();
    editRegionsWithMouse(event);
    Redraw();
    live->liveRegions.processRegions();
    // Only a pointer that ended somewhere else counts as a drag. A click, or a drag back to its
    // starting point, gives false and goes on to the menu or the picks.
    return last != press;
}

void cRenderArea::drawRegions()
{
    zizuzaLive* live = RVLLIVE;
    if (live == nullptr || !live->regionsEnabled || viewBitmap == nullptr)
        return;
    // The buffer position of the area's corner; its negative is the offset from image to area.
    // With the corner at (100, 100), a region at x 150 appears at 50.
    const Point2 origin = convMouse2BufferPos(Point2(0, 0));
    const bool rendering = live->getStatus() == RENDERSTATUS_RENDERING;
    for (const cRegion& r : live->regions)
    {
        // Sample figures are shown only while rendering, and not on a box that is being edited.
        const String extra = rendering && !r.editing ? regionSamplesText(r, viewBitmap->GetBw(), viewBitmap->GetBh(),
                                                                         renderInfo.calculatedSamples, renderInfo.maxSamples)
                                                     : String();
        r.drawAsBox(this, 1, -origin.x, -origin.y, extra);
    }
}
