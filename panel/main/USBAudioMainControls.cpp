// The main window's controls, created in code: every skinned picture, label,
// shape and bevel by name and Tag, the tray menu, the hidden helper lists and
// the timers, with the members' start values. The skin and language files
// place and picture the controls at run time; the label bounds below are the
// layout of the default skin, so a language file may give texts and colours
// only.
#include <iterator>

#include "panel/main/USBAudioMain.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/TrayIcon.h"

// Starts null, and neither constructor assigns it. Code that runs while the form is being built
// should therefore use its own form pointer and not this global.
TAudioMainForm* AudioMainForm = nullptr;

namespace {

// One row of the picture table. CreateControls turns each row into a TImage and stores it in the
// member the row points at, so a new picture needs only a row here and a TImage* member in the
// form.
struct ImageDesign {
  // The compiler checks the member pointer beside this string, but not that the two agree. A
  // renamed control needs both changed by hand, since the string is what becomes the control's
  // Name.
  const wchar_t* name;
  // A pointer to a data member, not to an object: it says which field of any form to fill and is
  // applied to this when the row is used. The type admits only TImage* fields, so a label or shape
  // put in this table by mistake does not compile. The field must also be accessible from
  // namespace scope, where the table is built.
  ui::TImage* TAudioMainForm::*member;
  // Related parts of one slider are a fixed distance apart: the 60 Hz knob is 29, its bar 129 and
  // its pressed bar 229, and the microphone's are 38, 138 and 238. Tags are not unique, though.
  // 338 is on ColorBreatheCheckImage, ENCFunctionImage and VMFunctionImage, and 0 is on many rows,
  // so a Tag alone does not identify a picture.
  int tag;
};

// One row of the label table. Unlike pictures and shapes, labels carry their place here, because
// the layout of their texts is fixed in code; the two last fields together choose how
// CreateControls sizes the label.
struct LabelDesign {
  const wchar_t* name;
  ui::TLabel* TAudioMainForm::*member;
  // Often the same number as the picture the label belongs to: PageEQLabel and PageEQImage are
  // both 23, Menu1Label and Menu1Image both 2. Code that goes by Tag then sees one number
  // whichever of the two the pointer is over. This is not a rule for the whole table: LEDOffLabel
  // is 351 while LEDOffImage is 371.
  int tag;
  // RECT is borrowed as a plain holder of four numbers, so right and bottom hold a width and a
  // height, not edges. Passing it to a Windows call that expects a real rectangle would give a
  // wrong area: {212, 60, 70, 34} would end left of where it starts.
  RECT bounds;   // left, top, width, height; width 0 = sized to the text
  // This flag, not a zero width, is what the code tests. Where it is false only left and top are
  // read, so the 40 and 14 in the D3LAlphaValueLabel row have no effect on its size.
  bool centred;  // fixed size, text centred (labels on buttons and tabs)
};

// One row of the shape table. It has no place or size, since CreateControls gives all shapes the
// same starting square.
struct ShapeDesign {
  const wchar_t* name;
  ui::TShape* TAudioMainForm::*member;
  int tag;
};

// Pictures in z-order, bottom first: backgrounds, then the controls, then the
// slider knobs over their bars and the speaker pictures over the speaker field.
const ImageDesign kImages[] = {
      {L"MainFormImage", &TAudioMainForm::MainFormImage, 0},
      {L"Back_EQImage", &TAudioMainForm::Back_EQImage, 0},
      {L"Back_3DImage", &TAudioMainForm::Back_3DImage, 0},
      {L"Back_EffectImage", &TAudioMainForm::Back_EffectImage, 0},
      {L"Back_MicImage", &TAudioMainForm::Back_MicImage, 0},
      {L"Back_Virtual7p1Image", &TAudioMainForm::Back_Virtual7p1Image, 0},
      {L"DeviceActiveImage", &TAudioMainForm::DeviceActiveImage, 0},
      {L"MainLeftImage", &TAudioMainForm::MainLeftImage, 0},
      {L"EQGraduationImage", &TAudioMainForm::EQGraduationImage, 0},
      {L"D3LAlphaGraduationImage", &TAudioMainForm::D3LAlphaGraduationImage, 0},
      {L"D3LBetaGraduationImage", &TAudioMainForm::D3LBetaGraduationImage, 0},
      {L"D3RAlphaGraduationImage", &TAudioMainForm::D3RAlphaGraduationImage, 0},
      {L"D3RBetaGraduationImage", &TAudioMainForm::D3RBetaGraduationImage, 0},
      {L"MicGraduationImage", &TAudioMainForm::MicGraduationImage, 0},
      {L"VirtualPicImage", &TAudioMainForm::VirtualPicImage, 0},
      {L"EffectPicImage", &TAudioMainForm::EffectPicImage, 0},
      {L"MicPicImage", &TAudioMainForm::MicPicImage, 0},
      {L"MinimizeImage", &TAudioMainForm::MinimizeImage, 1},
      {L"CloseImage", &TAudioMainForm::CloseImage, 0},
      {L"Menu1Image", &TAudioMainForm::Menu1Image, 2},
      {L"Menu2Image", &TAudioMainForm::Menu2Image, 3},
      {L"Menu3Image", &TAudioMainForm::Menu3Image, 4},
      {L"SyncImage", &TAudioMainForm::SyncImage, 28},
      {L"LogoImage", &TAudioMainForm::LogoImage, 0},
      {L"LEDImage", &TAudioMainForm::LEDImage, 51},
      {L"EQ60HzBarImage", &TAudioMainForm::EQ60HzBarImage, 129},
      {L"EQ60HzValueImage", &TAudioMainForm::EQ60HzValueImage, 0},
      {L"EQ60HzBarDownImage", &TAudioMainForm::EQ60HzBarDownImage, 229},
      {L"EQ300HzBarImage", &TAudioMainForm::EQ300HzBarImage, 130},
      {L"EQ300HzValueImage", &TAudioMainForm::EQ300HzValueImage, 0},
      {L"EQ300HzBarDownImage", &TAudioMainForm::EQ300HzBarDownImage, 230},
      {L"EQ1200HzBarImage", &TAudioMainForm::EQ1200HzBarImage, 131},
      {L"EQ1200HzValueImage", &TAudioMainForm::EQ1200HzValueImage, 0},
      {L"EQ1200HzBarDownImage", &TAudioMainForm::EQ1200HzBarDownImage, 231},
      {L"EQ3600HzBarImage", &TAudioMainForm::EQ3600HzBarImage, 132},
      {L"EQ3600HzValueImage", &TAudioMainForm::EQ3600HzValueImage, 0},
      {L"EQ3600HzBarDownImage", &TAudioMainForm::EQ3600HzBarDownImage, 232},
      {L"EQ12000HzBarImage", &TAudioMainForm::EQ12000HzBarImage, 133},
      {L"EQ12000HzValueImage", &TAudioMainForm::EQ12000HzValueImage, 0},
      {L"EQ12000HzBarDownImage", &TAudioMainForm::EQ12000HzBarDownImage, 233},
      {L"EQ3DENImage", &TAudioMainForm::EQ3DENImage, 8},
      {L"EQButtonLineImage1", &TAudioMainForm::EQButtonLineImage1, 0},
      {L"EQButtonLineImage2", &TAudioMainForm::EQButtonLineImage2, 0},
      {L"EQButtonLineImage3", &TAudioMainForm::EQButtonLineImage3, 0},
      {L"EQButtonLineImage4", &TAudioMainForm::EQButtonLineImage4, 0},
      {L"EQButtonLineImage5", &TAudioMainForm::EQButtonLineImage5, 0},
      {L"EQEQENImage", &TAudioMainForm::EQEQENImage, 7},
      {L"EQResetImage", &TAudioMainForm::EQResetImage, 5},
      {L"EQS1Image", &TAudioMainForm::EQS1Image, 9},
      {L"EQS2Image", &TAudioMainForm::EQS2Image, 10},
      {L"EQS3Image", &TAudioMainForm::EQS3Image, 11},
      {L"EQS4Image", &TAudioMainForm::EQS4Image, 12},
      {L"D33DENImage", &TAudioMainForm::D33DENImage, 0},
      {L"D3AlphaImage", &TAudioMainForm::D3AlphaImage, 14},
      {L"D3BetaImage", &TAudioMainForm::D3BetaImage, 15},
      {L"D3ButtonLineImage1", &TAudioMainForm::D3ButtonLineImage1, 0},
      {L"D3ButtonLineImage2", &TAudioMainForm::D3ButtonLineImage2, 0},
      {L"D3ConnectionImage", &TAudioMainForm::D3ConnectionImage, 0},
      {L"D3FBMImage", &TAudioMainForm::D3FBMImage, 13},
      {L"D3LAlphaBarImage", &TAudioMainForm::D3LAlphaBarImage, 0},
      {L"D3LAlphaValueImage", &TAudioMainForm::D3LAlphaValueImage, 0},
      {L"D3LBetaBarImage", &TAudioMainForm::D3LBetaBarImage, 0},
      {L"D3LBetaValueImage", &TAudioMainForm::D3LBetaValueImage, 0},
      {L"D3RAlphaBarImage", &TAudioMainForm::D3RAlphaBarImage, 0},
      {L"D3RAlphaValueImage", &TAudioMainForm::D3RAlphaValueImage, 0},
      {L"D3RBetaBarImage", &TAudioMainForm::D3RBetaBarImage, 0},
      {L"D3RBetaValueImage", &TAudioMainForm::D3RBetaValueImage, 0},
      {L"D3LChannelImage", &TAudioMainForm::D3LChannelImage, 0},
      {L"D3RChannelImage", &TAudioMainForm::D3RChannelImage, 0},
      {L"D3ResetImage", &TAudioMainForm::D3ResetImage, 6},
      {L"EffectButtonBathroomImage", &TAudioMainForm::EffectButtonBathroomImage, 20},
      {L"EffectButtonLineImage1", &TAudioMainForm::EffectButtonLineImage1, 0},
      {L"EffectButtonLineImage2", &TAudioMainForm::EffectButtonLineImage2, 0},
      {L"EffectButtonLineImage3", &TAudioMainForm::EffectButtonLineImage3, 0},
      {L"EffectButtonLineImage4", &TAudioMainForm::EffectButtonLineImage4, 0},
      {L"EffectButtonLivingroomImage", &TAudioMainForm::EffectButtonLivingroomImage, 19},
      {L"EffectButtonNonImage", &TAudioMainForm::EffectButtonNonImage, 16},
      {L"EffectButtonStoneGalleryImage", &TAudioMainForm::EffectButtonStoneGalleryImage, 18},
      {L"EffectButtonTheaterImage", &TAudioMainForm::EffectButtonTheaterImage, 17},
      {L"MicBarImage", &TAudioMainForm::MicBarImage, 138},
      {L"MicBoostImage", &TAudioMainForm::MicBoostImage, 21},
      {L"MicButtonLineImage", &TAudioMainForm::MicButtonLineImage, 0},
      {L"MicGainImage", &TAudioMainForm::MicGainImage, 0},
      {L"MicMuteImage", &TAudioMainForm::MicMuteImage, 22},
      {L"MicProgressImage", &TAudioMainForm::MicProgressImage, 0},
      {L"MicValueImage", &TAudioMainForm::MicValueImage, 0},
      {L"MicMonitorImage", &TAudioMainForm::MicMonitorImage, 89},
      {L"MicBarDownImage", &TAudioMainForm::MicBarDownImage, 238},
      {L"MicBarMaxImage", &TAudioMainForm::MicBarMaxImage, 0},
      {L"MicBarMinImage", &TAudioMainForm::MicBarMinImage, 0},
      {L"MicProgressMaxImage", &TAudioMainForm::MicProgressMaxImage, 0},
      {L"MicProgressMinImage", &TAudioMainForm::MicProgressMinImage, 0},
      {L"VirtualClockwiseImage", &TAudioMainForm::VirtualClockwiseImage, 49},
      {L"VirtualCounterclockwiseImage", &TAudioMainForm::VirtualCounterclockwiseImage, 50},
      {L"VirtualEnableImage", &TAudioMainForm::VirtualEnableImage, 47},
      {L"VirtualResetImage", &TAudioMainForm::VirtualResetImage, 48},
      {L"VirtualNarrowImage", &TAudioMainForm::VirtualNarrowImage, 52},
      {L"VirtualEnlargeImage", &TAudioMainForm::VirtualEnlargeImage, 53},
      {L"VirtualButtonLineImage1", &TAudioMainForm::VirtualButtonLineImage1, 0},
      {L"VirtualButtonLineImage2", &TAudioMainForm::VirtualButtonLineImage2, 0},
      {L"VirtualButtonLineImage3", &TAudioMainForm::VirtualButtonLineImage3, 0},
      {L"PageEQImage", &TAudioMainForm::PageEQImage, 23},
      {L"Page3DImage", &TAudioMainForm::Page3DImage, 24},
      {L"PageEffectImage", &TAudioMainForm::PageEffectImage, 25},
      {L"PageMicImage", &TAudioMainForm::PageMicImage, 26},
      {L"PageVirtual7p1Image", &TAudioMainForm::PageVirtual7p1Image, 27},
      {L"PageLEDImage", &TAudioMainForm::PageLEDImage, 228},
      {L"PageENCImage", &TAudioMainForm::PageENCImage, 227},
      {L"PageVMEffectImage", &TAudioMainForm::PageVMEffectImage, 226},
      {L"PageLEDGPIOImage", &TAudioMainForm::PageLEDGPIOImage, 420},
      {L"DeviceInImage", &TAudioMainForm::DeviceInImage, 54},
      {L"DeviceOutImage", &TAudioMainForm::DeviceOutImage, 55},
      {L"BeeImage", &TAudioMainForm::BeeImage, 0},
      {L"ColorRainbowCheckImage", &TAudioMainForm::ColorRainbowCheckImage, 339},
      {L"ColorBreatheBarImage", &TAudioMainForm::ColorBreatheBarImage, 238},
      {L"ColorBreatheCheckImage", &TAudioMainForm::ColorBreatheCheckImage, 338},
      {L"ColorPaletteCImage", &TAudioMainForm::ColorPaletteCImage, 0},
      {L"ColorPaletteImage", &TAudioMainForm::ColorPaletteImage, 0},
      {L"ColorPulsatingBarImage", &TAudioMainForm::ColorPulsatingBarImage, 237},
      {L"ColorPulsatingCheckImage", &TAudioMainForm::ColorPulsatingCheckImage, 337},
      {L"ColorSelectImage", &TAudioMainForm::ColorSelectImage, 0},
      {L"ColorRainbowBarImage", &TAudioMainForm::ColorRainbowBarImage, 239},
      {L"ColorLEDOffCheckImage", &TAudioMainForm::ColorLEDOffCheckImage, 340},
      {L"ColorSingleCheckImage", &TAudioMainForm::ColorSingleCheckImage, 341},
      {L"VMEffectNoneImage", &TAudioMainForm::VMEffectNoneImage, 0},
      {L"VMEffect1Image", &TAudioMainForm::VMEffect1Image, 0},
      {L"VMEffect2Image", &TAudioMainForm::VMEffect2Image, 0},
      {L"VMEffect3Image", &TAudioMainForm::VMEffect3Image, 0},
      {L"VMEffect4Image", &TAudioMainForm::VMEffect4Image, 0},
      {L"ENCFunctionImage", &TAudioMainForm::ENCFunctionImage, 338},
      {L"VMFunctionImage", &TAudioMainForm::VMFunctionImage, 338},
      {L"ENCBarImage", &TAudioMainForm::ENCBarImage, 188},
      {L"ENCValueImage", &TAudioMainForm::ENCValueImage, 0},
      {L"LEDOffImage", &TAudioMainForm::LEDOffImage, 371},
      {L"LEDSingleImage", &TAudioMainForm::LEDSingleImage, 372},
      {L"LEDBlinkImage", &TAudioMainForm::LEDBlinkImage, 373},
      {L"LEDBreatheImage", &TAudioMainForm::LEDBreatheImage, 374},
      {L"LEDMultiBreatheImage", &TAudioMainForm::LEDMultiBreatheImage, 375},
      {L"LEDRainbowImage", &TAudioMainForm::LEDRainbowImage, 376},
      {L"LEDRingImage", &TAudioMainForm::LEDRingImage, 377},
      {L"LEDBarImage", &TAudioMainForm::LEDBarImage, 0},
      {L"LEDEffectSaveImage", &TAudioMainForm::LEDEffectSaveImage, 411},
      {L"LEDOffCheckImage", &TAudioMainForm::LEDOffCheckImage, 0},
      {L"LEDSingleCheckImage", &TAudioMainForm::LEDSingleCheckImage, 0},
      {L"LEDBlinkCheckImage", &TAudioMainForm::LEDBlinkCheckImage, 0},
      {L"LEDBreatheCheckImage", &TAudioMainForm::LEDBreatheCheckImage, 0},
      {L"LEDMultiBreatheCheckImage", &TAudioMainForm::LEDMultiBreatheCheckImage, 0},
      {L"LEDRainbowCheckImage", &TAudioMainForm::LEDRainbowCheckImage, 0},
      {L"LEDRingCheckImage", &TAudioMainForm::LEDRingCheckImage, 0},
      {L"LEDCurrentEffectCheckImage", &TAudioMainForm::LEDCurrentEffectCheckImage, 0},
      {L"LEDStartEffectCheckImage", &TAudioMainForm::LEDStartEffectCheckImage, 0},
      {L"LEDEffectSetDefaultImage", &TAudioMainForm::LEDEffectSetDefaultImage, 413},
      {L"EQ60HzSliderImage", &TAudioMainForm::EQ60HzSliderImage, 29},
      {L"EQ300HzSliderImage", &TAudioMainForm::EQ300HzSliderImage, 30},
      {L"EQ1200HzSliderImage", &TAudioMainForm::EQ1200HzSliderImage, 31},
      {L"EQ3600HzSliderImage", &TAudioMainForm::EQ3600HzSliderImage, 32},
      {L"EQ12000HzSliderImage", &TAudioMainForm::EQ12000HzSliderImage, 33},
      {L"D3LAlphaSliderImage", &TAudioMainForm::D3LAlphaSliderImage, 35},
      {L"D3LBetaSliderImage", &TAudioMainForm::D3LBetaSliderImage, 34},
      {L"D3RAlphaSliderImage", &TAudioMainForm::D3RAlphaSliderImage, 37},
      {L"D3RBetaSliderImage", &TAudioMainForm::D3RBetaSliderImage, 36},
      {L"MicSliderImage", &TAudioMainForm::MicSliderImage, 38},
      {L"ColorBreatheSliderImage", &TAudioMainForm::ColorBreatheSliderImage, 438},
      {L"ColorPulsatingSliderImage", &TAudioMainForm::ColorPulsatingSliderImage, 437},
      {L"ColorRainbowSliderImage", &TAudioMainForm::ColorRainbowSliderImage, 439},
      {L"ENCSliderImage", &TAudioMainForm::ENCSliderImage, 88},
      {L"LEDSliderDownImage", &TAudioMainForm::LEDSliderDownImage, 0},
      {L"VirtualCImage", &TAudioMainForm::VirtualCImage, 41},
      {L"VirtualLBImage", &TAudioMainForm::VirtualLBImage, 45},
      {L"VirtualLImage", &TAudioMainForm::VirtualLImage, 39},
      {L"VirtualLSImage", &TAudioMainForm::VirtualLSImage, 43},
      {L"VirtualRBImage", &TAudioMainForm::VirtualRBImage, 46},
      {L"VirtualRImage", &TAudioMainForm::VirtualRImage, 40},
      {L"VirtualRSImage", &TAudioMainForm::VirtualRSImage, 44},
      {L"VirtualSUBImage", &TAudioMainForm::VirtualSUBImage, 42},
};

// The numbers assume the 800 by 520 client area set in BuildWindow. Columns are evenly spaced: the
// page tabs start at 212 and step by 72, each 70 wide, which leaves a gap of 2 and ends the eighth
// at 716 + 70 = 786. The equalizer columns step by 108 from 242 to 674. Labels of different pages
// may share a place, as ENCFunctionLabel and VMFunctionLabel do at 278, 123, so they must not be
// visible together.
const LabelDesign kLabels[] = {
      {L"SyncLabel", &TAudioMainForm::SyncLabel, 28, {150, 496, 0, 0}, false},
      {L"PageEQLabel", &TAudioMainForm::PageEQLabel, 23, {212, 60, 70, 34}, true},
      {L"Page3DLabel", &TAudioMainForm::Page3DLabel, 24, {284, 60, 70, 34}, true},
      {L"PageEffectLabel", &TAudioMainForm::PageEffectLabel, 25, {356, 60, 70, 34}, true},
      {L"PageMicLabel", &TAudioMainForm::PageMicLabel, 26, {428, 60, 70, 34}, true},
      {L"PageVirtual7p1Label", &TAudioMainForm::PageVirtual7p1Label, 27, {500, 60, 70, 34}, true},
      {L"Menu1Label", &TAudioMainForm::Menu1Label, 2, {52, 252, 144, 34}, true},
      {L"Menu2Label", &TAudioMainForm::Menu2Label, 3, {52, 292, 144, 34}, true},
      {L"Menu3Label", &TAudioMainForm::Menu3Label, 4, {52, 332, 144, 34}, true},
      {L"SettingLabel", &TAudioMainForm::SettingLabel, 0, {28, 460, 0, 0}, false},
      {L"SXLabel", &TAudioMainForm::SXLabel, 0, {112, 460, 0, 0}, false},
      {L"CompanyNameLabel", &TAudioMainForm::CompanyNameLabel, 0, {20, 496, 0, 0}, false},
      {L"FeaturesLabel", &TAudioMainForm::FeaturesLabel, 0, {216, 22, 0, 0}, false},
      {L"DeviceActiveLabel", &TAudioMainForm::DeviceActiveLabel, 0, {28, 436, 0, 0}, false},
      {L"EQ60HzLabel", &TAudioMainForm::EQ60HzLabel, 0, {242, 402, 80, 18}, true},
      {L"EQ60HzValueLabel", &TAudioMainForm::EQ60HzValueLabel, 29, {242, 228, 80, 18}, true},
      {L"EQ300HzLabel", &TAudioMainForm::EQ300HzLabel, 0, {350, 402, 80, 18}, true},
      {L"EQ300HzValueLabel", &TAudioMainForm::EQ300HzValueLabel, 30, {350, 228, 80, 18}, true},
      {L"EQ1200HzLabel", &TAudioMainForm::EQ1200HzLabel, 0, {458, 402, 80, 18}, true},
      {L"EQ1200HzValueLabel", &TAudioMainForm::EQ1200HzValueLabel, 31, {458, 228, 80, 18}, true},
      {L"EQ3600HzLabel", &TAudioMainForm::EQ3600HzLabel, 0, {566, 402, 80, 18}, true},
      {L"EQ3600HzValueLabel", &TAudioMainForm::EQ3600HzValueLabel, 32, {566, 228, 80, 18}, true},
      {L"EQ12000HzLabel", &TAudioMainForm::EQ12000HzLabel, 0, {674, 402, 80, 18}, true},
      {L"EQ12000HzValueLabel", &TAudioMainForm::EQ12000HzValueLabel, 33, {674, 228, 80, 18}, true},
      {L"EQ3DENLabel", &TAudioMainForm::EQ3DENLabel, 8, {428, 117, 0, 0}, false},
      {L"EQEQENLabel", &TAudioMainForm::EQEQENLabel, 7, {276, 117, 0, 0}, false},
      {L"EQResetLabel", &TAudioMainForm::EQResetLabel, 5, {672, 110, 96, 30}, true},
      {L"EQS1Label", &TAudioMainForm::EQS1Label, 9, {228, 152, 84, 28}, true},
      {L"EQS2Label", &TAudioMainForm::EQS2Label, 10, {318, 152, 84, 28}, true},
      {L"EQS3Label", &TAudioMainForm::EQS3Label, 11, {408, 152, 84, 28}, true},
      {L"EQS4Label", &TAudioMainForm::EQS4Label, 12, {498, 152, 84, 28}, true},
      {L"D33DENLabel", &TAudioMainForm::D33DENLabel, 0, {276, 315, 0, 0}, false},
      {L"D3ConnectLabel", &TAudioMainForm::D3ConnectLabel, 0, {436, 238, 82, 18}, true},
      {L"D3FBMLabel", &TAudioMainForm::D3FBMLabel, 13, {428, 315, 0, 0}, false},
      {L"D3LAlphaLabel", &TAudioMainForm::D3LAlphaLabel, 0, {260, 88, 80, 14}, true},
      {L"D3LAlphaValueLabel", &TAudioMainForm::D3LAlphaValueLabel, 35, {314, 160, 40, 14}, false},
      {L"D3LBetaLabel", &TAudioMainForm::D3LBetaLabel, 0, {350, 88, 80, 14}, true},
      {L"D3LBetaValueLabel", &TAudioMainForm::D3LBetaValueLabel, 34, {404, 160, 40, 14}, false},
      {L"D3LChannelLabel", &TAudioMainForm::D3LChannelLabel, 0, {248, 262, 188, 28}, true},
      {L"D3RAlphaLabel", &TAudioMainForm::D3RAlphaLabel, 0, {530, 88, 80, 14}, true},
      {L"D3RAlphaValueLabel", &TAudioMainForm::D3RAlphaValueLabel, 37, {584, 160, 40, 14}, false},
      {L"D3RBetaLabel", &TAudioMainForm::D3RBetaLabel, 0, {620, 88, 80, 14}, true},
      {L"D3RBetaValueLabel", &TAudioMainForm::D3RBetaValueLabel, 36, {674, 160, 40, 14}, false},
      {L"D3RChannelLabel", &TAudioMainForm::D3RChannelLabel, 0, {518, 262, 188, 28}, true},
      {L"D3ResetLabel", &TAudioMainForm::D3ResetLabel, 6, {672, 308, 96, 30}, true},
      {L"EffectBathroomLabel", &TAudioMainForm::EffectBathroomLabel, 18, {444, 120, 100, 36}, true},
      {L"EffectLivingroomLabel", &TAudioMainForm::EffectLivingroomLabel, 19, {552, 120, 100, 36}, true},
      {L"EffectNonLabel", &TAudioMainForm::EffectNonLabel, 16, {228, 120, 100, 36}, true},
      {L"EffectStoneGalleryLabel", &TAudioMainForm::EffectStoneGalleryLabel, 20, {660, 120, 100, 36}, true},
      {L"EffectTheaterLabel", &TAudioMainForm::EffectTheaterLabel, 17, {336, 120, 100, 36}, true},
      {L"MicBoostLabel", &TAudioMainForm::MicBoostLabel, 21, {276, 117, 0, 0}, false},
      {L"MicGainLabel", &TAudioMainForm::MicGainLabel, 0, {420, 160, 100, 22}, true},
      {L"MicMuteLabel", &TAudioMainForm::MicMuteLabel, 22, {428, 117, 0, 0}, false},
      {L"MicValueLabel", &TAudioMainForm::MicValueLabel, 38, {440, 378, 60, 24}, true},
      {L"MicMonitorLabel", &TAudioMainForm::MicMonitorLabel, 89, {580, 117, 0, 0}, false},
      {L"VirtualClockwiseLabel", &TAudioMainForm::VirtualClockwiseLabel, 49, {640, 209, 0, 0}, false},
      {L"VirtualCounterclockwiseLabel", &TAudioMainForm::VirtualCounterclockwiseLabel, 50, {640, 255, 0, 0}, false},
      {L"VirtualENLabel", &TAudioMainForm::VirtualENLabel, 47, {636, 153, 0, 0}, false},
      {L"VirtualResetLabel", &TAudioMainForm::VirtualResetLabel, 48, {588, 404, 168, 30}, true},
      {L"VirtualNarrowLabel", &TAudioMainForm::VirtualNarrowLabel, 52, {640, 301, 0, 0}, false},
      {L"VirtualEnlargeLabel", &TAudioMainForm::VirtualEnlargeLabel, 53, {640, 347, 0, 0}, false},
      {L"DeviceInLabel", &TAudioMainForm::DeviceInLabel, 54, {52, 389, 0, 0}, false},
      {L"DeviceOutLabel", &TAudioMainForm::DeviceOutLabel, 55, {52, 411, 0, 0}, false},
      {L"ColorRainbowLabel", &TAudioMainForm::ColorRainbowLabel, 0, {262, 255, 0, 0}, false},
      {L"ColorBreatheLabel", &TAudioMainForm::ColorBreatheLabel, 0, {262, 219, 0, 0}, false},
      {L"ColorPulsatingLabel", &TAudioMainForm::ColorPulsatingLabel, 0, {262, 291, 0, 0}, false},
      {L"PageLEDLabel", &TAudioMainForm::PageLEDLabel, 228, {716, 60, 70, 34}, true},
      {L"ColorSelectLabel", &TAudioMainForm::ColorSelectLabel, 0, {232, 334, 0, 0}, false},
      {L"ColorEffectLabel", &TAudioMainForm::ColorEffectLabel, 0, {232, 116, 0, 0}, false},
      {L"ColorLEDOffLabel", &TAudioMainForm::ColorLEDOffLabel, 0, {262, 147, 0, 0}, false},
      {L"ColorSingleLabel", &TAudioMainForm::ColorSingleLabel, 0, {262, 183, 0, 0}, false},
      {L"ColorSlowLabel", &TAudioMainForm::ColorSlowLabel, 0, {480, 120, 0, 0}, false},
      {L"ColorFastLabel", &TAudioMainForm::ColorFastLabel, 0, {664, 120, 0, 0}, false},
      {L"PageENCLabel", &TAudioMainForm::PageENCLabel, 227, {572, 60, 70, 34}, true},
      {L"PageVMEffectLabel", &TAudioMainForm::PageVMEffectLabel, 226, {644, 60, 70, 34}, true},
      {L"ENCFunctionLabel", &TAudioMainForm::ENCFunctionLabel, 0, {278, 123, 0, 0}, false},
      {L"VMEffectNoneLabel", &TAudioMainForm::VMEffectNoneLabel, 0, {228, 262, 100, 20}, true},
      {L"VMEffect1Label", &TAudioMainForm::VMEffect1Label, 0, {336, 262, 100, 20}, true},
      {L"VMEffect2Label", &TAudioMainForm::VMEffect2Label, 0, {444, 262, 100, 20}, true},
      {L"VMEffect3Label", &TAudioMainForm::VMEffect3Label, 0, {552, 262, 100, 20}, true},
      {L"VMEffect4Label", &TAudioMainForm::VMEffect4Label, 0, {660, 262, 100, 20}, true},
      {L"VMFunctionLabel", &TAudioMainForm::VMFunctionLabel, 0, {278, 123, 0, 0}, false},
      {L"ENCValueLabel", &TAudioMainForm::ENCValueLabel, 38, {440, 386, 60, 24}, true},
      {L"LEDOffLabel", &TAudioMainForm::LEDOffLabel, 351, {262, 123, 0, 0}, false},
      {L"LEDSingleLabel", &TAudioMainForm::LEDSingleLabel, 352, {262, 155, 0, 0}, false},
      {L"LEDBlinkLabel", &TAudioMainForm::LEDBlinkLabel, 353, {262, 187, 0, 0}, false},
      {L"LEDBreatheLabel", &TAudioMainForm::LEDBreatheLabel, 354, {262, 219, 0, 0}, false},
      {L"LEDMultiBreatheLabel", &TAudioMainForm::LEDMultiBreatheLabel, 355, {262, 251, 0, 0}, false},
      {L"LEDRainbowLabel", &TAudioMainForm::LEDRainbowLabel, 356, {262, 283, 0, 0}, false},
      {L"LEDRingLabel", &TAudioMainForm::LEDRingLabel, 357, {262, 315, 0, 0}, false},
      {L"LEDEffectSaveLabel", &TAudioMainForm::LEDEffectSaveLabel, 411, {560, 452, 96, 30}, true},
      {L"LEDSAEffectSaveLabel", &TAudioMainForm::LEDSAEffectSaveLabel, 0, {456, 458, 0, 0}, false},
      {L"LEDFastLabel", &TAudioMainForm::LEDFastLabel, 0, {664, 196, 0, 0}, false},
      {L"LEDSlowLabel", &TAudioMainForm::LEDSlowLabel, 0, {480, 196, 0, 0}, false},
      {L"LEDCurrentLabel", &TAudioMainForm::LEDCurrentLabel, 0, {512, 123, 0, 0}, false},
      {L"LEDStartLabel", &TAudioMainForm::LEDStartLabel, 0, {512, 155, 0, 0}, false},
      {L"LEDEffectSaveOKLabel", &TAudioMainForm::LEDEffectSaveOKLabel, 0, {232, 458, 0, 0}, false},
      {L"LEDEffectSetDefaultLabel", &TAudioMainForm::LEDEffectSetDefaultLabel, 413, {664, 452, 104, 30}, true},
      {L"LabelPageLEDGPIO", &TAudioMainForm::LabelPageLEDGPIO, 420, {592, 12, 66, 28}, true},
};

// The numbered shapes have consecutive Tags, so a number can be worked out from a Tag:
// Color01Shape to Color10Shape are 151 to 160, and LED07Shape is 487, which is 480 + 7. Keep the
// runs unbroken when adding a row. ColorPaletteShape and ColorSelectShape share 190 and can be
// told apart only by name or pointer.
const ShapeDesign kShapes[] = {
      {L"Color01Shape", &TAudioMainForm::Color01Shape, 151},
      {L"Color02Shape", &TAudioMainForm::Color02Shape, 152},
      {L"Color03Shape", &TAudioMainForm::Color03Shape, 153},
      {L"Color04Shape", &TAudioMainForm::Color04Shape, 154},
      {L"Color05Shape", &TAudioMainForm::Color05Shape, 155},
      {L"Color06Shape", &TAudioMainForm::Color06Shape, 156},
      {L"Color07Shape", &TAudioMainForm::Color07Shape, 157},
      {L"Color08Shape", &TAudioMainForm::Color08Shape, 158},
      {L"Color09Shape", &TAudioMainForm::Color09Shape, 159},
      {L"Color10Shape", &TAudioMainForm::Color10Shape, 160},
      {L"ColorPaletteShape", &TAudioMainForm::ColorPaletteShape, 190},
      {L"ColorSelectShape", &TAudioMainForm::ColorSelectShape, 190},
      {L"ColorBreatheShape", &TAudioMainForm::ColorBreatheShape, 183},
      {L"ColorSingleShape", &TAudioMainForm::ColorSingleShape, 184},
      {L"LED01Shape", &TAudioMainForm::LED01Shape, 481},
      {L"LED02Shape", &TAudioMainForm::LED02Shape, 482},
      {L"LED03Shape", &TAudioMainForm::LED03Shape, 483},
      {L"LED04Shape", &TAudioMainForm::LED04Shape, 484},
      {L"LED05Shape", &TAudioMainForm::LED05Shape, 485},
      {L"LED06Shape", &TAudioMainForm::LED06Shape, 486},
      {L"LED07Shape", &TAudioMainForm::LED07Shape, 487},
      {L"LED08Shape", &TAudioMainForm::LED08Shape, 488},
      {L"LED09Shape", &TAudioMainForm::LED09Shape, 489},
      {L"LED10Shape", &TAudioMainForm::LED10Shape, 490},
      {L"LED11Shape", &TAudioMainForm::LED11Shape, 491},
};

// Makes a timer with the form as its owner and returns it without a handler; the caller attaches
// OnTimer where it wants one. The pointer is also kept in a form member, which is a plain pointer
// and not a second owner.
ui::TTimer* NewTimer(TAudioMainForm* form, const wchar_t* name, unsigned interval, bool enabled) {
  auto* timer = new ui::TTimer(form);
  timer->SetName(name);
  timer->SetInterval(interval);
  // Enabled is set after the interval, so a timer that starts at once starts with the interval
  // asked for and not with the class's default.
  timer->SetEnabled(enabled);
  return timer;
}

// Makes a menu item and appends it to the given parent. The form is the owner, while the parent
// only decides where the item appears, so the two arguments are not interchangeable. The parent is
// used without a check and must not be null.
ui::TMenuItem* NewMenuItem(TAudioMainForm* form, ui::TMenuItem* parent, const wchar_t* name,
                           const wchar_t* caption) {
  auto* item = new ui::TMenuItem(form);
  item->SetName(name);
  item->SetCaption(caption);
  // Add comes after the name and caption, so the item is complete when the menu receives it. The
  // order of calls to this function is the order of the entries.
  parent->Add(item);
  return item;
}

}  // namespace

// Delegates to the overload below to set up the base form, then builds the window. Because the
// delegated constructor has already finished, C++ treats the object as constructed from there on:
// if BuildWindow throws, the destructor of TAudioMainForm runs, and it may then meet members that
// CreateControls had not reached yet.
TAudioMainForm::TAudioMainForm(ui::TComponent* owner) : TAudioMainForm(owner, false) { BuildWindow(); }

// Makes the form without any controls. The unnamed bool is never read; it exists to give this
// overload a different signature. A form made this way has none of the control pointers filled
// until BuildWindow runs, so code that uses them must not be called on it before then.
TAudioMainForm::TAudioMainForm(ui::TComponent* owner, bool) : ui::TForm(owner) {}

// Sets the window's own properties first, then the controls, then the shell events. CreateControls
// comes before BindShellEvents so that the control members are already set when the events are
// bound.
void TAudioMainForm::BuildWindow() {
  SetName(L"AudioMainForm");
  SetCaption(L"Calder");
  // Without a border there is no title bar, so the caption set above is not drawn on the window
  // itself. Windows still uses it where it lists windows, such as the taskbar.
  SetBorderStyle(ui::bsNone);
  SetPosition(ui::poScreenCenter);
  // The window is a stack of overlapping transparent pictures and labels. Drawing them to an
  // off-screen bitmap first keeps the lower layers from flashing through while the upper ones are
  // painted.
  SetDoubleBuffered(true);
  SetColor(0x261F1C);
  // The label table is laid out for exactly this area. A different size here would leave the fixed
  // label places where they are, so the two must change together.
  SetClientSize(800, 520);
  CreateControls();
  BindShellEvents();
}

// Creates everything in a fixed order: pictures, shapes, bevels, labels, then the tray icon, menu,
// dialogs, hidden windows and timers, and last the handlers. Creation order is stacking order for
// the drawn controls, so shapes lie over the pictures and labels over both. Moving the label loop
// up would put texts behind the pictures they belong to. It is meant to run once per form: a
// second run would create a second set under the same names and overwrite the members.
void TAudioMainForm::CreateControls() {
  // The table is walked from the top, so the order of its rows is the stacking order.
  // MainFormImage is made first and stays at the bottom, and the slider knobs come after their
  // bars so that they are drawn over them.
  for (const ImageDesign& design : kImages) {
    auto* image = new ui::TImage(this);
    image->SetName(design.name);
    image->SetTag(design.tag);
    image->SetParent(this);
    image->SetTransparent(true);
    image->SetVisible(false);  // the skin shows what it pictures
    // Applies the row's member pointer to this form: for the row of PageEQImage this is the same
    // as this->PageEQImage = image. A member with no row in the table is not set by this loop.
    this->*design.member = image;
  }
  // D33DENImage and D33DENLabel carry no Tag of their own: they take the
  // clicks of the 3D switch (Tag 8), bound with the pointer handlers.
  for (const ShapeDesign& design : kShapes) {
    auto* shape = new ui::TShape(this);
    shape->SetName(design.name);
    shape->SetTag(design.tag);
    shape->SetParent(this);
    shape->SetShape(ui::stCircle);
    // A common starting square for all shapes; the equal sides make the circle fill it. They all
    // sit on top of one another in the corner, which is harmless only because they are hidden
    // until they get a place.
    shape->SetBounds(0, 0, 24, 24);
    shape->SetVisible(false);
    this->*design.member = shape;
  }
  // Holds the addresses of the members, not their values, so that the loop can write each new
  // bevel back into its field. Entry 0 is &Bevel1, and the loop names that one with i + 1, so name
  // and member agree.
  ui::TBevel** bevels[] = {&Bevel1, &Bevel2, &Bevel3, &Bevel4, &Bevel5, &Bevel6, &Bevel7};
  // The 7 is written out and not taken from the array. An eighth bevel needs both a new entry
  // above and a higher bound here: without the bound the new member stays unset, and without the
  // entry the loop reads past the end.
  for (int i = 0; i < 7; ++i) {
    auto* bevel = new ui::TBevel(this);
    bevel->SetName(L"Bevel" + std::to_wstring(i + 1));
    bevel->SetParent(this);
    bevel->SetShape(ui::bsLeftLine);
    // All seven start at the same place. The height fits the page tabs of the label table: the
    // tabs span 60 to 94 and the bevel 64 to 90, which leaves 4 above and below.
    bevel->SetBounds(0, 64, 2, 26);
    bevel->SetVisible(false);  // the skin decides ([Main] BevelLine keys)
    *bevels[i] = bevel;
  }
  // Labels come last of the drawn controls so that they lie over the pictures they name.
  for (const LabelDesign& design : kLabels) {
    auto* label = new ui::TLabel(this);
    label->SetName(design.name);
    label->SetTag(design.tag);
    label->SetParent(this);
    label->SetTransparent(true);
    // Texts come from the language files, and an ampersand in one should be drawn as it is and not
    // be taken as the mark of a shortcut key.
    label->SetShowAccelChar(false);
    if (design.centred) {
      // Automatic sizing is turned off before the bounds are set. Left on, the label could shrink
      // to its text, and centring within the button or tab would have no room to work in.
      label->SetAutoSize(false);
      label->SetAlignment(ui::taCenter);
      label->SetLayout(ui::tlCenter);
      // The third and fourth arguments are a width and a height, as the table stores them.
      // PageEQLabel with {212, 60, 70, 34} covers 212 to 282 across and 60 to 94 down, just short
      // of Page3DLabel at 284.
      label->SetBounds(design.bounds.left, design.bounds.top, design.bounds.right,
                       design.bounds.bottom);
    } else {
      // Only the corner is set, and the label keeps its own default sizing. A longer translation
      // therefore grows to the right from a fixed left edge, so it is the space to the right that
      // limits how long such a text may be.
      label->SetLeft(design.bounds.left);
      label->SetTop(design.bounds.top);
    }
    label->SetVisible(false);  // the language file shows what it names
    this->*design.member = label;
  }

  CTrayIcon = new ui::TTrayIcon(this);
  CTrayIcon->SetName(L"CTrayIcon");
  // The tray icon is given the address of the form's image list, not a copy, so the list has to
  // stay in place for as long as the tray icon uses it.
  CTrayIcon->SetIcons(&ImageList);
  PopupMenu = new ui::TPopupMenu(this);
  PopupMenu->SetName(L"PopupMenu");
  // The popup menu must exist before this line, as its root item is the parent of all four
  // entries. They appear in the order of these calls: language, skin, mode, close. The captions
  // are start values, and the one of ModeMenu reads Plugin, so look it up by name or member and
  // not by its text.
  LanguageMenu = NewMenuItem(this, PopupMenu->Items(), L"LanguageMenu", L"Language");
  SkinMenu = NewMenuItem(this, PopupMenu->Items(), L"SkinMenu", L"Skin");
  ModeMenu = NewMenuItem(this, PopupMenu->Items(), L"ModeMenu", L"Plugin");
  CloseMenu = NewMenuItem(this, PopupMenu->Items(), L"CloseMenu", L"Close");
  // Joins the menu to the tray icon once it holds its entries.
  CTrayIcon->SetPopupMenu(PopupMenu);

  SaveDialog = new ui::TSaveDialog(this);
  SaveDialog->SetName(L"SaveDialog");
  // Only the save dialog proposes a file name; the open dialog starts with none.
  SaveDialog->SetFileName(L"AudioSetting.ini");
  // The part before the bar is the text shown to the user and the part after it is the pattern
  // that selects files. The open dialog has the same filter, so a file saved with the proposed
  // name is also listed there.
  SaveDialog->SetFilter(L"INI (*.ini)|*.ini");
  OpenDialog = new ui::TOpenDialog(this);
  OpenDialog->SetName(L"OpenDialog");
  OpenDialog->SetFilter(L"INI (*.ini)|*.ini");
  ColorDialog = new ui::TColorDialog(this);
  ColorDialog->SetName(L"ColorDialog");

  // From here on the controls are real windows and not just drawings on the form. Each is hidden
  // before it gets its parent, so that attaching it to the form cannot make it appear.
  DirectoryListBox = new ui::TDirectoryListBox(this);
  DirectoryListBox->SetName(L"DirectoryListBox");
  DirectoryListBox->SetVisible(false);
  DirectoryListBox->SetParent(this);
  ListBoxLanguageMap = new ui::TListBox(this);
  ListBoxLanguageMap->SetName(L"ListBoxLanguageMap");
  ListBoxLanguageMap->SetVisible(false);
  ListBoxLanguageMap->SetParent(this);

  // Nothing shows or enables the listen box.
  ListenToDeviceCheckBox = new ui::TCheckBox(this);
  ListenToDeviceCheckBox->SetName(L"ListenToDeviceCheckBox");
  ListenToDeviceCheckBox->SetCaption(L"ListenToDevice");
  ListenToDeviceCheckBox->SetVisible(false);
  ListenToDeviceCheckBox->SetEnabled(false);
  ListenToDeviceCheckBox->SetParent(this);
  BeeCheckBox = new ui::TCheckBox(this);
  BeeCheckBox->SetName(L"BeeCheckBox");
  BeeCheckBox->SetCaption(L"Bee");
  BeeCheckBox->SetVisible(false);
  // The only one of the four hidden windows that is given a place, from 236 to 356 across and 440
  // to 460 down. The others keep their default bounds.
  BeeCheckBox->SetBounds(236, 440, 120, 20);
  BeeCheckBox->SetParent(this);
  // The four hidden windows are made after the first paint (FinishStartUp),
  // or when one shows: the first of them loads the common controls.
  for (ui::TWinControl* hidden : {static_cast<ui::TWinControl*>(DirectoryListBox),
                                  static_cast<ui::TWinControl*>(ListBoxLanguageMap),
                                  static_cast<ui::TWinControl*>(ListenToDeviceCheckBox),
                                  static_cast<ui::TWinControl*>(BeeCheckBox)})
    hidden->SetHandleLate(true);

  // The only timer that is created running. The three below start stopped and do nothing until
  // something enables them.
  Timer = NewTimer(this, L"Timer", 20, true);
  BeeTimer = NewTimer(this, L"BeeTimer", 10, false);
  BeePlayTimer = NewTimer(this, L"BeePlayTimer", 100, false);
  Timer1 = NewTimer(this, L"Timer1", 2000, false);  // the device poll, started when no device is active
  // The handler is attached after creation, which is fine because the timer is still stopped and
  // no tick can be missed. The lambda keeps a bare pointer to the form, so the timer must not tick
  // after the form is gone.
  Timer1->OnTimer = [this](ui::TObject* sender) { Timer1Timer(sender); };

  // This and the binding calls below come after all controls and timers have been created, so they
  // can attach handlers through the members directly. A control created further down would not be
  // set yet when they run.
  ConnectENCAndVoiceHandlers();

  // Only stores the handler; FormShow runs when the form is shown, by which time the constructor's
  // work on the controls is done. Assigning OnShow again elsewhere would replace this handler, not
  // add to it.
  OnShow = [this](ui::TObject* sender) { FormShow(sender); };
  // The Tags set from the tables must be in place by now. D33DENImage and D33DENLabel have Tag 0,
  // while the Tag 8 they act for is carried by EQ3DENImage and EQ3DENLabel, so giving them another
  // Tag in the tables is not what links them to the switch.
  BindPointerHandlers();
  BindLEDColorPage();
  HookSoundPageEvents();
  BindLEDEffectPageHandlers();
}
