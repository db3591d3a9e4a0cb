// Small checks and copies of host containers that the material and settings code share.
#pragma once

#include "c4d.h"

// Copies the entries with ids firstId to lastId (both included) that from holds into to;
// false when either container is null.
bool copyBaseContainer(const BaseContainer* from, BaseContainer* to, Int32 firstId, Int32 lastId);
