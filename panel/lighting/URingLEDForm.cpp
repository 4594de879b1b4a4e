#include "panel/lighting/URingLEDForm.h"

TRingLEDForm* RingLEDForm = nullptr;

TRingLEDForm::TRingLEDForm(ui::TComponent* owner) : ui::TForm(owner) { SetName(L"RingLEDForm"); }

TRingLEDForm::~TRingLEDForm() {
  if (RingLEDForm == this) RingLEDForm = nullptr;
}
