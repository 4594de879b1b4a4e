// Parsing the comma-list values of SkinSetting.ini and Language.ini into records.
#include "panel/skin/SkinRecords.h"

#include <cmath>
#include <cwchar>
#include <string>

#include "ui/SysUtils.h"

// Turns comma-list fields that are already split into picture and label records, and works out
// font sizes and the folder for a screen size. Both parsers go through the fields by position and
// set the section's page first. A blank field after the first leaves its member and given flag as
// they were, so records must be zero-filled before a load. Picture numbers use the lenient reader,
// which saturates and never fails; label numbers use ui::StrToInt, which can throw partway through
// a record.
int SkinLenientInt(const wchar_t* text) {
  if (text == nullptr) return 0;
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = (*p++ == L'-');
  long long value = 0;
  while (*p >= L'0' && *p <= L'9') {
    value = value * 10 + (*p++ - L'0');
    if (value > 0x80000000LL) value = 0x80000000LL;  // saturate; a picture bound never gets near
  }
  // The digit loop stops growing at 0x80000000, one above the largest int, so -2147483648 survives
  // and only the positive side needs this clamp: 3000000000 gives 2147483647.
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<int>(value);
}

// A null text gives an empty string. The loop leaves room for the terminator, so "abcdef" in a
// field of 4 becomes "abc".
void CopySkinText(wchar_t* field, int fieldChars, const wchar_t* text) {
  if (field == nullptr || fieldChars <= 0) return;
  int i = 0;
  if (text != nullptr) {
    for (; i < fieldChars - 1 && text[i] != L'\0'; ++i) field[i] = text[i];
  }
  field[i] = L'\0';
}

void ParseImageFields(SkinImageRecord& record, const SkinField* fields, int fieldCount, int page,
                      int oldVersion) {
  record.Page = page;
  // Decided by the section's page, not by a Page field in the value: with an old version, Left 10
  // on page 1 becomes 402, on page 0 it stays 10.
  const bool shift = oldVersion != 0 && page != 0;
  for (int i = 0; i < fieldCount && i < SKIN_IMAGE_FIELDS; ++i) {
    const wchar_t* field = fields[i];
    if (i == 0) {
      CopySkinText(record.FileName, field);  // an empty first field clears the name
      continue;
    }
    // A record parsed twice therefore keeps the earlier bounds where the second value is blank.
    if (field[0] == L'\0') continue;
    const int value = SkinLenientInt(field);
    switch (i) {
      case 1:
        record.Left = value + (shift ? OLD_VERSION_IMAGE_DX : 0);
        record.bLeftGiven = 1;
        break;
      case 2:
        record.Top = value + (shift ? OLD_VERSION_IMAGE_DY : 0);
        record.bTopGiven = 1;
        break;
      case 3:
        record.Width = value;
        record.bWidthGiven = 1;
        break;
      case 4:
        record.Height = value;
        record.bHeightGiven = 1;
        break;
      case 5:
        record.Page = value;
        break;
    }
  }
}

void ParseLabelFields(SkinLabelRecord& record, const SkinField* fields, int fieldCount, int page,
                      int oldVersion, int keepText) {
  record.Page = page;
  const bool shift = oldVersion != 0 && page != 0;
  for (int i = 0; i < fieldCount && i < SKIN_LABEL_FIELDS; ++i) {
    const wchar_t* field = fields[i];
    if (i == 0) {
      // Only the value 1 keeps the text.
      if (keepText != 1) CopySkinText(record.Text, field);
      continue;
    }
    if (field[0] == L'\0') continue;
    if (i == 3) {
      CopySkinText(record.FontName, field);
      record.bFontNameGiven = 1;
      continue;
    }
    const int value = ui::StrToInt(field);  // throws EConvertError, the record keeps what came before
    switch (i) {
      case 1:
        record.ColorUp = value;
        record.bColorUpGiven = 1;
        break;
      case 2:
        record.ColorDown = value;
        record.bColorDownGiven = 1;
        break;
      case 4:
        record.FontSize = value;
        record.bFontSizeGiven = 1;
        break;
      case 5:
        record.Left = value + (shift ? OLD_VERSION_LABEL_DX : 0);
        record.bLeftGiven = 1;
        break;
      case 6:
        record.Top = value + (shift ? OLD_VERSION_LABEL_DY : 0);
        record.bTopGiven = 1;
        break;
      case 7:
        record.Width = value;
        record.bWidthGiven = 1;
        break;
      case 8:
        record.Height = value;
        record.bHeightGiven = 1;
        break;
      case 9:
        record.Page = value;
        break;
    }
  }
}

double SkinFontSizeFactor(int pixelsPerInch, int osKind) {
  const bool vista = osKind == 6;
  switch (pixelsPerInch) {
    case 96:
      return vista ? 1.0 : 0.9;
    case 120:
      return vista ? 0.8 : 0.72;
    case 144:
      return 0.6664;
  }
  // Other densities: keep the pixel height of the 96 dpi text, with the older
  // systems' 0.9 below 144 dpi as the known densities have it.
  if (pixelsPerInch <= 0) return vista ? 1.0 : 0.9;
  // At 192 dpi this is 0.5 for both kinds of system; at 110 dpi it is about 0.873, or 0.785 on the
  // older ones.
  const double factor = 96.0 / pixelsPerInch;
  return (!vista && pixelsPerInch < 144) ? factor * 0.9 : factor;
}

int SkinScaledFontSize(int size, int pixelsPerInch, int osKind) {
  // nearbyint rounds half to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(size * SkinFontSizeFactor(pixelsPerInch, osKind)));
}

const wchar_t* const kResolutionFolders[3] = {L"1920x1080\\", L"1366x768\\", L"960x540\\"};

const wchar_t* ResolutionFolderForScreen(int width, int height) {
  // Widened before multiplying so that the product cannot overflow an int. 1280 x 720 is 921,600
  // and gets the third folder.
  const long long area = static_cast<long long>(width) * height;
  if (area > 2073600) return kResolutionFolders[0];
  if (area > 1049088) return kResolutionFolders[1];
  if (area > 518400) return kResolutionFolders[2];
  return L"";
}
