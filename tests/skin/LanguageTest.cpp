// Language.ini: the reader in every encoding of the profile functions, the
// label value rules, [GlobalFont], failures, and the shipped language files.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "panel/skin/LanguageIni.h"
#include "tests/skin/LangTestSupport.h"
#include "ui/SysUtils.h"

using langtest::Encoding;
using testsupport::TempFolder;
using langtest::WriteTextFile;

namespace {

struct LanguageFixture : testing::Test {
  TempFolder folder;
  SkinLabelRecord records[SKIN_LABEL_RECORD_COUNT];
  LanguageGlobalFont font;

  LanguageFixture() { std::memset(records, 0x5A, sizeof(records)); }  // stale bytes of an earlier load

  void Load(const std::wstring& text, Encoding encoding = Encoding::Utf16LE, int oldVersion = 0,
            int keepTexts = 0) {
    const std::wstring file = folder.Path() + L"Language.ini";
    ASSERT_TRUE(WriteTextFile(file, text, encoding));
    ReadLanguageFile(file, records, font, oldVersion, keepTexts);
  }
};

int EntryOf(const wchar_t* key) {
  for (const LanguageLabelKey& k : g_LanguageLabelKeys) {
    if (std::wstring(k.Key) == key) return k.Entry;
  }
  return -1;
}

}  // namespace

TEST(LanguageKeyTable, NinetyEightKeysInTenSectionsFillDistinctEntries) {
  std::set<std::wstring> keys, sections;
  std::set<int> entries;
  for (const LanguageLabelKey& k : g_LanguageLabelKeys) {
    keys.insert(k.Key);
    sections.insert(k.Section);
    entries.insert(k.Entry);
    EXPECT_TRUE(k.Entry < 87 || (k.Entry > 107 && k.Entry < 119)) << "entry without a key: " << k.Entry;
  }
  EXPECT_EQ(keys.size(), 98u);
  EXPECT_EQ(entries.size(), 98u);
  EXPECT_EQ(sections.size(), 10u);
  // The stored spelling, and only that one.
  EXPECT_EQ(EntryOf(L"LableEQ3DEnable"), 22);
  EXPECT_EQ(EntryOf(L"LabelEQ3DEnable"), -1);
}

// The same file in each encoding the profile reader takes: texts outside
// Latin-1 survive in the Unicode encodings.
TEST_F(LanguageFixture, ReadsEachEncoding) {
  struct Case {
    Encoding encoding;
    const wchar_t* text;
  } const cases[] = {
      {Encoding::Ansi, L"Equalizer"},
      {Encoding::Utf8Bom, L"Эквалайзер"},
      {Encoding::Utf16LE, L"均衡器"},
      {Encoding::Utf16BE, L"均衡器 Эквалайзер"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(langtest::EncodingName(c.encoding));
    Load(std::wstring(L"[GlobalFont]\nColorUp=$C8C8C8\nFont=Tahoma\nFontSize=9\n[Main]\nLabelPageEQ=") +
             c.text + L",$FF,,,,5,6\n[EQ]\nLabelEQReset=R\n",
         c.encoding);
    EXPECT_STREQ(records[3].Text, c.text);
    EXPECT_EQ(records[3].ColorUp, 0xFF);
    EXPECT_EQ(records[3].Left, 5);
    EXPECT_EQ(records[3].Top, 6);
    EXPECT_EQ(records[23].Page, 1);
    EXPECT_EQ(font.clrFontUp, 0xC8C8C8);
    EXPECT_STREQ(font.tcFontName, L"Tahoma");
    EXPECT_EQ(font.nFontSize, 9);
  }
}

TEST_F(LanguageFixture, LabelValues) {
  const std::wstring longFont(80, L'F');
  const std::wstring longText(140, L'T');
  Load(L"[Main]\n"
       L"LabelMenu1=Save,$0000FF,0x00FF00,Arial,12,10,20,30,40\n"
       L"LabelMenu2=Load,,,,,,,,\n"
       L"LabelSync=Sync,1,2,F,9,10,20,30,40,3,99,100,101\n"
       L"LabelSetting=\"Hello, world\",255\n"
       L"LabelFeatures=x,,,"+ longFont + L"\n"
       L"LabelCompanyName=" + longText + L"\n"
       L"[EQ]\n"
       L"LableEQ3DEnable=3D on\n"
       L"LabelEQ3DEnable=wrong spelling\n"
       L"LabelEQReset=Reset,,,,,10,20\n"
       L"LabelEQS1=Music,,,,,,,,,0\n"
       L"[Mic]\n"
       L"LabelMicGain=\n");
  // All ten fields.
  EXPECT_STREQ(records[0].Text, L"Save");
  EXPECT_EQ(records[0].ColorUp, 0xFF);
  EXPECT_EQ(records[0].ColorDown, 0xFF00);
  EXPECT_STREQ(records[0].FontName, L"Arial");
  EXPECT_EQ(records[0].FontSize, 12);
  EXPECT_EQ(records[0].Width, 30);
  EXPECT_EQ(records[0].Height, 40);
  EXPECT_EQ(records[0].Page, 0);
  // A text and eight empty fields: the text only.
  EXPECT_STREQ(records[1].Text, L"Load");
  EXPECT_EQ(records[1].bColorUpGiven + records[1].bFontNameGiven + records[1].bLeftGiven, 0);
  // The tenth field overrides the section page; fields after it are ignored.
  EXPECT_EQ(records[24].Page, 0);
  EXPECT_EQ(records[14].Page, 3);
  // A quoted field keeps its comma.
  EXPECT_STREQ(records[15].Text, L"Hello, world");
  EXPECT_EQ(records[15].ColorUp, 255);
  // Names and texts longer than their fields are cut to them.
  EXPECT_EQ(std::wstring(records[17].FontName), longFont.substr(0, 63));
  EXPECT_EQ(std::wstring(records[18].Text), longText.substr(0, 127));
  // Only the stored spelling feeds EQ3DENLabel.
  EXPECT_STREQ(records[22].Text, L"3D on");
  // Section pages; an empty value leaves an empty record on its section's page.
  EXPECT_EQ(records[23].Page, 1);
  EXPECT_EQ(records[23].Left, 10);
  EXPECT_STREQ(records[46].Text, L"");
  EXPECT_EQ(records[46].Page, 3);
  // Entries without a key are cleared.
  EXPECT_STREQ(records[90].Text, L"");
  EXPECT_EQ(records[120].bColorUpGiven, 0);
}

// Keys whose records are shown outside the tab pages (the device state, the
// warning and message boxes, the About form, the colour picker): each key is
// read from its own section into its own entry, on that section's page.
TEST_F(LanguageFixture, BoxFormAndStateKeysFillTheirEntries) {
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    int entry;
    int page;
  } const cases[] = {
      {L"Main", L"LabelUnDriver", 12, 0},       {L"Main", L"LabelWarning", 57, 0},
      {L"Main", L"LabelWarning1", 58, 0},       {L"About", L"LabelAbout", 55, 0},
      {L"About", L"LabelWeb", 56, 0},           {L"LED", L"LEDEffectSaveOKLabel", 111, 6},
      {L"LED", L"LEDColorOKLabel", 112, 6},     {L"LED", L"LEDColorCancelLabel", 113, 6},
  };
  std::wstring text, section;
  for (const Case& c : cases) {  // the rows come section by section
    if (section != c.section) text += std::wstring(L"[") + (section = c.section) + L"]\n";
    text += std::wstring(c.key) + L"=" + c.key + L" text," + std::to_wstring(c.entry) + L"\n";
  }
  Load(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.key, c.key + wcslen(c.key)));
    EXPECT_EQ(std::wstring(records[c.entry].Text), std::wstring(c.key) + L" text");
    EXPECT_EQ(records[c.entry].ColorUp, c.entry);
    EXPECT_EQ(records[c.entry].Page, c.page);
  }
}

TEST_F(LanguageFixture, OldLayoutMovesOnlyLabelsOfPageSections) {
  Load(L"[Main]\nLabelMenu1=Save,,,,,10,20\n[EQ]\nLabelEQReset=Reset,,,,,10,20\n", Encoding::Utf16LE,
       /*oldVersion=*/1);
  EXPECT_EQ(records[0].Left, 10);
  EXPECT_EQ(records[0].Top, 20);
  EXPECT_EQ(records[23].Left, 206);
  EXPECT_EQ(records[23].Top, 72);
}

TEST_F(LanguageFixture, GlobalFont) {
  struct Case {
    const wchar_t* section;
    int up, down;
    const wchar_t* fontName;
    int size;
  } const cases[] = {
      {L"ColorUp=$0000FF\nColorDown=0x00FF00\nFont=Tahoma\nFontSize=10\n", 255, 0xFF00, L"Tahoma", 10},
      {L"ColorUp=255\nColorDown=0\nFontSize=12,14\n", 255, 0, L"", 12},
      {L"Font=Arial, Bold\nFontSize=\n", 0, 0, L"Arial, Bold", -1},
      {L"", 0, 0, L"", -1},
      // A value whose first field is empty takes the default as no value does.
      {L"ColorUp=,$00FF00\nColorDown= ,1\nFont=Arial\nFontSize=,9\n", 0, 0, L"Arial", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    font.clrFontUp = 7;
    font.nFontSize = 7;
    Load(std::wstring(L"[GlobalFont]\n") + c.section);
    EXPECT_EQ(font.clrFontUp, c.up);
    EXPECT_EQ(font.clrFontDown, c.down);
    EXPECT_STREQ(font.tcFontName, c.fontName);
    EXPECT_EQ(font.nFontSize, c.size);
  }
  // A face name longer than its field is cut to it.
  Load(L"[GlobalFont]\nFont=" + std::wstring(100, L'N') + L"\n");
  EXPECT_EQ(std::wstring(font.tcFontName), std::wstring(63, L'N'));
}

TEST_F(LanguageFixture, BadNumberStopsTheLoadAtItsKey) {
  const std::wstring file = folder.Path() + L"Language.ini";
  ASSERT_TRUE(WriteTextFile(file,
                            L"[Main]\nLabelMenu1=Save\nLabelPage3D=3D,12abc\nLabelSync=Sync\n"));
  try {
    ReadLanguageFile(file, records, font, 0, 0);
    FAIL() << "no conversion error";
  } catch (const ui::EConvertError& e) {
    EXPECT_EQ(e.Message(), L"'12abc' is not a valid integer value");
  }
  EXPECT_STREQ(records[0].Text, L"Save");  // read before the bad key
  EXPECT_STREQ(records[14].Text, L"");     // after it: cleared
}

TEST_F(LanguageFixture, EachLoadReplacesTheWholeTable) {
  Load(L"[GlobalFont]\nColorUp=255\nFont=Tahoma\n[Main]\nLabelMenu1=Save\n[LED]\nLEDRingLabel=Ring\n");
  ASSERT_STREQ(records[86].Text, L"Ring");
  Load(L"[GlobalFont]\nFontSize=8\n");
  for (int i = 0; i < SKIN_LABEL_RECORD_COUNT; ++i) EXPECT_STREQ(records[i].Text, L"") << i;
  EXPECT_EQ(font.clrFontUp, 0);
  EXPECT_STREQ(font.tcFontName, L"");
  EXPECT_EQ(font.nFontSize, 8);

  // A missing file reads as empty values.
  ReadLanguageFile(folder.Path() + L"Missing\\Language.ini", records, font, 0, 0);
  EXPECT_EQ(font.nFontSize, -1);
  EXPECT_STREQ(records[0].Text, L"");
}

TEST_F(LanguageFixture, KeptTextsSurviveAReload) {
  Load(L"[Main]\nLabelMenu1=Save,1\n");
  Load(L"[Main]\nLabelMenu1=Speichern,2\n", Encoding::Utf16LE, 0, /*keepTexts=*/1);
  EXPECT_STREQ(records[0].Text, L"Save");
  EXPECT_EQ(records[0].ColorUp, 2);
}

// The language folders that ship: every key present in each, stored as
// UTF-16 so that texts outside Latin-1 reach the window on any code page.
TEST(ShippedLanguages, EveryKeyInEveryLanguage) {
  // The source tree's data folder, as Wine sees it (drive Z: is the root).
  std::wstring data = L"Z:";
  for (const char* p = CALDER_SOURCE_DATA_DIR; *p; ++p) data += (*p == '/') ? L'\\' : static_cast<wchar_t>(*p);

  struct Case {
    const wchar_t* folder;
    const wchar_t* pageEQ;
    const wchar_t* eq1200;
  } const cases[] = {
      {L"", L"EQ", L"1.2 kHz"},  // the root's own file: the texts before any choice
      {L"English", L"EQ", L"1.2 kHz"},
      {L"SChinese", L"均衡器", L"1.2 kHz"},
      {L"Russian", L"Эквалайзер", L"1,2 кГц"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "language folder " << std::string(c.folder, c.folder + wcslen(c.folder)));
    const std::wstring file = LanguageFilePath(data, L"Language", L"", c.folder);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    unsigned char bom[2] = {};
    DWORD read = 0;
    ReadFile(h, bom, 2, &read, nullptr);
    CloseHandle(h);
    EXPECT_TRUE(bom[0] == 0xFF && bom[1] == 0xFE) << "not UTF-16LE with a byte-order mark";

    SkinLabelRecord records[SKIN_LABEL_RECORD_COUNT];
    LanguageGlobalFont font;
    ReadLanguageFile(file, records, font, 0, 0);
    for (const LanguageLabelKey& k : g_LanguageLabelKeys) {
      EXPECT_NE(records[k.Entry].Text[0], L'\0') << "empty key " << std::string(k.Key, k.Key + wcslen(k.Key));
    }
    EXPECT_STREQ(records[3].Text, c.pageEQ);
    EXPECT_STREQ(records[30].Text, c.eq1200);
    EXPECT_NE(font.tcFontName[0], L'\0');
    EXPECT_GT(font.nFontSize, 0);
  }
}
