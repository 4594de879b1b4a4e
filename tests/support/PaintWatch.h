#pragma once
// The part of one window that its paints cover: the update region of every
// WM_PAINT the calling thread's message loop takes for the window, gathered
// while the watch lives. One watch at a time.
#include <windows.h>

namespace testsupport {

class PaintWatch {
 public:
  explicit PaintWatch(HWND window);
  ~PaintWatch();
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;

  bool Watching() const { return m_hook != nullptr; }
  // What the paints covered since the watch began or was cleared.
  HRGN Painted() const { return m_painted; }
  void Clear() { SetRectRgn(m_painted, 0, 0, 0, 0); }

 private:
  static LRESULT CALLBACK SeePaint(int code, WPARAM wParam, LPARAM lParam);
  HWND m_window;
  HRGN m_painted;
  HHOOK m_hook;
};

}  // namespace testsupport
