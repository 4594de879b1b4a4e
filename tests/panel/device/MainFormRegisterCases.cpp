/*
 * Calls the main form's register members and checks the registers, commit counts and return codes
 * that follow. Three of the cases preset registers through the caller's RegisterModel, call the
 * form, then read the registers back; the step-code case instead puts a FailingHidRoute under the
 * form and makes one chosen report fail at a time. The form looks for its device by m_wPID, so a
 * case makes the device absent by changing that field and puts it back afterwards. Register values
 * are checked on every side, while commit counts and sent reports count only where the model has a
 * wire log.
 */
#include "tests/panel/device/MainFormRegisterCases.h"

#include <gtest/gtest.h>

#include "ui/ExtCtrls.h"

namespace registercases {
namespace {

// The window as it is with its device active and in step with it.
void Activate(TAudioMainForm& form) {
  form.m_bDeviceActive = 1;
  form.m_bSync = 1;
}

}  // namespace

// Register 0x100 is changed bit by bit: 0x01 with the equalizer bit 0x04 set gives 0x05, and
// clearing bit 0 leaves 0x04. Register 0x129 starts at 0x50 so that a band write that lost its
// upper nibble would show.
void ExpectRegisterMembersUseTheWindowsDevice(RegisterModel& model, TAudioMainForm& form) {
  const bool seesWire = model.Cannot(Need::kWireLog).empty();
  ASSERT_EQ(0, model.SetRegister(0x100, 0x01));
  ASSERT_EQ(0, model.SetRegister(0x129, 0x50));
  ASSERT_EQ(0, model.ClearCallLog());
  form.SetEQEnableBit(1);
  EXPECT_EQ(0x05, model.Register(0x100));
  form.ClearRegister100Bit0(0);
  EXPECT_EQ(0x04, model.Register(0x100));
  // The gains are multiples of 0x311, so each band has its own value and a swapped band would be
  // seen: band 5 is 5 * 0x311 = 0xF55, sent as 0x55 to 0x128 and 0xF to the low nibble of 0x129.
  for (int b = 0; b < 5; ++b) form.m_EQSettings.wGain[b] = static_cast<uint16_t>(0x311 * (b + 1));
  form.WriteEQBandRegisters(0);
  form.SendHIDCommit();
  // Taken before the calls without a device below, so that it counts the commits of the four calls
  // above and no others.
  const uint32_t commits = model.Counter("CommitReports");
  const uint16_t gains[5] = {0x311, 0x622, 0x933, 0xC44, 0xF55};
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(gains[b] & 0xFF, model.Register(0x120 + 2 * b)) << "band " << b + 1;
    EXPECT_EQ((gains[b] >> 8) & 0x0F, model.Register(0x121 + 2 * b) & 0x0F) << "band " << b + 1;
  }
  EXPECT_EQ(0x5F, model.Register(0x129)) << "the flag nibble is the device's";

  const uint16_t pid = form.m_wPID;
  form.m_wPID = 0x72A5;  // no such interface: nothing is sent
  ASSERT_EQ(0, model.ClearCallLog());
  form.SetEQEnableBit(0);
  form.SendHIDCommit();
  // Put back before the skip, which returns from the function; the form would otherwise keep
  // looking for a device that is not there.
  form.m_wPID = pid;
  if (!seesWire) GTEST_SKIP() << "not checked on this side: " << model.Cannot(Need::kWireLog);
  EXPECT_EQ(4u, commits);
  EXPECT_TRUE(model.SentReports().empty());
}

// Turning 3D on raises a nibble of A to F in 0x1CD and 0x1CE, each nibble by itself: 0x1A becomes
// 0x1F and 0xA5 becomes 0xF5, while 0xBB stays. Turning it off leaves 0xAA as it is.
void ExpectThreeDEnableRaisesTheNibblesOfA(RegisterModel& model, TAudioMainForm& form) {
  const bool seesWire = model.Cannot(Need::kWireLog).empty();
  struct Case {
    int on;
    uint8_t before, after;
  } const cases[] = {{1, 0xAA, 0xFF}, {1, 0x1A, 0x1F}, {1, 0xA5, 0xF5}, {1, 0xBB, 0xBB}, {0, 0xAA, 0xAA}};
  for (const Case& c : cases) {
    // The unary plus promotes the byte to int, so the trace shows a number and not a character.
    SCOPED_TRACE(testing::Message() << "on " << c.on << ", " << std::hex << +c.before);
    ASSERT_EQ(0, model.Reset());
    // Bit 0x80 starts as the opposite of what the call sets, so a call that did nothing fails; the
    // 0x05 beside it must survive.
    ASSERT_EQ(0, model.SetRegister(0x100, c.on ? 0x05 : 0x85));
    ASSERT_EQ(0, model.SetRegister(0x1CD, c.before));
    ASSERT_EQ(0, model.SetRegister(0x1CE, c.before));
    ASSERT_EQ(0, model.ClearCallLog());
    form.Set3DEnableBit(c.on);
    // Read before the register checks, so that it covers the form's call alone.
    const uint32_t commits = model.Counter("CommitReports");
    EXPECT_EQ(c.on ? 0x85 : 0x05, model.Register(0x100));
    EXPECT_EQ(c.after, model.Register(0x1CD));
    EXPECT_EQ(c.after, model.Register(0x1CE));
    if (seesWire) {
      EXPECT_EQ(1u, commits);
    }
  }
  if (!seesWire) GTEST_SKIP() << "not checked on this side: " << model.Cannot(Need::kWireLog);
}

// Each code names the step that failed. The positions follow from the reports: a register read
// sends one select report and a write sends a select and a data report, so a read and a write of
// one register take outputs 1 to 3 and a commit is output 4. Failing output 2 or 3 therefore gives
// the same write step.
void ExpectMainWindowStepCodes(TAudioMainForm& form) {
  FailingHidRoute route;
  SetRegisterRouteForTesting(&route);
  using K = FailingHidRoute;
  struct Case {
    const char* what;
    K::Kind kind;
    int at;
    int expected;
    int (*run)(TAudioMainForm&);
  } const cases[] = {
      {"enable and bands: read", K::kInput, 1, 2, [](TAudioMainForm& f) { return f.WriteEQEnableAndBands(1); }},
      {"enable and bands: write", K::kOutput, 3, 3, [](TAudioMainForm& f) { return f.WriteEQEnableAndBands(1); }},
      {"enable and bands: bands", K::kOutput, 5, 4, [](TAudioMainForm& f) { return f.WriteEQEnableAndBands(1); }},
      {"enable off: read", K::kInput, 1, 5, [](TAudioMainForm& f) { return f.WriteEQEnableAndBands(0); }},
      {"enable off: write", K::kOutput, 2, 6, [](TAudioMainForm& f) { return f.WriteEQEnableAndBands(0); }},
      {"enable off: commit", K::kOutput, 4, 8, [](TAudioMainForm& f) { return f.WriteEQEnableAndBands(0); }},
      {"3D mode: read", K::kInput, 1, 2, [](TAudioMainForm& f) { return f.Set3DModeBit(1); }},
      {"3D mode: write", K::kOutput, 3, 3, [](TAudioMainForm& f) { return f.Set3DModeBit(1); }},
      {"3D mode: 3D registers", K::kInput, 2, 4, [](TAudioMainForm& f) { return f.Set3DModeBit(1); }},
      {"3D mode off: read", K::kInput, 1, 5, [](TAudioMainForm& f) { return f.Set3DModeBit(0); }},
      {"3D mode off: write", K::kOutput, 2, 6, [](TAudioMainForm& f) { return f.Set3DModeBit(0); }},
      {"3D mode: commit", K::kOutput, 4, 7, [](TAudioMainForm& f) { return f.Set3DModeBit(0); }},
      {"FBM: read", K::kInput, 1, 3, [](TAudioMainForm& f) { return f.SetFBM(1); }},
      {"FBM: write", K::kOutput, 3, 4, [](TAudioMainForm& f) { return f.SetFBM(1); }},
      {"FBM: commit", K::kOutput, 4, 5, [](TAudioMainForm& f) { return f.SetFBM(1); }},
      {"reset 3D: registers", K::kOutput, 3, 3, [](TAudioMainForm& f) { return f.Reset3D(); }},
  };
  Activate(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Positions start again at 1 for each row, whatever the rows before it sent.
    route.FailAt(c.kind, c.at);
    EXPECT_EQ(c.expected, c.run(form));
  }
  route.FailAt(K::kNone, 0);
  // The route is a local object, so it must be taken out of use before this function returns. The
  // searches below also need a route that does not fail on purpose.
  SetRegisterRouteForTesting(nullptr);
  const uint16_t pid = form.m_wPID;
  form.m_wPID = 0x72A5;
  // With no device found, the first two members return 1 but SetFBM and Reset3D return 2, so a
  // caller cannot read one code the same way for all four.
  EXPECT_EQ(1, form.WriteEQEnableAndBands(1));
  EXPECT_EQ(1, form.Set3DModeBit(1));
  EXPECT_EQ(2, form.SetFBM(1));
  EXPECT_EQ(2, form.Reset3D());
  form.m_wPID = pid;
}

void ExpectMovingTheLastBandKeepsTheFlagNibble(RegisterModel& model, TAudioMainForm& form) {
  const bool seesWire = model.Cannot(Need::kWireLog).empty();
  Activate(form);
  form.m_bEQEnable = 1;
  ASSERT_EQ(0, model.SetRegister(0x129, 0xB4));
  // The slider's top position stands for a gain of 2559, or 0x9FF: 0xFF goes to 0x128, and the 9
  // replaces the 4 in 0xB4 to give 0xB9.
  form.EQ12000HzSliderImage->SetTop(0);
  ASSERT_EQ(0, form.SetEQBandFromSlider(33, 1));
  EXPECT_EQ(0xFF, model.Register(0x128));
  EXPECT_EQ(0xB9, model.Register(0x129)) << "2559 = 0x9FF under the device's flags";

  form.m_bEQEnable = 0;  // disabled: only the commit report
  ASSERT_EQ(0, model.ClearCallLog());
  const uint32_t commits = model.Counter("CommitReports");
  // The slider moves to another position so that a band write, had there been one, would change
  // 0x128; it still holds 0xFF from the first move.
  form.EQ12000HzSliderImage->SetTop(120);
  ASSERT_EQ(0, form.SetEQBandFromSlider(33, 1));
  const uint32_t after = model.Counter("CommitReports");
  EXPECT_EQ(0xFF, model.Register(0x128));
  if (!seesWire) GTEST_SKIP() << "not checked on this side: " << model.Cannot(Need::kWireLog);
  EXPECT_EQ(commits + 1, after);
}

}  // namespace registercases
