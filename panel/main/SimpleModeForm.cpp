/*
 * Builds a fixed-size dialog in code, with a picture beside a disabled mode list, and then
 * rewrites its caption from the executable's version. The constructor leaves the global pointer
 * alone; only the destructor touches it.
 */
#include "panel/main/SimpleModeForm.h"

#include "config/VersionInfo.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"

TSimpleForm* SimpleForm = nullptr;

TSimpleForm::TSimpleForm(ui::TComponent* owner) : ui::TForm(owner) {
  SetName(L"SimpleForm");
  SetBorderStyle(ui::bsDialog);
  SetCaption(L"SimpleForm");
  SetClientSize(559, 462);
  SetPosition(ui::poScreenCenter);
  Font().SetName(L"Tahoma");

  EffectImage = new ui::TImage(this);
  EffectImage->SetName(L"EffectImage");
  EffectImage->SetParent(this);
  EffectImage->SetBounds(152, 24, 105, 105);
  EffectImage->SetStretch(true);

  EffectModeRadioGroup = new ui::TRadioGroup(this);
  EffectModeRadioGroup->SetName(L"EffectModeRadioGroup");
  EffectModeRadioGroup->SetCaption(L"Mode");
  EffectModeRadioGroup->SetBounds(16, 8, 113, 189);
  EffectModeRadioGroup->Font().SetName(L"Consolas");
  EffectModeRadioGroup->Font().SetHeight(-19);
  for (const wchar_t* item : {L"None", L"Music", L"Game", L"Movie"}) EffectModeRadioGroup->AddItem(item);
  EffectModeRadioGroup->SetItemIndex(0);
  EffectModeRadioGroup->SetEnabled(false);
  EffectModeRadioGroup->SetParent(this);

  OutputDebugStringW(L"==> TSimpleForm::TSimpleForm\n");
  wchar_t version[260] = {};
  GetFileVersionString(ui::Application->ExeName().c_str(), version);
  m_strFileVersion = version;
  m_strCaption = Caption() + L" (V" + m_strFileVersion + L")";
  SetCaption(m_strCaption);
}

TSimpleForm::~TSimpleForm() {
  // Destroying another instance must not clear the pointer to the registered one.
  if (SimpleForm == this) SimpleForm = nullptr;
}
