// A message box that no test of this program asked for would wait for a
// click that never comes, and the program would sit until the test run's own
// limit ended it. While a test has not put its own hook in place, a box fails
// that test with its text and is answered OK at once.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/TestFiles.h"
#include "ui/MessageBox.h"

namespace {

class UnexpectedMessageBoxes : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    ui::SetMessageBoxHook([](const ui::MessageBoxCall& call) {
      ADD_FAILURE() << "a message box that the test did not expect: \"" << testsupport::Narrow(call.caption)
                    << "\": " << testsupport::Narrow(call.text);
      return IDOK;
    });
  }
  void OnTestEnd(const testing::TestInfo&) override { ui::SetMessageBoxHook(nullptr); }
};

// The fixtures' own hooks, set in their SetUp, come after this one and replace it.
const bool unexpectedBoxesFail = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedMessageBoxes);
  return true;
}();

}  // namespace
