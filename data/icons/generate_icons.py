#!/usr/bin/python3
"""Draws the control panel's icons: the program and tray icon Calder.ico and
the two device-state icons DeviceActive.ico and DeviceUnactive.ico.

    generate_icons.py <output folder>

Each icon holds 16, 24, 32 and 48 pixel pictures, drawn four times larger
and scaled down so that edges are smooth.
"""
import os
import sys

from PIL import Image, ImageDraw

SS = 4
SIZES = [(16, 16), (24, 24), (32, 32), (48, 48)]
BASE = 256

ACCENT = (255, 144, 0, 255)
ACCENT_HI = (255, 184, 77, 255)
DARK = (24, 27, 35, 255)
RIM = (52, 58, 74, 255)
GREEN = (52, 211, 153, 255)
GREY = (120, 128, 145, 255)
WHITE = (255, 255, 255, 255)


def canvas():
    return Image.new("RGBA", (BASE * SS, BASE * SS), (0, 0, 0, 0))


def scaled(box):
    return [v * SS for v in box]


def ring_badge(draw, ring, core):
    """A dark rounded tile with a coloured ring and a round core: the device's
    ring light around its speaker."""
    draw.rounded_rectangle(scaled([8, 8, 248, 248]), radius=48 * SS, fill=DARK, outline=RIM, width=8 * SS)
    draw.ellipse(scaled([40, 40, 216, 216]), outline=ring, width=26 * SS)
    draw.ellipse(scaled([92, 92, 164, 164]), fill=core)


def program_icon():
    image = canvas()
    draw = ImageDraw.Draw(image)
    ring_badge(draw, ACCENT, ACCENT_HI)
    # Three level bars across the core: the equalizer.
    for i, height in enumerate((40, 64, 28)):
        x = 104 + i * 20
        draw.rectangle(scaled([x, 128 - height // 2, x + 10, 128 + height // 2]), fill=DARK)
    return image


def state_icon(colour):
    image = canvas()
    draw = ImageDraw.Draw(image)
    ring_badge(draw, colour, colour)
    return image


def save(image, path):
    large = image.resize((BASE, BASE), Image.LANCZOS)
    large.save(path, format="ICO", sizes=SIZES)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate_icons.py <output folder>")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    save(program_icon(), os.path.join(out, "Calder.ico"))
    save(state_icon(GREEN), os.path.join(out, "DeviceActive.ico"))
    save(state_icon(GREY), os.path.join(out, "DeviceUnactive.ico"))


if __name__ == "__main__":
    main()
