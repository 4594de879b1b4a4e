// The microphone page over the virtual device and the wave, endpoint
// property and service routes: volume, mute, boost, the monitor methods, the
// listen-to-device setting, the audio service restart and the level meter.
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SoundPageFixture.h"
#include "panel/device/routes/EndpointPropertyRoute.h"
#include "panel/device/routes/ServiceRoute.h"
#include "panel/device/routes/WaveRoute.h"
#include "panel/main/MicrophonePage.h"
#include "ui/Menus.h"

namespace soundtest {
namespace {

// Property names are given as text, a GUID in braces, a comma and a number. The value under this
// one holds the device path text in which SetListenToDeviceProperty looks for the vendor and
// product ID.
const wchar_t kDevicePath[] = L"{233164c8-1b2c-4c7d-bc68-b671687a2567},1";
// This record and the one under kListen4 are expected to hold the same on or off value after a
// switch; MonitorMethods compares both.
const wchar_t kListen1[] = L"{24dbb0fc-9311-4b3d-9cf0-18ff155639d4},1";
const wchar_t kListen4[] = L"{24dbb0fc-9311-4b3d-9cf0-18ff155639d4},4";
// Indexes of the virtual capture endpoints. After a Reset, kOwnMic is the one that matches the
// panel's device and kOtherMic belongs to another vendor, so a write to kOtherMic is an error
// unless a test rewrites the paths.
constexpr int kOtherMic = 0, kOwnMic = 1;

// Fixture for the page tests that need no visible window. It puts the form into a known slider and
// meter geometry so that the expected pixel values in the tests can be worked out by hand, and it
// stops whatever audio a test left running.
class MicrophoneTest : public SoundPageTest<> {
 protected:
  // COM is initialized before the base builds the form and released after the base has torn it
  // down. If the base skips or fails, the form may not exist, so the fields are not touched then.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SoundPageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Kind 6 takes the endpoint path; MixerPath sets 5 to reach the mixer instead.
    form_->m_byOSKind = 6;
    // The knob travels from top 208 (100 %) to 208 + 120 = 328 (0 %).
    form_->m_nMicSliderMin = 208;
    form_->m_nMicSliderRange = 120;
    form_->m_nMicProgressLength = 203;
  }
  // Runs even after a skipped or failed SetUp, hence the null check. The meter and the software
  // monitor are stopped before the base takes the form and the virtual device away.
  void TearDown() override {
    if (form_ != nullptr) form_->StopMicMeter();
    SoftwareMicMonitor(0);
    SoundPageTest::TearDown();
    CoUninitialize();
  }
  // The listen value (0xFFFF on, 0 off) an endpoint holds; -1 when none was written.
  int Listen(int endpoint, const wchar_t* name = kListen1) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!sound().ReadProperty(endpoint, name, type, data)) return -1;
    EXPECT_EQ(static_cast<uint32_t>(REG_BINARY), type);
    EXPECT_EQ(16u, data.size());
    // EXPECT_EQ lets the function go on after a mismatch, so this return keeps the byte reads
    // below within the data. -2 stays distinct from -1, which means no value at all.
    if (data.size() != 16) return -2;
    EXPECT_EQ(0x0B, data[0]);
    EXPECT_EQ(0x01, data[4]);
    // The value is stored low byte first: 0xFF, 0xFF gives 0xFFFF and 0, 0 gives 0.
    return data[8] | (data[9] << 8);
  }
  int CallsOf(const char* operation) { return static_cast<int>(vdev().CallsOf(operation).size()); }
};

TEST_F(MicrophoneTest, VolumeToTheEndpointAndBackOnTheSlider) {
  struct {
    unsigned percent;
    uint32_t step;
    // Top is 208 + (100 - step) * 120 / 100, so 50 % lands on 208 + 60 = 268. A request of 250 is
    // limited to 100 before it reaches the device.
    int knobTop;
  } const cases[] = {{100, 100, 208}, {0, 0, 328}, {50, 50, 268}, {250, 100, 208}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, form_->SetMicVolume(c.percent)) << c.percent;
    EXPECT_EQ(c.step, vdev().MicrophoneStep());
    // The slider, label and m_nMicVolume are checked after a read back from the device, which
    // covers both directions of the conversion.
    ASSERT_EQ(0, form_->ShowMicVolume());
    EXPECT_EQ(static_cast<int>(c.step), form_->m_nMicVolume);
    EXPECT_EQ(std::to_wstring(c.step), form_->MicValueLabel->Caption());
    EXPECT_EQ(c.knobTop, form_->MicSliderImage->Top()) << "vertical: 100 % at the top";
  }
}

TEST_F(MicrophoneTest, MixerPath) {
  form_->m_byOSKind = 5;
  ASSERT_EQ(0, form_->SetMicVolume(50));  // 32767 of 0-65535
  ASSERT_EQ(0, form_->ShowMicVolume());
  // Both conversions cut off the fraction: 50 % of 65535 is 32767.5 and becomes 32767, and 32767 *
  // 100 / 65535 is 49.999, which becomes 49.
  EXPECT_EQ(49, form_->m_nMicVolume);
  ASSERT_EQ(0, form_->SetMicMute(1));
  EXPECT_TRUE(vdev().MicrophoneMuted());
  ASSERT_EQ(0, form_->SetMicBoost(1));
  EXPECT_TRUE(vdev().MicrophoneAutoGain());
  // The 7 is a value no mute read would hand over, so finding it again shows that GetMicMute
  // returned 0 without writing to the caller's variable.
  int boost = 0, mute = 7;
  EXPECT_EQ(0, form_->GetMicBoost(&boost));
  EXPECT_EQ(1, boost);
  EXPECT_EQ(0, form_->GetMicMute(&mute));
  EXPECT_EQ(7, mute) << "the mixer path reads no mute";
  vdev().Unplug();
  EXPECT_EQ(1, form_->SetMicVolume(10));
  EXPECT_EQ(1, form_->ShowMicVolume());
}

TEST_F(MicrophoneTest, MuteIsTriedThreeTimes) {
  struct {
    int failures, result;
    bool muted;
  } const cases[] = {{0, 0, true}, {2, 0, true}, {3, 2, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, form_->SetMicMute(0));
    // Set after the unmute above, which would otherwise use up the failures meant for
    // SetMicMute(1).
    vdev().FailNext("Endpoint.SetMute", c.failures);
    EXPECT_EQ(c.result, form_->SetMicMute(1)) << c.failures;
    EXPECT_EQ(c.muted, vdev().MicrophoneMuted()) << c.failures;
    EXPECT_EQ(nullptr, form_->m_pAudioEndpoint) << "released after success and failure alike";
    vdev().FailNext("Endpoint.SetMute", 0);
  }
  int muted = 0;
  EXPECT_EQ(0, form_->GetMicMute(&muted));
  EXPECT_EQ(0, muted);
}

TEST_F(MicrophoneTest, AFailedEndpointIsLookedUpAgain) {
  vdev().FailNext("Endpoint.ActivateVolume", 1);
  // Here one failure is enough, as the volume change does not try again within the same call. 2
  // means that the endpoint was there but the operation on it failed; 1, further down, means that
  // no endpoint was found.
  EXPECT_EQ(2, form_->SetMicVolume(30));
  // The pointer must not survive the failure, or the next call would go on with the broken
  // endpoint instead of looking it up again.
  EXPECT_EQ(nullptr, form_->m_pAudioEndpoint);
  EXPECT_EQ(0, form_->SetMicVolume(30));
  EXPECT_EQ(30u, vdev().MicrophoneStep());
  // The device goes and comes back: the next operation finds its endpoint afresh.
  vdev().Unplug();
  EXPECT_EQ(1, form_->SetMicBoost(1));
  EXPECT_EQ(0, form_->m_bEndpointFound);
  vdev().Plug();
  EXPECT_EQ(0, form_->SetMicBoost(1));
  EXPECT_EQ(1, form_->m_bEndpointFound);
  EXPECT_TRUE(vdev().MicrophoneAutoGain());
  int boost = 0;
  EXPECT_EQ(0, form_->GetMicBoost(&boost));
  EXPECT_EQ(1, boost);
  // RefreshMic carries the device's state into the form: m_bMicBoost must now show the boost that
  // was set.
  EXPECT_EQ(0, form_->RefreshMic());
  EXPECT_EQ(1, form_->m_bMicBoost);
}

// The reads of mute and boost hand the device's state over from a value the
// caller holds the other way; a read that fails leaves the caller's value
// alone (device arrival reads into the buttons' own states).
TEST_F(MicrophoneTest, MuteAndBoostReadsHandTheDevicesStateOver) {
  // Member pointers let the same cases run over mute and boost, each with its own setter, getter,
  // failing endpoint call and device check.
  struct Feature {
    const char* what;
    int (TAudioMainForm::*set)(int);
    int (TAudioMainForm::*get)(int*);
    const char* read;  // the endpoint call a failure is put on
    bool (testsupport::VirtualDeviceControl::*device)();
  } const features[] = {
      {"mute", &TAudioMainForm::SetMicMute, &TAudioMainForm::GetMicMute, "Endpoint.GetMute",
       &testsupport::VirtualDeviceControl::MicrophoneMuted},
      {"boost", &TAudioMainForm::SetMicBoost, &TAudioMainForm::GetMicBoost, "Endpoint.GetAutoGain",
       &testsupport::VirtualDeviceControl::MicrophoneAutoGain},
  };
  struct {
    bool on;
    // In the first two cases the caller holds the opposite of the device's state, so a read that
    // wrote nothing would show. In the failing cases the held 7 or 1 differs from the device and
    // must remain. A result of -1 stands for any nonzero return.
    int failures, held, result, read;
  } const cases[] = {{true, 0, 0, 0, 1}, {false, 0, 1, 0, 0}, {true, 3, 7, -1, 7}, {false, 3, 1, -1, 1}};
  for (const auto& f : features) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << f.what << " on at the device " << c.on << ", " << c.failures
                                      << " reads failing");
      ASSERT_EQ(0, (form_.get()->*f.set)(c.on ? 1 : 0));
      ASSERT_EQ(c.on, (vdev().*f.device)());
      // Placed after the set and its check so that the failures hit the read under test.
      vdev().FailNext(f.read, c.failures);
      int read = c.held;
      const int result = (form_.get()->*f.get)(&read);
      if (c.result < 0) {
        EXPECT_NE(0, result);
      } else {
        EXPECT_EQ(c.result, result);
      }
      EXPECT_EQ(c.read, read);
      // Clears failures the read did not use up, so that they do not reach the next case.
      vdev().FailNext(f.read, 0);
    }
  }
}

// Every microphone operation notes whether it found the capture endpoint,
// but the volume change: device arrival and the poll set the microphone up
// again only while none was found.
TEST_F(MicrophoneTest, EachOperationButTheVolumeChangeNotesTheEndpointFound) {
  // Target of the two getters, captured by reference; its content is not checked here.
  int value = 0;
  struct {
    const char* what;
    std::function<int()> operation;
    bool notes;
  } const cases[] = {
      {"ShowMicVolume", [&] { return form_->ShowMicVolume(); }, true},
      {"ShowMicBoostMute", [&] { return form_->ShowMicBoostMute(); }, true},
      {"SetMicMute", [&] { return form_->SetMicMute(0); }, true},
      {"GetMicMute", [&] { return form_->GetMicMute(&value); }, true},
      {"SetMicBoost", [&] { return form_->SetMicBoost(0); }, true},
      {"GetMicBoost", [&] { return form_->GetMicBoost(&value); }, true},
      {"SetMicVolume", [&] { return form_->SetMicVolume(40); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each operation must start without a held endpoint, or it could work on one from before the
    // unplugging and never do the lookup that sets the flag.
    ASSERT_EQ(nullptr, form_->m_pAudioEndpoint);
    vdev().Unplug();
    // The flag is preset to the opposite of what a noting operation would leave, here and again
    // before the second call. A change therefore comes from the operation, and for SetMicVolume
    // the preset has to survive both times.
    form_->m_bEndpointFound = 1;
    EXPECT_EQ(1, c.operation());
    EXPECT_EQ(c.notes ? 0 : 1, form_->m_bEndpointFound) << "with the endpoint gone";
    vdev().Plug();
    form_->m_bEndpointFound = 0;
    EXPECT_EQ(0, c.operation());
    EXPECT_EQ(c.notes ? 1 : 0, form_->m_bEndpointFound) << "with the endpoint back";
  }
}

TEST_F(MicrophoneTest, MonitorMethods) {
  // Method 1 writes the listen property, method 2 runs the software monitor and leaves the
  // property unwritten, and method 3 writes the property and also register 0x230, 0x20 for on and
  // 0 for off. In method 2 a value other than 1, such as 2, means off.
  struct {
    int method, isMonitor;
    int listen;        // on the device's microphone; -1 none written
    int register230;   // -1 untouched
    bool software;
  } const cases[] = {
      {1, 1, 0xFFFF, -1, false}, {1, 0, 0, -1, false},     {2, 1, -1, -1, true},
      {2, 2, -1, -1, false},     {3, 1, 0xFFFF, 0x20, false}, {3, 0, 0, 0, false},
      {5, 1, 0xFFFF, -1, false}, {5, 0, 0, -1, false},   // an unknown method switches off again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << ", IsMonitor " << c.isMonitor);
    // Reset drops the listen values of the case before, so that -1 really means this switch wrote
    // none.
    ASSERT_EQ(0, vdev().Reset());
    // 0x55 is a marker: still finding it afterwards shows that the method left the register alone.
    vdev().SetRegister(0x230, 0x55);
    // For the case that switches method 2 off, the monitor has to be running first, or its being
    // off at the end would prove little.
    if (c.method == 2 && c.isMonitor != 1) SoftwareMicMonitor(1);
    // Read after the preparation above, so that the one extra report expected below belongs to
    // SetMicMonitor.
    const uint32_t reports = vdev().Counter("SdkOutputReports");
    form_->m_nMonitor = c.method;
    EXPECT_EQ(0, form_->SetMicMonitor(c.isMonitor));
    EXPECT_EQ(c.listen, Listen(kOwnMic));
    if (c.listen >= 0) {
      EXPECT_EQ(c.listen, Listen(kOwnMic, kListen4));
    }
    EXPECT_EQ(-1, Listen(kOtherMic)) << "another vendor's microphone is left alone";
    EXPECT_EQ(c.register230 < 0 ? 0x55 : c.register230, vdev().Register(0x230));
    if (c.register230 >= 0) {
      EXPECT_EQ(4, vdev().Register(0x200));
    }
    EXPECT_EQ(c.software, SoftwareMicMonitorRunning());
    EXPECT_EQ(reports + 1, vdev().Counter("SdkOutputReports")) << "the five zero bytes end every switch";
    SoftwareMicMonitor(0);
  }
}

TEST_F(MicrophoneTest, ListenPropertyMatchesTheDeviceOnly) {
  // The third case needs the ID compared as four digits: a bare "ac" for 0x00AC would also be
  // found in the other endpoint's vid_0ace. Both paths carry pid_1234 there, so the vendor ID
  // alone tells them apart.
  struct {
    const wchar_t* own;    // the device path text of each endpoint (null: absent)
    const wchar_t* other;
    uint16_t vid, pid;
    bool ownWritten, otherWritten;
    const char* what;
  } const cases[] = {
      {L"{1}.USB\\VID_1D6F&PID_72A4&MI_00\\6&2C1F3E5A&0&0000", L"{1}.USB\\VID_0ACE&PID_1234&MI_00\\7&1",
       0x1D6F, 0x72A4, true, false, "as the system writes it"},
      {L"{1}.usb\\vid_1d6f&pid_72a4&mi_00\\6&2c1f3e5a", L"{1}.usb\\vid_0ace&pid_1234&mi_00\\7&1", 0x1D6F, 0x72A4,
       true, false, "lower case"},
      {L"{1}.usb\\vid_00ac&pid_1234&mi_00\\6&2", L"{1}.usb\\vid_0ace&pid_1234&mi_00\\7&1", 0x00AC, 0x1234, true,
       false, "a short ID is not found inside another vendor's"},
      {nullptr, L"{1}.USB\\VID_1D6F&PID_72A4&MI_00", 0x1D6F, 0x72A4, false, true, "the property missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    // A null path removes the property rather than writing empty text, so the search has to get
    // past an endpoint without it and still reach the matching one.
    if (c.own) sound().WriteText(kOwnMic, kDevicePath, c.own);
    else sound().DeleteProperty(kOwnMic, kDevicePath);
    sound().WriteText(kOtherMic, kDevicePath, c.other);
    SetListenToDeviceProperty(1, c.vid, c.pid);
    EXPECT_EQ(c.ownWritten ? 0xFFFF : -1, Listen(kOwnMic));
    EXPECT_EQ(c.otherWritten ? 0xFFFF : -1, Listen(kOtherMic));
  }

  // A value of another type is passed over; a long one is read whole.
  ASSERT_EQ(0, vdev().Reset());
  // The bytes spell 0x1D6F, the vendor ID searched for, but as a number and not as text, so they
  // must not count as a match.
  sound().WriteProperty(kOtherMic, kDevicePath, REG_DWORD, {0x6F, 0x1D, 0, 0});
  // The IDs stand behind more than 300 characters; a read cut off at a short fixed length would
  // lose them and miss the endpoint.
  const std::wstring longPath = L"{1}.USB\\" + std::wstring(300, L'X') + L"\\VID_1D6F&PID_72A4";
  sound().WriteText(kOwnMic, kDevicePath, longPath);
  SetListenToDeviceProperty(1, 0x1D6F, 0x72A4);
  EXPECT_EQ(0xFFFF, Listen(kOwnMic));
  EXPECT_EQ(-1, Listen(kOtherMic));
}

TEST_F(MicrophoneTest, AudioServiceRestart) {
  // The result tells how far the restart came: 0 done, 1 the stop was refused, 2 not stopped in
  // time, 3 the start failed, 4 no such service. stops and starts are what the service carried
  // out, while startCalls also counts attempts that failed: the service that never stops gets one
  // call and no start.
  struct {
    bool present;
    uint32_t state;
    bool refuse;
    uint32_t stopQueries, waitHint;
    bool startFails;
    int result;
    uint32_t stops, starts;
    int startCalls;
    DWORD minimumWaitMs;
    const char* what;
  } const cases[] = {
      {true, 4, false, 4, 600, false, 0, 1, 1, 1, 200, "running: stopped, waited for by its hint, started"},
      {true, 1, false, 0, 0, false, 0, 0, 1, 1, 0, "stopped: only started"},
      {true, 4, true, 0, 0, false, 1, 0, 0, 0, 0, "refuses to stop: left running"},
      {true, 4, false, 1000, 100, false, 2, 1, 0, 1, 0, "never stops in time: still started again"},
      {true, 4, false, 0, 0, true, 3, 1, 0, 1, 0, "does not start again"},
      {false, 4, false, 0, 0, false, 4, 0, 0, 0, 0, "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, vdev().Reset());
    sound().SetAudioService(c.present, c.state, c.refuse, c.stopQueries, c.waitHint, c.startFails);
    // Cleared after the service is set up, so that the start calls counted below come from the
    // restart.
    vdev().ClearCallLog();
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.result, RestartAudioService(300));
    // Unsigned subtraction stays right even if the tick count wraps between the two readings.
    const DWORD took = GetTickCount() - start;
    const testsupport::AudioServiceCounts counts = sound().ServiceCounts();
    EXPECT_EQ(c.stops, counts.stops);
    EXPECT_EQ(c.starts, counts.starts);
    EXPECT_EQ(c.startCalls, CallsOf("Service.Start"));
    // The 20 ms make up for the coarse steps of GetTickCount, which can make a wait look shorter
    // than it was.
    EXPECT_GE(took + 20, c.minimumWaitMs) << "pauses of a tenth of the wait hint";
  }
}

TEST_F(MicrophoneTest, MeterBarFromABuffer) {
  // The level is length * deviation / 64, cut to a whole number: 160 * 127 / 64 gives 317, so it
  // can exceed the bar length. The width grows in steps of 4 from 10 and stays within the length:
  // 160 ends at 158, 203 at 202, and a level of 1 already shows 10. Level 0 empties the bar, and a
  // length of 8, below the first step, leaves it alone.
  struct {
    int length;
    uint8_t deviation;
    int level, width;  // width -1: left as it was (77)
  } const cases[] = {
      {203, 64, 203, 202}, {203, 0, 0, 0}, {64, 1, 1, 10}, {8, 64, 8, -1}, {160, 127, 317, 158},
  };
  // An invented handle is enough, since OnWaveInData compares it with the one in the message. It
  // is taken out again at the end so that StopMicMeter in TearDown does not act on it or on the
  // header on this stack.
  form_->m_hWaveIn = reinterpret_cast<HWAVEIN>(static_cast<uintptr_t>(0x1234));
  uint8_t buffer[400];
  WAVEHDR header = {};
  header.lpData = reinterpret_cast<LPSTR>(buffer);
  header.dwBufferLength = header.dwBytesRecorded = 400;
  form_->m_pMeterHeader[0] = &header;
  for (const auto& c : cases) {
    // The samples swing evenly around 128, the silent middle of 8-bit sound. Their mean therefore
    // stays at 128, and the level has to come from the distance to it. Even 127 fits a byte,
    // giving 255 and 1.
    for (int i = 0; i < 400; ++i) buffer[i] = static_cast<uint8_t>(i % 2 ? 128 - c.deviation : 128 + c.deviation);
    form_->m_nMicProgressLength = c.length;
    form_->MicProgressImage->SetWidth(77);
    ui::TMessage message{MM_WIM_DATA, reinterpret_cast<WPARAM>(form_->m_hWaveIn), reinterpret_cast<LPARAM>(&header), 0};
    form_->OnWaveInData(message);
    EXPECT_EQ(c.level, form_->m_nMicLevel) << c.length << "/" << int(c.deviation);
    EXPECT_EQ(c.width < 0 ? 77 : c.width, form_->MicProgressImage->Width()) << c.length << "/" << int(c.deviation);
  }
  // Another input's buffer or a buffer the meter did not give is not looked at.
  form_->m_nMicLevel = 5;
  // The copy points to the same samples and differs only in its address, so the header must be
  // recognized by pointer and not by content.
  WAVEHDR stranger = header;
  ui::TMessage foreign{MM_WIM_DATA, 0x999, reinterpret_cast<LPARAM>(&header), 0};
  form_->OnWaveInData(foreign);
  ui::TMessage unknown{MM_WIM_DATA, reinterpret_cast<WPARAM>(form_->m_hWaveIn), reinterpret_cast<LPARAM>(&stranger), 0};
  form_->OnWaveInData(unknown);
  EXPECT_EQ(5, form_->m_nMicLevel);
  form_->m_hWaveIn = nullptr;
  form_->m_pMeterHeader[0] = nullptr;
}

TEST_F(MicrophoneTest, MeterRunsOnTheWindowsMessages) {
  // A deviation of 64 fills the bar: with the length of 203 the last step of 4 from 10 is 202.
  sound().SetCapture(true, 64);
  form_->StartMicMeter();
  ASSERT_NE(nullptr, form_->m_hWaveIn);
  const HWAVEIN first = form_->m_hWaveIn;
  form_->StartMicMeter();
  EXPECT_EQ(first, form_->m_hWaveIn) << "a second start keeps the running input";
  EXPECT_EQ(1, CallsOf("Wave.InOpen"));
  EXPECT_TRUE(PumpUntil([&] { return form_->MicProgressImage->Width() == 202; }));
  const int before = CallsOf("Wave.CaptureRead");
  // Four more reads from two buffers are possible only if the buffers are queued again after they
  // have been handled.
  EXPECT_TRUE(PumpUntil([&] { return CallsOf("Wave.CaptureRead") >= before + 4; })) << "both buffers go round";

  // The level drops to silence, then the recording device goes away mid-meter.
  sound().SetCapture(true, 0);
  EXPECT_TRUE(PumpUntil([&] { return form_->MicProgressImage->Width() == 0; }));
  sound().SetCapture(true, 64);
  EXPECT_TRUE(PumpUntil([&] { return form_->MicProgressImage->Width() == 202; }));
  sound().SetCapture(false, 64);
  EXPECT_TRUE(PumpUntil([&] { return form_->MicProgressImage->Width() == 0; })) << "an empty buffer: no level";
  EXPECT_EQ(0, form_->StopMicMeter());
  EXPECT_EQ(nullptr, form_->m_hWaveIn);
  EXPECT_EQ(nullptr, form_->m_pMeterBuffer[0]);
  PumpUntil([] { return false; }, 100);  // late buffers of the closed input find nothing to do

  // No recording device: the meter stays off.
  form_->StartMicMeter();
  // Capture is still switched off from the SetCapture(false, 64) above, so opening the input fails
  // and neither handle nor header may stay behind.
  EXPECT_EQ(nullptr, form_->m_hWaveIn);
  EXPECT_EQ(nullptr, form_->m_pMeterHeader[0]);
}

TEST_F(MicrophoneTest, SoftwareMonitorPlaysWhatItRecords) {
  sound().SetCapture(true, 20);
  // Taken before the start, so that the 3200 bytes awaited below are ones this run played.
  const uint32_t played = sound().PlaybackBytes();
  SoftwareMicMonitor(1);
  ASSERT_TRUE(SoftwareMicMonitorRunning());
  // The name has no folder, so the file is looked for in the process's current directory.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"RecordTest.pcm"));
  EXPECT_TRUE(PumpUntil([&] { return sound().PlaybackBytes() >= played + 3200; }));
  SoftwareMicMonitor(0);
  EXPECT_FALSE(SoftwareMicMonitorRunning());
  // Counted before the monitor is switched again below, so the open and the close belong to the
  // single run above.
  EXPECT_EQ(1, CallsOf("Wave.OutOpen"));
  EXPECT_EQ(1, CallsOf("Wave.OutClose")) << "the playback device is given back when the monitor stops";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"RecordTest.pcm")) << "the file lives while it runs";
  SoftwareMicMonitor(0);  // off twice is harmless
  sound().SetCapture(false, 0);
  SoftwareMicMonitor(1);
  EXPECT_FALSE(SoftwareMicMonitorRunning()) << "no recording device";
}

TEST_F(MicrophoneTest, HardwareButtonsReachTheWindowsThread) {
  ui::Application->Initialize();
  // Written in the posted function and read by the test. 0 serves as "not run yet", since no
  // thread has the ID 0.
  std::atomic<DWORD> ranOn{0};
  std::thread button([&] {
    // The posted function runs after the button thread has ended. That works because what it
    // refers to, ranOn and the fixture, belongs to the test, which is still running then.
    form_->RunOnWindowThread([&] {
      ranOn = GetCurrentThreadId();
      form_->SetMicMute(1);
    });
  });
  // Messages are not pumped until the thread has ended, so the 0 checked next does not depend on
  // timing. It also shows that RunOnWindowThread does not wait for the work; if it did, this join
  // would never return.
  button.join();
  EXPECT_EQ(0u, ranOn.load()) << "posted, not run on the button's thread";
  EXPECT_TRUE(PumpUntil([&] { return ranOn.load() != 0; }));
  EXPECT_EQ(GetCurrentThreadId(), ranOn.load());
  EXPECT_TRUE(vdev().MicrophoneMuted());
}

// A skin switch places the microphone slider for the volume on the new
// skin's travel, and the value label keeps the volume.
TEST_F(MicrophoneTest, SkinSwitchPlacesTheSliderForTheVolume) {
  testsupport::TempFolder program(L"micskin");
  const std::wstring skin = program.MakeFolder(L"Skin\\Tall");
  // MicSlider gives the new travel as start and length, 150 and 80, both different from the
  // fixture's 208 and 120 so that a knob left on the old travel is noticed.
  ASSERT_TRUE(testsupport::WriteFile(skin + L"SkinSetting.ini",
                                     "[Mic]\r\nMicBarImage=none.bmp\r\nMicSlider=150,80\r\n"));
  form_->m_strProgramPath = program.Path();
  form_->m_AppFolderPath.SkinFolderName = L"Skin";
  form_->m_nSkinCount = form_->BuildSkinMenu();
  ASSERT_EQ(1, form_->m_nSkinCount);
  ASSERT_EQ(0, form_->SetMicVolume(30));
  // Brings the 30 % into the form, where the skin switch finds the volume to place the knob for.
  ASSERT_EQ(0, form_->ShowMicVolume());
  ASSERT_EQ(208 + 84, form_->MicSliderImage->Top()) << "30 % on the first skin's 120 pixels from 208";
  // Page 3 is the microphone page, set directly here without a click on its tab.
  form_->m_nCurrentPage = 3;
  form_->SkinMenu->Items(0)->Click();
  // Makes sure that the skin was really loaded before the knob position is judged: 70 % of 80
  // pixels is 56 below the new start.
  ASSERT_EQ(150, form_->m_nMicSliderMin);
  EXPECT_EQ(150 + 56, form_->MicSliderImage->Top()) << "30 % on the new skin's 80 pixels from 150";
  EXPECT_EQ(L"30", form_->MicValueLabel->Caption());
}

}  // namespace
}  // namespace soundtest

namespace soundtest {
namespace {

// The production sides on this system, whatever the process setting.
TEST(MicrophoneRoutesTest, Win32SidesAnswerForWhatIsMissing) {
  auto services = device::CreateWin32ServiceRoute();
  device::ServiceHandle service = 0;
  EXPECT_EQ(device::kRouteNotFound, services->Open(L"CalderNoSuchService", service));
  EXPECT_EQ(0u, service);

  auto store = device::CreateWin32EndpointPropertyRoute();
  std::wstring text;
  EXPECT_EQ(device::kRouteNotFound, store->ReadText(L"{no-such-endpoint}", kDevicePath, text));
  // The content does not matter, as the write must already fail at the unknown endpoint.
  const uint8_t record[16] = {};
  EXPECT_EQ(device::kRouteNotFound, store->WriteBinary(L"{no-such-endpoint}", kListen1, record, sizeof record));

  auto wave = device::CreateWin32WaveRoute();
  // The skip comes after the service and property checks, so those run on every machine; only
  // opening an input depends on there being no recording device.
  if (waveInGetNumDevs() != 0) GTEST_SKIP() << "this system has a recording device";
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
  HWAVEIN input = nullptr;
  // Any error will do, as the exact code for a missing device is not part of what is checked.
  EXPECT_NE(static_cast<UINT>(MMSYSERR_NOERROR), wave->InOpen(&input, format, nullptr, nullptr));
}

}  // namespace
}  // namespace soundtest

#include "tests/panel/main/MainWindowFixture.h"

namespace mainwindow_test {
namespace {

// The microphone page used with the mouse on the shown window.
class MicrophoneByMouseTest : public MainWindowTest {
 protected:
  // As in the other fixture, COM is there before the window is built and goes after the window is
  // gone.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    if (form != nullptr) form->StopMicMeter();
    MainWindowTest::TearDown();
    CoUninitialize();
  }
};

TEST_F(MicrophoneByMouseTest, TheTabRunsTheMeterAndTheButtonsReachTheEndpoint) {
  // Must come before the click, because opening the tab starts the meter at once.
  testsupport::VirtualSoundControl::Get().SetCapture(true, 64);
  mouse->Click(*form->PageMicLabel);
  ASSERT_EQ(3, form->m_nCurrentPage);
  ASSERT_NE(nullptr, form->m_hWaveIn) << "the meter runs on the microphone page";
  // The widest bar the meter can show: the length cut down to a whole number of 4-pixel steps from
  // 10. A length of 203 leaves a remainder of 1 and gives 202.
  const int full = form->m_nMicProgressLength - (form->m_nMicProgressLength - 10) % 4;
  EXPECT_TRUE(soundtest::PumpUntil([&] {
    testsupport::MouseDriver::Pump();
    return form->MicProgressImage->Width() == full;
  })) << form->MicProgressImage->Width();

  mouse->Click(*form->MicMuteImage);
  EXPECT_EQ(1, form->m_bMicMute);
  EXPECT_TRUE(vdev().MicrophoneMuted());
  // The same image toggles, so the second click has to lift the mute at the device again.
  mouse->Click(*form->MicMuteImage);
  EXPECT_FALSE(vdev().MicrophoneMuted());
  mouse->Click(*form->MicBoostImage);
  EXPECT_TRUE(vdev().MicrophoneAutoGain());

  mouse->Click(*form->PageEQLabel);
  EXPECT_EQ(nullptr, form->m_hWaveIn) << "any other tab stops it";
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace mainwindow_test
