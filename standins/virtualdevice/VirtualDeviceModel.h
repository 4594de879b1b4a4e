#pragma once
// The virtual 72xx device: the chip's register space, its ten GPIO pins, the
// I2C slaves behind it (the configuration memory at 0x50/0x51 and the LED
// micro-controller at 0x3A), the audio features, the filter driver's control
// device, the vendor HID interface, the capture endpoint and mixer line, and
// the button reports.
//
// Plain C++ over fixed-size state: no platform calls, no allocation after
// construction, no exceptions. The model is not locked: its host serialises
// every call. Time and thread identities come from the host with each call.
#include <cstddef>
#include <cstdint>

#include "standins/virtualdevice/VirtualSoundModel.h"

#include "standins/virtualdevice/LedMicroController.h"

namespace vdev {

// Results of the model's operations.
enum Result : int {
  kOk = 0,
  kNotPresent = 1,    // the device (or the addressed part of it) is not there
  kFailed = 2,        // the device refused the request
  kNoData = 3,        // accepted, nothing returned
  kBadArgument = 4,   // a length, index or pointer that the device cannot take
  kNotSupported = 5,  // the device has no such function
  kInjected = 6,      // failed on purpose by fault injection
};

constexpr uint16_t kDefaultVendorId = 0x1D6F;
constexpr uint16_t kDefaultProductId = 0x72A4;
constexpr uint16_t kDefaultVersion = 0x0100;
constexpr int kTextChars = 260;
constexpr int kHardwareIdsChars = 512;  // a list of zero-terminated IDs, ended by an empty one

constexpr uint32_t kRegisterSpace = 0x10000;
constexpr int kGpioCount = 10;
constexpr int kI2CMemorySize = 256;
constexpr int kButtonReportSize = 5;
constexpr int kMaxHandles = 64;
constexpr int kMaxNotifyWindows = 16;
constexpr int kLogCapacity = 8192;
constexpr int kOperationChars = 48;
constexpr int kMaxFaults = 16;
constexpr int kButtonQueueSize = 64;

// Chip registers the model gives a meaning to.
constexpr uint16_t kRegFunction = 0x100;  // bit 0 LED bracket, bit 2 EQ enable, bit 7 3D enable
constexpr uint8_t kFunctionEQEnable = 0x04;
constexpr uint8_t kFunction3DEnable = 0x80;

// I2C slaves.
constexpr uint8_t kSlaveConfigMemory = 0x50;  // 0x8D gains-valid flag, 0x8E selected preset
constexpr uint8_t kSlavePresetMemory = 0x51;  // four 16-byte stored equalizer presets
constexpr uint8_t kSlaveLedController = 0x3A;

// Audio command packets.
constexpr int kAudioPacketSize = 286;
constexpr int kAudioReply1 = 2;    // first reply area, 132 bytes
constexpr int kAudioReply2 = 134;  // second reply area, 152 bytes
constexpr uint8_t kFeatureEnc = 4;
constexpr uint8_t kFeatureVoiceMagic = 7;
constexpr uint8_t kSubSetOnOff = 0;
constexpr uint8_t kSubSetCommand = 2;
constexpr uint8_t kSubGetAll = 8;
constexpr int kEncParamSize = 16;
constexpr int kVirtual7ch1BlockSize = 68;

// Filter-driver control codes and their block.
constexpr uint32_t kIoctlParam = 0x223028;
constexpr uint32_t kIoctlQuery = 0x223190;
constexpr uint32_t kIoctlSetEffect = 0x8232008;
constexpr uint32_t kIoctlApply = 0x8232000;
#pragma pack(push, 1)
struct ExtensionParamBlock {
  uint16_t selector;
  uint16_t index;
  uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(ExtensionParamBlock) == 8, "ExtensionParamBlock is 8 bytes");

// HID command report: report ID, marker, two arguments, command code.
#pragma pack(push, 1)
struct HidCommandReport {
  uint8_t reportId;
  uint8_t marker;  // 0x60, 0x00 for the commit report
  uint8_t arg1;
  uint8_t arg2;
  uint8_t command;
};
#pragma pack(pop)
constexpr uint8_t kHidMarker = 0x60;
constexpr uint8_t kHidSelectRegister = 0x10;
constexpr uint8_t kHidWriteRegister = 0x20;
constexpr uint8_t kHidReadGpio = 0x30;
constexpr uint8_t kHidWriteGpio = 0x3C;  // GPIO 8 and 9 in bits 0 and 1
constexpr uint16_t kHidReportLength = 65;

// Interface classes the model announces.
struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
bool SameGuid(const Guid& a, const Guid& b);
extern const Guid kGuidHidInterface;     // {4D1E55B2-F16F-11CF-88CB-001111000030}
extern const Guid kGuidAudioInterface;   // KSCATEGORY_AUDIO {6994AD04-93EF-11D0-A3CC-00A0C9223196}
extern const Guid kGuidCaptureInterface; // KSCATEGORY_CAPTURE {65E8773D-8F56-11D0-A3B9-00A0C9223196}
extern const Guid kGuidClassHid;         // setup class HIDClass
extern const Guid kGuidClassMedia;       // setup class MEDIA
extern const Guid kGuidClassUsb;         // setup class USB

// Decoys: other devices present on the machine. Bits of the decoy mask.
enum Decoy : uint32_t {
  kDecoyHidMouse = 1u << 0,      // a HID mouse, VID_845E&PID_0001
  kDecoyHidKeyboard = 1u << 1,   // a HID keyboard, VID_845E&PID_0002
  kDecoyOtherVendor = 1u << 2,   // another vendor's USB audio device with a capture endpoint
  kDecoySameVendorHid = 1u << 3, // a HID interface of the same vendor with another product ID
  kDecoyAll = 0xF,
};

// One present device of the enumeration.
struct PresentDeviceEntry {
  Guid setupClass;
  wchar_t hardwareIds[kHardwareIdsChars];  // zero-terminated IDs, then an empty one
  wchar_t instanceId[kTextChars];
};

// One interface of a HID device the model can open.
struct HidInterfaceEntry {
  wchar_t path[kTextChars];
  uint16_t vendorId, productId, version;
  uint16_t usage, usagePage;
  uint16_t inputLength, outputLength, featureLength;
  bool isDevice;  // the virtual device's own interface, not a decoy
};

// A device-change message to deliver to the registered windows.
struct DeviceChange {
  bool arrival;
  Guid interfaceClass;
  wchar_t path[kTextChars];
};

struct CallLogEntry {
  char operation[kOperationChars];
  uint32_t args[4];
  uint32_t threadId;
  uint32_t timeMs;
  uint32_t timeout;   // the time-out argument of I2C and LED calls, else 0
  uint32_t reportId;  // the report ID (device index) of I2C and LED calls, else 0
};

// Which LED memory access a fault aimed at one address fails.
enum LedEepromFault { kLedFailPointerWrite = 1, kLedFailRead = 2 };

struct Counters {
  uint32_t hidOutputReports;
  uint32_t hidInputReports;
  uint32_t commitReports;     // five zero bytes, over HID or DLLQX_SetOutputReport
  uint32_t sdkOutputReports;  // reports sent through DLLQX_SetOutputReport
  uint32_t controlRequests;
  uint32_t audioCommands;
  uint32_t buttonReports;     // delivered to a callback
  uint32_t i2cWrites;
  uint32_t i2cReads;
};

// Audio feature state, as tests read it back.
struct FeatureState {
  int32_t encOn;
  int32_t encLevel;            // bytes 8-11 of the ENC parameter block (derived)
  uint8_t encParams[kEncParamSize];
  int32_t voiceMagicOn;
  int32_t voiceMagicEnable;    // from the last set-command block
  int32_t voiceMagicLevel;
  int32_t virtual7ch1On;
  float virtual7ch1Scalar;
  float virtual7ch1Distance[8];
  float virtual7ch1Angle[8];
  int32_t virtual7ch1BlockEnable;
  uint32_t virtual7ch1Blocks;  // speaker-field blocks received
  uint32_t environmentEffect;  // last SET_EFFECT value
  uint32_t appliedValue;       // last APPLY value
  uint32_t applyCount;
  uint32_t extensionParams[8]; // PARAM index 0-7
  int32_t eqOn;                // register 0x100 bit 2 (derived)
  int32_t d3On;                // register 0x100 bit 7 (derived)
  uint16_t activeVendorId, activeProductId;  // last DLLQX_SetActive_Device that matched
};

// The capture endpoint and the mixer of the device's microphone.
struct MicrophoneState {
  uint32_t volumeStep;    // 0 .. kVolumeSteps - 1
  int32_t muted;
  int32_t autoGain;
  int32_t autoGainPresent;
};
constexpr uint32_t kVolumeSteps = 101;
constexpr int32_t kMixerVolumeMax = 65535;
constexpr uint32_t kMixerVolume = 0x50030001;
constexpr uint32_t kMixerMute = 0x20010002;
constexpr uint32_t kMixerMux = 0x70010001;
constexpr uint32_t kLineDestinationWaveIn = 7;  // MIXERLINE_COMPONENTTYPE_DST_WAVEIN
constexpr uint32_t kLineSourceMicrophone = 0x1003;

// Signature of the button-report callback that a scan delivers to (the
// Windows API calling convention is the host's business).
using ButtonCallback = void*;

class VirtualDevice {
 public:
  VirtualDevice();

  // Power-on: every register, memory, pin and feature back to its first
  // value, identity and decoys default, plugged with the HID interface, driver
  // installed, faults, log and counters cleared, the button scan stopped.
  // Window registrations are the system's and stay.
  void Reset();

  // ---- calls, log and faults ----
  // Logs the operation and tells whether an armed fault fails it (then true).
  bool Enter(const char* operation, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
             uint32_t threadId, uint32_t timeMs, uint32_t timeout = 0, uint32_t reportId = 0);
  void FailNext(const char* operation, int count);
  // The next count pointer writes of address (kind kLedFailPointerWrite), or
  // reads of 0xE1 while the pointer is at address (kLedFailRead), fail;
  // count 0 disarms.
  void FailLedEepromAt(uint8_t address, int kind, int count);
  // The next count calls of the operation are held up ms milliseconds before
  // they act; TakeDelay gives the hold-up owed by one call (0 when none).
  // A hold (ms kHoldUntilReleased) waits for the host's release instead; calls
  // made on exceptThread (the thread that armed it) pass a hold by and leave it armed.
  void DelayNext(const char* operation, uint32_t ms, int count, uint32_t exceptThread = 0);
  uint32_t TakeDelay(const char* operation, uint32_t threadId = 0);
  // The next count HID output reports that write the register (the write
  // command after its select) are held up ms milliseconds before they act;
  // TakeReportDelay gives the hold-up owed by one report (0 when none).
  void DelayReportTo(uint16_t reg, uint32_t ms, int count, uint32_t exceptThread = 0);
  uint32_t TakeReportDelay(const uint8_t* report, uint32_t length, uint32_t threadId = 0);
  void LeaveProbeUnanswered(int count) { probeUnanswered_ = count < 0 ? 0 : count; }
  void ControlAnswersNoData(int count) { controlNoData_ = count < 0 ? 0 : count; }
  uint32_t CallCount() const { return logTotal_; }
  // Entry of call number index (0 = the oldest still kept); false when gone.
  bool Call(uint32_t index, CallLogEntry& entry) const;
  uint32_t FirstKeptCall() const { return logTotal_ > kLogCapacity ? logTotal_ - kLogCapacity : 0; }
  void ClearCallLog() { logTotal_ = 0; }
  const Counters& GetCounters() const { return counters_; }

  // ---- identity and presence ----
  // firstHardwareId null or empty: "USB\VID_%04X&PID_%04X&REV_0100&MI_00".
  int SetIdentity(uint16_t vendorId, uint16_t productId, const wchar_t* firstHardwareId);
  void SetDecoys(uint32_t mask) { decoys_ = mask & kDecoyAll; }
  // The description of the device's own microphone (its friendly name, and its
  // mixer's product name up to 31 characters); null or empty: the default.
  void SetCaptureDescription(const wchar_t* description);
  void SetDriverInstalled(bool installed) { driverInstalled_ = installed; }
  void SetReportLengths(uint16_t inputLength, uint16_t outputLength);
  bool Plugged() const { return plugged_; }
  bool HidPresent() const { return plugged_ && hidPresent_; }
  // Plug, unplug and the HID interface coming and going; each fills the
  // device-change messages that the host delivers (at most 2). Returns their count.
  int Plug(bool withHid, DeviceChange* changes);
  int Unplug(DeviceChange* changes);
  int SetHidPresent(bool present, DeviceChange* changes);

  // ---- enumeration ----
  int PresentDeviceCount() const;
  bool PresentDevice(int index, PresentDeviceEntry& entry) const;
  int InterfaceCount(const Guid& interfaceClass) const;
  bool InterfacePath(const Guid& interfaceClass, int index, wchar_t* path, int chars) const;
  // The upper-case path a device-change message names for an interface.
  void NotificationPath(const Guid& interfaceClass, wchar_t* path, int chars) const;

  // ---- HID interface ----
  int HidInterfaceCount() const;
  bool HidInterface(int index, HidInterfaceEntry& entry) const;
  int HidOpen(const wchar_t* path, uint32_t& handle);
  int HidClose(uint32_t handle);
  int HidAttributes(uint32_t handle, uint16_t& vendorId, uint16_t& productId, uint16_t& version);
  int HidCaps(uint32_t handle, uint16_t& usage, uint16_t& usagePage, uint16_t& inputLength,
              uint16_t& outputLength, uint16_t& featureLength);
  int HidSetOutputReport(uint32_t handle, const uint8_t* report, uint32_t length);
  int HidGetInputReport(uint32_t handle, uint8_t* report, uint32_t length);

  // ---- filter driver's control device ----
  int ControlOpen(const wchar_t* path, uint32_t& handle);
  int ControlClose(uint32_t handle);
  int ControlRequest(uint32_t handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t& returned);

  // ---- what the SDK library reaches ----
  int SetActiveDevice(uint16_t vendorId, uint16_t productId);
  int AudioCommand(uint8_t* packet, int length);
  int SetEncParameters(const uint8_t* block);
  int SetVirtual7ch1OnOff(int enable);
  int SetVirtual7ch1(const uint8_t* block);
  int SetVirtual7ch1Scalar(float scalar);
  int SetFunctionBit(uint8_t mask, int on);  // EQ and 3D switches in register 0x100
  int GetFunctionBit(uint8_t mask, int& on);
  int ReadRegister(uint16_t reg, uint8_t& value);
  int WriteRegister(uint16_t reg, uint8_t value);
  int SdkOutputReport(const uint8_t* data, int length);
  int WriteI2C(uint8_t slave, uint8_t reg, const uint8_t* data, int count);
  int ReadI2C(uint8_t slave, uint8_t reg, uint8_t* data, int count);
  int SetGpioModes(const uint8_t* modes, int count);
  int SetGpioMode(uint8_t pin, uint8_t mode);
  int SetGpioLevel(uint8_t pin, uint8_t level);
  int GetGpioLevel(uint8_t pin, uint8_t& level) const;
  LedMicroController& Led() { return led_; }

  // ---- button reports ----
  // Starts (callback and start non-zero) or stops the scan; the first report
  // of a scan is the current levels.
  int ScanButtons(uint16_t vendorId, uint16_t productId, ButtonCallback callback, int start);
  // The external level of an input pin (a button or switch); a change queues a report.
  int SetGpioInput(uint8_t pin, uint8_t level);
  int QueueButtonReport(const uint8_t* report);
  // Takes the next report to deliver with its callback and IDs; false when none.
  bool TakeButtonReport(uint8_t* report, ButtonCallback& callback, uint16_t& vendorId,
                        uint16_t& productId);
  void CountButtonReport() { ++counters_.buttonReports; }
  int PendingButtonReports() const { return (scanCallback_ && HidPresent()) ? queueCount_ : 0; }

  // ---- capture endpoint and mixer ----
  int CaptureDeviceCount() const;
  bool CaptureDevice(int index, wchar_t* path, int pathChars, wchar_t* description,
                     int descriptionChars) const;
  int EndpointCount() const;
  bool Endpoint(int index, wchar_t* id, int idChars, wchar_t* friendlyName, int nameChars) const;
  // Endpoints and capture devices are listed in the same order; mixers too.
  int EndpointVolumeStep(int index, uint32_t& step, uint32_t& stepCount);
  int SetEndpointVolumeScalar(int index, float scalar);
  int EndpointMute(int index, int& muted);
  int SetEndpointMute(int index, int muted);
  int EndpointAutoGain(int index, int& enabled);
  int SetEndpointAutoGain(int index, int enabled);
  void SetAutoGainPresent(bool present) { mic_.autoGainPresent = present ? 1 : 0; }
  int MixerCount() const;
  bool Mixer(int index, wchar_t* productName, int chars) const;
  const wchar_t* OwnCaptureDescription() const;
  int MixerSourceCount(int mixer) const;
  int MixerLine(int mixer, int line, uint32_t& componentType, wchar_t* name, int chars) const;
  int MixerGetControl(int mixer, int line, uint32_t controlType, uint32_t& value, int32_t& minimum,
                      int32_t& maximum);
  int MixerSetControl(int mixer, int line, uint32_t controlType, uint32_t value);

  // ---- direct access for tests ----
  uint8_t PeekRegister(uint16_t reg) const { return registers_[reg]; }
  void PokeRegister(uint16_t reg, uint8_t value) { registers_[reg] = value; }
  int PeekI2C(uint8_t slave, uint8_t address, uint8_t& value) const;
  int PokeI2C(uint8_t slave, uint8_t address, uint8_t value);
  int PeekGpio(uint8_t pin, uint8_t& mode, uint8_t& latch, uint8_t& input) const;
  void GetFeatures(FeatureState& state) const;

  // ---- hot-plug and leak checks (VirtualDeviceHotPlug.cpp) ----
  // The n-th call (1 = the next) of the operation unplugs the device just
  // before it is served; n 0 disarms.
  void UnplugAtCall(const char* operation, int n);
  // The device changes of such an unplug, for the host to deliver (at most 2);
  // their count. They are handed out once.
  int TakeUnplugChanges(DeviceChange* changes);
  // Handles opened and not yet closed (a handle that died with an unplug still
  // counts until it is closed).
  int OpenHandleCount() const;
  // Register and GPIO changes still waiting for their commit report, as text
  // ("reg 0x100 reg 0x120 gpio 9"); their number.
  int PendingCommit(char* text, int chars) const;

 private:
  struct Handle {
    bool used;
    bool control;         // a control-device handle, else HID
    int hidIndex;         // index into the HID interface table at open time
    uint32_t generation;  // handles die with an unplug or reset
    HidInterfaceEntry hid;
  };
  struct Fault {
    char operation[kOperationChars];
    int remaining;
    uint32_t delayMs;
    uint32_t exceptThread;  // a hold's arming thread, which it lets by
  };
  bool ledFaultHits(int kind, uint8_t address);
  struct ButtonReport {
    uint8_t bytes[kButtonReportSize];
  };

  uint8_t gpioLevel(int pin) const;
  void currentButtonReport(uint8_t* report) const;
  void queueReport(const uint8_t* report);
  Handle* handle(uint32_t value, bool control);
  uint32_t newHandle(bool control, const HidInterfaceEntry* hid, int hidIndex);
  void powerOnMemories();  // the non-volatile memories: I2C presets, LED EEPROM
  void powerUpChip();      // what a power cycle resets: registers, pins, features
  int processReport(const uint8_t* report);
  void fillDeviceChange(DeviceChange& change, bool arrival, const Guid& cls) const;
  MicrophoneState* microphone(int index);
  int audioEnc(uint8_t* packet);
  int audioVoiceMagic(uint8_t* packet);

  // Identity and presence.
  uint16_t vendorId_ = kDefaultVendorId;
  uint16_t productId_ = kDefaultProductId;
  wchar_t firstHardwareId_[kTextChars] = {};
  uint32_t decoys_ = kDecoyAll;
  wchar_t captureDescription_[kTextChars] = {};  // empty: the default
  bool plugged_ = true;
  bool hidPresent_ = true;
  bool driverInstalled_ = true;
  uint16_t inputLength_ = kHidReportLength;
  uint16_t outputLength_ = kHidReportLength;

  // Chip.
  uint8_t registers_[kRegisterSpace] = {};
  uint8_t gpioMode_[kGpioCount] = {};
  uint8_t gpioLatch_[kGpioCount] = {};
  uint8_t gpioInput_[kGpioCount] = {};
  uint8_t configMemory_[kI2CMemorySize] = {};
  uint8_t presetMemory_[kI2CMemorySize] = {};
  LedMicroController led_;

  // HID protocol: what the next input report answers.
  uint8_t hidLastCommand_ = 0;
  uint16_t hidSelected_ = 0;
  // Logs a read or write of the function register 0x100 by command reports
  // ("Report.ReadRegister", "Report.WriteRegister": register, value) under the
  // thread and time of the report that did it, so that the log shows the LED
  // bracket of the HID path as it shows that of the SDK's register calls.
  void logReportRegister(const char* operation, uint16_t reg, uint8_t value);

  FeatureState features_ = {};
  MicrophoneState mic_ = {};
  MicrophoneState otherMic_ = {};  // the other vendor's microphone

  // Button scan.
  ButtonCallback scanCallback_ = nullptr;
  uint16_t scanVendorId_ = 0, scanProductId_ = 0;
  ButtonReport queue_[kButtonQueueSize] = {};
  int queueHead_ = 0, queueCount_ = 0;

  // Host-visible handles, log, faults, counters.
  Handle handles_[kMaxHandles] = {};
  uint32_t generation_ = 1;
  CallLogEntry log_[kLogCapacity] = {};
  uint32_t logTotal_ = 0;
  Fault faults_[kMaxFaults] = {};
  Fault delays_[kMaxFaults] = {};
  uint16_t reportDelayRegister_ = 0;
  int reportDelayRemaining_ = 0;
  uint32_t reportDelayMs_ = 0;
  uint32_t reportDelayExceptThread_ = 0;
  uint8_t ledFaultAddress_ = 0;
  int ledFaultKind_ = 0;
  int ledFaultRemaining_ = 0;
  int probeUnanswered_ = 0;
  int controlNoData_ = 0;
  Counters counters_ = {};

  // Hot-plug and leak checks.
  void checkUnplugAt(const char* operation);
  void changeWaitsForCommit(int reg, int gpioMask);  // reg -1: none
  void commitArrived() { pendingRegCount_ = 0; pendingGpio_ = 0; }
  char unplugAtOperation_[kOperationChars] = {};
  int unplugAtCount_ = 0;
  DeviceChange unplugChanges_[2] = {};
  int unplugChangeCount_ = 0;
  static constexpr int kMaxPendingRegs = 32;
  uint16_t pendingRegs_[kMaxPendingRegs] = {};
  int pendingRegCount_ = 0;
  uint32_t pendingGpio_ = 0;  // bit n: GPIO n

 public:
  // Recording, playback, endpoint property stores and the audio service.
  VirtualSound sound;
};

}  // namespace vdev
