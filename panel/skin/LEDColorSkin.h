#pragma once
// The LED palette of a skin: the [LED] keys of SkinSetting.ini that give each
// of the 48 palette entries its shape, on-screen colour, pictures and device
// colour, and the colour picker's own pictures.
#include <string>

#include "panel/skin/SkinRecords.h"

#include "ui/ExtCtrls.h"

constexpr int LED_PALETTE_ENTRIES = 48;

// Image slots of the palette pictures (entry nn, 1-48).
constexpr int LED_COLOR_IMAGE_SLOT = 317;     // LEDnnColorImage: slot 317 + nn
constexpr int LED_COLOR_ON_IMAGE_SLOT = 365;  // LEDnnColorOnImage: slot 365 + nn
constexpr int LED_COLOR_BACK_IMAGE_SLOT = 414;  // LEDColorImage
constexpr int LED_OK_UP_IMAGE_SLOT = 415;       // LEDOKImageUp, then OKDown, CancelUp, CancelDown

// "LED05ColorShape" and its kin: prefix + two digits + suffix.
std::wstring LEDPaletteKey(const wchar_t* prefix, int entry, const wchar_t* suffix);

// Reads the palette keys of one SkinSetting.ini: the display colour of each
// entry (sixth field of LEDnnColorShape, -1 when there is none), the picture
// records of slots 318-418 and the device colour of each entry (first field
// of LEDnnMapColor, -1 when empty). The picture slots are not cleared first.
// A colour that is not an integer throws ui::EConvertError at its key; the
// entries read before it keep their new values.
void ReadLEDColorSkin(const std::wstring& file, SkinImageRecord* imageRecords,
                      int* displayColour, int* deviceColour, int oldVersion);

// The shape of a skin value's kind number: 1 circle, 2 ellipse, 3 rectangle,
// 4 rounded rectangle, 5 rounded square, 6 square, anything else a circle.
ui::TShapeType SkinShapeKind(int kind);

// Applies one shape value (Left, Top, Width, Height, kind[, colour]) to a
// shape: nothing when the value is empty or has fewer than five fields; the
// brush colour only when it has six. A field that is not an integer throws
// ui::EConvertError.
void ApplyLEDShapeValue(ui::TShape& shape, const SkinField* fields, int fieldCount);
