#pragma once
// The installer's wizard: the language page, the install page with its
// progress bar and the finish page with the restart choice. Its show sequence
// prepares the machine (device-ID groups, per-user folder, options, texts,
// registry defaults); Next starts the install worker, which reports through
// WM_INSTALL_PROGRESS and WM_INSTALL_FINISHED.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "config/AudioConfig.h"
#include "config/DeviceIdMgr.h"
#include "installer/InstallMgr.h"
#include "installer/InstallTexts.h"
#include "installer/InstallerSystem.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

// Posted by the install worker to the wizard's window.
constexpr UINT WM_INSTALL_PROGRESS = WM_USER + 32;  // wParam: percent 0..100
constexpr UINT WM_INSTALL_FINISHED = WM_USER + 33;


// The waits of the install, in milliseconds. A test or benchmark may shorten
// them; the installer keeps these values.
struct InstallWaits {
  DWORD ServiceRunMs = 100000;  // the service program's " /Service" run must end within this
  DWORD ServicePollMs = 300;    // pause between the service state reads (30 rounds)
  DWORD BeforeStepsMs = 100;    // after the control-device test, before STEP1
  DWORD Step9PauseMs = 1000;    // STEP9
  DWORD BeforeFinishMs = 500;   // after the sequence, before the finish message
  DWORD AfterShowMs = 100;      // end of the show sequence
};

class TMainForm : public ui::TForm {
 public:
  explicit TMainForm(ui::TComponent* owner);
  ~TMainForm() override;
  const wchar_t* ClassName() const override { return L"TMainForm"; }

  // Components, in declaration order.
  ui::TBitBtn* BackBitBtn = nullptr;
  ui::TBitBtn* NextBitBtn = nullptr;
  ui::TBitBtn* FinishBitBtn = nullptr;
  ui::TBitBtn* CancelBitBtn = nullptr;
  ui::TNotebook* Notebook = nullptr;
  ui::TLabel* SelectLangLabel = nullptr;
  ui::TLabel* VersionLabel = nullptr;
  ui::TLabel* AudioExtLabel = nullptr;
  ui::TComboBox* ComboBox = nullptr;
  ui::TLabel* InstallLabel = nullptr;
  ui::TProgressBar* ProgressBar = nullptr;
  ui::TLabel* RebootLabel = nullptr;
  ui::TRadioButton* RebootRadioButton = nullptr;
  ui::TRadioButton* NoRebootRadioButton = nullptr;
  ui::TDirectoryListBox* DirectoryListBox = nullptr;
  ui::TComboBox* OriginalComboBox = nullptr;

  // Event handlers.
  void FormShow(ui::TObject* Sender);
  void FormClose(ui::TObject* Sender, ui::TCloseAction& Action);
  void NextBitBtnClick(ui::TObject* Sender);
  void BackBitBtnClick(ui::TObject* Sender);
  void CancelBitBtnClick(ui::TObject* Sender);
  void FinishBitBtnClick(ui::TObject* Sender);
  void ComboBoxChange(ui::TObject* Sender);
  void OnProgressMessage(ui::TMessage& message);

  void WndProc(ui::TMessage& message) override;
  void Dispatch(ui::TMessage& message) override;

  // Texts and language choice (InstallTexts.cpp).
  void ReadDefaultLanguage(std::wstring& language);
  void WriteDefaultLanguage(const std::wstring& language);
  int FillLanguageList(const std::wstring& currentLanguage);
  void LoadLanguageTexts(const std::wstring& language);
  void ReadLanguageEntry(_LANGUAGE_LABEL_INFO& record, const std::wstring& key,
                         const std::wstring& languagePart);
  void ParseLabelRecord(_LANGUAGE_LABEL_INFO& record, const std::vector<std::wstring>& fields,
                        int count);
  void ApplyLanguageTexts();
  void ApplyLabelRecord(const _LANGUAGE_LABEL_INFO& record, ui::TLabel* label);

  // Registry defaults and install options (InstallOptions.cpp).
  int SaveDeviceIdGroup(CDeviceIdMgr& ids, const std::wstring& group, const std::wstring& section,
                        const std::wstring& fileName);
  int ReadInstallOptions();
  int SaveDefaultsToRegistry();

  // The install sequence (InstallSequence.cpp).
  void Install();

  // Install steps (InstallSteps.cpp).
  int Install_FilterDriver();
  int Install_DeviceService();
  int Install_ControlPanel();
  int Install_Uninstaller();
  int Install_Files();
  int Install_Manual();
  int Install_Plugins();
  int Install_EffectApp();
  int Install_SoundEffectApp();
  int Install_KB3033929();
  int Copy_KB3033929();
  static int FindFirstFileName(const std::wstring& folder, std::wstring& name);

  // Members after the components, in order.
  BOOL m_bIsWow64 = FALSE;
  wchar_t m_tcFileVersion[32] = {};
  int m_nOSCode = 2;
  int m_nOSVersion = 0;
  int m_nServicePack = 0;
  int m_nRebootRequired = 0;
  int m_nShowRebootScreen = 0;
  int m_nMultiDisplaySetting = 0;
  wchar_t m_tcResolutionFolder[128] = {};
  std::wstring m_strUserDataFolder;
  int m_nPluginEnable = 0;
  int m_nDesktopShortcutEnable = 0;
  int m_nInstallWindowsKB = 0;
  CDeviceIdMgr m_UsbIdMgr;
  CDeviceIdMgr m_HidIdMgr;
  ostrel::_APPLICATION_FOLDER_PATH m_AppFolderPath;
  _REG_UNINSTALL_INFO m_RegUninstallInfo;
  _LANGUAGE_LABEL_INFO m_LabelInfo[SETUP_LABEL_COUNT] = {};
  DEVICEID_MGR::CDeviceIdMgr m_FilterDeviceIds;
  INSTALL_MGR::CInstallMgr m_InstallMgr;
  BYTE m_bAntivirusTipShown = 0;

  // The worker started by Next, while it runs (see NextBitBtnClick).
  HANDLE m_hInstallThread = nullptr;
  bool m_bInstalling = false;
  // The waits of the install (InstallWaits).
  InstallWaits m_Waits;
  // The system restart of Finish: the shutdown privilege, then ExitWindowsCall
  // (ExitWindowsEx) with its result logged. A test records either instead.
  std::function<void()> RestartSystem;
  BOOL(WINAPI* ExitWindowsCall)(UINT flags, DWORD reason) = ExitWindowsEx;

 private:
  void BuildControls();
  void SeedUserDataFolder();
  void ShowPage(int index);
};

// The process's wizard, created by WinMain after the background window.
extern TMainForm* MainForm;

// The installer's own program file.
std::wstring InstallerPath();
