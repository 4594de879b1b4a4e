// The language records on the main window: labels, the page-tab strip and the
// tray-menu captions.
#include <cwchar>
#include <string>

#include "panel/main/USBAudioMain.h"
#include "panel/skin/LanguageIni.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

// The buffer holds the longest 32-bit value, "-2147483648", which is 11 characters plus the
// terminator.
std::wstring DecimalText(int value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%d", value);
  return text;
}

// The caption of a tray-menu entry: the record's text, or the fixed fallback.
void CaptionMenu(ui::TMenuItem* item, const SkinLabelRecord& record, const wchar_t* fallback) {
  if (item == nullptr) return;
  // One of the two texts is set in each case, so changing to a language without this text replaces
  // the earlier language's caption instead of leaving it.
  item->SetCaption(record.Text[0] != L'\0' ? std::wstring(record.Text) : std::wstring(fallback));
}

// Places control right after the one before it, gap pixels on.
void PlaceAfter(ui::TControl* control, const ui::TControl* before, int gap) {
  // With either control missing nothing moves, and control keeps the place it had.
  if (control == nullptr || before == nullptr) return;
  // With before at 100, 60 wide, and a gap of 5, control lands at 165. The sum uses the current
  // place and width of before, so before must be final by then.
  control->SetLeft(before->Left() + before->Width() + gap);
}

// A separator bevel goes right after its tab and takes the strip's top.
void PlaceBevel(ui::TBevel* bevel, const ui::TControl* before, const ui::TControl* topFrom) {
  if (bevel == nullptr || before == nullptr) return;
  // The bevel touches its tab; the space on its other side comes from the gap of the next tab's
  // PlaceAfter call.
  PlaceAfter(bevel, before, 0);
  if (topFrom != nullptr) bevel->SetTop(topFrom->Top());
}

}  // namespace

// Puts the label records on the window's labels, choosing each label's colour from the form's
// current state. The order counts: the tab strip is laid out after its texts are set, and captions
// made at run time (preset, microphone and noise cancellation values) are written after the record
// that would overwrite them.
void TAudioMainForm::ApplyMainWindowTexts() {
  SkinLabelRecord* const r = m_LabelRecords;
  // ApplySkinLabel takes a flag for the normal (Up) colour, so the meaning turns round here: a
  // selected label passes 0 and gets the Down colour.
  auto apply = [this, r](int entry, ui::TLabel* label, bool selected) {
    if (label != nullptr) ApplySkinLabel(r[entry], label, selected ? 0 : 1);
  };

  // 1. Menu labels and page tabs (a tab is selected while its page shows).
  apply(0, Menu1Label, false);
  apply(1, Menu2Label, false);
  apply(2, Menu3Label, false);
  // The page numbers do not follow the order of these calls: 3D is page 5, while effect,
  // microphone and virtual 7.1 are pages 2, 3 and 4.
  apply(LANG_LABEL_PAGE_EQ, PageEQLabel, m_nCurrentPage == 1);
  apply(LANG_LABEL_PAGE_3D, Page3DLabel, m_nCurrentPage == 5);
  apply(LANG_LABEL_PAGE_EFFECT, PageEffectLabel, m_nCurrentPage == 2);
  apply(LANG_LABEL_PAGE_MIC, PageMicLabel, m_nCurrentPage == 3);
  apply(LANG_LABEL_PAGE_VIRTUAL7CH1, PageVirtual7p1Label, m_nCurrentPage == 4);
  apply(LANG_LABEL_PAGE_LED, PageLEDLabel, m_nCurrentPage == 6);
  apply(LANG_LABEL_PAGE_ENC, PageENCLabel, m_nCurrentPage == 7);
  apply(LANG_LABEL_PAGE_VMEFFECT, PageVMEffectLabel, m_nCurrentPage == 8);
  apply(LANG_LABEL_PAGE_LEDGPIO, LabelPageLEDGPIO, false);

  // 2. The tabs have sized themselves to their new texts: lay the strip out.
  LayoutPageTabs();

  // 3. Device state.
  apply(m_bDeviceActive ? LANG_LABEL_ACTIVE : LANG_LABEL_UNACTIVE, DeviceActiveLabel, false);

  // 4. The preset label shows the selected preset's text.
  apply(LANG_LABEL_SX, SXLabel, false);
  // Presets count from 1, so preset 3 reads record LANG_LABEL_EQS1 + 2. Outside 1 to 4 the label
  // keeps the text of its own record. Just the caption changes; font and place stay as that record
  // set them.
  if (SXLabel != nullptr && m_nEQPreset >= 1 && m_nEQPreset <= 4) {
    SXLabel->SetCaption(r[LANG_LABEL_EQS1 - 1 + m_nEQPreset].Text);
  }

  // 5. Main frame, equalizer, 3D, effect, microphone, virtual 7.1 and LED colour page.
  apply(14, SyncLabel, false);
  apply(15, SettingLabel, false);
  apply(17, FeaturesLabel, false);
  apply(18, CompanyNameLabel, false);
  apply(19, DeviceInLabel, false);
  apply(20, DeviceOutLabel, false);
  apply(21, EQEQENLabel, m_bEQEnable != 0);
  apply(22, EQ3DENLabel, m_b3DEnable != 0);
  apply(23, EQResetLabel, false);
  ui::TLabel* const presets[4] = {EQS1Label, EQS2Label, EQS3Label, EQS4Label};
  // With preset 2, i = 1 matches and EQS2Label alone gets the selected colour.
  for (int i = 0; i < 4; ++i) apply(LANG_LABEL_EQS1 + i, presets[i], m_nEQPreset == i + 1);
  apply(28, EQ60HzLabel, false);
  apply(29, EQ300HzLabel, false);
  apply(30, EQ1200HzLabel, false);
  apply(31, EQ3600HzLabel, false);
  apply(32, EQ12000HzLabel, false);
  apply(33, D33DENLabel, m_b3DEnable != 0);
  apply(34, D3FBMLabel, m_bFBM != 0);
  apply(35, D3ResetLabel, false);
  apply(36, D3LChannelLabel, false);
  apply(37, D3RChannelLabel, false);
  apply(38, D3ConnectLabel, false);
  ui::TLabel* const effects[5] = {EffectNonLabel, EffectTheaterLabel, EffectBathroomLabel,
                                  EffectLivingroomLabel, EffectStoneGalleryLabel};
  // Effect 1 selects the label of record 39 and effect 5 that of record 43; any other value
  // selects none of the five.
  for (int i = 0; i < 5; ++i) apply(39 + i, effects[i], m_nCurrentEffect == i + 1);
  apply(44, MicBoostLabel, m_bMicBoost != 0);
  apply(45, MicMuteLabel, m_bMicMute != 0);
  apply(46, MicGainLabel, false);
  apply(LANG_LABEL_MIC_VALUE, MicValueLabel, false);
  // The number replaces the record's text, but that text has already decided whether the label
  // shows: an empty one hides the number too.
  if (MicValueLabel != nullptr) MicValueLabel->SetCaption(DecimalText(m_nMicVolume));
  apply(48, MicMonitorLabel, m_bMicMonitor != 0);
  apply(49, VirtualENLabel, m_b7ch1Enable != 0);
  apply(50, VirtualClockwiseLabel, m_bClockwise != 0);
  apply(51, VirtualCounterclockwiseLabel, m_bCounterclockwise != 0);
  apply(52, VirtualNarrowLabel, m_bNarrow != 0);
  apply(53, VirtualEnlargeLabel, m_bEnlarge != 0);
  apply(54, VirtualResetLabel, false);
  ui::TLabel* const colourPage[9] = {ColorPulsatingLabel, ColorBreatheLabel, ColorRainbowLabel,
                                     ColorSelectLabel,    ColorEffectLabel,  ColorLEDOffLabel,
                                     ColorSingleLabel,    ColorSlowLabel,    ColorFastLabel};
  // The array order is the record order, 59 to 67, so a label moved within the array would take
  // another label's text. The voice and LED effect arrays below work the same way, with records 74
  // to 79 and 80 to 86.
  for (int i = 0; i < 9; ++i) apply(59 + i, colourPage[i], false);

  // 6. Noise cancellation, voice effects and the LED effect page.
  apply(72, ENCFunctionLabel, false);
  apply(LANG_LABEL_ENC_VALUE, ENCValueLabel, false);
  if (ENCValueLabel != nullptr) ENCValueLabel->SetCaption(DecimalText(m_nENCValue));
  ui::TLabel* const voice[6] = {VMEffectNoneLabel, VMEffect1Label, VMEffect2Label,
                                VMEffect3Label,    VMEffect4Label, VMFunctionLabel};
  for (int i = 0; i < 6; ++i) apply(74 + i, voice[i], false);
  ui::TLabel* const ledEffects[7] = {LEDOffLabel,          LEDSingleLabel,  LEDBlinkLabel,
                                     LEDBreatheLabel,      LEDMultiBreatheLabel,
                                     LEDRainbowLabel,      LEDRingLabel};
  for (int i = 0; i < 7; ++i) apply(80 + i, ledEffects[i], false);
  apply(108, LEDEffectSetDefaultLabel, false);
  apply(109, LEDEffectSaveLabel, false);
  apply(110, LEDSAEffectSaveLabel, false);
  apply(114, LEDSlowLabel, false);
  apply(115, LEDFastLabel, false);
  apply(116, LEDCurrentLabel, false);
  apply(117, LEDStartLabel, false);

  // 7. Tray-menu captions.
  CaptionMenu(LanguageMenu, r[LANG_LABEL_LANGUAGE], L"Language");
  CaptionMenu(SkinMenu, r[LANG_LABEL_SKIN], L"Skin");
  CaptionMenu(CloseMenu, r[LANG_LABEL_CLOSE], L"Close");
  CaptionMenu(ModeMenu, r[LANG_LABEL_PLUGIN], L"Plugin");
}

// Works from left to right, each control being placed from the one just placed, so the calls
// cannot be reordered. PageEQLabel is the fixed start: the strip follows from its place and from
// the widths the texts gave the tabs. Call it again after a change to a tab's text or font.
void TAudioMainForm::LayoutPageTabs() {
  // The skin shows the separators it wants; without Bevel2 there is no strip.
  if (Bevel2 == nullptr || !Bevel2->Visible()) return;
  // With the EQ tab at 20 and 40 wide, Bevel2 goes to 60; if the bevel is 2 wide, the effect tab
  // then starts at 67. The later bevels copy their top from Bevel2, so it must be placed first.
  PlaceBevel(Bevel2, PageEQLabel, PageEQLabel);
  PlaceAfter(PageEffectLabel, Bevel2, 5);
  PlaceBevel(Bevel3, PageEffectLabel, Bevel2);
  PlaceAfter(PageMicLabel, Bevel3, 5);
  PlaceBevel(Bevel4, PageMicLabel, Bevel2);
  PlaceAfter(PageVirtual7p1Label, Bevel4, 5);
  PlaceBevel(Bevel5, PageVirtual7p1Label, Bevel2);
  // A visible Bevel7 means the long strip, with the noise cancellation and voice effect tabs
  // before the LED tab. Otherwise the LED tab follows Bevel5 directly and those two tabs are not
  // moved.
  if (Bevel7 != nullptr && Bevel7->Visible()) {
    PlaceAfter(PageENCLabel, Bevel5, 10);
    PlaceBevel(Bevel6, PageENCLabel, Bevel2);
    PlaceAfter(PageVMEffectLabel, Bevel6, 5);
    PlaceBevel(Bevel7, PageVMEffectLabel, Bevel2);
    PlaceAfter(PageLEDLabel, Bevel7, 5);
  } else {
    PlaceAfter(PageLEDLabel, Bevel5, 5);
  }
}
