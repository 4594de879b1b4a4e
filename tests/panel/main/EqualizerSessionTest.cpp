// A user's session on the equalizer page, all by mouse through the message
// loop over the virtual device: every page opened by its tab, the equalizer
// switched on, each preset picked and each band dragged to the top and the
// bottom, then reset. The band registers and the enable bit are checked
// after each step; the page is saved as build/screenshots/equalizer-session.png.
#include "tests/panel/main/MainWindowFixture.h"

namespace mainwindow_test {
namespace {

class EqualizerSessionTest : public MainWindowTest {
 protected:
  EQSettings Preset(int index) {
    EQSettings eq{};
    EXPECT_EQ(0, UnpackEQPresetRecord(EQPresetOffset(index), eq, form->m_ConfigImage));
    return eq;
  }
  // The device holds the current preset's curve, and its equalizer is on for
  // a curve that is not flat (a band at the middle may switch it off).
  void ExpectDeviceHoldsPreset(int index) {
    const EQSettings eq = Preset(index);
    bool flat = true;
    for (int b = 0; b < 5; ++b) {
      EXPECT_EQ(eq.wGain[b], BandRegister(b)) << "band " << b + 1;
      flat = flat && eq.wGain[b] == 1024;
    }
    if (!flat) {
      EXPECT_EQ(0x04, vdev().Register(0x100) & 0x04);
    }
  }
  ui::TImage* Thumb(int band) {
    ui::TImage* const thumbs[5] = {form->EQ60HzSliderImage, form->EQ300HzSliderImage, form->EQ1200HzSliderImage,
                                   form->EQ3600HzSliderImage, form->EQ12000HzSliderImage};
    return thumbs[band];
  }
  void DragBand(int band, int rows) {
    const POINT at = testsupport::MouseDriver::CentreOf(*Thumb(band));
    mouse->Drag(*Thumb(band), {at.x, at.y + rows}, 3);
  }
};

TEST_F(EqualizerSessionTest, EveryPresetAndBandByMouseThenReset) {
  // Every page by its tab, then back to the equalizer.
  const struct {
    ui::TImage* TAudioMainForm::*tab;
    int page;
    ui::TImage* TAudioMainForm::*background;  // null: the page has none of its own
  } tabs[] = {
      {&TAudioMainForm::PageEffectImage, 2, &TAudioMainForm::Back_EffectImage},
      {&TAudioMainForm::PageMicImage, 3, &TAudioMainForm::Back_MicImage},
      {&TAudioMainForm::PageVirtual7p1Image, 4, &TAudioMainForm::Back_Virtual7p1Image},
      {&TAudioMainForm::PageENCImage, 7, nullptr},
      {&TAudioMainForm::PageVMEffectImage, 8, nullptr},
      {&TAudioMainForm::PageLEDImage, 6, nullptr},
      {&TAudioMainForm::PageEQImage, 1, &TAudioMainForm::Back_EQImage},
  };
  for (const auto& t : tabs) {
    SCOPED_TRACE(t.page);
    mouse->Click(*((*form).*t.tab));
    EXPECT_EQ(t.page, form->m_nCurrentPage);
    if (t.background != nullptr) {
      EXPECT_TRUE(((*form).*t.background)->Visible());
    }
    EXPECT_EQ(t.page == 1, form->Back_EQImage->Visible());
  }

  // The equalizer on: the enable bit, and the curve in the band registers.
  mouse->Click(*form->EQEQENImage);
  ASSERT_EQ(1, form->m_bEQEnable);
  ASSERT_EQ(0x04, vdev().Register(0x100) & 0x04);
  ExpectDeviceHoldsPreset(0);

  // Each preset: every band to the top and to the bottom, then band p to the top.
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(testing::Message() << "preset " << p);
    ui::TImage* const presets[4] = {form->EQS1Image, form->EQS2Image, form->EQS3Image, form->EQS4Image};
    mouse->Click(*presets[p - 1]);
    ASSERT_EQ(p, form->m_nEQPreset);
    ExpectDeviceHoldsPreset(p - 1);
    for (int b = 0; b < 5; ++b) {
      SCOPED_TRACE(testing::Message() << "band " << b + 1);
      DragBand(b, -200);
      EXPECT_EQ(2559, BandRegister(b));
      ExpectDeviceHoldsPreset(p - 1);
      DragBand(b, 200);
      EXPECT_EQ(512, BandRegister(b));
      ExpectDeviceHoldsPreset(p - 1);
    }
    DragBand(p - 1, -200);
    ExpectDeviceHoldsPreset(p - 1);
  }
  // Each preset kept its own curve.
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(testing::Message() << "preset " << p << " again");
    ui::TImage* const presets[4] = {form->EQS1Image, form->EQS2Image, form->EQS3Image, form->EQS4Image};
    mouse->Click(*presets[p - 1]);
    const EQSettings eq = Preset(p - 1);
    for (int b = 0; b < 5; ++b) EXPECT_EQ(b == p - 1 ? 2559 : 512, eq.wGain[b]);
    ExpectDeviceHoldsPreset(p - 1);
  }

  // Reset: preset 4 back to the factory curve, the others keep theirs.
  mouse->Click(*form->EQResetImage);
  EQSettings factory{};
  ASSERT_EQ(0, CopyDefaultEQ(form->m_DefaultSettings, factory));
  for (int b = 0; b < 5; ++b) EXPECT_EQ(factory.wGain[b], Preset(3).wGain[b]) << "band " << b + 1;
  ExpectDeviceHoldsPreset(3);
  EXPECT_EQ(2559, Preset(0).wGain[0]);

  EXPECT_EQ("", testsupport::DeviceLampsFault(*form));
  const ui::TFormImage image = form->RenderClient();
  std::wstring folder = testsupport::ProgramFolder();  // <build>\out\ .
  folder.resize(folder.size() - 4);
  CreateDirectoryW((folder + L"screenshots").c_str(), nullptr);
  EXPECT_TRUE(image.SaveToPng(folder + L"screenshots\\equalizer-session.png"));

  // Off again: the enable bit goes.
  mouse->Click(*form->EQEQENLabel);
  EXPECT_EQ(0, form->m_bEQEnable);
  EXPECT_EQ(0, vdev().Register(0x100) & 0x04);
}

// Reset from the per-user defaults file: its curve when it is there; when it
// is not, the gains and the switch stay as they were. The bands move the
// device's curve after it as before.
TEST_F(EqualizerSessionTest, ResetFromTheDefaultsFile) {
  testsupport::TempFolder appData(L"appdata");
  wchar_t saved[MAX_PATH] = {};
  const bool hadAppData = GetEnvironmentVariableW(L"APPDATA", saved, MAX_PATH) > 0;
  SetEnvironmentVariableW(L"APPDATA", appData.Folder().c_str());
  wcscpy(form->m_tcUserFolder, L"Calder");
  form->m_nDefaultIni = 1;
  mouse->Click(*form->EQEQENImage);
  DragBand(2, -200);

  mouse->Click(*form->EQResetLabel);  // no file
  EXPECT_EQ(1, form->m_bEQEnable);
  EXPECT_EQ(2559, Preset(0).wGain[2]);
  EXPECT_TRUE(form->EQEQENImage->Visible());

  ASSERT_TRUE(testsupport::WriteFile(appData / L"Calder\\DefaultProfile.ini",
                                     "[EQ]\r\nS1=0x200,0x400,0x9FF,0x400,0x300,1\r\n"));
  mouse->Click(*form->EQResetImage);
  // Gains a slider can stand at: the device gets them as the sliders give them.
  const uint16_t expected[5] = {0x200, 0x400, 0x9FF, 0x400, 0x300};
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(expected[b], Preset(0).wGain[b]);
    EXPECT_EQ(expected[b], BandRegister(b));
  }
  // The sliders still reach the device after the reset.
  DragBand(4, -200);
  EXPECT_EQ(2559, Preset(0).wGain[4]);
  EXPECT_EQ(2559, BandRegister(4)) << "a band moved after the reset";
  SetEnvironmentVariableW(L"APPDATA", hadAppData ? saved : nullptr);
}

// With an indicator pin configured, the pin follows the switch by mouse: on
// with the equalizer, off again when it is switched off, whether the preset
// chosen meanwhile has a flat curve (the SDK equalizer stays off) or not.
TEST_F(EqualizerSessionTest, IndicatorPinFollowsTheSwitchWithFlatAndCurvedPresets) {
  constexpr uint8_t kPin = 5;
  form->m_iEQGpio = 1;
  form->m_iEQGpioNumber = kPin;
  mouse->Click(*form->PageEQImage);
  ASSERT_EQ(1, form->m_nCurrentPage);
  const struct {
    const char* what;
    uint16_t middleGain;  // of preset 2's middle band; the others are flat
    int flat;
  } cases[] = {
      {"a flat preset", 1024, 1},
      {"a curved preset", 1600, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EQSettings eq = Preset(1);
    for (uint16_t& gain : eq.wGain) gain = 1024;
    eq.wGain[2] = c.middleGain;
    ASSERT_EQ(0, PackEQPresetRecord(EQPresetOffset(1), eq, form->m_ConfigImage));
    mouse->Click(*form->EQS1Image);
    ASSERT_EQ(0, form->m_bEQEnable);
    ASSERT_EQ(0, vdev().Gpio(kPin).latch);

    mouse->Click(*form->EQEQENImage);
    mouse->Click(*form->EQS2Image);
    ASSERT_EQ(1, form->m_bEQEnable);
    EXPECT_EQ(c.flat, form->m_bEQFlat);
    EXPECT_EQ(1, vdev().Gpio(kPin).mode);
    EXPECT_EQ(1, vdev().Gpio(kPin).latch) << "the pin with the equalizer on";

    mouse->Click(*form->EQEQENImage);
    ASSERT_EQ(0, form->m_bEQEnable);
    EXPECT_EQ(0, vdev().Gpio(kPin).latch) << "the pin after the equalizer was switched off";
    EXPECT_EQ(0, vdev().Register(0x100) & 0x04);
  }
}

// The library's equalizer switch that does not take is asked once more, by
// mouse: switched off, the state read back still on.
TEST_F(EqualizerSessionTest, ASwitchTheLibraryRefusesIsSentOnceMore) {
  mouse->Click(*form->PageEQImage);
  const struct {
    const char* what;
    int failures;
    size_t calls;
  } cases[] = {{"taken at once", 0, 1}, {"refused once", 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (form->m_bEQEnable == 0) mouse->Click(*form->EQEQENImage);
    ASSERT_EQ(1, form->m_bEQEnable);
    vdev().ClearCallLog();
    if (c.failures > 0) vdev().FailNext("DLLQX_SetEQ_OnOff_ById", c.failures);
    mouse->Click(*form->EQEQENImage);
    ASSERT_EQ(0, form->m_bEQEnable);
    const auto calls = vdev().CallsOf("DLLQX_SetEQ_OnOff_ById");
    ASSERT_EQ(c.calls, calls.size());
    for (const auto& call : calls) EXPECT_EQ(0u, call.args[0]) << "off each time";
    EXPECT_EQ(0, vdev().Register(0x100) & 0x04);
  }
}

}  // namespace
}  // namespace mainwindow_test
