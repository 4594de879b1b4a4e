/*
 * Implements controls that draw into their parent's DC (picture, shape, bevel), a timer component,
 * a paged notebook and a radio group. Painting works from the current properties, offset by the
 * control's position in the parent, and setters such as SetStretch only ask for a repaint. Timers
 * have no window, so a locked map leads from the system's timer id back to the object. The
 * notebook and the radio group create their pages and buttons as owned children and lay them out
 * again when their bounds change.
 */
#include "ui/ExtCtrls.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ui/Internal.h"

namespace ui {

using namespace detail;

// ---- TImage ----

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  m_width = 105;
  m_height = 105;
  m_picture.OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
  // An empty picture leaves the size alone, so clearing an image does not collapse an auto-sized
  // control.
  if (m_autoSize && !m_picture.Empty())
    SetBounds(m_left, m_top, m_picture.Width(), m_picture.Height());
  // Asked for in every case, because a new picture may have the same size as the old one and leave
  // the bounds unchanged.
  Invalidate();
}

void TImage::SetAutoSize(bool value) {
  if (value == m_autoSize) return;
  m_autoSize = value;
  if (m_autoSize && !m_picture.Empty())
    SetBounds(m_left, m_top, m_picture.Width(), m_picture.Height());
}

void TImage::SetStretch(bool value) {
  if (Change(m_stretch, value)) Invalidate();
}

void TImage::SetTransparent(bool value) {
  if (Change(m_transparent, value)) Invalidate();
}

void TImage::SetCenter(bool value) {
  if (Change(m_center, value)) Invalidate();
}

// The result is in the parent's coordinates, and stretching wins over centring. It may reach
// outside the control: a picture 200 wide, centred in a control 105 wide at left 10, starts at 10
// + (105 - 200) / 2 = -37.
RECT TImage::PictureRect() const {
  if (m_stretch) return BoundsRect();
  int x = m_left, y = m_top;
  if (m_center) {
    x += (m_width - m_picture.Width()) / 2;
    y += (m_height - m_picture.Height()) / 2;
  }
  return {x, y, x + m_picture.Width(), y + m_picture.Height()};
}

void TImage::Paint(HDC dc) {
  if (const auto& data = m_picture.Graphic()) data->Draw(dc, PictureRect(), m_transparent);
}

// Hands the area to Draw instead of clipping the DC; the picture is still placed by its full
// rectangle.
void TImage::PaintArea(HDC dc, const RECT& area) {
  if (const auto& data = m_picture.Graphic()) data->Draw(dc, PictureRect(), m_transparent, &area);
}

// ---- TShape ----

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
  m_width = 65;
  m_height = 65;
  m_brush.OnChange = [this] { Invalidate(); };
  m_pen.OnChange = [this] { Invalidate(); };
}

void TShape::SetShape(TShapeType shape) {
  if (Change(m_shape, shape)) Invalidate();
}

void TShape::Paint(HDC dc) {
  int penWidth = m_pen.Width();
  // Insets the figure by half the pen so that the outline stays within the bounds. With a width of
  // 65 and a pen of 3, x is 1 and w is 63; GDI excludes the right edge, so the outline is centred
  // on pixels 1 and 63 and covers 0 to 64.
  int x = penWidth / 2, y = x;
  int w = m_width - penWidth + 1, h = m_height - penWidth + 1;
  // GDI draws a pen of width 0 one pixel wide, so the added 1 is taken back and w equals the
  // control's width.
  if (penWidth == 0) {
    --w;
    --h;
  }
  int s = w < h ? w : h;
  // These shapes take the shorter side and are centred along the longer one: 65 by 45 with a pen
  // of 1 gives s = 45 and x = 10.
  if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  x += m_left;
  y += m_top;
  HPEN pen = nullptr;
  if (m_pen.Style() == psClear) {
    pen = static_cast<HPEN>(GetStockObject(NULL_PEN));
  } else {
    int style = m_pen.Style() == psDash ? PS_DASH : m_pen.Style() == psDot ? PS_DOT : PS_SOLID;
    pen = CreatePen(style, penWidth, ColorToRGB(m_pen.Color()));
  }
  HBRUSH brush = m_brush.Style() == bsClear ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                            : CreateSolidBrush(ColorToRGB(m_brush.Color()));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  switch (m_shape) {
    case stRectangle:
    case stSquare:
      Rectangle(dc, x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare:
      RoundRect(dc, x, y, x + w, y + h, s / 4, s / 4);
      break;
    case stEllipse:
    case stCircle:
      Ellipse(dc, x, y, x + w, y + h);
      break;
  }
  // The old objects go back first, because a pen or brush must not be deleted while selected in a
  // DC. Stock objects were not created here and are not deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (m_pen.Style() != psClear) DeleteObject(pen);
  if (m_brush.Style() != bsClear) DeleteObject(brush);
}

// ---- TBevel ----

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  m_width = 50;
  m_height = 50;
}

void TBevel::SetShape(TBevelShape shape) {
  if (Change(m_shape, shape)) Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  if (Change(m_style, style)) Invalidate();
}

void TBevel::Paint(HDC dc) {
  // c1 goes on the upper or left lines and c2 on the lower or right ones; shadow first looks
  // sunken, highlight first looks raised.
  COLORREF c1 = ColorToRGB(m_style == bsLowered ? clBtnShadow : clBtnHighlight);
  COLORREF c2 = ColorToRGB(m_style == bsLowered ? clBtnHighlight : clBtnShadow);
  int ox = m_left, oy = m_top, w = m_width, h = m_height;
  auto line = [&](COLORREF color, int x1, int y1, int x2, int y2) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, ox + x1, oy + y1, nullptr);
    LineTo(dc, ox + x2, oy + y2);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  auto rect = [&](COLORREF a, COLORREF b, int l, int t, int r, int btm) {
    HPEN pen = CreatePen(PS_SOLID, 1, a);
    HGDIOBJ old = SelectObject(dc, pen);
    // Polyline does not draw its last point. The first run omits the top right corner, where the
    // second starts, and the second omits the bottom left corner, where the first started, so all
    // four corners are painted.
    POINT first[3] = {{ox + l, oy + btm}, {ox + l, oy + t}, {ox + r, oy + t}};
    Polyline(dc, first, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
    pen = CreatePen(PS_SOLID, 1, b);
    old = SelectObject(dc, pen);
    POINT second[3] = {{ox + r, oy + t}, {ox + r, oy + btm}, {ox + l, oy + btm}};
    Polyline(dc, second, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  switch (m_shape) {
    case bsBox: rect(c1, c2, 0, 0, w - 1, h - 1); break;
    case bsFrame:
      // Two single-colour rectangles one pixel apart form a groove or a ridge; c1 comes second and
      // covers c2 where they cross.
      rect(c2, c2, 1, 1, w - 1, h - 1);
      rect(c1, c1, 0, 0, w - 2, h - 2);
      break;
    case bsTopLine: line(c1, 0, 0, w, 0); line(c2, 0, 1, w, 1); break;
    case bsBottomLine: line(c1, 0, h - 2, w, h - 2); line(c2, 0, h - 1, w, h - 1); break;
    case bsLeftLine: line(c1, 0, 0, 0, h); line(c2, 1, 0, 1, h); break;
    case bsRightLine: line(c1, w - 2, 0, w - 2, h); line(c2, w - 1, 0, w - 1, h); break;
    case bsSpacer: break;
  }
}

// ---- TTimer ----

namespace {
std::mutex g_timerLock;
std::map<UINT_PTR, TTimer*> g_timers;

void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  TTimer* timer = nullptr;
  {
    // The lock is released before the handler runs, since the handler may change a timer and
    // Update takes the same mutex. An id that is no longer in the map comes from a tick queued
    // before its timer was stopped, and is ignored.
    std::lock_guard<std::mutex> lock(g_timerLock);
    auto it = g_timers.find(id);
    if (it != g_timers.end()) timer = it->second;
  }
  if (timer) SafeCall(timer, [timer] { timer->Timer(); });
}
}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) { Update(); }

TTimer::~TTimer() {
  // With the timer disabled, Update only stops it and removes the map entry, so no later tick
  // reaches the deleted object.
  m_enabled = false;
  Update();
}

void TTimer::SetEnabled(bool value) {
  if (Change(m_enabled, value)) Update();
}

void TTimer::SetInterval(unsigned ms) {
  if (Change(m_interval, ms)) Update();
}

TTimerEvent& TTimerEvent::operator=(TNotifyEvent handler) {
  const bool had = static_cast<bool>(m_handler);
  m_handler = std::move(handler);
  // Only gaining or losing a handler restarts or stops the system timer; swapping one handler for
  // another keeps the current countdown.
  if (had != static_cast<bool>(m_handler)) m_timer->Update();
  return *this;
}

// Stops the running timer, if there is one, and starts a new one when the properties allow it, so
// a new interval counts from now. System timers belong to the thread that set them, so calls must
// come from that thread. If SetTimer fails, m_id stays 0 and nothing is registered.
void TTimer::Update() {
  if (m_id) {
    KillTimer(nullptr, m_id);
    std::lock_guard<std::mutex> lock(g_timerLock);
    g_timers.erase(m_id);
    m_id = 0;
  }
  if (m_enabled && m_interval > 0 && OnTimer) {
    m_id = SetTimer(nullptr, 0, m_interval, &TimerProc);
    if (m_id) {
      std::lock_guard<std::mutex> lock(g_timerLock);
      g_timers[m_id] = this;
    }
  }
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

// ---- TPage, TNotebook ----

TPage::TPage(TComponent* owner) : TWinControl(owner) {}

TNotebook::TNotebook(TComponent* owner) : TWinControl(owner) {
  m_width = 150;
  m_height = 150;
}

TPage* TNotebook::AddPage(const std::wstring& name) {
  auto* page = new TPage(this);
  page->SetCaption(name);
  // Only a page added to an empty notebook starts visible; it is the one that index 0 selects
  // below.
  page->SetVisible(m_pages.empty());
  page->SetBounds(0, 0, m_width, m_height);
  page->SetParent(this);
  m_pages.push_back(page);
  if (m_pageIndex < 0) m_pageIndex = 0;
  return page;
}

TPage* TNotebook::Page(int index) const {
  return index >= 0 && index < PageCount() ? m_pages[index] : nullptr;
}

void TNotebook::SetPageIndex(int index) {
  if (index < 0 || index >= PageCount() || index == m_pageIndex) return;
  TPage* old = Page(m_pageIndex);
  m_pageIndex = index;
  // The new page is shown before the old one is hidden, so there is no moment without a visible
  // page. The index is already updated when OnPageChanged runs.
  m_pages[index]->SetVisible(true);
  if (old) old->SetVisible(false);
  if (OnPageChanged) OnPageChanged(this);
}

std::wstring TNotebook::ActivePage() const {
  TPage* page = Page(m_pageIndex);
  return page ? page->Caption() : std::wstring();
}

// The first page with exactly this caption wins; an unknown name changes nothing.
void TNotebook::SetActivePage(const std::wstring& name) {
  for (int i = 0; i < PageCount(); ++i)
    if (m_pages[i]->Caption() == name) {
      SetPageIndex(i);
      return;
    }
}

void TNotebook::BoundsChanged() {
  for (TPage* page : m_pages) page->SetBounds(0, 0, m_width, m_height);
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner) {}

void TRadioGroup::AddItem(const std::wstring& caption) {
  auto* button = new TRadioButton(this);
  button->SetCaption(caption);
  button->SetEnabled(m_enabled);
  // Taken before push_back, so it is the new button's own position; the click handler keeps it by
  // value.
  int index = ItemCount();
  m_buttons.push_back(button);
  button->OnClick = [this, index](TObject*) {
    // A click on the item already selected does not raise the group's click again.
    if (m_itemIndex == index) return;
    m_itemIndex = index;
    Click();
  };
  button->SetParent(this);
  ArrangeButtons();
}

void TRadioGroup::ClearItems() {
  for (TRadioButton* button : m_buttons) delete button;
  m_buttons.clear();
  m_itemIndex = -1;
}

std::wstring TRadioGroup::Item(int index) const {
  TRadioButton* button = Button(index);
  return button ? button->Caption() : std::wstring();
}

TRadioButton* TRadioGroup::Button(int index) const {
  return index >= 0 && index < ItemCount() ? m_buttons[index] : nullptr;
}

void TRadioGroup::SetItemIndex(int index) {
  // Out-of-range values are clamped: with 3 items, 7 becomes 2 and -5 becomes -1. In an empty
  // group every value ends as -1.
  if (index < -1) index = -1;
  if (index >= ItemCount()) index = ItemCount() - 1;
  if (index == m_itemIndex) return;
  if (index < 0) {
    // The index is reset after unchecking, so a click raised meanwhile would match the current
    // index and be dropped; clearing raises no group click.
    if (TRadioButton* old = Button(m_itemIndex)) old->SetChecked(false);
    m_itemIndex = -1;
    return;
  }
  m_buttons[index]->SetChecked(true);  // its OnClick sets the index and fires ours
}

void TRadioGroup::SetColumns(int columns) {
  // At least one column is needed, because ArrangeButtons divides by this value.
  m_columns = std::clamp(columns, 1, 16);
  ArrangeButtons();
}

void TRadioGroup::SetEnabled(bool enabled) {
  TGroupBox::SetEnabled(enabled);
  for (TRadioButton* button : m_buttons) button->SetEnabled(enabled);
}

void TRadioGroup::BoundsChanged() { ArrangeButtons(); }

void TRadioGroup::ArrangeButtons() {
  // Without items, rows would be 0 and the division below would fail.
  if (m_buttons.empty()) return;
  int textHeight = std::abs(m_font.Height()) + 4;
  // Rounds up and fills column by column: 7 items in 3 columns give 3 rows, and item 5 lands in
  // column 1, row 2.
  int rows = (ItemCount() + m_columns - 1) / m_columns;
  int top = textHeight;
  int rowHeight = std::max(1, (m_height - top - 4) / rows);
  int columnWidth = std::max(1, (m_width - 16) / m_columns);
  for (int i = 0; i < ItemCount(); ++i) {
    int column = i / rows, row = i % rows;
    // A button is at most slightly taller than its text and is centred in its row: with a row of
    // 28 and a text height of 15, h is 19 and the offset 4.
    int h = std::min(rowHeight, textHeight + 4);
    m_buttons[i]->SetBounds(8 + column * columnWidth, top + row * rowHeight + (rowHeight - h) / 2,
                            columnWidth, h);
  }
}

}  // namespace ui
