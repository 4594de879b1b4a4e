#pragma once
// The ring-LED controller: the settings of every LED effect (colours, the
// current effect, the start effect) and the queue of effect records that lets
// unsaved edits be taken back. The main window holds the one instance.
#include <vector>

// One queued LED effect record.
struct _Execute_Effect_Param {
  int nEffectType;
  int nSpeed;
  int nReserved;  // always 0
  int clrColors[11];  // -1 where the effect has no colour
};

class CRingLED {
 public:
  CRingLED();
  CRingLED(const CRingLED&) = delete;
  CRingLED& operator=(const CRingLED&) = delete;

  // The start colours of every effect, the current-effect and start-effect types.
  void InitParameters();

  // Colour maps through the LED palette tables (display colour <-> device colour).
  int LEDColorToDeviceColor(int colour) const;
  int DeviceColorToLEDColor(int colour) const;

  void ClearExectItemVector() { m_vecExectItem.clear(); }

  int LEDTarget = 1;               // 1 the current (live) effect, 2 the start effect
  int m_nEEPROMCurrentEffect = 8;  // effect type decoded from the LED controller's memory
  std::vector<_Execute_Effect_Param> m_vecExectItem;
  unsigned char m_btStartEffectType = 8;
  int m_nColorCount[9] = {};  // colours of each effect type, index = type
  int m_nCurEffect = 1;
  int m_clrSingle = 0, m_clrBlink = 0, m_clrBreathe = 0;
  int m_clrRainbow[11] = {};
  int m_clrMultiBreathe[11] = {};
  int m_clrRing[11] = {};
};
