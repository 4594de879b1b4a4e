// The main window's LED shapes: the eleven preview shapes of the LED effect
// page and the 48 palette-layout shapes that the colour picker copies.
#include <string>

#include "panel/lighting/LEDPalette.h"
#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"

void TAudioMainForm::CreateLEDShapes() {
  if (m_pLEDShapes[11] != nullptr) return;  // made once, at construction
  // The preview shapes are the form's own LED01Shape-LED11Shape (Tags 481-491);
  // one the form lacks is made here.
  for (int i = 0; i < ComponentCount(); ++i) {
    ui::TComponent* component = Component(i);
    if (component == nullptr || std::wstring(component->ClassName()) != L"TShape") continue;
    const int tag = component->Tag();
    if (tag >= 481 && tag <= 491) m_pLEDShapes[tag - 481] = static_cast<ui::TShape*>(component);
  }
  for (int i = 0; i < 11; ++i)
    if (m_pLEDShapes[i] == nullptr) m_pLEDShapes[i] = new ui::TShape(this);
  // Palette-layout shapes: owned by the window, never given a parent, so they
  // never show on it; they only carry the layout to the picker.
  for (int i = 11; i < 59; ++i) m_pLEDShapes[i] = new ui::TShape(this);
}

void TAudioMainForm::RefreshLEDPreview() {
  CRingLED& led = m_RingLED;
  led.m_nColorCount[2] = led.m_nColorCount[3] = led.m_nColorCount[4] = 1;
  led.m_nColorCount[5] = led.m_nColorCount[6] = led.m_nColorCount[7] = 7;
  led.m_nColorCount[8] = m_nLEDRingColorCount;

  // Colours read back from the LED controller are device colours: show them
  // as the palette's display colours.
  led.m_clrSingle = led.DeviceColorToLEDColor(led.m_clrSingle);
  led.m_clrBlink = led.DeviceColorToLEDColor(led.m_clrBlink);
  led.m_clrBreathe = led.DeviceColorToLEDColor(led.m_clrBreathe);
  for (int i = 0; i < 7; ++i) {
    led.m_clrRainbow[i] = led.DeviceColorToLEDColor(led.m_clrRainbow[i]);
    led.m_clrMultiBreathe[i] = led.DeviceColorToLEDColor(led.m_clrMultiBreathe[i]);
  }
  for (int i = 0; i < 11; ++i) led.m_clrRing[i] = led.DeviceColorToLEDColor(led.m_clrRing[i]);

  auto paint = [this](int index, int colour) {
    if (m_pLEDShapes[index] != nullptr) m_pLEDShapes[index]->Brush().SetColor(colour);
  };
  switch (m_nLEDEffect) {
    case 2:
      paint(0, led.m_clrSingle);
      break;
    case 3:
      paint(0, led.m_clrBlink);
      break;
    case 4:
      paint(0, led.m_clrBreathe);
      break;
    case 5:
      for (int i = 0; i < 7; ++i) paint(i, led.m_clrRainbow[i]);
      break;
    case 6:
      for (int i = 0; i < 7; ++i) paint(i, led.m_clrMultiBreathe[i]);
      break;
    case 8:
      for (int i = 0; i < 11; ++i) paint(i, led.m_clrRing[i]);
      break;
  }
}

int TAudioMainForm::LEDColorToDeviceColor(int colour) { return PaletteDisplayToDevice(colour); }
