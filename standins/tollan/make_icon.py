"""Draws the uninstaller's icon: a bin on a round badge, 16, 32 and 48 pixels."""
import sys

from PIL import Image, ImageDraw


def draw(size):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    pen = ImageDraw.Draw(image)
    pen.ellipse((0, 0, size - 1, size - 1), fill=(40, 90, 160, 255))
    s = size / 16.0
    pen.rectangle((5 * s, 5 * s, 11 * s, 12 * s), fill=(235, 235, 235, 255))
    pen.rectangle((4 * s, 4 * s, 12 * s, 5 * s), fill=(235, 235, 235, 255))
    return image


draw(48).save(sys.argv[1], sizes=[(16, 16), (32, 32), (48, 48)])
