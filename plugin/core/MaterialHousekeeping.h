// Material housekeeping: which materials the scene uses, the removal of unused and duplicated
// materials, diagnostic listings, the assignment of a material to an object, the simple
// illumination model through which the host's own renderer lights the plug-in's materials, and
// small container helpers. All but the illumination model run on the host's main thread.
#pragma once

#include "c4d.h"

// A mix material's family: itself, then depth first the families of its first and second
// materials; each once, so a mix that reaches itself ends the walk. Any other material is its
// own family.
void getMixMatChilds(BaseMaterial* material, GeDynamicArray<BaseMaterial*>& list);
// Removes every material of found, and the families of its mix materials, from list.
void removeMatFromList(GeDynamicArray<BaseMaterial*>& found, GeDynamicArray<BaseMaterial*>& list);
// Fills materials with doc's materials that no considered object carries (through a texture
// tag or a hair material tag, or inside a used mix). renderVisibleOnly skips objects hidden for
// rendering, skipBit78 objects with node bit 78; an instance's record decides for what it
// refers to. second is not touched.
void findUsedMaterials(BaseDocument* doc, GeDynamicArray<BaseMaterial*>& materials, GeDynamicArray<BaseMaterial*>& second, Int32 renderVisibleOnly,
                       Int32 skipBit78);
// Deletes the unused materials of the active document in one undo step.
void removeUnusedMaterials();
// Lets the host merge the duplicated materials of the active document.
void removeDuplicatedMaterials();
// Log listings of the active material's shaders, and of equal material pairs; change nothing.
void checkAndFixMaterials();
void findDoubleMaterials();
// Puts newMaterial on the object in place of oldMaterial (a new UVW texture tag when none
// fits), in one undo step, and flushes the change to the engine.
void assignMaterialToObject(BaseDocument* doc, BaseObject* object, BaseMaterial* oldMaterial, BaseMaterial* newMaterial);
// The material is one of doc's (pointer identity); false for null.
bool c4dmatIsValid(BaseDocument* doc, BaseMaterial* material);
// Empties every link entry of the container.
void resetLinksInBC(BaseContainer* container);

// The model handed to VolumeData::IlluminanceSimple: per light that reaches the point, full
// diffuse light from an ambient light, the host's area calculation for an area light, else
// |n . l| (to the light's contrast exponent) and a specular highlight to the power 5; the sums
// of diffuse and specular light times the light colours go into the cache. data is not used.
// Render threads call it at once; it writes only into rlc.
void SimpleIllumModel(VolumeData* vd, RayLightCache* rlc, void* data);

// Copies the entries with ids firstId to lastId (both included) that from holds into to;
// false when either container is null.
bool copyBaseContainer(const BaseContainer* from, BaseContainer* to, Int32 firstId, Int32 lastId);
