// A small GoogleTest program that misbehaves on request, for the test of how
// a test run is judged (tests/scripts/entry_verdict_test.sh). CALDER_PROBE
// picks how:
//   sound   every test its filter selects runs and passes (one of them skips
//           itself, and one disabled test is listed and never runs)
//   crash   the second suite's first test writes through a null pointer
//   exit    the second suite's first test ends the process with status 0
//   fewer   the run leaves out a test its filter selects (its list names it)
//   fail    the second suite's first test fails, saying so in its own words
//   window  the second suite's first test makes a top-level window, and fails
//           when the system refuses it (the program has no display)
//   quiet   the run ends with status 1 before it prints anything (its list
//           of tests is sound)
// The last test writes many lines, so that what went wrong lies far above the
// end of the run's output.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Probe() {
  char value[32] = {};
  const DWORD length = GetEnvironmentVariableA("CALDER_PROBE", value, sizeof(value));
  return length > 0 && length < sizeof(value) ? value : "sound";
}

TEST(ProbeFirst, Adds) { EXPECT_EQ(2 + 3, 5); }
TEST(ProbeFirst, Compares) { EXPECT_LT(2, 3); }

TEST(ProbeSecond, Misbehaves) {
  const std::string probe = Probe();
  if (probe == "crash") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (probe == "exit") ExitProcess(0);
  if (probe == "window") {
    HWND window = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, window) << "no window made (error " << GetLastError() << "): the program has no display";
    if (window != nullptr) DestroyWindow(window);
  }
  EXPECT_NE(probe, "fail") << "the probe's own failure";
}
TEST(ProbeSecond, After) { EXPECT_EQ(std::string("ab") + "c", "abc"); }

TEST(ProbeThird, SkipsItself) { GTEST_SKIP() << "a test may skip itself"; }
TEST(ProbeThird, DISABLED_NeverRuns) { FAIL() << "a disabled test ran"; }
TEST(ProbeThird, Last) {
  for (int line = 1; line <= 60; ++line) std::printf("the last test's line %d\n", line);
  EXPECT_NE(1, 2);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (Probe() == "quiet" && !GTEST_FLAG_GET(list_tests)) ExitProcess(1);
  if (Probe() == "fewer" && !GTEST_FLAG_GET(list_tests)) {
    std::string filter = GTEST_FLAG_GET(filter);
    filter += filter.find('-') == std::string::npos ? "-ProbeThird.Last" : ":ProbeThird.Last";
    GTEST_FLAG_SET(filter, filter);
  }
  return RUN_ALL_TESTS();
}
