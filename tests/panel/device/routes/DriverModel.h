#pragma once
// Tests' handle on the device model inside the device stand-in driver, through
// the driver's own control device "\\.\KestinDeviceModel".
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "panel/device/routes/DeviceRoutes.h"
#include "tests/panel/device/ExtensionControlCases.h"

namespace drivertest {

class DriverModel final : public controlcases::ControlModel {
 public:
  // Waits up to timeoutMs for the driver's control device (an auto-start
  // driver comes up with the prefix's services).
  explicit DriverModel(DWORD timeoutMs = 60000);
  ~DriverModel() override;
  DriverModel(const DriverModel&) = delete;
  DriverModel& operator=(const DriverModel&) = delete;

  bool Loaded() const { return handle_ != INVALID_HANDLE_VALUE; }

  int Reset() override;
  int ClearCallLog() override;
  std::vector<controlcases::Call> CallsOf(const std::string& operation) override;
  int32_t Feature(const char* name) override;
  int FailNext(const char* operation, int count) override;
  int ControlAnswersNoData(int count) override;
  int SetDriverInstalled(bool installed) override;
  int Unplug() override;
  int Plug();
  // The next count input reports of the HID interface answer only length
  // data bytes (0 to 63) and succeed.
  int AnswerInputReportsShort(int count, int length);
  // The level that drives a GPIO pin from outside (a button or switch).
  int SetGpioInput(uint8_t pin, uint8_t level);
  // A GPIO pin's mode and latch as the device holds them; 0 read.
  int Pin(uint8_t pin, uint8_t& mode, uint8_t& latch);
  // The changes waiting for a commit report ("reg 0x100 gpio 9"), "" when
  // none; "?" when the model device does not answer.
  std::string PendingCommit();
  // Virtual 7.1 as the SDK library set it: on (-1 when the model device does
  // not answer) and its scalar.
  int32_t Virtual7ch1On();
  float Virtual7ch1Scalar();

 private:
  uint32_t Count(const char* operation);
  void Settle();
  int Command(uint32_t op, int32_t count, const char* name, uint32_t* values = nullptr, int32_t length = 0);
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Runs the drivers' RootDevice.exe with the arguments ("unplug", or "plug"
// and the drivers' folder); its exit code, or -1 when it did not run.
int RunRootDevice(const std::wstring& arguments);

// A suite that shares one handle on the driver's model; every test starts
// from the model's reset state.
class DriverModelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { model_ = new DriverModel(); }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_TRUE(model_->Loaded()) << "the device stand-in driver is not running in this prefix";
    ASSERT_EQ(0, model_->Reset());
  }
  static inline DriverModel* model_ = nullptr;
};

}  // namespace drivertest
