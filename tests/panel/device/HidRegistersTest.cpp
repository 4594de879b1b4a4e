// HID reports, register access, the register writers and their failure codes,
// over the virtual device's seam: the shared register cases, and what only
// the seam can show (other interfaces listed first, capabilities or opens
// failing in the route).
#include "tests/panel/device/RegisterCases.h"
#include "tests/panel/device/VirtualRegisterModel.h"
#include "tests/panel/device/RegistersFixture.h"

namespace registers_test {
namespace {

using registercases::VirtualRegisterModel;

// A report is five bytes, the first being the report ID, 0. A register address goes low byte
// first: 0x18B becomes 0x8B, 0x01, and 0x10 in the last byte selects it. Pin levels are split over
// two bytes, counting from byte 0: pins 0 to 7 are bits 0 to 7 of byte 2, pins 8 and 9 are bits 0
// and 1 of byte 4. Pins 0, 2 and 7 give 0x01 + 0x04 + 0x80 = 0x85, and pin 8 turns 0x3C into 0x3D.
TEST(HidReports, CommandBytes) {
  const uint8_t levels[kHidGpioCount] = {1, 0, 1, 0, 0, 0, 0, 1, 1, 0};
  const uint8_t allHigh[kHidGpioCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const uint8_t high9[kHidGpioCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  struct Case {
    const char* what;
    HidCommandReport report;
    Report bytes;
  } const cases[] = {
      {"select 0x18B", SelectRegisterReport(0x18B), {0x00, 0x60, 0x8B, 0x01, 0x10}},
      {"select 0x100", SelectRegisterReport(0x100), {0x00, 0x60, 0x00, 0x01, 0x10}},
      {"write 0x5A", WriteRegisterReport(0x5A), {0x00, 0x60, 0x5A, 0x01, 0x20}},
      {"read GPIO", ReadGpioReport(), {0x00, 0x60, 0x00, 0x00, 0x30}},
      {"GPIO 0, 2, 7 and 8 high", WriteGpioReport(levels), {0x00, 0x60, 0x85, 0xFF, 0x3D}},
      {"all GPIO high", WriteGpioReport(allHigh), {0x00, 0x60, 0xFF, 0xFF, 0x3F}},
      {"GPIO 9 alone", WriteGpioReport(high9), {0x00, 0x60, 0x00, 0xFF, 0x3E}},
      {"commit", CommitReport(), {0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, Bytes(c.report)) << c.what;
}

TEST_F(VirtualDeviceTest, FindHidDevicePassesOverOtherInterfaces) {
  // Decoys (mouse, keyboard, same vendor with another product) are listed first.
  device::HidHandle handle = FindHidDevice(kVid, kPid);
  // Asserted rather than expected, since the lines below pass the handle on to the route.
  ASSERT_NE(nullptr, handle);
  device::HidAttributes attributes;
  ASSERT_EQ(0, RegisterRoute().GetAttributes(handle, attributes));
  EXPECT_EQ(kVid, attributes.vendorId);
  EXPECT_EQ(kPid, attributes.productId);
  // A search returns an open handle that its caller has to close.
  CloseHidDevice(handle);

  // The vendor ID is the device's own, so a search that compared vendors alone would return a
  // handle here.
  EXPECT_EQ(nullptr, FindHidDevice(kVid, 0x72A5)) << "no interface with both IDs";
  ASSERT_EQ(0, vdev().SetHidPresent(false));
  EXPECT_EQ(nullptr, FindHidDevice(kVid, kPid));
}

// Tests on OpenDeviceTest pass the fixture's open handle_ to the shared case; those on
// VirtualDeviceTest pass the model alone or search for the device themselves.
TEST_F(OpenDeviceTest, RegisterWriteAndReadOnTheWire) {
  VirtualRegisterModel model;
  registercases::ExpectRegisterWriteAndReadOnTheWire(model, handle_);
}

TEST_F(OpenDeviceTest, GpioLevelsBothWays) {
  VirtualRegisterModel model;
  registercases::ExpectGpioLevelsBothWays(model, handle_);
}

TEST_F(OpenDeviceTest, EqualizerRegistersCarryGainsAndFlags) {
  VirtualRegisterModel model;
  registercases::ExpectEqualizerRegistersCarryGainsAndFlags(model, handle_);
}

TEST_F(OpenDeviceTest, ThreeDRegisters) {
  VirtualRegisterModel model;
  registercases::ExpectThreeDRegisters(model, handle_);
}

TEST_F(VirtualDeviceTest, BandRegistersKeepTheFlagNibble) {
  VirtualRegisterModel model;
  registercases::ExpectBandRegistersKeepTheFlagNibble(model);
}

TEST_F(VirtualDeviceTest, FunctionRegisterBits) {
  VirtualRegisterModel model;
  registercases::ExpectFunctionRegisterBits(model);
}

TEST_F(VirtualDeviceTest, CommitIsFiveZeroBytes) {
  VirtualRegisterModel model;
  registercases::ExpectCommitIsFiveZeroBytes(model);
}

TEST_F(VirtualDeviceTest, NoInterfaceSendsNothing) {
  // The shared case gets no handle and is not told that the device is absent, so the interface has
  // to be gone before it runs.
  ASSERT_EQ(0, vdev().SetHidPresent(false));
  VirtualRegisterModel model;
  registercases::ExpectNoInterfaceSendsNothing(model);
}

TEST_F(OpenDeviceTest, ShortReportsAreRefusedBeforeAnythingIsSent) {
  VirtualRegisterModel model;
  registercases::ExpectShortReportsRefusedBeforeAnythingIsSent(model, handle_);
}

TEST_F(OpenDeviceTest, NoCapabilitiesNoReport) {
  // The count is well above one so that the failure lasts through all six calls below; with a
  // count of 1 the later calls would get their capabilities.
  ASSERT_EQ(0, vdev().FailNext("Hid.GetCaps", 100));
  const uint8_t levels[kHidGpioCount] = {};
  uint8_t read[kHidGpioCount] = {};
  uint8_t value = 0;
  // All six functions give the same code, 1, when the capabilities cannot be read, whether they
  // would have written, read or committed.
  EXPECT_EQ(1, HidWriteRegister(handle_, 0x120, 1));
  EXPECT_EQ(1, HidReadRegister(handle_, 0x120, value));
  EXPECT_EQ(1, HidSetGpio(handle_, levels));
  EXPECT_EQ(1, HidGetGpio(handle_, read));
  EXPECT_EQ(1, HidSendReport(handle_, 0, 0, 0, 0));
  EXPECT_EQ(1, SendHidZeroReport(handle_));
  // The codes alone do not show that the failure came before the sending; the call log does. It is
  // not cleared in this test, so a report left in it by the set-up would fail the check too.
  EXPECT_TRUE(vdev().CallsOf("Hid.SetOutputReport").empty());
}

TEST_F(OpenDeviceTest, FailingStepCodes) { registercases::ExpectFailingStepCodes(handle_); }

TEST_F(VirtualDeviceTest, SixthEqualizerWriteFailingLeavesTheRest) {
  VirtualRegisterModel model;
  registercases::ExpectSixthEqualizerWriteFailingLeavesTheRest(model);
}

TEST_F(VirtualDeviceTest, MainWindowOperationStepCodes) {
  VirtualRegisterModel model;
  registercases::ExpectMainWindowOperationStepCodes(model);
}

TEST_F(VirtualDeviceTest, DeviceFaultsReachTheCaller) {
  VirtualRegisterModel model;
  registercases::ExpectDeviceReportFaultsReachTheCaller(model);
  // A count of 100 makes the open fail for each interface the search tries, the decoys as well as
  // the device.
  ASSERT_EQ(0, vdev().FailNext("Hid.Open", 100));
  EXPECT_EQ(nullptr, FindHidDevice(kVid, kPid)) << "interfaces that do not open are passed over";
  // A count of 0 takes back the open failures that are left. Without it the next search would
  // return null because of them, and would show nothing about a failing list.
  ASSERT_EQ(0, vdev().FailNext("Hid.Open", 0));
  ASSERT_EQ(0, vdev().FailNext("Hid.List", 1));
  EXPECT_EQ(nullptr, FindHidDevice(kVid, kPid));
}

TEST_F(VirtualDeviceTest, ConcurrentWritersKeepTheirRegisters) {
  VirtualRegisterModel model;
  registercases::ExpectConcurrentWritersKeepTheirRegisters(model);
}

TEST_F(VirtualDeviceTest, CommitWaitsForASelectedRegistersWrite) {
  VirtualRegisterModel model;
  registercases::ExpectCommitWaitsForASelectedRegistersWrite(model);
}

// What each operation puts on the wire; printed for the record.
TEST_F(VirtualDeviceTest, ReportCounts) {
  VirtualRegisterModel model;
  registercases::ExpectReportCounts(model);
}

}  // namespace
}  // namespace registers_test
