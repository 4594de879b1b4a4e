#pragma once
// The vendor HID report protocol: the device's HID interface, single chip
// registers, the ten GPIO levels and the commit report, and the register
// writers of the equalizer and the 3D effect. Every operation here works on a
// handle its caller owns; nothing is kept between calls.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "panel/device/ConfigImage.h"
#include "panel/device/routes/HidRoute.h"

// Output report of the vendor interface. Only the first five bytes carry
// meaning; the rest of the interface's report length stays zero.
#pragma pack(push, 1)
struct HidCommandReport {
  uint8_t btReportId;  // always 0
  uint8_t btTarget;    // kHidTargetChip, 0 for the commit report
  uint8_t btArg1;
  uint8_t btArg2;
  uint8_t btCommand;
};
// The meaningful head of an input report.
struct HidInputReport {
  uint8_t btReportId;  // 0
  uint8_t btReserved;
  uint8_t btValue;     // register value, or the levels of GPIO 0-7
  uint8_t btValueHigh; // bits 0-1: the levels of GPIO 8 and 9
};
#pragma pack(pop)
static_assert(sizeof(HidCommandReport) == 5, "HidCommandReport is 5 bytes");
static_assert(sizeof(HidInputReport) == 4, "HidInputReport is 4 bytes");

constexpr uint8_t kHidTargetChip = 0x60;
constexpr uint8_t kHidCmdSelectRegister = 0x10;
constexpr uint8_t kHidCmdWriteRegister = 0x20;
constexpr uint8_t kHidCmdReadGpio = 0x30;
constexpr uint8_t kHidCmdWriteGpio = 0x3C;  // GPIO 8 and 9 in bits 0 and 1

constexpr int kHidGpioCount = 10;

// Chip registers as the control panel uses them.
constexpr uint16_t HIDREG_FUNCTION = 0x100;  // bit 0 LED bracket, bit 2 EQ enable, bit 7 3D enable
constexpr uint8_t kFunctionLedBracket = 0x01;
constexpr uint8_t kFunctionEQEnable = 0x04;
constexpr uint8_t kFunction3DEnable = 0x80;
constexpr uint16_t HIDREG_EQ_GAIN1 = 0x120;  // band b: 0x120 + 2 (b - 1) low byte, next register bits 8-11
constexpr uint16_t HIDREG_EQ_GAIN5_HIGH = 0x129;  // bits 0-3 gain 5 bits 8-11, bits 4-7 the EQ flags
constexpr uint16_t HIDREG_3D_MODE = 0x18A;   // bit 0 FBM, bit 6 3D mode
constexpr uint8_t k3DModeFBM = 0x01;
constexpr uint8_t k3DModeOn = 0x40;
constexpr uint16_t HIDREG_3D_LEFT = 0x18B;   // left alpha << 4 | left beta
constexpr uint16_t HIDREG_3D_RIGHT = 0x18C;  // right alpha << 4 | right beta
constexpr uint16_t HIDREG_3D_FIXUP1 = 0x1CD;
constexpr uint16_t HIDREG_3D_FIXUP2 = 0x1CE;

// The five report builders.
HidCommandReport SelectRegisterReport(uint16_t reg);
HidCommandReport WriteRegisterReport(uint8_t value);
HidCommandReport ReadGpioReport();
HidCommandReport WriteGpioReport(const uint8_t (&levels)[kHidGpioCount]);
HidCommandReport CommitReport();

// Register selection and the write or read that follows it belong together:
// every register access holds this lock for its two reports, and a caller that
// reads, changes and writes a register holds it across the whole change, so
// that the user-interface thread and the LED worker never interleave.
std::unique_lock<std::recursive_mutex> LockHidRegisters();

// The HID route the operations below use: the process's selected side
// (device::Hid()), unless a test has put another route in its place; null
// puts the selected side back.
device::HidRoute& RegisterRoute();
void SetRegisterRouteForTesting(device::HidRoute* route);

// The first present HID interface with both IDs, open; null when none. The
// caller closes it with CloseHidDevice.
device::HidHandle FindHidDevice(uint16_t vendorId, uint16_t productId);
// The same over a given side of the route (the handle then belongs to it).
device::HidHandle FindHidDevice(device::HidRoute& hid, uint16_t vendorId, uint16_t productId);
void CloseHidDevice(device::HidHandle handle);

// Report lengths from the interface's capabilities; 0 when they cannot be had.
int GetHidOutputReportLength(device::HidHandle handle);
int GetHidInputReportLength(device::HidHandle handle);

// 0 done; 1 no usable output report length (none, or shorter than five
// bytes), 2 select report failed, 3 value report failed.
int HidWriteRegister(device::HidHandle handle, uint16_t reg, uint8_t value);
// 0 done; 1 no usable output report length, 2 select report failed, 3 no
// usable input report length (none, or too short to hold the value), 4 input
// report failed.
int HidReadRegister(device::HidHandle handle, uint16_t reg, uint8_t& value);
// 0 done; 1 no output report length, 2 output report length 4 or less, 3
// report failed.
int HidSetGpio(device::HidHandle handle, const uint8_t (&levels)[kHidGpioCount]);
// 0 done; 1 no output report length, 2 output report length 4 or less, 3
// read-GPIO report failed, 4 no input report length, 5 input report length 4
// or less, 6 input report failed.
int HidGetGpio(device::HidHandle handle, uint8_t (&levels)[kHidGpioCount]);
// Output report with report ID 0 and the four data bytes in bytes 1-4; four
// zero data bytes make it the commit report. 0 done; 1 no output report
// length, 2 output report length 4 or less, 3 report failed.
int HidSendReport(device::HidHandle handle, uint8_t data1, uint8_t data2, uint8_t data3,
                  uint8_t data4);
// The commit report. 0 done; 1 no usable output report length, 2 report failed.
int SendHidZeroReport(device::HidHandle handle);

// Ten register writes 0x120-0x129; 0, or 1-10: the first write that failed.
int WriteEQRegisters(device::HidHandle handle, const EQSettings& eq);
// 0 done; 1 reading 0x18A failed, 2 writing 0x18A failed, 3 writing 0x18B
// failed, 4 writing 0x18C failed.
int Write3DRegisters(device::HidHandle handle, const D3Settings& d3);
// 0 done; 1 alpha or beta above 15 (nothing sent), 2 the register write failed.
int WriteLeft3DRegister(device::HidHandle handle, uint8_t alpha, uint8_t beta);
int WriteRight3DRegister(device::HidHandle handle, uint8_t alpha, uint8_t beta);

// The HID interface of one operation: found and opened on construction,
// closed when it goes out of scope.
class ScopedHidDevice {
 public:
  ScopedHidDevice(uint16_t vendorId, uint16_t productId)
      : handle_(FindHidDevice(vendorId, productId)) {}
  ~ScopedHidDevice() { CloseHidDevice(handle_); }
  ScopedHidDevice(const ScopedHidDevice&) = delete;
  ScopedHidDevice& operator=(const ScopedHidDevice&) = delete;
  device::HidHandle get() const { return handle_; }

 private:
  device::HidHandle handle_;
};

// Reads a register, sets (set true) or clears the bits of mask and writes it
// back, holding the register lock across the change. 0 done; 1 the read
// failed; 2 the write failed.
int ChangeHidRegisterBits(device::HidHandle handle, uint16_t reg, uint8_t mask, bool set);

// Operations behind the main window's register members: each opens the HID
// interface of the IDs, does its writes, sends the commit report when every
// step succeeded and closes the handle. 0 done; 1 no interface; a larger
// number names the failing step (the main window does not look at them).
int SendHIDCommitTo(uint16_t vendorId, uint16_t productId);
// Five band gains to 0x120-0x129, the upper nibble of 0x129 kept.
// 1 no interface, 2-10 the writes of 0x120-0x128, 11 the read of 0x129, 12 its
// write, 13 commit failed.
int WriteEQBandRegistersTo(uint16_t vendorId, uint16_t productId, const EQSettings& eq);
// Bit 2 of 0x100. 1 no interface, 2 read failed, 3 write failed, 4 commit failed.
int SetEQEnableBitTo(uint16_t vendorId, uint16_t productId, int flag);
// Flag 0 clears bit 0 of 0x100; any other flag changes nothing; both commit.
// 1 no interface, 2 read failed, 3 write failed, 4 commit failed.
int ClearRegister100Bit0To(uint16_t vendorId, uint16_t productId, int flag);
