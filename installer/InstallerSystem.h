#pragma once
// The installer's system operations: controlling a service and waiting for
// its state, the kernel driver's service key, file and folder-tree copies,
// the uninstall entry, the log-on start value, the installer's own resources,
// writing a buffer to a file, and shortcuts in the common Programs menu and
// on the desktop. They keep no state: each call opens and closes what it uses.
// Every failure is a result and a debug line; none shows a message.
#include <windows.h>

#include <string>

// The uninstall entry, written under HKEY_LOCAL_MACHINE + KeyPath.
struct _REG_UNINSTALL_INFO {
  std::wstring KeyPath;          // "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NYX72xxAudioExt"
  std::wstring DisplayName;
  std::wstring UninstallString;  // the uninstaller's full path
  std::wstring DisplayIcon;
  std::wstring DisplayVersion;   // "%d.%d.%d.%d"
  std::wstring Publisher;
};

// ---------------------------------------------------------------- services

// Codes of ControlServiceAndWait besides any control code to send.
enum : int {
  SERVICE_CODE_START = 0,
  SERVICE_CODE_STOP = 1,
};

// Results of ControlServiceAndWait.
enum : int {
  SERVICE_WAIT_OK = 0,              // done, already in the wanted state, or a control code sent
  SERVICE_WAIT_NO_MANAGER = 1,      // the service control manager did not open
  SERVICE_WAIT_NO_SERVICE = 2,      // the service did not open (no such service)
  SERVICE_WAIT_NO_STATUS = 3,       // its status could not be read
  SERVICE_WAIT_STOP_REFUSED = 4,
  SERVICE_WAIT_NOT_STOPPED = 5,     // not stopped after the rounds
  SERVICE_WAIT_START_REFUSED = 6,
  SERVICE_WAIT_NOT_RUNNING = 7,     // not running after the rounds
};

// Starts (code 0) or stops (code 1) the service and waits for that state, up
// to `rounds` status reads with `pauseMs` between them; any other code is sent
// as a control code and not waited for. A service already in the wanted state
// gets no request.
int ControlServiceAndWait(const std::wstring& serviceName, int code, int rounds = 30,
                          DWORD pauseMs = 300);

// Results of RunServiceProgramOnce.
enum : int {
  SERVICE_RUN_OK = 0,
  SERVICE_RUN_NOT_STARTED = 1,  // the program could not be started
  SERVICE_RUN_NOT_ENDED = 2,    // its primary thread did not end within the wait (or the wait failed)
};

// Runs the service program once with the command line path + " /Service" (the
// path not quoted), the path itself as the application name, handles
// inherited, high priority; waits up to waitMs for its primary thread to end.
// A program still running after the wait is left running.
int RunServiceProgramOnce(const std::wstring& programPath, DWORD waitMs = 100000);

// ---------------------------------------------------------------- registry

// Results of CreateDriverServiceKey and WriteRunValue.
enum : int {
  SYSTEM_REG_OK = 0,
  SYSTEM_REG_NO_KEY = 1,    // the key could not be created or opened
  SYSTEM_REG_NO_VALUE = 2,  // a value could not be written
};

// Test hook: while set, the writers below (driver key, Run value, uninstall
// entry) store each value through it instead of RegSetValueExW, so that a
// value the registry refuses can be made. nullptr: the registry itself.
using RegistryValueWriteHook = LONG (*)(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size);
void SetRegistryValueWriteHook(RegistryValueWriteHook hook);

// HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Services\" + name with
// ErrorControl 1, Start 3, Type 1 (kernel driver) and ImagePath
// "System32\DRIVERS\" + name + ".sys" (REG_EXPAND_SZ). Existing values are
// replaced.
int CreateDriverServiceKey(const std::wstring& driverName);

// REG_SZ name = value under HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" (the 32-bit view for a
// 32-bit installer); an existing value is replaced.
int WriteRunValue(const std::wstring& valueName, const std::wstring& value);

// The five REG_SZ values of the entry under its key (opened, else created).
// False when the key can be neither opened nor created, or when a value could
// not be written (each such value is logged; the others are still written).
bool WriteUninstallInfo(const _REG_UNINSTALL_INFO& info);

// ---------------------------------------------------------------- files

// CopyFileW, overwriting; non-zero when copied.
BOOL CopyOneFile(const std::wstring& source, const std::wstring& destination);

// Copies the tree under the source folder. When the last folder names of the
// two paths differ (compared case-sensitively), the tree lands in
// destination + "\" + the source's last name, else in destination itself.
// Folders and files made end with FILE_ATTRIBUTE_NORMAL. False only when
// either path holds no "\"; failed creations and copies are logged and passed
// over.
bool CopyFolderTree(const std::wstring& source, const std::wstring& destination);

// Results of WriteBufferToFile.
enum : int {
  WRITE_FILE_OK = 0,
  WRITE_FILE_NOT_OPENED = 1,  // the file (or its temporary twin) could not be made or put in place
  WRITE_FILE_SHORT = 2,       // fewer bytes written than given
};

// Writes size bytes to a temporary file in the target's folder and then puts
// it in the target's place in one step: the target is either the old file or
// the whole new one, never a part. On failure the temporary file is removed.
int WriteBufferToFile(const std::wstring& path, const void* bytes, DWORD size);

// The bytes of this program's resource id of the type (type names match
// without regard to letter case; the one language the resource is stored
// under is found). Null when missing or empty; *size is then untouched.
// The bytes live in the loaded image and are never freed.
const BYTE* LoadResourceData(WORD id, const std::wstring& typeName, DWORD* size);

// ---------------------------------------------------------------- shortcuts

// All-users Programs\folder\name.lnk pointing at target, with the target's
// folder as its working folder (the folder made when missing). The same holds
// for the two below.
void CreateMenuShortcut(const std::wstring& folder, const std::wstring& target,
                        const std::wstring& name);

// As CreateMenuShortcut, inside Programs\upperFolder when upperFolder is not
// empty.
void CreateMenuShortcutInGroup(const std::wstring& folder, const std::wstring& target,
                               const std::wstring& name, const std::wstring& upperFolder);

// The current user's desktop\name.lnk pointing at target.
void CreateDesktopShortcut(const std::wstring& target, const std::wstring& name);

// ---------------------------------------------------------------- diagnostics

// printf-style line to the debugger output (at most 1023 characters).
void InstallerLog(const wchar_t* format, ...);
// The result of an operation whose failure does not stop the install:
// "===== what result = 0x%.8X =====\n".
void LogResult(const std::wstring& what, unsigned result);
// The same for a call that returns TRUE or FALSE: 0, or its error code (31,
// a general failure, when it left none).
void LogCallResult(const std::wstring& what, BOOL succeeded);
