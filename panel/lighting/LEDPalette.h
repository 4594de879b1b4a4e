#pragma once
// The LED palette's two colour tables: the on-screen colour of each of the 48
// palette entries and the colour the device gets for it. The skin fills them
// (TAudioMainForm::LoadLEDColorSkin); the lighting code converts colours
// through them on whatever thread it runs, so each entry is an atomic int.
#include <atomic>

constexpr int LED_PALETTE_COLOURS = 48;

// Process-wide copies, entry i for palette entry i + 1; -1 = none. They start
// with the built-in palette.
extern std::atomic<int> g_DisplayColour[LED_PALETTE_COLOURS];
extern std::atomic<int> g_DeviceColour[LED_PALETTE_COLOURS];

// The built-in palette the tables start with.
extern const int g_BuiltInDisplayColour[LED_PALETTE_COLOURS];
extern const int g_BuiltInDeviceColour[LED_PALETTE_COLOURS];

// Replaces both tables as a whole: the device table first, then the display table.
void StorePaletteTables(const int display[LED_PALETTE_COLOURS], const int device[LED_PALETTE_COLOURS]);

// Display colour to device colour: the device entry of the first display entry
// equal to the colour; without a match the colour itself.
int PaletteDisplayToDevice(int colour);

// Device colour to display colour: the reverse lookup, first match.
int PaletteDeviceToDisplay(int colour);
