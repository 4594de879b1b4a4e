#pragma once
// What the main window's tests share: the virtual device reset around each
// test, a scratch APPDATA, the message boxes shown (answered without a
// window) and a main window built by the whole start-up.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "panel/device/routes/DeviceRoutes.h"
#include "panel/main/USBAudioMain.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDeviceControl.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"

namespace maintest {

inline testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }

// Files under a folder, recursively (relative paths).
inline void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ListFiles(folder + name + L"\\", prefix + name + L"\\", out);
    else
      out.push_back(prefix + name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// Copies a folder's files and sub-folders (folder and target with trailing backslashes).
inline void CopyTree(const std::wstring& from, const std::wstring& to) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((from + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyTree(from + name + L"\\", to + name + L"\\");
    else
      CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!device::UsingVirtualDevice()) GTEST_SKIP() << "needs CALDER_VIRTUAL_DEVICE=1";
    if (!vdev().Loaded()) GTEST_SKIP() << "VirtualDevice72xx.dll does not load";
    ASSERT_EQ(0, vdev().Reset());
    wchar_t previous[512] = {};
    hadAppData_ = GetEnvironmentVariableW(L"APPDATA", previous, 512) != 0;
    previousAppData_ = previous;
    SetEnvironmentVariableW(L"APPDATA", appData_.Folder().c_str());
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      boxes_.push_back(call);
      return IDOK;
    });
  }
  void TearDown() override {
    form_.reset();
    ui::SetMessageBoxHook(nullptr);
    ui::Application->SetShowMainForm(true);
    ui::Application->SetTitle(L"panel_main_tests");
    SetEnvironmentVariableW(L"APPDATA", hadAppData_ ? previousAppData_.c_str() : nullptr);
    DrainQuit();
    if (vdev().Loaded()) vdev().Reset();
  }
  // A WM_QUIT left in this thread's queue; true when there was one.
  static bool DrainQuit() {
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = true;
    return quit;
  }
  // The main window built by the whole start-up from the shipped program folder.
  void StartUp(const std::wstring& programFolder = testsupport::ProgramFolder(),
               const std::wstring& library = DLLQX_LIBRARY_NAME) {
    TStartUp startUp;
    startUp.programFile = programFolder + L"Calder.exe";
    startUp.sdkLibrary = library;
    form_ = std::make_unique<TAudioMainForm>(nullptr, startUp);
  }
  // Every file under the scratch APPDATA.
  std::vector<std::wstring> UserFiles() const {
    std::vector<std::wstring> files;
    ListFiles(appData_.Path(), L"", files);
    return files;
  }
  void DeleteUserFiles() const {
    for (const std::wstring& file : UserFiles()) DeleteFileW((appData_.Path() + file).c_str());
  }

  testsupport::TempFolder appData_{L"appdata"};
  std::unique_ptr<TAudioMainForm> form_;
  std::vector<ui::MessageBoxCall> boxes_;
  bool hadAppData_ = false;
  std::wstring previousAppData_;
};

}  // namespace maintest
