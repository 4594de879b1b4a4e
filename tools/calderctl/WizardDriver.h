#pragma once
// Drives the installer's wizard from outside as a user would, for the run
// script's install mode and the installer's end-to-end test: Ostrel started
// from its setup folder, Next, the tip box answered, Next again, the install
// page until the finish page (any other box on the way is recorded and
// answered), the restart declined, Finish. Then it waits until the control
// panel that Finish started shows its main window with the device active.
// A screenshot of the desktop is saved for each page and for the control panel.
// The wizard's texts are the default language's (English).
#include <windows.h>

#include <string>

namespace calderctl {

struct WizardRun {
  std::wstring setupFolder;  // Ostrel.exe and what ships beside it; with its backslash
  std::wstring workingFolder;  // Ostrel's current folder; empty: the Windows folder
  // Screenshots <shotFolder><shotPrefix>language.png, -install, -finish and
  // -calder.png; no shots when empty.
  std::wstring shotFolder;
  std::wstring shotPrefix = L"installer-";
  // Ostrel (and so the control panel Finish starts) gets this process's
  // environment without the project's variables (CALDER_*), WINEPATH, and
  // any search path entry outside the Windows drive (the build folder).
  bool cleanEnvironment = true;
  // The control panel the finish page must start; empty: not waited for.
  std::wstring expectedPanel;
  int installSeconds = 180;
};

struct WizardResult {
  std::wstring failure;  // empty: every page came and the control panel is up
  std::wstring tip;      // the tip box's text ("" when none came)
  bool restartOffered = false;  // the restart was pre-selected on the finish page
  std::wstring boxes;    // the boxes seen after the tip, one per line
  DWORD installerProcessId = 0;
  DWORD panelProcessId = 0;  // the running control panel (left running)
};

WizardResult RunWizard(const WizardRun& run);

// Opens the shortcut as the shell does (its target started in the shortcut's
// working folder), with the clean environment of WizardRun, and waits until
// the control panel run.expectedPanel shows its main window with the device
// active; its screenshot is <shotFolder><shotPrefix>calder.png. The result's
// panelProcessId is the running control panel (left running).
WizardResult StartFromShortcut(const std::wstring& link, const WizardRun& run);

// The whole desktop as a PNG file; false when it cannot be saved.
bool SaveScreenshot(const std::wstring& path);

// This process's environment as a block for CreateProcessW, without the
// project's variables, WINEPATH and search path entries off the C: drive.
std::wstring CleanEnvironmentBlock();

// Where the installer of the setup folder installs the control panel (its
// AudioConfig.cfg read as the installer reads it).
std::wstring InstalledControlPanel(const std::wstring& setupFolder);

// The file a process runs, or "" when it cannot be read.
std::wstring ProcessImage(DWORD processId);

}  // namespace calderctl
