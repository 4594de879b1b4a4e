// The device comes and goes: the device-change messages, one arrival with the
// settings applied again, the two-second poll while no device is active, and
// the removal with the feature states reset.
#include <windows.h>
#include <dbt.h>
#include <objbase.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>

#include "config/DeviceIdMgr.h"
#include "panel/device/AudioCommand.h"
#include "panel/device/AudioEndpoint.h"
#include "panel/device/DeviceLookup.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/lighting/URingLEDForm.h"
#include "panel/main/USBAudioMain.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// GUID_DEVINTERFACE_HID in its registry form.
constexpr wchar_t kHidInterfaceClass[] = L"{4D1E55B2-F16F-11CF-88CB-001111000030}";

// Label entries of Language.ini [Main].
constexpr int kLabelActive = 11;
constexpr int kLabelUnactive = 13;

// Tags of the two device indicators and of the buttons the reset turns off.
constexpr int kTagDeviceIn = 54, kTagDeviceOut = 55;
constexpr int kTagEQEnable = 7, kTag3DEnable = 8, kTagVirtualEnable = 47, kTagMicMute = 22,
              kTagMicMonitor = 89;

constexpr int kArrivalProbeTries = 5;
constexpr int kPollProbeTries = 10;

bool IsHidInterface(const GUID& interfaceClass) {
  wchar_t text[40] = {};
  if (StringFromGUID2(interfaceClass, text, 40) == 0) return false;
  return std::wcscmp(text, kHidInterfaceClass) == 0;
}

void Log(const wchar_t* line) { OutputDebugStringW(line); }

// Holds the device-change flag for a scope: set on entry, cleared however the
// scope is left, so that a change cut short by an exception does not keep every
// later one waiting.
class DeviceChangeScope {
 public:
  explicit DeviceChangeScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~DeviceChangeScope() { flag_ = false; }
  DeviceChangeScope(const DeviceChangeScope&) = delete;
  DeviceChangeScope& operator=(const DeviceChangeScope&) = delete;

 private:
  bool& flag_;
};

// A call repeated once at once when it fails; the first result.
template <typename Call>
int RetryOnce(Call call) {
  const int result = call();
  if (result != 0) call();
  return result;
}

}  // namespace

// ---------------------------------------------------------------- messages

bool TAudioMainForm::HandleDeviceMessage(ui::TMessage& msg) {
  switch (msg.Msg) {
    case kMsgButtonReport: {
      uint8_t report[5];
      for (int i = 0; i < 4; ++i) report[i] = static_cast<uint8_t>(msg.WParam >> (8 * i));
      report[4] = static_cast<uint8_t>(msg.LParam);
      OnButtonReport(report);
      return true;
    }
    case kMsgReplayClick:
      ReplayGPIOClick(reinterpret_cast<ui::TImage*>(msg.LParam), static_cast<int>(msg.WParam));
      return true;
    default:
      return false;
  }
}

void TAudioMainForm::OnDeviceChange(ui::TMessage& msg) {
  auto* header = reinterpret_cast<DEV_BROADCAST_HDR*>(msg.LParam);
  const bool ours = (msg.WParam == DBT_DEVICEARRIVAL || msg.WParam == DBT_DEVICEREMOVECOMPLETE) &&
                    header != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE &&
                    header->dbch_size >= offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + sizeof(wchar_t);
  if (!ours) return;
  auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(msg.LParam);
  if (m_bInDeviceChange) {
    // An arrival, poll or removal is under way and processing messages: this
    // change waits for it. The record is the sender's, so it is copied.
    PendingDeviceChange pending{msg.WParam, {}};
    // A record claiming more than the longest device path is taken up to that length.
    constexpr DWORD kLongestRecord = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + 1024 * sizeof(wchar_t);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
    pending.record.assign(bytes, bytes + (record->dbcc_size < kLongestRecord ? record->dbcc_size : kLongestRecord));
    pending.record.resize(pending.record.size() + sizeof(wchar_t), 0);  // the path ends in the copy
    m_PendingDeviceChanges.push_back(std::move(pending));
    return;
  }
  RunDeviceChange(msg.WParam, record);
  ui::Application->ProcessMessages();
}

void TAudioMainForm::RunDeviceChange(WPARAM event, DEV_BROADCAST_DEVICEINTERFACE_W* record) {
  const DeviceChangeScope scope(m_bInDeviceChange);
  if (event == DBT_DEVICEARRIVAL) {
    DeviceArrival1(record);
  } else {
    DeviceRemoval(record);
  }
  // The changes that came meanwhile, in the order they came.
  while (!m_PendingDeviceChanges.empty()) {
    PendingDeviceChange next = std::move(m_PendingDeviceChanges.front());
    m_PendingDeviceChanges.erase(m_PendingDeviceChanges.begin());
    auto* copy = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(next.record.data());
    if (next.event == DBT_DEVICEARRIVAL) {
      DeviceArrival1(copy);
    } else {
      DeviceRemoval(copy);
    }
  }
}

// ---------------------------------------------------------------- IDs and search

int TAudioMainForm::SearchDevicePresent() {
  CDeviceIdMgr list;
  list.LoadIdGroupFromConfig(m_AppFolderPath.SourceFolderFullPath + L"AudioConfig.cfg", L"USB_VID_PID");
  std::wstring id;
  if (FindPresentDevice(&g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, &list, &id) == 0) return 0;
  ParseVidPid(id.c_str(), &m_wVID, &m_wPID);
  return 1;
}

// Up to tries probes (noise cancellation off), without a pause; 1 on the first answer.
int TAudioMainForm::ProbeDevice(int tries) {
  for (int i = 0; i < tries; ++i) {
    if (NYX_AudioSetOnOff(4, 0, 0) == 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- display

void TAudioMainForm::ShowDeviceState(int active, int labelRecord) {
  if (labelRecord >= 0 && DeviceActiveLabel != nullptr) {
    ApplySkinLabel(m_LabelRecords[labelRecord], DeviceActiveLabel, 1);
  }
  m_bDeviceActive = active;
  m_bSync = active;
  // Each call flips the state it is given: both indicators end in their Up
  // picture while the device is active, Down while it is not.
  int state = m_bDeviceActive;
  TwoStatusButtonChange(kTagDeviceIn, &state);
  state = state ? 0 : 1;
  TwoStatusButtonChange(kTagDeviceOut, &state);
  ShowPage(m_nCurrentPage);
}

int TAudioMainForm::ResetFeatureStates() {
  m_bEQEnable = 1;
  TwoStatusButtonChange(kTagEQEnable, &m_bEQEnable);
  m_b3DEnable = 1;
  TwoStatusButtonChange(kTag3DEnable, &m_b3DEnable);
  m_nCurrentEffect = 1;
  ShowEffectButtons(1);
  m_b7ch1Enable = 1;
  TwoStatusButtonChange(kTagVirtualEnable, &m_b7ch1Enable);
  m_bMicMute = 1;
  TwoStatusButtonChange(kTagMicMute, &m_bMicMute);
  m_bVoiceMagicEnable = 0;
  m_nVoiceMagicMode = 0;
  SetVoiceMagicOnOff(0, 0);
  m_bENCEnable = 0;
  ShowVoiceMagicState(m_bENCEnable, 0);
  m_bMicMonitor = 1;
  TwoStatusButtonChange(kTagMicMonitor, &m_bMicMonitor);
  return 0;
}

// ---------------------------------------------------------------- arrival

// While no capture endpoint has been seen: look it up and start the level meter.
void TAudioMainForm::EndpointStep() {
  if (m_bEndpointFound != 0) return;
  m_pAudioEndpoint = FindAudioEndpoint(m_wVID, m_wPID);
  if (m_pAudioEndpoint != nullptr || m_byOSKind != 6) {
    StartMicMeter();
    RefreshMic();
    if (m_nCurrentPage != 3) StopMicMeter();
    m_bEndpointFound = 1;
  }
}

void TAudioMainForm::DeviceArrival1(DEV_BROADCAST_DEVICEINTERFACE_W* record) {
  const bool hidArrival = record != nullptr && IsHidInterface(record->dbcc_classguid);
  Sleep(10);
  m_RingLED.ClearExectItemVector();
  EndpointStep();
  SetMicMute(0);
  SetMicMonitor(0);
  if (MicProgressImage != nullptr) MicProgressImage->SetWidth(0);
  if (m_bDeviceActive == 1) {
    if (m_bEQEnable == 1) {
      SetEQGpioOn();
    } else {
      SetEQGpioOff();
    }
    SendHIDCommit();
  }

  if (m_hDevice != nullptr) {
    Log(L"m_hDevice != NULL");
    return;
  }
  if (SearchDevicePresent() == 0) {
    Log(L"bResult = 0");
    return;
  }
  const int active = fnDLLQX_SetActive_Device ? fnDLLQX_SetActive_Device(m_wVID, m_wPID) : 1;
  if (active != 0) {
    wchar_t line[80];
    swprintf(line, 80, L"***** fnDLLQX_SetActive_Device, ret = %d *****", active);
    Log(line);
  }

  const int probed = OpenHidAndProbe(kArrivalProbeTries);
  if (probed == 0) {
    // A device that is there but does not answer yet: the poll tries again,
    // unless one is active already (the poll would only apply it all again).
    if (m_bDeviceActive == 0) Timer1->SetEnabled(true);
    return;
  }
  if (probed == 1) {
    if (NYX_Set_DEVICE_SYMBOLIC_NAME(m_wVID, m_wPID) == 0) {
      Log(L"***** NYX_Set_DEVICE_SYMBOLIC_NAME Success *****");
    }
    ShowDeviceState(1, -1);
    ReapplySettings(true, hidArrival);
  }

  int boost = 0, mute = 0;
  GetMicBoost(&boost);
  GetMicMute(&mute);
  m_bMicBoost = boost;
  m_bMicMute = mute;
  RefreshMic();
  ShowPage(m_nCurrentPage);
  m_RingLED.ClearExectItemVector();
}

// Checks that the device's HID interface opens (and closes it again), then
// probes the device: -1 no HID interface (the poll is switched on and the
// device shown inactive), 0 no answer to the probe, 1 the device answered.
int TAudioMainForm::OpenHidAndProbe(int tries) {
  m_hDevice = FindHidDevice(m_wVID, m_wPID);
  if (m_hDevice == nullptr) {
    Timer1->SetEnabled(true);
    ShowDeviceState(0, kLabelUnactive);
    return -1;
  }
  CloseHidDevice(m_hDevice);
  m_hDevice = nullptr;
  return ProbeDevice(tries) == 1 ? 1 : 0;
}

// The settings applied again after a good probe; the arrival and the poll
// differ where noted. Each step tests the page shown as it stands then: in
// GPIO mode the switch's read may have brought up the virtual 7.1 page.
void TAudioMainForm::ReapplySettings(bool arrival, bool hidArrival) {
  if (arrival) m_bMicMonitor = 0;
  ApplyLEDSwitchGpio(m_bLEDOn);

  if (arrival && hidArrival) {
    if (m_iLEDPageMode == 3) {
      Sleep(100);
      if (m_bLEDFromMCU == 1) {
        m_RingLED.LoadFromEEPROM(1);
        // The effect the device runs is the current one, as at the start-up:
        // the window opens on it and does not switch the LEDs to another.
        m_nLEDEffect = m_RingLED.m_nEEPROMCurrentEffect;
        m_RingLED.ChangeCurEffect(m_nLEDEffect);
      }
      if (RingLEDForm != nullptr) RingLEDForm->SetLEDData();
    } else if (m_iLEDPageMode == 4) {
      Sleep(20);
      CheckIndepValueMaps();
      if (m_bLEDFromMCU == 1) {
        ClearRegister100Bit0(1);
        m_RingLED.LoadFromEEPROM(1);
        ClearRegister100Bit0(0);
        SendHIDCommit();
        const int effect = m_RingLED.m_nEEPROMCurrentEffect;
        if ((effect >= 1 && effect <= 6) || effect == 8) {
          m_nLEDEffect = effect;
          m_RingLED.LEDTarget = 1;
          m_RingLED.ChangeCurEffect(effect);
          ClearRegister100Bit0(1);
          RefreshLEDPreview();
          ShowLEDEffectLabels(0, m_nLEDEffect, m_nCurrentPage, 0);
          ShowLEDSpeedBar();
          ClearRegister100Bit0(0);
          SendHIDCommit();
        }
      } else {
        m_nLEDEffect = m_RingLED.m_nEEPROMCurrentEffect;
        m_RingLED.ChangeCurEffect(m_nLEDEffect);
        SelectLEDEffectImages();
      }
    }
  }

  ReleaseAudioEndpoint(m_pAudioEndpoint);

  // The feature maps are read afresh by the poll as well as by the arrival,
  // so that a device first found by the poll is not refused its features.
  CheckIndepValueMaps();
  if (arrival && m_bGPIOEnable == 1) {
    ReadGPIOAndSetUI();
    ScanENCGPIO();
  } else {
    if (m_bSupportIndepENCVMRGB == 1 && m_bSupportIndepENC == 1) {
      LoadEncIndepValue();
    } else if (m_bSupportIndepENCVMRGB == 0) {
      InitENC();
    }
    if (!arrival || m_nCurrentPage == 7) ShowENC();
    if (arrival && m_bENCSupported == 1 && m_iEncButtonMode == 1 && SetEncGpioMode() == 0) {
      Log(L"[DeviceArrival1][ScanENCGPIO]");
      ScanENCGPIO();
    }
  }

  if (m_bSupportIndepENCVMRGB == 1 && m_bSupportIndepVM == 1) {
    LoadVoiceMagicFromRegistry();
  } else if (m_bSupportIndepENCVMRGB == 0) {
    InitVoiceMagic();
  }
  if (!arrival || m_nCurrentPage == 8) ShowVoiceMagic();
  if (!arrival) ShowPage(m_nCurrentPage);

  ui::Application->ProcessMessages();

  if (m_bEQFromEEPROM == 1) {
    SyncEQFromDevice();
    SyncEQFromDevice();
  } else if (m_bDefaultEQEN == 1) {
    m_bEQEnable = 1;
    SetEQOnOff(1);
  }
  if (arrival) {
    if (m_b3DFromEEPROM == 1) {
      Sync3DFromDevice();
      Sync3DFromDevice();
    } else if (m_bDefault3DEN == 1) {
      m_b3DEnable = 1;
      Set3DOnOff(1);
      Show3DButtons(m_bFBM, m_b3DEnable);
    }
  }

  m_b7ch1Enable = m_bDefault7ch1EN == 1 ? 1 : 0;
  if (m_b3DV7ch1MutuallyExclusive == 1 && m_b3DEnable == 1) m_b7ch1Enable = 0;
  if (!arrival || m_nCurrentPage == 4) ShowVirtualEnable(m_b7ch1Enable);
  auto refreshPage = [&] {
    if (!arrival) {
      ShowPage(m_nCurrentPage);
    } else if (m_nCurrentPage != 6 || hidArrival) {
      ShowPage(m_nCurrentPage);
    }
  };
  refreshPage();

  uint32_t query = 0;
  QueryExtensionValue(&query);
  RetryOnce([this] { return fnDLLQX_SetVirtual7ch1_OnOff ? fnDLLQX_SetVirtual7ch1_OnOff(m_b7ch1Enable) : 1; });
  RetryOnce([this] { return SendVirtual7ch1(m_b7ch1Enable); });
  RetryOnce([this] { return fnDLLQX_SetVirtual7ch1_Scalar ? fnDLLQX_SetVirtual7ch1_Scalar(m_fV7ch1Scalar) : 1; });
  // 3D on, where it excludes virtual 7.1, keeps the profile's 7.1 off.
  if (m_nCurrentPage == 4 && m_bProfile7ch1EN == 1 && !(m_b3DV7ch1MutuallyExclusive == 1 && m_b3DEnable == 1)) {
    m_b7ch1Enable = 1;
    int state = 0;
    TwoStatusButtonChange(kTagVirtualEnable, &state);
    if (fnDLLQX_SetVirtual7ch1_OnOff) fnDLLQX_SetVirtual7ch1_OnOff(m_b7ch1Enable);
  }
  uint32_t parameter = 0;
  ExchangeExtensionParameter(0, &parameter);

  ++m_nArrivalCount;
  if (m_nArrivalCount == 1) StartMultiColorLED();

  refreshPage();
  if (DeviceActiveLabel != nullptr) ApplySkinLabel(m_LabelRecords[kLabelActive], DeviceActiveLabel, 1);
  if (!arrival) Timer1->SetEnabled(false);
}

// ---------------------------------------------------------------- poll

void TAudioMainForm::Timer1Timer(ui::TObject*) {
  // A tick that comes while an arrival or removal processes messages is dropped:
  // the next one comes two seconds later.
  if (m_bInDeviceChange) return;
  {
    const DeviceChangeScope scope(m_bInDeviceChange);
    Log(L"DeviceArrivalforTimer1");
    if (SearchDevicePresent() == 0) {
      Log(L"SearchDevicePresent = 0");
    } else {
      RetryOnce([this] { return fnDLLQX_SetActive_Device ? fnDLLQX_SetActive_Device(m_wVID, m_wPID) : 1; });
      // A handle kept from start-up is closed before the test takes its place.
      if (m_hDevice != nullptr) CloseHidDevice(m_hDevice);
      if (OpenHidAndProbe(kPollProbeTries) == 1) {
        ShowDeviceState(1, -1);
        EndpointStep();
        SetMicMute(0);
        SetMicMonitor(0);
        if (MicProgressImage != nullptr) MicProgressImage->SetWidth(0);
        ReapplySettings(false, false);
      }
    }
  }
  // Device changes that came while the tick processed messages.
  if (!m_PendingDeviceChanges.empty()) {
    PendingDeviceChange next = std::move(m_PendingDeviceChanges.front());
    m_PendingDeviceChanges.erase(m_PendingDeviceChanges.begin());
    RunDeviceChange(next.event, reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(next.record.data()));
  }
}

// ---------------------------------------------------------------- removal

void TAudioMainForm::DeviceRemoval(DEV_BROADCAST_DEVICEINTERFACE_W* record) {
  m_RingLED.ClearExectItemVector();
  if (record == nullptr || !IsHidInterface(record->dbcc_classguid)) return;
  uint16_t vid = 0, pid = 0;
  ParseVidPid(record->dbcc_name, &vid, &pid);
  if (vid != m_wVID || pid != m_wPID) return;

  m_bEndpointFound = 0;
  m_bEncGpioSeen = 0;
  ShowDeviceState(0, kLabelUnactive);
  ResetFeatureStates();
  ShowPage(m_nCurrentPage);

  if (m_hDevice != nullptr) {
    CloseHidDevice(m_hDevice);
    m_hDevice = nullptr;
    m_bDeviceActive = 0;
    ReleaseAudioEndpoint(m_pAudioEndpoint);
    // The level meter is stopped and closed before its input is given up.
    StopMicMeter();
    m_hWaveIn = nullptr;
    // The LED worker and its wake event stay: the worker starts once per run
    // and waits on that event.
    m_nArrivalCount = 0;
  }
}
