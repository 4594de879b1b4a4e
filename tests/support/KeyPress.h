#pragma once
// Keys pressed as the keyboard gives them: key-down and key-up posted to the
// window that has the focus, then taken through the application's message
// loop (so whatever the loop does with keys happens, as for a user's press).
#include <windows.h>

#include "ui/Application.h"

namespace testsupport {

// Posts the press and release of the virtual key vk to the focused window
// (to fallback when nothing of this thread has the focus).
inline void PostKey(UINT vk, HWND fallback = nullptr) {
  HWND target = GetFocus();
  if (!target) target = fallback;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, 1 | scan);
  PostMessageW(target, WM_KEYUP, vk, 1 | scan | 0xC0000000);
}

// PostKey, then the queued messages run.
inline void PressKey(UINT vk, HWND fallback = nullptr) {
  PostKey(vk, fallback);
  ui::Application->ProcessMessages();
}

}  // namespace testsupport
