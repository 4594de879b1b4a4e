// Reading Language.ini into the label records and the global font.
#include "panel/skin/LanguageIni.h"

#include <cstring>
#include <vector>

#include "config/ProfileIni.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/SkinIni.h"
#include "ui/SysUtils.h"

// The label keys, spelled as stored ("LableEQ3DEnable" included), with the
// page of their section and their entry in m_LabelRecords. Entries 87-107,
// 119 and 120 have no key.
const LanguageLabelKey g_LanguageLabelKeys[LANGUAGE_LABEL_KEY_COUNT] = {
    {L"Main", 0, L"LabelMenu1", 0},
    {L"Main", 0, L"LabelMenu2", 1},
    {L"Main", 0, L"LabelMenu3", 2},
    {L"Main", 0, L"LabelPageEQ", 3},
    {L"Main", 0, L"LabelPage3D", 4},
    {L"Main", 0, L"LabelPageEffect", 5},
    {L"Main", 0, L"LabelPageMic", 6},
    {L"Main", 0, L"LabelPageVirtual7ch1", 7},
    {L"Main", 0, L"LabelPageLED", 8},
    {L"Main", 0, L"LabelPageENC", 9},
    {L"Main", 0, L"LabelPageVMEffect", 10},
    {L"Main", 0, L"LabelActive", 11},
    {L"Main", 0, L"LabelUnDriver", 12},
    {L"Main", 0, L"LabelUnactive", 13},
    {L"Main", 0, L"LabelSync", 14},
    {L"Main", 0, L"LabelSetting", 15},
    {L"Main", 0, L"LabelSX", 16},
    {L"Main", 0, L"LabelFeatures", 17},
    {L"Main", 0, L"LabelCompanyName", 18},
    {L"Main", 0, L"DeviceInLabel", 19},
    {L"Main", 0, L"DeviceOutLabel", 20},
    {L"Main", 0, L"LabelLanguage", 68},
    {L"Main", 0, L"LabelSkin", 69},
    {L"Main", 0, L"LabelClose", 70},
    {L"Main", 0, L"LabelPlugin", 71},
    {L"Main", 0, L"LabelWarning", 57},
    {L"Main", 0, L"LabelWarning1", 58},
    {L"Main", 0, L"LabelPageLEDGPIO", 118},
    {L"EQ", 1, L"LabelEQEnable", 21},
    {L"EQ", 1, L"LableEQ3DEnable", 22},
    {L"EQ", 1, L"LabelEQReset", 23},
    {L"EQ", 1, L"LabelEQS1", 24},
    {L"EQ", 1, L"LabelEQS2", 25},
    {L"EQ", 1, L"LabelEQS3", 26},
    {L"EQ", 1, L"LabelEQS4", 27},
    {L"EQ", 1, L"LabelEQ60Hz", 28},
    {L"EQ", 1, L"LabelEQ300Hz", 29},
    {L"EQ", 1, L"LabelEQ1200Hz", 30},
    {L"EQ", 1, L"LabelEQ3600Hz", 31},
    {L"EQ", 1, L"LabelEQ12000Hz", 32},
    {L"3D", 5, L"Label3DEnable", 33},
    {L"3D", 5, L"Label3DFBM", 34},
    {L"3D", 5, L"Label3DReset", 35},
    {L"3D", 5, L"Label3DLeftChannel", 36},
    {L"3D", 5, L"Label3DRightChannel", 37},
    {L"3D", 5, L"Label3DConnection", 38},
    {L"Effect", 2, L"LabelEffectNothing", 39},
    {L"Effect", 2, L"LabelEffectTheater", 40},
    {L"Effect", 2, L"LabelEffectBathroom", 41},
    {L"Effect", 2, L"LabelEffectLivingroom", 42},
    {L"Effect", 2, L"LabelEffectStoneGallery", 43},
    {L"Mic", 3, L"LabelMicBoost", 44},
    {L"Mic", 3, L"LabelMicMute", 45},
    {L"Mic", 3, L"LabelMicGain", 46},
    {L"Mic", 3, L"LabelMicValue", 47},
    {L"Mic", 3, L"LabelMicMonitor", 48},
    {L"Virtual7ch1", 4, L"Label7ch1Enable", 49},
    {L"Virtual7ch1", 4, L"LabelVirtualClockwise", 50},
    {L"Virtual7ch1", 4, L"LabelVirtualCounterclockwise", 51},
    {L"Virtual7ch1", 4, L"LabelVirtualNarrow", 52},
    {L"Virtual7ch1", 4, L"LabelVirtualEnlarge", 53},
    {L"Virtual7ch1", 4, L"Label7ch1Reset", 54},
    {L"About", 0, L"LabelAbout", 55},
    {L"About", 0, L"LabelWeb", 56},
    {L"LED", 6, L"ColorPulsatingLabel", 59},
    {L"LED", 6, L"ColorBreatheLabel", 60},
    {L"LED", 6, L"ColorRainbowLabel", 61},
    {L"LED", 6, L"ColorSelectLabel", 62},
    {L"LED", 6, L"ColorEffectLabel", 63},
    {L"LED", 6, L"ColorLEDOffLabel", 64},
    {L"LED", 6, L"ColorSingleLabel", 65},
    {L"LED", 6, L"ColorSlowLabel", 66},
    {L"LED", 6, L"ColorFastLabel", 67},
    {L"ENC", 7, L"ENCFunctionLabel", 72},
    {L"ENC", 7, L"LabelENCValue", 73},
    {L"VoiceMagic", 8, L"VMEffectNoneLabel", 74},
    {L"VoiceMagic", 8, L"VMEffect1Label", 75},
    {L"VoiceMagic", 8, L"VMEffect2Label", 76},
    {L"VoiceMagic", 8, L"VMEffect3Label", 77},
    {L"VoiceMagic", 8, L"VMEffect4Label", 78},
    {L"VoiceMagic", 8, L"VMFunctionLabel", 79},
    {L"LED", 6, L"LEDOffLabel", 80},
    {L"LED", 6, L"LEDSingleLabel", 81},
    {L"LED", 6, L"LEDBlinkLabel", 82},
    {L"LED", 6, L"LEDBreatheLabel", 83},
    {L"LED", 6, L"LEDMultiBreatheLabel", 84},
    {L"LED", 6, L"LEDRainbowLabel", 85},
    {L"LED", 6, L"LEDRingLabel", 86},
    {L"LED", 6, L"LEDEffectSetDefaultLabel", 108},
    {L"LED", 6, L"LEDEffectSaveLabel", 109},
    {L"LED", 6, L"LEDSAEffectSaveLabel", 110},
    {L"LED", 6, L"LEDEffectSaveOKLabel", 111},
    {L"LED", 6, L"LEDColorOKLabel", 112},
    {L"LED", 6, L"LEDColorCancelLabel", 113},
    {L"LED", 6, L"LEDSlowLabel", 114},
    {L"LED", 6, L"LEDFastLabel", 115},
    {L"LED", 6, L"LEDCurrentLabel", 116},
    {L"LED", 6, L"LEDStartLabel", 117},
};

namespace {

// The buffer holds 255 characters and the terminator. The text is returned as a string of its own,
// so it outlives the local buffer.
std::wstring ReadValue(IniFileReader& ini, const wchar_t* section, const wchar_t* key) {
  wchar_t value[256];
  ini.Read(section, key, value, 256);
  return value;
}

// A numeric [GlobalFont] key: its first field converted, or fallback when the
// value or its first field is empty.
int ReadGlobalNumber(IniFileReader& ini, const wchar_t* key, int fallback) {
  // Only the first field counts, so a size stored with further fields after it still reads as its
  // first number. The fallback covers an empty value only: text that is not an integer throws from
  // StrToInt instead of taking the fallback.
  SkinField fields[SKIN_LABEL_FIELDS];
  const int count = ini.ReadFields(L"GlobalFont", key, fields);
  if (count == 0 || fields[0][0] == L'\0') return fallback;
  return ui::StrToInt(fields[0]);
}

}  // namespace

// Works in a fixed order: save the texts if asked, clear the table, put the texts back, read the
// global font, then parse the labels. records must point to a full table of
// SKIN_LABEL_RECORD_COUNT entries, since the clearing covers that many whatever the file holds.
void ReadLanguageFile(const std::wstring& file, SkinLabelRecord* records, LanguageGlobalFont& font,
                      int oldVersion, int keepLabelTexts) {
  // While the texts are kept, they survive the clearing of the table.
  std::vector<std::wstring> keptTexts;
  // The copies must be taken before the memset, which wipes Text along with the other members.
  // With any value but 1 the list stays empty and the loop that restores the texts does nothing.
  if (keepLabelTexts == 1) {
    for (int i = 0; i < SKIN_LABEL_RECORD_COUNT; ++i) keptTexts.emplace_back(records[i].Text);
  }
  // Entries without a key, such as 87-107, are never parsed below, so they stay zero apart from a
  // text that was kept. Clearing by bytes requires the record to hold plain data only, with no
  // member that owns memory.
  std::memset(records, 0, sizeof(SkinLabelRecord) * SKIN_LABEL_RECORD_COUNT);
  for (size_t i = 0; i < keptTexts.size(); ++i) CopySkinText(records[i].Text, keptTexts[i].c_str());

  IniFileReader ini(file);  // the file read once
  // The global font first; each of the four is overwritten on every load.
  font.clrFontUp = ReadGlobalNumber(ini, L"ColorUp", 0);
  font.clrFontDown = ReadGlobalNumber(ini, L"ColorDown", 0);
  // The face name is the whole value, commas included, cut to its field.
  CopySkinText(font.tcFontName, ReadValue(ini, L"GlobalFont", L"Font").c_str());
  // The fallback is -1 here, not 0 as for the colours, because -1 is what marks a missing global
  // size. If this number is bad, the colours and face name in font are already new, the size keeps
  // the caller's value and no label has been parsed yet.
  font.nFontSize = ReadGlobalNumber(ini, L"FontSize", -1);

  // The table's order decides what is filled when a bad number stops the load, and it is not the
  // order of the entries. A bad LabelEQEnable, entry 21, comes after all the [Main] keys, so entry
  // 68 is already filled while entry 22 is still cleared.
  for (const LanguageLabelKey& key : g_LanguageLabelKeys) {
    SkinField fields[SKIN_LABEL_FIELDS];
    const int count = ini.ReadFields(key.Section, key.Key, fields);  // fields beyond the tenth dropped
    // The record index comes from the table and not from the loop position: VMEffect2Label in
    // [VoiceMagic] goes to records[76] with page 8. The keep flag is passed on because the parse
    // also has to know that the texts are being kept.
    ParseLabelFields(records[key.Entry], fields, count, key.Page, oldVersion, keepLabelTexts);
  }
}

// Only two separators are added here, after languageRoot and before the file name. programPath
// must therefore end in a backslash, and resolutionFolder must be empty or end in one: "1080\" and
// "English" give "1080\English\Language.ini".
std::wstring LanguageFilePath(const std::wstring& programPath, const std::wstring& languageRoot,
                              const std::wstring& resolutionFolder, const std::wstring& language) {
  return programPath + languageRoot + L"\\" + resolutionFolder + language + L"\\Language.ini";
}

void TAudioMainForm::LoadLanguageIni(const wchar_t* language) {
  const std::wstring file =
      LanguageFilePath(m_strProgramPath, m_AppFolderPath.LanguageFolderName, m_tcResolutionFolder,
                       language != nullptr ? language : L"");
  // A bad value stops the load at its key: the members after it stay as they were.
  LanguageGlobalFont font;
  // font starts from the form's present values because the destructor below writes all four
  // members back. Starting from the struct's defaults would reset to 0, empty or -1 each member
  // that a stopped load never reached.
  font.clrFontUp = m_clrFontUp;
  font.clrFontDown = m_clrFontDown;
  CopySkinText(font.tcFontName, m_tcFontName);
  font.nFontSize = m_nFontSize;
  // The global font is stored whatever happens to the labels after it.
  struct StoreFont {
    TAudioMainForm* form;
    // A reference, so that the destructor sees what ReadLanguageFile wrote and not the values at
    // the start. font is declared before store and so is destroyed after it, which keeps the
    // reference valid.
    const LanguageGlobalFont& font;
    // Runs on a normal return and also while an EConvertError passes through; the exception still
    // reaches the caller. A destructor that throws here would end the program, so code added to it
    // must not throw.
    ~StoreFont() {
      form->m_clrFontUp = font.clrFontUp;
      form->m_clrFontDown = font.clrFontDown;
      CopySkinText(form->m_tcFontName, font.tcFontName);
      form->m_nFontSize = font.nFontSize;
    }
  } store{this, font};
  // The labels are read straight into m_LabelRecords with no copy to go back to, so a stopped load
  // leaves the form with a partly filled table.
  ReadLanguageFile(file, m_LabelRecords, font, m_nOldVersion, m_bKeepLabelTexts);
}
