// Effect program stand-in (two builds, told apart by BRISCA_WINDOW_TITLE): a
// hidden top-level window that ends the program when either registered exit
// message "WM_AUDIO_EFFECT_EXIT" or "WM_NYX72xxAPP_EXIT" reaches it.
#include <windows.h>

#ifndef BRISCA_WINDOW_TITLE
#define BRISCA_WINDOW_TITLE L"Brisca"
#endif

namespace {

UINT g_effectExit = 0;
UINT g_appExit = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == g_effectExit || message == g_appExit) && message != 0) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  g_effectExit = RegisterWindowMessageW(L"WM_AUDIO_EFFECT_EXIT");
  g_appExit = RegisterWindowMessageW(L"WM_NYX72xxAPP_EXIT");
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"BriscaEffectWindow";
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, BRISCA_WINDOW_TITLE, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
