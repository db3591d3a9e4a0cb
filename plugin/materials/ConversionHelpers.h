// Helpers the material conversion shares between its makers, its shader trees and its
// bakes.
#pragma once

#include "api/zizuza.h"
#include "c4d.h"

// Where the texture file is used for doc: as found by the host's search, else a path as
// given, so that a missing file keeps its name in the engine and in the reports; a bare name
// that nothing finds (a placeholder, a name the user has not set yet) is no file: empty.
String texturePathFor(BaseDocument* doc, const Filename& file);
// A_FILENAME in UTF-8 without evaluation; empty when the text cannot be converted.
void setFileName(Zizuza::ApiNode* node, const String& path);
// The "Texture Power" preference given to image textures.
Float texturePower();
Zizuza::Vec3<float> engineColour(const Vector64& colour);
// An engine handle as hexadecimal text for the log lines.
String handleText(const void* handle);
// Entries of the node's own container; the preset without one.
bool containerBool(const BaseList2D& node, Int32 id);
Float containerReal(const BaseList2D& node, Int32 id, Float preset);
