// A loaded profile's LED switch reaches the device's HID GPIO pins: off drives
// every pin low, on leaves them as they are.
#include <string>

#include "SoundPageFixture.h"
#include "tests/support/TestFiles.h"

namespace soundtest {
namespace {

using ProfileLEDTest = SoundPageTest<>;

TEST_F(ProfileLEDTest, TheProfilesLEDSwitchReachesTheDevicePins) {
  struct Case {
    const char* led;
    int ledOn;
    uint8_t pinAfter;  // pin 0, driven high before the load
  } const cases[] = {
      {"0", 0, 0},
      {"1", 1, 1},
  };
  testsupport::TempFolder folder(L"profileled");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LEDON=") + c.led);
    ASSERT_EQ(0, form_->SetLEDButtonGpio(1));
    ASSERT_EQ(1, vdev().Gpio(0).latch);
    const std::wstring path = folder / L"led.ini";
    ASSERT_TRUE(testsupport::WriteFile(path, std::string("[LED]\r\nLEDON=") + c.led + "\r\n"));
    form_->LoadFromINI(path);
    EXPECT_EQ(c.ledOn, form_->m_bLEDOn);
    EXPECT_EQ(c.pinAfter, vdev().Gpio(0).latch);
  }
}

}  // namespace
}  // namespace soundtest
