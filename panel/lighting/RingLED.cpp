#include "panel/lighting/RingLED.h"

#include <algorithm>
#include <iterator>

#include "panel/lighting/LEDPalette.h"

namespace {

const int kRainbowColours[7] = {0x0000FF, 0x0087FF, 0x00FFDF, 0x00FF00, 0xFDFF00, 0xFF6400, 0xFF00FB};
const int kRingColours[11] = {0x0000FF, 0x0087FF, 0x00FFDF, 0x00FF50, 0x5FFF00, 0xFDFF00,
                              0xFF6400, 0xFF006A, 0xFF00FB, 0x7900FF, 0x7900FF};

}  // namespace

CRingLED::CRingLED() { InitParameters(); }

void CRingLED::InitParameters() {
  m_clrSingle = m_clrBlink = m_clrBreathe = 0x0056FF;
  std::copy(std::begin(kRainbowColours), std::end(kRainbowColours), m_clrRainbow);
  std::copy(std::begin(kRainbowColours), std::end(kRainbowColours), m_clrMultiBreathe);
  std::copy(std::begin(kRingColours), std::end(kRingColours), m_clrRing);
  m_nEEPROMCurrentEffect = 8;
  m_btStartEffectType = 8;
}

int CRingLED::LEDColorToDeviceColor(int colour) const { return PaletteDisplayToDevice(colour); }

int CRingLED::DeviceColorToLEDColor(int colour) const { return PaletteDeviceToDisplay(colour); }
