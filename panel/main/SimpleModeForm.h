#pragma once
// The simple-mode window: built at start-up and kept hidden for the life of
// the program; its caption carries the program's file version.
#include <string>

#include "config/DeviceIdMgr.h"
#include "ui/Forms.h"

namespace ui {
class TImage;
class TRadioGroup;
}  // namespace ui

class TSimpleForm : public ui::TForm {
 public:
  explicit TSimpleForm(ui::TComponent* owner);
  ~TSimpleForm() override;
  const wchar_t* ClassName() const override { return L"TSimpleForm"; }

  ui::TImage* EffectImage = nullptr;
  ui::TRadioGroup* EffectModeRadioGroup = nullptr;

  std::wstring m_strCaption;      // the caption with the version
  std::wstring m_strFileVersion;  // the program file's version, "a.b.c.d"
  CDeviceIdMgr m_UsbIdMgr;        // both lists stay empty
  CDeviceIdMgr m_HidIdMgr;
};

// The one simple-mode window (set when the application creates it).
extern TSimpleForm* SimpleForm;
