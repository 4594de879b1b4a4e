#pragma once
// The main window as the device tests use it (built, not started up): the
// program folder of the tests, the device's IDs, its window made.
#include <windows.h>

#include <memory>

#include "panel/main/USBAudioMain.h"
#include "tests/support/TestFiles.h"
#include "ui/Application.h"

namespace panel_device_test {

inline std::unique_ptr<TAudioMainForm> MakeDeviceWindow(uint16_t vendorId, uint16_t productId) {
  auto form = std::make_unique<TAudioMainForm>(nullptr);
  AudioMainForm = form.get();
  TAudioMainForm& f = *form;
  f.m_AppFolderPath.SourceFolderFullPath = testsupport::ProgramFolder();
  f.m_wVID = vendorId;
  f.m_wPID = productId;
  f.m_byOSKind = 6;
  f.m_nEQSliderRange = 120;
  f.InitConfigImage();
  f.InitFBM();
  return form;
}

// Pumps this thread's window messages for ms milliseconds.
inline void PumpWindowsFor(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    ui::Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

// Pumps this thread's window messages until done() holds; false when it does
// not within timeoutMs (a safety net for a stuck run, not a measure of speed).
// Each round of the pump takes what waits and returns, so the time is checked
// between rounds even while a timer's handler outlasts its period.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs = 60000) {
  const DWORD start = GetTickCount();
  for (;;) {
    ui::Application->ProcessMessages();
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

}  // namespace panel_device_test
