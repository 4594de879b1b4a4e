#pragma once
// Language.ini: the texts, colours, fonts and bounds of every skinned label,
// the warning and message texts, the tray-menu captions and a global font.
// One file per language folder; the control panel only reads it.
#include <string>

#include "panel/skin/SkinRecords.h"

// Label entries of m_LabelRecords that code outside the text pass reads.
enum LanguageLabelEntry {
  LANG_LABEL_MENU1 = 0,
  LANG_LABEL_PAGE_EQ = 3,
  LANG_LABEL_PAGE_3D = 4,
  LANG_LABEL_PAGE_EFFECT = 5,
  LANG_LABEL_PAGE_MIC = 6,
  LANG_LABEL_PAGE_VIRTUAL7CH1 = 7,
  LANG_LABEL_PAGE_LED = 8,
  LANG_LABEL_PAGE_ENC = 9,
  LANG_LABEL_PAGE_VMEFFECT = 10,
  LANG_LABEL_ACTIVE = 11,
  LANG_LABEL_UNDRIVER = 12,
  LANG_LABEL_UNACTIVE = 13,
  LANG_LABEL_SX = 16,
  LANG_LABEL_EQS1 = 24,
  LANG_LABEL_MIC_VALUE = 47,
  LANG_LABEL_ABOUT = 55,
  LANG_LABEL_WEB = 56,
  LANG_LABEL_WARNING = 57,
  LANG_LABEL_WARNING1 = 58,
  LANG_LABEL_LANGUAGE = 68,
  LANG_LABEL_SKIN = 69,
  LANG_LABEL_CLOSE = 70,
  LANG_LABEL_PLUGIN = 71,
  LANG_LABEL_ENC_VALUE = 73,
  LANG_LABEL_LED_EFFECT_SAVE_OK = 111,
  LANG_LABEL_LED_COLOR_OK = 112,
  LANG_LABEL_LED_COLOR_CANCEL = 113,
  LANG_LABEL_PAGE_LEDGPIO = 118,
};

// One label key of Language.ini: its section, the page of that section and
// the entry of m_LabelRecords it fills.
struct LanguageLabelKey {
  const wchar_t* Section;
  int Page;
  const wchar_t* Key;
  int Entry;
};

constexpr int LANGUAGE_LABEL_KEY_COUNT = 98;
extern const LanguageLabelKey g_LanguageLabelKeys[LANGUAGE_LABEL_KEY_COUNT];

// [GlobalFont]: what a label record falls back on for colours, font and size.
struct LanguageGlobalFont {
  int clrFontUp = 0;          // 0: no global normal-state colour
  int clrFontDown = 0;        // 0: no global selected-state colour
  wchar_t tcFontName[64] = {};  // empty: no global font name
  int nFontSize = -1;         // -1: no global size
};

// Reads a whole Language.ini into the label table and the global font. The
// table is cleared first and the global font overwritten, so nothing of an
// earlier load survives (with keepLabelTexts 1 the texts stay as they were
// and only colours, fonts, bounds and pages change). A missing file reads as empty values. A number that
// is not an integer throws ui::EConvertError at its key: the entries before it
// keep their values, the rest stay cleared.
void ReadLanguageFile(const std::wstring& file, SkinLabelRecord* records, LanguageGlobalFont& font,
                      int oldVersion, int keepLabelTexts);

// The language file of a language folder:
// programPath + languageRoot + "\" + resolutionFolder + language + "\Language.ini".
std::wstring LanguageFilePath(const std::wstring& programPath, const std::wstring& languageRoot,
                              const std::wstring& resolutionFolder, const std::wstring& language);
