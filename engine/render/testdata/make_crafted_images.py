#!/usr/bin/env python3
# Writes the crafted images of the image readers' refusal tests into fuzz/refused/, seeds
# of the image decoders' fuzz test as well (run once; the files are committed). Each claims more
# than its bytes hold, in a way a decoder only finds out while it reads the pixels:
# - short_chunk_*.exr, short_tile_rgba_half.exr: uncompressed scan line chunks and a tile whose
#   byte counts are far below what their rows need (OpenEXR read the rest from beyond the data);
# - progressive_*.jpg: progressive JPEGs whose frame header claims about 10^9 pixels (the
#   decoder cleared a coefficient buffer of gigabytes before the size was read);
# - short_strips.tif: an uncompressed TIFF of 2097165 x 7 pixels whose strips hold a few bytes
#   each (it decoded as an image of zeros).
# And structures the image library's own code parses after its header, each of which crashed it
# or made it read or write past a buffer:
# - exif_directory.jpg: the gradient JPEG with an Exif block whose first directory claims
#   65535 entries where it holds 2 (the library's Exif reader read far past the block);
# - wide_bitmap.pbm: a raw bitmap of 4294967294 x 2 pixels (the reader wrapped the width to -2
#   and wrote past its row buffer);
# - tiled_two_samples.tif: 32 x 32 pixels in tiles of 16 x 16, two 8-bit samples a pixel marked
#   RGB with one extra sample (the decoder made an 8-bit bitmap and copied 16-bit rows into it);
# - rle_cache.tga: 3 x 8 pixels in two run-length packets (the decoder's packet cache, a row's
#   share of the data long, was one byte, and it read each 3-byte pixel across its end).
# Run: /usr/bin/python3 make_crafted_images.py
import os
import struct
import zlib

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fuzz', 'refused')


def write(name, data):
    with open(os.path.join(here, name), 'wb') as out:
        out.write(data)


# OpenEXR ---------------------------------------------------------------------------------------
HALF, FLOAT = 1, 2


def attribute(name, kind, value):
    return name.encode() + b'\0' + kind.encode() + b'\0' + struct.pack('<I', len(value)) + value


def exr(channels, width, height, chunks, tile=None):
    """channels: [(name, type)], chunks: the chunk records after the offset table."""
    chlist = b''.join(name.encode() + b'\0' + struct.pack('<iB3xii', kind, 0, 1, 1)
                      for name, kind in sorted(channels)) + b'\0'
    window = struct.pack('<4i', 0, 0, width - 1, height - 1)
    header = (attribute('channels', 'chlist', chlist) + attribute('compression', 'compression', b'\0')
              + attribute('dataWindow', 'box2i', window) + attribute('displayWindow', 'box2i', window)
              + attribute('lineOrder', 'lineOrder', b'\0') + attribute('pixelAspectRatio', 'float', struct.pack('<f', 1))
              + attribute('screenWindowCenter', 'v2f', struct.pack('<2f', 0, 0))
              + attribute('screenWindowWidth', 'float', struct.pack('<f', 1)))
    if tile:
        header += attribute('tiles', 'tiledesc', struct.pack('<IIB', tile[0], tile[1], 0))
    version = 2 | (0x200 if tile else 0)
    start = struct.pack('<II', 20000630, version) + header + b'\0'
    offsets, position = [], len(start) + 8 * len(chunks)
    for chunk in chunks:
        offsets.append(position)
        position += len(chunk)
    return start + b''.join(struct.pack('<Q', o) for o in offsets) + b''.join(chunks)


def scanline(y, data):
    return struct.pack('<ii', y, len(data)) + data


def tile(x, y, data):
    return struct.pack('<5i', x, y, 0, 0, len(data)) + data


one = struct.pack('<e', 1.0)
# 65539 x 2 pixels of four half channels: each line needs 524312 bytes, its chunk holds 32.
write('short_chunk_rgba_half.exr',
      exr([('R', HALF), ('G', HALF), ('B', HALF), ('A', HALF)], 65539, 2,
          [scanline(y, one * 16) for y in range(2)]))
# 131075 x 3 pixels of one float channel: each line needs 524300 bytes, its chunk holds 64.
write('short_chunk_y_float.exr',
      exr([('Y', FLOAT)], 131075, 3, [scanline(y, struct.pack('<f', 0.5) * 16) for y in range(3)]))
# One tile of 256 x 256 pixels of four half channels: it needs 524288 bytes and holds 128.
write('short_tile_rgba_half.exr',
      exr([('R', HALF), ('G', HALF), ('B', HALF), ('A', HALF)], 256, 256, [tile(0, 0, one * 64)], tile=(256, 256)))


# JPEG ------------------------------------------------------------------------------------------
def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack('>H', len(payload) + 2) + payload


def progressive_jpeg(width, height, components, before_frame=b''):
    """components: [(id, sampling)]; one DC scan of zeros (a one-code table), cut short."""
    quantisation = segment(0xDB, b'\0' + b'\1' * 64)
    frame = segment(0xC2, struct.pack('>BHHB', 8, height, width, len(components))
                    + b''.join(bytes([i, s, 0]) for i, s in components))
    huffman = segment(0xC4, b'\0' + bytes([1] + [0] * 15) + b'\0')
    scan = segment(0xDA, bytes([len(components)]) + b''.join(bytes([i, 0]) for i, _ in components)
                   + bytes([0, 0, 0]))
    return (b'\xff\xd8' + before_frame + quantisation + frame + huffman + scan + b'\0' * 300 + b'\xff\xd9')


# 32781 x 32896 pixels in 4:2:0: 3.2 GB of coefficients.
write('progressive_huge.jpg', progressive_jpeg(32781, 32896, [(1, 0x22), (2, 0x11), (3, 0x11)]))
# 35000 x 35000 grey pixels (2.45 GB of coefficients), the frame after a JFIF segment, a
# comment and fill bytes.
jfif = segment(0xE0, b'JFIF\0\x01\x01\0\0\x01\0\x01\0\0')
comment = segment(0xFE, b'a frame header further on' + b' ' * 100)
write('progressive_grey_huge.jpg', progressive_jpeg(35000, 35000, [(1, 0x11)], jfif + comment + b'\xff\xff\xff'))


# TIFF ------------------------------------------------------------------------------------------
def tiff(width, height, strip_bytes):
    """Uncompressed 8-bit RGB, one row a strip, each strip of strip_bytes bytes."""
    strips = len(strip_bytes)
    entries = 10
    directory_size = 2 + 12 * entries + 4
    arrays = 8 + directory_size
    bits_at = arrays
    offsets_at = bits_at + 6
    counts_at = offsets_at + 4 * strips
    data_at = counts_at + 4 * strips
    data_offsets, position = [], data_at
    for size in strip_bytes:
        data_offsets.append(position)
        position += size

    def entry(tag, kind, count, value):
        field = struct.pack('<H', value) + b'\0\0' if kind == 3 and count == 1 else struct.pack('<I', value)
        return struct.pack('<HHI', tag, kind, count) + field

    directory = struct.pack('<H', entries) + b''.join([
        entry(256, 4, 1, width), entry(257, 4, 1, height), entry(258, 3, 3, bits_at), entry(259, 3, 1, 1),
        entry(262, 3, 1, 2), entry(273, 4, strips, offsets_at), entry(277, 3, 1, 3), entry(278, 4, 1, 1),
        entry(279, 4, strips, counts_at), entry(284, 3, 1, 1),
    ]) + b'\0\0\0\0'
    body = struct.pack('<3H', 8, 8, 8) + struct.pack('<%dI' % strips, *data_offsets) \
        + struct.pack('<%dI' % strips, *strip_bytes) + b''.join(bytes([0x40]) * size for size in strip_bytes)
    return b'II*\0' + struct.pack('<I', 8) + directory + body


# 2097165 x 7 pixels of 24 bits: each row needs 6291495 bytes, its strip holds 2700.
write('short_strips.tif', tiff(2097165, 7, [2700] * 7))


# Structures the image library parses ---------------------------------------------------------
fixtures = os.path.dirname(here)
with open(os.path.join(fixtures, 'gradient.jpg'), 'rb') as gradient:
    jpeg = gradient.read()
entries = struct.pack('<HHII', 0x010F, 2, 4, 0x41414141) + struct.pack('<HHII', 0x0110, 2, 4, 0x42424242)
exif = b'Exif\0\0' + b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', 0xFFFF) + entries + b'\0' * 4
write('exif_directory.jpg', jpeg[:2] + segment(0xE1, exif) + jpeg[2:])

bitmap = b'P4\n4294967294 2\n'
write('wide_bitmap.pbm', bitmap + b'\x55' * (80 - len(bitmap)))


def tiled_tiff(width, height, tile, samples, photometric, extra_samples):
    """Uncompressed 8-bit samples in tiles; the bits per sample inline (up to two samples)."""
    tiles = ((width + tile - 1) // tile) * ((height + tile - 1) // tile)
    tile_bytes = tile * tile * samples
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, samples, None), (259, 3, 1, 1),
               (262, 3, 1, photometric), (277, 3, 1, samples), (284, 3, 1, 1), (322, 3, 1, tile),
               (323, 3, 1, tile), (324, 4, tiles, 0), (325, 4, tiles, 0), (338, 3, 1, extra_samples)]
    offsets_at = 8 + 2 + 12 * len(entries) + 4
    counts_at = offsets_at + 4 * tiles
    data_at = counts_at + 4 * tiles
    directory = struct.pack('<H', len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            field = struct.pack('<%dH' % count, *([8] * count)) + b'\0' * (4 - 2 * count)
        elif tag in (324, 325):
            field = struct.pack('<I', offsets_at if tag == 324 else counts_at)
        else:
            field = struct.pack('<HH', value, 0)
        directory += struct.pack('<HHI', tag, kind, count) + field
    directory += b'\0' * 4
    offsets = struct.pack('<%dI' % tiles, *[data_at + i * tile_bytes for i in range(tiles)])
    counts = struct.pack('<%dI' % tiles, *([tile_bytes] * tiles))
    data = bytes((i * 7) & 255 for i in range(tile_bytes * tiles))
    return b'II*\0' + struct.pack('<I', 8) + directory + offsets + counts + data


write('tiled_two_samples.tif', tiled_tiff(32, 32, 16, 2, 2, 2))

# 3 x 8 pixels of 24 bits: two packets of 12 repeated pixels in the 9 bytes after the header.
targa = struct.pack('<BBBHHBHHHHBB', 0, 0, 10, 0, 0, 0, 0, 0, 3, 8, 24, 0xFF)
write('rle_cache.tga', targa + b'\x8b\x8b\x8b\x8b' + b'\x8b\xd5\xd5\xd5')
