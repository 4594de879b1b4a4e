#include "tests/support/RealUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "ui/Application.h"
#include "ui/Forms.h"

namespace testsupport {

namespace {

// The timer that tells the input is taken: a thread's timer message comes
// only when no posted message, no input and no paint waits on the thread.
std::atomic<UINT_PTR> g_markerTimer{0};
HANDLE g_markerReached = nullptr;
// Whether the marker came in the innermost loop itself: the main loop, or the
// innermost modal form's, with no handler's own ProcessMessages running above
// it (a handler that opened a modal window, back from it, may pump the queue
// on its way out).
std::atomic<bool> g_markerInLoop{false};

bool InInnermostLoop() {
  int base = 0;
  for (const ui::TForm* form : ui::Application->Forms()) {
    if (form->Modal()) base = std::max(base, form->ModalPumpDepth());
  }
  return ui::Application->PumpDepth() == base;
}

void CALLBACK MarkerTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id != g_markerTimer) return;
  KillTimer(nullptr, id);
  g_markerTimer = 0;
  g_markerInLoop = InInnermostLoop();
  SetEvent(g_markerReached);
}

}  // namespace

void RealUser::Play(const std::function<void(RealUser&)>& script) {
  const HWND app = ui::Application->Handle();  // Synchronize needs the window
  if (g_markerReached == nullptr) g_markerReached = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  RealUser user;
  std::atomic<bool> done{false}, loopLeft{false};
  std::thread thread([&] {
    try {
      script(user);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the user's script threw: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "the user's script threw";
    }
    // A modal window still open ends, so that the window's thread comes back.
    user.OnWindowThread([] {
      for (ui::TForm* form : ui::Application->Forms()) {
        if (!form->Modal()) continue;
        ADD_FAILURE() << "the script left the modal window " << ::testing::PrintToString(form->Name())
                      << " open; it is closed now";
        form->SetModalResult(ui::mrCancel);
      }
    });
    done = true;
    // Each loop on the window's thread looks at its end when a message comes.
    while (!loopLeft) {
      PostMessageW(app, WM_NULL, 0, 0);
      Sleep(20);
    }
  });
  while (!done) ui::Application->HandleMessage();
  loopLeft = true;
  thread.join();
}

void RealUser::OnWindowThread(const std::function<void()>& fn) { ui::Application->Synchronize(fn); }

bool RealUser::Settle() {
  for (const ULONGLONG end = GetTickCount64() + 120000; GetTickCount64() < end;) {
    ResetEvent(g_markerReached);
    OnWindowThread([] { g_markerTimer = SetTimer(nullptr, 0, 1, &MarkerTimer); });
    const DWORD left = static_cast<DWORD>(end - std::min(end, GetTickCount64()));
    if (WaitForSingleObject(g_markerReached, left) != WAIT_OBJECT_0) break;
    if (g_markerInLoop) return true;
    Sleep(20);  // a handler still pumps the queue on its way out
  }
  ADD_FAILURE() << "the window's thread did not take the input and come back to its loop within two minutes";
  return false;
}

POINT RealUser::ScreenPoint(const ui::TControl& control, POINT at) {
  POINT screen = at;
  OnWindowThread([&] { screen = control.ClientToScreen(at); });
  return screen;
}

namespace {

// A pointer event at a screen point: the move and the button in one event,
// so that the press lands where it is meant to whatever moved the pointer
// meanwhile (the X server's echo of an earlier move comes late).
INPUT PointerAt(POINT screen, DWORD button) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // The system takes dx * width / 65536, rounded down: the smallest dx that gives the pixel.
  input.mi.dx = static_cast<LONG>((static_cast<long long>(screen.x) * 65536 + width - 1) / width);
  input.mi.dy = static_cast<LONG>((static_cast<long long>(screen.y) * 65536 + height - 1) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
  return input;
}

// Waits (up to five seconds) until the pointer has stayed at the point: the
// echoes of the moves given so far have come back.
void PointerStill(POINT screen) {
  int still = 0;
  for (const ULONGLONG end = GetTickCount64() + 5000; still < 3 && GetTickCount64() < end; Sleep(10)) {
    POINT now = {};
    GetCursorPos(&now);
    still = now.x == screen.x && now.y == screen.y ? still + 1 : 0;
  }
}

// Waits (up to five seconds) until the active window has stayed the same for
// a few looks: the X server's echoes of an activation (a window shown, hidden
// or brought forward) come late, and one taken between a press and its
// release moves the focus and takes the press away from its control.
void ForegroundStill() {
  HWND last = GetForegroundWindow();
  int still = 0;
  for (const ULONGLONG end = GetTickCount64() + 5000; still < 3 && GetTickCount64() < end;) {
    Sleep(10);
    const HWND now = GetForegroundWindow();
    still = now == last ? still + 1 : 0;
    last = now;
  }
}

}  // namespace

void RealUser::ClickAt(const ui::TControl& control, POINT at, ui::TMouseButton button) {
  const POINT screen = ScreenPoint(control, at);
  DWORD down = MOUSEEVENTF_LEFTDOWN, up = MOUSEEVENTF_LEFTUP;
  if (button == ui::mbRight) down = MOUSEEVENTF_RIGHTDOWN, up = MOUSEEVENTF_RIGHTUP;
  if (button == ui::mbMiddle) down = MOUSEEVENTF_MIDDLEDOWN, up = MOUSEEVENTF_MIDDLEUP;
  // A point beside it, inside the control where it has room.
  int width = 0;
  OnWindowThread([&] { width = control.ClientWidth(); });
  POINT beside = screen;
  if (at.x + 1 < width) ++beside.x;
  else if (at.x > 0) --beside.x;
  // Pressed, and released only once the press has been taken whole, as a
  // user's hand does it: a press and a release that come together would be
  // taken in whatever order a handler's own pump happens to meet them.
  ForegroundStill();
  INPUT press[] = {PointerAt(screen, 0), PointerAt(screen, down)};
  EXPECT_EQ(2u, SendInput(2, press, sizeof(INPUT))) << "the press did not go in";
  Settle();
  // Every move given makes Wine's X11 driver warp the X pointer, and the X
  // server's reports of the warp come back later as moves of their own (the
  // desktop's process reports the point the pointer left). One that comes
  // between the press and the release takes the pointer off a push button,
  // which then shows itself not pushed; the release's own move puts it back
  // only if it reaches the button, and the Wine server merges a move into the
  // one the window's thread is still handling, where it is lost: the release
  // then finds the button not pushed and makes no click. So the release goes
  // in from the window's thread, between two of its messages, after a move to
  // the point beside, so that a move to the point itself always goes in just
  // before the release and is the last one the control takes.
  UINT released = 0;
  OnWindowThread([&] {
    INPUT release[] = {PointerAt(beside, 0), PointerAt(screen, up)};
    released = SendInput(2, release, sizeof(INPUT));
  });
  EXPECT_EQ(2u, released) << "the release did not go in";
  Settle();
  PointerStill(screen);
}

void RealUser::Click(const ui::TControl& control, ui::TMouseButton button) {
  POINT middle = {};
  OnWindowThread([&] { middle = {control.Width() / 2, control.Height() / 2}; });
  ClickAt(control, middle, button);
}

void RealUser::Keys(std::initializer_list<UINT> keys) {
  std::vector<INPUT> inputs;
  auto key = [&inputs](UINT vk, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    inputs.push_back(input);
  };
  ForegroundStill();
  for (const UINT vk : keys) key(vk, true);
  for (auto it = keys.end(); it != keys.begin();) key(*--it, false);
  EXPECT_EQ(inputs.size(), SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)))
      << "the keys did not go in";
  Settle();
}

}  // namespace testsupport
