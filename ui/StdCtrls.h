#pragma once
// Labels and the standard windowed controls.
#include <windows.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/Controls.h"

namespace ui {

enum TTextLayout { tlTop, tlCenter, tlBottom };

// A windowless caption drawn by its parent. '&' marks an accelerator ("&&" is
// one '&') while ShowAccelChar is on. AutoSize (default on) sizes the label to
// its text; with WordWrap the width is kept and the height follows.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TLabel"; }

  void SetCaption(const std::wstring& caption) override;
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return m_wordWrap; }
  void SetWordWrap(bool value);
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return m_showAccelChar; }
  void SetShowAccelChar(bool value);
  TAlignment Alignment() const { return m_alignment; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return m_layout; }
  void SetLayout(TTextLayout value);

  void Paint(HDC dc) override;
  // Leaves its font selected in the DC (PaintClient puts the DC's own back).
  void PaintArea(HDC dc, const RECT& area) override;
  // Resizes to the text now (what AutoSize does on each change).
  void AdjustBounds();

 protected:
  void FontChanged() override;
  void BoundsChanged() override;
  UINT TextFormat() const;

  bool m_autoSize = true;
  bool m_wordWrap = false;
  bool m_transparent = false;
  bool m_showAccelChar = true;
  TAlignment m_alignment = taLeftJustify;
  TTextLayout m_layout = tlTop;
  bool m_adjusting = false;

 private:
  // Paint without putting the DC's font back.
  void PaintText(HDC dc);
  // What a text is measured for: the same text, font, format and wrapping
  // width measure the same.
  struct Measure {
    std::wstring text;
    HFONT font = nullptr;
    UINT format = 0;
    int width = 0;  // the width wrapped at (0: no wrapping)
    bool operator<(const Measure& other) const {
      return std::tie(text, font, format, width) < std::tie(other.text, other.font, other.format, other.width);
    }
  };
  static SIZE MeasuredSize(const Measure& measure);
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TButton"; }
  bool Default() const { return m_default; }
  void SetDefault(bool value);
  bool Cancel() const { return m_cancel; }
  void SetCancel(bool value) { m_cancel = value; }
  // Set on the parent form when clicked (mrNone: nothing).
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }
  void Click() override;

 protected:
  void CreateParamsFor(CreateParams& params) override;
  bool HandleCommand(WORD code) override;
  bool m_default = false;
  bool m_cancel = false;
  int m_modalResult = 0;
};

// A push button; its glyph is not used by the programs.
class TBitBtn : public TButton {
 public:
  using TButton::TButton;
  const wchar_t* ClassName() const override { return L"TBitBtn"; }
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The common part of check boxes and radio buttons: the checked state, kept in
// the object and shown in the window, and a click from the window.
class TButtonControl : public TWinControl {
 public:
  const wchar_t* ClassName() const override { return L"TButtonControl"; }
  bool Checked() const { return m_checked; }

 protected:
  explicit TButtonControl(TComponent* owner);
  void HandleCreated() override;
  bool HandleCommand(WORD code) override;
  // Stores the state and shows it in the window; fires nothing.
  void SetCheckState(bool value);
  bool m_checked = false;
};

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TCheckBox"; }
  // Changing the state fires OnClick, as a click does.
  void SetChecked(bool value);
  void Click() override;  // toggles, then OnClick

 protected:
  void CreateParamsFor(CreateParams& params) override;
};

// Checking one unchecks the other radio buttons of the same parent.
class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TRadioButton"; }
  // Checking fires OnClick (unchecking does not).
  void SetChecked(bool value);
  void Click() override;  // checks, then OnClick

 protected:
  void CreateParamsFor(CreateParams& params) override;
};

// A framed container with a caption; children are placed inside it.
class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TGroupBox"; }

 protected:
  bool IsContainer() const override { return true; }
  void PaintBackground(HDC dc, const RECT& clip) override;
};

// A list of strings held by a list or combo box.
class TStrings {
 public:
  virtual ~TStrings() = default;
  int Count() const { return static_cast<int>(m_items.size()); }
  const std::wstring& operator[](int index) const;  // "" when out of range
  const std::wstring& Strings(int index) const { return (*this)[index]; }
  int Add(const std::wstring& item);
  void Insert(int index, const std::wstring& item);
  void Delete(int index);
  void Clear();
  int IndexOf(const std::wstring& item) const;  // exact match, -1 when absent
  // Sorts by text without regard to case.
  void Sort();
  const std::vector<std::wstring>& Items() const { return m_items; }
  // Called after every change (the owning control updates its window).
  std::function<void()> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::wstring> m_items;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TComboBox"; }
  TStrings& Items() { return m_items; }
  const TStrings& Items() const { return m_items; }
  TComboBoxStyle Style() const { return m_style; }
  void SetStyle(TComboBoxStyle style) { m_style = style; }
  int ItemIndex() const { return m_itemIndex; }
  void SetItemIndex(int index);  // -1: none; does not fire OnChange
  // The selected item's text (drop-down list) or the edit text.
  std::wstring SelectedText() const;
  TNotifyEvent OnChange;
  // What the user's choice of an item does: select it, then OnChange.
  void Select(int index);
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void CreateParamsFor(CreateParams& params) override;
  void HandleCreated() override;
  bool HandleCommand(WORD code) override;
  void ItemsChanged();
  TStrings m_items;
  TComboBoxStyle m_style = csDropDown;
  int m_itemIndex = -1;
};

class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TListBox"; }
  TStrings& Items() { return m_items; }
  const TStrings& Items() const { return m_items; }
  bool Sorted() const { return m_sorted; }
  void SetSorted(bool value);
  int ItemIndex() const { return m_itemIndex; }
  void SetItemIndex(int index);

 protected:
  void CreateParamsFor(CreateParams& params) override;
  void HandleCreated() override;
  bool HandleCommand(WORD code) override;
  void ItemsChanged();
  TStrings m_items;
  bool m_sorted = false;
  int m_itemIndex = -1;
};

// A list of a folder's path: the drive, each ancestor, the folder itself, then
// its sub-folders sorted by name without regard to case.
class TDirectoryListBox : public TListBox {
 public:
  explicit TDirectoryListBox(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TDirectoryListBox"; }
  const std::wstring& Directory() const { return m_directory; }
  // Lists the folder (a trailing backslash is dropped). A missing folder gives
  // its path entries and no sub-folders.
  void SetDirectory(const std::wstring& directory);
  // The full path of item index (no trailing backslash except on a drive).
  std::wstring GetItemPath(int index) const;

 private:
  std::wstring m_directory;
  std::vector<std::wstring> m_paths;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TTrackBar"; }
  int Min() const { return m_min; }
  int Max() const { return m_max; }
  void SetMin(int value);
  void SetMax(int value);
  void SetRange(int min, int max);
  int Position() const { return m_position; }
  // Clamped to Min..Max; a change fires OnChange.
  void SetPosition(int value);
  TTrackBarOrientation Orientation() const { return m_orientation; }
  void SetOrientation(TTrackBarOrientation value) { m_orientation = value; }
  int Frequency() const { return m_frequency; }
  void SetFrequency(int value);
  int PageSize() const { return m_pageSize; }
  void SetPageSize(int value);
  TNotifyEvent OnChange;

 protected:
  void CreateParamsFor(CreateParams& params) override;
  void HandleCreated() override;
  void HandleScroll(WORD code) override;
  int m_min = 0, m_max = 10, m_position = 0, m_frequency = 1, m_pageSize = 2;
  TTrackBarOrientation m_orientation = trHorizontal;
};

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TProgressBar"; }
  int Min() const { return m_min; }
  int Max() const { return m_max; }
  void SetMin(int value);
  void SetMax(int value);
  int Position() const { return m_position; }
  void SetPosition(int value);  // clamped to Min..Max
  int Step() const { return m_step; }
  void SetStep(int value) { m_step = value; }
  void StepIt();
  bool Smooth() const { return m_smooth; }
  void SetSmooth(bool value) { m_smooth = value; }

 protected:
  void CreateParamsFor(CreateParams& params) override;
  void HandleCreated() override;
  int m_min = 0, m_max = 100, m_position = 0, m_step = 10;
  bool m_smooth = false;
};

// Loads the common controls library, which the lists, check boxes, track bars
// and progress bars are made from, so that the first of them made afterwards
// does not wait for it (tens of milliseconds under Wine). Safe from any
// thread: a start-up can have it done on a thread of its own meanwhile.
void PrepareCommonControls();

}  // namespace ui
