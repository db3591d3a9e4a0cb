/*
 * Registers a tag with an icon bitmap that is freed right after the call, whether or not
 * registration succeeded.
 */
#include "TagSupport.h"

#include "core/FileHelpers.h"

Bool registerTagWithIcon(Int32 id, Int32 labelId, Int32 info, DataAllocator* alloc, const char* description, const char* icon)
{
    BaseBitmap* image = loadResourceImage(icon);
    const Bool registered = RegisterTagPlugin(id, GeLoadString(labelId), info, alloc, String(description), image, 0);
    BaseBitmap::Free(image);
    return registered;
}
