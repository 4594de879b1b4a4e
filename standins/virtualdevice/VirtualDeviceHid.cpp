// The virtual device's vendor HID interface: open, attributes, capabilities,
// and the command reports (select, write and read registers, GPIO, commit).
#include <cstring>

#include "standins/virtualdevice/ModelText.h"
#include "standins/virtualdevice/VirtualDeviceModel.h"

namespace vdev {

// Opens HID interfaces by path and runs the register and GPIO protocol carried in their reports.
// HidOpen turns a path into a handle holding a copy of the interface entry, and the later calls
// check that handle before they act. Output reports from both HidSetOutputReport and
// SdkOutputReport end in processReport, which changes registers and latches and remembers the last
// command. HidGetInputReport then builds its answer from that memory, so a register read needs a
// select report first.
int VirtualDevice::HidOpen(const wchar_t* path, uint32_t& handle) {
  handle = 0;
  if (!path) return kNotPresent;
  const int count = HidInterfaceCount();
  for (int i = 0; i < count; ++i) {
    HidInterfaceEntry entry;
    // The comparison ignores case, so the uppercase path from NotificationPath opens the same
    // interface as the lowercase one from enumeration.
    if (!HidInterface(i, entry) || !EqualNoCase(entry.path, path)) continue;
    handle = newHandle(false, &entry, i);
    return handle ? kOk : kFailed;
  }
  return kNotPresent;
}

// Skips the generation check on purpose of cleanup: a handle that died with an unplug can still be
// closed, which frees its slot.
int VirtualDevice::HidClose(uint32_t value) {
  Handle* h = handle(value, false);
  if (!h) return kNotPresent;
  h->used = false;
  return kOk;
}

// A handle on the device's own interface dies with an unplug, a reset or an
// identity change; a decoy's lives on.
#define VDEV_HID_HANDLE(h, value)                                              \
  Handle* h = handle(value, false);                                            \
  if (!h || (h->hid.isDevice && (h->generation != generation_ || !HidPresent()))) \
    return kNotPresent;

// Answers from the copy taken at open. That copy cannot go stale for the device, because an
// identity change ends its handles.
int VirtualDevice::HidAttributes(uint32_t value, uint16_t& vendorId, uint16_t& productId, uint16_t& version) {
  VDEV_HID_HANDLE(h, value)
  vendorId = h->hid.vendorId;
  productId = h->hid.productId;
  version = h->hid.version;
  return kOk;
}

int VirtualDevice::HidCaps(uint32_t value, uint16_t& usage, uint16_t& usagePage, uint16_t& inputLength,
                           uint16_t& outputLength, uint16_t& featureLength) {
  VDEV_HID_HANDLE(h, value)
  usage = h->hid.usage;
  usagePage = h->hid.usagePage;
  // The device's lengths are read live, so a test can change them under an open handle.
  inputLength = h->hid.isDevice ? inputLength_ : h->hid.inputLength;
  outputLength = h->hid.isDevice ? outputLength_ : h->hid.outputLength;
  featureLength = h->hid.featureLength;
  return kOk;
}

// Shared by the HID and SDK output paths, which check the length first, since the copy below reads
// a whole HidCommandReport.
int VirtualDevice::processReport(const uint8_t* r) {
  HidCommandReport report;
  std::memcpy(&report, r, sizeof report);
  if (report.reportId == 0 && report.marker == 0 && report.arg1 == 0 && report.arg2 == 0 && report.command == 0) {
    ++counters_.commitReports;
    commitArrived();
    return kOk;
  }
  if (report.marker != kHidMarker) return kOk;  // not a command: the chip ignores it
  if (report.command == kHidSelectRegister) {
    // The register number comes low byte first: arg1 0xCD with arg2 0x01 selects 0x1CD. The choice
    // stays for later writes and reads until another select.
    hidSelected_ = static_cast<uint16_t>(report.arg1 | (report.arg2 << 8));
    hidLastCommand_ = kHidSelectRegister;
  } else if (report.command == kHidWriteRegister && report.arg2 == 0x01) {
    registers_[hidSelected_] = report.arg1;
    // Accesses to this one register get a log entry of their own, since the report's entry does
    // not name the register.
    if (hidSelected_ == kRegFunction) logReportRegister("Report.WriteRegister", hidSelected_, report.arg1);
    hidLastCommand_ = kHidWriteRegister;
    changeWaitsForCommit(hidSelected_, 0);
  } else if (report.command == kHidReadGpio) {
    // Nothing is read yet; HidGetInputReport looks at the pins when the answer is fetched.
    hidLastCommand_ = kHidReadGpio;
  } else if ((report.command & 0xFC) == kHidWriteGpio && report.arg2 == 0xFF) {
    // Pins 0 to 7 come from arg1, pins 8 and 9 from the two low command bits. With arg1 0x05 and
    // low bits 2, pins 0, 2 and 9 go high. Input pins get a latch value too, but gpioLevel ignores
    // it until they become outputs.
    for (int pin = 0; pin < 8; ++pin) gpioLatch_[pin] = (report.arg1 >> pin) & 1;
    gpioLatch_[8] = report.command & 1;
    gpioLatch_[9] = (report.command >> 1) & 1;
    hidLastCommand_ = kHidWriteGpio;
    changeWaitsForCommit(-1, (1 << kGpioCount) - 1);
  }
  return kOk;
}

// Replaces any earlier report delay. A zero or negative count turns it off, and an exceptThread of
// 0 exempts nobody.
void VirtualDevice::DelayReportTo(uint16_t reg, uint32_t ms, int count, uint32_t exceptThread) {
  reportDelayRegister_ = reg;
  reportDelayMs_ = ms;
  reportDelayExceptThread_ = exceptThread;
  reportDelayRemaining_ = count < 0 ? 0 : count;
}

// Must run before the report is processed, and takes one use from the count only on a match. The
// exempt thread gets 0 and uses nothing up.
uint32_t VirtualDevice::TakeReportDelay(const uint8_t* r, uint32_t length, uint32_t threadId) {
  if (reportDelayRemaining_ <= 0 || !r || length < sizeof(HidCommandReport)) return 0;
  if (reportDelayExceptThread_ != 0 && reportDelayExceptThread_ == threadId) return 0;
  HidCommandReport report;
  std::memcpy(&report, r, sizeof report);
  // The write goes to the register its select chose before.
  if (report.marker != kHidMarker || report.command != kHidWriteRegister || report.arg2 != 0x01 ||
      hidSelected_ != reportDelayRegister_)
    return 0;
  --reportDelayRemaining_;
  return reportDelayMs_;
}

int VirtualDevice::HidSetOutputReport(uint32_t value, const uint8_t* report, uint32_t length) {
  VDEV_HID_HANDLE(h, value)
  if (!report) return kBadArgument;
  if (!h->hid.isDevice) return kFailed;  // the decoys take no output reports
  // The length must equal the full report length here, whereas SdkOutputReport also takes shorter
  // reports down to the size of the command.
  if (length != outputLength_ || length < sizeof(HidCommandReport) || report[0] != 0) return kBadArgument;
  ++counters_.hidOutputReports;
  return processReport(report);
}

int VirtualDevice::HidGetInputReport(uint32_t value, uint8_t* report, uint32_t length) {
  VDEV_HID_HANDLE(h, value)
  if (!report) return kBadArgument;
  if (!h->hid.isDevice) return kFailed;
  if (length != inputLength_ || length < sizeof(HidCommandReport) || report[0] != 0) return kBadArgument;
  ++counters_.hidInputReports;
  // Cleared after the report ID check, so after a register write the answer holds just the marker
  // and the command, with no data bytes.
  std::memset(report, 0, length);
  report[1] = kHidMarker;
  report[4] = hidLastCommand_;
  if (hidLastCommand_ == kHidSelectRegister) {
    report[2] = registers_[hidSelected_];
    if (hidSelected_ == kRegFunction) logReportRegister("Report.ReadRegister", hidSelected_, report[2]);
  } else if (hidLastCommand_ == kHidReadGpio || hidLastCommand_ == kHidWriteGpio) {
    uint8_t levels[kButtonReportSize];  // the pin levels as a button report carries them
    currentButtonReport(levels);
    report[2] = levels[2];
    // Bits 2-7 of byte 3 carry other status; only bits 0 and 1 are GPIO 8 and 9.
    report[3] = static_cast<uint8_t>(0xA8 | levels[3]);
  }
  return kOk;
}

int VirtualDevice::SdkOutputReport(const uint8_t* data, int length) {
  if (!HidPresent()) return kNotPresent;
  if (!data || length < static_cast<int>(sizeof(HidCommandReport)) || length > outputLength_) return kBadArgument;
  ++counters_.sdkOutputReports;
  return processReport(data);
}

}  // namespace vdev
