// Reading and writing host parameters by their description id, finding tags and materials on
// objects, and the document's colour settings. A read never fails: it falls back to the
// default the caller passes.
#pragma once

#include "c4d.h"

// An integer (type 15) that was read, else the default.
Int32 getParameterLong(C4DAtom& node, Int32 id, Int32 preset);
// Whatever was read, as the host's bool; the default when nothing was.
Bool getParameterBool(C4DAtom& node, Int32 id, Int32 preset);
// A float (type 19), else the default.
Float getParameterReal(C4DAtom& node, Int32 id, Float preset);
Vector64 getParameterVector(C4DAtom& node, Int32 id, Vector64 preset);
BaseTime getParameterTime(C4DAtom& node, Int32 id, const BaseTime& preset);
Filename getParameterFilename(C4DAtom& node, Int32 id, const Filename& preset);
String getParameterString(C4DAtom& node, Int32 id);
// The linked node in the node's document when it is an instance of instanceType; else null.
BaseList2D* getParameterLink(GeListNode& node, Int32 id, Int32 instanceType);
// The linked node in the node's document, of any type; null for a null node.
BaseList2D* getParameterLink(BaseList2D* node, Int32 id);
// The entries of the include/exclude list at id that still resolve in doc, in list order.
GeDynamicArray<BaseList2D*> getParameterInExclude(BaseDocument* doc, BaseList2D* node, Int32 id);
void setParameterLong(C4DAtom& node, Int32 id, Int32 value);
void setParameterReal(C4DAtom& node, Int32 id, Float value);

// The first tag of exactly that type.
BaseTag* getTag(BaseObject* op, long type);
BaseSelect* getPolygonSelection(PolygonObject* op, const String& name);
// The materials of the object's texture tags; an object without any shows those of the object
// that generated it or of its parents. A restricted tag on the object ends the climb.
void getObjectMaterials(BaseObject* op, Bool flag, GeDynamicArray<BaseMaterial*>& materials);
// As getObjectMaterials, also listing every texture tag met; any texture tag ends the climb.
void getObjectTextureTags(BaseObject* op, Bool flag, GeDynamicArray<BaseMaterial*>& materials, GeDynamicArray<TextureTag*>& tags);

// The document's input colour profile (0 sRGB, 1 linear).
Int32 getSceneColorProfile(BaseDocument* doc);
// How colours of the document's textures reach the view.
COLORSPACETRANSFORMATION getColorTransform(BaseDocument* doc);
// True while the document is among the host's open documents.
Bool DocIsValid(BaseDocument* doc);
Bool isTriangle(const CPolygon& polygon);
Int32 textWidth(GeClipMap* map, String* text);
