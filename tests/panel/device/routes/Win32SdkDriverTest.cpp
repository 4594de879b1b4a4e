// The stand-in SDK library, loaded by name and bound as Calder binds it, with
// the device stand-in driver present and the virtual-device setting off: its
// calls reach the driver's device model, the one the HID and control-device
// routes reach, so every route sees one device state.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "panel/device/AudioCommand.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/SdkBinding.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "standins/kestin-device/KestinDeviceHook.h"
#include "standins/virtualdevice/SdkCall.h"
#include "tests/panel/device/routes/DriverModel.h"

namespace {

constexpr uint16_t kVendorId = 0x1D6F;
constexpr uint16_t kProductId = 0x72A4;

class Win32SdkDriver : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_TRUE(model_.Loaded()) << "the device stand-in driver's model device does not open";
    ASSERT_EQ(0, model_.Reset());
    static const int bound = Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME);
    ASSERT_EQ(0, bound) << "the stand-in SDK library does not load and bind";
  }
  void TearDown() override { model_.Reset(); }

  // The device's HID interface through Calder's Win32 HID route; null when
  // the root device is not there.
  device::HidHandle HidRoute() {
    hid_.handle = FindHidDevice(kVendorId, kProductId);
    return hid_.handle;
  }

  drivertest::DriverModel model_;

 private:
  struct OwnedHid {
    ~OwnedHid() { CloseHidDevice(handle); }
    device::HidHandle handle = nullptr;
  } hid_;
};

// The rows that cross to the HID route need the root device plugged.
#define REQUIRE_HID_ROUTE(hid)                                                                   \
  if ((hid) == nullptr)                                                                          \
    GTEST_SKIP() << "the device's HID interface is not present: Wine starts a root device "      \
                    "unplugged by an earlier test again only at its next start"

const struct RegisterCase {
  uint16_t reg;
  uint8_t value;
} kRegisterCases[] = {{0x230, 0x5A}, {0x18A, 0xC1}, {0x120, 0x00}, {0xFFFF, 0xFF}};

// Registers written through the SDK read back through the SDK, and each call
// stands in the driver's model's call log with its arguments.
TEST_F(Win32SdkDriver, RegistersWrittenThroughTheSdkAreLoggedByTheDriversModel) {
  for (const auto& c : kRegisterCases) {
    SCOPED_TRACE(testing::Message() << "register 0x" << std::hex << c.reg);
    ASSERT_EQ(0, model_.ClearCallLog());
    ASSERT_EQ(0, fnDLLQX_Write_Register_ById(c.reg, c.value, 0));
    uint8_t value = static_cast<uint8_t>(~c.value);
    ASSERT_EQ(0, fnDLLQX_Read_Register_ById(c.reg, &value, 0));
    EXPECT_EQ(c.value, value);

    const auto writes = model_.CallsOf("DLLQX_Write_Register_ById");
    ASSERT_EQ(1u, writes.size()) << "the SDK call is not logged by the driver's model";
    EXPECT_EQ(c.reg, writes[0].args[0]);
    EXPECT_EQ(c.value, writes[0].args[1]);
    EXPECT_EQ(1u, model_.CallsOf("DLLQX_Read_Register_ById").size());
  }
}

// A register the SDK writes is what Calder's HID route reads, and one the HID
// route writes is what the SDK reads.
TEST_F(Win32SdkDriver, RegistersAreOneStateForTheSdkAndTheHidRoute) {
  device::HidHandle hid = HidRoute();
  REQUIRE_HID_ROUTE(hid);
  for (const auto& c : kRegisterCases) {
    SCOPED_TRACE(testing::Message() << "register 0x" << std::hex << c.reg);
    ASSERT_EQ(0, fnDLLQX_Write_Register_ById(c.reg, c.value, 0));
    uint8_t value = static_cast<uint8_t>(~c.value);
    ASSERT_EQ(0, HidReadRegister(hid, c.reg, value));
    EXPECT_EQ(c.value, value) << "the HID route reads another register state than the SDK wrote";

    const uint8_t other = static_cast<uint8_t>(c.value ^ 0x3C);
    ASSERT_EQ(0, HidWriteRegister(hid, c.reg, other));
    ASSERT_EQ(0, SendHidZeroReport(hid));
    ASSERT_EQ(0, fnDLLQX_Read_Register_ById(c.reg, &value, 0));
    EXPECT_EQ(other, value) << "the SDK reads another register state than the HID route wrote";
  }
}

// The equalizer and 3D switches the SDK sets are bits of register 0x100, as
// the HID route reads it; bits the HID route sets are what the SDK reports.
TEST_F(Win32SdkDriver, FeatureSwitchesOfTheSdkAreTheRegisterOfTheHidRoute) {
  const struct {
    const char* name;
    PFN_DLLQX_SetEQ_OnOff_ById set;
    PFN_DLLQX_IsEQ_Enable_ById get;
    uint8_t bit;
  } cases[] = {{"equalizer", fnDLLQX_SetEQ_OnOff_ById, fnDLLQX_IsEQ_Enable_ById, 0x04},
               {"3D", fnDLLQX_Set3D_OnOff_ById, fnDLLQX_Is3D_Enable_ById, 0x80}};
  device::HidHandle hid = HidRoute();
  REQUIRE_HID_ROUTE(hid);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, c.set(1, 0));
    uint8_t reg = 0;
    ASSERT_EQ(0, HidReadRegister(hid, 0x100, reg));
    EXPECT_EQ(c.bit, reg & c.bit);

    ASSERT_EQ(0, HidWriteRegister(hid, 0x100, static_cast<uint8_t>(reg & ~c.bit)));
    ASSERT_EQ(0, SendHidZeroReport(hid));
    int enabled = -1;
    ASSERT_EQ(0, c.get(&enabled, 0));
    EXPECT_EQ(0, enabled);
  }
}

// An audio feature the SDK switches lives in the driver's model: the SDK reads
// it back, and the model's reset (through the driver's own model device)
// turns it off for the SDK too.
TEST_F(Win32SdkDriver, AudioFeatureLivesInTheDriversModel) {
  auto encOn = [] {
    int32_t first[AudioCommandPacket::kFirstReplyLength / 4] = {-1};
    uint8_t second[AudioCommandPacket::kSecondReplyLength] = {};
    const int result = NYX_AudioGetAll(AUDIO_FEATURE_ENC, AUDIO_SUB_GET_ALL, first, sizeof first, second, sizeof second);
    return result == 0 ? first[0] : -1;
  };
  ASSERT_EQ(0, encOn());
  ASSERT_EQ(0, NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, 1));
  EXPECT_EQ(1, encOn());
  const auto calls = model_.CallsOf("DLLQX_AudioCommand");
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(AUDIO_FEATURE_ENC, calls[1].args[0]);
  EXPECT_EQ(AUDIO_SUB_SET_ON_OFF, calls[1].args[1]);
  EXPECT_EQ(AudioCommandPacket::kLength, calls[1].args[2]);

  ASSERT_EQ(0, model_.Reset());
  EXPECT_EQ(0, encOn());
}

// A fault armed in the driver's model on an SDK entry point fails that call
// (6, nothing done) and only as often as armed; the device unplugged in the
// model is not present for the SDK (1) until it is plugged again.
TEST_F(Win32SdkDriver, FaultsAndPresenceOfTheDriversModelReachTheSdk) {
  const struct {
    const char* entryPoint;
    int (*call)();
  } cases[] = {
      {"DLLQX_Write_Register_ById", [] { return fnDLLQX_Write_Register_ById(0x230, 0x77, 0); }},
      {"DLLQX_Read_Register_ById", [] { uint8_t v = 0; return fnDLLQX_Read_Register_ById(0x230, &v, 0); }},
      {"DLLQX_SetActive_Device", [] { return fnDLLQX_SetActive_Device(kVendorId, kProductId); }},
      {"DLLQX_SetEQ_OnOff_ById", [] { return fnDLLQX_SetEQ_OnOff_ById(1, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entryPoint);
    ASSERT_EQ(0, fnDLLQX_Write_Register_ById(0x230, 0x11, 0));
    ASSERT_EQ(0, model_.ClearCallLog());
    ASSERT_EQ(0, model_.FailNext(c.entryPoint, 1));
    EXPECT_EQ(6, c.call());
    EXPECT_EQ(1u, model_.CallsOf(c.entryPoint).size()) << "the failed call is not logged";
    uint8_t value = 0;
    ASSERT_EQ(0, fnDLLQX_Read_Register_ById(0x230, &value, 0));
    EXPECT_EQ(0x11, value) << "a failed call changed the device";
    EXPECT_EQ(0, c.call()) << "the fault was armed for one call";
  }

  ASSERT_EQ(0, model_.Unplug());
  EXPECT_EQ(1, fnDLLQX_Write_Register_ById(0x230, 0x22, 0));
  EXPECT_EQ(1, fnDLLQX_SetActive_Device(kVendorId, kProductId));
  ASSERT_EQ(0, model_.Plug());
  EXPECT_EQ(0, fnDLLQX_Write_Register_ById(0x230, 0x22, 0));
  EXPECT_EQ(0, fnDLLQX_SetActive_Device(kVendorId, kProductId));
}

// The LED commands reach the controller at 0x3A only: another address is no
// answer (2), with the reach check made by the driver's model.
TEST_F(Win32SdkDriver, LedCommandsReachTheControllerOnly) {
  EXPECT_EQ(0, fnDLLQX_SetRGB_Mode(0x3A, 0, 1, 2, 100));
  EXPECT_EQ(2, fnDLLQX_SetRGB_Mode(0x20, 0, 1, 2, 100));
  const auto calls = model_.CallsOf("DLLQX_SetRGB_Mode");
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(0x3Au, calls[0].args[0]);
  EXPECT_EQ(0x20u, calls[1].args[0]);
}

// The driver takes an SDK call only whole: a block of another size is refused
// as a bad parameter, an unknown call answers 4, and neither is logged.
TEST_F(Win32SdkDriver, MalformedCallsAreRefusedByTheDriver) {
  HANDLE driver = CreateFileW(KESTIN_MODEL_LINK, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, driver);
  ASSERT_EQ(0, model_.ClearCallLog());
  VDevSdkCall call = {};
  call.op = kSdkCallEnter;
  std::strcpy(call.entryPoint, "DLLQX_Write_Register_ById");
  const struct {
    DWORD inSize, outSize;
  } sizes[] = {{0, sizeof call}, {sizeof call - 1, sizeof call}, {sizeof call, sizeof call - 1}, {sizeof call, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.inSize << " in, " << size.outSize << " out");
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(driver, KESTIN_MODEL_SDK_IOCTL, &call, size.inSize, &call, size.outSize, &returned,
                                 nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  EXPECT_TRUE(model_.CallsOf("DLLQX_Write_Register_ById").empty());

  call.op = 999;
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(driver, KESTIN_MODEL_SDK_IOCTL, &call, sizeof call, &call, sizeof call, &returned,
                              nullptr));
  EXPECT_EQ(sizeof call, returned);
  EXPECT_EQ(4, call.result);
  EXPECT_TRUE(model_.CallsOf("DLLQX_Write_Register_ById").empty());
  CloseHandle(driver);
}

// A button scan through the SDK runs on the driver's model: its first report
// gives the pin levels the SDK set there, delivered to the callback on a
// thread of the library; stopped, no report follows.
struct ButtonReports {
  static int WINAPI Callback(uint16_t vid, uint16_t pid, uint8_t* report, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> guard(lock);
    if (vid == kVendorId && pid == kProductId) reports.emplace_back(report, report + 5);
    threads.push_back(GetCurrentThreadId());
    return 0;
  }
  static size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return reports.size();
  }
  // A minute at most: a safety net for a scan that never reports.
  static bool WaitFor(size_t count) {
    for (const ULONGLONG end = GetTickCount64() + 60000; Count() < count && GetTickCount64() < end;) Sleep(10);
    return Count() >= count;
  }
  static std::mutex lock;
  static std::vector<std::vector<uint8_t>> reports;
  static std::vector<DWORD> threads;
};
std::mutex ButtonReports::lock;
std::vector<std::vector<uint8_t>> ButtonReports::reports;
std::vector<DWORD> ButtonReports::threads;

TEST_F(Win32SdkDriver, ButtonScanReportsThePinsOfTheDriversModel) {
  ASSERT_EQ(0, fnDLLQX_SetGpioModeEx_ById(9, 1, 0));
  ASSERT_EQ(0, fnDLLQX_SetGpioEx_ById(9, 1, 0));
  ASSERT_EQ(0, fnDLLQX_SetGpioModeEx_ById(2, 1, 0));
  ASSERT_EQ(0, fnDLLQX_SetGpioEx_ById(2, 1, 0));
  ASSERT_EQ(0, fnDLLQX_ScanButton_ById(kVendorId, kProductId, &ButtonReports::Callback, 1, 0));
  ASSERT_TRUE(ButtonReports::WaitFor(1)) << "no button report";
  ASSERT_EQ(0, fnDLLQX_ScanButton_ById(kVendorId, kProductId, nullptr, 0, 0));
  {
    std::lock_guard<std::mutex> guard(ButtonReports::lock);
    const std::vector<uint8_t>& report = ButtonReports::reports[0];
    EXPECT_EQ(0x04, report[2] & 0x04) << "GPIO 2 as the SDK set it";
    EXPECT_EQ(0x02, report[3] & 0x02) << "GPIO 9 as the SDK set it";
    EXPECT_NE(GetCurrentThreadId(), ButtonReports::threads[0]);
  }
  EXPECT_EQ(2u, model_.CallsOf("DLLQX_ScanButton_ById").size());
  Sleep(100);
  EXPECT_EQ(1u, ButtonReports::Count()) << "a report after the scan stopped";
}

}  // namespace
