// The texture the host's painting works on: a bitmap file one of the document's materials
// shows. The host paints nothing here; tests select the texture by its file.
#pragma once

#include "Filename.h"

class PaintTexture
{
public:
    // The texture selected for painting; null while none is.
    static PaintTexture* GetSelectedTexture();
    Filename GetFilename() const;
    // The texture's dirty count (stand-in choice: one count for every part, a stroke adds one).
    UInt32 GetDirty(Int32 flags) const;
    // Recorded with its flags; the host draws nothing.
    void UpdateRefreshAll(Int32 flags, Bool reallocate);

    // Host side: selects the texture of the file; an empty name selects none.
    static void HostSelect(const Filename& file);
    // Host side: one stroke of the paint tools on the selected texture.
    static void HostPaintStroke();

private:
    PaintTexture() = default;
};
