#pragma once
// The device stand-in driver's own control device "\\.\KestinDeviceModel":
// how a test reaches the device model behind the driver (reset, faults, the
// call log, the feature state) without going through the device's own control
// device, so that nothing it does shows in the device's call log.
#include <stdint.h>

#define KESTIN_MODEL_LINK L"\\\\.\\KestinDeviceModel"

// METHOD_BUFFERED, FILE_ANY_ACCESS, device type 0x8000, function 0x800.
#define KESTIN_MODEL_IOCTL 0x80002000u
// Function 0x801: the HID interface's reports, handed on by the HID minidriver.
#define KESTIN_MODEL_HID_IOCTL 0x80002004u
// Function 0x802: one call of the stand-in SDK library.
#define KESTIN_MODEL_SDK_IOCTL 0x80002008u

enum KestinModelOp {
  kModelReset = 1,           // power-on state, call log cleared
  kModelClearCallLog = 2,
  kModelFailNext = 3,        // name, count
  kModelControlNoData = 4,   // count
  kModelCallCount = 5,       // name -> values[0]
  kModelFeatures = 6,        // values: effect, applied value, apply count, params 0-7
  kModelDriverInstalled = 7, // count 0 or 1
  kModelPlugged = 8,         // count 0 or 1
  kModelCallArgs = 9,        // name, count = n: values 1 and the four arguments of its n-th call, else 0
};

#pragma pack(push, 1)
struct KestinModelCommand {
  uint32_t op;
  int32_t count;
  char name[48];
};
struct KestinModelAnswer {
  uint32_t values[12];
};
#pragma pack(pop)
