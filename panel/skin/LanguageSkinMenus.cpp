// The Language and Skin submenus of the tray menu, switching between the
// installed language and skin folders, and the per-user record of the choice.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "config/ProfileIni.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageIni.h"
#include "panel/skin/LanguageSkinMenus.h"
#include "panel/skin/SkinIni.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

bool SamePathPrefix(const std::wstring& path, const std::wstring& prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::towlower(path[i]) != std::towlower(prefix[i])) return false;
  }
  return true;
}

// The immediate sub-folders that the directory list shows for folder, in its
// order (by name, without regard to case).
std::vector<std::wstring> ListedSubFolders(ui::TListBox* listBox, const std::wstring& folder) {
  ui::TDirectoryListBox* directories = dynamic_cast<ui::TDirectoryListBox*>(listBox);
  ui::TDirectoryListBox temporary(nullptr);
  if (directories == nullptr) directories = &temporary;
  return ListSubFolderNames(*directories, folder);
}

// The user's application data folder (APPDATA, at most 255 characters).
std::wstring AppDataFolder() {
  wchar_t appData[256] = {};
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", appData, 256);
  return (length == 0 || length >= 256) ? std::wstring() : std::wstring(appData);
}

}  // namespace

std::wstring MenuCaptionOf(const std::wstring& name) {
  std::wstring caption;
  for (wchar_t c : name) {
    caption += c;
    if (c == L'&') caption += L'&';
  }
  return caption;
}

std::vector<std::wstring> ListSubFolderNames(ui::TDirectoryListBox& list,
                                             const std::wstring& folder) {
  std::wstring base = folder;
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  list.SetDirectory(base);
  const std::wstring prefix = base + L"\\";
  std::vector<std::wstring> names;
  for (int i = 0; i < list.Items().Count(); ++i) {
    const std::wstring path = list.GetItemPath(i);
    if (!SamePathPrefix(path, prefix)) continue;  // the drive, the ancestors, the folder itself
    const std::wstring name = path.substr(prefix.size());
    if (name.empty() || name.find(L'\\') != std::wstring::npos) continue;
    names.push_back(name);
  }
  return names;
}

std::wstring TAudioMainForm::UserFolderFile(const wchar_t* fileName) const {
  // Without an application data folder there is no per-user file.
  const std::wstring appData = AppDataFolder();
  if (appData.empty()) return std::wstring();
  return appData + L"\\" + m_tcUserFolder + L"\\" + fileName;
}

std::wstring TAudioMainForm::LanguageSkinChoicePath() const { return UserFolderFile(L"AudioConfig.cfg"); }

void TAudioMainForm::ReadLanguageSkinChoice(wchar_t* language, wchar_t* skin) {
  wchar_t line[300];
  std::swprintf(line, 300, L"==> strLastPath, tcProgramPath = %ls\n", AppDataFolder().c_str());
  OutputDebugStringW(line);

  const std::wstring file = LanguageSkinChoicePath();
  if (!FileExists(file)) return;
  CopySkinText(language, 128, ReadProfileText(file, L"Language", L"DefaultLanguage").c_str());
  CopySkinText(skin, 128, ReadProfileText(file, L"Skin", L"DefaultSkin").c_str());
}

void TAudioMainForm::WriteLanguageSkinChoice(const wchar_t* language, const wchar_t* skin) {
  const std::wstring file = LanguageSkinChoicePath();
  if (!FileExists(file)) return;  // only a per-user file that is already there
  WriteIniString(file, L"Language", L"DefaultLanguage", language != nullptr ? language : L"");
  WriteIniString(file, L"Skin", L"DefaultSkin", skin != nullptr ? skin : L"");
}

int TAudioMainForm::BuildLanguageMenu() {
  if (LanguageMenu == nullptr) return 0;
  IniFileReader own(m_strProgramPath + L"AudioConfig.cfg");
  IniFileReader& config = ProgramConfig(own);
  const std::vector<std::wstring> folders = ListedSubFolders(
      DirectoryListBox,
      m_strProgramPath + m_AppFolderPath.LanguageFolderName + L"\\" + m_tcResolutionFolder);

  const int first = LanguageMenu->Count();
  m_nLanguageMenuFirst = first;
  m_nLanguageMapFirst = ListBoxLanguageMap != nullptr ? ListBoxLanguageMap->Items().Count() : 0;
  for (const std::wstring& folder : folders) {
    ui::TMenuItem* item = new ui::TMenuItem(this);
    wchar_t shown[256];
    config.Read(L"MultiLanguageFolderMap", folder.c_str(), shown, 256);
    if (ListBoxLanguageMap != nullptr) ListBoxLanguageMap->Items().Add(folder);
    item->SetCaption(shown);
    item->OnClick = [this](ui::TObject* sender) { LanguageMenuClick(sender); };
    LanguageMenu->Add(item);
  }

  const int count = static_cast<int>(folders.size());
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (folders[static_cast<size_t>(i)] == m_tcLanguage) {
      LanguageMenu->Items(first + i)->SetChecked(true);
      found = true;
    }
  }
  if (!found && count > 0) LanguageMenu->Items(first)->SetChecked(true);
  return count;
}

int TAudioMainForm::BuildSkinMenu() {
  if (SkinMenu == nullptr) return 0;
  const std::vector<std::wstring> folders = ListedSubFolders(
      DirectoryListBox,
      m_strProgramPath + m_AppFolderPath.SkinFolderName + L"\\" + m_tcResolutionFolder);

  const int first = SkinMenu->Count();
  for (const std::wstring& folder : folders) {
    ui::TMenuItem* item = new ui::TMenuItem(this);
    item->SetCaption(MenuCaptionOf(folder));
    item->OnClick = [this](ui::TObject* sender) { SkinMenuClick(sender); };
    SkinMenu->Add(item);
  }

  const int count = static_cast<int>(folders.size());
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (folders[static_cast<size_t>(i)] == m_tcSkin) {
      SkinMenu->Items(first + i)->SetChecked(true);
      found = true;
    }
  }
  if (!found && count > 0) SkinMenu->Items(first)->SetChecked(true);
  return count;
}

void TAudioMainForm::LanguageMenuClick(ui::TObject* Sender) {
  ui::TMenuItem* clicked = dynamic_cast<ui::TMenuItem*>(Sender);
  if (clicked == nullptr || LanguageMenu == nullptr) return;
  // The language items follow whatever the menu held before them.
  for (int i = m_nLanguageMenuFirst; i < m_nLanguageMenuFirst + m_nLanguageCount && i < LanguageMenu->Count(); ++i) {
    LanguageMenu->Items(i)->SetChecked(false);
  }
  clicked->SetChecked(true);

  // The clicked item's own folder, by its position: two folders may share a
  // shown name.
  const int position = LanguageMenu->IndexOf(clicked);
  const int index = position < m_nLanguageMenuFirst ? -1 : position - m_nLanguageMenuFirst + m_nLanguageMapFirst;
  if (index < 0 || ListBoxLanguageMap == nullptr || index >= ListBoxLanguageMap->Items().Count()) {
    return;
  }
  m_tcLanguage[0] = L'\0';
  CopySkinText(m_tcLanguage, ListBoxLanguageMap->Items()[index].c_str());

  LoadLanguageIni(m_tcLanguage);
  ApplyMainWindowTexts();
  // The new texts may show labels of other pages: only the current page's stay.
  ShowPage(m_nCurrentPage);
  WriteLanguageSkinChoice(m_tcLanguage, m_tcSkin);
}

void TAudioMainForm::SkinMenuClick(ui::TObject* Sender) {
  ui::TMenuItem* clicked = dynamic_cast<ui::TMenuItem*>(Sender);
  if (clicked == nullptr || SkinMenu == nullptr) return;
  for (int i = 0; i < m_nSkinCount && i < SkinMenu->Count(); ++i) {
    SkinMenu->Items(i)->SetChecked(false);
  }
  clicked->SetChecked(true);

  // The folder name is the caption without its accelerator marks.
  m_tcSkin[0] = L'\0';
  CopySkinText(m_tcSkin, ui::StripHotkey(clicked->Caption()).c_str());

  // The skin's load sets the LED colours to their defaults. They are the
  // user's choices, shown on the colour page and saved with the last profile
  // at the close: a skin switch keeps them.
  const ui::TColor single = m_clrLEDSingle, breathe = m_clrLEDBreathe, blink = m_clrLEDBlink;
  ui::TColor colours[7], ring[11];
  std::copy(std::begin(m_clrLEDColor), std::end(m_clrLEDColor), colours);
  std::copy(std::begin(m_clrLEDRing), std::end(m_clrLEDRing), ring);
  const auto keepColours = [&] {
    m_clrLEDSingle = single;
    m_clrLEDBreathe = breathe;
    m_clrLEDBlink = blink;
    std::copy(std::begin(colours), std::end(colours), m_clrLEDColor);
    std::copy(std::begin(ring), std::end(ring), m_clrLEDRing);
    const std::pair<ui::TShape*, ui::TColor> swatches[] = {
        {ColorSingleShape, single}, {ColorBreatheShape, breathe}, {Color01Shape, colours[0]},
        {Color02Shape, colours[1]}, {Color03Shape, colours[2]},   {Color04Shape, colours[3]},
        {Color05Shape, colours[4]}, {Color06Shape, colours[5]},   {Color07Shape, colours[6]}};
    for (const auto& [shape, colour] : swatches) {
      if (shape != nullptr) shape->Brush().SetColor(colour);
    }
  };
  try {
    LoadSkinSetting(m_tcSkin);
  } catch (...) {
    keepColours();  // a skin file that stops the load keeps them too
    throw;
  }
  keepColours();
  // The LED palette belongs to the skin: take the new one at once, so that
  // the picker and the colour conversions never work from the old skin's.
  LoadLEDColorSkin(m_tcSkin);
  ApplySkin();
  ApplyMainWindowTexts();
  RefreshLEDPreview();
  LayoutLEDColorShapes();

  // Repaint the pages: the skin pass shows every picture the skin names.
  // The page decides last, since the microphone's buttons show the state
  // read from the device and would otherwise stand on any page.
  ShowENC();
  ShowVoiceMagic();
  ShowEQPreset(m_nEQPreset - 1);
  RefreshMic();
  ShowPage(m_nCurrentPage);

  // The speakers keep their angles and their places relative to the circle:
  // each moves by the ratio of the new radius to the old, while m_SpeakerPos
  // keeps the radii it had.
  const double ratio = SkinRadiusRatio();
  ui::TImage* const speakers[SPEAKER_COUNT] = {VirtualLImage,  VirtualRImage,  VirtualCImage,
                                               VirtualSUBImage, VirtualLSImage, VirtualRSImage,
                                               VirtualLBImage,  VirtualRBImage};
  for (int k = 0; k < SPEAKER_COUNT; ++k) {
    double radius = m_SpeakerPos[k].dRadius * ratio;
    PlaceSpeakerImage(speakers[k], &m_SpeakerPos[k], &radius, 2);
  }

  WriteLanguageSkinChoice(m_tcLanguage, m_tcSkin);
}
