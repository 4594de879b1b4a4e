// The Language and Skin submenus built from fixture folders, switching from
// them, and the per-user record of the choice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/IniDocument.h"
#include "panel/lighting/LEDPalette.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageSkinMenus.h"
#include "panel/skin/SkinIni.h"
#include "tests/skin/LangTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

using testsupport::TempFolder;
using langtest::WriteTextFile;

namespace {

const wchar_t kUserFolder[] = L"Velmora Audio";

// A program folder with languages and skins, an APPDATA of its own and a
// main window pointed at both.
struct MenuFixture : testing::Test {
  TempFolder program;
  TempFolder appData;
  std::unique_ptr<TAudioMainForm> form;
  std::wstring savedAppData;

  void SetUp() override {
    wchar_t saved[1024] = {};
    GetEnvironmentVariableW(L"APPDATA", saved, 1024);
    savedAppData = saved;
    std::wstring data = appData.Path();
    data.pop_back();
    SetEnvironmentVariableW(L"APPDATA", data.c_str());

    // Shown names and folder names outside the system code page.
    ASSERT_TRUE(WriteTextFile(program.Path() + L"AudioConfig.cfg",
                              L"[MultiLanguageFolderMap]\n"
                              L"english=English\n"
                              L"zh=中文\n"
                              L"zh2=中文\n"
                              L"Русский=Русский язык\n"));
    for (const wchar_t* name : {L"english", L"zh", L"zh2", L"Русский", L"Nomap"}) {
      const std::wstring folder = program.MakeFolder(std::wstring(L"Language\\") + name);
      ASSERT_TRUE(WriteTextFile(folder + L"Language.ini",
                                std::wstring(L"[Main]\nLabelMenu1=text of ") + name + L"\n"));
    }
    program.MakeFolder(L"Language\\zh\\nested");  // not a language folder of the menu
    ASSERT_TRUE(WriteTextFile(program.Path() + L"Language\\readme.txt", L"not a folder"));

    form = std::make_unique<TAudioMainForm>(nullptr);
    form->m_strProgramPath = program.Path();
    form->m_AppFolderPath.LanguageFolderName = L"Language";
    form->m_AppFolderPath.SkinFolderName = L"Skin";
    wcscpy(form->m_tcUserFolder, kUserFolder);
  }
  void TearDown() override {
    form.reset();
    SetEnvironmentVariableW(L"APPDATA", savedAppData.c_str());
    StorePaletteTables(g_BuiltInDisplayColour, g_BuiltInDeviceColour);
  }

  std::wstring UserFile() const { return appData.Path() + kUserFolder + L"\\AudioConfig.cfg"; }
  void MakeUserFile() {
    appData.MakeFolder(kUserFolder);
    ASSERT_TRUE(WriteTextFile(UserFile(), L"[Language]\nDefaultLanguage=english\n[Skin]\nDefaultSkin=Dark\n"));
  }
  std::vector<int> CheckedItems(ui::TMenuItem* menu) const {
    std::vector<int> checked;
    for (int i = 0; i < menu->Count(); ++i) {
      if (menu->Items(i)->Checked()) checked.push_back(i);
    }
    return checked;
  }
};

}  // namespace

TEST_F(MenuFixture, LanguageMenuListsTheFoldersWithTheirShownNames) {
  wcscpy(form->m_tcLanguage, L"zh2");
  form->m_nLanguageCount = form->BuildLanguageMenu();

  struct Item {
    const wchar_t* folder;
    const wchar_t* caption;
  } const expected[] = {
      {L"english", L"English"}, {L"Nomap", L""}, {L"zh", L"中文"}, {L"zh2", L"中文"},
      {L"Русский", L"Русский язык"},
  };
  ASSERT_EQ(form->m_nLanguageCount, 5);
  ASSERT_EQ(form->LanguageMenu->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form->ListBoxLanguageMap->Items()[i], expected[i].folder) << i;
    EXPECT_EQ(form->LanguageMenu->Items(i)->Caption(), expected[i].caption) << i;
  }
  EXPECT_EQ(CheckedItems(form->LanguageMenu), std::vector<int>{3});
}

TEST_F(MenuFixture, StoredChoiceOrTheFirstItemIsChecked) {
  struct Case {
    const wchar_t* language;
    int checked;
  } const cases[] = {{L"Русский", 4}, {L"gone", 0}, {L"", 0}, {L"ZH", 0}};
  for (const Case& c : cases) {
    form = std::make_unique<TAudioMainForm>(nullptr);
    form->m_strProgramPath = program.Path();
    form->m_AppFolderPath.LanguageFolderName = L"Language";
    wcscpy(form->m_tcLanguage, c.language);
    form->BuildLanguageMenu();
    EXPECT_EQ(CheckedItems(form->LanguageMenu), std::vector<int>{c.checked});
  }
  // No language folder at all: an empty menu.
  form = std::make_unique<TAudioMainForm>(nullptr);
  form->m_strProgramPath = program.Path() + L"nowhere\\";
  form->m_AppFolderPath.LanguageFolderName = L"Language";
  EXPECT_EQ(form->BuildLanguageMenu(), 0);
  EXPECT_EQ(form->LanguageMenu->Count(), 0);
}

// Each item loads its own folder's file, also when another folder shows the
// same name, and only the clicked item stays checked.
TEST_F(MenuFixture, ClickingALanguageLoadsItsOwnFolder) {
  form->m_nLanguageCount = form->BuildLanguageMenu();
  for (int index : {3, 2, 4, 0, 1}) {
    ui::TMenuItem* item = form->LanguageMenu->Items(index);
    item->Click();
    const std::wstring folder = form->ListBoxLanguageMap->Items()[index];
    EXPECT_EQ(std::wstring(form->m_tcLanguage), folder);
    EXPECT_EQ(std::wstring(form->m_LabelRecords[0].Text), L"text of " + folder);
    EXPECT_EQ(CheckedItems(form->LanguageMenu), std::vector<int>{index});
  }
  // Without a per-user file nothing is written, and none is made.
  EXPECT_EQ(GetFileAttributesW(UserFile().c_str()), INVALID_FILE_ATTRIBUTES);
}

// Items the menu holds before the language items leave each item its own folder.
TEST_F(MenuFixture, ItemsBeforeTheLanguagesShiftNothing) {
  for (const wchar_t* caption : {L"Auto", L"-"}) {
    auto* item = new ui::TMenuItem(form.get());
    item->SetCaption(caption);
    form->LanguageMenu->Add(item);
  }
  form->m_nLanguageCount = form->BuildLanguageMenu();
  ASSERT_EQ(7, form->LanguageMenu->Count());
  for (int index : {4, 2, 6}) {
    form->LanguageMenu->Items(index)->Click();
    const std::wstring folder = form->ListBoxLanguageMap->Items()[index - 2];
    EXPECT_EQ(std::wstring(form->m_tcLanguage), folder);
    EXPECT_EQ(std::wstring(form->m_LabelRecords[0].Text), L"text of " + folder);
    EXPECT_EQ(CheckedItems(form->LanguageMenu), std::vector<int>{index});
  }
}

TEST_F(MenuFixture, ChoiceIsKeptOnlyInAnExistingPerUserFile) {
  wchar_t language[128] = L"before", skin[128] = L"before";
  form->ReadLanguageSkinChoice(language, skin);
  EXPECT_STREQ(language, L"before");  // no file: untouched
  EXPECT_STREQ(skin, L"before");

  MakeUserFile();
  form->ReadLanguageSkinChoice(language, skin);
  EXPECT_STREQ(language, L"english");
  EXPECT_STREQ(skin, L"Dark");

  form->m_nLanguageCount = form->BuildLanguageMenu();
  wcscpy(form->m_tcSkin, L"Dark");
  form->LanguageMenu->Items(4)->Click();
  EXPECT_EQ(ReadProfileText(UserFile(), L"Language", L"DefaultLanguage"), L"Русский");
  EXPECT_EQ(ReadProfileText(UserFile(), L"Skin", L"DefaultSkin"), L"Dark");

  // A missing key reads as an empty name.
  ASSERT_TRUE(WriteTextFile(UserFile(), L"[Skin]\nDefaultSkin=Light\n"));
  form->ReadLanguageSkinChoice(language, skin);
  EXPECT_STREQ(language, L"");
  EXPECT_STREQ(skin, L"Light");
}

TEST_F(MenuFixture, LanguagesFollowTheResolutionFolder) {
  program.MakeFolder(L"Language\\1366x768\\big");
  wcscpy(form->m_tcResolutionFolder, L"1366x768\\");
  EXPECT_EQ(form->BuildLanguageMenu(), 1);
  EXPECT_EQ(form->ListBoxLanguageMap->Items()[0], L"big");
}

TEST(SubFolderList, ImmediateSubFoldersByNameWithoutRegardToCase) {
  TempFolder root;
  for (const wchar_t* name : {L"b", L"A", L"c"}) root.MakeFolder(std::wstring(L"list\\") + name);
  root.MakeFolder(L"list\\A\\deeper");
  ASSERT_TRUE(WriteTextFile(root.Path() + L"list\\file.ini", L"x"));
  ui::TDirectoryListBox list(nullptr);
  const std::vector<std::wstring> expected = {L"A", L"b", L"c"};
  EXPECT_EQ(ListSubFolderNames(list, root.Path() + L"list\\"), expected);
  EXPECT_EQ(ListSubFolderNames(list, root.Path() + L"list"), expected);
  EXPECT_TRUE(ListSubFolderNames(list, root.Path() + L"missing").empty());
}

namespace {

// Two skins whose LED palettes differ in their first entry.
struct SkinMenuFixture : MenuFixture {
  void SetUp() override {
    MenuFixture::SetUp();
    struct Skin {
      const wchar_t* folder;
      const wchar_t* colour;
      const wchar_t* device;
    } const skins[] = {{L"Dark", L"$0000FF", L"$000080"}, {L"rock&roll", L"$00FF00", L"$008000"}};
    for (const Skin& s : skins) {
      const std::wstring folder = program.MakeFolder(std::wstring(L"Skin\\") + s.folder);
      ASSERT_TRUE(WriteTextFile(folder + L"SkinSetting.ini",
                                std::wstring(L"[LED]\nLED01ColorShape=4,5,20,20,1,") + s.colour +
                                    L"\nLED01MapColor=" + s.device + L"\nLEDShapeColorCount=1\n"));
    }
    form->CreateLEDShapes();
  }
};

}  // namespace

TEST_F(SkinMenuFixture, SkinItemsAreTheFolderNames) {
  wcscpy(form->m_tcSkin, L"rock&roll");
  form->m_nSkinCount = form->BuildSkinMenu();
  ASSERT_EQ(form->m_nSkinCount, 2);
  EXPECT_EQ(form->SkinMenu->Items(0)->Caption(), L"Dark");
  // A '&' of the folder name shows as itself, not as an accelerator mark.
  EXPECT_EQ(form->SkinMenu->Items(1)->Caption(), L"rock&&roll");
  EXPECT_EQ(ui::StripHotkey(form->SkinMenu->Items(1)->Caption()), L"rock&roll");
  EXPECT_EQ(CheckedItems(form->SkinMenu), std::vector<int>{1});
}

// Switching the skin takes the new skin's LED palette at once: the colour
// conversions and the picker's layout never work from the old skin's.
TEST_F(SkinMenuFixture, SwitchingTheSkinReloadsTheLEDPalette) {
  MakeUserFile();
  wcscpy(form->m_tcSkin, L"Dark");
  form->m_nSkinCount = form->BuildSkinMenu();
  form->LoadSkinSetting(form->m_tcSkin);
  form->LoadLEDColorSkin(form->m_tcSkin);
  ASSERT_EQ(PaletteDisplayToDevice(0x0000FF), 0x000080);

  form->SkinMenu->Items(1)->Click();
  EXPECT_STREQ(form->m_tcSkin, L"rock&roll");
  EXPECT_EQ(CheckedItems(form->SkinMenu), std::vector<int>{1});
  EXPECT_EQ(PaletteDisplayToDevice(0x00FF00), 0x008000);
  EXPECT_EQ(PaletteDisplayToDevice(0x0000FF), 0x0000FF);  // the old skin's colour is gone
  EXPECT_EQ(form->m_pLEDShapes[11]->Brush().Color(), 0x00FF00);
  EXPECT_EQ(ReadProfileText(UserFile(), L"Skin", L"DefaultSkin"), L"rock&roll");
}

// The LED colours are the user's, taken from the last profile: a skin switch
// keeps them on the colour page and in the profile saved at the close.
TEST_F(SkinMenuFixture, SwitchingTheSkinKeepsTheUsersLEDColours) {
  MakeUserFile();
  wcscpy(form->m_tcSkin, L"Dark");
  form->m_nSkinCount = form->BuildSkinMenu();
  form->LoadSkinSetting(form->m_tcSkin);
  // A colour of its own for every key, none of them a default.
  std::vector<std::pair<std::wstring, int>> colours = {
      {L"LEDSingleColorRGB", 0x123456}, {L"LEDBlinkColorRGB", 0x234567}, {L"LEDBreatheColorRGB", 0x345678}};
  for (int i = 1; i <= 7; ++i) colours.push_back({L"LEDColor" + std::to_wstring(i) + L"RGB", 0x010203 * i + 0x40});
  for (int i = 1; i <= 11; ++i) colours.push_back({L"LEDRingColor" + std::to_wstring(i) + L"RGB", 0x030201 * i + 0x80});
  std::wstring profileText = L"[LED]\n";
  for (const auto& [key, colour] : colours) profileText += key + L"=" + std::to_wstring(colour) + L"\n";
  const std::wstring profilePath = program.Path() + L"profile.ini";
  ASSERT_TRUE(WriteTextFile(profilePath, profileText));
  IniDocument profile;
  ASSERT_EQ(0, profile.LoadLenient(profilePath));
  form->LoadLEDSettings(profile);
  // The single colour runs: the LED preview shows its colour (one of no palette).
  form->m_nLEDEffect = 2;
  form->m_RingLED.m_clrSingle = 0x0A0B0C;

  form->SkinMenu->Items(1)->Click();
  ASSERT_STREQ(form->m_tcSkin, L"rock&roll");
  ASSERT_NE(nullptr, form->m_pLEDShapes[0]);
  EXPECT_EQ(form->m_pLEDShapes[0]->Brush().Color(), 0x0A0B0C) << "the new skin's preview shows the running effect";
  EXPECT_EQ(form->ColorSingleShape->Brush().Color(), 0x123456);
  EXPECT_EQ(form->ColorBreatheShape->Brush().Color(), 0x345678);
  EXPECT_EQ(form->Color01Shape->Brush().Color(), 0x010243);
  EXPECT_EQ(form->Color07Shape->Brush().Color(), 0x070E15 + 0x40);
  ASSERT_EQ(0, form->SaveLastProfile(kUserFolder));
  const std::wstring saved = appData.Path() + kUserFolder + L"\\LastProfile.ini";
  for (const auto& [key, colour] : colours) {
    EXPECT_EQ(ReadProfileText(saved, L"LED", key.c_str()), std::to_wstring(colour)) << testing::PrintToString(key);
  }

  // A skin whose file stops the load after the colours' reset keeps them too.
  const std::wstring broken = program.MakeFolder(L"Skin\\Broken");
  ASSERT_TRUE(WriteTextFile(broken + L"SkinSetting.ini", L"[LED]\nColorSingleShape=1,2,3,4q\n"));
  form->m_nSkinCount = form->BuildSkinMenu();
  ui::TMenuItem* brokenItem = nullptr;
  for (int i = 0; i < form->SkinMenu->Count(); ++i) {
    if (form->SkinMenu->Items(i)->Caption() == L"Broken") brokenItem = form->SkinMenu->Items(i);
  }
  ASSERT_NE(nullptr, brokenItem);
  EXPECT_ANY_THROW(form->SkinMenuClick(brokenItem));
  EXPECT_EQ(form->m_clrLEDSingle, 0x123456);
  EXPECT_EQ(form->m_clrLEDRing[10], 0x030201 * 11 + 0x80);
  EXPECT_EQ(form->Color01Shape->Brush().Color(), 0x010243);
}
