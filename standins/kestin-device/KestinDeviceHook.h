#pragma once
// The device stand-in driver's own control device "\\.\KestinDeviceModel":
// how a test reaches the device model behind the driver (reset, faults, the
// call log, the feature state) without going through the device's own control
// device, so that nothing it does shows in the device's call log; and how the
// HID minidriver hands its reports to the same model.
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
  kModelShortInput = 10,     // count = n, length = l: the next n input reports answer l data bytes (l < 64)
  kModelGpioInput = 11,      // count = pin, length = level: the level driving the pin from outside
  kModelGpioPin = 12,        // count = pin -> values: mode, latch, outside level
  kModelPendingCommit = 13,  // values[0]: changes waiting for a commit report; from values[1] their text
  kModelSoundFeatures = 14,  // values: virtual 7.1 on, its scalar (the float's bits)
};

#pragma pack(push, 1)
struct KestinModelCommand {
  uint32_t op;
  int32_t count;
  char name[48];
  int32_t length;
};
struct KestinModelAnswer {
  uint32_t values[12];
};

// KESTIN_MODEL_HID_IOCTL: one request of the HID minidriver, in and out in the
// same buffer. Reports are the interface's data without the report ID byte.
enum KestinHidOp {
  kHidOutputReport = 1,  // length, data: the report sent
  kHidInputReport = 2,   // length: the report wanted; the answer's data and length come back
  kHidPlugged = 3,       // length 0 or 1: the HID minidriver's device stopped or started
};
#define KESTIN_HID_REPORT_DATA 64
struct KestinHidRequest {
  uint32_t op;      // in: a KestinHidOp
  int32_t result;   // out: the model's result (0 done, 1 not present, ...)
  uint32_t length;  // in: the report's length; out: the bytes answered
  uint8_t data[KESTIN_HID_REPORT_DATA];
};
#pragma pack(pop)

// The same requests by a plain call, for a HID minidriver that Wine hosts in
// the model driver's own process (both driver services in one load-order
// group): there a request sent to the model's device from the minidriver's
// dispatch routines would wait for itself, as the process takes the requests
// to its devices on one thread. The model driver's object is found by its name,
// which Wine finds only in the process that runs that driver; the model
// device's extension carries the call, its tag set once the model runs and
// cleared when the driver stops.
#define KESTIN_MODEL_DRIVER_NAME L"\\Driver\\KestinDevice"
#define KESTIN_MODEL_CALL_TAG 0x4C43444Bu
struct KestinModelCall {
  volatile uint32_t tag;
  // A KESTIN_MODEL_HID_IOCTL request, answered in place; a model that has
  // stopped meanwhile answers "not present".
  void (*hidRequest)(struct KestinHidRequest* request);
};
