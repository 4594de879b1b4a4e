// The capture endpoint lookup, volume, mute, boost and the mixer path over the
// virtual device, and the production routes once with no device.
#include <objbase.h>
#include <mmdeviceapi.h>

#include <memory>
#include <string>

#include "panel/device/AudioEndpoint.h"
#include "panel/device/routes/EndpointRoute.h"
#include "panel/device/routes/Win32Routes.h"
#include "tests/panel/device/RegistersFixture.h"

namespace registers_test {
namespace {

// Checks how the device's capture endpoint is found from its USB IDs, and how volume, mute,
// automatic gain and the mixer requests reach it. The EndpointTest cases hold an endpoint from
// FindAudioEndpoint and pass it to the Get and Set functions, while the mixer cases give the IDs
// straight to MixerLineControl. Outcomes are compared with vdev(), the virtual device, which also
// makes a named step fail on request. What a line sets there, such as a mute or a pending failure,
// lasts into the lines after it, so the order inside a test matters. The endpoint functions return
// 0 for success, MixerLineControl returns 1.
TEST(AudioEndpoint, UsbPathPrefix) {
  EXPECT_EQ(L"\\\\?\\USB#VID_1D6F&PID_72A4", UsbPathPrefix(0x1D6F, 0x72A4));
  // Small IDs are padded with zeros to four upper-case digits, so 0xAB gives 00AB.
  EXPECT_EQ(L"\\\\?\\USB#VID_00AB&PID_000C", UsbPathPrefix(0x00AB, 0x000C));
}

// The steps run from 0 to count - 1, so the divisor is count - 1: step 5 of 11 is 5 * 100 / 10 =
// 50, and step 1 of 3 is 100 / 2 = 50.
TEST(AudioEndpoint, VolumeStepPercent) {
  struct Case {
    uint32_t step, count;
    int result;
    uint32_t percent;
  } const cases[] = {
      {5, 11, 0, 50}, {7, 11, 0, 70}, {1, 3, 0, 50}, {0, 2, 0, 0}, {75, 101, 0, 75}, {100, 101, 0, 100},
      {0, 1, 1, 999},  // fewer than two steps: nothing to divide by, percent unchanged
      {0, 0, 1, 999},
  };
  for (const Case& c : cases) {
    // No percentage can be 999, so a call that fails and still writes its output is noticed.
    uint32_t percent = 999;
    EXPECT_EQ(c.result, VolumeStepPercent(c.step, c.count, percent)) << c.step << " of " << c.count;
    EXPECT_EQ(c.percent, percent) << c.step << " of " << c.count;
  }
}

TEST(AudioEndpoint, AbsValue) {
  EXPECT_EQ(5, AbsValue(-5));
  EXPECT_EQ(5, AbsValue(5));
  EXPECT_EQ(0, AbsValue(0));
  // INT_MIN has no positive counterpart in an int and negating it overflows, so the largest int is
  // expected instead.
  EXPECT_EQ(INT_MAX, AbsValue(INT_MIN));
}

// Owns COM's initialisation and one endpoint for the length of a test. TearDown keeps an order:
// the endpoint is released while COM is still initialised, and the virtual device is torn down
// last.
class EndpointTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be tested
    // for here.
    if (HasFatalFailure()) return;
    // SUCCEEDED also accepts S_FALSE, returned when the thread already had COM; that call needs
    // its CoUninitialize too, while a failed one must not get any.
    com_ = SUCCEEDED(CoInitialize(nullptr));
  }
  void TearDown() override {
    ReleaseAudioEndpoint(endpoint_);
    if (com_) CoUninitialize();
    VirtualDeviceTest::TearDown();
  }
  // The fixture keeps ownership of the pointer returned, so tests do not release it. A second call
  // gives up the earlier endpoint first.
  IMMDevice* Find() {
    ReleaseAudioEndpoint(endpoint_);
    endpoint_ = FindAudioEndpoint(kVid, kPid);
    return endpoint_;
  }
  IMMDevice* endpoint_ = nullptr;
  bool com_ = false;
};

// The prefix is built with upper-case letters, so the lower-case path is found only if the
// comparison ignores case.
TEST_F(EndpointTest, FindsTheDevicesOwnMicrophone) {
  // The other vendor's microphone is listed first; its path does not begin
  // with this device's prefix. The device's path is lower case.
  EXPECT_EQ(L"Microphone (72xx USB Audio)", FindCaptureDescription(UsbPathPrefix(kVid, kPid)));
  ASSERT_NE(nullptr, Find());
  uint32_t percent = 0;
  ASSERT_EQ(0, GetEndpointVolumeStep(endpoint_, percent));
  EXPECT_EQ(vdev().MicrophoneStep(), percent) << "101 steps: the step is the percentage";
}

TEST_F(EndpointTest, NothingFound) {
  struct Case {
    const char* what;
    const char* fault;
    uint16_t pid;
  } const cases[] = {
      {"another product", nullptr, 0x72A5},
      {"capture devices cannot be listed", "Endpoint.ListCaptureDevices", kPid},
      {"endpoints cannot be listed", "Endpoint.ListEndpoints", kPid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from a fresh device, so that nothing from the case before decides the
    // result.
    ASSERT_EQ(0, vdev().Reset());
    if (c.fault) {
      ASSERT_EQ(0, vdev().FailNext(c.fault, 1));
    }
    // Does not go through Find(), which has the product ID fixed to the device's own.
    IMMDevice* found = FindAudioEndpoint(kVid, c.pid);
    EXPECT_EQ(nullptr, found);
    ReleaseAudioEndpoint(found);
  }
  ASSERT_EQ(0, vdev().Unplug());
  EXPECT_EQ(nullptr, Find());
  EXPECT_EQ(L"", FindCaptureDescription(UsbPathPrefix(kVid, kPid)));
}

// The codes tell where a call stopped: 2 when the volume interface could not be had, 3 when the
// interface was there but refused the request.
TEST_F(EndpointTest, VolumeAndMute) {
  ASSERT_NE(nullptr, Find());
  ASSERT_EQ(0, SetEndpointVolume(endpoint_, 37));
  EXPECT_EQ(37u, vdev().MicrophoneStep());
  ASSERT_EQ(0, SetEndpointVolume(endpoint_, 100));
  EXPECT_EQ(100u, vdev().MicrophoneStep());
  // 150 is above the highest percentage; the step must stay at the 100 set before, neither clamped
  // anew nor wrapped.
  EXPECT_EQ(3, SetEndpointVolume(endpoint_, 150)) << "a refused level is reported";
  EXPECT_EQ(100u, vdev().MicrophoneStep());

  ASSERT_EQ(0, SetEndpointMute(endpoint_, TRUE));
  EXPECT_TRUE(vdev().MicrophoneMuted());
  BOOL muted = FALSE;
  ASSERT_EQ(0, GetEndpointMute(endpoint_, muted));
  EXPECT_TRUE(muted);
  ASSERT_EQ(0, SetEndpointMute(endpoint_, FALSE));
  EXPECT_FALSE(vdev().MicrophoneMuted());

  // Four failures serve the four calls below, one activation each. The 3 expected after them shows
  // that activation works again by then.
  ASSERT_EQ(0, vdev().FailNext("Endpoint.ActivateVolume", 4));
  uint32_t percent = 0;
  EXPECT_EQ(2, GetEndpointVolumeStep(endpoint_, percent));
  EXPECT_EQ(2, SetEndpointVolume(endpoint_, 5));
  EXPECT_EQ(2, GetEndpointMute(endpoint_, muted));
  EXPECT_EQ(2, SetEndpointMute(endpoint_, TRUE));
  ASSERT_EQ(0, vdev().FailNext("Endpoint.GetVolumeStep", 1));
  EXPECT_EQ(3, GetEndpointVolumeStep(endpoint_, percent));
  // A null endpoint gives the same code as a failed activation.
  EXPECT_EQ(2, GetEndpointVolumeStep(nullptr, percent));
}

TEST_F(EndpointTest, BoostIsTheAutomaticGainControl) {
  ASSERT_NE(nullptr, Find());
  // Starts as the opposite of the expected answer, so a read that writes nothing fails the test.
  BOOL enabled = TRUE;
  ASSERT_EQ(0, GetEndpointAutoGain(endpoint_, enabled));
  EXPECT_FALSE(enabled);
  ASSERT_EQ(0, SetEndpointAutoGain(endpoint_, TRUE));
  EXPECT_TRUE(vdev().MicrophoneAutoGain());
  ASSERT_EQ(0, GetEndpointAutoGain(endpoint_, enabled));
  EXPECT_TRUE(enabled);
}

// Reading and changing the gain control both walk from the endpoint through the device topology to
// the part that carries it. Each step of the walk has its own code, 2 to 10 in the order of the
// table, and both functions must report the same one.
TEST_F(EndpointTest, AutoGainWalkCodes) {
  ASSERT_NE(nullptr, Find());
  struct Case {
    const char* step;
    int expected;
  } const cases[] = {
      {"Endpoint.CreateDeviceEnumerator", 2},    {"Endpoint.ActivateDeviceTopology", 3},
      {"Endpoint.GetConnector", 4},              {"Endpoint.GetDeviceIdConnectedTo", 5},
      {"Endpoint.GetDevice", 6},                 {"Endpoint.ActivateConnectedTopology", 7},
      {"Endpoint.GetSubunitCount", 8},           {"Endpoint.GetSubunit", 9},
      {"Endpoint.QueryPart", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // One failure is for the read and one for the change, so none is left over for the next case.
    ASSERT_EQ(0, vdev().FailNext(c.step, 2));
    // 7 is neither TRUE nor FALSE, so any write to the output shows.
    BOOL enabled = 7;
    EXPECT_EQ(c.expected, GetEndpointAutoGain(endpoint_, enabled));
    EXPECT_EQ(7, enabled) << "output unchanged";
    EXPECT_EQ(c.expected, SetEndpointAutoGain(endpoint_, TRUE));
    EXPECT_FALSE(vdev().MicrophoneAutoGain());
  }
  // No subunit carries the control: the last activation's result, output unchanged.
  ASSERT_EQ(0, vdev().SetAutoGainPresent(false));
  BOOL enabled = 7;
  // Here the HRESULT itself comes back as an int. It is negative, so it cannot be confused with
  // the small step codes.
  EXPECT_EQ(static_cast<int>(E_NOINTERFACE), GetEndpointAutoGain(endpoint_, enabled));
  EXPECT_EQ(7, enabled);
  // Gives 3, not 2: the enumerator does not depend on the endpoint, and the first step that needs
  // one is the topology activation.
  EXPECT_EQ(3, GetEndpointAutoGain(nullptr, enabled));

  // The control is found but refuses the read or the change: a failure, not success.
  ASSERT_EQ(0, vdev().SetAutoGainPresent(true));
  ASSERT_EQ(0, vdev().FailNext("Endpoint.SetAutoGain", 1));
  // 11 comes after the walk's codes: the control was reached but did not do what was asked.
  EXPECT_EQ(11, SetEndpointAutoGain(endpoint_, TRUE));
  EXPECT_FALSE(vdev().MicrophoneAutoGain());
  ASSERT_EQ(0, vdev().UnplugAtCall("Endpoint.GetAutoGain", 2));  // the read after the activation's own
  enabled = 7;
  EXPECT_EQ(11, GetEndpointAutoGain(endpoint_, enabled));
  EXPECT_EQ(7, enabled);
}

// One value parameter serves both directions: a set request reads it, a get request overwrites it.
// It is therefore changed before each read-back, so that a stale number cannot pass for an answer.
TEST_F(VirtualDeviceTest, MixerRequests) {
  uint32_t value = 0;
  int32_t minimum = -1, maximum = -1;
  ASSERT_EQ(1, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  EXPECT_EQ(0, minimum);
  EXPECT_EQ(65535, maximum);

  value = 0x8000;
  ASSERT_EQ(1, MixerLineControl(kMixerSetVolume, value, minimum, maximum, kVid, kPid));
  value = 0;
  ASSERT_EQ(1, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  // The 101 steps lie 65535 / 100, about 655, apart. 0x8000 is 32768, which lands on step 50 and
  // reads back as about 32767; the tolerance of 700 is a little more than one step.
  EXPECT_NEAR(0x8000, static_cast<int>(value), 700) << "to the nearest of 101 steps";

  value = 1;
  ASSERT_EQ(1, MixerLineControl(kMixerSetMute, value, minimum, maximum, kVid, kPid));
  EXPECT_TRUE(vdev().MicrophoneMuted());
  value = 0;
  ASSERT_EQ(1, MixerLineControl(kMixerGetMute, value, minimum, maximum, kVid, kPid));
  EXPECT_EQ(1u, value);

  value = 1;  // the boost lives on the microphone source line
  ASSERT_EQ(1, MixerLineControl(kMixerSetBoost, value, minimum, maximum, kVid, kPid));
  EXPECT_TRUE(vdev().MicrophoneAutoGain());
  value = 0;
  ASSERT_EQ(1, MixerLineControl(kMixerGetBoost, value, minimum, maximum, kVid, kPid));
  EXPECT_EQ(1u, value);

  EXPECT_EQ(0, MixerLineControl(6, value, minimum, maximum, kVid, kPid)) << "no such request";
  EXPECT_EQ(0, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, 0x72A5)) << "no capture device";
  // A count far above what one request uses makes every line lookup in it fail.
  ASSERT_EQ(0, vdev().FailNext("Mixer.GetLine", 100));
  EXPECT_EQ(0, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  // Cancels the failures still pending, so that the next request gets past the line and fails at
  // the control instead.
  ASSERT_EQ(0, vdev().FailNext("Mixer.GetLine", 0));
  ASSERT_EQ(0, vdev().FailNext("Mixer.GetControl", 1));
  EXPECT_EQ(0, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  ASSERT_EQ(0, vdev().Unplug());
  EXPECT_EQ(0, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
}

// Gives the device's own microphone another description (null: the default).
int SetCaptureDescription(const wchar_t* description) {
  using Set = int (*)(const wchar_t*);
  // GetModuleHandleW does not load the library, which must already be in the process, and it adds
  // no reference to give back. The cast goes through void (*)(), the generic function pointer type
  // that GCC's cast check accepts.
  const auto set = reinterpret_cast<Set>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"VirtualDevice72xx.dll"), "VDev_SetCaptureDescription")));
  // -1 stands for an export that was not found, so a caller expecting 0 fails instead of calling
  // through null.
  return set != nullptr ? set(description) : -1;
}

// A mixer's product name holds 31 characters at most: a longer description
// of the device's microphone is matched over the name's length, while the
// other vendor's mixer, listed first, is still passed over.
TEST_F(VirtualDeviceTest, MixerMatchedOverTheShorterOfNameAndDescription) {
  // Cut to 31 characters this reads "Microphone (72xx USB Audio Surr", so comparing the full
  // strings would never match.
  const std::wstring description = L"Microphone (72xx USB Audio Surround Headset)";  // 44 characters
  ASSERT_EQ(0, SetCaptureDescription(description.c_str()));
  ASSERT_EQ(description, FindCaptureDescription(UsbPathPrefix(kVid, kPid)));
  uint32_t value = 0x4000;
  int32_t minimum = -1, maximum = -1;
  EXPECT_EQ(1, MixerLineControl(kMixerSetVolume, value, minimum, maximum, kVid, kPid));
  value = 1;
  EXPECT_EQ(1, MixerLineControl(kMixerSetMute, value, minimum, maximum, kVid, kPid));
  EXPECT_TRUE(vdev().MicrophoneMuted()) << "the device's own mixer was not found";
  value = 0;
  EXPECT_EQ(1, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  // 0x4000 is 16384, step 25 of 100, which reads back as about 16384; this shows that the volume
  // set above reached the same mixer.
  EXPECT_NEAR(0x4000, static_cast<int>(value), 700);
  EXPECT_EQ(0, SetCaptureDescription(nullptr));
}

TEST_F(VirtualDeviceTest, MixersAreClosedOnEveryPath) {
  uint32_t value = 0;
  int32_t minimum = 0, maximum = 0;
  ASSERT_EQ(1, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  ASSERT_EQ(0, vdev().FailNext("Mixer.GetControl", 1));
  ASSERT_EQ(0, MixerLineControl(kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  // The counts cover both requests above, the one that succeeded and the one that failed at its
  // control, so a mixer left open by either makes them differ.
  EXPECT_EQ(vdev().CallsOf("Mixer.Open").size(), vdev().CallsOf("Mixer.Close").size());
}

// The production side, with no sound hardware and no device: everything is
// "not found", nothing crashes.
TEST(Win32Routes, NoDeviceUnderWine) {
  const bool com = SUCCEEDED(CoInitialize(nullptr));
  std::unique_ptr<device::EndpointRoute> endpoint = device::CreateWin32EndpointRoute();
  std::vector<device::CaptureDeviceInfo> devices;
  // An empty list is a success for the route; finding no device is not reported as an error.
  EXPECT_EQ(device::kRouteOk, endpoint->ListCaptureDevices(devices));
  EXPECT_TRUE(devices.empty());
  std::vector<device::CaptureEndpointInfo> endpoints;
  EXPECT_EQ(device::kRouteOk, endpoint->ListActiveCaptureEndpoints(endpoints));
  EXPECT_TRUE(endpoints.empty());
  EXPECT_EQ(0u, endpoint->MixerCount());
  // This overload takes the route as an argument, so the search runs on the production route made
  // above.
  EXPECT_EQ(nullptr, FindAudioEndpoint(*endpoint, kVid, kPid));
  uint32_t value = 0;
  int32_t minimum = 0, maximum = 0;
  EXPECT_EQ(0, MixerLineControl(*endpoint, kMixerGetVolume, value, minimum, maximum, kVid, kPid));
  if (com) CoUninitialize();

  std::unique_ptr<device::HidRoute> hid = device::CreateWin32HidRoute();
  device::HidHandle handle = FindHidDevice(*hid, kVid, kPid);
  EXPECT_EQ(nullptr, handle);
  // Reached with a handle only if a matching device is really attached; the expectation has failed
  // by then, but the handle is still closed.
  if (handle != nullptr) hid->Close(handle);
}

}  // namespace
}  // namespace registers_test
