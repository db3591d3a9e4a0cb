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

    // Host side: selects the texture of the file; an empty name selects none.
    static void HostSelect(const Filename& file);

private:
    PaintTexture() = default;
};
