#include "tests/support/RealUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "ui/Application.h"

namespace testsupport {

namespace {

// The timer that tells the input is taken: a thread's timer message comes
// only when no posted message, no input and no paint waits on the thread.
std::atomic<UINT_PTR> g_markerTimer{0};
HANDLE g_markerReached = nullptr;

void CALLBACK MarkerTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id != g_markerTimer) return;
  KillTimer(nullptr, id);
  g_markerTimer = 0;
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
  ResetEvent(g_markerReached);
  OnWindowThread([] { g_markerTimer = SetTimer(nullptr, 0, 1, &MarkerTimer); });
  if (WaitForSingleObject(g_markerReached, 120000) == WAIT_OBJECT_0) return true;
  ADD_FAILURE() << "the window's thread did not take the input within two minutes";
  return false;
}

POINT RealUser::ScreenPoint(const ui::TControl& control, POINT at) {
  POINT screen = at;
  OnWindowThread([&] { screen = control.ClientToScreen(at); });
  return screen;
}

void RealUser::Button(ui::TMouseButton button, bool down) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  switch (button) {
    case ui::mbRight: input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP; break;
    case ui::mbMiddle: input.mi.dwFlags = down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP; break;
    default: input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP; break;
  }
  EXPECT_EQ(1u, SendInput(1, &input, sizeof input)) << "the button did not go in";
}

void RealUser::ClickAt(const ui::TControl& control, POINT at, ui::TMouseButton button) {
  const POINT screen = ScreenPoint(control, at);
  SetCursorPos(screen.x, screen.y);
  POINT now = {};
  GetCursorPos(&now);
  EXPECT_TRUE(now.x == screen.x && now.y == screen.y)
      << "the pointer is at " << now.x << "," << now.y << ", not at " << screen.x << "," << screen.y;
  Button(button, true);
  Button(button, false);
  Settle();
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
  for (const UINT vk : keys) key(vk, true);
  for (auto it = keys.end(); it != keys.begin();) key(*--it, false);
  EXPECT_EQ(inputs.size(), SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)))
      << "the keys did not go in";
  Settle();
}

}  // namespace testsupport
