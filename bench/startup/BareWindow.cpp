// A bare Win32 window program, the start-up benchmark's yardstick: one
// top-level window of Calder's size, painted in one colour; it ends on
// WM_CLOSE.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT for
      // the same area.
      HDC dc = BeginPaint(hwnd, &paint);
      HBRUSH brush = CreateSolidBrush(RGB(28, 31, 38));
      FillRect(dc, &paint.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_DESTROY:
      // WM_CLOSE falls to DefWindowProcW, which destroys the window and so brings WM_DESTROY here;
      // the quit message then ends wWinMain's loop.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"BareBenchWindow";
  RegisterClassW(&windowClass);
  HWND hwnd = CreateWindowExW(0, L"BareBenchWindow", L"Bare", WS_POPUP, 240, 252, 800, 520, nullptr, nullptr,
                              instance, nullptr);
  // A start with SW_HIDE still shows the window, since a hidden one is never painted.
  ShowWindow(hwnd, show == SW_HIDE ? SW_SHOW : show);
  // Sends the pending WM_PAINT straight to WindowProc, before the message loop runs.
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
