#pragma once
// The LED test window.
#include "ui/Forms.h"

class TLEDForm : public ui::TForm {
 public:
  explicit TLEDForm(ui::TComponent* owner);
  ~TLEDForm() override;
  const wchar_t* ClassName() const override { return L"TLEDForm"; }
};

// The one LED test window (set when the application creates it).
extern TLEDForm* LEDForm;
