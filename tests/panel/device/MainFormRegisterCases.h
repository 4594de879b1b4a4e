#pragma once
// The main window's register operations as register cases: run on a window
// that is built but not shown, against whatever answers the HID interface
// (the virtual device's seam, or the stand-in HID driver behind Calder's Win32
// routes). The window is made for the device's IDs by the caller.
#include "panel/main/USBAudioMain.h"
#include "tests/panel/device/RegisterCases.h"

namespace registercases {

// The register members work on the window's device, and send nothing when
// its IDs name no interface.
void ExpectRegisterMembersUseTheWindowsDevice(RegisterModel& model, TAudioMainForm& form);
// Switching 3D on raises the low nibbles of 0x1CD and 0x1CE that were 0xA.
void ExpectThreeDEnableRaisesTheNibblesOfA(RegisterModel& model, TAudioMainForm& form);
// The first failing report ends each operation with its step.
void ExpectMainWindowStepCodes(TAudioMainForm& form);
// The last band's slider keeps the device's flag nibble of 0x129; with the
// equalizer off a move sends only the commit report.
void ExpectMovingTheLastBandKeepsTheFlagNibble(RegisterModel& model, TAudioMainForm& form);

}  // namespace registercases
