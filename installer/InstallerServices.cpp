// Service control with a bounded wait, and the service program's own
// registration run.
#include <windows.h>

#include <cstdarg>
#include <cwchar>
#include <memory>
#include <vector>

#include "installer/InstallerSystem.h"

void InstallerLog(const wchar_t* format, ...) {
  wchar_t line[1024];
  va_list args;
  va_start(args, format);
  const int length = _vsnwprintf(line, 1023, format, args);
  va_end(args);
  line[(length < 0 || length > 1023) ? 1023 : length] = L'\0';
  OutputDebugStringW(line);
}

void LogResult(const std::wstring& what, unsigned result) {
  InstallerLog(L"===== %ls result = 0x%.8X =====\n", what.c_str(), result);
}

void LogCallResult(const std::wstring& what, BOOL succeeded) {
  DWORD error = 0;
  if (!succeeded) {
    error = GetLastError();
    if (error == 0) error = ERROR_GEN_FAILURE;
  }
  LogResult(what, error);
}

namespace {

// Closes what it holds when the call leaves, on every way out.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : m_handle(handle) {}
  ~ServiceHandle() {
    if (m_handle != nullptr) CloseServiceHandle(m_handle);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  SC_HANDLE Get() const { return m_handle; }

 private:
  SC_HANDLE m_handle;
};

// Reads the status until it shows the wanted state, at most `rounds` times;
// a failed read counts as a round.
bool WaitForServiceState(SC_HANDLE service, DWORD wantedState, int rounds, DWORD pauseMs) {
  for (int round = 0; round < rounds; ++round) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service, &status) && status.dwCurrentState == wantedState) return true;
    Sleep(pauseMs);
  }
  return false;
}

// How long a stopped service's process may take to end.
constexpr DWORD kServiceProcessEndMs = 30000;

// The running service's process, to wait on; null when it has none or it
// cannot be opened.
HANDLE ServiceProcess(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status = {};
  DWORD size = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                            &size) ||
      status.dwProcessId == 0) {
    return nullptr;
  }
  return OpenProcess(SYNCHRONIZE, FALSE, status.dwProcessId);
}

}  // namespace

int ControlServiceAndWait(const std::wstring& serviceName, int code, int rounds, DWORD pauseMs) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.Get() == nullptr) {
    InstallerLog(L"***** ControlServiceAndWait: OpenSCManager FAIL! (%lu) *****\n", GetLastError());
    return SERVICE_WAIT_NO_MANAGER;
  }
  ServiceHandle service(OpenServiceW(manager.Get(), serviceName.c_str(), SERVICE_ALL_ACCESS));
  if (service.Get() == nullptr) {
    InstallerLog(L"***** ControlServiceAndWait: OpenService %ls FAIL! (%lu) *****\n", serviceName.c_str(),
                 GetLastError());
    return SERVICE_WAIT_NO_SERVICE;
  }
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.Get(), &status)) {
    InstallerLog(L"***** ControlServiceAndWait: QueryServiceStatus FAIL! *****\n");
    return SERVICE_WAIT_NO_STATUS;
  }

  if (code == SERVICE_CODE_STOP || code == SERVICE_CODE_START) {
    const bool stop = code == SERVICE_CODE_STOP;
    const DWORD wanted = stop ? SERVICE_STOPPED : SERVICE_RUNNING;
    const wchar_t* const request = stop ? L"stop" : L"start";
    if (status.dwCurrentState == wanted) return SERVICE_WAIT_OK;
    // A stopped service's process may still be ending, and holding its
    // program file, for a while after it reported itself stopped: the stop
    // is through when that process has ended too.
    HANDLE process = stop ? ServiceProcess(service.Get()) : nullptr;
    const std::unique_ptr<void, decltype(&CloseHandle)> processHolder(process, &CloseHandle);
    const BOOL sent = stop ? ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)
                           : StartServiceW(service.Get(), 0, nullptr);
    if (!sent) {
      InstallerLog(L"***** ControlServiceAndWait: %ls %ls refused (%lu) *****\n", request, serviceName.c_str(),
                   GetLastError());
      return stop ? SERVICE_WAIT_STOP_REFUSED : SERVICE_WAIT_START_REFUSED;
    }
    if (!WaitForServiceState(service.Get(), wanted, rounds, pauseMs)) {
      InstallerLog(L"***** ControlServiceAndWait: %ls of %ls not seen through *****\n", request, serviceName.c_str());
      return stop ? SERVICE_WAIT_NOT_STOPPED : SERVICE_WAIT_NOT_RUNNING;
    }
    if (process != nullptr && WaitForSingleObject(process, kServiceProcessEndMs) != WAIT_OBJECT_0) {
      InstallerLog(L"***** ControlServiceAndWait: the process of %ls did not end *****\n", serviceName.c_str());
    }
    return SERVICE_WAIT_OK;
  }

  if (!ControlService(service.Get(), static_cast<DWORD>(code), &status)) {
    InstallerLog(L"***** ControlServiceAndWait: control %d to %ls FAIL! (%lu) *****\n", code,
                 serviceName.c_str(), GetLastError());
  }
  return SERVICE_WAIT_OK;
}

int RunServiceProgramOnce(const std::wstring& programPath, DWORD waitMs) {
  // CreateProcessW may write into its command line, so it gets a copy of its own.
  const std::wstring commandText = programPath + L" /Service";
  std::vector<wchar_t> commandLine(commandText.begin(), commandText.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, HIGH_PRIORITY_CLASS,
                      nullptr, nullptr, &startup, &process)) {
    InstallerLog(L"***** CreateProcess %ls FAIL! (%lu) *****\n", commandText.c_str(), GetLastError());
    return SERVICE_RUN_NOT_STARTED;
  }
  const DWORD wait = WaitForSingleObject(process.hThread, waitMs);
  DWORD exitCode = 0;
  if (wait == WAIT_OBJECT_0 && GetExitCodeThread(process.hThread, &exitCode)) {
    // The primary thread's code is the program's.
    InstallerLog(L"===== %ls exit code = 0x%.8X =====\n", commandText.c_str(), exitCode);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (wait != WAIT_OBJECT_0) {
    InstallerLog(L"***** %ls did not end (wait result %lu) *****\n", commandText.c_str(), wait);
    return SERVICE_RUN_NOT_ENDED;
  }
  return SERVICE_RUN_OK;
}
