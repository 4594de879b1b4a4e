// The main window's start-up: every part of the control panel is brought into
// its starting state here, in a fixed order, before the message loop runs.
#include "panel/main/USBAudioMain.h"

#include <objbase.h>

#include <cwchar>
#include <future>
#include <memory>

#include "config/AudioConfig.h"
#include "config/DeviceIdMgr.h"
#include "config/ProfileIni.h"
#include "panel/device/AudioEndpoint.h"
#include "panel/device/DeviceLookup.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/GPIOThread.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/NotifyRoute.h"
#include "panel/main/StartUpTrace.h"
#include "panel/skin/SkinRecords.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"
#include "ui/TrayIcon.h"

namespace {

// Tags of the two device indicators.
constexpr int kTagDeviceIn = 54, kTagDeviceOut = 55;
// Language records of the device label.
constexpr int kLabelActive = 11, kLabelUnDriver = 12, kLabelUnactive = 13;
// Skin records of the two LED target check pictures.
constexpr int kLEDCurrentEffectCheckDown = 241, kLEDStartEffectCheckUp = 244;

std::wstring FolderOf(const std::wstring& file) {
  const size_t slash = file.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
}

}  // namespace

bool StartedForServiceBoot() { return std::wcsstr(GetCommandLineW(), L"-serviceboot") != nullptr; }

uint8_t GetOSKind() {
  OSVERSIONINFOEXW extended = {};
  extended.dwOSVersionInfoSize = sizeof(extended);  // 284 bytes
  OSVERSIONINFOW& info = reinterpret_cast<OSVERSIONINFOW&>(extended);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&info)) {
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);  // 276 bytes
    if (!GetVersionExW(&info)) return 0;
  }
#pragma GCC diagnostic pop
  const DWORD platform = info.dwPlatformId, major = info.dwMajorVersion, minor = info.dwMinorVersion;
  if (platform == VER_PLATFORM_WIN32_WINDOWS && major == 4 && minor == 10) return 1;
  if (platform == VER_PLATFORM_WIN32_NT && major == 5 && minor == 0) return 2;
  if (platform == VER_PLATFORM_WIN32_WINDOWS && major == 4 && minor == 90) return 3;
  if (platform == VER_PLATFORM_WIN32_NT && major == 5 && minor == 1) return 4;
  if (platform == VER_PLATFORM_WIN32_NT && major >= 6) return 6;
  return 0;
}

TAudioMainForm::TAudioMainForm(ui::TComponent* owner, const TStartUp& startUp) : TAudioMainForm(owner, false) {
  // An error raised here ends the program through the top-level handler; the
  // destructor then runs on a window whose start-up did not finish, so it
  // neither writes settings nor touches the device.
  const int bound = ReadStartUpFiles(startUp);
  BuildWindow();
  StartUp(startUp, bound);
  // Later reads see the file as it is then.
  m_pStartUpConfig.reset();
}

int TAudioMainForm::ReadStartUpFiles(const TStartUp& startUp) {
  StartUpTrace(L"start-up begins");
  if (g_hGPIOEvent == nullptr) g_hGPIOEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);

  const int bound = Open_DLLQX_UsbAudio72xx(startUp.sdkLibrary.c_str());
  StartUpTrace(L"SDK library bound");
  if (bound != 0) return bound;

  const std::wstring programFile =
      startUp.programFile.empty() ? ui::Application->ExeName() : startUp.programFile;
  m_strProgramPath = FolderOf(programFile);

  m_uMsgAppExit = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");
  m_uMsgEffectExit = RegisterWindowMessageW(L"WM_AUDIO_EFFECT_EXIT");
  m_uMsgExitResume = RegisterWindowMessageW(L"WM_APP_EXIT_RESUME");

  m_byOSKind = GetOSKind();
  m_bFormActivated = 0;
  m_bOldOS = LOBYTE(LOWORD(GetVersion())) <= 5 ? 1 : 0;

  // The file is read once for the folder record and the options below.
  m_pStartUpConfig = std::make_unique<IniFileReader>(m_strProgramPath + L"AudioConfig.cfg");
  ReadAudioConfig(L"AudioConfig.cfg", programFile, &m_AppFolderPath, m_pStartUpConfig.get());
  // The device-ID list is read and checked on a thread of its own while the
  // configuration, the menus and the skin are read; the device search takes
  // it (and waits for it when it is not done).
  m_StartUpIdList = std::async(std::launch::async, [file = m_AppFolderPath.SourceFolderFullPath + L"AudioConfig.cfg"] {
    auto list = std::make_unique<CDeviceIdMgr>();
    list->LoadIdGroupFromConfig(file, L"USB_VID_PID");
    return list;
  });
  g_hLEDEvent = nullptr;

  CopySkinText(m_tcUserFolder, 128, m_AppFolderPath.InstallFolderName.c_str());
  ReadLanguageSkinChoice(m_tcLanguage, m_tcSkin);
  ChooseResolutionFolder();
  StartSkinPictureDecode();

  wchar_t value[32];
  ReadConfigOption(L"Version", L"OldVersion", value, 32);
  m_nOldVersion = SkinLenientInt(value);
  ReadConfigOption(L"Version", L"DefaultIni", value, 32);
  m_nDefaultIni = SkinLenientInt(value);
  ReadConfigOption(L"Mic", L"Monitor", value, 32);
  m_nMonitor = value[0] == L'\0' ? 1 : SkinLenientInt(value);
  LoadAudioConfig_DefaultSet();
  LoadAudioConfig_GPIO();
  StartUpTrace(L"configuration read");
  return 0;
}

void TAudioMainForm::StartUp(const TStartUp& startUp, int bound) {
  StartUpTrace(L"main window built");
  // COM for the window's thread while the window lives: the microphone's
  // endpoint is looked up on this thread at the start-up and at every
  // arrival of the device, and the lookup needs it. The endpoint's other
  // calls, and the input method's set-up at the window's first activation,
  // initialise it for their own run; held here, they do not make and tear
  // down the thread's apartment and its window each time.
  HoldWindowCom(true);
  // The window shows once this is done: what the steps below change in its
  // controls reaches it as one region to paint, not as one request each.
  const ui::TInvalidationBatch repaintOnce;
  // The device poll stays off until the very end: no modal box below may let
  // it run on a half-built window.
  Timer1->SetEnabled(false);
  if (bound != 0) {
    wchar_t text[64];
    swprintf(text, 64, L"***** Open_DLLQX_UsbAudio72xx, ret = %d *****", bound);
    ui::ShowMessageBox(nullptr, text, L"", MB_OK);
    OutputDebugStringW(text);
    // The loop ends at the quit without showing the window.
    ui::Application->SetShowMainForm(false);
    PostQuitMessage(0);
    HoldWindowCom(false);
    return;
  }

  LoadTrayIcons();
  wchar_t value[32];
  ReadConfigOption(L"TrayIconHint", L"HintName", value, 32);
  CTrayIcon->SetHint(value);
  if (!m_AppFolderPath.InstallAppTitle.empty()) ui::Application->SetTitle(m_AppFolderPath.InstallAppTitle);
  // Adding the icon waits for the shell's answer: where the window shows
  // first, the icon is added once it has painted (FinishStartUp); a window
  // that goes to the tray at once has its icon before it shows.
  if (!startUp.finishAfterShow || startUp.startsInTray) CTrayIcon->SetVisible(true);
  StartUpTrace(L"icons");

  m_nLanguageCount = BuildLanguageMenu();
  m_nSkinCount = BuildSkinMenu();
  m_nPluginCount = BuildPluginMenu();
  LoadLanguageIni(m_tcLanguage);
  ApplyMainWindowTexts();
  if (m_nPluginCount == 0) ModeMenu->SetVisible(false);
  StartUpTrace(L"menus and texts");

  ReadConfigOption(L"Skin", L"RegionCut", value, 32);
  if (ui::StrToInt(value) != 0) ApplyWindowRegion(SkinFolderPath(m_tcSkin, true) + L"MainForm_Frame.rgn");
  ReadConfigOption(L"Simple", L"Enable", value, 32);
  ui::StrToInt(value);  // checked, not used

  StartUpTrace(L"window region");
  LoadSkinSetting(m_tcSkin);
  StartUpTrace(L"skin settings read");
  LoadLEDColorSkin(m_tcSkin);
  StartUpTrace(L"LED colour skin read");
  ApplySkin();
  StartUpTrace(L"skin pictures applied");
  ApplyMainWindowTexts();
  // The window has its size: its back buffer's memory comes in meanwhile.
  PrepareBackBuffer();
  StartUpTrace(L"skin applied");

  // The device search.
  {
    const std::unique_ptr<CDeviceIdMgr> list = m_StartUpIdList.get();
    std::wstring id;
    if (FindPresentDevice(&g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, list.get(), &id) != 1)
      FindPresentDevice(&g_guidAudioDeviceClass, g_szDeviceIdCompareTemplate, list.get(), &id);
    ParseVidPid(id.c_str(), &m_wVID, &m_wPID);
  }
  if (fnDLLQX_SetActive_Device(m_wVID, m_wPID) != 0) {
    Sleep(10);
    fnDLLQX_SetActive_Device(m_wVID, m_wPID);
  }

  m_hDevice = FindHidDevice(m_wVID, m_wPID);
  if (m_hDevice == nullptr) {
    ApplySkinLabel(m_LabelRecords[kLabelUnactive], DeviceActiveLabel, 1);
    m_bDeviceActive = m_bSync = 0;
  } else if (NYX_Set_DEVICE_SYMBOLIC_NAME(m_wVID, m_wPID) == 0) {
    ApplySkinLabel(m_LabelRecords[kLabelActive], DeviceActiveLabel, 1);
    m_bDeviceActive = m_bSync = 1;
  } else {
    ApplySkinLabel(m_LabelRecords[kLabelUnDriver], DeviceActiveLabel, 1);
    m_bDeviceActive = m_bSync = 0;
  }
  int indicator = m_bDeviceActive;
  TwoStatusButtonChange(kTagDeviceIn, &indicator);
  indicator = indicator ? 0 : 1;
  TwoStatusButtonChange(kTagDeviceOut, &indicator);
  StartUpTrace(L"device found");

  CreateLEDShapes();
  InitConfigImage();
  for (int index = 0; index < 4; ++index) RefreshEQPreset(index);
  if (m_nDefaultIni == 1) {
    LoadDefaultProfile(m_tcUserFolder);
    LoadDefaultEnableFlags(m_tcUserFolder);
  }
  InitFBM();
  SetDefaultEffect();
  ShowEffectButtons(m_nCurrentEffect);
  StartUpTrace(L"LED shapes, presets, default profile");

  for (int i = 0; i < SPEAKER_COUNT; ++i) m_fSpeakerRadius[i] = m_fSpeakerAngle[i] = 0.0f;
  Virtual7ch1Block geometry = {};
  ComputeSpeakerGeometry(m_SpeakerPos, &geometry);

  if (m_bDeviceActive == 1) {
    uint32_t extension = 0;
    QueryExtensionValue(&extension);
    fnDLLQX_SetVirtual7ch1_OnOff(0);
    SendVirtual7ch1(0);
    extension = 0;
    ExchangeExtensionParameter(0, &extension);
    ResetMic();
    m_pAudioEndpoint = FindAudioEndpoint(m_wVID, m_wPID);
    if (m_pAudioEndpoint != nullptr || m_byOSKind != 6) {
      StartMicMeter();
      RefreshMic();
      StopMicMeter();
      m_bEndpointFound = 1;
    }
    fnDLLQX_SetVirtual7ch1_Scalar(m_fV7ch1Scalar);
  }
  ResetVirtual7ch1();
  InitSpeakerLayout();
  ApplyExtensionEffect(1);
  StartUpTrace(L"device set up");

  device::Notify().Register(Handle(), m_hDevNotify);
  if (m_pAudioEndpoint != nullptr) ReleaseAudioEndpoint(m_pAudioEndpoint);

  ShowBeeImage(0);
  ShowPage(1);
  LoadLastProfile(m_tcUserFolder);
  StartUpTrace(L"last profile loaded");

  if (m_bDeviceActive == 1) {
    if (m_iLEDPageMode == 3 || m_iLEDPageMode == 4) {
      Sleep(100);  // the device settles before its LED micro-controller is read
      if (m_bLEDFromMCU == 1) {
        ClearRegister100Bit0(1);
        m_RingLED.LoadFromEEPROM(m_bLEDFromMCU);
        m_RingLED.LoadStartEffectFromEEPROM();
        ClearRegister100Bit0(0);
        SendHIDCommit();
      }
      m_nLEDEffect = m_RingLED.m_nEEPROMCurrentEffect;
      m_RingLED.ChangeCurEffect(m_nLEDEffect);
    }
  }

  ApplySkinImage(m_ImageRecords[kLEDCurrentEffectCheckDown], LEDCurrentEffectCheckImage);
  ShowImageOnPage(m_ImageRecords[kLEDCurrentEffectCheckDown], LEDCurrentEffectCheckImage, m_nCurrentPage);
  ApplySkinImage(m_ImageRecords[kLEDStartEffectCheckUp], LEDStartEffectCheckImage);
  ShowImageOnPage(m_ImageRecords[kLEDStartEffectCheckUp], LEDStartEffectCheckImage, m_nCurrentPage);
  SelectLEDEffectImages();
  StartUpTrace(L"LED memory read");

  if (m_bNoLastProfile == 1) {
    // With no last profile: the per-device noise cancellation and voice effect
    // values, the feature maps read first so that a listed device is served.
    LoadENCAndVoiceMagic();
  }
  if (m_nGPIOMode == 1) ReadGPIOAndSetUI();
  StartUpTrace(L"noise cancellation, voice effect, GPIO");
  if (m_bDeviceActive == 1) {
    if (m_bEQFromEEPROM == 1) {
      SyncEQFromDevice();
      SyncEQFromDevice();
    }
    if (m_b3DFromEEPROM == 1) {
      Sync3DFromDevice();
      Sync3DFromDevice();
    }
    if (m_bGPIOEnable == 1) {
      ScanENCGPIO();
    } else if (m_bENCSupported == 1 && m_iEncButtonMode == 1 && SetEncGpioMode() == 0) {
      ScanENCGPIO();
    }
    StartUpTrace(L"equalizer, 3D and GPIO from the device");
  }
  if (startUp.finishAfterShow) {
    // The window shows as it will stay; the rest runs once it has painted,
    // in the same order, before any input of the user's (AppMessageHook) and
    // before the OnShow work.
    m_bStartUpTailPending = 1;
    OnShow = [this](ui::TObject*) {
      m_bFormShowPending = true;
      PostMessageW(Handle(), kMsgFinishStartUp, 0, 0);
    };
    return;
  }
  FinishStartUp();
}

void TAudioMainForm::HoldWindowCom(bool hold) {
  if (hold && !m_bWindowCom) {
    m_bWindowCom = SUCCEEDED(CoInitialize(nullptr));
  } else if (!hold && m_bWindowCom) {
    m_bWindowCom = false;
    CoUninitialize();
  }
}

void TAudioMainForm::StartCommonControlsLoad() {
  if (m_bStartUpComplete == 1 || m_CommonControlsLoad.joinable()) return;
  m_CommonControlsLoad = std::jthread(ui::PrepareCommonControls);
}

void TAudioMainForm::FinishStartUp() {
  // The icon's add waits for the shell: it runs while the LED colours are
  // sent, and the start-up is done once the icon is there.
  if (!CTrayIcon->Visible()) CTrayIcon->SetVisible(true);
  if (m_bDeviceActive == 1) {
    StartMultiColorLED();
    StartUpTrace(L"LED colour page");
  }
  m_nArrivalCount = 0;
  StartGPIOThread();
  if (m_bDeviceActive == 1 && m_bEQEnable != 0) SetEQOnOff(m_bEQEnable);
  // The hidden windows put off until the window had painted (BuildWindow),
  // once the library they are made from has loaded.
  StartCommonControlsLoad();
  if (m_CommonControlsLoad.joinable()) m_CommonControlsLoad.join();
  CreateLateHandles();

  m_RingLED.m_nDefaultBreatheSpeed = m_nSkinBreatheSpeed;
  m_RingLED.m_nDefaultRainbowSpeed = m_nSkinRainbowSpeed;
  m_RingLED.m_nDefaultMultiBreatheSpeed = m_nSkinMultiBreatheSpeed;
  m_RingLED.m_nDefaultRingSpeed = m_nSkinRingSpeed;
  m_RingLED.m_nDefaultBlinkSpeed = m_nSkinBlinkSpeed;
  m_RingLED.ClearExectItemVector();
  m_nPrevLEDEffect = 0;
  m_bShowLEDWarning = 1;

  // Last: the device poll, when no device is active.
  if (m_bDeviceActive == 0) Timer1->SetEnabled(true);
  CTrayIcon->Added();  // waits for the icon's add
  m_bStartUpComplete = 1;
  StartUpTrace(L"start-up done");
  if (m_bStartUpTailPending == 1) {
    m_bStartUpTailPending = 0;
    OnShow = [this](ui::TObject* sender) { FormShow(sender); };
    if (m_bFormShowPending) {
      m_bFormShowPending = false;
      FormShow(this);
    }
    for (const MSG& held : m_HeldInput) PostMessageW(held.hwnd, held.message, held.wParam, held.lParam);
    m_HeldInput.clear();
  }
  OutputDebugStringW(m_bDeviceActive == 1 ? L"[TAudioMainForm] start-up done, device active\n"
                                          : L"[TAudioMainForm] start-up done, no active device\n");
  // The trace's lines go out after the done line: each debug line waits for
  // its reader, so written earlier they would lengthen the start they time.
  StartUpTraceFlush();
}

void TAudioMainForm::FormCreate(ui::TObject* Sender) {
  ui::Application->OnMessage = [this](MSG& msg, bool& handled) { AppMessageHook(msg, handled); };
  m_bAppHookInstalled = true;
}

void TAudioMainForm::FormActivate(ui::TObject* Sender) {
  if (m_bFormActivated == 1) return;
  m_bFormActivated = 1;
  if (StartedForServiceBoot()) {
    OutputDebugStringW(L"-serviceboot");
    PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
}
