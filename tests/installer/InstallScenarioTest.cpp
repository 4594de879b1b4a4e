// The whole install as the worker runs it after Next, into this prefix: the
// payload of the test program (it carries the installer's resources), the
// files beside it, and every system change checked afterwards. One table of
// scenarios; each row starts from a machine without an earlier installation.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "InstallerTestSupport.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/WindowRecord.h"
#include "config/ProfileIni.h"
#include "config/RegistryHelpers.h"
#include "installer/InstallSteps.h"
#include "installer/InstallerSystem.h"
#include "ui/Application.h"

namespace {

using installertest::CopyShipped;
using installertest::InstallerFolder;
using installertest::SetConfig;

const wchar_t kSoftware[] = L"NYX 72xx Software";
const wchar_t kPackagesKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\Packages";
const wchar_t kPresentPackage[] = L"Package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1";
const wchar_t kControlDeviceService[] = L"KestinScenario";

// Stops and deletes the service and waits until the service manager has let
// it go: on a loaded machine a driver's stop can outlast the installer's own
// wait, and a service still marked for deletion cannot be made again under
// its name by the next row. The limits are far above any load.
void StopAndDeleteService(const wchar_t* name) {
  ControlServiceAndWait(name, SERVICE_CODE_STOP, 2400, 50);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return;
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_ALL_ACCESS);
  if (service != nullptr) {
    DeleteService(service);
    CloseServiceHandle(service);
    for (const ULONGLONG end = GetTickCount64() + 120000; GetTickCount64() < end; Sleep(50)) {
      SC_HANDLE still = OpenServiceW(manager, name, SERVICE_QUERY_STATUS);
      if (still == nullptr) break;
      CloseServiceHandle(still);
    }
  }
  CloseServiceHandle(manager);
}

bool ServiceRunning(const wchar_t* name) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_STATUS);
  SERVICE_STATUS status = {};
  const bool running = service != nullptr && QueryServiceStatus(service, &status) &&
                       status.dwCurrentState == SERVICE_RUNNING;
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return running;
}

// The stand-in filter driver loaded under a service of the test's own: its
// control device answers until the service stops.
bool LoadFilterDriver() {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(RES_DRIVER_64, L"DRIVER", &size);
  if (bytes == nullptr) return false;
  const std::wstring file = installertest::SystemFolder() + L"drivers\\" + kControlDeviceService + L".sys";
  {
    installertest::RedirectionOff off;
    CreateDirectoryW((installertest::SystemFolder() + L"drivers").c_str(), nullptr);
    if (WriteBufferToFile(file, bytes, size) != WRITE_FILE_OK) return false;
  }
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = CreateServiceW(manager, kControlDeviceService, kControlDeviceService, SERVICE_ALL_ACCESS,
                                     SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                     file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  const bool started = service != nullptr && StartServiceW(service, 0, nullptr);
  if (!started)
    std::fprintf(stderr, "the filter driver's service %s (error %lu)\n",
                 service == nullptr ? "was not made" : "did not start", GetLastError());
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return started;
}

void AssociateUpdateHandler(bool associate) {
  if (!associate) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".msu");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L".msu");
    return;
  }
  const std::wstring handler = InstallerFolder() + L"MsuHandler.exe";
  RegSetValueW(HKEY_CLASSES_ROOT, L".msu", REG_SZ, L"CalderTest.msu", 0);
  RegSetValueW(HKEY_CLASSES_ROOT, L"CalderTest.msu\\shell\\open\\command", REG_SZ,
               (L"\"" + handler + L"\" \"%1\"").c_str(), 0);
}

enum { kNoRefusal, kServiceRefusesStart, kMachineKeysReadOnly };

// Files a folder can stand in the way of: the control panel in the install
// folder, the driver and the service program in the real system folder.
const wchar_t kCalder[] = L"Calder.exe";
const wchar_t kDriver[] = L"drivers\\Kestin.sys";
const wchar_t kService[] = L"Quillon.exe";

struct Scenario {
  const char* what;
  int installWindowsKB;
  bool plugins;
  bool handler;          // a program is registered for the update package
  bool updatePresent;    // the servicing packages list the update
  bool controlDevice;    // the filter driver's control device answers
  const wchar_t* folderInTheWay;  // a folder stands where this file goes (kCalder, kDriver, kService), or null
  bool windows64;        // the installer on 64-bit Windows (else as on 32-bit Windows)
  int refusal;           // kNoRefusal, kServiceRefusesStart, kMachineKeysReadOnly (during the install)
  // Expected:
  const wchar_t* boxCode;  // the failure box's code text; "" no box; null the LabelWarning1 box
  int lastProgress;        // -1: none posted
  bool updateRan;
  bool installed;          // Calder.exe, the uninstaller and their registry values
};

const Scenario kScenarios[] = {
    {"the update runs", 1, true, true, false, false, nullptr, true, kNoRefusal, L"", 100, true, true},
    {"the update is already present", 1, true, true, true, false, nullptr, true, kNoRefusal, L"", 100, false, true},
    {"the update cannot run", 1, true, false, false, false, nullptr, true, kNoRefusal, L"(Code = 0x80000006)", 98,
     false, true},
    {"the update step switched off", 0, true, true, false, false, nullptr, true, kNoRefusal, L"", 98, false, true},
    {"no plug-ins", 0, false, true, false, false, nullptr, true, kNoRefusal, L"", 90, false, true},
    {"the control device already open", 1, true, true, false, true, nullptr, true, kNoRefusal, nullptr, -1, false,
     false},
    {"a folder in the way of the driver file", 1, true, true, false, false, kDriver, true, kNoRefusal,
     L"(Code = 0x80000001)", 10, false, false},
    {"a folder in the way of the service program", 1, true, true, false, false, kService, true, kNoRefusal,
     L"(Code = 0x80000002)", 30, false, false},
    {"a folder in the way of Calder.exe", 1, true, true, false, false, kCalder, true, kNoRefusal,
     L"(Code = 0x80000003)", 60, false, false},
    {"the device service refuses to start", 0, true, true, false, false, nullptr, true, kServiceRefusesStart, L"",
     98, false, true},
    {"the machine keys refuse writes", 1, true, true, false, false, nullptr, true, kMachineKeysReadOnly,
     L"(Code = 0x80000001)", 1, false, false},
};
// The installer as on 32-bit Windows: no update, the 32-bit payloads.
const Scenario k32BitWindows = {"32-bit Windows", 1, true, false, false, false, nullptr, false, kNoRefusal, L"",
                                100, false, true};

class InstallScenario : public installertest::WizardFixture {
 protected:
  void SetUp() override {
    for (const wchar_t* item : {L"Language", L"Skin", L"Plugin", L"Manual", L"bee.wav",
                                L"DLLQX_UsbAudio72xx_x32.dll", L"VirtualDevice72xx.dll", L"InstallBackground.png"}) {
      CopyShipped(item);
    }
    testsupport::WriteFile(InstallerFolder() + L"DefaultProfile.ini", "[Profile]\r\n");
    // The two warning texts of the language the boxes show.
    const std::wstring language = InstallerFolder() + L"Language\\English\\Language.ini";
    WritePrivateProfileStringW(L"Setup", L"LabelWarning1", L"Earlier installation active", language.c_str());
    WritePrivateProfileStringW(L"Setup", L"LabelWarning2", L"Failed:", language.c_str());
    Clean();
  }
  void TearDown() override { Clean(); }
  // One install of the scenario from a clean machine, and its checks.
  void Run(const Scenario& s);

  void Clean() {
    StopAndDeleteService(L"Quillon");
    StopAndDeleteService(kControlDeviceService);
    for (const wchar_t* key : {kSoftware, L"NYX USB DeviceId Group", L"NYX HID DeviceId Group"}) {
      installertest::DeleteSoftwareKey(key);
    }
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Kestin");
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, std::wstring(kPackagesKey) + L"\\" + kPresentPackage,
                              KEY_WOW64_64KEY);
    installertest::DeleteTree(HKEY_LOCAL_MACHINE,
                              L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NYX72xxAudioExt");
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
      RegDeleteValueW(run, L"Calder");
      RegCloseKey(run);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\MsuHandler");
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Test", KEY_WOW64_32KEY);
    // The driver and the service program of both system folders.
    wchar_t wow64[MAX_PATH] = {};
    GetSystemWow64DirectoryW(wow64, MAX_PATH);
    for (const std::wstring& folder : {installertest::SystemFolder(), std::wstring(wow64) + L"\\"}) {
      installertest::RedirectionOff off;
      for (const wchar_t* file : {kDriver, kService}) {
        DeleteFileW((folder + file).c_str());
        RemoveDirectoryW((folder + file).c_str());  // a folder a row put in its way
      }
    }
    wchar_t programFiles[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
    installertest::RemoveTree(std::wstring(programFiles) + L"\\Velmora 72xx Audio");
  }
};

void InstallScenario::Run(const Scenario& s) {
  {
    SCOPED_TRACE(s.what);
    Clean();
    SetConfig(L"Install", L"InstallWindowsKB", s.installWindowsKB ? L"1" : L"0");
    SetConfig(L"Plugin", L"PluginFolderName", s.plugins ? L"Plugin" : L"");
    SetConfig(L"Install", L"ShowRebootScreen", L"1");
    AssociateUpdateHandler(s.handler);
    if (s.updatePresent) {
      installertest::SetDword(HKEY_LOCAL_MACHINE, std::wstring(kPackagesKey) + L"\\" + kPresentPackage,
                              L"CurrentState", 112, KEY_WOW64_64KEY);
    }
    if (s.controlDevice) {
      ASSERT_TRUE(LoadFilterDriver());
    }
    TMainForm& wizard = ShownWizard();
    wcscpy(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"");
    if (!s.windows64) {
      // As on 32-bit Windows: the system folder is the one the installer
      // sees, and it has its drivers folder.
      wchar_t wow64[MAX_PATH] = {};
      GetSystemWow64DirectoryW(wow64, MAX_PATH);
      CreateDirectoryW((std::wstring(wow64) + L"\\drivers").c_str(), nullptr);
      wizard.m_bIsWow64 = FALSE;
      wizard.m_InstallMgr.m_bIs64Bit = 0;
    }
    const ostrel::_APPLICATION_FOLDER_PATH& paths = wizard.m_AppFolderPath;
    const std::wstring calder = paths.InstallFolderFullPath + L"Calder.exe";
    if (s.folderInTheWay == kCalder) CreateDirectoryTree(calder + L"\\");
    if (s.folderInTheWay == kDriver || s.folderInTheWay == kService) {
      installertest::RedirectionOff off;
      ASSERT_TRUE(CreateDirectoryW((installertest::SystemFolder() + s.folderInTheWay).c_str(), nullptr));
    }
    if (s.refusal == kServiceRefusesStart) {
      installertest::SetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Test", L"RefuseStart", 1, KEY_WOW64_32KEY);
    }
    std::optional<installertest::ReadOnlyMachine> readOnly;
    if (s.refusal == kMachineKeysReadOnly) {
      readOnly.emplace(std::vector<std::wstring>{L"SOFTWARE", L"SYSTEM"});
      ASSERT_TRUE(readOnly->Active());
    }

    const std::vector<int> progress = RunInstall(wizard);
    readOnly.reset();
    ASSERT_EQ(wizard.Notebook->PageIndex(), 2) << "the finish page follows every run";
    EXPECT_TRUE(wizard.FinishBitBtn->Enabled());

    const std::vector<ui::MessageBoxCall> boxes = m_boxes.Calls();
    if (s.boxCode == nullptr) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, L"Earlier installation active");
    } else if (*s.boxCode) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, std::wstring(L"Failed:") + s.boxCode);
      EXPECT_EQ(boxes[0].caption, L"Install");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(progress.empty() ? -1 : progress.back(), s.lastProgress);
    if (s.lastProgress >= 0) {
      EXPECT_EQ(progress.empty() ? -1 : progress.front(), 1);
    }
    EXPECT_EQ(wizard.m_nRebootRequired, s.lastProgress == 100 ? 1 : 0);
    EXPECT_EQ(wizard.RebootRadioButton->Checked(), s.lastProgress == 100);
    const std::wstring handlerRun =
        installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\MsuHandler", L"CommandLine").Text();
    EXPECT_EQ(!handlerRun.empty(), s.updateRan) << testsupport::Narrow(handlerRun);

    EXPECT_EQ(FileExists(calder), s.installed);
    EXPECT_EQ(FileExists(paths.InstallFolderFullPath + L"Tollan.exe"), s.installed);
    // How far the first two steps came: the driver's key, its file, the
    // service program with its start commands.
    const bool driverKey = !s.controlDevice && s.refusal != kMachineKeysReadOnly;
    const bool driverFile = driverKey && s.folderInTheWay != kDriver;
    const bool earlyStepsRan = driverFile && s.folderInTheWay != kService;
    EXPECT_EQ(installertest::KeyExists(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Kestin"),
              driverKey);
    EXPECT_EQ(ServiceRunning(L"Quillon"), earlyStepsRan && s.refusal != kServiceRefusesStart);
    {
      installertest::RedirectionOff off;
      const std::wstring system = s.windows64 ? installertest::SystemFolder() : std::wstring();
      if (s.windows64) {
        EXPECT_EQ(FileExists(system + kDriver), driverFile);
        EXPECT_EQ(FileExists(system + L"Quillon.exe"), earlyStepsRan);
      }
    }
    if (!s.windows64) {
      // The 32-bit payloads, where a 32-bit program's writes land.
      wchar_t wow64[MAX_PATH] = {};
      GetSystemWow64DirectoryW(wow64, MAX_PATH);
      const std::string driver = installertest::ReadBytes(std::wstring(wow64) + L"\\drivers\\Kestin.sys");
      DWORD size = 0;
      const BYTE* bytes = LoadResourceData(RES_DRIVER_32, L"DRIVER", &size);
      EXPECT_EQ(driver, std::string(reinterpret_cast<const char*>(bytes), size));
    }
    if (earlyStepsRan) {
      // The fifteen start and boot commands are written with or without plug-ins.
      const std::wstring plugins = paths.InstallFolderFullPath + (s.plugins ? L"Plugin" : L"");
      const struct {
        const wchar_t* column;
        std::wstring program;
      } columns[] = {{L"C", calder},
                     {L"B", plugins + L"\\Brisca\\Brisca.exe"},
                     {L"D", plugins + L"\\BriscaSound\\BriscaSound.exe"}};
      const struct {
        const wchar_t* name;
        const wchar_t* argument;
      } rows[] = {{L"UserPrivilegeExecution_", L" -servicestart"},
                  {L"AdminPrivilegeExecution_", L" -servicestart"},
                  {L"SystemPrivilegeExecution_", L" -servicestart"},
                  {L"SystemPrivilegeExecutionOnBoot_", L" -serviceboot"},
                  {L"AdminPrivilegeExecutionOnBoot_", L" -serviceboot"}};
      for (const auto& column : columns) {
        for (int r = 0; r < 5; ++r) {
          const std::wstring name = rows[r].name + std::wstring(column.column) + std::to_wstring(r);
          EXPECT_EQ(installertest::ReadSoftwareString(kSoftware, name),
                    L"\"" + column.program + L"\"" + rows[r].argument)
              << testsupport::Narrow(name);
        }
      }
    } else {
      EXPECT_FALSE(installertest::SoftwareValueExists(kSoftware, L"UserPrivilegeExecution_C0"));
    }
    if (s.installed) {
      EXPECT_EQ(FileExists(paths.InstallFolderFullPath + L"Plugin\\Brisca\\Brisca.exe"), s.plugins);
      EXPECT_EQ(FileExists(paths.InstallFolderFullPath + L"DLLQX_UsbAudio72xx_x32.dll"), true);
      EXPECT_TRUE(FileExists(paths.InstallFolderFullPath + L"Skin\\SkinSetting.ini"));
      EXPECT_EQ(installertest::ReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                                         L"Calder")
                    .Text(),
                L"\"" + calder + L"\" -boot");
    }
    m_wizard.reset();
    StopAndDeleteService(kControlDeviceService);
    m_boxes.Clear();
  }
}

TEST_F(InstallScenario, Table) {
  for (const Scenario& s : kScenarios) Run(s);
}

TEST_F(InstallScenario, On32BitWindows) {
  if (!installertest::kInstallerIs32Bit) {
    GTEST_SKIP() << "the 32-bit payloads (the service program's registration run) need Wine's 32-bit loader, "
                    "which the 64-bit build is made for lacking";
  }
  Run(k32BitWindows);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A step after the control panel's fails: its box names that step (the two
// effect programs share one code), the progress stops at that step's, the
// steps after it (the update among them) do not run, and what the earlier
// steps installed stays.
TEST_F(InstallScenario, LaterStepFailuresNameTheirStep) {
  const struct {
    const char* what;
    const wchar_t* folderInTheWay;  // made under the install folder, or null
    const wchar_t* missingBeside;   // removed beside the installer, or null
    const wchar_t* boxCode;
    std::vector<int> progress;
    const wchar_t* kept;     // under the install folder: left by an earlier step
    const wchar_t* notMade;  // under the install folder: a later step's, not there
  } cases[] = {
      {"a folder in the way of the uninstaller", L"Tollan.exe", nullptr, L"(Code = 0x80000004)",
       {1, 10, 20, 30, 40, 50, 60, 70}, L"Calder.exe", L"Skin"},
      {"a file beside the installer missing", nullptr, L"bee.wav", L"(Code = 0x80000005)",
       {1, 10, 20, 30, 40, 50, 60, 70, 80, 90}, L"Skin\\SkinSetting.ini", L"Plugin"},
      {"the first effect program's folder missing", nullptr, L"Plugin\\Brisca", L"(Code = 0x80000008)",
       {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95}, L"Plugin\\BriscaSound",
       L"Plugin\\BriscaSound\\BriscaSound.exe"},
      {"the second effect program's folder missing", nullptr, L"Plugin\\BriscaSound", L"(Code = 0x80000008)",
       {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 98}, L"Plugin\\Brisca\\Brisca.exe",
       L"Plugin\\BriscaSound\\BriscaSound.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    SetConfig(L"Install", L"InstallWindowsKB", L"1");
    SetConfig(L"Install", L"ShowRebootScreen", L"1");
    AssociateUpdateHandler(true);
    if (c.missingBeside) {
      installertest::RemoveTree(InstallerFolder() + c.missingBeside);
      DeleteFileW((InstallerFolder() + c.missingBeside).c_str());
    }
    TMainForm& wizard = ShownWizard();
    wcscpy(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"");
    const std::wstring folder = wizard.m_AppFolderPath.InstallFolderFullPath;
    if (c.folderInTheWay) CreateDirectoryTree(folder + c.folderInTheWay + L"\\");

    const std::vector<int> progress = RunInstall(wizard);
    ASSERT_EQ(wizard.Notebook->PageIndex(), 2);
    const std::vector<ui::MessageBoxCall> boxes = m_boxes.Calls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::wstring(L"Failed:") + c.boxCode);
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(wizard.m_nRebootRequired, 0);
    EXPECT_FALSE(wizard.RebootRadioButton->Checked());
    EXPECT_EQ(installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\MsuHandler", L"CommandLine").Text(), L"")
        << "the update ran after a failed step";
    EXPECT_TRUE(Exists(folder + c.kept)) << testsupport::Narrow(c.kept);
    EXPECT_FALSE(Exists(folder + c.notMade)) << testsupport::Narrow(c.notMade);
    EXPECT_TRUE(ServiceRunning(L"Quillon")) << "the device service of the second step stays";

    m_wizard.reset();
    m_boxes.Clear();
    if (c.missingBeside) CopyShipped(c.missingBeside);
  }
}

// The device service of an earlier installation lets go of its files first:
// it is started, sent the code 128 and stopped, in that order, and stays
// stopped when an already open control device ends the install there.
TEST_F(InstallScenario, EarlierServiceStartedSentCode128AndStoppedFirst) {
  const struct {
    const char* what;
    bool controlDevice;
    const wchar_t* controls;  // as the service recorded them
    bool runningAfter;
    DWORD exitLateMs;  // how long its process lingers after it reported itself stopped
  } cases[] = {
      {"the install goes on", false, L"start 128 stop stopped start ", true, 0},
      {"the control device already open", true, L"start 128 stop stopped ", false, 0},
      {"its process ends a while after it reports itself stopped: the install waits for it", false,
       L"start 128 stop stopped start ", true, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    SetConfig(L"Install", L"InstallWindowsKB", L"0");
    {
      DWORD size = 0;
      const BYTE* bytes = LoadResourceData(RES_SERVICE_64, L"Service", &size);
      ASSERT_NE(bytes, nullptr);
      installertest::RedirectionOff off;
      const std::wstring program = installertest::SystemFolder() + L"Quillon.exe";
      ASSERT_EQ(WriteBufferToFile(program, bytes, size), WRITE_FILE_OK);
      ASSERT_EQ(RunServiceProgramOnce(program, 30000), SERVICE_RUN_OK);
    }
    ASSERT_FALSE(ServiceRunning(L"Quillon"));
    // The key makes the service record what it gets.
    installertest::SetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Test", L"Starts", 0, KEY_WOW64_32KEY);
    installertest::SetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Test", L"ExitLateMs", c.exitLateMs,
                            KEY_WOW64_32KEY);
    if (c.controlDevice) {
      ASSERT_TRUE(LoadFilterDriver());
    }
    TMainForm& wizard = ShownWizard();
    wcscpy(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"");
    RunInstall(wizard);
    ASSERT_EQ(wizard.Notebook->PageIndex(), 2);
    EXPECT_EQ(installertest::ReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Test", L"Controls", KEY_WOW64_32KEY)
                  .Text(),
              c.controls);
    EXPECT_EQ(ServiceRunning(L"Quillon"), c.runningAfter);
    if (!c.controlDevice) {
      EXPECT_TRUE(m_boxes.Calls().empty()) << testsupport::Narrow(m_boxes.Calls().front().text);
    }
    m_wizard.reset();
    StopAndDeleteService(kControlDeviceService);
    m_boxes.Clear();
  }
}

// Every result the install goes on without reaches the log, one line each.
TEST_F(InstallScenario, IgnoredResultsAreLogged) {
  SetConfig(L"Install", L"InstallWindowsKB", L"0");
  testsupport::DebugOutputCapture log;
  TMainForm& wizard = ShownWizard();
  wcscpy(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"");
  RunInstall(wizard);
  ASSERT_TRUE(m_boxes.Calls().empty());
  const ostrel::_APPLICATION_FOLDER_PATH& paths = wizard.m_AppFolderPath;
  // Finish with the control panel gone: its start fails (2, file not found).
  const std::wstring calder = paths.InstallFolderFullPath + L"Calder.exe";
  DeleteFileW(calder.c_str());
  wizard.RebootRadioButton->SetChecked(false);
  wizard.FinishBitBtnClick(nullptr);

  std::vector<std::wstring> expected;
  const wchar_t* const rows[] = {L"UserPrivilegeExecution_", L"AdminPrivilegeExecution_",
                                 L"SystemPrivilegeExecution_", L"SystemPrivilegeExecutionOnBoot_",
                                 L"AdminPrivilegeExecutionOnBoot_"};
  for (const wchar_t* column : {L"C", L"B", L"D"}) {
    for (int r = 0; r < 5; ++r) {
      expected.push_back(L"===== WriteRegString " + std::wstring(rows[r]) + column + std::to_wstring(r) +
                         L" result = 0x00000000 =====\n");
    }
  }
  for (const wchar_t* map : {L"EncValueMap", L"EncIndepValueMap"}) {
    expected.push_back(L"===== WriteRegDword " + std::wstring(map) + L"\\VID_1D6F&PID_72A4 result = 0x00000000 =====\n");
  }
  expected.push_back(L"===== WriteRegDword EncEnable result = 0x00000000 =====\n");
  for (const std::wstring& folder : {paths.InstallFolderFullPath, paths.InstallFolderFullPath + L"Manual\\",
                                     paths.InstallFolderFullPath + L"Plugin\\"}) {
    expected.push_back(L"===== SetFileAttributes " + folder + L" result = 0x00000000 =====\n");
  }
  // Each file of the installer's folder, its attributes after the copy.
  for (const wchar_t* file : {L"AudioConfig.cfg", L"Calder.ico", L"bee.wav", L"DLLQX_UsbAudio72xx_x32.dll",
                              L"VirtualDevice72xx.dll"}) {
    expected.push_back(L"===== SetFileAttributes " + paths.InstallFolderFullPath + file +
                       L" result = 0x00000000 =====\n");
  }
  // The folders the manual and plug-in steps make.
  for (const wchar_t* folder : {L"Manual\\", L"Plugin\\"}) {
    expected.push_back(L"===== CreateDirectory " + paths.InstallFolderFullPath + folder +
                       L" result = 0x00000000 =====\n");
  }
  // The per-user copies of the show sequence.
  for (const wchar_t* file : {L"AudioConfig.cfg", L"DefaultProfile.ini"}) {
    for (const wchar_t* call : {L"CopyFile ", L"SetFileAttributes "}) {
      expected.push_back(L"===== " + std::wstring(call) + m_userFolder + file + L" result = 0x00000000 =====\n");
    }
  }
  expected.push_back(L"===== " + paths.NativeSystemFolder + L"Quillon.exe /Service exit code = 0x00000000 =====\n");
  expected.push_back(L"===== ShellExecuteEx " + calder + L" result = 0x00000002 =====\n");
  const std::vector<std::wstring> lines = log.Lines();
  for (const std::wstring& line : expected) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << testsupport::Narrow(line);
  }
}

LONG RefuseUninstallString(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size) {
  if (wcscmp(name, L"UninstallString") == 0) return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key, name, 0, type, data, size);
}

// The uninstall entry refused: a failure the install passes over, so it goes
// on through the later steps to the finish page without a box.
TEST_F(InstallScenario, RefusedUninstallEntryDoesNotStopTheInstall) {
  SetConfig(L"Install", L"InstallWindowsKB", L"0");
  TMainForm& wizard = ShownWizard();
  wcscpy(wizard.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"");
  SetRegistryValueWriteHook(RefuseUninstallString);
  const std::vector<int> progress = RunInstall(wizard);
  SetRegistryValueWriteHook(nullptr);
  ASSERT_EQ(wizard.Notebook->PageIndex(), 2);
  const std::vector<ui::MessageBoxCall> boxes = m_boxes.Calls();
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(std::find(progress.begin(), progress.end(), 80), progress.end());
  const std::wstring folder = wizard.m_AppFolderPath.InstallFolderFullPath;
  EXPECT_TRUE(FileExists(folder + L"Tollan.exe"));
  EXPECT_TRUE(FileExists(folder + L"Skin\\SkinSetting.ini"));
}

// A second install while the first one's control panel and device service
// run: the exit broadcast ends the control panel, the service is stopped and
// started again, and every file is written anew.
TEST_F(InstallScenario, ReinstallOverARunningControlPanelAndService) {
  SetConfig(L"Install", L"InstallWindowsKB", L"0");
  {
    TMainForm& first = ShownWizard();
    wcscpy(first.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"");
    RunInstall(first);
    m_wizard.reset();
  }
  ASSERT_TRUE(m_boxes.Calls().empty());
  ASSERT_TRUE(ServiceRunning(L"Quillon"));
  wchar_t programFiles[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
  const std::wstring calder = std::wstring(programFiles) + L"\\Velmora 72xx Audio\\Calder.exe";
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", L"1");
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION panel = {};
  std::wstring commandLine = L"\"" + calder + L"\"";
  ASSERT_TRUE(CreateProcessW(calder.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &panel));
  SetEnvironmentVariableW(L"CALDER_VIRTUAL_DEVICE", nullptr);
  CloseHandle(panel.hThread);
  const DWORD start = GetTickCount();
  while (FindWindowW(L"TAudioMainForm", nullptr) == nullptr && GetTickCount() - start < 60000) Sleep(50);
  ASSERT_NE(FindWindowW(L"TAudioMainForm", nullptr), nullptr) << "the installed control panel did not come up";
  // A running program file cannot be replaced: the install must end it first.
  HANDLE locked = CreateFileW(calder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(locked, INVALID_HANDLE_VALUE);
  if (locked != INVALID_HANDLE_VALUE) CloseHandle(locked);

  TMainForm& second = ShownWizard();
  wcscpy(second.m_LabelInfo[LABEL_ANTIVIRUS_TIP].Text, L"");
  const std::vector<int> progress = RunInstall(second);
  EXPECT_TRUE(m_boxes.Calls().empty());
  EXPECT_EQ(progress.empty() ? -1 : progress.back(), 98);
  EXPECT_EQ(WaitForSingleObject(panel.hProcess, 60000), WAIT_OBJECT_0) << "the control panel still runs";
  TerminateProcess(panel.hProcess, 1);
  CloseHandle(panel.hProcess);
  EXPECT_TRUE(ServiceRunning(L"Quillon"));
  EXPECT_TRUE(FileExists(calder));
}

// The wizard's pages as a user goes through them, each step's controls and
// their state compared with the reviewed record (records/wizard-pages.txt):
// the language page and a language change, Next with its tip box, the install
// page, the finish page after an install that ran the update, and the choice
// not to restart.
TEST_F(InstallScenario, WizardPagesRecorded) {
  SetConfig(L"Install", L"InstallWindowsKB", L"1");
  SetConfig(L"Install", L"ShowRebootScreen", L"1");
  AssociateUpdateHandler(true);
  testsupport::WindowRecord record(false);
  record.NamePictures(InstallerFolder(), L"");
  record.AliasPath(InstallerFolder(), L"<setup>");
  record.AliasPath(m_appData.Folder(), L"<appdata>");
  wchar_t programFiles[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
  record.AliasPath(programFiles, L"<program files>");
  testsupport::RecordFile file("installer/records/wizard-pages.txt");

  TMainForm& wizard = Wizard();
  record.Track(&wizard);
  record.OnlyForms({&wizard});
  // The hidden folder list holds the path of the folder the installer runs from.
  record.IgnoreProperty(L"DirectoryListBox", "items");
  wizard.Show();
  // Each step: the boxes it showed, then what changed on the screen.
  auto step = [&](const char* name) {
    for (const ui::MessageBoxCall& box : m_boxes.Calls()) record.Note(testsupport::WindowRecord::Describe(box));
    m_boxes.Clear();
    file.Step(name, record.Take());
  };
  // A click on the button, and nothing else of the queue: the worker's
  // progress messages wait, so the install page is recorded as Next left it.
  auto click = [&](ui::TWinControl* control) {
    PostMessageW(control->Handle(), BM_CLICK, 0, 0);
    MSG msg;
    while (PeekMessageW(&msg, control->Handle(), BM_CLICK, BM_CLICK, PM_REMOVE)) DispatchMessageW(&msg);
  };
  step("the language page");

  const int russian = wizard.ComboBox->Items().IndexOf(L"Russian");
  ASSERT_GE(russian, 0);
  wizard.ComboBox->SetItemIndex(russian);
  wizard.ComboBoxChange(wizard.ComboBox);
  step("Russian chosen");
  wizard.ComboBox->SetItemIndex(wizard.ComboBox->Items().IndexOf(L"English"));
  wizard.ComboBoxChange(wizard.ComboBox);
  step("English chosen again");

  click(wizard.NextBitBtn);
  step("Next: the antivirus tip");
  click(wizard.NextBitBtn);
  step("Next again: the install page");

  const ULONGLONG deadline = GetTickCount64() + 120000;
  while (wizard.Notebook->PageIndex() != 2 && GetTickCount64() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    ui::Application->ProcessMessages();
  }
  ASSERT_EQ(wizard.Notebook->PageIndex(), 2) << "the finish page did not come within two minutes";
  step("the finish page after the update ran");

  click(wizard.NoRebootRadioButton);
  step("No - restart later chosen");
  m_wizard.reset();
}

}  // namespace
