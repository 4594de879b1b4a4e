#pragma once
// The register cases' handle on the device model behind the stand-in HID
// driver: registers are read and set with command reports of the test's own,
// sent with the HID class functions straight to the device (not through
// Calder's routes); the wire log, counters and faults come from the driver's
// model device, where the HID driver hands its reports to that same model.
// Other report lengths are the HID interfaces of their own that the HID
// driver answers with short reports (KestinHidLengths.h), found by Calder's
// own lookup; their reports reach the same model.
#include <windows.h>

#include "tests/panel/device/RegisterCases.h"
#include "tests/panel/device/routes/DriverModel.h"

namespace drivertest {

class DriverRegisterModel final : public registercases::RegisterModel {
 public:
  explicit DriverRegisterModel(DriverModel& model);
  ~DriverRegisterModel() override;
  DriverRegisterModel(const DriverRegisterModel&) = delete;
  DriverRegisterModel& operator=(const DriverRegisterModel&) = delete;

  // The device's HID interface, open for the test's own reports.
  bool Opened() const { return hid_ != INVALID_HANDLE_VALUE; }

  std::string Cannot(registercases::Need need) override;
  int Reset() override { return model_.Reset(); }
  int ClearCallLog() override { return model_.ClearCallLog(); }
  uint8_t Register(uint16_t reg) override;
  int SetRegister(uint16_t reg, uint8_t value) override;
  std::vector<registercases::Report> SentReports() override;
  uint32_t Counter(const char* name) override;
  int SetGpioInput(uint8_t pin, uint8_t level) override { return model_.SetGpioInput(pin, level); }
  std::string PendingCommit() override { return model_.PendingCommit(); }
  device::HidHandle WithReportLengths(device::HidHandle handle, uint16_t inputLength,
                                      uint16_t outputLength) override;
  int FailNext(const char* operation, int count) override { return model_.FailNext(operation, count); }

 private:
  // One output report with the five bytes given (the rest zero); 0 done.
  int Send(const registercases::Report& head);
  // Whether the model behind the control device logs the HID reports, and
  // with their bytes.
  void Probe();

  DriverModel& model_;
  HANDLE hid_ = INVALID_HANDLE_VALUE;
  device::HidHandle shortened_ = nullptr;  // the last interface with other report lengths
  std::string oneModel_;  // "" or why the HID reports do not reach the control device's model
  std::string wireLog_;   // "" or why the log does not show the reports' bytes
};

}  // namespace drivertest
