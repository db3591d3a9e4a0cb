#pragma once
// TARGA files, which have no signature: the header's fields must agree with one another and with
// the data, and the image library's decoder is then handed an uncompressed copy of the image.
// Its run-length decoder reads the packets through a cache a row's share of the data long, and
// a pixel read across the cache's end came from past it (a 27-byte file of 3 x 8 pixels read
// beyond its 1-byte cache); its reader of the version 2 footer loads a thumbnail by offsets in
// the extension area, and its true-colour reader takes a colour map for pixels. The copy has the
// header, the colour map of a colour-mapped image and the pixels as rows, nothing else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Empty when the file's fields, packets and footer hold together; otherwise why not.
std::string targaRefusal(const uint8_t* bytes, size_t size);
// The file as an uncompressed TARGA without id field, footer or a true-colour image's map; only
// for a file targaRefusal accepts.
void uncompressedTarga(const uint8_t* bytes, size_t size, std::vector<uint8_t>& copy);
// The header's size and bits a pixel; false when there is no header.
bool peekTargaSize(const uint8_t* bytes, size_t size, uint64_t& width, uint64_t& height, uint64_t& bitsPerPixel);
