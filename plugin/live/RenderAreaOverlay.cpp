// The information overlay of the live viewer's image area: bars stacked upwards from the
// bottom edge (statistics, memory, devices) and the row of render-pass buttons.
#include <algorithm>
#include <cstring>

#include "RenderArea.h"
#include "core/MyPrefs.h"
#include "core/StatisticsTexts.h"
#include "export/updatemanager.h"
#include "live/zizuzaLive.h"

namespace {

constexpr Int32 kBarDrawFlags = 0x301;
constexpr Int32 kItemGrid = 32;
constexpr Int32 kItemGap = 48;
constexpr Int32 kSecondColumn = 246;
constexpr Int32 kSecondRow = 36;

// Channels run from 0 to 255; setColour passes them to the clip map unchanged, alpha included.
struct Rgba
{
    Int32 r, g, b, a;
};
constexpr Rgba kLabelColour {255, 255, 255, 255};
constexpr Rgba kValueColour {122, 255, 222, 255};
constexpr Rgba kActiveDevice {222, 255, 255, 255};
constexpr Rgba kIdleDevice {22, 22, 22, 255};

// Besides setting the bar font, this places the button row when no statistics bar is drawn: the
// row then starts one font size above the bottom edge.
Int32 fontSize()
{
    return GeGetCurrentOS() == 2 ? 22 : 24;
}

void setColour(GeClipMap& map, const Rgba& c)
{
    map.SetColor(c.r, c.g, c.b, c.a);
}

// Label in white, value and suffix in the value colour, side by side; the x after the suffix.
Int32 drawInfoText(GeClipMap& map, Int32 x, Int32 y, const String& label, const String& value, const String& suffix)
{
    setColour(map, kLabelColour);
    map.TextAt(x, y, label);
    x += map.GetTextWidth(label);
    setColour(map, kValueColour);
    map.TextAt(x, y, value);
    x += map.GetTextWidth(value);
    map.TextAt(x, y, suffix);
    return x + map.GetTextWidth(suffix);
}

// A fresh copy of a bar image with a clip map drawing on it in the overlay's font.
struct BarCanvas
{
    // The canvas owns this copy, so the bitmap that finish() returns must be drawn before the
    // canvas goes out of scope.
    AutoAlloc<BaseBitmap> bitmap;
    GeClipMap* map = nullptr;

    // Whatever fails here, a missing or empty image, the copy or the clip map, leaves map null.
    // Callers therefore test ok() before they draw or call finish().
    BarCanvas(const BaseBitmap* image, BaseContainer& font)
    {
        if (image == nullptr || !bitmap || image->GetBw() <= 0 || image->GetBh() <= 0 || !image->CopyTo(bitmap))
            return;
        map = GeClipMap::Alloc();
        if (map == nullptr || map->Init(bitmap) != IMAGERESULT_OK)
        {
            // Free takes the pointer by reference and sets it to null, which is what makes ok()
            // false after a failed Init and the destructor's second Free harmless.
            GeClipMap::Free(map);
            return;
        }
        map->BeginDraw();
        map->SetDrawMode(GE_CM_DRAWMODE_BLEND, 255);
        map->SetFont(&font, fontSize());
    }
    ~BarCanvas() { GeClipMap::Free(map); }
    // A copied canvas would free the same clip map twice.
    BarCanvas(const BarCanvas&) = delete;
    BarCanvas& operator=(const BarCanvas&) = delete;
    bool ok() const { return map != nullptr; }
    // Call it once, after the last text and only when ok() is true, because map is used without a
    // test. Drawing has to be ended before the bitmap is shown.
    BaseBitmap* finish()
    {
        map->EndDraw();
        return bitmap;
    }
};

String countText(uint64_t n)
{
    return String::UIntToString(n);
}

} // namespace

// Below 800 pixels the bar stops shrinking and runs out of the area on the right: a 600-pixel area
// with an 800-pixel bar gets 1.0, not 0.75. A bar without a width also gives 1.0, which avoids the
// division by zero.
double overlayScale(Int32 areaWidth, Int32 barWidth)
{
    return barWidth > 0 ? double(std::clamp(areaWidth, 800, 1200)) / barWidth : 1.0;
}

// The limit itself stays in milliseconds: 1000 gives "1000ms.", 1500 gives "1.5sec".
String time2str(double milliseconds)
{
    if (milliseconds > 1000.0)
        return String::FloatToString(milliseconds / 1000.0) + String("sec");
    return String::FloatToString(milliseconds) + String("ms.");
}

String deviceBarName(const char* name, bool usesPriority, uint32_t computeModel)
{
    std::string text = name != nullptr ? name : "";
    static const std::string kMaker = "GeForce ";
    // The search resumes at the place of the cut, where the rest of the name has moved up, so
    // repeated occurrences are removed too. Each round shortens the text, so the loop ends.
    for (size_t at = text.find(kMaker); at != std::string::npos; at = text.find(kMaker, at))
        text.erase(at, kMaker.size());
    String out(text.c_str());
    if (usesPriority)
        out = out + String("[P]");
    // The model comes as ten times its version number: 52 is shown as "[5.2]".
    return out + String("[") + String::FloatToString(computeModel / 10.0) + String("]");
}

Int32 cRenderArea::drawBar(BaseBitmap* bar, Int32 y, double s)
{
    const Int32 w = Int32(bar->GetBw() * s), h = Int32(bar->GetBh() * s);
    DrawBitmap(bar, 0, y, w, h, 0, 0, bar->GetBw(), bar->GetBh(), kBarDrawFlags);
    return h;
}

String cRenderArea::statusLineText()
{
    zizuzaLive* live = RVLLIVE;
    // Read once, so that all parts of the line are chosen for the same stage even if the stage
    // moves on meanwhile.
    const Int32 es = live->exportStatus();
    String text = String(" Check:") + time2str(live->othersTimer.getTimer()) + String("/") + time2str(live->collectTimer.getTimer());
    if (es == EXPORTSTATUS_MATERIALS)
        text = text + String(" Mats");
    else if (es == EXPORTSTATUS_GEOMETRY)
        text = text + String(" Meshing");
    // The comparisons with >= use the stage constants as an ordered scale: a later stage keeps the
    // parts of the earlier ones. Renumbering the constants would change which parts appear.
    if (es >= EXPORTSTATUS_UPDATING)
        text = text + String(" MeshGen:") + time2str(live->exportTimer.getTimer());
    if (es == EXPORTSTATUS_UPDATING)
        text = text + String(" Updating");
    if (es >= EXPORTSTATUS_UPDATE_DONE)
    {
        text = text + String(" Update");
        // Loaded once, so the test and the letters see the same flags. Camera and materials give "
        // Update[CM]:" before the time; with no flags the time follows " Update" directly.
        const Int32 flags = live->lastUpdateFlags.load();
        if (flags != 0)
            text = text + String("[") + updateFlagLetters(flags) + String("]:");
        text = text + time2str(live->liveStatus.updateMilliseconds());
    }
    // Without a send thread the count is 0, and a count of 0 leaves the part out.
    const Int32 meshes = sendThread != nullptr ? sendThread->objectPass.updatedMeshCount : 0;
    if (meshes != 0 && es >= EXPORTSTATUS_GEOMETRY)
        text = text + String(" Mesh:") + String::IntToString(meshes);
    if (es >= EXPORTSTATUS_UPDATE_DONE)
        text = text + String(" Nodes:") + String::IntToString(Int64(live->checker.getNodeCount()));
    const Int32 motionSamples = live->motionProcessor.holderCount();
    if (motionSamples != 0)
        text = text + String(" Mot:") + String::IntToString(motionSamples);
    return text;
}

void cRenderArea::drawStatusLine()
{
    if (rvlPrefs == nullptr || !rvlPrefs->checkGeometry || !rvlPrefs->renderStats)
        return;
    DrawSetTextCol(Vector64(0.6, 0.3, 0.0), COLOR_TRANS);
    DrawText(statusLineText(), 0, 0);
}

void cRenderArea::drawRenderInfo(float progress, Int32 x1, Int32, Int32 x2, Int32 lastRow)
{
    zizuzaLive* live = RVLLIVE;
    // The host's corners are inside the area: the bars end on its last row.
    const Int32 y2 = lastRow + 1;
    if (live == nullptr || rvlPrefs == nullptr)
        return;
    DrawSetPen(Vector64(1, 1, 1));
    Int32 buttonX = 4, buttonY = y2 - fontSize();
    // Drawn before the level test below, so the status line also appears at information level 0,
    // where no bars are drawn.
    drawStatusLine();
    const Int32 infoLevel = rvlPrefs->infoMode;
    if (infoLevel == 0 || overlay.line == nullptr)
        return;
    // The bars' canvases take their font from fontSettings, so it has to be filled before the
    // first of them is made.
    GeClipMap::GetDefaultFont(0, &fontSettings);
    // Both corners belong to the area, hence the + 1: columns 0 to 599 are 600 pixels.
    const double s = overlayScale(x2 - x1 + 1, overlay.line->GetBw());
    // Buttons grow with the bars. At scale 1 the factor is 2.2, and drawButtons makes them 70 by
    // 35 pixels from 32 by 16.
    buttonScale = 2.2 * s;
    DrawSetPen(Vector64(0.4, 0.48, 0.4));
    // Without the statistics bar the other bars start at the bottom edge.
    Int32 stackY = y2;
    // This bar comes first because it hands renderInfo to the statistics call, and the memory bars
    // read the same member afterwards.
    if (rvlPrefs->renderStats && drawStatisticsBar(progress, y2, s, infoLevel))
    {
        // The button row sits directly above the statistics bar, one button height and 2 pixels
        // up. With y2 at 300, a bar 60 pixels high and scale 1 this is 300 - 60 - 35.2 - 2, cut to
        // 202.
        buttonY = Int32(y2 - overlay.line->GetBh() * s - 16 * buttonScale - 2);
        stackY = Int32(y2 - overlay.line->GetBh() * s - 2);
    }
    if (rvlPrefs->textureStats && infoLevel > 1 && overlay.memory != nullptr)
        drawMemoryBars(s, stackY, buttonX);
    // The lock is tested last, so it is taken only when the device bars will be drawn, and the
    // unlock below matches it. If it is not granted, this redraw goes without device bars.
    if (infoLevel > 2 && rvlPrefs->gpuStats && overlay.gpu != nullptr && live->apiWrapper.lock())
    {
        drawDeviceBars(s, stackY);
        live->apiWrapper.unlock();
    }
    stackTop = stackY;
    // The buttons hang on the texture preference but not on level 2: at level 1 they start at x =
    // 4, and once a memory bar is drawn they start to its right.
    if (rvlPrefs->textureStats)
    {
        DrawSetTextCol(Vector64(0.5, 0.85, 0.65), COLOR_TRANS);
        drawButtons(buttonX, buttonY);
    }
}

// The statistics bar on the bottom edge, with the progress drawn over it; false when the bar
// could not be drawn.
bool cRenderArea::drawStatisticsBar(float progress, Int32 y2, double s, Int32 infoLevel)
{
    BarCanvas bar(overlay.line, fontSettings);
    if (!bar.ok())
        return false;
    String percent, samples, time, spp, extra;
    RVLLIVE->apiWrapper.getZizuzaStatisticsString(Zizuza::RenderPassId(0), infoLevel, percent, samples, time, spp, renderInfo, extra);
    const std::pair<const char*, String> items[] = {
        {"Rendering: ", percent},
        {"Ms/sec: ", samples},
        {"Time: ", time},
        {"Spp/maxspp: ", spp},
        {"Tri: ", LSS(Int32(renderInfo.triangles)) + String("/") + LSS(Int32(renderInfo.displacedTriangles))},
        {"Mesh: ", LSS(Int32(renderInfo.meshes))},
        {"Hair: ", LSS(Int32(renderInfo.hairSegments))},
    };
    // Each item starts at a multiple of 32, so small changes in a value's width often leave the
    // items after it in place. A text ending at 150 puts the next one at 198, rounded down to 192;
    // the gap is therefore 17 to 48 pixels. The first item starts at 0, since 4 is rounded down as
    // well.
    Int32 x = 4;
    for (const auto& item : items)
        x = drawInfoText(*bar.map, x / kItemGrid * kItemGrid, 0, String(item.first), item.second, String()) + kItemGap;
    const Int32 bw = overlay.line->GetBw(), bh = overlay.line->GetBh();
    infoBarTop = Int32(y2 - bh * s);
    drawBar(bar.finish(), infoBarTop, s);
    // Painted onto the area after the bar, which would otherwise cover it. The offsets 41 and 10
    // are pixels of the unscaled bar image. Half progress on an 800-pixel bar at scale 1 ends at x
    // = 399; at zero the right edge would lie left of the start, so nothing is drawn.
    if (progress > 0.0f)
    {
        DrawSetPen(Vector64(68, 220, 97) / 255.0);
        const Int32 top = Int32(y2 - bh * s + 41 * s);
        DrawRectangle(1, top, Int32(progress * bw * s - 1), Int32(top + 10 * s));
    }
    return true;
}

// The memory bars stacked above stackY: video memory, the texture counts, and out-of-core
// memory where the engine uses it. The pass buttons go right of them.
void cRenderArea::drawMemoryBars(double s, Int32& stackY, Int32& buttonX)
{
    const String grey = String("Grey8/16: ") + countText(renderInfo.grey8Textures) + String("/") + countText(renderInfo.grey16Textures);
    const String rgb = String("Rgb32/64: ") + countText(renderInfo.rgb32Textures) + String("/") + countText(renderInfo.rgb64Textures);
    // Draws one bar with the given text and only then moves stackY up to the bar's top. A canvas
    // that fails changes neither stackY nor buttonX, so it leaves no gap in the stack.
    auto memoryBar = [&](auto&& draw) {
        BarCanvas bar(overlay.memory, fontSettings);
        if (!bar.ok())
            return;
        draw(*bar.map);
        const Int32 mw = overlay.memory->GetBw(), mh = overlay.memory->GetBh();
        drawBar(bar.finish(), Int32(stackY - mh * s), s);
        buttonX = Int32(mw * s + 8);
        stackY = Int32(stackY - mh * s);
    };
    memoryBar([&](GeClipMap& map) {
        // Each call starts at the x the previous one returned, so the three sizes join into one
        // text with white slashes between coloured values.
        Int32 x = drawInfoText(map, 4, 0, String("Used/free/total vram: "), MSS(renderInfo.usedMemory), String());
        x = drawInfoText(map, x, 0, String("/"), MSS(renderInfo.freeMemory), String());
        drawInfoText(map, x, 0, String("/"), MSS(renderInfo.totalMemory), String());
        // The counts are passed as labels with empty values, which draws them white.
        drawInfoText(map, 4, kSecondRow, grey, String(), String());
        drawInfoText(map, kSecondColumn, kSecondRow, rgb, String(), String());
    });
    memoryBar([&](GeClipMap& map) {
        drawInfoText(map, 4, 0, grey, String(), String());
        drawInfoText(map, kSecondColumn, 0, rgb, String(), String());
    });
    if (Zizuza::ApiRenderEngine::outOfCoreEnabled())
    {
        uint64_t used = 0, limit = 0, process = 0, systemUsed = 0, systemTotal = 0;
        Zizuza::ApiRenderEngine::getOutOfCoreMemoryUsage(used, limit, process, systemUsed, systemTotal);
        memoryBar([&](GeClipMap& map) {
            const Int32 x = drawInfoText(map, 4, 0, String("Out-of-core used/max:"), MSS(used), String());
            drawInfoText(map, x, 0, String("/"), MSS(limit), String());
        });
    }
    // Separates the memory bars from the device bars above them.
    stackY -= 2;
}

// One bar per render device above stackY, the last device lowest, lit while it renders.
void cRenderArea::drawDeviceBars(double s, Int32& stackY)
{
    const Int32 gh = overlay.gpu->GetBh();
    // The index is signed so that the countdown can pass 0 and stop; with no devices it starts at
    // -1 and draws nothing.
    for (Int32 i = Int32(Zizuza::ApiRenderEngine::getDeviceCount()) - 1; i >= 0; --i)
    {
        BarCanvas bar(overlay.gpu, fontSettings);
        if (!bar.ok())
            continue;
        const uint32_t index = uint32_t(i);
        setColour(*bar.map, Zizuza::ApiRenderEngine::getRenderDeviceActivity(index) ? kActiveDevice : kIdleDevice);
        bar.map->TextAt(4, 0,
                        deviceBarName(Zizuza::ApiRenderEngine::getDeviceName(index), Zizuza::ApiRenderEngine::deviceUsesPriority(index),
                                      Zizuza::ApiRenderEngine::getDeviceComputeModel(index)));
        drawBar(bar.finish(), Int32(stackY - gh * s), s);
        stackY -= Int32(gh * s);
    }
}

cButton* cRenderArea::addButton(const String& text, Int32 x, Int32 y, Int32 width, Int32 height, Int32 id)
{
    buttons.Push(cButton(text, x, y, width, height, id));
    // The pointer leads into the array, so it holds only until the next Push or FreeArray.
    return &buttons[buttons.GetCount() - 1];
}

void cRenderArea::drawButtons(Int32 x, Int32 y)
{
    Zizuza::Vec2<uint32_t> size {};
    uint64_t changeLevel = 0;
    Zizuza::ApiArray<Zizuza::RenderPassStats> passes {};
    // The engine fills passes and gets it back at the end of this method, so a new early return in
    // between would have to free it too.
    Zizuza::ApiRenderEngine::getAllRenderPassesStatistics(size, changeLevel, passes);
    const Int32 width = Int32(32 * buttonScale), height = Int32(16 * buttonScale);
    const Int count = Int(passes.size);
    // The buttons are rebuilt only when their number changes and otherwise live on from redraw to
    // redraw. Fewer than two passes leave nothing to choose, so the row is emptied.
    if (count > 1 && count != buttons.GetCount())
    {
        buttons.FreeArray();
        for (Int i = 0; i < count; ++i)
        {
            const Zizuza::RenderPassId id = Zizuza::RenderPassId(passes.data[i].renderPassId);
            const char* name = Zizuza::ApiInfo::renderPassShortName(id);
            addButton(String(name != nullptr ? name : ""), 0, y, width, height, Int32(id));
        }
    }
    else if (count < 2)
        buttons.FreeArray();
    double at = x;
    for (Int i = 0; i < buttons.GetCount(); ++i)
    {
        cButton& b = buttons[i];
        if (i < count)
            b.progress = passes.data[i].calculatedProgress();
        // Place and size are set anew at each redraw, since both follow the area's size and the
        // bars above. With a width of 70 and a start at 4 the buttons stand at 4, 75 and 146, one
        // pixel apart.
        b.x = at;
        b.y = y;
        b.width = width;
        b.height = height;
        b.renderButton(this, 1, 0, 0);
        at += width + 1;
    }
    Zizuza::ApiRenderEngine::freeRenderPassStatistics(passes);
}
