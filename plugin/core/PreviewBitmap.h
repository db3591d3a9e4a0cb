// The engine's material preview rendered into a host bitmap.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

struct PreviewSettings
{
    uint32_t samples;
    float objectSize;
};

// The samples asked for when above 0, else the preferences' preview samples, else 64; the
// preferences' object size, else 0.1.
PreviewSettings previewSettingsFor(Int32 samples);
// Renders the material node as a plane (plane not 0) or sphere into the bitmap, adding an alpha
// channel when it has none; colours go through the transformation. True when the engine
// rendered; after a refusal the bitmap holds black with alpha 0.
bool makePreview(Zizuza::ApiNode* node, BaseBitmap* bmp, Int32 plane, Int32 samples, COLORSPACETRANSFORMATION transform);
