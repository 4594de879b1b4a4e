#pragma once
// Shared by the installer tests: the payload files beside the build, registry
// reads in a chosen view, the machine key made read-only, the real system
// folder reached past the file-system redirection, and the wizard fixtures.
// The wizard's tests play the installer: the files that ship beside the
// installer are put beside the test program, and the per-user folder
// (APPDATA) is a scratch folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/Wow64Helpers.h"
#include "tests/support/ReadOnlyKey.h"
#include "installer/UMainForm.h"
#include "tests/support/TestFiles.h"
#include "ui/MessageBox.h"

namespace installertest {

// The installer ships as a 32-bit program: on 64-bit Windows its registry
// writes land in the 32-bit view and its system folder is redirected. The
// 64-bit build (made where Wine cannot start 32-bit programs) runs as a
// native program, so the checks of that placement only hold in the 32-bit one.
constexpr bool kInstallerIs32Bit = sizeof(void*) == 4;
// The registry view the installer's machine-wide values land in, and the other.
constexpr REGSAM kInstallerView = kInstallerIs32Bit ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
constexpr REGSAM kOtherView = kInstallerIs32Bit ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
#define SKIP_UNLESS_32BIT_INSTALLER()                                                                          \
  if (installertest::kInstallerIs32Bit) {                                                                     \
  } else                                                                                                      \
    GTEST_SKIP() << "where a 32-bit installer's writes land on 64-bit Windows (the 32-bit registry view, the "  \
                  "redirected system folder, a 32-bit driver host) shows only in the 32-bit build"

// The build's program folder (out\), where the shipped files are made; with a
// backslash. Found above the test program wherever it runs from in the build
// folder (a test run gives each part its own copy of the program).
std::wstring ShippedFolder();

// A file the build put into payload/ beside the program folder.
inline std::wstring PayloadPath(const std::wstring& name) { return ShippedFolder() + L"..\\payload\\" + name; }

inline std::string ReadBytes(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One registry value as stored: its type and its bytes.
struct StoredValue {
  bool found = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;

  std::wstring Text() const {
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }
  DWORD Dword() const { return bytes.size() == sizeof(DWORD) ? *reinterpret_cast<const DWORD*>(bytes.data()) : 0; }
};

inline StoredValue ReadValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, REGSAM view = 0) {
  StoredValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.resize(size);
    value.found = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size) ==
                  ERROR_SUCCESS;
    value.bytes.resize(size);
  }
  RegCloseKey(key);
  return value;
}

inline bool KeyExists(HKEY root, const std::wstring& keyPath, REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

inline void DeleteTree(HKEY root, const std::wstring& keyPath, REGSAM view = 0) {
  RegDeleteKeyExW(root, keyPath.c_str(), view, 0);  // a key without subkeys
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(root, keyPath.c_str(), view, 0);
  }
}

inline void SetDword(HKEY root, const std::wstring& keyPath, const std::wstring& name, DWORD data, REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
  }
}

// Switches the file-system redirection off for its lifetime, so that a 32-bit
// test reaches the real system folder as a 64-bit program would.
class RedirectionOff {
 public:
  RedirectionOff() { DisableWow64Redirection(&m_old); }
  ~RedirectionOff() { RevertWow64Redirection(m_old); }
  RedirectionOff(const RedirectionOff&) = delete;
  RedirectionOff& operator=(const RedirectionOff&) = delete;

 private:
  void* m_old = nullptr;
};

inline std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\";
}

// HKEY_LOCAL_MACHINE turned, for this process and the object's lifetime, into
// a key of the current user whose SOFTWARE and SYSTEM keys (and every key
// given) may be read but neither written nor given new keys: what a
// standard user meets.
class ReadOnlyMachine {
 public:
  explicit ReadOnlyMachine(const std::vector<std::wstring>& readOnlyKeys) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    for (const std::wstring& path : readOnlyKeys) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kRoot) + L"\\" + path).c_str(), 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegCloseKey(key);
      }
    }
    // Each key on the way gets the read-only list of its own.
    for (const std::wstring& path : readOnlyKeys) {
      std::wstring partial;
      size_t start = 0;
      while (start <= path.size()) {
        const size_t slash = path.find(L'\\', start);
        partial = path.substr(0, slash == std::wstring::npos ? path.size() : slash);
        testsupport::MakeUserKeyReadOnly(std::wstring(kRoot) + L"\\" + partial);
        if (slash == std::wstring::npos) break;
        start = slash + 1;
      }
    }
    RegOpenKeyExW(HKEY_CURRENT_USER, kRoot, 0, KEY_READ, &m_root);
    m_active = RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_root) == ERROR_SUCCESS;
  }
  ~ReadOnlyMachine() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (m_root != nullptr) RegCloseKey(m_root);
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    RegDeleteKeyW(HKEY_CURRENT_USER, kRoot);
  }
  ReadOnlyMachine(const ReadOnlyMachine&) = delete;
  ReadOnlyMachine& operator=(const ReadOnlyMachine&) = delete;
  bool Active() const { return m_active; }

 private:
  static constexpr const wchar_t* kRoot = L"Software\\InstallerTest\\Machine";

  HKEY m_root = nullptr;
  bool m_active = false;
};

// Sends the registered message (an exit message of our programs) to a
// program's top-level window and waits for its answer, for up to a minute;
// false when it was not taken. The programs' own broadcasts wait 100 ms or a
// second for each window, and a window that has not taken the message by then
// never gets it (Wine drops a sent message at its time-out), so a program
// still starting or painting would miss a test's broadcast and run on.
inline bool SendRegisteredMessage(HWND window, const wchar_t* name) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, RegisterWindowMessageW(name), 0, 0, SMTO_NORMAL, 60000, &answer) != 0;
}

// The process's top-level window of that class, shown or hidden (one in the
// tray), or null.
inline HWND TopLevelWindow(DWORD processId, const wchar_t* className) {
  for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window != nullptr;
       window = FindWindowExW(nullptr, window, className, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

// Ends, when it goes out of scope however the test ends, every process that
// runs a program from one of the folders (each with its backslash): first the
// exit broadcast that the installed programs answer, then TerminateProcess
// for any still running a minute later. A test that starts the installed
// programs holds one from the start, so that an early failure leaves none of
// them running (each holds the test run's output until it ends).
class ProgramsEnded {
 public:
  explicit ProgramsEnded(std::vector<std::wstring> folders) : m_folders(std::move(folders)) {}
  ~ProgramsEnded();
  ProgramsEnded(const ProgramsEnded&) = delete;
  ProgramsEnded& operator=(const ProgramsEnded&) = delete;

 private:
  std::vector<std::wstring> m_folders;
};

// ---------------------------------------------------------------- the wizard


// The test program's folder, where the installer's files go; with a backslash.
std::wstring InstallerFolder();
// Removes a folder with everything in it (read-only files too).
void RemoveTree(const std::wstring& folder);
// Copies a file, or a folder with everything in it, to target (no backslash
// at the ends).
void CopyTree(const std::wstring& source, const std::wstring& target);
// Removes everything beside the test program but the programs (.exe);
// returns the files that could not be removed.
std::vector<std::wstring> ClearInstallerFolder();
// Copies a file or a whole folder tree from the program folder beside the test program.
void CopyShipped(const std::wstring& relative);
// Writes a UTF-16 INI file (byte-order mark, CRLF), making its folders.
void WriteUnicodeIni(const std::wstring& path, const std::wstring& text);
// Sets [section] key of the installer's AudioConfig.cfg; a null value removes the key.
void SetConfig(const wchar_t* section, const wchar_t* key, const wchar_t* value);

// A DWORD below HKLM "SOFTWARE\" + key (32-bit view); fallback when missing.
DWORD ReadSoftwareDword(const std::wstring& key, const std::wstring& name, DWORD fallback);
bool SoftwareValueExists(const std::wstring& key, const std::wstring& name);
std::wstring ReadSoftwareString(const std::wstring& key, const std::wstring& name);
void DeleteSoftwareKey(const std::wstring& key);

// The target of a shell link, or "" when it cannot be read (COM initialised by the caller or here).
std::wstring ShortcutTarget(const std::wstring& link);

// Message boxes answered with OK and recorded.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  std::vector<ui::MessageBoxCall> Calls();
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

// The shipped configuration and icon beside the test program, a scratch
// per-user folder, and a wizard made on demand.
class WizardFixture : public testing::Test {
 protected:
  WizardFixture();
  ~WizardFixture() override;

  // Builds the wizard from the files in place now.
  TMainForm& Wizard();
  // Builds the wizard and runs its show sequence.
  TMainForm& ShownWizard();
  // Next pressed on the shown wizard; its messages run until the finish page
  // (at most two minutes). The progress values that reached the wizard.
  std::vector<int> RunInstall(TMainForm& wizard);

  testsupport::TempFolder m_appData{L"appdata"};
  std::wstring m_userFolder;  // APPDATA\InstallFolderName\ of the shipped configuration
  MessageBoxRecorder m_boxes;
  std::unique_ptr<TMainForm> m_wizard;
};

}  // namespace installertest
