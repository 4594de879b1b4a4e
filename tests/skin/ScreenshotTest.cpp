// The main window with the default skin (and the default language when the
// language loader is built in), rendered to build/screenshots/main.png.
#include <gtest/gtest.h>

#include <string>

#include "SkinTestSupport.h"
#include "config/AudioConfig.h"
#include "tests/support/MainWindowSetup.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// Language record of the device label without a device.
constexpr int kLabelUnactive = 13;

// The build folder: the tests run from <build>/tests.
std::wstring BuildFolder() {
  // Two cuts turn the path of the running test program into the folder above it: C:\b\tests\t.exe
  // becomes C:\b\tests and then C:\b\. The second cut keeps the separator, so callers can append a
  // name directly.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L'\\'));  // <build>\tests
  folder.resize(folder.find_last_of(L'\\') + 1);
  return folder;
}

// A template on purpose: the branch not taken by if constexpr is dropped without being compiled
// for the given form, so a form without the language functions still builds and the call does
// nothing.
template <class Form>
void LoadDefaultLanguage(Form& form) {
  if constexpr (requires(Form& f) {
                  f.LoadLanguageIni(L"");
                  f.ApplyMainWindowTexts();
                }) {
    wcscpy(form.m_tcLanguage, L"English");
    // Texts are read from the language file first and then put on the controls; in the other order
    // the controls would get the texts from before.
    form.LoadLanguageIni(form.m_tcLanguage);
    form.ApplyMainWindowTexts();
  }
}

template <class Form>
void ApplyDefaultTexts(Form& form) {
  // Needs just the one function, so it also works without the language loader. The tests call it
  // after ApplySkin, which puts the texts on once more after the skin pass.
  if constexpr (requires(Form& f) { f.ApplyMainWindowTexts(); }) form.ApplyMainWindowTexts();
}

// Hides what does not belong to the page (what the page display does).
void ShowOnly(TAudioMainForm& form, int page) {
  // Works by hiding and does not show anything, so it has to run after the skin and the device
  // lamps have made their controls visible. It cannot switch a form from one page to another.
  for (int i = 0; i < form.ComponentCount(); ++i) {
    // The component list can hold things that are no controls; the cast gives null for those and
    // the loop skips them.
    auto* control = dynamic_cast<ui::TControl*>(form.Component(i));
    if (control == nullptr || !control->Visible()) continue;
    const int skinPage = form.SkinPageOf(control);
    // Controls with page 0 or a negative page stay as they are. For page 1, a control of page 2 is
    // hidden and one of page 1 is left visible.
    if (skinPage > 0 && skinPage != page) control->SetVisible(false);
  }
  for (ui::TShape* shape : {form.Color01Shape, form.ColorSingleShape, form.ColorBreatheShape, form.LED01Shape})
    shape->SetVisible(false);
}

// The pixel has alpha in the top byte, then red, green and blue: 0xFF336699 gives 0x33, 0x66 and
// 0x99.
uint8_t Red(uint32_t argb) { return (argb >> 16) & 0xFF; }
uint8_t Green(uint32_t argb) { return (argb >> 8) & 0xFF; }
uint8_t Blue(uint32_t argb) { return argb & 0xFF; }

// Sets up the form by hand, with preset 1 chosen and the equalizer on, draws it into an image and
// checks single pixels against wide colour limits rather than comparing whole pictures.
TEST(ScreenshotTest, DefaultSkinOnTheEqualizerPage) {
  const std::wstring program = BuildFolder() + L"out\\";
  ASSERT_TRUE(GetFileAttributesW((program + L"Skin\\SkinSetting.ini").c_str()) != INVALID_FILE_ATTRIBUTES)
      << "the default skin is drawn by the build";
  auto form = skintest::NewForm(program);
  ReadAudioConfig(L"AudioConfig.cfg", program + L"Calder.exe", &form->m_AppFolderPath);
  form->m_byOSKind = 6;
  form->m_nCurrentPage = 1;
  form->m_nEQPreset = 1;
  form->m_bEQEnable = 1;
  LoadDefaultLanguage(*form);
  // The skin name comes from the form, so the configuration has to be read before this. Loading
  // fills the records that ApplySkin then puts on the controls.
  form->LoadSkinSetting(form->m_tcSkin);
  form->ApplySkin();
  ApplyDefaultTexts(*form);
  form->ShowDeviceState(0, kLabelUnactive);  // no device: both lamps show their Down picture
  ShowOnly(*form, 1);

  // The outline: the skin's region file, then the background's size.
  EXPECT_EQ(form->MainFormImage->Picture().Width(), form->ClientWidth());
  EXPECT_EQ(form->MainFormImage->Picture().Height(), form->ClientHeight());
  HRGN region = form->WindowRgnCopy();
  // Stops the test on null, so the point checks below have a real region. Those are EXPECT checks,
  // which carry on after a failure, so DeleteObject still frees the copy.
  ASSERT_NE(nullptr, region) << "AudioConfig.cfg [Skin] RegionCut asks for the skin's region";
  EXPECT_FALSE(PtInRegion(region, 0, 0));  // rounded corner cut away
  EXPECT_TRUE(PtInRegion(region, 400, 260));
  DeleteObject(region);

  // The helper returns a description of what is wrong with the lamps; an empty text means no
  // fault, and any other text appears in the failure message.
  EXPECT_EQ("", testsupport::DeviceLampsFault(*form));
  const ui::TFormImage image = form->RenderClient();
  CreateDirectoryW((BuildFolder() + L"screenshots").c_str(), nullptr);
  // Saved before the pixel checks, so the picture is there to look at when one of them fails.
  EXPECT_TRUE(image.SaveToPng(BuildFolder() + L"screenshots\\main.png"));
  // The image must match the client area, because the checks below use control positions as pixel
  // coordinates.
  ASSERT_EQ(form->ClientWidth(), image.width);
  ASSERT_EQ(form->ClientHeight(), image.height);

  auto centre = [&](ui::TControl* c) { return image.Pixel(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2); };
  // The selected preset carries an amber mark at its foot, the others none.
  auto foot = [&](ui::TControl* c) { return image.Pixel(c->Left() + c->Width() / 2, c->Top() + c->Height() - 3); };
  const uint32_t preset = foot(form->EQS1Image);
  // Strong red with little blue stands for amber. The second preset must stay below 90 in red at
  // the same spot, so a mark on both presets fails.
  EXPECT_GT(Red(preset), 180) << std::hex << preset;
  EXPECT_LT(Blue(preset), 100) << std::hex << preset;
  const uint32_t otherPreset = foot(form->EQS2Image);
  EXPECT_LT(Red(otherPreset), 90) << std::hex << otherPreset;
  const uint32_t knob = centre(form->EQ1200HzSliderImage);
  // The channels are bytes but are added as int, so the sum can pass 255 without wrapping.
  EXPECT_GT(Green(knob) + Red(knob), 200) << std::hex << knob;  // a light knob or its amber mark
  const uint32_t enable = image.Pixel(form->EQEQENImage->Left() + 8, form->EQEQENImage->Top() + 11);
  EXPECT_GT(Red(enable), 180) << std::hex << enable;  // the EQ switch is on
  const uint32_t background = image.Pixel(400, 505);
  EXPECT_LT(Red(background) + Green(background) + Blue(background), 150) << std::hex << background;
  EXPECT_FALSE(form->Back_3DImage->Visible());
  EXPECT_TRUE(form->Back_EQImage->Visible());
}

// Every page of the default skin, for a look at build/screenshots/page<n>.png.
TEST(ScreenshotTest, EveryPageRenders) {
  const std::wstring program = BuildFolder() + L"out\\";
  CreateDirectoryW((BuildFolder() + L"screenshots").c_str(), nullptr);
  for (int page = 1; page <= 8; ++page) {
    SCOPED_TRACE(page);
    // A new form for each page, because ShowOnly hides controls and would leave too few for the
    // next page.
    auto form = skintest::NewForm(program);
    ReadAudioConfig(L"AudioConfig.cfg", program + L"Calder.exe", &form->m_AppFolderPath);
    form->m_byOSKind = 6;
    form->m_nCurrentPage = page;
    form->m_nCurrentEffect = 2;
    form->m_b7ch1Enable = 1;
    LoadDefaultLanguage(*form);
    form->LoadSkinSetting(form->m_tcSkin);
    form->ApplySkin();
    ApplyDefaultTexts(*form);
    form->ShowDeviceState(0, kLabelUnactive);
    ShowOnly(*form, page);
    if (page == 6) {  // the LED colour page (the default skin's LED page mode 1)
      // The casts give the list one element type; a braced list of mixed control types has no
      // common type for the loop. ShowOnly has just hidden Color01Shape, ColorSingleShape and
      // ColorBreatheShape, so this must come after it.
      for (ui::TControl* c : {static_cast<ui::TControl*>(form->Color01Shape), static_cast<ui::TControl*>(form->Color02Shape),
                              static_cast<ui::TControl*>(form->Color03Shape), static_cast<ui::TControl*>(form->Color04Shape),
                              static_cast<ui::TControl*>(form->Color05Shape), static_cast<ui::TControl*>(form->Color06Shape),
                              static_cast<ui::TControl*>(form->Color07Shape), static_cast<ui::TControl*>(form->ColorSingleShape),
                              static_cast<ui::TControl*>(form->ColorBreatheShape)})
        c->SetVisible(true);
      for (ui::TControl* c : {static_cast<ui::TControl*>(form->LEDOffCheckImage), static_cast<ui::TControl*>(form->LEDSingleCheckImage),
                              static_cast<ui::TControl*>(form->LEDBlinkCheckImage), static_cast<ui::TControl*>(form->LEDBreatheCheckImage),
                              static_cast<ui::TControl*>(form->LEDMultiBreatheCheckImage), static_cast<ui::TControl*>(form->LEDRainbowCheckImage),
                              static_cast<ui::TControl*>(form->LEDRingCheckImage), static_cast<ui::TControl*>(form->LEDCurrentEffectCheckImage),
                              static_cast<ui::TControl*>(form->LEDStartEffectCheckImage), static_cast<ui::TControl*>(form->LEDEffectSaveImage),
                              static_cast<ui::TControl*>(form->LEDEffectSetDefaultImage), static_cast<ui::TControl*>(form->LEDBarImage),
                              static_cast<ui::TControl*>(form->LEDSliderDownImage)})
        c->SetVisible(false);
      for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* label = dynamic_cast<ui::TLabel*>(form->Component(i));
        // Searching backwards from position 0 can match at the start alone, so this tests for the
        // prefix LED. A name with LED further in, such as PageLEDLabel, does not match.
        if (label != nullptr && label->Name().rfind(L"LED", 0) == 0) label->SetVisible(false);
      }
    }
    EXPECT_EQ("", testsupport::DeviceLampsFault(*form));
    const ui::TFormImage image = form->RenderClient();
    // Writes page1.png to page8.png, one file for each round, so no page overwrites another.
    EXPECT_TRUE(image.SaveToPng(BuildFolder() + L"screenshots\\page" + std::to_wstring(page) + L".png"));
    EXPECT_EQ(form->ClientWidth(), image.width);
  }
}

}  // namespace
