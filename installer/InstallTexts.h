#pragma once
// The wizard's texts: one record per [Setup] key of the chosen language's
// Language.ini, and the two small text helpers the wizard uses.
#include <windows.h>

#include <string>
#include <vector>

// One [Setup] record: "text, font colour, second colour, font name, font
// size, left, top, width, height". A flag is set when its field was read
// non-empty and stays set; the text is replaced on every load.
struct _LANGUAGE_LABEL_INFO {
  wchar_t Text[128];
  int FontColor;
  int SecondColor;
  wchar_t FontName[64];
  int FontSize;
  int Left;
  int Top;
  int Width;
  int Height;
  BYTE bFontColor;
  BYTE bSecondColor;
  BYTE bFontName;
  BYTE bFontSize;
  BYTE bLeft;
  BYTE bTop;
  BYTE bWidth;
  BYTE bHeight;
};

// Record numbers of the [Setup] keys, in record order.
enum SetupLabel : int {
  LABEL_BACK_BTN = 0,
  LABEL_NEXT_BTN,
  LABEL_FINISH_BTN,
  LABEL_CANCEL_BTN,
  LABEL_SELECT_LANG,
  LABEL_VERSION,
  LABEL_AUDIO_EXT,
  LABEL_INSTALL,
  LABEL_REBOOT,
  LABEL_REBOOT_RADIO_BTN,
  LABEL_NO_REBOOT_RADIO_BTN,
  LABEL_TITLE,
  LABEL_WARNING1,
  LABEL_WARNING2,
  LABEL_WARNING3,
  LABEL_WARNING4,
  LABEL_ANTIVIRUS_TIP,
  LABEL_KB3033929_TIP,
  SETUP_LABEL_COUNT
};

// The [Setup] key of each record, in record order.
extern const wchar_t* const kSetupLabelKeys[SETUP_LABEL_COUNT];

// WritePrivateProfileStringW of value: 0 when the call succeeds, 1 when it fails.
int WriteIniValue(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                  const std::wstring& value);

// Appends the fields of text cut at every "," to fields (nothing trimmed,
// empty fields kept: n commas give n + 1 fields, "" gives one empty field)
// and returns the list's new length.
int SplitString(const std::wstring& text, std::vector<std::wstring>& fields);
