/*
 * Draws through a HostCanvas that Init creates and Destroy drops; without one, sizes are 0 and
 * drawing does nothing. Drawing calls pass the same check for a canvas and an open BeginDraw. The
 * result leaves in two ways: a map made on a bitmap copies its pixels back in EndDraw, any other
 * map renders into a bitmap of its own when GetBitmap is called.
 */
#include "GeClipMap.h"

#include <algorithm>

#include "BaseContainer.h"
#include "HostCanvas.h"

GeClipMap* GeClipMap::Alloc()
{
    return new GeClipMap();
}

void GeClipMap::Free(GeClipMap*& map)
{
    delete map;
    map = nullptr;
}

GeClipMap::~GeClipMap()
{
    Destroy();
}

IMAGERESULT GeClipMap::Init(Int32 w, Int32 h, Int32 bits)
{
    Destroy();
    if (w <= 0 || h <= 0 || (bits != 24 && bits != 32))
        return IMAGERESULT_MISC_ERROR;
    // The bitmap's limits hold for the map too.
    BaseBitmap* probe = BaseBitmap::Alloc();
    const IMAGERESULT r = probe->Init(w, h, bits);
    BaseBitmap::Free(probe);
    if (r != IMAGERESULT_OK)
        return r;
    canvas_ = std::make_unique<HostCanvas>(w, h);
    if (!canvas_->valid())
    {
        canvas_.reset();
        return IMAGERESULT_OUTOFMEMORY;
    }
    alpha_ = bits == 32;
    // Without alpha the image starts as opaque black, instead of the canvas's transparent start.
    if (!alpha_)
        canvas_->clear(CanvasColor {0, 0, 0, 1});
    // The font size outlives Destroy, so a size set before Init is handed to each new canvas here.
    canvas_->setFontSize(fontSize_);
    return IMAGERESULT_OK;
}

IMAGERESULT GeClipMap::Init(BaseBitmap* bm, BaseBitmap* alphaChannel)
{
    Destroy();
    if (bm == nullptr)
        return IMAGERESULT_MISC_ERROR;
    // A channel passed in wins over the bitmap's own; with neither, the map has 24 bits and no
    // alpha is written back.
    BaseBitmap* alpha = alphaChannel ? alphaChannel : bm->GetInternalChannel();
    const IMAGERESULT r = Init(bm->GetBw(), bm->GetBh(), alpha ? 32 : 24);
    if (r != IMAGERESULT_OK)
        return r;
    // The canvas reads the bitmap's own alpha; a separate channel is laid in first.
    std::unique_ptr<BaseBitmap, void (*)(BaseBitmap*)> start(bm->GetClone(), [](BaseBitmap* b) { BaseBitmap::Free(b); });
    if (alphaChannel)
    {
        BaseBitmap* own = start->GetInternalChannel() ? start->GetInternalChannel() : start->AddChannel(true, false);
        for (Int32 y = 0; own && y < start->GetBh(); ++y)
            for (Int32 x = 0; x < start->GetBw(); ++x)
            {
                UInt16 v = 0;
                bm->GetAlphaPixel(alphaChannel, x, y, &v);
                start->SetAlphaPixel(own, x, y, v);
            }
    }
    canvas_->fromBitmap(*start);
    // Set only after the other Init has run, because that one calls Destroy, which clears both
    // pointers.
    target_ = bm;
    targetAlpha_ = alpha;
    return IMAGERESULT_OK;
}

// Frees the map's own bitmap, so a pointer from GetBitmap ends here, but merely forgets the
// target, which belongs to the caller. It also ends an open drawing without writing back.
void GeClipMap::Destroy()
{
    canvas_.reset();
    BaseBitmap::Free(bitmap_);
    target_ = targetAlpha_ = nullptr;
    drawing_ = false;
}

Int32 GeClipMap::GetBw() const
{
    return canvas_ ? canvas_->width() : 0;
}

Int32 GeClipMap::GetBh() const
{
    return canvas_ ? canvas_->height() : 0;
}

void GeClipMap::BeginDraw()
{
    drawing_ = canvas_ != nullptr;
}

void GeClipMap::EndDraw()
{
    // A second EndDraw, or one without BeginDraw, writes nothing.
    if (drawing_ && target_)
        writeBack();
    drawing_ = false;
}

// Copies every pixel, drawn on or not. Colours go over as fractions, 51 becoming 0.2, while alpha
// stays in 0..255; the target is marked dirty once at the end.
void GeClipMap::writeBack()
{
    for (Int32 y = 0; y < GetBh(); ++y)
        for (Int32 x = 0; x < GetBw(); ++x)
        {
            Int32 r, g, b, a;
            GetPixelRGBA(x, y, &r, &g, &b, &a);
            const Float32 rgb[3] = {r / 255.0f, g / 255.0f, b / 255.0f};
            target_->HostSet(x, y, rgb);
            if (targetAlpha_)
                target_->SetAlphaPixel(targetAlpha_, x, y, a);
        }
    target_->SetDirty();
}

void GeClipMap::SetDrawMode(GE_CM_DRAWMODE mode, Int32 opacity)
{
    // 256 is full opacity, so 128 gives 0.5, and values outside are clamped first.
    opacity_ = std::min(256, std::max(0, opacity)) / 256.0;
    if (canvas_)
        canvas_->setCopyMode(mode == GE_CM_DRAWMODE_COPY);
    // The canvas colour carries the opacity in its alpha, so it has to be sent again when the
    // opacity changes.
    SetColor(color_[0], color_[1], color_[2], color_[3]);
}

void GeClipMap::SetColor(Int32 r, Int32 g, Int32 b, Int32 a)
{
    // Kept without the opacity mixed in, so repeated mode changes do not fade the colour further.
    // With alpha 255 and opacity 0.5, the canvas gets 127.5.
    color_[0] = r, color_[1] = g, color_[2] = b, color_[3] = a;
    if (canvas_)
        canvas_->setColor(CanvasColor::from255(r, g, b, a * opacity_));
}

Bool GeClipMap::GetDefaultFont(Int32, BaseContainer* font)
{
    if (font == nullptr)
        return false;
    font->SetString(500, String("DejaVu Sans"));
    return true;
}

Bool GeClipMap::SetFont(BaseContainer*, Float size)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(size >= 1.0 && size <= 1000.0))
        return false;
    fontSize_ = size;
    if (canvas_)
        canvas_->setFontSize(size);
    return true;
}

void GeClipMap::FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    if (drawing())
        canvas_->fillRect(x1, y1, x2, y2);
}

void GeClipMap::Rect(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    if (drawing())
        canvas_->strokeRect(x1, y1, x2, y2);
}

void GeClipMap::Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
    if (drawing())
        canvas_->line(x1, y1, x2, y2);
}

void GeClipMap::TextAt(Int32 x, Int32 y, const String& txt)
{
    if (drawing())
        canvas_->text(txt.GetStdString(), x, y);
}

// Measures from the font size alone, so text can be laid out before Init or outside BeginDraw.
Int32 GeClipMap::GetTextWidth(const String& txt) const
{
    return HostCanvas::textWidthAt(txt.GetStdString(), fontSize_);
}

Int32 GeClipMap::GetTextHeight() const
{
    return HostCanvas::fontHeightAt(fontSize_);
}

void GeClipMap::Blit(Int32 dx, Int32 dy, const BaseBitmap& bmp, Int32 sx, Int32 sy, Int32 sw, Int32 sh)
{
    // Source and target get the same width and height, so nothing is scaled. The opacity is passed
    // separately because a bitmap does not use the drawing colour.
    if (drawing())
        canvas_->drawBitmap(bmp, dx, dy, sw, sh, sx, sy, sw, sh, opacity_);
}

BaseBitmap* GeClipMap::GetBitmap()
{
    if (!canvas_)
        return nullptr;
    // The target receives the drawing only in EndDraw; until then it still shows its old pixels.
    if (target_)
        return target_;
    // One bitmap is reused for all calls, so a later call overwrites what an earlier pointer
    // shows.
    if (bitmap_ == nullptr)
        bitmap_ = BaseBitmap::Alloc();
    if (alpha_)
    {
        canvas_->toBitmap(*bitmap_);
        return bitmap_;
    }
    // Built pixel by pixel as a 24 bit image, so a map without alpha answers a bitmap without
    // alpha.
    if (bitmap_->Init(GetBw(), GetBh(), 24) != IMAGERESULT_OK)
        return nullptr;
    for (Int32 y = 0; y < GetBh(); ++y)
        for (Int32 x = 0; x < GetBw(); ++x)
        {
            Int32 r, g, b;
            GetPixelRGBA(x, y, &r, &g, &b, nullptr);
            bitmap_->SetPixel(x, y, r, g, b);
        }
    return bitmap_;
}

void GeClipMap::GetPixelRGBA(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b, Int32* a) const
{
    // Zeros stand when there is no canvas. Each output may be null, as GetBitmap uses it for
    // alpha.
    int p[4] = {0, 0, 0, 0};
    if (canvas_)
        canvas_->pixel(x, y, p);
    if (r)
        *r = p[0];
    if (g)
        *g = p[1];
    if (b)
        *b = p[2];
    if (a)
        *a = p[3];
}
