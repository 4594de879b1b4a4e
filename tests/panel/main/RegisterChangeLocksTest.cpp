// Every read-change-write of a device register, with another writer of the
// same register let loose between its read and its write: the register lock
// keeps that writer out until the write, and the writer's change, made after
// it, stays on the device. Where the other writer reads and writes too, it
// has a row of its own with the two the other way round.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "SoundPageFixture.h"
#include "panel/device/ConfigImage.h"
#include "panel/device/HidRegisters.h"
#include "panel/lighting/LEDProtocol.h"
#include "tests/panel/device/WriterBetweenReadAndWrite.h"

namespace soundtest {
namespace {

using RegisterChangeLocksTest = SoundPageTest<>;

// Opens the device's HID interface for one write; 0 when it was done.
int WithDevice(const std::function<int(device::HidHandle)>& write) {
  ScopedHidDevice hid(kVid, kPid);
  return hid.get() == nullptr ? -1 : write(hid.get());
}

TEST_F(RegisterChangeLocksTest, AnotherWriterWaitsForTheWriteAndKeepsItsChange) {
  form_->m_nEQSliderRange = 120;
  form_->m_bEQEnable = 1;

  // The writers. The function register 0x100: bit 0 the LED bracket, bit 2
  // the equalizer, bit 7 3D; bit 3 belongs to nobody here and must stay.
  auto bracketClear = [] { return ClearRegister100Bit0To(kVid, kPid, 0); };
  auto workerBracketClose = [] {
    ledproto::LEDRegisterBracket(0, nullptr);
    return 0;
  };
  auto equalizerOn = [] { return SetEQEnableBitTo(kVid, kPid, 1); };
  auto equalizerOff = [] { return SetEQEnableBitTo(kVid, kPid, 0); };
  auto threeDOn = [this] {
    form_->Set3DEnableBit(1);
    return 0;
  };
  auto profileEqualizerOn = [this] { return form_->WriteEQEnableAndBands(1); };
  auto profileEqualizerOff = [this] { return form_->WriteEQEnableAndBands(0); };
  // 0x129: the last band's gain bits 8-11 under the four equalizer flags. A
  // flat preset with 3D on in its flags writes 0x14 there.
  auto presetWrite = [] {
    EQSettings eq{};
    for (uint16_t& gain : eq.wGain) gain = 1024;
    eq.b3DOn = 1;
    return WithDevice([&](device::HidHandle h) { return WriteEQRegisters(h, eq); });
  };
  auto lastBandToTheTop = [this] {
    form_->EQ12000HzSliderImage->SetTop(form_->m_nEQSliderTop);  // 2559 = 0x9FF
    return form_->SetEQBandFromSlider(33, 1);
  };
  auto bandWrites = [] {
    EQSettings eq{};
    for (uint16_t& gain : eq.wGain) gain = 0x2FF;
    return WriteEQBandRegistersTo(kVid, kPid, eq);
  };
  // 0x18A: bit 0 FBM, bit 6 the 3D mode.
  auto modeOff = [this] { return form_->Set3DModeBit(0); };
  auto fbmOff = [this] { return form_->SetFBM(0); };
  auto levelsWithFBM = [] {
    D3Settings d3{};
    d3.bFBM = 1;
    return WithDevice([&](device::HidHandle h) { return Write3DRegisters(h, d3); });
  };
  // 0x1CD and 0x1CE: raised by the 3D switch; another write of either.
  auto write1CD = [] { return WithDevice([](device::HidHandle h) { return HidWriteRegister(h, 0x1CD, 0x5C); }); };
  auto write1CE = [] { return WithDevice([](device::HidHandle h) { return HidWriteRegister(h, 0x1CE, 0x5C); }); };

  struct Row {
    const char* what;
    uint16_t reg;     // the register the change reads
    bool sdk;         // read through the SDK library (else the HID reports)
    int readsToPass;  // reads of it before the change's own
    std::vector<std::pair<uint16_t, uint8_t>> before;
    std::function<int()> change;  // on this thread; 0 done
    std::function<int()> other;   // on a thread of its own; 0 done
    uint8_t after;                // once the other wrote after the change
  } const rows[] = {
      {"LED bracket clear, an equalizer switch between", 0x100, false, 0, {{0x100, 0x09}}, bracketClear,
       equalizerOn, 0x0C},
      {"equalizer switch, the LED bracket clear between", 0x100, false, 0, {{0x100, 0x09}}, equalizerOn,
       bracketClear, 0x0C},
      {"LED worker's bracket, an equalizer switch between", 0x100, true, 0, {{0x100, 0x09}}, workerBracketClose,
       equalizerOn, 0x0C},
      {"equalizer switch off, the LED worker's bracket between", 0x100, false, 0, {{0x100, 0x0D}}, equalizerOff,
       workerBracketClose, 0x08},
      {"3D switch, the LED bracket clear between", 0x100, false, 0, {{0x100, 0x09}}, threeDOn, bracketClear, 0x88},
      {"LED bracket clear, a 3D switch between", 0x100, false, 0, {{0x100, 0x09}}, bracketClear, threeDOn, 0x88},
      {"a profile's equalizer on, the LED worker's bracket between", 0x100, false, 0, {{0x100, 0x09}},
       profileEqualizerOn, workerBracketClose, 0x0C},
      {"LED worker's bracket, a profile's equalizer off between", 0x100, true, 0, {{0x100, 0x0D}},
       workerBracketClose, profileEqualizerOff, 0x08},
      // The slider's switch writes the bands first and reads 0x129 for that.
      {"last band's slider, a preset write between", 0x129, false, 1, {{0x129, 0xB4}}, lastBandToTheTop,
       presetWrite, 0x14},
      {"band writes, a preset write between", 0x129, false, 0, {{0x129, 0xB4}}, bandWrites, presetWrite, 0x14},
      {"3D mode off, FBM off between", 0x18A, false, 0, {{0x18A, 0x41}}, modeOff, fbmOff, 0x00},
      {"FBM off, 3D mode off between", 0x18A, false, 0, {{0x18A, 0x41}}, fbmOff, modeOff, 0x00},
      {"3D levels with FBM, 3D mode off between", 0x18A, false, 0, {{0x18A, 0x40}}, levelsWithFBM, modeOff, 0x01},
      {"3D switch's raise of 0x1CD, another write of it between", 0x1CD, false, 0,
       {{0x100, 0x00}, {0x1CD, 0xA5}, {0x1CE, 0x3A}}, threeDOn, write1CD, 0x5C},
      {"3D switch's raise of 0x1CE, another write of it between", 0x1CE, false, 0,
       {{0x100, 0x00}, {0x1CD, 0xA5}, {0x1CE, 0x3A}}, threeDOn, write1CE, 0x5C},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& [reg, value] : row.before) ASSERT_EQ(0, vdev().SetRegister(reg, value));
    auto other = [&] { return row.other() == 0; };
    int result = -1;
    bool tried = false, between = false;
    if (row.sdk) {
      registercases::SdkWriterBetweenReadAndWrite route(row.reg, other);
      result = row.change();
      tried = route.Tried();
      between = route.WroteBetween();
    } else {
      registercases::WriterBetweenReadAndWrite route(row.reg, [&](device::HidHandle) { return other(); },
                                                     row.readsToPass);
      SetRegisterRouteForTesting(&route);
      result = row.change();
      SetRegisterRouteForTesting(nullptr);
      tried = route.Tried();
      between = route.WroteBetween();
    }
    EXPECT_EQ(0, result);
    ASSERT_TRUE(tried) << "the change never read the register";
    EXPECT_FALSE(between) << "the other writer ran between the change's read and its write";
    if (!between) {
      EXPECT_TRUE(other()) << "the other writer, held out until now";
    }
    EXPECT_EQ(row.after, vdev().Register(row.reg)) << "the other writer's change";
  }
}

}  // namespace
}  // namespace soundtest
