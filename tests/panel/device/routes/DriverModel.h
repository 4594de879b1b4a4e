#pragma once
// Tests' handle on the device model inside the device stand-in driver, through
// the driver's own control device "\\.\KestinDeviceModel".
#include <windows.h>

#include "tests/device/ExtensionControlCases.h"

namespace drivertest {

class DriverModel final : public controlcases::ControlModel {
 public:
  // Waits up to timeoutMs for the driver's control device (an auto-start
  // driver comes up with the prefix's services).
  explicit DriverModel(DWORD timeoutMs = 10000);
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

 private:
  uint32_t Count(const char* operation);
  void Settle();
  int Command(uint32_t op, int32_t count, const char* name, uint32_t* values = nullptr);
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace drivertest
