// File kinds of texture files, and which file of an image sequence or movie a host bitmap
// shader shows at the document's time (its parameters are in HostMaterialIds.h).
#pragma once

#include "HostMaterialIds.h"
#include "c4d.h"

// The file's suffix in lower case.
String GetFileExt(const String& path);
// An mp4, mov or avi file.
Int32 isMovie(const String& path);
// First and last frame differ: a sequence or a movie.
Int32 isAnimatedBitmap(BaseList2D* shader);
// The shader picks layers of its image.
Int32 isLayerSetSelected(BaseList2D* shader);
// The frame of the sequence for the document's time; never below 0.
Int32 determineCurrentFrame(BaseDocument* doc, BaseList2D* shader);
// The path with its last run of digits replaced by the current frame, padded with zeros to the
// run's length (a longer number is kept whole); unchanged for a still image or a path without
// digits.
String getImageSekansName(BaseDocument* doc, BaseList2D* shader, const String& path);
