// The wizard's texts: the comma splitter, the INI writer, the [Setup] records
// on the controls, the language list and the change of language.
#include <gtest/gtest.h>

#include "InstallerTestSupport.h"
#include "installer/InstallTexts.h"

namespace {

using installertest::InstallerFolder;
using installertest::SetConfig;
using installertest::WriteUnicodeIni;

// SplitString appends to the vector it is given and returns the vector's new size, not the number
// of fields it cut. The list therefore starts with one entry, "kept": for "a," it ends as kept,
// "a" and an empty field, and the call returns 3.
TEST(SplitString, CutsAtEveryCommaKeepingEmptyFields) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> fields;
  } cases[] = {
      {L"", {L""}},
      {L"abc", {L"abc"}},
      {L"a,b", {L"a", L"b"}},
      {L",a", {L"", L"a"}},
      {L"a,", {L"a", L""}},
      {L",,", {L"", L"", L""}},
      {L" a , b ", {L" a ", L" b "}},
  };
  // The first entry is erased before the compare, so a splitter that cleared the list first would
  // fail on both the count and the fields.
  for (const auto& c : cases) {
    std::vector<std::wstring> fields = {L"kept"};
    EXPECT_EQ(SplitString(c.text, fields), static_cast<int>(c.fields.size()) + 1);
    fields.erase(fields.begin());
    EXPECT_EQ(fields, c.fields) << testsupport::Narrow(c.text);
  }
}

// The result is 0 when the value was written and 1 when it was not. The second write fails because
// the profile functions create a missing file but not a missing folder.
TEST(WriteIniValue, ReportsTheSystemCall) {
  testsupport::TempFolder folder;
  EXPECT_EQ(WriteIniValue(folder / L"a.ini", L"Language", L"DefaultLanguage", L"Russian"), 0);
  std::wstring value;
  ReadIniValue(folder / L"a.ini", L"Language", L"DefaultLanguage", &value);
  EXPECT_EQ(value, L"Russian");
  EXPECT_EQ(WriteIniValue(folder / L"missing\\a.ini", L"Language", L"DefaultLanguage", L"x"), 1);
}

// Works on a wizard whose language folders are written by each test, with a folder map that SetUp
// replaces. The fixture's constructor has already copied the shipped configuration by then, so the
// map can be edited in place.
class WizardTexts : public installertest::WizardFixture {
 protected:
  // A language folder with the given [Setup] lines.
  void Language(const std::wstring& folder, const std::wstring& setupLines) {
    WriteUnicodeIni(InstallerFolder() + L"Language\\" + folder + L"\\Language.ini",
                    L"[Setup]\n" + setupLines);
  }
  void SetUp() override {
    // A null key deletes the whole section, so no shipped mapping adds a language to the lists.
    // Hidden is then mapped to an empty name, which differs from having no key at all.
    SetConfig(L"MultiLanguageFolderMap", nullptr, nullptr);
    SetConfig(L"MultiLanguageFolderMap", L"English", L"English");
    SetConfig(L"MultiLanguageFolderMap", L"Russian", L"Russian");
    SetConfig(L"MultiLanguageFolderMap", L"Hidden", L"");
  }
};

// The fields of a record are, in order, text, colour, second colour, font name, font size, left,
// top, width and height. $FF0000 is read as hexadecimal, 255 as decimal.
TEST_F(WizardTexts, RecordsReachTheirControls) {
  // The bounds differ from the label's design place and from each other, so
  // a bound left out or put in another's place shows.
  Language(L"English",
           L"LabelNextBtn=Go on,255,,Tahoma,10\n"
           L"LabelSelectLang=Pick one,$FF0000,,Arial,12,23,61,117,27\n"
           L"LabelVersion=(null)\n"
           L"LabelRebootRadioBtn=(null)\n"
           L"LabelTitle=Setup\n"
           L"AntivirusTip=(null)\n");
  TMainForm& wizard = Wizard();
  // Wizard() does not call FormShow, so the user folder and the file version are set by hand
  // before the texts are applied.
  wizard.m_strUserDataFolder = m_userFolder;
  wcscpy(wizard.m_tcFileVersion, L"1.2.3.4");
  wizard.LoadLanguageTexts(L"English");
  wizard.ApplyLanguageTexts();

  // A button takes the text alone.
  EXPECT_EQ(wizard.NextBitBtn->Caption(), L"Go on");
  // The record gives 255 as its colour, so finding that value here would mean the button took more
  // than the text.
  EXPECT_NE(wizard.NextBitBtn->Font().Color(), 255);
  // A label takes the whole record; the second colour is never applied.
  EXPECT_TRUE(wizard.SelectLangLabel->Visible());
  EXPECT_EQ(wizard.SelectLangLabel->Caption(), L"Pick one");
  EXPECT_EQ(wizard.SelectLangLabel->Font().Color(), 0xFF0000);
  EXPECT_EQ(wizard.SelectLangLabel->Font().Name(), L"Arial");
  EXPECT_EQ(wizard.SelectLangLabel->Font().Size(), 12);
  EXPECT_EQ(wizard.SelectLangLabel->Left(), 23);
  EXPECT_EQ(wizard.SelectLangLabel->Top(), 61);
  EXPECT_EQ(wizard.SelectLangLabel->Width(), 117);
  EXPECT_EQ(wizard.SelectLangLabel->Height(), 27);
  // "(null)" hides a label but is shown as it is elsewhere; a missing key empties its text.
  EXPECT_FALSE(wizard.VersionLabel->Visible());
  EXPECT_EQ(wizard.RebootRadioButton->Caption(), L"(null)");
  EXPECT_EQ(std::wstring(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text), L"(null)");
  EXPECT_EQ(wizard.BackBitBtn->Caption(), L"");
  EXPECT_FALSE(wizard.InstallLabel->Visible());
  EXPECT_EQ(wizard.Caption(), L"Setup (V1.2.3.4)");

  // Fields left empty keep what an earlier language gave.
  Language(L"Russian", L"LabelSelectLang=Vyberite,,,,,,,,\n");
  // The same wizard loads the second language, since the font and the place can only be kept in
  // the records it already holds. Russian has no LabelTitle, so the caption loses its title but
  // keeps the space before the version.
  wizard.LoadLanguageTexts(L"Russian");
  wizard.ApplyLanguageTexts();
  EXPECT_EQ(wizard.SelectLangLabel->Caption(), L"Vyberite");
  EXPECT_EQ(wizard.SelectLangLabel->Font().Name(), L"Arial");
  EXPECT_EQ(wizard.SelectLangLabel->Left(), 23);
  EXPECT_EQ(wizard.SelectLangLabel->Top(), 61);
  EXPECT_EQ(wizard.Caption(), L" (V1.2.3.4)");
}

// The message box recorder answers the error box, so the load runs on and its text can be checked.
// What was parsed before the bad field stays: the text "Pick" is stored while the colour and
// everything after it are left unset.
TEST_F(WizardTexts, NonNumberShowsItsErrorAndSkipsOnlyItsRecord) {
  Language(L"English",
           L"LabelSelectLang=Pick,12px,,Arial\n"
           L"LabelVersion=Version,,,Courier New,9,184,20\n");
  TMainForm& wizard = Wizard();
  wizard.LoadLanguageTexts(L"English");
  ASSERT_EQ(m_boxes.Calls().size(), 1u);
  EXPECT_NE(m_boxes.Calls()[0].text.find(L"12px"), std::wstring::npos);
  const _LANGUAGE_LABEL_INFO& bad = wizard.m_LabelInfo[LABEL_SELECT_LANG];
  EXPECT_EQ(std::wstring(bad.Text), L"Pick");
  EXPECT_EQ(bad.bFontColor, 0);
  EXPECT_EQ(bad.bFontName, 0);  // the parse stopped at the colour
  const _LANGUAGE_LABEL_INFO& next = wizard.m_LabelInfo[LABEL_VERSION];
  EXPECT_EQ(std::wstring(next.FontName), L"Courier New");
  EXPECT_EQ(next.Left, 184);
}

// A text of 300 characters is cut to 127 and a font name of 100 to 63. The three commas between
// them leave both colours empty and put the name in the fourth field.
TEST_F(WizardTexts, LongFieldsAreCutToTheirRecord) {
  const std::wstring text(300, L'T');
  const std::wstring font(100, L'F');
  Language(L"English", L"LabelInstall=" + text + L",," + L"," + font + L"\n");
  TMainForm& wizard = Wizard();
  wizard.LoadLanguageTexts(L"English");
  EXPECT_EQ(std::wstring(wizard.m_LabelInfo[LABEL_INSTALL].Text), text.substr(0, 127));
  EXPECT_EQ(std::wstring(wizard.m_LabelInfo[LABEL_INSTALL].FontName), font.substr(0, 63));
}

// A folder is listed only when the map gives it a name: Hidden has an empty one and Unmapped has
// no key, which leaves two entries. A current language that is not listed selects the first entry.
TEST_F(WizardTexts, LanguageListShowsMappedFoldersAndChangeStoresTheChoice) {
  Language(L"English", L"LabelNextBtn=Next\n");
  Language(L"Russian", L"LabelNextBtn=Dalee\n");
  Language(L"Hidden", L"LabelNextBtn=Hidden\n");
  Language(L"Unmapped", L"LabelNextBtn=Unmapped\n");
  const struct {
    const wchar_t* current;
    int selected;
  } cases[] = {{L"Russian", 1}, {L"English", 0}, {L"Hidden", 0}, {L"", 0}};
  for (const auto& c : cases) {
    TMainForm& wizard = Wizard();
    wizard.m_strUserDataFolder = m_userFolder;
    EXPECT_EQ(wizard.FillLanguageList(c.current), 2);
    EXPECT_EQ(wizard.ComboBox->Items().Items(), (std::vector<std::wstring>{L"English", L"Russian"}));
    EXPECT_EQ(wizard.OriginalComboBox->Items().Items(),
              (std::vector<std::wstring>{L"English", L"Russian"}));
    EXPECT_EQ(wizard.ComboBox->ItemIndex(), c.selected) << testsupport::Narrow(c.current);
  }

  TMainForm& wizard = Wizard();
  wizard.m_strUserDataFolder = m_userFolder;
  // The choice is stored in a file under the user folder, which has to exist before the change
  // handler writes there.
  CreateDirectoryTree(m_userFolder);
  wizard.FillLanguageList(L"English");
  wizard.ComboBox->SetItemIndex(1);
  // The handler is called directly after the index is set. It must both load the new texts, seen
  // on the Next button, and store the language, seen by reading it back.
  wizard.ComboBoxChange(wizard.ComboBox);
  EXPECT_EQ(wizard.NextBitBtn->Caption(), L"Dalee");
  std::wstring stored;
  wizard.ReadDefaultLanguage(stored);
  EXPECT_EQ(stored, L"Russian");
}

// The fixture clears the installer's folder and copies no Language folder back, so the map alone
// must add nothing and no entry may be selected.
TEST_F(WizardTexts, NoLanguageFolderLeavesTheListEmpty) {
  TMainForm& wizard = Wizard();
  EXPECT_EQ(wizard.FillLanguageList(L"English"), 0);
  EXPECT_EQ(wizard.ComboBox->ItemIndex(), -1);
}

}  // namespace
