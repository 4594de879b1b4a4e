// The virtual side of the device routes: enumeration among decoys, the HID
// report protocol byte for byte, the filter driver's control device, and
// plug and unplug as device-change messages.
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "panel/device/routes/VirtualRoutes.h"
#include "tests/standins/StandinsTestSupport.h"

namespace standins_test {
namespace {

// Drives the virtual device through its enumeration, HID, control and notification routes, and
// checks each answer against the device's own state. The fixture resets the device and creates the
// routes; a test then changes the device through its control object, calls a route, and compares
// results, registers, counters or features. Faults are armed just before the call they should hit.
// Device-change messages go from the device to a message-only window, whose procedure stores them
// through a global pointer for the test to read after pumping. The last test binds the device
// library's exports directly and checks that two views of the microphone agree.
const GUID kHidInterface = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
const GUID kAudioInterface = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
const GUID kHidSetupClass = {0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};
// Carries the vendor and product IDs, so it fits the identity 1D6F and 72A4; with product 0001 the
// matching path ends in 0001 instead.
const wchar_t kControlPath[] = L"\\\\.\\Class#KestinLink&1D6F&72A4";

using Report = std::vector<uint8_t>;

// A 65-byte output report whose first five bytes are given.
Report Out(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
  // Byte 0 is the report ID and stays 0, so b1 lands at index 1. Out(0x60, 0x8B, 0x01, 0x10) gives
  // 00 60 8B 01 10 and then 60 zero bytes.
  Report r(65, 0);
  r[1] = b1;
  r[2] = b2;
  r[3] = b3;
  r[4] = b4;
  return r;
}

// GoogleTest builds a new fixture object for each test, so the routes are new each time, and they
// outlive TearDown because they are members.
class VirtualRoutes : public VirtualDeviceTest {
 protected:
  // Opens the device's own HID interface the way the control panel finds it.
  device::HidHandle OpenDevice() {
    // Tries the listed paths in turn and returns the first handle whose IDs match, or null when
    // none does. The caller closes the returned handle.
    std::vector<std::wstring> paths;
    EXPECT_EQ(device::kRouteOk, hid->ListInterfaces(paths));
    for (const std::wstring& path : paths) {
      device::HidHandle handle = nullptr;
      if (hid->Open(path, handle) != device::kRouteOk) continue;
      device::HidAttributes attributes;
      // Both IDs are compared because one decoy has the same vendor and differs only in its
      // product.
      if (hid->GetAttributes(handle, attributes) == device::kRouteOk && attributes.vendorId == 0x1D6F &&
          attributes.productId == 0x72A4) {
        return handle;
      }
      hid->Close(handle);
    }
    return nullptr;
  }
  std::unique_ptr<device::EnumRoute> enumeration = device::CreateVirtualEnumRoute();
  std::unique_ptr<device::HidRoute> hid = device::CreateVirtualHidRoute();
  std::unique_ptr<device::ControlRoute> control = device::CreateVirtualControlRoute();
  std::unique_ptr<device::NotifyRoute> notify = device::CreateVirtualNotifyRoute();
};

TEST_F(VirtualRoutes, PresentDevicesListTheDeviceAfterItsDecoys) {
  std::vector<device::PresentDevice> devices;
  ASSERT_EQ(device::kRouteOk, enumeration->ListPresentDevices(&kAudioInterface, true, devices));
  std::vector<std::wstring> firstIds;
  // A device without hardware IDs becomes an empty string, which keeps the list order, avoids
  // front() on an empty vector and lets the test count such devices below.
  for (const auto& d : devices) firstIds.push_back(d.hardwareIds.empty() ? L"" : d.hardwareIds.front());
  const std::wstring own = L"USB\\VID_1D6F&PID_72A4&REV_0100&MI_00";
  const std::wstring other = L"USB\\VID_0ACE&PID_1234&REV_0100&MI_00";
  ASSERT_EQ(1, std::count(firstIds.begin(), firstIds.end(), own));
  ASSERT_EQ(1, std::count(firstIds.begin(), firstIds.end(), other));
  EXPECT_EQ(own.size(), other.size()) << "the other vendor's ID has the template's length";
  // Both IDs were found exactly once above, so comparing the iterators compares list positions:
  // the decoy must come first, and a search that stops at the first USB audio device would pick
  // the wrong one.
  EXPECT_LT(std::find(firstIds.begin(), firstIds.end(), other), std::find(firstIds.begin(), firstIds.end(), own));
  EXPECT_EQ(1, std::count(firstIds.begin(), firstIds.end(), L"")) << "one device without hardware IDs";

  // Only the HID setup class, when all classes are not asked for.
  ASSERT_EQ(device::kRouteOk, enumeration->ListPresentDevices(&kHidSetupClass, false, devices));
  for (const auto& d : devices) {
    ASSERT_FALSE(d.hardwareIds.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, d.hardwareIds.front().rfind(L"HID\\", 0));
  }

  // Another identity, unplugged, and faults.
  device.SetIdentity(0x1D6F, 0x72A9, L"USB\\VID_1D6F&PID_72A9&REV_0200&MI_00");
  ASSERT_EQ(device::kRouteOk, enumeration->ListPresentDevices(nullptr, true, devices));
  bool found = false;
  // The emptiness check has to come before front(), since the list also holds a device without
  // hardware IDs.
  for (const auto& d : devices) found |= !d.hardwareIds.empty() && d.hardwareIds.front() == L"USB\\VID_1D6F&PID_72A9&REV_0200&MI_00";
  EXPECT_TRUE(found);
  device.Unplug();
  ASSERT_EQ(device::kRouteOk, enumeration->ListPresentDevices(nullptr, true, devices));
  // Other devices may stay in the list after the unplug; what must be gone is every ID with this
  // vendor and product, wherever it stands in a device's ID list.
  for (const auto& d : devices) {
    for (const auto& id : d.hardwareIds) {
      EXPECT_EQ(std::wstring::npos, id.find(L"VID_1D6F&PID_72A9"));
    }
  }
  // Arms a single failure for the named call, so it has to stand directly before the call that
  // should fail.
  device.FailNext("Enum.ListPresentDevices", 1);
  EXPECT_EQ(device::kRouteFailed, enumeration->ListPresentDevices(nullptr, true, devices));
}

TEST_F(VirtualRoutes, HidInterfacesAttributesAndCaps) {
  std::vector<std::wstring> paths;
  ASSERT_EQ(device::kRouteOk, hid->ListInterfaces(paths));
  ASSERT_EQ(4u, paths.size()) << "mouse, keyboard, same-vendor decoy, the device";
  // The device is last in the list and its path is in lower case here, while the device-change
  // messages below spell the same prefix in upper case.
  EXPECT_EQ(0u, paths.back().find(L"\\\\?\\hid#vid_1d6f&pid_72a4"));

  std::vector<std::wstring> viaEnum;
  ASSERT_EQ(device::kRouteOk, enumeration->ListInterfaces(kHidInterface, viaEnum));
  EXPECT_EQ(paths, viaEnum) << "the enumeration route lists the same HID interfaces";

  device::HidHandle decoy = nullptr;
  // Index 2 is the decoy of the same vendor, after the mouse and the keyboard.
  ASSERT_EQ(device::kRouteOk, hid->Open(paths[2], decoy));
  device::HidAttributes attributes;
  ASSERT_EQ(device::kRouteOk, hid->GetAttributes(decoy, attributes));
  EXPECT_EQ(0x1D6F, attributes.vendorId);
  EXPECT_EQ(0x7201, attributes.productId) << "same vendor, another product";
  hid->Close(decoy);

  device::HidHandle handle = OpenDevice();
  ASSERT_NE(nullptr, handle);
  device::HidCaps caps;
  ASSERT_EQ(device::kRouteOk, hid->GetCaps(handle, caps));
  EXPECT_EQ(65, caps.inputReportByteLength);
  EXPECT_EQ(65, caps.outputReportByteLength);
  // The new lengths show through the handle that is already open, so a caller that kept the
  // earlier caps would be using old sizes.
  device.SetReportLengths(4, 4);
  ASSERT_EQ(device::kRouteOk, hid->GetCaps(handle, caps));
  EXPECT_EQ(4, caps.outputReportByteLength) << "a test can shorten the reports";
  device.FailNext("Hid.GetCaps", 1);
  EXPECT_EQ(device::kRouteFailed, hid->GetCaps(handle, caps));
  hid->Close(handle);

  device.FailNext("Hid.Open", 1);
  device::HidHandle none = nullptr;
  // A refused open answers not found rather than failed, the same as an unknown path, and leaves
  // the handle null.
  EXPECT_EQ(device::kRouteNotFound, hid->Open(paths.back(), none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(device::kRouteNotFound, hid->Open(L"\\\\?\\hid#vid_1d6f&pid_0000#x", none));
}

TEST_F(VirtualRoutes, HidReportsByteForByte) {
  struct Case {
    const char* what;
    std::vector<Report> out;              // output reports sent in order
    uint16_t reg;                         // register looked at afterwards
    int value;                            // its expected value, -1 when not checked
    std::vector<uint8_t> input;           // expected bytes 2 and 3 of the next input report, empty: none read
    uint32_t commits;
  };
  // A report with 0x10 in byte 4 selects a register, low address byte first: 0x8B, 0x01 is 0x18B
  // and 0x34, 0x12 is 0x1234. A report with 0x20 there writes byte 2 to the selected register,
  // provided byte 3 is 0x01. The all-zero report is the commit.
  const Case cases[] = {
      {"write 0x5A to 0x18B", {Out(0x60, 0x8B, 0x01, 0x10), Out(0x60, 0x5A, 0x01, 0x20)}, 0x18B, 0x5A, {}, 0},
      {"read 0x100 after select", {Out(0x60, 0x00, 0x01, 0x10)}, 0x100, 0x05, {0x05}, 0},
      {"select alone writes nothing", {Out(0x60, 0x29, 0x01, 0x10)}, 0x129, 0x04, {0x04}, 0},
      {"write without the 0x01 marker is ignored", {Out(0x60, 0x8B, 0x01, 0x10), Out(0x60, 0x77, 0x00, 0x20)}, 0x18B, 0x88, {}, 0},
      {"commit report", {Out(0, 0, 0, 0)}, 0, -1, {}, 1},
      {"16-bit address", {Out(0x60, 0x34, 0x12, 0x10), Out(0x60, 0x99, 0x01, 0x20)}, 0x1234, 0x99, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh device: the counters are compared exactly, and the fourth case
    // expects 0x88 in register 0x18B, which the first case set to 0x5A.
    ASSERT_EQ(0, device.Reset());
    device::HidHandle handle = OpenDevice();
    ASSERT_NE(nullptr, handle);
    for (const Report& r : c.out) {
      ASSERT_EQ(device::kRouteOk, hid->SetOutputReport(handle, r.data(), r.size()));
    }
    // The commit case has no register to look at, so its -1 skips this and its reg of 0 is not
    // used.
    if (c.value >= 0) {
      EXPECT_EQ(c.value, device.Register(c.reg));
    }
    if (!c.input.empty()) {
      Report in(65, 0);
      ASSERT_EQ(device::kRouteOk, hid->GetInputReport(handle, in.data(), in.size()));
      // The value of the register selected last arrives at index 2 of the input report.
      EXPECT_EQ(c.input[0], in[2]);
    }
    EXPECT_EQ(c.commits, device.Counter("CommitReports"));
    // Counts accepted reports, whether or not they change anything: the write without the marker
    // changes no register, yet its case still counts two.
    EXPECT_EQ(c.out.size(), device.Counter("HidOutputReports"));
    hid->Close(handle);
  }
}

TEST_F(VirtualRoutes, GpioOverHidReports) {
  device::HidHandle handle = OpenDevice();
  ASSERT_NE(nullptr, handle);
  // Levels 1,0,1,0,0,0,0,1 for GPIO 0-7 and 1,0 for GPIO 8-9.
  const Report write = Out(0x60, 0x85, 0xFF, 0x3D);
  ASSERT_EQ(device::kRouteOk, hid->SetOutputReport(handle, write.data(), write.size()));
  // 0x85 is binary 10000101, which sets GPIO 0, 2 and 7. The two lowest bits of 0x3D are 01, which
  // makes GPIO 8 high and GPIO 9 low.
  const uint8_t latches[10] = {1, 0, 1, 0, 0, 0, 0, 1, 1, 0};
  for (uint8_t pin = 0; pin < 10; ++pin) {
    EXPECT_EQ(latches[pin], device.Gpio(pin).latch) << "GPIO " << int(pin);
  }

  // Inputs read their external levels.
  device.SetGpioInput(0, 0);
  device.SetGpioInput(9, 0);
  const Report read = Out(0x60, 0x00, 0x00, 0x30);
  ASSERT_EQ(device::kRouteOk, hid->SetOutputReport(handle, read.data(), read.size()));
  Report in(65, 0);
  ASSERT_EQ(device::kRouteOk, hid->GetInputReport(handle, in.data(), in.size()));
  // 0xFE is GPIO 0 low and GPIO 1 to 7 high, although GPIO 1 and 3 to 6 were latched to 0 above:
  // the read gives the external levels, not the latches.
  EXPECT_EQ(0xFE, in[2]);
  EXPECT_EQ(0x01, in[3] & 0x03) << "GPIO 8 high, GPIO 9 low";
  // A reader therefore has to mask byte 3 with 0x03 before using it as levels.
  EXPECT_NE(0, in[3] & 0xFC) << "bits 2-7 of byte 3 are not GPIO and are not zero";
  hid->Close(handle);
}

TEST_F(VirtualRoutes, HidReportsThatTheDeviceRefuses) {
  device::HidHandle handle = OpenDevice();
  ASSERT_NE(nullptr, handle);
  // One byte short of the 65 that the caps give, report ID byte included.
  Report shortReport(64, 0);
  EXPECT_EQ(device::kRouteFailed, hid->SetOutputReport(handle, shortReport.data(), shortReport.size()))
      << "the buffer must be the output report length";
  Report otherId = Out(0x60, 0x8B, 0x01, 0x10);
  // The length is right here, so the refusal comes from the report ID alone.
  otherId[0] = 1;
  EXPECT_EQ(device::kRouteFailed, hid->SetOutputReport(handle, otherId.data(), otherId.size()));
  device.FailNext("Hid.SetOutputReport", 1);
  const Report write = Out(0x60, 0x8B, 0x01, 0x10);
  EXPECT_EQ(device::kRouteFailed, hid->SetOutputReport(handle, write.data(), write.size()));
  // None of the three refused reports may count, neither the two malformed ones nor the one
  // refused by the armed fault.
  EXPECT_EQ(0u, device.Counter("HidOutputReports"));

  // The handle dies with the unplug and stays dead after the device returns.
  device.Unplug();
  EXPECT_EQ(device::kRouteFailed, hid->SetOutputReport(handle, write.data(), write.size()));
  device::HidAttributes attributes;
  EXPECT_EQ(device::kRouteFailed, hid->GetAttributes(handle, attributes));
  device.Plug();
  // Plugging the device back in does not revive an old handle; a client has to open the interface
  // again.
  EXPECT_EQ(device::kRouteFailed, hid->GetAttributes(handle, attributes));
  // Dead handles are still closed by their owner, and closing null is accepted as well.
  hid->Close(handle);
  hid->Close(nullptr);
}

TEST_F(VirtualRoutes, ControlDeviceOpensOnlyWhenReachable) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // gets the device as its argument.
    void (*prepare)(testsupport::VirtualDeviceControl&);
    const wchar_t* path;
    int expected;
  };
  // The path must name the identity the device has at that moment, compared without regard to
  // case, and the device must be plugged in with its driver installed. Otherwise the open answers
  // not found, whatever the reason.
  const Case cases[] = {
      {"the device's path", [](testsupport::VirtualDeviceControl&) {}, kControlPath, device::kRouteOk},
      {"case does not matter", [](testsupport::VirtualDeviceControl&) {}, L"\\\\.\\class#kestinlink&1d6f&72a4", device::kRouteOk},
      {"another product", [](testsupport::VirtualDeviceControl&) {}, L"\\\\.\\Class#KestinLink&1D6F&0001", device::kRouteNotFound},
      {"the installer's probe path", [](testsupport::VirtualDeviceControl&) {}, L"\\\\.\\Class#KestinLink&1D6F&00", device::kRouteNotFound},
      {"driver not installed", [](testsupport::VirtualDeviceControl& d) { d.SetDriverInstalled(false); }, kControlPath, device::kRouteNotFound},
      {"unplugged", [](testsupport::VirtualDeviceControl& d) { d.Unplug(); }, kControlPath, device::kRouteNotFound},
      {"open refused once", [](testsupport::VirtualDeviceControl& d) { d.FailNext("Control.Open", 1); }, kControlPath, device::kRouteNotFound},
      {"other IDs, its own path", [](testsupport::VirtualDeviceControl& d) { d.SetIdentity(0x1D6F, 0x0001); },
       L"\\\\.\\Class#KestinLink&1D6F&0001", device::kRouteOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous case prepared, such as the driver being absent or the device
    // unplugged.
    ASSERT_EQ(0, device.Reset());
    c.prepare(device);
    device::ControlHandle handle = nullptr;
    EXPECT_EQ(c.expected, control->Open(c.path, handle));
    // The handle must be set exactly when the open succeeds, so a caller may test either. Close
    // then also gets null for the refused paths.
    EXPECT_EQ(c.expected == device::kRouteOk, handle != nullptr);
    control->Close(handle);
  }
}

#pragma pack(push, 1)
// Two 16-bit fields and one 32-bit field, packed to the 8 bytes that the calls below pass as both
// input and output size. The same block serves the query and the parameter code.
struct ParamBlock {
  uint16_t selector;
  uint16_t index;
  uint32_t value;
};
#pragma pack(pop)

TEST_F(VirtualRoutes, ControlCodes) {
  device::ControlHandle handle = nullptr;
  ASSERT_EQ(device::kRouteOk, control->Open(kControlPath, handle));
  // Starts at a value that no call here should return, so the first check for 0 shows that the
  // route really wrote it.
  uint32_t returned = 99;

  // SET_EFFECT 0-4, then APPLY; QUERY answers the effect.
  uint32_t effect = 3;
  EXPECT_EQ(device::kRouteOk, control->IoControl(handle, 0x8232008, &effect, 4, nullptr, 0, &returned));
  EXPECT_EQ(0u, returned);
  uint32_t apply = 1;
  EXPECT_EQ(device::kRouteOk, control->IoControl(handle, 0x8232000, &apply, 4, nullptr, 0, &returned));
  // The effect is looked at after the apply call, which also raises the apply count to 1.
  EXPECT_EQ(3, device.Feature("EnvironmentEffect"));
  EXPECT_EQ(1, device.Feature("ApplyCount"));
  ParamBlock query = {1, 0, 0};
  // Input and output are the same buffer: the block goes in with value 0 and comes back with 3,
  // the effect set above.
  EXPECT_EQ(device::kRouteOk, control->IoControl(handle, 0x223190, &query, 8, &query, 8, &returned));
  EXPECT_EQ(8u, returned);
  EXPECT_EQ(3u, query.value);

  // PARAM stores and answers the value, in one buffer.
  ParamBlock param = {1, 2, 0x1234};
  EXPECT_EQ(device::kRouteOk, control->IoControl(handle, 0x223028, &param, 8, &param, 8, &returned));
  EXPECT_EQ(8u, returned);
  EXPECT_EQ(0x1234u, param.value);
  // The index in the block picks the stored parameter, so index 2 ends up in ExtensionParam2.
  EXPECT_EQ(0x1234, device.Feature("ExtensionParam2"));

  // The driver completes without data: nothing returned, the buffer as it was.
  device.ControlAnswersNoData(1);
  ParamBlock quiet = {1, 0, 0x55};
  EXPECT_EQ(device::kRouteOk, control->IoControl(handle, 0x223028, &quiet, 8, &quiet, 8, &returned));
  // Success alone does not mean that the buffer holds an answer. The 0x55 is still the caller's
  // own input, and only the returned count of 0 tells the two apart.
  EXPECT_EQ(0u, returned);
  EXPECT_EQ(0x55u, quiet.value);

  struct Refused {
    const char* what;
    uint32_t code;
    uint32_t inSize, outSize;
    uint32_t value;
  };
  // Each row breaks one rule: 5 is just past the range 0 to 4, an effect needs 4 input bytes, a
  // parameter needs 8 bytes each way, and the last code is not known at all.
  const Refused refused[] = {
      {"effect 5", 0x8232008, 4, 0, 5},
      {"effect with 2 bytes", 0x8232008, 2, 0, 1},
      {"param with a short output", 0x223028, 8, 4, 0},
      {"unknown code", 0x222000, 4, 0, 0},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    ParamBlock block = {1, 0, r.value};
    uint32_t word = r.value;
    // The parameter code takes the 8-byte block, the others a plain 32-bit word.
    void* in = r.code == 0x223028 ? static_cast<void*>(&block) : static_cast<void*>(&word);
    EXPECT_EQ(device::kRouteFailed, control->IoControl(handle, r.code, in, r.inSize, r.outSize ? &block : nullptr,
                                                       r.outSize, &returned));
    EXPECT_EQ(0u, returned);
  }
  // Sizes and code are valid here, and selector 1 was accepted above, so the selector is what gets
  // refused.
  ParamBlock badSelector = {2, 0, 0};
  EXPECT_EQ(device::kRouteFailed, control->IoControl(handle, 0x223028, &badSelector, 8, &badSelector, 8, &returned));

  device.Unplug();
  EXPECT_EQ(device::kRouteFailed, control->IoControl(handle, 0x8232000, &apply, 4, nullptr, 0, &returned))
      << "an open handle dies with the device";
  control->Close(handle);
}

// A message-only window that records the device-change messages it gets.
struct Received {
  WPARAM event;
  GUID interfaceClass;
  std::wstring path;
};
// The window procedure has no access to the fixture, so it records through this pointer. It is set
// only while a DeviceChanges test runs; when null, messages go to the default handling.
std::vector<Received>* g_received = nullptr;

LRESULT CALLBACK RecordDeviceChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE && g_received) {
    auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    // The type has to be checked before the cast, since other device-change records have no class
    // GUID or path, and some events carry no record at all.
    if (header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
      auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam);
      // The path is copied into a string, so the entry does not depend on the message's memory
      // after this returns.
      g_received->push_back({wParam, record->dbcc_classguid, record->dbcc_name});
    }
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class DeviceChanges : public VirtualRoutes {
 protected:
  void SetUp() override {
    VirtualRoutes::SetUp();
    // The skip in the base SetUp returns only from that function, so without this check the window
    // would be created for a skipped test.
    if (IsSkipped()) return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordDeviceChange;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"StandinsDeviceChange";
    RegisterClassW(&wc);
    // A message-only window gets no broadcasts, so what it records comes from the registration
    // under test and not from real devices on the machine.
    window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    g_received = &received;
  }
  // Runs after a skipped or failed SetUp too, hence the null checks. Recording stops first, and
  // the registration ends before the window it points to is destroyed.
  void TearDown() override {
    g_received = nullptr;
    if (registration) notify->Unregister(registration);
    if (window) DestroyWindow(window);
  }
  HWND window = nullptr;
  device::NotifyHandle registration = nullptr;
  std::vector<Received> received;
};

TEST_F(DeviceChanges, PlugAndUnplugReachTheRegisteredWindow) {
  device::NotifyHandle none = nullptr;
  EXPECT_EQ(device::kRouteFailed, notify->Register(nullptr, none));
  ASSERT_EQ(device::kRouteOk, notify->Register(window, registration));

  device.Unplug();
  // Plugs the device in without its HID interface, so the audio arrival comes first and the HID
  // arrival follows from the next call.
  device.Plug(false);
  device.SetHidPresent(true);
  device.InjectDeviceChange(true, kAudioInterface, L"\\\\?\\USB#VID_0ACE&PID_1234&MI_00#x#{6994ad04-93ef-11d0-a3cc-00a0c9223196}");
  EXPECT_TRUE(received.empty()) << "messages come from the device's own thread, not inside the call";
  // The messages reach the window only once this thread pumps them.
  ASSERT_TRUE(device.PumpDeviceChanges());

  const wchar_t* hidPath = L"\\\\?\\HID#VID_1D6F&PID_72A4&MI_03#7&1A2B3C4D&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  // The order follows the calls: the unplug removes HID and then audio, the plug brings audio
  // back, the next call brings HID back, and the injected arrival of the other vendor's device
  // comes last.
  const struct {
    WPARAM event;
    const GUID* cls;
    const wchar_t* pathStart;
  } expected[] = {
      {DBT_DEVICEREMOVECOMPLETE, &kHidInterface, hidPath},
      {DBT_DEVICEREMOVECOMPLETE, &kAudioInterface, L"\\\\?\\USB#VID_1D6F&PID_72A4&MI_00#"},
      {DBT_DEVICEARRIVAL, &kAudioInterface, L"\\\\?\\USB#VID_1D6F&PID_72A4&MI_00#"},
      {DBT_DEVICEARRIVAL, &kHidInterface, hidPath},
      {DBT_DEVICEARRIVAL, &kAudioInterface, L"\\\\?\\USB#VID_0ACE&PID_1234"},
  };
  // Stops the test on a mismatch, because the loop below indexes both lists with the same counter.
  ASSERT_EQ(std::size(expected), received.size());
  for (size_t i = 0; i < received.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].event, received[i].event);
    EXPECT_TRUE(IsEqualGUID(*expected[i].cls, received[i].interfaceClass));
    EXPECT_EQ(0u, received[i].path.rfind(expected[i].pathStart, 0)) << std::string(received[i].path.begin(), received[i].path.end());
  }

  // Without the HID interface the device is listed but its HID interface is not.
  received.clear();
  device.SetHidPresent(false);
  ASSERT_TRUE(device.PumpDeviceChanges());
  std::vector<std::wstring> paths;
  ASSERT_EQ(device::kRouteOk, hid->ListInterfaces(paths));
  // The four interfaces less the device's own; the mouse, the keyboard and the decoy stay.
  EXPECT_EQ(3u, paths.size());
  EXPECT_TRUE(device.IsPlugged());
  // Only the HID interface went away, so there is one message and none for audio.
  ASSERT_EQ(1u, received.size());

  notify->Unregister(registration);
  // Keeps TearDown from unregistering the same handle a second time.
  registration = nullptr;
  device.Unplug();
  ASSERT_TRUE(device.PumpDeviceChanges());
  // The count stays at the one message from before, although an unplug sent two while the window
  // was registered.
  EXPECT_EQ(1u, received.size()) << "nothing after the registration ends";
}

}  // namespace
}  // namespace standins_test

namespace standins_test {
namespace {

// The microphone as both the endpoint and the mixer see it: one state.
TEST_F(VirtualRoutes, CaptureEndpointAndMixerShareTheMicrophone) {
  // Looks up the library without loading it, so these calls reach the same instance, and the same
  // state, as the device object.
  HMODULE library = GetModuleHandleW(L"VirtualDevice72xx.dll");
  ASSERT_NE(nullptr, library);
  auto bind = [&](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(library, name)); };
  auto count = reinterpret_cast<int (*)()>(bind("VDev_CaptureDeviceCount"));
  auto capture = reinterpret_cast<int (*)(int, wchar_t*, int, wchar_t*, int)>(bind("VDev_GetCaptureDevice"));
  auto setScalar = reinterpret_cast<int (*)(int, float)>(bind("VDev_EndpointSetVolumeScalar"));
  auto getStep = reinterpret_cast<int (*)(int, uint32_t*, uint32_t*)>(bind("VDev_EndpointGetVolumeStep"));
  auto getControl = reinterpret_cast<int (*)(int, int, uint32_t, uint32_t*, int32_t*, int32_t*)>(bind("VDev_MixerGetControl"));
  auto setControl = reinterpret_cast<int (*)(int, int, uint32_t, uint32_t)>(bind("VDev_MixerSetControl"));
  auto getAutoGain = reinterpret_cast<int (*)(int, int*)>(bind("VDev_EndpointGetAutoGain"));
  ASSERT_TRUE(count && capture && setScalar && getStep && getControl && setControl && getAutoGain);

  ASSERT_EQ(2, count()) << "the other vendor's microphone, then the device's";
  wchar_t path[260] = {}, description[260] = {};
  ASSERT_EQ(0, capture(1, path, 260, description, 260));
  // 25 is the length of the whole prefix, up to and including the product ID; what follows it is
  // not compared.
  EXPECT_EQ(0, _wcsnicmp(path, L"\\\\?\\USB#VID_1D6F&PID_72A4", 25));
  EXPECT_STREQ(L"Microphone (72xx USB Audio)", description);

  const struct {
    float scalar;
    uint32_t step;
    // The scalar times 65535 with the fraction dropped: 0.37 gives 24247.95 and so 24247. The step
    // is the scalar times 100, and counting 0 to 100 makes 101 steps.
    uint32_t mixerVolume;
  } volumes[] = {{1.0f, 100, 65535}, {0.37f, 37, 24247}, {0.0f, 0, 0}};
  for (const auto& v : volumes) {
    SCOPED_TRACE(v.scalar);
    ASSERT_EQ(0, setScalar(1, v.scalar));
    uint32_t step = 0, steps = 0, value = 0;
    int32_t lo = -1, hi = -1;
    ASSERT_EQ(0, getStep(1, &step, &steps));
    EXPECT_EQ(101u, steps);
    EXPECT_EQ(v.step, step);
    ASSERT_EQ(0, getControl(1, -1, 0x50030001, &value, &lo, &hi));
    EXPECT_EQ(v.mixerVolume, value);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(65535, hi);
  }
  // The range ends at 1.0; a larger scalar is refused, not clamped.
  EXPECT_NE(0, setScalar(1, 1.5f));

  ASSERT_EQ(0, setControl(1, 0, 0x70010001, 1)) << "the boost on the microphone source";
  EXPECT_TRUE(device.MicrophoneAutoGain());
  ASSERT_EQ(0, setControl(1, -1, 0x20010002, 1));
  EXPECT_TRUE(device.MicrophoneMuted());
  uint32_t value = 0;
  int32_t lo = 0, hi = 0;
  EXPECT_NE(0, getControl(1, 0, 0x50030001, &value, &lo, &hi)) << "no volume on the source line";

  device.SetAutoGainPresent(false);
  int enabled = 0;
  // With the control absent, both views have to refuse: the endpoint's auto gain and the mixer's
  // boost, which worked before.
  EXPECT_NE(0, getAutoGain(1, &enabled));
  EXPECT_NE(0, getControl(1, 0, 0x70010001, &value, &lo, &hi));

  device.Unplug();
  EXPECT_EQ(1, count()) << "only the other vendor's microphone is left";
}

}  // namespace
}  // namespace standins_test
