/*
 * Collects one window's update regions through a message hook on the constructing thread; the
 * static hook procedure finds the object through a shared pointer set for its lifetime.
 */
#include "tests/support/PaintWatch.h"

namespace testsupport {
namespace {
PaintWatch* g_watch = nullptr;
}

PaintWatch::PaintWatch(HWND window)
    : m_window(window),
      m_painted(CreateRectRgn(0, 0, 0, 0)),
      m_hook(SetWindowsHookExW(WH_GETMESSAGE, &PaintWatch::SeePaint, nullptr, GetCurrentThreadId())) {
  g_watch = this;
}

PaintWatch::~PaintWatch() {
  if (m_hook != nullptr) UnhookWindowsHookEx(m_hook);
  DeleteObject(m_painted);
  g_watch = nullptr;
}

LRESULT CALLBACK PaintWatch::SeePaint(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  // PM_REMOVE leaves out a mere peek at the message; the region has to be read here, before
  // dispatch, because BeginPaint validates it.
  if (g_watch != nullptr && code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_PAINT &&
      msg->hwnd == g_watch->m_window) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(msg->hwnd, region, FALSE) != ERROR) {
      CombineRgn(g_watch->m_painted, g_watch->m_painted, region, RGN_OR);
    }
    DeleteObject(region);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace testsupport
