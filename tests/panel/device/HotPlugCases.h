#pragma once
// Hot-plug through the main window's message loop, run against whatever
// answers the device's routes: the virtual device's seam, or the stand-in
// drivers behind Calder's Win32 routes. The device powers up fresh on each
// plug, so every setting must come back. Each side supplies its handle on the
// device; a check a side cannot make is told in the test's output, and a row
// it cannot run skips the test (the table is partial), each with its reason.
#include <cstdint>
#include <string>

#include "panel/main/USBAudioMain.h"
#include "tests/panel/device/RegisterCases.h"

namespace hotplugcases {

enum class Need {
  kReplug,           // the device plugged again after an unplug
  kHidAlone,         // the device plugged without its HID interface, which comes later
  kPinState,         // the GPIO pins' modes and latches
  kMicrophone,       // the device's microphone endpoint
  kSdkFeatures,      // the features the SDK library sets, as the device holds them
  kOpenHandles,      // the count of the device's handles still open
  kAudioInterface,   // the device's audio interface listed, as the device search looks for it
};

class HotPlugModel {
 public:
  virtual ~HotPlugModel() = default;
  // "" when the side can do what the need names, else why it cannot.
  virtual std::string Cannot(Need need) = 0;
  // The device's registers, wire log and pending commit.
  virtual registercases::RegisterModel& Registers() = 0;
  virtual int ClearCallLog() = 0;
  virtual int Plug(bool withHid) = 0;
  virtual int Unplug() = 0;
  // The next count device-change messages are dropped.
  virtual int DropDeviceChanges(int count) = 0;
  virtual int SetHidPresent(bool present) = 0;
  // Whether the device's HID interface is listed.
  virtual bool HidListed() = 0;
  // Pumps until the device's queued messages are in (those DeliverLost finds
  // delivered on the way); false when that takes longer than the side's
  // limit.
  virtual bool PumpDeviceChanges() = 0;
  // Device-change messages the system sent the window while it listened and
  // has given up on without the window taking them, delivered now (and told
  // in the output); their count. Only messages that can no longer reach the
  // window: one still on its way is left to come. A side whose messages are
  // never lost returns 0. Asked on the window's thread between rounds of its
  // message pump, while a step waits for the window.
  virtual int DeliverLost() = 0;
  // The limit for a step to show in the window: a safety net for a stuck
  // run, far above the time a step takes on a busy machine.
  virtual uint32_t StepTimeoutMs() = 0;
  // kPinState.
  virtual void Pin(uint8_t pin, uint8_t& mode, uint8_t& latch) = 0;
  // Control requests the device received since the log was cleared.
  virtual size_t ControlRequests() = 0;
  // kSdkFeatures: "Virtual7ch1On"; "Virtual7ch1Scalar".
  virtual int32_t Feature(const char* name) = 0;
  virtual float FeatureFloat(const char* name) = 0;
  // kOpenHandles.
  virtual int OpenHandleCount() = 0;
};

// The window's settings an activation applies again.
void PrepareWindow(TAudioMainForm& form);

// Plug and unplug in steps, each followed through the window's message loop
// (its poll ticking every 100 ms) until the window shows the step's state.
void ExpectPlugAndUnplugThroughTheMessageLoop(HotPlugModel& model, TAudioMainForm& form);

// Plug and unplug in quick succession: the window takes the messages one
// after the other and ends as the last one left it.
void ExpectQuickSuccessionEndsAsTheLastEvent(HotPlugModel& model, TAudioMainForm& form);

}  // namespace hotplugcases
