// Showing and hiding parts of host descriptions, bitmap buttons in descriptions and dialogs,
// and labelled combo boxes.
#pragma once

#include <initializer_list>

#include "c4d.h"

// Sets the hide flag of the parameter when the host asks for all ids (asked null) or for one
// the parameter belongs to, and the description has the parameter.
void hideTab(Description* description, const DescID* asked, Int32 id, Int32 hide);
// Shows either the plain value or its texture link: the value hides while a shader is linked,
// the link while none is.
void switchTextureCTRLS(GeListNode* node, Description* description, const DescID* asked, Int32 valueId, Int32 textureId);
// A bitmap-button parameter in group 802 of a description being built; true when accepted.
Bool addBitmapButton(Int32 id, Description* description, Int32 size);
// For an id among the buttons: data becomes the bitmap-button value of the node and the id,
// flags say the parameter was handled, and the answer is true. Any other id: false, nothing
// changed.
Bool getBitmapButtonParameter(GeListNode* node, const DescID& id, GeData& data, DESCFLAGS_GET& flags, std::initializer_list<Int32> buttons);
// Answers the host's request (message 27) for the image of the bitmap button id with the
// file of the plug-in's "res" folder; any other message or id leaves the request alone.
void setBitmapButton(Int32 id, String image, Int32 messageId, void* data);
// A 24 by 24 bitmap button; it toggles exactly when a second image is given.
BitmapButtonCustomGui* addMyBitmapButton(GeDialog* dialog, Int32 id, String name, String tooltip, String image, String secondImage);
// The label (when not empty), then a combo box whose entries have the ids 0, 1, 2 ...
void addMyCombo(GeDialog* dialog, Int32 id, String label, Int32 width, GeDynamicArray<String>& entries);
