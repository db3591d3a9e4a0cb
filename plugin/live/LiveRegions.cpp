// The live controller's render regions, display pass and live image.
#include "LiveRegions.h"

#include "zizuzaLive.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "LiveImage.h"
#include "TimerMessage.h"
#include "core/MyPrefs.h"
#include "core/PluginIds.h"
#include "core/VideoPostIds.h"
#include "export/updatemanager.h"
#include "settings/Settings.h"

namespace {

// Rectangles narrower than this in both directions are clicks, not regions.
constexpr Int32 kSmallestRegion = 16;
// Half the extent a crossed settings region gets around its right (bottom) border.
constexpr double kCrossedHalf = 16.0;
// Ids from here up get the checkerboard in applyDisplayPass whatever the settings say.
constexpr Zizuza::RenderPassId kFirstInfoPass = Zizuza::RenderPassId(100000);
constexpr Int32 kCheckerCell = 12;

// Negative coordinates are lifted to 0 before the cast, since -1 as an unsigned value would wrap
// to 4294967295.
Zizuza::Vec2<uint32_t> corner(Int32 x, Int32 y)
{
    return Zizuza::Vec2<uint32_t>::make(uint32_t(std::max(0, x)), uint32_t(std::max(0, y)));
}

// The engine's region holds its last pixel, where the plug-in's rectangles end one past it:
// a region to the image's right or bottom edge ends on the image's last pixel.
Zizuza::Vec2<uint32_t> lastPixel(Int32 xEnd, Int32 yEnd)
{
    return corner(xEnd - 1, yEnd - 1);
}

void setEngineRegion(Int32 x0, Int32 y0, Int32 xEnd, Int32 yEnd)
{
    Zizuza::ApiRenderEngine::setRenderRegion(true, corner(x0, y0), lastPixel(xEnd, yEnd));
}

// A snapshot of the engine's region, both corners inclusive. It does not follow later
// setRenderRegion calls, so processRegions reads it anew after each change.
struct EngineRegion
{
    bool active = false;
    Zizuza::Vec2<uint32_t> min {}, max {};

    static EngineRegion read()
    {
        EngineRegion r;
        Zizuza::ApiRenderEngine::getRenderRegion(r.active, r.min, r.max);
        return r;
    }
    // Takes the plug-in's form of a rectangle, one past the last pixel: an x1 of 96 matches an
    // engine max.x of 95.
    bool same(bool on, Int32 x0, Int32 y0, Int32 x1, Int32 y1) const
    {
        const Zizuza::Vec2<uint32_t> last = lastPixel(x1, y1);
        return active == on && Int32(min.x) == x0 && Int32(min.y) == y0 && max.x == last.x && max.y == last.y;
    }
};

// A fraction of the frame from the render settings; a value that is no number counts as none.
double frameFraction(const BaseContainer* data, Int32 id)
{
    const double v = data->GetFloat(id);
    // A NaN would pass through std::clamp unchanged and leave the later cast to Int32 undefined.
    return std::isfinite(v) ? v : 0.0;
}

Int32 byte(double v)
{
    // The cast cuts the fraction off rather than rounding: 127.9 becomes 127.
    return std::clamp(Int32(v), 0, 255);
}

} // namespace

Int32 checkerGrey(Int32 column, Int32 row)
{
    // Integer division numbers the cells, and the parity of the sum picks the grey: column 0, row
    // 0 gives 140, column 12, row 0 gives 159, column 12, row 12 gives 140 again.
    return (column / kCheckerCell + row / kCheckerCell) % 2 == 0 ? 140 : 159;
}

// Call it once the pictures are set in c, or they would come back after being dropped here. Pass 0
// keeps them, pass 5 loses them, and pass 100000 loses them and gets the checkerboard too.
void applyDisplayPass(LiveComposition& c, int32_t renderPassId)
{
    if (renderPassId >= int32_t(kFirstInfoPass))
        c.checker = true;
    if (renderPassId != 0)
        c.background = c.foreground = c.foregroundAlpha = nullptr;
}

// Builds one row in a fixed order: background, foreground, alpha view, checkerboard. e stays the
// engine's pixel throughout while o collects the result; out needs room for 4 * width bytes.
void composeLiveRow(const uint8_t* engineRow, Int32 width, Int32 row, const LiveComposition& c, uint8_t* out)
{
    // With an offset of 10, image row 10 shows picture row 0. Rows above it turn negative and
    // covers() rejects them.
    const Int32 pictureRow = row - c.pictureOffset;
    auto covers = [&](const BaseBitmap* b, Int32 column) {
        return b != nullptr && pictureRow >= 0 && pictureRow < b->GetBh() && column < b->GetBw();
    };
    for (Int32 j = 0; j < width; ++j)
    {
        const uint8_t* e = engineRow + 4 * j;
        Int32 o[4] = {e[0], e[1], e[2], e[3]};
        if (covers(c.background, j))
        {
            UInt16 r = 0, g = 0, b = 0;
            c.background->GetPixel(j, pictureRow, &r, &g, &b);
            // The engine's alpha weighs its pixel against the picture: alpha 51 is 0.2, so engine
            // 100 over picture 200 gives 20 + 160 = 180.
            const double a = e[3] / 255.0;
            o[0] = byte(e[0] * a + (1.0 - a) * r);
            o[1] = byte(e[1] * a + (1.0 - a) * g);
            o[2] = byte(e[2] * a + (1.0 - a) * b);
            // Opaque from here on, so the checkerboard step leaves this pixel as it is.
            o[3] = 255;
        }
        // The foreground blends against the engine's pixel in e, not against o, so with a
        // foreground set the background's result is replaced.
        if (c.foreground != nullptr)
        {
            // Rows the foreground does not cover show the engine pixel.
            for (Int32 k = 0; k < 4; ++k)
                o[k] = e[k];
            if (covers(c.foreground, j))
            {
                // alpha starts at full, so a foreground without an alpha channel covers the
                // engine's pixel completely.
                UInt16 r = 0, g = 0, b = 0, alpha = 255;
                c.foreground->GetPixel(j, pictureRow, &r, &g, &b);
                if (c.foregroundAlpha != nullptr)
                    c.foreground->GetAlphaPixel(const_cast<BaseBitmap*>(c.foregroundAlpha), j, pictureRow, &alpha);
                // The value read is 16 bits wide; the limit keeps f within 0 to 1.
                const double f = std::min<double>(alpha, 255.0) / 255.0;
                o[0] = byte(r * f + (1.0 - f) * e[0]);
                o[1] = byte(g * f + (1.0 - f) * e[1]);
                o[2] = byte(b * f + (1.0 - f) * e[2]);
                o[3] = byte(255.0 * f + (1.0 - f) * e[3]);
            }
        }
        // This is the engine's own alpha, so the pictures have no influence on it. It also lands
        // in o[3], by which the checkerboard below is weighed.
        if (c.showAlpha)
            o[0] = o[1] = o[2] = o[3] = e[3];
        if (c.checker)
        {
            const double a = o[3] / 255.0;
            // Uses the image row, not pictureRow, so the pattern stays put when the picture offset
            // changes.
            const Int32 grey = checkerGrey(j, row);
            for (Int32 k = 0; k < 3; ++k)
                o[k] = byte(o[k] * a + (1.0 - a) * grey);
        }
        for (Int32 k = 0; k < 4; ++k)
            out[4 * j + k] = uint8_t(o[k]);
    }
}

// Only records and requests the pass. drawRenderImage goes by the pass id the delivered image
// carries, not by the value stored here.
void LiveRegions::setDisplayPass(Zizuza::RenderPassId pass, Zizuza::PinId)
{
    // The pin follows from the pass through the settings' pass table.
    live.displayPass.store(Int32(pass));
    enableDisplayPass(pass);
}

void LiveRegions::enableDisplayPass(Zizuza::RenderPassId pass)
{
    Zizuza::ApiArray<Zizuza::RenderPassId> passes {};
    Zizuza::ApiRenderEngine::asyncTonemapRenderPasses(passes);
    const bool present = std::find(passes.data, passes.data + passes.size, pass) != passes.data + passes.size;
    // The search must be finished before this call, as it reads the array being released.
    Zizuza::ApiRenderEngine::freeTonemapPasses(passes);
    if (present)
        return;
    // The new list names this pass alone, not the earlier ones as well. It points at a local
    // array, so it is not given to freeTonemapPasses.
    Zizuza::RenderPassId only[1] = {pass};
    Zizuza::ApiArray<Zizuza::RenderPassId> wanted {};
    wanted.data = only;
    wanted.size = 1;
    Zizuza::ApiRenderEngine::setAsyncTonemapRenderPasses(wanted);
}

// Does not restart the render itself. 0 also comes back for null data and for a region that ends
// up empty.
Int32 LiveRegions::setRenderRegionFromRenderSettings(BaseContainer* renderData)
{
    if (renderData == nullptr)
        return 0;
    settingsRegion = renderData->GetBool(RDATA_RENDERREGION) ? 1 : 0;
    const EngineRegion engine = EngineRegion::read();
    bool changed = engine.active != (settingsRegion != 0);
    if (!settingsRegion)
    {
        if (changed)
            Zizuza::ApiRenderEngine::setRenderRegion(false, corner(0, 0), corner(0, 0));
        return changed ? 1 : 0;
    }
    double left = live.width * frameFraction(renderData, RDATA_REGION_LEFT);
    double top = live.height * frameFraction(renderData, RDATA_REGION_TOP);
    // Right and bottom are fractions measured inward from their own borders: at width 960 a right
    // fraction of 0.25 puts the border at 720.
    double right = live.width - live.width * frameFraction(renderData, RDATA_REGION_RIGHT);
    double bottom = live.height - live.height * frameFraction(renderData, RDATA_REGION_BOTTOM);
    if (left >= right)
    {
        // left has to be set first, while right still holds its old value. At width 100, borders
        // of 80 and 50 become 34 and 66.
        left = right - kCrossedHalf;
        right = right + kCrossedHalf;
    }
    if (top >= bottom)
    {
        top = bottom - kCrossedHalf;
        bottom = bottom + kCrossedHalf;
    }
    // Every border inside the image, so the integer corners below exist for any fraction.
    left = std::clamp(left, 0.0, double(live.width));
    top = std::clamp(top, 0.0, double(live.height));
    right = std::clamp(right, 0.0, double(live.width));
    bottom = std::clamp(bottom, 0.0, double(live.height));
    live.regionLeft = Int32(left);
    live.regionTop = Int32(top);
    live.regionRight = Int32(right);
    live.regionBottom = Int32(bottom);
    // Borders beyond the image collapse onto its edge: at width 100, a left of 120 and a right of
    // 150 both become 100. The engine is then left as it is.
    if (right - left <= 0.0 || bottom - top <= 0.0)
        return 0;
    if (!engine.same(true, live.regionLeft, live.regionTop, live.regionRight, live.regionBottom))
        changed = true;
    if (changed)
        setEngineRegion(live.regionLeft, live.regionTop, live.regionRight, live.regionBottom);
    return changed ? 1 : 0;
}

// The engine holds a single region, so with several rectangles the one left with the lowest index
// is handled last and stays in force.
void LiveRegions::processRegions()
{
    EngineRegion engine = EngineRegion::read();
    if (!live.regionsEnabled)
    {
        if (engine.active)
            Zizuza::ApiRenderEngine::setRenderRegion(false, engine.min, engine.max);
        return;
    }
    // Backwards, because Remove(i) shifts only the entries after i, which have been visited
    // already.
    for (Int i = live.regions.GetCount() - 1; i >= 0; --i)
    {
        const cRegion& r = live.regions[i];
        // A drag to the left or upward leaves a negative size: x 50 with width -20 becomes 30 to
        // 50.
        Int32 x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
        Int32 y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
        // Both sides must be small, so a 100 by 4 strip stays. The size is taken before clamping:
        // a drag from pixel 95 to 140 in a 96 wide image passes and ends as one column.
        if (x1 - x0 < kSmallestRegion && y1 - y0 < kSmallestRegion)
        {
            live.regions.Remove(i);
            continue;
        }
        // The engine refuses corners outside its image and would keep its old region while the
        // viewer draws the new one: clamp to the image and draw what is rendered.
        const Int32 w = live.width, h = live.height;
        // std::clamp requires its upper limit not to lie below the lower one, hence the max for a
        // negative image size.
        x0 = std::clamp(x0, 0, std::max(w, 0));
        x1 = std::clamp(x1, 0, std::max(w, 0));
        y0 = std::clamp(y0, 0, std::max(h, 0));
        y1 = std::clamp(y1, 0, std::max(h, 0));
        if (x1 <= x0 || y1 <= y0)
        {
            live.regions.Remove(i);
            continue;
        }
        cRegion& drawn = live.regions[i];
        drawn.x = x0, drawn.y = y0, drawn.width = x1 - x0, drawn.height = y1 - y0;
        BaseDocument* doc = live.getActDoc();
        RenderData* renderData = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
        if (renderData != nullptr)
        {
            const BaseContainer* rd = renderData->GetDataInstance();
            const double W = rd->GetFloat(RDATA_XRES), H = rd->GetFloat(RDATA_YRES);
            // The safe area border is split evenly above and below the frame, so the frame's own
            // height is what remains without it.
            const Int32 viewerHeight = live.height - live.safeAreaBorder;
            // No size to scale by: the video posts keep their region rather than get NaN.
            if (W > 0.0 && H > 0.0 && live.width > 0 && viewerHeight > 0)
            {
                // The posts store fractions of the frame. With W 1920 and a viewer width of 960,
                // sx is 2, and an x0 of 240 gives 480 / 1920 = 0.25.
                const double sx = W / live.width, sy = H / viewerHeight;
                const Int32 b = live.safeAreaBorder / 2;
                for (BaseVideoPost* vp = renderData->GetFirstVideoPost(); vp != nullptr; vp = vp->GetNext())
                {
                    if (vp->GetType() != ID_ZIZUZA_VIDEO_POST)
                        continue;
                    BaseContainer* data = vp->GetDataInstance();
                    data->SetFloat(VP_REGION_VALUE_LEFT, sx * x0 / W);
                    // Rows are counted from below the upper border band; a rectangle starting
                    // inside that band would give a negative fraction, so it is held at 0.
                    data->SetFloat(VP_REGION_VALUE_TOP, std::max(0.0, sy * (y0 - b) / H));
                    data->SetFloat(VP_REGION_VALUE_RIGHT, sx * (live.width - x1) / W);
                    data->SetFloat(VP_REGION_VALUE_BOTTOM, std::max(0.0, sy * (live.height - y1 - b)) / H);
                }
                EventAdd(EVENT_0);
            }
        }
        // An unchanged region does not restart the render, so this can be called repeatedly.
        if (!engine.same(true, x0, y0, x1, y1))
        {
            setEngineRegion(x0, y0, x1, y1);
            live.apiWrapper.restartRendering();
            // The next rectangle is compared with what the engine really holds now.
            engine = EngineRegion::read();
        }
    }
}

// Overwrites the pin it scales, so the pin must hold the full maximum beforehand: at a quarter of
// the image 1000 becomes 250, and a second call without a reset makes it 62.
void LiveRegions::normalizeRegionSamples()
{
    const EngineRegion engine = EngineRegion::read();
    if (!engine.active)
        return;
    Zizuza::ApiNode* target = Zizuza::ApiRenderEngine::getRenderTargetNode();
    if (target == nullptr)
        return;
    const Zizuza::Vec2<int> resolution = target->getPinInt2(P_RESOLUTION);
    // Both corners belong to the region, hence the + 1: 0 to 95 is 96 pixels. The 64-bit product
    // cannot overflow for large images.
    const uint64_t area = uint64_t(engine.max.x - engine.min.x + 1) * uint64_t(engine.max.y - engine.min.y + 1);
    const float pixels = float(resolution.x) * float(resolution.y);
    Zizuza::ApiNode* kernel = target->inputNode(P_KERNEL);
    // Without an image there is no share to scale by.
    if (kernel == nullptr || pixels <= 0.0f)
        return;
    const float ratio = float(area) / pixels;
    // A small region keeps one sample: a maximum of 0 would count as finished at once.
    kernel->setPinValue(P_MAX_SAMPLES, std::max(1, int(ratio * float(kernel->getPinInt(P_MAX_SAMPLES)))), true);
}

bool LiveRegions::drawRenderImage(BaseBitmap* bitmap)
{
    // Nothing is drawn while an export, a final render or the send thread is at work; the caller
    // gets false and the bitmap stays untouched.
    if (bitmap == nullptr || !live.interfaceReady.load() || live.exportBusy.load() || live.finalRenderActive.load() ||
        (sendThread != nullptr && !sendThread->isFree()) || live.getActDoc() == nullptr)
        return false;
    myTimer timer;
    timer.startTime(true);
    LiveComposition c;
    c.checker = mySettings != nullptr && mySettings->hasAlpha() && rvlPrefs != nullptr && rvlPrefs->lvShowAlpha != 0;
    const bool background = live.backgroundLoaded != 0 && live.backgroundPicture != nullptr;
    const bool foreground = live.foregroundLoaded != 0 && live.foregroundPicture != nullptr;
    if (Zizuza::ApiRenderEngine::asyncTonemapType() != Zizuza::TonemapType(0))
        Zizuza::ApiRenderEngine::setAsyncTonemapType(Zizuza::TonemapType(0));
    Zizuza::ApiArray<Zizuza::ApiRenderImage> images {};
    // Once this succeeds, every way out has to go through release(), or the images stay locked.
    if (!Zizuza::ApiRenderEngine::getAndLockAllRenderImages(images))
        return false;
    auto release = [&] {
        Zizuza::ApiRenderEngine::unlockRenderImages();
        Zizuza::ApiRenderEngine::freeRenderImages(images);
    };
    // The size is tested first, so data[0] is not read from an empty array. The row code reads
    // four bytes a pixel, which only this type provides.
    if (images.size == 0 || images.data[0].type != LDR_RGBA)
    {
        release();
        return false;
    }
    const Zizuza::ApiRenderImage& image = images.data[0];
    live.imageWidth = Int32(image.size.x);
    live.imageHeight = Int32(image.size.y);
    if (bitmap->GetBw() != live.imageWidth || bitmap->GetBh() != live.imageHeight)
        bitmap->Init(live.imageWidth, live.imageHeight, 32, INITBITMAPFLAGS_0);
    c.background = background ? live.backgroundPicture : nullptr;
    c.foreground = foreground ? live.foregroundPicture : nullptr;
    c.foregroundAlpha = foreground ? live.foregroundPicture->GetInternalChannel() : nullptr;
    // Has to follow the picture assignments above, which would otherwise undo what it clears.
    applyDisplayPass(c, int32_t(image.renderPassId));
    c.pictureOffset = live.safeAreaBorder / 2;
    c.showAlpha = timerMessage != nullptr && timerMessage->showAlpha != 0;
    std::vector<uint8_t> row(size_t(std::max(live.imageWidth, 0)) * 4);
    // Bounded by the bitmap's real size, in case Init did not give it the one asked for.
    const Int32 rows = std::min(live.imageHeight, bitmap->GetBh());
    const Int32 columns = std::min(live.imageWidth, bitmap->GetBw());
    for (Int32 i = 0; i < rows; ++i)
    {
        // Rows lie pitch bytes apart, which may be more than 4 * width. The product is formed in
        // size_t so that it does not overflow an Int32.
        composeLiveRow(static_cast<const uint8_t*>(image.buffer) + size_t(i) * image.pitch, live.imageWidth, i, c, row.data());
        bitmap->SetPixelCnt(0, i, columns, row.data(), 4, COLORMODE(4), PIXELCNT(0));
    }
    // Only now, after the last read from image.buffer, may the images go.
    release();
    timer.endTime();
    drawTimer += timer.getTimer();
    return true;
}
