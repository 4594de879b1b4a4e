// The wizard driver's wait for the control panel (the run script's install
// mode and the end-to-end test use it): what the control panel shows instead
// of its window is reported as soon as it shows.
#include <gtest/gtest.h>

#include <windows.h>

#include "installer/InstallerSystem.h"
#include "tests/installer/InstallerTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tools/calderctl/WizardDriver.h"

namespace {

// A control panel whose folder lacks the SDK library: its binding fails and
// it shows the system's error text in a box before it has a main window.
// The driver names that box (not a time-out of the window it waits for) and
// ends the program.
TEST(WizardDriver, ReportsTheBoxOfAControlPanelThatFailsBeforeItsWindow) {
  testsupport::TempFolder folder(L"panel-unbound");
  const std::wstring out = installertest::ShippedFolder();
  for (const wchar_t* file : {L"Calder.exe", L"AudioConfig.cfg", L"Calder.ico"}) {
    ASSERT_TRUE(CopyOneFile(out + file, folder / file)) << testsupport::Narrow(file);
  }
  for (const wchar_t* tree : {L"Skin\\", L"Language\\"}) CopyFolderTree(out + tree, folder.Path());
  // Nor is the library in the folder the program starts in.
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  SetCurrentDirectoryW(folder.Path().c_str());

  calderctl::WizardRun run;
  run.expectedPanel = folder / L"Calder.exe";
  const calderctl::WizardResult result = calderctl::StartFromShortcut(run.expectedPanel, run);
  SetCurrentDirectoryW(current);

  EXPECT_NE(result.failure.find(L"the control panel shows \"Error\""), std::wstring::npos)
      << testsupport::Narrow(result.failure);
  EXPECT_NE(result.failure.find(L"error 126"), std::wstring::npos) << testsupport::Narrow(result.failure);
  ASSERT_NE(result.panelProcessId, 0u);
  if (HANDLE panel = OpenProcess(SYNCHRONIZE, FALSE, result.panelProcessId)) {
    EXPECT_EQ(WaitForSingleObject(panel, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the control panel was left";
    CloseHandle(panel);
  }
}

}  // namespace
