#pragma once
// The HID class route: present HID interfaces, open, attributes and
// capabilities, output and input reports. Production side: SetupAPI and the
// HID class functions (HidD_*, HidP_GetCaps) on a CreateFileW handle.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/device/routes/RouteResult.h"

namespace device {

// An open HID interface; null when none. Close it through the route that
// opened it (never with CloseHandle directly).
using HidHandle = HANDLE;

struct HidAttributes {  // HIDD_ATTRIBUTES
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t versionNumber = 0;
};

struct HidCaps {  // the parts of HIDP_CAPS the control panel reads
  uint16_t usage = 0;
  uint16_t usagePage = 0;
  uint16_t inputReportByteLength = 0;
  uint16_t outputReportByteLength = 0;
  uint16_t featureReportByteLength = 0;
};

class HidRoute {
 public:
  virtual ~HidRoute() = default;

  // Device paths of the present HID interfaces (HidD_GetHidGuid), in
  // enumeration order; interfaces whose detail cannot be fetched are left out.
  // 0 listed (possibly none); kRouteFailed the interface set cannot be had.
  virtual int ListInterfaces(std::vector<std::wstring>& paths) = 0;

  // Opens an interface for reading and writing, shared, overlapped.
  // 0 with the handle set; kRouteNotFound it does not open (handle null).
  virtual int Open(const std::wstring& path, HidHandle& handle) = 0;

  // HidD_GetAttributes. 0 done; kRouteFailed.
  virtual int GetAttributes(HidHandle handle, HidAttributes& attributes) = 0;

  // HidD_GetPreparsedData + HidP_GetCaps + HidD_FreePreparsedData.
  // 0 done; kRouteFailed the preparsed data or the caps cannot be had.
  virtual int GetCaps(HidHandle handle, HidCaps& caps) = 0;

  // HidD_SetOutputReport with the whole buffer (byte 0 is the report ID).
  // 0 sent; kRouteFailed.
  virtual int SetOutputReport(HidHandle handle, const uint8_t* report, size_t length) = 0;

  // HidD_GetInputReport into the buffer, whose byte 0 holds the report ID.
  // 0 read; kRouteFailed, also when the device answered fewer bytes than the
  // report holds.
  virtual int GetInputReport(HidHandle handle, uint8_t* report, size_t length) = 0;

  // Closes a handle that Open returned; a null handle is ignored.
  virtual void Close(HidHandle handle) = 0;

  // The interface path where a device with these IDs was last found, kept by
  // a side whose listing is costly so that a search first tries that path
  // alone; "" when none is kept. KeepFoundPath keeps one path (the last one
  // given; "" forgets it). A side that keeps nothing lists every time.
  virtual std::wstring FoundPath(uint16_t vendorId, uint16_t productId) { return std::wstring(); }
  virtual void KeepFoundPath(uint16_t vendorId, uint16_t productId, const std::wstring& path) {}
};

}  // namespace device
