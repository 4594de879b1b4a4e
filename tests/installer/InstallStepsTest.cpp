// The install steps that copy from the installer's folder, and the sequence
// around them as the worker runs it: progress, the failure box with the
// step's code, and the finish page.
#include <gtest/gtest.h>
#include <algorithm>
#include <shlobj.h>
#include <shobjidl.h>

#include "InstallerTestSupport.h"
#include "config/ProfileIni.h"
#include "installer/InstallSteps.h"
#include "tests/support/DebugOutputCapture.h"
#include "ui/Application.h"

namespace {

using installertest::CopyShipped;
using installertest::InstallerFolder;
using installertest::SetConfig;

std::wstring CommonPrograms() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, folder);
  return folder;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class InstallSteps : public installertest::WizardFixture {
 protected:
  void SetUp() override {
    CopyShipped(L"Language");
    CopyShipped(L"Skin");
    CopyShipped(L"Plugin");
    CopyShipped(L"Manual");
    CopyShipped(L"bee.wav");
    CopyShipped(L"DLLQX_UsbAudio72xx_x32.dll");
    CopyShipped(L"VirtualDevice72xx.dll");
  }
  void TearDown() override {
    if (m_wizard && !m_wizard->m_AppFolderPath.InstallFolderName.empty()) {
      installertest::RemoveTree(m_wizard->m_AppFolderPath.InstallFolderFullPath);
    }
  }
};

TEST_F(InstallSteps, FilesStepReportsASingleFileItCouldNotCopy) {
  const struct {
    const wchar_t* missing;  // removed beside the installer first, or null
    int result;
  } cases[] = {
      {nullptr, 0},
      {L"DLLQX_UsbAudio72xx_x32.dll", STEP5_FILE_NOT_COPIED},
      {L"VirtualDevice72xx.dll", STEP5_FILE_NOT_COPIED},
      {L"bee.wav", STEP5_FILE_NOT_COPIED},
  };
  for (const auto& c : cases) {
    if (c.missing) DeleteFileW((InstallerFolder() + c.missing).c_str());
    TMainForm& wizard = ShownWizard();
    const std::wstring target = wizard.m_AppFolderPath.InstallFolderFullPath;
    CreateDirectoryTree(target);
    EXPECT_EQ(wizard.Install_Files(), c.result) << testsupport::Narrow(c.missing ? c.missing : L"none");
    // The trees and the other files are copied whatever failed.
    EXPECT_TRUE(FileExists(target + L"Skin\\SkinSetting.ini"));
    EXPECT_TRUE(FileExists(target + L"Language\\English\\Language.ini"));
    EXPECT_TRUE(FileExists(target + L"AudioConfig.cfg"));
    // The device library and the library it loads, for the installed control panel.
    for (const wchar_t* library : {L"DLLQX_UsbAudio72xx_x32.dll", L"VirtualDevice72xx.dll"}) {
      if (c.missing == nullptr || wcscmp(c.missing, library) != 0) {
        EXPECT_TRUE(FileExists(target + library)) << testsupport::Narrow(library);
      }
    }
    if (c.missing) {
      EXPECT_FALSE(FileExists(target + c.missing));
    }
    installertest::RemoveTree(target);
    if (c.missing) CopyShipped(c.missing);
  }
}

// The test prefix is 64-bit Windows: the wizard, in either build, installs
// the 64-bit driver into the real system folder, as the shipped 32-bit
// installer does there.
TEST_F(InstallSteps, FilterDriverOfTheMachinesOwnWidth) {
  TMainForm& wizard = ShownWizard();
  EXPECT_NE(wizard.m_bIsWow64, FALSE);
  ASSERT_EQ(wizard.Install_FilterDriver(), 0);
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(RES_DRIVER_64, L"DRIVER", &size);
  ASSERT_NE(bytes, nullptr);
  installertest::RedirectionOff off;
  const std::wstring driver = installertest::SystemFolder() + L"drivers\\Kestin.sys";
  EXPECT_EQ(installertest::ReadBytes(driver), std::string(reinterpret_cast<const char*>(bytes), size));
  DeleteFileW(driver.c_str());
  installertest::DeleteTree(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Kestin");
}

// The one value name the registry refuses while the hook is set.
const wchar_t* g_refusedValue = nullptr;

LONG RefuseOneValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size) {
  if (g_refusedValue != nullptr && wcscmp(name, g_refusedValue) == 0) return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, 0, type, data, size);
}

// A driver key whose value cannot be written fails the step with the key's
// code, before the driver file is written; the other values are still stored.
TEST_F(InstallSteps, FilterDriverStepFailsOnARefusedValueOfItsKey) {
  const wchar_t* const values[] = {L"ErrorControl", L"Start", L"Type", L"ImagePath"};
  const std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\Kestin";
  TMainForm& wizard = ShownWizard();
  const std::wstring driver = installertest::SystemFolder() + L"drivers\\Kestin.sys";
  for (const wchar_t* refused : values) {
    SCOPED_TRACE(testsupport::Narrow(refused));
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, key);
    {
      installertest::RedirectionOff off;
      DeleteFileW(driver.c_str());
    }
    g_refusedValue = refused;
    SetRegistryValueWriteHook(RefuseOneValue);
    EXPECT_EQ(wizard.Install_FilterDriver(), STEP1_DRIVER_KEY_FAILED);
    SetRegistryValueWriteHook(nullptr);
    for (const wchar_t* value : values) {
      EXPECT_EQ(installertest::ReadValue(HKEY_LOCAL_MACHINE, key, value).found, wcscmp(value, refused) != 0)
          << testsupport::Narrow(value);
    }
    installertest::RedirectionOff off;
    EXPECT_FALSE(FileExists(driver));
  }
  installertest::DeleteTree(HKEY_LOCAL_MACHINE, key);
}

// An uninstall entry the registry refuses a value of does not stop the
// uninstaller's step: the other values are still stored, the refused one is
// logged by name, and the step ends as it does with the whole entry.
TEST_F(InstallSteps, UninstallerStepGoesOnPastARefusedValueOfItsEntry) {
  const wchar_t* const values[] = {L"DisplayName", L"UninstallString", L"DisplayIcon", L"DisplayVersion",
                                   L"Publisher"};
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
  TMainForm& wizard = ShownWizard();
  CreateDirectoryTree(wizard.m_AppFolderPath.InstallFolderFullPath);
  ui::Application->ProcessMessages();
  std::vector<WPARAM> progress;
  ui::Application->OnMessage = [&](MSG& msg, bool&) {
    if (msg.message == WM_INSTALL_PROGRESS) progress.push_back(msg.wParam);
  };
  for (const wchar_t* refused : values) {
    SCOPED_TRACE(testsupport::Narrow(refused));
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, key);
    progress.clear();
    g_refusedValue = refused;
    SetRegistryValueWriteHook(RefuseOneValue);
    testsupport::DebugOutputCapture log;
    EXPECT_EQ(wizard.Install_Uninstaller(), 0);
    SetRegistryValueWriteHook(nullptr);
    ui::Application->ProcessMessages();
    EXPECT_EQ(progress, std::vector<WPARAM>{80});
    const std::wstring logged = std::wstring(L"WriteUninstallInfo: RegSetValueEx ") + refused + L" FAIL!";
    const std::vector<std::wstring> lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::wstring& line) { return line.find(logged) != std::wstring::npos; }))
        << testsupport::Narrow(logged);
    for (const wchar_t* value : values) {
      EXPECT_EQ(installertest::ReadValue(HKEY_LOCAL_MACHINE, key, value).found, wcscmp(value, refused) != 0)
          << testsupport::Narrow(value);
    }
  }
  // And with every value taken, the step is done.
  progress.clear();
  EXPECT_EQ(wizard.Install_Uninstaller(), 0);
  ui::Application->ProcessMessages();
  EXPECT_EQ(progress, std::vector<WPARAM>{80});
  ui::Application->OnMessage = nullptr;
  installertest::DeleteTree(HKEY_LOCAL_MACHINE, key);
}

// Without a program or install folder name a step would write a program of a
// wrong name (".exe") or into the Program Files folder itself: it fails with
// its write code and writes nothing.
TEST_F(InstallSteps, EmptyProgramOrFolderNamesFailWithTheWriteCode) {
  const struct {
    const wchar_t* section;
    const wchar_t* key;  // emptied in the configuration
    int (TMainForm::*step)();
    int result;
    const wchar_t* stray;  // what must not appear in the install folder the wizard computed
  } cases[] = {
      {L"Install", L"APPFileName", &TMainForm::Install_ControlPanel, STEP3_APP_NOT_WRITTEN, L".exe"},
      {L"Install", L"InstallFolderName", &TMainForm::Install_ControlPanel, STEP3_APP_NOT_WRITTEN, L"Calder.exe"},
      {L"Uninstall", L"UninstallFileName", &TMainForm::Install_Uninstaller, STEP4_UNINSTALL_NOT_WRITTEN, L".exe"},
      {L"Install", L"InstallFolderName", &TMainForm::Install_Uninstaller, STEP4_UNINSTALL_NOT_WRITTEN,
       L"Tollan.exe"},
      {L"Install", L"EffectAPPFileName", &TMainForm::Install_EffectApp, STEP3_APP_NOT_WRITTEN, L"Plugin\\.exe"},
      {L"Install", L"InstallFolderName", &TMainForm::Install_EffectApp, STEP3_APP_NOT_WRITTEN,
       L"Plugin\\Brisca\\Brisca.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(std::wstring(c.key) + L" " + c.stray));
    CopyShipped(L"AudioConfig.cfg");
    SetConfig(c.section, c.key, L"");
    TMainForm& wizard = ShownWizard();
    const std::wstring folder = wizard.m_AppFolderPath.InstallFolderFullPath;
    // The folders the write would need are there.
    CreateDirectoryTree(folder + L"Plugin\\Brisca\\");
    EXPECT_EQ((wizard.*c.step)(), c.result);
    EXPECT_FALSE(FileExists(folder + c.stray));
    DeleteFileW((folder + c.stray).c_str());
    RemoveDirectoryW((folder + L"Plugin\\Brisca").c_str());
    RemoveDirectoryW((folder + L"Plugin").c_str());
    m_wizard.reset();
  }
  CopyShipped(L"AudioConfig.cfg");
}

// Only DesktopShortcutEnable 1 puts the control panel on the desktop.
TEST_F(InstallSteps, DesktopShortcutOnlyWhenEnabledWithOne) {
  wchar_t desktop[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
  const struct {
    const wchar_t* value;  // null: missing
    bool shortcut;
  } cases[] = {{L"1", true}, {L"0", false}, {L"2", false}, {L"-1", false}, {L"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.value ? c.value : L"missing"));
    SetConfig(L"Install", L"DesktopShortcutEnable", c.value);
    TMainForm& wizard = ShownWizard();
    const ostrel::_APPLICATION_FOLDER_PATH& paths = wizard.m_AppFolderPath;
    const std::wstring link = std::wstring(desktop) + L"\\" + paths.AppShortcutName + L".lnk";
    DeleteFileW(link.c_str());
    ASSERT_EQ(wizard.Install_ControlPanel(), 0);
    EXPECT_EQ(FileExists(link), c.shortcut);
    if (c.shortcut) {
      EXPECT_EQ(installertest::ShortcutTarget(link), paths.InstallFolderFullPath + paths.APPFileName + L".exe");
    }
    DeleteFileW(link.c_str());
    const std::wstring group = CommonPrograms() + L"\\" + paths.ShortcutFolderNameUp + L"\\";
    DeleteFileW((group + paths.ShortcutFolderName + L"\\" + paths.AppShortcutName + L".lnk").c_str());
    RemoveDirectoryW((group + paths.ShortcutFolderName).c_str());
    RemoveDirectoryW(group.c_str());
    installertest::RemoveTree(paths.InstallFolderFullPath);
    m_wizard.reset();
  }
  HKEY run = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_SET_VALUE,
                    &run) == ERROR_SUCCESS) {
    RegDeleteValueW(run, L"Calder");
    RegCloseKey(run);
  }
}

TEST_F(InstallSteps, ManualOfTheChosenLanguageWithItsShortcut) {
  const struct {
    std::vector<std::wstring> files;  // under Manual\English\ (a trailing "\" makes a folder)
    const wchar_t* shortcutTo;        // the file the shortcut names, or null: no manual
  } cases[] = {
      {{}, nullptr},
      {{L"sub\\"}, nullptr},
      {{L".hidden", L"sub\\", L"b.pdf", L"a.html"}, L"a.html"},
  };
  for (const auto& c : cases) {
    installertest::ClearInstallerFolder();
    CopyShipped(L"AudioConfig.cfg");
    CopyShipped(L"Calder.ico");
    CreateDirectoryTree(InstallerFolder() + L"Manual\\English\\");
    for (const std::wstring& f : c.files) {
      const std::wstring path = InstallerFolder() + L"Manual\\English\\" + f;
      if (f.back() == L'\\') {
        CreateDirectoryTree(path);
      } else {
        testsupport::WriteFile(path, "manual");
      }
    }
    TMainForm& wizard = ShownWizard();
    wizard.WriteDefaultLanguage(L"English");
    const std::wstring link = CommonPrograms() + L"\\" + wizard.m_AppFolderPath.ShortcutFolderName + L"\\" +
                              wizard.m_AppFolderPath.UserManualShortcutName + L".lnk";
    DeleteFileW(link.c_str());
    CreateDirectoryTree(wizard.m_AppFolderPath.InstallFolderFullPath);
    EXPECT_EQ(wizard.Install_Manual(), 0);
    const std::wstring manual = wizard.m_AppFolderPath.InstallFolderFullPath + L"Manual\\English\\";
    if (c.shortcutTo) {
      EXPECT_TRUE(FileExists(manual + L"b.pdf"));
      EXPECT_EQ(installertest::ShortcutTarget(link), manual + c.shortcutTo);
    } else {
      EXPECT_FALSE(IsFolder(manual));
      EXPECT_FALSE(FileExists(link));
    }
    installertest::RemoveTree(wizard.m_AppFolderPath.InstallFolderFullPath);
    DeleteFileW(link.c_str());
  }
}

TEST_F(InstallSteps, PluginFolderCopiedIntoItsNamesake) {
  testsupport::WriteFile(InstallerFolder() + L"Plugin\\Brisca\\readme.txt", "x");
  TMainForm& wizard = ShownWizard();
  CreateDirectoryTree(wizard.m_AppFolderPath.InstallFolderFullPath);
  EXPECT_EQ(wizard.Install_Plugins(), 0);
  EXPECT_TRUE(FileExists(wizard.m_AppFolderPath.InstallFolderFullPath + L"Plugin\\Brisca\\readme.txt"));
  EXPECT_TRUE(IsFolder(wizard.m_AppFolderPath.InstallFolderFullPath + L"Plugin\\BriscaSound"));
}

TEST_F(InstallSteps, FirstFileNameSkipsDotNamesAndFolders) {
  testsupport::TempFolder folder;
  std::wstring name = L"unchanged";
  EXPECT_EQ(TMainForm::FindFirstFileName(folder.Path(), name), 0);
  EXPECT_EQ(TMainForm::FindFirstFileName(folder / L"missing\\", name), 0);
  EXPECT_EQ(name, L"unchanged");
  folder.MakeFolder(L"a-folder");
  testsupport::WriteFile(folder / L".dot", "x");
  testsupport::WriteFile(folder / L"z.txt", "x");
  EXPECT_EQ(TMainForm::FindFirstFileName(folder.Path(), name), 1);
  EXPECT_EQ(name, L"z.txt");
}

}  // namespace
