// Picking in the live image: the engine tells which mesh, material input and depth lie under a
// pixel of its image; these map the answer back to host objects and materials through the send
// thread's link table and the scene material manager, and write focus depths into the engine
// camera and the host camera tag. Positions are pixels of the engine image (x, y) and, where
// the host's own viewport pick helps, of the host's render view (viewX, viewY). Main thread.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

// The engine pick the operations ask: one record, duplicates filtered. Tests script it.
extern uint32_t (*livePick)(uint32_t x, uint32_t y, bool filterDuplicates, Zizuza::ApiRenderEngine::PickIntersection* hits, uint32_t size);

// 0 when nothing (or no mesh) was hit or the position lies outside the image's pixels; 1 when
// the mesh has a host object in the send thread's link table, 2 when it has none. out holds the
// engine's record whenever something was hit.
Int32 getPickIntersection(Zizuza::ApiRenderEngine::PickIntersection& out, double x, double y);
// The host material whose engine material feeds the hit mesh's hit input, or null; the mesh's
// host object (its cache parent for a generated one) becomes the active object.
BaseMaterial* pickMaterial(double x, double y);
// The host object under the cursor by the host's viewport pick (radius 5), or null; with
// select it becomes the active object in one undo step (none when it is already active).
// hitPos gets the engine hit position as (x, y, -z) whenever something was hit.
BaseObject* selectObject(double x, double y, double viewX, double viewY, Int32 select, Vector64& hitPos);
// Assigns material to the object under the cursor in place of its picked material; an object
// found only by the host's viewport pick restarts the render.
void pickAndReplaceMaterial(double x, double y, double viewX, double viewY, BaseMaterial* material, Zizuza::ApiNode* node);
// 1 when a focus depth was picked and written to the camera tag, else 0; autofocus goes off
// in any case once the engine is ready.
Int32 pickFocus(double x, double y);
// The viewer's focus pick: on success the engine takes the new focus (once it has taken the
// previous change) and the image refreshes at once. The answer is pickFocus's.
Int32 pickFocusAndRefresh(double x, double y);
