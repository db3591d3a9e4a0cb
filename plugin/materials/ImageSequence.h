// File kinds of texture files, and which file of an image sequence or movie a host bitmap
// shader shows at the document's time: first and last frame 2000 and 2001, timing 2004 (0
// document frames, 1 the shader's own rate 2002, 2 the time range 2006 to 2007 with 2003 + 1
// loops) and mode 2005 (0 once, 1 loop, 2 ping-pong).
#pragma once

#include "c4d.h"

enum : Int32 {
    BITMAP_FILE = 1000,
    BITMAP_LAYERSET = 1005,
    BITMAP_FIRST_FRAME = 2000,
    BITMAP_LAST_FRAME = 2001,
    BITMAP_FRAME_RATE = 2002,
    BITMAP_LOOPS = 2003,
    BITMAP_TIMING = 2004,
    BITMAP_MODE = 2005,
    BITMAP_RANGE_START = 2006,
    BITMAP_RANGE_END = 2007,
    BITMAP_COLOR_PROFILE = 2017,
};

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
