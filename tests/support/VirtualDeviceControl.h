#pragma once
// Tests' handle on the virtual 72xx device: plug and unplug, identity,
// fault injection, the call log, direct reads and writes, counters and reset.
// Loads VirtualDevice72xx.dll by name (the same module that the stand-in SDK
// library and the virtual device routes use, so all see one device).
// A test that cannot load it should skip itself and say so.
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct LoggedCall {
  std::string operation;  // "Hid.SetOutputReport", "DLLQX_Write_Register_ById", ...
  uint32_t args[4];
  uint32_t threadId;
  uint32_t timeout;   // time-out argument of I2C and LED calls, else 0
  uint32_t reportId;  // report ID of I2C and LED calls, else 0
  uint32_t timeMs;    // when the call was made (millisecond clock)
};

// Which LED memory access FailLedEepromAt fails.
enum LedEepromFault { kLedFailPointerWrite = 1, kLedFailRead = 2 };

struct GpioPin {
  uint8_t mode;   // 0 input, 1 output
  uint8_t latch;  // the level driven
  uint8_t input;  // the level from outside (1 = released button)
};

// Decoy bits of SetDecoys.
constexpr uint32_t kDecoyHidMouse = 1, kDecoyHidKeyboard = 2, kDecoyOtherVendor = 4, kDecoySameVendorHid = 8,
                   kDecoyAll = 15;

class VirtualDeviceControl {
 public:
  // The process's one instance; loads the library on first use.
  static VirtualDeviceControl& Get();
  bool Loaded() const { return loaded_; }

  // Power-on state: plugged with HID, driver installed, default IDs and
  // decoys, faults, log and counters cleared. Window registrations stay.
  int Reset();
  // Plug (with or without the HID interface) and unplug send WM_DEVICECHANGE
  // to the windows registered through the notification route.
  int Plug(bool withHid = true);
  int Unplug();
  int SetHidPresent(bool present);
  bool IsPlugged();
  bool HidPresent();
  int SetIdentity(uint16_t vendorId, uint16_t productId, const wchar_t* firstHardwareId = nullptr);
  int SetDecoys(uint32_t mask);
  int SetDriverInstalled(bool installed);
  int SetReportLengths(uint16_t inputLength, uint16_t outputLength);

  // The next count calls of the operation fail (names as in the call log).
  int FailNext(const char* operation, int count);
  // The next count pointer writes of the address, or reads while the LED
  // memory pointer is at the address, fail.
  int FailLedEepromAt(uint8_t address, LedEepromFault kind, int count);
  // The next count SDK calls of the entry point wait ms before they act.
  int DelayNext(const char* operation, uint32_t ms, int count);
  // The next count HID output reports writing the register wait ms before they act.
  int DelayReportTo(uint16_t reg, uint32_t ms, int count);
  // Holds: the next count SDK calls of the entry point (or HID opens, named
  // "Hid.Open"), or HID output reports writing the register, wait at the
  // device after being logged until ReleaseHeld (a safety limit of two
  // minutes lets them go on by themselves, and HeldRanOut counts them).
  // Calls made on this thread pass a hold by.
  int HoldNext(const char* operation, int count = 1);
  int HoldReportTo(uint16_t reg, int count = 1);
  int ReleaseHeld();
  // Waits until count calls wait at a hold (false after the limit).
  bool WaitHeld(int count = 1, uint32_t timeoutMs = 60000);
  int HeldRanOut();
  int LeaveProbeUnanswered(int count);
  int ControlAnswersNoData(int count);

  std::vector<LoggedCall> Calls();
  // The calls logged from number next on; next moves past them (back to the
  // start after the log was cleared).
  std::vector<LoggedCall> CallsFrom(uint32_t& next);
  std::vector<LoggedCall> CallsOf(const std::string& operation);
  int ClearCallLog();
  // HidOutputReports, HidInputReports, CommitReports, SdkOutputReports,
  // ControlRequests, AudioCommands, ButtonReports, I2CWrites, I2CReads.
  uint32_t Counter(const char* name);

  uint8_t Register(uint16_t reg);
  int SetRegister(uint16_t reg, uint8_t value);
  uint8_t I2C(uint8_t slave, uint8_t address);  // 0x50, 0x51, 0x3A (LED registers)
  int SetI2C(uint8_t slave, uint8_t address, uint8_t value);
  uint8_t LedEeprom(uint8_t address);
  int SetLedEeprom(uint8_t address, uint8_t value);
  uint8_t LedStep();
  uint8_t LedBrightness();
  GpioPin Gpio(uint8_t pin);
  int SetGpioInput(uint8_t pin, uint8_t level);
  int QueueButtonReport(const std::array<uint8_t, 5>& report);
  // 0 once every queued button report has been handed to its callback.
  int WaitButtonReports(uint32_t timeoutMs = 60000);

  // EncOn, EncLevel, VoiceMagicOn, VoiceMagicEnable, VoiceMagicLevel,
  // Virtual7ch1On, Virtual7ch1BlockEnable, Virtual7ch1Blocks,
  // EnvironmentEffect, AppliedValue, ApplyCount, ExtensionParam0..7, EqOn,
  // 3DOn, ActiveVendorId, ActiveProductId. -1 for an unknown name.
  int32_t Feature(const char* name);
  // Virtual7ch1Scalar, Distance0..7, Angle0..7.
  float FeatureFloat(const char* name);
  std::array<uint8_t, 16> EncParams();

  // The device's own microphone (the last capture endpoint while plugged).
  uint32_t MicrophoneStep();
  bool MicrophoneMuted();
  bool MicrophoneAutoGain();
  int SetAutoGainPresent(bool present);

  // WM_DEVICECHANGE to every registered window, as a plug of another device would.
  int InjectDeviceChange(bool arrival, const GUID& interfaceClass, const std::wstring& path);

  // ---- Hot-plug and leak checks (VirtualDeviceHotPlug.cpp) ----
  // Device-change messages come from the device's own thread: pumps this
  // thread's messages until every queued one has been received (false when
  // that takes longer than the limit, a safety net for a stuck run).
  bool PumpDeviceChanges(uint32_t timeoutMs = 60000);
  // The next count device-change messages are dropped.
  int DropDeviceChanges(int count);
  // The n-th call (1 = the next) of the operation unplugs the device first.
  int UnplugAtCall(const char* operation, int n);
  int OpenHandleCount();
  // Register and GPIO changes waiting for their commit report ("" when none).
  std::string PendingCommit();

 private:
  VirtualDeviceControl();
  void* proc(const char* name) const;

  HMODULE module_ = nullptr;
  bool loaded_ = false;
};

// Lets the held calls go when it goes, so that a test stopped early leaves
// none held.
struct ReleaseHeldAtExit {
  ReleaseHeldAtExit() = default;
  ReleaseHeldAtExit(const ReleaseHeldAtExit&) = delete;
  ReleaseHeldAtExit& operator=(const ReleaseHeldAtExit&) = delete;
  ~ReleaseHeldAtExit() { VirtualDeviceControl::Get().ReleaseHeld(); }
};

// How an act went while calls waited at a hold.
struct HeldAct {
  bool returnedWhileHeld = false;  // the act returned before the held calls were let go
  bool ranOut = false;             // a held call went on by the safety limit instead
};

// Runs act on this thread while calls wait at a hold, then lets them go
// (release, else the device's ReleaseHeld). An act that itself waits for a
// held call, as one that must come after it does, cannot return while it is
// held: a second thread lets the calls go once this thread has made no device
// call for quietMs since act began, the least time the act is given with the
// calls held.
HeldAct ActWhileHeld(const std::function<void()>& act, uint32_t quietMs = 2000,
                     const std::function<void()>& release = {});

}  // namespace testsupport
