#pragma once
// The system's own colour dialog (ChooseColorW), answered as a user answers
// it: from a thread of its own, while the thread that opened the dialog waits
// in it. Header only: a test program that shows the dialog includes it.
//
//   testsupport::ColorDialogUser user(RGB(12, 34, 56));  // or std::nullopt: Cancel
//   bool chose = dialog.Execute(owner);                  // the real dialog opens
//   user.Finish();
//   user.Found(), user.Opened()                          // what the user met
#include <windows.h>

#include <atomic>
#include <optional>
#include <thread>

namespace testsupport {

// The colour dialog's red, green and blue number fields.
enum : int { kColorRedField = 706, kColorGreenField = 707, kColorBlueField = 708 };

namespace detail {
struct DialogSearch {
  DWORD process;
  int controlId;
  HWND found;
};
inline BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  if (process != search->process || lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(hwnd) ||
      GetDlgItem(hwnd, search->controlId) == nullptr)
    return TRUE;
  search->found = hwnd;
  return FALSE;
}
}  // namespace detail

// The showing dialog box of this process that holds a control of that id,
// waited for up to 60 s (null when none came).
inline HWND WaitForDialogWithControl(int controlId) {
  detail::DialogSearch search{GetCurrentProcessId(), controlId, nullptr};
  for (const ULONGLONG end = GetTickCount64() + 60000; !search.found && GetTickCount64() < end; Sleep(20))
    EnumWindows(&detail::MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Answers the next colour dialog of this process: reads the colour it opened
// with from its red, green and blue fields, then either types the chosen
// colour into them and presses OK, or presses Cancel (no choice).
class ColorDialogUser {
 public:
  explicit ColorDialogUser(std::optional<COLORREF> choice)
      : m_thread([this, choice] {
          HWND box = WaitForDialogWithControl(kColorRedField);
          if (!box) return;
          m_opened = RGB(Field(box, kColorRedField), Field(box, kColorGreenField), Field(box, kColorBlueField));
          m_found = true;
          if (choice) {
            SetDlgItemInt(box, kColorRedField, GetRValue(*choice), FALSE);
            SetDlgItemInt(box, kColorGreenField, GetGValue(*choice), FALSE);
            SetDlgItemInt(box, kColorBlueField, GetBValue(*choice), FALSE);
          }
          SendMessageW(GetDlgItem(box, choice ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        }) {}
  ~ColorDialogUser() { Finish(); }
  ColorDialogUser(const ColorDialogUser&) = delete;
  ColorDialogUser& operator=(const ColorDialogUser&) = delete;

  // Waits until the answer is given (or no dialog came).
  void Finish() {
    if (m_thread.joinable()) m_thread.join();
  }
  // After Finish: whether a colour dialog showed, and the colour it opened with.
  bool Found() const { return m_found; }
  COLORREF Opened() const { return m_opened; }

 private:
  static int Field(HWND box, int id) { return static_cast<int>(GetDlgItemInt(box, id, nullptr, FALSE)); }
  std::atomic<bool> m_found{false};
  COLORREF m_opened = 0;
  std::thread m_thread;
};

}  // namespace testsupport
