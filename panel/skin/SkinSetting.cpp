// TAudioMainForm::LoadSkinSetting: a skin folder's SkinSetting.ini into the
// picture records, the layout and LED numbers, the LED colour shapes and the
// bevel lines.
#include <cstring>
#include <string>

#include "config/ProfileIni.h"
#include "panel/main/USBAudioMain.h"
#include "panel/skin/SkinIni.h"
#include "ui/ExtCtrls.h"
#include "ui/SysUtils.h"

namespace {

// One picture key: the key, its record slot and its page (-1: the section's).
struct ImageKey {
  const wchar_t* key;
  // Index into the array of SKIN_IMAGE_RECORD_COUNT records, so it must stay below 421; the tables
  // here go up to 420.
  int slot;
  // Entries that leave this out take the page passed to SkinReader::Images. Zero is a real page
  // (shown on every page), which is why the "not given" mark is negative.
  int page = -1;
};

// The slot number, not the position in the list, ties a key to its record, so entries can be added
// anywhere as long as the slot is right. Slots 19 to 21 have no key in these tables and stay zero
// after a load.
const ImageKey kMainImages[] = {
    {L"MainFormImage", 0},           {L"CloseImageUp", 1},          {L"CloseImageDown", 2},
    {L"MinimizeImageUp", 3},         {L"MinimizeImageDown", 4},     {L"DeviceActiveImage", 5},
    {L"Menu1ImageUp", 6},            {L"Menu1ImageDown", 7},        {L"Menu2ImageUp", 8},
    {L"Menu2ImageDown", 9},          {L"Menu3ImageUp", 10},         {L"Menu3ImageDown", 11},
    {L"LogoImage", 12},              {L"LedImageUp", 13},           {L"LedImageDown", 14},
    {L"PageLEDGPIOUpImage", 419},    {L"PageLEDGPIODownImage", 420}, {L"MainLeftImage1", 15},
    {L"MainLeftImage2", 16},         {L"MainLeftImage3", 17},       {L"MainLeftImage4", 18},
    {L"DeviceActiveUpImage", 22},    {L"DeviceActiveDownImage", 23},
    {L"DeviceUnActiveUpImage", 24},  {L"DeviceUnActiveDownImage", 25},
    // read twice into the same slots
    {L"DeviceUnActiveUpImage", 24},  {L"DeviceUnActiveDownImage", 25},
};

// The five BarDown entries at the end carry page 0, so they are not tied to the EQ page that the
// rest of the section gets. Slots 62 to 65, between this table and the 3D one, are not filled by
// any key.
const ImageKey kEQImages[] = {
    {L"Back_EQImage", 26},         {L"EQEQENImageUp", 27},        {L"EQEQENImageDown", 28},
    {L"EQ3DENImageUp", 29},        {L"EQ3DENImageDown", 30},      {L"EQResetImageUp", 31},
    {L"EQResetImageDown", 32},     {L"EQS1ImageUp", 33},          {L"EQS1ImageDown", 34},
    {L"EQS2ImageUp", 35},          {L"EQS2ImageDown", 36},        {L"EQS3ImageUp", 37},
    {L"EQS3ImageDown", 38},        {L"EQS4ImageUp", 39},          {L"EQS4ImageDown", 40},
    {L"EQButtonLineImage1", 41},   {L"EQButtonLineImage2", 42},   {L"EQButtonLineImage3", 43},
    {L"EQButtonLineImage4", 44},   {L"EQButtonLineImage5", 45},   {L"EQGraduationImage", 46},
    {L"EQ60HzBarImage", 47},       {L"EQ300HzBarImage", 48},      {L"EQ1200HzBarImage", 49},
    {L"EQ3600HzBarImage", 50},     {L"EQ12000HzBarImage", 51},    {L"EQ60HzSliderImage", 52},
    {L"EQ300HzSliderImage", 53},   {L"EQ1200HzSliderImage", 54},  {L"EQ3600HzSliderImage", 55},
    {L"EQ12000HzSliderImage", 56}, {L"EQ60HzBarDownImage", 57, 0}, {L"EQ300HzBarDownImage", 58, 0},
    {L"EQ1200HzBarDownImage", 59, 0}, {L"EQ3600HzBarDownImage", 60, 0},
    {L"EQ12000HzBarDownImage", 61, 0},
};

// The Indep and Dep keys are listed in the opposite order to their slots: Dep is 76 and Indep 77
// for alpha, 79 and 80 for beta.
const ImageKey k3DImages[] = {
    {L"Back_3DImage", 66},          {L"D33DENImageUp", 67},          {L"D33DENImageDown", 68},
    {L"D3FBMImageUp", 69},          {L"D3FBMImageDown", 70},         {L"D3ResetImageUp", 71},
    {L"D3ResetImageDown", 72},      {L"D3LChannelImage", 73},        {L"D3RChannelImage", 74},
    {L"D3ConnectionImage", 75},     {L"D3AlphaIndepImage", 77},      {L"D3AlphaDepImage", 76},
    {L"D3AlphaInvImage", 78},       {L"D3BetaIndepImage", 80},       {L"D3BetaDepImage", 79},
    {L"D3BetaInvImage", 81},        {L"D3ButtonLineImage1", 82},     {L"D3ButtonLineImage2", 83},
    {L"D3LAlphaGraduationImage", 84}, {L"D3LBetaGraduationImage", 85},
    {L"D3RAlphaGraduationImage", 86}, {L"D3RBetaGraduationImage", 87},
    {L"D3LAlphaBarImage", 88},      {L"D3LBetaBarImage", 89},        {L"D3RAlphaBarImage", 90},
    {L"D3RBetaBarImage", 91},       {L"D3LAlphaSliderImage", 92},    {L"D3LBetaSliderImage", 93},
    {L"D3RAlphaSliderImage", 94},   {L"D3RBetaSliderImage", 95},
};

// The buttons and the pictures number the effects differently: stone gallery, living room and
// bathroom have button slots 101, 103 and 105, but picture slots 115, 114 and 113. A slot for one
// cannot be worked out from the other.
const ImageKey kEffectImages[] = {
    {L"Back_EffectImage", 96},
    {L"EffectButtonNonImageUp", 97},           {L"EffectButtonNonImageDown", 98},
    {L"EffectButtonTheaterImageUp", 99},       {L"EffectButtonTheaterImageDown", 100},
    {L"EffectButtonBathroomImageUp", 105},     {L"EffectButtonBathroomImageDown", 106},
    {L"EffectButtonLivingroomImageUp", 103},   {L"EffectButtonLivingroomImageDown", 104},
    {L"EffectButtonStoneGalleryImageUp", 101}, {L"EffectButtonStoneGalleryImageDown", 102},
    {L"EffectButtonLineImage1", 107},          {L"EffectButtonLineImage2", 108},
    {L"EffectButtonLineImage3", 109},          {L"EffectButtonLineImage4", 110},
    {L"EffectPicNonImage", 111},               {L"EffectPicTheaterImage", 112},
    {L"EffectPicBathroomImage", 113},          {L"EffectPicLivingroomImage", 114},
    {L"EffectPicStoneGalleryImage", 115},
    // read, shown by no control
    {L"EffectNonUpImage", 116},                {L"EffectNonDownImage", 117},
    {L"EffectTheaterUpImage", 118},            {L"EffectTheaterDownImage", 119},
    {L"EffectStoneGalleryUpImage", 120},       {L"EffectStoneGalleryDownImage", 121},
    {L"EffectLivingroomUpImage", 122},         {L"EffectLivingroomDownImage", 123},
    {L"EffectBathroomUpImage", 124},           {L"EffectBathroomDownImage", 125},
};

// MicBarImage (slot 136) has to stay in this first table, because LoadSkinSetting compares its
// width and height right after reading it to find the slider's direction.
const ImageKey kMicImages[] = {
    {L"Back_MicImage", 126},       {L"MicBoostImageUp", 127},    {L"MicBoostImageDown", 128},
    {L"MicMuteImageUp", 129},      {L"MicMuteImageDown", 130},   {L"MicMonitorImageUp", 139},
    {L"MicMonitorImageDown", 140}, {L"MicButtonLineImage", 131}, {L"MicPicImage", 132},
    {L"MicProgressImage", 133},    {L"MicGainImage", 134},       {L"MicGraduationImage", 135},
    {L"MicBarImage", 136},         {L"MicSliderImage", 137},
};
// Read after the slider's direction is known. MicBarDownImage carries page 0, like the BarDown
// pictures of the EQ section.
const ImageKey kMicImages2[] = {
    {L"MicValueImage", 138},       {L"MicBarMaxImage", 142},     {L"MicBarMinImage", 143},
    {L"MicProgressMaxImage", 144}, {L"MicProgressMinImage", 145}, {L"MicBarDownImage", 141, 0},
};

// Narrow has the slots before Enlarge (155 and 156 against 157 and 158), although Enlarge is
// listed first.
const ImageKey kVirtualImages[] = {
    {L"Back_Virtual7p1Image", 146},
    {L"VirtualEnableImageUp", 147},             {L"VirtualEnableImageDown", 148},
    {L"VirtualDisableImageUp", 149},            {L"VirtualDisableImageDown", 150},
    {L"VirtualClockwiseUpImage", 151},          {L"VirtualClockwiseDownImage", 152},
    {L"VirtualCounterclockwiseUpImage", 153},   {L"VirtualCounterclockwiseDownImage", 154},
    {L"VirtualEnlargeUpImage", 157},            {L"VirtualEnlargeDownImage", 158},
    {L"VirtualNarrowUpImage", 155},             {L"VirtualNarrowDownImage", 156},
    {L"VirtualResetUpImage", 159},              {L"VirtualResetDownImage", 160},
    {L"VirtualPicImage", 161},
    {L"VirtualCImage", 162},  {L"VirtualLImage", 163},  {L"VirtualLSImage", 164},
    {L"VirtualLBImage", 165}, {L"VirtualRBImage", 166}, {L"VirtualRSImage", 167},
    {L"VirtualRImage", 168},  {L"VirtualSUBImage", 169},
    {L"VirtualButtonLineImage1", 170}, {L"VirtualButtonLineImage2", 171},
    {L"VirtualButtonLineImage3", 172},
};

// Read from [Main] with page 0, since the tabs belong to no single page. Each tab's normal picture
// has an odd slot and its selected one the even slot after it, from 173 and 174 up to 185 and 186.
const ImageKey kPageTabImages[] = {
    {L"PageEQUpImage", 173},       {L"PageEffectUpImage", 175},     {L"PageMicUpImage", 177},
    {L"PageVirtual7p1UpImage", 179}, {L"PageEQDownImage", 174},     {L"PageEffectDownImage", 176},
    {L"PageMicDownImage", 178},    {L"PageVirtual7p1DownImage", 180}, {L"PageLEDUpImage", 181},
    {L"PageLEDDownImage", 182},    {L"PageENCUpImage", 183},        {L"PageENCDownImage", 184},
    {L"PageVMEffectUpImage", 185}, {L"PageVMEffectDownImage", 186},
};

// The order of Up and Down slots is not uniform: LEDBlink has Up 231 and Down 232, while
// LEDMultiBreathe, LEDRing, LEDCurrentEffect and LEDStartEffect have Down first (235 before 236,
// for example). LEDButtonImage and LEDOffCheckUpImage share slot 227, so their order in the list
// matters: the later one is parsed over the earlier.
const ImageKey kLEDImages[] = {
    {L"LEDBarImage", 261},                  {L"LEDSliderDownImage", 262},
    {L"LEDSliderUpImage", 263},  // read, shown by no control
    {L"ColorBreatheBarImage", 194},         {L"ColorRainbowBarImage", 195},
    {L"ColorPulsatingBarImage", 193},
    {L"ColorBreatheSliderUpImage", 197},    {L"ColorBreatheSliderDownImage", 200},
    {L"ColorRainbowSliderUpImage", 198},    {L"ColorRainbowSliderDownImage", 201},
    {L"ColorPulsatingSliderUpImage", 196},  {L"ColorPulsatingSliderDownImage", 199},
    {L"ColorBreatheCheckUpImage", 189},     {L"ColorBreatheCheckDownImage", 190},
    {L"ColorRainbowCheckUpImage", 191},     {L"ColorRainbowCheckDownImage", 192},
    {L"ColorPulsatingCheckUpImage", 187},   {L"ColorPulsatingCheckDownImage", 188},
    {L"ColorLEDOffCheckUpImage", 207},      {L"ColorLEDOffCheckDownImage", 208},
    {L"ColorSingleCheckUpImage", 205},      {L"ColorSingleCheckDownImage", 206},
    // LEDButtonImage is the LED-off choice's normal picture unless LEDOffCheckUpImage names one
    {L"LEDButtonImage", 227},
    {L"LEDOffCheckUpImage", 227},           {L"LEDOffCheckDownImage", 228},
    {L"LEDSingleCheckUpImage", 229},        {L"LEDSingleCheckDownImage", 230},
    {L"LEDBlinkCheckUpImage", 231},         {L"LEDBlinkCheckDownImage", 232},
    {L"LEDBreatheCheckUpImage", 233},       {L"LEDBreatheCheckDownImage", 234},
    {L"LEDMultiBreatheCheckUpImage", 236},  {L"LEDMultiBreatheCheckDownImage", 235},
    {L"LEDRainbowCheckDownImage", 238},     {L"LEDRainbowCheckUpImage", 237},
    {L"LEDRingCheckUpImage", 240},          {L"LEDRingCheckDownImage", 239},
    {L"LEDCurrentEffectCheckUpImage", 242}, {L"LEDCurrentEffectCheckDownImage", 241},
    {L"LEDStartEffectCheckUpImage", 244},   {L"LEDStartEffectCheckDownImage", 243},
};

// Here a Down slot is three above its Up slot: 264 and 267, 265 and 268, 266 and 269.
const ImageKey kLEDEffectButtons[] = {
    {L"LEDEffectSaveUpImage", 265},       {L"LEDEffectSaveDownImage", 268},
    {L"LEDEffectSetDefaultUpImage", 264}, {L"LEDEffectSetDefaultDownImage", 267},
    {L"LEDSAEffectSaveUpImage", 266},     {L"LEDSAEffectSaveDownImage", 269},  // shown by no control
};

const ImageKey kENCImages[] = {
    {L"ENCFunctionUpImage", 209}, {L"ENCFunctionDownImage", 210}, {L"ENCBarImage", 211},
    {L"ENCSliderImage", 212},     {L"ENCValueImage", 213},
};

// Fills slots 214 to 225. The next slot, 226, belongs to the [About] logo, which is read on its
// own, so this table cannot simply grow past its end.
const ImageKey kVoiceMagicImages[] = {
    {L"VMEffectNoneUpImage", 214}, {L"VMEffectNoneDownImage", 215}, {L"VMEffect1UpImage", 216},
    {L"VMEffect1DownImage", 217},  {L"VMEffect2UpImage", 218},      {L"VMEffect2DownImage", 219},
    {L"VMEffect3UpImage", 220},    {L"VMEffect3DownImage", 221},    {L"VMEffect4UpImage", 222},
    {L"VMEffect4DownImage", 223},  {L"VMFunctionUpImage", 224},     {L"VMFunctionDownImage", 225},
};

// The default LED colours every load restores (0x00BBGGRR).
constexpr ui::TColor kDefaultLEDColor[7] = {0x0000FF, 0x00FFFF, 0x008000, 0xFF0000,
                                            0xFF00FF, 0x800080, 0x00FF00};
// The first seven entries repeat kDefaultLEDColor. With blue in the high byte, 0x0000FF is red and
// 0xFF0000 is blue.
constexpr ui::TColor kDefaultLEDRing[11] = {0x0000FF, 0x00FFFF, 0x008000, 0xFF0000,
                                            0xFF00FF, 0x800080, 0x00FF00, 0xFFFF00,
                                            0x808000, 0x800000, 0x000080};

// One SkinSetting.ini read: a key's value split into the loader's six fields.
struct SkinValue {
  // Has no initializer of its own, so a field may be looked at only when its index is below count;
  // FirstEmpty and Number both check that first.
  SkinField fields[SKIN_IMAGE_FIELDS];
  int count = 0;
  bool Empty() const { return count == 0; }
  // Differs from Empty for a value that has fields but a blank first one. The count is tested
  // first so that fields[0] is not touched when there is none.
  bool FirstEmpty() const { return count == 0 || fields[0][0] == L'\0'; }
  // Field i as a strict integer; a field the value does not have gives fallback.
  int Number(int i, int fallback) const { return i < count ? ui::StrToInt(fields[i]) : fallback; }
};

// Holds the two SkinSetting.ini files of one skin, the one in the resolution folder and the base
// one, for the length of a load. Images sends whole key tables into the record array, Read hands
// single values back to the caller, and ColourShape lays out and colours one shape. The form and
// the record array are borrowed, not owned, so both must outlive the reader; it is used as a local
// variable in the two loaders below.
class SkinReader {
 public:
  // Picture records go to records (by default the form's own).
  SkinReader(TAudioMainForm& form, std::wstring resolutionFile, std::wstring baseFile,
             SkinImageRecord* records = nullptr)
      : m_form(form), m_resolutionFile(std::move(resolutionFile)), m_baseFile(std::move(baseFile)),
        m_records(records != nullptr ? records : form.m_ImageRecords) {}

  // Picture and layout keys come from the resolution file by default; the [LED] numbers and shapes
  // pass base = true to get the base file.
  SkinValue Read(const wchar_t* section, const wchar_t* key, bool base = false) {
    SkinValue value;
    value.count = (base ? m_baseFile : m_resolutionFile).ReadFields(section, key, value.fields);
    return value;
  }

  // N is deduced from the table, so a table can gain entries without a count to update.
  template <size_t N>
  void Images(const wchar_t* section, int page, const ImageKey (&keys)[N]) {
    for (const ImageKey& key : keys) {
      const SkinValue value = Read(section, key.key);
      // A key's own page wins over the section's: Back_EQImage is parsed with page 1,
      // EQ60HzBarDownImage with 0. The call is made even for a value with no fields.
      m_form.ParseSkinRecord(&m_records[key.slot], value.fields, value.count,
                             key.page < 0 ? page : key.page);
    }
  }

  // A colour shape laid out directly: five fields Left, Top, Width, Height and
  // kind; then its brush takes brush, its pen black.
  void ColourShape(const wchar_t* key, ui::TShape* shape, ui::TColor brush) {
    const SkinValue value = Read(L"LED", key, true);
    m_form.ApplySkinShape(shape, value.fields, value.count, 6);
    // Set after ApplySkinShape, so that the brush passed in is the one that remains.
    if (shape != nullptr) shape->Brush().SetColor(brush);
  }

 private:
  TAudioMainForm& m_form;
  IniFileReader m_resolutionFile;
  IniFileReader m_baseFile;
  // Not bounds-checked: it must point to SKIN_IMAGE_RECORD_COUNT records, because the tables use
  // slots up to 420.
  SkinImageRecord* m_records;
};

}  // namespace

// Reads the same picture keys as LoadSkinSetting, but into an array of the caller's, and sets none
// of the slider, LED, bevel or shape values itself. A picture table added to one of the two
// functions has to be added to the other, or their records will differ. records must not be null
// and must have room for SKIN_IMAGE_RECORD_COUNT entries.
void TAudioMainForm::ReadSkinPictureRecords(const wchar_t* skin, SkinImageRecord* records) {
  SkinReader reader(*this, SkinFolderPath(skin, true) + L"SkinSetting.ini",
                    SkinFolderPath(skin, false) + L"SkinSetting.ini", records);
  // The size is spelled out because records is a pointer here; its sizeof would be that of the
  // pointer, not of the array.
  std::memset(records, 0, sizeof(SkinImageRecord) * SKIN_IMAGE_RECORD_COUNT);
  // No two sections share a record, so their order does not matter here.
  reader.Images(L"Main", 0, kMainImages);
  reader.Images(L"Main", 0, kPageTabImages);
  reader.Images(L"EQ", 1, kEQImages);
  // The page numbers are those of SkinImageRecord::Page, not the reading order: 3D is 5 and
  // Virtual7ch1 is 4.
  reader.Images(L"3D", 5, k3DImages);
  reader.Images(L"Effect", 2, kEffectImages);
  reader.Images(L"Mic", 3, kMicImages);
  reader.Images(L"Mic", 3, kMicImages2);
  reader.Images(L"Virtual7ch1", 4, kVirtualImages);
  // [Main] has a LogoImage key as well, which goes to slot 12; this one goes to slot 226 on page
  // 0.
  const SkinValue logo = reader.Read(L"About", L"LogoImage");
  ParseSkinRecord(&records[226], logo.fields, logo.count, 0);
  reader.Images(L"LED", 6, kLEDImages);
  reader.Images(L"LED", 6, kLEDEffectButtons);
  reader.Images(L"ENC", 7, kENCImages);
  reader.Images(L"VoiceMagic", 8, kVoiceMagicImages);
}

// Loads section by section: first the records are cleared, then each section's pictures are read,
// with the numbers that depend on them or on the section read in between. Keys that are missing
// get built-in numbers. The numbers are converted strictly, and nothing is caught here, so a
// malformed one ends the load at that point with the later sections still unread.
void TAudioMainForm::LoadSkinSetting(const wchar_t* skin) {
  SkinReader reader(*this, SkinFolderPath(skin, true) + L"SkinSetting.ini",
                    SkinFolderPath(skin, false) + L"SkinSetting.ini");
  // Needed because a key that is absent from the new skin would otherwise leave the previous
  // skin's picture in its slot. m_ImageRecords is an array member, so sizeof covers all of it.
  std::memset(m_ImageRecords, 0, sizeof(m_ImageRecords));

  reader.Images(L"Main", 0, kMainImages);

  reader.Images(L"EQ", 1, kEQImages);
  {
    const SkinValue value = reader.Read(L"EQ", L"EQSlider");
    // The fallback is given twice because the value can be missing as a whole or have too few
    // fields: "180" alone gives top 180 and range 120.
    m_nEQSliderTop = value.Empty() ? 200 : value.Number(0, 200);
    m_nEQSliderRange = value.Empty() ? 120 : value.Number(1, 120);
    // The 3D sliders have no key of their own and share the EQ range.
    m_n3DSliderRange = m_nEQSliderRange;
    // Applies to the built-in top too: 200 becomes 304. The range is a length, so it is not moved.
    if (m_nOldVersion != 0) m_nEQSliderTop += OLD_VERSION_IMAGE_DY;
  }

  reader.Images(L"3D", 5, k3DImages);

  reader.Images(L"Effect", 2, kEffectImages);
  reader.Read(L"Effect", L"EffectPanel");  // read and dropped

  reader.Images(L"Mic", 3, kMicImages);
  {
    // Slot 136 is MicBarImage, just filled by kMicImages; this block cannot move above that call.
    const SkinImageRecord& bar = m_ImageRecords[136];
    // A bar wider than it is high makes the slider horizontal, 200 x 12 for example. Equal sides,
    // or a bar with no size given (0 x 0), count as vertical.
    m_bMicSliderHorizontal = bar.Width > bar.Height ? 1 : 0;
    m_bMicSliderReversed = m_bMicSliderHorizontal;
  }
  reader.Images(L"Mic", 3, kMicImages2);
  reader.Read(L"Mic", L"MicPanel");  // read and dropped
  {
    const SkinValue value = reader.Read(L"Mic", L"MicSlider");
    m_nMicSliderMin = value.Empty() ? 208 : value.Number(0, 208);
    m_nMicSliderRange = value.Empty() ? 120 : value.Number(1, 120);
    // As with the EQ slider, only the position moves: the built-in 208 becomes 312, while the
    // range and the progress length stay.
    if (m_nOldVersion != 0) m_nMicSliderMin += OLD_VERSION_IMAGE_DY;
    const SkinValue length = reader.Read(L"Mic", L"MicProgressLength");
    m_nMicProgressLength = length.Empty() ? 203 : length.Number(0, 203);
  }

  reader.Images(L"Virtual7ch1", 4, kVirtualImages);
  reader.Read(L"Virtual7ch1", L"VirtualPanel");  // read and dropped
  {
    m_nVirtualDefaultRadius = m_nVirtualRadius;
    const SkinValue value = reader.Read(L"Virtual7ch1", L"VirtualCenter");
    // The built-in centre is used as it stands, without the old layout's offset; the offset
    // applies only in the branch where the key has fields.
    if (value.Empty()) {
      m_nVirtualCenterX = 560;
      m_nVirtualCenterY = 251;
      m_nVirtualRadius = 110;
    } else {
      m_nVirtualCenterX = value.Number(0, 560);
      m_nVirtualCenterY = value.Number(1, 251);
      // With "100,50" and an old version the centre becomes 492, 154. The radius is read after
      // this and is not moved, since it is a length; here it falls back to 110.
      if (m_nOldVersion != 0) {
        m_nVirtualCenterX += OLD_VERSION_IMAGE_DX;
        m_nVirtualCenterY += OLD_VERSION_IMAGE_DY;
      }
      m_nVirtualRadius = value.Number(2, 110);
    }
  }

  {
    const SkinValue value = reader.Read(L"About", L"LogoImage");
    ParseSkinRecord(&m_ImageRecords[226], value.fields, value.count, 0);
  }

  reader.Images(L"Main", 0, kPageTabImages);

  {
    // Each bevel value is a single number. The first two default to 0, which hides their lines,
    // and the third defaults to 1, which leaves Bevel6 and Bevel7 as BevelLine2 set them.
    const SkinValue line = reader.Read(L"Main", L"BevelLine");
    const SkinValue line2 = reader.Read(L"Main", L"BevelLine2");
    const SkinValue line3 = reader.Read(L"Main", L"BevelLine3");
    const int bevelLine = line.Empty() ? 0 : line.Number(0, 0);
    const int bevelLine2 = line2.Empty() ? 0 : line2.Number(0, 0);
    const int bevelLine3 = line3.Empty() ? 1 : line3.Number(0, 1);
    for (ui::TBevel* bevel : {Bevel2, Bevel3, Bevel4})
      if (bevel != nullptr) bevel->SetVisible(bevelLine != 0);
    for (ui::TBevel* bevel : {Bevel5, Bevel6, Bevel7})
      if (bevel != nullptr) bevel->SetVisible(bevelLine2 != 0);
    // BevelLine3 counts only when BevelLine2 is exactly 1. With 1 and 0, Bevel5 shows while Bevel6
    // and Bevel7 are hidden; with BevelLine2 = 2 all three show whatever BevelLine3 says. This
    // must follow the loop above, which sets the same two bevels.
    if (bevelLine2 == 1) {
      for (ui::TBevel* bevel : {Bevel6, Bevel7})
        if (bevel != nullptr) bevel->SetVisible(bevelLine3 != 0);
    }
  }

  {
    // [LED] numbers, from the base skin file.
    auto number = [&](const wchar_t* key, int fallback) {
      const SkinValue value = reader.Read(L"LED", key, true);
      // FirstEmpty rather than Empty, so that a key with a blank first field also gets the
      // fallback instead of passing an empty string to the strict conversion.
      return value.FirstEmpty() ? fallback : value.Number(0, fallback);
    };
    m_nSkinLEDRingSpeed = number(L"LEDRingSpeed", 0);
    m_iLEDPageMode = number(L"LEDPageMode", 0);
    m_nLEDRingColorCount = number(L"LEDRingColorCount", 11);
    m_nLEDShapeColorCount = number(L"LEDShapeColorCount", 48);
    m_nSkinBlinkSpeed = number(L"LEDBlinkSpeed", 163);
    m_nSkinBreatheSpeed = number(L"LEDBreatheSpeed", 183);
    m_nSkinMultiBreatheSpeed = number(L"LEDMultiBreatheSpeed", 58);
    m_nSkinRainbowSpeed = number(L"LEDRainbowSpeed", 64);
    // The same key as m_nSkinLEDRingSpeed above, but with another fallback: without LEDRingSpeed
    // that member is 0 and this one 81.
    m_nSkinRingSpeed = number(L"LEDRingSpeed", 81);
    m_nLEDImageColorCount = number(L"LEDImageColorCount", 0);
    m_iLEDPageMode = number(L"LEDPageMode", 0);
    m_iFastSpeedRightSide = number(L"LEDFastRightSide", 0);
    // The colours are not read from the skin: every load puts the defaults back, replacing
    // whatever the members held. This has to come before the ColourShape calls below, which take
    // their brushes from these members.
    for (int i = 0; i < 7; ++i) m_clrLEDColor[i] = kDefaultLEDColor[i];
    m_clrLEDSingle = m_clrLEDBreathe = m_clrLEDBlink = 0x0000FF;
    for (int i = 0; i < 11; ++i) m_clrLEDRing[i] = kDefaultLEDRing[i];
  }

  reader.Images(L"LED", 6, kLEDImages);

  {
    ui::TShape* colourShapes[7] = {Color01Shape, Color02Shape, Color03Shape, Color04Shape,
                                   Color05Shape, Color06Shape, Color07Shape};
    for (int i = 0; i < 7; ++i) {
      // Gives Color01Shape to Color07Shape. The zero is part of the literal, so the scheme holds
      // for up to nine shapes.
      const std::wstring key = L"Color0" + std::to_wstring(i + 1) + L"Shape";
      reader.ColourShape(key.c_str(), colourShapes[i], m_clrLEDColor[i]);
    }
    ui::TShape* previewShapes[11] = {LED01Shape, LED02Shape, LED03Shape, LED04Shape,
                                     LED05Shape, LED06Shape, LED07Shape, LED08Shape,
                                     LED09Shape, LED10Shape, LED11Shape};
    for (int i = 0; i < 11; ++i) {
      // The longest key, "LED11Shape", needs 11 characters with its terminator.
      wchar_t key[16];
      swprintf(key, 16, L"LED%02dShape", i + 1);
      const SkinValue value = reader.Read(L"LED", key, true);
      // Only the layout is applied to the preview shapes; unlike the seven colour shapes, they are
      // given no brush colour here.
      ApplySkinShape(previewShapes[i], value.fields, value.count, 6);
    }
  }

  reader.Images(L"LED", 6, kLEDEffectButtons);
  reader.ColourShape(L"ColorSingleShape", ColorSingleShape, m_clrLEDSingle);
  reader.ColourShape(L"ColorBreatheShape", ColorBreatheShape, m_clrLEDBreathe);

  reader.Images(L"ENC", 7, kENCImages);
  {
    const SkinValue value = reader.Read(L"ENC", L"ENCSlider");
    // There are no built-in numbers here: without the key both members keep their present values,
    // and with only one field the length keeps its own.
    if (!value.Empty()) {
      m_nENCSliderTop = value.Number(0, m_nENCSliderTop);
      m_nENCSliderLength = value.Number(1, m_nENCSliderLength);
    }
  }

  reader.Images(L"VoiceMagic", 8, kVoiceMagicImages);
}

// Sets m_tcResolutionFolder to the folder that suits the screen, or to an empty string if the skin
// has no SkinSetting.ini there. Passing 0 and 0 asks for the size of the actual screen. m_tcSkin
// must already name the skin, as the test builds its path from it.
void TAudioMainForm::ChooseResolutionFolder(int width, int height) {
  // The folder keeps its name only where the skin has its settings there.
  const auto settingsIn = [this](const wchar_t* folder) {
    // The name is stored before the test, so each call changes m_tcResolutionFolder even when it
    // returns false; the callers below clear it in that case.
    CopySkinText(m_tcResolutionFolder, folder);
    return FileExists(SkinFolderPath(m_tcSkin, true) + L"SkinSetting.ini");
  };
  if (width == 0 && height == 0) {
    // A skin with no folder for any screen size needs no screen size: asking
    // for it at the start-up would wait until the display is ready.
    bool any = false;
    // settingsIn stands on the left of the ||, so it runs for each folder. Afterwards the member
    // holds the last name tried, which is why it is cleared below when none was found.
    for (const wchar_t* folder : kResolutionFolders) any = settingsIn(folder) || any;
    if (!any) {
      m_tcResolutionFolder[0] = L'\0';
      return;
    }
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
  }
  // Only the one matching folder is tried, with no step down to a smaller one: a 1920 x 1080
  // screen asks for "1366x768\" and ends with an empty name if the skin lacks it, even when
  // "960x540\" exists. For a small screen the name is empty already, so either result of the test
  // leaves it so.
  if (!settingsIn(ResolutionFolderForScreen(width, height))) m_tcResolutionFolder[0] = L'\0';
}
