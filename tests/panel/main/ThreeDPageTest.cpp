// The 3D page's sliders, coupling and reset over the virtual device.
#include <string>
#include <utility>
#include <vector>

#include "SoundPageFixture.h"
#include "panel/device/ConfigImage.h"
#include "panel/device/HidRegisters.h"
#include "tests/panel/device/VirtualRegisterModel.h"
#include "tests/support/TestFiles.h"

namespace soundtest {
namespace {

using ThreeDPageTest = SoundPageTest<>;

// The register writes the device received, in order: register and value.
std::vector<std::pair<uint16_t, uint8_t>> RegisterWrites() {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  // Selecting a register and writing to it are separate reports, so the selected address has to be
  // carried from one report to the next.
  uint16_t selected = 0;
  for (const registercases::Report& r : registercases::VirtualRegisterModel().SentReports()) {
    if (r[1] != kHidTargetChip) continue;
    // The address comes low byte first: 0x8B and 0x01 make 0x18B. In a write report the same byte
    // r[2] is the value instead.
    if (r[4] == kHidCmdSelectRegister) selected = static_cast<uint16_t>(r[2] | r[3] << 8);
    if (r[4] == kHidCmdWriteRegister) writes.emplace_back(selected, r[2]);
  }
  return writes;
}

// A 24-bit bitmap file of that size.
std::string Bitmap(int w, int h) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and takes 32.
  const int stride = (w * 3 + 3) & ~3;
  // The two headers take 14 + 40 = 54 bytes. Filling with zeros also gives black pixels and leaves
  // the unset header fields at 0, including the one for no compression.
  std::string bmp(54 + stride * h, '\0');
  // Writes the value byte by byte, lowest first, as the format wants, so neither the host's byte
  // order nor alignment matters.
  auto put32 = [&](size_t at, uint32_t v) { for (int b = 0; b < 4; ++b) bmp[at + b] = static_cast<char>(v >> (8 * b)); };
  bmp[0] = 'B'; bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size())); put32(10, 54); put32(14, 40); put32(18, w); put32(22, h);
  bmp[26] = 1; bmp[28] = 24;
  return bmp;
}

TEST_F(ThreeDPageTest, SliderLevelsStayWithinTheNibble) {
  // The rows fit 15 - (top - 105) * 15 / range in whole numbers, held to 0..15. For a top of 165
  // and a range of 120 that is 15 - 7 = 8; a range of 60 at 225 would give -15, so it ends at 0.
  struct {
    int range, top;
    uint8_t level;
    const char* what;
  } const cases[] = {
      {120, 105, 15, "top of the travel"},
      {120, 225, 0, "bottom of the travel"},
      {120, 165, 8, "middle, truncated"},
      {60, 225, 0, "a short skin range would go below 0"},
      {120, 90, 15, "above the travel would exceed 15"},
      {0, 165, 8, "a range of 0 falls back to the travel's 120 pixels"},
      {-5, 225, 0, "a negative range too"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form_->m_n3DSliderRange = c.range;
    form_->D3LAlphaSliderImage->SetTop(c.top);
    // Beta stays at the top of its travel, level 15, which accounts for the + 15 in the register
    // value below.
    form_->D3LBetaSliderImage->SetTop(105);
    ASSERT_EQ(0, form_->SetLeft3D(1));
    EXPECT_EQ(c.level, form_->m_3DSettings.btLeftAlpha);
    // Alpha fills the high four bits and beta the low four, so level 8 reads as 0x8F. A level
    // outside 0..15 would spill into the other half or out of the byte.
    EXPECT_EQ(c.level * 16 + 15, vdev().Register(0x18B));
  }
}

TEST_F(ThreeDPageTest, PartnerSliderFollowsTheCoupling) {
  struct {
    const wchar_t* dragged;
    // State 2 mirrors the partner within the travel of 105 to 225, so 130 gives 105 + 225 - 130 =
    // 200. State 1 copies the position; 0 and -1 leave the partner alone. Each pair obeys its own
    // state, as the rows with two different states show.
    int alphaState, betaState, top;
    ui::TImage* TAudioMainForm::*partner;
    int partnerTop;
  } const cases[] = {
      {L"D3LAlphaSliderImage", 2, 0, 130, &TAudioMainForm::D3RAlphaSliderImage, 200},
      {L"D3RAlphaSliderImage", 1, 0, 130, &TAudioMainForm::D3LAlphaSliderImage, 130},
      {L"D3LBetaSliderImage", 2, 1, 130, &TAudioMainForm::D3RBetaSliderImage, 130},
      {L"D3RBetaSliderImage", 0, 2, 225, &TAudioMainForm::D3LBetaSliderImage, 105},
      {L"D3LAlphaSliderImage", 0, 2, 130, &TAudioMainForm::D3RAlphaSliderImage, 160},   // independent
      {L"D3LBetaSliderImage", 1, -1, 130, &TAudioMainForm::D3RBetaSliderImage, 160},    // not chosen yet
  };
  for (const auto& c : cases) {
    // The starting place of 160 differs from each coupled result in the table, so a partner that
    // didn't move can't pass for one that did.
    for (ui::TImage* s : {form_->D3LAlphaSliderImage, form_->D3RAlphaSliderImage, form_->D3LBetaSliderImage,
                          form_->D3RBetaSliderImage})
      s->SetTop(160);
    form_->Pair3DSliders(c.dragged, c.alphaState, c.betaState, c.top);
    EXPECT_EQ(c.partnerTop, ((*form_).*c.partner)->Top()) << testsupport::Narrow(c.dragged);
  }
}

TEST_F(ThreeDPageTest, CouplingPicturesCycleFromTheSkins3DFolder) {
  // A skin whose three coupling pictures differ in width, the last named by
  // one letter; the beta record of the dependent state is empty.
  testsupport::TempFolder program(L"d3cycle");
  form_->m_strProgramPath = program.Path();
  std::wcscpy(form_->m_tcSkin, L"Plain");
  const wchar_t* files[3] = {L"Indep.bmp", L"Dep.bmp", L"I"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(testsupport::WriteFile(program / (L"Skin\\Plain\\3D\\" + std::wstring(files[i])), Bitmap(10 * (i + 1), 4)));
  }
  // The records are not in the order of the states: state 0 uses the middle record, state 1 the
  // one before it and state 2 the one after.
  const int alphaRecords[3] = {77, 76, 78}, betaRecords[3] = {80, 79, 81};
  for (int i = 0; i < 3; ++i) {
    std::wcscpy(form_->m_ImageRecords[alphaRecords[i]].FileName, files[i]);
    std::wcscpy(form_->m_ImageRecords[betaRecords[i]].FileName, i == 1 ? L"" : files[i]);
  }
  // -1 means no state has been chosen yet, so the first press leads to state 0.
  int alpha = -1;
  const int expectedWidth[4] = {10, 20, 30, 10};
  for (int press = 0; press < 4; ++press) {
    form_->CycleD3AlphaBetaImage(14, alpha);
    // After state 2 the cycle returns to 0, so the fourth press shows the first picture again.
    EXPECT_EQ(press % 3, alpha);
    EXPECT_EQ(expectedWidth[press], form_->D3AlphaImage->Picture().Width()) << "press " << press + 1;
  }
  int beta = -1;
  form_->CycleD3AlphaBetaImage(15, beta);
  EXPECT_EQ(10, form_->D3BetaImage->Picture().Width());
  form_->CycleD3AlphaBetaImage(15, beta);  // empty record: the state moves, the picture stays
  EXPECT_EQ(1, beta);
  EXPECT_EQ(10, form_->D3BetaImage->Picture().Width());
  form_->CycleD3AlphaBetaImage(15, beta);
  // The state without a picture still counted as a step, so this press reaches state 2 and its
  // width of 30.
  EXPECT_EQ(30, form_->D3BetaImage->Picture().Width());
  EXPECT_TRUE(vdev().Calls().empty()) << "nothing reaches the device";
}

TEST_F(ThreeDPageTest, ACouplingPictureWhoseFileIsMissingKeepsTheOneShown) {
  testsupport::TempFolder program(L"d3missing");
  form_->m_strProgramPath = program.Path();
  std::wcscpy(form_->m_tcSkin, L"Plain");
  ASSERT_TRUE(testsupport::WriteFile(program / L"Skin\\Plain\\3D\\Indep.bmp", Bitmap(10, 4)));
  std::wcscpy(form_->m_ImageRecords[77].FileName, L"Indep.bmp");  // alpha, independent
  std::wcscpy(form_->m_ImageRecords[76].FileName, L"Gone.bmp");   // alpha, dependent: no such file
  int alpha = -1;
  form_->CycleD3AlphaBetaImage(14, alpha);
  // A known picture must be showing first, or the check that it stays would prove nothing.
  ASSERT_EQ(10, form_->D3AlphaImage->Picture().Width());
  EXPECT_NO_THROW(form_->CycleD3AlphaBetaImage(14, alpha));
  EXPECT_EQ(1, alpha) << "the state moves on";
  EXPECT_EQ(10, form_->D3AlphaImage->Picture().Width()) << "the picture shown stays";
}

TEST_F(ThreeDPageTest, DefaultSkinShipsTheCouplingPictures) {
  LoadDefaultSkin(5);
  int alpha = -1, beta = -1;
  for (int press = 0; press < 3; ++press) {
    // A press that finds no picture keeps the old one, so without clearing first a gap in the skin
    // would go unnoticed. Three presses from -1 visit states 0, 1 and 2.
    form_->D3AlphaImage->Picture().Clear();
    form_->CycleD3AlphaBetaImage(14, alpha);
    EXPECT_FALSE(form_->D3AlphaImage->Picture().Empty()) << "alpha state " << alpha;
    form_->D3BetaImage->Picture().Clear();
    form_->CycleD3AlphaBetaImage(15, beta);
    EXPECT_FALSE(form_->D3BetaImage->Picture().Empty()) << "beta state " << beta;
  }
}

TEST_F(ThreeDPageTest, ResetIsCommittedKeptAndShown) {
  // The expected values are taken from Default3DSettings, so the test holds if the defaults
  // change.
  D3Settings factory{};
  ASSERT_EQ(0, Default3DSettings(factory));
  // The user moves the left pair and turns FBM off.
  form_->D3LAlphaSliderImage->SetTop(105);
  form_->D3LBetaSliderImage->SetTop(225);
  ASSERT_EQ(0, form_->SetLeft3D(1));
  form_->m_bFBM = 0;
  ASSERT_EQ(0, form_->SetFBM(0));
  // Alpha at 105 is level 15 and beta at 225 is level 0, hence 0xF0. This confirms that the user's
  // change reached the device before the reset.
  ASSERT_EQ(0xF0, vdev().Register(0x18B));
  // Read after the user's own writes, so the difference below belongs to the reset alone.
  const uint32_t commitsBefore = vdev().Counter("CommitReports");

  form_->D3ResetImageClick(form_->D3ResetImage);
  EXPECT_EQ(factory.btLeftAlpha * 16 + factory.btLeftBeta, vdev().Register(0x18B));
  EXPECT_EQ(factory.btRightAlpha * 16 + factory.btRightBeta, vdev().Register(0x18C));
  EXPECT_EQ(1, vdev().Register(0x18A) & 1) << "FBM on again";
  EXPECT_EQ(commitsBefore + 1, vdev().Counter("CommitReports")) << "the reset is committed";
  D3Settings kept{};
  ASSERT_EQ(0, Unpack3DSettings(form_->m_ConfigImage, kept));
  EXPECT_EQ(factory.btLeftAlpha, kept.btLeftAlpha) << "what the profile keeps";
  EXPECT_EQ(factory.btLeftBeta, kept.btLeftBeta);
  EXPECT_EQ(1, form_->m_bFBM);

  // The next slider write (nothing moved) keeps the reset levels.
  ASSERT_EQ(0, form_->SetLeft3D(1));
  ASSERT_EQ(0, form_->SetRight3D(1));
  // SetLeft3D and SetRight3D take their levels from the slider positions. Had the reset left the
  // sliders behind, the left write would have brought back the user's 0xF0.
  EXPECT_EQ(factory.btLeftAlpha * 16 + factory.btLeftBeta, vdev().Register(0x18B));
  EXPECT_EQ(factory.btRightAlpha * 16 + factory.btRightBeta, vdev().Register(0x18C));
}

TEST_F(ThreeDPageTest, ResetWithoutDeviceStillShowsTheDefaults) {
  form_->D3RAlphaSliderImage->SetTop(225);
  form_->m_wPID = 0x72A5;  // no such interface
  EXPECT_EQ(2, form_->Reset3D());
  // The right product ID must be back before the next write, which has to reach the device.
  form_->m_wPID = kPid;
  ASSERT_EQ(0, form_->SetRight3D(1));
  D3Settings factory{};
  ASSERT_EQ(0, Default3DSettings(factory));
  // The level was worked out from the slider, which had been at the bottom. Finding the default
  // here shows that Reset3D moved the slider even though it returned 2.
  EXPECT_EQ(factory.btRightAlpha, form_->m_3DSettings.btRightAlpha);
}

// The device-state sync turns the 3D mode bit of 0x18A on before it writes
// the levels: the levels never reach the device with the mode still off.
TEST_F(ThreeDPageTest, ModeBitGoesOutBeforeTheLevels) {
  // Starting from 0x00 makes each bit that is turned on appear as a write of its own.
  ASSERT_EQ(0, vdev().SetRegister(HIDREG_3D_MODE, 0x00));
  ASSERT_EQ(0, vdev().SetRegister(0x100, 0x80));  // the device reports 3D on
  form_->m_bEEPROM3DFlag = 1;
  form_->m_3DSettings.bFBM = 1;
  // Four different levels, so that swapped sides or swapped halves of a byte would show: 3 and 9
  // make 0x39, 12 and 5 make 0xC5.
  form_->m_3DSettings.btLeftAlpha = 3;
  form_->m_3DSettings.btLeftBeta = 9;
  form_->m_3DSettings.btRightAlpha = 12;
  form_->m_3DSettings.btRightBeta = 5;
  vdev().ClearCallLog();
  ASSERT_EQ(0, form_->Sync3DFromDevice());
  // Bit 0x40 goes out first, then bit 0 for FBM joins it as 0x41, and the levels follow. Comparing
  // whole vectors checks the order and also that no write is repeated.
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {HIDREG_3D_MODE, 0x40}, {HIDREG_3D_MODE, 0x41}, {HIDREG_3D_LEFT, 0x39}, {HIDREG_3D_RIGHT, 0xC5}};
  // Writes to registers outside the 3D range are left out, so the sync may make others in between
  // without failing the test.
  std::vector<std::pair<uint16_t, uint8_t>> threeD;
  for (const auto& write : RegisterWrites()) {
    if (write.first >= HIDREG_3D_MODE && write.first <= HIDREG_3D_RIGHT) threeD.push_back(write);
  }
  EXPECT_EQ(expected, threeD);
}

}  // namespace
}  // namespace soundtest
