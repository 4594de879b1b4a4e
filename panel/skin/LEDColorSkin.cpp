// Reading the LED palette of a skin and laying out its shapes.
#include "panel/skin/LEDColorSkin.h"

#include <cwchar>

#include "config/ProfileIni.h"
#include "panel/lighting/LEDPalette.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/SkinIni.h"
#include "ui/ExtCtrls.h"
#include "ui/SysUtils.h"

// Turns the [LED] keys of a skin's SkinSetting.ini into colour tables, picture records and placed
// shapes. LoadLEDColorSkin fills the form's tables through ReadLEDColorSkin and then hands both
// colour tables to StorePaletteTables. LayoutLEDColorShapes reads the ColorShape keys a second
// time, now for bounds, kind and brush colour. Both paths build their key names here, with the
// entry padded to two digits, so entry 5 gives LED05ColorShape. FormShow loads the palette before
// it refreshes the preview and lays out the shapes.
std::wstring LEDPaletteKey(const wchar_t* prefix, int entry, const wchar_t* suffix) {
  wchar_t digits[16];
  std::swprintf(digits, 16, L"%02d", entry);
  return std::wstring(prefix) + digits + suffix;
}

namespace {

// One [LED] value cut into the six fields of a skin value.
int ReadFields(IniFileReader& ini, const std::wstring& key, SkinField (&fields)[SKIN_IMAGE_FIELDS]) {
  return ini.ReadFields(L"LED", key.c_str(), fields);
}

void ReadImage(IniFileReader& ini, const std::wstring& key, SkinImageRecord& record, int page,
               int oldVersion) {
  SkinField fields[SKIN_IMAGE_FIELDS];
  const int count = ReadFields(ini, key, fields);
  ParseImageFields(record, fields, count, page, oldVersion);
}

}  // namespace

// The passes run in a fixed order: display colours, pictures, then device colours. A bad
// ColorShape colour therefore leaves pictures and device colours untouched, while a bad MapColor
// is met only after the display colours have been replaced.
void ReadLEDColorSkin(const std::wstring& file, SkinImageRecord* imageRecords,
                      int* displayColour, int* deviceColour, int oldVersion) {
  IniFileReader ini(file);
  for (int nn = 1; nn <= LED_PALETTE_ENTRIES; ++nn) {
    SkinField fields[SKIN_IMAGE_FIELDS];
    const int count = ReadFields(ini, LEDPaletteKey(L"LED", nn, L"ColorShape"), fields);
    // The array counts from 0 and the keys from 1, so LED01 fills displayColour[0]. Using -1 for a
    // missing colour keeps it distinct from a stored 0.
    displayColour[nn - 1] = (count >= 6 && fields[5][0] != L'\0') ? ui::StrToInt(fields[5]) : -1;
  }
  for (int nn = 1; nn <= LED_PALETTE_ENTRIES; ++nn) {
    // Entry 1 lands in slot 318 and entry 48 in slot 365; the ColorOnImage pass continues at 366
    // and ends at 413, just below the background picture's slot 414.
    ReadImage(ini, LEDPaletteKey(L"LED", nn, L"ColorImage"),
              imageRecords[LED_COLOR_IMAGE_SLOT + nn], 0, oldVersion);
  }
  for (int nn = 1; nn <= LED_PALETTE_ENTRIES; ++nn) {
    ReadImage(ini, LEDPaletteKey(L"LED", nn, L"ColorOnImage"),
              imageRecords[LED_COLOR_ON_IMAGE_SLOT + nn], 0, oldVersion);
  }
  ReadImage(ini, L"LEDColorImage", imageRecords[LED_COLOR_BACK_IMAGE_SLOT], 0, oldVersion);
  const wchar_t* const buttons[4] = {L"LEDOKImageUp", L"LEDOKImageDown", L"LEDCancelImageUp",
                                     L"LEDCancelImageDown"};
  for (int i = 0; i < 4; ++i) {
    // The order of the names fixes the slots: i = 2, LEDCancelImageUp, goes to slot 417.
    ReadImage(ini, buttons[i], imageRecords[LED_OK_UP_IMAGE_SLOT + i], 6, oldVersion);
  }
  for (int nn = 1; nn <= LED_PALETTE_ENTRIES; ++nn) {
    SkinField fields[SKIN_IMAGE_FIELDS];
    const int count = ReadFields(ini, LEDPaletteKey(L"LED", nn, L"MapColor"), fields);
    deviceColour[nn - 1] = (count >= 1 && fields[0][0] != L'\0') ? ui::StrToInt(fields[0]) : -1;
  }
}

ui::TShapeType SkinShapeKind(int kind) {
  switch (kind) {
    case 2: return ui::stEllipse;
    case 3: return ui::stRectangle;
    case 4: return ui::stRoundRect;
    case 5: return ui::stRoundSquare;
    case 6: return ui::stSquare;
    default: return ui::stCircle;
  }
}

void ApplyLEDShapeValue(ui::TShape& shape, const SkinField* fields, int fieldCount) {
  // A value of one to four fields does not say where the shape goes: it is passed over.
  if (fieldCount < 5 || fields[0][0] == L'\0') return;
  // The first five fields are converted before the shape is touched, so a bad one leaves it
  // unchanged. The colour is converted last, when bounds and kind are already set.
  const int left = ui::StrToInt(fields[0]);
  const int top = ui::StrToInt(fields[1]);
  const int width = ui::StrToInt(fields[2]);
  const int height = ui::StrToInt(fields[3]);
  const int kind = ui::StrToInt(fields[4]);
  shape.SetBounds(left, top, width, height);
  shape.SetShape(SkinShapeKind(kind));
  if (fieldCount >= 6) shape.Brush().SetColor(ui::StrToInt(fields[5]));
}

void TAudioMainForm::LoadLEDColorSkin(const wchar_t* skin) {
  const std::wstring file = SkinFolderPath(skin != nullptr ? skin : L"", true) + L"SkinSetting.ini";
  ReadLEDColorSkin(file, m_ImageRecords, m_DisplayColour, m_DeviceColour, m_nOldVersion);
  // The process-wide tables change only once the whole palette has been read.
  StorePaletteTables(m_DisplayColour, m_DeviceColour);
}

void TAudioMainForm::LayoutLEDColorShapes() {
  // The shapes come from the skin folder itself, not from its resolution folder.
  const std::wstring file = SkinFolderPath(m_tcSkin, false) + L"SkinSetting.ini";
  IniFileReader ini(file);
  const int shown = m_nLEDShapeColorCount;
  for (int nn = 1; nn <= LED_PALETTE_ENTRIES; ++nn) {
    // Entries 1-48 use m_pLEDShapes[11] to [58].
    ui::TShape* shape = m_pLEDShapes[10 + nn];
    if (shape == nullptr) continue;
    SkinField fields[SKIN_IMAGE_FIELDS];
    const int count = ReadFields(ini, LEDPaletteKey(L"LED", nn, L"ColorShape"), fields);
    ApplyShapeSetting(shape, fields, count);
    // Hidden entries are laid out too; with a count of 7, entries 1-7 show and 8-48 are hidden.
    shape->SetVisible(nn <= shown);
  }
}

void TAudioMainForm::ApplyShapeSetting(ui::TShape* shape, const SkinField* fields, int nFieldCount) {
  if (shape != nullptr) ApplyLEDShapeValue(*shape, fields, nFieldCount);
}

void TAudioMainForm::FormShow(ui::TObject* Sender) {
  LoadLEDColorSkin(m_tcSkin);
  RefreshLEDPreview();
  LayoutLEDColorShapes();
  SendHIDCommit();
}
