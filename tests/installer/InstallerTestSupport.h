#pragma once
// The installer's test fixtures. The test program plays the installer: the
// files that ship beside the installer are put beside the test program, and
// the per-user folder (APPDATA) is a scratch folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/UMainForm.h"
#include "tests/support/TestFiles.h"
#include "ui/MessageBox.h"

namespace installertest {

// The test program's folder, where the installer's files go; with a backslash.
std::wstring InstallerFolder();
// The build's program folder (out\), where the shipped files are made.
std::wstring ShippedFolder();
// Removes a folder with everything in it (read-only files too).
void RemoveTree(const std::wstring& folder);
// Removes everything beside the test program but the program itself.
void ClearInstallerFolder();
// Copies a file or a whole folder tree from the program folder beside the test program.
void CopyShipped(const std::wstring& relative);
// Writes a UTF-16 INI file (byte-order mark, CRLF), making its folders.
void WriteUnicodeIni(const std::wstring& path, const std::wstring& text);
// Sets [section] key of the installer's AudioConfig.cfg; a null value removes the key.
void SetConfig(const wchar_t* section, const wchar_t* key, const wchar_t* value);

// A DWORD below HKLM "SOFTWARE\" + key (32-bit view); fallback when missing.
DWORD ReadSoftwareDword(const std::wstring& key, const std::wstring& name, DWORD fallback);
bool SoftwareValueExists(const std::wstring& key, const std::wstring& name);
std::wstring ReadSoftwareString(const std::wstring& key, const std::wstring& name);
void DeleteSoftwareKey(const std::wstring& key);

// Message boxes answered with OK and recorded.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  std::vector<ui::MessageBoxCall> Calls();

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

// The shipped configuration and icon beside the test program, a scratch
// per-user folder, and a wizard made on demand.
class WizardFixture : public testing::Test {
 protected:
  WizardFixture();
  ~WizardFixture() override;

  // Builds the wizard from the files in place now.
  TMainForm& Wizard();
  // Builds the wizard and runs its show sequence.
  TMainForm& ShownWizard();

  testsupport::TempFolder m_appData{L"appdata"};
  std::wstring m_userFolder;  // APPDATA\InstallFolderName\ of the shipped configuration
  MessageBoxRecorder m_boxes;
  std::unique_ptr<TMainForm> m_wizard;
};

}  // namespace installertest
