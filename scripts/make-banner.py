#!/usr/bin/env python3
"""Draws the banner at the top of the tray menu: a shield and "CORVIX VPN" on
a blue band, 115 x 22 pixels, 32 bits per pixel (the menu draws the top 21
rows, stretched to the menu's width).

Only the standard library is used. Run from anywhere:

    python3 scripts/make-banner.py [output file]

The default output is resources/banner.bmp beside this script's folder.
"""

import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 115, 22

LEFT_BLUE = (16, 42, 84)
RIGHT_BLUE = (28, 112, 150)
TEXT = (255, 255, 255)
SMALL_TEXT = (190, 225, 240)
SHIELD = (38, 170, 60)
SHIELD_EDGE = (220, 240, 225)
ACCENT = (235, 190, 20)

# A 5 x 7 capital font: one string per row, "#" for a set pixel.
GLYPHS = {
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
}

# The shield, 13 wide and 15 high: "o" its edge, "#" its face, "/" the tick.
SHIELD_ROWS = [
    "ooooooooooooo",
    "o###########o",
    "o###########o",
    "o#########/#o",
    "o########//#o",
    "o#######//##o",
    "o#/####//###o",
    "o#//##//####o",
    " o#////####o ",
    " o##//#####o ",
    "  o#######o  ",
    "   o#####o   ",
    "    o###o    ",
    "     o#o     ",
    "      o      ",
]


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def draw():
    pixels = [[blend(LEFT_BLUE, RIGHT_BLUE, x / (WIDTH - 1)) for x in range(WIDTH)] for _ in range(HEIGHT)]
    # A thin accent line under the picture's drawn part.
    for x in range(WIDTH):
        pixels[20][x] = ACCENT

    for dy, row in enumerate(SHIELD_ROWS):
        for dx, mark in enumerate(row):
            colour = {"o": SHIELD_EDGE, "#": SHIELD, "/": TEXT}.get(mark)
            if colour:
                pixels[3 + dy][4 + dx] = colour

    def text(word, left, top, scale, colour):
        x = left
        for letter in word:
            for gy, row in enumerate(GLYPHS[letter]):
                for gx, mark in enumerate(row):
                    if mark != "#":
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            pixels[top + gy * scale + sy][x + gx * scale + sx] = colour
            x += 6 * scale
        return x

    end = text("CORVIX", 22, 3, 2, TEXT)
    text("VPN", end + 1, 10, 1, SMALL_TEXT)
    return pixels


def bmp(pixels):
    """A bottom-up BI_RGB bitmap with 32 bits per pixel (the fourth byte 0)."""
    rows = b"".join(bytes(c for r, g, b in row for c in (b, g, r, 0)) for row in reversed(pixels))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + rows


def main():
    default = Path(__file__).resolve().parent.parent / "resources" / "banner.bmp"
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    out.write_bytes(bmp(draw()))
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
