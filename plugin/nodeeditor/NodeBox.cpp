/*
 * Lays out, draws and hit-tests one box of the node graph, and computes the curves that join
 * boxes. Layout is kept in graph units: pinDuzenle splits the box height between header, preview
 * and pin rows and stores pin positions as fractions of the size. For drawing, place turns these
 * into pixels for the current zoom and pan, look condenses them into a BoxLook, and paintPicture
 * paints from that alone, so an unchanged look can reuse its picture. The preview and the icons go
 * on top of it. Mouse input changes position, size or state, and size or state changes run the
 * layout again.
 */
#include "NodeBox.h"

#include <algorithm>
#include <cmath>

#include "GeClipMap.h"
#include "core/MyPrefs.h"
#include "core/LiveState.h"
#include "widgets/TextFit.h"

namespace {

// Height of a text line in graph units; the header and the pin rows are multiples of it, so a
// header is 1.5 * 11 = 16.5 high.
constexpr double kLineHeight = 11.0;
constexpr double kMinWidth = 50.0;
constexpr double kMinHeight = 24.0;

// The five icons, read once from the plug-in's res folder and freed with the plug-in.
struct BoxIcons
{
    BaseBitmap* emptyPin = nullptr;
    BaseBitmap* connectedPin = nullptr;
    BaseBitmap* resize = nullptr;
    BaseBitmap* state1 = nullptr;
    BaseBitmap* state2 = nullptr;
    BoxIcons() = default;
    BoxIcons(const BoxIcons&) = delete;
    BoxIcons& operator=(const BoxIcons&) = delete;
    ~BoxIcons()
    {
        for (BaseBitmap** b : {&emptyPin, &connectedPin, &resize, &state1, &state2})
            BaseBitmap::Free(*b);
    }
};

// Returns null when the bitmap can't be allocated or the file can't be read: BaseBitmap::Free also
// clears the pointer, which the check after it relies on. An image without an internal alpha
// channel gets one.
BaseBitmap* loadIcon(const char* file)
{
    BaseBitmap* bmp = BaseBitmap::Alloc();
    const Filename path = GeGetPluginPath() + Filename("res") + Filename(file);
    if (bmp != nullptr && bmp->Init(path) != IMAGERESULT_OK)
        BaseBitmap::Free(bmp);
    if (bmp != nullptr && bmp->GetInternalChannel() == nullptr)
        bmp->AddChannel(true, true);
    return bmp;
}

// The initialiser of the second static does the loading, so it runs on the first call only. An
// icon that failed to load stays null and isn't tried again, which is why the drawing code checks
// each bitmap.
const BoxIcons& icons()
{
    static BoxIcons loaded;
    static const bool read = [] {
        loaded.emptyPin = loadIcon("nodes_emptypin.png");
        loaded.connectedPin = loadIcon("nodes_conpin.png");
        loaded.resize = loadIcon("node_resize.png");
        loaded.state1 = loadIcon("nodeState1.png");
        loaded.state2 = loadIcon("nodeState2.png");
        return true;
    }();
    (void)read;
    return loaded;
}

// Truncates instead of rounding, so 0.5 gives 127, and clamps components outside 0..1.
Int32 to255(double component)
{
    return Int32(std::clamp(component * 255.0, 0.0, 255.0));
}

struct CategoryColour
{
    Int32 category;
    Vector64 MyPrefs::*colour;
};

// In the order in which the palette tries a button's category bits.
const CategoryColour kCategoryColours[] = {
    {CAT_MATERIAL, &MyPrefs::materialsColor},   {CAT_GENERATOR, &MyPrefs::generatorsColor},
    {CAT_TEXTURE, &MyPrefs::texturesColor},     {CAT_MAP, &MyPrefs::mappingsColor},
    {CAT_TRANSFORM, &MyPrefs::transProjColor},  {CAT_PROJECTION, &MyPrefs::transProjColor},
    {CAT_EMISSION, &MyPrefs::emissionsColor},   {CAT_MEDIUM, &MyPrefs::mediumsColor},
    {CAT_DISPLACEMENT, &MyPrefs::displacementsColor},
};

} // namespace

// Looks at rvlPrefs on each call, so boxes can be laid out and coloured with default preferences
// while none are set.
const MyPrefs& nodePrefs()
{
    static const MyPrefs defaults;
    return rvlPrefs != nullptr ? *rvlPrefs : defaults;
}

double GraphPoint::distance(const GraphPoint& o) const
{
    return std::hypot(x - o.x, y - o.y);
}

// Drops the connection and the active mark; highlight, position and visibility stay as they are.
void cPin::resetConn()
{
    sourceId = -1;
    active = 0;
    source = nullptr;
}

GraphPoint cConnectLine::calcBezier(const GraphPoint& p0, const GraphPoint& p1, const GraphPoint& p2, const GraphPoint& p3, double t)
{
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t);
}

// Samples the curve at steps of 0.04 in t. The control points lie level with the two ends, so the
// line leaves and arrives horizontally. With x going from 100 to 300 and s = 1, d is 100 and both
// control points have x = 200. isOverLine tests against these points, so they must be recomputed
// after an end moves.
void cConnectLine::calcDivisionPoints(double s)
{
    points.clear();
    const double d = std::trunc(std::fabs(0.5 * (end.x - start.x)));
    const GraphPoint p1 {start.x + d * s, start.y};
    const GraphPoint p2 {end.x - d * s, end.y};
    for (double t = 0; t <= 1; t += 0.04)
        points.push_back(calcBezier(start, p1, p2, end, t));
}

// Returns the truncated distance to the nearest sampled point, 0 to 7, or -1 when none is closer
// than 8. Zero is therefore a hit, and callers have to compare with -1.
Int32 cConnectLine::isOverLine(const GraphPoint& p) const
{
    double best = 8;
    for (const GraphPoint& q : points)
        best = std::min(best, q.distance(p));
    return best < 8 ? Int32(best) : -1;
}

// The width is measured with the map's current font, so SetFont must come first. The room is the
// largest whole number below maxWidth: 100.0 gives 99 and 100.2 gives 100.
String clipText(const GeClipMap& map, double maxWidth, const String& text)
{
    // Cut after a word where one fits, with an ellipsis that says so: cut by characters alone,
    // "Absorption Medium" read "Absorption Med".
    const Int32 room = Int32(std::ceil(maxWidth)) - 1;
    return String(textCutToFit(text.GetStdString(), room, [&map](const std::string& s) { return map.GetTextWidth(String(s)); }));
}

cFuncBox::cFuncBox()
{
    init();
}

cFuncBox::cFuncBox(Int32 type, Int32 id, double x, double y, double w, double h, Int32 category)
{
    // init runs the layout before the fields below are assigned, so pin positions and header
    // colour don't reflect this size and category until pinDuzenle runs again.
    init();
    this->id = id;
    this->type = type;
    pos = {x, y};
    size = {w, h};
    this->category = category;
}

cFuncBox::~cFuncBox()
{
    BaseBitmap::Free(picture_);
    BaseBitmap::Free(previewBitmap);
    BaseBitmap::Free(previewDrawBitmap);
    BaseLink::Free(hostLink);
}

void cFuncBox::init()
{
    hostLink = BaseLink::Alloc();
    previewBitmap = BaseBitmap::Alloc();
    previewDrawBitmap = BaseBitmap::Alloc();
    // A width of 1 marks a preview that has not been rendered yet; renderBox copies and draws only
    // bitmaps wider than that.
    if (previewBitmap != nullptr)
        previewBitmap->Init(1, 1, 24);
    pinDuzenle(0);
}

// Takes the preview bitmap by switching the flag from 0 to 1 atomically, so of several threads
// asking at once only one gets true. It doesn't wait. Whoever gets true must call releasePreview,
// or later claims keep failing.
bool cFuncBox::claimPreview()
{
    Int32 expected = 0;
    return previewBusy.compare_exchange_strong(expected, 1);
}

void cFuncBox::setC4Dnode(BaseList2D* node)
{
    if (hostLink != nullptr)
        hostLink->SetLink(node);
}

// The link is resolved on each call and can come back null once the linked object is gone, so
// check every result.
BaseList2D* cFuncBox::getC4Dnode() const
{
    return hostLink != nullptr ? hostLink->GetLink(doc) : nullptr;
}

BaseMaterial* cFuncBox::getC4DMaterial() const
{
    BaseList2D* node = getC4Dnode();
    return node != nullptr && node->IsInstanceOf(Mbase) ? static_cast<BaseMaterial*>(node) : nullptr;
}

cPin* cFuncBox::getPin(Int32 i)
{
    return i >= 0 && i < getPinCount() ? &pins[size_t(i)] : nullptr;
}

Int32 cFuncBox::getPinType(Int32 i)
{
    const cPin* p = getPin(i);
    return p != nullptr ? p->kind : 0;
}

// Compares addresses, not contents, so a copy of a pin is not found. The output pin is not in the
// list and gives -1, the index the position methods use for it, but so does a pin of another box.
Int32 cFuncBox::getPinIdx(const cPin* pin) const
{
    for (size_t i = 0; i < pins.size(); ++i)
        if (&pins[i] == pin)
            return Int32(i);
    return -1;
}

void cFuncBox::resetPinConn()
{
    for (cPin& p : pins)
        p.resetConn();
}

// Index -1 means the output pin. Positions are stored as fractions of the box size, so they are
// scaled here: 0.25 in a box 200 high is 50. An index out of range gives the origin.
GraphPoint cFuncBox::getPinRelPosition(Int32 i) const
{
    if (i < -1 || i >= getPinCount())
        return {};
    const cPin& p = i == -1 ? outPin : pins[size_t(i)];
    return {p.relPos.x * size.x, p.relPos.y * size.y};
}

GraphPoint cFuncBox::getPinAbsPos(Int32 i) const
{
    if (i < -1 || i >= getPinCount())
        return {};
    return pos + getPinRelPosition(i);
}

// The output pin is tested first and wins where it overlaps an input; among inputs the first hit
// in list order wins, not the nearest. Hidden and disabled inputs can't be hit. The radii come
// from place, and distance is written only on a hit.
cPin* cFuncBox::findPinUnderMouse(const GraphPoint& p, double scale, double* distance)
{
    const double outDistance = getPinAbsPos(-1).distance(p);
    if (outDistance < scale * outPin.hitRadius)
    {
        if (distance)
            *distance = outDistance;
        return &outPin;
    }
    for (Int32 i = 0; i < getPinCount(); ++i)
    {
        cPin& pin = pins[size_t(i)];
        if (!pin.visible || !pin.enabled)
            continue;
        const double d = getPinAbsPos(i).distance(p);
        if (d < pin.hitRadius)
        {
            if (distance)
                *distance = d;
            return &pin;
        }
    }
    return nullptr;
}

// Highlights at most one input and clears the others; null clears them all. A redraw is requested
// only when a flag really changes, so repeated mouse moves over the same pin cost nothing.
void cFuncBox::highlightPin(cPin* pin)
{
    for (cPin& p : pins)
    {
        const Int32 on = &p == pin ? 1 : 0;
        if (p.highlighted != on)
            needsRedraw = 1;
        p.highlighted = on;
    }
}

// Deselecting also clears the active mark of every pin, the output included, while selecting
// leaves the marks alone.
void cFuncBox::selectBox(Int32 flag)
{
    if (flag == 0)
    {
        outPin.active = 0;
        for (cPin& p : pins)
            p.active = 0;
    }
    selected = flag;
}

bool cFuncBox::mouseOverFuncBox(double x, double y, double m) const
{
    return pos.x - m <= x && x <= pos.x + size.x + m && pos.y - m <= y && y <= pos.y + size.y + m;
}

namespace {

// Corners are truncated to whole units and both ends count as inside: an icon at 10.7 with edge 8
// covers 10 to 18.
bool insideIcon(const GraphPoint& at, double edge, double x, double y)
{
    const Int32 x1 = Int32(at.x), y1 = Int32(at.y), x2 = Int32(at.x + edge), y2 = Int32(at.y + edge);
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

} // namespace

bool cFuncBox::isOverScalingBmp(double x, double y) const
{
    return insideIcon(resizeIconPos, resizeIconSize, x, y);
}

bool cFuncBox::isOverStateBmp(double x, double y) const
{
    return insideIcon(stateIconPos, stateIconSize, x, y);
}

// The sizes are saved only when leaving the open state. Going from collapsed to compact therefore
// keeps the last open size, which processState needs to open the box again.
void cFuncBox::setSate(Int32 s)
{
    if (state == BOX_OPEN)
    {
        savedPreviewSize = previewSize;
        savedHeight = size.y;
        savedWidth = size.x;
    }
    previousState = state;
    state = s;
    processState(s);
}

// Goes back one step only: afterwards both states are equal, so a second call does nothing.
void cFuncBox::restoreSate()
{
    if (previousState == state)
        return;
    state = previousState;
    processState(state);
}

// Any state other than open, compact included, switches to open.
void cFuncBox::switchStates()
{
    setSate(state == BOX_OPEN ? BOX_COLLAPSED : BOX_OPEN);
}

void cFuncBox::processState(Int32 s)
{
    if (s == BOX_COMPACT)
    {
        changePreviewSize(16);
        size.y = headerHeight + 8;
        for (cPin& p : pins)
            p.visible = 1;
    }
    else if (s == BOX_COLLAPSED)
    {
        // This makes the box 16.5 + 8 = 24.5 high. With no visible inputs, pinDuzenle then finds
        // 24.5 - 16.5 - 16 = -8 left for the preview and hides it.
        size.y = headerHeight + 8;
        for (cPin& p : pins)
            p.visible = 0;
    }
    else
    {
        for (cPin& p : pins)
            p.visible = 1;
        changePreviewSize(std::trunc(savedPreviewSize));
        size.y = savedHeight;
        size.x = savedWidth;
    }
    if (showPreview && previewVisible)
        previewDirty.store(1);
    // Must come last, because it counts the visible pins and derives their positions from the size
    // set above.
    pinDuzenle(0);
}

// Asks for a new rendering only when a displayed preview really changes size, so layouts that end
// in the same size don't trigger one.
void cFuncBox::changePreviewSize(double s)
{
    if (showPreview && previewVisible && s != previewSize)
        previewDirty.store(1);
    previewSize = s;
}

// With adjustHeight the height follows from the width and the inputs; without it the height is
// given and the preview shrinks to fit. Example for 200 x 200 with two inputs: 200 - 33 - 16.5 -
// 16 leaves 134.5, so the preview is 134 wide at (33, 20.5). The remaining 29.5 gives rows of
// 14.75, and the pins sit at 165.875 and 180.625.
void cFuncBox::pinDuzenle(Int32 adjustHeight)
{
    const double f = adjustHeight ? 1.4 : 1.5;
    inputCount = 0;
    for (const cPin& p : pins)
        if (p.kind == PIN_INPUT && p.visible && p.enabled)
            ++inputCount;
    headerHeight = 1.5 * kLineHeight;
    // Set afresh from showPreview each time, because the branch below clears it in a box that is
    // too small; the preview returns once there is room again.
    previewVisible = nodePrefs().nodePreviews ? showPreview : 0;
    const double w = size.x;
    double& h = size.y;
    if (adjustHeight)
        h = previewVisible ? f * kLineHeight * inputCount + headerHeight + previewPos.y + w - 24 + 8 + 8
                           : f * kLineHeight * inputCount + headerHeight + 4 + 8;
    double room = h - f * inputCount * kLineHeight - headerHeight - 8 - 8;
    if (!previewVisible)
    {
        room = 1;
        previewSize = 1;
    }
    if (room > 1)
    {
        // The preview is square and keeps 12 units free on each side, hence w - 24; whole sizes
        // avoid a new rendering for every fraction of a unit.
        changePreviewSize(std::trunc(std::min(room, w - 24)));
        previewPos = {w / 2 - previewSize / 2, headerHeight + 4};
    }
    else
    {
        changePreviewSize(1);
        previewPos.y = 0;
        previewVisible = 0;
    }
    double area = 0, first = 0;
    if (h > 0)
    {
        if (previewVisible)
        {
            area = h - previewPos.y - previewSize - 8 - 8;
            first = (headerHeight + previewSize + 8) / h;
        }
        else
        {
            area = h - headerHeight - 4 - 8;
            first = (headerHeight + 4) / h;
        }
        pinStep = area / h;
    }
    if (inputCount != 0)
        pinStep /= inputCount;
    // Moves from the top edge of the first row to its middle, where the pin belongs.
    first += 0.5 * pinStep;
    Int32 k = 0;
    for (cPin& p : pins)
    {
        p.rowHeight = pinStep * h;
        p.textSize = 11;
        // k advances only for inputs that are shown, so hidden or disabled ones leave no gap
        // between the rows.
        if (p.kind == PIN_INPUT && p.visible && p.enabled && w > 0)
            p.relPos = {6 / w, k++ * pinStep + first};
    }
    applyColors();
    if (w > 0 && h > 0)
        outPin.relPos = {1 - 6 / w, 0.5 * headerHeight / h};
}

// With anyBit the first table entry sharing a bit wins, so the table order decides for a mixed
// category; otherwise the category must match an entry exactly. The pointer leads into the current
// preferences and shouldn't be stored; null means no match.
const Vector64* categoryColour(Int32 category, bool anyBit)
{
    for (const CategoryColour& c : kCategoryColours)
        if (anyBit ? (category & c.category) != 0 : category == c.category)
            return &(nodePrefs().*c.colour);
    return nullptr;
}

// A category without a colour of its own leaves headColor unchanged.
void cFuncBox::applyColors()
{
    if (const Vector64* colour = categoryColour(category, false))
        headColor = *colour;
}

namespace {

// Only a statistic that orders no other memory access, so relaxed operations are enough.
std::atomic<Int64> picturesDrawnCount {0};

// The box's picture, drawn from its look alone; false when the image cannot be made.
bool paintPicture(GeClipMap& map, const BoxLook& look)
{
    // Coordinates from here on are relative to the box's corner, so moving a box by whole pixels
    // leaves its picture valid. Whatever affects the painting has to be a field of BoxLook and
    // take part in its comparison, or keptPicture would go on showing an outdated picture.
    if (map.Init(look.width, look.height, 32) != IMAGERESULT_OK)
        return false;
    map.BeginDraw();
    map.SetDrawMode(GE_CM_DRAWMODE_BLEND, 256);
    BaseContainer font;
    GeClipMap::GetDefaultFont(0, &font);
    map.SetFont(&font, 11 * look.zoom);
    map.SetColor(look.fill[0], look.fill[1], look.fill[2], look.alpha);
    map.FillRect(0, 0, look.width, look.height);
    map.SetColor(look.head[0], look.head[1], look.head[2], look.alpha);
    map.FillRect(0, 0, look.width, look.headerBottom);
    map.SetColor(look.frame[0], look.frame[1], look.frame[2], 255);
    map.Rect(0, 0, look.width - 1, look.height - 1);
    map.SetColor(220, 220, 220, look.alpha);
    map.TextAt(look.titleX, 0, clipText(map, look.titleRoom, look.title));
    for (const BoxLook::PinRow& row : look.rows)
    {
        map.SetColor(row.shade[0], row.shade[1], row.shade[2], 255);
        map.FillRect(row.stripe[0], row.stripe[1], row.stripe[2], row.stripe[3]);
        map.SetColor(row.text[0], row.text[1], row.text[2], 255);
        map.TextAt(Int32(row.offset.x + 10 * look.zoom), Int32(row.offset.y - map.GetTextHeight() / 2.0 - 1),
                   clipText(map, row.room, row.name));
    }
    if (look.backdrop)
    {
        map.SetColor(73, 73, 73, 255);
        map.FillRect(look.backdropRect[0], look.backdropRect[1], look.backdropRect[2], look.backdropRect[3]);
    }
    map.EndDraw();
    picturesDrawnCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// An input pin's label colour: white while active, green while highlighted, orange with a
// connection, grey without.
void labelColour(const cPin& p, Int32 rgb[3])
{
    static constexpr Int32 kActive[3] = {220, 220, 220}, kHighlighted[3] = {155, 220, 155}, kConnected[3] = {248, 169, 0},
                           kOpen[3] = {180, 180, 180};
    const Int32* c = p.active ? kActive : p.highlighted ? kHighlighted : p.source != nullptr ? kConnected : kOpen;
    std::copy(c, c + 3, rgb);
}

// An icon's square at the pixel point: its corner and edge as the drawing truncates them.
struct IconSquare
{
    Int32 x, y, edge;
};

IconSquare pinIconSquare(const cPin& p, double zoom)
{
    const double S = 8 * zoom;
    return {Int32(p.screenPos.x - S / 2), Int32(p.screenPos.y - S / 2), Int32(S)};
}

IconSquare handleSquare(const GraphPoint& pixel, double zoom)
{
    return {Int32(pixel.x), Int32(pixel.y), Int32(8 * zoom)};
}

} // namespace

// Grows the rectangle to cover the added one. Both corners are inclusive, so adding (10, 20) with
// size 5 x 5 gives 10, 20 to 14, 24. Empty additions are ignored so that they can't stretch the
// result.
void PixelRect::add(Int32 x, Int32 y, Int32 w, Int32 h)
{
    if (w <= 0 || h <= 0)
        return;
    if (empty())
    {
        *this = {x, y, x + w - 1, y + h - 1};
        return;
    }
    x1 = std::min(x1, x), y1 = std::min(y1, y);
    x2 = std::max(x2, x + w - 1), y2 = std::max(y2, y + h - 1);
}

bool BoxLook::PinRow::operator==(const PinRow& o) const
{
    return std::equal(shade, shade + 3, o.shade) && std::equal(stripe, stripe + 4, o.stripe) && std::equal(text, text + 3, o.text) &&
           offset.x == o.offset.x && offset.y == o.offset.y && room == o.room && name == o.name;
}

bool BoxLook::operator==(const BoxLook& o) const
{
    return width == o.width && height == o.height && zoom == o.zoom && alpha == o.alpha && std::equal(fill, fill + 3, o.fill) &&
           std::equal(head, head + 3, o.head) && headerBottom == o.headerBottom && std::equal(frame, frame + 3, o.frame) &&
           titleX == o.titleX && titleRoom == o.titleRoom && title == o.title && rows == o.rows && backdrop == o.backdrop &&
           std::equal(backdropRect, backdropRect + 4, o.backdropRect);
}

Int64 cFuncBox::picturesDrawn()
{
    return picturesDrawnCount.load(std::memory_order_relaxed);
}

// Value pins and disabled pins are never drawn. Compact and collapsed boxes hide their inputs but
// keep the output pin, whose index is -1.
bool cFuncBox::pinDrawn(Int32 i, const cPin& p) const
{
    return p.kind != PIN_VALUE && p.enabled && !(i >= 0 && (state == BOX_COMPACT || state == BOX_COLLAPSED));
}

// Has to run before look, drawnBounds and mouse handling, which read the zoom, pan and pin pixels
// stored here. It must be repeated after a layout, a move or a change of view.
void cFuncBox::place(double z, const GraphPoint& at)
{
    zoom = z;
    pan = at;
    for (Int32 i = -1; i < getPinCount(); ++i)
    {
        cPin& p = i == -1 ? outPin : pins[size_t(i)];
        if (p.kind == PIN_VALUE)
            continue;
        p.screenPos = p2s(getPinAbsPos(i));
        p.offset = getPinRelPosition(i) * z;
        p.hitRadius = 8 * z;
        p.zoom = z;
    }
    placeHandles();
}

// Covers the body, the preview, the pin icons and the two handles. It uses the same squares and
// truncation as renderBox, so a change to what is drawn there must be matched here.
PixelRect cFuncBox::drawnBounds() const
{
    PixelRect r;
    const GraphPoint tl = p2s(pos), br = p2s(pos + size);
    r.add(Int32(tl.x), Int32(tl.y), Int32(br.x - tl.x), Int32(br.y - tl.y));
    if (previewVisible)
    {
        const GraphPoint at = p2s(pos + previewPos);
        const Int32 P = Int32(zoom * previewSize);
        r.add(Int32(at.x), Int32(at.y), P, P);
    }
    for (Int32 i = -1; i < getPinCount(); ++i)
    {
        const cPin& p = i == -1 ? outPin : pins[size_t(i)];
        if (!pinDrawn(i, p))
            continue;
        const IconSquare icon = pinIconSquare(p, zoom);
        r.add(icon.x, icon.y, icon.edge, icon.edge);
    }
    for (const GraphPoint& handle : {resizeIconPos, stateIconPos})
    {
        const IconSquare icon = handleSquare(p2s(handle), zoom);
        r.add(icon.x, icon.y, icon.edge, icon.edge);
    }
    return r;
}

BoxLook cFuncBox::look() const
{
    BoxLook look;
    const double z = zoom;
    const double P = z * previewSize, M = 12 * z;
    const GraphPoint tl = p2s(pos), br = p2s(pos + size);
    look.width = Int32(br.x - tl.x);
    look.height = Int32(br.y - tl.y);
    look.zoom = z;
    look.alpha = disabled ? 100 : 255;
    // Collects all that paintPicture needs, in pixels and final colours.
    const Vector64 fill = nodePrefs().nodeFillColor;
    look.fill[0] = to255(fill.x), look.fill[1] = to255(fill.y), look.fill[2] = to255(fill.z);
    // Category colours are 0..1, the unset header colour is on the 0..255 scale already.
    const double headScale = headColor.x > 1 || headColor.y > 1 || headColor.z > 1 ? 1.0 : 255.0;
    auto headComponent = [&](double c) { return Int32(std::clamp(c * headScale, 0.0, 255.0)); };
    look.head[0] = headComponent(headColor.x), look.head[1] = headComponent(headColor.y), look.head[2] = headComponent(headColor.z);
    look.headerBottom = Int32(headerHeight * z);
    static constexpr Int32 kSelectedFrame[3] = {255, 170, 24}, kUnlinkedFrame[3] = {197, 44, 0}, kFrame[3] = {55, 55, 55};
    const Int32* frame = selected ? kSelectedFrame : apiNode == nullptr ? kUnlinkedFrame : kFrame;
    std::copy(frame, frame + 3, look.frame);
    look.titleX = Int32(M + 2);
    look.titleRoom = z * size.x - 2 * M;
    look.title = name;
    if (!disabled)
    {
        // Counts drawn rows rather than pin indices, so the two shades alternate even when pins in
        // between are skipped.
        Int32 stripe = 0;
        for (Int32 i = 0; i < getPinCount(); ++i)
        {
            const cPin& p = pins[size_t(i)];
            if (p.kind != PIN_INPUT || !pinDrawn(i, p))
                continue;
            BoxLook::PinRow row;
            const double shade = stripe++ % 2 == 0 ? 0.9 : 0.8;
            row.shade[0] = to255(fill.x * shade), row.shade[1] = to255(fill.y * shade), row.shade[2] = to255(fill.z * shade);
            const Int32 rect[4] = {Int32(M), Int32(p.offset.y - 0.5 * p.rowHeight * z), Int32(look.width - M),
                                   Int32(p.offset.y + 0.5 * p.rowHeight * z)};
            std::copy(rect, rect + 4, row.stripe);
            labelColour(p, row.text);
            row.offset = p.offset;
            row.room = (size.x - 16) * p.zoom;
            row.name = p.name;
            look.rows.push_back(std::move(row));
        }
    }
    // P > z means a preview size above 1, the value that stands for no preview. The backdrop
    // reaches 4 pixels above and below the picture.
    if (previewVisible && P > z)
    {
        const double top = previewPos.y * z;
        const Int32 rect[4] = {Int32(12 * z), Int32(top - 4), Int32(z * (size.x - 12)), Int32(top + P + 4)};
        look.backdrop = true;
        std::copy(rect, rect + 4, look.backdropRect);
    }
    return look;
}

// Repaints only when the look differs from the one last painted. The box owns the result, so the
// caller must not free it.
BaseBitmap* cFuncBox::keptPicture(const BoxLook& look)
{
    if (picture_ != nullptr && look == pictureLook_)
        return picture_;
    GeClipMap* map = GeClipMap::Alloc();
    BaseBitmap* drawn = map != nullptr && paintPicture(*map, look) ? map->GetBitmap() : nullptr;
    if (drawn != nullptr && picture_ == nullptr)
        picture_ = BaseBitmap::Alloc();
    // The bitmap belongs to the clip map and goes with it, so it is copied before the map is
    // freed. On failure the old picture is dropped too, so a stale one can't be taken for current.
    if (drawn == nullptr || picture_ == nullptr || !drawn->CopyTo(picture_))
    {
        GeClipMap::Free(map);
        dropPicture();
        return nullptr;
    }
    GeClipMap::Free(map);
    pictureLook_ = look;
    return picture_;
}

void cFuncBox::dropPicture()
{
    BaseBitmap::Free(picture_);
    pictureLook_ = BoxLook();
}

// Draws back to front: body, preview, pin icons, handles. With reusePicture the body comes from
// the kept picture; without it, it is painted into a temporary map and the kept one stays
// untouched.
void cFuncBox::renderBox(GeUserArea* area, double z, double panX, double panY, bool reusePicture)
{
    if (!shown || area == nullptr)
        return;
    place(z, {panX, panY});
    const BoxLook drawn = look();
    if (drawn.width <= 0 || drawn.height <= 0)
        return;
    const GraphPoint tl = p2s(pos);
    if (reusePicture)
    {
        BaseBitmap* picture = keptPicture(drawn);
        if (picture == nullptr)
            return;
        area->DrawBitmap(picture, Int32(tl.x), Int32(tl.y), drawn.width, drawn.height, 0, 0, drawn.width, drawn.height, 256);
    }
    else
    {
        GeClipMap* map = GeClipMap::Alloc();
        if (map == nullptr || !paintPicture(*map, drawn))
        {
            GeClipMap::Free(map);
            return;
        }
        area->DrawBitmap(map->GetBitmap(), Int32(tl.x), Int32(tl.y), drawn.width, drawn.height, 0, 0, drawn.width, drawn.height, 256);
        GeClipMap::Free(map);
    }

    const double P = z * previewSize;
    // The claim keeps another holder from changing previewBitmap during the copy. If it is taken,
    // the preview is left out of this pass rather than blocking the drawing.
    if (previewVisible && claimPreview())
    {
        const Int32 version = previewVersion.load();
        // Copies only when the version has changed since the last copy; otherwise the private copy
        // is drawn again.
        if (previewBitmap != nullptr && previewDrawBitmap != nullptr && previewBitmap->GetBw() > 1 && version != drawnPreviewVersion_)
        {
            previewBitmap->CopyTo(previewDrawBitmap);
            drawnPreviewVersion_ = version;
        }
        if (previewDrawBitmap != nullptr && previewDrawBitmap->GetBw() > 1)
        {
            const GraphPoint at = p2s(pos + previewPos);
            area->DrawBitmap(previewDrawBitmap, Int32(at.x), Int32(at.y), Int32(P), Int32(P), 0, 0, previewDrawBitmap->GetBw(),
                             previewDrawBitmap->GetBh(), 256);
        }
        releasePreview();
    }

    const BoxIcons& icon = icons();
    for (Int32 i = -1; i < getPinCount(); ++i)
    {
        const cPin& p = i == -1 ? outPin : pins[size_t(i)];
        if (!pinDrawn(i, p))
            continue;
        BaseBitmap* bmp = icon.connectedPin;
        // An input without a source that isn't active shows the empty icon; the output pin always
        // shows the connected one.
        if (i >= 0 && p.source == nullptr && !p.active)
            bmp = icon.emptyPin;
        if (p.highlighted)
            bmp = icon.connectedPin;
        const IconSquare square = pinIconSquare(p, z);
        if (bmp != nullptr)
            area->DrawBitmap(bmp, square.x, square.y, square.edge, square.edge, 0, 0, bmp->GetBw(), bmp->GetBh(), 256);
    }
    auto drawIcon = [&](BaseBitmap* bmp, const GraphPoint& at) {
        if (bmp == nullptr)
            return;
        const IconSquare square = handleSquare(p2s(at), z);
        area->DrawBitmap(bmp, square.x, square.y, square.edge, square.edge, 0, 0, bmp->GetBw(), bmp->GetBh(), 257);
    };
    drawIcon(icon.resize, resizeIconPos);
    drawIcon(state == BOX_COLLAPSED ? icon.state2 : icon.state1, stateIconPos);
}

void cFuncBox::placeHandles()
{
    resizeIconSize = stateIconSize = 8;
    resizeIconPos = {pos.x + size.x - 10, pos.y + size.y - 10};
    stateIconPos = {pos.x + 2, pos.y + 4};
}

// Returns 1 only for a press; drags change the box but return 0. Modes: 2 moves, 3 resizes both
// ways, 4 the width, 5 the height.
Int32 cFuncBox::ProcessMouseOnBox(const PointerEvent& event, double z, const GraphPoint& panNow, Int32 allowResize)
{
    (void)panNow;
    if (!shown)
        return 0;
    mousePos = {double(event.x), double(event.y)};
    if (event.leftDouble)
        switchStates();
    // Turns the mouse pixel into graph units with the values stored by the last place, since the
    // icon and edge tests work in those units.
    const GraphPoint g = (mousePos - pan) / zoom;
    Int32 handled = 0;
    if (event.leftPress)
    {
        if (isOverStateBmp(g.x, g.y))
            switchStates();
        dragMode = allowResize && isOverScalingBmp(g.x, g.y) ? 3 : 2;
        if (dragMode != 3 && allowResize)
        {
            if (std::fabs(pos.x + size.x - g.x) <= 8)
                dragMode = 4;
            // Tested after the right edge, so where both edges are within 8 units and the resize
            // icon wasn't hit, the height wins.
            if (std::fabs(pos.y + size.y - g.y) <= 8)
                dragMode = 5;
        }
        // Recorded after a possible state switch, so a drag starts from the new size. Each later
        // step adds the total mouse travel to these values, so neither rounding nor the minimum
        // size builds up an error; 30 pixels at z = 2 are 15 units.
        dragStart = mousePos;
        dragStartPos = pos;
        dragStartSize = size;
        handled = 1;
    }
    else if (event.leftHeld)
    {
        if (dragMode == 2)
            pos = dragStartPos + (mousePos - dragStart) / z;
        else if (dragMode >= 3 && dragMode <= 5)
        {
            if (dragMode == 3 || dragMode == 4)
                size.x = dragStartSize.x + (mousePos.x - dragStart.x) / z;
            if (dragMode == 3 || dragMode == 5)
                size.y = dragStartSize.y + (mousePos.y - dragStart.y) / z;
            size.x = std::max(size.x, kMinWidth);
            size.y = std::max(size.y, kMinHeight);
            // Keeps the dragged height and fits the preview and pins into it, since pin fractions
            // depend on the size.
            pinDuzenle(0);
        }
    }
    else if (event.leftRelease)
        dragMode = 0;
    return handled;
}
