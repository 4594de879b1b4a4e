// The install steps that copy from the installer's folder, and the sequence
// around them as the worker runs it: progress, the failure box with the
// step's code, and the finish page.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "InstallerTestSupport.h"
#include "config/ProfileIni.h"
#include "installer/InstallSteps.h"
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
  }
  void TearDown() override {
    if (m_wizard) installertest::RemoveTree(m_wizard->m_AppFolderPath.InstallFolderFullPath);
  }
};

TEST_F(InstallSteps, FilesStepReportsASingleFileItCouldNotCopy) {
  const struct {
    const wchar_t* missing;  // removed beside the installer first, or null
    int result;
  } cases[] = {
      {nullptr, 0},
      {L"DLLQX_UsbAudio72xx_x32.dll", STEP5_FILE_NOT_COPIED},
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
    if (c.missing) {
      EXPECT_FALSE(FileExists(target + c.missing));
    }
    installertest::RemoveTree(target);
    if (c.missing) CopyShipped(c.missing);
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
