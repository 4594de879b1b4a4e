#pragma once
// The LED colour picker.
#include "ui/Forms.h"

class TLEDColorForm : public ui::TForm {
 public:
  explicit TLEDColorForm(ui::TComponent* owner);
  ~TLEDColorForm() override;
  const wchar_t* ClassName() const override { return L"TLEDColorForm"; }
};

// The one LED colour picker (set when the application creates it).
extern TLEDColorForm* LEDColorForm;
