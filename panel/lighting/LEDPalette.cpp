/*
 * Converts LED colours between their on-screen and device values through two parallel tables, in
 * which the same index links the two sides. Both directions use one linear search with the tables
 * swapped. The tables start with the built-in palette and can be replaced at run time, while the
 * const copies keep the built-in values available.
 */
#include "panel/lighting/LEDPalette.h"

// A macro, so that the const table and the atomic one are initialised from the same list and
// cannot drift apart.
#define BUILT_IN_DISPLAY \
    0xFF006A, 0xFF0098, 0xFF00FB, 0xC600FF, 0x7900FF, 0x0000FF, 0x0056FF, 0x0087FF, \
    0x00F3FF, 0x00FFDF, 0x00FFAA, 0x00FF50, 0x00FF00, 0x5FFF00, 0x70FF00, 0xFDFF00, \
    0xFFA900, 0xFF6400, 0xFF0000, 0x000000, 0xFF0098, 0xC600FF, 0x0000FF, 0x0087FF, \
    0x00FFDF, 0x00FF50, 0x5FFF00, 0xFDFF00, 0xFF6400, 0x000000, 0xFF006A, 0xFF00FB, \
    0x7900FF, 0x0056FF, 0x00F3FF, 0x00FFAA, 0x00FF00, 0x70FF00, 0xFFA900, 0xFF0000, \
    0xFF00FB, 0x0000FF, 0x00F3FF, 0x00FF50, 0x70FF00, 0xFF6400, 0xFF0000, 0xE5F5FE

const int g_BuiltInDisplayColour[LED_PALETTE_COLOURS] = {BUILT_IN_DISPLAY};

#define BUILT_IN_DEVICE \
    0xE600A0, 0xD200E6, 0xA000FF, 0x6400FF, 0x5000FF, 0x0000FF, 0x0014FF, 0x0032FF, \
    0x005AFF, 0x006EE4, 0x00BEFF, 0x00C8C8, 0x00FF64, 0x1EFF64, 0x32FF45, 0x78FF45, \
    0xFFE645, 0xFFB445, 0xFF3200, 0x000000, 0xD200E6, 0x6400FF, 0x0000FF, 0x0032FF, \
    0x006EE4, 0x00C8C8, 0x1EFF64, 0x78FF45, 0xFFB445, 0x000000, 0xE600A0, 0xA000FF, \
    0x5000FF, 0x0014FF, 0x005AFF, 0x00BEFF, 0x00FF64, 0x32FF45, 0xFFE645, 0xFF3200, \
    0xA000FF, 0x0000FF, 0x005AFF, 0x00C8C8, 0x32FF45, 0xFFB445, 0xFF3200, 0x3264FF

const int g_BuiltInDeviceColour[LED_PALETTE_COLOURS] = {BUILT_IN_DEVICE};

// Constant-initialised, so the built-in palette is in force before any code runs.
std::atomic<int> g_DisplayColour[LED_PALETTE_COLOURS] = {BUILT_IN_DISPLAY};
std::atomic<int> g_DeviceColour[LED_PALETTE_COLOURS] = {BUILT_IN_DEVICE};

namespace {

// The first match wins, which matters because colours repeat: 0xFF0098 stands at index 1 and again
// at 20, and the search stops at 1.
int Lookup(const std::atomic<int>* from, const std::atomic<int>* to, int colour) {
  for (int i = 0; i < LED_PALETTE_COLOURS; ++i) {
    if (from[i].load(std::memory_order_relaxed) == colour) return to[i].load(std::memory_order_relaxed);
  }
  return colour;
}

}  // namespace

void StorePaletteTables(const int display[LED_PALETTE_COLOURS], const int device[LED_PALETTE_COLOURS]) {
  for (int i = 0; i < LED_PALETTE_COLOURS; ++i) g_DeviceColour[i].store(device[i], std::memory_order_relaxed);
  for (int i = 0; i < LED_PALETTE_COLOURS; ++i) g_DisplayColour[i].store(display[i], std::memory_order_relaxed);
}

int PaletteDisplayToDevice(int colour) { return Lookup(g_DisplayColour, g_DeviceColour, colour); }

int PaletteDeviceToDisplay(int colour) { return Lookup(g_DeviceColour, g_DisplayColour, colour); }
