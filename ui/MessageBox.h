#pragma once
// Every message box of both programs goes through ShowMessageBox, so that a
// test can capture what would be shown and answer it without a window.
#include <windows.h>
#include <functional>
#include <string>

namespace ui {

struct MessageBoxCall {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT flags;
};

// Shows a message box (MessageBoxW) and returns the button pressed (IDOK, IDYES...).
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

// Test hook: while set, ShowMessageBox calls it instead of showing a box and
// returns its answer. Pass nullptr to show real boxes again.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace ui
