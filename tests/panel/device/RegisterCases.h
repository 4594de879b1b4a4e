#pragma once
// The register cases over the vendor HID interface (register writes and reads
// on the wire, GPIO levels, the equalizer and 3D registers, the function bits,
// the commit report, short reports, failing steps, concurrent writers), run
// against whatever answers the HID interface: the virtual device's seam, or a
// HID driver hosting the same device model behind Calder's Win32 routes. Each
// side supplies its handle on the model behind the interface.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"

namespace registercases {

constexpr uint16_t kVid = 0x1D6F;
constexpr uint16_t kPid = 0x72A4;

// The first five bytes of an output report.
using Report = std::array<uint8_t, 5>;

// A report as a device model's call log keeps it: the four bytes after the
// report ID packed in one argument, lowest first.
inline Report UnpackReport(uint32_t packed) {
  return Report{0, static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                static_cast<uint8_t>(packed >> 24)};
}

// What a case needs from a side beyond registers; a side that cannot give it
// names the reason and the case skips that part.
enum class Need {
  kWireLog,        // the output reports as the device received them, and the report counters
  kOutsideLevels,  // the levels that drive the GPIO pins from outside
  kPendingCommit,  // the changes waiting for a commit report
  kReportLengths,  // report lengths other than the interface's own
  kReportFaults,   // a failing output or input report on the device's side
};

class RegisterModel {
 public:
  virtual ~RegisterModel() = default;
  // "" when the side can do what the need names, else why it cannot.
  virtual std::string Cannot(Need need) = 0;
  virtual int Reset() = 0;
  virtual int ClearCallLog() = 0;
  // A register of the device, read and set without the code under test.
  virtual uint8_t Register(uint16_t reg) = 0;
  virtual int SetRegister(uint16_t reg, uint8_t value) = 0;
  // kWireLog: the output reports received since the log was cleared, oldest
  // first; "HidOutputReports", "HidInputReports" and "CommitReports".
  virtual std::vector<Report> SentReports() = 0;
  virtual uint32_t Counter(const char* name) = 0;
  // kOutsideLevels.
  virtual int SetGpioInput(uint8_t pin, uint8_t level) = 0;
  // kPendingCommit: "" when nothing waits for a commit report.
  virtual std::string PendingCommit() = 0;
  // kReportLengths: a handle on the device's HID interface whose reports have
  // these lengths (with the report ID byte): the handle given, its device's
  // lengths changed, or the side's own handle on an interface with these
  // lengths, valid until the next call; null when there is none. The device's
  // own lengths (65, 65) give back the handle given.
  virtual device::HidHandle WithReportLengths(device::HidHandle handle, uint16_t inputLength,
                                              uint16_t outputLength) = 0;
  // kReportFaults: the next count calls of "Hid.SetOutputReport" or
  // "Hid.GetInputReport" fail on the device's side.
  virtual int FailNext(const char* operation, int count) = 0;
};

// Passes every call to the selected route, failing the n-th call (1-based)
// of the chosen kind.
class FailingHidRoute : public device::HidRoute {
 public:
  enum Kind { kNone, kCaps, kOutput, kInput };
  void FailAt(Kind kind, int n) {
    kind_ = kind;
    at_ = n;
    seen_ = 0;
  }
  int ListInterfaces(std::vector<std::wstring>& paths) override { return device::Hid().ListInterfaces(paths); }
  int Open(const std::wstring& path, device::HidHandle& handle) override { return device::Hid().Open(path, handle); }
  int GetAttributes(device::HidHandle handle, device::HidAttributes& attributes) override {
    return device::Hid().GetAttributes(handle, attributes);
  }
  int GetCaps(device::HidHandle handle, device::HidCaps& caps) override {
    if (Fails(kCaps)) return device::kRouteFailed;
    return device::Hid().GetCaps(handle, caps);
  }
  int SetOutputReport(device::HidHandle handle, const uint8_t* report, size_t length) override {
    if (Fails(kOutput)) return device::kRouteFailed;
    return device::Hid().SetOutputReport(handle, report, length);
  }
  int GetInputReport(device::HidHandle handle, uint8_t* report, size_t length) override {
    if (Fails(kInput)) return device::kRouteFailed;
    return device::Hid().GetInputReport(handle, report, length);
  }
  void Close(device::HidHandle handle) override { device::Hid().Close(handle); }

 private:
  bool Fails(Kind kind) { return kind == kind_ && ++seen_ == at_; }
  Kind kind_ = kNone;
  int at_ = 0;
  int seen_ = 0;
};

// The cases. Those given a handle use the device's HID interface open on it;
// the others find the interface themselves, as the main window's operations do.
void ExpectRegisterWriteAndReadOnTheWire(RegisterModel& model, device::HidHandle handle);
void ExpectGpioLevelsBothWays(RegisterModel& model, device::HidHandle handle);
void ExpectEqualizerRegistersCarryGainsAndFlags(RegisterModel& model, device::HidHandle handle);
void ExpectThreeDRegisters(RegisterModel& model, device::HidHandle handle);
void ExpectBandRegistersKeepTheFlagNibble(RegisterModel& model);
void ExpectFunctionRegisterBits(RegisterModel& model);
void ExpectCommitIsFiveZeroBytes(RegisterModel& model);
void ExpectShortReportsRefusedBeforeAnythingIsSent(RegisterModel& model, device::HidHandle handle);
void ExpectFailingStepCodes(device::HidHandle handle);
void ExpectSixthEqualizerWriteFailingLeavesTheRest(RegisterModel& model);
void ExpectMainWindowOperationStepCodes(RegisterModel& model);
void ExpectDeviceReportFaultsReachTheCaller(RegisterModel& model);
// rounds: how many times each thread goes round (fewer where each report
// takes a driver's round trip).
void ExpectConcurrentWritersKeepTheirRegisters(RegisterModel& model, int rounds = 300);
void ExpectCommitWaitsForASelectedRegistersWrite(RegisterModel& model, int rounds = 600);
void ExpectReportCounts(RegisterModel& model);
// With the device's HID interface gone: the main window's operations give 1
// and send nothing.
void ExpectNoInterfaceSendsNothing(RegisterModel& model);

}  // namespace registercases
