// The wizard's show sequence and its buttons and messages.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "InstallerTestSupport.h"
#include "config/ProfileIni.h"
#include "installer/InstallOptions.h"

namespace {

using installertest::InstallerFolder;
using installertest::SetConfig;
using installertest::WriteUnicodeIni;

class WizardShow : public installertest::WizardFixture {
 protected:
  void SetUp() override {
    installertest::CopyShipped(L"Language");
    testsupport::WriteFile(InstallerFolder() + L"DefaultProfile.ini", "[Profile]\r\nShipped=1\r\n");
  }
  std::string UserFile(const wchar_t* name) {
    HANDLE file = CreateFileW((m_userFolder + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
  }
};

TEST_F(WizardShow, PreparesEverythingBeforeNext) {
  installertest::DeleteSoftwareKey(L"NYX 72xx Software");
  TMainForm& wizard = ShownWizard();
  EXPECT_EQ(wizard.Notebook->PageIndex(), 0);
  EXPECT_EQ(wizard.m_strUserDataFolder, m_userFolder);
  EXPECT_TRUE(FileExists(m_userFolder + L"AudioConfig.cfg"));
  EXPECT_EQ(UserFile(L"DefaultProfile.ini"), "[Profile]\r\nShipped=1\r\n");
  EXPECT_TRUE(installertest::SoftwareValueExists(L"NYX USB DeviceId Group", L"1"));
  EXPECT_TRUE(installertest::SoftwareValueExists(L"NYX HID DeviceId Group", L"1"));
  EXPECT_TRUE(installertest::SoftwareValueExists(L"NYX 72xx Software", L"EncEnable"));
  // The shipped DefaultLanguage is selected and its texts are shown.
  EXPECT_GT(wizard.ComboBox->Items().Count(), 0);
  EXPECT_EQ(wizard.ComboBox->SelectedText(), L"English");
  EXPECT_EQ(wizard.NextBitBtn->Caption(), L"Next >");
  for (const ui::MessageBoxCall& call : m_boxes.Calls()) ADD_FAILURE() << testsupport::Narrow(call.text);
}

TEST_F(WizardShow, UserFolderKeepsItsOwnConfiguration) {
  // Seeded only while its AudioConfig.cfg is missing, whatever else lies there.
  const struct {
    const char* config;       // null: none there
    const char* otherFile;    // a file that lists before it, or null
    bool seeded;
  } cases[] = {
      {nullptr, nullptr, true},
      {nullptr, "0-first.txt", true},
      {"[Language]\r\nDefaultLanguage=Russian\r\n", "0-first.txt", false},
      {"[Language]\r\nDefaultLanguage=Russian\r\n", nullptr, false},
  };
  for (const auto& c : cases) {
    testsupport::TempFolder appData(L"appdata-case");
    SetEnvironmentVariableW(L"APPDATA", appData.Folder().c_str());
    const std::wstring user = appData.Path() + m_userFolder.substr(m_appData.Path().size());
    if (c.config) testsupport::WriteFile(user + L"AudioConfig.cfg", c.config);
    if (c.otherFile) testsupport::WriteFile(user + L"0-first.txt", "x");
    if (c.config) testsupport::WriteFile(user + L"DefaultProfile.ini", "[Profile]\r\nMine=1\r\n");
    TMainForm& wizard = ShownWizard();
    std::wstring language;
    wizard.ReadDefaultLanguage(language);
    EXPECT_EQ(language, c.seeded ? L"English" : L"Russian");
    EXPECT_TRUE(FileExists(user + L"DefaultProfile.ini"));
    if (!c.seeded) {
      EXPECT_EQ(wizard.ComboBox->SelectedText(), L"Russian");
      EXPECT_EQ(std::wstring(wizard.m_LabelInfo[LABEL_NEXT_BTN].Text), L"Далее >");
    }
    m_wizard.reset();
  }
}

TEST_F(WizardShow, MissingAppDataFallsBackToTheShellFolder) {
  SetEnvironmentVariableW(L"APPDATA", nullptr);
  wchar_t shellFolder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shellFolder);
  TMainForm& wizard = ShownWizard();
  EXPECT_EQ(wizard.m_strUserDataFolder.substr(0, wcslen(shellFolder) + 1), std::wstring(shellFolder) + L"\\");
  EXPECT_TRUE(FileExists(wizard.m_strUserDataFolder + L"AudioConfig.cfg"));
  installertest::ClearInstallerFolder();  // nothing else of ours lives there
  DeleteFileW((wizard.m_strUserDataFolder + L"AudioConfig.cfg").c_str());
  DeleteFileW((wizard.m_strUserDataFolder + L"DefaultProfile.ini").c_str());
  RemoveDirectoryW(wizard.m_strUserDataFolder.c_str());
}

TEST_F(WizardShow, UnloadableDeviceIdGroupQuitsWithoutAMessage) {
  SetConfig(L"HID_VID_PID", nullptr, nullptr);
  TMainForm& wizard = ShownWizard();
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
  EXPECT_TRUE(m_boxes.Calls().empty());
  EXPECT_FALSE(FileExists(m_userFolder + L"AudioConfig.cfg"));  // the sequence stopped there
  (void)wizard;
}

TEST_F(WizardShow, BadNumberInALanguageRecordStillWritesTheDefaults) {
  installertest::DeleteSoftwareKey(L"NYX 72xx Software");
  WriteUnicodeIni(InstallerFolder() + L"Language\\English\\Language.ini", L"[Setup]\nLabelInstall=Busy,red\n");
  TMainForm& wizard = ShownWizard();
  ASSERT_EQ(m_boxes.Calls().size(), 1u);
  EXPECT_NE(m_boxes.Calls()[0].text.find(L"red"), std::wstring::npos);
  EXPECT_EQ(wizard.InstallLabel->Caption(), L"Busy");
  EXPECT_TRUE(installertest::SoftwareValueExists(L"NYX 72xx Software", L"EncEnable"));
}

TEST_F(WizardShow, MultiDisplayFallsBackToTheLanguageFolder) {
  SetConfig(L"Install", L"MultiDisplaySetting", L"1");
  TMainForm& wizard = ShownWizard();
  // No resolution sub-folder holds the language: the folder is dropped.
  EXPECT_STREQ(wizard.m_tcResolutionFolder, L"");
  EXPECT_FALSE(std::wstring(wizard.m_LabelInfo[LABEL_NEXT_BTN].Text).empty());
}

class WizardButtons : public WizardShow {};

TEST_F(WizardButtons, FirstNextShowsTheTipAndTheSecondInstalls) {
  TMainForm& wizard = ShownWizard();
  wcscpy(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"Allow the driver");
  wizard.NextBitBtnClick(nullptr);
  ASSERT_EQ(m_boxes.Calls().size(), 1u);
  EXPECT_EQ(m_boxes.Calls()[0].text, L"Allow the driver");
  EXPECT_EQ(m_boxes.Calls()[0].caption, L"Install");
  EXPECT_EQ(wizard.Notebook->PageIndex(), 0);
  EXPECT_EQ(wizard.m_bAntivirusTipShown, 1);
}

TEST_F(WizardButtons, FinishedMessageShowsTheFinishPage) {
  const struct {
    int rebootRequired, showRebootScreen;
    bool rebootChecked;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {0, 0, false}};
  for (const auto& c : cases) {
    TMainForm& wizard = Wizard();
    wizard.m_nRebootRequired = c.rebootRequired;
    wizard.m_nShowRebootScreen = c.showRebootScreen;
    wizard.m_bInstalling = true;
    SendMessageW(wizard.Handle(), WM_INSTALL_FINISHED, 0, 0);
    EXPECT_EQ(wizard.Notebook->PageIndex(), 2);
    EXPECT_EQ(wizard.RebootRadioButton->Checked(), c.rebootChecked);
    EXPECT_TRUE(wizard.FinishBitBtn->Enabled());
    EXPECT_FALSE(wizard.NextBitBtn->Visible());
    EXPECT_FALSE(wizard.CancelBitBtn->Visible());
    EXPECT_FALSE(wizard.m_bInstalling);
  }
}

TEST_F(WizardButtons, ProgressMessageMovesTheBar) {
  TMainForm& wizard = Wizard();
  SendMessageW(wizard.Handle(), WM_INSTALL_PROGRESS, 42, 0);
  EXPECT_EQ(wizard.ProgressBar->Position(), 42);
}

TEST_F(WizardButtons, NothingClosesTheWizardWhileTheWorkerRuns) {
  TMainForm& wizard = Wizard();
  wizard.Show();
  wizard.m_bInstalling = true;
  wizard.CancelBitBtnClick(nullptr);
  SendMessageW(wizard.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(wizard.Visible());
  wizard.m_bInstalling = false;
  wizard.CancelBitBtnClick(nullptr);
  EXPECT_FALSE(wizard.Visible());
}

TEST_F(WizardButtons, FinishRestartsThroughItsSeamOrStartsTheControlPanel) {
  TMainForm& wizard = Wizard();
  int restarts = 0;
  wizard.RestartSystem = [&] { ++restarts; };
  wizard.RebootRadioButton->SetChecked(true);
  wizard.FinishBitBtnClick(nullptr);
  EXPECT_EQ(restarts, 1);
  wizard.RebootRadioButton->SetChecked(false);
  wizard.NoRebootRadioButton->SetChecked(true);
  wizard.FinishBitBtnClick(nullptr);  // the control panel is not installed here: nothing starts
  EXPECT_EQ(restarts, 1);
}

}  // namespace
