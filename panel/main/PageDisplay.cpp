// Showing one page of the main window: every page's controls live on the form
// together, and a page shows by making its controls and the main frame's
// visible and hiding the rest, from the skin and language records.
#include <cwchar>
#include <iterator>

#include "config/ProfileIni.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// A record counts as naming a picture unless its file name is empty or is exactly "(null)". The
// comparison heeds letter case, so "(NULL)" would pass as a name. The file itself is not looked
// for.
bool NamesPicture(const SkinImageRecord& record) {
  return record.FileName[0] != L'\0' && std::wcscmp(record.FileName, L"(null)") != 0;
}

// The same test for a label record, made on the record's text and not on the label's caption.
// ENCValueLabel, for one, has its caption rewritten with the level, yet shows or hides by its
// language record.
bool NamesText(const SkinLabelRecord& record) {
  return record.Text[0] != L'\0' && std::wcscmp(record.Text, L"(null)") != 0;
}

// Picture records of the skin setting file.
enum ImageRecord {
  // The values index m_ImageRecords directly. Where a control has two states, its Down record
  // follows its Up record, which is why Close is 1 and Minimize is 3: imageIf and ShowStateButton
  // reach Down by adding 1. Renumbering one entry therefore moves its partner too.
  kMainFormImage = 0, kCloseImageUp = 1, kMinimizeImageUp = 3, kDeviceActiveImage = 5,
  kMenu1ImageUp = 6, kMenu2ImageUp = 8, kMenu3ImageUp = 10, kLogoImage = 12,
  kLedImageUp = 13, kLedImageDown = 14,
  kDeviceActiveUpImage = 22, kDeviceActiveDownImage = 23,
  kDeviceUnActiveUpImage = 24, kDeviceUnActiveDownImage = 25,
  kBack_EQImage = 26, kEQEQENImageUp = 27, kEQ3DENImageUp = 29, kEQResetImageUp = 31,
  // Some names are only the first of a run that ShowPage walks with an index. The presets take
  // four Up/Down pairs, 33 to 40; the button lines take 41 to 45, the bars 47 to 51, the sliders
  // 52 to 56 and the lowered bars 57 to 61.
  kEQS1ImageUp = 33, kEQButtonLineImage1 = 41, kEQGraduationImage = 46, kEQ60HzBarImage = 47,
  kEQ60HzSliderImage = 52, kEQ60HzBarDownImage = 57,
  kBack_3DImage = 66, kD33DENImageUp = 67, kD3FBMImageUp = 69,
  kBack_EffectImage = 96, kEffectButtonLineImage1 = 107, kEffectPicNonImage = 111,
  kBack_MicImage = 126, kMicBoostImageUp = 127, kMicMuteImageUp = 129,
  kMicMonitorImageUp = 139,
  kBack_Virtual7p1Image = 146, kVirtualEnableImageUp = 147, kVirtualClockwiseUpImage = 151,
  kVirtualCounterclockwiseUpImage = 153, kVirtualNarrowUpImage = 155,
  kVirtualEnlargeUpImage = 157, kVirtualResetUpImage = 159, kVirtualPicImage = 161,
  kVirtualButtonLineImage1 = 170,
  kPageEQUpImage = 173, kPageEffectUpImage = 175, kPageMicUpImage = 177,
  kPageVirtual7p1UpImage = 179, kPageLEDUpImage = 181, kPageENCUpImage = 183,
  kPageVMEffectUpImage = 185, kPageLEDGPIOUpImage = 419,
  kENCFunctionUpImage = 209, kENCBarImage = 211,
  kENCSliderImage = 212, kENCValueImage = 213,
  // Five Up/Down pairs start at 214 and end at 223, so the voice switch's own pair begins at 224.
  kVMEffectNoneUpImage = 214, kVMFunctionUpImage = 224,
  kLEDEffectSetDefaultDownImage = 267, kLEDEffectSaveDownImage = 268,
};

// Picture records of the lighting colour page, Up records where there are two.
constexpr int kLEDBarImage = 261, kLEDSliderDownImage = 262;
constexpr int kColorPulsatingCheckUpImage = 187, kColorBreatheCheckUpImage = 189,
              kColorRainbowCheckUpImage = 191;
constexpr int kColorPulsatingBarImage = 193, kColorBreatheBarImage = 194, kColorRainbowBarImage = 195;
// These three Up records are neighbours, so the rule that Down is Up plus 1 does not hold for
// them: 196 + 1 is the breathe slider's Up record. They must not be passed to imageIf or
// ShowStateButton.
constexpr int kColorPulsatingSliderUpImage = 196, kColorBreatheSliderUpImage = 197,
              kColorRainbowSliderUpImage = 198;
constexpr int kColorSingleCheckUpImage = 205, kColorLEDOffCheckUpImage = 207;

// No skin key fills these pictures' records, so they stay hidden.
const SkinImageRecord kNoPicture = {};

// Language records of the labels.
enum LabelRecord {
  // The values index m_LabelRecords. A label has one record for both states, holding ColorUp and
  // ColorDown, so there are no pairs here. Gaps after a name often mark a run: the preset labels
  // use 24 to 27, the band labels 28 to 32 and the 3D labels 33 to 38.
  kLabelMenu1 = 0, kLabelPageEQ = 3, kLabelPage3D = 4, kLabelPageEffect = 5, kLabelPageMic = 6,
  kLabelPageVirtual7ch1 = 7, kLabelPageLED = 8, kLabelPageENC = 9, kLabelPageVMEffect = 10,
  kLabelActive = 11, kLabelUnactive = 13, kLabelSync = 14, kLabelSetting = 15, kLabelSX = 16,
  kLabelFeatures = 17, kLabelCompanyName = 18, kDeviceInLabel = 19, kDeviceOutLabel = 20,
  kLabelEQEnable = 21, kLableEQ3DEnable = 22, kLabelEQReset = 23, kLabelEQS1 = 24,
  kLabelEQ60Hz = 28, kLabel3DEnable = 33, kLabelEffectNothing = 39, kLabelMicBoost = 44,
  kLabelMicMute = 45, kLabelMicGain = 46, kLabelMicValue = 47, kLabelMicMonitor = 48,
  kLabel7ch1Enable = 49, kLabelVirtualClockwise = 50, kLabelVirtualCounterclockwise = 51,
  kLabelVirtualNarrow = 52, kLabelVirtualEnlarge = 53, kLabel7ch1Reset = 54,
  kColorPulsatingLabel = 59, kENCFunctionLabel = 72, kLabelENCValue = 73,
  kVMEffectNoneLabel = 74, kVMFunctionLabel = 79, kLEDEffectSetDefaultLabel = 108,
  kLEDEffectSaveLabel = 109, kLEDSAEffectSaveLabel = 110, kLabelPageLEDGPIO = 118,
};

}  // namespace

// Sets visibility only and loads no picture. Page 0 in a record means every page; any other number
// must equal the page asked for. A record with Page 2 shows for page 2 and hides for 1, and one
// with Page 0 shows for both. Callers use this to hide a control by passing a page number its
// record does not carry. A control that does not exist is skipped.
void TAudioMainForm::ShowImageOnPage(const SkinImageRecord& record, ui::TImage* image, int page) {
  if (image == nullptr) return;
  image->SetVisible(NamesPicture(record) && (record.Page == 0 || record.Page == page));
}

// Follows the same page rule as ShowImageOnPage, with the record's text in place of the file name.
// Caption and colour are left alone.
void TAudioMainForm::ShowLabelOnPage(const SkinLabelRecord& record, ui::TLabel* label, int page) {
  if (label == nullptr) return;
  label->SetVisible(NamesText(record) && (record.Page == 0 || record.Page == page));
}

// Redraws one two-state control after its state changed, without going through ShowPage. It tests
// the record against m_nCurrentPage, so that member has to name the page on display. The label
// only changes colour; its visibility stays as ShowPage left it.
void TAudioMainForm::ShowStateButton(int upRecord, bool down, ui::TImage* image, int labelRecord,
                                     ui::TLabel* label) {
  // For the noise cancellation switch with upRecord 209, off takes record 209 and on takes 210.
  // The index is not checked, so upRecord must be the first of a real pair.
  const SkinImageRecord& record = m_ImageRecords[upRecord + (down ? 1 : 0)];
  ApplySkinImage(record, image);
  ShowImageOnPage(record, image, m_nCurrentPage);
  ColourLabelByState(labelRecord, label, down);
}

// A negative labelRecord means that the control has no label record to colour from, and the call
// then does nothing. The check has to come before the array is indexed.
void TAudioMainForm::ColourLabelByState(int labelRecord, ui::TLabel* label, bool down) {
  if (label == nullptr || labelRecord < 0) return;
  const SkinLabelRecord& record = m_LabelRecords[labelRecord];
  label->Font().SetColor(down ? record.ColorDown : record.ColorUp);
}

// Applies visibility for the page given, not for m_nCurrentPage, and does not change that member.
// State flags choose which record of a pair decides, but no picture is loaded here, so a changed
// state needs ShowStateButton or its like to change what is drawn. The result is 0 in every case.
int TAudioMainForm::ShowPage(int page) {
  // The object must keep its name and stay first in the function: it then lives until the return
  // and spans every visibility change below. An unnamed temporary would be destroyed at the end of
  // this statement.
  const ui::TInvalidationBatch repaintOnce;  // the page's many controls, one repaint request
  const SkinImageRecord* r = m_ImageRecords;
  const SkinLabelRecord* t = m_LabelRecords;
  auto image = [&](int record, ui::TImage* control) { ShowImageOnPage(r[record], control, page); };
  // The Up or Down choice matters to visibility only when the two records differ in page or in
  // whether they name a picture.
  auto imageIf = [&](bool down, int upRecord, ui::TImage* control) {
    ShowImageOnPage(r[down ? upRecord + 1 : upRecord], control, page);
  };
  auto label = [&](int record, ui::TLabel* control) { ShowLabelOnPage(t[record], control, page); };

  // Main frame. The tabs follow their Up record whichever tab is selected.
  image(kMainFormImage, MainFormImage);
  // Frame controls pass the same page test as the others. They remain in view on all pages only
  // because of a Page 0 in their records, not through any special treatment here.
  image(kCloseImageUp, CloseImage);
  image(kMinimizeImageUp, MinimizeImage);
  image(kDeviceActiveImage, DeviceActiveImage);
  image(kMenu1ImageUp, Menu1Image);
  image(kMenu2ImageUp, Menu2Image);
  image(kMenu3ImageUp, Menu3Image);
  image(kLogoImage, LogoImage);
  image(kPageEQUpImage, PageEQImage);
  image(kPageEffectUpImage, PageEffectImage);
  image(kPageMicUpImage, PageMicImage);
  image(kPageVirtual7p1UpImage, PageVirtual7p1Image);
  image(kPageLEDGPIOUpImage, PageLEDGPIOImage);
  image(kPageLEDUpImage, PageLEDImage);
  image(kPageENCUpImage, PageENCImage);
  image(kPageVMEffectUpImage, PageVMEffectImage);
  // The two device pictures work in opposition. With a device active, the first follows its Down
  // record 23 and the second its Up record 24; without one they follow 22 and 25.
  image(m_bDeviceActive ? kDeviceActiveDownImage : kDeviceActiveUpImage, DeviceInImage);
  image(m_bDeviceActive ? kDeviceUnActiveUpImage : kDeviceUnActiveDownImage, DeviceOutImage);
  image(m_bLEDOn ? kLedImageDown : kLedImageUp, LEDImage);

  // Equalizer page.
  image(kBack_EQImage, Back_EQImage);
  imageIf(m_bEQEnable != 0, kEQEQENImageUp, EQEQENImage);
  imageIf(m_b3DEnable != 0, kEQ3DENImageUp, EQ3DENImage);
  image(kEQResetImageUp, EQResetImage);
  ui::TImage* const presets[4] = {EQS1Image, EQS2Image, EQS3Image, EQS4Image};
  // m_nEQPreset counts from 1 while i counts from 0. Preset 3 gives i = 2 and Up record 33 + 4 =
  // 37, so its Down record 38 decides. A value outside 1 to 4 leaves all four on their Up records.
  for (int i = 0; i < 4; ++i) imageIf(m_nEQPreset == i + 1, kEQS1ImageUp + 2 * i, presets[i]);
  ui::TImage* const eqLines[5] = {EQButtonLineImage1, EQButtonLineImage2, EQButtonLineImage3,
                                  EQButtonLineImage4, EQButtonLineImage5};
  for (int i = 0; i < 5; ++i) image(kEQButtonLineImage1 + i, eqLines[i]);
  image(kEQGraduationImage, EQGraduationImage);
  ui::TImage* const eqBars[5] = {EQ60HzBarImage, EQ300HzBarImage, EQ1200HzBarImage,
                                 EQ3600HzBarImage, EQ12000HzBarImage};
  ui::TImage* const eqSliders[5] = {EQ60HzSliderImage, EQ300HzSliderImage, EQ1200HzSliderImage,
                                    EQ3600HzSliderImage, EQ12000HzSliderImage};
  ui::TImage* const eqBarsDown[5] = {EQ60HzBarDownImage, EQ300HzBarDownImage, EQ1200HzBarDownImage,
                                     EQ3600HzBarDownImage, EQ12000HzBarDownImage};
  // Each band draws on three runs at the same offset. The 1200 Hz band, i = 2, uses records 49, 54
  // and 59, so the three arrays must list the bands in the same order.
  for (int i = 0; i < 5; ++i) {
    image(kEQ60HzBarImage + i, eqBars[i]);
    image(kEQ60HzSliderImage + i, eqSliders[i]);
    image(kEQ60HzBarDownImage + i, eqBarsDown[i]);
  }

  // Environment effects page. Without a chosen effect the picture keeps its visibility.
  image(kBack_EffectImage, Back_EffectImage);
  // Effects count from 1, and 0 or any other number outside 1 to 5 selects no button.
  for (int effect = 1; effect <= 5; ++effect)
    imageIf(m_nCurrentEffect == effect, EffectButtonUpRecord(effect), EffectButtonImage(effect));
  ui::TImage* const effectLines[4] = {EffectButtonLineImage1, EffectButtonLineImage2,
                                      EffectButtonLineImage3, EffectButtonLineImage4};
  for (int i = 0; i < 4; ++i) image(kEffectButtonLineImage1 + i, effectLines[i]);
  // The range check also keeps the index inside its run. Effect 3 gives record 111 + 3 - 1 = 113,
  // whereas effect 0 would give 110, which belongs to the last button line.
  if (m_nCurrentEffect >= 1 && m_nCurrentEffect <= 5)
    image(kEffectPicNonImage + m_nCurrentEffect - 1, EffectPicImage);

  // Microphone page.
  image(kBack_MicImage, Back_MicImage);
  imageIf(m_bMicBoost != 0, kMicBoostImageUp, MicBoostImage);
  imageIf(m_bMicMute != 0, kMicMuteImageUp, MicMuteImage);
  imageIf(m_bMicMonitor != 0, kMicMonitorImageUp, MicMonitorImage);
  // The numbers skip 139 and 140 because those are the monitor switch's Up and Down records,
  // handled just above.
  struct { int record; ui::TImage* control; } const micPictures[] = {
      {131, MicButtonLineImage}, {132, MicPicImage},    {133, MicProgressImage},
      {134, MicGainImage},       {135, MicGraduationImage}, {136, MicBarImage},
      {137, MicSliderImage},     {138, MicValueImage},  {141, MicBarDownImage},
      {142, MicBarMaxImage},     {143, MicBarMinImage}, {144, MicProgressMaxImage},
      {145, MicProgressMinImage},
  };
  for (const auto& picture : micPictures) image(picture.record, picture.control);

  // Virtual 7.1 page.
  image(kBack_Virtual7p1Image, Back_Virtual7p1Image);
  ui::TImage* const virtualLines[3] = {VirtualButtonLineImage1, VirtualButtonLineImage2,
                                       VirtualButtonLineImage3};
  for (int i = 0; i < 3; ++i) image(kVirtualButtonLineImage1 + i, virtualLines[i]);
  imageIf(m_b7ch1Enable != 0, kVirtualEnableImageUp, VirtualEnableImage);
  imageIf(m_bClockwise != 0, kVirtualClockwiseUpImage, VirtualClockwiseImage);
  imageIf(m_bCounterclockwise != 0, kVirtualCounterclockwiseUpImage, VirtualCounterclockwiseImage);
  imageIf(m_bEnlarge != 0, kVirtualEnlargeUpImage, VirtualEnlargeImage);
  imageIf(m_bNarrow != 0, kVirtualNarrowUpImage, VirtualNarrowImage);
  image(kVirtualResetUpImage, VirtualResetImage);
  image(kVirtualPicImage, VirtualPicImage);
  // The array order must match records 162 to 169, which lie between the virtual picture at 161
  // and the first button line at 170.
  ui::TImage* const speakers[8] = {VirtualCImage,  VirtualLImage,  VirtualLSImage, VirtualLBImage,
                                   VirtualRBImage, VirtualRSImage, VirtualRImage,  VirtualSUBImage};
  for (int i = 0; i < 8; ++i) image(162 + i, speakers[i]);

  // Noise cancellation and voice effect pages (the switch is further down).
  image(kENCBarImage, ENCBarImage);
  image(kENCSliderImage, ENCSliderImage);
  image(kENCValueImage, ENCValueImage);
  imageIf(m_bVoiceMagicEnable != 0, kVMFunctionUpImage, VMFunctionImage);
  ui::TImage* const voiceEffects[5] = {VMEffectNoneImage, VMEffect1Image, VMEffect2Image,
                                       VMEffect3Image, VMEffect4Image};
  // Unlike the presets, voice modes count from 0, with 0 meaning no effect. Mode 2 selects Up
  // record 214 + 4 = 218 and so Down record 219. The click handlers connected in
  // ConnectENCAndVoiceHandlers pass the same numbers in the same order.
  for (int i = 0; i < 5; ++i) imageIf(m_nVoiceMagicMode == i, kVMEffectNoneUpImage + 2 * i, voiceEffects[i]);
  // The 3D page's pictures: on their own page what the skin gave them; on the
  // other pages they do not cover that page's controls.
  imageIf(m_b3DEnable != 0, kD33DENImageUp, D33DENImage);
  imageIf(m_bFBM != 0, kD3FBMImageUp, D3FBMImage);
  ui::TImage* const d3Pictures[] = {Back_3DImage,       D3ResetImage,         D3LChannelImage,
                                    D3RChannelImage,    D3ConnectionImage,    D3AlphaImage,
                                    D3BetaImage,        D3ButtonLineImage1,   D3ButtonLineImage2,
                                    D3LAlphaGraduationImage, D3LBetaGraduationImage, D3RAlphaGraduationImage,
                                    D3RBetaGraduationImage,  D3LAlphaBarImage,       D3LBetaBarImage,
                                    D3RAlphaBarImage,        D3RBetaBarImage,        D3LAlphaSliderImage,
                                    D3LBetaSliderImage,      D3RAlphaSliderImage,    D3RBetaSliderImage};
  // This list pairs with d3Pictures by position, 21 entries in each. The numbers have gaps, so a
  // base plus an index would not do.
  constexpr int d3Records[] = {kBack_3DImage, 71, 73, 74, 75, 77, 80, 82, 83, 84, 85, 86, 87,
                               88, 89, 90, 91, 92, 93, 94, 95};
  // The loop is bounded by d3Records alone. An entry added there without its picture at the same
  // position would make the loop read past the end of d3Pictures.
  for (size_t i = 0; i < std::size(d3Records); ++i) image(d3Records[i], d3Pictures[i]);

  // Labels.
  label(kLabelMenu1, Menu1Label);
  label(kLabelMenu1 + 1, Menu2Label);
  label(kLabelMenu1 + 2, Menu3Label);
  label(kLabelPageLEDGPIO, LabelPageLEDGPIO);
  label(kLabelPageEQ, PageEQLabel);
  label(kLabelPage3D, Page3DLabel);
  label(kLabelPageEffect, PageEffectLabel);
  label(kLabelPageMic, PageMicLabel);
  label(kLabelPageVirtual7ch1, PageVirtual7p1Label);
  // Passing -1 matches no real page number, so a record tied to one page keeps this label hidden
  // and a record with Page 0 keeps it shown, whichever page is open.
  ShowLabelOnPage(t[kLabelPageLED], PageLEDLabel, -1);  // the same on every page
  label(kLabelPageENC, PageENCLabel);
  label(kLabelPageVMEffect, PageVMEffectLabel);
  label(m_bDeviceActive ? kLabelActive : kLabelUnactive, DeviceActiveLabel);
  label(kLabelSX, SXLabel);
  label(kLabelSync, SyncLabel);
  label(kLabelSetting, SettingLabel);
  label(kLabelFeatures, FeaturesLabel);
  label(kLabelCompanyName, CompanyNameLabel);
  label(kDeviceInLabel, DeviceInLabel);
  label(kDeviceOutLabel, DeviceOutLabel);
  label(kLabelEQEnable, EQEQENLabel);
  label(kLableEQ3DEnable, EQ3DENLabel);
  label(kLabelEQReset, EQResetLabel);
  ui::TLabel* const presetLabels[4] = {EQS1Label, EQS2Label, EQS3Label, EQS4Label};
  for (int i = 0; i < 4; ++i) label(kLabelEQS1 + i, presetLabels[i]);
  ui::TLabel* const bandLabels[5] = {EQ60HzLabel, EQ300HzLabel, EQ1200HzLabel, EQ3600HzLabel,
                                     EQ12000HzLabel};
  for (int i = 0; i < 5; ++i) label(kLabelEQ60Hz + i, bandLabels[i]);
  // The order follows records 33 to 38, beginning with the enable label.
  ui::TLabel* const labels3D[6] = {D33DENLabel, D3FBMLabel, D3ResetLabel, D3LChannelLabel,
                                   D3RChannelLabel, D3ConnectLabel};
  for (int i = 0; i < 6; ++i) label(kLabel3DEnable + i, labels3D[i]);
  ui::TLabel* const effectLabels[5] = {EffectNonLabel, EffectTheaterLabel, EffectBathroomLabel,
                                       EffectLivingroomLabel, EffectStoneGalleryLabel};
  for (int i = 0; i < 5; ++i) label(kLabelEffectNothing + i, effectLabels[i]);
  label(kLabelMicBoost, MicBoostLabel);
  label(kLabelMicMute, MicMuteLabel);
  label(kLabelMicMonitor, MicMonitorLabel);
  label(kLabelMicGain, MicGainLabel);
  label(kLabelMicValue, MicValueLabel);
  label(kLabel7ch1Enable, VirtualENLabel);
  label(kLabelVirtualClockwise, VirtualClockwiseLabel);
  label(kLabelVirtualCounterclockwise, VirtualCounterclockwiseLabel);
  label(kLabelVirtualEnlarge, VirtualEnlargeLabel);
  label(kLabelVirtualNarrow, VirtualNarrowLabel);
  label(kLabel7ch1Reset, VirtualResetLabel);

  // The test-sound box belongs to the virtual 7.1 page, and only when the
  // program folder's configuration asks for it.
  if (BeeCheckBox != nullptr) {
    // The box starts out hidden, and pages other than 4 skip the file read. On page 4 the setting
    // is read again at each showing, so an edited file takes effect the next time the page opens.
    bool bee = false;
    if (page == 4) {
      wchar_t value[256] = {};
      // The file name is joined on without a separator, so m_strProgramPath has to end with one.
      ReadIniString(m_strProgramPath + L"AudioConfig.cfg", L"Version", L"Bee", value, 256);
      bee = SkinLenientInt(value) == 1;
    }
    BeeCheckBox->SetVisible(bee);
  }

  // The lighting colour page (LED page mode 1); otherwise its controls are
  // tried on page 1, so only those of the main frame or the equalizer page show.
  const bool colourPage = page == 6 && m_iLEDPageMode == 1;
  // With page 6 open in mode 4, for example, the colour records are tested against 1, and those
  // marked Page 6 hide although their page number is the one shown.
  const int colourPageNumber = colourPage ? 6 : 1;
  // The table holds record addresses so that kNoPicture can stand beside entries of
  // m_ImageRecords. Its empty file name fails NamesPicture, which hides those three controls in
  // every mode. The check boxes and sliders go by their Up records whatever is selected.
  struct { const SkinImageRecord* record; ui::TImage* control; } const colourPictures[] = {
      {&r[kLEDBarImage], LEDBarImage},
      {&r[kLEDSliderDownImage], LEDSliderDownImage},
      {&r[kColorPulsatingCheckUpImage], ColorPulsatingCheckImage},
      {&r[kColorBreatheCheckUpImage], ColorBreatheCheckImage},
      {&r[kColorRainbowCheckUpImage], ColorRainbowCheckImage},
      {&r[kColorPulsatingBarImage], ColorPulsatingBarImage},
      {&r[kColorBreatheBarImage], ColorBreatheBarImage},
      {&r[kColorRainbowBarImage], ColorRainbowBarImage},
      {&r[kColorPulsatingSliderUpImage], ColorPulsatingSliderImage},
      {&r[kColorBreatheSliderUpImage], ColorBreatheSliderImage},
      {&r[kColorRainbowSliderUpImage], ColorRainbowSliderImage},
      {&kNoPicture, ColorPaletteImage},
      {&kNoPicture, ColorPaletteCImage},
      {&kNoPicture, ColorSelectImage},
      {&r[kColorLEDOffCheckUpImage], ColorLEDOffCheckImage},
      {&r[kColorSingleCheckUpImage], ColorSingleCheckImage},
  };
  for (const auto& picture : colourPictures) ShowImageOnPage(*picture.record, picture.control, colourPageNumber);
  ui::TShape* const colourShapes[9] = {Color01Shape, Color02Shape, Color03Shape,
                                       Color04Shape, Color05Shape, Color06Shape,
                                       Color07Shape, ColorBreatheShape, ColorSingleShape};
  // Shapes have no skin record and so no Page 0 exception: they show on the colour page and
  // nowhere else.
  for (ui::TShape* shape : colourShapes)
    if (shape != nullptr) shape->SetVisible(colourPage);
  ui::TLabel* const colourLabels[9] = {ColorPulsatingLabel, ColorBreatheLabel, ColorRainbowLabel,
                                       ColorSelectLabel,    ColorEffectLabel,  ColorLEDOffLabel,
                                       ColorSingleLabel,    ColorSlowLabel,    ColorFastLabel};
  // The array order matches label records 59 to 67.
  for (int i = 0; i < 9; ++i) ShowLabelOnPage(t[kColorPulsatingLabel + i], colourLabels[i], colourPageNumber);

  // The noise cancellation switch shows by its Up record, whatever its state.
  image(kENCFunctionUpImage, ENCFunctionImage);
  label(kENCFunctionLabel, ENCFunctionLabel);
  label(kLabelENCValue, ENCValueLabel);
  ui::TLabel* const voiceLabels[6] = {VMEffectNoneLabel, VMEffect1Label, VMEffect2Label,
                                      VMEffect3Label,    VMEffect4Label, VMFunctionLabel};
  // The run covers records 74 to 79. The sixth is the voice switch's label, whose number 79 is
  // also named kVMFunctionLabel.
  for (int i = 0; i < 6; ++i) label(kVMEffectNoneLabel + i, voiceLabels[i]);

  // The LED effect page's buttons (LED page mode 4): the Down record decides.
  const bool effectPage = page == 6 && m_iLEDPageMode == 4;
  const int effectPicturePage = effectPage ? page : 0;
  ShowImageOnPage(r[kLEDEffectSaveDownImage], LEDEffectSaveImage, effectPicturePage);
  ShowImageOnPage(r[kLEDEffectSetDefaultDownImage], LEDEffectSetDefaultImage, effectPicturePage);
  const int effectLabelPage = effectPage ? page : 1;
  ShowLabelOnPage(t[kLEDEffectSaveLabel], LEDEffectSaveLabel, effectLabelPage);
  ShowLabelOnPage(t[kLEDEffectSetDefaultLabel], LEDEffectSetDefaultLabel, effectLabelPage);
  // The start-effect save label acts only on the lighting page in the mode
  // whose start effect it saves; anywhere else it stays hidden.
  ShowLabelOnPage(t[kLEDSAEffectSaveLabel], LEDSAEffectSaveLabel, page == 6 && m_iLEDPageMode == 5 ? page : 1);

  // The LED effect page's own controls for the page shown.
  ShowLEDEffectPage();
  // These calls come after the record tests above, so whatever they set on a shared control is not
  // overwritten by those tests. They receive no page argument and have to work from the form's own
  // members.
  ShowLEDSpeedBar();
  ShowLEDEffectLabels();
  SetLEDSliderPosition();
  return 0;
}
