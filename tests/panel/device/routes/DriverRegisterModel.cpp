/*
 * Reads and sets the device's registers with raw HID command reports, and judges what was sent
 * from the call log of the DriverModel it borrows. The constructor opens the interface and probes
 * at once, which fixes the reasons Cannot gives later and leaves the log empty. Commands go
 * through Send, which reopens the interface once when a report fails. Register and SetRegister add
 * reports of their own to that log, so a test takes SentReports or Counter before calling them.
 */
#include "tests/panel/device/routes/DriverRegisterModel.h"

#include <setupapi.h>

#include <cstring>

#include "standins/kestin-device/KestinHidLengths.h"

extern "C" {
#include <hidsdi.h>
}

namespace drivertest {
namespace {

constexpr DWORD kReportLength = 65;  // the report ID byte and 64 data bytes

// The first present HID interface with the device's IDs, opened with the
// system's own functions; INVALID_HANDLE_VALUE when there is none.
HANDLE OpenDeviceInterface() {
  GUID hidClass{};
  HidD_GetHidGuid(&hidClass);
  HDEVINFO set = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  HANDLE found = INVALID_HANDLE_VALUE;
  SP_DEVICE_INTERFACE_DATA item = {sizeof item};
  for (DWORD i = 0; found == INVALID_HANDLE_VALUE && SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, i, &item);
       ++i) {
    DWORD size = 0;
    // Without a buffer this call fails by design and yields only the size needed. The cbSize set
    // below is the fixed structure's size, not the buffer's; the second call refuses any other
    // value.
    SetupDiGetDeviceInterfaceDetailW(set, &item, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<unsigned char> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &item, detail, size, nullptr, nullptr)) continue;
    HANDLE handle = CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    HIDD_ATTRIBUTES attributes = {sizeof attributes};
    if (HidD_GetAttributes(handle, &attributes) && attributes.VendorID == registercases::kVid &&
        attributes.ProductID == registercases::kPid) {
      found = handle;
    } else {
      CloseHandle(handle);
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

}  // namespace

// Found out at once: the probe clears the call log.
DriverRegisterModel::DriverRegisterModel(DriverModel& model) : model_(model), hid_(OpenDeviceInterface()) { Probe(); }

DriverRegisterModel::~DriverRegisterModel() {
  CloseHidDevice(shortened_);
  if (hid_ != INVALID_HANDLE_VALUE) CloseHandle(hid_);
}

device::HidHandle DriverRegisterModel::WithReportLengths(device::HidHandle handle, uint16_t inputLength,
                                                         uint16_t outputLength) {
  // One such handle is kept at a time: a further call closes the one returned before, and the
  // destructor closes the last, so the caller must not. Clearing the field keeps a closed handle
  // from being closed twice when the loop sets no new one.
  CloseHidDevice(shortened_);
  shortened_ = nullptr;
  for (const KestinHidLengths& lengths : kKestinHidLengths) {
    if (lengths.inputLength != inputLength || lengths.outputLength != outputLength) continue;
    if (lengths.productId == KESTIN_HID_OWN_PID) return handle;
    shortened_ = FindHidDevice(registercases::kVid, lengths.productId);
    return shortened_;
  }
  return nullptr;
}

int DriverRegisterModel::Send(const registercases::Report& head) {
  unsigned char report[kReportLength] = {};
  std::memcpy(report, head.data(), head.size());
  if (HidD_SetOutputReport(hid_, report, kReportLength)) return 0;
  // The device was unplugged and plugged again since the interface was
  // opened: the one there now.
  if (hid_ != INVALID_HANDLE_VALUE) CloseHandle(hid_);
  hid_ = OpenDeviceInterface();
  // The failed call had a writable buffer, so the five bytes are put in again before the single
  // retry.
  std::memcpy(report, head.data(), head.size());
  return HidD_SetOutputReport(hid_, report, kReportLength) ? 0 : 1;
}

// The select report carries the register's low byte first: 0x18B goes out as 0x8B, 0x01. The input
// report then answers for that register, with the value in the second data byte, after the report
// ID. A failed report gives 0 too, the same as a register holding 0.
uint8_t DriverRegisterModel::Register(uint16_t reg) {
  if (Send({0, 0x60, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), 0x10}) != 0) return 0;
  unsigned char report[kReportLength] = {};
  return HidD_GetInputReport(hid_, report, kReportLength) ? report[2] : 0;
}

int DriverRegisterModel::SetRegister(uint16_t reg, uint8_t value) {
  if (Send({0, 0x60, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), 0x10}) != 0) return 1;
  // This report carries the value but no register number, so it depends on the select sent just
  // before.
  return Send({0, 0x60, value, 0x01, 0x20});
}

void DriverRegisterModel::Probe() {
  // A selection of a register no case uses, sent with the log cleared.
  const registercases::Report probe = {0, 0x60, 0xA5, 0x02, 0x10};
  std::vector<controlcases::Call> calls;
  // The log is cleared first so that what it shows comes from the probe. A failure in either step
  // leaves calls empty and counts as a separate model.
  if (model_.ClearCallLog() == 0 && Send(probe) == 0) calls = model_.CallsOf("Hid.SetOutputReport");
  if (calls.empty()) {
    oneModel_ = "the HID driver answers its reports from a device model of its own, not the one behind the "
                "control device and the model device";
  } else if (registercases::UnpackReport(calls.back().args[2]) != probe) {
    wireLog_ = "the driver's model logs its HID reports without their bytes";
  }
  model_.ClearCallLog();
}

std::string DriverRegisterModel::Cannot(registercases::Need need) {
  using registercases::Need;
  switch (need) {
    case Need::kWireLog:
      // The separate model is named first: wireLog_ is set only when the probe was logged, so it
      // is empty in that case.
      return !oneModel_.empty() ? oneModel_ : wireLog_;
    case Need::kReportFaults:
    case Need::kOutsideLevels:
    case Need::kPendingCommit:
      return oneModel_;
    case Need::kReportLengths:
      return "";
  }
  return "unknown need";
}

std::vector<registercases::Report> DriverRegisterModel::SentReports() {
  std::vector<registercases::Report> reports;
  for (const auto& call : model_.CallsOf("Hid.SetOutputReport")) {
    reports.push_back(registercases::UnpackReport(call.args[2]));
  }
  return reports;
}

// Counted from the log (since the last reset or clear of it): the model's
// counters are not reachable through the model device.
uint32_t DriverRegisterModel::Counter(const char* name) {
  const std::string counter = name;
  if (counter == "HidOutputReports") return static_cast<uint32_t>(model_.CallsOf("Hid.SetOutputReport").size());
  if (counter == "HidInputReports") return static_cast<uint32_t>(model_.CallsOf("Hid.GetInputReport").size());
  if (counter == "CommitReports") {
    uint32_t commits = 0;
    // A commit is five zero bytes, and each match adds 1: one select and one commit give
    // HidOutputReports 2 and CommitReports 1.
    for (const auto& report : SentReports()) commits += report == registercases::Report{0, 0, 0, 0, 0};
    return commits;
  }
  return 0;
}

}  // namespace drivertest
