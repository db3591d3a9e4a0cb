/*
 * Draws shapes, text and bitmaps into an in-memory cairo image and reads the result back as
 * pixels, a bitmap or a PNG. The constructor makes surface and context together or leaves the
 * canvas empty at size 0 x 0, and the drawing methods then do nothing. Colour, operator, clip and
 * translation are state of the one context, so calls affect those that follow until changed or
 * restored. Bitmaps are converted to cairo's premultiplied pixels on the way in, and pixel undoes
 * that on the way out.
 */
#include "HostCanvas.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "BaseBitmap.h"

namespace {

// Forces a value into 0 to 1 and turns NaN into 0, so the byte conversions get a finite,
// non-negative number.
double clamp01(double v)
{
    return std::isnan(v) ? 0.0 : std::min(1.0, std::max(0.0, v));
}

// One font face for the process: the pinned file, loaded once, never released.
cairo_font_face_t* pinnedFace()
{
    // A static local is initialized once even when several threads arrive together, and every
    // canvas then shares the same face.
    static cairo_font_face_t* face = [] {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(HostFontFile()));
        FcPatternAddInteger(pattern, FC_INDEX, 0);
        cairo_font_face_t* made = cairo_ft_font_face_create_for_pattern(pattern);
        FcPatternDestroy(pattern);
        return made;
    }();
    return face;
}

cairo_font_options_t* fixedFontOptions()
{
    // Grey antialiasing avoids coloured fringes, and without hinting glyph shapes and advances are
    // not snapped to the pixel grid.
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        return o;
    }();
    return options;
}

// lround for the non-negative values the conversions give, without the library call: half
// ways round up.
UChar roundedByte(double v)
{
    const long whole = long(v);
    return UChar(v - double(whole) >= 0.5 ? whole + 1 : whole);
}

// Scales a colour by its alpha, as cairo's ARGB32 format expects: 0.5 at alpha 0.5 gives 0.25 *
// 255 = 63.75, stored as 64. Since v is held to at most 1, no colour byte exceeds the alpha byte.
UChar premultiplied(float v, double clampedAlpha)
{
    return roundedByte(clamp01(v) * clampedAlpha * 255.0);
}

} // namespace

const char* HostFontFile()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

CanvasColor CanvasColor::clamped(double r, double g, double b, double a)
{
    return CanvasColor {clamp01(r), clamp01(g), clamp01(b), clamp01(a)};
}

HostCanvas::HostCanvas(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height))
{
    if (width_ < 1 || height_ < 1)
    {
        width_ = height_ = 0;
        return;
    }
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    // Cairo reports failure through the status of a non-null error surface, so a null check would
    // not notice it; that surface is still destroyed.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        width_ = height_ = 0;
        return;
    }
    cr_ = cairo_create(surface_);
    cairo_set_font_face(cr_, pinnedFace());
    cairo_set_font_options(cr_, fixedFontOptions());
    cairo_set_font_size(cr_, fontSize_);
    cairo_set_line_width(cr_, 1.0);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    applyColor();
}

HostCanvas::~HostCanvas()
{
    if (cr_)
        cairo_destroy(cr_);
    if (surface_)
        cairo_surface_destroy(surface_);
}

void HostCanvas::applyColor()
{
    if (cr_)
        cairo_set_source_rgba(cr_, color_.r, color_.g, color_.b, color_.a);
}

// In copy mode drawing replaces the destination, alpha included, instead of blending over it. The
// mode lasts until the next call, and drawBitmap follows it while drawCanvas blends regardless.
void HostCanvas::setCopyMode(bool copy)
{
    if (cr_)
        cairo_set_operator(cr_, copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void HostCanvas::setColor(const CanvasColor& c)
{
    color_ = CanvasColor::clamped(c.r, c.g, c.b, c.a);
    applyColor();
}

void HostCanvas::fillRect(int x1, int y1, int x2, int y2)
{
    if (!cr_)
        return;
    const int l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
    // Both corners are inclusive and may come in either order, hence the + 1: from (2, 3) to (4,
    // 3) fills three pixels by one.
    cairo_rectangle(cr_, l, t, double(r) - l + 1.0, double(b) - t + 1.0);
    cairo_fill(cr_);
}

void HostCanvas::strokeRect(int x1, int y1, int x2, int y2)
{
    if (!cr_)
        return;
    const int l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
    // A one-pixel line is centred on its path, so the half-pixel shift makes it cover whole pixels
    // rather than smear over two. The outline runs through the corner pixels themselves, so width
    // and height get no + 1.
    cairo_rectangle(cr_, l + 0.5, t + 0.5, double(r) - l, double(b) - t);
    cairo_stroke(cr_);
}

void HostCanvas::dashedRect(int x1, int y1, int x2, int y2)
{
    if (!cr_)
        return;
    const double dash[] = {3.0, 3.0};
    cairo_set_dash(cr_, dash, 2, 0.0);
    strokeRect(x1, y1, x2, y2);
    // The dash pattern stays in the context, so it is switched off again or later lines would be
    // dashed too.
    cairo_set_dash(cr_, nullptr, 0, 0.0);
}

void HostCanvas::line(double x1, double y1, double x2, double y2)
{
    if (!cr_)
        return;
    cairo_move_to(cr_, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr_, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr_);
}

void HostCanvas::bezier(double sx, double sy, const double* p, int segments, bool closed, bool filled)
{
    if (!cr_ || p == nullptr || segments < 1)
        return;
    cairo_move_to(cr_, sx + 0.5, sy + 0.5);
    // Each segment takes six doubles, two control points and an end point, so p must hold 6 *
    // segments values; the end of one segment is the start of the next.
    for (int i = 0; i < segments; ++i, p += 6)
        cairo_curve_to(cr_, p[0] + 0.5, p[1] + 0.5, p[2] + 0.5, p[3] + 0.5, p[4] + 0.5, p[5] + 0.5);
    if (closed || filled)
        cairo_close_path(cr_);
    if (filled)
        cairo_fill(cr_);
    else
        cairo_stroke(cr_);
}

void HostCanvas::clear(const CanvasColor& c)
{
    if (!cr_)
        return;
    cairo_save(cr_);
    // With the blending operator a transparent colour would change nothing; this one overwrites.
    // The save and restore around it keep the caller's colour and operator, and an active clip
    // still limits the area cleared.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    const CanvasColor k = CanvasColor::clamped(c.r, c.g, c.b, c.a);
    cairo_set_source_rgba(cr_, k.r, k.g, k.b, k.a);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void HostCanvas::setFontSize(double pixels)
{
    // A size the text cannot be set in (NaN, zero, negative, absurd) keeps the last one.
    if (!(pixels >= 1.0 && pixels <= 1000.0))
        return;
    fontSize_ = pixels;
    if (cr_)
        cairo_set_font_size(cr_, fontSize_);
}

void HostCanvas::text(const std::string& utf8, double x, double y)
{
    if (!cr_ || utf8.empty())
        return;
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    // Cairo places text by its baseline, so adding the ascent makes y the top of the line.
    cairo_move_to(cr_, x, y + fe.ascent);
    cairo_show_text(cr_, utf8.c_str());
    // Showing text leaves a current point behind; dropping it keeps the next path from starting
    // with it.
    cairo_new_path(cr_);
}

int HostCanvas::textWidth(const std::string& utf8) const
{
    if (utf8.empty())
        return 0;
    if (!cr_)
    {
        // Measured on a scratch surface, so that empty canvases still measure.
        HostCanvas scratch(1, 1);
        scratch.setFontSize(fontSize_);
        return scratch.textWidth(utf8);
    }
    cairo_text_extents_t te;
    cairo_text_extents(cr_, utf8.c_str(), &te);
    return int(std::ceil(te.x_advance));
}

int HostCanvas::textWidthAt(const std::string& utf8, double pixels)
{
    // An empty canvas is enough to carry the size, as the measuring method makes its own 1 x 1
    // surface. A size that setFontSize refuses measures at the default one.
    HostCanvas scratch(0, 0);
    scratch.setFontSize(pixels);
    return scratch.textWidth(utf8);
}

int HostCanvas::fontHeightAt(double pixels)
{
    HostCanvas scratch(0, 0);
    scratch.setFontSize(pixels);
    return scratch.fontHeight();
}

int HostCanvas::fontHeight() const
{
    if (!cr_)
    {
        HostCanvas scratch(1, 1);
        scratch.setFontSize(fontSize_);
        return scratch.fontHeight();
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    return int(std::ceil(fe.ascent + fe.descent));
}

namespace {

using SurfaceHandle = std::shared_ptr<cairo_surface_t>;

// The part [x0, x1) x [y0, y1) of the bitmap as a premultiplied image; null when none can be made.
SurfaceHandle convertedPart(const BaseBitmap& bmp, int x0, int y0, int x1, int y1)
{
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
    if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(src);
        return nullptr;
    }
    // Direct writes to the pixels must sit between this flush and the mark_dirty call below, so
    // that cairo does not work from outdated contents.
    cairo_surface_flush(src);
    unsigned char* data = cairo_image_surface_get_data(src);
    const int stride = cairo_image_surface_get_stride(src);
    const BaseBitmap* alpha = bmp.GetInternalChannel();
    for (int y = y0; y < y1; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y - y0) * size_t(stride));
        // The colour pointer is advanced to x0 here, while the alpha row is indexed by the full x;
        // without an alpha row the pixels are opaque.
        const Float32* rgb = bmp.HostRow(y) + size_t(x0) * 3;
        const Float32* alphas = bmp.HostAlphaRow(alpha, y);
        for (int x = x0; x < x1; ++x, rgb += 3)
        {
            const double a = clamp01(alphas != nullptr ? alphas[x] : 1.0f);
            row[x - x0] = (uint32_t(premultiplied(1.0f, a)) << 24) | (uint32_t(premultiplied(rgb[0], a)) << 16) |
                          (uint32_t(premultiplied(rgb[1], a)) << 8) | uint32_t(premultiplied(rgb[2], a));
        }
    }
    cairo_surface_mark_dirty(src);
    return SurfaceHandle(src, cairo_surface_destroy);
}

// Small bitmaps drawn whole keep their converted image until their pixels change: icons,
// previews and node pictures are drawn many times over.
constexpr int kKeptPixels = 512 * 512;

SurfaceHandle convertedWhole(const BaseBitmap& bmp)
{
    // Large bitmaps are converted anew on each draw, so their images are not held in memory; the
    // product is taken in 64 bits.
    if (Int64(bmp.GetBw()) * bmp.GetBh() > kKeptPixels)
        return convertedPart(bmp, 0, 0, bmp.GetBw(), bmp.GetBh());
    const std::shared_ptr<void> kept =
        bmp.HostDrawnCopy([&]() -> std::shared_ptr<void> { return convertedPart(bmp, 0, 0, bmp.GetBw(), bmp.GetBh()); });
    return std::static_pointer_cast<cairo_surface_t>(kept);
}

} // namespace

void HostCanvas::drawBitmap(const BaseBitmap& bmp, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, double opacity)
{
    if (!cr_ || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // Only the part of the source that lies inside the bitmap is read.
    const int x0 = std::max(0, sx), y0 = std::max(0, sy);
    const int x1 = std::min(bmp.GetBw(), sx + sw), y1 = std::min(bmp.GetBh(), sy + sh);
    if (x1 <= x0 || y1 <= y0)
        return;
    // Only a draw covering the full bitmap can use the kept image; a part is converted by itself.
    const bool whole = x0 == 0 && y0 == 0 && x1 == bmp.GetBw() && y1 == bmp.GetBh();
    const SurfaceHandle src = whole ? convertedWhole(bmp) : convertedPart(bmp, x0, y0, x1, y1);
    if (src == nullptr)
        return;
    cairo_save(cr_);
    cairo_rectangle(cr_, dx, dy, dw, dh);
    cairo_clip(cr_);
    // The whole source rectangle maps onto the whole destination, also where it reaches past
    // the bitmap.
    cairo_translate(cr_, dx, dy);
    cairo_scale(cr_, double(dw) / sw, double(dh) / sh);
    // The offset is in source pixels and is scaled with the image. With sx = -2, sw = 10 and dw =
    // 20 the scale is 2 and the offset 2, so the bitmap begins 4 pixels right of dx.
    cairo_set_source_surface(cr_, src.get(), x0 - sx, y0 - sy);
    // Drawn at its own size, the bitmap needs no smoothing and nearest keeps the pixels exact;
    // other sizes are interpolated.
    cairo_pattern_set_filter(cairo_get_source(cr_), dw == sw && dh == sh ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr_, clamp01(opacity));
    cairo_restore(cr_);
}

void HostCanvas::drawCanvas(const HostCanvas& other, int x, int y)
{
    if (!cr_ || !other.surface_)
        return;
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr_, other.surface_, x, y);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void HostCanvas::pushClip(int x, int y, int w, int h)
{
    if (!cr_)
        return;
    // Saves the whole context state, so popClip also undoes a translate made in between. Each
    // pushClip needs one popClip, in nested order; a negative size clips everything away.
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, std::max(0, w), std::max(0, h));
    cairo_clip(cr_);
}

void HostCanvas::popClip()
{
    if (cr_)
        cairo_restore(cr_);
}

void HostCanvas::translate(double dx, double dy)
{
    if (cr_)
        cairo_translate(cr_, dx, dy);
}

void HostCanvas::pixel(int x, int y, int rgba[4]) const
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const uint32_t p = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(cairo_image_surface_get_stride(surface_)))[x];
    const int a = int(p >> 24);
    // Divides the alpha back out with rounding: 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
    // Alpha 0 holds no colour and would divide by zero, so it gives 0.
    const auto straight = [a](uint32_t c) { return a == 0 ? 0 : int(std::min<uint32_t>(255, (c * 255 + uint32_t(a) / 2) / uint32_t(a))); };
    rgba[0] = straight((p >> 16) & 255);
    rgba[1] = straight((p >> 8) & 255);
    rgba[2] = straight(p & 255);
    rgba[3] = a;
}

void HostCanvas::toBitmap(BaseBitmap& bmp) const
{
    // Init sets the bitmap to the canvas size, so its former contents are lost; an empty canvas
    // returns before that and leaves it as it was.
    if (!surface_ || bmp.Init(width_, height_, 32) != IMAGERESULT_OK)
        return;
    BaseBitmap* alpha = bmp.GetInternalChannel();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
        {
            int p[4];
            pixel(x, y, p);
            const Float32 rgb[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            bmp.HostSet(x, y, rgb);
            bmp.SetAlphaPixel(alpha, x, y, p[3]);
        }
}

void HostCanvas::fromBitmap(const BaseBitmap& bmp)
{
    if (!cr_)
        return;
    // Canvas pixels the bitmap does not reach end up transparent instead of keeping the earlier
    // drawing.
    clear(CanvasColor {0, 0, 0, 0});
    cairo_save(cr_);
    // Makes drawBitmap copy the pixels with their alpha whatever mode the caller had set; the
    // restore below brings that mode back.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    drawBitmap(bmp, 0, 0, bmp.GetBw(), bmp.GetBh(), 0, 0, bmp.GetBw(), bmp.GetBh());
    cairo_restore(cr_);
}

bool HostCanvas::savePng(const std::string& path) const
{
    if (!surface_)
        return false;
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
