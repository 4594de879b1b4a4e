#include "panel/lighting/ULEDColorForm.h"

TLEDColorForm* LEDColorForm = nullptr;

TLEDColorForm::TLEDColorForm(ui::TComponent* owner) : ui::TForm(owner) { SetName(L"LEDColorForm"); }

TLEDColorForm::~TLEDColorForm() {
  if (LEDColorForm == this) LEDColorForm = nullptr;
}
