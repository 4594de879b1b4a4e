/*
 * Builds the main window in a ready state with the device active, and checks its pictures against
 * the loaded skin. NewDefaultMainWindow sets the form's fields by hand, then runs its loading and
 * showing steps in order. DeviceLampsFault reads the state left in the form and uses ShowsRecord
 * to compare each lamp with its skin record.
 */
#include "tests/support/MainWindowSetup.h"

#include <cwchar>
#include <string>

#include "config/AudioConfig.h"
#include "ui/ExtCtrls.h"

namespace testsupport {

namespace {

// Language record of the device label with the device active.
constexpr int kLabelActive = 11;

}  // namespace

std::unique_ptr<TAudioMainForm> NewDefaultMainWindow(const std::wstring& programFolder, uint16_t vendorId,
                                                     uint16_t productId) {
  auto form = std::make_unique<TAudioMainForm>(nullptr);
  form->AfterConstruction();  // its OnCreate: the application's message hook
  TAudioMainForm& f = *form;
  f.m_strProgramPath = programFolder;
  // The folder and file name are joined as they stand, so programFolder must end with a separator.
  ReadAudioConfig(L"AudioConfig.cfg", programFolder + L"Calder.exe", &f.m_AppFolderPath);
  f.m_byOSKind = 6;
  // Copied first, because LoadLanguageIni is given this same buffer.
  wcscpy(f.m_tcLanguage, L"English");
  f.LoadLanguageIni(f.m_tcLanguage);
  f.LoadSkinSetting(f.m_tcSkin);
  f.m_wVID = vendorId;
  f.m_wPID = productId;
  f.InitConfigImage();
  f.InitFBM();
  f.m_bDeviceActive = 1;
  f.m_bSync = 1;
  f.m_bENCSupported = 1;
  f.ApplySkin();
  f.ApplyMainWindowTexts();
  // The device found, as the program shows it: its label and lamps.
  f.ShowDeviceState(1, kLabelActive);
  f.ShowEQPresetButtons(1);
  f.ShowEQPreset(0);
  f.ShowPageTabs(1);
  f.ShowPage(1);
  return form;
}

// Puts the record into a throwaway image and compares pixels, so two records with equal pixels
// both match. A picture missing on either side gives false, even when both are missing. The image
// itself must not be null.
bool ShowsRecord(TAudioMainForm& form, int record, ui::TImage* image) {
  ui::TImage probe(nullptr);
  form.ApplySkinImage(form.m_ImageRecords[record], &probe);
  const auto& expected = probe.Picture().Graphic();
  const auto& shown = image->Picture().Graphic();
  return expected && shown && expected->Pixels() == shown->Pixels();
}

std::string DeviceLampsFault(TAudioMainForm& form) {
  // Skin records: DeviceActiveUpImage, then its Down, DeviceUnActiveUpImage, then its Down.
  constexpr int kDeviceActiveUp = 22, kDeviceUnActiveUp = 24;
  // Added to the Up record: an active device expects records 22 and 24, an inactive one 23 and 25.
  const int down = form.m_bDeviceActive != 0 ? 0 : 1;
  const struct {
    const char* name;
    ui::TImage* lamp;
    int record;
  } lamps[] = {{"Device in", form.DeviceInImage, kDeviceActiveUp + down},
               {"Device out", form.DeviceOutImage, kDeviceUnActiveUp + down}};
  std::string fault;
  for (const auto& l : lamps) {
    // A lamp that is null counts as hidden, and the picture is compared only for a visible lamp.
    if (l.lamp == nullptr || !l.lamp->Visible())
      fault += std::string(fault.empty() ? "" : "; ") + l.name + " hidden";
    else if (!ShowsRecord(form, l.record, l.lamp))
      fault += std::string(fault.empty() ? "" : "; ") + l.name + " without the picture of skin record " +
               std::to_string(l.record);
  }
  return fault;
}

}  // namespace testsupport
