// Ready-made content for the active document: lights, cameras, environments and the fog volume
// with the plug-in's tags and shaders, the plug-in's materials with their start values, and the
// IES light distribution of a light tag or an emission shader.
#pragma once

#include "c4d.h"

// Creates the object of the keyword ("camera", "env", "env2", "daylight", "arealight",
// "ieslight", "tarealight", "fogvolume"; compared exactly) as the first object of the active
// document, selected, in one undo step. Any other keyword creates nothing.
void createZizuzaObjects(const String& keyword);
// The new material of the keyword ("diffuse", "glossy", "specular", "mix", "portal"), first in
// the active document's list and active; null for any other keyword. No undo step.
BaseMaterial* createMaterials(const String& keyword);

// Puts an image texture of "filename.ies" at paramId of node, in place of what was linked
// there, with a spherical projection rotated 90 degrees about X; the user then picks the real
// file in the texture.
void setIes(GeListNode* node, int paramId);
