#include "tests/support/MainWindowSetup.h"

#include <cwchar>

#include "config/AudioConfig.h"
#include "ui/ExtCtrls.h"

namespace testsupport {

std::unique_ptr<TAudioMainForm> NewDefaultMainWindow(const std::wstring& programFolder, uint16_t vendorId,
                                                     uint16_t productId) {
  auto form = std::make_unique<TAudioMainForm>(nullptr);
  form->AfterConstruction();  // its OnCreate: the application's message hook
  TAudioMainForm& f = *form;
  f.m_strProgramPath = programFolder;
  ReadAudioConfig(L"AudioConfig.cfg", programFolder + L"Calder.exe", &f.m_AppFolderPath);
  f.m_byOSKind = 6;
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
  f.ShowEQPresetButtons(1);
  f.ShowEQPreset(0);
  f.ShowPageTabs(1);
  f.ShowPage(1);
  return form;
}

bool ShowsRecord(TAudioMainForm& form, int record, ui::TImage* image) {
  ui::TImage probe(nullptr);
  form.ApplySkinImage(form.m_ImageRecords[record], &probe);
  const auto& expected = probe.Picture().Graphic();
  const auto& shown = image->Picture().Graphic();
  return expected && shown && expected->Pixels() == shown->Pixels();
}

}  // namespace testsupport
