#pragma once
// The Ogawa back end: reads the object and property tree of an Ogawa archive from a byte
// source (file, stream or memory). Little-endian throughout:
//
//   header   "Ogawa", 0xFF (frozen: completely written), version 0 1, u64 root group
//   group    u64 count, count u64 references (top bit: data, else group; 0: empty)
//   data     u64 size, size bytes
//   root     i32 0, i32 file version >= 9999, top object, metadata text, time samplings,
//            indexed metadata (u8 length, text; index 0 is the empty text)
//   object   property compound, child objects, child headers (u32 length, name, u8 metadata
//            index; 0xFF: u32 length, text) followed by 32 hash bytes
//   compound property groups, then their headers
//   samples  scalar: one data block per stored sample; array: data block, dimensions block
//            (u64 each; none: rank 1); every non-empty data block opens with a 16-byte digest
//
// Every offset, size and count is checked against the source before it is used; a group that
// two places of the tree share, or that contains itself, is refused, so every walk ends.

#include "ArchiveBackend.h"

#include <memory>
#include <string>

namespace AbcReader {

class ByteSource;

// Throws Exception naming the archive and what is wrong with it; an HDF5 archive is refused
// by name.
std::shared_ptr<ArchiveReader> openOgawaArchive(std::unique_ptr<ByteSource> source, const std::string& name);

} // namespace AbcReader
