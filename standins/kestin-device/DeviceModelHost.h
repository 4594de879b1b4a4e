#pragma once
/* The device model as the stand-in driver's C code reaches it: one model,
   built into the driver, called under the driver's lock. Results are the
   model's (0 done, 1 not present, 2 refused, ...). */
#include <stdint.h>

#include "standins/kestin-device/KestinDeviceHook.h"

#ifdef __cplusplus
extern "C" {
#endif

void DeviceModelStart(void);
void DeviceModelStop(void);

/* The device's control device: open, close, one request; every call is logged
   ("Control.Open", "Control.Close", "Control.IoControl") and may be failed by
   an armed fault. */
int DeviceModelControlOpen(uint32_t* token);
void DeviceModelControlClose(uint32_t token);
int DeviceModelControlRequest(uint32_t token, uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize,
                              uint32_t* returned);

/* One request of the HID minidriver, which hands its reports on to this
   model: an output report sent, an input report fetched (data and length
   answered), or the minidriver's device started (plugged) or removed
   (unplugged). Reports come without their ID byte (the interface has no
   report IDs), 64 bytes of data. The model's result goes into
   request->result; each report is logged ("Hid.SetOutputReport",
   "Hid.GetInputReport") and may be failed by an armed fault. */
void DeviceModelHidRequest(struct KestinHidRequest* request);

/* Whether the device's control device is there at all: the device plugged
   and its driver installed. */
int DeviceModelControlPresent(void);

/* One command of the model's own control device; 0 done, 4 an unknown op. */
int DeviceModelCommand(const struct KestinModelCommand* command, struct KestinModelAnswer* answer);

#ifdef __cplusplus
}
#endif

/* One call of the stand-in SDK library (SdkCallHost.cpp), performed in place
   on the model; its result travels inside the call. */
struct VDevSdkCall;
#ifdef __cplusplus
extern "C"
#endif
void DeviceModelSdkCall(struct VDevSdkCall* call);

#ifdef __cplusplus
namespace vdev {
class VirtualDevice;
}
/* The hosted model itself, for the driver's other C++ glue. */
vdev::VirtualDevice& HostedDeviceModel();
#endif
