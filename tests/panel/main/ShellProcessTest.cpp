// The shell's own process details: starting a plug-in from the tray menu of a
// window built by the whole start-up, as other programs' windows see it; a
// started plug-in's process handle is not kept; the simple-mode window's
// caption carries the program's version.
#include <windows.h>
#include <shellapi.h>

#include <set>
#include <string>
#include <vector>

#include "config/AudioConfig.h"
#include "config/VersionInfo.h"
#include "panel/main/SimpleModeForm.h"
#include "tests/panel/main/MainTestSupport.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/ImportHook.h"
#include "tests/support/MouseDriver.h"
#include "ui/Application.h"
#include "ui/Menus.h"
#include "ui/TrayIcon.h"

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

double NowMs() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// What a top-level window of another program sees of the control panel: it
// registers the two message names an effect program knows and notes each
// that reaches it, with the time, whether the main window showed then and
// whether the chosen plug-in's item was checked then.
struct Received {
  std::wstring name;
  double atMs;
  bool mainShown;
  bool itemChecked;
};
struct EffectWindowWatch {
  UINT effectExit = RegisterWindowMessageW(L"WM_AUDIO_EFFECT_EXIT");
  UINT exitResume = RegisterWindowMessageW(L"WM_APP_EXIT_RESUME");
  HWND main = nullptr;
  ui::TMenuItem* item = nullptr;
  std::vector<Received> received;
};
EffectWindowWatch* g_effectWatch = nullptr;

LRESULT CALLBACK EffectWatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  EffectWindowWatch* w = g_effectWatch;
  if (w != nullptr && message != 0 && (message == w->effectExit || message == w->exitResume)) {
    w->received.push_back({message == w->effectExit ? L"WM_AUDIO_EFFECT_EXIT" : L"WM_APP_EXIT_RESUME", NowMs(),
                           IsWindowVisible(w->main) != FALSE, w->item != nullptr && w->item->Checked()});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// What the program hands the shell to start a plug-in, and when.
struct PluginStart {
  std::wstring file, parameters;
  ULONG mask;
  int show;
  double atMs;
};
std::vector<PluginStart>* g_pluginStarts = nullptr;
testsupport::ImportHook* g_shellExecuteHook = nullptr;

BOOL WINAPI SeenShellExecuteEx(SHELLEXECUTEINFOW* info) {
  if (g_pluginStarts != nullptr)
    g_pluginStarts->push_back({info->lpFile != nullptr ? info->lpFile : L"",
                               info->lpParameters != nullptr ? info->lpParameters : L"", info->fMask, info->nShow,
                               NowMs()});
  return g_shellExecuteHook->Original<BOOL WINAPI(SHELLEXECUTEINFOW*)>()(info);
}

// Chooses an item of the tray icon's menu as the user does: a right click on
// the icon, then keys in the menu that pops up (a menu the keys do not reach
// is closed after a minute).
struct TrayMenuKeys {
  std::vector<UINT> keys;
  bool sent = false;
  ULONGLONG deadline = 0;
};
TrayMenuKeys* g_trayKeys = nullptr;

void CALLBACK TrayKeysTick(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = testsupport::MouseDriver::ShownMenuWindow();
  if (g_trayKeys == nullptr || popup == nullptr) return;
  if (g_trayKeys->sent) {
    if (GetTickCount64() > g_trayKeys->deadline) EndMenu();
    return;
  }
  g_trayKeys->sent = true;
  for (UINT key : g_trayKeys->keys) PostMessageW(popup, WM_KEYDOWN, key, 0);
  PostMessageW(popup, WM_CHAR, L'\r', 0);
}

bool ChooseInTrayMenu(TAudioMainForm& form, std::vector<UINT> keys) {
  TrayMenuKeys menu{std::move(keys), false, GetTickCount64() + 60000};
  g_trayKeys = &menu;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &TrayKeysTick);
  form.CTrayIcon->HandleTrayMessage(WM_RBUTTONUP);
  KillTimer(nullptr, timer);
  g_trayKeys = nullptr;
  return menu.sent;
}

// Two plug-ins in a copy of the shipped program folder; the window built by
// the whole start-up lists them in the tray menu. Choosing one there tells
// every other program's window, in this order: "WM_AUDIO_EFFECT_EXIT",
// "WM_APP_EXIT_RESUME", then "WM_AUDIO_EFFECT_EXIT" twice, each of the last
// three followed by a pause, all while the window still shows; then the
// plug-in starts and the window goes to the tray. The resume message also
// reaches the window itself, which unchecks every plug-in item on it; the
// chosen one is checked once the others have been told.
TEST_F(ShellProcessTest, StartingAPluginFromTheTrayMenuTellsTheOtherProgramsFirst) {
  testsupport::TempFolder program(L"pluginstart");
  CopyTree(testsupport::ProgramFolder(), program.Path());
  calder::_APPLICATION_FOLDER_PATH paths;
  ReadAudioConfig(L"AudioConfig.cfg", program.Path() + L"Calder.exe", &paths);
  ASSERT_FALSE(paths.PluginFolderName.empty());
  const std::wstring config = program / L"AudioConfig.cfg";
  std::vector<std::wstring> pluginFiles;
  for (const wchar_t* name : {L"Alpha", L"Beta"}) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"Application", name, L"1", config.c_str()));
    // The plug-in: a small program of the build that ends at once.
    pluginFiles.push_back(program.MakeFolder(paths.PluginFolderName + L"\\" + name) + name + L".exe");
    ASSERT_TRUE(CopyFileW((testsupport::ProgramFolder() + L"..\\tools\\signid.exe").c_str(),
                          pluginFiles.back().c_str(), FALSE));
  }
  ASSERT_EQ(program.Path() + paths.PluginFolderName + L"\\Alpha\\Alpha.exe", pluginFiles[0]);

  StartUp(program.Path());
  TAudioMainForm& f = *form_;
  ASSERT_EQ(1, f.m_bStartUpComplete);
  ASSERT_EQ(2, f.m_nPluginCount);
  EXPECT_TRUE(f.ModeMenu->Visible()) << "the Plugin menu shows with plug-ins to start";
  ui::TMenuItem* alpha = f.ModeMenu->Items(0);
  ui::TMenuItem* beta = f.ModeMenu->Items(1);
  ASSERT_EQ(L"Alpha", alpha->Caption());
  ASSERT_EQ(L"Beta", beta->Caption());
  f.Show();
  ASSERT_TRUE(IsWindowVisible(f.Handle()));

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &EffectWatchProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"CalderEffectProgramWatch";
  RegisterClassW(&windowClass);
  HWND other = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
  ASSERT_NE(nullptr, other);
  EffectWindowWatch watch;
  watch.main = f.Handle();
  g_effectWatch = &watch;
  std::vector<PluginStart> starts;
  testsupport::ImportHook hook("shell32.dll", "ShellExecuteExW", &SeenShellExecuteEx);
  ASSERT_TRUE(hook.Active());
  g_shellExecuteHook = &hook;
  g_pluginStarts = &starts;
  auto stopWatching = [&] {
    g_pluginStarts = nullptr;
    g_shellExecuteHook = nullptr;
    g_effectWatch = nullptr;
    DestroyWindow(other);
  };

  // Tray menu: Language, Skin, Plugin, Close; the Plugin submenu's first item.
  std::vector<std::wstring> lines;
  {
    testsupport::DebugOutputCapture debug;
    if (!ChooseInTrayMenu(f, {VK_END, VK_UP, VK_RIGHT})) {
      stopWatching();
      FAIL() << "the tray menu did not pop up";
    }
    for (const std::wstring& line : debug.Lines()) {
      const bool plugin = line.find(L"Alpha.exe") != std::wstring::npos;
      if (line == L"WM_APP_EXIT_RESUME" || line == L"WM_APP_EXIT_EFFECT" || plugin) lines.push_back(line);
    }
  }
  const std::vector<Received> first = watch.received;
  const std::vector<PluginStart> firstStarts = starts;
  const bool hiddenAfterFirst = !IsWindowVisible(f.Handle());
  const bool alphaChecked = alpha->Checked();

  // Beta, chosen while the window is in the tray and Alpha is checked.
  watch.received.clear();
  watch.item = beta;
  starts.clear();
  const bool secondChosen = ChooseInTrayMenu(f, {VK_END, VK_UP, VK_RIGHT, VK_DOWN});
  const std::vector<Received> second = watch.received;
  stopWatching();
  ASSERT_TRUE(secondChosen);

  const std::vector<std::wstring> order = {L"WM_AUDIO_EFFECT_EXIT", L"WM_APP_EXIT_RESUME", L"WM_AUDIO_EFFECT_EXIT",
                                           L"WM_AUDIO_EFFECT_EXIT"};
  auto names = [](const std::vector<Received>& seen) {
    std::vector<std::wstring> out;
    for (const Received& r : seen) out.push_back(r.name);
    return out;
  };
  ASSERT_EQ(order, names(first)) << "what the other program's window received";
  for (const Received& r : first) EXPECT_TRUE(r.mainShown) << "the window still shows while the others are told";
  // A pause of 300 ms after each of the last three, the plug-in's start last.
  ASSERT_EQ(1u, firstStarts.size());
  const double after[3] = {first[2].atMs - first[1].atMs, first[3].atMs - first[2].atMs,
                           firstStarts[0].atMs - first[3].atMs};
  for (int i = 0; i < 3; ++i) EXPECT_GE(after[i], 290.0) << "the pause after broadcast " << i + 2;
  EXPECT_EQ(pluginFiles[0], firstStarts[0].file);
  EXPECT_EQ(pluginFiles[0], firstStarts[0].parameters) << "the plug-in is given its own path";
  EXPECT_EQ(0, firstStarts[0].show);
  EXPECT_EQ(static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI), firstStarts[0].mask);
  EXPECT_TRUE(alphaChecked);
  EXPECT_TRUE(hiddenAfterFirst) << "the window goes to the tray once the plug-in starts";
  EXPECT_EQ((std::vector<std::wstring>{L"WM_APP_EXIT_RESUME", L"WM_APP_EXIT_EFFECT", L"WM_APP_EXIT_EFFECT",
                                       pluginFiles[0]}),
            lines)
      << "the debugger output";

  ASSERT_EQ(order, names(second));
  for (int i = 2; i < 4; ++i) EXPECT_FALSE(second[i].itemChecked) << "the window's own resume message, " << i;
  EXPECT_FALSE(alpha->Checked());
  EXPECT_TRUE(beta->Checked());
  EXPECT_FALSE(IsWindowVisible(f.Handle()));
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
