#pragma once
// The application object: the hidden application window, the message loop with
// its hook, forms' lifetime and the top-level exception box.
#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ui/Forms.h"
#include "ui/Graphics.h"

namespace ui {

// Sees every message the loop takes from the queue, for any window of the
// thread, before it is dispatched. Setting Handled stops its dispatch.
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  const wchar_t* ClassName() const override { return L"TApplication"; }

  // Creates the hidden application window (class "TApplication", text Title).
  void Initialize();
  HWND Handle();

  // Creates a form owned by the application, fires its OnCreate and stores it
  // in ref; the first form created becomes the main form.
  template <class T, class... Args>
  void CreateForm(T*& ref, Args&&... args) {
    T* form = new T(this, std::forward<Args>(args)...);
    ref = form;
    AddForm(form);
    if (!m_mainForm) m_mainForm = form;
    form->AfterConstruction();
  }
  TForm* MainForm() const { return m_mainForm; }
  void SetMainForm(TForm* form) { m_mainForm = form; }
  bool ShowMainForm() const { return m_showMainForm; }
  void SetShowMainForm(bool value) { m_showMainForm = value; }

  // Default: the program file's name without its extension.
  const std::wstring& Title() const { return m_title; }
  void SetTitle(const std::wstring& title);
  // The icon of the application's windows; loading it updates them.
  TIcon& Icon() { return m_icon; }
  void SetIcon(HICON icon);  // takes ownership
  std::wstring ExeName() const;

  // Shows the main form (unless ShowMainForm is false) and runs the message
  // loop until Terminate or WM_QUIT; then destroys the forms it owns (last
  // created first), so form pointers are not to be used after Run.
  void Run();
  // Takes and dispatches the messages waiting in the queue, then returns. A
  // timer's tick is taken at most once per call, and not while that timer's
  // handler runs: a handler slower than its timer's period leaves the next
  // tick waiting for the next call.
  void ProcessMessages();
  // Waits for one message and dispatches it.
  void HandleMessage();
  // ProcessMessages calls running on this thread now.
  int PumpDepth() const { return m_pumps; }
  void Terminate();
  bool Terminated() const { return m_terminated; }

  // Minimises the application: hides its forms (the main form minimises),
  // fires OnMinimize. Restore undoes it and fires OnRestore.
  void Minimize();
  void Restore();
  bool Minimized() const { return m_minimized; }

  // The exception box: Message() of a ui::Exception, what() of others, title
  // Title, through ShowMessageBox. OnException replaces the box when set.
  void ShowException(const std::exception& e);
  // Called for an exception caught in the message loop or an event handler.
  void HandleException(TObject* sender);
  int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags);

  // Runs fn on this (the user-interface) thread and waits for it; called on the
  // UI thread it runs at once.
  void Synchronize(const std::function<void()>& fn);
  // Posts fn to this thread's message loop and returns at once; false when
  // there is no application window to post to (fn is then dropped).
  bool Queue(std::function<void()> fn);

  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

  // Every live TForm, in creation order (forms register themselves).
  const std::vector<TForm*>& Forms() const { return m_forms; }
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);
  // Deletes forms whose Release was called.
  void FreeReleasedForms();
  void QueueRelease(TForm* form);

  // Watchers of the application window's system commands (the tray icon):
  // return true to swallow the command.
  using SysCommandWatcher = std::function<bool(WPARAM command)>;
  int AddSysCommandWatcher(SysCommandWatcher watcher);
  void RemoveSysCommandWatcher(int id);
  // SC_MINIMIZE or SC_RESTORE from the application window or the main form:
  // the watchers see it first; unless one swallows it, Minimize or Restore.
  void MinimizeCommand(WPARAM command);

 private:
  bool ProcessMessage(MSG& msg);
  bool DispatchTaken(MSG& msg);
  // A timer is its window, its ID and its callback.
  using TimerKey = std::tuple<HWND, WPARAM, LPARAM>;
  struct TimerRun {
    unsigned long long serial = 0;  // m_timerSerial when its last tick was taken
    int active = 0;                 // its handler's runs on the stack
  };
  // Whether the timer of this WM_TIMER ticked after the serial, or its
  // handler is running.
  bool TickTakenSince(const MSG& msg, unsigned long long since) const;
  void IconChanged();
  static LRESULT CALLBACK AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  std::wstring m_title;
  TIcon m_icon;
  TForm* m_mainForm = nullptr;
  bool m_showMainForm = true;
  bool m_terminated = false;
  bool m_minimized = false;
  DWORD m_threadId = 0;
  std::vector<TForm*> m_forms;
  std::vector<TForm*> m_released;
  std::vector<std::pair<int, SysCommandWatcher>> m_sysWatchers;
  int m_nextWatcherId = 1;
  std::map<TimerKey, TimerRun> m_timerRuns;
  unsigned long long m_timerSerial = 0;
  int m_pumps = 0;  // ProcessMessages calls running
  int m_timerHandlers = 0;  // timer handlers running, on this thread's stack
};

// The process's application object: made when the program starts, never null,
// never deleted (its forms are destroyed at the end of Run).
extern TApplication* Application;

}  // namespace ui
