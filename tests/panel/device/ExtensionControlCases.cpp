#include "tests/panel/device/ExtensionControlCases.h"

#include <gtest/gtest.h>

#include "panel/device/ExtensionControl.h"

namespace controlcases {

bool ExpectNothingSentBeforeAName(ControlModel& model) {
  if (!KestinControlDevicePath().empty()) return false;
  EXPECT_EQ(0, model.ClearCallLog());
  uint32_t value = 7;
  EXPECT_EQ(1, ExchangeExtensionParameter(0, &value));
  EXPECT_EQ(7u, value);
  EXPECT_EQ(1, QueryExtensionValue(&value));
  EXPECT_EQ(1, SetExtensionEffect(2));
  EXPECT_EQ(1, ApplyExtensionEffect(1));
  EXPECT_EQ(0u, model.CallsOf("Control.Open").size());
  EXPECT_EQ(0u, model.CallsOf("Control.IoControl").size());
  return true;
}

void ExpectNameIsKeptWhetherOrNotItOpens(ControlModel& model, uint16_t presentPid) {
  ASSERT_EQ(0, model.ClearCallLog());
  EXPECT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, presentPid));
  EXPECT_EQ(KestinControlDevice(0x1D6F, presentPid), KestinControlDevicePath());
  // The test open is closed at once.
  EXPECT_EQ(1u, model.CallsOf("Control.Open").size());
  EXPECT_EQ(1u, model.CallsOf("Control.Close").size());
  EXPECT_EQ(0u, model.CallsOf("Control.IoControl").size());

  // Another product's name (no such control device): the name is replaced all
  // the same, and later requests try it and fail to open.
  const uint16_t otherPid = static_cast<uint16_t>(presentPid + 1);
  EXPECT_EQ(1, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, otherPid));
  EXPECT_EQ(KestinControlDevice(0x1D6F, otherPid), KestinControlDevicePath());
  uint32_t value = 9;
  EXPECT_EQ(1, ExchangeExtensionParameter(0, &value));
  EXPECT_EQ(9u, value);
  EXPECT_EQ(1, SetExtensionEffect(1));
  EXPECT_EQ(1, ApplyExtensionEffect(1));
  EXPECT_EQ(0u, model.CallsOf("Control.IoControl").size());
  EXPECT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, presentPid));
}

void ExpectEachRequestSendsItsCodeAndSizes(ControlModel& model) {
  ASSERT_EQ(0, model.Reset());
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4));
  ASSERT_EQ(0, model.ClearCallLog());

  uint32_t param = 0x12345678;
  uint32_t query = 0xFFFFFFFF;
  EXPECT_EQ(0, SetExtensionEffect(3));
  EXPECT_EQ(0, ApplyExtensionEffect(1));
  EXPECT_EQ(0, ExchangeExtensionParameter(2, &param));
  EXPECT_EQ(0, QueryExtensionValue(&query));

  const struct {
    uint32_t code, inSize, outSize;
  } expected[] = {{0x8232008, 4, 0}, {0x8232000, 4, 0}, {0x223028, 8, 8}, {0x223190, 8, 8}};
  const auto requests = model.CallsOf("Control.IoControl");
  ASSERT_EQ(4u, requests.size());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].code, requests[i].args[1]);
    EXPECT_EQ(expected[i].inSize, requests[i].args[2]);
    EXPECT_EQ(expected[i].outSize, requests[i].args[3]);
  }
  EXPECT_EQ(4u, model.CallsOf("Control.Open").size());
  EXPECT_EQ(4u, model.CallsOf("Control.Close").size());

  // What the driver did with them, and what came back.
  EXPECT_EQ(3, model.Feature("EnvironmentEffect"));
  EXPECT_EQ(1, model.Feature("AppliedValue"));
  EXPECT_EQ(1, model.Feature("ApplyCount"));
  EXPECT_EQ(0x12345678, model.Feature("ExtensionParam2"));
  EXPECT_EQ(0x12345678u, param);
  EXPECT_EQ(3u, query);  // the driver answers the query with the effect
}

void ExpectResultsOfRefusedAndEmptyRequests(ControlModel& model) {
  ASSERT_EQ(0, model.Reset());
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4));

  // Refused by the driver (index out of its range, effect out of range, or a
  // failing request): 2, the value untouched, the handle closed all the same.
  ASSERT_EQ(0, model.ClearCallLog());
  uint32_t value = 55;
  EXPECT_EQ(2, ExchangeExtensionParameter(8, &value));
  EXPECT_EQ(55u, value);
  EXPECT_EQ(2, SetExtensionEffect(5));
  ASSERT_EQ(0, model.FailNext("Control.IoControl", 2));
  EXPECT_EQ(2, ApplyExtensionEffect(1));
  EXPECT_EQ(2, QueryExtensionValue(&value));
  EXPECT_EQ(55u, value);
  EXPECT_EQ(4u, model.CallsOf("Control.Open").size());
  EXPECT_EQ(4u, model.CallsOf("Control.Close").size());

  // Completed without data: the exchange says 3 and keeps the value; the
  // query yields 0.
  ASSERT_EQ(0, model.ControlAnswersNoData(2));
  value = 99;
  EXPECT_EQ(3, ExchangeExtensionParameter(1, &value));
  EXPECT_EQ(99u, value);
  EXPECT_EQ(0, QueryExtensionValue(&value));
  EXPECT_EQ(0u, value);

  // Driver gone, or device unplugged: the control device does not open.
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step == 0 ? "driver not installed" : "device unplugged");
    ASSERT_EQ(0, model.Reset());
    ASSERT_EQ(0, step == 0 ? model.SetDriverInstalled(false) : model.Unplug());
    ASSERT_EQ(0, model.ClearCallLog());
    value = 5;
    EXPECT_EQ(1, ExchangeExtensionParameter(0, &value));
    EXPECT_EQ(5u, value);
    EXPECT_EQ(1, QueryExtensionValue(&value));
    EXPECT_EQ(1, SetExtensionEffect(0));
    EXPECT_EQ(1, ApplyExtensionEffect(1));
    EXPECT_EQ(0u, model.CallsOf("Control.IoControl").size());
    EXPECT_EQ(1, NYX_Set_DEVICE_SYMBOLIC_NAME(0x1D6F, 0x72A4));
  }
  ASSERT_EQ(0, model.Reset());
}

}  // namespace controlcases
