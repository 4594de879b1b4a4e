// Vendor HID reports: register and GPIO access and the register writers.
#include "panel/device/HidRegisters.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

#include "panel/device/routes/DeviceRoutes.h"

using device::HidHandle;

namespace {

// Recursive, because ChangeHidRegisterBits and others hold it while calling HidReadRegister and
// HidWriteRegister, which lock it again on the same thread.
std::recursive_mutex g_hidRegisterLock;
std::atomic<device::HidRoute*> g_routeForTesting{nullptr};

// One report buffer of the interface's output length with the command in
// its first five bytes.
int SendCommandReport(HidHandle handle, int outputLength, const HidCommandReport& report) {
  // The copy below needs room for five bytes, so callers must reject shorter output lengths before
  // they get here.
  std::vector<uint8_t> buffer(static_cast<size_t>(outputLength), 0);
  std::memcpy(buffer.data(), &report, sizeof report);
  return RegisterRoute().SetOutputReport(handle, buffer.data(), buffer.size());
}

// Fetches one input report (report ID 0) into a zero-filled buffer of the
// interface's input length and hands back its head.
int FetchInputReport(HidHandle handle, int inputLength, HidInputReport& head) {
  std::vector<uint8_t> buffer(static_cast<size_t>(inputLength), 0);
  if (RegisterRoute().GetInputReport(handle, buffer.data(), buffer.size()) != device::kRouteOk) {
    return 1;
  }
  // Clearing the head first matters for a three-byte report: the copy then ends at btValue, and
  // btValueHigh stays 0 instead of being left unset.
  head = HidInputReport{};
  std::memcpy(&head, buffer.data(), std::min(buffer.size(), sizeof head));
  return 0;
}

// A length of 0, which stands for a failed capability query or a null handle, fails this test as
// well.
bool HoldsCommand(int outputLength) {
  return outputLength >= static_cast<int>(sizeof(HidCommandReport));
}

// The range check comes before any traffic, so a value such as 16 cannot spill into the other half
// of the register.
int WriteNibbleRegister(HidHandle handle, uint16_t reg, uint8_t alpha, uint8_t beta) {
  if (alpha > 15 || beta > 15) return 1;
  return HidWriteRegister(handle, reg, PackNibbles(alpha, beta)) == 0 ? 0 : 2;
}

}  // namespace

// The register number travels low byte first: 0x18B becomes 0x8B in btArg1 and 0x01 in btArg2.
HidCommandReport SelectRegisterReport(uint16_t reg) {
  return HidCommandReport{0, kHidTargetChip, static_cast<uint8_t>(reg & 0xFF),
                          static_cast<uint8_t>(reg >> 8), kHidCmdSelectRegister};
}

HidCommandReport WriteRegisterReport(uint8_t value) {
  return HidCommandReport{0, kHidTargetChip, value, 0x01, kHidCmdWriteRegister};
}

HidCommandReport ReadGpioReport() {
  return HidCommandReport{0, kHidTargetChip, 0x00, 0x00, kHidCmdReadGpio};
}

HidCommandReport WriteGpioReport(const uint8_t (&levels)[kHidGpioCount]) {
  uint8_t low = 0;
  // Running from 7 down to 0 leaves level n in bit n: levels 0 and 3 high, the rest low, give
  // 0x09. Only bit 0 of each entry counts.
  for (int n = 7; n >= 0; --n) low = static_cast<uint8_t>((low << 1) | (levels[n] & 1));
  uint8_t high = static_cast<uint8_t>(((levels[9] & 1) << 1) | (levels[8] & 1));
  // Bits 0 and 1 of kHidCmdWriteGpio are clear, so the levels of GPIO 8 and 9 fit into the command
  // byte itself. With only GPIO 9 high it becomes 0x3E.
  return HidCommandReport{0, kHidTargetChip, low, 0xFF, static_cast<uint8_t>(high | kHidCmdWriteGpio)};
}

HidCommandReport CommitReport() { return HidCommandReport{0, 0, 0, 0, 0}; }

// Looked up anew on each call, so a handle must be used and closed while the route that opened it
// is still the one in place.
device::HidRoute& RegisterRoute() {
  device::HidRoute* route = g_routeForTesting.load();
  return route != nullptr ? *route : device::Hid();
}

void SetRegisterRouteForTesting(device::HidRoute* route) { g_routeForTesting.store(route); }

std::unique_lock<std::recursive_mutex> LockHidRegisters() {
  return std::unique_lock<std::recursive_mutex>(g_hidRegisterLock);
}

HidHandle FindHidDevice(uint16_t vendorId, uint16_t productId) {
  return FindHidDevice(RegisterRoute(), vendorId, productId);
}

// The interface at the path, open, when it is there and has the IDs; else null.
static HidHandle OpenIfDevice(device::HidRoute& hid, const std::wstring& path, uint16_t vendorId,
                              uint16_t productId) {
  HidHandle handle = nullptr;
  if (hid.Open(path, handle) != device::kRouteOk || handle == nullptr) return nullptr;
  device::HidAttributes attributes;
  if (hid.GetAttributes(handle, attributes) == device::kRouteOk && attributes.productId == productId &&
      attributes.vendorId == vendorId) {
    return handle;
  }
  // The interface opened but did not match or gave no attributes. It is closed here because the
  // caller sees only null and could not release it.
  hid.Close(handle);
  return nullptr;
}

HidHandle FindHidDevice(device::HidRoute& hid, uint16_t vendorId, uint16_t productId) {
  // Where the route kept the device's path: tried alone first. An open that
  // fails there, or another device there, searches the whole list again.
  const std::wstring kept = hid.FoundPath(vendorId, productId);
  if (!kept.empty()) {
    if (HidHandle handle = OpenIfDevice(hid, kept, vendorId, productId)) return handle;
    // An empty path is what the test above takes for nothing kept, so a stale path is dropped even
    // if the search below finds no device.
    hid.KeepFoundPath(vendorId, productId, std::wstring());
  }
  std::vector<std::wstring> paths;
  // A failed listing and a list without a match look the same to the caller: both give null.
  if (hid.ListInterfaces(paths) != device::kRouteOk) return nullptr;
  for (const std::wstring& path : paths) {
    if (HidHandle handle = OpenIfDevice(hid, path, vendorId, productId)) {
      hid.KeepFoundPath(vendorId, productId, path);
      return handle;
    }
  }
  return nullptr;
}

void CloseHidDevice(HidHandle handle) {
  // Closes through the current route, so a handle obtained from the overload that takes a route
  // belongs here only if that route is also the current one.
  if (handle != nullptr) RegisterRoute().Close(handle);
}

int GetHidOutputReportLength(HidHandle handle) {
  device::HidCaps caps;
  // A null handle yields 0 here, and the register, GPIO and report functions turn that into their
  // error 1. They therefore need no null check of their own.
  if (handle == nullptr || RegisterRoute().GetCaps(handle, caps) != device::kRouteOk) return 0;
  return caps.outputReportByteLength;
}

int GetHidInputReportLength(HidHandle handle) {
  device::HidCaps caps;
  if (handle == nullptr || RegisterRoute().GetCaps(handle, caps) != device::kRouteOk) return 0;
  return caps.inputReportByteLength;
}

int HidWriteRegister(HidHandle handle, uint16_t reg, uint8_t value) {
  // The value report does not name its register; it relies on the selection sent just before.
  // Without the lock another thread could select a different register in between, and the value
  // would land there.
  auto lock = LockHidRegisters();
  const int outputLength = GetHidOutputReportLength(handle);
  if (!HoldsCommand(outputLength)) return 1;
  if (SendCommandReport(handle, outputLength, SelectRegisterReport(reg)) != 0) return 2;
  if (SendCommandReport(handle, outputLength, WriteRegisterReport(value)) != 0) return 3;
  return 0;
}

int HidReadRegister(HidHandle handle, uint16_t reg, uint8_t& value) {
  auto lock = LockHidRegisters();
  const int outputLength = GetHidOutputReportLength(handle);
  if (!HoldsCommand(outputLength)) return 1;
  if (SendCommandReport(handle, outputLength, SelectRegisterReport(reg)) != 0) return 2;
  const int inputLength = GetHidInputReportLength(handle);
  // btValue sits at offset 2, so three bytes are the least that can carry a register value. The
  // value parameter is assigned only after a successful fetch, so it keeps its old content on
  // every error.
  if (inputLength < static_cast<int>(offsetof(HidInputReport, btValue) + 1)) return 3;
  HidInputReport input;
  if (FetchInputReport(handle, inputLength, input) != 0) return 4;
  value = input.btValue;
  return 0;
}

int HidSetGpio(HidHandle handle, const uint8_t (&levels)[kHidGpioCount]) {
  const int outputLength = GetHidOutputReportLength(handle);
  if (outputLength == 0) return 1;
  if (outputLength <= 4) return 2;
  // One report needs no pairing, but the lock keeps it from falling between another thread's
  // register selection and the access that follows.
  auto lock = LockHidRegisters();
  return SendCommandReport(handle, outputLength, WriteGpioReport(levels)) == 0 ? 0 : 3;
}

int HidGetGpio(HidHandle handle, uint8_t (&levels)[kHidGpioCount]) {
  const int outputLength = GetHidOutputReportLength(handle);
  if (outputLength == 0) return 1;
  if (outputLength <= 4) return 2;
  auto lock = LockHidRegisters();
  // The lock spans request and answer, so the input report fetched below is not preceded by
  // another thread's command. The levels array stays unchanged on every error return.
  if (SendCommandReport(handle, outputLength, ReadGpioReport()) != 0) return 3;
  const int inputLength = GetHidInputReportLength(handle);
  if (inputLength == 0) return 4;
  if (inputLength <= 4) return 5;
  HidInputReport input;
  if (FetchInputReport(handle, inputLength, input) != 0) return 6;
  // Reverses the packing of WriteGpioReport: a btValue of 0x09 sets levels 0 and 3 to 1 and the
  // other six to 0.
  for (int n = 0; n < 8; ++n) levels[n] = (input.btValue >> n) & 1;
  levels[8] = input.btValueHigh & 1;
  levels[9] = (input.btValueHigh >> 1) & 1;
  return 0;
}

int HidSendReport(HidHandle handle, uint8_t data1, uint8_t data2, uint8_t data3, uint8_t data4) {
  const int outputLength = GetHidOutputReportLength(handle);
  if (outputLength == 0) return 1;
  if (outputLength <= 4) return 2;
  // The main window's commit goes out here, from the LED worker too: never
  // between another thread's selection and its write.
  const auto lock = LockHidRegisters();
  return SendCommandReport(handle, outputLength, HidCommandReport{0, data1, data2, data3, data4}) == 0
             ? 0
             : 3;
}

int SendHidZeroReport(HidHandle handle) {
  // Under the register lock, so that no other thread's commit lands between
  // a selection and its write.
  const auto lock = LockHidRegisters();
  const int outputLength = GetHidOutputReportLength(handle);
  if (!HoldsCommand(outputLength)) return 1;
  return SendCommandReport(handle, outputLength, CommitReport()) == 0 ? 0 : 2;
}

// Builds all ten bytes first, then writes them in ascending register order. A failure stops the
// loop with the earlier registers already written, and no commit report is sent from here. The
// lock is taken per register, not across the ten.
int WriteEQRegisters(HidHandle handle, const EQSettings& eq) {
  uint8_t values[10];
  for (int band = 0; band < 5; ++band) {
    const uint16_t gain = eq.wGain[band];
    values[2 * band] = static_cast<uint8_t>(gain & 0xFF);
    // A gain has 12 bits: 1024 is 0x400 and splits into 0x00 and 0x04. Masking the high part keeps
    // bits 4-7 free, which the last register needs for its flags.
    values[2 * band + 1] = static_cast<uint8_t>((gain >> 8) & 0x0F);
  }
  // The flags come from the settings, so the device's own upper nibble is overwritten.
  // WriteEQBandRegistersTo keeps that nibble instead.
  values[9] = static_cast<uint8_t>(values[9] | EQFlagBits(eq));
  for (int i = 0; i < 10; ++i) {
    if (HidWriteRegister(handle, static_cast<uint16_t>(HIDREG_EQ_GAIN1 + i), values[i]) != 0) {
      return i + 1;
    }
  }
  return 0;
}

int Write3DRegisters(HidHandle handle, const D3Settings& d3) {
  // Only the FBM bit changes, and the other bits of the mode register survive. The helper's
  // results 1 and 2 are passed on as they are, which is why the next failures count from 3.
  const int mode = ChangeHidRegisterBits(handle, HIDREG_3D_MODE, k3DModeFBM, d3.bFBM != 0);
  if (mode != 0) return mode;
  if (HidWriteRegister(handle, HIDREG_3D_LEFT, PackNibbles(d3.btLeftAlpha, d3.btLeftBeta)) != 0) return 3;
  if (HidWriteRegister(handle, HIDREG_3D_RIGHT, PackNibbles(d3.btRightAlpha, d3.btRightBeta)) != 0) {
    return 4;
  }
  return 0;
}

int WriteLeft3DRegister(HidHandle handle, uint8_t alpha, uint8_t beta) {
  return WriteNibbleRegister(handle, HIDREG_3D_LEFT, alpha, beta);
}

int WriteRight3DRegister(HidHandle handle, uint8_t alpha, uint8_t beta) {
  return WriteNibbleRegister(handle, HIDREG_3D_RIGHT, alpha, beta);
}

int ChangeHidRegisterBits(HidHandle handle, uint16_t reg, uint8_t mask, bool set) {
  // Held from the read to the write, so a change another thread makes to the same register cannot
  // be lost. The two calls inside lock again, which the recursive mutex allows.
  auto lock = LockHidRegisters();
  uint8_t value = 0;
  if (HidReadRegister(handle, reg, value) != 0) return 1;
  value = set ? static_cast<uint8_t>(value | mask) : static_cast<uint8_t>(value & ~mask);
  return HidWriteRegister(handle, reg, value) == 0 ? 0 : 2;
}

int SendHIDCommitTo(uint16_t vendorId, uint16_t productId) {
  ScopedHidDevice hid(vendorId, productId);
  if (hid.get() == nullptr) return 1;
  return HidSendReport(hid.get(), 0, 0, 0, 0) == 0 ? 0 : 2;
}

int WriteEQBandRegistersTo(uint16_t vendorId, uint16_t productId, const EQSettings& eq) {
  ScopedHidDevice hid(vendorId, productId);
  if (hid.get() == nullptr) return 1;
  // Counts the register accesses so that a failure can be named. The low byte of band index b is
  // step 2 + 2b, so the last band starts at 10, its read is 11 and its write 12.
  int step = 2;
  for (int band = 0; band < 5; ++band) {
    const uint16_t gain = eq.wGain[band];
    const uint16_t low = static_cast<uint16_t>(HIDREG_EQ_GAIN1 + 2 * band);
    if (HidWriteRegister(hid.get(), low, static_cast<uint8_t>(gain & 0xFF)) != 0) return step;
    ++step;
    const uint8_t high = static_cast<uint8_t>((gain >> 8) & 0x0F);
    if (band < 4) {
      if (HidWriteRegister(hid.get(), static_cast<uint16_t>(low + 1), high) != 0) return step;
      ++step;
      continue;
    }
    // Band 5 shares its register with the flags: keep the device's upper nibble.
    auto lock = LockHidRegisters();
    uint8_t value = 0;
    if (HidReadRegister(hid.get(), HIDREG_EQ_GAIN5_HIGH, value) != 0) return step;
    ++step;
    // With 0x90 in the register and a gain of 0x400, the result is 0x94: upper nibble from the
    // device, lower from the gain.
    value = static_cast<uint8_t>((value & 0xF0) | high);
    if (HidWriteRegister(hid.get(), HIDREG_EQ_GAIN5_HIGH, value) != 0) return step;
    ++step;
  }
  // After a full run the step stands at 13, the number of the commit.
  return SendHidZeroReport(hid.get()) == 0 ? 0 : step;
}

int SetEQEnableBitTo(uint16_t vendorId, uint16_t productId, int flag) {
  ScopedHidDevice hid(vendorId, productId);
  if (hid.get() == nullptr) return 1;
  const int changed = ChangeHidRegisterBits(hid.get(), HIDREG_FUNCTION, kFunctionEQEnable, flag != 0);
  // Shifts the helper's 1 and 2 to 2 and 3, because 1 already means that no interface was found.
  if (changed != 0) return changed + 1;
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 4;
}

int ClearRegister100Bit0To(uint16_t vendorId, uint16_t productId, int flag) {
  ScopedHidDevice hid(vendorId, productId);
  if (hid.get() == nullptr) return 1;
  {
    // The block ends the lock before the commit, which takes it again by itself. The read must
    // succeed even for a nonzero flag, where its value goes unused and the register is not
    // written.
    auto lock = LockHidRegisters();
    uint8_t value = 0;
    if (HidReadRegister(hid.get(), HIDREG_FUNCTION, value) != 0) return 2;
    if (flag == 0 &&
        HidWriteRegister(hid.get(), HIDREG_FUNCTION,
                         static_cast<uint8_t>(value & ~kFunctionLedBracket)) != 0) {
      return 3;
    }
  }
  return SendHidZeroReport(hid.get()) == 0 ? 0 : 4;
}
