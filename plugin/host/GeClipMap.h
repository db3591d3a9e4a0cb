// An off-screen image the plug-in draws into with colours 0..255 and the host's font, then
// reads back as a bitmap (the information stamp, node boxes), or a bitmap it draws on (the
// overlay bars, owner-drawn buttons). Drawn with Cairo like dialogs; colours and opacities are
// clamped into range. Drawing calls work between BeginDraw and EndDraw only (outside they do
// nothing). Main thread or any one thread at a time.
#pragma once

#include <memory>

#include "BaseBitmap.h"
#include "String.h"

class BaseContainer;
class HostCanvas;

enum GE_CM_DRAWMODE : Int32 { GE_CM_DRAWMODE_COPY = 0, GE_CM_DRAWMODE_BLEND = 1 };

class GeClipMap
{
public:
    static GeClipMap* Alloc();
    static void Free(GeClipMap*& map);
    ~GeClipMap();

    // bits: 24 or 32 (with alpha); the image starts transparent black. Sizes as BaseBitmap.
    IMAGERESULT Init(Int32 w, Int32 h, Int32 bits = 32);
    // On the bitmap: the map starts with its pixels (and its alpha: the internal channel, or
    // the one given), and EndDraw writes what was drawn back into it; the bitmap must outlive
    // the drawing. GetBitmap then answers the bitmap itself.
    IMAGERESULT Init(BaseBitmap* bm, BaseBitmap* alphaChannel = nullptr);
    void Destroy();
    Int32 GetBw() const;
    Int32 GetBh() const;
    void BeginDraw();
    void EndDraw();
    // Copy replaces pixels (alpha included); blend lays the colour over them. Opacity 0..256.
    void SetDrawMode(GE_CM_DRAWMODE mode, Int32 opacity);
    void SetColor(Int32 r, Int32 g, Int32 b, Int32 a = 255);
    // Stand-in choice: the host's one font; the size in pixels (a size out of range keeps the last).
    Bool SetFont(BaseContainer* font, Float size);
    // The description of the host's font of a type (0: the system font) into font: its name
    // under 500 (stand-in choice; every type is the one font). False for a null container.
    static Bool GetDefaultFont(Int32 type, BaseContainer* font);
    // Corners inside, as user areas draw them.
    void FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void Rect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // (x, y) is the text's top left corner.
    void TextAt(Int32 x, Int32 y, const String& txt);
    Int32 GetTextWidth(const String& txt) const;
    Int32 GetTextHeight() const;
    void Blit(Int32 dx, Int32 dy, const BaseBitmap& bmp, Int32 sx, Int32 sy, Int32 sw, Int32 sh);
    // The image as the map's own bitmap (valid until the next drawing or Init).
    BaseBitmap* GetBitmap();
    // 0..255 each; outside: all 0.
    void GetPixelRGBA(Int32 x, Int32 y, Int32* r, Int32* g, Int32* b, Int32* a) const;

private:
    GeClipMap() = default;
    bool drawing() const { return canvas_ && drawing_; }
    void writeBack();

    std::unique_ptr<HostCanvas> canvas_;
    BaseBitmap* bitmap_ = nullptr;
    BaseBitmap* target_ = nullptr;  // the bitmap the map draws on, not owned
    BaseBitmap* targetAlpha_ = nullptr;
    bool drawing_ = false;
    bool alpha_ = true;
    double opacity_ = 1.0;
    Int32 color_[4] = {0, 0, 0, 255};
    double fontSize_ = 11.0;
};
