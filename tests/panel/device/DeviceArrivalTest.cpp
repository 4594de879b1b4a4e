// One arrival, poll tick or removal at a time: the IDs of a device path, the
// device-change messages the window acts on, a probe that never answers, the
// start-up handle, and an unplug at every step of an arrival.
#include <windows.h>
#include <dbt.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "panel/device/HidRegisters.h"
#include "tests/panel/device/PanelDeviceFixture.h"

namespace panel_device_test {
namespace {

const GUID kHidInterface = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
const GUID kAudioInterface = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
const wchar_t kHidPath[] =
    L"\\\\?\\HID#VID_1D6F&PID_72A4&MI_03#7&1A2B3C4D&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const wchar_t kAudioPath[] =
    L"\\\\?\\USB#VID_1D6F&PID_72A4&MI_00#6&2C1F3E5A&0&0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global";

// A broadcast record as the system builds it; size 0 means the right size.
std::vector<unsigned char> Record(const GUID& cls, const std::wstring& path, DWORD type = DBT_DEVTYP_DEVICEINTERFACE,
                                  DWORD size = 0) {
  std::vector<unsigned char> bytes(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + (path.size() + 1) * sizeof(wchar_t), 0);
  auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
  record->dbcc_size = size ? size : static_cast<DWORD>(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                                                       (path.size() + 1) * sizeof(wchar_t));
  record->dbcc_devicetype = type;
  record->dbcc_classguid = cls;
  std::memcpy(record->dbcc_name, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return bytes;
}

class DeviceArrival : public PanelDeviceTest {
 protected:
  void Send(WPARAM event, std::vector<unsigned char> record) {
    SendMessageW(form_->Handle(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record.data()));
  }
  void Arrive(const GUID& cls = kAudioInterface, const wchar_t* path = kAudioPath) {
    Send(DBT_DEVICEARRIVAL, Record(cls, path));
  }
};

TEST_F(DeviceArrival, ParseVidPidReadsBothIDsOfAPath) {
  const struct {
    const wchar_t* path;
    uint16_t vid, pid;
  } cases[] = {
      {L"\\\\?\\HID#VID_1D6F&PID_72A4&MI_03#7&1a2b", 0x1D6F, 0x72A4},
      {L"USB\\Vid_1d6f&Pid_72a4&REV_0100", 0x1D6F, 0x72A4},
      {L"\\\\?\\hid#vid_1d6f&pid_72a4&mi_03", 0, 0},  // lower case is not recognised
      {L"USB\\VID_1D6F&REV_0100", 0x1D6F, 0},
      {L"VID_12&PID_0034", 0x12, 0x34},
      {L"PID_72A4 only", 0, 0},
      {L"VID_ZZZZ&PID_", 0, 0},
      {L"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.path));
    uint16_t vid = 0xAAAA, pid = 0xBBBB;
    form_->ParseVidPid(c.path, &vid, &pid);
    EXPECT_EQ(c.vid, vid);
    EXPECT_EQ(c.pid, pid);
  }
}

// Which messages change the device state: only a removal of the device's own
// HID interface ends it; an arrival of any interface runs the search again.
TEST_F(DeviceArrival, DeviceChangeMessagesOfOtherDevicesAndMalformedRecords) {
  const struct {
    const char* what;
    WPARAM event;
    std::vector<unsigned char> record;
    int activeAfter;
    int moreArrivals;
  } cases[] = {
      {"removal of the device's HID interface", DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath), 0, 0},
      {"removal with a lower-case path", DBT_DEVICEREMOVECOMPLETE,
       Record(kHidInterface, L"\\\\?\\hid#vid_1d6f&pid_72a4&mi_03#x"), 1, 0},
      {"removal of another product's HID interface", DBT_DEVICEREMOVECOMPLETE,
       Record(kHidInterface, L"\\\\?\\HID#VID_1D6F&PID_7201#x"), 1, 0},
      {"removal of the device's audio interface", DBT_DEVICEREMOVECOMPLETE, Record(kAudioInterface, kAudioPath), 1, 0},
      {"removal carried by another record type", DBT_DEVICEREMOVECOMPLETE,
       Record(kHidInterface, kHidPath, DBT_DEVTYP_HANDLE), 1, 0},
      {"a query, not a removal", DBT_DEVICEQUERYREMOVE, Record(kHidInterface, kHidPath), 1, 0},
      {"a record too short to hold a path", DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath, 5, 12), 1, 0},
      {"arrival of a mouse", DBT_DEVICEARRIVAL, Record(kHidInterface, L"\\\\?\\HID#VID_845E&PID_0001#x"), 1, 1},
      {"arrival with an empty path", DBT_DEVICEARRIVAL, Record(kAudioInterface, L""), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (form_->m_bDeviceActive == 0) Arrive();
    ASSERT_EQ(1, form_->m_bDeviceActive);
    const int arrivals = form_->m_nArrivalCount;
    Send(c.event, c.record);
    EXPECT_EQ(c.activeAfter, form_->m_bDeviceActive);
    EXPECT_EQ(c.activeAfter, form_->m_bSync);
    EXPECT_EQ(arrivals + c.moreArrivals, form_->m_nArrivalCount);
  }
  EXPECT_EQ(0, vdev().OpenHandleCount());
}

TEST_F(DeviceArrival, AnUnansweredProbeLeavesTheStateAndStartsThePoll) {
  vdev().LeaveProbeUnanswered(5);
  Arrive();
  EXPECT_EQ(0, form_->m_bDeviceActive);
  EXPECT_EQ(0, form_->m_nArrivalCount);
  EXPECT_TRUE(form_->Timer1->Enabled()) << "nothing else would find the device again";
  form_->Timer1->Timer();  // the probe answers now
  EXPECT_EQ(1, form_->m_bDeviceActive);
  EXPECT_FALSE(form_->Timer1->Enabled());
  EXPECT_EQ(0, vdev().OpenHandleCount());
}

TEST_F(DeviceArrival, TheStartUpHandleStopsArrivalsUntilTheRemovalAndThePollClosesIt) {
  form_->m_hDevice = FindHidDevice(kVid, kPid);
  ASSERT_NE(nullptr, form_->m_hDevice);
  Arrive();
  EXPECT_EQ(0, form_->m_bDeviceActive) << "the start-up handle is still held";
  EXPECT_EQ(1, vdev().OpenHandleCount());

  // The poll replaces the handle with its own test: the start-up one is closed first.
  form_->Timer1->SetEnabled(true);
  form_->Timer1->Timer();
  EXPECT_EQ(1, form_->m_bDeviceActive);
  EXPECT_EQ(nullptr, form_->m_hDevice);
  EXPECT_EQ(0, vdev().OpenHandleCount());

  // A held handle is given up by the matching removal, and the level meter
  // is stopped and closed before its input is forgotten.
  form_->m_hDevice = FindHidDevice(kVid, kPid);
  form_->m_nArrivalCount = 3;
  form_->StartMicMeter();
  ASSERT_NE(nullptr, form_->m_hWaveIn) << "the level meter runs";
  const HANDLE worker = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // stands for the LED worker's handle
  form_->m_hLEDThread = worker;
  Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
  EXPECT_EQ(worker, form_->m_hLEDThread) << "the LED worker, started once per run, stays";
  form_->m_hLEDThread = nullptr;
  CloseHandle(worker);
  EXPECT_EQ(0, form_->m_bDeviceActive);
  EXPECT_EQ(nullptr, form_->m_hDevice);
  EXPECT_EQ(0, form_->m_nArrivalCount);
  EXPECT_EQ(nullptr, form_->m_hWaveIn);
  EXPECT_EQ(nullptr, form_->m_pMeterBuffer[0]) << "the meter's buffers are freed with it";
  EXPECT_EQ(0, vdev().OpenHandleCount());
}

TEST_F(DeviceArrival, RemovalShowsEveryFeatureOff) {
  Arrive();
  ASSERT_EQ(1, form_->m_bDeviceActive);
  form_->m_bEQEnable = form_->m_b3DEnable = form_->m_b7ch1Enable = 1;
  form_->m_bMicMute = form_->m_bMicMonitor = form_->m_bENCEnable = form_->m_bVoiceMagicEnable = 1;
  form_->m_nVoiceMagicMode = 3;
  form_->m_nCurrentEffect = 4;
  form_->m_bEncGpioSeen = form_->m_bEndpointFound = 1;
  Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
  const TAudioMainForm& f = *form_;
  for (int flag : {f.m_bDeviceActive, f.m_bSync, f.m_bEQEnable, f.m_b3DEnable, f.m_b7ch1Enable, f.m_bMicMute,
                   f.m_bMicMonitor, f.m_bENCEnable, f.m_bVoiceMagicEnable, f.m_nVoiceMagicMode, f.m_bEncGpioSeen,
                   f.m_bEndpointFound}) {
    EXPECT_EQ(0, flag);
  }
  EXPECT_EQ(1, f.m_nCurrentEffect);
  EXPECT_FALSE(f.Timer1->Enabled()) << "a removal does not start the poll";
}

// The device goes away at each step of an arrival in turn: the arrival ends
// without an open handle, the removal that follows is handled after it, and
// the next plug makes the device active again.
TEST_F(DeviceArrival, UnplugDuringEveryStepOfAnArrival) {
  const char* steps[] = {"Enum.ListPresentDevices", "DLLQX_SetActive_Device", "Hid.List",
                         "Hid.Open",                "Hid.GetAttributes",      "DLLQX_AudioCommand",
                         "Control.Open",            "Hid.SetOutputReport",    "DLLQX_SetEQ_OnOff_ById",
                         "DLLQX_SetGpioEx_ById",    "Control.IoControl",      "DLLQX_SetVirtual7ch1_OnOff",
                         "DLLQX_SetVirtual7ch1_Scalar"};
  form_->m_bDefaultEQEN = 1;
  form_->m_iEQGpio = 1;
  form_->m_bLEDOn = 0;
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    ASSERT_EQ(0, vdev().UnplugAtCall(step, 1));
    vdev().InjectDeviceChange(true, kAudioInterface, kAudioPath);
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    EXPECT_FALSE(vdev().IsPlugged()) << "the step was not reached";
    EXPECT_EQ(0, form_->m_bDeviceActive);
    EXPECT_EQ(nullptr, form_->m_hDevice);
    EXPECT_EQ(0, vdev().OpenHandleCount());
    ASSERT_EQ(0, vdev().UnplugAtCall(step, 0));
    vdev().Plug(true);
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    EXPECT_EQ(1, form_->m_bDeviceActive);
    EXPECT_EQ(0, vdev().OpenHandleCount());
  }
}

}  // namespace
}  // namespace panel_device_test
