#pragma once
// A JPEG stream without the segments that only carry metadata, for the image library's decoder.
// The library hands every application segment and comment it meets, before the frame or
// between scans, to parsers of its own (Exif directories, XMP, IPTC, JFIF extensions) that
// trust the counts and offsets inside them: an Exif block whose first directory claims 65535
// entries where it holds 2 made it read far past the block. The pixels need none of them, so
// they are left out; what the JPEG library itself reads (tables, frame, scans, restart
// markers, the JFIF and Adobe segments) is copied as it is. Markers are found as the JPEG
// library finds them: bytes before a marker that are no marker, fill bytes and stuffed zeros
// are passed over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whether the marker starts a segment with a length, as the JPEG library reads it under the image
// library: the library lets the JPEG library go on after a marker it does not know (0x02 to
// 0xBF, 0xDE, 0xDF, 0xF0 to 0xFD), which then reads no length after it, as after restart and
// temporary markers, the start and the end.
bool jpegMarkerHasLength(uint8_t marker);
// Where the code of the next marker at or after pos is: past bytes that are no marker, fill
// bytes and stuffed zeros, as the JPEG library finds markers between segments and at the end
// of scan data. size when none follows.
size_t nextJpegMarker(const uint8_t* bytes, size_t size, size_t pos);

// Empty when the stream's segments lie within the data (the stream without its metadata is then in
// filtered); otherwise why not, for the refusal's line.
std::string jpegWithoutMetadata(const uint8_t* bytes, size_t size, std::vector<uint8_t>& filtered);
