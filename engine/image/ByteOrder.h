#pragma once
// Fixed-width numbers of either byte order at a place in a file's bytes, for the header checks
// that run before a decoder; the callers check that the place lies within the data.

#include <cstdint>

namespace byteOrder
{
inline uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
inline uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
inline uint32_t le32(const uint8_t* p) { return le16(p + 2) << 16 | le16(p); }
inline uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }
inline uint64_t le64(const uint8_t* p) { return uint64_t(le32(p + 4)) << 32 | le32(p); }
} // namespace byteOrder
