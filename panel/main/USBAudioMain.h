#pragma once
// The control panel's main window: a borderless, skinned form whose plain
// members are the shared state of the device, skin, page and lighting code.
// The pages, the worker threads, the button-report callback and the other
// windows reach it through AudioMainForm.
//
// Paths are wide throughout: m_strProgramPath and every file path built from
// it keep folder and file names that lie outside the system code page.
#include <windows.h>
#include <dbt.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "config/AudioConfig.h"
#include "config/DeviceIdMgr.h"
#include "config/ProfileIni.h"
#include "panel/device/ConfigImage.h"
#include "panel/device/SdkBinding.h"
#include "panel/lighting/RingLED.h"
#include "panel/main/MultiLanguage.h"
#include "panel/skin/SkinPictures.h"
#include "panel/skin/SkinRecords.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"

struct IMMDevice;
class IniDocument;
class TMyThread;

namespace ui {
class TImage;
class TLabel;
class TShape;
class TBevel;
class TTimer;
class TPopupMenu;
class TMenuItem;
class TCheckBox;
class TListBox;
class TDirectoryListBox;
class TTrayIcon;
class TSaveDialog;
class TOpenDialog;
class TColorDialog;
class TMediaPlayer;
}  // namespace ui

// The speaker field as the SDK library takes it (68 bytes, little-endian).
#pragma pack(push, 1)
struct Virtual7ch1Block {
  int32_t nEnable;
  float fDistance[8];  // 0 ... 1.7, speakers L, R, C, SUB, LS, RS, LB, RB
  float fAngle[8];     // radians 0 ... 2 pi, counter-clockwise from the right of the centre
};
#pragma pack(pop)
static_assert(sizeof(Virtual7ch1Block) == 68);

// One virtual speaker's place on the virtual 7.1 circle.
#pragma pack(push, 1)
struct SpeakerPosition {
  float fAngle;    // radians
  double dRadius;  // pixels
};
#pragma pack(pop)

// Speakers of m_SpeakerPos, in this order.
enum { SPEAKER_L, SPEAKER_R, SPEAKER_C, SPEAKER_SUB, SPEAKER_LS, SPEAKER_RS, SPEAKER_LB, SPEAKER_RB,
       SPEAKER_COUNT };

// Selects the whole start-up of the control panel when the main window is
// built: the program file whose folder holds AudioConfig.cfg and what ships
// beside it (empty: the running program), and the SDK library's file name.
struct TStartUp {
  std::wstring programFile;
  std::wstring sdkLibrary = DLLQX_LIBRARY_NAME;
  // The program's own start: the last start-up steps, which change nothing
  // on the window, wait until it has shown and painted (FinishStartUp).
  bool finishAfterShow = false;
  // The window goes to the tray as soon as it shows ("-serviceboot"): the
  // tray icon is added before it shows, never after.
  bool startsInTray = false;
};

// Whether this process was started with "-serviceboot" (at the user's
// log-on): the window goes to the tray at its first activation.
bool StartedForServiceBoot();

class TAudioMainForm : public ui::TForm {
 public:
  // Builds the controls and sets the members' start values.
  explicit TAudioMainForm(ui::TComponent* owner);
  // The start-up: SDK binding and the configuration's files first (they need
  // no display), then the controls as above, the skin, language, menus, the
  // device search and the device's starting state.
  TAudioMainForm(ui::TComponent* owner, const TStartUp& startUp);
  ~TAudioMainForm() override;
  const wchar_t* ClassName() const override { return L"TAudioMainForm"; }

  // ---- Published components (created in USBAudioMainControls.cpp) ----
  ui::TImage *MainFormImage = nullptr, *MinimizeImage = nullptr, *CloseImage = nullptr;
  ui::TImage *Menu1Image = nullptr, *Menu2Image = nullptr, *Menu3Image = nullptr;
  ui::TImage *DeviceActiveImage = nullptr, *SyncImage = nullptr, *LogoImage = nullptr;
  ui::TImage *LEDImage = nullptr, *Back_EQImage = nullptr, *EQ60HzBarImage = nullptr;
  ui::TImage *EQ60HzSliderImage = nullptr, *EQ60HzValueImage = nullptr, *EQ60HzBarDownImage = nullptr;
  ui::TImage *EQ300HzBarImage = nullptr, *EQ300HzSliderImage = nullptr, *EQ300HzValueImage = nullptr;
  ui::TImage *EQ300HzBarDownImage = nullptr, *EQ1200HzBarImage = nullptr, *EQ1200HzSliderImage = nullptr;
  ui::TImage *EQ1200HzValueImage = nullptr, *EQ1200HzBarDownImage = nullptr, *EQ3600HzBarImage = nullptr;
  ui::TImage *EQ3600HzSliderImage = nullptr, *EQ3600HzValueImage = nullptr, *EQ3600HzBarDownImage = nullptr;
  ui::TImage *EQ12000HzBarImage = nullptr, *EQ12000HzSliderImage = nullptr, *EQ12000HzValueImage = nullptr;
  ui::TImage *EQ12000HzBarDownImage = nullptr, *EQ3DENImage = nullptr, *EQButtonLineImage1 = nullptr;
  ui::TImage *EQButtonLineImage2 = nullptr, *EQButtonLineImage3 = nullptr, *EQButtonLineImage4 = nullptr;
  ui::TImage *EQButtonLineImage5 = nullptr, *EQEQENImage = nullptr, *EQGraduationImage = nullptr;
  ui::TImage *EQResetImage = nullptr, *EQS1Image = nullptr, *EQS2Image = nullptr;
  ui::TImage *EQS3Image = nullptr, *EQS4Image = nullptr, *Back_3DImage = nullptr;
  ui::TImage *D33DENImage = nullptr, *D3AlphaImage = nullptr, *D3BetaImage = nullptr;
  ui::TImage *D3ButtonLineImage1 = nullptr, *D3ButtonLineImage2 = nullptr, *D3ConnectionImage = nullptr;
  ui::TImage *D3FBMImage = nullptr, *D3LAlphaBarImage = nullptr, *D3LAlphaGraduationImage = nullptr;
  ui::TImage *D3LAlphaSliderImage = nullptr, *D3LAlphaValueImage = nullptr, *D3LBetaBarImage = nullptr;
  ui::TImage *D3LBetaGraduationImage = nullptr, *D3LBetaSliderImage = nullptr, *D3LBetaValueImage = nullptr;
  ui::TImage *D3RAlphaBarImage = nullptr, *D3RAlphaGraduationImage = nullptr, *D3RAlphaSliderImage = nullptr;
  ui::TImage *D3RAlphaValueImage = nullptr, *D3RBetaBarImage = nullptr, *D3RBetaGraduationImage = nullptr;
  ui::TImage *D3RBetaSliderImage = nullptr, *D3RBetaValueImage = nullptr, *D3LChannelImage = nullptr;
  ui::TImage *D3RChannelImage = nullptr, *D3ResetImage = nullptr, *Back_EffectImage = nullptr;
  ui::TImage *EffectButtonBathroomImage = nullptr, *EffectButtonLineImage1 = nullptr, *EffectButtonLineImage2 = nullptr;
  ui::TImage *EffectButtonLineImage3 = nullptr, *EffectButtonLineImage4 = nullptr, *EffectButtonLivingroomImage = nullptr;
  ui::TImage *EffectButtonNonImage = nullptr, *EffectButtonStoneGalleryImage = nullptr, *EffectButtonTheaterImage = nullptr;
  ui::TImage *EffectPicImage = nullptr, *Back_MicImage = nullptr, *MicBarImage = nullptr;
  ui::TImage *MicBoostImage = nullptr, *MicButtonLineImage = nullptr, *MicGainImage = nullptr;
  ui::TImage *MicGraduationImage = nullptr, *MicMuteImage = nullptr, *MicPicImage = nullptr;
  ui::TImage *MicProgressImage = nullptr, *MicSliderImage = nullptr, *MicValueImage = nullptr;
  ui::TImage *MicMonitorImage = nullptr, *MicBarDownImage = nullptr, *MicBarMaxImage = nullptr;
  ui::TImage *MicBarMinImage = nullptr, *MicProgressMaxImage = nullptr, *MicProgressMinImage = nullptr;
  ui::TImage *Back_Virtual7p1Image = nullptr, *VirtualCImage = nullptr, *VirtualClockwiseImage = nullptr;
  ui::TImage *VirtualCounterclockwiseImage = nullptr, *VirtualEnableImage = nullptr, *VirtualLBImage = nullptr;
  ui::TImage *VirtualLImage = nullptr, *VirtualLSImage = nullptr, *VirtualPicImage = nullptr;
  ui::TImage *VirtualRBImage = nullptr, *VirtualResetImage = nullptr, *VirtualRImage = nullptr;
  ui::TImage *VirtualRSImage = nullptr, *VirtualSUBImage = nullptr, *VirtualNarrowImage = nullptr;
  ui::TImage *VirtualEnlargeImage = nullptr, *VirtualButtonLineImage1 = nullptr, *VirtualButtonLineImage2 = nullptr;
  ui::TImage *VirtualButtonLineImage3 = nullptr, *PageEQImage = nullptr, *Page3DImage = nullptr;
  ui::TImage *PageEffectImage = nullptr, *PageMicImage = nullptr, *PageVirtual7p1Image = nullptr;
  ui::TImage *PageLEDImage = nullptr, *PageENCImage = nullptr, *PageVMEffectImage = nullptr;
  ui::TImage *PageLEDGPIOImage = nullptr, *MainLeftImage = nullptr, *DeviceInImage = nullptr;
  ui::TImage *DeviceOutImage = nullptr, *BeeImage = nullptr, *ColorRainbowCheckImage = nullptr;
  ui::TImage *ColorBreatheBarImage = nullptr, *ColorBreatheCheckImage = nullptr, *ColorBreatheSliderImage = nullptr;
  ui::TImage *ColorPaletteCImage = nullptr, *ColorPaletteImage = nullptr, *ColorPulsatingBarImage = nullptr;
  ui::TImage *ColorPulsatingCheckImage = nullptr, *ColorPulsatingSliderImage = nullptr, *ColorSelectImage = nullptr;
  ui::TImage *ColorRainbowBarImage = nullptr, *ColorRainbowSliderImage = nullptr, *ColorLEDOffCheckImage = nullptr;
  ui::TImage *ColorSingleCheckImage = nullptr, *VMEffectNoneImage = nullptr, *VMEffect1Image = nullptr;
  ui::TImage *VMEffect2Image = nullptr, *VMEffect3Image = nullptr, *VMEffect4Image = nullptr;
  ui::TImage *ENCFunctionImage = nullptr, *VMFunctionImage = nullptr, *ENCSliderImage = nullptr;
  ui::TImage *ENCBarImage = nullptr, *ENCValueImage = nullptr, *LEDOffImage = nullptr;
  ui::TImage *LEDSingleImage = nullptr, *LEDBlinkImage = nullptr, *LEDBreatheImage = nullptr;
  ui::TImage *LEDMultiBreatheImage = nullptr, *LEDRainbowImage = nullptr, *LEDRingImage = nullptr;
  ui::TImage *LEDBarImage = nullptr, *LEDSliderDownImage = nullptr, *LEDEffectSaveImage = nullptr;
  ui::TImage *LEDOffCheckImage = nullptr, *LEDSingleCheckImage = nullptr, *LEDBlinkCheckImage = nullptr;
  ui::TImage *LEDBreatheCheckImage = nullptr, *LEDMultiBreatheCheckImage = nullptr, *LEDRainbowCheckImage = nullptr;
  ui::TImage *LEDRingCheckImage = nullptr, *LEDCurrentEffectCheckImage = nullptr, *LEDStartEffectCheckImage = nullptr;
  ui::TImage *LEDEffectSetDefaultImage = nullptr;
  ui::TLabel *SyncLabel = nullptr, *PageEQLabel = nullptr, *Page3DLabel = nullptr;
  ui::TLabel *PageEffectLabel = nullptr, *PageMicLabel = nullptr, *PageVirtual7p1Label = nullptr;
  ui::TLabel *Menu1Label = nullptr, *Menu2Label = nullptr, *Menu3Label = nullptr;
  ui::TLabel *SettingLabel = nullptr, *SXLabel = nullptr, *CompanyNameLabel = nullptr;
  ui::TLabel *FeaturesLabel = nullptr, *DeviceActiveLabel = nullptr, *EQ60HzLabel = nullptr;
  ui::TLabel *EQ60HzValueLabel = nullptr, *EQ300HzLabel = nullptr, *EQ300HzValueLabel = nullptr;
  ui::TLabel *EQ1200HzLabel = nullptr, *EQ1200HzValueLabel = nullptr, *EQ3600HzLabel = nullptr;
  ui::TLabel *EQ3600HzValueLabel = nullptr, *EQ12000HzLabel = nullptr, *EQ12000HzValueLabel = nullptr;
  ui::TLabel *EQ3DENLabel = nullptr, *EQEQENLabel = nullptr, *EQResetLabel = nullptr;
  ui::TLabel *EQS1Label = nullptr, *EQS2Label = nullptr, *EQS3Label = nullptr;
  ui::TLabel *EQS4Label = nullptr, *D33DENLabel = nullptr, *D3ConnectLabel = nullptr;
  ui::TLabel *D3FBMLabel = nullptr, *D3LAlphaLabel = nullptr, *D3LAlphaValueLabel = nullptr;
  ui::TLabel *D3LBetaLabel = nullptr, *D3LBetaValueLabel = nullptr, *D3LChannelLabel = nullptr;
  ui::TLabel *D3RAlphaLabel = nullptr, *D3RAlphaValueLabel = nullptr, *D3RBetaLabel = nullptr;
  ui::TLabel *D3RBetaValueLabel = nullptr, *D3RChannelLabel = nullptr, *D3ResetLabel = nullptr;
  ui::TLabel *EffectBathroomLabel = nullptr, *EffectLivingroomLabel = nullptr, *EffectNonLabel = nullptr;
  ui::TLabel *EffectStoneGalleryLabel = nullptr, *EffectTheaterLabel = nullptr, *MicBoostLabel = nullptr;
  ui::TLabel *MicGainLabel = nullptr, *MicMuteLabel = nullptr, *MicValueLabel = nullptr;
  ui::TLabel *MicMonitorLabel = nullptr, *VirtualClockwiseLabel = nullptr, *VirtualCounterclockwiseLabel = nullptr;
  ui::TLabel *VirtualENLabel = nullptr, *VirtualResetLabel = nullptr, *VirtualNarrowLabel = nullptr;
  ui::TLabel *VirtualEnlargeLabel = nullptr, *DeviceInLabel = nullptr, *DeviceOutLabel = nullptr;
  ui::TLabel *ColorRainbowLabel = nullptr, *ColorBreatheLabel = nullptr, *ColorPulsatingLabel = nullptr;
  ui::TLabel *PageLEDLabel = nullptr, *ColorSelectLabel = nullptr, *ColorEffectLabel = nullptr;
  ui::TLabel *ColorLEDOffLabel = nullptr, *ColorSingleLabel = nullptr, *ColorSlowLabel = nullptr;
  ui::TLabel *ColorFastLabel = nullptr, *PageENCLabel = nullptr, *PageVMEffectLabel = nullptr;
  ui::TLabel *ENCFunctionLabel = nullptr, *VMEffectNoneLabel = nullptr, *VMEffect1Label = nullptr;
  ui::TLabel *VMEffect2Label = nullptr, *VMEffect3Label = nullptr, *VMEffect4Label = nullptr;
  ui::TLabel *VMFunctionLabel = nullptr, *ENCValueLabel = nullptr, *LEDOffLabel = nullptr;
  ui::TLabel *LEDSingleLabel = nullptr, *LEDBlinkLabel = nullptr, *LEDBreatheLabel = nullptr;
  ui::TLabel *LEDMultiBreatheLabel = nullptr, *LEDRainbowLabel = nullptr, *LEDRingLabel = nullptr;
  ui::TLabel *LEDEffectSaveLabel = nullptr, *LEDSAEffectSaveLabel = nullptr, *LEDFastLabel = nullptr;
  ui::TLabel *LEDSlowLabel = nullptr, *LEDCurrentLabel = nullptr, *LEDStartLabel = nullptr;
  ui::TLabel *LEDEffectSaveOKLabel = nullptr, *LEDEffectSetDefaultLabel = nullptr, *LabelPageLEDGPIO = nullptr;
  ui::TShape *Color01Shape = nullptr, *Color02Shape = nullptr, *Color03Shape = nullptr;
  ui::TShape *Color04Shape = nullptr, *Color05Shape = nullptr, *Color06Shape = nullptr;
  ui::TShape *Color07Shape = nullptr, *Color08Shape = nullptr, *Color09Shape = nullptr;
  ui::TShape *Color10Shape = nullptr, *ColorPaletteShape = nullptr, *ColorSelectShape = nullptr;
  ui::TShape *ColorBreatheShape = nullptr, *ColorSingleShape = nullptr, *LED01Shape = nullptr;
  ui::TShape *LED02Shape = nullptr, *LED03Shape = nullptr, *LED04Shape = nullptr;
  ui::TShape *LED05Shape = nullptr, *LED06Shape = nullptr, *LED07Shape = nullptr;
  ui::TShape *LED08Shape = nullptr, *LED09Shape = nullptr, *LED10Shape = nullptr;
  ui::TShape *LED11Shape = nullptr;
  ui::TBevel *Bevel1 = nullptr, *Bevel2 = nullptr, *Bevel3 = nullptr;
  ui::TBevel *Bevel4 = nullptr, *Bevel5 = nullptr, *Bevel6 = nullptr;
  ui::TBevel *Bevel7 = nullptr;

  // Tray icon, tray menu, dialogs and helpers.
  ui::TTrayIcon* CTrayIcon = nullptr;
  ui::TImageList ImageList;  // tray icons
  ui::TPopupMenu* PopupMenu = nullptr;
  ui::TMenuItem *LanguageMenu = nullptr, *SkinMenu = nullptr, *ModeMenu = nullptr;
  ui::TMenuItem* CloseMenu = nullptr;
  ui::TSaveDialog* SaveDialog = nullptr;  // "AudioSetting.ini", "INI (*.ini)|*.ini"
  ui::TOpenDialog* OpenDialog = nullptr;
  ui::TColorDialog* ColorDialog = nullptr;
  ui::TDirectoryListBox* DirectoryListBox = nullptr;  // hidden; lists sub-folders
  ui::TListBox* ListBoxLanguageMap = nullptr;  // hidden; item i = folder of LanguageMenu item i
  ui::TCheckBox *ListenToDeviceCheckBox = nullptr, *BeeCheckBox = nullptr;
  // Timers: speaker animation (20 ms), test sound (10 ms, 100 ms), device poll (2000 ms).
  ui::TTimer *Timer = nullptr, *BeeTimer = nullptr, *BeePlayTimer = nullptr, *Timer1 = nullptr;
  ui::TMediaPlayer* MediaPlayer = nullptr;  // the test sound's player (invisible)

  // ---- Own members, in declaration order ----
  std::wstring m_strProgramPath;   // program folder with its trailing backslash
  HANDLE m_hDevice = nullptr;      // HID interface kept from start-up / arrival
  IMMDevice* m_pAudioEndpoint = nullptr;
  HWAVEIN m_hWaveIn = nullptr;
  WAVEFORMATEX m_MeterFormat = {};
  HDEVNOTIFY m_hDevNotify = nullptr;
  int m_nEQSliderPos[4][5] = {};
  int m_nMicLevel = 0;
  SpeakerPosition m_SpeakerPos[SPEAKER_COUNT] = {};
  SpeakerPosition m_BeePos = {};
  SpeakerPosition m_SpeakerPosSaved[SPEAKER_COUNT] = {};
  uint8_t m_bDragging = 0;
  POINT m_ptDragStart = {0, 0};
  ui::TControl* m_pDragControl = nullptr;
  int m_nDragLeft = 0, m_nDragTop = 0;
  uint16_t m_wVID = 0, m_wPID = 0;
  wchar_t m_tcLanguage[128] = {};
  wchar_t m_tcSkin[128] = {};
  wchar_t m_tcUserFolder[128] = {};
  int m_nLanguageCount = 0, m_nSkinCount = 0, m_nPluginCount = 0;
  ui::TColor m_clrFontUp = 0, m_clrFontDown = 0;  // [GlobalFont] colours, 0 = none
  wchar_t m_tcFontName[64] = {};                  // [GlobalFont] Font, empty = none
  int m_nFontSize = 0;                            // [GlobalFont] FontSize, -1 = none
  wchar_t m_tcResolutionFolder[128] = {};         // "1920x1080\", "1366x768\", "960x540\" or ""
  int m_nEQSliderTop = 0, m_nMicSliderMin = 0, m_nENCSliderTop = 0;
  int m_nEQSliderRange = 0, m_n3DSliderRange = 0, m_nMicSliderRange = 0, m_nENCSliderLength = 0;
  int m_nVirtualCenterX = 0, m_nVirtualCenterY = 0, m_nVirtualRadius = 0;
  int m_nVirtualDefaultRadius = 1;                // radius before the last skin load
  int m_nMicProgressLength = 0;
  int m_nMicVolume = 0;
  int m_nDragKind = 0;
  int m_nCurrentPage = 1;  // 1 EQ, 2 Effect, 3 Mic, 4 Virtual 7.1, 5 3D, 6 LED, 7 ENC, 8 voice magic
  int m_bEQEnable = 0, m_b3DEnable = 0, m_b7ch1Enable = 0;
  int m_bMicBoost = 0, m_bMicMute = 0, m_bMicMonitor = 0;
  int m_bFBM = 0;
  int m_bSync = 0;
  int m_bSavingProfile = 0;
  int m_bDeviceActive = 0;
  int m_bLEDOn = 1;
  // The LED button's press flipped m_bLEDOn and raised its line: its release takes that back.
  bool m_bLEDButtonHeld = false;
  int m_nEQPreset = 1;
  int m_n3DAlphaState = -1, m_n3DBetaState = -1;
  int m_nCurrentEffect = 0;
  int m_bClockwise = 0, m_bCounterclockwise = 0, m_bEnlarge = 0, m_bNarrow = 0;
  int m_bKeepLabelTexts = 0;
  int m_nOldVersion = 0;
  int m_nDefaultIni = 0;
  int m_bEndpointFound = 0;
  int m_nMonitor = 1;
  int m_bMicSliderReversed = 0;
  DefaultDeviceSettings m_DefaultSettings = {};
  EQSettings m_EQSettings = {};
  D3Settings m_3DSettings = {};
  ConfigImage m_ConfigImage = {};
  MultiLanguage m_MultiLanguage;  // language holder of the simple-mode and About windows
  uint8_t* m_pMeterBuffer[2] = {};
  WAVEHDR* m_pMeterHeader[2] = {};
  uint8_t m_byOSKind = 0;  // 6: Vista or later (Core Audio)
  int m_bFormActivated = 0;
  int m_bLEDOff = 0, m_bLEDSingleColor = 0;
  int m_nLEDBreatheSliderPos = 0, m_nLEDRainbowSliderPos = 0, m_nLEDMultiBreatheSliderPos = 0;
  std::wstring m_strProfilePath;
  int m_nSelectedColorShape = 151;
  int m_nColorSliderDrag[9] = {};  // colour page slider drag values
  int m_bENCEnable = 0;
  int m_nENCValue = 0;
  int m_bVoiceMagicEnable = 0;
  int m_nVoiceMagicMode = 0;
  float m_fSpeakerRadius[SPEAKER_COUNT] = {};
  float m_fSpeakerAngle[SPEAKER_COUNT] = {};
  int m_nGPIOEnable[10] = {};
  int m_nGPIOActive[10] = {};
  int m_nGPIODirection[10] = {};
  int m_nGPIOFunction[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int m_bGPIOEnable = 0;
  int m_nGPIOOnOff = 1;
  int m_nGPIOState[10] = {};
  int m_bMicSliderHorizontal = 0;
  SkinLabelRecord m_LabelRecords[SKIN_LABEL_RECORD_COUNT] = {};
  SkinImageRecord m_ImageRecords[SKIN_IMAGE_RECORD_COUNT] = {};
  int m_nGPIOMode = 0;
  int m_nButtonMode = 0, m_nDipSwMode = 0;
  int m_bGPIOAction = 0;
  // Virtual 7.1 requests handed to the replay thread and not yet clicked:
  // while any waits, m_bGPIOAction stays 1 so that the replayed click passes.
  int m_nGPIOReplaysPending = 0;
  calder::_APPLICATION_FOLDER_PATH m_AppFolderPath;
  uint8_t m_bOldOS = 0;
  UINT m_uMsgAppExit = 0, m_uMsgEffectExit = 0, m_uMsgExitResume = 0;
  int m_iLEDBreatheSpeed = 1, m_iLEDRainbowSpeed = 1, m_iLEDMultiBreatheSpeed = 1;
  int m_iLEDRingSpeed = 0;
  int m_iLEDBlinkSpeed = 1, m_iLEDSingleRandomSpeed = 1;
  int m_nSkinBreatheSpeed = 0, m_nSkinRainbowSpeed = 0, m_nSkinMultiBreatheSpeed = 0;
  int m_nSkinRingSpeed = 0, m_nSkinBlinkSpeed = 0;
  int m_iLEDEffectMode = 0;
  int m_nLEDBreathePercent = 0, m_nLEDRainbowPercent = 0, m_nLEDMultiBreathePercent = 0;
  int m_nLEDEffect = 1;
  int m_iLEDPageMode = 0;  // 1 colour page, 2 LED window, 3 ring-LED window, 4 LED effect page
  int m_iFastSpeedRightSide = 0;
  HANDLE m_hLEDThread = nullptr;
  uint8_t m_byLEDMicroAddress = 0x3A;
  int m_nLEDIndex = 0;
  int m_nLEDTimeout = 50;
  int m_bLEDById = 1;
  ui::TColor m_clrLEDBlink = 0, m_clrLEDSingle = 0, m_clrLEDBreathe = 0;
  ui::TColor m_clrLEDColor[7] = {};
  int m_nLEDRingColorCount = 0;
  int m_nLEDShapeColorCount = 0, m_nLEDImageColorCount = 0;
  int m_nSkinLEDRingSpeed = 0;
  ui::TColor m_clrLEDRing[11] = {};
  int m_bInitMultiColorLED = 1;
  int m_nArrivalCount = 0;
  uint8_t m_VoiceMagicCommand[10] = {};
  uint8_t m_ENCStatus[8] = {};
  uint8_t m_ENCParams[16] = {};
  int m_bNoLastProfile = 0;
  int m_bENCSupported = 0;
  int m_bEQFromEEPROM = 0, m_b3DFromEEPROM = 0;
  int m_bEQFlat = 0;
  int m_bDevice3DEnable = 0;
  int m_bEEPROM3DFlag = 0;
  int m_bProfile7ch1EN = 0;
  float m_fV7ch1Scalar = 2.0f;
  int m_iEQGpio = 0, m_iEQGpioNumber = 0, m_iLEDGpioNumber = 0, m_iEncButtonMode = 0, m_iEncGpio = 0;
  int m_bEncGpioSeen = 0;
  int m_bGPIOModeSet = 0;
  int m_bDefaultEQEN = 0, m_bDefault3DEN = 0, m_bDefault7ch1EN = 0, m_bDefaultENCEN = 0;
  int m_bSkipEncButton = 1;
  int m_b3DV7ch1MutuallyExclusive = 0;
  int m_bSupportIndepENCVMRGB = 0;
  int m_bSupportIndepENC = 0, m_bSupportIndepVM = 0;
  int m_bSupportIndepRGB = 1;
  int m_bShowLEDWarning = 0;
  int m_bLEDFromMCU = 0;
  int m_nLEDSliderSpeed = 0, m_nLEDBarLeft = 0, m_nLEDBarWidth = 0, m_nLEDKnobWidth = 0,
      m_nLEDKnobLeft = 0;
  CRingLED m_RingLED;
  TMyThread* m_pGPIOThread = nullptr;
  int m_nPrevLEDEffect = 1;
  int m_nSAEffectIndex = 1;
  int m_nSelectedLEDShape = 481;
  ui::TShape* m_pLEDShapes[59] = {};  // 0-10 preview shapes (Tags 481-491), 11-58 palette layout
  int m_nLEDGpioState = 0;
  int m_DisplayColour[48] = {};
  int m_DeviceColour[48] = {};

  // ---- Skin records, skin setting file, skin pass and window region ----
  void ParseSkinRecord(SkinImageRecord* record, const SkinField* fields, int nFieldCount, int nPage);
  void ParseTextRecord(SkinLabelRecord* record, const SkinField* fields, int nFieldCount, int nPage);
  void ApplySkinImage(const SkinImageRecord& record, ui::TImage* image);
  void ApplySkinLabel(SkinLabelRecord& record, ui::TLabel* label, int bUp);
  void LoadSkinSetting(const wchar_t* skin);
  // The picture records of a skin's SkinSetting.ini into records, as
  // LoadSkinSetting reads them.
  void ReadSkinPictureRecords(const wchar_t* skin, SkinImageRecord* records);
  void ApplySkin();
  // One step of the skin pass: a record on its picture; a step without a
  // picture is the LED colour page's shapes.
  struct SkinPassStep {
    const SkinImageRecord* record;
    ui::TImage* image;
  };
  // The skin pass's steps, in order, for records and the window's state.
  std::vector<SkinPassStep> SkinPassSteps(const SkinImageRecord* records) const;
  // The picture files of steps (in the skin's folder), each once.
  std::vector<std::wstring> SkinPassFiles(const std::vector<SkinPassStep>& steps) const;
  // The start-up, once the skin is chosen: the skin pass's pictures are read
  // and decoded on other threads while the configuration, menus and texts are
  // read; the start-up's skin pass takes them.
  void StartSkinPictureDecode();
  std::unique_ptr<SkinPictureDecode> m_pSkinPictureDecode;
  void ApplyLEDColorPageSkin();
  void ApplyWindowRegion(const std::wstring& path);
  void ApplySkinShape(ui::TShape* shape, const SkinField* fields, int nFieldCount, int nPage);
  // The skin's folder: program folder + skin root + "\" + resolution folder + skin
  // + "\" (withResolution false: without the resolution folder).
  std::wstring SkinFolderPath(const wchar_t* skin, bool withResolution) const;
  // m_tcResolutionFolder for a primary screen of width x height pixels (the
  // screen's own size when both are 0); "" when the chosen skin has no
  // SkinSetting.ini under that folder.
  void ChooseResolutionFolder(int width = 0, int height = 0);
  // The page of the record last shown on a picture or label (-1: none yet).
  int SkinPageOf(const ui::TControl* control) const;
  // m_nVirtualRadius / m_nVirtualDefaultRadius for rescaling the speakers after
  // a skin change; 1 when the earlier skin had no radius.
  double SkinRadiusRatio() const;

  // ---- Language and menus ----
  // Language.ini of a language folder into m_LabelRecords and the global font.
  void LoadLanguageIni(const wchar_t* language);
  // The language records on the labels, the page-tab strip and the tray-menu captions.
  void ApplyMainWindowTexts();
  void LayoutPageTabs();
  // The Language and Skin submenus from the installed folders; the number of items.
  int BuildLanguageMenu();
  int BuildSkinMenu();
  void LanguageMenuClick(ui::TObject* Sender);
  void SkinMenuClick(ui::TObject* Sender);
  // The choice kept in the per-user AudioConfig.cfg (only when that file exists).
  void ReadLanguageSkinChoice(wchar_t* language, wchar_t* skin);
  void WriteLanguageSkinChoice(const wchar_t* language, const wchar_t* skin);
  std::wstring LanguageSkinChoicePath() const;
  // %APPDATA%\m_tcUserFolder\fileName: a file of the per-user folder ("" without APPDATA).
  std::wstring UserFolderFile(const wchar_t* fileName) const;

  // ---- Device registers and read-back ----
  // Over the HID interface of m_wVID/m_wPID, opened and closed by each call.
  void SendHIDCommit();
  void WriteEQBandRegisters(int unused);
  void SetEQEnableBit(int flag);
  void ClearRegister100Bit0(int flag);
  // The equalizer preset and the 3D state the device holds, taken over.
  int ReadEQData();
  int SyncEQFromDevice();
  int Sync3DFromDevice();
  // Equalizer and 3D state over the configuration image, the registers and the SDK.
  int InitConfigImage();
  int InitFBM();
  // A preset line's six fields into preset a and the device, then preset b
  // shown; a field out of its range keeps the value it would replace.
  void ApplyEQPresetString(wchar_t (*fields)[128], int a, int b);
  // Field i of a preset line: 0-4 a band gain 0-0xFFF, 5 the enable 0 or 1;
  // false when the text is no such value.
  static bool EQPresetField(const wchar_t* text, int i, int* value);
  int EncodeEQPreset(int index);
  int WriteEQPreset(int preset);
  int ShowEQPreset(int index);
  int RefreshEQPreset(int index);
  void ShowEQPresetButtons(int preset);
  void SetEQOnOff(int on);
  int WriteEQEnableAndBands(int on);
  int SetEQBandFromSlider(int tag, int write);
  int ResetEQ();
  void EQOffAtExit(int unused);
  void Set3DOnOff(int on);
  void Set3DEnableBit(int on);
  int Set3DModeBit(int on);
  int SetFBM(int flag);
  int Reset3D();
  int SetLeft3D(int write);
  int SetRight3D(int write);
  void Show3DButtons(int fbm, int on3d);
  int On3DChanged();
  int On3DSliderChanged();
  // The equalizer indicator pin ([DefaultSet] EQGpio, EQGpioNumber).
  void SetEQGpioOn();
  void SetEQGpioOff();
  // Flips *state and shows the two-state button of the Tag in the new state.
  void TwoStatusButtonChange(int tag, int* state);
  // The device shown active or not, as an arrival or removal shows it: the
  // device label from the language record (none for -1), m_bDeviceActive and
  // m_bSync, the two device lamps, then the current page again.
  void ShowDeviceState(int active, int labelRecord);
  // The virtual 7.1 enable button (Tag 47) drawn on or off, with the hardware
  // switch's pictures while the switch holds it; no member changes.
  void DrawVirtualEnable(bool on);

  // ---- Page display ----
  // Shows the skinned controls of page 0 and of the page, hides the others; 0.
  int ShowPage(int page);
  // Visible when the record names a picture (text) and its page is 0 or page.
  void ShowImageOnPage(const SkinImageRecord& record, ui::TImage* image, int page);
  void ShowLabelOnPage(const SkinLabelRecord& record, ui::TLabel* label, int page);
  // A button's Up record (upRecord) or Down record (upRecord + 1) by state on
  // its picture, shown as the current page has it, and its label in the
  // normal or selected colour of the language record labelRecord.
  void ShowStateButton(int upRecord, bool down, ui::TImage* image, int labelRecord, ui::TLabel* label);
  // The label in the normal or selected colour of the language record.
  void ColourLabelByState(int labelRecord, ui::TLabel* label, bool down);
  // The noise cancellation page from m_bENCEnable and m_nENCValue; nothing is sent. 0.
  int ShowENC();
  // ENCSliderImage's offset below its top for a level 0-30 over length pixels.
  int ENCPositionFromLevel(int length, int level);
  // The voice effect page from m_bVoiceMagicEnable and m_nVoiceMagicMode. 0.
  int ShowVoiceMagic();
  // Capture volume, boost and mute read back into their controls. 0.
  int RefreshMic();
  int ShowMicVolume();
  int ShowMicBoostMute();
  // Puts a speaker picture on its circle at pos's angle and *radius; mode 1
  // then adds one degree to the angle, 0 subtracts one, others leave it.
  void PlaceSpeakerImage(ui::TImage* image, SpeakerPosition* pos, double* radius, int mode);

  // ---- Lighting services ----
  // The skin's LED palette: picker pictures, display and device colour tables.
  void LoadLEDColorSkin(const wchar_t* skin);
  // Bounds, kind, colour and visibility of the 48 palette-layout shapes.
  void LayoutLEDColorShapes();
  void ApplyShapeSetting(ui::TShape* shape, const SkinField* fields, int nFieldCount);
  // OnShow: palette, LED preview and palette layout again, then the commit report.
  void FormShow(ui::TObject* Sender);
  // m_pLEDShapes: the eleven preview shapes and the 48 palette-layout shapes.
  void CreateLEDShapes();
  // The preview shapes from the controller's colours and colour counts.
  void RefreshLEDPreview();
  // Display colour to device colour through the palette tables.
  int LEDColorToDeviceColor(int colour);

  // ---- LED effect page (LED page mode 4) ----
  // Display.
  void ShowLEDEffectPage();
  void ShowLEDSpeedBar();
  void ShowLEDEffectLabels();
  void ShowLEDEffectLabels(int unused1, int effect, int page, int unused2);
  void ShowLEDShapes(int count);
  void ShowLEDTargetImages();
  void SelectLEDEffectImages();
  void SetLEDOffChecked();
  void SetLEDSingleChecked();
  void SetLEDBlinkChecked();
  void SetLEDBreatheChecked();
  void SetLEDMultiBreatheChecked();
  void SetLEDRainbowChecked();
  void SetLEDRingChecked();
  void SetLEDSliderPosition();
  // Effect functions.
  void LEDOffFunction();
  void LEDSingleFunction();
  void LEDBlinkFunction();
  void LEDBreatheFunction();
  void LEDRainbowFunction();
  void LEDMultiBreatheFunction();
  void LEDRingFunction();
  // Published handlers.
  void LEDOffCheckImageClick(ui::TObject* Sender);
  void LEDSingleCheckImageClick(ui::TObject* Sender);
  void LEDBlinkCheckImageClick(ui::TObject* Sender);
  void LEDBreatheCheckImageClick(ui::TObject* Sender);
  void LEDMultiBreatheCheckImageClick(ui::TObject* Sender);
  void LEDRainbowCheckImageClick(ui::TObject* Sender);
  void LEDRingCheckImageClick(ui::TObject* Sender);
  void LEDCurrentEffectCheckImageClick(ui::TObject* Sender);
  void LEDStartEffectCheckImageClick(ui::TObject* Sender);
  void OnLEDShapeMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void LEDSliderImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void LEDSliderImageMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void LEDSliderImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDLabelMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLEDLabelMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void LEDEffectSaveImageClick(ui::TObject* Sender);
  void LEDEffectSaveLabelClick(ui::TObject* Sender);
  void LEDEffectSetDefaultImageClick(ui::TObject* Sender);
  void LEDEffectSetDefaultLabelClick(ui::TObject* Sender);
  void LEDSAEffectSaveLabelClick(ui::TObject* Sender);
  void LEDSAEffectSaveImageClick(ui::TObject* Sender);
  void LEDTitleClick(ui::TObject* Sender);
  void OnLEDSATitleClick(ui::TObject* Sender);
  void LEDSABlinkImageClick(ui::TObject* Sender);
  // Binds the page's controls to the handlers above (once, at construction).
  void BindLEDEffectPageHandlers();

  // ---- Start-up, options, window messages, tray icon, plug-ins, shut-down ----
  void FormCreate(ui::TObject* Sender);
  void FormActivate(ui::TObject* Sender);
  void FormDestroy(ui::TObject* Sender);
  void WndProc(ui::TMessage& message) override;
  void Dispatch(ui::TMessage& message) override;
  // Sees every queued message of the program before it is dispatched.
  void AppMessageHook(MSG& msg, bool& handled);
  // [section] key of the program folder's AudioConfig.cfg into buffer, as
  // ReadIniString reads it (through the start-up's one read while it runs).
  void ReadConfigOption(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int bufferChars);
  // The reader of the program folder's AudioConfig.cfg: the start-up's one
  // read while it runs, else own (a reader of that file the caller made).
  IniFileReader& ProgramConfig(IniFileReader& own) { return m_pStartUpConfig != nullptr ? *m_pStartUpConfig : own; }
  // [DefaultSet], and [GPIO], [GPIOActive], [GPIOFunction] of AudioConfig.cfg.
  void LoadAudioConfig_DefaultSet();
  void LoadAudioConfig_GPIO();
  // The configured icon on the application and for the tray (the start-up adds it).
  void LoadTrayIcons();
  // The Plugin submenu from the plug-in folders; the number of items.
  int BuildPluginMenu();
  void PluginMenuClick(ui::TObject* Sender);
  void CTrayIconRestore(ui::TObject* Sender);
  void CloseMenuClick(ui::TObject* Sender);
  void CloseImageClick(ui::TObject* Sender);
  void MinimizeImageClick(ui::TObject* Sender);
  void FormMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // The About window with the language's texts and the skin's logo, modally.
  void ShowAboutForm();
  // The speaker field's 20 ms motion timer keeps its handler, and so wakes
  // the program, only while a rotate, narrow or enlarge button is held: its
  // ticks do nothing otherwise.
  void ArmSpeakerMotionTimer();
  // Vendor and product ID from a device path or hardware ID ("VID_"/"Vid_",
  // "PID_"/"Pid_", four hexadecimal digits each); 0 for an ID not found.
  void ParseVidPid(const wchar_t* path, uint16_t* vid, uint16_t* pid);
  // 1 once the start-up ran to its end; shut-down touches the device and the
  // stored settings only then.
  int m_bStartUpComplete = 0;
  // The start-up's last steps wait for the window's first paint; meanwhile
  // the user's input and the OnShow work wait for them.
  int m_bStartUpTailPending = 0;
  bool m_bFormShowPending = false;
  std::vector<MSG> m_HeldInput;
  static constexpr UINT kMsgFinishStartUp = WM_APP + 0x212;
  // The start-up's last steps: the tray icon (unless added already), the LED
  // colour page's paced writes, the GPIO thread, the equalizer switch, the
  // ring-LED speeds and the device poll.
  void FinishStartUp();
  // Initialises COM on the window's thread (hold) or ends what the hold
  // began; held from the start-up's first step until the window goes.
  void HoldWindowCom(bool hold);
  bool m_bWindowCom = false;
  // The common controls, which the windows put off until the first paint are
  // made from, load on a thread of their own while the start-up's last steps
  // pause between the LED colours (a thread started while a library loads
  // waits for the load, so the LED worker is started first).
  void StartCommonControlsLoad();
  std::jthread m_CommonControlsLoad;
  bool m_bFirstPaintTraced = false;  // the start-up trace's "main window painted" line was written
  bool m_bAppHookInstalled = false;  // AppMessageHook is the application's hook
  std::vector<std::wstring> m_PluginFolders;  // folder of each Plugin item, in menu order
  // ---- Noise cancellation page ----
  // Enable from [DefaultSet] EncEnable, support and level from "EncValueMap",
  // both sent to the device and shown. 0.
  int InitENC();
  // The on/off command (sent only when send is 1, once more when it fails).
  void SetENCOnOff(int on, uint8_t send);
  // The 16-byte parameter block m_ENCParams to the device.
  void SendENCParameters();
  // The level 0-30 of a slider position between top (30) and bottom (0).
  int ENCLevelFromPosition(int top, int bottom, int position);
  void ENCFunctionImageClick(ui::TObject* Sender);
  void ENCSliderImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift,
                               int X, int Y);
  void ENCSliderImageMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void ENCSliderImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift,
                             int X, int Y);
  // The switch from [DefaultSet] EncEnable, then support, level and the
  // device's parameter block from the map subkey ("\EncValueMap" or
  // "\EncIndepValueMap"); clearSupport: a device missing from the map loses
  // m_bENCSupported too. 0.
  int ApplyENCFromMap(const wchar_t* map, int clearSupport);
  // The page's click and slider handlers on their controls.
  void ConnectENCAndVoiceHandlers();

  // ---- Voice effect page ----
  int InitVoiceMagic();
  void ShowVoiceMagicState(int encOn, int voiceOn);
  int SetVoiceMagicOnOff(int on, uint8_t send);
  int SetVoiceMagicLevel(int mode);
  void VMFunctionImageClick(ui::TObject* Sender);
  void VMEffectNoneImageClick(ui::TObject* Sender);
  void VMEffect1ImageClick(ui::TObject* Sender);
  void VMEffect2ImageClick(ui::TObject* Sender);
  void VMEffect3ImageClick(ui::TObject* Sender);
  void VMEffect4ImageClick(ui::TObject* Sender);
  // One effect button's click: effect mode 0-4.
  void VMEffectImageClick(int mode);
  // The global "VoiceMagicEnable" and "VoiceMagicLevel" into the members and the device. 0.
  int RestoreVoiceMagicFromRegistry();

  // ---- Per-device feature maps ----
  int CheckIndepValueMaps();
  int LoadEncIndepValue();
  int LoadVoiceMagicFromRegistry();
  // 1 refused (the not-supported box shown), 0 allowed.
  int CheckIndepRGB();
  // The device's value name in every map: "VID_%.4X&PID_%.4X".
  std::wstring DeviceMapValueName() const;
  // True when the feature maps refuse the device ENC or the voice effect.
  bool ENCRefused() const;
  bool VoiceMagicRefused() const;
  // The LabelWarning1 box. pressOnce: the press handlers of one mouse press
  // share one box (the thumb's own press and the application-wide drag).
  void ShowNotSupportedWarning(bool pressOnce = false);
  // True when a click or press must do nothing: the device is not active
  // (nothing shown), or refused is true (the not-supported box shown).
  bool FeatureActionRefused(bool refused, bool pressOnce = false);
  // The ENC and voice effect state as the mode asks, with the map flags read
  // afresh first: device arrival, the poll and the start-up call this. 0.
  int LoadENCAndVoiceMagic();
  LONG m_nWarnedPressTime = 0;
  int m_bWarnedPress = 0;

  // ---- Sound profiles ----
  // Every key of the profile into path in one step (temporary file, then a
  // replace). 0 written; otherwise nothing changed and 1 the file could not
  // be written, 2 it could not be replaced, 3 the file there cannot be read
  // (too large to be a profile, or unreadable), so its other lines would be lost.
  int SaveToINI(const std::wstring& path);
  // Every section and key of the profile, in the order SaveToINI writes them.
  void ComposeProfile(IniDocument* document, const std::wstring& path);
  int SaveProfileDialog();
  int SaveLastProfile(const wchar_t* userFolder);
  // 0 loaded; 1 no HID interface; 2 cancelled; 3 the file was not loaded.
  int LoadProfileDialog();
  // 0 loaded; 1 no LastProfile.ini, or it was not loaded (m_bNoLastProfile is then 1).
  int LoadLastProfile(const wchar_t* userFolder);
  // Applies the profile, read once. 0 loaded (a missing file loads as an
  // empty one); 1 a file that is there cannot be read whole (too large to be
  // a profile, or unreadable): a message says so and nothing changes.
  int LoadFromINI(const std::wstring& path);
  int LoadDefaultProfile(const wchar_t* userFolder);
  int LoadDefaultEnableFlags(const wchar_t* userFolder);
  // %APPDATA% + "\" + userFolder + "\" + fileName ("" when APPDATA is unset).
  std::wstring UserProfilePath(const wchar_t* userFolder, const wchar_t* fileName) const;
  // ---- Pointer dispatch by Tag, page tabs and slider dragging ----
  // The form's picture, shape or label of that Tag (the last created wins), or null.
  ui::TImage* FindImageByTag(int tag) const;
  ui::TShape* FindShapeByTag(int tag) const;
  ui::TLabel* FindLabelByTag(int tag) const;
  // The shared mouse events of the skinned pictures and their labels.
  void OnImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLabelMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLabelMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLabelPageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // The tab pictures, MainLeftImage and the tab label colours for a tab index
  // (1, 3, 4, 5, 204, 205, 206; others: no tab selected).
  void ShowPageTabs(int index);
  // Gives the pictures and labels of the Tag map their mouse and click events.
  void BindPointerHandlers();
  // The warning box with the text of a language record (LabelWarning, LabelWarning1).
  void ShowWarningBox(int labelRecord);
  // Equalizer preset 1-4 chosen: buttons, device, sliders.
  void SelectEQPreset(int preset);
  void EQResetImageClick(ui::TObject* Sender);
  void EQResetLabelClick(ui::TObject* Sender);
  // Application-wide mouse messages of the sliders: a left press on the
  // window starts a drag or a jump, a move drags, a left release anywhere ends
  // it. The cursor is the message's own point (screen coordinates).
  void SliderMouseHook(const MSG& msg);
  void SliderButtonDown(POINT cursor);
  void SliderDrag(POINT cursor);
  void SliderButtonUp();
  int m_bSpeakerDragStoppedTimer = 0;  // a speaker drag stopped the motion timer
  int m_nLanguageMenuFirst = 0;  // LanguageMenu index of the first language item
  int m_nLanguageMapFirst = 0;   // ListBoxLanguageMap index of its folder

  // ---- Device arrival, poll and removal; hardware buttons and GPIO ----
  // The device code's own window messages, a button report and a replayed
  // click, as the window's dispatch hands them over (true: handled).
  bool HandleDeviceMessage(ui::TMessage& msg);
  void OnDeviceChange(ui::TMessage& msg);
  void DeviceArrival1(DEV_BROADCAST_DEVICEINTERFACE_W* record);
  void DeviceRemoval(DEV_BROADCAST_DEVICEINTERFACE_W* record);
  void Timer1Timer(ui::TObject* Sender);
  int ResetFeatureStates();
  void StartGPIOThread();
  // Stops the button scan and ends the replay thread; the window calls it
  // before it is destroyed.
  void EndDeviceWork();
  // The button report as the scan delivered it, on the window's thread.
  void OnButtonReport(const uint8_t* report);
  int ScanENCGPIO();
  void StopButtonScan();
  int SetEncGpioMode();
  int ReadGPIOAndSetUI();
  int SendEncButton(const uint8_t* report);
  int SendGPIOButton(const uint8_t* report);
  int GPIOFunction(const uint8_t* report);
  int GetGPIOFunction(unsigned index, int* function);
  void GetButtonState(const uint8_t* report, int* pressed, int* level, int index);
  // The replay thread's click on the image, on the window's thread; it
  // answers `requests` posted requests (several within the pause give one
  // click). Then m_bGPIOAction = 0, unless a later request still waits.
  void ReplayGPIOClick(ui::TImage* image, int requests);
  // GPIO pins over HID and the SDK, and the LED GPIO page.
  int ApplyLEDSwitchGpio(int on);
  int SetLEDButtonGpio(int flag);
  void SetLEDGpioOn();
  void SetLEDGpioOff();
  void OnImageLEDGPIOPageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnImageLEDGPIOPageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLabelLEDGPIOPageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void OnLabelLEDGPIOPageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void GetEQEnable(int* on);
  // Window messages posted by the button callback and the replay thread.
  static constexpr UINT kMsgButtonReport = WM_APP + 0x210;
  static constexpr UINT kMsgReplayClick = WM_APP + 0x211;

  // ---- Sound pages: 3D, environment effects, speaker field, test sound, microphone ----
  // Event handlers of the sound pages' own controls (the timers, the two check
  // boxes and the reset pictures and labels); called once the controls exist.
  void HookSoundPageEvents();
  // 3D page. During a 3D drag: the partner slider follows the dragged one by
  // the coupling state of its pair (1 the same Top, 2 mirrored; others stay).
  void Pair3DSliders(const wchar_t* name, int alphaState, int betaState, int top);
  // A press on the alpha (Tag 14) or beta (Tag 15) coupling picture: the next
  // state (0 after 2) and its picture from the skin's "3D" folder.
  void CycleD3AlphaBetaImage(int tag, int& state);
  // The four 3D sliders placed for the levels of m_3DSettings.
  void Show3DSliders();
  void D3ResetImageClick(ui::TObject* Sender);
  void D3ResetLabelClick(ui::TObject* Sender);
  // Environment effects (effect 1-5; Tags 16-20).
  void ShowEffectButtons(int effect);
  // The button of effect 1-5 and its Up record (the Down record follows). The
  // button goes by its Tag, 15 + effect, never by its name: the form's names
  // of two of them are swapped. Null, or -1, for another effect.
  ui::TImage* EffectButtonImage(int effect) const;
  static int EffectButtonUpRecord(int effect);
  int SetDefaultEffect();
  // A press on an effect button: selects Tag - 15, redraws and tells the driver.
  void SelectEffect(int tag);
  // The driver requests for an effect: SetExtensionEffect(effect - 1) and
  // ApplyExtensionEffect(1). An effect outside 1-5 is sent as 1 (none). The
  // effect sent.
  int SendEnvironmentEffect(int effect);
  // Speaker field. The picture of a speaker (SPEAKER_L ... SPEAKER_RB).
  ui::TImage* SpeakerImage(int speaker) const;
  int ComputeSpeakerGeometry(SpeakerPosition* pos, Virtual7ch1Block* scratch);
  int SendVirtual7ch1(int enable);
  int ApplyVirtual7ch1(Virtual7ch1Block* scratch);
  // Measures the pictures into a temporary record and sends the field.
  int SendSpeakerField();
  void RotateSpeakersClockwise();
  void RotateSpeakersCounterclockwise();
  void NarrowSpeakers();
  void EnlargeSpeakers();
  void TimerTimer(ui::TObject* Sender);
  void InitSpeakerLayout();
  int ResetVirtual7ch1();
  int ResetSpeakers();
  // One picture at (x, y) from the profile's fields; a malformed field leaves
  // the speaker at its computed place. The enable button redrawn.
  void PlaceSpeakerFromProfile(int tag, const wchar_t* x, const wchar_t* y, int enable);
  void ShowVirtualEnable(int enable);
  void VirtualResetImageClick(ui::TObject* Sender);
  void VirtualResetLabelClick(ui::TObject* Sender);
  // Test sound.
  void BeeCheckBoxClick(ui::TObject* Sender);
  int ShowBeeImage(int flag);
  void BeeTimerTimer(ui::TObject* Sender);
  void BeePlayTimerTimer(ui::TObject* Sender);
  // The user's own place of a speaker picture (Left, Top): while the test
  // sound runs, where it stood before the test; otherwise where it stands.
  // Saving a profile and the shut-down store these.
  POINT UserSpeakerPlace(int speaker) const;
  int m_bBeeRunning = 0;
  POINT m_SpeakerPlaceSaved[SPEAKER_COUNT] = {};
  // Microphone page.
  int ResetMic();
  int SetMicVolume(unsigned percent);
  int SetMicMute(int on);
  int GetMicMute(int* out);
  int SetMicBoost(int on);
  int GetMicBoost(int* out);
  int SetMicMonitor(int isMonitor);
  void StartMicMeter();
  int StopMicMeter();
  void OnWaveInData(ui::TMessage& message);
  void ListenToDeviceCheckBoxClick(ui::TObject* Sender);
  // Runs a microphone operation on the window's thread: at once when called
  // there, otherwise posted to it (the hardware buttons call from the SDK's thread).
  void RunOnWindowThread(std::function<void()> operation);
  // Holds the endpoint for one operation: looked up when missing, released
  // after a successful operation. False (with 1 to return) when not found.
  bool UseAudioEndpoint(bool trackFound);
  DWORD m_dwWindowThreadId = GetCurrentThreadId();

 private:
  // The form alone, with no controls yet.
  TAudioMainForm(ui::TComponent* owner, bool);
  // The controls, their start values and the window's own events.
  void BuildWindow();
  void CreateControls();
  void BindShellEvents();
  // The start-up's first part, which reads files and binds the SDK library
  // but touches no control and needs no display; the binding's result.
  int ReadStartUpFiles(const TStartUp& startUp);
  void StartUp(const TStartUp& startUp, int bound);
  // The device-ID list, read and checked on a thread of its own from the
  // start-up's first part until the device search takes it.
  std::future<std::unique_ptr<CDeviceIdMgr>> m_StartUpIdList;
  // The program folder's AudioConfig.cfg, read once for the start-up's many
  // keys from the configuration read to the end of the construction; null
  // otherwise, when each key is read from the file as it is then.
  std::unique_ptr<IniFileReader> m_pStartUpConfig;
  // Device arrival, poll and removal: one runs at a time; device changes
  // that arrive meanwhile wait here and are handled in order afterwards.
  struct PendingDeviceChange {
    WPARAM event;
    std::vector<unsigned char> record;
  };
  bool m_bInDeviceChange = false;
  std::vector<PendingDeviceChange> m_PendingDeviceChanges;
  int SearchDevicePresent();
  int ProbeDevice(int tries);
  int OpenHidAndProbe(int tries);  // -1 no HID interface, 0 no answer, 1 answered
  void EndpointStep();
  void ReapplySettings(bool arrival, bool hidArrival);
  void RunDeviceChange(WPARAM event, DEV_BROADCAST_DEVICEINTERFACE_W* record);
  void ClickImage(ui::TImage* image);

  // ApplySkinImage with the record's picture already decoded (null: read from its file).
  void ApplySkinImage(const SkinImageRecord& record, ui::TImage* image,
                      const std::shared_ptr<const ui::TGraphicData>& decoded);
  void LayOutLEDColorPageShapes();  // the colour page's shapes of ApplyLEDColorPageSkin
  std::unordered_map<const ui::TControl*, int> m_SkinPageOf;

  // LED effect page: the lighting refused by the per-device RGB check (box
  // with LabelWarning1 when showBox); one effect picture's choice; the knob
  // drag of the speed slider, kept apart from the window's slider hook,
  // which ends every drag on any button release before the knob sees it.
  bool LEDLightingRefused(bool showBox);
  void LEDEffectFunction(int type);
  void LEDCheckImageClick(int type);
  void SetLEDEffectChecked(int type);
  int m_bLEDSliderDragging = 0;
 public:
  // LED colour page (LED page mode 1) and its worker
  void StartMultiColorLED();
  // Ends the worker (it finishes the pass under way) and closes its event.
  void StopMultiColorLED();
  static unsigned __stdcall MultiColorLEDThread(void* form);
  // The [LED] keys of the profile that LoadFromINI read.
  void LoadLEDSettings(const IniDocument& profile);
  void LoadLEDRingColors(const IniDocument& profile);
  void ShowLEDColorMode();
  void SendColorLEDOff();
  void SendColorSingle();
  void SendColorBreathe();
  void SendColorRainbowPulsating();
  void ReadColorSliderSpeeds();
  void PageLEDClick(ui::TObject* Sender);
  void PageLEDLabelClick(ui::TObject* Sender);
  void OnShapeMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ColorLEDOffCheckImageClick(ui::TObject* Sender);
  void ColorSingleCheckImageClick(ui::TObject* Sender);
  void ColorBreatheCheckImageClick(ui::TObject* Sender);
  void ColorRainbowCheckImageClick(ui::TObject* Sender);
  void ColorPulsatingCheckImageClick(ui::TObject* Sender);
  void ColorBreatheSliderImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ColorBreatheSliderImageMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void ColorBreatheSliderImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ColorRainbowSliderImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ColorRainbowSliderImageMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void ColorRainbowSliderImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ColorPulsatingSliderImageMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ColorPulsatingSliderImageMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void ColorPulsatingSliderImageMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // Binds the page's handlers and the LED button's clicks; called once the controls exist.
  void BindLEDColorPage();
  // The knob of an effect (1 breathe, 2 rainbow, 3 pulsating): its track, knob and members.
  struct ColorSlider {
    ui::TImage* track;
    ui::TImage* knob;
    int* speed;
    int* percent;
    int* position;
  };
  ColorSlider ColorSliderOf(int effect);
  // The worker's one-time colour pass is claimed under m_LEDInitLock; the
  // equalizer pin is driven (and, by the worker, its state read) under m_EQGpioLock.
  std::mutex m_LEDInitLock;
  std::recursive_mutex m_EQGpioLock;
  std::atomic<bool> m_bLEDThreadStop{false};
  // Passes the LED worker has finished: whoever wakes it can wait for its pass.
  std::atomic<int> m_nLEDWorkerPasses{0};
  int m_nColorTrackLeft[4] = {}, m_nColorTrackWidth[4] = {}, m_nColorKnobWidth[4] = {};

 private:
  bool ClaimInitMultiColorLED();
  void ColorSliderDown(int effect, ui::TMouseButton button);
  void ColorSliderMove(int effect);
  void ColorSliderUp(int effect, ui::TMouseButton button);
  void ShowColorEffectPictures(int effectMode);
  int SendLEDModeCall(int mode, int speed);
  int SendLEDColorCall(int index, ui::TColor colour);
  int SendLEDEffectColorCall(int effect, ui::TColor colour);
  void SendLEDCommand(const std::function<int()>& call);
  void SendColorModeCommand(int mode, int speed);
  void SendColorEffectWithColours(int mode, int speed, const ui::TColor* colours);
};

// The one main window (set when the application creates it, cleared when it
// is destroyed); worker threads reach the window only through it.
extern TAudioMainForm* AudioMainForm;

// The LED colour page's wake event (auto-reset; none until the worker starts).
extern HANDLE g_hLEDEvent;

// The OS kind: 1 Windows 95, 2 Windows 2000, 3 Windows Me, 4 XP, 6 major
// version 6 or later; 0 anything else or when the version cannot be read.
uint8_t GetOSKind();
