// Taking over the equalizer preset and the 3D state that the device holds.
#include <cstdio>

#include "panel/device/EqReadBack.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"

int TAudioMainForm::ReadEQData() {
  m_bEQFlat = 0;
  StoredEQReadBack stored;
  const int result = ReadStoredEQ(stored);
  // Flags may have arrived even when the read as a whole reports an error, so they are taken over
  // before the result is checked.
  if (stored.bFlagsRead) {
    m_bEQEnable = stored.bEQEnable;
    m_bEEPROM3DFlag = stored.b3DFlag;
  }
  if (stored.bNoPreset) m_bEQFlat = 1;
  if (result != 0) return result;

  wchar_t fields[6][128] = {};
  for (int band = 0; band < 5; ++band) {
    // The gains pass through the preset's text form: 1024 becomes "0x400", and the sixth field
    // holds the enable state in decimal.
    swprintf(fields[band], 128, L"0x%X", static_cast<unsigned>(stored.wGain[band]));
  }
  swprintf(fields[5], 128, L"%d", m_bEQEnable);
  ApplyEQPresetString(fields, 0, m_nEQPreset - 1);

  bool flat = true;
  // Flat means that all five gains equal 1024; one differing band is enough to prevent it.
  for (uint16_t gain : stored.wGain) flat = flat && gain == 1024;
  if (flat) m_bEQFlat = 1;
  return 0;
}

int TAudioMainForm::SyncEQFromDevice() {
  ReadEQData();
  if (m_bEQEnable != 0) SetEQOnOff(m_bEQEnable);
  return 0;
}

int TAudioMainForm::Sync3DFromDevice() {
  int state = 0;
  // A failed query is repeated once, and the second result is ignored.
  if (fnDLLQX_Is3D_Enable_ById != nullptr && fnDLLQX_Is3D_Enable_ById(&state, 0) != 0) {
    fnDLLQX_Is3D_Enable_ById(&state, 0);
  }
  m_bDevice3DEnable = state;
  // This only ever switches 3D on; when neither source reports it, m_b3DEnable keeps its value.
  if (m_bDevice3DEnable == 1 || m_bEEPROM3DFlag == 1) m_b3DEnable = 1;
  m_bFBM = 1;
  Set3DModeBit(m_b3DEnable);
  Set3DOnOff(m_b3DEnable);
  Show3DButtons(m_bFBM, m_b3DEnable);
  On3DChanged();
  Set3DOnOff(m_b3DEnable);
  return 0;
}
