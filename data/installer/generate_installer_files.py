#!/usr/bin/env python3
"""Draws what ships beside the installer and is a picture or a sound: the
wizard's background picture (InstallBackgroundFileName) and the device's test
sound (bee.wav).

    generate_installer_files.py <program folder> <background name>
"""
import math
import os
import struct
import sys
import wave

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
    out, background_name = sys.argv[1:3]
    os.makedirs(out, exist_ok=True)
    draw_background(os.path.join(out, background_name))
    write_beep(os.path.join(out, "bee.wav"))


if __name__ == "__main__":
    main()
