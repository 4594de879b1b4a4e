// The wizard window: construction, the show sequence that prepares the
// installation, the four buttons and the worker's two messages.
#include "installer/UMainForm.h"

#include <shlobj.h>
#include <shellapi.h>

#include <iterator>

#include "config/ProfileIni.h"
#include "config/VersionInfo.h"
#include "installer/InstallSequence.h"
#include "installer/UBackgroundForm.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"

// Runs the setup wizard from construction to exit. The constructor builds the controls, reads
// version, platform and configuration, and derives the uninstall record from them; FormShow then
// prepares device groups, user folder, options and language texts. Next hands the form to a worker
// thread, which reports back through window messages handled in Dispatch and WndProc.
// m_bInstalling spans the time from that click to the finish message and blocks both closing and a
// second start. Finish either restarts Windows or launches the installed program, then closes the
// wizard.
TMainForm* MainForm = nullptr;

namespace {

// The buffer holds 127 characters and the terminator, and the decoration takes five of them, so a
// name may have at most 122 characters.
void LogEntry(const wchar_t* name) {
  wchar_t line[128];
  wsprintfW(line, L"==> %s\n", name);
  OutputDebugStringW(line);
}

// ExitWindowsEx(EWX_REBOOT) with the shutdown privilege asked for first.
void RestartWindows(BOOL(WINAPI* exitWindows)(UINT, DWORD)) {
  HANDLE token = nullptr;
  // If the token cannot be opened, the restart is still attempted, and the result logged at the
  // end shows whether Windows accepted it.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges = {};
    LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    // TOKEN_PRIVILEGES has room for exactly one entry in its declared array, which is all this
    // needs.
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
  }
  LogCallResult(L"ExitWindowsEx", exitWindows(EWX_REBOOT, 0));
}

}  // namespace

std::wstring InstallerPath() { return ui::Application->ExeName(); }

// The order matters: the controls come first, then the file version and the configuration, because
// the title, icon and uninstall record below are filled from those values.
TMainForm::TMainForm(ui::TComponent* owner) : TForm(owner) {
  BuildControls();
  LogEntry(L"TMainForm::TMainForm");
  const std::wstring installerPath = InstallerPath();
  GetFileVersionString(installerPath.c_str(), m_tcFileVersion, std::size(m_tcFileVersion));
  m_bIsWow64 = FALSE;
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
  // The function is looked up at run time, so the program still starts where kernel32 does not
  // export it; m_bIsWow64 then keeps the FALSE set above.
  if (isWow64Process) isWow64Process(GetCurrentProcess(), &m_bIsWow64);
#ifdef _WIN64
  // A 64-bit process runs only on 64-bit Windows, where WOW64 does not apply
  // to it: it installs what a 32-bit installer installs there.
  m_bIsWow64 = TRUE;
#endif
  m_nOSCode = 2;
  // A failed version query is only logged, and construction goes on with whatever the three fields
  // hold.
  if (GetWindowsVersionCode(&m_nOSCode, &m_nOSVersion, &m_nServicePack) != 0) {
    OutputDebugStringW(L"***** Get Windows Version FAIL! *****\n");
  }
  ReadAudioConfig(L"AudioConfig.cfg", installerPath, &m_AppFolderPath);
  // A missing icon (or configuration) raises the file error, which ends the program.
  ui::Application->Icon().LoadFromFile(m_AppFolderPath.SourceFolderFullPath +
                                       m_AppFolderPath.InstallIconFileName);
  ui::Application->SetTitle(m_AppFolderPath.InstallAppTitle);
  m_RegUninstallInfo.KeyPath =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt";
  m_RegUninstallInfo.DisplayName = m_AppFolderPath.UninstallDisplayName;
  // The parts are joined without a separator, so InstallFolderFullPath must end in a backslash:
  // "C:\App\" and "Remove" give "C:\App\Remove.exe". FinishBitBtnClick relies on the same rule.
  m_RegUninstallInfo.UninstallString =
      m_AppFolderPath.InstallFolderFullPath + m_AppFolderPath.UninstallFileName + L".exe";
  m_RegUninstallInfo.DisplayIcon = m_RegUninstallInfo.UninstallString;
  m_RegUninstallInfo.DisplayVersion = m_tcFileVersion;
  m_RegUninstallInfo.Publisher = m_AppFolderPath.Publisher;
  m_nRebootRequired = 0;
  m_bAntivirusTipShown = 0;
  m_nPluginEnable = 0;
  m_nDesktopShortcutEnable = 0;
  m_nInstallWindowsKB = 0;
  m_nShowRebootScreen = 0;
  m_nMultiDisplaySetting = 0;
  // ExitWindowsCall is read when the lambda runs, not here, so replacing that pointer after
  // construction still takes effect.
  RestartSystem = [this] { RestartWindows(ExitWindowsCall); };
}

TMainForm::~TMainForm() {
  BeforeDestruction();
  // Normally the worker has posted its last message and is returning. Its
  // message boxes are owned by this window and send to it (enabling it again,
  // for one), so the wait answers sent messages until the worker ends.
  if (m_hInstallThread) {
    // WAIT_OBJECT_0 + 1 means that a sent message is waiting; the end of the thread returns
    // WAIT_OBJECT_0 and leaves the loop. A plain wait here would deadlock with a worker blocked in
    // SendMessage to this window.
    while (MsgWaitForMultipleObjects(1, &m_hInstallThread, FALSE, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
      MSG msg;
      // PeekMessageW delivers pending sent messages as a side effect. With PM_NOREMOVE, no posted
      // message is taken from the queue.
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(m_hInstallThread);
  }
  // The global is cleared only if it still points here, so destroying another instance leaves the
  // current wizard reachable.
  if (MainForm == this) MainForm = nullptr;
}

// Creates the controls in code and wires their events. Each control gets this form as its owner,
// and the form's destructor has no delete for them.
void TMainForm::BuildControls() {
  SetName(L"MainForm");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientSize(430, 153);
  SetCaption(L"NYX 7.1 USB Audio Setup");
  SetPosition(ui::poScreenCenter);
  Font().SetName(L"Tahoma");
  OnShow = [this](ui::TObject* sender) { FormShow(sender); };
  OnClose = [this](ui::TObject* sender, ui::TCloseAction& action) { FormClose(sender, action); };
  // From Next until the finish message the wizard cannot be closed: the worker uses it.
  OnCloseQuery = [this](ui::TObject*, bool& canClose) { canClose = !m_bInstalling; };

  // The four buttons share top, size and wiring; only name, caption, left edge and handler differ.
  auto button = [this](const wchar_t* name, const wchar_t* caption, int left,
                       void (TMainForm::*handler)(ui::TObject*)) {
    auto* b = new ui::TBitBtn(this);
    b->SetName(name);
    b->SetParent(this);
    b->SetCaption(caption);
    b->SetBounds(left, 119, 75, 25);
    // The handler pointer is captured by value because the click comes long after this helper has
    // returned.
    b->OnClick = [this, handler](ui::TObject* sender) { (this->*handler)(sender); };
    return b;
  };
  BackBitBtn = button(L"BackBitBtn", L"< Back", 8, &TMainForm::BackBitBtnClick);
  BackBitBtn->SetEnabled(false);
  BackBitBtn->SetVisible(false);
  NextBitBtn = button(L"NextBitBtn", L"Next >", 120, &TMainForm::NextBitBtnClick);
  NextBitBtn->SetDefault(true);
  FinishBitBtn = button(L"FinishBitBtn", L"Finish", 232, &TMainForm::FinishBitBtnClick);
  // Finish stays disabled until WndProc receives the finish message.
  FinishBitBtn->SetEnabled(false);
  CancelBitBtn = button(L"CancelBitBtn", L"Cancel", 339, &TMainForm::CancelBitBtnClick);

  Notebook = new ui::TNotebook(this);
  Notebook->SetName(L"Notebook");
  Notebook->SetParent(this);
  Notebook->SetBounds(0, 0, 430, 115);
  Notebook->SetAlign(ui::alTop);
  // The order of these calls fixes the page numbers used by ShowPage and the PageIndex tests: 0
  // language, 1 install, 2 finish.
  ui::TPage* languagePage = Notebook->AddPage(L"Language");
  ui::TPage* installPage = Notebook->AddPage(L"InstallPage");
  ui::TPage* finishPage = Notebook->AddPage(L"FinishPage");

  auto label = [this](ui::TWinControl* page, const wchar_t* name, const wchar_t* caption, int left,
                      int top) {
    auto* l = new ui::TLabel(this);
    l->SetName(name);
    l->SetParent(page);
    l->SetCaption(caption);
    l->SetLeft(left);
    l->SetTop(top);
    return l;
  };
  SelectLangLabel = label(languagePage, L"SelectLangLabel", L"Select Language :", 16, 52);
  SelectLangLabel->Font().SetHeight(-13);
  VersionLabel =
      label(languagePage, L"VersionLabel", L"Select language version of 7.1 USB", 184, 20);
  AudioExtLabel =
      label(languagePage, L"AudioExtLabel", L"Audio Extension for installation", 184, 52);
  ComboBox = new ui::TComboBox(this);
  ComboBox->SetName(L"ComboBox");
  ComboBox->SetStyle(ui::csDropDownList);
  ComboBox->SetParent(languagePage);
  ComboBox->SetBounds(16, 74, 153, 21);
  ComboBox->OnChange = [this](ui::TObject* sender) { ComboBoxChange(sender); };

  InstallLabel = label(installPage, L"InstallLabel", L"Installing...", 16, 24);
  ProgressBar = new ui::TProgressBar(this);
  ProgressBar->SetName(L"ProgressBar");
  ProgressBar->SetParent(installPage);
  ProgressBar->SetBounds(16, 60, 361, 25);
  ProgressBar->SetSmooth(true);
  ProgressBar->SetStep(1);
  // The range matches the percentage carried by WM_INSTALL_PROGRESS, so OnProgressMessage can use
  // wParam unscaled.
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);

  RebootLabel = label(finishPage, L"RebootLabel",
                      L"Setup will reboot your computer to complete the Install", 40, 10);
  RebootLabel->SetWordWrap(true);
  RebootRadioButton = new ui::TRadioButton(this);
  RebootRadioButton->SetName(L"RebootRadioButton");
  RebootRadioButton->SetParent(finishPage);
  RebootRadioButton->SetCaption(L"Yes, reboot now");
  RebootRadioButton->SetBounds(40, 67, 300, 17);
  RebootRadioButton->Font().SetHeight(-12);
  NoRebootRadioButton = new ui::TRadioButton(this);
  NoRebootRadioButton->SetName(L"NoRebootRadioButton");
  NoRebootRadioButton->SetParent(finishPage);
  NoRebootRadioButton->SetCaption(L"No, reboot later");
  NoRebootRadioButton->SetBounds(40, 93, 300, 17);
  // Not restarting is the initial choice; WndProc selects the restart only when the install asked
  // for one and the restart screen is enabled.
  NoRebootRadioButton->SetChecked(true);

  DirectoryListBox = new ui::TDirectoryListBox(this);
  DirectoryListBox->SetName(L"DirectoryListBox");
  DirectoryListBox->SetVisible(false);
  DirectoryListBox->SetParent(this);
  OriginalComboBox = new ui::TComboBox(this);
  OriginalComboBox->SetName(L"OriginalComboBox");
  OriginalComboBox->SetStyle(ui::csDropDownList);
  OriginalComboBox->SetVisible(false);
  OriginalComboBox->SetParent(this);
}

void TMainForm::ShowPage(int index) { Notebook->SetPageIndex(index); }

void TMainForm::SeedUserDataFolder() {
  // The per-user folder gets the shipped configuration and default profile
  // only while it has no configuration of its own.
  if (FileExists(m_strUserDataFolder + L"AudioConfig.cfg")) return;
  CreateDirectoryTree(m_strUserDataFolder);
  for (const wchar_t* name : {L"AudioConfig.cfg", L"DefaultProfile.ini"}) {
    const std::wstring target = m_strUserDataFolder + name;
    // FALSE allows overwriting: a DefaultProfile.ini left without its configuration file is
    // replaced by the shipped one.
    LogCallResult(L"CopyFile " + target,
                  CopyFileW((m_AppFolderPath.SourceFolderFullPath + name).c_str(), target.c_str(), FALSE));
    // CopyFileW carries the source's attributes along, so files from a read-only medium could
    // arrive read-only; resetting them keeps the user's copies writable.
    LogCallResult(L"SetFileAttributes " + target, SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
  }
}

// Prepares everything the language page needs. Later steps use the results of earlier ones: the
// user folder path comes before its seeding, and the options and language come before the language
// file, the list and the texts.
void TMainForm::FormShow(ui::TObject* Sender) {
  LogEntry(L"TMainForm::FormShow");
  GetFileVersionString(InstallerPath().c_str(), m_tcFileVersion, std::size(m_tcFileVersion));
  if (BackgroundForm != nullptr) {
    MoveWindow(BackgroundForm->Handle(), 0, 0, BackgroundForm->m_nWidth,
               BackgroundForm->m_nHeight, TRUE);
  }
  const struct {
    CDeviceIdMgr& ids;
    const wchar_t* group;
    const wchar_t* section;
  } groups[] = {{m_UsbIdMgr, L"NYX USB DeviceId Group", L"USB_VID_PID"},
                {m_HidIdMgr, L"NYX HID DeviceId Group", L"HID_VID_PID"}};
  // Both groups go through the same steps: 0 means saved, 1 ends the program, and any other code
  // is logged and passed over.
  for (const auto& g : groups) {
    const int saved = SaveDeviceIdGroup(g.ids, g.group, g.section, L"AudioConfig.cfg");
    if (saved != 0) LogResult(std::wstring(L"SaveDeviceIdGroup ") + g.group, static_cast<unsigned>(saved));
    // A list that cannot be read ends the program here without a message. A
    // registry that refuses the list (no administrator rights) does not: the
    // wizard goes on, and the install's first step, which writes there too,
    // stops with its error box, which tells the user why.
    if (saved == 1) {
      PostMessageW(Handle(), WM_QUIT, 0, 0);
      return;
    }
  }
  ShowPage(0);
  if (Visible()) NextBitBtn->SetFocus();

  wchar_t appData[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
  // Zero means the variable is missing or empty, and a value of MAX_PATH or more means the buffer
  // was too small. Both fall back to the shell's folder lookup.
  if (length == 0 || length >= MAX_PATH) {
    appData[0] = L'\0';
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  }
  // The closing backslash is needed because SeedUserDataFolder appends file names directly:
  // "D:\Roaming" and folder name "Audio" give "D:\Roaming\Audio\".
  m_strUserDataFolder =
      std::wstring(appData) + L"\\" + m_AppFolderPath.InstallFolderName + L"\\";
  SeedUserDataFolder();

  std::wstring language;
  ReadDefaultLanguage(language);
  ReadInstallOptions();
  // m_tcResolutionFolder is joined without a separator and must bring its own backslash. With
  // source "D:\Setup\", language folder "Lang", resolution folder "Big\" and language "English"
  // the path is "D:\Setup\Lang\Big\English\Language.ini".
  std::wstring languageFile = m_AppFolderPath.SourceFolderFullPath +
                              m_AppFolderPath.LanguageFolderName + L"\\" +
                              (m_nMultiDisplaySetting == 1 ? m_tcResolutionFolder : L"") +
                              language + L"\\Language.ini";
  // Without a language file at that path the resolution folder is emptied, before the list and
  // texts are loaded.
  if (!FileExists(languageFile)) m_tcResolutionFolder[0] = L'\0';
  FillLanguageList(language);
  LoadLanguageTexts(language);
  ApplyLanguageTexts();
  SaveDefaultsToRegistry();
  Sleep(m_Waits.AfterShowMs);
}

// Starts the install, at most one at a time. If there is an antivirus tip, the first click only
// shows it and returns, so the user has to press Next again to begin.
void TMainForm::NextBitBtnClick(ui::TObject* Sender) {
  if (Notebook->PageIndex() != 0 || m_bInstalling) return;
  const std::wstring tip = m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text;
  if (!tip.empty() && m_bAntivirusTipShown == 0) {
    ui::ShowMessageBox(Handle(), tip, L"Install", MB_OK);
    m_bAntivirusTipShown = 1;
    return;
  }
  ShowPage(1);
  BackBitBtn->SetEnabled(false);
  NextBitBtn->SetEnabled(false);
  // Nothing may close the wizard until the worker's finish message.
  CancelBitBtn->SetEnabled(false);
  // This greys the close command in the window menu; the OnCloseQuery handler refuses the close
  // requests that arrive some other way.
  EnableMenuItem(GetSystemMenu(Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  m_bInstalling = true;
  // A handle from an earlier run is closed before it is overwritten, or it would leak. Closing it
  // does not stop a thread.
  if (m_hInstallThread) CloseHandle(m_hInstallThread);
  // The worker receives the bare form pointer, which is why the destructor waits for the thread
  // before the members go away.
  m_hInstallThread = CreateThread(nullptr, 0, InstallThreadProc, this, 0, nullptr);
  if (m_hInstallThread == nullptr) {
    // No worker: go straight to the finish page.
    PostMessageW(Handle(), WM_INSTALL_FINISHED, 0, 0);
  }
}

// Goes back one page, from 2 to 1 or from 1 to 0. On page 0 it returns early and leaves the
// buttons as they are.
void TMainForm::BackBitBtnClick(ui::TObject* Sender) {
  const int page = Notebook->PageIndex();
  if (page == 1) {
    ShowPage(0);
  } else if (page == 2) {
    ShowPage(1);
  } else {
    return;
  }
  BackBitBtn->SetEnabled(false);
  NextBitBtn->SetEnabled(true);
}

void TMainForm::CancelBitBtnClick(ui::TObject* Sender) { Close(); }

void TMainForm::FormClose(ui::TObject* Sender, ui::TCloseAction& Action) {
  ui::TForm* mainForm = ui::Application->MainForm();
  // Closing the wizard also closes the application's main form when that is another window. The
  // comparison with this keeps the handler from closing its own form again.
  if (mainForm != nullptr && mainForm != this) mainForm->Close();
}

void TMainForm::FinishBitBtnClick(ui::TObject* Sender) {
  if (RebootRadioButton->Checked()) {
    // Calling an empty std::function throws, hence the test.
    if (RestartSystem) RestartSystem();
  } else {
    const std::wstring program =
        m_AppFolderPath.InstallFolderFullPath + m_AppFolderPath.APPFileName + L".exe";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // The first flag asks for the process handle, which this method must then close; the second
    // suppresses the system's error box, so a failed start appears only in the log.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = program.c_str();
    info.lpParameters = program.c_str();
    // The install folder as the current folder: the control panel's libraries
    // must come from there, never from wherever the installer was started.
    info.lpDirectory = m_AppFolderPath.InstallFolderFullPath.c_str();
    info.nShow = SW_HIDE;
    const BOOL started = ShellExecuteExW(&info);
    LogCallResult(L"ShellExecuteEx " + program, started);
    // A successful call may still give no process handle, for example when no new process was
    // started.
    if (started && info.hProcess) CloseHandle(info.hProcess);
  }
  // The close is posted, not called, so this click handler returns before the window starts to
  // close.
  PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TMainForm::OnProgressMessage(ui::TMessage& message) {
  ProgressBar->SetPosition(static_cast<int>(message.WParam));
  // Pumping repaints the bar at once, but it can also handle messages queued behind this one,
  // including the next progress message, before this call returns.
  ui::Application->ProcessMessages();
}

void TMainForm::Dispatch(ui::TMessage& message) {
  if (message.Msg == WM_INSTALL_PROGRESS) OnProgressMessage(message);
  TForm::Dispatch(message);
}

void TMainForm::WndProc(ui::TMessage& message) {
  if (message.Msg == WM_INSTALL_FINISHED) {
    // Cleared first, so the wizard may be closed from here on.
    m_bInstalling = false;
    ShowPage(2);
    if (m_nRebootRequired == 1) RebootRadioButton->SetChecked(true);
    // This line comes second so that it wins. With m_nRebootRequired 1 and m_nShowRebootScreen 0,
    // the button is checked and then unchecked, and FinishBitBtnClick launches the program instead
    // of restarting.
    if (m_nShowRebootScreen == 0) RebootRadioButton->SetChecked(false);
    BackBitBtn->SetEnabled(false);
    NextBitBtn->SetEnabled(false);
    CancelBitBtn->SetEnabled(false);
    FinishBitBtn->SetEnabled(true);
    NextBitBtn->SetVisible(false);
    CancelBitBtn->SetVisible(false);
    EnableMenuItem(GetSystemMenu(Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  }
  TForm::WndProc(message);
}
