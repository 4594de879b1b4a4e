// The LED controller's memory: the built-in image, the load from the device
// with failing bytes and an unplug, the start effect and the save.
#include <memory>

#include "panel/lighting/RingLED.h"
#include "tests/panel/lighting/LightingFixture.h"

namespace lighting_test {
namespace {

// The 93 addresses a load reads, in order.
std::vector<int> LoadedAddresses() {
  std::vector<int> addresses;
  for (int base : {0x11, 0x14, 0x17, 0x1A, 0x1D, 0x21, 0x24, 0x31, 0x34, 0x37, 0x3A, 0x3D, 0x41, 0x44})
    for (int i = 0; i < 3; ++i) addresses.push_back(base + i);
  for (int a = 0x27; a <= 0x2F; ++a) addresses.push_back(a);
  for (int base : {0x51, 0x54, 0x57, 0x5A, 0x5D, 0x61, 0x64, 0x67, 0x6A, 0x6D, 0x71})
    for (int i = 0; i < 3; ++i) addresses.push_back(base + i);
  for (int a : {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xAB, 0xFB}) addresses.push_back(a);
  return addresses;
}

class LEDEEPROMTest : public VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    led_ = std::make_unique<CRingLED>();
    vdev().ClearCallLog();
  }
  void TearDown() override {
    led_.reset();
    VirtualDeviceTest::TearDown();
  }
  // The built-in image's byte at an address (a load without the device).
  uint8_t BuiltIn(int address) {
    CRingLED other;
    other.ReadFromEEPROM(0);
    return other.m_btEEPROM[address];
  }
  std::unique_ptr<CRingLED> led_;
};

// The colours the built-in image holds (0x00BBGGRR), as the device ships them.
constexpr int kBuiltInSet[7] = {0x0000FF, 0x0032FF, 0x006EE4, 0x00FF64, 0x78FF45, 0xFFB445, 0xAA00FF};
constexpr int kBuiltInRing[11] = {0x0000FF, 0x0032FF, 0x006EE4, 0x00C8C8, 0x1EFF64, 0x78FF45,
                                  0xFFB445, 0xE600A0, 0xA000FF, 0x5000FF, 0x5000FF};

TEST_F(LEDEEPROMTest, BuiltInImageDecodes) {
  led_->LoadFromEEPROM(0);
  EXPECT_EQ("", Trace(true)) << "nothing is read";
  EXPECT_EQ(1, led_->m_nEEPROMCurrentEffect);
  EXPECT_EQ(163, led_->m_nBlinkSpeed);
  EXPECT_EQ(164, led_->m_nBreatheSpeed);
  EXPECT_EQ(165, led_->m_nRainbowSpeed);
  EXPECT_EQ(166, led_->m_nMultiBreatheSpeed);
  EXPECT_EQ(167, led_->m_nSingleRandomSpeed);
  EXPECT_EQ(171, led_->m_nRingSpeed);
  EXPECT_EQ(8, led_->m_btStartEffectType) << "start code 251 leaves the type";
  EXPECT_EQ(0x0014FF, led_->m_clrSingle);
  EXPECT_EQ(0x0014FF, led_->m_clrBlink);
  EXPECT_EQ(0x0014FF, led_->m_clrBreathe);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(kBuiltInSet[i], led_->m_clrMultiBreathe[i]) << "multi breathe colour " << i + 1;
    EXPECT_EQ(kBuiltInSet[i], led_->m_clrRainbow[i]) << "rainbow colour " << i + 1;
  }
  for (int i = 0; i < 11; ++i) EXPECT_EQ(kBuiltInRing[i], led_->m_clrRing[i]) << "ring colour " << i + 1;
  for (int a : {0x00, 0x10, 0x20, 0x30, 0x40, 0x47, 0x50, 0x60, 0x70, 0xA1, 0xFB, 0xFF})
    EXPECT_EQ(a, led_->m_btEEPROM[a]) << "byte " << std::hex << a << " holds its address";
  EXPECT_EQ(0, led_->m_btEEPROM[0x100]);
}

TEST_F(LEDEEPROMTest, LoadReadsEveryByteFromTheDevice) {
  const std::vector<int> addresses = LoadedAddresses();
  ASSERT_EQ(93u, addresses.size());
  for (int a : addresses) vdev().SetLedEeprom(static_cast<uint8_t>(a), static_cast<uint8_t>(a ^ 0x5A));
  vdev().SetLedEeprom(0x64, 10);
  vdev().SetLedEeprom(0x65, 20);
  vdev().SetLedEeprom(0x66, 30);
  led_->LoadFromEEPROM(1);
  for (int a : addresses) EXPECT_EQ(vdev().LedEeprom(static_cast<uint8_t>(a)), led_->m_btEEPROM[a]) << std::hex << a;
  EXPECT_EQ(0x1E140A, led_->m_clrRing[6]);
  EXPECT_EQ(0xA3 ^ 0x5A, led_->m_nBlinkSpeed);
  // Each byte: its address to the pointer register, then one read of it.
  const std::vector<LoggedCall> reads = vdev().CallsOf("DLLQX_Read_I2C_ById");
  EXPECT_EQ(93u, reads.size());
  std::vector<int> pointed;
  for (const LoggedCall& w : vdev().CallsOf("DLLQX_Write_I2C_ById")) {
    EXPECT_EQ(0xE1u, w.args[1]);
    pointed.push_back(static_cast<int>(w.args[2]));
  }
  EXPECT_EQ(addresses, pointed);
}

TEST_F(LEDEEPROMTest, StartAndCurrentEffectBytes) {
  struct Case {
    int start, current;
    int startType, currentType;
  } const cases[] = {
      {4, 0xAB, 6, 8}, {5, 0xA1, 5, 1}, {6, 0xA4, 8, 4}, {0, 0xA2, 1, 2},
      {7, 0x00, 8, 8}, {251, 0xA7, 8, 8}, {255, 0xFF, 8, 8},
  };
  for (const Case& c : cases) {
    CRingLED led;  // start type 8 and current effect 8 before the load
    vdev().SetLedEeprom(0xFB, static_cast<uint8_t>(c.start));
    vdev().SetLedEeprom(0xA1, static_cast<uint8_t>(c.current));
    led.LoadFromEEPROM(1);
    EXPECT_EQ(c.startType, led.m_btStartEffectType) << "start code " << c.start;
    EXPECT_EQ(c.currentType, led.m_nEEPROMCurrentEffect) << "current value " << c.current;
  }
}

// A byte the device does not give keeps the built-in image's byte, and the
// colour it belongs to is decoded with it; the other bytes of its triple are
// the device's (11 22 33).
TEST_F(LEDEEPROMTest, FailedByteKeepsTheImagesByte) {
  using Colours = int (CRingLED::*)[11];
  struct Case {
    const char* what;
    int triple, address;  // the triple's first address, the failing byte's
    testsupport::LedEepromFault kind;
    int count;
    bool kept;
    size_t reads;
    int builtIn;  // the built-in image's byte there
    Colours colours;  // the set the triple decodes into (none: not looked at)
    int index;
    int colourIfKept;
  } const cases[] = {
      {"ring 7 green: read fails once", 0x64, 0x65, testsupport::kLedFailRead, 1, false, 94, 0xB4, nullptr, 0, 0},
      {"ring 7 green: read fails twice", 0x64, 0x65, testsupport::kLedFailRead, 2, true, 94, 0xB4, &CRingLED::m_clrRing,
       6, 0x33B411},
      {"ring 7 green: pointer write fails once", 0x64, 0x65, testsupport::kLedFailPointerWrite, 1, false, 93, 0xB4,
       nullptr, 0, 0},
      {"ring 7 green: pointer write fails twice, no read", 0x64, 0x65, testsupport::kLedFailPointerWrite, 2, true, 92,
       0xB4, nullptr, 0, 0},
      {"multi breathe 1 red: the first byte read", 0x11, 0x11, testsupport::kLedFailRead, 2, true, 94, 0xFF,
       &CRingLED::m_clrMultiBreathe, 0, 0x3322FF},
      {"multi breathe 1 blue", 0x11, 0x13, testsupport::kLedFailPointerWrite, 2, true, 92, 0x00,
       &CRingLED::m_clrMultiBreathe, 0, 0x002211},
      {"rainbow 1 red", 0x31, 0x31, testsupport::kLedFailRead, 2, true, 94, 0xFF, &CRingLED::m_clrRainbow, 0,
       0x3322FF},
      {"multi breathe 7 blue", 0x24, 0x26, testsupport::kLedFailRead, 2, true, 94, 0xAA, &CRingLED::m_clrMultiBreathe,
       6, 0xAA2211},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vdev().Reset();
    for (int i = 0; i < 3; ++i)
      vdev().SetLedEeprom(static_cast<uint8_t>(c.triple + i), static_cast<uint8_t>(0x11 * (i + 1)));
    vdev().FailLedEepromAt(static_cast<uint8_t>(c.address), c.kind, c.count);
    led_->LoadFromEEPROM(1);
    for (int i = 0; i < 3; ++i) {
      const int a = c.triple + i;
      EXPECT_EQ(a == c.address && c.kept ? c.builtIn : 0x11 * (i + 1), led_->m_btEEPROM[a]) << std::hex << a;
    }
    EXPECT_EQ(c.reads, vdev().CallsOf("DLLQX_Read_I2C_ById").size());
    if (c.colours != nullptr) {
      EXPECT_EQ(c.colourIfKept, ((*led_).*c.colours)[c.index]) << "the colour it belongs to";
    }
  }
}

// The device goes at the tenth byte read: what was read stays, the rest of
// the image keeps its built-in bytes, and each byte after the unplug costs at
// most the address write and its one retry.
TEST_F(LEDEEPROMTest, UnplugDuringTheLoad) {
  for (int a : LoadedAddresses()) vdev().SetLedEeprom(static_cast<uint8_t>(a), 0x77);
  ASSERT_EQ(0, vdev().UnplugAtCall("DLLQX_Read_I2C_ById", 10));
  led_->LoadFromEEPROM(1);
  EXPECT_FALSE(vdev().IsPlugged());
  EXPECT_EQ(11u, vdev().CallsOf("DLLQX_Read_I2C_ById").size())
      << "the tenth read and its retry, then none once the pointer cannot be set";
  EXPECT_LE(vdev().CallsOf("DLLQX_Write_I2C_ById").size(), 9 + 2 * (LoadedAddresses().size() - 9))
      << "no byte is tried more than twice";
  EXPECT_EQ(0x77, led_->m_btEEPROM[0x11]) << "read before the unplug";
  EXPECT_EQ(BuiltIn(0xFB), led_->m_btEEPROM[0xFB]) << "the image keeps its byte";
  EXPECT_EQ(8, led_->m_btStartEffectType);
}

TEST_F(LEDEEPROMTest, StartEffectAndSave) {
  struct Case {
    int type, code;
  } const cases[] = {{7, 0}, {6, 4}, {5, 5}, {8, 6}, {1, 0}, {4, 3}};
  for (const Case& c : cases) {
    vdev().ClearCallLog();
    led_->WriteSTARTEffectToEEPROM(c.type);
    led_->SaveEEPROM();
    EXPECT_EQ("WFB=" + Hex2(c.code) + " WF7=01", Trace()) << "type " << c.type;
    EXPECT_EQ(c.code, vdev().LedEeprom(0xFB)) << "type " << c.type;
  }
  vdev().SetLedEeprom(0xFB, 4);
  led_->LoadStartEffectFromEEPROM();
  EXPECT_EQ(6, led_->m_btStartEffectType);
}

TEST_F(LEDEEPROMTest, SaveEmptiesTheQueue) {
  const int counts[9] = {0, 0, 1, 1, 1, 7, 7, 7, 11};
  std::copy(counts, counts + 9, led_->m_nColorCount);
  led_->EffectSetting_SetCurEffect(1, 6, 1, 1);
  for (int n = 1; n <= 3; ++n) led_->EffectSetting_SetColor(6, n, 0x0000FF);
  EXPECT_EQ(4u, led_->m_vecExectItem.size());
  led_->SaveEEPROM();
  EXPECT_TRUE(led_->m_vecExectItem.empty());
  vdev().ClearCallLog();
  led_->EffectSetting_SetCurEffect(6, 3, 1, 1);
  EXPECT_EQ("M3,163", Trace()) << "nothing replayed";
}

// Saving within the worker's settling time stores the speed just set, and
// that speed stays the effect's own afterwards.
TEST_F(LEDEEPROMTest, SaveStoresAPendingSpeed) {
  led_->EffectSetting_SetCurEffect(1, 4, 1, 1);
  led_->EffectSetting_SetSpeed(200);
  const int speed = led_->ConvertLimitSpeedValue(200);
  led_->SaveEEPROM();
  EXPECT_EQ(speed, vdev().LedEeprom(0xA4));
  EXPECT_EQ(speed, led_->m_nBreatheSpeed);
  EXPECT_FALSE(led_->SpeedPending()) << "the worker has nothing left to send";
  led_->EffectSetting_SetCurEffect(4, 3, 1, 1);
  led_->EffectSetting_SetCurEffect(3, 4, 1, 1);
  EXPECT_EQ(speed, led_->m_nCurSpeed);
}

// The worker's speed becomes the effect's own at a save only when it reached
// the device: a command that failed twice left the speed register, and so
// what the save stores, as it was.
TEST_F(LEDEEPROMTest, SaveKeepsOnlyAWorkersSpeedThatLanded) {
  struct Case {
    const char* what;
    int effect;
    int CRingLED::*member;
    uint8_t reg;
    const char* command;  // the worker's
    int failures;
    int slider;
  } const cases[] = {
      {"ring, write and retry fail", 8, &CRingLED::m_nRingSpeed, 0xAB, "DLLQX_Write_I2C_ById", 2, 200},
      {"ring, the retry lands", 8, &CRingLED::m_nRingSpeed, 0xAB, "DLLQX_Write_I2C_ById", 1, 220},
      {"breathe, call and retry fail", 4, &CRingLED::m_nBreatheSpeed, 0xA4, "DLLQX_SetRGB_Mode_ById", 2, 30},
      {"breathe, the retry lands", 4, &CRingLED::m_nBreatheSpeed, 0xA4, "DLLQX_SetRGB_Mode_ById", 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    led_->EffectSetting_SetCurEffect(1, c.effect, 1, 0);
    led_->SaveEEPROM();
    const int before = vdev().LedEeprom(c.reg);
    ASSERT_EQ(before, (*led_).*c.member);
    const int speed = led_->ConvertLimitSpeedValue(c.slider);
    ASSERT_NE(before, speed);
    ASSERT_EQ(0, vdev().FailNext(c.command, c.failures));
    led_->EffectSetting_SetSpeed(c.slider);
    ASSERT_TRUE(WaitUntil([this] { return !led_->SpeedPending(); }));
    const int landed = c.failures < 2 ? speed : before;
    ASSERT_EQ(landed, vdev().I2C(0x3A, c.reg)) << "what the effect runs at";
    led_->SaveEEPROM();
    EXPECT_EQ(landed, vdev().LedEeprom(c.reg)) << "stored";
    EXPECT_EQ(landed, (*led_).*c.member) << "the effect's own speed";
  }
}

// The worker's ring speed lands just before the device goes, and the worker
// is still ending its command (held in the report that closes it) when the
// device is back, running its stored speed, and its memory is loaded: a save
// then keeps the stored speed, not the one lost with the power.
TEST_F(LEDEEPROMTest, LoadAfterAReplugForgetsASpeedLostWithThePower) {
  led_->EffectSetting_SetCurEffect(1, 8, 1, 0);
  led_->SaveEEPROM();
  const int stored = vdev().LedEeprom(0xAB);
  const int speed = led_->ConvertLimitSpeedValue(200);
  ASSERT_NE(stored, speed);
  const testsupport::ReleaseHeldAtExit releaseAtExit;
  ASSERT_EQ(0, vdev().HoldNext("DLLQX_SetOutputReport"));
  led_->EffectSetting_SetSpeed(200);
  ASSERT_TRUE(WaitForCall([](const LoggedCall& c) { return c.operation == "DLLQX_SetOutputReport"; }) &&
              vdev().WaitHeld()) << "the worker has written the speed";
  ASSERT_EQ(speed, vdev().I2C(0x3A, 0xAB));
  ASSERT_EQ(0, vdev().Unplug());
  ASSERT_EQ(0, vdev().Plug(true));
  ASSERT_EQ(stored, vdev().I2C(0x3A, 0xAB)) << "back with the stored speed";
  const testsupport::HeldAct loaded = testsupport::ActWhileHeld([this] { led_->LoadFromEEPROM(1); });
  EXPECT_FALSE(loaded.returnedWhileHeld) << "the load waits for the speed being sent";
  EXPECT_FALSE(loaded.ranOut) << "the hold's safety limit let the worker go";
  EXPECT_EQ(stored, led_->m_nRingSpeed) << "read from the memory";
  ASSERT_TRUE(WaitUntil([this] { return !led_->SpeedPending(); }));
  led_->SaveEEPROM();
  EXPECT_EQ(stored, vdev().LedEeprom(0xAB));
  EXPECT_EQ(stored, led_->m_nRingSpeed) << "the ring's own speed, as the device runs and stores it";
}

}  // namespace
}  // namespace lighting_test
