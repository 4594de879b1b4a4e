/*
 * Runs the program's main thread: it owns a window of no size that receives work from other
 * threads, and a message loop that dispatches messages, ends on WM_QUIT and then destroys the
 * components. Run loops over HandleMessage, which waits for one message, while ProcessMessages
 * empties the queue from inside a running handler; both pass messages through ProcessMessage and
 * finally free the forms queued for release. Timer bookkeeping shared by these pumps keeps a slow
 * timer from holding ProcessMessages forever. Synchronize and Queue send callbacks to the window
 * procedure, which runs them on the window's thread. Exceptions caught there or in OnMessage go
 * through HandleException to OnException or a message box.
 */
#include "ui/Application.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "ui/Internal.h"
#include "ui/MessageBox.h"
#include "ui/SysUtils.h"

namespace ui {

TApplication* Application = new TApplication;  // lives for the whole process

namespace {
const UINT kSyncMessage = WM_APP + 0x3A1;
const UINT kQueueMessage = WM_APP + 0x3A2;

std::wstring Widen(const char* text) {
  if (!text || !*text) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0 && !MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n))
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  // With length -1 the conversion counts the terminating zero too: "abc" gives n = 4, and the zero
  // is dropped here to leave three characters.
  if (!out.empty() && out.back() == L'\0') out.pop_back();
  return out;
}
}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
  m_threadId = GetCurrentThreadId();
  m_icon.OnChange = [this] { IconChanged(); };
  std::wstring exe = ExeName();
  size_t slash = exe.find_last_of(L"\\/");
  // The default title is the program's file name without folder and last extension:
  // C:\Tools\panel.exe gives "panel".
  std::wstring name = slash == std::wstring::npos ? exe : exe.substr(slash + 1);
  size_t dot = name.find_last_of(L'.');
  m_title = dot == std::wstring::npos ? name : name.substr(0, dot);
}

TApplication::~TApplication() {
  if (m_hwnd) DestroyWindow(m_hwnd);
}

std::wstring TApplication::ExeName() const {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return std::wstring(path, n);
}

void TApplication::Initialize() {
  if (m_hwnd) return;
  // The window's messages arrive on the thread that creates it, so that thread is the one
  // Synchronize must compare with, whichever thread ran the constructor.
  m_threadId = GetCurrentThreadId();
  detail::RegisterWindowClass(L"TApplication", &TApplication::AppWndProc, 0);
  m_hwnd = CreateWindowExW(0, L"TApplication", m_title.c_str(),
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                           GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                           0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // An icon set before the window existed could not be sent to it by IconChanged, so it is sent
  // now.
  if (m_hwnd && !m_icon.Empty())
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon.Handle()));
}

HWND TApplication::Handle() {
  if (!m_hwnd) Initialize();
  return m_hwnd;
}

void TApplication::SetTitle(const std::wstring& title) {
  m_title = title;
  if (m_hwnd) SetWindowTextW(m_hwnd, m_title.c_str());
}

void TApplication::SetIcon(HICON icon) { m_icon.SetHandle(icon); }

void TApplication::IconChanged() {
  if (m_hwnd) SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon.Handle()));
  // Only forms that already have a window are touched; asking for the handle this way creates
  // none.
  for (TForm* form : m_forms)
    if (HWND hwnd = form->HandleIfAllocated()) detail::SetWindowIcons(hwnd, m_icon.Handle());
}

void TApplication::AddForm(TForm* form) {
  if (std::find(m_forms.begin(), m_forms.end(), form) == m_forms.end()) m_forms.push_back(form);
}

// Takes the form out of every list that holds its pointer, the release queue included, so that
// FreeReleasedForms cannot free it a second time.
void TApplication::RemoveForm(TForm* form) {
  m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), form), m_forms.end());
  m_released.erase(std::remove(m_released.begin(), m_released.end(), form), m_released.end());
  if (m_mainForm == form) m_mainForm = nullptr;
}

// Defers freeing a form until a pump has finished its current message, so a form can ask for its
// own release from inside a handler. A form queued twice is kept once.
void TApplication::QueueRelease(TForm* form) {
  if (std::find(m_released.begin(), m_released.end(), form) == m_released.end())
    m_released.push_back(form);
  // The empty message wakes a HandleMessage that is waiting in GetMessageW; without it the form
  // would stay until some other message came.
  if (m_hwnd) PostMessageW(m_hwnd, WM_NULL, 0, 0);
}

void TApplication::FreeReleasedForms() {
  while (!m_released.empty()) {
    TForm* form = m_released.back();
    // Taken off before Free, since freeing can call RemoveForm or queue further forms; the loop
    // reads the list anew each time and holds no iterator across the call.
    m_released.pop_back();
    form->Free();
  }
}

bool TApplication::ProcessMessage(MSG& msg) {
  if (msg.message == WM_QUIT) {
    m_terminated = true;
    return false;
  }
  if (msg.message == WM_TIMER) {
    // Noted for the pumps: a tick is taken once per pump, and never inside
    // its own handler.
    const TimerKey key{msg.hwnd, msg.wParam, msg.lParam};
    // The reference stays good while the handler runs, even if it pumps messages itself: entries
    // are erased only when their active count is 0, and this one is counted just below.
    TimerRun& run = m_timerRuns[key];
    run.serial = ++m_timerSerial;
    ++run.active;
    ++m_timerHandlers;
    struct Done {
      TApplication& app;
      const TimerKey& key;
      TimerRun& run;
      ~Done() {
        --app.m_timerHandlers;
        // While a pump is running the entry must outlive its handler, because the pump still
        // compares its serial; the outermost pump then clears it.
        if (--run.active == 0 && app.m_pumps == 0) app.m_timerRuns.erase(key);
      }
    } done{*this, key, run};
    return DispatchTaken(msg);
  }
  return DispatchTaken(msg);
}

bool TApplication::DispatchTaken(MSG& msg) {
  bool handled = false;
  if (OnMessage) {
    try {
      OnMessage(msg, handled);
    } catch (...) {
      // The message is still dispatched below if the handler threw before setting handled.
      HandleException(this);
    }
  }
  if (!handled && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
    // Tab, arrows, Enter and Escape in forms with a frame, as in dialogs.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(root));
    // IsDialogMessageW translates and dispatches a message it accepts, so such a message must not
    // be dispatched again below.
    if (form && form->BorderStyle() != bsNone && IsDialogMessageW(root, &msg)) handled = true;
  }
  if (!handled) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// True when this timer's handler is still running or its last tick was taken after the given
// serial. With since = 7, a tick taken by this pump gets serial 8, so the timer's next tick is
// refused; a tick numbered 7 or lower with no handler active does not count.
bool TApplication::TickTakenSince(const MSG& msg, unsigned long long since) const {
  auto run = m_timerRuns.find(TimerKey{msg.hwnd, msg.wParam, msg.lParam});
  return run != m_timerRuns.end() && (run->second.active > 0 || run->second.serial > since);
}

void TApplication::ProcessMessages() {
  TInvalidationBatch::Flush();  // what a running batch gathered paints now
  // A timer whose handler takes longer than its period always has its next
  // tick waiting: each timer is taken once here (and not while its own
  // handler runs, further up this thread's stack), so the pump returns.
  const unsigned long long since = m_timerSerial;
  struct Pump {
    TApplication& app;
    explicit Pump(TApplication& a) : app(a) { ++app.m_pumps; }
    ~Pump() {
      // Pumps nest when a handler calls ProcessMessages; only the outermost one clears the
      // finished entries, and those with a running handler are left for ProcessMessage to erase.
      if (--app.m_pumps > 0) return;
      for (auto run = app.m_timerRuns.begin(); run != app.m_timerRuns.end();)
        run = run->second.active > 0 ? std::next(run) : app.m_timerRuns.erase(run);
    }
  } pump(*this);
  // Each look at the queue is a trip to the window server: until this pump
  // has taken a tick, and while no timer's handler runs, any message may be
  // taken at once, so each is taken in one look; after that a message is
  // looked at first, and a timer's second tick is left in the queue.
  MSG msg;
  for (;;) {
    if (m_timerSerial == since && m_timerHandlers == 0) {
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    } else {
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
      if (msg.message == WM_TIMER) {
        if (TickTakenSince(msg, since)) break;
        // The message seen may be gone by the time it is removed; the loop then looks at the queue
        // afresh instead of dispatching a stale one.
        if (!PeekMessageW(&msg, msg.hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) continue;
      } else if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        continue;
      }
    }
    if (!ProcessMessage(msg)) break;
  }
  FreeReleasedForms();
}

void TApplication::HandleMessage() {
  TInvalidationBatch::Flush();
  MSG msg;
  BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  // 0 means WM_QUIT and -1 an error; both end the loop, as neither leaves a message to dispatch.
  if (got == 0 || got == -1) {
    m_terminated = true;
  } else {
    ProcessMessage(msg);
  }
  FreeReleasedForms();
}

void TApplication::Run() {
  // Creates the window if Initialize has not run, since Synchronize, Queue and QueueRelease rely
  // on it.
  Handle();
  if (m_mainForm && m_showMainForm && !m_terminated) m_mainForm->Show();
  while (!m_terminated) HandleMessage();
  DestroyComponents();
}

void TApplication::Terminate() {
  if (m_terminated) return;
  m_terminated = true;
  // The flag alone would not wake a waiting GetMessageW; WM_QUIT does, and it also ends nested
  // modal loops.
  PostQuitMessage(0);
}

void TApplication::Minimize() {
  if (m_minimized) return;
  // Set before any window changes, so that a call made from a message sent by ShowWindow returns
  // at once.
  m_minimized = true;
  HWND main = m_mainForm ? m_mainForm->HandleIfAllocated() : nullptr;
  for (TForm* form : m_forms) {
    HWND hwnd = form->HandleIfAllocated();
    // The other forms are hidden and only the main form is minimized, which leaves a single window
    // to restore from.
    if (!hwnd || hwnd == main || !IsWindowVisible(hwnd)) continue;
    ShowWindow(hwnd, SW_HIDE);
  }
  if (main && IsWindowVisible(main)) ShowWindow(main, SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (!m_minimized) return;
  m_minimized = false;
  HWND main = m_mainForm ? m_mainForm->HandleIfAllocated() : nullptr;
  if (main && m_mainForm->Visible()) ShowWindow(main, SW_RESTORE);
  for (TForm* form : m_forms) {
    HWND hwnd = form->HandleIfAllocated();
    // Shows only forms whose Visible() still holds, so one closed in the meantime stays hidden.
    // SW_SHOWNA leaves the activation with the main form.
    if (hwnd && hwnd != main && form->Visible() && !IsWindowVisible(hwnd))
      ShowWindow(hwnd, SW_SHOWNA);
  }
  if (OnRestore) OnRestore(this);
}

void TApplication::ShowException(const std::exception& e) {
  if (OnException) {
    OnException(this, e);
    return;
  }
  std::wstring text;
  if (auto* own = dynamic_cast<const Exception*>(&e))
    text = own->Message();
  else
    text = Widen(e.what());
  // Adds a full stop when the last character sorts after it, as letters and digits do: "Error 5"
  // becomes "Error 5.", while a text ending in "!" or ")" stays as it is.
  if (!text.empty() && text.back() > L'.') text += L'.';
  HWND owner = m_mainForm ? m_mainForm->HandleIfAllocated() : nullptr;
  ShowMessageBox(owner ? owner : m_hwnd, text, m_title, MB_OK | MB_ICONSTOP);
}

// Must be called from within a catch block: it throws the current exception again to learn its
// type. One not derived from std::exception is reported with an empty text.
void TApplication::HandleException(TObject* sender) {
  try {
    throw;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception(L""));
  }
}

int TApplication::MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
  HWND owner = m_mainForm ? m_mainForm->HandleIfAllocated() : nullptr;
  return ShowMessageBox(owner ? owner : m_hwnd, text, caption, flags);
}

// Runs fn on the window's thread and returns when it is done. On that thread, or before the window
// exists, fn is called directly and its exceptions reach the caller; otherwise the window
// procedure handles them.
void TApplication::Synchronize(const std::function<void()>& fn) {
  if (!fn) return;
  if (GetCurrentThreadId() == m_threadId || !m_hwnd) {
    fn();
    return;
  }
  // The address of the caller's function can be passed because SendMessageW blocks until the
  // window procedure has returned.
  SendMessageW(m_hwnd, kSyncMessage, 0, reinterpret_cast<LPARAM>(&fn));
}

// Returns without waiting for fn. A true result means that the message was posted and its receiver
// now owns the heap copy; on false nothing will run.
bool TApplication::Queue(std::function<void()> fn) {
  if (!fn || !m_hwnd) return false;
  auto* queued = new std::function<void()>(std::move(fn));
  if (PostMessageW(m_hwnd, kQueueMessage, 0, reinterpret_cast<LPARAM>(queued))) return true;
  delete queued;
  return false;
}

int TApplication::AddSysCommandWatcher(SysCommandWatcher watcher) {
  int id = m_nextWatcherId++;
  m_sysWatchers.emplace_back(id, std::move(watcher));
  return id;
}

void TApplication::RemoveSysCommandWatcher(int id) {
  m_sysWatchers.erase(std::remove_if(m_sysWatchers.begin(), m_sysWatchers.end(),
                                     [id](const auto& w) { return w.first == id; }),
                      m_sysWatchers.end());
}

void TApplication::MinimizeCommand(WPARAM command) {
  // A copy is walked because a watcher may add or remove watchers while it is called. The first
  // one to return true has handled the command and stops the rest.
  auto watchers = m_sysWatchers;
  for (auto& w : watchers)
    if (w.second && w.second(command)) return;
  if (command == SC_MINIMIZE)
    Minimize();
  else
    Restore();
}

LRESULT CALLBACK TApplication::AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TApplication* app = Application;
  try {
    switch (msg) {
      case kQueueMessage: {
        // Takes over the copy made by Queue and frees it even when the function throws.
        std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lParam));
        try {
          (*fn)();
        } catch (...) {
          app->HandleException(app);
        }
        return 0;
      }
      case kSyncMessage: {
        auto* fn = reinterpret_cast<const std::function<void()>*>(lParam);
        try {
          (*fn)();
        } catch (...) {
          app->HandleException(app);
        }
        return 0;
      }
      case WM_SYSCOMMAND: {
        // Windows uses the low four bits of the command internally, so they are masked off before
        // comparing.
        WPARAM command = wParam & 0xFFF0;
        if (command == SC_MINIMIZE || command == SC_RESTORE) {
          app->MinimizeCommand(command);
          return 0;
        }
        break;
      }
      case WM_ENDSESSION:
        // Windows ends the session (log-off, restart) and with it the
        // program once this returns: the forms are destroyed now, as at the
        // end of Run, so that each does its own shut-down, and the program
        // ends here (a modal loop or handler below this message must not
        // run on with its forms gone).
        if (wParam != FALSE) {
          app->Terminate();
          app->DestroyComponents();
          ExitProcess(0);
        }
        return 0;
      case WM_CLOSE:
        // The default handling would destroy this window, so the request goes to the main form,
        // which can carry out its own closing.
        if (app->m_mainForm) {
          app->m_mainForm->Close();
          return 0;
        }
        break;
      default:
        break;
    }
  } catch (...) {
    // Exceptions must not leave a window procedure, as its caller is the system.
    app->HandleException(app);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace ui
