/*
 * Lets register cases written against RegisterModel run on the virtual device. Nearly every call
 * goes straight to the one VirtualDeviceControl instance, so the state lives there and is shared
 * by all objects of this class. Resetting through one model therefore resets what the others see.
 */
#pragma once
// The register cases' handle on the virtual device: it sees everything.
#include "tests/panel/device/RegisterCases.h"
#include "tests/support/VirtualDeviceControl.h"

namespace registercases {

class VirtualRegisterModel final : public RegisterModel {
 public:
  std::string Cannot(Need) override { return ""; }
  int Reset() override { return vdev().Reset(); }
  int ClearCallLog() override { return vdev().ClearCallLog(); }
  uint8_t Register(uint16_t reg) override { return vdev().Register(reg); }
  int SetRegister(uint16_t reg, uint8_t value) override { return vdev().SetRegister(reg, value); }
  // The output reports as the device logged them (packed in the third argument).
  std::vector<Report> SentReports() override {
    std::vector<Report> reports;
    for (const auto& call : vdev().CallsOf("Hid.SetOutputReport")) reports.push_back(UnpackReport(call.args[2]));
    return reports;
  }
  uint32_t Counter(const char* name) override { return vdev().Counter(name); }
  int SetGpioInput(uint8_t pin, uint8_t level) override { return vdev().SetGpioInput(pin, level); }
  std::string PendingCommit() override { return vdev().PendingCommit(); }
  device::HidHandle WithReportLengths(device::HidHandle handle, uint16_t input, uint16_t output) override {
    // The lengths are set on the device, without naming the handle. Null reports that the setting
    // failed; the handle passed in is not closed then and remains the caller's to close.
    return vdev().SetReportLengths(input, output) == 0 ? handle : nullptr;
  }
  int FailNext(const char* operation, int count) override { return vdev().FailNext(operation, count); }

 private:
  static testsupport::VirtualDeviceControl& vdev() { return testsupport::VirtualDeviceControl::Get(); }
};

}  // namespace registercases
