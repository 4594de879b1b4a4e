// Showing the skin: one record on one picture or label, the skin pass over
// every picture of the window, the LED colour page pass, colour shapes and the
// window's outline.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "panel/main/USBAudioMain.h"
#include "config/ProfileIni.h"
#include "panel/skin/LEDColorSkin.h"
#include "panel/skin/SkinIni.h"
#include "panel/skin/SkinPictures.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace {

// Fields 1-5 of a shape value (Left, Top, Width, Height, kind) when the first
// is not empty. Fields the value does not have keep the shape's bounds and kind.
void LayOutShape(ui::TShape* shape, const SkinField* fields, int count) {
  // An empty first field drops the whole value, even when later fields are filled.
  if (shape == nullptr || count <= 0 || fields[0][0] == L'\0') return;
  // Starting from the present bounds lets a short value work: "10,20" moves the shape to 10, 20
  // and leaves its width and height alone.
  int bounds[4] = {shape->Left(), shape->Top(), shape->Width(), shape->Height()};
  for (int i = 0; i < 4 && i < count; ++i) bounds[i] = ui::StrToInt(fields[i]);
  const bool hasKind = count > 4;
  const int kind = hasKind ? ui::StrToInt(fields[4]) : 0;
  shape->SetBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
  if (hasKind) shape->SetShape(SkinShapeKind(kind));
}

void DebugLine(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

// A skin picture decoded on a decoding thread, ready to be drawn.
std::shared_ptr<const ui::TGraphicData> LoadSkinPicture(const std::wstring& file) {
  auto picture = ui::LoadGraphic(file);
  picture->PrepareToDraw();
  return picture;
}

}  // namespace

// hardware_concurrency may return 0 when the count is unknown, which is raised to 1. The result
// lies between 1 and 4: 16 processors give 4, and 2 give 2.
unsigned SkinDecodeThreads() { return std::min(4u, std::max(1u, std::thread::hardware_concurrency())); }

// Starts decoding at once and returns without waiting. Members are initialised in the order the
// class declares them, so m_files must be declared before m_decoded, which takes its size from it.
// The threads start in the body, when the members they use exist, and with 0 workers the whole
// work is left to Finish.
SkinPictureDecode::SkinPictureDecode(std::vector<std::wstring> files, SkinPictureDecoder decode, unsigned workers)
    : m_files(std::move(files)), m_decode(std::move(decode)), m_decoded(m_files.size()) {
  // There are no more threads than files: 3 workers for 2 files start 2. Each thread holds this
  // object's address, so the object must stay in place until they are joined.
  for (unsigned i = 0; i < workers && i < m_files.size(); ++i) m_workers.emplace_back([this] { Work(); });
}

SkinPictureDecode::~SkinPictureDecode() {
  // Untaken: what no thread has begun is left.
  m_next = m_files.size();
  // A std::thread destroyed while still joinable ends the program, so each is waited for; a
  // picture already begun is decoded to its end. After Finish the list is empty and there is
  // nothing to wait for.
  for (std::thread& worker : m_workers) worker.join();
}

// Run by the workers and by the thread calling Finish. Each pass of the loop claims the next index
// from the shared counter, which must be atomic so that no two threads get the same picture. With
// 3 files and 2 threads, indexes 0 and 1 go out first, whoever is done first takes 2, and the next
// claims are past the end and stop the loops.
void SkinPictureDecode::Work() {
  for (size_t i = m_next++; i < m_files.size(); i = m_next++) {
    // Whatever fails (a corrupt file, a picture too large for memory) fails
    // that picture alone; the pass reports it on its control.
    try {
      // The vector has its full size from the start and each index belongs to one thread, so the
      // slots need no lock. They are read after the threads have been joined.
      m_decoded[i] = m_decode(m_files[i]);
    } catch (...) {
      // An exception leaving a thread's function would end the program. The null makes
      // ApplySkinImage load the file itself, so the same failure comes up there and is logged.
      m_decoded[i] = nullptr;
    }
  }
}

// The calling thread helps with the pictures still unclaimed, then waits for those in progress. On
// return every slot has its result or null. A second call does nothing, as the counter is past the
// end and the thread list is empty.
void SkinPictureDecode::Finish() {
  Work();
  for (std::thread& worker : m_workers) worker.join();
  m_workers.clear();
}

// Returns the pictures in the order of files, whatever order they were decoded in. The list may
// differ from the one given to the constructor, since the form's state can change in between:
// matches are found by exact path, the rest is decoded now, and pictures no longer wanted are left
// out.
std::vector<std::shared_ptr<const ui::TGraphicData>> SkinPictureDecode::Take(const std::vector<std::wstring>& files) {
  Finish();
  std::map<std::wstring, size_t> ahead;
  // For a path listed twice emplace keeps the first index.
  for (size_t i = 0; i < m_files.size(); ++i) ahead.emplace(m_files[i], i);
  std::vector<std::shared_ptr<const ui::TGraphicData>> decoded(files.size());
  std::vector<std::wstring> missing;
  std::vector<size_t> missingAt;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto found = ahead.find(files[i]);
    if (found != ahead.end()) {
      // A picture that failed ahead is passed on as null and not tried again here.
      decoded[i] = m_decoded[found->second];
    } else {
      missing.push_back(files[i]);
      // Remembers where the late result belongs: with a and c decoded ahead and a, b, c asked for,
      // missing holds b and missingAt holds 1.
      missingAt.push_back(i);
    }
  }
  if (!missing.empty()) {
    // This comes back into Take on a new object, but that object was made from the very list it is
    // asked for, so it finds nothing missing and the recursion stops there.
    const auto late = DecodeSkinPictures(missing, m_decode);
    for (size_t i = 0; i < late.size(); ++i) decoded[missingAt[i]] = late[i];
  }
  return decoded;
}

// Decodes a list and waits for it. SkinDecodeThreads gives at least 1, so taking one off for the
// calling thread cannot wrap below zero: 4 means 3 workers and the caller, 1 means the caller
// alone.
std::vector<std::shared_ptr<const ui::TGraphicData>> DecodeSkinPictures(const std::vector<std::wstring>& files,
                                                                        const SkinPictureDecoder& decode) {
  // The calling thread is one of the decoders.
  return SkinPictureDecode(files, decode, SkinDecodeThreads() - 1).Take(files);
}

// The LED colour page's pictures, each with its normal (Up) record.
struct LEDColorPagePicture {
  // Index into the image records.
  int slot;
  // A pointer to the form's member, not to a control: the table can be constant, and the image is
  // looked up in the form when the table is used.
  ui::TImage* TAudioMainForm::*image;
};
// Used by the whole skin pass and by ApplyLEDColorPageSkin, so a row added here takes effect in
// both.
const LEDColorPagePicture kLEDColorPagePictures[] = {
    {261, &TAudioMainForm::LEDBarImage},               {262, &TAudioMainForm::LEDSliderDownImage},
    {194, &TAudioMainForm::ColorBreatheBarImage},      {195, &TAudioMainForm::ColorRainbowBarImage},
    {193, &TAudioMainForm::ColorPulsatingBarImage},    {197, &TAudioMainForm::ColorBreatheSliderImage},
    {198, &TAudioMainForm::ColorRainbowSliderImage},   {196, &TAudioMainForm::ColorPulsatingSliderImage},
    {189, &TAudioMainForm::ColorBreatheCheckImage},    {191, &TAudioMainForm::ColorRainbowCheckImage},
    {187, &TAudioMainForm::ColorPulsatingCheckImage},  {205, &TAudioMainForm::ColorSingleCheckImage},
    {207, &TAudioMainForm::ColorLEDOffCheckImage},     {227, &TAudioMainForm::LEDOffCheckImage},
    {229, &TAudioMainForm::LEDSingleCheckImage},       {231, &TAudioMainForm::LEDBlinkCheckImage},
    {233, &TAudioMainForm::LEDBreatheCheckImage},      {236, &TAudioMainForm::LEDMultiBreatheCheckImage},
    {237, &TAudioMainForm::LEDRainbowCheckImage},      {240, &TAudioMainForm::LEDRingCheckImage},
    {242, &TAudioMainForm::LEDCurrentEffectCheckImage}, {244, &TAudioMainForm::LEDStartEffectCheckImage},
    {265, &TAudioMainForm::LEDEffectSaveImage},        {264, &TAudioMainForm::LEDEffectSetDefaultImage},
};

// Builds a folder path that ends in a backslash, so a file name can be added directly. With
// program path "C:\App\", root "Skin\" and skin "Blue", the result without resolution is
// "C:\App\Skin\Blue\". The program path and the resolution folder are joined without a separator,
// so each must bring its own.
std::wstring TAudioMainForm::SkinFolderPath(const wchar_t* skin, bool withResolution) const {
  std::wstring root = m_AppFolderPath.SkinFolderName;
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  std::wstring path = m_strProgramPath + root + L"\\";
  if (withResolution) path += m_tcResolutionFolder;
  path += skin != nullptr ? skin : L"";
  path += L"\\";
  return path;
}

// Passes the form's m_nOldVersion to the parser; a null record is ignored.
void TAudioMainForm::ParseSkinRecord(SkinImageRecord* record, const SkinField* fields,
                                     int nFieldCount, int nPage) {
  if (record != nullptr) ParseImageFields(*record, fields, nFieldCount, nPage, m_nOldVersion);
}

void TAudioMainForm::ParseTextRecord(SkinLabelRecord* record, const SkinField* fields,
                                     int nFieldCount, int nPage) {
  if (record != nullptr)
    ParseLabelFields(*record, fields, nFieldCount, nPage, m_nOldVersion, m_bKeepLabelTexts);
}

// For callers without a decoded picture: the null makes the other overload load the file itself.
void TAudioMainForm::ApplySkinImage(const SkinImageRecord& record, ui::TImage* image) {
  ApplySkinImage(record, image, nullptr);
}

// Puts one record on one image: visibility and picture first, then place and size. A record
// without a file name hides the image but still sets its place and size.
void TAudioMainForm::ApplySkinImage(const SkinImageRecord& record, ui::TImage* image,
                                    const std::shared_ptr<const ui::TGraphicData>& decoded) {
  if (image == nullptr) return;
  // Noted before the file name is looked at, so SkinPageOf also knows the images the skin hides.
  m_SkinPageOf[image] = record.Page;
  if (record.FileName[0] == L'\0') {
    image->SetVisible(false);
  } else {
    image->SetVisible(true);
    const std::wstring path = SkinFolderPath(m_tcSkin, true) + record.FileName;
    try {
      // A null picture is one that was not decoded ahead or whose decoding failed. Loading it here
      // covers both, and a bad file raises its error inside this try.
      if (decoded != nullptr) image->Picture().SetGraphic(decoded);
      else image->Picture().LoadFromFile(path);
    } catch (const ui::Exception& e) {
      // One unreadable picture does not end the skin: this control keeps the
      // picture it had and the pass goes on.
      DebugLine(L"[TAudioMainForm::ApplySkinImage] " + e.Message() + L"\n");
    } catch (const std::bad_alloc&) {
      DebugLine(L"[TAudioMainForm::ApplySkinImage] out of memory for " + path + L"\n");
    }
  }
  // Flags tell whether the skin gave a value, because 0 is itself a valid position.
  if (record.bLeftGiven) image->SetLeft(record.Left);
  if (record.bTopGiven) image->SetTop(record.Top);
  // Sizing by the picture is turned off before a given size is set, so that it does not override
  // that size. It comes back when the record gives neither width nor height; with one of them
  // given, the other stays as it was.
  image->SetAutoSize(false);
  if (record.bWidthGiven) image->SetWidth(record.Width);
  if (record.bHeightGiven) image->SetHeight(record.Height);
  if (!record.bWidthGiven && !record.bHeightGiven) image->SetAutoSize(true);
}

// Puts one record on one label. What the record leaves out comes from the form's defaults, and
// where there is no default either the label keeps what it has. bUp nonzero chooses the Up colour,
// 0 the Down colour.
void TAudioMainForm::ApplySkinLabel(SkinLabelRecord& record, ui::TLabel* label, int bUp) {
  if (label == nullptr) return;
  m_SkinPageOf[label] = record.Page;
  // A text that reads "(null)" counts as no text and hides the label like an empty one.
  if (record.Text[0] == L'\0' || std::wcscmp(record.Text, L"(null)") == 0) {
    label->SetVisible(false);
  } else {
    label->SetVisible(true);
    label->SetCaption(record.Text);
  }
  // The default is stored in the record, so later readers of its colours find it, but the Given
  // flag stays unset: at the next call a changed default replaces it. Zero means no default, so
  // black has to come from the record itself.
  if (m_clrFontUp != 0 && !record.bColorUpGiven) record.ColorUp = m_clrFontUp;
  if (m_clrFontDown != 0 && !record.bColorDownGiven) record.ColorDown = m_clrFontDown;
  if (bUp != 0) {
    if (record.bColorUpGiven) label->Font().SetColor(record.ColorUp);
    else if (m_clrFontUp != 0) label->Font().SetColor(m_clrFontUp);
  } else {
    if (record.bColorDownGiven) label->Font().SetColor(record.ColorDown);
    else if (m_clrFontDown != 0) label->Font().SetColor(m_clrFontDown);
  }
  if (record.bFontNameGiven) label->Font().SetName(record.FontName);
  else if (m_tcFontName[0] != L'\0') label->Font().SetName(m_tcFontName);
  // -1 stands for no size: when neither the record nor the form gives one, the font size is not
  // touched.
  int size = -1;
  if (record.bFontSizeGiven) size = record.FontSize;
  else if (m_nFontSize != -1) size = m_nFontSize;
  if (size != -1)
    label->Font().SetSize(SkinScaledFontSize(size, ui::ScreenPixelsPerInch(), m_byOSKind));
  // Place and size come after caption and font, since a label that sizes itself changes with both.
  if (record.bLeftGiven) label->SetLeft(record.Left);
  if (record.bTopGiven) label->SetTop(record.Top);
  if (record.bWidthGiven) label->SetWidth(record.Width);
  if (record.bHeightGiven) label->SetHeight(record.Height);
}

// Gives -1 for a control no skin record has been applied to. Using find keeps the lookup from
// adding an entry.
int TAudioMainForm::SkinPageOf(const ui::TControl* control) const {
  const auto found = m_SkinPageOf.find(control);
  return found == m_SkinPageOf.end() ? -1 : found->second;
}

// Unlike the layout, which an empty value skips, the colours are set on each call: the fill from
// the first LED colour and a black outline.
void TAudioMainForm::ApplySkinShape(ui::TShape* shape, const SkinField* fields, int nFieldCount,
                                    int nPage) {
  if (shape == nullptr) return;
  LayOutShape(shape, fields, nFieldCount);
  shape->Brush().SetColor(m_clrLEDColor[0]);
  shape->Pen().SetColor(0);
}

// Lists which record goes on which image for the form's present state, without touching a control.
// Decoding ahead and ApplySkin both build their work from it, so they agree on the files. The
// steps point into r, so r must outlive them, and a change made to a record after listing is still
// seen when its step runs.
std::vector<TAudioMainForm::SkinPassStep> TAudioMainForm::SkinPassSteps(const SkinImageRecord* r) const {
  std::vector<SkinPassStep> steps;
  auto apply = [&steps](const SkinImageRecord& record, ui::TImage* image) { steps.push_back({&record, image}); };

  apply(r[0], MainFormImage);
  apply(r[1], CloseImage);
  apply(r[3], MinimizeImage);
  apply(r[5], DeviceActiveImage);
  apply(r[6], Menu1Image);
  apply(r[8], Menu2Image);
  apply(r[10], Menu3Image);
  apply(r[12], LogoImage);
  apply(r[419], PageLEDGPIOImage);
  apply(r[m_bLEDOn ? 14 : 13], LEDImage);

  // Equalizer page.
  apply(r[26], Back_EQImage);
  // For such two-state pictures the on record directly follows the off record: 27 is off and 28 is
  // on.
  apply(r[m_bEQEnable ? 28 : 27], EQEQENImage);
  apply(r[m_b3DEnable ? 30 : 29], EQ3DENImage);
  apply(r[31], EQResetImage);
  // With preset 3 the four buttons take records 33, 35, 38 and 39.
  apply(r[m_nEQPreset == 1 ? 34 : 33], EQS1Image);
  apply(r[m_nEQPreset == 2 ? 36 : 35], EQS2Image);
  apply(r[m_nEQPreset == 3 ? 38 : 37], EQS3Image);
  apply(r[m_nEQPreset == 4 ? 40 : 39], EQS4Image);
  ui::TImage* eqLines[5] = {EQButtonLineImage1, EQButtonLineImage2, EQButtonLineImage3,
                            EQButtonLineImage4, EQButtonLineImage5};
  for (int i = 0; i < 5; ++i) apply(r[41 + i], eqLines[i]);
  apply(r[46], EQGraduationImage);
  ui::TImage* eqBars[5] = {EQ60HzBarImage, EQ300HzBarImage, EQ1200HzBarImage, EQ3600HzBarImage,
                           EQ12000HzBarImage};
  ui::TImage* eqSliders[5] = {EQ60HzSliderImage, EQ300HzSliderImage, EQ1200HzSliderImage,
                              EQ3600HzSliderImage, EQ12000HzSliderImage};
  ui::TImage* eqBarsDown[5] = {EQ60HzBarDownImage, EQ300HzBarDownImage, EQ1200HzBarDownImage,
                               EQ3600HzBarDownImage, EQ12000HzBarDownImage};
  for (int i = 0; i < 5; ++i) apply(r[47 + i], eqBars[i]);
  for (int i = 0; i < 5; ++i) apply(r[52 + i], eqSliders[i]);
  for (int i = 0; i < 5; ++i) apply(r[57 + i], eqBarsDown[i]);

  // 3D page.
  apply(r[66], Back_3DImage);
  apply(r[m_b3DEnable ? 68 : 67], D33DENImage);
  apply(r[m_bFBM ? 70 : 69], D3FBMImage);
  apply(r[71], D3ResetImage);
  apply(r[73], D3LChannelImage);
  apply(r[74], D3RChannelImage);
  apply(r[75], D3ConnectionImage);
  // Turns a state into its record: -1 and 2 share the independent one, 0 takes the dependent and 1
  // the inverse. For any other state the -1 leaves the step out, and the image keeps its picture.
  auto stateSlot = [](int state, int dep, int indep, int inv) {
    if (state == -1 || state == 2) return indep;
    if (state == 0) return dep;
    if (state == 1) return inv;
    return -1;
  };
  // State 0 gives record 76, state 1 gives 78, and -1 or 2 gives 77.
  if (int slot = stateSlot(m_n3DAlphaState, 76, 77, 78); slot >= 0) apply(r[slot], D3AlphaImage);
  if (int slot = stateSlot(m_n3DBetaState, 79, 80, 81); slot >= 0) apply(r[slot], D3BetaImage);
  apply(r[82], D3ButtonLineImage1);
  apply(r[83], D3ButtonLineImage2);
  ui::TImage* d3Graduations[4] = {D3LAlphaGraduationImage, D3LBetaGraduationImage,
                                  D3RAlphaGraduationImage, D3RBetaGraduationImage};
  ui::TImage* d3Bars[4] = {D3LAlphaBarImage, D3LBetaBarImage, D3RAlphaBarImage, D3RBetaBarImage};
  ui::TImage* d3Sliders[4] = {D3LAlphaSliderImage, D3LBetaSliderImage, D3RAlphaSliderImage,
                              D3RBetaSliderImage};
  for (int i = 0; i < 4; ++i) apply(r[84 + i], d3Graduations[i]);
  for (int i = 0; i < 4; ++i) apply(r[88 + i], d3Bars[i]);
  for (int i = 0; i < 4; ++i) apply(r[92 + i], d3Sliders[i]);

  // Environment effects page.
  apply(r[96], Back_EffectImage);
  // Each effect's records go to its button by Tag, as the page draws and
  // dispatches them.
  for (int effect = 1; effect <= 5; ++effect) {
    // The selected effect's button takes the record after its Up record.
    apply(r[EffectButtonUpRecord(effect) + (m_nCurrentEffect == effect ? 1 : 0)], EffectButtonImage(effect));
  }
  ui::TImage* effectLines[4] = {EffectButtonLineImage1, EffectButtonLineImage2,
                                EffectButtonLineImage3, EffectButtonLineImage4};
  for (int i = 0; i < 4; ++i) apply(r[107 + i], effectLines[i]);
  // Effects 1 to 5 use records 111 to 115. Without a current effect no step is added, because the
  // index would point at a record of something else.
  if (m_nCurrentEffect >= 1 && m_nCurrentEffect <= 5) apply(r[110 + m_nCurrentEffect], EffectPicImage);

  // Microphone page.
  apply(r[126], Back_MicImage);
  apply(r[m_bMicBoost ? 128 : 127], MicBoostImage);
  apply(r[m_bMicMute ? 130 : 129], MicMuteImage);
  apply(r[m_bMicMonitor ? 140 : 139], MicMonitorImage);
  apply(r[131], MicButtonLineImage);
  apply(r[132], MicPicImage);
  apply(r[133], MicProgressImage);
  apply(r[134], MicGainImage);
  apply(r[135], MicGraduationImage);
  apply(r[136], MicBarImage);
  apply(r[137], MicSliderImage);
  apply(r[138], MicValueImage);
  apply(r[141], MicBarDownImage);
  apply(r[142], MicBarMaxImage);
  apply(r[143], MicBarMinImage);
  apply(r[144], MicProgressMaxImage);
  apply(r[145], MicProgressMinImage);

  // Virtual 7.1 page.
  apply(r[146], Back_Virtual7p1Image);
  apply(r[170], VirtualButtonLineImage1);
  apply(r[171], VirtualButtonLineImage2);
  apply(r[172], VirtualButtonLineImage3);
  apply(r[m_b7ch1Enable ? 148 : 147], VirtualEnableImage);
  apply(r[m_bClockwise ? 152 : 151], VirtualClockwiseImage);
  apply(r[m_bCounterclockwise ? 154 : 153], VirtualCounterclockwiseImage);
  apply(r[m_bEnlarge ? 158 : 157], VirtualEnlargeImage);
  apply(r[m_bNarrow ? 156 : 155], VirtualNarrowImage);
  apply(r[159], VirtualResetImage);
  apply(r[161], VirtualPicImage);
  ui::TImage* speakers[8] = {VirtualCImage,  VirtualLImage,  VirtualLSImage, VirtualLBImage,
                             VirtualRBImage, VirtualRSImage, VirtualRImage,  VirtualSUBImage};
  for (int i = 0; i < 8; ++i) apply(r[162 + i], speakers[i]);

  // Page tabs and the left picture.
  apply(r[m_nCurrentPage == 1 ? 174 : 173], PageEQImage);
  // MainLeftImage is shared by the pages, so at most one of these steps is listed: pages 1 to 4
  // use records 15 to 18, and pages 6, 7 and 8 use 19, 20 and 21. Page 5 adds none and leaves the
  // picture as it is.
  if (m_nCurrentPage == 1) apply(r[15], MainLeftImage);
  apply(r[m_nCurrentPage == 2 ? 176 : 175], PageEffectImage);
  if (m_nCurrentPage == 2) apply(r[16], MainLeftImage);
  apply(r[m_nCurrentPage == 3 ? 178 : 177], PageMicImage);
  if (m_nCurrentPage == 3) apply(r[17], MainLeftImage);
  apply(r[m_nCurrentPage == 4 ? 180 : 179], PageVirtual7p1Image);
  if (m_nCurrentPage == 4) apply(r[18], MainLeftImage);
  apply(r[m_nCurrentPage == 6 ? 182 : 181], PageLEDImage);
  if (m_nCurrentPage == 6) apply(r[19], MainLeftImage);
  // An empty step marks the point where ApplySkin lays out the colour shapes; SkinPassFiles passes
  // over it because it has no record.
  steps.push_back({nullptr, nullptr});  // ApplyLEDColorPageSkin: shapes, then its pictures
  for (const LEDColorPagePicture& picture : kLEDColorPagePictures) apply(r[picture.slot], this->*picture.image);
  apply(r[m_nCurrentPage == 7 ? 184 : 183], PageENCImage);
  if (m_nCurrentPage == 7) apply(r[20], MainLeftImage);
  apply(r[m_nCurrentPage == 8 ? 186 : 185], PageVMEffectImage);
  if (m_nCurrentPage == 8) apply(r[21], MainLeftImage);

  // Noise cancellation and voice magic, normal pictures.
  apply(r[209], ENCFunctionImage);
  apply(r[213], ENCValueImage);
  apply(r[214], VMEffectNoneImage);
  apply(r[211], ENCBarImage);
  apply(r[212], ENCSliderImage);
  apply(r[216], VMEffect1Image);
  apply(r[218], VMEffect2Image);
  apply(r[220], VMEffect3Image);
  apply(r[222], VMEffect4Image);
  apply(r[224], VMFunctionImage);
  return steps;
}

// Returns each file once, in name order, however many records use it. The paths are made as folder
// plus name, and ApplySkin must form its lookup keys in the same way.
std::vector<std::wstring> TAudioMainForm::SkinPassFiles(const std::vector<SkinPassStep>& steps) const {
  std::set<std::wstring> names;
  for (const SkinPassStep& step : steps)
    if (step.record != nullptr && step.record->FileName[0] != L'\0') names.insert(step.record->FileName);
  std::vector<std::wstring> files;
  const std::wstring folder = SkinFolderPath(m_tcSkin, true);
  for (const std::wstring& name : names) files.push_back(folder + name);
  return files;
}

// Starts decoding before the form's own records are filled, from a separate reading of the skin.
// It is a head start and nothing depends on it: if the state has changed by the time ApplySkin
// runs, Take decodes the files that are missing.
void TAudioMainForm::StartSkinPictureDecode() {
  // What cannot be read here fails again, in its place, when the skin's
  // settings are read.
  try {
    // A local array is enough: the steps point into it just until SkinPassFiles has copied the
    // names into paths.
    std::vector<SkinImageRecord> records(SKIN_IMAGE_RECORD_COUNT);
    ReadSkinPictureRecords(m_tcSkin, records.data());
    // The start-up sets its default effect (the plain room) after the pass
    // and shows that room's picture then: decoded ahead with the pass's, the
    // picture cache hands it over.
    std::vector<SkinPassStep> steps = SkinPassSteps(records.data());
    steps.push_back({&records[111], EffectPicImage});
    // Two threads: the display is made ready meanwhile, and more decoding
    // threads slow that more than they speed the decoding up.
    m_pSkinPictureDecode = std::make_unique<SkinPictureDecode>(SkinPassFiles(steps),
                                                               LoadSkinPicture, std::min(2u, SkinDecodeThreads()));
  } catch (...) {
    // With no decoder left, ApplySkin decodes the whole list itself.
    m_pSkinPictureDecode.reset();
  }
}

// Runs the skin pass: list the steps, get their pictures, apply them in order, then set the
// window's outline. The outline comes last because it may need the size of the background picture
// the pass has just loaded.
void TAudioMainForm::ApplySkin() {
  // The pass is listed first, so that its pictures can be decoded together,
  // then run in order.
  const std::vector<SkinPassStep> steps = SkinPassSteps(m_ImageRecords);
  // Step 133 points at this record, so the change reaches it although the list is already built.
  m_ImageRecords[133].Width = 0;  // the level meter starts empty
  // Without the flag ApplySkinImage would ignore the zero width, and could let the picture set the
  // size.
  m_ImageRecords[133].bWidthGiven = 1;
  // Each picture file is looked at and decoded once for the whole pass (at
  // the start-up, mostly ahead).
  const std::vector<std::wstring> files = SkinPassFiles(steps);
  // Either way this waits until the pictures are decoded, and the result runs parallel to files.
  const auto decoded =
      m_pSkinPictureDecode != nullptr ? m_pSkinPictureDecode->Take(files) : DecodeSkinPictures(files, LoadSkinPicture);
  // The decoder serves one pass; the next skin change starts without it.
  m_pSkinPictureDecode.reset();
  const std::wstring folder = SkinFolderPath(m_tcSkin, true);
  std::map<std::wstring, std::shared_ptr<const ui::TGraphicData>> pictures;
  for (size_t i = 0; i < files.size(); ++i) pictures[files[i]] = decoded[i];
  for (const SkinPassStep& step : steps) {
    if (step.image == nullptr) {
      LayOutLEDColorPageShapes();
      continue;
    }
    // For a record without a file name the key is the bare folder, which is not in the map. The
    // null does no harm there, as ApplySkinImage hides the image before looking at it.
    const auto found = pictures.find(folder + step.record->FileName);
    ApplySkinImage(*step.record, step.image, found != pictures.end() ? found->second : nullptr);
  }

  // Outline: the skin's region, or the background picture's size.
  wchar_t regionCut[256];
  ReadConfigOption(L"Skin", L"RegionCut", regionCut, 256);
  // Nonzero means the skin brings a region file for its outline.
  if (SkinLenientInt(regionCut) != 0) {
    ApplyWindowRegion(SkinFolderPath(m_tcSkin, true) + L"MainForm_Frame.rgn");
  } else if (MainFormImage != nullptr) {
    SetClientSize(MainFormImage->Picture().Width(), MainFormImage->Picture().Height());
  }
}

// The LED page's share of the skin pass on its own. Nothing is decoded ahead here, so each picture
// is loaded from its file as it is applied.
void TAudioMainForm::ApplyLEDColorPageSkin() {
  LayOutLEDColorPageShapes();
  for (const LEDColorPagePicture& picture : kLEDColorPagePictures)
    ApplySkinImage(m_ImageRecords[picture.slot], this->*picture.image);
}

void TAudioMainForm::LayOutLEDColorPageShapes() {
  // The shapes are read from the skin's base folder, without the resolution part, while the
  // pictures come from the folder with it.
  const std::wstring baseFile = SkinFolderPath(m_tcSkin, false) + L"SkinSetting.ini";
  struct { const wchar_t* key; ui::TShape* shape; } shapes[] = {
      {L"Color01Shape", Color01Shape}, {L"Color02Shape", Color02Shape},
      {L"Color03Shape", Color03Shape}, {L"Color04Shape", Color04Shape},
      {L"Color05Shape", Color05Shape}, {L"Color06Shape", Color06Shape},
      {L"Color07Shape", Color07Shape}, {L"ColorSingleShape", ColorSingleShape},
      {L"ColorBreatheShape", ColorBreatheShape},
  };
  IniFileReader file(baseFile);
  for (const auto& entry : shapes) {
    SkinField fields[SKIN_IMAGE_FIELDS];
    // A shape whose value is empty keeps its bounds, as LayOutShape then returns at once.
    const int count = file.ReadFields(L"LED", entry.key, fields);
    LayOutShape(entry.shape, fields, count);
  }
  // With the ring-LED window or the LED effect page the colour page's shapes stay hidden.
  if (m_iLEDPageMode == 3 || m_iLEDPageMode == 4) {
    // The list includes shapes 08 to 10, which are not laid out above. Nothing in this method
    // makes the shapes visible again in another mode.
    ui::TShape* colourShapes[10] = {Color01Shape, Color02Shape, Color03Shape, Color04Shape,
                                    Color05Shape, Color06Shape, Color07Shape, Color08Shape,
                                    Color09Shape, Color10Shape};
    for (ui::TShape* shape : colourShapes)
      if (shape != nullptr) shape->SetVisible(false);
  }
}

// Gives the window the outline stored in a file. All checks come before the window is touched, so
// it gets either the complete new region or none.
void TAudioMainForm::ApplyWindowRegion(const std::wstring& path) {
  // A region file that cannot be read or is no region: the window loses the
  // earlier skin's outline (shows unclipped) and keeps its size.
  const auto noRegion = [this](const std::wstring& line) {
    DebugLine(line);
    SetWindowRgn(nullptr, true);
  };
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    noRegion(L"[TAudioMainForm::ApplyWindowRegion] cannot open " + path + L"\n");
    return;
  }
  LARGE_INTEGER size = {};
  std::vector<uint8_t> buffer;
  // The limit of 16 MB keeps a wrong file from causing a huge allocation, and a negative size is
  // ruled out before the cast to an unsigned type.
  bool read = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= 16 * 1024 * 1024;
  if (read) {
    buffer.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file passes as read and is turned down by the header check below. A read that
    // returns fewer bytes than the file's size counts as failed.
    read = buffer.empty() ||
           (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
            got == buffer.size());
  }
  // Closed here for success and failure alike, before the checks that can return early.
  CloseHandle(file);

  // The whole file is one RGNDATA block: a 32-byte header whose rectangle
  // count must fit the file, then the rectangles.
  RGNDATAHEADER header = {};
  bool valid = read && buffer.size() >= sizeof(RGNDATAHEADER);
  if (valid) {
    std::memcpy(&header, buffer.data(), sizeof(header));
    // A file of 96 bytes has room for (96 - 32) / 16 = 4 rectangles, so a count of 5 is refused.
    // Dividing the room, instead of multiplying the count, keeps a huge count from overflowing and
    // passing.
    valid = header.dwSize == sizeof(RGNDATAHEADER) && header.iType == RDH_RECTANGLES &&
            header.nCount <= (buffer.size() - sizeof(RGNDATAHEADER)) / sizeof(RECT);
  }
  HRGN region = valid ? ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()),
                                        reinterpret_cast<const RGNDATA*>(buffer.data()))
                      : nullptr;
  // Reached by a file that failed the checks and by one that ExtCreateRegion itself turned down.
  if (region == nullptr) {
    noRegion(L"[TAudioMainForm::ApplyWindowRegion] not a region file: " + path + L"\n");
    return;
  }
  // The right and bottom edges serve as width and height, which fits a region whose bounds start
  // at 0, 0.
  SetBounds(Left(), Top(), header.rcBound.right, header.rcBound.bottom);
  SetWindowRgn(region, true);  // the window owns it from here
  // The client area then takes the background picture's size, as it does for a skin without a
  // region.
  if (MainFormImage != nullptr)
    SetClientSize(MainFormImage->Picture().Width(), MainFormImage->Picture().Height());
}

// The factor between the current and the default radius: 150 over 100 gives 1.5. The cast matters,
// since whole-number division would give 1. The check before it also keeps a zero default from
// being divided by.
double TAudioMainForm::SkinRadiusRatio() const {
  if (m_nVirtualDefaultRadius <= 0) return 1.0;  // an old skin without a radius: keep the places
  return static_cast<double>(m_nVirtualRadius) / m_nVirtualDefaultRadius;
}
