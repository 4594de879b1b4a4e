/*
 * Shows a message box, or lets a hook set beforehand answer in its place; a lock guards the hook.
 */
#include "ui/MessageBox.h"

#include <mutex>

namespace ui {
namespace {
std::mutex g_hookLock;
MessageBoxHook g_hook;
}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  MessageBoxHook hook;
  {
    // Copied, so the hook runs unlocked and may replace itself.
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_hook;
  }
  if (hook) return hook(MessageBoxCall{owner, text, caption, flags});
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}

}  // namespace ui
