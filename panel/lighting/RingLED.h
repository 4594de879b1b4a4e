#pragma once
// The ring-LED controller: the settings of every LED effect (colours, speeds,
// the current effect, the start effect), the image of the LED controller's
// memory, and the queue of effect records that lets unsaved edits be taken
// back. Its methods turn the settings into register writes and SDK calls. It
// owns one worker that sends a speed change 500 ms after it was made, with the
// newest speed. The main window holds the one instance.
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// One queued LED effect record.
struct _Execute_Effect_Param {
  int nEffectType;
  int nSpeed;
  int nReserved;      // always 0
  int clrColors[11];  // -1 where the effect has no colour
};

// The LED controller's memory regrouped; colour triples are R, G, B.
#pragma pack(push, 1)
struct _EEPROM_Init_Data {
  uint8_t btMultiBreatheRGB[21];
  uint8_t btRainbowRGB[21];
  uint8_t btReservedRGB[21];
  uint8_t btSingleRGB[3];
  uint8_t btBlinkRGB[3];
  uint8_t btBreatheRGB[3];
  uint8_t btRingRGB[33];
  uint8_t btEffectRegister;
  uint8_t btReserved;
  uint8_t btRegisterA2;
  uint8_t btBlinkSpeed;
  uint8_t btBreatheSpeed;
  uint8_t btRainbowSpeed;
  uint8_t btMultiBreatheSpeed;
  uint8_t btSingleRandomSpeed;
  uint8_t btRingSpeed;
  uint8_t btStartEffect;
  uint8_t btCurrentEffect;
};
#pragma pack(pop)

// The worker's wake-up event and thread (those of the one controller).
extern HANDLE g_hRingLEDEvent;
extern HANDLE g_hRingLEDThread;

class CRingLED {
 public:
  // Starts the worker, then sets the initial colours and speeds.
  CRingLED();
  // Stops the worker (a speed still waiting for its settling time is
  // dropped), joins it and closes its handles; empties the queue.
  ~CRingLED();
  CRingLED(const CRingLED&) = delete;
  CRingLED& operator=(const CRingLED&) = delete;

  void InitParameters();

  // ---- effect selection ----
  void SetEffectMode(int type);
  void EffectSetting_LEDOff();
  void EffectSetting_SingleColorMode();
  void EffectSetting_BlinkingMode();
  void EffectSetting_BreatheMode();
  void EffectSetting_MultiBreatheMode();
  void EffectSetting_SingleRandomMode();
  // Speed registers (writing 0xA5 or 0xAB also selects rainbow or ring).
  void EffectSetting_BlinkingModeNew();
  void EffectSetting_BreatheModeNew();
  void EffectSetting_RainbowModeNew();
  void EffectSetting_MultiBreatheModeNew();
  void EffectSetting_SingleRandomModeNew();
  void EffectSetting_RingMode();

  // ---- colours ----
  // By SDK call.
  void EffectSetting_SingleColorColor();
  void EffectSetting_BlinkColor();
  void EffectSetting_BreatheColor();
  void EffectSetting_SingleRandomColor();
  // By register writes.
  void EffectSetting_SingleColorColorNew();
  void EffectSetting_BlinkColorNew();
  void EffectSetting_BreatheColorNew();
  void EffectSetting_RainbowColorNew();
  void EffectSetting_MultiBreatheColor();
  void EffectSetting_RingColor();

  // ---- edits and their queue ----
  void EffectSetting_SetCurEffect(int prevType, int type, int applyMode, int replay);
  // The one way the current effect changes: a speed still waiting for the
  // worker belongs to the effect it was set for and is dropped when another
  // effect becomes the current one, so it never goes out with (or as) it; a
  // speed the worker is already sending lands first, so the new effect's
  // commands come after it.
  void ChangeCurEffect(int type);
  // A speed register of the effect was written with the effect's own speed
  // member: a speed the worker left there earlier is gone from the device.
  void SpeedRegisterRewritten(int type);
  // True from a speed change until the worker has sent it (or it was dropped).
  bool SpeedPending();
  void EffectSetting_SetColor(int type, int ledNumber, int colour);
  void EffectSetting_SetSpeed(int sliderValue);
  void EffectSetting_SetDefault(int type);
  void RecoverEffectData1();
  void RecoverEffectData2();
  void MakeExectItem(int type, int speed, int reserved, const int* colours, _Execute_Effect_Param& record);
  void AddExectItem(const _Execute_Effect_Param& record) { m_vecExectItem.push_back(record); }
  void ClearExectItemVector() { m_vecExectItem.clear(); }

  // ---- conversions ----
  int LEDColorToDeviceColor(int colour) const;
  int DeviceColorToLEDColor(int colour) const;
  int ConvertLimitSpeedValue(int sliderValue) const;
  int ConvertSpeedValueToSlider(int speed) const;

  // ---- protocol ----
  void SetHIDRegFunctionBIT(int flag);
  void DelayTime(int ms);
  // One memory byte: the address to 0xE1, then a read of 0xE1, each retried
  // once, in a bracket of its own. The byte changes only when the read
  // succeeds, and no read is made when the address could not be written.
  // 0 read; 1 the address write failed; 2 the read failed.
  int ReadEEPROMData_ByAddress(int address, uint8_t& byte);

  // ---- the LED controller's memory ----
  void ReadFromEEPROM(int flag);
  void ReadMultiBreatheColorsFromEEPROM();
  void ReadRainbowColorsFromEEPROM();
  void ReadSingleColorsFromEEPROM();
  void ReadRingColorsFromEEPROM();
  void ReadEffectSpeedsFromEEPROM();
  void ReadStartEffectFromEEPROM();
  void ConvertEEPROMToStruct();
  void ConvertStructToParameter();
  void ConvertEEPROMToParameter();
  void ConvertByteDataToRGB(int red, int green, int blue, int& out) const;
  // Reads the memory into the parameters. The speeds are the memory's from
  // then on: a speed the worker is sending lands first, one still waiting for
  // it is not sent, and what the worker left in the speed registers is
  // forgotten.
  void LoadFromEEPROM(int flag);
  void LoadStartEffectFromEEPROM();
  void WriteSTARTEffectToEEPROM(int type);
  // Stores the registers in the memory. A speed change still waiting for the
  // worker is sent first, and the saved speed becomes its effect's speed.
  void SaveEEPROM();
  // What every save does first: a speed the worker is sending lands, then one
  // still waiting for the worker goes out, and every speed the worker left in
  // an effect's speed register becomes that effect's own, as the device
  // stores it.
  void SaveSpeedEdit();

  // The worker.
  static DWORD WINAPI LEDCommandThreadRing2(LPVOID controller);

  // ---- members ----
  int LEDTarget = 1;               // 1 the current (live) effect, 2 the start effect
  int m_nEEPROMCurrentEffect = 8;  // effect type decoded from the memory's current-effect byte
  int m_clrPicked = 0;
  uint8_t ReportId = 0;
  uint8_t MicroAddress = 0x3A;
  int m_nLEDIndex = 1;
  uint8_t m_btBlue = 0, m_btGreen = 0, m_btRed = 0;  // the colour being sent
  uint8_t m_btData = 0;                              // the byte of the register write in progress
  std::vector<_Execute_Effect_Param> m_vecExectItem;
  uint8_t m_btStartEffectType = 8;
  _EEPROM_Init_Data m_struEEPROMInitData = {};
  uint8_t m_btEEPROM[512] = {};
  int m_nColorCount[9] = {};  // colours of each effect type, index = type
  int m_nColorIndex = 0;
  int m_nCurSpeed = 0;
  int m_nCurEffect = 1;
  int m_nBlinkSpeed = 0, m_nBreatheSpeed = 0, m_nRainbowSpeed = 0, m_nMultiBreatheSpeed = 0,
      m_nSingleRandomSpeed = 0, m_nRingSpeed = 0;
  int m_nDelayTime = 10;
  int TimeOut = 50;
  int m_bById = 1;
  int m_clrSingle = 0, m_clrBlink = 0, m_clrBreathe = 0;
  int m_clrRainbow[11] = {};
  int m_clrMultiBreathe[11] = {};
  int m_clrRing[11] = {};
  int m_nDefaultBreatheSpeed = 0, m_nDefaultRainbowSpeed = 0, m_nDefaultMultiBreatheSpeed = 0,
      m_nDefaultRingSpeed = 0, m_nDefaultBlinkSpeed = 0;

 private:
  // The speed member of an effect type 3-8; null for others.
  int* speedMember(int type);
  // The colour set of a type as a record carries it (eleven entries, -1 where none).
  void recordColours(int type, int* colours) const;
  // Pause and time-out as every writer sets them first.
  void resetTransport();
  void sendMode(int type, int speed, const wchar_t* method);
  void sendSingleColour(int type, int colour, const wchar_t* method);
  // The speed register of an effect type 3-8.
  void writeSpeedRegister(int type, int speed, const wchar_t* method);
  void writeColour(uint8_t base, int colour, const wchar_t* failLine);
  void writeColourList(const uint8_t* bases, int available, const int* colours, int count,
                       const wchar_t* failLine);
  // Reads addresses [first, first + count) into the image.
  void readBytes(int first, int count);

  // The speed set by EffectSetting_SetSpeed, kept with the effect it was set
  // for: pending until the worker (or a save) sends it.
  struct SpeedEdit {
    int effect = 0;
    int speed = 0;
    bool pending = false;
  };
  // Sends one speed command of the worker: ring speed register or mode call.
  // False when the command and its one retry both failed.
  bool sendSpeedCommand(int effect, int speed);
  // Sends the pending speed, if any, once no other speed is being sent;
  // false when none was pending.
  bool sendPendingSpeed();
  void dropSpeedEdit();
  // Waits (the lock held on entry and return) until no speed is being sent;
  // on the worker itself it returns at once.
  void waitSpeedSends(std::unique_lock<std::mutex>& lock);
  void workerLoop();

  std::mutex m_lockSpeed;  // guards m_speedEdit, m_nSpeedSends and m_nSentSpeed
  std::condition_variable m_speedSent;  // m_nSpeedSends went down
  SpeedEdit m_speedEdit;
  int m_nSpeedSends = 0;   // pending speeds taken and being sent
  // By effect type: the speed the worker sent that the effect's speed
  // register still holds (the member says otherwise until a save); -1 none.
  int m_nSentSpeed[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  DWORD m_dwWorkerId = 0;
  HANDLE m_hEvent = nullptr;  // auto-reset: a speed was set
  HANDLE m_hStop = nullptr;   // manual-reset: the controller is going
  HANDLE m_hThread = nullptr;
};
