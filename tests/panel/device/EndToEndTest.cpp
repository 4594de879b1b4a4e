// From the binding to the device: the stand-in SDK library bound by its bare
// name, the virtual device made the active device, and the audio commands
// seen arriving in the device.
#include <gtest/gtest.h>

#include "panel/device/AudioCommand.h"
#include "panel/device/SdkBinding.h"
#include "tests/panel/device/VirtualDeviceEnvironment.h"

namespace {

class DeviceEndToEnd : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(0, Open_DLLQX_UsbAudio72xx(DLLQX_LIBRARY_NAME));
    ASSERT_EQ(0, fnDLLQX_SetActive_Device(0x1D6F, 0x72A4));
  }
};

TEST_F(DeviceEndToEnd, ProbeSwitchesNoiseCancellationOffInTheDevice) {
  EXPECT_EQ(0x1D6F, device().Feature("ActiveVendorId"));
  EXPECT_EQ(0x72A4, device().Feature("ActiveProductId"));

  ASSERT_EQ(0, NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, 1));
  ASSERT_EQ(1, device().Feature("EncOn"));
  const uint32_t commandsBefore = device().Counter("AudioCommands");

  // The probe: ENC off, answered.
  EXPECT_EQ(0, NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, 0));
  EXPECT_EQ(0, device().Feature("EncOn"));
  EXPECT_EQ(commandsBefore + 1, device().Counter("AudioCommands"));
  const auto calls = device().CallsOf("DLLQX_AudioCommand");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(4u, calls.back().args[0]);    // feature
  EXPECT_EQ(0u, calls.back().args[1]);    // sub-command
  EXPECT_EQ(286u, calls.back().args[2]);  // length

  // An unanswered probe, and one with the device gone, say so.
  ASSERT_EQ(0, device().LeaveProbeUnanswered(1));
  EXPECT_NE(0, NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, 0));
  ASSERT_EQ(0, device().Unplug());
  EXPECT_NE(0, NYX_AudioSetOnOff(AUDIO_FEATURE_ENC, AUDIO_SUB_SET_ON_OFF, 0));
}

TEST_F(DeviceEndToEnd, VoiceMagicEffectReachesTheDevice) {
  ASSERT_EQ(0, NYX_AudioSetOnOff(AUDIO_FEATURE_VOICE_MAGIC, AUDIO_SUB_SET_ON_OFF, 1));
  VoiceMagicCommand effect3{};
  effect3.enable = 1;
  effect3.level = -10;
  EXPECT_EQ(0, NYX_AudioSetCommand(AUDIO_FEATURE_VOICE_MAGIC, AUDIO_SUB_SET_COMMAND, &effect3,
                                   sizeof effect3));
  EXPECT_EQ(1, device().Feature("VoiceMagicOn"));
  EXPECT_EQ(1, device().Feature("VoiceMagicEnable"));
  EXPECT_EQ(-10, device().Feature("VoiceMagicLevel"));

  // The ENC set-up's read-back answers and fills both buffers.
  uint8_t first[8] = {}, second[16] = {};
  EXPECT_EQ(0, NYX_AudioGetAll(AUDIO_FEATURE_ENC, AUDIO_SUB_GET_ALL, first, sizeof first, second,
                               sizeof second));
}

}  // namespace
