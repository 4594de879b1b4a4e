// The noise cancellation page: the registry's level map to the device and the
// slider, the switch, and the slider dragged through its mouse handlers.
#include <cstring>

#include "tests/panel/main/SoundFeatureFixture.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace soundtest {
namespace {

// Checks noise cancellation from the pure arithmetic between level and slider position up to the
// whole page driven by clicks and drags. The page tests put a level in the registry map, let
// InitENC read it, then compare the form's fields, the slider and its label with what the virtual
// device received. The device's parameter block has 16 bytes with the level as a 32-bit integer at
// bytes 8 to 11, which is the part this helper picks out. The order matters: the map and the
// configuration are written before InitENC, and the call log is cleared just before the action
// whose calls are counted.
int32_t LevelIn(const std::array<uint8_t, 16>& params) {
  int32_t level = 0;
  std::memcpy(&level, params.data() + 8, 4);
  return level;
}

TEST(ENCSliderScale, EveryLevelReadsBackAtItsOwnPosition) {
  TAudioMainForm form(nullptr);
  struct Case {
    // Offsets count down from the track's top, so level 30 is at 0 and level 0 at the full length.
    // Level 7 on 100 pixels lies 23/30 of the way down, 76.67, and is expected at 76; reading 76
    // back must still give 7.
    int length, level, offset;
  } const cases[] = {{120, 15, 60}, {100, 7, 76}, {120, 30, 0}, {120, 0, 120}, {100, 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " level " << c.level);
    EXPECT_EQ(c.offset, form.ENCPositionFromLevel(c.length, c.level));
    EXPECT_EQ(c.level, form.ENCLevelFromPosition(200, 200 + c.length, 200 + c.offset));
  }
  // In single precision the top read 29 on most lengths, and a level's own
  // position read one less: every length of 30 pixels or more must agree.
  for (int length = 30; length <= 400; ++length) {
    EXPECT_EQ(30, form.ENCLevelFromPosition(10, 10 + length, 10)) << length;
    EXPECT_EQ(0, form.ENCLevelFromPosition(10, 10 + length, 10 + length)) << length;
    // A track of 30 pixels has 31 positions, just enough for the 31 levels to have one each. On a
    // shorter track some levels would share a pixel and could not all read back.
    for (int level = 0; level <= 30; ++level) {
      const int offset = form.ENCPositionFromLevel(length, level);
      ASSERT_EQ(level, form.ENCLevelFromPosition(10, 10 + length, 10 + offset))
          << "length " << length << " level " << level;
    }
  }
  // No length, positions beyond the ends, levels beyond 0-30.
  EXPECT_EQ(0, form.ENCLevelFromPosition(50, 50, 50));
  EXPECT_EQ(30, form.ENCLevelFromPosition(50, 51, 50)) << "one pixel: its top is the top";
  EXPECT_EQ(0, form.ENCLevelFromPosition(50, 51, 51));
  EXPECT_EQ(0, form.ENCPositionFromLevel(0, 15));
  // Position 0 is above the track, which runs from 50 to 170, so it reads as the top level; 500 is
  // below it and reads as 0.
  EXPECT_EQ(30, form.ENCLevelFromPosition(50, 170, 0));
  EXPECT_EQ(0, form.ENCLevelFromPosition(50, 170, 500));
  EXPECT_EQ(0, form.ENCPositionFromLevel(120, 31));
  EXPECT_EQ(120, form.ENCPositionFromLevel(120, -1));
}

class NoiseCancellationTest : public SoundFeatureTest {};

// What InitENC makes of the device's value in "EncValueMap".
TEST_F(NoiseCancellationTest, LevelMapToDeviceAndSlider) {
  enum Kind { kNoKey, kOtherDevice, kString, kBinary, kDword };
  struct Case {
    const char* what;
    Kind kind;
    DWORD value;
    int supported, level;  // level -1: m_nENCValue untouched
  } const cases[] = {
      {"no map key", kNoKey, 0, 0, -1},
      {"another device only", kOtherDevice, 10, 0, -1},
      {"a string value", kString, 0, 0, -1},
      {"an 8-byte binary value", kBinary, 0, 0, -1},
      {"level 12", kDword, 12, 1, 12},
      {"level 0", kDword, 0, 1, 0},
      {"level 30", kDword, 30, 1, 30},
      {"level 31 is clamped", kDword, 31, 1, 30},
      {"0xFFFFFFFF (-1) is clamped", kDword, 0xFFFFFFFF, 1, 0},
      {"0x7FFFFFFF is clamped", kDword, 0x7FFFFFFF, 1, 30},
  };
  // The configuration asks for on, so a 0 in m_bENCEnable in the unsupported rows comes from the
  // missing support and not from the setting.
  WriteConfig("[DefaultSet]\r\nEncEnable=1\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFeatureRegistry();
    ASSERT_EQ(0, vdev().Reset());
    form_ = MakeForm();
    // No row of the table has level 7, so finding 7 afterwards shows that InitENC left the field
    // alone.
    form_->m_nENCValue = 7;
    vdev().ClearCallLog();
    switch (c.kind) {
      case kNoKey: break;
      case kOtherDevice: SetRegDword(kEncMap, L"VID_1D6F&PID_7201", c.value); break;
      case kString: SetRegValue(kEncMap, kValueName, REG_SZ, L"12", 6); break;
      case kBinary: {
        // The first four bytes alone would read as level 12, so this row fails if the value's type
        // and size are ignored.
        const uint8_t bytes[8] = {12};
        SetRegValue(kEncMap, kValueName, REG_BINARY, bytes, 8);
        break;
      }
      case kDword: SetRegDword(kEncMap, kValueName, c.value); break;
    }
    // The result is 0 with and without support; only m_bENCSupported tells the two apart.
    EXPECT_EQ(0, form_->InitENC());
    EXPECT_EQ(c.supported, form_->m_bENCSupported);
    if (c.supported == 0) {
      EXPECT_EQ(0, form_->m_bENCEnable);
      EXPECT_EQ(7, form_->m_nENCValue);
      EXPECT_TRUE(AudioCommands().empty()) << "nothing reaches the device";
      EXPECT_TRUE(vdev().CallsOf("DLLQX_SetEnc_Parameters").empty());
      continue;
    }
    EXPECT_EQ(1, form_->m_bENCEnable);
    EXPECT_EQ(c.level, form_->m_nENCValue);
    EXPECT_EQ(1, vdev().Feature("EncOn"));
    const auto params = vdev().EncParams();
    EXPECT_EQ(c.level, LevelIn(params)) << "the level sent";
    // The track starts at 100 and is 120 long: level 12 gives offset 72 and a top of 172, and the
    // clamped 31 sits at 100 like level 30.
    EXPECT_EQ(100 + form_->ENCPositionFromLevel(120, c.level), form_->ENCSliderImage->Top());
    EXPECT_EQ(std::to_wstring(c.level), form_->ENCValueLabel->Caption());
  }
}

TEST_F(NoiseCancellationTest, FailedReadSendsZerosAroundTheLevel) {
  WriteConfig("[DefaultSet]\r\nEncEnable=1\r\n");
  SetRegDword(kEncMap, kValueName, 9);
  // The on/off command fails twice (sent at most twice), the get-all once.
  vdev().FailNext("DLLQX_AudioCommand", 3);
  form_->InitENC();
  const auto commands = AudioCommands();
  // Stops here on another count, as the lines below index the list.
  ASSERT_EQ(3u, commands.size());
  EXPECT_EQ(0u, commands[0].sub);
  EXPECT_EQ(0u, commands[1].sub);
  EXPECT_EQ(8u, commands[2].sub);
  const auto params = vdev().EncParams();
  // Bytes 8 to 11 are left out because they carry the level, which comes from the registry and so
  // survives the failed read.
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15}) EXPECT_EQ(0, params[i]) << i;
  EXPECT_EQ(9, LevelIn(params));
}

TEST_F(NoiseCancellationTest, DeviceValuesTravelBackAroundTheLevel) {
  SetRegDword(kEncMap, kValueName, 21);
  // The device starts with level 15, unlike the map's 21, so the level check below shows that the
  // registry's value wins while the other twelve bytes are kept.
  uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 0, 0, 0, 9, 10, 11, 12};
  ASSERT_EQ(0, fnDLLQX_SetEnc_Parameters(block));
  form_->InitENC();
  const auto params = vdev().EncParams();
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15}) EXPECT_EQ(block[i], params[i]) << i;
  EXPECT_EQ(21, LevelIn(params));
  EXPECT_EQ(0, vdev().Feature("EncOn")) << "EncEnable missing from the configuration: off";
}

TEST_F(NoiseCancellationTest, SwitchFlipsOnlyWhereSupported) {
  SetRegDword(kEncMap, kValueName, 10);
  form_->InitENC();
  vdev().ClearCallLog();

  // No configuration was written, so the switch starts off and the first click turns it on.
  form_->ENCFunctionImage->Click();
  EXPECT_EQ(1, form_->m_bENCEnable);
  EXPECT_EQ(1, vdev().Feature("EncOn"));
  EXPECT_EQ(10, LevelIn(vdev().EncParams()));
  form_->ENCFunctionLabel->Click();
  EXPECT_EQ(0, form_->m_bENCEnable) << "the label is the same switch";
  EXPECT_EQ(0, vdev().Feature("EncOn"));
  EXPECT_TRUE(boxes_.empty());

  // Inactive: nothing at all.
  form_->m_bDeviceActive = 0;
  vdev().ClearCallLog();
  form_->ENCFunctionImage->Click();
  EXPECT_EQ(0, form_->m_bENCEnable);
  EXPECT_TRUE(AudioCommands().empty());
  EXPECT_TRUE(boxes_.empty());

  // Not in the map, or independent mode without "EncIndepValueMap": the box.
  struct Case {
    const char* what;
    int supported, indepMode, indepENC;
  } const refused[] = {{"not in EncValueMap", 0, 0, 0},
                       {"independent mode, not in EncIndepValueMap", 1, 1, 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    // The inactive part above set this to 0, and an inactive page ignores the click without a box.
    form_->m_bDeviceActive = 1;
    // The fields are set directly, over what InitENC found. The second row is supported, so only
    // the independent mode can refuse it.
    form_->m_bENCSupported = c.supported;
    form_->m_bSupportIndepENCVMRGB = c.indepMode;
    form_->m_bSupportIndepENC = c.indepENC;
    vdev().ClearCallLog();
    form_->ENCFunctionImage->Click();
    ASSERT_EQ(1u, boxes_.size());
    EXPECT_EQ(kWarning1, boxes_[0].text);
    EXPECT_EQ(kTitle, boxes_[0].caption);
    EXPECT_EQ(UINT(MB_OK | MB_ICONWARNING), boxes_[0].flags);
    EXPECT_EQ(0, form_->m_bENCEnable);
    EXPECT_TRUE(AudioCommands().empty());
  }
}

TEST_F(NoiseCancellationTest, DragSetsTheLevelAndReleaseStoresIt) {
  SetRegDword(kEncMap, kValueName, 15);
  form_->InitENC();
  ui::TImage* thumb = form_->ENCSliderImage;
  thumb->SetVisible(true);
  thumb->SetLeft(40);
  thumb->SetWidth(20);
  thumb->SetHeight(10);
  // Level 15 is halfway: 100 + 60. The drag below starts from here.
  ASSERT_EQ(160, thumb->Top());
  vdev().ClearCallLog();

  thumb->MouseDown(ui::mbLeft, ui::ssLeft, 5, 5);
  EXPECT_EQ(1, form_->m_bDragging);
  EXPECT_EQ(thumb, form_->m_pDragControl);
  // 36 pixels up: offset 24 of 120, level 24.
  thumb->MouseMove(ui::ssLeft, 5, 5 - 36);
  EXPECT_EQ(124, thumb->Top());
  EXPECT_EQ(24, form_->m_nENCValue);
  EXPECT_EQ(L"24", form_->ENCValueLabel->Caption());
  EXPECT_TRUE(vdev().CallsOf("DLLQX_SetEnc_Parameters").empty()) << "nothing sent while moving";
  // Far beyond the top: held at level 30.
  thumb->MouseMove(ui::ssLeft, 5, -500);
  EXPECT_EQ(100, thumb->Top());
  EXPECT_EQ(30, form_->m_nENCValue);
  // Only the release sends the level to the device and writes it to the registry.
  thumb->MouseUp(ui::mbLeft, 0, 5, 5);
  EXPECT_EQ(30, LevelIn(vdev().EncParams()));
  EXPECT_EQ(30, RegDword(kEncMap, kValueName));
  EXPECT_EQ(0, form_->m_bDragging);
  EXPECT_EQ(nullptr, form_->m_pDragControl);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NoiseCancellationTest, UnsupportedPressShowsOneBoxPerPress) {
  form_->m_bENCSupported = 0;
  ui::TImage* thumb = form_->ENCSliderImage;
  thumb->SetVisible(true);
  // The application-wide drag handles the press first, then the thumb's own
  // handler: one press, one box.
  form_->ShowNotSupportedWarning(true);
  thumb->MouseDown(ui::mbLeft, ui::ssLeft, 1, 1);
  EXPECT_EQ(1u, boxes_.size());
  EXPECT_EQ(0, form_->m_bDragging);
  // The next press (a later message) has its own box; the release shows none.
  Sleep(30);
  // Gives the loop below a message to retrieve, which moves the thread's last message time on. The
  // sleep is longer than the usual system tick, so the new time differs from the first press's.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  thumb->MouseDown(ui::mbLeft, ui::ssLeft, 1, 1);
  EXPECT_EQ(2u, boxes_.size());
  thumb->MouseUp(ui::mbLeft, 0, 1, 1);
  EXPECT_EQ(2u, boxes_.size());
  EXPECT_TRUE(vdev().CallsOf("DLLQX_SetEnc_Parameters").empty());
  // -1 stands for no value: the refused presses and the release stored no level.
  EXPECT_EQ(-1, RegDword(kEncMap, kValueName));
}

}  // namespace
}  // namespace soundtest
