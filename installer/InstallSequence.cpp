// The install sequence: the running programs of an earlier installation let go
// of their files, the filter driver is detached from matching devices, an
// already loaded filter driver stops the install, then the steps run in their
// order. Progress and completion go to the wizard as posted messages; a failed
// step is reported in a box with the step's code and nothing is undone.
#include "installer/InstallSequence.h"

#include <ks.h>
#include <ksmedia.h>
#include <setupapi.h>

#include <string>

#include "installer/InstallMgr.h"
#include "installer/InstallerSystem.h"
#include "installer/UMainForm.h"
#include "ui/MessageBox.h"

namespace {

const wchar_t kDeviceService[] = L"Quillon";
const wchar_t kFilterControlDevice[] = L"\\\\.\\Class#KestinLink&1D6F&00";
// The hardware IDs the filter pass compares have the length of this one.
const wchar_t kFilterHardwareIdSample[] = L"USB\\VID_1D6F&PID_72XX&REV_0100&MI_00";
// {6994AD04-93EF-11D0-A3CC-00A0C9223196}
const GUID kAudioDeviceClass = {0x6994AD04, 0x93EF, 0x11D0,
                                {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

struct StepEntry {
  const wchar_t* name;
  const wchar_t* logLine;
  int (TMainForm::*run)();
  int shownStep;  // the step number of the failure text; 0: a failure is not looked at
  bool needsPlugins;
};

const StepEntry kSteps[] = {
    {L"STEP1", L"===== Install STEP1 =====\n", &TMainForm::Install_FilterDriver, 1, false},
    {L"STEP2", L"===== Install STEP2 =====\n", &TMainForm::Install_DeviceService, 2, false},
    {L"STEP3", L"===== Install STEP3 =====\n", &TMainForm::Install_ControlPanel, 3, false},
    {L"STEP4", L"===== Install STEP4 =====\n", &TMainForm::Install_Uninstaller, 4, false},
    {L"STEP5", L"===== Install STEP5 =====\n", &TMainForm::Install_Files, 5, false},
    {L"STEP6", L"===== Install STEP6 =====\n", &TMainForm::Install_Manual, 0, false},
    {L"STEP7", L"===== Install STEP7 =====\n", &TMainForm::Install_Plugins, 7, true},
    {L"STEP8", L"===== Install STEP8 =====\n", &TMainForm::Install_EffectApp, 8, true},
    {L"STEP8.1", L"===== Install STEP8.1 =====\n", &TMainForm::Install_SoundEffectApp, 8, true},
};

void BroadcastAppExit() {
  const UINT message = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_NORMAL, 100, &result);
}

// The step's internal result beside its step line.
void LogStepResult(const wchar_t* step, int result) { LogResult(step, static_cast<unsigned>(result)); }

}  // namespace

const wchar_t* StepFailureCodeText(int step) {
  switch (step) {
    case 1: return L"(Code = 0x80000001)";
    case 2: return L"(Code = 0x80000002)";
    case 3: return L"(Code = 0x80000003)";
    case 4: return L"(Code = 0x80000004)";
    case 5: return L"(Code = 0x80000005)";
    case 7: return L"(Code = 0x80000007)";
    case 8: return L"(Code = 0x80000008)";
    case 10: return L"(Code = 0x80000006)";
    default: return L"";
  }
}

DWORD WINAPI InstallThreadProc(LPVOID wizard) {
  auto* form = static_cast<TMainForm*>(wizard);
  form->Install();
  Sleep(form->m_Waits.BeforeFinishMs);
  PostMessageW(form->HandleIfAllocated(), WM_INSTALL_FINISHED, 0, 0);
  return 0;
}

void TMainForm::Install() {
  OutputDebugStringW(L"==> TMainForm::Install\n");
  BroadcastAppExit();
  InstallerLog(L"Install: start %s = %d\n", kDeviceService,
               ControlServiceAndWait(kDeviceService, SERVICE_CODE_START, 30, m_Waits.ServicePollMs));
  InstallerLog(L"Install: control 128 %s = %d\n", kDeviceService,
               ControlServiceAndWait(kDeviceService, 128, 30, m_Waits.ServicePollMs));
  InstallerLog(L"Install: stop %s = %d\n", kDeviceService,
               ControlServiceAndWait(kDeviceService, SERVICE_CODE_STOP, 30, m_Waits.ServicePollMs));
  m_InstallMgr.RemoveFilterAndRestartDevices(
      &kAudioDeviceClass, static_cast<int>(wcslen(kFilterHardwareIdSample)), m_FilterDeviceIds,
      L"Kestin", SPDRP_LOWERFILTERS);

  const HWND wizard = HandleIfAllocated();
  HANDLE control = CreateFileW(kFilterControlDevice, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
  if (control != INVALID_HANDLE_VALUE) {
    CloseHandle(control);
    ui::ShowMessageBox(wizard, m_LabelInfo[LABEL_WARNING1].Text, L"Install", MB_OK);
    return;
  }
  Sleep(m_Waits.BeforeStepsMs);
  PostMessageW(wizard, WM_INSTALL_PROGRESS, 1, 0);

  std::wstring failureText = m_LabelInfo[LABEL_WARNING2].Text;
  auto fail = [&](int shownStep) {
    failureText += StepFailureCodeText(shownStep);
    ui::ShowMessageBox(wizard, failureText, L"Install", MB_OK);
  };
  for (const StepEntry& step : kSteps) {
    if (step.needsPlugins && m_nPluginEnable != 1) continue;
    OutputDebugStringW(step.logLine);
    const int result = (this->*step.run)();
    LogStepResult(step.name, result);
    if (result != 0 && step.shownStep != 0) {
      fail(step.shownStep);
      return;
    }
  }
  OutputDebugStringW(L"===== Install STEP9 =====\n");
  Sleep(m_Waits.Step9PauseMs);
  if (m_nInstallWindowsKB != 1) {
    Beep(500, 100);
    return;
  }
  OutputDebugStringW(L"===== Install STEP10 =====\n");
  const int result = Install_KB3033929();
  LogStepResult(L"STEP10", result);
  if (result != 0) {
    fail(10);
    return;
  }
  m_nRebootRequired = 1;
  PostMessageW(wizard, WM_INSTALL_PROGRESS, 100, 0);
  Beep(500, 100);
}
