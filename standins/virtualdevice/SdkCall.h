#pragma once
/* One call of the stand-in SDK library in a form that can travel: a plain,
   fixed-size block holding which call it is, its integer arguments, the data
   block it carries, the caller's thread and clock, and, once performed, its
   result and what it returns. The same block is performed on the model inside
   the virtual device library or handed to the device stand-in driver, so both
   hosts run exactly the same steps on the model.

   Laid out alike for 32-bit and 64-bit code (fixed-width fields only), and
   readable from C (the driver checks its size). */
#include <stdint.h>

/* The largest block an SDK call carries: the audio command packet (286 bytes). */
#define VDEV_SDK_CALL_DATA 288
#define VDEV_SDK_CALL_NAME 48
/* A hold-up that lasts until the tests release it, not a time. */
#define VDEV_HOLD_UNTIL_RELEASED 0xFFFFFFFFu

/* Which call; the arguments each takes are named after the call. */
enum VDevSdkOp {
  kSdkCallEnter = 1,           /* entryPoint, args a0-a3, timeout, report ID: logged; result 6 when a fault fails it,
                                  delayMs the hold-up armed for it */
  kSdkCallSetActiveDevice,     /* vendor ID, product ID */
  kSdkCallAudioCommand,        /* length; data the packet, answered in place */
  kSdkCallSetEncParameters,    /* data the 16-byte block */
  kSdkCallSetVirtual7ch1OnOff, /* enable */
  kSdkCallSetVirtual7ch1,      /* data the 68-byte speaker field */
  kSdkCallSetVirtual7ch1Scalar,/* the scalar's bits */
  kSdkCallSetFunctionBit,      /* mask, on */
  kSdkCallGetFunctionBit,      /* mask -> value */
  kSdkCallReadRegister,        /* register -> value */
  kSdkCallWriteRegister,       /* register, value */
  kSdkCallOutputReport,        /* length; data the report */
  kSdkCallWriteI2C,            /* slave, register, count; data the bytes */
  kSdkCallReadI2C,             /* slave, register, count -> data */
  kSdkCallSetGpioModes,        /* count; data the modes */
  kSdkCallSetGpioMode,         /* pin, mode */
  kSdkCallSetGpio,             /* pin, level */
  kSdkCallGetGpio,             /* pin -> value */
  kSdkCallLedMode,             /* slave (-1 the HID slave path), effect, speed */
  kSdkCallLedSingleColour,     /* slave, effect, red, green, blue */
  kSdkCallLedPaletteColour,    /* slave, number, red, green, blue */
  kSdkCallLedStep,             /* slave, step */
  kSdkCallLedBrightness,       /* slave, brightness */
  kSdkCallScanButtons,         /* vendor ID, product ID, the callback's address (0 none): its low 32 bits,
                                  start, its high 32 bits */
  kSdkCallTakeButtonReport,    /* -> data the 5-byte report, args the callback's address's low 32 bits,
                                  vendor ID, product ID, its high 32 bits; result 3 when none is queued */
};

struct VDevSdkCall {
  uint32_t op;        /* a VDevSdkOp */
  uint32_t threadId;  /* the caller's, as the call log keeps it */
  uint32_t timeMs;    /* the caller's clock */
  int32_t args[6];    /* a button report's callback and IDs come back here */
  uint32_t hasData;   /* 0: the caller passed no data block (a null pointer) */
  char entryPoint[VDEV_SDK_CALL_NAME];
  /* The answer. */
  int32_t result;     /* the model's result (0 done, 1 not present, ...) */
  uint32_t delayMs;   /* to be waited out by the caller, holding nothing; VDEV_HOLD_UNTIL_RELEASED:
                         until the tests release it */
  int32_t value;      /* the integer a Get or Read call returns */
  uint8_t data[VDEV_SDK_CALL_DATA];
};

#ifdef __cplusplus
static_assert(sizeof(VDevSdkCall) == 388, "one layout for 32-bit and 64-bit hosts");

namespace vdev {

class VirtualDevice;

/* Performs the call on the model (the host holds its lock) and fills its
   answer; returns call.result. An unknown op gives 4. */
int RunSdkCall(VirtualDevice& device, VDevSdkCall& call);

/* A code address in two argument slots, so that it travels whole between
   32-bit and 64-bit hosts. */
inline void SplitAddress(uint64_t address, int32_t& low, int32_t& high) {
  low = static_cast<int32_t>(static_cast<uint32_t>(address));
  high = static_cast<int32_t>(static_cast<uint32_t>(address >> 32));
}
inline uint64_t JoinAddress(int32_t low, int32_t high) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
}

}  // namespace vdev
#endif
