// What the start-up takes from the LED controller's memory when the skin
// uses the ring-LED window or the LED effect page and the configuration says
// LEDFromMCU=1: every colour, speed, the running and the start effect, each
// from a byte of its own, and the ring-LED window opening on them.
#include <memory>
#include <string>

#include "panel/lighting/URingLEDForm.h"
#include "tests/panel/lighting/LightingFixture.h"
#include "tests/panel/main/MainTestSupport.h"
#include "ui/Forms.h"

namespace lighting_test {
namespace {

// Where each colour's red, green and blue live in the memory.
constexpr int kMultiBreatheBases[7] = {0x11, 0x14, 0x17, 0x1A, 0x1D, 0x21, 0x24};
constexpr int kRainbowBases[7] = {0x31, 0x34, 0x37, 0x3A, 0x3D, 0x41, 0x44};
constexpr int kRingBases[11] = {0x51, 0x54, 0x57, 0x5A, 0x5D, 0x61, 0x64, 0x67, 0x6A, 0x6D, 0x71};

// A byte of its own for every address.
uint8_t MemoryByte(int address) { return static_cast<uint8_t>(address ^ 0x5A); }
int ColourAt(int base) { return MemoryByte(base) | MemoryByte(base + 1) << 8 | MemoryByte(base + 2) << 16; }

class LEDMemoryAtStartUp : public maintest::MainWindowTest {
 protected:
  void TearDown() override {
    ring.reset();
    RingLEDForm = nullptr;
    AudioMainForm = nullptr;
    MainWindowTest::TearDown();
  }
  // The shipped program folder with the skin's LED page mode and LEDFromMCU
  // changed.
  void StartUpWith(int pageMode, int fromMemory) {
    using maintest::CopyTree;
    CopyTree(testsupport::ProgramFolder() + L"Skin\\", program.Path() + L"Skin\\");
    CopyTree(testsupport::ProgramFolder() + L"Language\\", program.Path() + L"Language\\");
    for (const wchar_t* file : {L"AudioConfig.cfg", L"Calder.ico"})
      ASSERT_TRUE(CopyFileW((testsupport::ProgramFolder() + file).c_str(), (program / file).c_str(), FALSE));
    Replace(program / L"Skin\\SkinSetting.ini", "\nLEDPageMode=1", "\nLEDPageMode=" + std::to_string(pageMode));
    Replace(program / L"AudioConfig.cfg", "\nLEDFromMCU=0", "\nLEDFromMCU=" + std::to_string(fromMemory));
    StartUp(program.Path());
    ASSERT_EQ(1, form_->m_bDeviceActive);
    ASSERT_EQ(pageMode, form_->m_iLEDPageMode);
    ASSERT_EQ(fromMemory, form_->m_bLEDFromMCU);
    AudioMainForm = form_.get();
  }
  static void Replace(const std::wstring& path, const std::string& from, const std::string& to) {
    std::string text = testsupport::ReadFileBytes(path);
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
    ASSERT_TRUE(testsupport::WriteFile(path, text));
  }
  // Every byte the start-up may read holds a value of its own; the device
  // runs multi breathe and starts with blink.
  static void FillTheMemory() {
    for (int a = 0x11; a <= 0xAB; ++a) ASSERT_EQ(0, vdev().SetLedEeprom(static_cast<uint8_t>(a), MemoryByte(a)));
    ASSERT_EQ(0, vdev().SetLedEeprom(0xA1, 0xA6));  // multi breathe runs
    ASSERT_EQ(0, vdev().SetLedEeprom(0xFB, 2));     // start code 2: blink
  }

  testsupport::TempFolder program{L"program"};
  std::unique_ptr<TRingLEDForm> ring;
};

TEST_F(LEDMemoryAtStartUp, EveryValueComesFromItsOwnByte) {
  for (const int pageMode : {3, 4}) {
    SCOPED_TRACE("LED page mode " + std::to_string(pageMode));
    ASSERT_EQ(0, vdev().Reset());
    ASSERT_NO_FATAL_FAILURE(FillTheMemory());
    ASSERT_NO_FATAL_FAILURE(StartUpWith(pageMode, 1));
    const CRingLED& led = form_->m_RingLED;
    EXPECT_EQ(6, form_->m_nLEDEffect) << "the running effect: multi breathe";
    EXPECT_EQ(6, led.m_nCurEffect);
    EXPECT_EQ(3, led.m_btStartEffectType) << "the start effect: blink";
    const struct {
      const char* what;
      int value, address;
    } speeds[] = {
        {"blink", led.m_nBlinkSpeed, 0xA3},           {"breathe", led.m_nBreatheSpeed, 0xA4},
        {"rainbow", led.m_nRainbowSpeed, 0xA5},       {"multi breathe", led.m_nMultiBreatheSpeed, 0xA6},
        {"single random", led.m_nSingleRandomSpeed, 0xA7}, {"ring", led.m_nRingSpeed, 0xAB},
    };
    for (const auto& s : speeds) EXPECT_EQ(MemoryByte(s.address), s.value) << s.what << " speed";
    EXPECT_EQ(ColourAt(0x27), led.m_clrSingle);
    EXPECT_EQ(ColourAt(0x2A), led.m_clrBlink);
    EXPECT_EQ(ColourAt(0x2D), led.m_clrBreathe);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(ColourAt(kMultiBreatheBases[i]), led.m_clrMultiBreathe[i]) << "multi breathe colour " << i + 1;
      EXPECT_EQ(ColourAt(kRainbowBases[i]), led.m_clrRainbow[i]) << "rainbow colour " << i + 1;
    }
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ColourAt(kRingBases[i]), led.m_clrRing[i]) << "ring colour " << i + 1;
    form_.reset();
    AudioMainForm = nullptr;
    DeleteUserFiles();  // the next start finds no last profile either
  }
}

// The ring-LED window opened after such a start shows what the device runs
// and stores: multi breathe with its seven colours and speed, blink as the
// start effect.
TEST_F(LEDMemoryAtStartUp, TheRingLEDWindowOpensOnTheMemorysEffects) {
  ASSERT_NO_FATAL_FAILURE(FillTheMemory());
  ASSERT_NO_FATAL_FAILURE(StartUpWith(3, 1));
  ui::SetShowModalHook([](ui::TForm&) { return ui::mrOk; });
  ring = std::make_unique<TRingLEDForm>(nullptr);
  RingLEDForm = ring.get();
  ring->ShowModal();
  ui::SetShowModalHook(nullptr);
  EXPECT_EQ(L"MultiBreathe", ring->EffectModeComboBox->SelectedText());
  EXPECT_EQ(L"Blinking", ring->SAEffectModeComboBox->SelectedText());
  for (int k = 0; k < 7; ++k) {
    EXPECT_TRUE(ring->Shapes[k]->Visible()) << "shape " << k + 1;
    EXPECT_EQ(static_cast<ui::TColor>(ColourAt(kMultiBreatheBases[k])), ring->Shapes[k]->Brush().Color())
        << "shape " << k + 1;
  }
  EXPECT_FALSE(ring->Shapes[7]->Visible());
  int slider = 0;
  ring->ConvertSpeedValueToSlider(MemoryByte(0xA6), slider);
  EXPECT_EQ(256 - slider, ring->SpeedTrackBar->Position()) << "multi breathe's speed";
  EXPECT_TRUE(WaitUntil([this] { return !form_->m_RingLED.SpeedPending(); })) << "the controller's worker is idle";
}

// Without LEDFromMCU nothing is read: the running effect is the controller's
// own (ring), not the memory's.
TEST_F(LEDMemoryAtStartUp, NothingIsReadWithoutLEDFromMCU) {
  ASSERT_NO_FATAL_FAILURE(FillTheMemory());
  ASSERT_NO_FATAL_FAILURE(StartUpWith(3, 0));
  size_t memoryReads = 0;
  for (const LoggedCall& c : vdev().CallsOf("DLLQX_Read_I2C_ById")) memoryReads += c.args[1] == 0xE1 ? 1 : 0;
  EXPECT_EQ(0u, memoryReads) << "the LED controller's memory is not read";
  EXPECT_EQ(8, form_->m_nLEDEffect);
  EXPECT_EQ(8, form_->m_RingLED.m_nCurEffect);
  EXPECT_NE(MemoryByte(0xA6), form_->m_RingLED.m_nMultiBreatheSpeed);
}

}  // namespace
}  // namespace lighting_test
