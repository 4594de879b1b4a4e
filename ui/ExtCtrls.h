#pragma once
// Pictures, shapes, bevels, timers, notebooks and radio groups.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Graphics.h"
#include "ui/StdCtrls.h"

namespace ui {

// A windowless picture. AutoSize takes the picture's size on every change;
// Stretch scales the picture to the bounds; Transparent leaves out the
// bottom-left colour of pictures without alpha (alpha pictures always blend).
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TImage"; }

  TPicture& Picture() { return m_picture; }
  const TPicture& Picture() const { return m_picture; }
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool value);
  bool Stretch() const { return m_stretch; }
  void SetStretch(bool value);
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool value);
  bool Center() const { return m_center; }
  void SetCenter(bool value);

  void Paint(HDC dc) override;
  // Draws only the picture's part inside the area, with no clipping of the DC.
  void PaintArea(HDC dc, const RECT& area) override;

 private:
  void PictureChanged();
  // Where the picture is drawn (the parent's client coordinates).
  RECT PictureRect() const;
  TPicture m_picture;
  bool m_autoSize = false;
  bool m_stretch = false;
  bool m_transparent = false;
  bool m_center = false;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TShape"; }
  TShapeType Shape() const { return m_shape; }
  void SetShape(TShapeType shape);
  TBrush& Brush() { return m_brush; }
  TPen& Pen() { return m_pen; }
  void Paint(HDC dc) override;

 private:
  TShapeType m_shape = stRectangle;
  TBrush m_brush;
  TPen m_pen;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TBevel"; }
  TBevelShape Shape() const { return m_shape; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return m_style; }
  void SetStyle(TBevelStyle style);
  void Paint(HDC dc) override;

 private:
  TBevelShape m_shape = bsBox;
  TBevelStyle m_style = bsLowered;
};

class TTimer;

// A timer's handler. Assigning it arms or disarms the system timer: a timer
// without a handler sets none, so it never wakes the program for nothing.
class TTimerEvent {
 public:
  explicit TTimerEvent(TTimer* timer) : m_timer(timer) {}
  TTimerEvent(const TTimerEvent&) = delete;
  TTimerEvent& operator=(TNotifyEvent handler);
  TTimerEvent& operator=(std::nullptr_t) { return *this = TNotifyEvent(); }
  explicit operator bool() const { return static_cast<bool>(m_handler); }
  void operator()(TObject* sender) const { m_handler(sender); }

 private:
  TTimer* m_timer;
  TNotifyEvent m_handler;
};

// Fires OnTimer every Interval ms on the user-interface thread while Enabled
// and OnTimer is set (through the thread's message queue).
class TTimer : public TComponent {
  friend class TTimerEvent;

 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  const wchar_t* ClassName() const override { return L"TTimer"; }
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool value);
  unsigned Interval() const { return m_interval; }
  void SetInterval(unsigned ms);
  TTimerEvent OnTimer{this};
  // What one tick does (callable from tests).
  void Timer();

 private:
  void Update();
  bool m_enabled = true;
  unsigned m_interval = 1000;
  UINT_PTR m_id = 0;
};

// One page of a notebook: a container for that page's controls.
class TPage : public TWinControl {
 public:
  explicit TPage(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TPage"; }

 protected:
  bool IsContainer() const override { return true; }
};

// Pages on top of each other; only PageIndex shows.
class TNotebook : public TWinControl {
 public:
  explicit TNotebook(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TNotebook"; }
  // Appends a page named name; returns it (owned by the notebook).
  TPage* AddPage(const std::wstring& name);
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  TPage* Page(int index) const;  // nullptr when out of range
  int PageIndex() const { return m_pageIndex; }
  void SetPageIndex(int index);  // ignored when out of range
  std::wstring ActivePage() const;
  void SetActivePage(const std::wstring& name);
  TNotifyEvent OnPageChanged;

 protected:
  bool IsContainer() const override { return true; }
  void BoundsChanged() override;
  std::vector<TPage*> m_pages;
  int m_pageIndex = -1;
};

// A group box of radio buttons, one per item.
class TRadioGroup : public TGroupBox {
 public:
  explicit TRadioGroup(TComponent* owner);
  const wchar_t* ClassName() const override { return L"TRadioGroup"; }
  int ItemCount() const { return static_cast<int>(m_buttons.size()); }
  void AddItem(const std::wstring& caption);
  void ClearItems();
  std::wstring Item(int index) const;
  int ItemIndex() const { return m_itemIndex; }
  void SetItemIndex(int index);  // -1: none; a change fires OnClick
  int Columns() const { return m_columns; }
  void SetColumns(int columns);
  void SetEnabled(bool enabled) override;
  TRadioButton* Button(int index) const;

 protected:
  void BoundsChanged() override;
  void ArrangeButtons();
  std::vector<TRadioButton*> m_buttons;
  int m_itemIndex = -1;
  int m_columns = 1;
};

}  // namespace ui
