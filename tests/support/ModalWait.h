#pragma once
// A modal showing with a limit of its own, for tests that end the showing
// through the window itself (clicks or keys posted before it): when what they
// wait for never comes (a button's release that no longer reaches its
// picture), the test fails within the limit, saying what the showing waited
// for, and the showing is ended, instead of the program waiting for input
// that never comes until the test run's own limit ends it. Once a showing of
// a test has run out, the test's later showings are not begun: each would
// wait as long for the same.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"
#include "ui/Forms.h"

namespace testsupport {

// Far above any showing a test ends by its own input, under any load.
constexpr DWORD kModalLimitMs = 60000;

namespace detail {

struct ModalWatch {
  ui::TForm* form;
  bool ranOut;
};
inline thread_local ModalWatch* g_modalWatch = nullptr;
inline thread_local const testing::TestInfo* g_modalRanOutIn = nullptr;

inline void CALLBACK ModalLimitReached(HWND, UINT, UINT_PTR, DWORD) {
  ModalWatch* watch = g_modalWatch;
  if (watch == nullptr) return;
  watch->ranOut = true;
  watch->form->SetModalResult(ui::mrCancel);  // again at each tick until the showing ends
}

}  // namespace detail

// Runs form.ShowModal() and returns its result; a showing still running
// after limitMs fails the test with what it waited for ("the OK picture's
// release") and is ended with Cancel.
inline int ShowModalWithin(ui::TForm& form, const std::string& waitedFor, DWORD limitMs = kModalLimitMs) {
  const testing::TestInfo* const test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = Narrow(form.Name());
  if (test != nullptr && test == detail::g_modalRanOutIn) {
    ADD_FAILURE() << "the modal showing of " << name << " was not begun: an earlier showing of this test did not end";
    return ui::mrCancel;
  }
  detail::ModalWatch watch = {&form, false};
  detail::ModalWatch* const outer = detail::g_modalWatch;
  detail::g_modalWatch = &watch;
  const UINT_PTR timer = SetTimer(nullptr, 0, limitMs, &detail::ModalLimitReached);
  const int result = form.ShowModal();
  KillTimer(nullptr, timer);
  detail::g_modalWatch = outer;
  if (watch.ranOut) {
    detail::g_modalRanOutIn = test;
    ADD_FAILURE() << "the modal showing of " << name << " did not end within " << limitMs / 1000
                  << " s: it waited for " << waitedFor;
  }
  return result;
}

}  // namespace testsupport
