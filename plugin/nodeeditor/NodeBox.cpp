#include "NodeBox.h"

#include <algorithm>
#include <cmath>

#include "GeClipMap.h"
#include "core/MyPrefs.h"
#include "live/zizuzaLive.h"

namespace {

constexpr double kLineHeight = 11.0;
constexpr double kMinWidth = 50.0;
constexpr double kMinHeight = 24.0;

// The five icons, read once from the plug-in's res folder.
struct BoxIcons
{
    BaseBitmap* emptyPin = nullptr;
    BaseBitmap* connectedPin = nullptr;
    BaseBitmap* resize = nullptr;
    BaseBitmap* state1 = nullptr;
    BaseBitmap* state2 = nullptr;
};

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

const BoxIcons& icons()
{
    static const BoxIcons loaded = [] {
        BoxIcons i;
        i.emptyPin = loadIcon("nodes_emptypin.png");
        i.connectedPin = loadIcon("nodes_conpin.png");
        i.resize = loadIcon("node_resize.png");
        i.state1 = loadIcon("nodeState1.png");
        i.state2 = loadIcon("nodeState2.png");
        return i;
    }();
    return loaded;
}

Int32 to255(double component)
{
    return Int32(std::clamp(component * 255.0, 0.0, 255.0));
}

struct CategoryColour
{
    Int32 category;
    Vector64 MyPrefs::*colour;
};

const CategoryColour kHeadColours[] = {
    {CAT_GENERATOR, &MyPrefs::generatorsColor},     {CAT_TEXTURE, &MyPrefs::texturesColor},
    {CAT_MAP, &MyPrefs::mappingsColor},             {CAT_TRANSFORM, &MyPrefs::transProjColor},
    {CAT_PROJECTION, &MyPrefs::transProjColor},     {CAT_MATERIAL, &MyPrefs::materialsColor},
    {CAT_EMISSION, &MyPrefs::emissionsColor},       {CAT_MEDIUM, &MyPrefs::mediumsColor},
    {CAT_DISPLACEMENT, &MyPrefs::displacementsColor},
};

} // namespace

const MyPrefs& nodePrefs()
{
    static const MyPrefs defaults;
    return rvlPrefs != nullptr ? *rvlPrefs : defaults;
}

double GraphPoint::distance(const GraphPoint& o) const
{
    return std::hypot(x - o.x, y - o.y);
}

void cPin::resetConn()
{
    sourceId = -1;
    active = 0;
    source = nullptr;
}

void cPin::drawText(GeClipMap& map, double width) const
{
    if (kind != PIN_INPUT)
        return;
    const Vector64 text = nodePrefs().nodeTextColor;
    Int32 r = to255(text.x), g = to255(text.y), b = to255(text.z);
    if (active)
        r = g = b = 220;
    else if (highlighted)
        r = 155, g = 220, b = 155;
    else if (source != nullptr)
        r = 248, g = 169, b = 0;
    else
        r = g = b = 180;
    map.SetColor(r, g, b, 255);
    map.TextAt(Int32(offset.x + 10 * zoom), Int32(offset.y - map.GetTextHeight() / 2.0 - 1), clipText(map, width * zoom, name));
}

GraphPoint cConnectLine::calcBezier(const GraphPoint& p0, const GraphPoint& p1, const GraphPoint& p2, const GraphPoint& p3, double t)
{
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t);
}

void cConnectLine::calcDivisionPoints(double s)
{
    points.clear();
    const double d = std::trunc(std::fabs(0.5 * (end.x - start.x)));
    const GraphPoint p1 {start.x + d * s, start.y};
    const GraphPoint p2 {end.x - d * s, end.y};
    for (double t = 0; t <= 1; t += 0.04)
        points.push_back(calcBezier(start, p1, p2, end, t));
}

Int32 cConnectLine::isOverLine(const GraphPoint& p) const
{
    double best = 8;
    for (const GraphPoint& q : points)
        best = std::min(best, q.distance(p));
    return best < 8 ? Int32(best) : -1;
}

String clipText(const GeClipMap& map, double maxWidth, const String& text)
{
    if (map.GetTextWidth(text) < maxWidth)
        return text;
    std::string s = text.GetStdString();
    while (!s.empty())
    {
        // Whole UTF-8 characters only.
        do
            s.pop_back();
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80);
        if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0xC0)
            s.pop_back();
        if (map.GetTextWidth(String(s)) < maxWidth - 12)
            break;
    }
    return String(s);
}

cFuncBox::cFuncBox()
{
    init();
}

cFuncBox::cFuncBox(Int32 type, Int32 id, double x, double y, double w, double h, Int32 category)
{
    init();
    this->id = id;
    this->type = type;
    pos = {x, y};
    size = {w, h};
    this->category = category;
}

cFuncBox::~cFuncBox()
{
    BaseBitmap::Free(previewBitmap);
    BaseBitmap::Free(previewDrawBitmap);
    BaseLink::Free(hostLink);
}

void cFuncBox::init()
{
    hostLink = BaseLink::Alloc();
    previewBitmap = BaseBitmap::Alloc();
    previewDrawBitmap = BaseBitmap::Alloc();
    if (previewBitmap != nullptr)
        previewBitmap->Init(1, 1, 24);
    pinDuzenle(0);
}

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

void cFuncBox::restoreSate()
{
    if (previousState == state)
        return;
    state = previousState;
    processState(state);
}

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
    pinDuzenle(0);
}

void cFuncBox::changePreviewSize(double s)
{
    if (showPreview && previewVisible && s != previewSize)
        previewDirty.store(1);
    previewSize = s;
}

void cFuncBox::pinDuzenle(Int32 adjustHeight)
{
    const double f = adjustHeight ? 1.4 : 1.5;
    inputCount = 0;
    for (const cPin& p : pins)
        if (p.kind == PIN_INPUT && p.visible && p.enabled)
            ++inputCount;
    headerHeight = 1.5 * kLineHeight;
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
    first += 0.5 * pinStep;
    Int32 k = 0;
    for (cPin& p : pins)
    {
        p.rowHeight = pinStep * h;
        p.textSize = 11;
        if (p.kind == PIN_INPUT && p.visible && p.enabled && w > 0)
            p.relPos = {6 / w, k++ * pinStep + first};
    }
    applyColors();
    if (w > 0 && h > 0)
        outPin.relPos = {1 - 6 / w, 0.5 * headerHeight / h};
}

void cFuncBox::applyColors()
{
    for (const CategoryColour& c : kHeadColours)
        if (c.category == category)
        {
            headColor = nodePrefs().*c.colour;
            return;
        }
}

void cFuncBox::renderBox(GeUserArea* area, double z, double panX, double panY)
{
    if (!shown || area == nullptr)
        return;
    zoom = z;
    pan = {panX, panY};
    const double P = z * previewSize, S = 8 * z, M = 12 * z;
    const GraphPoint tl = p2s(pos), br = p2s(pos + size);
    const Int32 W = Int32(br.x - tl.x), H = Int32(br.y - tl.y);
    const double Hh = headerHeight * z;
    if (W <= 0 || H <= 0)
        return;
    GeClipMap* map = GeClipMap::Alloc();
    if (map == nullptr || map->Init(W, H, 32) != IMAGERESULT_OK)
    {
        GeClipMap::Free(map);
        return;
    }
    map->BeginDraw();
    map->SetDrawMode(GE_CM_DRAWMODE_BLEND, 256);
    BaseContainer font;
    GeClipMap::GetDefaultFont(0, &font);
    map->SetFont(&font, 11 * z);
    const Int32 alpha = disabled ? 100 : 255;
    const MyPrefs& prefs = nodePrefs();
    const Vector64 fill = prefs.nodeFillColor;
    map->SetColor(to255(fill.x), to255(fill.y), to255(fill.z), alpha);
    map->FillRect(0, 0, W, H);
    // Category colours are 0..1, the unset header colour is on the 0..255 scale already.
    const double headScale = headColor.x > 1 || headColor.y > 1 || headColor.z > 1 ? 1.0 : 255.0;
    auto headComponent = [&](double c) { return Int32(std::clamp(c * headScale, 0.0, 255.0)); };
    map->SetColor(headComponent(headColor.x), headComponent(headColor.y), headComponent(headColor.z), alpha);
    map->FillRect(0, 0, W, Int32(Hh));
    if (selected)
        map->SetColor(255, 170, 24, 255);
    else if (apiNode == nullptr)
        map->SetColor(197, 44, 0, 255);
    else
        map->SetColor(55, 55, 55, 255);
    map->Rect(0, 0, W - 1, H - 1);
    map->SetColor(220, 220, 220, alpha);
    map->TextAt(Int32(M + 2), 0, clipText(*map, z * size.x - 2 * M, name));

    const Int32 stripes[2] = {0, 1};
    Int32 stripe = 0;
    auto forEachDrawnPin = [&](auto&& call) {
        for (Int32 i = -1; i < getPinCount(); ++i)
        {
            cPin& p = i == -1 ? outPin : pins[size_t(i)];
            if (p.kind == PIN_VALUE)
                continue;
            call(i, p);
        }
    };
    forEachDrawnPin([&](Int32 i, cPin& p) {
        p.screenPos = p2s(getPinAbsPos(i));
        p.offset = getPinRelPosition(i) * z;
        p.hitRadius = S;
        p.zoom = z;
        if ((i >= 0 && (state == BOX_COMPACT || state == BOX_COLLAPSED)) || !p.enabled)
            return;
        if (disabled)
            return;
        if (p.kind == PIN_INPUT)
        {
            const double shade = stripes[stripe++ % 2] == 0 ? 0.9 : 0.8;
            map->SetColor(to255(fill.x * shade), to255(fill.y * shade), to255(fill.z * shade), 255);
            map->FillRect(Int32(M), Int32(p.offset.y - 0.5 * p.rowHeight * z), Int32(W - M), Int32(p.offset.y + 0.5 * p.rowHeight * z));
        }
        p.drawText(*map, size.x - 16);
    });
    if (previewVisible && P > z)
    {
        const double top = previewPos.y * z;
        map->SetColor(73, 73, 73, 255);
        map->FillRect(Int32(12 * z), Int32(top - 4), Int32(z * (size.x - 12)), Int32(top + P + 4));
    }
    map->EndDraw();
    area->DrawBitmap(map->GetBitmap(), Int32(tl.x), Int32(tl.y), W, H, 0, 0, W, H, 256);
    GeClipMap::Free(map);

    if (previewVisible && claimPreview())
    {
        if (previewBitmap != nullptr && previewDrawBitmap != nullptr && previewBitmap->GetBw() > 1)
            previewBitmap->CopyTo(previewDrawBitmap);
        if (previewDrawBitmap != nullptr && previewDrawBitmap->GetBw() > 1)
        {
            const GraphPoint at = p2s(pos + previewPos);
            area->DrawBitmap(previewDrawBitmap, Int32(at.x), Int32(at.y), Int32(P), Int32(P), 0, 0, previewDrawBitmap->GetBw(),
                             previewDrawBitmap->GetBh(), 256);
        }
        releasePreview();
    }

    const BoxIcons& icon = icons();
    forEachDrawnPin([&](Int32 i, cPin& p) {
        if ((i >= 0 && (state == BOX_COMPACT || state == BOX_COLLAPSED)) || !p.enabled)
            return;
        BaseBitmap* bmp = icon.connectedPin;
        if (i >= 0 && p.source == nullptr && !p.active)
            bmp = icon.emptyPin;
        if (p.highlighted)
            bmp = icon.connectedPin;
        if (bmp != nullptr)
            area->DrawBitmap(bmp, Int32(p.screenPos.x - S / 2), Int32(p.screenPos.y - S / 2), Int32(S), Int32(S), 0, 0, bmp->GetBw(),
                             bmp->GetBh(), 256);
    });
    placeHandles();
    auto drawIcon = [&](BaseBitmap* bmp, const GraphPoint& at) {
        if (bmp == nullptr)
            return;
        const GraphPoint s = p2s(at);
        area->DrawBitmap(bmp, Int32(s.x), Int32(s.y), Int32(8 * z), Int32(8 * z), 0, 0, bmp->GetBw(), bmp->GetBh(), 257);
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

Int32 cFuncBox::ProcessMouseOnBox(const PointerEvent& event, double z, const GraphPoint& panNow, Int32 allowResize)
{
    (void)panNow;
    if (!shown)
        return 0;
    mousePos = {double(event.x), double(event.y)};
    if (event.leftDouble)
        switchStates();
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
            if (std::fabs(pos.y + size.y - g.y) <= 8)
                dragMode = 5;
        }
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
            pinDuzenle(0);
        }
    }
    else if (event.leftRelease)
        dragMode = 0;
    return handled;
}
