#pragma once
// A limit for a step that can only hang, not fail: a window's loop that no
// longer takes its messages never returns to the test, and nothing on its
// thread can end it. When the guarded step has not ended within the limit,
// the guard says which step of which test hung and ends the program (a run
// without the program's closing summary fails), instead of the program
// waiting until the test run's own limit ends it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace testsupport {

class HangGuard {
 public:
  // Far above any such step under any load.
  static constexpr DWORD kLimitMs = 60000;

  explicit HangGuard(std::string step, DWORD limitMs = kLimitMs)
      : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string where = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
    watcher_ = std::thread([done = done_, where, step = std::move(step), limitMs] {
      if (WaitForSingleObject(done, limitMs) != WAIT_TIMEOUT) return;
      std::fprintf(stderr, "%s: %s did not end within %lu s; the program is ended\n", where.c_str(), step.c_str(),
                   static_cast<unsigned long>(limitMs / 1000));
      std::fflush(stderr);
      std::fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 3);
    });
  }
  ~HangGuard() {
    SetEvent(done_);
    watcher_.join();
    CloseHandle(done_);
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  HANDLE done_;
  std::thread watcher_;
};

}  // namespace testsupport
