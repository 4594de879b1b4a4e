#pragma once
// VirtualDevice72xx.dll: the virtual 72xx device in a library of its own, so
// that one device state serves everything in the process that talks to it
// (the stand-in SDK library, the virtual side of the device routes, tests).
// Load it by name ("VirtualDevice72xx.dll", beside the programs) and resolve
// the exports below with GetProcAddress; code outside standins/ declares the
// pointer types itself from the declarations here (it does not include this file).
//
// Every export is extern "C", __cdecl, undecorated. Every call takes the one
// lock of the device, so any thread may call at any time; callbacks and
// window messages are delivered with the lock released. Results are int:
//   0 done, 1 not present (device unplugged, HID interface absent, no such
//   path/handle/index), 2 refused by the device, 3 accepted but no data,
//   4 bad argument (length, index, null pointer), 5 not supported,
//   6 failed on purpose (fault injection).
// Texts are wide, zero-terminated, truncated to the given buffer (chars).
//
// Power-on state (VDev_Reset, and when the DLL loads): vendor 0x1D6F, product
// 0x72A4, first hardware ID "USB\VID_1D6F&PID_72A4&REV_0100&MI_00", plugged
// with its HID interface, filter driver installed, all decoys present, HID
// report lengths 65/65; register 0x100 = 0x05, 0x120-0x129 flat gains (1024),
// 0x18A = 0x01, 0x18B = 0x18C = 0x88, 0x1CD = 0x1CE = 0xAA, others 0; GPIO
// all inputs, latches 0, external levels 1 (released); I2C 0x50: 0x8D = 0x01,
// 0x8E = 0x10; 0x51: four stored presets (1 flat, 4 with 3D on), rest 0xFF;
// LED controller 0x3A: factory EEPROM, rainbow running; ENC off, level 15;
// virtual 7.1 off, scalar 2.0; microphone at step 75 of 101, unmuted,
// automatic gain present and off. Re-plugging powers the chip up again
// (registers, pins, features) but keeps the I2C memories and LED EEPROM.
//
#include <windows.h>

#include <cstdint>

#ifdef VDEV_BUILDING_DLL
#define VDEV_API extern "C" __declspec(dllexport)
#else
#define VDEV_API extern "C" __declspec(dllimport)
#endif

extern "C" {
// The button-report callback of a scan (Windows API calling convention).
typedef int(__stdcall* VDevButtonCallback)(uint16_t vendorId, uint16_t productId, uint8_t* report,
                                           uint32_t reserved1, uint32_t reserved2);
}

// ---- Tests: presence, identity, faults, log, direct access ----

// Power-on state; faults, holds, log and counters cleared (held calls let go),
// the button scan stopped.
// Window registrations are the system's and are kept.
VDEV_API int VDev_Reset(void);
// Arrival of the audio interface, then of the HID interface (withHid): each
// registered window gets WM_DEVICECHANGE. Nothing happens when already plugged.
VDEV_API int VDev_Plug(int withHid);
// Removal of the HID interface, then of the audio one; open handles die.
VDEV_API int VDev_Unplug(void);
// The HID interface alone comes or goes; the device stays plugged. 1 when unplugged.
VDEV_API int VDev_SetHidPresent(int present);
VDEV_API int VDev_IsPlugged(int* plugged, int* hidPresent);
// firstHardwareId null or empty: "USB\VID_%04X&PID_%04X&REV_0100&MI_00".
VDEV_API int VDev_SetIdentity(uint16_t vid, uint16_t pid, const wchar_t* firstHardwareId);
// Other devices present, listed before the device: 1 a HID mouse
// VID_845E&PID_0001, 2 a HID keyboard VID_845E&PID_0002, 4 another vendor's
// audio device VID_0ACE&PID_1234 (hardware ID of the same length, its own
// microphone listed first), 8 a HID interface VID_1D6F&PID_7201 (same vendor,
// other product). All on at power-on.
VDEV_API int VDev_SetDecoys(uint32_t mask);
// The description (and friendly name) of the device's own microphone, up to
// 259 characters; its mixer's product name is the first 31 of them. Null or
// empty: the default, "Microphone (72xx USB Audio)". Reset brings the default back.
VDEV_API int VDev_SetCaptureDescription(const wchar_t* description);
// Without the driver the control device does not open.
VDEV_API int VDev_SetDriverInstalled(int installed);
// The input and output report lengths that the HID caps report (65 and 65).
VDEV_API int VDev_SetReportLengths(uint16_t inputLength, uint16_t outputLength);
// The next count calls of the named operation fail with 6; count 0 disarms.
// Names are those of the call log: "Hid.Open", "Hid.GetAttributes",
// "Hid.GetCaps", "Hid.SetOutputReport", "Hid.GetInputReport", "Hid.List",
// "Control.Open", "Control.IoControl", "Enum.ListPresentDevices",
// "Enum.ListInterfaces", "Notify.Register", "Endpoint.*", "Mixer.*" and the
// SDK entry points by name ("DLLQX_Write_Register_ById"...).
VDEV_API int VDev_FailNext(const char* operation, int count);
// A fault aimed at one LED memory address: kind 1 fails the next count writes
// of address to the LED controller's pointer register 0xE1 (the pointer stays
// where it was), kind 2 the next count reads of 0xE1 while the pointer is at
// address; both with 2. Count 0 disarms; any other kind: 4.
VDEV_API int VDev_FailLedEepromAt(uint8_t address, int kind, int count);
// The next count SDK calls of the named entry point wait ms milliseconds
// (after being logged, without the device's lock) before they act.
VDEV_API int VDev_DelayNext(const char* operation, uint32_t ms, int count);
// The next count HID output reports that write the register (the write
// command, to the register its select report chose) wait ms milliseconds
// (after being logged as "Hid.SetOutputReport", without the device's lock)
// before they act; count 0 disarms.
VDEV_API int VDev_DelayReportTo(uint16_t reg, uint32_t ms, int count);
// Holds: the next count SDK calls of the named entry point (HoldNext), or HID
// output reports writing the register as for DelayReportTo (HoldReportTo),
// wait after being logged, without the device's lock, until VDev_ReleaseHeld;
// count 0 disarms. Calls made on the thread that armed the hold pass it by and
// leave it armed, so that the thread that must release is never held. As a
// safety net a held call goes on by itself after two minutes, and is counted.
VDEV_API int VDev_HoldNext(const char* operation, int count);
VDEV_API int VDev_HoldReportTo(uint16_t reg, int count);
// Lets every call waiting at a hold go on; the number let go.
VDEV_API int VDev_ReleaseHeld(void);
// Calls waiting at a hold now, and calls that went on after the safety limit
// since the reset.
VDEV_API int VDev_GetHeld(int* waiting, int* ranOut);
// The next count probes (audio command 4/0 with value 0) fail with 2.
VDEV_API int VDev_LeaveProbeUnanswered(int count);
// The next count PARAM or QUERY requests succeed with 0 bytes returned and
// the output buffer untouched.
VDEV_API int VDev_ControlAnswersNoData(int count);
// Calls logged since the reset (total) and the number of the oldest still kept
// (8192 are kept).
VDEV_API int VDev_GetCallCount(uint32_t* total, uint32_t* firstKept);
// Operation name, four arguments and the calling thread of call number index.
VDEV_API int VDev_GetCall(uint32_t index, char* operation, int operationChars, uint32_t* args /*[4]*/,
                          uint32_t* threadId);
// The same with six arguments (args[4] the time-out and args[5] the report ID
// of the I2C and LED calls, else 0) and the time of the call in milliseconds
// (a free-running clock of millisecond resolution).
// Besides the calls, the log holds an entry for each read or write of the
// function register 0x100 by command reports ("Report.ReadRegister",
// "Report.WriteRegister" with register and value), right after the report
// that did it, with its thread and time.
VDEV_API int VDev_GetCallEx(uint32_t index, char* operation, int operationChars, uint32_t* args /*[6]*/,
                            uint32_t* threadId, uint32_t* timeMs);
VDEV_API int VDev_ClearCallLog(void);
// Counters since the reset: HidOutputReports, HidInputReports, CommitReports
// (five zero bytes over HID or DLLQX_SetOutputReport), SdkOutputReports,
// ControlRequests, AudioCommands, ButtonReports (delivered), I2CWrites, I2CReads.
VDEV_API int VDev_GetCounter(const char* name, uint32_t* value);
// Direct access, no protocol, also while unplugged.
VDEV_API int VDev_ReadRegister(uint16_t reg, uint8_t* value);
VDEV_API int VDev_WriteRegister(uint16_t reg, uint8_t value);
// Slaves 0x50, 0x51 (memories) and 0x3A (the LED controller's registers).
VDEV_API int VDev_ReadI2C(uint8_t slave, uint8_t address, uint8_t* value);
VDEV_API int VDev_WriteI2C(uint8_t slave, uint8_t address, uint8_t value);
VDEV_API int VDev_ReadLedEeprom(uint8_t address, uint8_t* value);
VDEV_API int VDev_WriteLedEeprom(uint8_t address, uint8_t value);
// The LED step and brightness last set through the SDK.
VDEV_API int VDev_GetLedSettings(uint8_t* step, uint8_t* brightness);
// Mode (0 input, 1 output), driven latch and external level of a pin. A pin
// reads as its latch when an output, as its external level when an input.
VDEV_API int VDev_GetGpio(uint8_t pin, uint8_t* mode, uint8_t* latch, uint8_t* input);
// External level of a pin (a button or switch; 1 = released at power-on). A
// change of an input pin queues a button report while a scan runs.
VDEV_API int VDev_SetGpioInput(uint8_t pin, uint8_t level);
// Queues a raw 5-byte button report; 1 when no scan runs or the device is away.
VDEV_API int VDev_QueueButtonReport(const uint8_t* report /*[5]*/);
// 0 once every queued report has been delivered and returned from its callback; 2 on time-out.
VDEV_API int VDev_WaitButtonReports(uint32_t timeoutMs);
// Feature state by name: EncOn, EncLevel, VoiceMagicOn, VoiceMagicEnable,
// VoiceMagicLevel, Virtual7ch1On, Virtual7ch1BlockEnable, Virtual7ch1Blocks
// (speaker-field blocks received), EnvironmentEffect (last SET_EFFECT),
// AppliedValue, ApplyCount, ExtensionParam0..7, EqOn, 3DOn, ActiveVendorId,
// ActiveProductId. 1 for an unknown name.
VDEV_API int VDev_GetFeatureValue(const char* name, int32_t* value);
// Virtual7ch1Scalar, Distance0..7, Angle0..7 (of the last speaker-field block).
VDEV_API int VDev_GetFeatureFloat(const char* name, float* value);
// The 16-byte noise-cancellation parameter block.
VDEV_API int VDev_GetEncParams(uint8_t* block /*[16]*/);

// ---- Virtual side of the enumeration route ----

// Present devices: a system device without hardware IDs, the decoys, then
// the device (while plugged): composite parent "USB\VID_1D6F&PID_72A4&REV_0100",
// audio function (the first hardware ID), HID function (while present).
// -1 when a fault fails "Enum.ListPresentDevices".
VDEV_API int VDev_EnumDeviceCount(void);
// hardwareIds: zero-terminated IDs ended by an empty one (whole IDs only).
VDEV_API int VDev_EnumDevice(int index, GUID* setupClass, wchar_t* hardwareIds, int idChars, wchar_t* instanceId,
                             int instanceChars);
// Interfaces of GUID_DEVINTERFACE_HID, KSCATEGORY_AUDIO and KSCATEGORY_CAPTURE;
// 0 for any other class; -1 when a fault fails "Enum.ListInterfaces".
VDEV_API int VDev_InterfaceCount(const GUID* interfaceClass);
VDEV_API int VDev_InterfacePath(const GUID* interfaceClass, int index, wchar_t* path, int chars);

// ---- Virtual side of the HID route ----

// Present HID interfaces, decoys first; -1 when a fault fails "Hid.List".
VDEV_API int VDev_HidInterfaceCount(void);
// Lower-case paths, the device's "\\?\hid#vid_1d6f&pid_72a4&mi_03#7&1a2b3c4d&0&0000#{4d1e55b2-...}".
VDEV_API int VDev_HidInterfacePath(int index, wchar_t* path, int chars);
// Any listed interface opens (decoys too); the path compares without case.
VDEV_API int VDev_HidOpen(const wchar_t* path, uint32_t* handle);
VDEV_API int VDev_HidClose(uint32_t handle);
VDEV_API int VDev_HidGetAttributes(uint32_t handle, uint16_t* vid, uint16_t* pid, uint16_t* version);
// The device: usage page 0xFF00, usage 1, input and output 65 bytes, feature 0.
VDEV_API int VDev_HidGetCaps(uint32_t handle, uint16_t* usage, uint16_t* usagePage, uint16_t* inputLength,
                             uint16_t* outputLength, uint16_t* featureLength);
// The length must be the output report length and byte 0 the report ID 0
// (else 4); decoys refuse (2). Logged with handle, length, bytes 1-4 packed
// (byte 1 lowest).
VDEV_API int VDev_HidSetOutputReport(uint32_t handle, const uint8_t* report, uint32_t length);
// The length must be the input report length, byte 0 the report ID 0. After
// a select-register report byte 2 is the register; after a GPIO report byte 2
// holds GPIO 0-7 and bits 0-1 of byte 3 GPIO 8-9 (bits 2-7 of byte 3 are not GPIO).
VDEV_API int VDev_HidGetInputReport(uint32_t handle, uint8_t* report, uint32_t length);

// ---- Virtual side of the control route ----

// Opens "\\.\Class#KestinLink&%04X&%04X" of the current IDs (no case) while
// the device is plugged and the driver installed; else 1.
VDEV_API int VDev_ControlOpen(const wchar_t* path, uint32_t* handle);
VDEV_API int VDev_ControlClose(uint32_t handle);
// 0x223028 PARAM (8 in, 8 out; selector 1, index 0-7: stores the value and
// answers it), 0x223190 QUERY (8 in, 8 out; answers the environment effect),
// 0x8232008 SET_EFFECT (4 in; 0-4), 0x8232000 APPLY (4 in). Any other code,
// size or value: 2. in and out may be one buffer. Logged with handle, code,
// inSize, outSize.
VDEV_API int VDev_ControlIoControl(uint32_t handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                                   uint32_t outSize, uint32_t* returned);

// ---- Virtual side of the notification route ----

VDEV_API int VDev_NotifyRegister(HWND window, uint32_t* token);
VDEV_API int VDev_NotifyUnregister(uint32_t token);
// Sends WM_DEVICECHANGE (DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE) with a
// DEV_BROADCAST_DEVICEINTERFACE_W to every registered window, with SendMessageW
// on the calling thread. Plug and unplug send the same with upper-case paths
// "\\?\HID#VID_1D6F&PID_72A4&MI_03#7&1A2B3C4D&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"
// and "\\?\USB#VID_1D6F&PID_72A4&MI_00#6&2C1F3E5A&0&0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\global".
VDEV_API int VDev_InjectDeviceChange(int arrival, const GUID* interfaceClass, const wchar_t* path);

// ---- Hot-plug and leak checks ----
// Device-change messages (plug, unplug, HID coming and going, injected) are
// sent from the device's own notification thread, one after the other, so a
// window receives them when its thread pumps messages.
// The next count messages are dropped instead of sent.
VDEV_API int VDev_DropDeviceChanges(int count);
// Messages queued or being sent; 0 once every one has been received.
VDEV_API int VDev_DeviceChangesPending(void);
// The n-th call (1 = the next) of the operation unplugs the device just
// before it is served (names as in the call log); n 0 disarms.
VDEV_API int VDev_UnplugAtCall(const char* operation, int n);
// Handles of the HID and control routes opened and not closed yet.
VDEV_API int VDev_OpenHandleCount(void);
// Register and GPIO changes still waiting for their commit report, as text
// ("reg 0x100 gpio 9") into text; their number.
VDEV_API int VDev_GetPendingCommit(char* text, int chars);

// ---- Capture endpoint and mixer (for the audio-endpoint route) ----
// Capture devices, endpoints and mixers are one list each, in the same order:
// the other vendor's microphone first (decoy 4), then the device's own while
// plugged: description, friendly name and mixer product name
// "Microphone (72xx USB Audio)", interface path
// "\\?\usb#vid_1d6f&pid_72a4&mi_00#6&2c1f3e5a&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\global".
// Counts are -1 when a fault fails "Endpoint.ListCaptureDevices",
// "Endpoint.ListEndpoints" or "Mixer.List".

VDEV_API int VDev_CaptureDeviceCount(void);
VDEV_API int VDev_GetCaptureDevice(int index, wchar_t* interfacePath, int pathChars, wchar_t* description,
                                   int descChars);
VDEV_API int VDev_EndpointCount(void);
VDEV_API int VDev_GetEndpoint(int index, wchar_t* id, int idChars, wchar_t* friendlyName, int nameChars);
// Step 0-100 of 101 steps.
VDEV_API int VDev_EndpointGetVolumeStep(int index, uint32_t* step, uint32_t* stepCount);
// 0.0-1.0 (else 4), to the nearest step.
VDEV_API int VDev_EndpointSetVolumeScalar(int index, float scalar);
VDEV_API int VDev_EndpointGetMute(int index, int* muted);
VDEV_API int VDev_EndpointSetMute(int index, int muted);
// 5 when the endpoint has no automatic gain control.
VDEV_API int VDev_EndpointGetAutoGain(int index, int* enabled);
VDEV_API int VDev_EndpointSetAutoGain(int index, int enabled);
// Whether the device's own microphone has an automatic gain control (it has at power-on).
VDEV_API int VDev_SetAutoGainPresent(int present);
VDEV_API int VDev_MixerCount(void);
VDEV_API int VDev_GetMixer(int index, wchar_t* productName, int chars);
// Sources of the wave-in line: 1 (the microphone); -1 for a bad mixer.
VDEV_API int VDev_MixerGetSourceCount(int mixer);
// Line -1: the wave-in destination (component type 7) with the volume
// (0x50030001, 0-65535) and mute (0x20010002) controls; line 0: its microphone
// source (0x1003) with the boost as a multiplexer (0x70010001, 0/1, the same
// state as the automatic gain).
VDEV_API int VDev_MixerGetLine(int mixer, int line, uint32_t* componentType, wchar_t* name, int chars);
// 5 when the line has no control of that type.
VDEV_API int VDev_MixerGetControl(int mixer, int line, uint32_t controlType, uint32_t* value, int32_t* minimum,
                                  int32_t* maximum);
VDEV_API int VDev_MixerSetControl(int mixer, int line, uint32_t controlType, uint32_t value);

// ---- What the stand-in SDK library calls ----
// Each needs the HID interface present (else 1).

// Logs an SDK call under its entry-point name; 6 when a fault fails it. A
// delay armed for the entry point is waited out before the call returns.
VDEV_API int VDev_SdkEnter(const char* entryPoint, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);
// The same with the call's time-out and report ID logged as well.
VDEV_API int VDev_SdkEnterEx(const char* entryPoint, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
                             uint32_t timeout, uint32_t reportId);
// 1 unless the device with these IDs is plugged (the HID interface need not be).
VDEV_API int VDev_SdkSetActiveDevice(uint16_t vid, uint16_t pid);
// 286-byte packets (else 4). Feature 4 (noise cancellation) and 7 (voice
// magic); sub-commands 0 on/off (int32 at 2), 2 set data, 8 get all (first
// reply area from byte 2: int32 on, then the level or enable and level;
// second from byte 134: the ENC parameter block). Others: 5.
VDEV_API int VDev_SdkAudioCommand(uint8_t* packet, int length);
VDEV_API int VDev_SdkSetEncParameters(const uint8_t* block /*[16]*/);
VDEV_API int VDev_SdkSetVirtual7ch1OnOff(int enable);
// 68-byte speaker field: int32 enable, float distance[8] 0-1.7, float angle[8] 0-2 pi (else 4).
VDEV_API int VDev_SdkSetVirtual7ch1(const uint8_t* block);
VDEV_API int VDev_SdkSetVirtual7ch1Scalar(float scalar);
// Register 0x100: mask 0x04 the equalizer, 0x80 the 3D effect.
VDEV_API int VDev_SdkSetFunctionBit(uint8_t mask, int on);
VDEV_API int VDev_SdkGetFunctionBit(uint8_t mask, int* on);
VDEV_API int VDev_SdkReadRegister(uint16_t reg, uint8_t* value);
VDEV_API int VDev_SdkWriteRegister(uint16_t reg, uint8_t value);
// A HID command report (byte 0 the report ID), at least 5 bytes.
VDEV_API int VDev_SdkOutputReport(const uint8_t* data, int length);
// 1-64 bytes from the register on; slaves 0x50, 0x51, 0x3A, else 2 (no answer).
VDEV_API int VDev_SdkWriteI2C(uint8_t slave, uint8_t reg, const uint8_t* data, int count);
VDEV_API int VDev_SdkReadI2C(uint8_t slave, uint8_t reg, uint8_t* data, int count);
VDEV_API int VDev_SdkSetGpioModes(const uint8_t* modes, int count);
VDEV_API int VDev_SdkSetGpioMode(uint8_t pin, uint8_t mode);
VDEV_API int VDev_SdkSetGpio(uint8_t pin, uint8_t level);
VDEV_API int VDev_SdkGetGpio(uint8_t pin, uint8_t* level);
// LED commands; slave 0x3A, or -1 for the HID slave path. Effect types 1-8;
// single colours for 2 (0x27), 3 (0x2A), 4 (0x2D); palette colours 1-7;
// brightness 0-6.
VDEV_API int VDev_SdkLedMode(int slave, uint8_t effect, uint8_t speed);
VDEV_API int VDev_SdkLedSingleColour(int slave, uint8_t effect, uint8_t red, uint8_t green, uint8_t blue);
VDEV_API int VDev_SdkLedPaletteColour(int slave, uint8_t number, uint8_t red, uint8_t green, uint8_t blue);
VDEV_API int VDev_SdkLedStep(int slave, uint8_t step);
VDEV_API int VDev_SdkLedBrightness(int slave, uint8_t brightness);
// Start (a callback and start non-zero; the IDs must be the device's) or stop
// the scan. Reports go to callback(vid, pid, report, 0, 0) on the device's own
// thread, the current levels first, then one per level change: byte 2 bit n =
// GPIO n (0-7), byte 3 bits 0-1 = GPIO 8 and 9, bytes 0, 1 and 4 zero.
VDEV_API int VDev_SdkScanButtons(uint16_t vid, uint16_t pid, VDevButtonCallback callback, int start);

// ---- Sound around the device: recording, playback, endpoint properties, audio service ----
// (for the wave, endpoint-property and service routes). Each call is logged
// under its name in quotes and can be failed with VDev_FailNext (then 6).

// "Wave.CaptureRead": count unsigned 8-bit samples of the default recording
// device (present at power-on, giving silence: every sample 128); 1 when it is
// absent.
VDEV_API int VDev_CaptureRead(uint8_t* samples, uint32_t count);
// Tests: presence and level (the mean deviation of every sample from 128).
VDEV_API int VDev_SetCaptureDevice(int present, uint8_t meanDeviation);
VDEV_API int VDev_CapturePresent(int* present);
// "Wave.PlaybackWrite": the default playback device is given bytes; it counts them.
VDEV_API int VDev_PlaybackWrite(uint32_t bytes);
VDEV_API int VDev_PlaybackBytes(uint32_t* bytes);
// The capture endpoints' property stores: two endpoints, the other vendor's
// microphone then the device's own, each with the value
// "{233164c8-1b2c-4c7d-bc68-b671687a2567},1" (REG_SZ) naming its device
// path ("{1}.USB\VID_0ACE&PID_1234&MI_00\..." and "{1}.USB\VID_1D6F&PID_72A4&MI_00\...").
VDEV_API int VDev_PropertyEndpointCount(void);
VDEV_API int VDev_PropertyEndpointKey(int index, wchar_t* key, int chars);
// "Property.Read": 0 read (type and size set); 1 absent; 4 buffer too small
// or null (*size then holds the length).
VDEV_API int VDev_PropertyRead(int index, const wchar_t* name, uint32_t* type, uint8_t* data, uint32_t* size);
// "Property.Write": at most 1024 bytes.
VDEV_API int VDev_PropertyWrite(int index, const wchar_t* name, uint32_t type, const uint8_t* data, uint32_t size);
VDEV_API int VDev_PropertyDelete(int index, const wchar_t* name);
// The audio service "audiosrv" (any other name is absent): present and running
// at power-on; a stop is pending for stopQueries status queries (2) with the
// wait hint (200 ms). "Service.Open" 1 absent; "Service.Query" state 1
// stopped, 3 stop pending, 4 running; "Service.Stop" 2 refused or not
// running; "Service.Start" 2 failed or already running.
VDEV_API int VDev_ServiceOpen(const wchar_t* name);
VDEV_API int VDev_ServiceQuery(uint32_t* state, uint32_t* waitHint);
VDEV_API int VDev_ServiceStop(void);
VDEV_API int VDev_ServiceStart(void);
// Tests: the service's behaviour, and the stops, starts and queries it saw.
VDEV_API int VDev_SetAudioService(int present, uint32_t state, int refuseStop, uint32_t stopQueries,
                                  uint32_t waitHint, int startFails);
VDEV_API int VDev_GetAudioServiceCounts(uint32_t* stops, uint32_t* starts, uint32_t* queries);
