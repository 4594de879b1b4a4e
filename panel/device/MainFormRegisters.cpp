// The main window's register operations: each finds and opens the device's
// HID interface for one task and closes it again. A missing interface or a
// failing step only ends the operation early.
#include "panel/device/HidRegisters.h"
#include "panel/main/USBAudioMain.h"

void TAudioMainForm::SendHIDCommit() { SendHIDCommitTo(m_wVID, m_wPID); }

void TAudioMainForm::WriteEQBandRegisters(int) {
  WriteEQBandRegistersTo(m_wVID, m_wPID, m_EQSettings);
}

void TAudioMainForm::SetEQEnableBit(int flag) { SetEQEnableBitTo(m_wVID, m_wPID, flag); }

void TAudioMainForm::ClearRegister100Bit0(int flag) {
  ClearRegister100Bit0To(m_wVID, m_wPID, flag);
}
