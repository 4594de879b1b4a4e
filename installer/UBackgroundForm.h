#pragma once
// The installer's main form: a borderless window that covers the screen (or
// the configured area) with the background picture and shows the wizard.
#include <string>

#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

class TBackgroundForm : public ui::TForm {
 public:
  explicit TBackgroundForm(ui::TComponent* owner);
  ~TBackgroundForm() override;
  const wchar_t* ClassName() const override { return L"TBackgroundForm"; }

  ui::TImage* Image = nullptr;

  void FormShow(ui::TObject* Sender);

  int m_nWidth = 0;
  int m_nHeight = 0;
  std::wstring m_strSourceFolder;       // the installer's folder, with its backslash
  std::wstring m_strBackgroundPicture;  // [Install] InstallBackgroundFileName
  std::wstring m_strResolutionFolder;   // "1920x1080\", "1366x768\", "960x540\" or ""

 private:
  bool m_bPaintLogged = false;  // "Ostrel: background painted" written once, at the first paint
};

// The process's background window, the application's main form.
extern TBackgroundForm* BackgroundForm;
