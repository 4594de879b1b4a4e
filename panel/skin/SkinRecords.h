#pragma once
// The records that place and picture every skinned control of the main window.
// SkinSetting.ini fills the picture records, Language.ini the label records;
// both are plain data, zero-filled before each load.
#include <cstdint>

// One picture of a skinned TImage: its file in the skin folder, bounds and page.
struct SkinImageRecord {
  wchar_t FileName[64];  // relative to the skin folder; empty = no picture (control hidden)
  int32_t Left;
  int32_t Top;
  int32_t Width;
  int32_t Height;
  int32_t Page;          // 0 every page; 1 EQ, 2 Effect, 3 Mic, 4 Virtual 7.1, 5 3D, 6 LED, 7 ENC, 8 voice magic
  uint8_t bLeftGiven;
  uint8_t bTopGiven;
  uint8_t bWidthGiven;
  uint8_t bHeightGiven;
};

// One skinned TLabel: text, normal and selected colours, font, bounds and page.
struct SkinLabelRecord {
  wchar_t Text[128];     // empty or "(null)" hides the label
  int32_t ColorUp;       // 0x00BBGGRR, normal state
  int32_t ColorDown;     // selected state
  wchar_t FontName[64];
  int32_t FontSize;      // points, before the screen's font-size factor
  int32_t Left;
  int32_t Top;
  int32_t Width;
  int32_t Height;
  int32_t Page;
  uint8_t bColorUpGiven;
  uint8_t bColorDownGiven;
  uint8_t bFontNameGiven;
  uint8_t bFontSizeGiven;
  uint8_t bLeftGiven;
  uint8_t bTopGiven;
  uint8_t bWidthGiven;
  uint8_t bHeightGiven;
};

constexpr int SKIN_IMAGE_RECORD_COUNT = 421;
constexpr int SKIN_LABEL_RECORD_COUNT = 121;

// Fields of one comma list as the skin and language loaders split them.
constexpr int SKIN_FIELD_CHARS = 128;
constexpr int SKIN_IMAGE_FIELDS = 6;   // file name, Left, Top, Width, Height, Page
constexpr int SKIN_LABEL_FIELDS = 10;  // text, ColorUp, ColorDown, font, size, Left, Top, Width, Height, Page
using SkinField = wchar_t[SKIN_FIELD_CHARS];

// Page-control offsets of the older skin layout ([Version] OldVersion).
constexpr int OLD_VERSION_IMAGE_DX = 392;
constexpr int OLD_VERSION_IMAGE_DY = 104;
constexpr int OLD_VERSION_LABEL_DX = 196;
constexpr int OLD_VERSION_LABEL_DY = 52;

// Lenient number of a picture value: optional leading blanks and sign, then
// decimal digits up to the first other character; no digits reads as 0.
int SkinLenientInt(const wchar_t* text);

// Copies text into a fixed field of fieldChars characters (terminator
// included), cutting what does not fit.
void CopySkinText(wchar_t* field, int fieldChars, const wchar_t* text);

template <int N>
void CopySkinText(wchar_t (&field)[N], const wchar_t* text) {
  CopySkinText(field, N, text);
}

// The two record parsers, apart from the window: fields/fieldCount of one value,
// page = the page of the key's section. oldVersion shifts the given bounds of
// keys whose section page is not 0. ParseLabelFields converts its numbers
// strictly and throws ui::EConvertError on a malformed one (the record then
// holds the fields before it); keepText leaves Text as it is.
void ParseImageFields(SkinImageRecord& record, const SkinField* fields, int fieldCount, int page,
                      int oldVersion);
void ParseLabelFields(SkinLabelRecord& record, const SkinField* fields, int fieldCount, int page,
                      int oldVersion, int keepText);

// Font-size factor of ApplySkinLabel for a screen density and OS kind (6 =
// Vista or later).
double SkinFontSizeFactor(int pixelsPerInch, int osKind);
// The label's point size: size x factor, rounded half to even.
int SkinScaledFontSize(int size, int pixelsPerInch, int osKind);

// The skin's folders for screen sizes, largest first.
extern const wchar_t* const kResolutionFolders[3];
// The resolution folder of a screen of width x height pixels: above 2,073,600
// pixels "1920x1080\", above 1,049,088 "1366x768\", above 518,400 "960x540\",
// else "" (strict: a 1920 x 1080 screen gets "1366x768\").
const wchar_t* ResolutionFolderForScreen(int width, int height);
