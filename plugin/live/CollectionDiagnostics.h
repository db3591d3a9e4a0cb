// A timing benchmark of the steps the scene collection repeats for every host object, run by
// the plug-in's "Test" command on the active document. It writes one line per step and changes
// nothing in the document.
#pragma once

#include "c4d.h"
#include "core/HierarchyData.h"

// n repetitions per step; a document without objects times only the steps that need none.
void testHdata(int n);
// The collection walk's shape: the object, its deform cache or else its cache, its children.
void testCollect(BaseDocument* doc, BaseObject* op, HierarchyData record);
// The same walk, filling the record at each object (the rotation sum accumulates downwards).
void testCollect2(BaseDocument* doc, BaseObject* op, HierarchyData record);
