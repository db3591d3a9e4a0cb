// The live viewer's picture of one engine image row: the engine's 8-bit RGBA pixels over an
// optional background picture, under an optional foreground picture, the alpha as grey on
// request, and a checkerboard of 12-pixel cells behind what is transparent.
#pragma once

#include <cstdint>

#include "c4d.h"

struct LiveComposition
{
    // Pictures are read only inside their bitmaps; null or unset: not used.
    const BaseBitmap* background = nullptr;
    const BaseBitmap* foreground = nullptr;
    // The foreground's alpha channel; null: opaque.
    const BaseBitmap* foregroundAlpha = nullptr;
    // Rows of the image above the pictures (half the letterbox).
    Int32 pictureOffset = 0;
    bool showAlpha = false;
    bool checker = false;
};

// The checkerboard's grey at a pixel: 140 on even cells, 159 on odd ones.
Int32 checkerGrey(Int32 column, Int32 row);
// One row of width pixels, 4 bytes each, from the engine's row into out.
void composeLiveRow(const uint8_t* engineRow, Int32 width, Int32 row, const LiveComposition& c, uint8_t* out);
