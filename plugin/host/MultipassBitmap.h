// A bitmap with layers: the render's multi-layer image. Each layer is a bitmap of the same size
// with its own parameters (name, user id and sub-id, save flag); the layered formats (PSD, PSB,
// EXR, TIFF) write the layers whose save flag is set.
#pragma once

#include <memory>
#include <vector>

#include "BaseBitmap.h"
#include "BaseContainer.h"

enum MPBTYPE : Int32 { MPBTYPE_SAVE = 1001, MPBTYPE_NAME = 1006, MPBTYPE_USERID = 1008, MPBTYPE_USERSUBID = 1009 };

class MultipassBitmap : public BaseBitmap
{
public:
    // Null for a size or colour mode the host cannot hold.
    static MultipassBitmap* Alloc(Int32 bx, Int32 by, COLORMODE mode);
    static void Free(MultipassBitmap*& bmp);

    // A new layer of the bitmap's size, after the given one (at the end for null or a layer
    // that is not ours); its save flag is set. Null when the mode is none the host holds.
    MultipassBitmap* AddLayer(MultipassBitmap* insertafter, COLORMODE colormode, Bool hidden = false);
    Int32 GetLayerCount() const { return Int32(layers_.size()); }
    MultipassBitmap* GetLayerNum(Int32 num) const;
    Bool DeleteLayer(MultipassBitmap*& layer);

    Bool SetParameter(Int32 id, const GeData& data);
    GeData GetParameter(Int32 id) const;

    // Host side: the layers the layered formats write, with their names.
    void HostSavedLayers(std::vector<std::pair<const BaseBitmap*, String>>& out) const;

private:
    MultipassBitmap() = default;
    std::vector<std::unique_ptr<MultipassBitmap>> layers_;
    BaseContainer params_;
};

// The bit depth a colour mode stores (24, 32, 96 or 128), 0 for none the host holds.
Int32 HostDepthOfColorMode(COLORMODE mode);
