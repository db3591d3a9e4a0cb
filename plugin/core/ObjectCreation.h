// Ready-made content for the active document: the IES light distribution of a light tag or an
// emission shader.
#pragma once

#include "c4d.h"

// Puts an image texture of "filename.ies" at paramId of node, in place of what was linked
// there, with a spherical projection rotated 90 degrees about X; the user then picks the real
// file in the texture.
void setIes(GeListNode* node, int paramId);
