// The SDK entry points that this system calls, acting on the virtual device.
// Each logs itself with its arguments, takes an armed fault as its failure,
// and otherwise hands the call to the device. The report ID (device index)
// of the _ById entry points must be 0: the virtual device is the only one.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "standins/sdk/SdkResult.h"
#include "standins/virtualdevice/VirtualDeviceApi.h"

namespace {

// Keeps the low 32 bits, so a negative int is logged as its two's complement: -1 becomes
// 0xFFFFFFFF in both 32- and 64-bit builds.
uint32_t U(uintptr_t v) { return static_cast<uint32_t>(v); }
// Gives the float's bit pattern, not its rounded value, so the log keeps it exactly: 1.0f becomes
// 0x3F800000. The copy avoids reading a float through an integer pointer.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}
// Four bytes as one little-endian log argument.
uint32_t Pack4(const BYTE* p) {
  // The bytes 01 02 03 04 give 0x04030201. The top byte is made unsigned before the shift, since
  // 0x80 or more shifted by 24 would not fit a signed int. The caller must ensure that four bytes
  // are readable.
  return U(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
// Packs a colour into one log argument with red lowest: 0x11, 0x22, 0x33 becomes 0x332211.
uint32_t Rgb(BYTE red, BYTE green, BYTE blue) { return U(red | (green << 8) | (blue << 16)); }

// Lies outside the range of a BYTE (0 to 255), so it cannot be mistaken for an address that a
// caller passed as slave.
constexpr int kHidSlavePath = -1;  // the _Ex LED calls reach the controller without an address

}  // namespace

// Holds a return that leaves the entry point using it, so nothing after it runs when the result is
// non-zero. The arguments are evaluated before any check in the function body, so an expression
// that reads through a pointer must guard against null itself.
#define SDK_ENTER(name, a0, a1, a2, a3) \
  if (int injected = VDev_SdkEnter(name, a0, a1, a2, a3)) return injected
// I2C and LED calls log their time-out and report ID too.
#define SDK_ENTER_EX(name, a0, a1, a2, a3, timeout, id) \
  if (int injected = VDev_SdkEnterEx(name, a0, a1, a2, a3, U(timeout), id)) return injected
// Used after the enter macro, so a call with a wrong report ID is still logged, and an injected
// failure takes precedence over kSdkNoSuchDevice.
#define SDK_REPORT_ID(id) \
  if ((id) != 0) return kSdkNoSuchDevice

extern "C" {

// In a 32-bit build WINAPI makes the callee remove its arguments from the stack, so a changed
// parameter list here must be matched by the callers' declaration. This one removes 8 bytes: each
// WORD takes a 4-byte slot.
int WINAPI DLLQX_SetActive_Device(WORD vendorId, WORD productId) {
  SDK_ENTER("DLLQX_SetActive_Device", vendorId, productId, 0, 0);
  return VDev_SdkSetActiveDevice(vendorId, productId);
}

int WINAPI DLLQX_AudioCommand(BYTE* packet, int* length) {
  // Logs bytes 0 and 1 singly and bytes 2 to 5 packed, so a packet that is not null must have at
  // least six readable bytes, whatever its length says. Null pointers are logged as 0.
  SDK_ENTER("DLLQX_AudioCommand", packet ? packet[0] : 0, packet ? packet[1] : 0, length ? U(*length) : 0,
            packet ? Pack4(packet + 2) : 0);
  if (!packet || !length) return kSdkBadArgument;
  // The length is passed by value, so the caller's variable stays as it was.
  return VDev_SdkAudioCommand(packet, *length);
}

int WINAPI DLLQX_SetVirtual7ch1_OnOff(int enable) {
  SDK_ENTER("DLLQX_SetVirtual7ch1_OnOff", U(enable), 0, 0, 0);
  return VDev_SdkSetVirtual7ch1OnOff(enable);
}

int WINAPI DLLQX_SetVirtual7ch1(void* block) {
  // Only the first four bytes of the block go into the log; the device gets the pointer to the
  // whole block.
  SDK_ENTER("DLLQX_SetVirtual7ch1", block ? *static_cast<const uint32_t*>(block) : 0, 0, 0, 0);
  if (!block) return kSdkBadArgument;
  return VDev_SdkSetVirtual7ch1(static_cast<const uint8_t*>(block));
}

int WINAPI DLLQX_SetVirtual7ch1_Scalar(float scalar) {
  SDK_ENTER("DLLQX_SetVirtual7ch1_Scalar", Bits(scalar), 0, 0, 0);
  return VDev_SdkSetVirtual7ch1Scalar(scalar);
}

int WINAPI DLLQX_SetEnc_Parameters(BYTE* block) {
  // The logged level is bytes 8 to 11 of the block, copied out so that the block needs no
  // alignment. It stays 0 for a null block, which is logged first and then refused.
  uint32_t level = 0;
  if (block) std::memcpy(&level, block + 8, sizeof level);
  SDK_ENTER("DLLQX_SetEnc_Parameters", level, 0, 0, 0);
  if (!block) return kSdkBadArgument;
  return VDev_SdkSetEncParameters(block);
}

int WINAPI DLLQX_SetOutputReport(BYTE* data, int length) {
  // Byte 0 is skipped and bytes 1 to 4 are logged, hence the minimum of 5: a report of length 4
  // logs 0 there. Null data or a short length is not refused here but handed on to the device.
  SDK_ENTER("DLLQX_SetOutputReport", U(length), data && length >= 5 ? Pack4(data + 1) : 0, 0, 0);
  return VDev_SdkOutputReport(data, length);
}

// ---- registers, I2C, equalizer and 3D switches ----

int WINAPI DLLQX_Write_Register_ById(WORD reg, BYTE value, BYTE reportId) {
  SDK_ENTER("DLLQX_Write_Register_ById", reg, value, reportId, 0);
  SDK_REPORT_ID(reportId);
  return VDev_SdkWriteRegister(reg, value);
}

int WINAPI DLLQX_Read_Register_ById(WORD reg, BYTE* value, BYTE reportId) {
  SDK_ENTER("DLLQX_Read_Register_ById", reg, reportId, 0, 0);
  SDK_REPORT_ID(reportId);
  // The value pointer is handed on unchecked and is not logged, as it is the place for the result.
  return VDev_SdkReadRegister(reg, value);
}

int WINAPI DLLQX_Write_I2C_ById(BYTE slave, BYTE reg, BYTE* data, int count, int timeout, BYTE reportId) {
  // Only the first data byte is logged, and only when there is one. A logged 0 can therefore mean
  // a zero byte or no data; the count beside it helps to tell them apart.
  SDK_ENTER_EX("DLLQX_Write_I2C_ById", slave, reg, data && count > 0 ? data[0] : 0, U(count), timeout, reportId);
  SDK_REPORT_ID(reportId);
  return VDev_SdkWriteI2C(slave, reg, data, count);
}

int WINAPI DLLQX_Read_I2C_ById(BYTE slave, BYTE reg, BYTE* data, int count, int timeout, BYTE reportId) {
  // The buffer is for output, so its contents are not logged; the time-out fills the fourth
  // argument as well as its own field.
  SDK_ENTER_EX("DLLQX_Read_I2C_ById", slave, reg, U(count), U(timeout), timeout, reportId);
  SDK_REPORT_ID(reportId);
  return VDev_SdkReadI2C(slave, reg, data, count);
}

int WINAPI DLLQX_Is3D_Enable_ById(int* enabled, BYTE reportId) {
  SDK_ENTER("DLLQX_Is3D_Enable_ById", reportId, 0, 0, 0);
  SDK_REPORT_ID(reportId);
  // The mask must be the same as in DLLQX_Set3D_OnOff_ById, or the query would report a different
  // switch from the one that was set.
  return VDev_SdkGetFunctionBit(0x80, enabled);
}

int WINAPI DLLQX_Set3D_OnOff_ById(int on, BYTE reportId) {
  SDK_ENTER("DLLQX_Set3D_OnOff_ById", U(on), reportId, 0, 0);
  SDK_REPORT_ID(reportId);
  return VDev_SdkSetFunctionBit(0x80, on);
}

int WINAPI DLLQX_IsEQ_Enable_ById(int* enabled, BYTE reportId) {
  SDK_ENTER("DLLQX_IsEQ_Enable_ById", reportId, 0, 0, 0);
  SDK_REPORT_ID(reportId);
  // This mask pairs with DLLQX_SetEQ_OnOff_ById in the same way. It shares no bit with the 3D mask
  // 0x80, so the two switches stay independent.
  return VDev_SdkGetFunctionBit(0x04, enabled);
}

int WINAPI DLLQX_SetEQ_OnOff_ById(int on, BYTE reportId) {
  SDK_ENTER("DLLQX_SetEQ_OnOff_ById", U(on), reportId, 0, 0);
  SDK_REPORT_ID(reportId);
  return VDev_SdkSetFunctionBit(0x04, on);
}

// ---- GPIO and buttons ----

int WINAPI DLLQX_SetGpioMode_ById(BYTE* modes, int count, BYTE reportId) {
  // Only the count is logged, not the modes themselves, so this line does not touch the array.
  SDK_ENTER("DLLQX_SetGpioMode_ById", U(count), reportId, 0, 0);
  SDK_REPORT_ID(reportId);
  return VDev_SdkSetGpioModes(modes, count);
}

int WINAPI DLLQX_SetGpioModeEx_ById(BYTE pin, BYTE mode, BYTE reportId) {
  SDK_ENTER("DLLQX_SetGpioModeEx_ById", pin, mode, reportId, 0);
  SDK_REPORT_ID(reportId);
  return VDev_SdkSetGpioMode(pin, mode);
}

int WINAPI DLLQX_SetGpioEx_ById(BYTE pin, BYTE level, BYTE reportId) {
  SDK_ENTER("DLLQX_SetGpioEx_ById", pin, level, reportId, 0);
  SDK_REPORT_ID(reportId);
  return VDev_SdkSetGpio(pin, level);
}

int WINAPI DLLQX_GetGpioEx_ById(BYTE pin, BYTE* level, BYTE reportId) {
  SDK_ENTER("DLLQX_GetGpioEx_ById", pin, reportId, 0, 0);
  SDK_REPORT_ID(reportId);
  return VDev_SdkGetGpio(pin, level);
}

int WINAPI DLLQX_ScanButton_ById(WORD vendorId, WORD productId, VDevButtonCallback callback, int start,
                                 BYTE reportId) {
  // The callback is logged as 1 or 0 rather than as an address, which could differ from run to
  // run. The four arguments are then used up, so the report ID is checked below but not logged.
  SDK_ENTER("DLLQX_ScanButton_ById", vendorId, productId, callback ? 1 : 0, U(start));
  SDK_REPORT_ID(reportId);
  return VDev_SdkScanButtons(vendorId, productId, callback, start);
}

// ---- LED controller: by I2C address (_ById and the chip-master calls) or the HID slave path (_Ex) ----

int WINAPI DLLQX_SetRGB_Mode_ById(BYTE slave, BYTE led, BYTE effect, BYTE speed, int timeout, BYTE reportId) {
  // The led argument and the time-out appear only in the log: the device call takes neither, so
  // their values cannot change what is set.
  SDK_ENTER_EX("DLLQX_SetRGB_Mode_ById", slave, led, effect, speed, timeout, reportId);
  SDK_REPORT_ID(reportId);
  return VDev_SdkLedMode(slave, effect, speed);
}

int WINAPI DLLQX_SetRGB_SingleColor_ById(BYTE slave, BYTE led, BYTE effect, BYTE red, BYTE green, BYTE blue,
                                         int timeout, BYTE reportId) {
  // The packed colour leaves room for led within four arguments. The order differs from the mode
  // call: effect is second here and led is last.
  SDK_ENTER_EX("DLLQX_SetRGB_SingleColor_ById", slave, effect, Rgb(red, green, blue), led, timeout, reportId);
  SDK_REPORT_ID(reportId);
  return VDev_SdkLedSingleColour(slave, effect, red, green, blue);
}

int WINAPI DLLQX_SetRGB_Color_ById(BYTE slave, BYTE led, BYTE number, BYTE red, BYTE green, BYTE blue, int timeout,
                                   BYTE reportId) {
  SDK_ENTER_EX("DLLQX_SetRGB_Color_ById", slave, number, Rgb(red, green, blue), led, timeout, reportId);
  SDK_REPORT_ID(reportId);
  return VDev_SdkLedPaletteColour(slave, number, red, green, blue);
}

int WINAPI DLLQX_SetRGB_Step_ById(BYTE slave, BYTE step, int timeout, BYTE reportId) {
  // The time-out and report ID are logged twice, as ordinary arguments and in their own fields.
  SDK_ENTER_EX("DLLQX_SetRGB_Step_ById", slave, step, U(timeout), reportId, timeout, reportId);
  SDK_REPORT_ID(reportId);
  return VDev_SdkLedStep(slave, step);
}

// Without a report ID parameter, the calls of this form log 0 for it and need no check.
int WINAPI DLLQX_SetRGB_Mode(BYTE slave, BYTE led, BYTE effect, BYTE speed, int timeout) {
  SDK_ENTER_EX("DLLQX_SetRGB_Mode", slave, led, effect, speed, timeout, 0);
  return VDev_SdkLedMode(slave, effect, speed);
}

int WINAPI DLLQX_SetRGB_SingleColor(BYTE slave, BYTE led, BYTE effect, BYTE red, BYTE green, BYTE blue, int timeout) {
  SDK_ENTER_EX("DLLQX_SetRGB_SingleColor", slave, effect, Rgb(red, green, blue), led, timeout, 0);
  return VDev_SdkLedSingleColour(slave, effect, red, green, blue);
}

int WINAPI DLLQX_SetRGB_Color(BYTE slave, BYTE led, BYTE number, BYTE red, BYTE green, BYTE blue, int timeout) {
  SDK_ENTER_EX("DLLQX_SetRGB_Color", slave, number, Rgb(red, green, blue), led, timeout, 0);
  return VDev_SdkLedPaletteColour(slave, number, red, green, blue);
}

int WINAPI DLLQX_SetRGB_Brightness(BYTE slave, BYTE led, BYTE brightness, int timeout) {
  // Brightness goes to the device as its own call, apart from the effect and colour calls.
  SDK_ENTER_EX("DLLQX_SetRGB_Brightness", slave, led, brightness, U(timeout), timeout, 0);
  return VDev_SdkLedBrightness(slave, brightness);
}

int WINAPI DLLQX_SetRGB_Step(BYTE slave, BYTE step, int timeout) {
  SDK_ENTER_EX("DLLQX_SetRGB_Step", slave, step, U(timeout), 0, timeout, 0);
  return VDev_SdkLedStep(slave, step);
}

int WINAPI DLLQX_UsbHidSlave_SetRGB_Mode_Ex(BYTE led, BYTE effect, BYTE speed, int timeout) {
  SDK_ENTER_EX("DLLQX_UsbHidSlave_SetRGB_Mode_Ex", led, effect, speed, U(timeout), timeout, 0);
  // The constant takes the place of the address, so this path shares the device function with the
  // addressed calls. In the log, led or step comes first, where those calls have the slave.
  return VDev_SdkLedMode(kHidSlavePath, effect, speed);
}

int WINAPI DLLQX_UsbHidSlave_SetRGB_SingleColor_Ex(BYTE led, BYTE effect, BYTE red, BYTE green, BYTE blue,
                                                   int timeout) {
  SDK_ENTER_EX("DLLQX_UsbHidSlave_SetRGB_SingleColor_Ex", led, effect, Rgb(red, green, blue), U(timeout), timeout, 0);
  return VDev_SdkLedSingleColour(kHidSlavePath, effect, red, green, blue);
}

int WINAPI DLLQX_UsbHidSlave_SetRGB_Color_Ex(BYTE led, BYTE number, BYTE red, BYTE green, BYTE blue, int timeout) {
  SDK_ENTER_EX("DLLQX_UsbHidSlave_SetRGB_Color_Ex", led, number, Rgb(red, green, blue), U(timeout), timeout, 0);
  return VDev_SdkLedPaletteColour(kHidSlavePath, number, red, green, blue);
}

int WINAPI DLLQX_UsbHidSlave_SetRGB_Step_Ex(BYTE step, int timeout) {
  // With one setting to log, the unused arguments are filled with 0, while the addressed form has
  // the slave first and the step second.
  SDK_ENTER_EX("DLLQX_UsbHidSlave_SetRGB_Step_Ex", step, U(timeout), 0, 0, timeout, 0);
  return VDev_SdkLedStep(kHidSlavePath, step);
}

int WINAPI DLLQX_UsbHidSlave_SetRGB_Brightness_Ex(BYTE led, BYTE brightness, int timeout) {
  SDK_ENTER_EX("DLLQX_UsbHidSlave_SetRGB_Brightness_Ex", led, brightness, U(timeout), 0, timeout, 0);
  return VDev_SdkLedBrightness(kHidSlavePath, brightness);
}

}  // extern "C"
