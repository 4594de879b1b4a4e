// The voice effect page: each effect's payload and stored code, the stored
// values read back, the switch and the support test.
#include <cstring>

#include "tests/panel/main/SoundFeatureFixture.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace soundtest {
namespace {

class VoiceEffectTest : public SoundFeatureTest {
 protected:
  void SetUp() override {
    SoundFeatureTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Support is on by default here; the test for an unsupported device clears it again.
    form_->m_bENCSupported = 1;
  }
};

TEST_F(VoiceEffectTest, EachEffectSendsItsPayloadAndStoresItsCode) {
  struct Case {
    int mode;
    // Negative levels are in two's complement: -3 is 0xFFFD, so the low byte is 0xFD and the high
    // byte 0xFF.
    uint8_t levelLow, levelHigh;  // the int16 level, little-endian
    int16_t level;
    // The stored code is the level plus 12, which keeps it from going negative: -10 is stored as
    // 2, 0 as 12 and 12 as 24.
    DWORD stored;
  } const cases[] = {
      {0, 0x00, 0x00, 0, 12},  {1, 0xFD, 0xFF, -3, 9},  {2, 0x07, 0x00, 7, 19},
      {3, 0xF6, 0xFF, -10, 2}, {4, 0x0C, 0x00, 12, 24},
  };
  // Indexed by mode, so the order must follow the mode numbers in the cases.
  ui::TImage* const buttons[5] = {form_->VMEffectNoneImage, form_->VMEffect1Image,
                                  form_->VMEffect2Image, form_->VMEffect3Image,
                                  form_->VMEffect4Image};
  for (int enable : {0, 1}) {
    // Set on the member and not through the switch, which would send commands of its own and upset
    // the count of one below.
    form_->m_bVoiceMagicEnable = enable;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " enable " << enable);
      vdev().ClearCallLog();
      buttons[c.mode]->Click();
      EXPECT_EQ(c.mode, form_->m_nVoiceMagicMode);
      // Byte 0 is the enable and bytes 4 and 5 the level. Mode 3 with enable 1 gives 01 00 00 00
      // F6 FF 00 00 00 00.
      const uint8_t payload[10] = {uint8_t(enable), 0, 0, 0, c.levelLow, c.levelHigh, 0, 0, 0, 0};
      EXPECT_EQ(0, std::memcmp(payload, form_->m_VoiceMagicCommand, 10));
      EXPECT_EQ(c.stored, RegDword(kSoftware, L"VoiceMagicLevel"));
      // The level goes out even while the effect is off.
      const auto commands = AudioCommands();
      ASSERT_EQ(1u, commands.size());
      EXPECT_EQ(7u, commands[0].feature);
      EXPECT_EQ(2u, commands[0].sub);
      EXPECT_EQ(c.level, vdev().Feature("VoiceMagicLevel"));
      EXPECT_EQ(enable, vdev().Feature("VoiceMagicEnable"));
    }
  }
}

TEST_F(VoiceEffectTest, StoredValuesReadBack) {
  struct Case {
    const char* what;
    // Wider than a DWORD and signed, so that -1 cannot be mistaken for a stored value.
    long long enable, level;  // -1: value missing
    int mode, on;
  } const cases[] = {
      {"none", 0, 12, 0, 0},      {"effect 1 on", 1, 9, 1, 1},  {"effect 2", 1, 19, 2, 1},
      {"effect 3", 0, 2, 3, 0},   {"effect 4", 1, 24, 4, 1},    {"code 5 means none", 1, 5, 0, 1},
      {"nothing stored", -1, -1, 0, 0},
      {"an enable of 2 is on, and sent as 1", 2, 24, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the case with nothing stored would read the values of the case before it.
    ClearFeatureRegistry();
    if (c.enable >= 0) SetRegDword(kSoftware, L"VoiceMagicEnable", DWORD(c.enable));
    if (c.level >= 0) SetRegDword(kSoftware, L"VoiceMagicLevel", DWORD(c.level));
    vdev().ClearCallLog();
    EXPECT_EQ(0, form_->InitVoiceMagic());
    EXPECT_EQ(c.mode, form_->m_nVoiceMagicMode);
    EXPECT_EQ(c.on, form_->m_bVoiceMagicEnable);
    // Holds for a missing value too, which is written as 0, and turns a stored 2 into 1.
    EXPECT_EQ(c.on, RegDword(kSoftware, L"VoiceMagicEnable")) << "written back as sent";
    const auto commands = AudioCommands();
    ASSERT_EQ(3u, commands.size()) << "on/off, then the level twice";
    EXPECT_EQ(0u, commands[0].sub);
    EXPECT_EQ(uint32_t(c.on), commands[0].value);
    EXPECT_EQ(2u, commands[1].sub);
    EXPECT_EQ(2u, commands[2].sub);
    EXPECT_EQ(c.on, vdev().Feature("VoiceMagicOn"));
  }
}

TEST_F(VoiceEffectTest, SwitchOnSendsOnThenTheLevel) {
  // Set directly, because a click on the effect's picture would log a level command and store a
  // code before the switch is tested.
  form_->m_nVoiceMagicMode = 4;
  form_->VMFunctionImage->Click();
  EXPECT_EQ(1, form_->m_bVoiceMagicEnable);
  const auto commands = AudioCommands();
  ASSERT_EQ(2u, commands.size());
  EXPECT_EQ(0u, commands[0].sub);
  EXPECT_EQ(1u, commands[0].value);
  EXPECT_EQ(2u, commands[1].sub);
  // This is the payload's first four bytes read as one number, so it shows the enable; the level
  // of 12 is checked on the device instead.
  EXPECT_EQ(1u, commands[1].value) << "enable 1 in the level payload";
  EXPECT_EQ(12, vdev().Feature("VoiceMagicLevel"));
  EXPECT_EQ(1, RegDword(kSoftware, L"VoiceMagicEnable"));
  // The label works the same switch as the picture, so this second click turns it off again.
  form_->VMFunctionLabel->Click();
  EXPECT_EQ(0, form_->m_bVoiceMagicEnable);
  EXPECT_EQ(0, vdev().Feature("VoiceMagicOn"));
}

TEST_F(VoiceEffectTest, UnsupportedDeviceIsLeftAlone) {
  // On a supported device these values would give effect 4, switched on; the checks for mode 0 and
  // an empty log show that they are not taken over.
  SetRegDword(kSoftware, L"VoiceMagicEnable", 1);
  SetRegDword(kSoftware, L"VoiceMagicLevel", 24);
  // Mode 0 without "EncValueMap": start-up does not touch the device, the
  // buttons show the box.
  form_->m_bENCSupported = 0;
  EXPECT_EQ(0, form_->InitVoiceMagic());
  EXPECT_TRUE(AudioCommands().empty());
  form_->VMEffect2Image->Click();
  form_->VMFunctionImage->Click();
  // One box for each of the two clicks.
  EXPECT_EQ(2u, boxes_.size());
  EXPECT_EQ(0, form_->m_nVoiceMagicMode);
  EXPECT_TRUE(AudioCommands().empty());
  // Effect 2 would have stored 19, so 24 shows that the refused click wrote nothing.
  EXPECT_EQ(24, RegDword(kSoftware, L"VoiceMagicLevel"));

  // A removal stores "off" without sending and shows both switches off.
  form_->m_bENCSupported = 1;
  form_->SetVoiceMagicOnOff(0, 0);
  form_->ShowVoiceMagicState(0, 0);
  EXPECT_EQ(0, RegDword(kSoftware, L"VoiceMagicEnable"));
  EXPECT_TRUE(AudioCommands().empty());
}

}  // namespace
}  // namespace soundtest
