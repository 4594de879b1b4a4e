// Device service stand-in, built 32- and 64-bit.
//
//   Quillon.exe /Service   registers (or re-registers) itself as the
//                          auto-start service "Quillon" and ends.
//   started by the service manager: runs until it is stopped, answers the
//   user control code 128, and reads the start commands the installer left
//   under HKEY_LOCAL_MACHINE "SOFTWARE\NYX 72xx Software" in the 32-bit
//   registry view (where a 32-bit installer writes them).
//
// Test switches: services do not inherit a test's environment, so a test sets
// DWORD values under HKEY_LOCAL_MACHINE "SOFTWARE\Quillon Test" (32-bit view):
//   FailRegister     non-zero: the /Service run ends with 1 without registering
//   RegisterDelayMs  the /Service run waits this long first, or until the test
//                    clears the value
//   RefuseStart      non-zero: the service stops at once with an error
//   StartLateMs      the service reports start-pending and waits this long, or
//                    until the test clears the value, before it does anything
//                    else (a start slowed by a busy machine: nothing recorded yet)
//   StartDelayMs     the service stays start-pending this long, or until the
//                    test clears the value
//   StopDelayMs      the service stays stop-pending this long, or until the
//                    test clears the value
//   RefuseStop       non-zero: the service does not accept the stop request
//                    (read when it reports running: at its start and at code 128)
// While that key exists the service also records there what it saw:
// "StartCommand" (the control panel's user start command it read),
// "Control128" (how many times the code 128 came), "Starts", and "Controls",
// the starts and controls in the order they came, each a word followed by a
// space: "start", "128", "stop" (a stop request) and "stopped" (the stopped
// state reported).
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

const wchar_t kServiceName[] = L"Quillon";
const wchar_t kCommandsKey[] = L"SOFTWARE\\NYX 72xx Software";
const wchar_t kTestKey[] = L"SOFTWARE\\Quillon Test";
const DWORD kUserControlCode = 128;

SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stopEvent = nullptr;
DWORD g_checkPoint = 0;

HKEY OpenTestKey(REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, access | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

DWORD TestSwitch(const wchar_t* name) {
  HKEY key = OpenTestKey(KEY_QUERY_VALUE);
  if (key == nullptr) return 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    value = 0;
  }
  RegCloseKey(key);
  return value;
}


void CountInTestKey(const wchar_t* name) {
  HKEY key = OpenTestKey(KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (key == nullptr) return;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    value = 0;
  }
  ++value;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

SRWLOCK g_controlsLock = SRWLOCK_INIT;

// Appends the word and a space to the recorded "Controls".
void RecordControl(const wchar_t* word) {
  AcquireSRWLockExclusive(&g_controlsLock);
  HKEY key = OpenTestKey(KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (key != nullptr) {
    wchar_t text[2048] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, L"Controls", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      text[0] = L'\0';
    }
    std::wstring controls = text;
    controls += word;
    controls += L' ';
    RegSetValueExW(key, L"Controls", 0, REG_SZ, reinterpret_cast<const BYTE*>(controls.c_str()),
                   static_cast<DWORD>((controls.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ReleaseSRWLockExclusive(&g_controlsLock);
}

void RecordString(const wchar_t* name, const std::wstring& text) {
  HKEY key = OpenTestKey(KEY_SET_VALUE);
  if (key == nullptr) return;
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// A start command written by the 32-bit installer; empty when missing.
std::wstring ReadStartCommand(const wchar_t* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCommandsKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  wchar_t text[1024] = {};
  DWORD size = sizeof text - sizeof(wchar_t);
  DWORD type = 0;
  std::wstring command;
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    command = text;
  }
  RegCloseKey(key);
  return command;
}

void Report(DWORD state, DWORD exitCode = NO_ERROR, DWORD waitHint = 0) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  if (state == SERVICE_RUNNING && TestSwitch(L"RefuseStop") == 0) status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
  status.dwWin32ExitCode = exitCode;
  status.dwServiceSpecificExitCode = exitCode == ERROR_SERVICE_SPECIFIC_ERROR ? 1 : 0;
  status.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : ++g_checkPoint;
  status.dwWaitHint = waitHint;
  SetServiceStatus(g_status, &status);
}

// Waits the delay the switch gave, or until the test clears the switch.
void PendWhileSwitched(const wchar_t* name, DWORD delayMs) {
  const ULONGLONG end = GetTickCount64() + delayMs;
  while (GetTickCount64() < end && TestSwitch(name) != 0) Sleep(20);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      RecordControl(L"stop");
      SetEvent(g_stopEvent);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    case kUserControlCode:
      // Counted, and the running status sent again (the stop switch re-read).
      CountInTestKey(L"Control128");
      RecordControl(L"128");
      Report(SERVICE_RUNNING);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
  // Made before the handler can be called, so that no stop request is lost.
  g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_status = RegisterServiceCtrlHandlerExW(kServiceName, ControlHandler, nullptr);
  if (g_status == nullptr) return;
  const DWORD late = TestSwitch(L"StartLateMs");
  if (late != 0) {
    Report(SERVICE_START_PENDING, NO_ERROR, late + 1000);
    PendWhileSwitched(L"StartLateMs", late);
  }
  CountInTestKey(L"Starts");
  RecordControl(L"start");
  if (TestSwitch(L"RefuseStart") != 0) {
    Report(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR);
    return;
  }
  const DWORD startDelay = TestSwitch(L"StartDelayMs");
  if (startDelay != 0) {
    Report(SERVICE_START_PENDING, NO_ERROR, startDelay + 1000);
    PendWhileSwitched(L"StartDelayMs", startDelay);
  }
  RecordString(L"StartCommand", ReadStartCommand(L"UserPrivilegeExecution_C0"));
  Report(SERVICE_RUNNING);

  WaitForSingleObject(g_stopEvent, INFINITE);
  const DWORD stopDelay = TestSwitch(L"StopDelayMs");
  if (stopDelay != 0) {
    Report(SERVICE_STOP_PENDING, NO_ERROR, stopDelay + 1000);
    PendWhileSwitched(L"StopDelayMs", stopDelay);
  }
  CloseHandle(g_stopEvent);
  RecordControl(L"stopped");
  Report(SERVICE_STOPPED);
}

// Registers this program as the auto-start service; an existing registration
// is pointed at this program again. 0 done, 1 refused by the test switch,
// 2 the service manager refused.
int RegisterService() {
  const DWORD delay = TestSwitch(L"RegisterDelayMs");
  if (delay != 0) PendWhileSwitched(L"RegisterDelayMs", delay);
  if (TestSwitch(L"FailRegister") != 0) return 1;

  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  const std::wstring binaryPath = L"\"" + std::wstring(path) + L"\"";

  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return 2;
  int result = 0;
  SC_HANDLE service = CreateServiceW(manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                     binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (service == nullptr && GetLastError() == ERROR_SERVICE_EXISTS) {
    service = OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS);
    if (service != nullptr &&
        !ChangeServiceConfigW(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      result = 2;
    }
  }
  if (service == nullptr) result = 2;
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool registerRun = false;
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    if (lstrcmpiW(argv[i], L"/Service") == 0) registerRun = true;
  }
  if (argv != nullptr) LocalFree(argv);
  if (registerRun) return RegisterService();
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName), ServiceMain}, {nullptr, nullptr}};
  const int result = StartServiceCtrlDispatcherW(table) ? 0 : 1;
  // A service's process may still be ending (and hold its file) a while
  // after it reported itself stopped.
  const DWORD exitLate = TestSwitch(L"ExitLateMs");
  if (exitLate != 0) PendWhileSwitched(L"ExitLateMs", exitLate);
  return result;
}
