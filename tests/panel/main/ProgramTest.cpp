// Calder.exe itself, started as other processes: the start-up switch
// "-serviceboot", a second instance, the installer's exit message, and its
// window as the screen shows it to the user.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/AudioConfig.h"
#include "panel/skin/SkinIni.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/support/ScreenCapture.h"
#include "tools/calderctl/ProcessWatch.h"

namespace maintest {
namespace {

struct Found {
  DWORD processId;
  const wchar_t* className;
  HWND window;
  bool any;  // any top-level window at all
};

struct Listed {
  DWORD processId;
  std::vector<HWND> windows;
};

BOOL CALLBACK ListOfProcess(HWND hwnd, LPARAM param) {
  auto* listed = reinterpret_cast<Listed*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == listed->processId) listed->windows.push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != found->processId) return TRUE;
  found->any = true;
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (found->className != nullptr && std::wstring(name) == found->className) found->window = hwnd;
  return TRUE;
}

// One Calder.exe of the program folder, ended and waited for at the end.
class CalderProcess {
 public:
  explicit CalderProcess(const std::wstring& arguments = L"",
                         const std::wstring& programFolder = testsupport::ProgramFolder()) {
    const std::wstring program = programFolder + L"Calder.exe";
    std::wstring commandLine = L"\"" + program + L"\"" + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info_))
      CloseHandle(info_.hThread);
  }
  ~CalderProcess() {
    if (info_.hProcess == nullptr) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      if (HWND main = MainWindow()) PostMessageW(main, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(info_.hProcess, 60000) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    }
    CloseHandle(info_.hProcess);
  }
  bool Started() const { return info_.hProcess != nullptr; }
  DWORD Id() const { return info_.dwProcessId; }
  // Its main window, shown or not.
  HWND MainWindow() const { return Window(L"TAudioMainForm"); }
  // Its top-level window of that class, shown or not.
  HWND Window(const wchar_t* className) const {
    Found found{info_.dwProcessId, className, nullptr, false};
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
    return found.window;
  }
  bool HasWindows() const {
    Found found{info_.dwProcessId, nullptr, nullptr, false};
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
    return found.any;
  }
  // Waits until the main window is there and shown() holds for it (a minute
  // at most, a safety net for a stuck program); its handle or null.
  template <typename Shown>
  HWND WaitForMainWindowAs(Shown shown) const {
    const ULONGLONG end = GetTickCount64() + 60000;
    do {
      HWND main = MainWindow();
      if (main != nullptr && shown(main)) return main;
      Sleep(20);
    } while (GetTickCount64() < end && !Ended(0));
    return nullptr;
  }
  // Waits until the main window's visibility is as asked; its handle or null.
  HWND WaitForMainWindow(bool visible) const {
    return WaitForMainWindowAs([visible](HWND main) { return (IsWindowVisible(main) != FALSE) == visible; });
  }
  // Every top-level window of the program, shown or not.
  std::vector<HWND> TopLevelWindows() const {
    Listed listed{info_.dwProcessId, {}};
    EnumWindows(&ListOfProcess, reinterpret_cast<LPARAM>(&listed));
    return listed.windows;
  }
  void Kill() const {
    if (!Ended(0)) TerminateProcess(info_.hProcess, 1);
    Ended(60000);
  }
  bool Ended(DWORD timeoutMs) const { return WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0; }
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_ = {};
};

// The installer's exit message, sent to one window.
void SendInstallerExit(HWND window) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT"), 0, 0, SMTO_NORMAL, 60000, &result);
}

// Follows a Calder.exe just started until it says its start-up ended with the
// device active (a minute at most), then waits for its window to show; the
// window, or null.
HWND StartedWithTheDevice(calderctl::DebugOutputListener& listener, const CalderProcess& calder) {
  constexpr char kStartUpDone[] = "[TAudioMainForm] start-up done, device active";
  listener.Follow(calder.Id());
  SetCursorPos(0, 0);  // the real pointer stays off the window
  const ULONGLONG end = GetTickCount64() + 60000;
  while (!listener.Seen(kStartUpDone) && !calder.Ended(50) && GetTickCount64() < end) {
  }
  return listener.Seen(kStartUpDone) ? calder.WaitForMainWindow(true) : nullptr;
}

// Where a program folder's skin places things, read as Calder reads it.
std::unique_ptr<TAudioMainForm> SkinLayout(const std::wstring& programFolder) {
  auto layout = std::make_unique<TAudioMainForm>(nullptr);
  layout->m_strProgramPath = programFolder;
  ReadAudioConfig(L"AudioConfig.cfg", layout->m_strProgramPath + L"Calder.exe", &layout->m_AppFolderPath);
  layout->m_byOSKind = 6;
  layout->LoadSkinSetting(layout->m_tcSkin);
  return layout;
}

using ProgramTest = MainWindowTest;

TEST_F(ProgramTest, ServiceBootStartsInTheTrayAndTheInstallerEndsIt) {
  CalderProcess calder(L" -serviceboot");
  ASSERT_TRUE(calder.Started());
  // The window shows and, on its first activation, goes to the tray at
  // once: minimised and hidden (a window not shown yet is neither); a plain
  // start stays shown (see the second-instance test).
  HWND main = calder.WaitForMainWindowAs([](HWND window) { return IsIconic(window) && !IsWindowVisible(window); });
  ASSERT_NE(nullptr, main) << "only the tray icon shows";
  EXPECT_FALSE(calder.Ended(0));

  // Brought back from the tray (here by a second start), it stays shown:
  // only the first activation sends it to the tray.
  CalderProcess second;
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(second.Ended(60000)) << "the second instance ends by itself";
  ASSERT_NE(nullptr, calder.WaitForMainWindow(true)) << "shown again";
  const ULONGLONG watchUntil = GetTickCount64() + 3000;
  while (GetTickCount64() < watchUntil && IsWindowVisible(main) && !IsIconic(main)) Sleep(20);
  EXPECT_TRUE(IsWindowVisible(main) && !IsIconic(main)) << "a later activation left it in the tray";

  SendInstallerExit(main);
  ASSERT_TRUE(calder.Ended(60000)) << "the installer's exit ends it from the tray";
  EXPECT_EQ(0u, calder.ExitCode());
}

TEST_F(ProgramTest, ASecondStartBringsTheFirstBackAndEndsWithoutWindows) {
  CalderProcess first;
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(true);
  ASSERT_NE(nullptr, main);
  PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_NE(nullptr, first.WaitForMainWindow(false)) << "the first instance went to the tray";

  CalderProcess second;
  ASSERT_TRUE(second.Started());
  bool secondHadWindows = false;
  const ULONGLONG end = GetTickCount64() + 60000;
  while (!second.Ended(10) && GetTickCount64() < end) secondHadWindows |= second.HasWindows();
  ASSERT_TRUE(second.Ended(0)) << "the second instance ends by itself";
  EXPECT_EQ(0u, second.ExitCode());
  EXPECT_FALSE(secondHadWindows) << "it ends before building any window";

  EXPECT_NE(nullptr, first.WaitForMainWindow(true)) << "the running instance is shown again";
  EXPECT_FALSE(first.Ended(0));
  SendInstallerExit(main);
  ASSERT_TRUE(first.Ended(60000));
  EXPECT_EQ(0u, first.ExitCode());
}

// Windows ends a session (log-off, restart) by asking each top-level window,
// then telling each, and then ends the program: what the user had set is
// saved before that, as at any other close.
TEST_F(ProgramTest, TheSessionsEndSavesTheSettingsBeforeTheProgramGoes) {
  calder::_APPLICATION_FOLDER_PATH paths;
  ReadAudioConfig(L"AudioConfig.cfg", testsupport::ProgramFolder() + L"Calder.exe", &paths);
  const std::wstring userFolder = appData_.Path() + paths.InstallFolderName + L"\\";
  ASSERT_TRUE(CreateDirectoryW(userFolder.c_str(), nullptr));
  const std::wstring lastProfile = userFolder + L"LastProfile.ini";
  testsupport::WriteFile(lastProfile, "[LED]\r\nLEDColor3RGB=1193046\r\n");  // 0x123456, no default
  calderctl::DebugOutputListener listener;
  CalderProcess calder;
  ASSERT_TRUE(calder.Started());
  ASSERT_NE(nullptr, StartedWithTheDevice(listener, calder));
  ASSERT_TRUE(DeleteFileW(lastProfile.c_str())) << "read at the start-up, gone until the program saves it";

  const std::vector<HWND> windows = calder.TopLevelWindows();
  ASSERT_FALSE(windows.empty());
  for (HWND window : windows) {
    DWORD_PTR mayEnd = FALSE;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &mayEnd)) {
      EXPECT_NE(FALSE, static_cast<BOOL>(mayEnd)) << "no window holds the session up";
    }
  }
  for (HWND window : windows) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &result);
  }
  const bool endedByItself = calder.Ended(60000);
  calder.Kill();  // what Windows does to a program still there
  EXPECT_TRUE(endedByItself);
  EXPECT_EQ(ReadProfileText(lastProfile, L"LED", L"LEDColor3RGB"), L"1193046");
}

// The tracks of the default skin's sliders, by skin record: the bar, the
// lower bar (the part that follows the knob) and the knob, with their page.
struct Track {
  const char* name;
  int bar, lowerBar, knob;
  int page;
};
constexpr Track kTracks[] = {
    {"60 Hz", 47, 57, 52, 1},     {"300 Hz", 48, 58, 53, 1},   {"1.2 kHz", 49, 59, 54, 1},
    {"3.6 kHz", 50, 60, 55, 1},   {"12 kHz", 51, 61, 56, 1},   {"microphone", 136, 141, 137, 3},
};

// Where the picture shows neither the track nor its knob: rows of the whole
// track the skin draws (from the bar's top to the lower bar's foot) whose
// middle pixel is the page's own, as 4 pixels left of the knob's travel.
std::string TrackGaps(const ui::TFormImage& image, const SkinImageRecord* records, const Track& track) {
  const SkinImageRecord &bar = records[track.bar], &lower = records[track.lowerBar], &knob = records[track.knob];
  const int middle = bar.Left + bar.Width / 2, beside = knob.Left - 4;
  const int top = std::min(bar.Top, lower.Top), foot = std::max(bar.Top + bar.Height, lower.Top + lower.Height);
  int gaps = 0, first = -1;
  for (int y = top; y < foot; ++y) {
    if (image.Pixel(middle, y) == image.Pixel(beside, y) && gaps++ == 0) first = y;
  }
  if (gaps == 0) return "";
  return std::string(track.name) + ": " + std::to_string(gaps) + " of the rows " + std::to_string(top) + "-" +
         std::to_string(foot - 1) + " without the track, the first " + std::to_string(first);
}

// Pixels unlike between two pictures of the same window: "" or their count and the first.
std::string Unlike(const ui::TFormImage& shown, const ui::TFormImage& whole) {
  if (shown.width != whole.width || shown.height != whole.height) return "the sizes differ";
  int differ = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < whole.height; ++y)
    for (int x = 0; x < whole.width; ++x)
      if (shown.Pixel(x, y) != whole.Pixel(x, y) && differ++ == 0) firstX = x, firstY = y;
  if (differ == 0) return "";
  return std::to_string(differ) + " pixels, the first at " + std::to_string(firstX) + "," + std::to_string(firstY);
}

// Calder.exe started from the program folder as the run script starts it,
// against the virtual device (the test's setting) with a new user's folder:
// what its window shows after the start-up, a page switch, a press on a bar
// and a knob's drag is what a repaint of the whole window shows, and every
// slider track of the page is whole.
TEST_F(ProgramTest, TheWindowShowsWhatARepaintOfTheWholeWindowShows) {
  calderctl::DebugOutputListener listener;
  ASSERT_TRUE(listener.Listening()) << "the debug output buffer is in use";
  CalderProcess calder;
  ASSERT_TRUE(calder.Started());
  const HWND main = StartedWithTheDevice(listener, calder);
  ASSERT_NE(nullptr, main) << "no start-up with the device active";

  // Where the default skin places what is pressed and checked.
  const std::unique_ptr<TAudioMainForm> layout = SkinLayout(testsupport::ProgramFolder());
  const SkinImageRecord* r = layout->m_ImageRecords;
  auto centre = [&](int record) {
    return POINT{r[record].Left + r[record].Width / 2, r[record].Top + r[record].Height / 2};
  };
  auto post = [&](UINT message, POINT at, WPARAM keys) { PostMessageW(main, message, keys, MAKELPARAM(at.x, at.y)); };
  auto click = [&](POINT at) {
    post(WM_LBUTTONDOWN, at, MK_LBUTTON);
    post(WM_LBUTTONUP, at, 0);
  };
  constexpr int kPageMicUp = 177, kPageEQUp = 173, kBand = 2;  // the 1.2 kHz band
  const Track& band = kTracks[kBand];
  const int knobHeight = r[band.knob].Height, travelTop = layout->m_nEQSliderTop;
  const POINT knobAtTop = {centre(band.knob).x, travelTop + knobHeight / 2};
  const struct Step {
    const char* what;
    std::function<void()> act;  // posted to the window; none for the start-up
    int page;
  } steps[] = {
      {"the start-up", nullptr, 1},
      {"a switch to the microphone page", [&] { click(centre(kPageMicUp)); }, 3},
      {"a switch back to the equalizer page", [&] { click(centre(kPageEQUp)); }, 1},
      {"a press on a band's bar at its top", [&] { click({centre(band.bar).x, r[band.bar].Top + 2}); }, 1},
      {"that band's knob dragged from the top to the middle",
       [&] {
         post(WM_LBUTTONDOWN, knobAtTop, MK_LBUTTON);
         for (int i = 1; i <= 4; ++i)
           post(WM_MOUSEMOVE, {knobAtTop.x, knobAtTop.y + layout->m_nEQSliderRange / 2 * i / 4}, MK_LBUTTON);
         post(WM_LBUTTONUP, {knobAtTop.x, knobAtTop.y + layout->m_nEQSliderRange / 2}, 0);
       },
       1},
  };
  ui::TFormImage before;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.act) step.act();
    const ui::TFormImage shown = testsupport::SettledClientOnScreen(main, step.act ? &before : nullptr);
    ASSERT_GT(shown.width, 0) << "the window did not settle" << (step.act ? " on a change" : "");
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    const ui::TFormImage whole = testsupport::SettledClientOnScreen(main);
    ASSERT_GT(whole.width, 0) << "the repaint did not settle";
    EXPECT_EQ("", Unlike(shown, whole)) << "unlike the repaint of the whole window";
    for (const Track& track : kTracks) {
      if (track.page != step.page) continue;
      EXPECT_EQ("", TrackGaps(shown, r, track));
    }
    before = whole;
  }
  ASSERT_FALSE(calder.Ended(0));
}

// A skin whose lighting tab opens the ring-LED window (LED page mode 3): in
// Calder.exe as started, a click on that tab shows the window, and closing it
// leaves the program running until the installer's exit.
TEST_F(ProgramTest, TheLightingTabOfARingLEDSkinOpensTheRingLEDWindow) {
  testsupport::TempFolder program{L"ring-led-program"};
  CopyTree(testsupport::ProgramFolder(), program.Path());
  const std::wstring skin = program / L"Skin\\SkinSetting.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(L"LED", L"LEDPageMode", L"3", skin.c_str()));
  const std::unique_ptr<TAudioMainForm> layout = SkinLayout(program.Path());
  ASSERT_EQ(3, layout->m_iLEDPageMode);
  calderctl::DebugOutputListener listener;
  ASSERT_TRUE(listener.Listening()) << "the debug output buffer is in use";
  CalderProcess calder(L"", program.Path());
  ASSERT_TRUE(calder.Started());
  const HWND main = StartedWithTheDevice(listener, calder);
  ASSERT_NE(nullptr, main) << "no start-up with the device active";

  constexpr int kPageLEDUp = 181;
  const SkinImageRecord& tab = layout->m_ImageRecords[kPageLEDUp];
  const LPARAM at = MAKELPARAM(tab.Left + tab.Width / 2, tab.Top + tab.Height / 2);
  PostMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(main, WM_LBUTTONUP, 0, at);

  HWND ring = nullptr;
  const ULONGLONG shownBy = GetTickCount64() + 60000;
  while ((ring = calder.Window(L"TRingLEDForm")) == nullptr || !IsWindowVisible(ring)) {
    if (calder.Ended(0) || GetTickCount64() > shownBy) break;
    Sleep(20);
  }
  ASSERT_NE(nullptr, ring) << "no ring-LED window";
  ASSERT_TRUE(IsWindowVisible(ring)) << "the ring-LED window is not shown";
  PostMessageW(ring, WM_CLOSE, 0, 0);
  const ULONGLONG closedBy = GetTickCount64() + 60000;
  while (IsWindowVisible(ring) && GetTickCount64() < closedBy) Sleep(20);
  EXPECT_FALSE(IsWindowVisible(ring));
  EXPECT_FALSE(calder.Ended(0));
  SendInstallerExit(main);
  ASSERT_TRUE(calder.Ended(60000));
  EXPECT_EQ(0u, calder.ExitCode());
}

}  // namespace
}  // namespace maintest
