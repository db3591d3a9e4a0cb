/*
 * Passes each call on to fields of HostState: the selected file, one dirty count and the list of
 * refresh flags. Selecting another file leaves the count as it is.
 */
#include "PaintTexture.h"

#include "HostState.h"

PaintTexture* PaintTexture::GetSelectedTexture()
{
    // The facade holds no data: the selection is the host's.
    static PaintTexture selected;
    // The pointer is the same for each file, so a changed selection shows in GetFilename and not
    // in the address.
    return HostState::get().paintTextureFile.Content() ? &selected : nullptr;
}

Filename PaintTexture::GetFilename() const
{
    return HostState::get().paintTextureFile;
}

void PaintTexture::HostSelect(const Filename& file)
{
    HostState::get().paintTextureFile = file;
}

UInt32 PaintTexture::GetDirty(Int32) const
{
    return HostState::get().paintTextureDirty;
}

void PaintTexture::UpdateRefreshAll(Int32 flags, Bool)
{
    HostState::get().paintTextureRefreshes.push_back(flags);
}

void PaintTexture::HostPaintStroke()
{
    ++HostState::get().paintTextureDirty;
}
