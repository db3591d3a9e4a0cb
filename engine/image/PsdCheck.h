#pragma once
// Photoshop documents (version 1) and large documents (version 2), checked before the image
// library reads them and handed to it as a copy of their merged image alone. The library's
// reader trusts every length and run it finds, fills an indexed image's palette from 768 bytes
// of colour data whatever their length, and parses the image resources itself: resolutions
// (whose floats it converts to integers out of their range), thumbnails (which it decodes as
// JPEG files), Exif, IPTC and XMP blocks. The copy keeps the header, an indexed image's colour
// table, the two resources the pixels depend on (the count of indexed colours and the
// transparent index), no layers, and the merged image data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The header's size and bits a pixel; false when it is no PSD header we read.
bool peekPsdSize(const uint8_t* bytes, size_t size, uint64_t& width, uint64_t& height, uint64_t& bitsPerPixel);
// Empty when the colour mode, depth and channels are a combination the reader decodes, the
// sections lie within the data and the merged image is all there (every PackBits row
// unpacking to its width); otherwise why not.
std::string psdRefusal(const uint8_t* bytes, size_t size);
// The copy described above; only for a document psdRefusal accepts.
void psdWithoutMetadata(const uint8_t* bytes, size_t size, std::vector<uint8_t>& copy);
