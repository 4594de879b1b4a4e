// The stand-in SDK library's calls on the model hosted in the driver: the
// library's own executor, so that the SDK acts on this model exactly as on the
// one inside the virtual device library.
#include "standins/kestin-device/DeviceModelHost.h"
#include "standins/virtualdevice/SdkCall.h"

extern "C" void DeviceModelSdkCall(VDevSdkCall* call) { vdev::RunSdkCall(HostedDeviceModel(), *call); }
