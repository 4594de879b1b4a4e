#!/usr/bin/env python3
"""Draws the wizard's background picture (InstallBackgroundFileName), which
ships beside the installer.

    generate_installer_files.py <program folder> <background name>
"""
import os
import sys

from PIL import Image, ImageDraw


def draw_background(path, width=1280, height=800):
    img = Image.new("RGB", (width, height))
    d = ImageDraw.Draw(img)
    for y in range(height):
        t = y / (height - 1)
        d.line([(0, y), (width, y)], fill=(int(12 + 20 * t), int(20 + 30 * t), int(34 + 60 * t)))
    for i in range(12):
        r = 80 + i * 60
        d.ellipse([width * 0.75 - r, height * 0.35 - r, width * 0.75 + r, height * 0.35 + r],
                  outline=(0, 90 + i * 10, 200), width=2)
    img.save(path)


def main():
    out, background_name = sys.argv[1:3]
    os.makedirs(out, exist_ok=True)
    draw_background(os.path.join(out, background_name))


if __name__ == "__main__":
    main()
