// The device's hardware buttons: the SDK library's button scan hands each
// 5-byte report to ButtonReportCallback on a thread of its own; the callback
// only posts the bytes to the main window, whose thread works out what
// changed and carries out the ENC button or the GPIO functions.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "panel/device/GPIOThread.h"
#include "panel/device/SdkBinding.h"
#include "panel/main/USBAudioMain.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace {

// The window the callback posts to; set while a scan runs for it.
std::atomic<HWND> g_hButtonReportWindow{nullptr};

// Changed bits of the last changed report.
uint8_t g_byXORRawData[5] = {};

// The previous report, kept for the whole run (device removal included).
struct ReportHistory {
  bool seen = false;  // the first report only becomes the reference
  uint8_t previous[5] = {};
};
ReportHistory g_History;

// Skin records and labels of the ENC button's page.
constexpr int kENCFunctionUpImage = 209, kENCFunctionDownImage = 210;

// Tags of the pictures that the GPIO functions click.
constexpr int kTagEQEnable = 7, kTag3DEnable = 8, kTagPageEffect = 25, kTagMicBoost = 21, kTagMicMute = 22,
              kTagMicMonitor = 89, kTagVirtualEnable = 47;

void FormatReport(wchar_t* text, size_t chars, const uint8_t* r) {
  swprintf(text, chars, L"Raw Data = %.2X %.2X %.2X %.2X %.2X\n\n", r[0], r[1], r[2], r[3], r[4]);
}

// Brings a minimised or tray-hidden main window back as a double click on the
// tray icon does: the application window's own restore. (The application
// window itself is a hidden 0x0 window; showing it restores nothing.)
void RestoreApplication() {
  SendMessageW(ui::Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
}

}  // namespace

// The SDK library's thread: no blocking, no allocation, nothing of the window
// touched; the report's five bytes travel in the message itself.
int WINAPI ButtonReportCallback(uint16_t, uint16_t, uint8_t* report, uint32_t, uint32_t) {
  const HWND window = g_hButtonReportWindow.load();
  if (window == nullptr || report == nullptr) return 0;
  const WPARAM first4 = static_cast<WPARAM>(report[0]) | (static_cast<WPARAM>(report[1]) << 8) |
                        (static_cast<WPARAM>(report[2]) << 16) | (static_cast<WPARAM>(report[3]) << 24);
  PostMessageW(window, TAudioMainForm::kMsgButtonReport, first4, static_cast<LPARAM>(report[4]));
  return 0;
}

int TAudioMainForm::ScanENCGPIO() {
  g_hButtonReportWindow.store(Handle());
  if (fnDLLQX_ScanButton_ById) fnDLLQX_ScanButton_ById(m_wVID, m_wPID, ButtonReportCallback, 1, 0);
  return 0;
}

void TAudioMainForm::StopButtonScan() {
  if (g_hButtonReportWindow.load() == nullptr) return;
  if (fnDLLQX_ScanButton_ById) fnDLLQX_ScanButton_ById(m_wVID, m_wPID, nullptr, 0, 0);
  g_hButtonReportWindow.store(nullptr);
}

int TAudioMainForm::SetEncGpioMode() {
  if (!fnDLLQX_SetGpioModeEx_ById) return 1;
  return fnDLLQX_SetGpioModeEx_ById(static_cast<uint8_t>(m_iEncGpio), 0, 0) == 0 ? 0 : 1;
}

int TAudioMainForm::ReadGPIOAndSetUI() {
  OutputDebugStringW(L"[TAudioMainForm::ReadGPIOAndSetUI]");
  if (m_bGPIOModeSet == 0) {
    const int stopped = fnDLLQX_ScanButton_ById ? fnDLLQX_ScanButton_ById(m_wVID, m_wPID, nullptr, 0, 0) : 1;
    wchar_t line[96];
    swprintf(line, 96, L" TAudioMainForm::fnDLLQX_ScanButton_ById][fnDLLQX_SetGpioMode][1]ret = %d", stopped);
    OutputDebugStringW(line);
    Sleep(500);
    const uint8_t modes[10] = {};
    if (fnDLLQX_SetGpioMode_ById) fnDLLQX_SetGpioMode_ById(modes, 10, 0);
  }
  uint8_t levels[10] = {};
  for (int i = 0; i < 10; ++i) {
    if (fnDLLQX_GetGpioEx_ById) fnDLLQX_GetGpioEx_ById(static_cast<uint8_t>(i), &levels[i], 0);
  }
  int pin = -1;
  for (int i = 9; i >= 0 && pin < 0; --i) {
    if (m_nGPIOEnable[i] == 1) pin = i;
  }
  // With no enabled pin there is no switch to follow: the state stays.
  if (pin >= 0) {
    m_nGPIOOnOff = levels[pin] == m_nGPIOActive[pin] ? 1 : 0;
    int state = m_nGPIOOnOff;
    if (m_nCurrentPage != 4) {
      m_nCurrentPage = 4;
      ShowPage(4);
      ShowPageTabs(5);
    }
    TwoStatusButtonChange(kTagVirtualEnable, &state);
  }
  m_bGPIOModeSet = 1;
  return 0;
}

void TAudioMainForm::OnButtonReport(const uint8_t* report) {
  wchar_t current[256], previous[256];
  FormatReport(current, 256, report);
  if (m_iEncGpio != 0) m_bEncGpioSeen = 1;
  if (!g_History.seen) {
    g_History.seen = true;
    std::memcpy(g_History.previous, report, 5);
    return;
  }
  if (std::memcmp(g_History.previous, report, 5) == 0) return;
  FormatReport(previous, 256, g_History.previous);
  OutputDebugStringW(L"Previous = ");
  OutputDebugStringW(previous);
  OutputDebugStringW(L"Current = ");
  OutputDebugStringW(current);
  for (int i = 0; i < 5; ++i) g_byXORRawData[i] = static_cast<uint8_t>(g_History.previous[i] ^ report[i]);
  std::memcpy(g_History.previous, report, 5);
  if (m_nButtonMode == 1 || m_nDipSwMode == 1) {
    SendGPIOButton(report);
  } else {
    SendEncButton(report);
  }
}

int TAudioMainForm::SendEncButton(const uint8_t* report) {
  if (m_bEncGpioSeen == 0) return 0;
  if (m_bSkipEncButton == 1) {
    m_bSkipEncButton = 0;
    return 0;
  }
  int byte, bit;
  switch (m_iEncGpio) {
    case 1: case 2: case 3: byte = 2; bit = m_iEncGpio; break;
    case 8: case 9: byte = 3; bit = m_iEncGpio - 8; break;
    default: return -1;
  }
  if ((report[byte] >> bit) & 1) return -1;  // released
  m_bENCEnable = m_bENCEnable ? 0 : 1;
  if (m_nCurrentPage == 7) {
    if (ENCFunctionImage != nullptr) {
      ApplySkinImage(m_ImageRecords[m_bENCEnable ? kENCFunctionDownImage : kENCFunctionUpImage], ENCFunctionImage);
    }
    if (ENCFunctionLabel != nullptr) ENCFunctionLabel->Font().SetColor(m_bENCEnable ? m_clrFontDown : m_clrFontUp);
  }
  SetENCOnOff(m_bENCEnable, 1);
  return 0;
}

int TAudioMainForm::SendGPIOButton(const uint8_t* report) { return GPIOFunction(report); }

int TAudioMainForm::GetGPIOFunction(unsigned index, int* function) {
  if (index > 10) {
    *function = 0;
    return -1;
  }
  *function = m_nGPIOFunction[index];
  return 0;
}

void TAudioMainForm::GetButtonState(const uint8_t* report, int* pressed, int* level, int index) {
  *pressed = 0;
  if (index < 0 || index > 9 || m_nGPIOEnable[index] == 0) return;
  const int bits = report[2] | (report[3] << 8);
  *level = (bits >> index) & 1;
  const int active = m_nGPIOActive[index];
  *pressed = (active == 0 || active == 1) && *level == active ? 1 : 0;
}

// A click on the picture, as the user would make it: left button, no shift, at 0, 0.
void TAudioMainForm::ClickImage(ui::TImage* image) {
  if (image == nullptr) return;
  OnImageMouseDown(image, ui::mbLeft, 0, 0, 0);
  OnImageMouseUp(image, ui::mbLeft, 0, 0, 0);
}

int TAudioMainForm::GPIOFunction(const uint8_t* report) {
  m_bGPIOAction = 1;
  const unsigned changed = g_byXORRawData[2] + 256u * g_byXORRawData[3];
  int index = 0;
  for (int j = 0; j < 10; ++j) {
    if ((changed & (1u << j)) == changed) index = j;
  }
  int function = -1, pressed = 0, level = -1;
  GetGPIOFunction(static_cast<unsigned>(index), &function);
  GetButtonState(report, &pressed, &level, index);

  auto done = [&] {
    // Only a replay still waiting keeps the GPIO lock open, until its click.
    if (m_nGPIOReplaysPending == 0) m_bGPIOAction = 0;
    return 0;
  };

  if (m_nGPIOMode == 0) {
    if (pressed == 0) return done();
  } else if (m_nGPIOMode == 1) {
    // A pin that is not enabled has no level: the switch state stays.
    if (m_nGPIOEnable[index] != 0) m_nGPIOOnOff = m_nGPIOActive[index] == level ? 1 : 0;
  }

  struct Target {
    int page, tab, tag;
    int* flag;  // switched off without a click in switch mode
  };
  const Target targets[] = {
      {1, 1, kTagEQEnable, &m_bEQEnable},   {1, 1, kTag3DEnable, &m_b3DEnable},
      {2, 3, kTagPageEffect, nullptr},      {3, 4, kTagMicBoost, nullptr},
      {3, 4, kTagMicMute, &m_bMicMute},     {3, 4, kTagMicMonitor, &m_bMicMonitor},
  };
  const bool modeA = m_nGPIOMode == 0 || (m_nGPIOMode == 1 && m_nGPIOOnOff == 1);
  const bool modeB = m_nGPIOMode == 0 || (m_nGPIOMode == 1 && m_bGPIOEnable == 1);

  if (function >= 1 && function <= 6) {
    const Target& t = targets[function - 1];
    m_nCurrentPage = t.page;
    ShowPage(t.page);
    ShowPageTabs(t.tab);
    const bool acts = function == 4 ? modeB : modeA;
    if (acts) {
      ClickImage(FindImageByTag(t.tag));
      RestoreApplication();
    } else if (m_nGPIOMode == 1 && m_nGPIOOnOff == 0 && t.flag != nullptr) {
      TwoStatusButtonChange(t.tag, t.flag);
    }
  } else if (function == 7) {
    if (m_nCurrentPage != 4) {
      m_nCurrentPage = 4;
      ShowPage(4);
      ShowPageTabs(5);
    }
    ui::TImage* image = FindImageByTag(kTagVirtualEnable);
    if (m_pGPIOThread != nullptr && image != nullptr) {
      ++m_nGPIOReplaysPending;
      m_pGPIOThread->PostClick(image, 0);
      SetEvent(g_hGPIOEvent);
    }
  } else if (function == 8 || function == 9) {
    const bool enc = function == 8;
    m_nCurrentPage = enc ? 7 : 8;
    ShowPage(m_nCurrentPage);
    ShowPageTabs(enc ? 205 : 204);
    ui::TLabel* label = FindLabelByTag(enc ? 227 : 226);
    if (label != nullptr) {
      OnLabelMouseDown(label, ui::mbLeft, 0, 0, 0);
      OnLabelMouseUp(label, ui::mbLeft, 0, 0, 0);
    }
    if (enc) {
      ENCFunctionImageClick(label);
    } else {
      VMFunctionImageClick(label);
    }
    RestoreApplication();
  }
  return done();
}

void TAudioMainForm::ReplayGPIOClick(ui::TImage* image, int requests) {
  ClickImage(image);
  m_nGPIOReplaysPending = requests < m_nGPIOReplaysPending ? m_nGPIOReplaysPending - requests : 0;
  if (m_nGPIOReplaysPending == 0) m_bGPIOAction = 0;
}
