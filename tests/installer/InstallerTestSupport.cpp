#include "InstallerTestSupport.h"

#include <shobjidl.h>
#include <tlhelp32.h>

#include <mutex>

#include "ui/Application.h"

#include "config/AudioConfig.h"
#include "tools/calderctl/WizardDriver.h"

namespace installertest {

namespace {

// The result keeps its trailing backslash, so callers append names directly: C:\t\x.exe gives
// C:\t\.
std::wstring ExeFolder() {
  wchar_t exe[MAX_PATH] = {};
  std::wstring path(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Removes what lies in folder; with keepPrograms, the programs (.exe) stay.
// Returns the files that could not be removed (a process holds them).
std::vector<std::wstring> DeleteTree(const std::wstring& folder, bool keepPrograms) {
  std::vector<std::wstring> kept;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return kept;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    // The ending is compared without case, and the check comes before the folder check. It holds
    // for the top level only: the call for a subfolder passes false, so programs further down are
    // removed.
    if (keepPrograms && name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) continue;
    const std::wstring path = folder + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      const std::vector<std::wstring> inside = DeleteTree(path + L"\\", false);
      kept.insert(kept.end(), inside.begin(), inside.end());
      // This fails while a file inside is held. The result can be ignored because that file is
      // already in the list.
      RemoveDirectoryW(path.c_str());
    } else {
      // DeleteFileW refuses a read-only file, so the attributes are reset first.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(path.c_str())) kept.push_back(path);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return kept;
}


// Returns null when the key cannot be opened; otherwise the caller must close the handle. No
// registry view is asked for, so a 32-bit build on 64-bit Windows reads the 32-bit view.
HKEY OpenSoftware(const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + key).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return handle;
}

}  // namespace

std::wstring InstallerFolder() { return ExeFolder(); }

// Takes a file or a folder, without a trailing backslash, and overwrites files already there. A
// missing source copies nothing and reports nothing. Only the last folder of the target is
// created, so its parent must exist.
void CopyTree(const std::wstring& source, const std::wstring& target) {
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CopyFileW(source.c_str(), target.c_str(), FALSE);
    return;
  }
  CreateDirectoryW(target.c_str(), nullptr);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((source + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") CopyTree(source + L"\\" + name, target + L"\\" + name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// Ends the programs still running from the given folders: it collects their handles, asks them all
// to exit, and terminates those that stay past the deadline. Holding the handles keeps a process
// id from being reused for another program in the meantime.
ProgramsEnded::~ProgramsEnded() {
  std::vector<HANDLE> running;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      // The test program may itself lie in one of the folders and must not end itself.
      if (entry.th32ProcessID == GetCurrentProcessId()) continue;
      const std::wstring image = calderctl::ProcessImage(entry.th32ProcessID);
      for (const std::wstring& folder : m_folders) {
        if (image.size() <= folder.size() || _wcsnicmp(image.c_str(), folder.c_str(), folder.size()) != 0) continue;
        if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
          running.push_back(process);
        }
        // One match is enough; going on could add a second handle for the same process.
        break;
      }
    }
    CloseHandle(snapshot);
  }
  if (running.empty()) return;
  DWORD_PTR answer = 0;
  // The broadcast waits at most 100 ms for a window, so one that hangs does not hold up the rest.
  // The answer is not used; the waits below show who has left.
  SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT"), 0, 0, SMTO_NORMAL, 100, &answer);
  // The 60 seconds are shared by all processes: if the first takes 50, the second has 10 left.
  // Past the deadline the wait is 0 and only checks whether the process has ended.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  for (HANDLE process : running) {
    const ULONGLONG now = GetTickCount64();
    if (WaitForSingleObject(process, now < deadline ? static_cast<DWORD>(deadline - now) : 0) != WAIT_OBJECT_0) {
      TerminateProcess(process, 1);
      // TerminateProcess returns before the process is gone, and its files stay locked until then.
      WaitForSingleObject(process, 60000);
    }
    CloseHandle(process);
  }
}

// Takes the folder with or without its trailing backslash: DeleteTree needs it, while the folder's
// own removal goes without.
void RemoveTree(const std::wstring& folder) {
  std::wstring path = folder;
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  DeleteTree(path + L"\\", false);
  RemoveDirectoryW(path.c_str());
}

std::wstring ShippedFolder() {
  // The build folder is the first folder above the program with the build's
  // CMakeCache.txt; a program elsewhere finds out\ as the other tests do.
  std::wstring folder = ExeFolder();
  while (!folder.empty()) {
    folder.pop_back();  // the backslash
    if (FileExists(folder + L"\\CMakeCache.txt")) return folder + L"\\out\\";
    folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
  }
  return testsupport::ProgramFolder();
}

// Programs at the top level stay, among them the running test program. The files returned are
// those that could not be deleted.
std::vector<std::wstring> ClearInstallerFolder() { return DeleteTree(InstallerFolder(), true); }

void CopyShipped(const std::wstring& relative) {
  CopyTree(ShippedFolder() + relative, InstallerFolder() + relative);
}

// The text uses a bare \n, which is written as \r\n. A failed write ends only this function: the
// failure is recorded, but the calling test runs on.
void WriteUnicodeIni(const std::wstring& path, const std::wstring& text) {
  std::wstring crlf;
  for (wchar_t c : text) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  // The profile functions read a file as UTF-16 only when it starts with this byte order mark.
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(crlf.data()), crlf.size() * sizeof(wchar_t));
  ASSERT_TRUE(testsupport::WriteFile(path, bytes)) << testsupport::Narrow(path);
}

// As WritePrivateProfileStringW has it, a null value removes the key and a null key removes the
// whole section, while an empty value keeps the key.
void SetConfig(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  WritePrivateProfileStringW(section, key, value, (InstallerFolder() + L"AudioConfig.cfg").c_str());
}

// The fallback also stands for a value of another type or one too large for a DWORD, so a test
// should pick a fallback it does not expect to find.
DWORD ReadSoftwareDword(const std::wstring& key, const std::wstring& name, DWORD fallback) {
  HKEY handle = OpenSoftware(key);
  if (handle == nullptr) return fallback;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG result =
      RegQueryValueExW(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}

// No data or type is asked for, so a value of any type counts, even an empty one.
bool SoftwareValueExists(const std::wstring& key, const std::wstring& name) {
  HKEY handle = OpenSoftware(key);
  if (handle == nullptr) return false;
  const LONG result = RegQueryValueExW(handle, name.c_str(), nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

std::wstring ReadSoftwareString(const std::wstring& key, const std::wstring& name) {
  HKEY handle = OpenSoftware(key);
  if (handle == nullptr) return L"";
  wchar_t buffer[1024] = {};
  // One character is held back from the size, so the zeroed buffer stays terminated even if the
  // stored string is not. A string over 1023 characters gives an empty result, as a missing one
  // does.
  DWORD size = sizeof(buffer) - sizeof(wchar_t), type = 0;
  const LONG result =
      RegQueryValueExW(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS ? std::wstring(buffer) : L"";
}

void DeleteSoftwareKey(const std::wstring& key) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + key).c_str());
}

// Reads the path stored in the link without resolving it, so the target need not exist. A link
// that cannot be loaded gives an empty string. Both interfaces are released before COM is closed.
std::wstring ShortcutTarget(const std::wstring& link) {
  CoInitialize(nullptr);
  std::wstring target;
  IShellLinkW* shellLink = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shellLink)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      wchar_t path[MAX_PATH] = {};
      if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
          SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0))) {
        target = path;
      }
      file->Release();
    }
    shellLink->Release();
  }
  CoUninitialize();
  return target;
}

// The calls and their lock are shared by the recorder and its hook, as a box may be raised on
// another thread than the one that reads the list.
struct MessageBoxRecorder::State {
  std::mutex lock;
  std::vector<ui::MessageBoxCall> calls;
};

MessageBoxRecorder::MessageBoxRecorder() : m_state(std::make_shared<State>()) {
  std::shared_ptr<State> state = m_state;
  // The hook holds its own reference to the state and not to the recorder, so a call still under
  // way when the recorder goes has a list to write to. Returning IDOK lets the code that raised
  // the box go on without a user.
  ui::SetMessageBoxHook([state](const ui::MessageBoxCall& call) {
    std::lock_guard<std::mutex> guard(state->lock);
    state->calls.push_back(call);
    return IDOK;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { ui::SetMessageBoxHook(nullptr); }

void MessageBoxRecorder::Clear() {
  std::lock_guard<std::mutex> guard(m_state->lock);
  m_state->calls.clear();
}

std::vector<ui::MessageBoxCall> MessageBoxRecorder::Calls() {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->calls;
}

// The order matters: the configuration must be copied before InstallFolderName is read from it,
// and APPDATA must be set before a wizard looks for the user's folder. A derived SetUp runs after
// all this.
WizardFixture::WizardFixture() {
  ClearInstallerFolder();
  CopyShipped(L"AudioConfig.cfg");
  CopyShipped(L"Calder.ico");
  SetEnvironmentVariableW(L"APPDATA", m_appData.Folder().c_str());
  std::wstring folderName;
  ReadIniValue(InstallerFolder() + L"AudioConfig.cfg", L"Install", L"InstallFolderName", &folderName);
  m_userFolder = m_appData.Path() + folderName + L"\\";
}

WizardFixture::~WizardFixture() {
  // The wizard goes before the folder is cleared, so that nothing it holds keeps a file there.
  m_wizard.reset();
  // A file that stays is held open by this process (a library a test loaded
  // from here): every later test would find it beside the installer.
  for (const std::wstring& kept : ClearInstallerFolder()) {
    ADD_FAILURE() << "the installer's folder keeps " << testsupport::Narrow(kept) << " after the test";
  }
}

// Each call replaces the wizard, so a reference from an earlier call is no longer valid. The
// pauses are set to 0 and the service is polled every 50 ms.
TMainForm& WizardFixture::Wizard() {
  m_wizard = std::make_unique<TMainForm>(nullptr);
  // The install's pauses shortened; the service waits poll more often.
  InstallWaits& waits = m_wizard->m_Waits;
  waits.ServicePollMs = 50;
  waits.BeforeStepsMs = waits.Step9PauseMs = waits.BeforeFinishMs = waits.AfterShowMs = 0;
  return *m_wizard;
}

TMainForm& WizardFixture::ShownWizard() {
  TMainForm& wizard = Wizard();
  wizard.FormShow(nullptr);
  return wizard;
}

// Presses Next and pumps messages on this thread until the notebook reaches page 2, collecting the
// progress values sent to this wizard's window. After 120 seconds it returns what it has without a
// failure, so the caller must check the page itself.
std::vector<int> WizardFixture::RunInstall(TMainForm& wizard) {
  std::vector<int> progress;
  ui::Application->OnMessage = [&](MSG& msg, bool&) {
    if (msg.message == WM_INSTALL_PROGRESS && msg.hwnd == wizard.HandleIfAllocated()) {
      progress.push_back(static_cast<int>(msg.wParam));
    }
  };
  wizard.NextBitBtnClick(nullptr);
  const DWORD start = GetTickCount();
  while (wizard.Notebook->PageIndex() != 2 && GetTickCount() - start < 120000) {
    // Waits for input for at most 20 ms, so the page is checked again even when no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    ui::Application->ProcessMessages();
  }
  // The handler refers to local variables and must be removed before they go out of scope.
  ui::Application->OnMessage = nullptr;
  return progress;
}

}  // namespace installertest
