#!/usr/bin/python3
"""Writes the test sound bee.wav: two seconds of a buzzing bee, 16-bit mono
PCM at 22050 samples per second, that loops without a click.

    generate_bee.py <output file>
"""
import math
import struct
import sys
import wave

RATE = 22050
SECONDS = 2.0


def sample(t):
    # A rough wing buzz around 220 Hz with a slow wobble, its loudness swelling
    # twice a second; both cycles fit the length, so the loop is seamless.
    wobble = 6.0 * math.sin(2 * math.pi * 1.0 * t)
    phase = 2 * math.pi * (220.0 * t) + wobble
    buzz = 0.6 * math.sin(phase) + 0.25 * math.sin(2 * phase) + 0.15 * math.sin(3 * phase)
    swell = 0.55 + 0.45 * math.sin(2 * math.pi * 2.0 * t) ** 2
    return buzz * swell


def main(path):
    frames = bytearray()
    for i in range(int(RATE * SECONDS)):
        frames += struct.pack("<h", int(max(-1.0, min(1.0, sample(i / RATE))) * 24000))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1])
