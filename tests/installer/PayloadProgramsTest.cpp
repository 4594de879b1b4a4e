// The effect programs and the uninstaller, written out of the payload and run
// as the control panel and the user would run them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// Writes a payload program to the folder; its path.
std::wstring WriteProgram(const testsupport::TempFolder& folder, WORD id, const wchar_t* type,
                          const std::wstring& name) {
  DWORD size = 0;
  const BYTE* bytes = LoadResourceData(id, type, &size);
  const std::wstring path = folder / name;
  if (bytes == nullptr || WriteBufferToFile(path, bytes, size) != WRITE_FILE_OK) return L"";
  return path;
}

// Starts the program with the arguments; its process handle, or null.
HANDLE Start(const std::wstring& path, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + path + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

TEST(EffectPrograms, EndOnEitherExitMessage) {
  testsupport::TempFolder folder(L"effect");
  const struct {
    WORD id;
    const wchar_t* title;
    const wchar_t* message;
  } cases[] = {
      {111, L"Brisca", L"WM_AUDIO_EFFECT_EXIT"},
      {111, L"Brisca", L"WM_NYX72xxAPP_EXIT"},
      {112, L"BriscaSound", L"WM_AUDIO_EFFECT_EXIT"},
      {112, L"BriscaSound", L"WM_NYX72xxAPP_EXIT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << testsupport::Narrow(c.message));
    const std::wstring program = WriteProgram(folder, c.id, L"APP", std::wstring(c.title) + L".exe");
    ASSERT_FALSE(program.empty());
    HANDLE process = Start(program, L"");
    ASSERT_NE(nullptr, process);
    HWND window = nullptr;
    for (int i = 0; i < 200 && window == nullptr; ++i) {
      window = FindWindowW(L"BriscaEffectWindow", c.title);
      if (window == nullptr) Sleep(25);
    }
    EXPECT_NE(nullptr, window) << "its window is there";
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process, 100)) << "runs until told";
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(c.message), 0, 0, SMTO_NORMAL, 100, &answer);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 5000));
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
  }
}

TEST(Uninstaller, RecordsItsCommandLineAndCarriesItsIcon) {
  testsupport::TempFolder folder(L"uninstall \u4e2d");
  const std::wstring program = WriteProgram(folder, 108, L"UNINSTALL", L"Tollan.exe");
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(1u, ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0)) << "one icon";

  HANDLE process = Start(program, L"/remove \"x y\"");
  ASSERT_NE(nullptr, process);
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 10000));
  DWORD exitCode = 1;
  GetExitCodeProcess(process, &exitCode);
  CloseHandle(process);
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(L"\"" + program + L"\" /remove \"x y\"",
            installertest::ReadValue(HKEY_CURRENT_USER, L"Software\\Tollan", L"LastCommandLine").Text());
  installertest::DeleteTree(HKEY_CURRENT_USER, L"Software\\Tollan");
}

}  // namespace
