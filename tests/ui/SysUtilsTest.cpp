// Strict string-to-integer conversion.
#include <gtest/gtest.h>

#include "ui/SysUtils.h"

namespace {

// Drives ui::StrToInt and ui::StrToIntDef from two tables, one of accepted texts with their values
// and one of rejected texts, so a new case is one more row. Each rejected text goes through both
// functions: the first must throw EConvertError quoting it, the second must hand back the caller's
// default. SCOPED_TRACE names the failing row.
struct GoodCase {
  const wchar_t* text;
  int value;
  const char* what;
};

TEST(StrToInt, AcceptsSignDecimalAndHexForms) {
  // Hex may fill all 32 bits and wraps to the sign, so $FFFFFFFF gives -1, while decimal stops at
  // 2147483647. The smallest int is written as a subtraction because 2147483648 alone does not fit
  // an int.
  const GoodCase cases[] = {
      {L"0", 0, "zero"},
      {L"42", 42, "decimal"},
      {L"+42", 42, "plus sign"},
      {L"-42", -42, "minus sign"},
      {L"  7", 7, "leading blanks"},
      {L"007", 7, "leading zeros"},
      {L"$FF", 255, "dollar hex"},
      {L"$ff", 255, "lower-case hex digits"},
      {L"0x1A", 26, "0x prefix"},
      {L"0X1a", 26, "0X prefix"},
      {L"x10", 16, "bare x prefix"},
      {L"X10", 16, "bare X prefix"},
      {L"-$10", -16, "sign before hex"},
      {L"$01234567", 0x01234567, "hex digits 0 to 7"},
      {L"0x89ABCDEF", static_cast<int>(0x89ABCDEFu), "hex digits 8 to F"},
      {L"2147483647", 2147483647, "largest int"},
      {L"-2147483648", -2147483647 - 1, "smallest int"},
      {L"$FFFFFFFF", -1, "hex fills all 32 bits"},
      {L"$80000000", -2147483647 - 1, "hex sign bit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::StrToInt(c.text), c.value);
  }
}

TEST(StrToInt, RejectsAnythingElseWithTheConversionMessage) {
  const wchar_t* bad[] = {
      L"",            // empty
      L" ",           // blanks only
      L"-",           // sign only
      L"$",           // prefix only
      L"0x",          // prefix only
      L"12abc",       // trailing text
      L"12 ",         // trailing blank
      L"1.5",         // not an integer
      L"abc",         // no digits
      L"$FG",         // bad hex digit
      L"--1",         // two signs
      L"2147483648",  // decimal overflow
      L"-2147483649", // decimal underflow
      L"$100000000",  // more than 32 bits
      L"0x-1",        // sign after prefix
  };
  for (const wchar_t* text : bad) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
    try {
      ui::StrToInt(text);
      // Reached only when StrToInt returned; unlike FAIL, it lets the loop go on to the remaining
      // texts.
      ADD_FAILURE() << "no exception";
    } catch (const ui::EConvertError& e) {
      EXPECT_EQ(e.Message(), L"'" + std::wstring(text) + L"' is not a valid integer value");
    }
    // No prefix of these texts reads as -77, so a partial parse (12 from "12abc") cannot pass for
    // the default.
    EXPECT_EQ(ui::StrToIntDef(text, -77), -77);
  }
}

TEST(StrToInt, ConversionErrorIsAnException) {
  try {
    ui::StrToInt(L"12abc");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "'12abc' is not a valid integer value");
  }
}

}  // namespace
