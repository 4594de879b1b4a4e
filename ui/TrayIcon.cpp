/*
 * Keeps one notification-area icon in step with the state of its object and turns the shell's
 * messages back into events. Showing it creates a hidden window, then runs the slow NIM_ADD on a
 * worker thread. Changes to the icon or tip first collect that thread's result, then send
 * NIM_MODIFY if the icon was added. Mouse messages come back to the hidden window, whose procedure
 * finds the object through GWLP_USERDATA.
 */
#include "ui/TrayIcon.h"

#include <process.h>
#include <shellapi.h>

#include "ui/Application.h"
#include "ui/Internal.h"
#include "ui/Menus.h"

namespace ui {

namespace {
const UINT kTrayCallback = WM_APP + 0x3A2;
UINT g_nextTrayId = 1;
UINT TaskbarCreatedMessage() {
  static UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}
}  // namespace

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner), m_id(g_nextTrayId++) {}

// Heap block shared with the worker, which uses this copy of the data and not the icon object. It
// may be freed only after the thread has ended.
struct TTrayIcon::PendingAdd {
  NOTIFYICONDATAW data;
  HANDLE thread = nullptr;
  bool added = false;
};

TTrayIcon::~TTrayIcon() {
  SetVisible(false);
  if (m_hwnd) {
    // Messages sent during DestroyWindow then find no object and go to DefWindowProcW.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

void TTrayIcon::EnsureWindow() {
  if (m_hwnd) return;
  detail::RegisterWindowClass(L"UiTrayIconWindow", &TTrayIcon::TrayWndProc, 0);
  // A top-level window, not a message-only one, because TaskbarCreated is broadcast and
  // message-only windows get no broadcasts.
  m_hwnd = CreateWindowExW(0, L"UiTrayIconWindow", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (m_hwnd) SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  TaskbarCreatedMessage();
}

HICON TTrayIcon::CurrentIcon() const {
  // A handle set directly wins over the image list.
  if (m_icon) return m_icon;
  if (m_icons) return m_icons->Icon(m_iconIndex);
  return nullptr;
}

void TTrayIcon::FillNotifyData(NOTIFYICONDATAW& data) const {
  data = NOTIFYICONDATAW{};
  data.cbSize = sizeof(data);
  data.hWnd = m_hwnd;
  data.uID = m_id;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallback;
  data.hIcon = CurrentIcon();
  // szTip holds 128 characters: at most 127 are copied, and the last stays zero from the reset
  // above.
  wcsncpy(data.szTip, m_hint.c_str(), sizeof(data.szTip) / sizeof(data.szTip[0]) - 1);
}

bool TTrayIcon::Notify(DWORD action) {
  if (!m_hwnd) return false;
  NOTIFYICONDATAW data;
  FillNotifyData(data);
  return Shell_NotifyIconW(action, &data) != FALSE;
}

unsigned __stdcall TTrayIcon::AddOnThread(void* argument) {
  auto* pending = static_cast<PendingAdd*>(argument);
  pending->added = Shell_NotifyIconW(NIM_ADD, &pending->data) != FALSE;
  return 0;
}

void TTrayIcon::StartAdd() {
  if (m_added || m_pendingAdd || !m_hwnd) return;
  auto* pending = new PendingAdd;
  FillNotifyData(pending->data);
  pending->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &AddOnThread, pending, 0, nullptr));
  if (pending->thread == nullptr) {  // no thread: added here
    m_added = Notify(NIM_ADD);
    delete pending;
    return;
  }
  m_pendingAdd = pending;
}

void TTrayIcon::FinishAdd() {
  if (!m_pendingAdd) return;
  PendingAdd* pending = m_pendingAdd;
  // Cleared before the wait, since a sent message handled in the loop can lead back here; the
  // nested call then returns at once.
  m_pendingAdd = nullptr;
  while (MsgWaitForMultipleObjects(1, &pending->thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    MSG msg;
    // Peeking delivers the waiting sent messages; PM_NOREMOVE leaves posted ones queued. Without
    // this, the shell and this thread could wait for each other.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(pending->thread);
  m_added = pending->added;
  delete pending;
}

bool TTrayIcon::Added() {
  FinishAdd();
  return m_added;
}

void TTrayIcon::SetVisible(bool value) {
  m_visible = value;
  if (value) {
    EnsureWindow();
    StartAdd();
    // An id of 0 means no watcher, so showing twice registers one. The lambda holds this, so
    // hiding, which the destructor also does, must remove it.
    if (!m_watcherId) {
      m_watcherId = Application->AddSysCommandWatcher([this](WPARAM command) {
        if (!m_visible) return false;
        if (command == SC_MINIMIZE) {
          Minimize();
          return true;
        }
        if (command == SC_RESTORE) {
          Restore();
          return true;
        }
        return false;
      });
    }
  } else {
    // Waiting first keeps a late add from landing after the delete.
    FinishAdd();
    if (m_added) Notify(NIM_DELETE);
    m_added = false;
    if (m_watcherId) Application->RemoveSysCommandWatcher(m_watcherId);
    m_watcherId = 0;
  }
}

void TTrayIcon::SetIcons(TImageList* icons) {
  // While an add runs m_added is still false, so without the wait the NIM_MODIFY would be skipped
  // and the old icon would stay.
  FinishAdd();
  m_icons = icons;
  if (m_added) Notify(NIM_MODIFY);
}

void TTrayIcon::SetIconIndex(int index) {
  FinishAdd();
  m_iconIndex = index;
  if (m_added) Notify(NIM_MODIFY);
}

void TTrayIcon::SetIcon(HICON icon) {
  FinishAdd();
  m_icon = icon;
  if (m_added) Notify(NIM_MODIFY);
}

void TTrayIcon::SetHint(const std::wstring& hint) {
  FinishAdd();
  m_hint = hint;
  if (m_added) Notify(NIM_MODIFY);
}

void TTrayIcon::Minimize() {
  Application->Minimize();
  if (TForm* main = Application->MainForm())
    if (HWND hwnd = main->HandleIfAllocated()) ShowWindow(hwnd, SW_HIDE);
  if (OnMinimize) OnMinimize(this);
}

void TTrayIcon::Restore() {
  Application->Restore();
  if (TForm* main = Application->MainForm()) {
    if (HWND hwnd = main->HandleIfAllocated(); hwnd && main->Visible()) {
      // SW_SHOW alone would leave an iconic window minimised.
      ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(hwnd);
    }
  }
  if (OnRestore) OnRestore(this);
}

void TTrayIcon::HandleTrayMessage(UINT mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
      if (m_restoreOnDblClick) Restore();
      if (OnDblClick) OnDblClick(this);
      break;
    case WM_LBUTTONUP:
      if (OnClick) OnClick(this);
      break;
    case WM_RBUTTONUP:
      if (m_popupMenu) {
        POINT p;
        GetCursorPos(&p);
        m_popupMenu->Popup(p.x, p.y);
      }
      break;
    default:
      break;
  }
}

LRESULT CALLBACK TTrayIcon::TrayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* icon = reinterpret_cast<TTrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (icon) {
    if (msg == kTrayCallback) {
      detail::SafeCall(icon, [icon, lParam] { icon->HandleTrayMessage(LOWORD(lParam)); });
      return 0;
    }
    // A restarted taskbar has lost its icons, so the icon is added again. The zero test matters
    // because a failed registration gives 0, which equals WM_NULL.
    if (msg == TaskbarCreatedMessage() && msg != 0 && icon->m_visible) {
      icon->FinishAdd();
      icon->m_added = icon->Notify(NIM_ADD);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ui
