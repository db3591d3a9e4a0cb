#pragma once
// Whether the strips (or tiles) of a TIFF's first image can hold the rows its directory claims,
// read from the directory before the image library sees the data. The library's reader takes
// a strip that ends early, or lies beyond the data, as one of zeros: 19 KB of uncompressed
// strips of a few bytes each decoded as an image of 2097165 x 7 pixels, reported as read.
// Classic and big TIFF, either byte order.

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when every strip or tile the image has lies within the data and, uncompressed, holds
// the bytes of its rows; otherwise why not, for the refusal's line.
std::string tiffStripsRefusal(const void* bytes, size_t size);
// The first image's width, height and bits a pixel (of all its samples); false when its
// directory does not lie within the data.
bool peekTiffSize(const void* bytes, size_t size, uint64_t& width, uint64_t& height, uint64_t& bitsPerPixel);
