// The wizard's texts from the [Setup] section of the chosen Language.ini, the
// language list of the first page and the change of language.
#include "installer/InstallTexts.h"

#include <algorithm>

#include "config/AudioConfig.h"
#include "installer/UMainForm.h"
#include "ui/Application.h"
#include "ui/SysUtils.h"

// The index ties each key to its record and to its SetupLabel number, so a new key goes into the
// same place in both lists. Index 11, for instance, is "LabelTitle" and LABEL_TITLE.
const wchar_t* const kSetupLabelKeys[SETUP_LABEL_COUNT] = {
    L"LabelBackBtn",       L"LabelNextBtn",          L"LabelFinishBtn", L"LabelCancelBtn",
    L"LabelSelectLang",    L"LabelVersion",          L"LabelAudioExt",  L"LabelInstall",
    L"LabelReboot",        L"LabelRebootRadioBtn",   L"LabelNoRebootRadioBtn",
    L"LabelTitle",         L"LabelWarning1",         L"LabelWarning2",  L"LabelWarning3",
    L"LabelWarning4",      L"AntivirusTip",          L"KB3033929Tip",
};

int WriteIniValue(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                  const std::wstring& value) {
  // An empty value is written as an empty string; it does not delete the key, since c_str() is not
  // null. The file should be a full path, because Windows looks for a bare name in its own folder.
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) ? 0
                                                                                                : 1;
}

// With an empty list, "a,,b" is cut at positions 1 and 2 into "a", "" and "b", and the result is
// 3.
int SplitString(const std::wstring& text, std::vector<std::wstring>& fields) {
  size_t position = 0;
  for (;;) {
    const size_t comma = text.find(L',', position);
    if (comma == std::wstring::npos) break;
    fields.push_back(text.substr(position, comma - position));
    position = comma + 1;
  }
  // After a trailing comma position equals the text's length. substr accepts that and gives the
  // last, empty field.
  fields.push_back(text.substr(position));
  return static_cast<int>(fields.size());
}

namespace {

// Copies text into a fixed field of N characters (terminator included), cut to fit.
template <size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
  // One place is kept for the terminator, which copy() does not write: a text of 200 characters in
  // the 128-character Text field keeps 127.
  const size_t keep = std::min(text.size(), N - 1);
  text.copy(field, keep);
  field[keep] = L'\0';
}

}  // namespace

// Reads the configuration in the user data folder, not the one beside the installer from which
// FillLanguageList takes the display names.
void TMainForm::ReadDefaultLanguage(std::wstring& language) {
  ReadIniValue(m_strUserDataFolder + L"AudioConfig.cfg", L"Language", L"DefaultLanguage", &language);
}

void TMainForm::WriteDefaultLanguage(const std::wstring& language) {
  WriteIniValue(m_strUserDataFolder + L"AudioConfig.cfg", L"Language", L"DefaultLanguage",
                language);
}

// Fills two lists in step: OriginalComboBox holds the folder names and ComboBox the names shown.
// ComboBoxChange uses one index for both, so their rows must stay in the same order. Neither list
// is cleared here, and the result counts only the languages added by this call.
int TMainForm::FillLanguageList(const std::wstring& currentLanguage) {
  std::wstring prefix = m_AppFolderPath.LanguageFolderName + L"\\";
  // The resolution folder is joined without a separator, here and in LoadLanguageTexts, so it must
  // bring its own trailing "\" or be empty.
  if (m_nMultiDisplaySetting == 1) prefix += m_tcResolutionFolder;
  ComboBox->SetItemIndex(-1);
  int count = 0;
  DirectoryListBox->SetDirectory(m_AppFolderPath.SourceFolderFullPath + prefix);
  const std::wstring configFile = m_AppFolderPath.SourceFolderFullPath + L"AudioConfig.cfg";
  for (int i = 0; i < DirectoryListBox->Items().Count(); ++i) {
    const std::wstring path = DirectoryListBox->GetItemPath(i);
    // What follows the prefix is the language's folder name: "D:\Setup\Language\English" with the
    // prefix "Language\" gives "English". An entry without the prefix, such as "D:\Setup", is
    // passed over.
    const size_t found = path.find(prefix);
    if (found == std::wstring::npos) continue;
    const std::wstring name = path.substr(found + prefix.size());
    std::wstring displayName;
    ReadIniValue(configFile, L"MultiLanguageFolderMap", name, &displayName);
    // A folder without a display name in the configuration is left out of both lists, which keeps
    // their rows paired.
    if (displayName.empty()) continue;
    OriginalComboBox->Items().Add(name);
    const int index = ComboBox->Items().Add(displayName);
    if (name == currentLanguage) ComboBox->SetItemIndex(index);
    ++count;
  }
  // When the current language is not among the folders found, the first one listed is selected.
  if (ComboBox->ItemIndex() < 0 && count > 0) ComboBox->SetItemIndex(0);
  return count;
}

void TMainForm::LoadLanguageTexts(const std::wstring& language) {
  const std::wstring languagePart =
      m_nMultiDisplaySetting == 1 ? m_tcResolutionFolder + language : language;
  // A record with a field that is not a number shows the conversion error and
  // keeps what was read before that field; the other records still load.
  for (int i = 0; i < SETUP_LABEL_COUNT; ++i) {
    // The try stands inside the loop so that one bad record does not end the loading of the
    // others.
    try {
      ReadLanguageEntry(m_LabelInfo[i], kSetupLabelKeys[i], languagePart);
    } catch (...) {
      ui::Application->HandleException(this);
    }
  }
  SetCaption(std::wstring(m_LabelInfo[LABEL_TITLE].Text) + L" (V" + m_tcFileVersion + L")");
}

// Reads one key and parses it into record. An empty value still gives one empty field, so the text
// is cleared while font and position keep what an earlier load set.
void TMainForm::ReadLanguageEntry(_LANGUAGE_LABEL_INFO& record, const std::wstring& key,
                                  const std::wstring& languagePart) {
  const std::wstring file = m_AppFolderPath.SourceFolderFullPath +
                            m_AppFolderPath.LanguageFolderName + L"\\" + languagePart +
                            L"\\Language.ini";
  std::wstring value;
  ReadIniValue(file, L"Setup", key, &value);
  // SplitString appends and returns the whole length, so the list has to start empty for count to
  // match this record.
  std::vector<std::wstring> fields;
  const int count = SplitString(value, fields);
  ParseLabelRecord(record, fields, count);
}

// "Next,255,,Arial,9" sets the text, font colour 255, font name Arial and size 9, each but the
// text with its flag. The second colour is empty and the last four fields are absent, so those
// members stay as they were. A comma cannot be part of the text, as it ends the field.
void TMainForm::ParseLabelRecord(_LANGUAGE_LABEL_INFO& record,
                                 const std::vector<std::wstring>& fields, int count) {
  struct IntSlot {
    int _LANGUAGE_LABEL_INFO::*value;
    BYTE _LANGUAGE_LABEL_INFO::*flag;
  };
  // Fields 1 to 8 after the text; the font name (field 3) is the one text slot.
  static const IntSlot kSlots[9] = {
      {nullptr, nullptr},
      {&_LANGUAGE_LABEL_INFO::FontColor, &_LANGUAGE_LABEL_INFO::bFontColor},
      {&_LANGUAGE_LABEL_INFO::SecondColor, &_LANGUAGE_LABEL_INFO::bSecondColor},
      {nullptr, &_LANGUAGE_LABEL_INFO::bFontName},
      {&_LANGUAGE_LABEL_INFO::FontSize, &_LANGUAGE_LABEL_INFO::bFontSize},
      {&_LANGUAGE_LABEL_INFO::Left, &_LANGUAGE_LABEL_INFO::bLeft},
      {&_LANGUAGE_LABEL_INFO::Top, &_LANGUAGE_LABEL_INFO::bTop},
      {&_LANGUAGE_LABEL_INFO::Width, &_LANGUAGE_LABEL_INFO::bWidth},
      {&_LANGUAGE_LABEL_INFO::Height, &_LANGUAGE_LABEL_INFO::bHeight},
  };
  // The smallest of the three limits counts, so fields beyond the ninth are ignored and a count
  // larger than the list does no harm.
  const int used = std::min(count, static_cast<int>(std::min<size_t>(fields.size(), 9)));
  for (int i = 0; i < used; ++i) {
    const std::wstring& field = fields[i];
    if (i == 0) {
      CopyField(record.Text, field);
      continue;
    }
    if (field.empty()) continue;
    // Only field 3 gets here without a number slot, because field 0 has already been handled
    // above.
    if (kSlots[i].value == nullptr) {
      CopyField(record.FontName, field);
    } else {
      // A throw leaves before the flag is set, so this field keeps its earlier value and flag.
      record.*kSlots[i].value = ui::StrToInt(field);  // throws EConvertError on a non-number
    }
    record.*kSlots[i].flag = 1;
  }
}

// Shows the label with its text, or hides it when the text is empty or "(null)". Font and position
// change only where a flag is set; otherwise the label keeps what it has. The second colour is not
// used here.
void TMainForm::ApplyLabelRecord(const _LANGUAGE_LABEL_INFO& record, ui::TLabel* label) {
  const std::wstring text = record.Text;
  if (!text.empty() && text != L"(null)") {
    label->SetVisible(true);
    label->SetCaption(text);
  } else {
    label->SetVisible(false);
  }
  if (record.bFontColor) label->Font().SetColor(record.FontColor);
  if (record.bFontName) label->Font().SetName(record.FontName);
  if (record.bFontSize) label->Font().SetSize(record.FontSize);
  if (record.bLeft) label->SetLeft(record.Left);
  if (record.bTop) label->SetTop(record.Top);
  if (record.bWidth) label->SetWidth(record.Width);
  if (record.bHeight) label->SetHeight(record.Height);
}

// Has to follow LoadLanguageTexts, as it only passes on what the records hold. Buttons and radio
// buttons take the text alone, labels the whole record. The warnings and tips are not shown here;
// the install sequence reads the first two warnings directly from their records.
void TMainForm::ApplyLanguageTexts() {
  BackBitBtn->SetCaption(m_LabelInfo[LABEL_BACK_BTN].Text);
  NextBitBtn->SetCaption(m_LabelInfo[LABEL_NEXT_BTN].Text);
  FinishBitBtn->SetCaption(m_LabelInfo[LABEL_FINISH_BTN].Text);
  CancelBitBtn->SetCaption(m_LabelInfo[LABEL_CANCEL_BTN].Text);
  ApplyLabelRecord(m_LabelInfo[LABEL_SELECT_LANG], SelectLangLabel);
  ApplyLabelRecord(m_LabelInfo[LABEL_VERSION], VersionLabel);
  ApplyLabelRecord(m_LabelInfo[LABEL_AUDIO_EXT], AudioExtLabel);
  ApplyLabelRecord(m_LabelInfo[LABEL_INSTALL], InstallLabel);
  ApplyLabelRecord(m_LabelInfo[LABEL_REBOOT], RebootLabel);
  RebootRadioButton->SetCaption(m_LabelInfo[LABEL_REBOOT_RADIO_BTN].Text);
  NoRebootRadioButton->SetCaption(m_LabelInfo[LABEL_NO_REBOOT_RADIO_BTN].Text);
  SetCaption(std::wstring(m_LabelInfo[LABEL_TITLE].Text) + L" (V" + m_tcFileVersion + L")");
}

void TMainForm::ComboBoxChange(ui::TObject* Sender) {
  const int index = ComboBox->ItemIndex();
  // The index is -1 when nothing is selected. The upper check is against the list that is read
  // next.
  if (index < 0 || index >= OriginalComboBox->Items().Count()) return;
  const std::wstring folder = OriginalComboBox->Items()[index];
  LoadLanguageTexts(folder);
  ApplyLanguageTexts();
  // Stored so that Install_Manual, which reads this value later, copies the manual of the chosen
  // language.
  WriteDefaultLanguage(folder);
}
