// The control panel's entry: one instance per session, the six windows, the
// message loop, all inside the top-level exception box.
#include <windows.h>

#include <memory>
#include <thread>

#include "panel/lighting/ULEDColorForm.h"
#include "panel/lighting/ULEDForm.h"
#include "panel/lighting/URingLEDForm.h"
#include "panel/main/SimpleModeForm.h"
#include "panel/main/StartUpTrace.h"
#include "panel/main/USBAudioAboutForm.h"
#include "panel/main/USBAudioMain.h"
#include "ui/Application.h"
#include "ui/Graphics.h"
#include "ui/SysUtils.h"

namespace {

const wchar_t kInstanceMutex[] = L"{196BFF53-13AC-4BB7-8F82-D7E5E55E19F7}";

// Brings the running instance forward: its main window is found by its class,
// which never changes at run time. A window hidden in the tray or minimised
// is restored through its application window, as a double click on the tray
// icon would; nothing is found while the running instance is still starting.
void BringRunningInstanceForward() {
  HWND main = FindWindowW(L"TAudioMainForm", nullptr);
  if (main == nullptr) return;
  HWND application = GetWindow(main, GW_OWNER);
  if (application != nullptr && (!IsWindowVisible(main) || IsIconic(main)))
    SendMessageTimeoutW(application, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_NORMAL, 1000, nullptr);
  SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(main);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  StartUpTrace(L"WinMain");
  try {
    // Created, not only opened: of two starts at the same moment exactly one
    // finds that the mutex already existed. Its handle stays open for the
    // life of the process.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    const DWORD created = GetLastError();
    if (mutex == nullptr || created == ERROR_ALREADY_EXISTS) {
      // A second instance ends before building any window: it never touches
      // the device or the stored settings.
      BringRunningInstanceForward();
      return 0;
    }
    // The display is made ready on a thread of its own (the first window or
    // drawing would wait for it) while the main window reads its files, and
    // the picture decoder loads meanwhile; the skin pass then decodes at once.
    // The decoder's libraries load once the display's driver is in: loading
    // beside it they held the library lock that the driver's load waits for.
    // The wait's limit only keeps a thread from waiting for ever.
    const std::unique_ptr<void, decltype(&CloseHandle)> driverEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr),
                                                                      &CloseHandle);
    const HANDLE driverLoaded = driverEvent.get();
    std::jthread displayWarmUp([driverLoaded] { ui::PrepareDisplay(driverLoaded); });
    std::jthread decoderWarmUp([driverLoaded] {
      if (driverLoaded != nullptr) WaitForSingleObject(driverLoaded, 60000);
      StartUpTrace(L"display's driver loaded");
      ui::PrepareGraphicDecoder();
    });
    TStartUp startUp;
    startUp.finishAfterShow = true;
    startUp.startsInTray = StartedForServiceBoot();
    ui::Application->CreateForm(AudioMainForm, startUp);
    ui::Application->CreateForm(AboutForm);
    ui::Application->CreateForm(LEDForm);
    ui::Application->CreateForm(SimpleForm);
    ui::Application->CreateForm(LEDColorForm);
    ui::Application->CreateForm(RingLEDForm);
    StartUpTrace(L"other windows built");
    ui::Application->Run();
  } catch (const std::exception& e) {
    ui::Application->ShowException(e);
  } catch (...) {
    ui::Application->ShowException(ui::Exception(L""));
  }
  StartUpTraceFlush();
  return 0;
}
