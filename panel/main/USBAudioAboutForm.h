#pragma once
// The About window: the logo, a text and the web address, shown modally from
// the main window's About picture.
#include <string>

#include "ui/Forms.h"

namespace ui {
class TImage;
class TLabel;
}  // namespace ui

class TAboutForm : public ui::TForm {
 public:
  explicit TAboutForm(ui::TComponent* owner);
  ~TAboutForm() override;
  const wchar_t* ClassName() const override { return L"TAboutForm"; }

  ui::TLabel* AboutLabel = nullptr;
  ui::TImage* LOGOQXImage = nullptr;
  ui::TLabel* WebLabel = nullptr;

  // Opens the web address of WebLabel; any text but an http or https address
  // is refused.
  void WebLabelClick(ui::TObject* Sender);
};

// 1 when text is an address of the web ("http://" or "https://", any case).
int IsWebAddress(const std::wstring& text);

// The one About window (set when the application creates it).
extern TAboutForm* AboutForm;
