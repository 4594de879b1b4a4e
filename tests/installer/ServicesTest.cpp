// Service control against the real device service stand-in, in both builds:
// it is written from the payload into the real system folder, registers
// itself with " /Service", and its test switches make it slow or refusing.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "config/RegistryHelpers.h"
#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"

using installertest::ReadValue;

namespace {

const wchar_t kService[] = L"Quillon";
const wchar_t kSwitchKey[] = L"SOFTWARE\\Quillon Test";

DWORD ServiceState() {
  DWORD state = 0;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kService, SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS status = {};
  if (service != nullptr && QueryServiceStatus(service, &status)) state = status.dwCurrentState;
  if (service != nullptr) CloseServiceHandle(service);
  if (manager != nullptr) CloseServiceHandle(manager);
  return state;
}

void ChangeStartType(DWORD startType) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = OpenServiceW(manager, kService, SERVICE_CHANGE_CONFIG);
  ChangeServiceConfigW(service, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

// A minute: far above any start or stop of the service on a busy machine.
const DWORD kLimitMs = 60000;
// The installer's wait with as many rounds of its pause as make that minute,
// for rows that check what a start or stop leads to, not how fast it is.
const int kRoundsAboveAnyLoad = 200;

// Waits for the state, a minute at most; a wait that runs out says so.
testing::AssertionResult WaitForState(DWORD state) {
  for (const ULONGLONG end = GetTickCount64() + kLimitMs; ServiceState() != state && GetTickCount64() < end;)
    Sleep(50);
  const DWORD now = ServiceState();
  if (now == state) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the Quillon service did not reach state " << state << " within "
                                     << kLimitMs << " ms (state now " << now << ")";
}

// The service's process, or null when it runs none.
HANDLE ServiceProcess() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kService, SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS_PROCESS status = {};
  DWORD size = 0;
  HANDLE process = nullptr;
  if (service != nullptr && QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                                 sizeof status, &size) &&
      status.dwProcessId != 0) {
    process = OpenProcess(SYNCHRONIZE, FALSE, status.dwProcessId);
  }
  if (service != nullptr) CloseServiceHandle(service);
  if (manager != nullptr) CloseServiceHandle(manager);
  return process;
}

// The ids of the Quillon.exe processes that run: the service, or a
// registration run of it.
std::vector<DWORD> QuillonProcesses() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, L"Quillon.exe") == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

// Stops and deletes the service and waits until its program (and any
// registration run) has ended, so that the next test can write the program
// file again. Each wait has its minute; one that runs out fails the test
// saying what it waited for, and a Quillon.exe still running then is ended,
// so that the next test neither waits for it again nor meets its records.
void DeleteQuillon() {
  HANDLE process = ServiceProcess();
  // A pending start or stop settles first.
  ULONGLONG end = GetTickCount64() + kLimitMs;
  DWORD state = ServiceState();
  for (; (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) && GetTickCount64() < end;
       state = ServiceState()) {
    Sleep(50);
  }
  if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) {
    ADD_FAILURE() << "the Quillon service still pending (state " << state << ") " << kLimitMs
                  << " ms later, before its stop";
  }
  const int stopped = ControlServiceAndWait(kService, SERVICE_CODE_STOP, kRoundsAboveAnyLoad);
  if (stopped != SERVICE_WAIT_OK && stopped != SERVICE_WAIT_NO_SERVICE) {
    ADD_FAILURE() << "the Quillon service not stopped within a minute (result " << stopped << ")";
  }
  if (process != nullptr) {
    if (WaitForSingleObject(process, kLimitMs) != WAIT_OBJECT_0)
      ADD_FAILURE() << "the Quillon service's process still runs " << kLimitMs << " ms after its stop";
    CloseHandle(process);
  }
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = OpenServiceW(manager, kService, DELETE);
  if (service != nullptr) {
    DeleteService(service);
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  end = GetTickCount64() + kLimitMs;
  while (!QuillonProcesses().empty() && GetTickCount64() < end) Sleep(50);
  for (DWORD id : QuillonProcesses()) {
    ADD_FAILURE() << "Quillon.exe (process " << id << ") still runs " << kLimitMs
                  << " ms after the service was deleted: ended";
    HANDLE left = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (left != nullptr) {
      TerminateProcess(left, 1);
      WaitForSingleObject(left, kLimitMs);
      CloseHandle(left);
    }
  }
}

// The service stand-in keeps its switches and records in the 32-bit view,
// whichever build of it runs.
DWORD Recorded(const wchar_t* name) {
  return ReadValue(HKEY_LOCAL_MACHINE, kSwitchKey, name, KEY_WOW64_32KEY).Dword();
}

void Switch(const wchar_t* name, DWORD value) {
  installertest::SetDword(HKEY_LOCAL_MACHINE, kSwitchKey, name, value, KEY_WOW64_32KEY);
}

struct Build {
  WORD resourceId;
  const wchar_t* name;
};

class QuillonService : public testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DeleteQuillon());
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, kSwitchKey, KEY_WOW64_32KEY);
    Switch(L"Starts", 0);  // the key exists: the service records what it sees
    DWORD size = 0;
    const BYTE* bytes = LoadResourceData(GetParam().resourceId, L"Service", &size);
    ASSERT_NE(nullptr, bytes);
    installertest::RedirectionOff off;
    m_program = installertest::SystemFolder() + L"Quillon.exe";
    ASSERT_EQ(WRITE_FILE_OK, WriteBufferToFile(m_program, bytes, size));
  }
  void TearDown() override {
    installertest::DeleteTree(HKEY_LOCAL_MACHINE, kSwitchKey, KEY_WOW64_32KEY);
    DeleteQuillon();
  }
  int Register(DWORD waitMs = 100000) {
    installertest::RedirectionOff off;
    return RunServiceProgramOnce(m_program, waitMs);
  }

  std::wstring m_program;
};

TEST_P(QuillonService, RegistersStartsTakesCode128AndStops) {
  EXPECT_EQ(SERVICE_WAIT_NO_SERVICE, ControlServiceAndWait(L"NoSuchService72xx", SERVICE_CODE_START));
  EXPECT_EQ(SERVICE_WAIT_NO_SERVICE, ControlServiceAndWait(kService, SERVICE_CODE_START)) << "not registered yet";
  WriteRegString(L"NYX 72xx Software", L"UserPrivilegeExecution_C0", L"\"C:\\P\\Calder.exe\" -servicestart");

  ASSERT_EQ(SERVICE_RUN_OK, Register());
  // The first start takes longer than the installer's own rounds (30 of
  // 300 ms), as on a busy machine: the rows wait for the outcome with a limit
  // far above any load, so what they read does not depend on the machine's
  // speed. (That the installer gives up after its rounds is tested below.)
  Switch(L"StartLateMs", 10000);

  // Each row runs after the one before it on the same service.
  const struct {
    const char* what;
    int code;
    int result;
    DWORD state;
    DWORD starts;
    DWORD control128;
  } steps[] = {
      {"stop a stopped service: nothing sent", SERVICE_CODE_STOP, 0, SERVICE_STOPPED, 0, 0},
      {"start", SERVICE_CODE_START, 0, SERVICE_RUNNING, 1, 0},
      {"start a running service: nothing sent", SERVICE_CODE_START, 0, SERVICE_RUNNING, 1, 0},
      {"user control code 128", 128, 0, SERVICE_RUNNING, 1, 1},
      {"stop", SERVICE_CODE_STOP, 0, SERVICE_STOPPED, 1, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.result, ControlServiceAndWait(kService, step.code, kRoundsAboveAnyLoad));
    EXPECT_EQ(step.state, ServiceState());
    EXPECT_EQ(step.starts, Recorded(L"Starts"));
    EXPECT_EQ(step.control128, Recorded(L"Control128"));
  }
  // The service read the installer's start command from the 32-bit view, where
  // a 32-bit installer writes it (a 64-bit build of the installer writes it
  // into the other view).
  if (installertest::kInstallerIs32Bit) {
    EXPECT_EQ(L"\"C:\\P\\Calder.exe\" -servicestart",
              ReadValue(HKEY_LOCAL_MACHINE, kSwitchKey, L"StartCommand", KEY_WOW64_32KEY).Text());
  }
}

TEST_P(QuillonService, SlowAndRefusingServicesGiveTheirResults) {
  ASSERT_EQ(SERVICE_RUN_OK, Register());

  // A stop that takes longer than the rounds allow: the service stays
  // stop-pending until the switch is cleared.
  Switch(L"StopDelayMs", 120000);
  ASSERT_EQ(0, ControlServiceAndWait(kService, SERVICE_CODE_START, kRoundsAboveAnyLoad));
  const ULONGLONG before = GetTickCount64();
  EXPECT_EQ(SERVICE_WAIT_NOT_STOPPED, ControlServiceAndWait(kService, SERVICE_CODE_STOP, 3, 100));
  EXPECT_GE(GetTickCount64() - before, 300u) << "waits its three rounds";
  EXPECT_EQ(static_cast<DWORD>(SERVICE_STOP_PENDING), ServiceState()) << "gives up while the stop is pending";
  Switch(L"StopDelayMs", 0);
  EXPECT_TRUE(WaitForState(SERVICE_STOPPED)) << "stopped in the end";

  // A stop the service does not accept; code 128 makes it read its switch again.
  Switch(L"RefuseStop", 1);
  ASSERT_EQ(0, ControlServiceAndWait(kService, SERVICE_CODE_START, kRoundsAboveAnyLoad));
  EXPECT_EQ(SERVICE_WAIT_STOP_REFUSED, ControlServiceAndWait(kService, SERVICE_CODE_STOP));
  Switch(L"RefuseStop", 0);
  EXPECT_EQ(0, ControlServiceAndWait(kService, 128));
  EXPECT_EQ(0, ControlServiceAndWait(kService, SERVICE_CODE_STOP, kRoundsAboveAnyLoad));

  // A start that takes longer than the rounds allow.
  Switch(L"StartDelayMs", 120000);
  EXPECT_EQ(SERVICE_WAIT_NOT_RUNNING, ControlServiceAndWait(kService, SERVICE_CODE_START, 3, 100));
  EXPECT_EQ(static_cast<DWORD>(SERVICE_START_PENDING), ServiceState()) << "gives up while the start is pending";
  Switch(L"StartDelayMs", 0);
  EXPECT_TRUE(WaitForState(SERVICE_RUNNING)) << "running in the end";
  EXPECT_EQ(0, ControlServiceAndWait(kService, SERVICE_CODE_STOP, kRoundsAboveAnyLoad));

  // A service that stops at once with an error: its start is refused.
  Switch(L"RefuseStart", 1);
  EXPECT_EQ(SERVICE_WAIT_START_REFUSED, ControlServiceAndWait(kService, SERVICE_CODE_START, 5, 100));
  Switch(L"RefuseStart", 0);

  // A disabled service: the start itself is refused.
  ChangeStartType(SERVICE_DISABLED);
  EXPECT_EQ(SERVICE_WAIT_START_REFUSED, ControlServiceAndWait(kService, SERVICE_CODE_START));
}

TEST_P(QuillonService, RegistrationRunThatFailsOrHangs) {
  Switch(L"FailRegister", 1);
  EXPECT_EQ(SERVICE_RUN_OK, Register()) << "the run ends, whatever it did";
  EXPECT_EQ(SERVICE_WAIT_NO_SERVICE, ControlServiceAndWait(kService, SERVICE_CODE_START));
  Switch(L"FailRegister", 0);

  // A run that waits until the switch is cleared.
  Switch(L"RegisterDelayMs", 120000);
  EXPECT_EQ(SERVICE_RUN_NOT_ENDED, Register(200));
  Switch(L"RegisterDelayMs", 0);
  EXPECT_TRUE(WaitForState(SERVICE_STOPPED)) << "the late registration ends by itself";

  EXPECT_EQ(SERVICE_RUN_NOT_STARTED, RunServiceProgramOnce(installertest::SystemFolder() + L"NoSuchProgram.exe"));
}

INSTANTIATE_TEST_SUITE_P(Builds, QuillonService,
                         testing::Values(Build{105, L"32-bit"}, Build{106, L"64-bit"}),
                         [](const testing::TestParamInfo<Build>& info) {
                           return info.param.resourceId == 105 ? "Build32" : "Build64";
                         });

}  // namespace

namespace {

// The service program runs by its own path even when that path holds a space
// and a program named like its first part stands in the way: "<dir>\a.exe"
// would be taken from the unquoted command line "<dir>\a b\Tollan.exe /Service".
TEST(ServiceProgramRun, StartsTheProgramOfItsPathPastOneNamedLikeItsFirstPart) {
  testsupport::TempFolder folder(L"servicerun");
  const std::wstring program = folder.Path() + L"a b\\Tollan.exe";
  CreateDirectoryW((folder.Path() + L"a b").c_str(), nullptr);
  ASSERT_TRUE(CopyOneFile(installertest::PayloadPath(L"Tollan.exe"), program));
  ASSERT_TRUE(CopyOneFile(installertest::InstallerFolder() + L"MsuHandler.exe", folder.Path() + L"a.exe"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tollan");
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\MsuHandler");
  EXPECT_EQ(SERVICE_RUN_OK, RunServiceProgramOnce(program, 30000));
  EXPECT_EQ(installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\Tollan", L"LastCommandLine").Text(),
            program + L" /Service");
  EXPECT_FALSE(installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\MsuHandler", L"CommandLine").found)
      << "the program named like the path's first part ran";
}

}  // namespace
