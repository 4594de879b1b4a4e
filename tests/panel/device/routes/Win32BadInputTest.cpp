// Bad answers of the device met through Calder's Win32 routes against the
// device stand-in drivers: input reports answered short or empty, requests the
// device fails, the device gone between finding it and using it. Each gives
// the operation's own result code, never a crash or a hang, and nothing is
// written back from a report that did not arrive.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "tests/panel/device/routes/DriverModel.h"

namespace {

constexpr uint16_t kVid = 0x1D6F, kPid = 0x72A4;

class Win32BadInput : public drivertest::DriverModelTest {
 protected:
  void TearDown() override {
    CloseHidDevice(handle_);
    model_->Reset();
  }
  // The HID interface, open; skips the test when the root device is gone (Wine
  // starts it again only at its next start).
  bool OpenHid() {
    handle_ = FindHidDevice(kVid, kPid);
    return handle_ != nullptr;
  }
  size_t Reports(const char* operation) { return model_->CallsOf(operation).size(); }

  device::HidHandle handle_ = nullptr;
};

#define OPEN_HID_OR_SKIP() \
  if (!OpenHid()) GTEST_SKIP() << "the HID root device was unplugged earlier in this Wine session"

// An operation on the open HID interface and its result.
using HidOperation = std::function<int(device::HidHandle)>;

int ReadRegister(device::HidHandle handle) {
  uint8_t value = 0;
  return HidReadRegister(handle, HIDREG_FUNCTION, value);
}
int GetGpio(device::HidHandle handle) {
  uint8_t levels[kHidGpioCount] = {};
  return HidGetGpio(handle, levels);
}
int SetGpio(device::HidHandle handle) {
  const uint8_t levels[kHidGpioCount] = {1, 0, 1, 0, 0, 0, 0, 1, 1, 0};
  return HidSetGpio(handle, levels);
}

// Input reports the device answers with fewer data bytes than the interface's
// 64 (0: an empty answer) fail the read that fetched them, also when the bytes
// that arrived would hold the value: the rest of the buffer is not the device's.
TEST_F(Win32BadInput, ShortAndEmptyInputReportsFailTheRead) {
  OPEN_HID_OR_SKIP();
  const struct {
    const char* name;
    int dataBytes;
    HidOperation operation;
    int expected;
  } rows[] = {
      {"register read, empty answer", 0, ReadRegister, 4},
      {"register read, report ID and one byte", 1, ReadRegister, 4},
      {"register read, value byte but short", 2, ReadRegister, 4},
      {"register read, one byte short", 63, ReadRegister, 4},
      {"GPIO read, empty answer", 0, GetGpio, 6},
      {"GPIO read, short of GPIO 8 and 9", 2, GetGpio, 6},
      {"register bits change, empty answer", 0,
       [](device::HidHandle h) { return ChangeHidRegisterBits(h, HIDREG_FUNCTION, kFunctionEQEnable, true); }, 1},
      {"3D registers, empty answer", 0, [](device::HidHandle h) { return Write3DRegisters(h, D3Settings{}); }, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(0, HidWriteRegister(handle_, HIDREG_FUNCTION, 0x5A));
    ASSERT_EQ(0, model_->ClearCallLog());
    ASSERT_EQ(0, model_->AnswerInputReportsShort(1, row.dataBytes));
    EXPECT_EQ(row.expected, row.operation(handle_));
    EXPECT_EQ(1u, Reports("Hid.GetInputReport"));
    // Nothing written after the failed read; the next read is whole again.
    EXPECT_EQ(1u, Reports("Hid.SetOutputReport"));
    uint8_t value = 0;
    EXPECT_EQ(0, HidReadRegister(handle_, HIDREG_FUNCTION, value));
    EXPECT_EQ(0x5A, value);
  }
}

// The main window's register operations stop at a short answer without a
// write or the commit report, and close their handle.
TEST_F(Win32BadInput, MainWindowOperationsStopAtAnEmptyAnswer) {
  OPEN_HID_OR_SKIP();
  const struct {
    const char* name;
    std::function<int()> operation;
    int expected;
  } rows[] = {
      {"EQ enable bit", [] { return SetEQEnableBitTo(kVid, kPid, 1); }, 2},
      {"LED bracket bit", [] { return ClearRegister100Bit0To(kVid, kPid, 0); }, 2},
      {"EQ band registers (the read of 0x129)", [] { return WriteEQBandRegistersTo(kVid, kPid, EQSettings{}); }, 11},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(0, model_->ClearCallLog());
    ASSERT_EQ(0, model_->AnswerInputReportsShort(1, 0));
    const size_t before = Reports("Hid.SetOutputReport");
    EXPECT_EQ(row.expected, row.operation());
    // The last report sent is the select of the register whose read failed.
    const std::vector<controlcases::Call> sent = model_->CallsOf("Hid.SetOutputReport");
    EXPECT_EQ(before + (row.expected == 11 ? 19u : 1u), sent.size());
  }
}

// Reports and control requests the device fails (an armed fault) give the
// step's failure code; the next ones go through.
TEST_F(Win32BadInput, FailedReportsAndRequests) {
  OPEN_HID_OR_SKIP();
  const struct {
    const char* name;
    const char* failed;
    std::function<int(device::HidHandle)> operation;
    int expected;
  } rows[] = {
      {"register write, select report", "Hid.SetOutputReport",
       [](device::HidHandle h) { return HidWriteRegister(h, 0x18B, 0x5A); }, 2},
      {"register read, input report", "Hid.GetInputReport", ReadRegister, 4},
      {"GPIO write", "Hid.SetOutputReport", SetGpio, 3},
      {"GPIO read, input report", "Hid.GetInputReport", GetGpio, 6},
      {"commit report", "Hid.SetOutputReport", [](device::HidHandle h) { return SendHidZeroReport(h); }, 2},
      {"extension parameter", "Control.IoControl",
       [](device::HidHandle) {
         uint32_t value = 7;
         return ExchangeExtensionParameter(0, &value);
       },
       2},
      {"environment effect", "Control.IoControl", [](device::HidHandle) { return SetExtensionEffect(2); }, 2},
  };
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(0, model_->FailNext(row.failed, 1));
    EXPECT_EQ(row.expected, row.operation(handle_));
    EXPECT_EQ(0, row.operation(handle_));
  }
}

// The device unplugged after its HID interface was opened: every report fails
// with the model's not-present result, so each operation stops at its first
// report; the control device's link goes with it. Plugged again, the same
// handle works.
TEST_F(Win32BadInput, DeviceUnpluggedAfterOpenFailsEveryReport) {
  OPEN_HID_OR_SKIP();
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));
  ASSERT_EQ(0, model_->Unplug());
  const struct {
    const char* name;
    HidOperation operation;
    int expected;
  } rows[] = {
      {"register write", [](device::HidHandle h) { return HidWriteRegister(h, 0x18B, 0x5A); }, 2},
      {"register read", ReadRegister, 2},
      {"GPIO write", SetGpio, 3},
      {"GPIO read", GetGpio, 3},
      {"commit report", [](device::HidHandle h) { return SendHidZeroReport(h); }, 2},
      {"report with data", [](device::HidHandle h) { return HidSendReport(h, 0x60, 1, 2, 0x10); }, 3},
      {"EQ registers", [](device::HidHandle h) { return WriteEQRegisters(h, EQSettings{}); }, 1},
      {"3D registers", [](device::HidHandle h) { return Write3DRegisters(h, D3Settings{}); }, 1},
      {"environment effect", [](device::HidHandle) { return SetExtensionEffect(1); }, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.expected, row.operation(handle_));
  }
  ASSERT_EQ(0, model_->Plug());
  EXPECT_EQ(0, HidWriteRegister(handle_, 0x18B, 0x5A));
  uint8_t value = 0;
  EXPECT_EQ(0, HidReadRegister(handle_, 0x18B, value));
  EXPECT_EQ(0x5A, value);
  EXPECT_EQ(0, SetExtensionEffect(1));
}

// A control device whose driver refuses the open: the name's test open and
// every request give 1, and nothing is sent.
TEST_F(Win32BadInput, ControlDeviceRefusingTheOpen) {
  ASSERT_EQ(0, model_->FailNext("Control.Open", 1));
  const int result = NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid);
  if (result == 0) {
    GTEST_SKIP() << "Wine hands out a handle whatever status the driver completes the open with "
                    "(the request on it then fails with 2)";
  }
  EXPECT_EQ(1, result);
  ASSERT_EQ(0, model_->FailNext("Control.Open", 1));
  EXPECT_EQ(1, SetExtensionEffect(1));
  EXPECT_EQ(0u, Reports("Control.IoControl"));
}

// The HID route of the process with one change: the interfaces it lists are
// gone by the time they are opened (the path of an instance no longer there).
class GoneBeforeOpen final : public device::HidRoute {
 public:
  int ListInterfaces(std::vector<std::wstring>& paths) override {
    const int result = device::Hid().ListInterfaces(paths);
    for (std::wstring& path : paths) {
      // ...#<instance>#{class}: another instance of the same device.
      const size_t classMark = path.rfind(L'#');
      const size_t instanceMark = classMark == std::wstring::npos ? classMark : path.rfind(L'#', classMark - 1);
      if (instanceMark != std::wstring::npos) path.replace(instanceMark + 1, classMark - instanceMark - 1, L"9&gone&0");
    }
    return result;
  }
  int Open(const std::wstring& path, device::HidHandle& handle) override { return device::Hid().Open(path, handle); }
  int GetAttributes(device::HidHandle handle, device::HidAttributes& attributes) override {
    return device::Hid().GetAttributes(handle, attributes);
  }
  int GetCaps(device::HidHandle handle, device::HidCaps& caps) override { return device::Hid().GetCaps(handle, caps); }
  int SetOutputReport(device::HidHandle handle, const uint8_t* report, size_t length) override {
    return device::Hid().SetOutputReport(handle, report, length);
  }
  int GetInputReport(device::HidHandle handle, uint8_t* report, size_t length) override {
    return device::Hid().GetInputReport(handle, report, length);
  }
  void Close(device::HidHandle handle) override { device::Hid().Close(handle); }
};

// Found in the interface list, gone before the open: the search finds nothing
// and the main window's operations send nothing. The control device's name
// kept while the device was there, its link gone before a request: 1.
TEST_F(Win32BadInput, DeviceGoneBetweenEnumerationAndOpen) {
  OPEN_HID_OR_SKIP();
  GoneBeforeOpen gone;
  SetRegisterRouteForTesting(&gone);
  ASSERT_EQ(0, model_->ClearCallLog());
  EXPECT_EQ(nullptr, FindHidDevice(kVid, kPid));
  EXPECT_EQ(1, SendHIDCommitTo(kVid, kPid));
  EXPECT_EQ(1, SetEQEnableBitTo(kVid, kPid, 1));
  EXPECT_EQ(1, WriteEQBandRegistersTo(kVid, kPid, EQSettings{}));
  SetRegisterRouteForTesting(nullptr);
  EXPECT_EQ(0u, Reports("Hid.SetOutputReport"));

  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));
  ASSERT_EQ(0, model_->Unplug());
  uint32_t value = 5;
  EXPECT_EQ(1, ExchangeExtensionParameter(0, &value));
  EXPECT_EQ(5u, value);
  EXPECT_EQ(1, QueryExtensionValue(&value));
  EXPECT_EQ(1, ApplyExtensionEffect(1));
}

// A handle closed before its use: no report length, so every sender stops
// before building a report.
TEST_F(Win32BadInput, ClosedHandleSendsNothing) {
  OPEN_HID_OR_SKIP();
  device::HidHandle closed = handle_;
  CloseHidDevice(handle_);
  handle_ = nullptr;
  ASSERT_EQ(0, model_->ClearCallLog());
  const struct {
    const char* name;
    HidOperation operation;
    int expected;
  } rows[] = {
      {"register write", [](device::HidHandle h) { return HidWriteRegister(h, 0x18B, 0x5A); }, 1},
      {"register read", ReadRegister, 1},
      {"GPIO write", SetGpio, 1},
      {"GPIO read", GetGpio, 1},
      {"commit report", [](device::HidHandle h) { return SendHidZeroReport(h); }, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.expected, row.operation(closed));
  }
  EXPECT_EQ(0u, Reports("Hid.SetOutputReport"));
}

}  // namespace

namespace {

// The HID root device's removal unplugs the one device model, so the control
// device's link goes with it. Runs in the pass of root-device tests: when an
// earlier test of that pass has already unplugged the root device (Wine does
// not start it again within a session), what that left is checked; otherwise
// it is unplugged here. Its removal reaches the drivers a while after the
// unplug returns.
TEST(Win32RootDevice, ItsRemovalUnplugsTheControlDeviceToo) {
  ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
  drivertest::DriverModel model;
  ASSERT_TRUE(model.Loaded()) << "the device stand-in driver is not running in this prefix";
  device::HidHandle handle = FindHidDevice(kVid, kPid);
  if (handle != nullptr) {
    ASSERT_EQ(0, model.Reset());
    ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid));
    ASSERT_EQ(0, drivertest::RunRootDevice(L"unplug"));
  }
  bool gone = false;
  for (int i = 0; i < 600 && !gone; ++i) {
    gone = NYX_Set_DEVICE_SYMBOLIC_NAME(kVid, kPid) == 1;
    if (!gone) Sleep(100);
  }
  EXPECT_TRUE(gone) << "the control device is still there after the root device's removal";
  EXPECT_EQ(1, SetExtensionEffect(1));
  CloseHidDevice(handle);
}

}  // namespace

namespace {

// Waits until the service is in the state; false after timeoutMs.
bool WaitForServiceState(SC_HANDLE service, DWORD state, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  SERVICE_STATUS status = {};
  while (QueryServiceStatus(service, &status) && status.dwCurrentState != state) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
  return status.dwCurrentState == state;
}

// The model's driver stopped: the HID interface is still there but its
// reports reach no model and fail; started again, the HID minidriver opens
// the model's device anew and its reports go through.
TEST(Win32ModelDriver, HidReportsFailWhileItIsStoppedAndWorkWhenItIsBack) {
  ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
  device::HidHandle handle = FindHidDevice(kVid, kPid);
  if (handle == nullptr) GTEST_SKIP() << "the HID root device was unplugged earlier in this Wine session";
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(nullptr, manager);
  SC_HANDLE service = OpenServiceW(manager, L"KestinDevice", SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
  ASSERT_NE(nullptr, service);
  ASSERT_EQ(0, HidWriteRegister(handle, 0x18B, 0x5A));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  ASSERT_TRUE(WaitForServiceState(service, SERVICE_STOPPED, 60000));
  EXPECT_EQ(2, HidWriteRegister(handle, 0x18B, 0x5A));
  uint8_t value = 0;
  EXPECT_EQ(2, HidReadRegister(handle, 0x18B, value));
  EXPECT_EQ(2, SendHidZeroReport(handle));

  ASSERT_TRUE(StartServiceW(service, 0, nullptr));
  EXPECT_TRUE(WaitForServiceState(service, SERVICE_RUNNING, 60000));
  drivertest::DriverModel model;
  ASSERT_TRUE(model.Loaded());
  EXPECT_EQ(0, HidWriteRegister(handle, 0x18B, 0x3C));
  EXPECT_EQ(0, HidReadRegister(handle, 0x18B, value));
  EXPECT_EQ(0x3C, value);
  EXPECT_EQ(1u, model.CallsOf("Hid.GetInputReport").size());
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  CloseHidDevice(handle);
}

// The model driver's service group as scripts/drivers.sh registers it.
constexpr wchar_t kSharedGroup[] = L"KestinStandIn";

// Stops the model's driver and starts it again in the service group given.
bool RestartInGroup(SC_HANDLE service, const wchar_t* group) {
  SERVICE_STATUS status = {};
  return ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, group,
                              nullptr, nullptr, nullptr, nullptr, nullptr) &&
         ControlService(service, SERVICE_CONTROL_STOP, &status) &&
         WaitForServiceState(service, SERVICE_STOPPED, 60000) && StartServiceW(service, 0, nullptr) &&
         WaitForServiceState(service, SERVICE_RUNNING, 60000);
}

// Where Wine runs the model's driver in the HID minidriver's process (one
// service group), the minidriver calls the model directly; in a group of its
// own the driver runs in another process, and the minidriver's reports reach
// it through its device. Both ways a register write and its read-back arrive.
TEST(Win32ModelDriver, HidReportsReachTheModelInItsOwnProcessAndInAnother) {
  ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
  device::HidHandle handle = FindHidDevice(kVid, kPid);
  if (handle == nullptr) GTEST_SKIP() << "the HID root device was unplugged earlier in this Wine session";
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(nullptr, manager);
  SC_HANDLE service = OpenServiceW(manager, L"KestinDevice",
                                   SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_CHANGE_CONFIG);
  ASSERT_NE(nullptr, service);
  {
    // The group back as scripts/drivers.sh registers it, also when a step fails.
    bool moved = true;
    struct SharedGroupBack {
      SC_HANDLE service;
      const bool& moved;
      ~SharedGroupBack() {
        if (moved) RestartInGroup(service, kSharedGroup);
      }
    } back{service, moved};
    struct Case {
      const char* where;
      const wchar_t* group;
    };
    uint8_t written = 0x21;
    for (const Case& c : {Case{"another process", L"KestinModelAlone"}, Case{"one process", kSharedGroup}}) {
      SCOPED_TRACE(c.where);
      ASSERT_TRUE(RestartInGroup(service, c.group));
      moved = c.group != kSharedGroup;
      drivertest::DriverModel model;
      ASSERT_TRUE(model.Loaded());
      EXPECT_EQ(0, HidWriteRegister(handle, 0x18B, written));
      uint8_t value = 0;
      EXPECT_EQ(0, HidReadRegister(handle, 0x18B, value));
      EXPECT_EQ(written, value);
      EXPECT_EQ(1u, model.CallsOf("Hid.GetInputReport").size());
      ++written;
    }
  }
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  CloseHidDevice(handle);
}

}  // namespace
