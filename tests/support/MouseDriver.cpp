/*
 * Plays a user's mouse on a form by posting button and move messages to its window and running the
 * message loop after each one. Press, Move and Release are the single steps, and Click and Drag
 * are built from them. Messages go straight to the form's window, so the real cursor is not moved.
 */
#include "tests/support/MouseDriver.h"

#include <string>

#include "ui/Application.h"

namespace testsupport {

namespace {

UINT ButtonMessage(ui::TMouseButton button, bool down) {
  switch (button) {
    case ui::mbRight: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case ui::mbMiddle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  }
}

WPARAM ButtonKey(ui::TMouseButton button) {
  switch (button) {
    case ui::mbRight: return MK_RBUTTON;
    case ui::mbMiddle: return MK_MBUTTON;
    default: return MK_LBUTTON;
  }
}

}  // namespace

// The handle is taken once, so a form that recreates its window needs a new driver. Pending
// messages run before the first input.
MouseDriver::MouseDriver(ui::TForm& form) : m_window(form.Handle()) {
  if (!form.Visible()) form.Show();
  Pump();
}

// Left and Top are used unconverted, so they must be relative to the form's client area.
POINT MouseDriver::CentreOf(const ui::TControl& control) {
  return {control.Left() + control.Width() / 2, control.Top() + control.Height() / 2};
}

void MouseDriver::PostTo(HWND window, UINT message, POINT at, WPARAM keys) {
  // MAKELPARAM keeps 16 bits of each coordinate.
  PostMessageW(window, message, keys, MAKELPARAM(at.x, at.y));
}

void MouseDriver::Pump() { ui::Application->ProcessMessages(); }

// A callback of the system's own calling convention (a lambda converts only to the
// compiler's default one, which differs in the 32-bit build).
static BOOL CALLBACK KeepShownMenu(HWND hwnd, LPARAM out) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  // #32768 is the system's class for popup menus; TRUE continues the search.
  if (std::wstring(name) != L"#32768" || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(out) = hwnd;
  return FALSE;
}

HWND MouseDriver::ShownMenuWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &KeepShownMenu, reinterpret_cast<LPARAM>(&found));
  return found;
}

void MouseDriver::Press(POINT at, ui::TMouseButton button) {
  PostTo(m_window, ButtonMessage(button, true), at, ButtonKey(button));
  Pump();
}

void MouseDriver::Release(POINT at, ui::TMouseButton button) {
  // No key flag here: a button-up message lists only buttons still held.
  PostTo(m_window, ButtonMessage(button, false), at, 0);
  Pump();
}

void MouseDriver::Move(POINT at, ui::TMouseButton held) {
  PostTo(m_window, WM_MOUSEMOVE, at, ButtonKey(held));
  Pump();
}

void MouseDriver::Click(const ui::TControl& control, ui::TMouseButton button) {
  const POINT at = CentreOf(control);
  Press(at, button);
  Release(at, button);
}

void MouseDriver::Drag(const ui::TControl& control, POINT to, int steps) {
  const POINT from = CentreOf(control);
  Press(from);
  // At least one move is made, and the division below never meets zero.
  if (steps < 1) steps = 1;
  // Multiplying before dividing makes the last move land exactly on the target: from 10 to 20 in 4
  // steps gives 12, 15, 17, 20.
  for (int i = 1; i <= steps; ++i)
    Move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  Release(to);
}

}  // namespace testsupport
