#!/usr/bin/env python3
"""Draws what ships beside the installer and is a picture or a sound: the
program icon (InstallIconFileName), the wizard's background picture
(InstallBackgroundFileName) and the device's test sound (bee.wav).

    generate_installer_files.py <program folder> <icon name> <background name>
"""
import math
import os
import struct
import sys
import wave

from PIL import Image, ImageDraw


def draw_icon(size):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = max(1, size // 16)
    d.ellipse([m, m, size - 1 - m, size - 1 - m], fill=(24, 32, 44, 255),
              outline=(0, 144, 255, 255), width=max(1, size // 12))
    # Seven bars and a sub-woofer bar: a 7.1 level display.
    bars = [0.45, 0.7, 0.9, 0.6, 0.8, 0.5, 0.65, 0.35]
    left, right = size * 0.24, size * 0.76
    step = (right - left) / len(bars)
    base = size * 0.72
    for i, h in enumerate(bars):
        x0 = left + i * step + step * 0.15
        x1 = left + (i + 1) * step - step * 0.15
        d.rectangle([x0, base - h * size * 0.42, x1, base], fill=(200, 200, 200, 255))
    return img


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


def write_beep(path, rate=44100, seconds=0.25, frequency=1000):
    frames = bytearray()
    count = int(rate * seconds)
    for n in range(count):
        fade = min(1.0, n / 400, (count - n) / 400)
        sample = int(12000 * fade * math.sin(2 * math.pi * frequency * n / rate))
        frames += struct.pack("<hh", sample, sample)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    out, icon_name, background_name = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    big = draw_icon(256)
    big.save(os.path.join(out, icon_name), sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])
    draw_background(os.path.join(out, background_name))
    write_beep(os.path.join(out, "bee.wav"))


if __name__ == "__main__":
    main()
