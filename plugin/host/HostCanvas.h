// The host's drawing surface: a Cairo image in 32-bit ARGB that dialogs, user areas and clip
// maps draw into, and that the host saves as a PNG or shows in a window. Text is set in one
// pinned font file (DejaVu Sans), with fixed hinting and antialiasing, so that the same drawing
// gives the same pixels on every run. Internal to the host.
#pragma once

#include <memory>
#include <string>

#include "Vector64.h"

class BaseBitmap;
class String;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// A colour with components 0..1; every component is clamped into that range (NaN gives 0)
// before it reaches Cairo, so no pen or colour the plug-in passes can leave the range.
struct CanvasColor
{
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
    static CanvasColor clamped(double r, double g, double b, double a = 1.0);
    static CanvasColor fromVector(const Vector64& v, double a = 1.0) { return clamped(v.x, v.y, v.z, a); }
    // Components on the 0..255 scale.
    static CanvasColor from255(double r, double g, double b, double a = 255.0) { return clamped(r / 255.0, g / 255.0, b / 255.0, a / 255.0); }
};

class HostCanvas
{
public:
    // Transparent black; sizes below 1 give an empty canvas that draws nothing.
    HostCanvas(int width, int height);
    ~HostCanvas();
    HostCanvas(const HostCanvas&) = delete;
    HostCanvas& operator=(const HostCanvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool valid() const { return cr_ != nullptr; }

    // Copy replaces what lies below (alpha included), blend lays the colour over it.
    void setCopyMode(bool copy);
    void setColor(const CanvasColor& c);
    // Pixel rectangles: x1, y1 and x2, y2 are both inside (the host's inclusive corners).
    void fillRect(int x1, int y1, int x2, int y2);
    void strokeRect(int x1, int y1, int x2, int y2);
    void dashedRect(int x1, int y1, int x2, int y2);
    // One pixel wide, from pixel centre to pixel centre.
    void line(double x1, double y1, double x2, double y2);
    // Cubic segments from (sx, sy): six numbers (two control points and the end) per segment.
    void bezier(double sx, double sy, const double* points, int segments, bool closed, bool filled);
    void clear(const CanvasColor& c);

    void setFontSize(double pixels);
    double fontSize() const { return fontSize_; }
    // (x, y) is the top left corner of the text's line box.
    void text(const std::string& utf8, double x, double y);
    int textWidth(const std::string& utf8) const;
    // Ascent plus descent of the font at its size.
    int fontHeight() const;
    // The same at a given size, without a canvas.
    static int textWidthAt(const std::string& utf8, double pixels);
    static int fontHeightAt(double pixels);

    // The part (sx, sy, sw, sh) of the bitmap drawn into (dx, dy, dw, dh), scaled, laid over
    // what is there with the bitmap's own alpha; opacity 0..1 multiplies it.
    void drawBitmap(const BaseBitmap& bmp, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, double opacity = 1.0);
    // Another canvas laid over this one at (x, y).
    void drawCanvas(const HostCanvas& other, int x, int y);

    void pushClip(int x, int y, int w, int h);
    void popClip();
    void translate(double dx, double dy);

    // The pixels as a bitmap with its alpha channel (straight alpha), and back.
    void toBitmap(BaseBitmap& bmp) const;
    void fromBitmap(const BaseBitmap& bmp);
    // Red, green, blue and alpha 0..255 of one pixel (straight alpha); outside: all 0.
    void pixel(int x, int y, int rgba[4]) const;
    // Writes the canvas as a PNG to a path the caller checked.
    bool savePng(const std::string& path) const;

    cairo_surface_t* surface() const { return surface_; }

private:
    void applyColor();

    int width_ = 0, height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    CanvasColor color_;
    double fontSize_ = 11.0;
};

// The pinned font file the host sets all text in.
const char* HostFontFile();
