#pragma once
// Colour, open and save dialogs, and the short message box.
#include <windows.h>

#include <functional>
#include <string>

#include "ui/Controls.h"
#include "ui/Graphics.h"

namespace ui {

class TCommonDialog : public TComponent {
 public:
  using TComponent::TComponent;
  // Shows the dialog; true when the user chose (OK). See SetDialogHook.
  bool Execute(HWND owner = nullptr);

 protected:
  virtual bool DoExecute(HWND owner) = 0;
};

class TColorDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  const wchar_t* ClassName() const override { return L"TColorDialog"; }
  TColor Color() const { return m_color; }
  void SetColor(TColor color) { m_color = color; }
  // Full dialog open at start (the custom colour part shown).
  bool FullOpen() const { return m_fullOpen; }
  void SetFullOpen(bool value) { m_fullOpen = value; }

 protected:
  bool DoExecute(HWND owner) override;
  TColor m_color = clBlack;
  bool m_fullOpen = false;
  COLORREF m_custom[16] = {};
};

// Filter in the class library's form: "INI (*.ini)|*.ini|All (*.*)|*.*".
class TFileDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  const std::wstring& FileName() const { return m_fileName; }
  void SetFileName(const std::wstring& name) { m_fileName = name; }
  const std::wstring& Filter() const { return m_filter; }
  void SetFilter(const std::wstring& filter) { m_filter = filter; }
  int FilterIndex() const { return m_filterIndex; }
  void SetFilterIndex(int index) { m_filterIndex = index; }
  const std::wstring& DefaultExt() const { return m_defaultExt; }
  void SetDefaultExt(const std::wstring& ext) { m_defaultExt = ext; }
  const std::wstring& InitialDir() const { return m_initialDir; }
  void SetInitialDir(const std::wstring& dir) { m_initialDir = dir; }
  const std::wstring& Title() const { return m_title; }
  void SetTitle(const std::wstring& title) { m_title = title; }

 protected:
  bool Run(HWND owner, bool save);
  std::wstring m_fileName, m_filter, m_defaultExt, m_initialDir, m_title;
  int m_filterIndex = 1;
};

class TOpenDialog : public TFileDialog {
 public:
  using TFileDialog::TFileDialog;
  const wchar_t* ClassName() const override { return L"TOpenDialog"; }

 protected:
  bool DoExecute(HWND owner) override { return Run(owner, false); }
};

class TSaveDialog : public TFileDialog {
 public:
  using TFileDialog::TFileDialog;
  const wchar_t* ClassName() const override { return L"TSaveDialog"; }

 protected:
  bool DoExecute(HWND owner) override { return Run(owner, true); }
};

// Test hook: while set, Execute calls it instead of showing a dialog; the hook
// may set the dialog's FileName or Color and returns what Execute returns.
using DialogHook = std::function<bool(TCommonDialog& dialog)>;
void SetDialogHook(DialogHook hook);

// A box with the text, the application title and an OK button.
void ShowMessage(const std::wstring& text);

}  // namespace ui
