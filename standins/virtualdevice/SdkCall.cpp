// The one executor of a stand-in SDK call on the device model, for every host
// of the model (no platform calls, no allocation, no exceptions).
#include "standins/virtualdevice/SdkCall.h"

#include <cstring>

#include "standins/virtualdevice/VirtualDeviceModel.h"

namespace vdev {

namespace {

// Keeps the low 8 bits, so 0x13A becomes 0x3A and -1 becomes 0xFF. Range checks in the model see
// the shortened value.
uint8_t Byte(int32_t v) { return static_cast<uint8_t>(v); }
uint16_t Word(int32_t v) { return static_cast<uint16_t>(v); }

// The LED commands reach the controller at 0x3A, or over the HID slave path (-1).
int LedReachable(const VirtualDevice& device, int32_t slave) {
  // Presence is tested first, so an absent device gives kNotPresent even when the slave is wrong
  // too.
  if (!device.HidPresent()) return kNotPresent;
  // Compares the full 32-bit argument: after Byte, -1 would be 0xFF and 0x13A would pass for 0x3A.
  if (slave != -1 && slave != kSlaveLedController) return kFailed;
  return kOk;
}

int Run(VirtualDevice& device, VDevSdkCall& call) {
  const int32_t* a = call.args;
  // The block's data array always exists, so hasData is what lets the model see the null pointer
  // the caller passed.
  uint8_t* data = call.hasData ? call.data : nullptr;
  switch (call.op) {
    case kSdkCallEnter: {
      // Forces an end to the name within its 48 bytes, leaving at most 47 characters, before the
      // model reads it as text.
      call.entryPoint[VDEV_SDK_CALL_NAME - 1] = 0;
      const bool failed = device.Enter(call.entryPoint, static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                                       static_cast<uint32_t>(a[2]), static_cast<uint32_t>(a[3]), call.threadId,
                                       call.timeMs, static_cast<uint32_t>(a[4]), static_cast<uint32_t>(a[5]));
      // Taken even when Enter reports a fault. The delay is only handed back here; nothing waits
      // while the model is in use.
      call.delayMs = device.TakeDelay(call.entryPoint, call.threadId);
      return failed ? kInjected : kOk;
    }
    case kSdkCallSetActiveDevice: return device.SetActiveDevice(Word(a[0]), Word(a[1]));
    case kSdkCallAudioCommand:
      // The length comes from the caller, so it is checked against the block before the model uses
      // it: 288 passes, 289 is refused. The I2C and GPIO-modes calls check their counts the same
      // way.
      return a[0] > VDEV_SDK_CALL_DATA ? kBadArgument : device.AudioCommand(data, a[0]);
    case kSdkCallSetEncParameters: return device.SetEncParameters(data);
    case kSdkCallSetVirtual7ch1OnOff: return device.SetVirtual7ch1OnOff(a[0]);
    case kSdkCallSetVirtual7ch1: return device.SetVirtual7ch1(data);
    case kSdkCallSetVirtual7ch1Scalar: {
      float scalar;
      // The argument holds the float's bit pattern, so it is copied, not converted: 0x40000000
      // must become 2.0, not 1073741824.0.
      std::memcpy(&scalar, &a[0], sizeof scalar);
      return device.SetVirtual7ch1Scalar(scalar);
    }
    case kSdkCallSetFunctionBit: return device.SetFunctionBit(Byte(a[0]), a[1]);
    case kSdkCallGetFunctionBit: {
      // Starts at 0 so that call.value is defined even if the model fails without setting it. The
      // register and GPIO reads follow the same pattern.
      int on = 0;
      const int result = device.GetFunctionBit(Byte(a[0]), on);
      call.value = on;
      return result;
    }
    case kSdkCallReadRegister: {
      uint8_t value = 0;
      const int result = device.ReadRegister(Word(a[0]), value);
      call.value = value;
      return result;
    }
    case kSdkCallWriteRegister: return device.WriteRegister(Word(a[0]), Byte(a[1]));
    case kSdkCallOutputReport:
      // The model reads the report's command bytes only; a longer report is
      // checked against the device's report length by its length alone.
      return device.SdkOutputReport(data, a[0]);
    case kSdkCallWriteI2C:
      return a[2] > VDEV_SDK_CALL_DATA ? kBadArgument : device.WriteI2C(Byte(a[0]), Byte(a[1]), data, a[2]);
    case kSdkCallReadI2C:
      return a[2] > VDEV_SDK_CALL_DATA ? kBadArgument : device.ReadI2C(Byte(a[0]), Byte(a[1]), data, a[2]);
    case kSdkCallSetGpioModes:
      return a[0] > VDEV_SDK_CALL_DATA ? kBadArgument : device.SetGpioModes(data, a[0]);
    case kSdkCallSetGpioMode: return device.SetGpioMode(Byte(a[0]), Byte(a[1]));
    case kSdkCallSetGpio: return device.SetGpioLevel(Byte(a[0]), Byte(a[1]));
    case kSdkCallGetGpio: {
      uint8_t level = 0;
      const int result = device.GetGpioLevel(Byte(a[0]), level);
      call.value = level;
      return result;
    }
    case kSdkCallLedMode:
    case kSdkCallLedSingleColour:
    case kSdkCallLedPaletteColour:
    case kSdkCallLedStep:
    case kSdkCallLedBrightness: {
      // Any non-zero result ends the call before the controller is touched. The slave takes slot
      // 0, so the command's own arguments start at a[1].
      if (const int reach = LedReachable(device, a[0])) return reach;
      LedMicroController& led = device.Led();
      switch (call.op) {
        case kSdkCallLedMode: return led.SetMode(Byte(a[1]), Byte(a[2]));
        case kSdkCallLedSingleColour: return led.SetSingleColour(Byte(a[1]), Byte(a[2]), Byte(a[3]), Byte(a[4]));
        case kSdkCallLedPaletteColour: return led.SetPaletteColour(Byte(a[1]), Byte(a[2]), Byte(a[3]), Byte(a[4]));
        case kSdkCallLedStep: return led.SetStep(Byte(a[1]));
        // Only the brightness call can get here, as the outer case labels admit just these five
        // calls.
        default: return led.SetBrightness(Byte(a[1]));
      }
    }
    case kSdkCallScanButtons: {
      // The callback is code of the caller's process: the model keeps its
      // address for the caller's host, which makes the call.
      const auto address = static_cast<uintptr_t>(JoinAddress(a[2], a[4]));
      // The start flag in a[3] sits between the two address halves, a[2] low and a[4] high.
      return device.ScanButtons(Word(a[0]), Word(a[1]), reinterpret_cast<ButtonCallback>(address), a[3]);
    }
    case kSdkCallTakeButtonReport: {
      ButtonCallback callback = nullptr;
      uint16_t vendorId = 0, productId = 0;
      // Passes call.data rather than data, because the report is output and must be delivered even
      // when hasData is 0.
      if (!device.TakeButtonReport(call.data, callback, vendorId, productId)) return kNoData;
      // Counted only once a report has been taken, so polling an empty queue leaves the counter
      // alone.
      device.CountButtonReport();
      // The halves go to slots 0 and 3 here, not 2 and 4 as in the scan call, so the host must
      // join them from those slots. This overwrites the caller's arguments.
      SplitAddress(reinterpret_cast<uintptr_t>(callback), call.args[0], call.args[3]);
      call.args[1] = vendorId;
      call.args[2] = productId;
      return kOk;
    }
    default: return kBadArgument;
  }
}

}  // namespace

int RunSdkCall(VirtualDevice& device, VDevSdkCall& call) {
  // Clears the answer first, so a reused block cannot carry over an old delay or value; most calls
  // set neither. The arguments and data are left alone because they are input.
  call.result = 0;
  call.delayMs = 0;
  call.value = 0;
  call.result = Run(device, call);
  return call.result;
}

}  // namespace vdev
