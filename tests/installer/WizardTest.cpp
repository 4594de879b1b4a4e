// The wizard's show sequence and its buttons and messages.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "InstallerTestSupport.h"
#include "config/ProfileIni.h"
#include "installer/InstallOptions.h"
#include "installer/UBackgroundForm.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/KeyPress.h"
#include "tools/calderctl/ProcessWatch.h"
#include "ui/Application.h"

#include <algorithm>
#include <cstdio>
#include <thread>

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
  for (const wchar_t* key : {L"NYX 72xx Software", L"NYX USB DeviceId Group", L"NYX HID DeviceId Group"}) {
    installertest::DeleteSoftwareKey(key);
  }
  TMainForm& wizard = ShownWizard();
  EXPECT_EQ(wizard.Notebook->PageIndex(), 0);
  EXPECT_EQ(wizard.m_strUserDataFolder, m_userFolder);
  EXPECT_TRUE(FileExists(m_userFolder + L"AudioConfig.cfg"));
  EXPECT_EQ(UserFile(L"DefaultProfile.ini"), "[Profile]\r\nShipped=1\r\n");
  // Each group from its own list: the first pattern of the shipped list, by
  // plain id, with its signature after the comma.
  EXPECT_EQ(installertest::ReadSoftwareString(L"NYX USB DeviceId Group", L"1").substr(0, 37),
            L"USB\\VID_1D6F&PID_72A4&REV_XXXX&MI_00,");
  EXPECT_EQ(installertest::ReadSoftwareString(L"NYX HID DeviceId Group", L"1").substr(0, 37),
            L"HID\\VID_1D6F&PID_72A4&REV_XXXX&MI_03,");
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
  testsupport::DebugOutputCapture log;
  TMainForm& wizard = ShownWizard();
  const std::vector<std::wstring> lines = log.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      L"===== SaveDeviceIdGroup NYX HID DeviceId Group result = 0x00000001 =====\n"),
            lines.end())
      << "the reason for the quit is logged";
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
  EXPECT_TRUE(m_boxes.Calls().empty());
  EXPECT_FALSE(FileExists(m_userFolder + L"AudioConfig.cfg"));  // the sequence stopped there
  (void)wizard;
}

// Without administrator rights the machine's keys refuse the lists: the
// wizard still shows, and the install says why it cannot go on.
TEST_F(WizardShow, RefusedDeviceIdGroupsLeaveItToTheInstallToSayWhy) {
  installertest::ReadOnlyMachine readOnly(
      {L"SOFTWARE\\NYX USB DeviceId Group", L"SOFTWARE\\NYX HID DeviceId Group", L"SYSTEM"});
  ASSERT_TRUE(readOnly.Active());
  testsupport::DebugOutputCapture log;
  TMainForm& wizard = ShownWizard();
  const std::vector<std::wstring> lines = log.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      L"===== SaveDeviceIdGroup NYX USB DeviceId Group result = 0x00000002 =====\n"),
            lines.end());
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
  EXPECT_FALSE(quit);
  EXPECT_EQ(wizard.Notebook->PageIndex(), 0);
  EXPECT_EQ(wizard.NextBitBtn->Caption(), L"Next >");
  EXPECT_TRUE(m_boxes.Calls().empty());

  wizard.m_bAntivirusTipShown = 1;
  EXPECT_EQ(RunInstall(wizard), std::vector<int>{1});
  EXPECT_EQ(wizard.Notebook->PageIndex(), 2);
  ASSERT_EQ(m_boxes.Calls().size(), 1u);
  EXPECT_NE(m_boxes.Calls()[0].text.find(L"(Code = 0x80000001)"), std::wstring::npos);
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

// The resolution sub-folder holds the current language (and only that one)
// while the language folder itself has it no more: the list and the texts
// come from the sub-folder.
TEST_F(WizardShow, MultiDisplayTakesTheLanguageFromTheScreensFolder) {
  const std::wstring resolution =
      ResolutionFolderForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (resolution.empty()) GTEST_SKIP() << "this screen is too small for any resolution sub-folder";
  SetConfig(L"Install", L"MultiDisplaySetting", L"1");
  installertest::RemoveTree(InstallerFolder() + L"Language\\English");
  ASSERT_FALSE(installertest::FolderExists(InstallerFolder() + L"Language\\English"));
  WriteUnicodeIni(InstallerFolder() + L"Language\\" + resolution + L"English\\Language.ini",
                  L"[Setup]\nLabelNextBtn=Onward >\n");
  TMainForm& wizard = ShownWizard();
  EXPECT_EQ(std::wstring(wizard.m_tcResolutionFolder), resolution);
  EXPECT_EQ(wizard.ComboBox->Items().Items(), std::vector<std::wstring>{L"English"});
  EXPECT_EQ(wizard.ComboBox->ItemIndex(), 0);
  EXPECT_EQ(wizard.NextBitBtn->Caption(), L"Onward >");
  EXPECT_TRUE(m_boxes.Calls().empty());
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

  // The second press installs without the tip; the machine keys refuse
  // writes, so the worker's first step fails at once and the finish page comes.
  installertest::ReadOnlyMachine readOnly({L"SOFTWARE", L"SYSTEM"});
  ASSERT_TRUE(readOnly.Active());
  EXPECT_EQ(RunInstall(wizard), std::vector<int>{1});
  EXPECT_EQ(wizard.Notebook->PageIndex(), 2);
  ASSERT_EQ(m_boxes.Calls().size(), 2u);
  EXPECT_NE(m_boxes.Calls()[1].text.find(L"(Code = 0x80000001)"), std::wstring::npos);
}

// The first page's keys as the user presses them: the focus starts on Next,
// which Enter presses (the tip, then the install); Tab goes on to Cancel, and
// Enter there closes the wizard.
TEST_F(WizardButtons, EnterPressesNextAndTabThenEnterCancels) {
  auto shown = [this]() -> TMainForm& {
    TMainForm& wizard = Wizard();
    wizard.Show();
    SetForegroundWindow(wizard.Handle());
    ui::Application->ProcessMessages();
    return wizard;
  };
  {
    TMainForm& wizard = shown();
    ASSERT_TRUE(wizard.NextBitBtn->Focused());
    wcscpy(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"Allow the driver");
    testsupport::PressKey(VK_RETURN, wizard.Handle());
    ASSERT_EQ(m_boxes.Calls().size(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, L"Allow the driver");
    EXPECT_EQ(wizard.Notebook->PageIndex(), 0);
    // The machine keys refuse writes: the install fails at its first step.
    installertest::ReadOnlyMachine readOnly({L"SOFTWARE", L"SYSTEM"});
    ASSERT_TRUE(readOnly.Active());
    testsupport::PressKey(VK_RETURN, wizard.Handle());
    for (const ULONGLONG end = GetTickCount64() + 120000; wizard.Notebook->PageIndex() != 2 && GetTickCount64() < end;) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      ui::Application->ProcessMessages();
    }
    EXPECT_EQ(wizard.Notebook->PageIndex(), 2) << "the install ran to the finish page";
  }
  TMainForm& wizard = shown();
  testsupport::PressKey(VK_TAB, wizard.Handle());
  EXPECT_TRUE(wizard.CancelBitBtn->Focused());
  testsupport::PressKey(VK_RETURN, wizard.Handle());
  EXPECT_FALSE(wizard.Visible()) << "Cancel closed the wizard";
  EXPECT_EQ(wizard.Notebook->PageIndex(), 0) << "and did not install";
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
    // Next greyed the title bar's Close; the finish page gives it back.
    HMENU systemMenu = GetSystemMenu(wizard.Handle(), FALSE);
    ASSERT_NE(systemMenu, nullptr);
    EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    ASSERT_NE(GetMenuState(systemMenu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    SendMessageW(wizard.Handle(), WM_INSTALL_FINISHED, 0, 0);
    EXPECT_EQ(wizard.Notebook->PageIndex(), 2);
    EXPECT_EQ(wizard.RebootRadioButton->Checked(), c.rebootChecked);
    EXPECT_TRUE(wizard.FinishBitBtn->Enabled());
    EXPECT_FALSE(wizard.NextBitBtn->Visible());
    EXPECT_FALSE(wizard.CancelBitBtn->Visible());
    EXPECT_FALSE(wizard.m_bInstalling);
    EXPECT_EQ(GetMenuState(systemMenu, SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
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

// The background window is the application's main form: closing it (Alt+F4,
// its taskbar button's Close) would end the program under the worker.
TEST_F(WizardButtons, NothingClosesTheBackgroundWhileTheWorkerRuns) {
  TMainForm& wizard = Wizard();
  MainForm = &wizard;
  auto background = std::make_unique<TBackgroundForm>(nullptr);
  ui::TForm* mainForm = ui::Application->MainForm();
  ui::Application->SetMainForm(background.get());
  wizard.m_bInstalling = true;
  SendMessageW(background->Handle(), WM_CLOSE, 0, 0);
  SendMessageW(background->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  background->Close();
  EXPECT_FALSE(ui::Application->Terminated());
  ui::Application->SetMainForm(mainForm);
  // Before Next and after the finish message it closes.
  wizard.m_bInstalling = false;
  bool canClose = false;
  background->OnCloseQuery(background.get(), canClose);
  EXPECT_TRUE(canClose);
  background.reset();
  MainForm = nullptr;
}

// What the worker does when a step fails: its box, owned by the wizard, then
// the finish message.
DWORD WINAPI ShowFailureBoxAndFinish(LPVOID form) {
  HWND owner = static_cast<TMainForm*>(form)->Handle();
  ui::ShowMessageBox(owner, L"Failed (Code = 0x80000003)", L"Install", MB_OK);
  PostMessageW(owner, WM_INSTALL_FINISHED, 0, 0);
  return 0;
}

// The worker's box is owned by the wizard and sends to it when it closes: the
// wizard's destruction, waiting for the worker, must answer that.
TEST_F(WizardButtons, DestroyedWhileTheWorkersBoxIsUpWithoutHanging) {
  TMainForm& wizard = Wizard();
  wizard.Show();
  ui::SetMessageBoxHook(nullptr);  // a real box, on the worker's thread
  wizard.m_bInstalling = true;
  wizard.m_hInstallThread = CreateThread(nullptr, 0, &ShowFailureBoxAndFinish, &wizard, 0, nullptr);
  ASSERT_NE(wizard.m_hInstallThread, nullptr);
  HWND box = nullptr;
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (box == nullptr && GetTickCount64() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    ui::Application->ProcessMessages();
    box = calderctl::ProcessWindow(GetCurrentProcessId(), L"#32770");
  }
  ASSERT_NE(box, nullptr) << "the worker's box did not show";
  // A safety net only: a hang ends the program with the failure.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread watchdog([done] {
    if (WaitForSingleObject(done, 60000) == WAIT_TIMEOUT) {
      std::fprintf(stderr, "the wizard's destruction hung on the worker\n");
      std::fflush(stderr);
      ExitProcess(3);
    }
  });
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  m_wizard.reset();
  SetEvent(done);
  watchdog.join();
  CloseHandle(done);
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

struct ExitWindowsCallRecord {
  int calls = 0;
  UINT flags = 0;
  DWORD reason = 1;
};
ExitWindowsCallRecord g_exitWindows;

// The restart refused, as for a user without the shutdown privilege.
BOOL WINAPI RefusedExitWindows(UINT flags, DWORD reason) {
  ++g_exitWindows.calls;
  g_exitWindows.flags = flags;
  g_exitWindows.reason = reason;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST_F(WizardButtons, FinishRestartAsksForTheRebootAndLogsItsResult) {
  TMainForm& wizard = Wizard();
  wizard.ExitWindowsCall = RefusedExitWindows;
  g_exitWindows = {};
  wizard.RebootRadioButton->SetChecked(true);
  testsupport::DebugOutputCapture log;
  wizard.FinishBitBtnClick(nullptr);
  EXPECT_EQ(g_exitWindows.calls, 1);
  EXPECT_EQ(g_exitWindows.flags, static_cast<UINT>(EWX_REBOOT));
  EXPECT_EQ(g_exitWindows.reason, 0u);
  const std::vector<std::wstring> lines = log.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"===== ExitWindowsEx result = 0x00000005 =====\n"), lines.end());
}

// The control panel Finish starts runs in its install folder, wherever the
// installer itself was started (its libraries must come from there).
TEST_F(WizardButtons, FinishStartsTheControlPanelInItsInstallFolder) {
  TMainForm& wizard = Wizard();
  const std::wstring folder = wizard.m_AppFolderPath.InstallFolderFullPath;
  const std::wstring program = folder + wizard.m_AppFolderPath.APPFileName + L".exe";
  // The uninstaller stand-in records its command line and current folder.
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(108, L"UNINSTALL", &size);
  ASSERT_NE(bytes, nullptr);
  CreateDirectoryTree(folder);
  ASSERT_EQ(WriteBufferToFile(program, bytes, size), WRITE_FILE_OK);
  installertest::DeleteTree(HKEY_CURRENT_USER, L"Software\\Tollan");
  ASSERT_TRUE(SetCurrentDirectoryW(InstallerFolder().c_str()));

  wizard.RebootRadioButton->SetChecked(false);
  wizard.NoRebootRadioButton->SetChecked(true);
  wizard.FinishBitBtnClick(nullptr);
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (!installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\Tollan", L"LastCurrentFolder").found &&
         GetTickCount64() < deadline) {
    Sleep(50);
  }
  EXPECT_EQ(installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\Tollan", L"LastCurrentFolder").Text(),
            folder.substr(0, folder.size() - 1));
  const std::wstring commandLine =
      installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\Tollan", L"LastCommandLine").Text();
  EXPECT_NE(commandLine.find(program), std::wstring::npos) << testsupport::Narrow(commandLine);
  installertest::DeleteTree(HKEY_CURRENT_USER, L"Software\\Tollan");
  // The program ends by itself; its folder goes once it has.
  while (installertest::FolderExists(folder) && GetTickCount64() < deadline + 30000) {
    installertest::RemoveTree(folder);
    if (installertest::FolderExists(folder)) Sleep(50);
  }
}

// The background window: its size, its picture, and the wizard shown over it
// whatever became of the picture.
class Background : public installertest::WizardFixture {
 protected:
  // A picture of that size, as a PNG file.
  static void WritePicture(const std::wstring& path, int width, int height) {
    ui::TFormImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0xFF336699u);
    CreateDirectoryTree(path.substr(0, path.rfind(L'\\') + 1));
    ASSERT_TRUE(image.SaveToPng(path));
  }
  // The background window over a wizard, shown as the entry point shows it.
  TBackgroundForm& Shown() {
    TMainForm& wizard = Wizard();
    MainForm = &wizard;
    m_background = std::make_unique<TBackgroundForm>(nullptr);
    m_background->FormShow(nullptr);
    return *m_background;
  }
  ~Background() override {
    m_background.reset();
    MainForm = nullptr;
  }
  std::unique_ptr<TBackgroundForm> m_background;
};

TEST_F(Background, ConfiguredSizeOnlyWhenBothAreGiven) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const struct {
    const wchar_t* width;
    const wchar_t* height;
    int expectWidth, expectHeight;
  } cases[] = {
      {L"800", L"600", 800, 600},
      {L"800", L"", screenWidth, screenHeight},
      {L"", L"600", screenWidth, screenHeight},
      {L"0", L"0", screenWidth, screenHeight},
      {L" 640px", L"+480", 640, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(std::wstring(c.width) + L" x " + c.height));
    SetConfig(L"Install", L"BackgroundWidth", c.width);
    SetConfig(L"Install", L"BackgroundHeight", c.height);
    TBackgroundForm background(nullptr);
    EXPECT_EQ(background.m_nWidth, c.expectWidth);
    EXPECT_EQ(background.m_nHeight, c.expectHeight);
  }
}

// The window as the screen has it, made with the configured size and, after
// the show sequence (the entry point's Show, the wizard's own show), moved to
// the screen's corner with it: width and height each in their place.
TEST_F(Background, ConfiguredSizeIsTheWindowsRectangleAfterTheShowSequence) {
  const struct {
    const wchar_t* width;
    const wchar_t* height;
    RECT rect;
  } cases[] = {
      {L"640", L"360", {0, 0, 640, 360}},
      {L"300", L"500", {0, 0, 300, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(std::wstring(c.width) + L" x " + c.height));
    SetConfig(L"Install", L"BackgroundWidth", c.width);
    SetConfig(L"Install", L"BackgroundHeight", c.height);
    SetConfig(L"Install", L"InstallBackgroundFileName", L"");
    TMainForm& wizard = Wizard();
    MainForm = &wizard;
    m_background = std::make_unique<TBackgroundForm>(nullptr);
    BackgroundForm = m_background.get();
    RECT made = {};
    GetWindowRect(m_background->Handle(), &made);
    EXPECT_EQ(made.right - made.left, c.rect.right) << "made with the configured width";
    EXPECT_EQ(made.bottom - made.top, c.rect.bottom) << "made with the configured height";
    m_background->Show();
    ASSERT_TRUE(wizard.Visible());
    RECT shown = {};
    GetWindowRect(m_background->Handle(), &shown);
    EXPECT_EQ(shown.left, c.rect.left);
    EXPECT_EQ(shown.top, c.rect.top);
    EXPECT_EQ(shown.right, c.rect.right);
    EXPECT_EQ(shown.bottom, c.rect.bottom);
    m_background.reset();
    MainForm = nullptr;
  }
}

TEST_F(Background, PictureFromTheSkinsResolutionFolderElseFromTheInstallersFolder) {
  SetConfig(L"Install", L"InstallBackgroundFileName", L"Back.png");
  const std::wstring resolution =
      ResolutionFolderForScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  WritePicture(InstallerFolder() + L"Skin\\" + resolution + L"Back.png", 40, 30);
  WritePicture(InstallerFolder() + L"Back.png", 20, 10);
  {
    TBackgroundForm& background = Shown();
    EXPECT_EQ(background.Image->Picture().Width(), 40);
    EXPECT_EQ(background.m_strResolutionFolder, resolution);
    EXPECT_TRUE(background.Image->Visible());
    EXPECT_TRUE(MainForm->Visible());
    // The picture is stretched over the whole window, to its far corner.
    const ui::TFormImage seen = background.RenderClient();
    ASSERT_EQ(seen.width, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_EQ(seen.height, GetSystemMetrics(SM_CYSCREEN));
    for (const POINT at : {POINT{0, 0}, POINT{seen.width / 2, seen.height / 2}, POINT{seen.width - 1, seen.height - 1}})
      EXPECT_EQ(seen.pixels[static_cast<size_t>(at.y) * seen.width + at.x] & 0xFFFFFF, 0x336699u)
          << "at " << at.x << "," << at.y;
  }
  m_background.reset();
  installertest::RemoveTree(InstallerFolder() + L"Skin");
  {
    TBackgroundForm& background = Shown();
    EXPECT_EQ(background.Image->Picture().Width(), 20);
    EXPECT_EQ(background.m_strResolutionFolder, L"");
    EXPECT_TRUE(MainForm->Visible());
  }
  EXPECT_TRUE(m_boxes.Calls().empty());
}

TEST_F(Background, NoPictureOrOneThatCannotLoadStillShowsTheWizard) {
  testsupport::WriteFile(InstallerFolder() + L"Broken.png", "not a picture");
  const struct {
    const wchar_t* name;
    size_t boxes;  // a picture that cannot load is reported
  } cases[] = {{L"", 0}, {L"Broken.png", 1}, {L"Missing.png", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.name));
    m_boxes.Clear();
    SetConfig(L"Install", L"InstallBackgroundFileName", c.name);
    TBackgroundForm& background = Shown();
    EXPECT_FALSE(background.Image->Visible());
    EXPECT_TRUE(MainForm->Visible()) << "the wizard shows";
    EXPECT_EQ(m_boxes.Calls().size(), c.boxes);
    m_background.reset();
  }
}

}  // namespace
