#!/usr/bin/env python3
"""Assembles a DRUX package byte by byte from the container's description, independently of the
C++ writer, so that the reader can be checked against a second producer.

usage: write_drux_package.py OUTPUT_FOLDER
Writes OUTPUT_FOLDER/package.drux and, for every entry, OUTPUT_FOLDER/expected.<section>.<name>.
Exits with 77 when the lz4 module is missing."""

import os
import random
import struct
import sys

try:
    import lz4.block
except ImportError:
    sys.exit(77)

# ---- BML ------------------------------------------------------------------------------------

def uint_varint(value):
    if value < 1 << 7:
        return bytes([value])
    if value < 1 << 14:
        return bytes([0x80 | value >> 8, value & 0xFF])
    if value < 1 << 21:
        return bytes([0xC0 | value >> 16]) + (value & 0xFFFF).to_bytes(2, "big")
    if value < 1 << 28:
        return bytes([0xE0 | value >> 24]) + (value & 0xFFFFFF).to_bytes(3, "big")
    for prefix, follow, limit in ((0xF0, 4, 35), (0xF8, 5, 42), (0xFC, 6, 49)):
        if value < 1 << limit:
            return bytes([prefix | value >> (8 * follow)]) + (value & ((1 << (8 * follow)) - 1)).to_bytes(follow, "big")
    if value < 1 << 56:
        return b"\xFE" + value.to_bytes(7, "big")
    return b"\xFF" + value.to_bytes(8, "big")


def int_varint(value):
    sign = 1 if value < 0 else 0
    m = -value if value < 0 else value
    if m < 1 << 6:
        return bytes([sign << 6 | m])
    if m < 1 << 13:
        return bytes([0x80 | sign << 5 | m >> 8, m & 0xFF])
    if m < 1 << 20:
        return bytes([0xC0 | sign << 4 | m >> 16]) + (m & 0xFFFF).to_bytes(2, "big")
    if m < 1 << 27:
        return bytes([0xE0 | sign << 3 | m >> 24]) + (m & 0xFFFFFF).to_bytes(3, "big")
    if m < 1 << 34:
        return bytes([0xF0 | sign << 2 | m >> 32]) + (m & 0xFFFFFFFF).to_bytes(4, "big")
    if m < 1 << 41:
        return bytes([0xF8 | sign << 1 | m >> 40]) + (m & 0xFFFFFFFFFF).to_bytes(5, "big")
    if m < 1 << 48:
        return bytes([0xFC | sign]) + m.to_bytes(6, "big")
    return bytes([0xFE | sign]) + m.to_bytes(8, "big")


def tag(record_id, record_type):
    return uint_varint((record_id + 1) << 3 | record_type)


def int32(record_id, value):
    return tag(record_id, 2) + int_varint(value)


def int64(record_id, value):
    return tag(record_id, 3) + int_varint(value)


def double(record_id, value):
    return tag(record_id, 5) + struct.pack("<d", value)


def string(record_id, text):
    data = text.encode("utf-8")
    return tag(record_id, 6) + uint_varint(len(data)) + data


def blob(record_id, data):
    return tag(record_id, 7) + uint_varint(len(data)) + data


def element(record_id, content):
    return tag(record_id, 1) + content + b"\x00"

# ---- the package ----------------------------------------------------------------------------

INDEX_AT_END, CHUNK_INDEX, ENTRY_INDEX, HAS_PROPERTIES = 1, 4, 8, 16
BLOCK = 3000


def lz4_block(data):
    return lz4.block.compress(data, store_size=False)


def main():
    folder = sys.argv[1]
    rng = random.Random(1234)
    text = b"".join(b"line %05d of a text that repeats well\n" % k for k in range(400))
    noise = bytes(rng.getrandbits(8) for _ in range(4500))
    small = b"small entry"

    # Section 0 "assets" is LZ4-compressed in blocks of BLOCK raw bytes; section 1 is numbered 7
    # and stored. Entries of section 0: "notes.txt" (text) then "noise.bin" (random), written
    # back to back; "small" shares the last chunk.
    stream0 = text + noise + small
    entries0 = {"notes.txt": (0, len(text)), "noise.bin": (len(text), len(noise)),
                "small": (len(text) + len(noise), len(small))}
    stream1 = b"numbered section data " * 30
    entries1 = {"all": (0, len(stream1))}

    header = string(0, "DX") + int32(1, 1) + int32(2, INDEX_AT_END | CHUNK_INDEX | ENTRY_INDEX | HAS_PROPERTIES)
    properties = element(11, string(10, "creator") + string(11, "python") + string(10, "version") + string(11, "7"))
    front = header + properties

    data = b""
    chunks = {0: [], 1: []}  # (offset, raw length, stamp)
    stored_bytes = {0: 0, 1: 0}
    # Section 0 in blocks: compressed when LZ4 shrinks the block, stored otherwise.
    for start in range(0, len(stream0), BLOCK):
        raw = stream0[start:start + BLOCK]
        packed = lz4_block(raw)
        offset = len(data)
        stamp = 2.5 if start == 0 else 0.0
        record = double(4, stamp) if stamp > 0 else b""
        if len(packed) < len(raw):
            data += record + int64(5, len(raw)) + blob(6, packed)
            stored_bytes[0] += len(packed)
        else:
            data += record + blob(6, raw)
            stored_bytes[0] += len(raw)
        chunks[0].append((offset, len(raw), stamp))
    # Section 1: two stored chunks, the section number in each chunk header.
    for piece in (stream1[:300], stream1[300:]):
        chunks[1].append((len(data), len(piece), 0.0))
        data += int32(2, 1) + blob(6, piece)
        stored_bytes[1] += len(piece)

    format_data = int32(100, BLOCK)
    section_list = element(14, string(2, "assets") + string(4, "lz4") + blob(5, format_data) +
                           int64(6, len(chunks[0])) + int64(7, stored_bytes[0]) + double(8, 2.5) +
                           string(10, "kind") + string(11, "files"))
    section_list += element(14, int32(2, 7) + int32(3, 1) + int32(6, len(chunks[1])) + int32(7, stored_bytes[1]))

    def chunk_index(section):
        content = int32(2, section) if section else b""
        previous = 0
        for offset, length, stamp in chunks[section]:
            content += int64(5, offset - previous) + (double(7, stamp) if stamp > 0 else b"") + int64(9, length)
            previous = offset
        return element(13, content)

    def entry_records(section, entries):
        content = int32(2, section) if section else b""
        for name in sorted(entries, key=lambda n: n.encode("utf-8")):
            start, size = entries[name]
            # Start chunk and offset from the entry's start in the section's byte run.
            chunk, offset = 0, start
            while offset >= chunks[section][chunk][1]:
                offset -= chunks[section][chunk][1]
                chunk += 1
            content += int64(3, chunk) + (int64(4, offset) if offset else b"") + int64(5, size) + string(6, name)
            if name == "notes.txt":
                content += string(10, "mime") + string(11, "text/plain")
        return element(12, content)

    entry_content = entry_records(0, entries0) + entry_records(1, entries1)
    packed_entries = lz4_block(entry_content)
    index = element(14, section_list)
    index += element(13, chunk_index(0) + chunk_index(1))
    index += element(12, string(0, "lz4") + int64(1, len(entry_content)) + blob(2, packed_entries))
    trailer = struct.pack("<II", len(index), 0x9F5A1104)

    with open(os.path.join(folder, "package.drux"), "wb") as out:
        out.write(front + data + index + trailer)
    for section, stream, entries in ((0, stream0, entries0), (1, stream1, entries1)):
        for name, (start, size) in entries.items():
            with open(os.path.join(folder, "expected.%d.%s" % (section, name)), "wb") as out:
                out.write(stream[start:start + size])


if __name__ == "__main__":
    main()
