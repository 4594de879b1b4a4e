// Filter-driver control requests against the virtual device's control device:
// the name kept, what each request sends, and the results 0 to 3.
#include "panel/device/ExtensionControl.h"

#include <gtest/gtest.h>

#include <string>

#include "panel/device/routes/DeviceRoutes.h"
#include "tests/device/VirtualDeviceEnvironment.h"

namespace {

using ExtensionControl = VirtualDeviceTest;

size_t CallCount(testsupport::VirtualDeviceControl& d, const char* operation) {
  return d.CallsOf(operation).size();
}

// Runs first in this program: no name has been kept yet.
TEST_F(ExtensionControl, RequestsBeforeAnyNameSendNothing) {
  ASSERT_TRUE(device::UsingVirtualDevice());
  if (!KestinControlDevicePath().empty()) GTEST_SKIP() << "a name was kept by an earlier test";
  uint32_t value = 7;
  EXPECT_EQ(1, ExchangeExtensionParameter(0, &value));
  EXPECT_EQ(7u, value);
  EXPECT_EQ(1, QueryExtensionValue(&value));
  EXPECT_EQ(1, SetExtensionEffect(2));
  EXPECT_EQ(1, ApplyExtensionEffect(1));
  EXPECT_EQ(0u, CallCount(device(), "Control.Open"));
  EXPECT_EQ(0u, CallCount(device(), "Control.IoControl"));
}

TEST(ExtensionControlName, FourUpperCaseDigitsPerId) {
  const struct {
    uint16_t vid, pid;
    const wchar_t* path;
  } cases[] = {
      {0x1D6F, 0x72A4, L"\\\\.\\Class#KestinLink&1D6F&72A4"},
      {0x1D6F, 0x0001, L"\\\\.\\Class#KestinLink&1D6F&0001"},
      {0xabcd, 0x00ef, L"\\\\.\\Class#KestinLink&ABCD&00EF"},
      {0x0000, 0xFFFF, L"\\\\.\\Class#KestinLink&0000&FFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, KestinControlDevice(c.vid, c.pid));
}

TEST_F(ExtensionControl, NameIsKeptWhetherOrNotItOpens) {
  ASSERT_EQ(0, device().SetIdentity(0x1D6F, 0x0001));
  EXPECT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x0001));
  EXPECT_EQ(L"\\\\.\\Class#KestinLink&1D6F&0001", KestinControlDevicePath());
  // The test open is closed at once.
  EXPECT_EQ(1u, CallCount(device(), "Control.Open"));
  EXPECT_EQ(1u, CallCount(device(), "Control.Close"));
  EXPECT_EQ(0u, CallCount(device(), "Control.IoControl"));

  // The device's own IDs differ now: the name is replaced all the same, and
  // later requests try it and fail to open.
  EXPECT_EQ(1, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A5));
  EXPECT_EQ(L"\\\\.\\Class#KestinLink&1D6F&72A5", KestinControlDevicePath());
  EXPECT_EQ(1, SetExtensionEffect(1));
  EXPECT_EQ(1, ApplyExtensionEffect(1));
  EXPECT_EQ(0u, CallCount(device(), "Control.IoControl"));
}

TEST_F(ExtensionControl, EachRequestSendsItsCodeAndSizesOnAHandleOfItsOwn) {
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4));
  ASSERT_EQ(0, device().ClearCallLog());

  uint32_t param = 0x12345678;
  uint32_t query = 0xFFFFFFFF;
  EXPECT_EQ(0, SetExtensionEffect(3));
  EXPECT_EQ(0, ApplyExtensionEffect(1));
  EXPECT_EQ(0, ExchangeExtensionParameter(2, &param));
  EXPECT_EQ(0, QueryExtensionValue(&query));

  const struct {
    uint32_t code, inSize, outSize;
  } expected[] = {{0x8232008, 4, 0}, {0x8232000, 4, 0}, {0x223028, 8, 8}, {0x223190, 8, 8}};
  const auto requests = device().CallsOf("Control.IoControl");
  ASSERT_EQ(4u, requests.size());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].code, requests[i].args[1]);
    EXPECT_EQ(expected[i].inSize, requests[i].args[2]);
    EXPECT_EQ(expected[i].outSize, requests[i].args[3]);
  }
  EXPECT_EQ(4u, CallCount(device(), "Control.Open"));
  EXPECT_EQ(4u, CallCount(device(), "Control.Close"));

  // What the driver did with them, and what came back.
  EXPECT_EQ(3, device().Feature("EnvironmentEffect"));
  EXPECT_EQ(1, device().Feature("AppliedValue"));
  EXPECT_EQ(1, device().Feature("ApplyCount"));
  EXPECT_EQ(0x12345678, device().Feature("ExtensionParam2"));
  EXPECT_EQ(0x12345678u, param);
  EXPECT_EQ(3u, query);  // the driver answers the query with the effect
}

TEST_F(ExtensionControl, ResultsOfRefusedAndEmptyRequests) {
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4));

  // Refused by the driver (index out of its range, effect out of range, or a
  // failing request): 2, the value untouched, the handle closed all the same.
  ASSERT_EQ(0, device().ClearCallLog());
  uint32_t value = 55;
  EXPECT_EQ(2, ExchangeExtensionParameter(8, &value));
  EXPECT_EQ(55u, value);
  EXPECT_EQ(2, SetExtensionEffect(5));
  ASSERT_EQ(0, device().FailNext("Control.IoControl", 2));
  EXPECT_EQ(2, ApplyExtensionEffect(1));
  EXPECT_EQ(2, QueryExtensionValue(&value));
  EXPECT_EQ(55u, value);
  EXPECT_EQ(4u, CallCount(device(), "Control.Open"));
  EXPECT_EQ(4u, CallCount(device(), "Control.Close"));

  // Completed without data: the exchange says 3 and keeps the value; the
  // query yields 0.
  ASSERT_EQ(0, device().ControlAnswersNoData(2));
  value = 99;
  EXPECT_EQ(3, ExchangeExtensionParameter(1, &value));
  EXPECT_EQ(99u, value);
  EXPECT_EQ(0, QueryExtensionValue(&value));
  EXPECT_EQ(0u, value);

  // Driver gone, or device unplugged: the control device does not open.
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step == 0 ? "driver not installed" : "device unplugged");
    ASSERT_EQ(0, device().Reset());
    ASSERT_EQ(0, step == 0 ? device().SetDriverInstalled(false) : device().Unplug());
    ASSERT_EQ(0, device().ClearCallLog());
    value = 5;
    EXPECT_EQ(1, ExchangeExtensionParameter(0, &value));
    EXPECT_EQ(5u, value);
    EXPECT_EQ(1, QueryExtensionValue(&value));
    EXPECT_EQ(1, SetExtensionEffect(0));
    EXPECT_EQ(1, ApplyExtensionEffect(1));
    EXPECT_EQ(0u, CallCount(device(), "Control.IoControl"));
    EXPECT_EQ(1, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4));
  }
}

}  // namespace
