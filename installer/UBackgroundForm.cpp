// The background window: its size from the configuration or the screen, its
// picture from the skin's resolution folder or the installer's own folder.
#include "installer/UBackgroundForm.h"

#include "config/AudioConfig.h"
#include "config/ProfileIni.h"
#include "installer/InstallOptions.h"
#include "installer/UMainForm.h"
#include "ui/Application.h"

TBackgroundForm* BackgroundForm = nullptr;

TBackgroundForm::TBackgroundForm(ui::TComponent* owner) : TForm(owner) {
  SetName(L"BackgroundForm");
  SetBorderStyle(ui::bsNone);
  SetBorderIcons(0);
  SetColor(ui::clBtnFace);
  SetPosition(ui::poScreenCenter);
  Font().SetName(L"Tahoma");
  OnShow = [this](ui::TObject* sender) { FormShow(sender); };
  // Whoever waits for the picture (a screenshot of the first page) waits for this line.
  OnPaint = [this](ui::TObject*) {
    if (m_bPaintLogged) return;
    m_bPaintLogged = true;
    OutputDebugStringW(L"Ostrel: background painted\n");
  };
  // Closing the main form ends the program: not while the install worker
  // runs, which uses the wizard (Alt+F4, the taskbar button's Close).
  OnCloseQuery = [](ui::TObject*, bool& canClose) {
    canClose = MainForm == nullptr || !MainForm->m_bInstalling;
  };
  Image = new ui::TImage(this);
  Image->SetName(L"Image");
  Image->SetParent(this);
  Image->SetAlign(ui::alClient);
  Image->SetStretch(true);

  OutputDebugStringW(L"==> TBackgroundForm::TBackgroundForm\n");
  const std::wstring path = ui::Application->ExeName();
  m_strSourceFolder = path.substr(0, path.rfind(L'\\') + 1);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  m_strResolutionFolder = ResolutionFolderForScreen(screenWidth, screenHeight);
  const std::wstring config = m_strSourceFolder + L"AudioConfig.cfg";
  std::wstring width, height;
  ReadIniValue(config, L"Install", L"BackgroundWidth", &width);
  ReadIniValue(config, L"Install", L"BackgroundHeight", &height);
  const int configuredWidth = width.empty() ? 0 : ParseLeadingDecimal(width);
  const int configuredHeight = height.empty() ? 0 : ParseLeadingDecimal(height);
  if (configuredWidth != 0 && configuredHeight != 0) {
    m_nWidth = configuredWidth;
    m_nHeight = configuredHeight;
  } else {
    m_nWidth = screenWidth;
    m_nHeight = screenHeight;
  }
  SetBounds(0, 0, m_nWidth, m_nHeight);
}

TBackgroundForm::~TBackgroundForm() {
  if (BackgroundForm == this) BackgroundForm = nullptr;
}

void TBackgroundForm::FormShow(ui::TObject* Sender) {
  OutputDebugStringW(L"==> TBackgroundForm::FormShow\n");
  const std::wstring config = m_strSourceFolder + L"AudioConfig.cfg";
  m_strBackgroundPicture.clear();
  ReadIniValue(config, L"Install", L"InstallBackgroundFileName", &m_strBackgroundPicture);
  bool pictureShown = false;
  if (!m_strBackgroundPicture.empty()) {
    std::wstring skinFolder;
    ReadIniValue(config, L"Skin", L"SkinFolderName", &skinFolder);
    std::wstring picture = m_strSourceFolder + skinFolder + L"\\" + m_strResolutionFolder +
                           m_strBackgroundPicture;
    if (!FileExists(picture)) {
      m_strResolutionFolder.clear();
      picture = m_strSourceFolder + L"\\" + m_strBackgroundPicture;
    }
    // A picture that cannot be loaded is reported; the wizard still shows,
    // over an empty background.
    try {
      Image->Picture().LoadFromFile(picture);
      pictureShown = true;
    } catch (...) {
      ui::Application->HandleException(this);
    }
  }
  if (!pictureShown) {
    Image->SetVisible(false);
    Image->SetTransparent(true);
    SetTransparentColorValue(ui::clBtnFace);
    SetTransparentColor(true);
  }
  if (MainForm != nullptr) {
    // This window shows first, so that the wizard, owned by it, stands above it.
    ShowWindow(Handle(), SW_SHOW);
    SetWindowLongPtrW(MainForm->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
    MainForm->Show();
  }
}
