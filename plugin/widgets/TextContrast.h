// Text colours that stay readable on the backgrounds they are drawn on, whatever colours the
// user chose for those backgrounds. Colours are 0..1 per channel (sRGB).
#pragma once

#include "c4d.h"

// The contrast ratio of two colours by their relative luminances, as the web's accessibility
// guidelines define it: 1 for equal colours, 21 for black on white.
double contrastRatio(const Vector64& a, const Vector64& b);

// Small interface text needs this much contrast to its background to be read.
constexpr double kReadableContrast = 4.5;

// The preferred text colour where it is readable on the background, else black or white,
// whichever contrasts more.
Vector64 readableTextColour(const Vector64& background, const Vector64& preferred);
