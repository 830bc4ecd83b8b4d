#!/usr/bin/env python3
"""Draws the program's five icons: two overlapping computer screens whose
display areas are grey (the program), green (connected), yellow (connecting)
or red (disconnected), and the green screens with an amber warning triangle
over their bottom-left corner (connected, but the tunnel stopped answering).

Each .ico holds the sizes Windows asks for at 100%, 125%, 150% and 200%
display scale (16, 20, 24, 32, 40, 48 and 64 pixels), 32-bit BGRA with an
AND mask. The 16 and 32 pixel images are drawn on whole pixels of the grid;
the others on the grid scaled by size / 16, rounded.
Only the standard library is used. Run from anywhere:

    python3 scripts/make-icons.py [output folder]

The default output folder is resources/icons beside this script's folder.
"""

import struct
import sys
from pathlib import Path

# Display colours (R, G, B) per icon file, and whether it bears the warning mark.
ICONS = {
    "program.ico": ((128, 138, 150), False),
    "connected.ico": ((38, 170, 60), False),
    "connecting.ico": ((235, 190, 20), False),
    "disconnected.ico": ((205, 40, 40), False),
    "stalled.ico": ((38, 170, 60), True),
}

OUTLINE = (52, 56, 62)
BEZEL = (196, 200, 206)
STAND = (110, 116, 124)

# Shapes on a 16-unit grid, each a rectangle (left, top, right, bottom) with
# the right and bottom edges excluded. The back screen is drawn first so the
# front one covers it.
BACK_SCREEN = (0, 1, 11, 9)
BACK_STAND = ((5, 9, 7, 10), (3, 10, 9, 11))
FRONT_SCREEN = (5, 5, 16, 13)
FRONT_STAND = ((10, 13, 12, 14), (8, 14, 14, 15))

# The warning mark on the 16-unit grid: a triangle (apex, then the base's
# ends), and the exclamation mark's bar and dot as (top, bottom) rows about
# the triangle's middle. An odd width keeps a one-pixel bar centred at 16.
WARNING_TRIANGLE = ((5.5, 5.0), (11.0, 16.0), (0.0, 16.0))
WARNING_FILL = (245, 160, 20)
WARNING_BAR = (9.0, 12.4)
WARNING_DOT = (13.2, 14.4)


class Canvas:
    """A square RGBA picture, row 0 at the top."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[None] * size for _ in range(size)]

    def fill(self, rect, colour):
        left, top, right, bottom = rect
        for y in range(max(top, 0), min(bottom, self.size)):
            for x in range(max(left, 0), min(right, self.size)):
                self.pixels[y][x] = colour(x, y) if callable(colour) else colour


SIZES = (16, 20, 24, 32, 40, 48, 64)


def scaled(rect, scale):
    return tuple(int(round(v * scale)) for v in rect)


def inset(rect, by):
    left, top, right, bottom = rect
    return (left + by, top + by, right - by, bottom - by)


def mix(colour, other, amount):
    return tuple(round(c + (o - c) * amount) for c, o in zip(colour, other))


def display_shade(rect, colour):
    """Lighter at the top-left corner, the plain colour at the bottom-right,
    which reads as a lit glass surface even at 16 pixels."""
    left, top, right, bottom = rect
    span = max(right - left + bottom - top - 2, 1)

    def shade(x, y):
        t = (x - left + y - top) / span
        return mix(colour, (255, 255, 255), 0.45 * (1.0 - t))

    return shade


def draw_screen(canvas, rect, stand, colour, scale):
    for part in stand:
        canvas.fill(scaled(part, scale), STAND)
    outer = scaled(rect, scale)
    canvas.fill(outer, OUTLINE)
    canvas.fill(inset(outer, 1), BEZEL)
    # At 16 pixels the bezel would eat the display: go straight to the glass.
    glass = inset(outer, 1 if scale < 2 else int(round(1.5 * scale)))
    canvas.fill(glass, display_shade(glass, colour))
    if scale >= 2:
        left, top, right, bottom = glass
        canvas.fill((left - 1, top - 1, right + 1, top), OUTLINE)
        canvas.fill((left - 1, top, left, bottom + 1), OUTLINE)


def edge_distances(x, y, triangle):
    """Signed distances of a point from the triangle's three edges, positive
    inside (the corners are listed counter-clockwise on the screen)."""
    out = []
    for i in range(3):
        (x0, y0), (x1, y1) = triangle[i], triangle[(i + 1) % 3]
        length = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
        out.append(((x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)) / length)
    return out


def draw_warning(canvas, scale):
    """An amber triangle with a dark edge about one pixel (at 16) wide and a
    dark exclamation mark, over whatever is below it. Pixels are judged by
    their centres."""
    triangle = [(x * scale, y * scale) for x, y in WARNING_TRIANGLE]
    edge = max(1.0, round(0.8 * scale))
    middle = WARNING_TRIANGLE[0][0] * scale
    half_bar = max(0.5, round(0.6 * scale * 2) / 2)
    for y in range(canvas.size):
        for x in range(canvas.size):
            cx, cy = x + 0.5, y + 0.5
            inside = min(edge_distances(cx, cy, triangle))
            if inside < 0:
                continue
            if inside < edge:
                canvas.pixels[y][x] = OUTLINE
                continue
            canvas.pixels[y][x] = WARNING_FILL
            if abs(cx - middle) < half_bar:
                for top, bottom in (WARNING_BAR, WARNING_DOT):
                    if top * scale <= cy < bottom * scale:
                        canvas.pixels[y][x] = OUTLINE


def draw(size, colour, warning=False):
    scale = size / 16
    canvas = Canvas(size)
    draw_screen(canvas, BACK_SCREEN, BACK_STAND, colour, scale)
    draw_screen(canvas, FRONT_SCREEN, FRONT_STAND, colour, scale)
    if warning:
        draw_warning(canvas, scale)
    return canvas


def dib(canvas):
    """BITMAPINFOHEADER, bottom-up BGRA pixels, then the 1-bit AND mask
    (set where the picture is transparent), rows padded to 32 bits."""
    size = canvas.size
    rows = list(reversed(canvas.pixels))
    colour = bytearray()
    for row in rows:
        for pixel in row:
            if pixel is None:
                colour += b"\0\0\0\0"
            else:
                r, g, b = pixel
                colour += bytes((b, g, r, 255))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in rows:
        line = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel is None:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack(
        "<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0
    )
    return header + bytes(colour) + bytes(mask)


def ico(images):
    """An .ico file: ICONDIR, one ICONDIRENTRY per image, then the images."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    default = Path(__file__).resolve().parent.parent / "resources" / "icons"
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    folder.mkdir(parents=True, exist_ok=True)
    for name, (colour, warning) in ICONS.items():
        images = [(size, dib(draw(size, colour, warning))) for size in SIZES]
        (folder / name).write_bytes(ico(images))
        print(folder / name)


if __name__ == "__main__":
    main()
