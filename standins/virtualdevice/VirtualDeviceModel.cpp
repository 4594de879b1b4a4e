// The virtual device: power-on state, identity and presence, enumeration,
// call log and faults, registers, GPIO, I2C and the button reports.
#include "standins/virtualdevice/VirtualDeviceModel.h"

#include <cstring>
#include <cwchar>

#include "standins/virtualdevice/ModelText.h"

namespace vdev {

// Holds the state of the simulated device and answers enumeration, register, GPIO, I2C and button
// calls from it. Reset sets the stored memories first and then powers up the chip, while Plug
// repeats just the power-up, so memory contents survive a replug. Enter logs a call, may trigger a
// planned unplug and reports a planned fault. A generation number, raised when the device goes
// away or changes identity, ends the handles opened on it. Pin changes become button reports in a
// ring queue that TakeButtonReport empties.
const Guid kGuidHidInterface = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
const Guid kGuidAudioInterface = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
const Guid kGuidCaptureInterface = {0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
const Guid kGuidClassHid = {0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};
const Guid kGuidClassMedia = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const Guid kGuidClassUsb = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
namespace {
const Guid kGuidClassSystem = {0x4D36E97D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Preset records as the configuration memory stores them: 12-bit gains in
// pairs, the flag nibble in the high half of byte 7.
void PackPreset(uint8_t* record, const uint16_t gains[5], uint8_t flags, uint8_t extra, uint8_t presetFlag) {
  // Two 12-bit gains share three bytes, low bits first. Gains 1536 (0x600) and 1280 (0x500) become
  // 00 06 50.
  record[0] = static_cast<uint8_t>(gains[0] & 0xFF);
  record[1] = static_cast<uint8_t>(((gains[0] >> 8) & 0x0F) | ((gains[1] & 0x0F) << 4));
  record[2] = static_cast<uint8_t>((gains[1] >> 4) & 0xFF);
  record[3] = static_cast<uint8_t>(gains[2] & 0xFF);
  record[4] = static_cast<uint8_t>(((gains[2] >> 8) & 0x0F) | ((gains[3] & 0x0F) << 4));
  record[5] = static_cast<uint8_t>((gains[3] >> 4) & 0xFF);
  record[6] = static_cast<uint8_t>(gains[4] & 0xFF);
  // The fifth gain has no partner, so the free high half of this byte carries the flags.
  record[7] = static_cast<uint8_t>(((gains[4] >> 8) & 0x0F) | (flags & 0xF0));
  std::memset(record + 8, 0, 6);
  record[14] = extra;
  record[15] = presetFlag;
}

// The IDs of the devices that stand beside the virtual device.
struct DecoyDevice {
  // The entry is listed while this bit is set in decoys_.
  uint32_t bit;
  const Guid* setupClass;
  // Most specific ID first; unused places are null and PresentDevice skips them.
  const wchar_t* hardwareIds[3];
  const wchar_t* instanceId;
};
// The order here is the enumeration order, with each enabled entry coming before the virtual
// device's own.
const DecoyDevice kDecoyDevices[] = {
    {kDecoyHidMouse, &kGuidClassHid, {L"HID\\VID_845E&PID_0001&REV_0100", L"HID\\VID_845E&PID_0001", L"HID_DEVICE_SYSTEM_MOUSE"},
     L"HID\\VID_845E&PID_0001\\1&2D595CA7&0&0000"},
    {kDecoyHidKeyboard, &kGuidClassHid, {L"HID\\VID_845E&PID_0002&REV_0100", L"HID\\VID_845E&PID_0002", L"HID_DEVICE_SYSTEM_KEYBOARD"},
     L"HID\\VID_845E&PID_0002\\1&2D595CA7&0&0001"},
    {kDecoyOtherVendor, &kGuidClassMedia, {L"USB\\VID_0ACE&PID_1234&REV_0100&MI_00", L"USB\\VID_0ACE&PID_1234&MI_00", nullptr},
     L"USB\\VID_0ACE&PID_1234&MI_00\\6&11A2B3C4&0&0000"},
    {kDecoySameVendorHid, &kGuidClassHid, {L"HID\\VID_1D6F&PID_7201&REV_0100&MI_03", L"HID\\VID_1D6F&PID_7201&MI_03", nullptr},
     L"HID\\VID_1D6F&PID_7201&MI_03\\7&3B4C5D6E&0&0000"},
};

// HID interfaces of the decoys, in enumeration order.
struct DecoyHid {
  uint32_t bit;
  const wchar_t* path;
  uint16_t vendorId, productId, usage, usagePage, inputLength, outputLength;
};
// The other vendor's audio decoy has no entry here, so it adds no HID interface. Numbers after the
// path follow the field order: vendor, product, usage, usage page, input and output length.
const DecoyHid kDecoyHids[] = {
    {kDecoyHidMouse, L"\\\\?\\hid#vid_845e&pid_0001#1&2d595ca7&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
     0x845E, 0x0001, 2, 1, 5, 0},
    {kDecoyHidKeyboard, L"\\\\?\\hid#vid_845e&pid_0002#1&2d595ca7&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}",
     0x845E, 0x0002, 6, 1, 9, 2},
    {kDecoySameVendorHid, L"\\\\?\\hid#vid_1d6f&pid_7201&mi_03#7&3b4c5d6e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
     0x1D6F, 0x7201, 1, 0xFF00, 65, 65},
};

}  // namespace

// Compared field by field, so padding in the structure could not affect the result.
bool SameGuid(const Guid& a, const Guid& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

VirtualDevice::VirtualDevice() { Reset(); }

// Sets the contents that outlast a loss of power. Plug does not call this, so what was written to
// these memories is still there after a replug.
void VirtualDevice::powerOnMemories() {
  // Bytes that are not set below read as 0xFF.
  std::memset(configMemory_, 0xFF, sizeof configMemory_);
  configMemory_[0x8D] = 0x01;  // stored gains valid
  configMemory_[0x8E] = 0x10;  // preset 1 selected
  std::memset(presetMemory_, 0xFF, sizeof presetMemory_);
  static const uint16_t kGains[4][5] = {{1024, 1024, 1024, 1024, 1024},
                                        {1536, 1280, 1024, 1024, 1024},
                                        {1024, 1024, 1024, 1280, 1536},
                                        {768, 1024, 1280, 1024, 768}};
  static const uint8_t kFlags[4] = {0x00, 0x00, 0x00, 0x10};
  for (int p = 0; p < 4; ++p) {
    // Each preset takes 16 bytes, so preset index 2 starts at 0x20. The last one alone gets a flag
    // nibble of 1 and a final byte of 0x80.
    PackPreset(presetMemory_ + 16 * p, kGains[p], kFlags[p], 0, p == 3 ? 0x80 : 0);
  }
  led_.PowerOn();
}

// Puts the volatile state back to its start values on Reset and on Plug. The input levels in
// gpioInput_ are left alone, since they come from outside the chip.
void VirtualDevice::powerUpChip() {
  commitArrived();
  std::memset(registers_, 0, sizeof registers_);
  registers_[kRegFunction] = 0x05;  // LED bracket bit and EQ enable
  for (int band = 0; band < 5; ++band) {
    // Each band holds its gain in two registers, low byte first: 0x00 and 0x04 make 0x0400, which
    // is 1024. Band 4 uses 0x128 and 0x129.
    registers_[0x120 + 2 * band] = 0x00;  // gain 1024
    registers_[0x121 + 2 * band] = 0x04;
  }
  registers_[0x18A] = 0x01;
  registers_[0x18B] = 0x88;
  registers_[0x18C] = 0x88;
  registers_[0x1CD] = 0xAA;
  registers_[0x1CE] = 0xAA;
  for (int pin = 0; pin < kGpioCount; ++pin) {
    gpioMode_[pin] = 0;   // input
    gpioLatch_[pin] = 0;
  }
  hidLastCommand_ = 0;
  hidSelected_ = 0;
  // The active IDs are carried over the clearing of the features, so a replug keeps them. Reset
  // clears features_ beforehand, so there they start empty.
  const uint16_t activeVendor = features_.activeVendorId, activeProduct = features_.activeProductId;
  features_ = {};
  features_.activeVendorId = activeVendor;
  features_.activeProductId = activeProduct;
  static const uint8_t kEncParams[kEncParamSize] = {0x01, 0x00, 0x10, 0x00, 0x80, 0x3E, 0x00, 0x00,
                                                    0x0F, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  // The level that GetFeatures reports is read from offset 8 of this block.
  std::memcpy(features_.encParams, kEncParams, sizeof kEncParams);
  features_.virtual7ch1Scalar = 2.0f;
  led_.PowerUp();  // the LED controller runs its start effect from the EEPROM again
  // Both microphones return to their defaults, so volume, mute and gain settings do not survive a
  // replug.
  mic_ = {};
  mic_.volumeStep = 75;
  mic_.autoGainPresent = 1;
  otherMic_ = {};
  otherMic_.volumeStep = 50;
  otherMic_.autoGainPresent = 1;
}

// Returns the model to a known start between tests, with the device plugged in, the decoys on and
// no faults, delays or planned unplug left.
void VirtualDevice::Reset() {
  SetIdentity(kDefaultVendorId, kDefaultProductId, nullptr);
  decoys_ = kDecoyAll;
  captureDescription_[0] = L'\0';
  plugged_ = true;
  hidPresent_ = true;
  driverInstalled_ = true;
  inputLength_ = outputLength_ = kHidReportLength;
  for (int pin = 0; pin < kGpioCount; ++pin) gpioInput_[pin] = 1;  // buttons pulled up, released
  features_ = {};
  // The memories must be set before the chip powers up, because the LED controller reads its start
  // effect from the EEPROM.
  powerOnMemories();
  powerUpChip();
  scanCallback_ = nullptr;
  scanVendorId_ = scanProductId_ = 0;
  queueHead_ = queueCount_ = 0;
  // Slots are freed here, so values handed out earlier no longer resolve.
  for (Handle& h : handles_) h.used = false;
  ++generation_;
  logTotal_ = 0;
  for (Fault& f : faults_) f.remaining = 0;
  for (Fault& d : delays_) d.remaining = 0;
  reportDelayRemaining_ = 0;
  ledFaultRemaining_ = 0;
  probeUnanswered_ = 0;
  controlNoData_ = 0;
  counters_ = {};
  unplugAtCount_ = 0;
  unplugChangeCount_ = 0;
  commitArrived();
  sound.Reset();
}

// ---- calls, log and faults ----

bool VirtualDevice::Enter(const char* operation, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
                          uint32_t threadId, uint32_t timeMs, uint32_t timeout, uint32_t reportId) {
  if (!operation) operation = "";
  // The log is a ring: logTotal_ keeps growing and its remainder picks the slot, so the newest
  // entry overwrites the oldest once the log is full.
  CallLogEntry& entry = log_[logTotal_ % kLogCapacity];
  CopyText(entry.operation, kOperationChars, operation);
  entry.args[0] = a0;
  entry.args[1] = a1;
  entry.args[2] = a2;
  entry.args[3] = a3;
  entry.threadId = threadId;
  entry.timeMs = timeMs;
  entry.timeout = timeout;
  entry.reportId = reportId;
  ++logTotal_;
  // Comes after the log entry and before the fault check, so the call that pulls the device is
  // itself logged and may still be told to fail.
  checkUnplugAt(operation);
  for (Fault& f : faults_) {
    if (f.remaining > 0 && std::strcmp(f.operation, operation) == 0) {
      // One matching call uses up one planned failure, and true tells the caller to fail this
      // call.
      --f.remaining;
      return true;
    }
  }
  return false;
}

// Adds an entry for a register access inside a report. It bypasses Enter, so it neither advances a
// planned unplug nor uses up a fault.
void VirtualDevice::logReportRegister(const char* operation, uint16_t reg, uint8_t value) {
  uint32_t threadId = 0, timeMs = 0;
  if (logTotal_ > 0) {
    // Thread and time are borrowed from the newest entry, so the report's own call has to be
    // logged first. With an empty log both stay 0.
    const CallLogEntry& report = log_[(logTotal_ - 1) % kLogCapacity];
    threadId = report.threadId;
    timeMs = report.timeMs;
  }
  CallLogEntry& entry = log_[logTotal_ % kLogCapacity];
  CopyText(entry.operation, kOperationChars, operation);
  entry.args[0] = reg;
  entry.args[1] = value;
  entry.args[2] = 0;
  entry.args[3] = 0;
  entry.threadId = threadId;
  entry.timeMs = timeMs;
  entry.timeout = 0;
  entry.reportId = 0;
  ++logTotal_;
}

// A second request for the same operation replaces its count instead of adding to it, and zero or
// less cancels it. When no slot is free the request is dropped.
void VirtualDevice::FailNext(const char* operation, int count) {
  if (!operation || !*operation) return;
  Fault* free = nullptr;
  for (Fault& f : faults_) {
    if (f.remaining > 0 && std::strcmp(f.operation, operation) == 0) {
      f.remaining = count < 0 ? 0 : count;
      return;
    }
    // Remembers the first free slot but goes on searching, because a later slot may already hold
    // this operation.
    if (!free && f.remaining <= 0) free = &f;
  }
  if (free && count > 0) {
    CopyText(free->operation, kOperationChars, operation);
    free->remaining = count;
  }
}

void VirtualDevice::FailLedEepromAt(uint8_t address, int kind, int count) {
  ledFaultAddress_ = address;
  ledFaultKind_ = kind;
  ledFaultRemaining_ = count < 0 ? 0 : count;
}

// Kind and EEPROM address must both match before one planned failure is used up.
bool VirtualDevice::ledFaultHits(int kind, uint8_t address) {
  if (ledFaultRemaining_ <= 0 || ledFaultKind_ != kind || ledFaultAddress_ != address) return false;
  --ledFaultRemaining_;
  return true;
}

// Works like FailNext, with a delay and an exempt thread stored beside the count.
void VirtualDevice::DelayNext(const char* operation, uint32_t ms, int count, uint32_t exceptThread) {
  if (!operation || !*operation) return;
  Fault* free = nullptr;
  for (Fault& d : delays_) {
    if (d.remaining > 0 && std::strcmp(d.operation, operation) == 0) {
      d.remaining = count < 0 ? 0 : count;
      d.delayMs = ms;
      d.exceptThread = exceptThread;
      return;
    }
    if (!free && d.remaining <= 0) free = &d;
  }
  if (free && count > 0) {
    CopyText(free->operation, kOperationChars, operation);
    free->remaining = count;
    free->delayMs = ms;
    free->exceptThread = exceptThread;
  }
}

// Returns the delay rather than waiting, so the caller does the sleeping.
uint32_t VirtualDevice::TakeDelay(const char* operation, uint32_t threadId) {
  if (!operation) return 0;
  for (Fault& d : delays_) {
    if (d.remaining > 0 && std::strcmp(d.operation, operation) == 0) {
      // The exempt thread passes without using up the count; 0 means that no thread is exempt.
      if (d.exceptThread != 0 && d.exceptThread == threadId) return 0;
      --d.remaining;
      return d.delayMs;
    }
  }
  return 0;
}

bool VirtualDevice::Call(uint32_t index, CallLogEntry& entry) const {
  // Rejects calls not made yet and those already overwritten in the ring.
  if (index >= logTotal_ || index < FirstKeptCall()) return false;
  entry = log_[index % kLogCapacity];
  return true;
}

// ---- identity and presence ----

int VirtualDevice::SetIdentity(uint16_t vendorId, uint16_t productId, const wchar_t* firstHardwareId) {
  vendorId_ = vendorId;
  productId_ = productId;
  if (firstHardwareId && *firstHardwareId) {
    CopyText(firstHardwareId_, kTextChars, firstHardwareId);
  } else {
    // Without a given ID the usual one is built: 0x1D6F and 0x7201 give
    // USB\VID_1D6F&PID_7201&REV_0100&MI_00. A given ID changes just the first hardware ID of the
    // audio function.
    std::swprintf(firstHardwareId_, kTextChars, L"USB\\VID_%04X&PID_%04X&REV_0100&MI_00", vendorId, productId);
  }
  ++generation_;  // another device: what was open belongs to the old one
  return kOk;
}

// Open device handles see the new lengths at once, because the report calls compare against these
// fields.
void VirtualDevice::SetReportLengths(uint16_t inputLength, uint16_t outputLength) {
  inputLength_ = inputLength;
  outputLength_ = outputLength;
}

void VirtualDevice::fillDeviceChange(DeviceChange& change, bool arrival, const Guid& cls) const {
  change.arrival = arrival;
  change.interfaceClass = cls;
  NotificationPath(cls, change.path, kTextChars);
}

// The caller's array needs room for two changes. Returns how many were filled, 0 when the device
// was already plugged in.
int VirtualDevice::Plug(bool withHid, DeviceChange* changes) {
  if (plugged_) return 0;
  plugged_ = true;
  hidPresent_ = withHid;
  powerUpChip();
  int n = 0;
  // Arrivals announce audio before HID; Unplug reports the removals in the opposite order.
  fillDeviceChange(changes[n++], true, kGuidAudioInterface);
  if (withHid) fillDeviceChange(changes[n++], true, kGuidHidInterface);
  return n;
}

// Needs room for two changes, and does nothing on a device already unplugged.
int VirtualDevice::Unplug(DeviceChange* changes) {
  if (!plugged_) return 0;
  int n = 0;
  // The changes are filled while the old state still stands, so the HID removal is reported only
  // if that interface was there.
  if (hidPresent_) fillDeviceChange(changes[n++], false, kGuidHidInterface);
  fillDeviceChange(changes[n++], false, kGuidAudioInterface);
  plugged_ = false;
  queueHead_ = queueCount_ = 0;
  // Ends the device's open HID handles. Plug need not raise it again, so they stay dead after a
  // replug.
  ++generation_;
  commitArrived();  // what was waiting is lost with the power
  return n;
}

int VirtualDevice::SetHidPresent(bool present, DeviceChange* changes) {
  if (!plugged_ || hidPresent_ == present) return 0;
  hidPresent_ = present;
  // Removal ends the open handles. A later arrival leaves the number alone, as the old handles are
  // already behind it.
  if (!present) ++generation_;
  fillDeviceChange(changes[0], present, kGuidHidInterface);
  return 1;
}

// ---- enumeration ----

int VirtualDevice::PresentDeviceCount() const {
  int n = 1;  // the machine's own system device, without hardware IDs
  for (const DecoyDevice& d : kDecoyDevices) n += (decoys_ & d.bit) ? 1 : 0;
  if (plugged_) n += hidPresent_ ? 3 : 2;
  return n;
}

// Walks the same order that PresentDeviceCount counts: system device, enabled decoys, then the
// device's own functions. Index 0 and the decoys stay available while the device is unplugged.
bool VirtualDevice::PresentDevice(int index, PresentDeviceEntry& entry) const {
  if (index < 0) return false;
  entry = {};
  MultiText ids(entry.hardwareIds, kHardwareIdsChars);
  if (index == 0) {
    entry.setupClass = kGuidClassSystem;
    CopyText(entry.instanceId, kTextChars, L"ROOT\\SYSTEM\\0000");
    return true;
  }
  int i = 1;
  for (const DecoyDevice& d : kDecoyDevices) {
    if (!(decoys_ & d.bit)) continue;
    // Counts enabled decoys until the wanted index is reached. Afterwards i is the first index
    // behind them.
    if (i++ != index) continue;
    entry.setupClass = *d.setupClass;
    for (const wchar_t* id : d.hardwareIds) {
      if (id) ids.Add(id);
    }
    CopyText(entry.instanceId, kTextChars, d.instanceId);
    return true;
  }
  if (!plugged_) return false;
  wchar_t text[kTextChars];
  // With four decoys on, i is 5, so index 5 is the composite device, 6 the audio function and 7
  // the HID function.
  switch (index - i) {
    case 0:  // the composite device
      entry.setupClass = kGuidClassUsb;
      std::swprintf(text, kTextChars, L"USB\\VID_%04X&PID_%04X&REV_0100", vendorId_, productId_);
      ids.Add(text);
      std::swprintf(text, kTextChars, L"USB\\VID_%04X&PID_%04X", vendorId_, productId_);
      ids.Add(text);
      std::swprintf(entry.instanceId, kTextChars, L"USB\\VID_%04X&PID_%04X\\5&1F2E3D4C&0&1", vendorId_, productId_);
      return true;
    case 1:  // the audio function
      entry.setupClass = kGuidClassMedia;
      ids.Add(firstHardwareId_);
      std::swprintf(text, kTextChars, L"USB\\VID_%04X&PID_%04X&MI_00", vendorId_, productId_);
      ids.Add(text);
      std::swprintf(entry.instanceId, kTextChars, L"USB\\VID_%04X&PID_%04X&MI_00\\6&2C1F3E5A&0&0000", vendorId_,
                    productId_);
      return true;
    case 2:  // the HID function
      // Without HID the list ends after the audio function, matching the count of two.
      if (!hidPresent_) return false;
      entry.setupClass = kGuidClassHid;
      std::swprintf(text, kTextChars, L"HID\\VID_%04X&PID_%04X&REV_0100&MI_03", vendorId_, productId_);
      ids.Add(text);
      std::swprintf(text, kTextChars, L"HID\\VID_%04X&PID_%04X&MI_03", vendorId_, productId_);
      ids.Add(text);
      std::swprintf(entry.instanceId, kTextChars, L"HID\\VID_%04X&PID_%04X&MI_03\\7&1A2B3C4D&0&0000", vendorId_,
                    productId_);
      return true;
    default:
      return false;
  }
}

// The audio and capture classes both describe the same microphones and so share one count; an
// unknown class has none.
int VirtualDevice::InterfaceCount(const Guid& cls) const {
  if (SameGuid(cls, kGuidHidInterface)) return HidInterfaceCount();
  if (SameGuid(cls, kGuidAudioInterface) || SameGuid(cls, kGuidCaptureInterface)) return CaptureDeviceCount();
  return 0;
}

// Uses the same index order as InterfaceCount for the given class, and returns false for a class
// it does not know.
bool VirtualDevice::InterfacePath(const Guid& cls, int index, wchar_t* path, int chars) const {
  if (!path || chars <= 0) return false;
  if (SameGuid(cls, kGuidHidInterface)) {
    HidInterfaceEntry entry;
    if (!HidInterface(index, entry)) return false;
    CopyText(path, chars, entry.path);
    return true;
  }
  if (SameGuid(cls, kGuidCaptureInterface)) return CaptureDevice(index, path, chars, nullptr, 0);
  if (SameGuid(cls, kGuidAudioInterface)) {
    wchar_t capture[kTextChars];
    if (!CaptureDevice(index, capture, kTextChars, nullptr, 0)) return false;
    // Same device, the audio category's GUID in place of the capture one.
    wchar_t* brace = std::wcschr(capture, L'{');
    // Writes over the class part in place, so the size passed is what remains of the buffer from
    // the brace onward.
    if (brace) CopyText(brace, static_cast<int>(kTextChars - (brace - capture)), L"{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global");
    CopyText(path, chars, capture);
    return true;
  }
  return false;
}

// Describes the device's own interface, never a decoy's, with the device part in uppercase. A
// class other than HID gets the audio path.
void VirtualDevice::NotificationPath(const Guid& cls, wchar_t* path, int chars) const {
  if (!path || chars <= 0) return;
  if (SameGuid(cls, kGuidHidInterface)) {
    std::swprintf(path, chars, L"\\\\?\\HID#VID_%04X&PID_%04X&MI_03#7&1A2B3C4D&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                  vendorId_, productId_);
  } else {
    std::swprintf(path, chars, L"\\\\?\\USB#VID_%04X&PID_%04X&MI_00#6&2C1F3E5A&0&0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global",
                  vendorId_, productId_);
  }
}

int VirtualDevice::HidInterfaceCount() const {
  int n = HidPresent() ? 1 : 0;
  for (const DecoyHid& d : kDecoyHids) n += (decoys_ & d.bit) ? 1 : 0;
  return n;
}

// Enabled decoys come first and the device last: with three HID decoys on, the device is at index
// 3. The entry is cleared for any index of 0 or more, even when none is found.
bool VirtualDevice::HidInterface(int index, HidInterfaceEntry& entry) const {
  if (index < 0) return false;
  entry = {};
  int i = 0;
  for (const DecoyHid& d : kDecoyHids) {
    if (!(decoys_ & d.bit)) continue;
    if (i++ != index) continue;
    CopyText(entry.path, kTextChars, d.path);
    entry.vendorId = d.vendorId;
    entry.productId = d.productId;
    entry.version = 0x0100;
    entry.usage = d.usage;
    entry.usagePage = d.usagePage;
    entry.inputLength = d.inputLength;
    entry.outputLength = d.outputLength;
    entry.isDevice = false;
    return true;
  }
  // Here i equals the number of enabled decoys, the one index that belongs to the device.
  if (index != i || !HidPresent()) return false;
  std::swprintf(entry.path, kTextChars, L"\\\\?\\hid#vid_%04x&pid_%04x&mi_03#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                vendorId_, productId_);
  entry.vendorId = vendorId_;
  entry.productId = productId_;
  entry.version = kDefaultVersion;
  entry.usage = 1;
  entry.usagePage = 0xFF00;
  entry.inputLength = inputLength_;
  entry.outputLength = outputLength_;
  entry.featureLength = 0;
  entry.isDevice = true;
  return true;
}

// ---- handles ----

uint32_t VirtualDevice::newHandle(bool control, const HidInterfaceEntry* hid, int hidIndex) {
  for (int i = 0; i < kMaxHandles; ++i) {
    Handle& h = handles_[i];
    if (h.used) continue;
    // Clears what the slot's last user left, so an interface entry from an earlier handle cannot
    // show through.
    h = {};
    h.used = true;
    h.control = control;
    h.hidIndex = hidIndex;
    h.generation = generation_;
    if (hid) h.hid = *hid;
    // The value packs a fixed tag, the slot number and the low 12 bits of the generation: slot 2
    // in generation 5 gives 0x5D002005.
    return 0x5D000000u | (static_cast<uint32_t>(i) << 12) | (generation_ & 0xFFF);
  }
  return 0;
}

// Undoes the packing of newHandle and returns null for a foreign tag, a slot out of range, a free
// slot or the wrong kind of handle. It compares with the slot's own generation, not the current
// one, so HidClose can still find a handle after an unplug.
VirtualDevice::Handle* VirtualDevice::handle(uint32_t value, bool control) {
  if ((value & 0xFF000000u) != 0x5D000000u) return nullptr;
  const uint32_t slot = (value >> 12) & 0xFFF;
  if (slot >= static_cast<uint32_t>(kMaxHandles)) return nullptr;
  Handle& h = handles_[slot];
  if (!h.used || h.control != control || (h.generation & 0xFFF) != (value & 0xFFF)) return nullptr;
  return &h;
}

// ---- registers, GPIO, I2C ----

int VirtualDevice::ReadRegister(uint16_t reg, uint8_t& value) {
  if (!HidPresent()) return kNotPresent;
  value = registers_[reg];
  return kOk;
}

int VirtualDevice::WriteRegister(uint16_t reg, uint8_t value) {
  if (!HidPresent()) return kNotPresent;
  registers_[reg] = value;
  // The value is stored right away, and the register is also listed as waiting until a commit
  // arrives.
  changeWaitsForCommit(reg, 0);
  return kOk;
}

// Changes the masked bits and keeps the others. Unlike WriteRegister it does not list the register
// as waiting for a commit.
int VirtualDevice::SetFunctionBit(uint8_t mask, int on) {
  if (!HidPresent()) return kNotPresent;
  if (on != 0 && on != 1) return kBadArgument;
  registers_[kRegFunction] = static_cast<uint8_t>(on ? (registers_[kRegFunction] | mask) : (registers_[kRegFunction] & ~mask));
  return kOk;
}

// Starts from the stored features and overrides the fields that have another source, so a direct
// register write shows up here as well.
void VirtualDevice::GetFeatures(FeatureState& state) const {
  state = features_;
  // What the registers and the parameter block already hold, however they were written.
  std::memcpy(&state.encLevel, features_.encParams + 8, sizeof state.encLevel);
  state.eqOn = (registers_[kRegFunction] & kFunctionEQEnable) ? 1 : 0;
  state.d3On = (registers_[kRegFunction] & kFunction3DEnable) ? 1 : 0;
}

int VirtualDevice::GetFunctionBit(uint8_t mask, int& on) {
  if (!HidPresent()) return kNotPresent;
  on = (registers_[kRegFunction] & mask) ? 1 : 0;
  return kOk;
}

// An output pin shows its latch and an input pin the level from outside. Callers check the pin
// number first.
uint8_t VirtualDevice::gpioLevel(int pin) const {
  return gpioMode_[pin] == 1 ? gpioLatch_[pin] : gpioInput_[pin];
}

int VirtualDevice::SetGpioModes(const uint8_t* modes, int count) {
  if (!HidPresent()) return kNotPresent;
  if (!modes || count < 1 || count > kGpioCount) return kBadArgument;
  for (int pin = 0; pin < count; ++pin) {
    // Every mode is checked before the first one is stored, so a bad entry leaves the pins
    // unchanged.
    if (modes[pin] > 1) return kBadArgument;
  }
  for (int pin = 0; pin < count; ++pin) gpioMode_[pin] = modes[pin];
  return kOk;
}

int VirtualDevice::SetGpioMode(uint8_t pin, uint8_t mode) {
  if (!HidPresent()) return kNotPresent;
  if (pin >= kGpioCount || mode > 1) return kBadArgument;
  gpioMode_[pin] = mode;
  return kOk;
}

// Sets the latch whatever the mode, but the level becomes visible only when the pin is an output.
int VirtualDevice::SetGpioLevel(uint8_t pin, uint8_t level) {
  if (!HidPresent()) return kNotPresent;
  if (pin >= kGpioCount || level > 1) return kBadArgument;
  gpioLatch_[pin] = level;
  changeWaitsForCommit(-1, 1 << pin);
  return kOk;
}

int VirtualDevice::GetGpioLevel(uint8_t pin, uint8_t& level) const {
  if (!HidPresent()) return kNotPresent;
  if (pin >= kGpioCount) return kBadArgument;
  level = gpioLevel(pin);
  return kOk;
}

// Shows the three stored values apart and works without the HID interface, for checks that look
// behind GetGpioLevel.
int VirtualDevice::PeekGpio(uint8_t pin, uint8_t& mode, uint8_t& latch, uint8_t& input) const {
  if (pin >= kGpioCount) return kBadArgument;
  mode = gpioMode_[pin];
  latch = gpioLatch_[pin];
  input = gpioInput_[pin];
  return kOk;
}

int VirtualDevice::WriteI2C(uint8_t slave, uint8_t reg, const uint8_t* data, int count) {
  if (!HidPresent()) return kNotPresent;
  if (!data || count < 1 || count > 64) return kBadArgument;
  // Counted before the bytes are handled, so a write that fails below is included. Bytes stored
  // before the failing one stay written.
  ++counters_.i2cWrites;
  for (int i = 0; i < count; ++i) {
    // The address wraps at 8 bits: four bytes from 0xFE go to 0xFE, 0xFF, 0x00 and 0x01.
    const uint8_t address = static_cast<uint8_t>(reg + i);
    switch (slave) {
      case kSlaveConfigMemory: configMemory_[address] = data[i]; break;
      case kSlavePresetMemory: presetMemory_[address] = data[i]; break;
      case kSlaveLedController:
        // The byte written to the pointer register is the EEPROM address itself, so it is compared
        // with the planned fault. On a hit the pointer does not move.
        if (address == kLedEepromPointer && ledFaultHits(kLedFailPointerWrite, data[i])) return kFailed;
        if (led_.Write(address, data[i]) != 0) return kFailed;
        break;
      default: return kFailed;  // nobody answers at that address
    }
  }
  return kOk;
}

int VirtualDevice::ReadI2C(uint8_t slave, uint8_t reg, uint8_t* data, int count) {
  if (!HidPresent()) return kNotPresent;
  if (!data || count < 1 || count > 64) return kBadArgument;
  if (slave != kSlaveConfigMemory && slave != kSlavePresetMemory && slave != kSlaveLedController) return kFailed;
  // A planned read fault is matched against the EEPROM address the pointer holds now, and only
  // when the transfer starts at the pointer register.
  if (slave == kSlaveLedController && reg == kLedEepromPointer && ledFaultHits(kLedFailRead, led_.Pointer())) {
    return kFailed;
  }
  // Refused and faulted reads return earlier and are not counted.
  ++counters_.i2cReads;
  for (int i = 0; i < count; ++i) {
    const uint8_t address = static_cast<uint8_t>(reg + i);
    data[i] = slave == kSlaveConfigMemory   ? configMemory_[address]
              : slave == kSlavePresetMemory ? presetMemory_[address]
                                            : led_.Read(address);
  }
  return kOk;
}

// Looks at one byte without the presence check, counters or planned faults of ReadI2C.
int VirtualDevice::PeekI2C(uint8_t slave, uint8_t address, uint8_t& value) const {
  switch (slave) {
    case kSlaveConfigMemory: value = configMemory_[address]; return kOk;
    case kSlavePresetMemory: value = presetMemory_[address]; return kOk;
    case kSlaveLedController: value = led_.PeekRegister(address); return kOk;
    default: return kNotPresent;
  }
}

// Stores one byte directly, even while the device is unplugged.
int VirtualDevice::PokeI2C(uint8_t slave, uint8_t address, uint8_t value) {
  switch (slave) {
    case kSlaveConfigMemory: configMemory_[address] = value; return kOk;
    case kSlavePresetMemory: presetMemory_[address] = value; return kOk;
    case kSlaveLedController: led_.PokeRegister(address, value); return kOk;
    default: return kNotPresent;
  }
}

// ---- button reports ----

void VirtualDevice::currentButtonReport(uint8_t* report) const {
  std::memset(report, 0, kButtonReportSize);
  for (int pin = 0; pin < 8; ++pin) report[2] |= static_cast<uint8_t>(gpioLevel(pin) << pin);
  report[3] = static_cast<uint8_t>(gpioLevel(8) | (gpioLevel(9) << 1));
}

void VirtualDevice::queueReport(const uint8_t* report) {
  if (queueCount_ == kButtonQueueSize) {  // the oldest report is lost
    queueHead_ = (queueHead_ + 1) % kButtonQueueSize;
    --queueCount_;
  }
  // Head plus count, wrapped at the queue size, is the first free place; the step above makes sure
  // there is one.
  std::memcpy(queue_[(queueHead_ + queueCount_) % kButtonQueueSize].bytes, report, kButtonReportSize);
  ++queueCount_;
}

// Stopping ignores the IDs and drops unread reports. Starting again replaces the callback and also
// empties the queue.
int VirtualDevice::ScanButtons(uint16_t vendorId, uint16_t productId, ButtonCallback callback, int start) {
  if (!start || !callback) {
    scanCallback_ = nullptr;
    queueHead_ = queueCount_ = 0;
    return kOk;
  }
  if (vendorId != vendorId_ || productId != productId_) return kNotPresent;
  scanCallback_ = callback;
  scanVendorId_ = vendorId;
  scanProductId_ = productId;
  queueHead_ = queueCount_ = 0;
  if (HidPresent()) {
    uint8_t report[kButtonReportSize];
    currentButtonReport(report);
    // The first report gives the current pin levels, so the listener need not wait for a change to
    // learn them.
    queueReport(report);
  }
  return kOk;
}

int VirtualDevice::SetGpioInput(uint8_t pin, uint8_t level) {
  if (pin >= kGpioCount || level > 1) return kBadArgument;
  // The old level is taken before the change. A pin set as an output keeps showing its latch, so
  // its new input is stored without a report.
  const uint8_t before = gpioLevel(pin);
  gpioInput_[pin] = level;
  if (scanCallback_ && HidPresent() && gpioLevel(pin) != before) {
    uint8_t report[kButtonReportSize];
    currentButtonReport(report);
    queueReport(report);
  }
  return kOk;
}

// Queues the given bytes as they are, without touching the pins, so the report may differ from the
// real levels.
int VirtualDevice::QueueButtonReport(const uint8_t* report) {
  if (!report) return kBadArgument;
  if (!scanCallback_ || !HidPresent()) return kNotPresent;
  queueReport(report);
  return kOk;
}

bool VirtualDevice::TakeButtonReport(uint8_t* report, ButtonCallback& callback, uint16_t& vendorId,
                                     uint16_t& productId) {
  // Queued reports are held back while HID is absent.
  if (queueCount_ == 0 || !scanCallback_ || !HidPresent()) return false;
  std::memcpy(report, queue_[queueHead_].bytes, kButtonReportSize);
  queueHead_ = (queueHead_ + 1) % kButtonQueueSize;
  --queueCount_;
  // The callback is handed out instead of being called here, so the caller decides when and on
  // which thread it runs.
  callback = scanCallback_;
  vendorId = scanVendorId_;
  productId = scanProductId_;
  return true;
}

}  // namespace vdev
