#pragma once
// The ring-LED window.
#include "ui/Forms.h"

class TRingLEDForm : public ui::TForm {
 public:
  explicit TRingLEDForm(ui::TComponent* owner);
  ~TRingLEDForm() override;
  const wchar_t* ClassName() const override { return L"TRingLEDForm"; }
};

// The one ring-LED window (set when the application creates it).
extern TRingLEDForm* RingLEDForm;
