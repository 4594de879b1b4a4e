/*
 * Builds a small fixed dialog in code and fills it from the main window's skin and language
 * records just before it is shown. The constructor sets only the layout and the click handler,
 * while ShowAboutForm supplies the texts and the logo through the AboutForm pointer. A click on
 * the web label reads the address back from its caption and hands it to the shell if IsWebAddress
 * accepts it.
 */
#include "panel/main/USBAudioAboutForm.h"

#include <windows.h>
#include <shellapi.h>

#include <cwctype>

#include "panel/main/USBAudioMain.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

TAboutForm* AboutForm = nullptr;

namespace {

// Language records of the About window's texts and the skin record of its logo.
constexpr int kLabelMenu3 = 2, kLabelAbout = 55, kLabelWeb = 56;
constexpr int kAboutLogoImage = 226;

ui::TLabel* NewLabel(TAboutForm* form, const wchar_t* name, int left, int top, int width, int height) {
  auto* label = new ui::TLabel(form);
  label->SetName(name);
  label->SetParent(form);
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetBounds(left, top, width, height);
  label->Font().SetName(L"Tahoma");
  label->Font().SetHeight(-15);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(ui::TComponent* owner) : ui::TForm(owner) {
  SetName(L"AboutForm");
  SetBorderStyle(ui::bsDialog);
  SetCaption(L"About");
  SetClientSize(479, 89);
  SetPosition(ui::poMainFormCenter);
  Font().SetName(L"Tahoma");

  AboutLabel = NewLabel(this, L"AboutLabel", 88, 20, 260, 36);
  LOGOQXImage = new ui::TImage(this);
  LOGOQXImage->SetName(L"LOGOQXImage");
  LOGOQXImage->SetParent(this);
  LOGOQXImage->SetBounds(16, 20, 57, 49);
  LOGOQXImage->SetStretch(true);
  WebLabel = NewLabel(this, L"WebLabel", 88, 51, 173, 18);
  WebLabel->Font().SetColor(ui::clBlue);
  WebLabel->Font().SetStyle(ui::fsUnderline);
  WebLabel->OnClick = [this](ui::TObject* sender) { WebLabelClick(sender); };
}

// Only the registered window clears the pointer, after which ShowAboutForm returns at once.
TAboutForm::~TAboutForm() {
  if (AboutForm == this) AboutForm = nullptr;
}

int IsWebAddress(const std::wstring& text) {
  auto startsWith = [&text](const wchar_t* scheme) {
    const size_t n = std::wcslen(scheme);
    if (text.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::towlower(text[i]) != scheme[i]) return false;
    return true;
  };
  return startsWith(L"http://") || startsWith(L"https://") ? 1 : 0;
}

void TAboutForm::WebLabelClick(ui::TObject* Sender) {
  const std::wstring address = WebLabel->Caption();
  if (!IsWebAddress(address)) return;
  ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOW);
}

// The records are applied at every call, so a language or skin loaded since the last showing
// appears.
void TAudioMainForm::ShowAboutForm() {
  if (AboutForm == nullptr) return;
  AboutForm->SetCaption(m_LabelRecords[kLabelMenu3].Text);
  ApplySkinLabel(m_LabelRecords[kLabelAbout], AboutForm->AboutLabel, 1);
  ApplySkinLabel(m_LabelRecords[kLabelWeb], AboutForm->WebLabel, 1);
  ApplySkinImage(m_ImageRecords[kAboutLogoImage], AboutForm->LOGOQXImage);
  AboutForm->ShowModal();
}
