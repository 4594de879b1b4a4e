// The main window's start-up end to end against the virtual device, what a
// failed start-up leaves behind, and the shut-down's device state.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/RegistryHelpers.h"
#include "panel/device/AudioCommand.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/EndpointRoute.h"
#include "panel/main/MicrophonePage.h"
#include "panel/skin/SkinIni.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/support/MainWindowSetup.h"
#include "tests/support/MouseDriver.h"
#include "tests/support/VirtualSoundControl.h"
#include "ui/ExtCtrls.h"
#include "ui/MediaPlayer.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"
#include "ui/TrayIcon.h"

namespace maintest {
namespace {

constexpr uint16_t kVid = 0x1D6F, kPid = 0x72A4;

int ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// The installer's per-device maps, gone while it lives and after it.
struct FeatureMapsCleared {
  FeatureMapsCleared() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software"); }
  ~FeatureMapsCleared() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software"); }
  FeatureMapsCleared(const FeatureMapsCleared&) = delete;
  FeatureMapsCleared& operator=(const FeatureMapsCleared&) = delete;
};

using StartUpTest = MainWindowTest;

// The microphone's endpoint is looked up on the window's thread at every
// arrival of the device, long after the start-up, and the lookup's
// enumerator needs COM there: the thread keeps it while the window lives.
TEST_F(StartUpTest, TheWindowsThreadKeepsCOMWhileTheWindowLives) {
  auto threadHasCom = [] {
    const HRESULT result = CoInitialize(nullptr);
    if (SUCCEEDED(result)) CoUninitialize();
    return result == S_FALSE;
  };
  ASSERT_FALSE(threadHasCom()) << "the thread starts without COM";
  StartUp();
  ASSERT_EQ(1, form_->m_bStartUpComplete);
  EXPECT_TRUE(threadHasCom());
  const std::unique_ptr<device::EndpointRoute> endpoint = device::CreateWin32EndpointRoute();
  std::vector<device::CaptureEndpointInfo> endpoints;
  EXPECT_EQ(device::kRouteOk, endpoint->ListActiveCaptureEndpoints(endpoints));
  form_.reset();
  EXPECT_FALSE(threadHasCom()) << "the window's hold ends with it";
}

TEST_F(StartUpTest, BuildsTheWindowFromTheShippedProgramFolder) {
  StartUp();
  TAudioMainForm& f = *form_;
  EXPECT_EQ(1, f.m_bStartUpComplete);
  EXPECT_EQ(testsupport::ProgramFolder(), f.m_strProgramPath);
  EXPECT_NE(0u, f.m_uMsgAppExit);
  EXPECT_EQ(RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT"), f.m_uMsgAppExit);
  EXPECT_EQ(RegisterWindowMessageW(L"WM_AUDIO_EFFECT_EXIT"), f.m_uMsgEffectExit);
  EXPECT_EQ(RegisterWindowMessageW(L"WM_APP_EXIT_RESUME"), f.m_uMsgExitResume);
  EXPECT_EQ(6, f.m_byOSKind) << "Wine reports a version 6 system";
  EXPECT_STREQ(f.m_AppFolderPath.InstallFolderName.c_str(), f.m_tcUserFolder);
  EXPECT_EQ(f.m_AppFolderPath.InstallAppTitle, ui::Application->Title());
  EXPECT_GE(f.m_nLanguageCount, 3);
  EXPECT_EQ(0, f.m_nPluginCount);
  EXPECT_FALSE(f.ModeMenu->Visible()) << "no plug-in ships: the Plugin menu is hidden";
  EXPECT_NE(nullptr, f.m_hDevNotify);
  EXPECT_FLOAT_EQ(2.0f, f.m_fV7ch1Scalar);
  EXPECT_EQ(0, f.m_nPrevLEDEffect);
  EXPECT_EQ(1, f.m_bShowLEDWarning);
  // The tray icon shows the configured icon, at the index the list handed back.
  EXPECT_TRUE(f.CTrayIcon->Visible());
  EXPECT_TRUE(f.CTrayIcon->Added()) << "the notification area took the icon";
  EXPECT_EQ(1, f.ImageList.Count());
  EXPECT_EQ(0, f.CTrayIcon->IconIndex());
  EXPECT_NE(nullptr, f.CTrayIcon->CurrentIcon());
  {
    // The notification area is given the icon file's small picture, 16 x 16.
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(f.CTrayIcon->CurrentIcon(), &info));
    BITMAP picture = {};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
    EXPECT_EQ(16, picture.bmWidth);
    EXPECT_EQ(info.hbmColor != nullptr ? 16 : 32, picture.bmHeight);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  EXPECT_EQ(L"72xx Audio", f.CTrayIcon->Hint());
  EXPECT_FALSE(ui::Application->Icon().Empty());
  EXPECT_EQ(nullptr, AudioMainForm) << "only the application object sets the window pointer";
  {
    // Shown, the window stands in the middle of the screen.
    f.Show();
    RECT window = {};
    ASSERT_TRUE(GetWindowRect(f.Handle(), &window));
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left)) / 2, window.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top)) / 2, window.top);
  }

  // The device after construction.
  EXPECT_EQ(kVid, vdev().Feature("ActiveVendorId"));
  EXPECT_EQ(kPid, vdev().Feature("ActiveProductId"));
  EXPECT_EQ(0, vdev().Feature("EncOn"));
  EXPECT_EQ(0, vdev().Feature("Virtual7ch1On"));
  EXPECT_FLOAT_EQ(2.0f, vdev().FeatureFloat("Virtual7ch1Scalar"));
  EXPECT_EQ(1, vdev().Feature("AppliedValue"));
}

TEST_F(StartUpTest, DeviceStateDecidesLabelIndicatorsAndPoll) {
  struct Case {
    const char* what;
    int (*prepare)();
    int active;
    int labelRecord;  // 11 active, 12 no driver, 13 no device
    uint16_t vid;
  };
  const Case cases[] = {
      {"device with its driver", [] { return 0; }, 1, 11, kVid},
      {"filter driver missing", [] { return vdev().SetDriverInstalled(false); }, 0, 12, kVid},
      {"no HID interface yet", [] { return vdev().SetHidPresent(false); }, 0, 13, kVid},
      {"unplugged", [] { return vdev().Unplug(); }, 0, 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, c.prepare());
    StartUp();
    TAudioMainForm& f = *form_;
    EXPECT_EQ(c.active, f.m_bDeviceActive);
    EXPECT_EQ(c.active, f.m_bSync);
    EXPECT_EQ(c.vid, f.m_wVID);
    EXPECT_EQ(c.vid == 0 ? 0 : kPid, f.m_wPID);
    EXPECT_EQ(std::wstring(f.m_LabelRecords[c.labelRecord].Text), f.DeviceActiveLabel->Caption());
    EXPECT_EQ(c.active == 0, f.Timer1->Enabled()) << "the poll runs only without an active device";
    // Active: both indicators Up; otherwise both Down.
    const int inRecord = c.active ? 22 : 23, outRecord = c.active ? 24 : 25;
    EXPECT_TRUE(testsupport::ShowsRecord(f, inRecord, f.DeviceInImage));
    EXPECT_TRUE(testsupport::ShowsRecord(f, outRecord, f.DeviceOutImage));
    form_.reset();
  }
}

// A first start (no last profile) begins with the device's virtual 7.1 off
// and the microphone's boost and mute buttons off, whatever the device held
// before: virtual 7.1 that another program left on is switched off, and a
// microphone without an automatic gain control, whose boost and mute are then
// not read back, starts with both buttons off all the same.
TEST_F(StartUpTest, AFirstStartBeginsWithVirtual7ch1AndTheMicrophoneButtonsOff) {
  struct Case {
    const char* what;
    int (*prepare)();
  };
  const Case cases[] = {
      {"the device as it comes", [] { return 0; }},
      {"virtual 7.1 left on through the maker's library",
       [] {
         HMODULE library = LoadLibraryW(DLLQX_LIBRARY_NAME);
         if (library == nullptr) return -1;
         using SetOnOff = int(WINAPI*)(int);
         const auto set = reinterpret_cast<SetOnOff>(
             reinterpret_cast<void (*)()>(GetProcAddress(library, "DLLQX_SetVirtual7ch1_OnOff")));
         if (set != nullptr) set(1);
         FreeLibrary(library);
         return vdev().Feature("Virtual7ch1On") == 1 ? 0 : -2;
       }},
      {"a microphone without an automatic gain control", [] { return vdev().SetAutoGainPresent(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    DeleteUserFiles();
    ASSERT_EQ(0, c.prepare());
    StartUp();
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(0, vdev().Feature("Virtual7ch1On"));
    EXPECT_EQ(0, f.m_b7ch1Enable);
    EXPECT_EQ(0, f.m_bMicBoost);
    EXPECT_EQ(0, f.m_bMicMute);
    form_.reset();
  }
}

// With the shipped skin (the LED colour page) the start-up hands the page's
// seven colours to the device once it has one: the colour step first, then
// the colours in order, whichever of the window and its LED worker sends
// them. With no device at start nothing goes out.
TEST_F(StartUpTest, TheLEDColourPageSendsItsColoursOnceTheDeviceIsActive) {
  const auto ledCalls = [] {
    std::vector<std::string> calls;
    for (const testsupport::LoggedCall& call : vdev().Calls()) {
      if (call.operation.find("SetRGB_Step") != std::string::npos) calls.push_back("step");
      if (call.operation.find("SetRGB_Color") == std::string::npos) continue;
      const bool byId = call.operation.find("_ById") != std::string::npos;
      char text[32];
      std::snprintf(text, sizeof text, "colour %u: %06X", static_cast<unsigned>(call.args[byId ? 1 : 0]),
                    static_cast<unsigned>(call.args[byId ? 2 : 1]));
      calls.push_back(text);
    }
    return calls;
  };
  for (const bool device : {true, false}) {
    SCOPED_TRACE(device ? "device active" : "no device");
    ASSERT_EQ(0, vdev().Reset());
    if (!device) {
      ASSERT_EQ(0, vdev().Unplug());
    }
    StartUp();
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_iLEDPageMode) << "the shipped skin's LED colour page";
    ASSERT_EQ(device ? 1 : 0, f.m_bDeviceActive);
    std::vector<std::string> expected;
    if (device) {
      expected.push_back("step");
      for (int i = 1; i <= 7; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "colour %d: %06X", i, static_cast<unsigned>(f.m_clrLEDColor[i - 1]));
        expected.push_back(text);
      }
    }
    // The worker may still be sending when the window is made.
    const DWORD start = GetTickCount();
    while (ledCalls().size() < expected.size() && GetTickCount() - start < 60000) Sleep(5);
    Sleep(300);  // a worker's pass that would send them again has had its time
    EXPECT_EQ(expected, ledCalls());
    form_.reset();
  }
}

// A first start (no last profile) with a device the installer listed:
// noise cancellation and the voice effect come from the registry's maps, and
// their switches act when clicked. The shipped configuration reads the
// shared map; with IndependentEncVMRGB=1 each feature has its own.
TEST_F(StartUpTest, AFirstStartServesTheNoiseCancellationAndVoiceMapsOfAListedDevice) {
  const FeatureMapsCleared clearMaps;
  const std::wstring device = L"VID_1D6F&PID_72A4";
  struct Case {
    const char* what;
    bool independent;
    std::vector<std::pair<const wchar_t*, DWORD>> maps;  // subkey of "NYX 72xx Software", value
    int level;
  } const cases[] = {
      {"the shipped configuration", false, {{L"\\EncValueMap", 17}}, 17},
      {"independent maps", true, {{L"\\EncValueMap", 9}, {L"\\EncIndepValueMap", 23}, {L"\\VMIndepValueMap", 0}}, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software");
    for (const auto& [map, value] : c.maps)
      ASSERT_EQ(0, WriteRegDword(std::wstring(L"NYX 72xx Software") + map, device, value));
    ASSERT_EQ(0, WriteRegDword(L"NYX 72xx Software", L"VoiceMagicEnable", 1));
    ASSERT_EQ(0, WriteRegDword(L"NYX 72xx Software", L"VoiceMagicLevel", 19));  // mode 2
    ASSERT_TRUE(UserFiles().empty()) << "no last profile";
    testsupport::TempFolder program(L"program");
    if (c.independent) {
      CopyTree(testsupport::ProgramFolder(), program.Path());
      std::string config = testsupport::ReadFileBytes(program / L"AudioConfig.cfg");
      const size_t at = config.find("IndependentEncVMRGB=0");
      ASSERT_NE(std::string::npos, at);
      config[at + std::strlen("IndependentEncVMRGB=")] = '1';
      ASSERT_TRUE(testsupport::WriteFile(program / L"AudioConfig.cfg", config));
    }
    ASSERT_EQ(0, vdev().Reset());

    StartUp(c.independent ? program.Path() : testsupport::ProgramFolder());
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(c.independent ? 1 : 0, f.m_bSupportIndepENCVMRGB);
    EXPECT_EQ(1, f.m_bNoLastProfile);
    EXPECT_EQ(c.level, f.m_nENCValue);
    int32_t level = 0;
    std::memcpy(&level, vdev().EncParams().data() + 8, 4);
    EXPECT_EQ(c.level, level) << "the level reached the device";
    EXPECT_EQ(2, f.m_nVoiceMagicMode);
    EXPECT_EQ(1, vdev().Feature("VoiceMagicOn"));
    EXPECT_EQ(7, vdev().Feature("VoiceMagicLevel"));

    testsupport::MouseDriver mouse(f);
    mouse.Click(*f.PageENCImage);
    EXPECT_EQ(std::to_wstring(c.level), f.ENCValueLabel->Caption());
    boxes_.clear();
    mouse.Click(*f.ENCFunctionImage);
    EXPECT_TRUE(boxes_.empty()) << "refused: " << testsupport::Narrow(boxes_.empty() ? L"" : boxes_[0].text);
    EXPECT_EQ(1, f.m_bENCEnable);
    EXPECT_EQ(1, vdev().Feature("EncOn"));
    mouse.Click(*f.PageVMEffectImage);
    boxes_.clear();
    mouse.Click(*f.VMEffect3Image);
    EXPECT_TRUE(boxes_.empty()) << "refused: " << testsupport::Narrow(boxes_.empty() ? L"" : boxes_[0].text);
    EXPECT_EQ(3, f.m_nVoiceMagicMode);
    form_.reset();
    DeleteUserFiles();
  }
}

// A last profile may leave the equalizer and 3D to the device: at start-up
// the preset the device keeps (and its 3D flag) then replaces the profile's
// own, on the page and in the device's registers; with the flags off the
// profile's values stand.
TEST_F(StartUpTest, ALastProfileLeavesTheEqualizerAnd3DToTheDeviceWhenItSaysSo) {
  // The device keeps preset 3 with the gains 0, 512, 2048, 4095, 3072, the
  // equalizer on and the 3D flag set; the window takes (gain + 1024) / 2.
  const uint8_t stored[8] = {0x00, 0x00, 0x20, 0x00, 0xF8, 0xFF, 0x00, 0x1C};
  const int deviceGains[5] = {0x200, 0x300, 0x600, 0x9FF, 0x800};
  const int profileGains[5] = {0x300, 0x480, 0x500, 0x700, 0x880};
  struct Case {
    const char* what;
    int eqFromDevice, threeDFromDevice;
    bool deviceGainsShown;
    int threeDAfter;
  } const cases[] = {
      {"both from the profile", 0, 0, false, 0},
      {"the equalizer from the device", 1, 0, true, 0},
      {"the equalizer and 3D from the device", 1, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteUserFiles();
    char profile[512];
    std::snprintf(profile, sizeof profile,
                  "[EQ]\r\nS1=0x%X,0x%X,0x%X,0x%X,0x%X,1\r\nEQEN=1\r\nEQFromEEPROM=%d\r\n"
                  "[3D]\r\n3DEN=0\r\n3DFromEEPROM=%d\r\n",
                  profileGains[0], profileGains[1], profileGains[2], profileGains[3], profileGains[4],
                  c.eqFromDevice, c.threeDFromDevice);
    ASSERT_TRUE(testsupport::WriteFile(appData_.Path() + L"Velmora 72xx Audio\\LastProfile.ini", profile));
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8D, 0x01));  // the stored gains are valid
    ASSERT_EQ(0, vdev().SetI2C(0x50, 0x8E, 0x12));  // preset 3 selected
    for (int i = 0; i < 8; ++i) ASSERT_EQ(0, vdev().SetI2C(0x51, static_cast<uint8_t>(0x20 + i), stored[i]));

    StartUp();
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    ASSERT_EQ(0, f.m_bNoLastProfile) << "the last profile was taken";
    ui::TLabel* const values[5] = {f.EQ60HzValueLabel, f.EQ300HzValueLabel, f.EQ1200HzValueLabel,
                                   f.EQ3600HzValueLabel, f.EQ12000HzValueLabel};
    for (int band = 0; band < 5; ++band) {
      SCOPED_TRACE(band);
      const int gain = c.deviceGainsShown ? deviceGains[band] : profileGains[band];
      wchar_t hex[8];
      swprintf(hex, 8, L"%x", gain);
      EXPECT_EQ(std::wstring(hex), values[band]->Caption()) << "the page";
      const uint16_t reg = static_cast<uint16_t>(0x120 + 2 * band);
      EXPECT_EQ(gain, vdev().Register(reg) | ((vdev().Register(static_cast<uint16_t>(reg + 1)) & 0x0F) << 8))
          << "the device's band register";
    }
    EXPECT_EQ(1, f.m_bEQEnable);
    EXPECT_EQ(1, vdev().Feature("EqOn"));
    EXPECT_EQ(c.threeDAfter, f.m_b3DEnable);
    EXPECT_EQ(c.threeDAfter, vdev().Feature("3DOn"));
    EXPECT_TRUE(testsupport::ShowsRecord(f, c.threeDAfter ? 30 : 29, f.EQ3DENImage)) << "the 3D switch";
    form_.reset();
  }
}

// The equalizer's reset without a default profile takes the factory gains,
// which the start-up loads: flat, on the page and in the device's registers,
// whatever the last profile gave the preset.
TEST_F(StartUpTest, TheEqualizerResetWithoutADefaultProfileGivesTheFactoryGains) {
  DeleteUserFiles();
  ASSERT_TRUE(testsupport::WriteFile(appData_.Path() + L"Velmora 72xx Audio\\LastProfile.ini",
                                     "[EQ]\r\nS1=0x300,0x480,0x500,0x700,0x880,1\r\nEQEN=1\r\n"));
  StartUp();
  TAudioMainForm& f = *form_;
  ASSERT_EQ(1, f.m_bDeviceActive);
  ASSERT_EQ(1, f.m_bEQEnable);
  ASSERT_EQ(1, f.m_nEQPreset);
  ASSERT_EQ(0x300, vdev().Register(0x120) | ((vdev().Register(0x121) & 0x0F) << 8)) << "the profile's gain";
  f.m_nDefaultIni = 0;
  f.m_bSync = 1;
  f.EQResetImageClick(nullptr);
  ui::TLabel* const values[5] = {f.EQ60HzValueLabel, f.EQ300HzValueLabel, f.EQ1200HzValueLabel,
                                 f.EQ3600HzValueLabel, f.EQ12000HzValueLabel};
  for (int band = 0; band < 5; ++band) {
    SCOPED_TRACE(band);
    EXPECT_EQ(L"400", values[band]->Caption()) << "the page";
    const uint16_t reg = static_cast<uint16_t>(0x120 + 2 * band);
    EXPECT_EQ(0x400, vdev().Register(reg) | ((vdev().Register(static_cast<uint16_t>(reg + 1)) & 0x0F) << 8))
        << "the device's band register";
  }
}

// The device's buttons reach the window from the start when the configuration
// gives them work: a switch mode ([GPIO] MODE=1) or a noise-cancellation
// button (EncButtonMode=1) on a device listed for noise cancellation.
// Otherwise the device is not asked for its button reports.
TEST_F(StartUpTest, TheDeviceButtonsReachTheWindowWhenTheConfigurationGivesThemWork) {
  const FeatureMapsCleared clearMaps;
  using Report = std::array<uint8_t, 5>;
  constexpr Report kReleased = {0x00, 0x00, 0xFF, 0x03, 0x00};  // every input pin reads 1
  constexpr Report kPin2Low = {0x00, 0x00, 0xFB, 0x03, 0x00};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;  // in the shipped AudioConfig.cfg
    bool listedForENC;
    int TAudioMainForm::*flag;  // what a press of GPIO 2 switches on; none: no scan
    const char* feature;        // the same at the device
  } const cases[] = {
      {"the shipped configuration", {}, true, nullptr, nullptr},
      // GPIO 2 switches the equalizer, on at level 0.
      {"switch mode",
       {{"\nMODE=0", "\nMODE=1"},
        {"ENABLE=0,0,0,0,0,0,0,0,0,0", "ENABLE=0,0,1,0,0,0,0,0,0,0"},
        {"\nBUTTONMODE=0", "\nBUTTONMODE=1"},
        {"[GPIOFunction]\n", "[GPIOFunction]\n2=F1\n"}},
       false,
       &TAudioMainForm::m_bEQEnable,
       "EqOn"},
      {"a noise-cancellation button on GPIO 2",
       {{"EncButtonMode=0", "EncButtonMode=1"}, {"EncGpio=0", "EncGpio=2"}},
       true,
       &TAudioMainForm::m_bENCEnable,
       "EncOn"},
      {"a noise-cancellation button, the device listed for none",
       {{"EncButtonMode=0", "EncButtonMode=1"}, {"EncGpio=0", "EncGpio=2"}},
       false,
       nullptr,
       nullptr},
  };
  const std::string shipped = testsupport::ReadFileBytes(testsupport::ProgramFolder() + L"AudioConfig.cfg");
  const std::string icon = testsupport::ReadFileBytes(testsupport::ProgramFolder() + L"Calder.ico");
  ASSERT_FALSE(icon.empty()) << "the build draws Calder.ico";
  testsupport::TempFolder program(L"program");
  CopyTree(testsupport::ProgramFolder() + L"Skin\\", program.Path() + L"Skin\\");
  CopyTree(testsupport::ProgramFolder() + L"Language\\", program.Path() + L"Language\\");
  ASSERT_TRUE(testsupport::WriteFile(program / L"Calder.ico", icon));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string config = shipped;
    for (const auto& [from, to] : c.edits) {
      const size_t at = config.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      config.replace(at, from.size(), to);
    }
    ASSERT_TRUE(testsupport::WriteFile(program / L"AudioConfig.cfg", config));
    DeleteUserFiles();
    // The GPIO sections are taken once the user's copy exists, as the installer leaves it.
    ASSERT_TRUE(testsupport::WriteFile(appData_.Path() + L"Velmora 72xx Audio\\AudioConfig.cfg", config));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software");
    if (c.listedForENC) {
      ASSERT_EQ(0, WriteRegDword(L"NYX 72xx Software\\EncValueMap", L"VID_1D6F&PID_72A4", 12));
    }
    ASSERT_EQ(0, vdev().Reset());

    StartUp(program.Path());
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    if (c.flag == nullptr) {
      EXPECT_NE(0, vdev().QueueButtonReport(kReleased)) << "a report has nobody to go to";
    } else {
      EXPECT_EQ(0, f.*c.flag);
      // The window passes over the first noise-cancellation press after the
      // start (and compares each report with the one before): pressed and
      // released until it takes a press, twice at most.
      for (int press = 0; press < 2 && f.*c.flag != 1; ++press) {
        for (const Report& report : {kReleased, kPin2Low}) {
          ASSERT_EQ(0, vdev().QueueButtonReport(report)) << "the device was asked for its buttons";
          ASSERT_EQ(0, vdev().WaitButtonReports());
          for (int pass = 0; pass < 20; ++pass) {
            ui::Application->ProcessMessages();
            Sleep(5);
          }
        }
      }
      EXPECT_EQ(1, f.*c.flag) << "a press of the button switched it on";
      EXPECT_EQ(1, vdev().Feature(c.feature));
    }
    form_.reset();
  }
}

// A skin may put the two LED target checks on the main frame (page 0): the
// window then opens with the current-effect check in its Down look and the
// start-effect check in its Up look.
TEST_F(StartUpTest, LEDTargetChecksOnTheFrameOpenWithTheCurrentEffectChosen) {
  testsupport::TempFolder program(L"program");
  CopyTree(testsupport::ProgramFolder() + L"Skin\\", program.Path() + L"Skin\\");
  CopyTree(testsupport::ProgramFolder() + L"Language\\", program.Path() + L"Language\\");
  for (const wchar_t* file : {L"AudioConfig.cfg", L"Calder.ico"})
    ASSERT_TRUE(CopyFileW((testsupport::ProgramFolder() + file).c_str(), (program / file).c_str(), FALSE));
  std::string skin = testsupport::ReadFileBytes(program / L"Skin\\SkinSetting.ini");
  for (const std::string key : {"LEDCurrentEffectCheckUpImage", "LEDCurrentEffectCheckDownImage",
                                "LEDStartEffectCheckUpImage", "LEDStartEffectCheckDownImage"}) {
    const size_t at = skin.find("\n" + key + "=");
    ASSERT_NE(std::string::npos, at) << key;
    skin.insert(skin.find_first_of("\r\n", at + 1), ",0");
  }
  ASSERT_TRUE(testsupport::WriteFile(program / L"Skin\\SkinSetting.ini", skin));

  StartUp(program.Path());
  TAudioMainForm& f = *form_;
  ASSERT_EQ(0, f.m_ImageRecords[241].Page);
  ASSERT_EQ(1, f.m_nCurrentPage);
  EXPECT_TRUE(f.LEDCurrentEffectCheckImage->Visible());
  EXPECT_TRUE(testsupport::ShowsRecord(f, 241, f.LEDCurrentEffectCheckImage)) << "LEDCurrentEffectCheckDownImage";
  EXPECT_TRUE(f.LEDStartEffectCheckImage->Visible());
  EXPECT_TRUE(testsupport::ShowsRecord(f, 244, f.LEDStartEffectCheckImage)) << "LEDStartEffectCheckUpImage";
}

TEST_F(StartUpTest, FailedBindingShowsItsMessageAndWritesNothing) {
  struct Case {
    const char* what;
    std::wstring library;
    const wchar_t* message;
  };
  const Case cases[] = {
      {"library missing", L"NoSuchSdk72xx.dll", L"***** Open_DLLQX_UsbAudio72xx, ret = 1 *****"},
      {"an entry point missing",
       testsupport::ProgramFolder() + L"sdkvariants\\missing_003\\DLLQX_UsbAudio72xx_x32.dll",
       L"***** Open_DLLQX_UsbAudio72xx, ret = 4 *****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    ASSERT_EQ(0, vdev().ClearCallLog());
    StartUp(testsupport::ProgramFolder(), c.library);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(c.message, boxes_.back().text);
    EXPECT_EQ(0, form_->m_bStartUpComplete);
    EXPECT_FALSE(ui::Application->ShowMainForm()) << "the window is never shown";
    EXPECT_TRUE(DrainQuit()) << "the message loop ends at once";
    EXPECT_FALSE(form_->Timer1->Enabled());
    form_.reset();
    EXPECT_TRUE(vdev().Calls().empty()) << "no device call, construction and shut-down together";
    EXPECT_TRUE(UserFiles().empty()) << "nothing written";
    ui::Application->SetShowMainForm(true);
  }
}

TEST_F(StartUpTest, AnErrorDuringStartUpEndsItWithoutTouchingDeviceOrFiles) {
  const std::string base =
      "[Install]\r\nInstallIconFileName=Calder.ico\r\nInstallFolderName=Calder Test\r\n"
      "InstallAppTitle=Calder Test\r\n[Language]\r\nLanguageFolderName=Language\r\n";
  struct Case {
    const char* what;
    std::string config;
    bool icon;
    bool userCopy;
    bool fails;
  };
  const Case cases[] = {
      {"nothing wrong (no skin or language folder)", base + "[Skin]\r\nSkinFolderName=Skin\r\nRegionCut=0\r\n[Simple]\r\nEnable=0\r\n", true,
       false, false},
      {"RegionCut not a number", base + "[Skin]\r\nSkinFolderName=Skin\r\nRegionCut=yes\r\n[Simple]\r\nEnable=0\r\n", true, false, true},
      {"Simple Enable empty", base + "[Skin]\r\nSkinFolderName=Skin\r\nRegionCut=0\r\n", true, false, true},
      {"LEDFromMCU garbled",
       base + "[Skin]\r\nSkinFolderName=Skin\r\nRegionCut=0\r\n[Simple]\r\nEnable=0\r\n[DefaultSet]\r\nLEDFromMCU=1x\r\n", true, false,
       true},
      {"a GPIO list with an empty item",
       base + "[Skin]\r\nSkinFolderName=Skin\r\nRegionCut=0\r\n[Simple]\r\nEnable=0\r\n[GPIO]\r\nMODE=0\r\nENABLE=1,,1\r\n", true, true,
       true},
      {"the icon missing", base + "[Skin]\r\nSkinFolderName=Skin\r\nRegionCut=0\r\n[Simple]\r\nEnable=0\r\n", false, false, true},
  };
  std::string icon;
  {
    HANDLE file = CreateFileW((testsupport::ProgramFolder() + L"Calder.ico").c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << "the build draws Calder.ico";
    icon.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, icon.data(), static_cast<DWORD>(icon.size()), &read, nullptr);
    CloseHandle(file);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder program(L"program");
    ASSERT_TRUE(testsupport::WriteFile(program / L"AudioConfig.cfg", c.config));
    if (c.icon) {
      ASSERT_TRUE(testsupport::WriteFile(program / L"Calder.ico", icon));
    }
    const std::wstring userCopy = appData_.Path() + L"Calder Test\\AudioConfig.cfg";
    if (c.userCopy) {
      ASSERT_TRUE(testsupport::WriteFile(userCopy, "[Language]\r\n"));
    }
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, vdev().ClearCallLog());
    const uint32_t reports = vdev().Counter("HidOutputReports");
    if (c.fails) {
      EXPECT_THROW(StartUp(program.Path()), ui::Exception);
      EXPECT_EQ(nullptr, form_);
      EXPECT_EQ(reports, vdev().Counter("HidOutputReports"));
      EXPECT_EQ(0u, vdev().Counter("AudioCommands"));
      EXPECT_EQ(0u, vdev().Counter("ControlRequests"));
    } else {
      ASSERT_NO_THROW(StartUp(program.Path()));
      EXPECT_EQ(1, form_->m_bStartUpComplete);
      EXPECT_EQ(0, form_->m_bDeviceActive) << "without a device-ID list no device is taken";
      EXPECT_TRUE(form_->Timer1->Enabled());
      form_.reset();
    }
    // A finished start-up saves the last profile at exit; a failed one
    // writes nothing besides the fixture.
    std::vector<std::wstring> expected;
    if (c.userCopy) expected.push_back(L"Calder Test\\AudioConfig.cfg");
    if (!c.fails) expected.push_back(L"Calder Test\\LastProfile.ini");
    const std::vector<std::wstring> files = UserFiles();
    EXPECT_EQ(expected.size(), files.size());
    for (const std::wstring& file : expected)
      EXPECT_NE(files.end(), std::find(files.begin(), files.end(), file)) << testsupport::Narrow(file);
    for (const std::wstring& file : files) DeleteFileW((appData_.Path() + file).c_str());
  }
}

// With the device active the start-up asks the filter driver for its state,
// sets its parameter 0 to 0 and applies the effect, in that order: a value an
// earlier run left in the driver does not carry over into this one.
TEST_F(StartUpTest, TheFilterDriverIsQueriedSetAndAppliedInOrder) {
  StartUp();
  ASSERT_EQ(1, form_->m_bDeviceActive);
  uint32_t left = 0x5A5A;
  ASSERT_EQ(0, ExchangeExtensionParameter(0, &left));
  ASSERT_EQ(0x5A5A, vdev().Feature("ExtensionParam0"));
  form_.reset();

  ASSERT_EQ(0, vdev().ClearCallLog());
  StartUp();
  ASSERT_EQ(1, form_->m_bDeviceActive);
  std::vector<uint32_t> codes;
  for (const testsupport::LoggedCall& call : vdev().Calls())
    if (call.operation == "Control.IoControl" && call.threadId == GetCurrentThreadId()) codes.push_back(call.args[1]);
  const auto first = [&codes](uint32_t code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
  const ptrdiff_t query = first(0x223190), param = first(0x223028), apply = first(0x8232000);
  const ptrdiff_t none = static_cast<ptrdiff_t>(codes.size());
  ASSERT_LT(query, none) << "the query";
  ASSERT_LT(param, none) << "the parameter";
  ASSERT_LT(apply, none) << "the apply";
  EXPECT_LT(query, param);
  EXPECT_LT(param, apply);
  EXPECT_EQ(0, vdev().Feature("ExtensionParam0")) << "the parameter the earlier run left";
}

TEST_F(StartUpTest, ShutDownLeavesEffectsOffAndNoThreadRunning) {
  const int threadsBefore = ThreadsOfThisProcess();
  StartUp();
  ASSERT_EQ(1, form_->m_bDeviceActive);
  // The default profile's equalizer preset is off: the reset at exit takes
  // that, and the equalizer must still be switched off.
  ASSERT_TRUE(testsupport::WriteFile(form_->UserFolderFile(L"DefaultProfile.ini"),
                                     "[EQ]\r\nS1=1024,1024,1024,1024,1024,0\r\n"));
  form_->m_nDefaultIni = 1;
  form_->m_bEQEnable = 1;
  // Everything on, as a user may leave it.
  ASSERT_EQ(0, NYX_AudioSetOnOff(4, 0, 1));
  ASSERT_EQ(0, NYX_AudioSetOnOff(7, 0, 1));
  ASSERT_EQ(0, SetExtensionEffect(3));
  ASSERT_EQ(0, ApplyExtensionEffect(1));
  form_->SetEQOnOff(1);
  form_->m_b3DEnable = 1;
  form_->Set3DOnOff(1);
  form_->m_b7ch1Enable = 1;
  fnDLLQX_SetVirtual7ch1_OnOff(1);
  ASSERT_EQ(1, vdev().Feature("EncOn"));
  ASSERT_EQ(1, vdev().Feature("EqOn"));
  ASSERT_EQ(1, vdev().Feature("Virtual7ch1On"));
  ASSERT_EQ(1, form_->m_bEQEnable);
  const std::wstring lastProfile = form_->UserFolderFile(L"LastProfile.ini");

  form_.reset();
  // Saved as the user left it, before the device is put back.
  EXPECT_EQ(L"1", ReadProfileText(lastProfile, L"EQ", L"EQEN"));
  EXPECT_EQ(L"1", ReadProfileText(lastProfile, L"3D", L"3DEN"));
  EXPECT_EQ(L"1", ReadProfileText(lastProfile, L"Virtual7ch1", L"7ch1EN"));
  EXPECT_EQ(0, vdev().Feature("Virtual7ch1On"));
  EXPECT_EQ(0, vdev().Feature("EncOn"));
  EXPECT_EQ(0, vdev().Feature("VoiceMagicOn"));
  EXPECT_EQ(0, vdev().Feature("EnvironmentEffect"));
  EXPECT_EQ(0, vdev().Feature("EqOn")) << "the equalizer was on when the shut-down began";
  EXPECT_EQ(0, vdev().Feature("3DOn"));
  EXPECT_EQ(threadsBefore, ThreadsOfThisProcess()) << "every thread of the window ended with it";
}

// The test sound ends first: a user closing the window while it plays does
// not hear its effects switched off before it stops.
TEST_F(StartUpTest, ShutDownEndsTheTestSoundBeforeTheDeviceIsPutBack) {
  // Notes whether 3D was still on at the device when the sound closed.
  struct Player : ui::MediaDriver {
    unsigned Open(const std::wstring&, const std::wstring&) override { return 0; }
    unsigned Play(const std::wstring&) override { return 0; }
    unsigned Close(const std::wstring&) override {
      threeDAtClose.push_back(vdev().Feature("3DOn"));
      return 0;
    }
    unsigned Position(const std::wstring&, unsigned& position) override {
      position = 0;
      return 0;
    }
    unsigned Length(const std::wstring&, unsigned& length) override {
      length = 2000;
      return 0;
    }
    std::vector<int> threeDAtClose;
  } player;
  ui::SetMediaDriverForTesting(&player);
  // The window goes before the player it calls.
  struct Uninstall {
    std::unique_ptr<TAudioMainForm>& form;
    ~Uninstall() {
      form.reset();
      ui::SetMediaDriverForTesting(nullptr);
    }
  } const uninstall{form_};
  StartUp();
  ASSERT_EQ(1, form_->m_bDeviceActive);
  form_->Set3DOnOff(1);
  ASSERT_EQ(1, vdev().Feature("3DOn"));
  form_->BeeCheckBox->SetChecked(true);
  ASSERT_EQ(1, form_->m_bBeeRunning);
  ASSERT_TRUE(player.threeDAtClose.empty());

  form_.reset();
  EXPECT_EQ(std::vector<int>{1}, player.threeDAtClose) << "closed once, while 3D was still on";
  EXPECT_EQ(0, vdev().Feature("3DOn"));
}

TEST_F(StartUpTest, ShutDownWithTheDeviceUnpluggedLeavesItAlone) {
  StartUp();
  ASSERT_EQ(1, form_->m_bDeviceActive);
  ASSERT_EQ(0, vdev().Unplug());
  ASSERT_EQ(0, vdev().ClearCallLog());
  const uint32_t commands = vdev().Counter("AudioCommands");
  const uint32_t requests = vdev().Counter("ControlRequests");
  form_.reset();
  EXPECT_EQ(commands, vdev().Counter("AudioCommands"));
  EXPECT_EQ(requests, vdev().Counter("ControlRequests"));
  EXPECT_TRUE(vdev().CallsOf("Hid.SetOutputReport").empty());
}

TEST_F(StartUpTest, ShutDownFreesOnlyTheLEDShapesMadeAtRunTime) {
  StartUp();
  TAudioMainForm& f = *form_;
  ui::TShape* const own[] = {f.LED01Shape, f.LED02Shape, f.LED03Shape, f.LED04Shape, f.LED05Shape, f.LED06Shape,
                             f.LED07Shape, f.LED08Shape, f.LED09Shape, f.LED10Shape, f.LED11Shape};
  for (int i = 0; i < 11; ++i) ASSERT_EQ(own[i], f.m_pLEDShapes[i]) << "the preview shapes are the form's own";
  for (int i = 11; i < 59; ++i) ASSERT_NE(nullptr, f.m_pLEDShapes[i]);
  std::wstring names[11];
  for (int i = 0; i < 11; ++i) names[i] = own[i]->Name();
  const int components = f.ComponentCount();

  f.FormDestroy(&f);
  EXPECT_EQ(components - 48, f.ComponentCount()) << "the 48 palette shapes made at run time are gone";
  for (int i = 11; i < 59; ++i) EXPECT_EQ(nullptr, f.m_pLEDShapes[i]) << i;
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(own[i], f.FindComponent(names[i])) << "the form's own shape stays with the form";
  f.m_bStartUpComplete = 0;  // the shut-down ran; the destructor does not repeat it
}

// The program's own start shows the window before the last steps; what
// reaches the device from the window's thread, and in which order, is the
// same as when every step runs before the window shows, also with a click the
// user makes while the last steps still run.
TEST_F(StartUpTest, ShowingTheWindowBeforeTheLastStepsKeepsTheDeviceCallsAndTheirOrder) {
  // The calls made on this (the window's) thread; the workers' own timing is theirs.
  const auto ownCalls = [] {
    std::vector<std::string> calls;
    for (const testsupport::LoggedCall& call : vdev().Calls()) {
      if (call.threadId != GetCurrentThreadId()) continue;
      // A HID or control-device call's first argument is the handle, which differs per run.
      const bool onHandle = call.operation.rfind("Hid.", 0) == 0 || call.operation.rfind("Control.", 0) == 0;
      std::string line = call.operation;
      for (int i = onHandle ? 1 : 0; i < 4; ++i) line += ' ' + std::to_string(call.args[i]);
      calls.push_back(line);
    }
    return calls;
  };
  const auto pump = [] {
    for (int idle = 0; idle < 20; ++idle) {
      ui::Application->ProcessMessages();
      Sleep(5);
    }
  };
  struct Run {
    std::vector<std::string> calls;
    int completeBeforeShow = -1;
    bool pollBeforeShow = false, pollAtEnd = false;
    int eqEnable = -1;
  };
  const auto run = [&](bool finishAfterShow, bool device) {
    Run result;
    EXPECT_EQ(0, vdev().Reset());
    if (!device) { EXPECT_EQ(0, vdev().Unplug()); }
    DeleteUserFiles();
    TStartUp startUp;
    startUp.programFile = testsupport::ProgramFolder() + L"Calder.exe";
    startUp.finishAfterShow = finishAfterShow;
    form_ = std::make_unique<TAudioMainForm>(nullptr, startUp);
    form_->AfterConstruction();  // its OnCreate: the application's message hook
    result.completeBeforeShow = form_->m_bStartUpComplete;
    result.pollBeforeShow = form_->Timer1->Enabled();
    form_->Show();
    // The user turns the equalizer on at once.
    const POINT at = testsupport::MouseDriver::CentreOf(*form_->EQEQENImage);
    testsupport::MouseDriver::PostTo(form_->Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON);
    testsupport::MouseDriver::PostTo(form_->Handle(), WM_LBUTTONUP, at, 0);
    const DWORD start = GetTickCount();
    while (form_->m_bStartUpComplete != 1 && GetTickCount() - start < 60000) {
      ui::Application->ProcessMessages();
      Sleep(5);
    }
    pump();
    result.pollAtEnd = form_->Timer1->Enabled();
    result.eqEnable = form_->m_bEQEnable;
    result.calls = ownCalls();
    form_.reset();
    return result;
  };
  SetCursorPos(0, 0);  // the real pointer stays off the window
  for (const bool device : {true, false}) {
    SCOPED_TRACE(device ? "device active" : "no device");
    const Run before = run(false, device);
    const Run after = run(true, device);
    EXPECT_EQ(1, before.completeBeforeShow);
    EXPECT_EQ(0, after.completeBeforeShow) << "the last steps wait for the window";
    EXPECT_FALSE(after.pollBeforeShow) << "the device poll is the last step";
    EXPECT_EQ(!device, after.pollAtEnd);
    EXPECT_EQ(before.eqEnable, after.eqEnable);
    if (device) {
      EXPECT_EQ(1, after.eqEnable) << "the click was taken";
      EXPECT_LT(100u, before.calls.size());
    }
    if (before.calls != after.calls) {
      size_t at = 0;
      while (at < before.calls.size() && at < after.calls.size() && before.calls[at] == after.calls[at]) ++at;
      ADD_FAILURE() << "the calls part at call " << at << " of " << before.calls.size() << " and "
                    << after.calls.size() << ": "
                    << (at < before.calls.size() ? before.calls[at] : std::string("(none)")) << " / "
                    << (at < after.calls.size() ? after.calls[at] : std::string("(none)"));
    }
  }
}

// The tray icon is in the notification area once the start-up is done,
// however the window shows; a window that goes to the tray at once
// ("-serviceboot") has it before it shows.
TEST_F(StartUpTest, TheTrayIconIsThereWhenTheStartUpIsDoneAndBeforeATrayStartShows) {
  struct Case {
    const char* what;
    bool finishAfterShow, startsInTray;
  };
  const Case cases[] = {
      {"every step before the window shows", false, false},
      {"the last steps after the first paint", true, false},
      {"a start in the tray", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStartUp startUp;
    startUp.programFile = testsupport::ProgramFolder() + L"Calder.exe";
    startUp.finishAfterShow = c.finishAfterShow;
    startUp.startsInTray = c.startsInTray;
    form_ = std::make_unique<TAudioMainForm>(nullptr, startUp);
    if (c.startsInTray) {
      EXPECT_TRUE(form_->CTrayIcon->Visible());
      EXPECT_TRUE(form_->CTrayIcon->Added()) << "the icon is there before the window shows";
    }
    form_->Show();
    for (const DWORD start = GetTickCount(); form_->m_bStartUpComplete != 1 && GetTickCount() - start < 60000;) {
      ui::Application->ProcessMessages();
      Sleep(5);
    }
    ASSERT_EQ(1, form_->m_bStartUpComplete);
    EXPECT_TRUE(form_->CTrayIcon->Visible());
    EXPECT_TRUE(form_->CTrayIcon->Added()) << "the notification area took the icon";
    EXPECT_EQ(L"72xx Audio", form_->CTrayIcon->Hint());
    form_.reset();
  }
}

// A program folder as the build ships it (skins, languages, the icon), its
// AudioConfig.cfg the shipped one with each given text replaced.
bool ShippedProgramWith(const testsupport::TempFolder& program,
                        const std::vector<std::pair<std::string, std::string>>& edits) {
  CopyTree(testsupport::ProgramFolder() + L"Skin\\", program.Path() + L"Skin\\");
  CopyTree(testsupport::ProgramFolder() + L"Language\\", program.Path() + L"Language\\");
  if (!CopyFileW((testsupport::ProgramFolder() + L"Calder.ico").c_str(), (program / L"Calder.ico").c_str(), FALSE))
    return false;
  std::string config = testsupport::ReadFileBytes(testsupport::ProgramFolder() + L"AudioConfig.cfg");
  for (const auto& [from, to] : edits) {
    const size_t at = config.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the shipped configuration has no " << from;
      return false;
    }
    config.replace(at, from.size(), to);
  }
  return testsupport::WriteFile(program / L"AudioConfig.cfg", config);
}

// [Version] OldVersion, any number but 0, moves the controls of the pages to
// the older skin layout: their pictures by (392, 104), the slider travels
// and the speaker circle with them; the frame's own controls stay. The speakers keep their places around the listener, so the device
// is sent the same field.
TEST_F(StartUpTest, OldVersionMovesThePageControlsToTheOlderLayout) {
  struct Placed {
    POINT eqSwitch, eqKnob, micKnob, centreSpeaker, pageTab, deviceLabel;
    float centreDistance, centreAngle;
  };
  struct Case {
    const char* what;
    const char* line;  // in place of the shipped OldVersion=0
    bool older;
  } const cases[] = {
      {"the shipped OldVersion=0", "OldVersion=0", false},
      {"OldVersion=3", "OldVersion=3", true},
      {"OldVersion not a number", "OldVersion=yes", false},
  };
  const auto at = [](const ui::TControl* control) { return POINT{control->Left(), control->Top()}; };
  Placed shipped = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder program(L"program");
    // DefaultIni and Monitor are set too: neither moves anything.
    ASSERT_TRUE(ShippedProgramWith(program, {{"OldVersion=0", c.line}, {"DefaultIni=0", "DefaultIni=2"}, {"Monitor=1", "Monitor=3"}}));
    DeleteUserFiles();
    ASSERT_EQ(0, vdev().Reset());
    StartUp(program.Path());
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    ASSERT_EQ(1, f.SkinPageOf(f.EQEQENImage));
    ASSERT_EQ(0, f.SkinPageOf(f.PageEQImage));
    const Placed placed = {at(f.EQEQENImage), at(f.EQ60HzSliderImage), at(f.MicSliderImage),
                           at(f.VirtualCImage), at(f.PageEQImage), at(f.DeviceActiveLabel),
                           vdev().FeatureFloat("Distance2"), vdev().FeatureFloat("Angle2")};
    form_.reset();
    if (&c == &cases[0]) shipped = placed;
    const int dx = c.older ? 392 : 0, dy = c.older ? 104 : 0;
    const auto expectMoved = [](const char* what, POINT from, POINT to, int dx, int dy) {
      EXPECT_EQ(from.x + dx, to.x) << what;
      EXPECT_EQ(from.y + dy, to.y) << what;
    };
    expectMoved("the equalizer switch", shipped.eqSwitch, placed.eqSwitch, dx, dy);
    expectMoved("the 60 Hz knob", shipped.eqKnob, placed.eqKnob, dx, dy);
    EXPECT_EQ(shipped.micKnob.y + dy, placed.micKnob.y) << "the microphone knob, on its travel";
    expectMoved("the centre speaker, with its circle", shipped.centreSpeaker, placed.centreSpeaker, dx, dy);
    expectMoved("the equalizer tab, on the frame", shipped.pageTab, placed.pageTab, 0, 0);
    expectMoved("the device label, on the frame", shipped.deviceLabel, placed.deviceLabel, 0, 0);
    EXPECT_FLOAT_EQ(shipped.centreDistance, placed.centreDistance) << "the same field reached the device";
    EXPECT_FLOAT_EQ(shipped.centreAngle, placed.centreAngle);
  }
}

// The user's DefaultProfile.ini of the DefaultIni tests: the equalizer's
// first preset on (gains the sliders show exactly, as a reset takes them
// through the sliders) and the left speaker's place.
const int kDefaultProfileGains[5] = {0x280, 0x380, 0x57F, 0x6FF, 0x300};
const POINT kDefaultProfileL = {347, 237};

bool WriteDefaultProfile(const std::wstring& path) {
  char profile[256];
  std::snprintf(profile, sizeof profile, "[EQ]\r\nS1=0x%X,0x%X,0x%X,0x%X,0x%X,1\r\nEQEN=1\r\n[Virtual7ch1]\r\nL=%d,%d\r\n",
                kDefaultProfileGains[0], kDefaultProfileGains[1], kDefaultProfileGains[2], kDefaultProfileGains[3],
                kDefaultProfileGains[4], static_cast<int>(kDefaultProfileL.x), static_cast<int>(kDefaultProfileL.y));
  return testsupport::WriteFile(path, profile);
}

// [Version] DefaultIni=1 lets the user's DefaultProfile.ini give a first
// start (no last profile) its settings and the speakers their places, on the
// page and at the device; with 0 the file is not looked at.
TEST_F(StartUpTest, DefaultIniLetsTheDefaultProfileGiveAFirstStartItsSettings) {
  const int (&defaultGains)[5] = kDefaultProfileGains;
  const POINT defaultL = kDefaultProfileL;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    bool fromDefaults;
  } const cases[] = {
      // OldVersion and Monitor are set too: neither brings the file in.
      {"DefaultIni=1", {{"DefaultIni=0", "DefaultIni=1"}}, true},
      {"DefaultIni=0", {{"OldVersion=0", "OldVersion=1"}, {"Monitor=1", "Monitor=2"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder program(L"program");
    ASSERT_TRUE(ShippedProgramWith(program, c.edits));
    DeleteUserFiles();
    ASSERT_TRUE(WriteDefaultProfile(appData_.Path() + L"Velmora 72xx Audio\\DefaultProfile.ini"));
    ASSERT_EQ(0, vdev().Reset());

    StartUp(program.Path());
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    ASSERT_EQ(1, f.m_bNoLastProfile);
    EXPECT_EQ(c.fromDefaults ? 1 : 0, f.m_bEQEnable);
    if (c.fromDefaults) {
      EXPECT_EQ(1, vdev().Feature("EqOn"));
    }
    for (int band = 0; band < 5; ++band) {
      const uint16_t reg = static_cast<uint16_t>(0x120 + 2 * band);
      const int gain = vdev().Register(reg) | ((vdev().Register(static_cast<uint16_t>(reg + 1)) & 0x0F) << 8);
      if (c.fromDefaults) {
        EXPECT_EQ(defaultGains[band], gain) << "band " << band;
      } else {
        EXPECT_NE(defaultGains[band], gain) << "band " << band;
      }
    }
    // The left speaker: its place in the file, or the computed one up and
    // left of the listener at 1.6 half-radii.
    const int cx = f.m_nVirtualCenterX, cy = f.m_nVirtualCenterY;
    const double d = 1.6 * (f.m_nVirtualRadius / 2);
    const POINT expected = c.fromDefaults ? defaultL
                                          : POINT{static_cast<int>(cx + std::cos(2.3561944875) * d),
                                                  static_cast<int>(cy - std::sin(2.3561944875) * d)};
    EXPECT_EQ(expected.x, f.VirtualLImage->Left());
    EXPECT_EQ(expected.y, f.VirtualLImage->Top());
    const double dx = expected.x - cx, dy = cy - expected.y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy) * 1.7 / f.m_nVirtualRadius, vdev().FeatureFloat("Distance0"), 1e-4)
        << "the device was sent that place";
    EXPECT_NEAR(std::atan2(dy, dx), vdev().FeatureFloat("Angle0"), 1e-4);
    form_.reset();
  }
}

// With DefaultIni set, the equalizer's reset and the speakers' reset take
// the user's DefaultProfile.ini, not the factory curve and the computed
// layout; what the last profile gave is replaced at the device.
TEST_F(StartUpTest, DefaultIniGivesTheResetButtonsTheDefaultProfile) {
  const int (&defaultGains)[5] = kDefaultProfileGains;
  const POINT defaultL = kDefaultProfileL;
  for (const bool defaultIni : {true, false}) {
    SCOPED_TRACE(defaultIni ? "DefaultIni=1" : "DefaultIni=0");
    testsupport::TempFolder program(L"program");
    ASSERT_TRUE(ShippedProgramWith(program, {{"DefaultIni=0", defaultIni ? "DefaultIni=1" : "DefaultIni=0"}}));
    DeleteUserFiles();
    ASSERT_TRUE(WriteDefaultProfile(appData_.Path() + L"Velmora 72xx Audio\\DefaultProfile.ini"));
    ASSERT_TRUE(testsupport::WriteFile(appData_.Path() + L"Velmora 72xx Audio\\LastProfile.ini",
                                       "[EQ]\r\nS1=0x300,0x480,0x500,0x700,0x880,1\r\nEQEN=1\r\n"
                                       "[Virtual7ch1]\r\nL=300,180\r\n"));
    ASSERT_EQ(0, vdev().Reset());

    StartUp(program.Path());
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    ASSERT_EQ(0, f.m_bNoLastProfile);
    ASSERT_EQ(0x300, vdev().Register(0x120) | ((vdev().Register(0x121) & 0x0F) << 8)) << "the last profile's gain";
    ASSERT_EQ(300, f.VirtualLImage->Left()) << "the last profile's place";
    testsupport::MouseDriver mouse(f);
    mouse.Click(*f.EQResetImage);
    for (int band = 0; band < 5; ++band) {
      const uint16_t reg = static_cast<uint16_t>(0x120 + 2 * band);
      EXPECT_EQ(defaultIni ? defaultGains[band] : 0x400,
                vdev().Register(reg) | ((vdev().Register(static_cast<uint16_t>(reg + 1)) & 0x0F) << 8))
          << "band " << band;
    }
    mouse.Click(*f.PageVirtual7p1Label);
    ASSERT_EQ(4, f.m_nCurrentPage);
    mouse.Click(*f.VirtualResetImage);
    const int cx = f.m_nVirtualCenterX, cy = f.m_nVirtualCenterY;
    const double d = 1.6 * (f.m_nVirtualRadius / 2);
    const POINT expected = defaultIni ? defaultL
                                      : POINT{static_cast<int>(cx + std::cos(2.3561944875) * d),
                                              static_cast<int>(cy - std::sin(2.3561944875) * d)};
    EXPECT_EQ(expected.x, f.VirtualLImage->Left());
    EXPECT_EQ(expected.y, f.VirtualLImage->Top());
    const double dx = expected.x - cx, dy = cy - expected.y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy) * 1.7 / f.m_nVirtualRadius, vdev().FeatureFloat("Distance0"), 1e-4)
        << "the device was sent that place";
    EXPECT_TRUE(boxes_.empty());
    form_.reset();
  }
}

// [Mic] Monitor chooses how the monitor button lets the user hear the
// microphone: 1 (also when empty or missing) the system's listen setting of
// the device's microphone, 2 the program's own loop-back, 3 the chip's
// monitor register and the listen setting.
TEST_F(StartUpTest, TheMonitorMethodOfTheConfigurationIsWhatTheMonitorButtonUses) {
  const wchar_t kListen[] = L"{24dbb0fc-9311-4b3d-9cf0-18ff155639d4},1";
  constexpr int kOwnMic = 1;
  testsupport::VirtualSoundControl& sound = testsupport::VirtualSoundControl::Get();
  // The listen value (0xFFFF on, 0 off) of the device's microphone; -1 none written.
  const auto listen = [&] {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!sound.ReadProperty(kOwnMic, kListen, type, data)) return -1;
    return data.size() == 16 ? data[8] | (data[9] << 8) : -2;
  };
  struct Case {
    const char* what;
    const char* line;  // in place of the shipped Monitor=1
    int method;
    int listenOn;     // -1: not written
    int registerOn;   // 0x230 while on; -1 untouched
    bool software;
  } const cases[] = {
      {"method 3, the chip", "Monitor=3", 3, 0xFFFF, 0x20, false},
      {"method 2, the loop-back", "Monitor=2", 2, -1, -1, true},
      {"empty: method 1", "Monitor=", 1, 0xFFFF, -1, false},
      {"missing: method 1", "; no Monitor", 1, 0xFFFF, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder program(L"program");
    // DefaultIni is set too, to a value of its own.
    ASSERT_TRUE(ShippedProgramWith(program, {{"DefaultIni=0", "DefaultIni=4"}, {"Monitor=1", c.line}}));
    DeleteUserFiles();
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, sound.SetCapture(true, 20));
    StartUp(program.Path());
    TAudioMainForm& f = *form_;
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(c.method, f.m_nMonitor);
    ASSERT_EQ(0, vdev().SetRegister(0x230, 0x55));
    testsupport::MouseDriver mouse(f);
    mouse.Click(*f.PageMicLabel);
    ASSERT_EQ(3, f.m_nCurrentPage);

    mouse.Click(*f.MicMonitorImage);
    ASSERT_EQ(1, f.m_bMicMonitor);
    EXPECT_EQ(c.listenOn, listen()) << "the listen setting";
    EXPECT_EQ(c.registerOn < 0 ? 0x55 : c.registerOn, vdev().Register(0x230)) << "the monitor register";
    EXPECT_EQ(c.software, SoftwareMicMonitorRunning()) << "the loop-back";

    mouse.Click(*f.MicMonitorImage);
    ASSERT_EQ(0, f.m_bMicMonitor);
    EXPECT_EQ(c.listenOn < 0 ? -1 : 0, listen());
    EXPECT_EQ(c.registerOn < 0 ? 0x55 : 0, vdev().Register(0x230));
    EXPECT_FALSE(SoftwareMicMonitorRunning());
    SoftwareMicMonitor(0);
    form_.reset();
  }
  sound.SetCapture(false, 0);
}

// [DefaultSet] V7ch1Scalar, in tenths, is what the device's virtual 7.1 is
// given at the start (2.0 when empty); a device that is not there at the
// start keeps the value it had.
TEST_F(StartUpTest, TheVirtual7ch1ScalarOfTheConfigurationReachesTheDevice) {
  struct Case {
    const char* what;
    const char* line;  // in place of the shipped V7ch1Scalar=20
    bool device;
    float expected;
  } const cases[] = {
      {"35 tenths", "V7ch1Scalar=35", true, 3.5f},
      {"empty: 2.0", "V7ch1Scalar=", true, 2.0f},
      {"not a number: 0", "V7ch1Scalar=loud", true, 0.0f},
      {"no device at the start", "V7ch1Scalar=35", false, 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder program(L"program");
    // Its neighbours are set too, to values of their own.
    ASSERT_TRUE(ShippedProgramWith(program, {{"V7ch1Scalar=20", c.line}, {"EncGpio=0", "EncGpio=5"}, {"EncEnable=0", "EncEnable=1"}}));
    DeleteUserFiles();
    ASSERT_EQ(0, vdev().Reset());
    {
      // The device holds another value, left by an earlier program.
      HMODULE library = LoadLibraryW(DLLQX_LIBRARY_NAME);
      ASSERT_NE(nullptr, library);
      using SetScalar = int(WINAPI*)(float);
      const auto set = reinterpret_cast<SetScalar>(
          reinterpret_cast<void (*)()>(GetProcAddress(library, "DLLQX_SetVirtual7ch1_Scalar")));
      ASSERT_NE(nullptr, set);
      EXPECT_EQ(0, set(9.0f));
      FreeLibrary(library);
      ASSERT_FLOAT_EQ(9.0f, vdev().FeatureFloat("Virtual7ch1Scalar"));
    }
    if (!c.device) {
      ASSERT_EQ(0, vdev().Unplug());
    }
    StartUp(program.Path());
    ASSERT_EQ(c.device ? 1 : 0, form_->m_bDeviceActive);
    EXPECT_FLOAT_EQ(c.expected, vdev().FeatureFloat("Virtual7ch1Scalar"));
    form_.reset();
  }
}

TEST(ParseVidPidTest, ReadsBothIdsFromAPathOrHardwareId) {
  struct Case {
    const wchar_t* path;
    uint16_t vid, pid;
  };
  const Case cases[] = {
      {L"\\\\?\\hid#vid_0000&VID_1D6F&PID_72A4&MI_03#7&1", 0x1D6F, 0x72A4},
      {L"USB\\Vid_1d6f&Pid_72a4&REV_0100&MI_00", 0x1D6F, 0x72A4},
      {L"usb\\vid_1d6f&pid_72a4", 0, 0},          // lower case is not recognised
      {L"USB\\VID_1D6F&REV_0100", 0x1D6F, 0},    // no product ID
      {L"USB\\VID_12&PID_0034", 0x12, 0x34},     // reading stops at the first non-digit
      {L"USB\\PID_72A4", 0, 0},                  // no vendor ID: nothing is read
      {L"VID_1D6", 0x1D6, 0},                    // the text ends first
      {L"", 0, 0},
  };
  TAudioMainForm form(nullptr);
  for (const Case& c : cases) {
    uint16_t vid = 0xFFFF, pid = 0xFFFF;
    form.ParseVidPid(c.path, &vid, &pid);
    EXPECT_EQ(c.vid, vid) << testsupport::Narrow(c.path);
    EXPECT_EQ(c.pid, pid) << testsupport::Narrow(c.path);
  }
}

}  // namespace
}  // namespace maintest
