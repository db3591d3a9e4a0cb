#include "HostRelease.h"

#include "PluginIds.h"

namespace {

// The tags whose info flags differ by host release: R17 adds 128 to the visible-tag, the
// expression (camera) and the hierarchical (object) flags.
struct TagFlagsOfRelease
{
    Int32 release;
    Int32 cameraTag;
    Int32 objectTag;
};
constexpr TagFlagsOfRelease kTagFlags[] = {{17, 137, 133}, {16, 9, 5}, {15, 9, 5}, {14, 9, 5}};

} // namespace

Int32 generationTagFlags(Int32 tagId)
{
    for (const TagFlagsOfRelease& r : kTagFlags)
        if (r.release == HOST_RELEASE)
            return tagId == ID_ZIZUZA_CAMERA_TAG ? r.cameraTag : (tagId == ID_ZIZUZA_OBJECT_TAG ? r.objectTag : 0);
    return 0;
}

Bool cloneListFollowsCharacterTags()
{
    return HOST_RELEASE >= 15;
}
