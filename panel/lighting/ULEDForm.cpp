#include "panel/lighting/ULEDForm.h"

TLEDForm* LEDForm = nullptr;

TLEDForm::TLEDForm(ui::TComponent* owner) : ui::TForm(owner) { SetName(L"LEDForm"); }

TLEDForm::~TLEDForm() {
  if (LEDForm == this) LEDForm = nullptr;
}
