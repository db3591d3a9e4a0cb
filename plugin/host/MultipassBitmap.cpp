/*
 * Manages a bitmap that owns an ordered list of layer bitmaps, each with its own parameter
 * container. Alloc creates every bitmap, layers included, and AddLayer hands ownership to the list
 * while returning a plain pointer. The save flag set there later decides what HostSavedLayers
 * reports.
 */
#include "MultipassBitmap.h"

#include <algorithm>

Int32 HostDepthOfColorMode(COLORMODE mode)
{
    switch (mode)
    {
    // Depth is channels times bits per channel: 3 x 8 = 24, 4 x 8 = 32, and with 32-bit floats 3 x
    // 32 = 96 and 4 x 32 = 128.
    case COLORMODE_RGB: return 24;
    case COLORMODE_ARGB: return 32;
    case COLORMODE_RGBf: return 96;
    case COLORMODE_ARGBf: return 128;
    default: return 0;
    }
}

MultipassBitmap* MultipassBitmap::Alloc(Int32 bx, Int32 by, COLORMODE mode)
{
    const Int32 depth = HostDepthOfColorMode(mode);
    if (depth == 0)
        return nullptr;
    // Held by a unique_ptr so that a failed Init releases the bitmap.
    std::unique_ptr<MultipassBitmap> bmp(new MultipassBitmap());
    if (bmp->Init(bx, by, depth) != IMAGERESULT_OK)
        return nullptr;
    return bmp.release();
}

// Only for bitmaps from Alloc; a layer belongs to its parent and goes through DeleteLayer.
void MultipassBitmap::Free(MultipassBitmap*& bmp)
{
    delete bmp;
    bmp = nullptr;
}

MultipassBitmap* MultipassBitmap::AddLayer(MultipassBitmap* insertafter, COLORMODE colormode, Bool hidden)
{
    MultipassBitmap* layer = Alloc(GetBw(), GetBh(), colormode);
    if (layer == nullptr)
        return nullptr;
    layer->SetParameter(MPBTYPE_SAVE, GeData(Int32(1)));
    const auto after = std::find_if(layers_.begin(), layers_.end(), [insertafter](const auto& l) { return l.get() == insertafter; });
    // With layers A, B and insertafter A the order becomes A, new, B.
    layers_.insert(after == layers_.end() ? layers_.end() : after + 1, std::unique_ptr<MultipassBitmap>(layer));
    return layer;
}

MultipassBitmap* MultipassBitmap::GetLayerNum(Int32 num) const
{
    return num >= 0 && num < GetLayerCount() ? layers_[size_t(num)].get() : nullptr;
}

Bool MultipassBitmap::DeleteLayer(MultipassBitmap*& layer)
{
    // Searches direct layers only; on failure the caller's pointer keeps its value.
    const auto it = std::find_if(layers_.begin(), layers_.end(), [layer](const auto& l) { return l.get() == layer; });
    if (it == layers_.end())
        return false;
    layers_.erase(it);
    layer = nullptr;
    return true;
}

Bool MultipassBitmap::SetParameter(Int32 id, const GeData& data)
{
    params_.SetData(id, data);
    return true;
}

GeData MultipassBitmap::GetParameter(Int32 id) const
{
    return params_.GetData(id);
}

void MultipassBitmap::HostSavedLayers(std::vector<std::pair<const BaseBitmap*, String>>& out) const
{
    // Layers nested inside a layer are not visited, and the pointers handed out remain owned by
    // this bitmap.
    for (const auto& l : layers_)
        if (l->params_.GetBool(MPBTYPE_SAVE))
            out.emplace_back(l.get(), l->params_.GetString(MPBTYPE_NAME));
}
