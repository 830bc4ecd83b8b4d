#!/usr/bin/env python3
"""Draws the banner of the certificate-expiry reminder window: 728 x 90
pixels, 24-bit, a blue background, a globe at the left and a white heading,
the product name "CorVix" above the words "expiration reminder". The window
writes the end date in silver at 416,32 (169 x 16), so that area stays plain.

Only the standard library is used. Run from anywhere:

    python3 scripts/make-reminder-banner.py [output file]

The default output file is resources/reminder_banner.bmp.
"""

import math
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 728, 90
TOP_BLUE = (28, 78, 160)
BOTTOM_BLUE = (10, 36, 96)
WHITE = (255, 255, 255)
OCEAN_LIGHT = (120, 180, 240)
OCEAN_DARK = (20, 70, 150)
LAND = (70, 160, 90)
GRID = (225, 238, 255)

GLOBE_CENTRE = (52, 45)
GLOBE_RADIUS = 36

# A 5 x 7 pixel font for the heading's letters, one string of five
# characters per row, "#" where the letter is drawn.
GLYPHS = {
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "a": ["     ", "     ", " ### ", "    #", " ####", "#   #", " ####"],
    "d": ["    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"],
    "e": ["     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "],
    "i": ["  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "],
    "m": ["     ", "     ", "## # ", "# # #", "# # #", "#   #", "#   #"],
    "n": ["     ", "     ", "# ## ", "##  #", "#   #", "#   #", "#   #"],
    "o": ["     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "],
    "p": ["     ", "     ", "#### ", "#   #", "#### ", "#    ", "#    "],
    "r": ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "],
    "t": [" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "],
    "x": ["     ", "     ", "#   #", " # # ", "  #  ", " # # ", "#   #"],
    " ": ["     "] * 7,
}


def mix(colour, other, amount):
    return tuple(round(c + (o - c) * amount) for c, o in zip(colour, other))


class Picture:
    """RGB pixels, row 0 at the top."""

    def __init__(self):
        self.rows = []
        for y in range(HEIGHT):
            shade = mix(TOP_BLUE, BOTTOM_BLUE, y / (HEIGHT - 1))
            self.rows.append([shade] * WIDTH)

    def put(self, x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.rows[y][x] = colour

    def blend(self, x, y, colour, amount):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.rows[y][x] = mix(self.rows[y][x], colour, amount)


def land(longitude, latitude):
    """A few rounded continents in globe coordinates (radians)."""
    blobs = ((-0.6, 0.5, 0.45), (-0.2, -0.35, 0.35), (0.55, 0.25, 0.5), (0.7, -0.45, 0.25))
    return any(math.hypot(longitude - lo, latitude - la) < r for lo, la, r in blobs)


def draw_globe(picture):
    cx, cy = GLOBE_CENTRE
    r = GLOBE_RADIUS
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            dx, dy = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
            distance = math.hypot(dx, dy)
            if distance > 1.0:
                # A soft edge of one pixel.
                edge = 1.0 - (distance - 1.0) * r
                if edge > 0:
                    picture.blend(x, y, OCEAN_DARK, edge)
                continue
            dz = math.sqrt(1.0 - distance * distance)
            latitude = math.asin(-dy)
            longitude = math.atan2(dx, dz)
            # Lit from the top left.
            light = max(0.0, (-dx * 0.5 - dy * 0.6 + dz * 0.62))
            colour = LAND if land(longitude, latitude) else mix(OCEAN_DARK, OCEAN_LIGHT, light)
            if land(longitude, latitude):
                colour = mix(colour, WHITE, 0.25 * light)
            on_grid = any(abs(latitude - math.radians(a)) < 0.03 for a in (-60, -30, 0, 30, 60)) or any(
                abs(longitude - math.radians(a)) < 0.035 / max(dz, 0.2) for a in (-60, -30, 0, 30, 60)
            )
            if on_grid:
                colour = mix(colour, GRID, 0.55)
            picture.put(x, y, colour)


def draw_text(picture, left, top, text, scale):
    x = left
    for letter in text:
        for row, line in enumerate(GLYPHS[letter]):
            for column, cell in enumerate(line):
                if cell == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            picture.put(x + column * scale + dx, top + row * scale + dy, WHITE)
        x += 6 * scale
    return x


def bmp(picture):
    """BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up BGR rows padded to 4 bytes."""
    stride = (WIDTH * 3 + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(picture.rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + bytes(pixels)


def main():
    default = Path(__file__).resolve().parent.parent / "resources" / "reminder_banner.bmp"
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    picture = Picture()
    draw_globe(picture)
    draw_text(picture, 110, 12, "CorVix", 4)
    draw_text(picture, 110, 52, "expiration reminder", 3)
    target.write_bytes(bmp(picture))
    print(target)


if __name__ == "__main__":
    main()
