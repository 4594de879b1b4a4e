#pragma once
// Drives a form the way a person's mouse does: button and move messages are
// posted to the form's window at a control's place and the application's
// message loop is pumped, so the application hook, hit-testing, capture and
// the controls' events all run as they do for a user.
#include <windows.h>

#include "ui/Controls.h"
#include "ui/Forms.h"

namespace testsupport {

class MouseDriver {
 public:
  // The form gets its window (and is shown) when it has none yet.
  explicit MouseDriver(ui::TForm& form);

  // The middle of a control, in the form's client coordinates.
  static POINT CentreOf(const ui::TControl& control);

  // One message each at a client point of the form, then the loop is pumped.
  // Buttons other than the left one give their own messages.
  void Press(POINT at, ui::TMouseButton button = ui::mbLeft);
  void Release(POINT at, ui::TMouseButton button = ui::mbLeft);
  void Move(POINT at, ui::TMouseButton held = ui::mbLeft);
  // Press and release at the control's middle.
  void Click(const ui::TControl& control, ui::TMouseButton button = ui::mbLeft);
  // Press at the control's middle, moves in steps to the point, release there.
  void Drag(const ui::TControl& control, POINT to, int steps = 1);

  // Posts a message to another window of the thread (a press in one window
  // and a release in another).
  static void PostTo(HWND window, UINT message, POINT at, WPARAM keys);
  // Takes and dispatches everything waiting in the queue.
  static void Pump();
  // The visible popup menu window of this thread, null when none shows.
  static HWND ShownMenuWindow();

 private:
  HWND m_window;
};

}  // namespace testsupport
