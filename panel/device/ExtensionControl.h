#pragma once
// Control requests to the audio extension filter driver. The driver exposes a
// control device per audio device, named from its USB vendor and product IDs;
// NYX_Set_DEVICE_SYMBOLIC_NAME keeps that name for every later request. Each
// request opens the control device, sends one request and closes it again; no
// handle is kept. The requests go through device::Control().
//
// Results shared by the requests:
//   0  done
//   1  the control device did not open (also when no name has been set yet)
//   2  the request failed
//   3  ExchangeExtensionParameter only: the request returned no bytes
#include <cstdint>
#include <string>

// Control codes (METHOD_BUFFERED, FILE_ANY_ACCESS).
constexpr uint32_t IOCTL_KESTIN_PARAM = 0x223028;        // ExtensionParamBlock in and out
constexpr uint32_t IOCTL_KESTIN_QUERY = 0x223190;        // ExtensionParamBlock in and out
constexpr uint32_t IOCTL_KESTIN_SET_EFFECT = 0x8232008;  // one 32-bit value in
constexpr uint32_t IOCTL_KESTIN_APPLY = 0x8232000;       // one 32-bit value in

#pragma pack(push, 1)
// 8 bytes, little-endian; the driver answers in the same buffer.
struct ExtensionParamBlock {
  uint16_t selector;  // always 1
  uint16_t index;
  uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(ExtensionParamBlock) == 8);

// The control device's name format: two backslashes, a full stop, a
// backslash, then the name; each ID as four upper-case hexadecimal digits.
#define KESTIN_CONTROL_DEVICE_FORMAT L"\\\\.\\Class#KestinLink&%.4X&%.4X"

// The control device's name for a vendor and product ID
// ("\\.\Class#KestinLink&1D6F&72A4").
std::wstring KestinControlDevice(uint16_t vendorId, uint16_t productId);

// The name the requests open now; empty until the first
// NYX_Set_DEVICE_SYMBOLIC_NAME.
std::wstring KestinControlDevicePath();

// Keeps the control device's name for the IDs (also when it does not open)
// and opens it once as a test, closing it at once. 0 it opened, 1 it did not.
int NYX_Set_DEVICE_SYMBOLIC_NAME(uint16_t vendorId, uint16_t productId);

// IOCTL_KESTIN_PARAM with selector 1, the index and *value; on result 0
// *value holds the value field of the answer, otherwise it is left as it was.
// A null value sends 0 and receives nothing. Results 0 to 3.
int ExchangeExtensionParameter(uint16_t index, uint32_t* value);

// IOCTL_KESTIN_QUERY with selector 1, index 0 and value 0; on result 0 *value
// (when not null) holds the block's value field after the request, 0 when the
// driver wrote nothing back. Results 0 to 2.
int QueryExtensionValue(uint32_t* value);

// IOCTL_KESTIN_SET_EFFECT with the environment effect 0 to 4. Results 0 to 2.
int SetExtensionEffect(uint32_t effect);

// IOCTL_KESTIN_APPLY with the value (the callers pass 1). Results 0 to 2.
int ApplyExtensionEffect(uint32_t value);
