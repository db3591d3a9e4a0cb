// What differs between the host releases the plug-in is built for, beyond the host's headers:
// compiled once per release (HOST_RELEASE), so every folder asks here instead of testing the
// release itself.
#pragma once

#include "c4d.h"

// The info flags this host release's build registers the tag with, for the tags whose flags
// differ by release (the camera and object tags); 0 for any other id.
Int32 generationTagFlags(Int32 tagId);
// Whether the camera blur's clone list follows the links of tag 1028270 (not on R14).
Bool cloneListFollowsCharacterTags();
