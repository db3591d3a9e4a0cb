// The host's image file writers: PNG, JPEG, TGA and TIFF through FreeImage, EXR through
// OpenEXR, PSD and PSB through a small writer of ours. Each writes one file at a path the
// caller has checked; layered files take several layers of one size. Internal to the host:
// plug-ins save through BaseBitmap::Save.
#pragma once

#include <string>
#include <vector>

#include "BaseBitmap.h"

struct ImageLayer
{
    const BaseBitmap* bitmap = nullptr;
    std::string name;
};

struct ImageSaveRequest
{
    // One layer for a plain image; a layered file writes all of them, in this order.
    std::vector<ImageLayer> layers;
    // The composite a PSD or PSB carries beside its layers.
    const BaseBitmap* composite = nullptr;
    bool layered = false;
    bool alpha = false;
    int bits = 8;  // 8, 16 or 32 a channel; the writers take the nearest their format has
    int exrCompression = 3;  // OpenEXR's own numbering: 0 none, 1 RLE, 2 ZIPS, 3 ZIP, 4 PIZ ...
    bool exrHalf = true;
};

// 0..1, NaN as 0.
float HostClamp01(float v);
// FreeImage set up once for the process, before its first use.
void HostEnsureFreeImage();

bool HostImageFormatKnown(Int32 format);
// Whether the format keeps layers.
bool HostImageFormatLayered(Int32 format);
// Writes the file; on failure the reason goes to why and a partly written file may remain
// (the caller writes to a temporary name).
IMAGERESULT WriteImageFile(Int32 format, const std::string& path, const ImageSaveRequest& request, std::string* why);

// PSD (30000 pixels a side at most) and PSB (300000): RGB, raw channel data, one layer record
// per layer with its name and transparency, and the composite image.
constexpr Int32 kPsdMaxSide = 30000;
constexpr Int32 kPsbMaxSide = 300000;
IMAGERESULT WritePsdFile(const std::string& path, const ImageSaveRequest& request, bool psb, std::string* why);
