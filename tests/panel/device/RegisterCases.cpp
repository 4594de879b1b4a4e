/*
 * Runs the HID register functions against a RegisterModel and compares return codes, register
 * contents and, where the side can show them, the reports received. A case usually seeds registers
 * through the model, clears its call log, calls the code under test and then reads the results
 * back through the model. Parts collects the reasons for checks a side cannot make, and
 * REGISTER_CASE_END turns them into a skip after the other checks have run. The step-code cases
 * put a FailingHidRoute in front of the real route through RouteInPlace, so a chosen report or
 * length query fails. The two threaded cases replay the device's log in order, because return
 * codes alone would not show interleaved reports.
 */
#include "tests/panel/device/RegisterCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace registercases {
namespace {

// Fields other than the five gains stay zero, so a case that wants flags in the record sets them
// afterwards.
EQSettings Gains(uint16_t g1, uint16_t g2, uint16_t g3, uint16_t g4, uint16_t g5) {
  EQSettings eq{};
  const uint16_t gains[5] = {g1, g2, g3, g4, g5};
  for (int i = 0; i < 5; ++i) eq.wGain[i] = gains[i];
  return eq;
}

// The parts of a case its side can check; the reasons of those it cannot.
class Parts {
 public:
  explicit Parts(RegisterModel& model) : model_(model) {}
  // Asking has a side effect: a refused need leaves its reason behind, and that makes the case end
  // as skipped. A reason already contained in the text is not added again, so asking inside a loop
  // does not repeat it.
  bool Can(Need need) {
    const std::string why = model_.Cannot(need);
    if (why.empty()) return true;
    if (skipped_.find(why) == std::string::npos) skipped_ += (skipped_.empty() ? "" : "; ") + why;
    return false;
  }
  const std::string& Skipped() const { return skipped_; }

 private:
  RegisterModel& model_;
  std::string skipped_;
};

// Ends a case whose side could not check every part: the case is reported
// skipped with the reasons (its failures stay failures).
#define REGISTER_CASE_END(parts) \
  if (!(parts).Skipped().empty()) GTEST_SKIP() << "not checked on this side: " << (parts).Skipped()

// Puts the selected route back however the case ends.
class RouteInPlace {
 public:
  // The route is held by address. Declare this object after the route it points at, so that it is
  // destroyed first and the selection is undone while the route still exists.
  explicit RouteInPlace(device::HidRoute& route) { SetRegisterRouteForTesting(&route); }
  ~RouteInPlace() { SetRegisterRouteForTesting(nullptr); }
  RouteInPlace(const RouteInPlace&) = delete;
  RouteInPlace& operator=(const RouteInPlace&) = delete;
};

}  // namespace

void ExpectRegisterWriteAndReadOnTheWire(RegisterModel& model, device::HidHandle handle) {
  Parts parts(model);
  ASSERT_EQ(0, model.ClearCallLog());
  ASSERT_EQ(0, HidWriteRegister(handle, 0x18B, 0x5A));
  // Copied now because the log is cleared again before the read half of the case.
  const std::vector<Report> written = model.SentReports();
  EXPECT_EQ(0x5A, model.Register(0x18B));

  // Seeded through the model rather than by a HID write, so the read is checked independently of
  // the write path.
  ASSERT_EQ(0, model.SetRegister(0x100, 0xC4));
  ASSERT_EQ(0, model.ClearCallLog());
  uint8_t value = 0;
  ASSERT_EQ(0, HidReadRegister(handle, 0x100, value));
  EXPECT_EQ(0xC4, value);
  if (parts.Can(Need::kWireLog)) {
    // A register write is two reports. For 0x18B the first selects the register, low byte 0x8B
    // then high byte 0x01, under command 0x10; the second carries the value 0x5A under command
    // 0x20.
    EXPECT_EQ((std::vector<Report>{{0x00, 0x60, 0x8B, 0x01, 0x10}, {0x00, 0x60, 0x5A, 0x01, 0x20}}), written);
    // A read sends just the selecting report; the value comes back in one input report.
    EXPECT_EQ((std::vector<Report>{{0x00, 0x60, 0x00, 0x01, 0x10}}), model.SentReports());
    EXPECT_EQ(1u, model.Counter("HidInputReports"));
  }
  REGISTER_CASE_END(parts);
}

void ExpectGpioLevelsBothWays(RegisterModel& model, device::HidHandle handle) {
  Parts parts(model);
  ASSERT_EQ(0, model.ClearCallLog());
  // Pins 0, 2 and 7 are high among the first eight, which gives 1 + 4 + 128 = 0x85 in the report's
  // third byte.
  const uint8_t levels[kHidGpioCount] = {1, 0, 1, 0, 0, 0, 0, 1, 1, 0};
  ASSERT_EQ(0, HidSetGpio(handle, levels));
  if (parts.Can(Need::kWireLog)) {
    EXPECT_EQ((std::vector<Report>{{0x00, 0x60, 0x85, 0xFF, 0x3D}}), model.SentReports());
  }

  // The pins are inputs at power-on: they read as their external levels.
  if (parts.Can(Need::kOutsideLevels)) {
    const uint8_t outside[kHidGpioCount] = {0, 1, 1, 0, 1, 0, 0, 1, 0, 1};
    // All pins are set before the single read, so a swapped or shifted pin order shows up as a
    // mismatch on particular pins.
    for (uint8_t pin = 0; pin < kHidGpioCount; ++pin) ASSERT_EQ(0, model.SetGpioInput(pin, outside[pin]));
    uint8_t read[kHidGpioCount] = {};
    ASSERT_EQ(0, HidGetGpio(handle, read));
    for (int pin = 0; pin < kHidGpioCount; ++pin) EXPECT_EQ(outside[pin], read[pin]) << "GPIO " << pin;
  }
  REGISTER_CASE_END(parts);
}

void ExpectEqualizerRegistersCarryGainsAndFlags(RegisterModel& model, device::HidHandle handle) {
  Parts parts(model);
  ASSERT_EQ(0, model.ClearCallLog());
  EQSettings eq = Gains(0x123, 0x456, 0x789, 0xABC, 0x1DEF);  // band 5 above 4095: modulo 4096
  // Both flags share register 0x129 with the top four bits of band 5. The gain 0x1DEF is cut to
  // 0xDEF, leaving 0xEF for 0x128 and 0xD for the low half of 0x129; the flags supply the 9 above
  // it, giving 0x9D.
  eq.b3DOn = 1;
  eq.bEQOff = 2;
  ASSERT_EQ(0, WriteEQRegisters(handle, eq));
  const size_t sent = model.SentReports().size();
  // Each band takes two registers, low byte first: 0x123 becomes 0x23 in 0x120 and 0x01 in 0x121.
  const uint8_t expected[10] = {0x23, 0x01, 0x56, 0x04, 0x89, 0x07, 0xBC, 0x0A, 0xEF, 0x9D};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(expected[i], model.Register(0x120 + i)) << std::hex << 0x120 + i;
  if (parts.Can(Need::kWireLog)) {
    EXPECT_EQ(20u, sent) << "ten register writes, two reports each";
  }
  REGISTER_CASE_END(parts);
}

void ExpectThreeDRegisters(RegisterModel& model, device::HidHandle handle) {
  Parts parts(model);
  // Bits 0 and 6 start set, so the result 0x40 shows that one was cleared and the other survived:
  // the register is read and modified, not overwritten.
  ASSERT_EQ(0, model.SetRegister(0x18A, 0x41));
  D3Settings d3{1, 0, 0x1A, 3, 7, 0x1C};  // only the low four bits of each level count
  ASSERT_EQ(0, Write3DRegisters(handle, d3));
  EXPECT_EQ(0x40, model.Register(0x18A)) << "FBM cleared, the 3D mode bit kept";
  // The first level of a pair goes into the high half: 0x1A is cut to 0xA and joined with 3 to
  // give 0xA3. In the next register, 7 and 0x1C give 0x7C.
  EXPECT_EQ(0xA3, model.Register(0x18B));
  EXPECT_EQ(0x7C, model.Register(0x18C));

  ASSERT_EQ(0, model.ClearCallLog());
  // Unlike Write3DRegisters, which cuts levels to four bits, the single-side functions refuse 16
  // with code 1. Each call puts the bad level in a different argument, so both arguments are
  // covered.
  EXPECT_EQ(1, WriteLeft3DRegister(handle, 16, 0));
  EXPECT_EQ(1, WriteRight3DRegister(handle, 0, 16));
  if (parts.Can(Need::kWireLog)) {
    EXPECT_TRUE(model.SentReports().empty()) << "a level above 15 sends nothing";
  }
  // 15 is the highest level accepted, and it fills both halves of the register.
  ASSERT_EQ(0, WriteLeft3DRegister(handle, 15, 15));
  ASSERT_EQ(0, WriteRight3DRegister(handle, 2, 9));
  EXPECT_EQ(0xFF, model.Register(0x18B));
  EXPECT_EQ(0x29, model.Register(0x18C));
  REGISTER_CASE_END(parts);
}

void ExpectBandRegistersKeepTheFlagNibble(RegisterModel& model) {
  Parts parts(model);
  // The high half, 0xA, stands for flags already on the device. Band 5 is 0x7FE, so the low half
  // changes from 4 to 7 and the register must end as 0xA7.
  ASSERT_EQ(0, model.SetRegister(0x129, 0xA4));
  ASSERT_EQ(0, model.ClearCallLog());
  EQSettings eq = Gains(0x200, 0x400, 0x600, 0x9FF, 0x7FE);
  eq.bEQOff = 0;  // the device's flags stay, not the record's
  ASSERT_EQ(0, WriteEQBandRegistersTo(kVid, kPid, eq));
  const uint32_t commits = model.Counter("CommitReports");
  const uint8_t expected[10] = {0x00, 0x02, 0x00, 0x04, 0x00, 0x06, 0xFF, 0x09, 0xFE, 0xA7};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(expected[i], model.Register(0x120 + i)) << std::hex << 0x120 + i;
  if (parts.Can(Need::kWireLog)) {
    EXPECT_EQ(1u, commits);
  }
  if (parts.Can(Need::kPendingCommit)) {
    EXPECT_EQ("", model.PendingCommit());
  }
  REGISTER_CASE_END(parts);
}

void ExpectFunctionRegisterBits(RegisterModel& model) {
  Parts parts(model);
  // A flag of 2 tells a zero test from a plain shift: 0xF1 must become 0xF5, whereas shifting the
  // raw 2 by two places would give 0xF9.
  struct Case {
    const char* what;
    int (*operation)(uint16_t, uint16_t, int);
    int flag;
    uint8_t before, after;
  } const cases[] = {
      {"EQ enable with flag 2 sets bit 2 only", SetEQEnableBitTo, 2, 0xF1, 0xF5},
      {"EQ enable with flag 0 clears bit 2 only", SetEQEnableBitTo, 0, 0xFF, 0xFB},
      {"LED bracket flag 0 clears bit 0", ClearRegister100Bit0To, 0, 0x85, 0x84},
      {"LED bracket flag 1 changes nothing", ClearRegister100Bit0To, 1, 0x84, 0x84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each row a fresh device, so neither a commit count nor a pending change carries over
    // from the row before.
    ASSERT_EQ(0, model.Reset());
    ASSERT_EQ(0, model.SetRegister(0x100, c.before));
    ASSERT_EQ(0, model.ClearCallLog());
    EXPECT_EQ(0, c.operation(kVid, kPid, c.flag));
    const uint32_t commits = model.Counter("CommitReports");
    EXPECT_EQ(c.after, model.Register(0x100));
    if (parts.Can(Need::kWireLog)) {
      // One commit is expected in every row, including the one that leaves the register unchanged.
      EXPECT_EQ(1u, commits);
    }
    if (parts.Can(Need::kPendingCommit)) {
      EXPECT_EQ("", model.PendingCommit());
    }
  }
  REGISTER_CASE_END(parts);
}

void ExpectCommitIsFiveZeroBytes(RegisterModel& model) {
  Parts parts(model);
  ASSERT_EQ(0, model.ClearCallLog());
  ASSERT_EQ(0, SendHIDCommitTo(kVid, kPid));
  if (parts.Can(Need::kWireLog)) {
    EXPECT_EQ((std::vector<Report>{{0, 0, 0, 0, 0}}), model.SentReports());
    EXPECT_EQ(1u, model.Counter("CommitReports"));
  }
  REGISTER_CASE_END(parts);
}

// Report lengths too short for the five command bytes or the value read,
// and the shortest that serve: five bytes each way (the report ID and four
// data bytes out; in, the GPIO levels in bytes 2 and 3).
void ExpectShortReportsRefusedBeforeAnythingIsSent(RegisterModel& model, device::HidHandle handle) {
  Parts parts(model);
  // The refused need has left a reason in parts, so the macro's GTEST_SKIP returns from the
  // function here and the table is not run.
  if (!parts.Can(Need::kReportLengths)) {
    REGISTER_CASE_END(parts);
  }
  const bool seesWire = parts.Can(Need::kWireLog);
  struct Case {
    const char* what;
    uint16_t input, output;
    // Expected return code of each call. A read of -1 means the register read is not made at all
    // for that row.
    int write, read, setGpio, getGpio, send, zero;
    bool everySide;  // false: skipped where the side has no interface with these lengths
  } const cases[] = {
      {"output 4", 65, 4, 1, 1, 2, 2, 2, 1, true},
      {"output 3", 65, 3, 1, 1, 2, 2, 2, 1, true},
      {"output 5: every report fits", 65, 5, 0, 0, 0, 0, 0, 0, false},
      {"input 2", 2, 65, 0, 3, 0, 5, 0, 0, true},
      {"input 4", 4, 65, 0, -1, 0, 5, 0, 0, true},  // a register read needs only byte 2
      {"input 5: the GPIO levels fit", 5, 65, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The handle may be the one passed in or one owned by the model, and it is valid only until
    // the next call of this method. It is therefore used within this round and not closed here.
    const device::HidHandle shortened = model.WithReportLengths(handle, c.input, c.output);
    if (shortened == nullptr && !c.everySide) {
      std::printf("[ NOTE     ] %s: this side has no HID interface with these report lengths\n", c.what);
      continue;
    }
    ASSERT_NE(nullptr, shortened) << "no HID interface of the device with these report lengths";
    ASSERT_EQ(0, model.ClearCallLog());
    // Taken as a starting point, so the later check does not depend on the counter being zero.
    const uint32_t inputReports = seesWire ? model.Counter("HidInputReports") : 0;
    const uint8_t levels[kHidGpioCount] = {};
    uint8_t read[kHidGpioCount] = {};
    uint8_t value = 0;
    // Must come before the read: rows that expect a successful read also expect this 0x11 to come
    // back.
    EXPECT_EQ(c.write, HidWriteRegister(shortened, 0x120, 0x11));
    if (c.read >= 0) {
      EXPECT_EQ(c.read, HidReadRegister(shortened, 0x120, value));
    }
    EXPECT_EQ(c.setGpio, HidSetGpio(shortened, levels));
    EXPECT_EQ(c.getGpio, HidGetGpio(shortened, read));
    EXPECT_EQ(c.send, HidSendReport(shortened, 0, 0, 0, 0));
    EXPECT_EQ(c.zero, SendHidZeroReport(shortened));
    // With fewer than five output bytes every operation below its length check must stop before
    // its first report, including reads, which would otherwise send a selection.
    if (seesWire && c.output < 5) {
      EXPECT_TRUE(model.SentReports().empty());
    }
    if (c.read == 0) {
      EXPECT_EQ(0x11, value) << "the value written reads back";
    }
    if (seesWire && c.output == 5) {
      // The register write's two reports come first, each its five bytes.
      const std::vector<Report> sent = model.SentReports();
      // Stops the case before the indexing below if fewer than two reports were logged.
      ASSERT_GE(sent.size(), 2u);
      EXPECT_EQ((Report{0, 0x60, 0x20, 0x01, 0x10}), sent[0]);
      EXPECT_EQ((Report{0, 0x60, 0x11, 0x01, 0x20}), sent[1]);
    }
    // No input report may be requested once a length was refused. The -1 row also belongs here,
    // because its register read was left out and its GPIO read is refused.
    if (seesWire && c.read != 0) {
      EXPECT_EQ(inputReports, model.Counter("HidInputReports"));
    }
  }
  // Puts the interface's own report lengths back for whatever uses the handle next.
  ASSERT_EQ(handle, model.WithReportLengths(handle, 65, 65));
  REGISTER_CASE_END(parts);
}

// The first failing report ends each operation with its step; what was written
// before it stays.
void ExpectFailingStepCodes(device::HidHandle handle) {
  FailingHidRoute route;
  // The handle was opened beforehand, so opening it uses up none of the counted calls.
  RouteInPlace inPlace(route);
  uint8_t value = 0;
  uint8_t read[kHidGpioCount] = {};
  const uint8_t levels[kHidGpioCount] = {};
  const EQSettings eq = Gains(0x111, 0x222, 0x333, 0x444, 0x555);
  const D3Settings d3{0, 1, 1, 2, 3, 4};
  using K = FailingHidRoute;
  // Counts are per operation. A register write uses two output reports, so the value report of
  // write n is number 2n: the sixth equalizer write fails at 12 and the tenth at 20. For the 3D
  // registers, the initial read of 0x18A sends one selection, so the value reports of the three
  // writes are numbers 3, 5 and 7. The second length query in a read concerns the input side.
  struct Case {
    const char* what;
    K::Kind kind;
    int at;
    int expected;
    // One signature serves every row, so the lambdas capture nothing and convert to plain function
    // pointers; each names just the arguments it uses.
    int (*run)(device::HidHandle, uint8_t&, uint8_t (&)[kHidGpioCount], const uint8_t (&)[kHidGpioCount],
               const EQSettings&, const D3Settings&);
  } const cases[] = {
      {"write: select", K::kOutput, 1, 2, [](auto h, auto&, auto&, auto&, auto&, auto&) { return HidWriteRegister(h, 0x150, 7); }},
      {"write: value", K::kOutput, 2, 3, [](auto h, auto&, auto&, auto&, auto&, auto&) { return HidWriteRegister(h, 0x150, 7); }},
      {"read: select", K::kOutput, 1, 2, [](auto h, auto& v, auto&, auto&, auto&, auto&) { return HidReadRegister(h, 0x150, v); }},
      {"read: input length", K::kCaps, 2, 3, [](auto h, auto& v, auto&, auto&, auto&, auto&) { return HidReadRegister(h, 0x150, v); }},
      {"read: input", K::kInput, 1, 4, [](auto h, auto& v, auto&, auto&, auto&, auto&) { return HidReadRegister(h, 0x150, v); }},
      {"set GPIO: report", K::kOutput, 1, 3, [](auto h, auto&, auto&, auto& l, auto&, auto&) { return HidSetGpio(h, l); }},
      {"get GPIO: report", K::kOutput, 1, 3, [](auto h, auto&, auto& r, auto&, auto&, auto&) { return HidGetGpio(h, r); }},
      {"get GPIO: input length", K::kCaps, 2, 4, [](auto h, auto&, auto& r, auto&, auto&, auto&) { return HidGetGpio(h, r); }},
      {"get GPIO: input", K::kInput, 1, 6, [](auto h, auto&, auto& r, auto&, auto&, auto&) { return HidGetGpio(h, r); }},
      {"send report", K::kOutput, 1, 3, [](auto h, auto&, auto&, auto&, auto&, auto&) { return HidSendReport(h, 1, 2, 3, 4); }},
      {"zero report", K::kOutput, 1, 2, [](auto h, auto&, auto&, auto&, auto&, auto&) { return SendHidZeroReport(h); }},
      {"EQ: first write", K::kOutput, 1, 1, [](auto h, auto&, auto&, auto&, auto& e, auto&) { return WriteEQRegisters(h, e); }},
      {"EQ: sixth write", K::kOutput, 12, 6, [](auto h, auto&, auto&, auto&, auto& e, auto&) { return WriteEQRegisters(h, e); }},
      {"EQ: tenth write", K::kOutput, 20, 10, [](auto h, auto&, auto&, auto&, auto& e, auto&) { return WriteEQRegisters(h, e); }},
      {"3D: read 0x18A", K::kInput, 1, 1, [](auto h, auto&, auto&, auto&, auto&, auto& d) { return Write3DRegisters(h, d); }},
      {"3D: write 0x18A", K::kOutput, 3, 2, [](auto h, auto&, auto&, auto&, auto&, auto& d) { return Write3DRegisters(h, d); }},
      {"3D: write 0x18B", K::kOutput, 5, 3, [](auto h, auto&, auto&, auto&, auto&, auto& d) { return Write3DRegisters(h, d); }},
      {"3D: write 0x18C", K::kOutput, 7, 4, [](auto h, auto&, auto&, auto&, auto&, auto& d) { return Write3DRegisters(h, d); }},
      {"left 3D: write", K::kOutput, 2, 2, [](auto h, auto&, auto&, auto&, auto&, auto&) { return WriteLeft3DRegister(h, 1, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also restarts the call count, so calls made by earlier rows do not shift the failing one.
    route.FailAt(c.kind, c.at);
    EXPECT_EQ(c.expected, c.run(handle, value, read, levels, eq, d3));
  }
}

void ExpectSixthEqualizerWriteFailingLeavesTheRest(RegisterModel& model) {
  // 0xEE is a marker that none of the ten expected bytes equals, so an untouched register can be
  // told from a written one.
  for (int reg = 0x120; reg <= 0x129; ++reg) ASSERT_EQ(0, model.SetRegister(reg, 0xEE));
  {
    FailingHidRoute route;
    RouteInPlace inPlace(route);
    device::HidHandle handle = FindHidDevice(kVid, kPid);
    ASSERT_NE(nullptr, handle);
    route.FailAt(FailingHidRoute::kOutput, 12);  // the value report of the sixth write
    EXPECT_EQ(6, WriteEQRegisters(handle, Gains(0x123, 0x456, 0x789, 0xABC, 0xDEF)));
    // Closed inside the block, while the failing route it was opened through is still selected.
    CloseHidDevice(handle);
  }
  // Five writes succeed, 0x120 to 0x124. The sixth had selected 0x125 but its value report failed,
  // so the marker stays there and in the four registers after it.
  const uint8_t expected[10] = {0x23, 0x01, 0x56, 0x04, 0x89, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(expected[i], model.Register(0x120 + i)) << std::hex << 0x120 + i;
}

void ExpectMainWindowOperationStepCodes(RegisterModel& model) {
  Parts parts(model);
  const bool seesWire = parts.Can(Need::kWireLog);
  FailingHidRoute route;
  RouteInPlace inPlace(route);
  const EQSettings eq = Gains(0x400, 0x400, 0x400, 0x400, 0x400);
  using K = FailingHidRoute;
  // These operations open the device themselves as step 1, so the first register step returns 2.
  // For the bands, nine writes use output reports 1 to 18 and steps 2 to 10; reading 0x129 sends
  // report 19 and is step 11, writing it uses 20 and 21 as step 12, and the commit is report 22,
  // step 13. The bracket commit still returns 4 with flag 1, although the write is left out and
  // the commit is already the second report.
  struct Case {
    const char* what;
    K::Kind kind;
    int at;
    int expected;
    int (*run)(const EQSettings&);
  } const cases[] = {
      {"commit fails", K::kOutput, 1, 2, [](const EQSettings&) { return SendHIDCommitTo(kVid, kPid); }},
      {"bands: 0x121", K::kOutput, 4, 3, [](const EQSettings& e) { return WriteEQBandRegistersTo(kVid, kPid, e); }},
      {"bands: read 0x129", K::kInput, 1, 11, [](const EQSettings& e) { return WriteEQBandRegistersTo(kVid, kPid, e); }},
      {"bands: write 0x129", K::kOutput, 20, 12, [](const EQSettings& e) { return WriteEQBandRegistersTo(kVid, kPid, e); }},
      {"bands: commit", K::kOutput, 22, 13, [](const EQSettings& e) { return WriteEQBandRegistersTo(kVid, kPid, e); }},
      {"enable: read", K::kInput, 1, 2, [](const EQSettings&) { return SetEQEnableBitTo(kVid, kPid, 1); }},
      {"enable: write", K::kOutput, 3, 3, [](const EQSettings&) { return SetEQEnableBitTo(kVid, kPid, 1); }},
      {"enable: commit", K::kOutput, 4, 4, [](const EQSettings&) { return SetEQEnableBitTo(kVid, kPid, 1); }},
      {"bracket: read", K::kInput, 1, 2, [](const EQSettings&) { return ClearRegister100Bit0To(kVid, kPid, 0); }},
      {"bracket: commit", K::kOutput, 2, 4, [](const EQSettings&) { return ClearRegister100Bit0To(kVid, kPid, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, model.Reset());
    route.FailAt(c.kind, c.at);
    EXPECT_EQ(c.expected, c.run(eq));
    if (seesWire) {
      // Holds for the rows where the commit itself fails too, since the failing route returns
      // before passing the report on.
      EXPECT_EQ(0u, model.Counter("CommitReports")) << "no commit after a failed step";
    }
  }
  REGISTER_CASE_END(parts);
}

void ExpectDeviceReportFaultsReachTheCaller(RegisterModel& model) {
  Parts parts(model);
  if (!parts.Can(Need::kReportFaults)) {
    REGISTER_CASE_END(parts);
  }
  device::HidHandle handle = FindHidDevice(kVid, kPid);
  ASSERT_NE(nullptr, handle);
  uint8_t value = 0;
  // Here the fault lies in the device model instead of a wrapper route. One failure hits the
  // selecting report, so the code matches that of a failed selection, 2.
  ASSERT_EQ(0, model.FailNext("Hid.SetOutputReport", 1));
  EXPECT_EQ(2, HidWriteRegister(handle, 0x150, 1));
  ASSERT_EQ(0, model.FailNext("Hid.GetInputReport", 1));
  EXPECT_EQ(4, HidReadRegister(handle, 0x150, value));
  ASSERT_EQ(0, HidWriteRegister(handle, 0x150, 0x3C)) << "the faults were used up";
  ASSERT_EQ(0, HidReadRegister(handle, 0x150, value));
  EXPECT_EQ(0x3C, value);
  CloseHidDevice(handle);
}

// Register selection and its write belong together: two threads writing
// different registers through their own handles never write into each
// other's registers. The device's own log of the reports, replayed, shows
// where every value went.
void ExpectConcurrentWritersKeepTheirRegisters(RegisterModel& model, int rounds) {
  Parts parts(model);
  // The device keeps the last 8192 calls; 300 rounds make about 7300.
  const int kRounds = rounds;
  std::atomic<int> ready{0};
  auto writer = [&ready, kRounds](uint16_t first, uint8_t tag, int* failures) {
    device::HidHandle handle = FindHidDevice(kVid, kPid);
    // Counted before the handle is checked, so a thread that failed to open the device does not
    // leave the other one waiting forever.
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();  // both start writing together
    if (handle == nullptr) {
      ++*failures;
      return;
    }
    for (int round = 0; round < kRounds; ++round) {
      for (uint16_t r = 0; r < 4; ++r) {
        // The high half names the writing thread and the low half the round: thread A in round 18
        // writes 0xA2.
        const uint8_t value = static_cast<uint8_t>(tag | (round & 0x0F));
        if (HidWriteRegister(handle, static_cast<uint16_t>(first + r), value) != 0) ++*failures;
      }
    }
    CloseHidDevice(handle);
  };
  auto owner = [](uint16_t reg) -> uint8_t { return reg >= 0x300 && reg < 0x304 ? 0xA0 : 0xB0; };
  // Zero matches neither tag, so a register that was never written fails the final check.
  for (uint16_t reg = 0x300; reg < 0x308; ++reg) ASSERT_EQ(0, model.SetRegister(reg, 0));
  ASSERT_EQ(0, model.ClearCallLog());
  // Each thread has its own plain counter, read only after both joins, so no atomic is needed.
  int failuresA = 0, failuresB = 0;
  std::thread a(writer, 0x300, 0xA0, &failuresA);
  std::thread b(writer, 0x304, 0xB0, &failuresB);
  a.join();
  b.join();
  EXPECT_EQ(0, failuresA);
  EXPECT_EQ(0, failuresB);

  if (parts.Can(Need::kWireLog)) {
    uint16_t selected = 0;
    int writes = 0, misdirected = 0;
    // Replays the reports in arrival order, remembering the last selected register as the device
    // would. A selection of bytes 0x04, 0x03 means 0x304, and a value written next must carry tag
    // 0xB0.
    for (const Report& report : model.SentReports()) {
      if (report[4] == kHidCmdSelectRegister) selected = static_cast<uint16_t>(report[2] | (report[3] << 8));
      if (report[4] != kHidCmdWriteRegister) continue;
      ++writes;
      if ((report[2] & 0xF0) != owner(selected)) ++misdirected;
    }
    // Two threads, four registers a round: 2400 writes for 300 rounds. A lost or dropped report
    // would otherwise hide a misdirected one.
    EXPECT_EQ(2 * kRounds * 4, writes);
    EXPECT_EQ(0, misdirected) << "values written into the other thread's registers";
  }
  // Needs no log, so it still checks the outcome on a side that cannot show its reports. The low
  // half is ignored because it depends on the last round.
  for (uint16_t reg = 0x300; reg < 0x308; ++reg) {
    EXPECT_EQ(owner(reg), model.Register(reg) & 0xF0) << std::hex << reg;
  }
  REGISTER_CASE_END(parts);
}

// A commit report from another thread never lands between a register's
// selection and its write.
void ExpectCommitWaitsForASelectedRegistersWrite(RegisterModel& model, int rounds) {
  Parts parts(model);
  if (!parts.Can(Need::kWireLog)) {
    REGISTER_CASE_END(parts);
  }
  const int kRounds = rounds;
  ASSERT_EQ(0, model.ClearCallLog());
  std::atomic<int> ready{0};
  auto run = [&ready, kRounds](bool commits) {
    device::HidHandle handle = FindHidDevice(kVid, kPid);
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();  // both start together
    // A thread without a handle goes through no rounds; for the committing thread that shows up as
    // a wrong commit count below.
    for (int round = 0; handle != nullptr && round < kRounds; ++round) {
      if (commits) {
        SendHidZeroReport(handle);
      } else {
        HidWriteRegister(handle, 0x300, static_cast<uint8_t>(round));
      }
    }
    CloseHidDevice(handle);
  };
  std::thread committer(run, true);
  std::thread writer(run, false);
  committer.join();
  writer.join();
  // True from a selecting report until the next value report; a commit seen in that window counts
  // as split.
  bool selected = false;
  int split = 0, commits = 0;
  for (const Report& report : model.SentReports()) {
    if (report[4] == kHidCmdSelectRegister) selected = true;
    if (report[4] == kHidCmdWriteRegister) selected = false;
    if (report == Report{0, 0, 0, 0, 0}) {
      ++commits;
      if (selected) ++split;
    }
  }
  // Proves that the commits really were sent, since a log without them would also show no split.
  EXPECT_EQ(kRounds, commits);
  EXPECT_EQ(0, split) << "commit reports between a selection and its write";
}

// What each operation puts on the wire; printed for the record.
void ExpectReportCounts(RegisterModel& model) {
  Parts parts(model);
  if (!parts.Can(Need::kWireLog)) {
    REGISTER_CASE_END(parts);
  }
  // The totals follow from two output reports per write, one output and one input per read, and
  // one output per commit. The band operation makes nine writes, one read, a tenth write and a
  // commit: 18 + 1 + 2 + 1 = 22. The LED bracket with flag 1 skips its write, leaving 1 + 1 = 2.
  struct Case {
    const char* what;
    uint32_t output, input;
    int (*run)();
  } const cases[] = {
      {"register write", 2, 0,
       [] {
         // Opened inside the row, after the reset, and closed when the lambda returns; the
         // expected totals allow no reports for opening.
         ScopedHidDevice hid(kVid, kPid);
         return HidWriteRegister(hid.get(), 0x150, 1);
       }},
      {"register read", 1, 1,
       [] {
         ScopedHidDevice hid(kVid, kPid);
         uint8_t value = 0;
         return HidReadRegister(hid.get(), 0x150, value);
       }},
      {"equalizer preset and commit", 21, 0,
       [] {
         ScopedHidDevice hid(kVid, kPid);
         EQSettings eq{};
         const int written = WriteEQRegisters(hid.get(), eq);
         // The commit is sent only when all ten writes succeeded; otherwise the failing step's
         // code is returned and ends the case.
         return written != 0 ? written : SendHidZeroReport(hid.get());
       }},
      {"band registers and commit (main window)", 22, 1,
       [] { return WriteEQBandRegistersTo(kVid, kPid, EQSettings{}); }},
      {"equalizer enable bit and commit (main window)", 4, 1, [] { return SetEQEnableBitTo(kVid, kPid, 1); }},
      {"LED bracket start and commit (main window)", 2, 1, [] { return ClearRegister100Bit0To(kVid, kPid, 1); }},
      {"commit (main window)", 1, 0, [] { return SendHIDCommitTo(kVid, kPid); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counters are compared as absolute values, so each row has to start from a reset device.
    ASSERT_EQ(0, model.Reset());
    ASSERT_EQ(0, c.run());
    const uint32_t output = model.Counter("HidOutputReports");
    const uint32_t input = model.Counter("HidInputReports");
    EXPECT_EQ(c.output, output);
    EXPECT_EQ(c.input, input);
    std::printf("  %-48s %2u output, %u input reports\n", c.what, output, input);
  }
}

void ExpectNoInterfaceSendsNothing(RegisterModel& model) {
  Parts parts(model);
  ASSERT_EQ(0, model.ClearCallLog());
  const EQSettings eq = Gains(1, 2, 3, 4, 5);
  // The caller must have taken the interface away beforehand. Finding the device is the first step
  // of all four operations, so each returns 1 whatever its other arguments are.
  EXPECT_EQ(1, SendHIDCommitTo(kVid, kPid));
  EXPECT_EQ(1, WriteEQBandRegistersTo(kVid, kPid, eq));
  EXPECT_EQ(1, SetEQEnableBitTo(kVid, kPid, 1));
  EXPECT_EQ(1, ClearRegister100Bit0To(kVid, kPid, 0));
  if (parts.Can(Need::kWireLog)) {
    EXPECT_TRUE(model.SentReports().empty());
  }
  REGISTER_CASE_END(parts);
}

}  // namespace registercases
