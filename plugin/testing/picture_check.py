#!/usr/bin/python3
"""What the driver's pictures show, checked against the scene they were rendered from.

  picture_check.py varied FILE...           each image has more than one colour (not uniform)
  picture_check.py box-room FILE            the box room's red box lies where its camera sees it
  picture_check.py viewer FILE              the live viewer's picture shows the red box in its image, below the toolbar
  picture_check.py live-edits FOLDER        the images of the live-edits scenario change as its edits do
  picture_check.py region FILE X0 Y0 X1 Y1  after the box turned blue the box room renders again inside the region only
                                            (its far corner included)
  picture_check.py same FILE CONTROL        the two images show the same scene (8 x 8 blocks alike within the noise)
  picture_check.py insert-top FOLDER NAME CONTROL
                                            the images of the insert scenario NAME: the red box in place after the insert,
                                            moved by -40 after the move, and the moved image like the CONTROL image
  picture_check.py two-docs FOLDER          the images of the two-docs scenario show each document's box in its colour and place
  picture_check.py not-red FILE             no place of the image is red (the red box took another material)

Exit status 0 when every check holds; otherwise the failed checks go to standard output.
"""
import math
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit, non-interlaced PNG."""
    palette = []
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ' is no PNG')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body) - 2, 3)]
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError('%s: only 8-bit grey, palette, RGB and RGBA without interlace are read' % path)
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if colour == 3:
            rows.append([palette[line[x]] for x in range(width)])
        elif channels < 3:
            rows.append([(line[x * channels],) * 3 for x in range(width)])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
    return width, height, rows


# The box's two materials: red (0.8, 0.3, 0.2) and, after the colour edit, blue (0.2, 0.3, 0.8).
def is_red(p):
    r, g, b = p
    return r >= 4 and r > 2 * g and r > 2 * b


def is_green(p):
    r, g, b = p
    return g >= 4 and g > 1.8 * r and g > 1.8 * b


def is_blue(p):
    r, g, b = p
    return b >= 4 and b > 2 * r and b > 1.5 * g


def mask(rows, test):
    return {(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if test(p)}


def centroid(points):
    n = len(points)
    return (sum(x for x, _ in points) / n, sum(y for _, y in points) / n) if n else None


# The box room as the scene builder makes it: a box of 100 units, its base centred on the floor,
# turned by 0.4 about the vertical axis, seen by a camera at (0, 120, -250) looking along +z with
# the host's standard lens (36 mm on a 36 mm film: 90 degrees of the half width at unit depth
# is 0.5), at 320 x 240.
CAMERA = (0.0, 120.0, -250.0)
BOX_SIZE = 100.0


def box_corners(offset_x=0.0, heading=0.4):
    h = BOX_SIZE / 2
    c, s = math.cos(heading), math.sin(heading)
    corners = []
    for x in (-h, h):
        for y in (0.0, BOX_SIZE):
            for z in (-h, h):
                # A heading turns +x towards +z (left-handed, y up).
                corners.append((x * c - z * s + offset_x, y, x * s + z * c))
    return corners


def project(point, width, height):
    x, y, z = (point[i] - CAMERA[i] for i in range(3))
    focal = (width / 2) / 0.5
    return (width / 2 + focal * x / z, height / 2 - focal * y / z)


def hull(points):
    pts = sorted(set(points))
    if len(pts) < 3:
        return pts

    def half(seq):
        out = []
        for p in seq:
            while len(out) >= 2 and (out[-1][0] - out[-2][0]) * (p[1] - out[-2][1]) - (out[-1][1] - out[-2][1]) * (p[0] - out[-2][0]) <= 0:
                out.pop()
            out.append(p)
        return out

    lower, upper = half(pts), half(reversed(pts))
    return lower[:-1] + upper[:-1]


def signed_distance(polygon, x, y):
    """Distance from (x, y) to the convex polygon's edge, positive inside."""
    best = math.inf
    inside = True
    for i, a in enumerate(polygon):
        b = polygon[(i + 1) % len(polygon)]
        ex, ey = b[0] - a[0], b[1] - a[1]
        length = math.hypot(ex, ey) or 1.0
        d = (ex * (y - a[1]) - ey * (x - a[0])) / length
        inside = inside and d >= 0
        best = min(best, abs(d))
    return best if inside else -best


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, text):
        if not condition:
            self.failures.append(text)
        return condition


def check_varied(checks, path, rows):
    colours = {p for row in rows for p in row}
    lum = [sum(p) / 3 for row in rows for p in row]
    mean = sum(lum) / len(lum)
    spread = math.sqrt(sum((v - mean) ** 2 for v in lum) / len(lum))
    checks.expect(len(colours) > 16 and spread > 4.0, '%s is uniform (%d colours, spread %.1f)' % (path, len(colours), spread))


def blocks(width, height, rows):
    """The image averaged over square blocks (about 80 across), so that the noise of a render of
    few samples does not decide: (block size, {(x, y) of the block's centre: mean colour})."""
    size = max(1, width // 80)
    means = {}
    for by in range(0, height - size + 1, size):
        for bx in range(0, width - size + 1, size):
            pixels = [rows[y][x] for y in range(by, by + size) for x in range(bx, bx + size)]
            means[(bx + size / 2, by + size / 2)] = tuple(sum(p[c] for p in pixels) / len(pixels) for c in range(3))
    return size, means


def check_box_at(checks, path, width, height, rows, test, corners, what):
    """The blocks well inside the box's outline show it, those well outside do not."""
    outline = hull([project(c, width, height) for c in corners])
    size, means = blocks(width, height, rows)
    margin = 1.5 * size
    inside = outside = inside_hits = outside_hits = 0
    for (x, y), colour in means.items():
        d = signed_distance(outline, x, y)
        if d > margin:
            inside += 1
            inside_hits += test(colour)
        elif d < -margin:
            outside += 1
            outside_hits += test(colour)
    checks.expect(inside > 0 and inside_hits >= 0.8 * inside,
                  '%s: %s shows in %d of %d places inside the box\'s outline' % (path, what, inside_hits, inside))
    checks.expect(outside_hits <= 0.01 * max(outside, 1),
                  '%s: %s shows in %d of %d places outside the box\'s outline' % (path, what, outside_hits, outside))


def box_room(checks, path):
    width, height, rows = read_png(path)
    check_varied(checks, path, rows)
    check_box_at(checks, path, width, height, rows, is_red, box_corners(), 'the red box')


def viewer(checks, path):
    """The viewer's dialog: a toolbar of coloured icons (one red) over the image of the box room;
    the box fills a good part of the image's lower half."""
    width, height, rows = read_png(path)
    check_varied(checks, path, rows)
    red = [(x, y) for x, y in mask(rows, is_red) if y > height // 3]
    checks.expect(len(red) > width * height // 40, '%s: %d red pixels below the toolbar, too few for the box' % (path, len(red)))
    centre = centroid(red)
    checks.expect(centre is not None and centre[1] > height / 2, '%s: the red pixels are not in the lower half of the picture' % path)


# The edits of the live-edits scenario, in its order, with the box's place, heading and colour
# after each; None: no box.
LIVE_EDITS = [
    ('0-start', (0.0, 0.4, is_red)),
    ('1-move', (-40.0, 0.4, is_red)),
    ('2-rotate', (-40.0, 1.0, is_red)),
    ('3-colour', (-40.0, 1.0, is_blue)),
    ('4-delete', None),
    ('5-undo', (-40.0, 1.0, is_blue)),
]


def live_edits(checks, folder):
    previous = None
    for name, box in LIVE_EDITS:
        path = '%s/live-edits-%s.png' % (folder, name)
        width, height, rows = read_png(path)
        check_varied(checks, path, rows)
        if box is None:
            _, means = blocks(width, height, rows)
            shown = sum(1 for colour in means.values() if is_red(colour) or is_blue(colour))
            checks.expect(shown == 0, '%s: the deleted box still shows in %d places' % (path, shown))
        else:
            offset, heading, test = box
            check_box_at(checks, path, width, height, rows, test, box_corners(offset, heading), 'the box')
        if previous is not None:
            changed = sum(1 for y in range(height) for x in range(width) if max(abs(a - b) for a, b in zip(rows[y][x], previous[y][x])) > 40)
            checks.expect(changed > 200, '%s: only %d pixels changed with the edit' % (path, changed))
        previous = rows


def region(checks, path, x0, y0, x1, y1):
    """The box room rendered again inside the region only, after the box turned blue: the box is
    blue where the region covers it, and nothing outside the region is blue."""
    width, height, rows = read_png(path)
    check_varied(checks, path, rows)
    outline = hull([project(c, width, height) for c in box_corners()])
    size, means = blocks(width, height, rows)
    margin = 1.5 * size
    covered = covered_blue = outside = outside_blue = 0
    for (x, y), colour in means.items():
        in_region = x0 + margin < x < x1 + 1 - margin and y0 + margin < y < y1 + 1 - margin
        out_region = x < x0 - margin or x > x1 + 1 + margin or y < y0 - margin or y > y1 + 1 + margin
        if in_region and signed_distance(outline, x, y) > margin:
            covered += 1
            covered_blue += is_blue(colour)
        elif out_region:
            outside += 1
            outside_blue += is_blue(colour)
    checks.expect(covered > 0 and covered_blue >= 0.8 * covered,
                  '%s: the box is blue in %d of %d places the region covers' % (path, covered_blue, covered))
    checks.expect(outside_blue <= 0.01 * max(outside, 1), '%s: %d places outside the region are blue' % (path, outside_blue))


# Blocks of 8 x 8 pixels whose mean differs by more than this in a channel differ; a render of 8
# samples of one scene twice differs by less than 10 in every block, a box moved by 40 units in a
# sixth of them by more than 24.
SAME_LIMIT = 20
SAME_SHARE = 0.01


def same(checks, path, control):
    width, height, rows = read_png(path)
    cw, ch, crows = read_png(control)
    check_varied(checks, path, rows)
    if not checks.expect((width, height) == (cw, ch), '%s is %dx%d, the control %s %dx%d' % (path, width, height, control, cw, ch)):
        return
    size = 8
    differ = total = 0
    for by in range(0, height - size + 1, size):
        for bx in range(0, width - size + 1, size):
            a = [rows[y][x] for y in range(by, by + size) for x in range(bx, bx + size)]
            b = [crows[y][x] for y in range(by, by + size) for x in range(bx, bx + size)]
            total += 1
            differ += max(abs(sum(p[c] for p in a) - sum(q[c] for q in b)) / len(a) for c in range(3)) > SAME_LIMIT
    checks.expect(differ <= SAME_SHARE * total, '%s: %d of %d blocks differ from the control %s' % (path, differ, total, control))


def insert_top(checks, folder, name, control):
    inserted, moved = ('%s/%s-%s.png' % (folder, name, step) for step in ('1-inserted', '2-moved'))
    for path, offset in ((inserted, 0.0), (moved, -40.0)):
        width, height, rows = read_png(path)
        check_varied(checks, path, rows)
        check_box_at(checks, path, width, height, rows, is_red, box_corners(offset), 'the red box')
    same(checks, moved, control)


# The steps of the two-docs scenario: the box's place and colour in each image.
TWO_DOCS = [
    ('1-a', 0.0, is_red),
    ('2-b', 0.0, is_green),
    ('3-b-moved', -40.0, is_green),
    ('4-a', 0.0, is_red),
    ('5-a-moved', 40.0, is_red),
    ('6-b', -40.0, is_green),
]


def two_docs(checks, folder):
    for name, offset, test in TWO_DOCS:
        path = '%s/two-docs-%s.png' % (folder, name)
        width, height, rows = read_png(path)
        check_varied(checks, path, rows)
        check_box_at(checks, path, width, height, rows, test, box_corners(offset), 'the box')
        other = is_green if test is is_red else is_red
        _, means = blocks(width, height, rows)
        shown = sum(1 for colour in means.values() if other(colour))
        checks.expect(shown == 0, '%s: the other document\'s box colour shows in %d places' % (path, shown))


def not_red(checks, path):
    width, height, rows = read_png(path)
    check_varied(checks, path, rows)
    _, means = blocks(width, height, rows)
    shown = sum(1 for colour in means.values() if is_red(colour))
    checks.expect(shown == 0, '%s: red shows in %d places' % (path, shown))


def main(argv):
    checks = Checks()
    try:
        return run(checks, argv)
    except (OSError, ValueError, zlib.error) as e:
        print('picture: cannot read: %s' % e)
        return 1


def run(checks, argv):
    if len(argv) >= 3 and argv[1] == 'varied':
        for path in argv[2:]:
            check_varied(checks, path, read_png(path)[2])
    elif len(argv) == 3 and argv[1] == 'box-room':
        box_room(checks, argv[2])
    elif len(argv) == 3 and argv[1] == 'viewer':
        viewer(checks, argv[2])
    elif len(argv) == 3 and argv[1] == 'live-edits':
        live_edits(checks, argv[2])
    elif len(argv) == 7 and argv[1] == 'region':
        region(checks, argv[2], *(int(v) for v in argv[3:]))
    elif len(argv) == 4 and argv[1] == 'same':
        same(checks, argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == 'insert-top':
        insert_top(checks, argv[2], argv[3], argv[4])
    elif len(argv) == 3 and argv[1] == 'two-docs':
        two_docs(checks, argv[2])
    elif len(argv) == 3 and argv[1] == 'not-red':
        not_red(checks, argv[2])
    else:
        print(__doc__)
        return 2
    for failure in checks.failures:
        print('picture: ' + failure)
    return 1 if checks.failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
