#pragma once
// The notification-area icon (Shell_NotifyIconW) with its popup menu.
#include <windows.h>

#include <string>

#include "ui/Controls.h"
#include "ui/Graphics.h"

struct _NOTIFYICONDATAW;  // shellapi.h

namespace ui {

class TPopupMenu;

class TTrayIcon : public TComponent {
 public:
  explicit TTrayIcon(TComponent* owner);
  ~TTrayIcon() override;
  const wchar_t* ClassName() const override { return L"TTrayIcon"; }

  // Visible adds the icon to the notification area, hidden deletes it. The
  // add waits for the shell's answer, so it runs on a thread of its own: the
  // caller goes on meanwhile, and anything that changes or asks about the
  // icon (Added among them) first waits for the add to end.
  bool Visible() const { return m_visible; }
  void SetVisible(bool value);
  // The icon: an icon of Icons by index, or a handle set directly (not owned).
  TImageList* Icons() const { return m_icons; }
  void SetIcons(TImageList* icons);
  int IconIndex() const { return m_iconIndex; }
  void SetIconIndex(int index);
  void SetIcon(HICON icon);
  HICON CurrentIcon() const;
  // The tip (at most 127 characters are shown).
  const std::wstring& Hint() const { return m_hint; }
  void SetHint(const std::wstring& hint);
  TPopupMenu* PopupMenu() const { return m_popupMenu; }
  void SetPopupMenu(TPopupMenu* menu) { m_popupMenu = menu; }
  // A double click restores the application (default on).
  bool RestoreOnDblClick() const { return m_restoreOnDblClick; }
  void SetRestoreOnDblClick(bool value) { m_restoreOnDblClick = value; }

  // Minimize: the application minimises and its windows hide (no task-bar
  // button); Restore: the application comes back, its main form shows and
  // comes to the front, then OnRestore. While the icon is visible the
  // application's minimise and restore system commands do the same.
  void Minimize();
  void Restore();
  // Whether the icon is in the notification area now.
  bool Added();

  TNotifyEvent OnRestore;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

  // What the notification messages do (callable from tests).
  void HandleTrayMessage(UINT mouseMessage);

 private:
  void FillNotifyData(::_NOTIFYICONDATAW& data) const;
  bool Notify(DWORD action);
  void EnsureWindow();
  void StartAdd();
  // Waits for an add running on its thread (taking sent messages meanwhile,
  // which the shell may send to the icon's window) and takes its result.
  void FinishAdd();
  static unsigned __stdcall AddOnThread(void* argument);
  static LRESULT CALLBACK TrayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  bool m_visible = false;
  bool m_added = false;
  struct PendingAdd;
  PendingAdd* m_pendingAdd = nullptr;  // the add running on its thread
  TImageList* m_icons = nullptr;
  int m_iconIndex = 0;
  HICON m_icon = nullptr;
  std::wstring m_hint;
  TPopupMenu* m_popupMenu = nullptr;
  bool m_restoreOnDblClick = true;
  HWND m_hwnd = nullptr;
  UINT m_id;
  int m_watcherId = 0;
};

}  // namespace ui
