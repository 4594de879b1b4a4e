// One arrival, poll tick or removal at a time: the IDs of a device path, the
// device-change messages the window acts on, the probe's tries, the steps of
// the re-application, a removal that comes in the middle of one, the
// start-up handle, the registration and the LED worker, and an unplug at
// every step of an arrival.
#include <windows.h>
#include <dbt.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/RegistryHelpers.h"
#include "panel/device/HidRegisters.h"
#include "tests/panel/device/RegisterCases.h"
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

// The two ways a device becomes active: an arrival message and a poll tick.
const struct {
  const char* what;
  bool tick;
} kArrivalAndTick[] = {
    {"an arrival", false},
    {"a poll tick", true},
};

class DeviceArrival : public PanelDeviceTest {
 protected:
  void TearDown() override {
    ui::Application->OnException = nullptr;
    PanelDeviceTest::TearDown();
  }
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

// A device that does not answer its probe: nothing changes, except that the
// poll starts when no device is active (nothing else would find it again);
// with one active it stays off, or two seconds later the poll would apply
// everything again.
TEST_F(DeviceArrival, AnUnansweredProbeStartsThePollOnlyWithoutAnActiveDevice) {
  const struct {
    const char* what;
    bool activeBefore;
    bool pollAfter;
  } cases[] = {
      {"no device active: the poll starts", false, true},
      {"a device active: the poll stays off", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.activeBefore) Arrive();
    ASSERT_EQ(c.activeBefore ? 1 : 0, form_->m_bDeviceActive);
    ASSERT_FALSE(form_->Timer1->Enabled());
    const int arrivals = form_->m_nArrivalCount;
    vdev().LeaveProbeUnanswered(5);
    Arrive();
    EXPECT_EQ(c.activeBefore ? 1 : 0, form_->m_bDeviceActive);
    EXPECT_EQ(arrivals, form_->m_nArrivalCount);
    EXPECT_EQ(c.pollAfter, form_->Timer1->Enabled());
    if (c.pollAfter) {
      form_->Timer1->Timer();  // the probe answers now
      EXPECT_EQ(1, form_->m_bDeviceActive);
      EXPECT_FALSE(form_->Timer1->Enabled());
    }
    EXPECT_EQ(0, vdev().OpenHandleCount());
  }
}

// The probe is tried up to five times on an arrival and up to ten times on a
// poll tick: a device that answers on the last of them becomes active.
TEST_F(DeviceArrival, TheProbeIsTriedFiveTimesOnAnArrivalAndTenOnATick) {
  const struct {
    const char* what;
    bool tick;
    int unanswered;  // tries the device leaves unanswered first
    int activeAfter;
  } cases[] = {
      {"arrival, answered on the fourth try", false, 3, 1},
      {"arrival, answered on the fifth try", false, 4, 1},
      {"arrival, never answered", false, 5, 0},
      {"tick, answered on the tenth try", true, 9, 1},
      {"tick, never answered", true, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (form_->m_bDeviceActive == 1) Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
    ASSERT_EQ(0, form_->m_bDeviceActive);
    vdev().LeaveProbeUnanswered(c.unanswered);
    if (c.tick) {
      form_->Timer1->Timer();
    } else {
      Arrive();
    }
    EXPECT_EQ(c.activeAfter, form_->m_bDeviceActive);
    vdev().LeaveProbeUnanswered(0);
  }
}

// The poll selects the device for the SDK library once more at once when the
// first selection fails; the arrival only writes the result to the log.
TEST_F(DeviceArrival, ThePollSelectsTheDeviceAgainWhenTheFirstSelectionFails) {
  const struct {
    const char* what;
    bool tick;
    size_t selections;
  } cases[] = {
      {"arrival", false, 1},
      {"tick", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (form_->m_bDeviceActive == 1) Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
    vdev().ClearCallLog();
    ASSERT_EQ(0, vdev().FailNext("DLLQX_SetActive_Device", 1));
    if (c.tick) {
      form_->Timer1->Timer();
    } else {
      Arrive();
    }
    EXPECT_EQ(1, form_->m_bDeviceActive) << "the probe decides";
    EXPECT_EQ(c.selections, vdev().CallsOf("DLLQX_SetActive_Device").size());
  }
}

// 3D is applied again by an arrival, never by the poll: the device's own
// state taken over when the window takes 3D from the device, else the default.
TEST_F(DeviceArrival, AnArrivalAppliesThreeDAgainAndThePollDoesNot) {
  const struct {
    const char* what;
    bool tick;
    int fromDevice, device3D, default3D;
    int threeDAfter;        // the window's
    int device3DAfter;      // the device's
  } cases[] = {
      {"arrival: the default", false, 0, 0, 1, 1, 1},
      {"tick: not applied", true, 0, 0, 1, 0, 0},
      {"arrival: the device's 3D on taken over", false, 1, 1, 0, 1, 1},
      {"arrival: the device's 3D off taken over, the default passed over", false, 1, 0, 1, 0, 0},
      {"tick: the device's state not taken over", true, 1, 1, 0, 0, 1},
  };
  TAudioMainForm& f = *form_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (f.m_bDeviceActive == 1) Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, vdev().SetRegister(0x100, c.device3D ? 0x80 : 0x00));
    ASSERT_EQ(0, vdev().SetRegister(0x18A, 0x00));
    ASSERT_EQ(0, f.m_b3DEnable);
    f.m_b3DFromEEPROM = c.fromDevice;
    f.m_bDefault3DEN = c.default3D;
    if (c.tick) {
      f.Timer1->Timer();
    } else {
      Arrive();
    }
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(c.threeDAfter, f.m_b3DEnable);
    EXPECT_EQ(c.device3DAfter, vdev().Feature("3DOn"));
  }
}

// A picture record naming a file that is not there (the control keeps its
// picture) at a left edge of its own: the control's left edge tells which
// record it was last given.
void MarkImageRecord(TAudioMainForm& f, int record) {
  SkinImageRecord& r = f.m_ImageRecords[record];
  swprintf(r.FileName, 64, L"record%d.png", record);
  r.Left = 1000 + record;
  r.bLeftGiven = 1;
}

// The two indicators show the device active (records 22 and 24) after an
// arrival, inactive (23 and 25) after a removal.
TEST_F(DeviceArrival, TheIndicatorsFollowAnArrivalAndARemoval) {
  TAudioMainForm& f = *form_;
  for (int record : {22, 23, 24, 25}) MarkImageRecord(f, record);
  const struct {
    const char* what;
    WPARAM event;
    int inLeft, outLeft;
  } cases[] = {
      {"arrival", DBT_DEVICEARRIVAL, 1022, 1024},
      {"removal", DBT_DEVICEREMOVECOMPLETE, 1023, 1025},
      {"arrival again", DBT_DEVICEARRIVAL, 1022, 1024},
  };
  ASSERT_NE(nullptr, f.DeviceInImage);
  ASSERT_NE(nullptr, f.DeviceOutImage);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f.DeviceInImage->SetLeft(7);
    f.DeviceOutImage->SetLeft(8);
    if (c.event == DBT_DEVICEARRIVAL) {
      Arrive();
    } else {
      Send(c.event, Record(kHidInterface, kHidPath));
    }
    EXPECT_EQ(c.inLeft, f.DeviceInImage->Left());
    EXPECT_EQ(c.outLeft, f.DeviceOutImage->Left());
  }
}

// An arrival leaves the level meter running only while the microphone page
// (3) is shown, and redraws the noise-cancellation switch, picture and label
// only while its page (7) is shown, the voice effect's only while its page (8)
// is.
TEST_F(DeviceArrival, AnArrivalRedrawsWhatThePageShownNeeds) {
  const struct {
    const char* what;
    int page;
    bool meterRuns;
    bool encRedrawn;
    bool voiceRedrawn;
  } cases[] = {
      {"equalizer page", 1, false, false, false},
      {"microphone page", 3, true, false, false},
      {"noise-cancellation page", 7, false, true, false},
      {"voice effect page", 8, false, false, true},
  };
  TAudioMainForm& f = *form_;
  MarkImageRecord(f, 209);
  MarkImageRecord(f, 210);
  MarkImageRecord(f, 224);
  MarkImageRecord(f, 225);
  f.m_LabelRecords[72].ColorUp = 0x302010;
  f.m_LabelRecords[72].ColorDown = 0x605040;
  f.m_LabelRecords[79].ColorUp = 0x102030;
  f.m_LabelRecords[79].ColorDown = 0x405060;
  ASSERT_NE(nullptr, f.ENCFunctionImage);
  ASSERT_NE(nullptr, f.ENCFunctionLabel);
  ASSERT_NE(nullptr, f.VMFunctionImage);
  ASSERT_NE(nullptr, f.VMFunctionLabel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (f.m_bDeviceActive == 1) Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
    ASSERT_EQ(0, f.m_bEndpointFound);
    f.m_nCurrentPage = c.page;
    f.ENCFunctionImage->SetLeft(7);
    f.ENCFunctionLabel->Font().SetColor(0x0A0B0C);
    f.VMFunctionImage->SetLeft(9);
    f.VMFunctionLabel->Font().SetColor(0x0C0B0A);
    Arrive();
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(c.meterRuns, f.m_hWaveIn != nullptr);
    if (c.encRedrawn) {
      EXPECT_EQ(f.m_bENCEnable ? 1210 : 1209, f.ENCFunctionImage->Left());
      EXPECT_EQ(f.m_bENCEnable ? 0x605040 : 0x302010, f.ENCFunctionLabel->Font().Color());
    } else {
      EXPECT_EQ(7, f.ENCFunctionImage->Left());
      EXPECT_EQ(0x0A0B0C, f.ENCFunctionLabel->Font().Color());
    }
    if (c.voiceRedrawn) {
      EXPECT_EQ(f.m_bVoiceMagicEnable ? 1225 : 1224, f.VMFunctionImage->Left());
      EXPECT_EQ(f.m_bVoiceMagicEnable ? 0x405060 : 0x102030, f.VMFunctionLabel->Font().Color());
    } else {
      EXPECT_EQ(9, f.VMFunctionImage->Left());
      EXPECT_EQ(0x0C0B0A, f.VMFunctionLabel->Font().Color());
    }
    if (f.m_hWaveIn != nullptr) f.StopMicMeter();
  }
}

// An arrival and a poll tick switch the microphone monitor off on the device
// (here through its monitor register); the arrival shows it off too.
TEST_F(DeviceArrival, AnArrivalAndATickSwitchTheMonitorOff) {
  TAudioMainForm& f = *form_;
  f.m_nMonitor = 3;  // the monitor register
  for (const auto& c : kArrivalAndTick) {
    SCOPED_TRACE(c.what);
    if (f.m_bDeviceActive == 1) Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, vdev().SetRegister(0x230, 0x20));  // the device monitors
    f.m_bMicMonitor = 1;
    if (c.tick) {
      f.Timer1->Timer();
    } else {
      Arrive();
    }
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(0, vdev().Register(0x230)) << "the device still monitors";
    if (!c.tick) {
      EXPECT_EQ(0, f.m_bMicMonitor) << "shown on";
    }
  }
}

// A removal resets the features' buttons, which gives them their pictures,
// and then shows the page again: a button of another page does not stay
// visible on the page shown.
TEST_F(DeviceArrival, ARemovalLeavesTheButtonsOfOtherPagesHidden) {
  TAudioMainForm& f = *form_;
  for (int record : {129, 130}) {  // the microphone page's mute button, Up and Down
    MarkImageRecord(f, record);
    f.m_ImageRecords[record].Page = 3;
  }
  ASSERT_NE(nullptr, f.MicMuteImage);
  Arrive();
  ASSERT_EQ(1, f.m_bDeviceActive);
  f.m_nCurrentPage = 1;
  f.ShowPage(1);
  ASSERT_FALSE(f.MicMuteImage->Visible());
  Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
  ASSERT_EQ(0, f.m_bDeviceActive);
  EXPECT_EQ(1129, f.MicMuteImage->Left()) << "the reset gave the button its Up picture";
  EXPECT_FALSE(f.MicMuteImage->Visible()) << "the microphone page's button shows on page 1";
}

// Each step of the re-application tests the page shown as it stands then: in
// GPIO mode the switch's read brings up the virtual 7.1 page, and the
// profile's virtual 7.1 is then applied as on that page, following the switch.
TEST_F(DeviceArrival, ReapplicationTestsThePageAsItStandsAtEachStep) {
  constexpr int kSwitchPin = 7;  // active (on) at level 0
  const struct {
    const char* what;
    bool gpioMode;
    uint8_t switchLevel;
    int pageBefore, pageAfter;
    int virtualAfter;  // shown and on the device
  } cases[] = {
      {"GPIO mode, switch on, page 1", true, 0, 1, 4, 1},
      {"GPIO mode, switch off, page 1", true, 1, 1, 4, 0},
      {"page 4: the profile's virtual 7.1", false, 1, 4, 4, 1},
      {"page 1: the default's", false, 1, 1, 1, 0},
  };
  TAudioMainForm& f = *form_;
  f.m_bProfile7ch1EN = 1;
  f.m_bDefault7ch1EN = 0;
  f.m_bGPIOModeSet = 1;  // the start-up did the pins' set-up
  f.m_nGPIOEnable[kSwitchPin] = 1;
  f.m_nGPIOActive[kSwitchPin] = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f.m_bGPIOEnable = c.gpioMode ? 1 : 0;
    f.m_nGPIOMode = c.gpioMode ? 1 : 0;
    f.m_nCurrentPage = c.pageBefore;
    ASSERT_EQ(0, vdev().SetGpioInput(kSwitchPin, c.switchLevel));
    Arrive();
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(c.pageAfter, f.m_nCurrentPage);
    if (c.gpioMode) {
      EXPECT_EQ(c.virtualAfter, f.m_nGPIOOnOff);
    }
    EXPECT_EQ(c.virtualAfter, f.m_b7ch1Enable);
    EXPECT_EQ(c.virtualAfter, vdev().Feature("Virtual7ch1On"));
  }
  f.StopButtonScan();
}

// Without the switch mode, an arrival sets the noise-cancellation button's pin
// up as an input and starts the device's button reports when the
// configuration gives the button that work (EncButtonMode 1) and the device is
// listed for noise cancellation; otherwise it asks the device for neither.
TEST_F(DeviceArrival, AnArrivalStartsTheNoiseCancellationButtonsReportsOnlyWhenItHasWork) {
  const struct {
    const char* what;
    int buttonMode;
    bool listed;
    bool scans;
  } cases[] = {
      {"button mode 1, the device listed", 1, true, true},
      {"button mode 0, the device listed", 0, true, false},
      {"button mode 1, the device listed for none", 1, false, false},
      {"button mode 2, the device listed", 2, true, false},
  };
  const auto clearMaps = [] { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NYX 72xx Software"); };
  TAudioMainForm& f = *form_;
  f.m_bGPIOEnable = 0;
  f.m_iEncGpio = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearMaps();
    if (c.listed) {
      ASSERT_EQ(0, WriteRegDword(L"NYX 72xx Software\\EncValueMap", L"VID_1D6F&PID_72A4", 12));
    }
    f.m_iEncButtonMode = c.buttonMode;
    if (f.m_bDeviceActive == 1) Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
    ASSERT_EQ(0, f.m_bDeviceActive);
    vdev().ClearCallLog();
    Arrive();
    ASSERT_EQ(1, f.m_bDeviceActive);
    EXPECT_EQ(c.listed ? 1 : 0, f.m_bENCSupported);
    const auto modes = vdev().CallsOf("DLLQX_SetGpioModeEx_ById");
    const auto scans = vdev().CallsOf("DLLQX_ScanButton_ById");
    if (c.scans) {
      ASSERT_EQ(1u, modes.size());
      EXPECT_EQ(6u, modes[0].args[0]) << "the button's pin";
      EXPECT_EQ(0u, modes[0].args[1]) << "as an input";
      ASSERT_EQ(1u, scans.size());
      EXPECT_EQ(1u, scans[0].args[2]) << "with the window's callback";
      EXPECT_EQ(1u, scans[0].args[3]) << "started";
    } else {
      EXPECT_TRUE(modes.empty());
      EXPECT_TRUE(scans.empty());
    }
    f.StopButtonScan();
  }
  clearMaps();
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

// Unplugs the device inside the window's own re-application, at the first
// search for its HID interface after the device was shown active, and waits
// there until the removal message is on its way to the window's thread: the
// re-application's own message processing then meets it on every run.
class UnplugInsideReapplication final : public registercases::FailingHidRoute {
 public:
  explicit UnplugInsideReapplication(const TAudioMainForm& form) : form_(form) {}
  int ListInterfaces(std::vector<std::wstring>& paths) override {
    if (armed_ && form_.m_bDeviceActive == 1) {
      armed_ = false;
      testsupport::VirtualDeviceControl::Get().Unplug();
      for (const DWORD start = GetTickCount(); (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) == 0;) {
        if (GetTickCount() - start > 60000) break;  // safety net: the test then fails on what it sees
        Sleep(1);
      }
    }
    return FailingHidRoute::ListInterfaces(paths);
  }
  bool armed_ = true;

 private:
  const TAudioMainForm& form_;
};

// A removal that comes while an arrival or a poll tick applies the settings
// again waits until it is done: run inside it, it would reset the features
// and the rest of the re-application would then switch EQ and virtual 7.1
// on again with the device gone.
TEST_F(DeviceArrival, ARemovalDuringTheReapplicationWaitsForIt) {
  TAudioMainForm& f = *form_;
  f.m_bDefaultEQEN = 1;
  f.m_bDefault7ch1EN = 1;
  for (const auto& c : kArrivalAndTick) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());  // plugged, without a message
    ASSERT_EQ(0, f.m_bDeviceActive);
    UnplugInsideReapplication route(f);
    SetRegisterRouteForTesting(&route);
    if (c.tick) {
      f.Timer1->Timer();
    } else {
      Arrive();
    }
    SetRegisterRouteForTesting(nullptr);
    EXPECT_FALSE(route.armed_) << "the device was never shown active";
    ASSERT_TRUE(vdev().PumpDeviceChanges());
    EXPECT_EQ(0, f.m_bDeviceActive);
    EXPECT_EQ(0, f.m_bEQEnable) << "shown on with the device gone";
    EXPECT_EQ(0, f.m_b7ch1Enable) << "shown on with the device gone";
    EXPECT_EQ(0, vdev().OpenHandleCount());
  }
}

// A HID route whose first search for the interface throws, as an allocation
// that fails would.
class ThrowingHidSearch final : public registercases::FailingHidRoute {
 public:
  int ListInterfaces(std::vector<std::wstring>& paths) override {
    if (armed_) {
      armed_ = false;
      throw std::runtime_error("no memory for the interface list");
    }
    return FailingHidRoute::ListInterfaces(paths);
  }
  bool armed_ = true;
};

// An arrival or a poll tick cut short by an exception (caught by the window's
// message handling) does not leave the device change marked as under way:
// the next arrival runs at once instead of waiting for ever.
TEST_F(DeviceArrival, AChangeCutShortByAnExceptionLetsTheNextOneRun) {
  TAudioMainForm& f = *form_;
  std::vector<std::string> shown;
  ui::Application->OnException = [&](ui::TObject*, const std::exception& e) { shown.push_back(e.what()); };
  for (const auto& c : kArrivalAndTick) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_EQ(0, f.m_bDeviceActive);
    shown.clear();
    ThrowingHidSearch route;
    SetRegisterRouteForTesting(&route);
    if (c.tick) {
      EXPECT_THROW(f.Timer1->Timer(), std::runtime_error);
    } else {
      Arrive();  // the window's handler catches it
      EXPECT_EQ(std::vector<std::string>{"no memory for the interface list"}, shown);
    }
    SetRegisterRouteForTesting(nullptr);
    EXPECT_FALSE(route.armed_) << "the search was not reached";
    EXPECT_EQ(0, f.m_bDeviceActive);

    Arrive();
    EXPECT_EQ(1, f.m_bDeviceActive) << "the arrival was kept waiting";
    Send(DBT_DEVICEREMOVECOMPLETE, Record(kHidInterface, kHidPath));
    EXPECT_EQ(0, f.m_bDeviceActive);
  }
}

// The window's registration for device-change messages ends with the window:
// the registrations the device can take are as many afterwards as before.
TEST_F(DeviceArrival, TheNotificationRegistrationEndsWithTheWindow) {
  const auto freeRegistrations = [] {
    std::vector<device::NotifyHandle> taken;
    for (device::NotifyHandle h = nullptr; taken.size() < 256 && device::Notify().Register(GetDesktopWindow(), h) ==
                                                                     device::kRouteOk;) {
      taken.push_back(h);
    }
    for (device::NotifyHandle h : taken) device::Notify().Unregister(h);
    return taken.size();
  };
  const size_t before = freeRegistrations();
  ASSERT_GT(before, 0u);
  // Registered as the start-up registers it.
  ASSERT_EQ(device::kRouteOk, device::Notify().Register(form_->Handle(), form_->m_hDevNotify));
  EXPECT_EQ(before - 1, freeRegistrations());
  form_.reset();
  AudioMainForm = nullptr;
  EXPECT_EQ(before, freeRegistrations());
}

// The LED worker starts once per run: plugged and unplugged in quick
// succession after a start-up that held the HID interface (each matching
// removal starts the count of activations again), the device keeps the one
// worker the start-up began.
TEST_F(DeviceArrival, OneLEDWorkerAfterAQuickPlugAndUnplugSuccession) {
  TAudioMainForm& f = *form_;
  f.m_iLEDPageMode = 1;  // the colour page and its worker
  // As the start-up leaves it: the device active, its HID interface held,
  // the worker started.
  f.m_hDevice = FindHidDevice(kVid, kPid);
  ASSERT_NE(nullptr, f.m_hDevice);
  f.m_bDeviceActive = f.m_bSync = 1;
  f.StartMultiColorLED();
  const HANDLE worker = f.m_hLEDThread;
  ASSERT_NE(nullptr, worker);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, vdev().Unplug());
    ASSERT_EQ(0, vdev().Plug(true));
  }
  ASSERT_TRUE(vdev().PumpDeviceChanges());
  EXPECT_EQ(1, f.m_bDeviceActive);
  EXPECT_EQ(nullptr, f.m_hDevice) << "the first removal gave the start-up handle up";
  EXPECT_EQ(worker, f.m_hLEDThread) << "a second worker was started";
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(worker, 0)) << "the worker ended";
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
