// The main window's shut-down: the user's last settings are saved, the device
// goes back to a neutral state (effects and noise cancellation off, LED state
// committed) and the window's handles and run-time shapes are released.
#include <algorithm>
#include <iterator>

#include "panel/device/AudioCommand.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/NotifyRoute.h"
#include "panel/main/MicrophonePage.h"
#include "panel/main/USBAudioMain.h"
#include "ui/MediaPlayer.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

void TAudioMainForm::FormDestroy(ui::TObject* Sender) {
  // A window whose start-up did not finish (failed SDK binding, an error
  // during construction) writes nothing and makes no device call.
  if (m_bStartUpComplete != 1) {
    StopMultiColorLED();
    return;
  }
  // Decided from the state at the start of the shut-down.
  const int eqWasOn = m_bEQEnable;

  SaveLastProfile(m_tcUserFolder);
  if (MediaPlayer != nullptr) MediaPlayer->Close();
  // The level meter's and the software monitor's recordings end with the window.
  if (m_hWaveIn != nullptr) StopMicMeter();
  SoftwareMicMonitor(0);
  if (eqWasOn == 1) {
    ResetEQ();  // may take the default profile's enable
    m_bEQEnable = eqWasOn;
    EQOffAtExit(0);
  }
  Reset3D();
  SetFBM(1);
  Set3DOnOff(0);

  const device::HidHandle hid = FindHidDevice(m_wVID, m_wPID);
  if (hid != nullptr) {
    SetExtensionEffect(0);
    ApplyExtensionEffect(1);
    m_b7ch1Enable = 0;
    ResetSpeakers();
    NYX_AudioSetOnOff(4, 0, 0);
    NYX_AudioSetOnOff(7, 0, 0);

    ClearRegister100Bit0(1);
    if (m_RingLED.m_vecExectItem.size() > 1)
      m_RingLED.EffectSetting_SetCurEffect(m_nPrevLEDEffect, m_nLEDEffect, 1, 1);
    ClearRegister100Bit0(0);
    SendHIDCommit();

    if (m_hLEDThread != nullptr) {
      StopMultiColorLED();
      SendColorLEDOff();
    }
    SendHidZeroReport(hid);
    CloseHidDevice(hid);
  }
  StopMultiColorLED();  // also without a device: the worker ends with the window
  if (m_hDevice != nullptr) {
    CloseHidDevice(m_hDevice);
    m_hDevice = nullptr;
  }

  // Only the shapes made at run time go; the form's own preview shapes stay
  // with the form.
  ui::TShape* const ownShapes[] = {LED01Shape, LED02Shape, LED03Shape, LED04Shape, LED05Shape, LED06Shape,
                                   LED07Shape, LED08Shape, LED09Shape, LED10Shape, LED11Shape};
  for (int i = 0; i < 59; ++i) {
    ui::TShape*& shape = m_pLEDShapes[i];
    if (shape == nullptr) continue;
    if (i < 11 && std::find(std::begin(ownShapes), std::end(ownShapes), shape) != std::end(ownShapes)) continue;
    shape->Free();
    shape = nullptr;
  }
}

TAudioMainForm::~TAudioMainForm() {
  // The destroy handler runs first, while every member still exists.
  BeforeDestruction();
  // The button scan and the GPIO replay thread end before the window goes.
  EndDeviceWork();
  if (AudioMainForm == this) AudioMainForm = nullptr;
  if (m_hDevNotify != nullptr) {
    device::Notify().Unregister(m_hDevNotify);
    m_hDevNotify = nullptr;
  }
  if (m_bAppHookInstalled) ui::Application->OnMessage = nullptr;
  HoldWindowCom(false);
}
