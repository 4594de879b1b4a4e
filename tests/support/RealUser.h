#pragma once
// A user at the real pointer and keyboard. Input is given as the hardware
// gives it (SendInput): the system routes a click to the window under the
// pointer and a key to the focus, and a window that is disabled (as the
// windows under a modal window are) gets nothing, as on a user's desktop.
// The user acts from a thread of its own while the window's thread runs the
// application's message loop, so that whatever loop is running takes the
// input: the main loop, or a modal window's own loop once a click opened it.
//
//   testsupport::RealUser::Play([&](testsupport::RealUser& user) {
//     user.Click(*form->AboutImage);      // the About box opens; its loop runs
//     user.OnWindowThread([&] { file.Step("the About box", record.Take()); });
//     user.Keys({VK_MENU, VK_F4});         // Alt+F4 closes it
//   });
//
// Every action waits until the window's thread has taken the input and
// everything it started has run (its paints included) before it returns.
// A modal window the script leaves open is closed at the end (a failure).
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "ui/Controls.h"

namespace testsupport {

class RealUser {
 public:
  // Plays the script on a thread of its own; this (the windows') thread runs
  // the application's message loop until the script has ended.
  static void Play(const std::function<void(RealUser&)>& script);

  // The pointer moved to the middle of the control (of any window), pressed
  // and released there.
  void Click(const ui::TControl& control, ui::TMouseButton button = ui::mbLeft);
  // The same at a point of the control, in its client coordinates.
  void ClickAt(const ui::TControl& control, POINT at, ui::TMouseButton button = ui::mbLeft);
  // Keys pressed in order and released in the reverse order ({VK_MENU,
  // VK_F4}: Alt+F4).
  void Keys(std::initializer_list<UINT> keys);
  void Key(UINT key) { Keys({key}); }

  // Runs fn on the windows' thread, inside whatever loop runs there, and
  // waits for it.
  void OnWindowThread(const std::function<void()>& fn);
  // Waits, up to two minutes, until the window's thread has taken all input
  // given so far, has nothing left to do before its timers and is back in its
  // innermost loop (the main loop or the innermost modal window's), no
  // handler's own pump running above it; false (and a failure) when it has not.
  bool Settle();

 private:
  RealUser() = default;
  POINT ScreenPoint(const ui::TControl& control, POINT at);
};

}  // namespace testsupport
