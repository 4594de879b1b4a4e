// The shell's own process details: a started plug-in's process handle is not
// kept, and the simple-mode window's caption carries the program's version.
#include <windows.h>

#include <set>
#include <string>

#include "config/VersionInfo.h"
#include "panel/main/SimpleModeForm.h"
#include "tests/panel/main/MainTestSupport.h"
#include "ui/Application.h"
#include "ui/Menus.h"

namespace maintest {
namespace {

// The process handles this process holds (other processes' IDs behind them),
// found by trying each handle value.
std::set<DWORD> HeldProcesses() {
  std::set<DWORD> ids;
  for (uintptr_t value = 4; value < 0x10000; value += 4) {
    const DWORD id = GetProcessId(reinterpret_cast<HANDLE>(value));
    if (id != 0 && id != GetCurrentProcessId()) ids.insert(id);
  }
  return ids;
}

using ShellProcessTest = MainWindowTest;

TEST_F(ShellProcessTest, AStartedPluginsProcessHandleIsClosed) {
  testsupport::TempFolder program(L"pluginhandle");
  ASSERT_TRUE(testsupport::WriteFile(program / L"AudioConfig.cfg", "[Application]\r\nTool=1\r\n"));
  // The plug-in: a small program of the build that ends at once.
  const std::wstring plugin = program.MakeFolder(L"Plugin\\Tool") + L"Tool.exe";
  ASSERT_TRUE(CopyFileW((testsupport::ProgramFolder() + L"..\\tools\\signid.exe").c_str(), plugin.c_str(), FALSE));
  form_ = std::make_unique<TAudioMainForm>(nullptr);
  form_->m_strProgramPath = program.Path();
  form_->m_AppFolderPath.PluginFolderName = L"Plugin";
  form_->m_nPluginCount = form_->BuildPluginMenu();
  ASSERT_EQ(1, form_->m_nPluginCount);
  ui::TMenuItem* item = form_->ModeMenu->Items(0);
  const std::set<DWORD> before = HeldProcesses();
  form_->PluginMenuClick(item);
  ASSERT_TRUE(item->Checked());
  EXPECT_EQ(before, HeldProcesses()) << "no handle on the started plug-in is kept";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ShellProcessTest, SimpleModeCaptionCarriesTheProgramsVersion) {
  wchar_t version[260] = {};
  GetFileVersionString(ui::Application->ExeName().c_str(), version);
  TSimpleForm simple(nullptr);
  EXPECT_EQ(L"SimpleForm (V" + std::wstring(version) + L")", simple.Caption());
}

}  // namespace
}  // namespace maintest
