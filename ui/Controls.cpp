/*
 * Implements component ownership and the control tree on top of Win32 windows. An owner deletes
 * its components; separately, a parent holds its controls in a list whose order is both paint
 * order and stacking order, the last on top. Windowless controls have no window: the windowed
 * parent paints them through a back buffer and passes them the mouse. Window messages enter at
 * WindowProc, go through WndProc to Dispatch, and end in DefaultHandler unless a case there
 * returns first. Child windows are created after the parent's, and changes made before a window
 * exists are kept in fields that CreateWnd reads.
 */
#include "ui/Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/Application.h"
#include "ui/Internal.h"

namespace ui {

// ---- helpers shared by the layer ----

namespace detail {

const wchar_t kContainerClass[] = L"UiContainer";

namespace {
std::mutex g_classLock;
// Names registered through RegisterWindowClass. CreateWnd asks for them to tell windows that bind
// themselves in WindowProc from system controls that must be subclassed.
std::set<std::wstring> g_ownClasses;
}  // namespace

bool IsOwnWindowClass(const wchar_t* name) {
  std::lock_guard<std::mutex> lock(g_classLock);
  return g_ownClasses.count(name) != 0;
}

// May be called again for the same name, as CreateWnd does for each window: a class that already
// exists is left alone, so the procedure and style of the first registration stay in force.
void RegisterWindowClass(const wchar_t* name, WNDPROC proc, UINT style) {
  {
    std::lock_guard<std::mutex> lock(g_classLock);
    g_ownClasses.insert(name);
  }
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) return;
  wc.cbSize = sizeof(wc);
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// The cache owns the brushes, so callers must not delete them. They also have to outlive the call:
// WM_CTLCOLORSTATIC hands one to the system, which uses it after the handler has returned.
HBRUSH SolidBrushFor(COLORREF color) {
  // A small cache: the few colours controls use live for the whole process.
  static std::mutex lock;
  static std::map<COLORREF, HBRUSH> brushes;
  std::lock_guard<std::mutex> guard(lock);
  auto it = brushes.find(color);
  if (it != brushes.end()) return it->second;
  HBRUSH brush = CreateSolidBrush(color);
  brushes[color] = brush;
  return brush;
}

LPCWSTR CursorId(TCursor cursor) {
  switch (cursor) {
    case crHandPoint: return IDC_HAND;
    case crIBeam: return IDC_IBEAM;
    case crCross: return IDC_CROSS;
    case crSizeAll: return IDC_SIZEALL;
    case crHourGlass: return IDC_WAIT;
    case crNo: return IDC_NO;
    default: return IDC_ARROW;
  }
}

TShiftState ShiftFromKeys(WPARAM keys) {
  TShiftState shift = 0;
  if (keys & MK_SHIFT) shift |= ssShift;
  if (keys & MK_CONTROL) shift |= ssCtrl;
  if (keys & MK_LBUTTON) shift |= ssLeft;
  if (keys & MK_RBUTTON) shift |= ssRight;
  if (keys & MK_MBUTTON) shift |= ssMiddle;
  // The key flags of a mouse message carry no bit for Alt, so it is read from the keyboard state;
  // a negative value means the key is down.
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

void SafeCall(TObject* sender, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    // HandleException gets no exception object, so it has to be called inside the catch block,
    // while the exception is still the current one.
    Application->HandleException(sender);
  }
}

}  // namespace detail

using namespace detail;

// ---- TComponent ----

TComponent::TComponent(TComponent* owner) : m_owner(owner) {
  if (m_owner) m_owner->m_components.push_back(this);
}

// Owned components go first, while this object's list still exists; then it leaves its own owner's
// list, so that the owner does not delete it a second time.
TComponent::~TComponent() {
  DestroyComponents();
  if (m_owner) {
    auto& list = m_owner->m_components;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// Deletes the last added first and looks at the list afresh on each turn, because
// BeforeDestruction and destructors may remove other components.
void TComponent::DestroyComponents() {
  while (!m_components.empty()) {
    TComponent* child = m_components.back();
    child->BeforeDestruction();
    // The child may have deleted others (or itself been taken out) meanwhile.
    auto it = std::find(m_components.begin(), m_components.end(), child);
    // The pointer is only compared here, not followed: if the child is no longer in the list it
    // may already be deleted.
    if (it == m_components.end()) continue;
    m_components.erase(it);
    // The child is already out of the list; with no owner set, its destructor skips the search for
    // itself.
    child->m_owner = nullptr;
    delete child;
  }
}

// BeforeDestruction runs while the derived object is still whole, so overrides work; a plain
// delete would not call it here. The object must come from new and must not be used afterwards.
void TComponent::Free() {
  BeforeDestruction();
  delete this;
}

TComponent* TComponent::Component(int index) const {
  return index >= 0 && index < ComponentCount() ? m_components[index] : nullptr;
}

// Searches the direct components only and returns the first match. An empty name finds nothing,
// although unnamed components may exist.
TComponent* TComponent::FindComponent(const std::wstring& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : m_components)
    if (c->m_name == name) return c;
  return nullptr;
}

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner) {
  m_font.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  // The hook calls back into this object, so it is removed before the members are torn down.
  m_font.OnChange = nullptr;
  if (TWinControl* parent = DetachFromParent())
    if (m_visible) parent->InvalidateChild(BoundsRect());
}

// Takes the control out of its parent's list and returns that parent, or null if there was none.
// The parent's capture and hover pointers are cleared as well, or the next mouse message would go
// to a control that has left or been deleted.
TWinControl* TControl::DetachFromParent() {
  TWinControl* parent = m_parent;
  if (!parent) return nullptr;
  auto& list = parent->m_controls;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (parent->m_captureControl == this) {
    parent->m_captureControl = nullptr;
    parent->m_clickPending = false;
  }
  if (parent->m_hoverControl == this) parent->m_hoverControl = nullptr;
  m_parent = nullptr;
  return parent;
}

// Needs a parent. The hook is off during the assignment and FontChanged is then called once by
// hand. The flag is set last because FontChanged clears it, taking a change of font as the
// control's own choice.
void TControl::TakeParentFont() {
  m_font.OnChange = nullptr;
  m_font = m_parent->m_font;
  m_font.OnChange = [this] { FontChanged(); };
  FontChanged();
  m_parentFont = true;
}

// Changes the parent only, not the owner. The control is appended to the new parent's list, which
// puts it on top of its siblings, and the old parent closes the gap if the control was aligned.
void TControl::SetParent(TWinControl* parent) {
  if (parent == m_parent) return;
  if (parent == this) return;
  if (TWinControl* old = DetachFromParent()) {
    if (m_visible) old->InvalidateChild(BoundsRect());
    if (m_align != alNone) old->Realign();
  }
  m_parent = parent;
  if (m_parent) {
    m_parent->m_controls.push_back(this);
    if (m_parentFont) TakeParentFont();
    if (m_align != alNone) m_parent->Realign();
    Invalidate();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (left == m_left && top == m_top && width == m_width && height == m_height) return;
  // Kept before the fields change: both the area left behind and the new one must be repainted.
  RECT old = BoundsRect();
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  if (m_parent && m_visible) {
    m_parent->InvalidateChild(old);
    m_parent->InvalidateChild(BoundsRect());
  }
  BoundsChanged();
}

void TControl::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (m_parent) {
    // Calls the parent directly because Invalidate does nothing for a hidden control, and when
    // hiding, m_visible is already false here.
    m_parent->InvalidateChild(BoundsRect());
    if (m_align != alNone) m_parent->Realign();
  }
}

// True only if the control and its whole chain of parents are visible; Visible alone tells of the
// control's own flag.
bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->m_parent)
    if (!c->m_visible) return false;
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  Invalidate();
}

void TControl::SetCaption(const std::wstring& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  Invalidate();
}

// Without a parent only the flag is stored; SetParent takes the font later.
void TControl::SetParentFont(bool value) {
  m_parentFont = value;
  if (value && m_parent) TakeParentFont();
}

void TControl::FontChanged() {
  m_parentFont = false;
  Invalidate();
}

// Follows the parents upward as long as each one uses its parent's colour, and stops at the first
// that has its own or has no parent.
TColor TControl::Color() const {
  return m_parentColor && m_parent ? m_parent->Color() : m_color;
}

void TControl::SetColor(TColor color) {
  m_parentColor = false;
  if (color == m_color) return;
  m_color = color;
  Invalidate();
}

void TControl::SetParentColor(bool value) {
  if (value == m_parentColor) return;
  m_parentColor = value;
  Invalidate();
}

void TControl::SetAlign(TAlign align) {
  if (align == m_align) return;
  m_align = align;
  if (m_parent) m_parent->Realign();
}

void TControl::Invalidate() {
  if (m_parent && m_visible) m_parent->InvalidateChild(BoundsRect());
}

// The end of the list is painted last and hit first. A windowed control has its window raised too,
// so that the system's order agrees with the list.
void TControl::BringToFront() {
  if (!m_parent) return;
  auto& list = m_parent->m_controls;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.push_back(this);
  if (auto* win = dynamic_cast<TWinControl*>(this); win && win->HandleAllocated())
    SetWindowPos(win->HandleIfAllocated(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

void TControl::SendToBack() {
  if (!m_parent) return;
  auto& list = m_parent->m_controls;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The front of the list is painted first and tested last by ControlAtPos, which is the bottom of
  // the stack.
  list.insert(list.begin(), this);
  if (auto* win = dynamic_cast<TWinControl*>(this); win && win->HandleAllocated())
    SetWindowPos(win->HandleIfAllocated(), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

// Adds offsets up the parent chain until a control with a window can do the rest. A label at (10,
// 20) in a panel whose client area starts at screen (100, 100) turns (1, 2) into (11, 22), then
// (111, 122). If no window exists yet, the result is just the sum of the offsets.
POINT TControl::ClientToScreen(POINT p) const {
  if (IsWindowed()) {
    HWND hwnd = static_cast<const TWinControl*>(this)->HandleIfAllocated();
    if (hwnd) {
      ::ClientToScreen(hwnd, &p);
      return p;
    }
  }
  p.x += m_left;
  p.y += m_top;
  return m_parent ? m_parent->ClientToScreen(p) : p;
}

POINT TControl::ScreenToClient(POINT p) const {
  POINT origin = ClientToScreen(POINT{0, 0});
  return POINT{p.x - origin.x, p.y - origin.y};
}

// The origin is not moved, so Paint draws in the parent's client coordinates. Saving and restoring
// the DC keeps the clip and whatever Paint selects from reaching the next control.
void TControl::PaintArea(HDC dc, const RECT& area) {
  int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  Paint(dc);
  RestoreDC(dc, saved);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// The order matters: the window goes while the children still exist, then the children are deleted
// whoever owns them, then the buffer is freed.
TWinControl::~TWinControl() {
  DestroyHandle();
  while (!m_controls.empty()) delete m_controls.back();  // each removes itself
  // The thread writes into the buffer's memory, so it must end before the bitmap is deleted. The
  // DC goes before the bitmap because the bitmap is selected into it.
  if (m_backPagesIn.joinable()) m_backPagesIn.join();
  if (m_backDC) DeleteDC(m_backDC);
  if (m_backBuffer) DeleteObject(m_backBuffer);
}

namespace {

// The control of each window the layer made or took over, kept in the
// process: a window property would be one trip to the window server for
// every message the window receives.
std::mutex g_windowsLock;
std::unordered_map<HWND, TWinControl*> g_windows;

void AttachWindow(HWND hwnd, TWinControl* control) {
  std::lock_guard<std::mutex> lock(g_windowsLock);
  g_windows[hwnd] = control;
}

void DetachWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_windowsLock);
  g_windows.erase(hwnd);
}

}  // namespace

// Null for a window the layer does not know. The lock covers the lookup only, not the life of the
// control returned.
TWinControl* TWinControl::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(g_windowsLock);
  const auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

TControl* TWinControl::Control(int index) const {
  return index >= 0 && index < ControlCount() ? m_controls[index] : nullptr;
}

// Takes p in client coordinates and searches from the top of the stack down. Controls that are
// skipped do not block the search, so a control beneath a disabled one can be returned.
TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled, bool allowWinControls) const {
  for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
    if (c->IsWindowed() && !allowWinControls) continue;
    RECT r = c->BoundsRect();
    if (PtInRect(&r, p)) return c;
  }
  return nullptr;
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == m_parent) return;
  // The window is not moved to the new parent but destroyed, and made again below if that parent
  // has a window; otherwise it waits for the parent's.
  DestroyHandle();
  TControl::SetParent(parent);
  if (m_parent && m_parent->HandleAllocated()) CreateWnd();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  bool sized = width != m_width || height != m_height;
  if (left == m_left && top == m_top && !sized) return;
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  // The fields are set first because MoveWindow sends messages before it returns, and their
  // handlers should see the new bounds.
  if (m_hwnd) MoveWindow(m_hwnd, left, top, width, height, TRUE);
  BoundsChanged();
  // Children are placed relative to the top left corner, so a mere move leaves them alone. The
  // early return for unchanged bounds ends the recursion through nested containers.
  if (sized) Realign();
}

void TWinControl::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (m_hwnd) ShowWindow(m_hwnd, visible ? SW_SHOWNA : SW_HIDE);
  else if (visible && m_handleLate) CreateWnd();  // made visible, once its parent has a window
  if (m_parent && m_align != alNone) m_parent->Realign();
}

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  if (m_hwnd) EnableWindow(m_hwnd, enabled);
  Invalidate();
}

void TWinControl::SetCaption(const std::wstring& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  if (m_hwnd) SetWindowTextW(m_hwnd, m_caption.c_str());
  Invalidate();
}

void TWinControl::SetColor(TColor color) {
  m_parentColor = false;
  if (color == m_color) return;
  m_color = color;
  Invalidate();
}

void TWinControl::Invalidate() {
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
}

namespace {

thread_local int g_invalidationBatches = 0;
// One region for each window touched during a batch. The list owns the regions until Flush deletes
// them.
thread_local std::vector<std::pair<HWND, HRGN>> g_pendingInvalidation;

}  // namespace

TInvalidationBatch::TInvalidationBatch() { ++g_invalidationBatches; }

TInvalidationBatch::~TInvalidationBatch() {
  // Batches may be nested; only the end of the outermost one on this thread passes the regions on.
  if (--g_invalidationBatches == 0) Flush();
}

void TInvalidationBatch::Flush() {
  std::vector<std::pair<HWND, HRGN>> pending;
  // The list is emptied before any window is touched, so anything added meanwhile goes into a
  // fresh one.
  pending.swap(g_pendingInvalidation);
  for (const auto& [hwnd, region] : pending) {
    // The window may have been destroyed since its region was noted. InvalidateRgn does not take
    // the region over, so it is deleted either way.
    if (IsWindow(hwnd)) InvalidateRgn(hwnd, region, FALSE);
    DeleteObject(region);
  }
}

// Does nothing without a window, as there is nothing on screen to repaint. In a batch the areas
// are joined as a region, not as a bounding box: two 10 pixel squares at the ends of a wide form
// do not cause the space between them to be repainted.
void TWinControl::InvalidateChild(const RECT& rect) {
  if (!m_hwnd) return;
  if (g_invalidationBatches > 0) {
    HRGN part = CreateRectRgnIndirect(&rect);
    for (const auto& [hwnd, region] : g_pendingInvalidation) {
      if (hwnd != m_hwnd) continue;
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
      return;
    }
    g_pendingInvalidation.emplace_back(m_hwnd, part);
    return;
  }
  InvalidateRect(m_hwnd, &rect, FALSE);
}

// Creating the parent's window normally creates this one with it. The second test covers a control
// without a parent and one left out because its handle is late and it is hidden. The result is
// null if creation fails.
HWND TWinControl::Handle() {
  if (!m_hwnd) {
    if (m_parent) m_parent->Handle();  // creates this one too
    if (!m_hwnd) CreateWnd();
  }
  return m_hwnd;
}

void TWinControl::CreateParamsFor(CreateParams& params) {
  params.className = nullptr;
  params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return TWinControl::WindowProc(hwnd, msg, wParam, lParam);
}

// Two kinds of window are made here. The layer's own classes receive this as the creation
// parameter, and WindowProc binds them during WM_NCCREATE, so the control sees the messages sent
// while it is created. Other classes are bound and subclassed only after CreateWindowExW returns.
void TWinControl::CreateWnd() {
  if (m_hwnd) return;
  if (m_parent && !m_parent->m_hwnd) return;  // made with the parent's handle
  RegisterWindowClass(kContainerClass, &TWinControl::WindowProc, CS_DBLCLKS);
  CreateParams params;
  CreateParamsFor(params);
  params.x = m_left;
  params.y = m_top;
  params.width = m_width;
  params.height = m_height;
  if (m_parent) params.parent = m_parent->m_hwnd;
  if (m_visible && (params.style & WS_CHILD)) params.style |= WS_VISIBLE;
  if (!m_enabled) params.style |= WS_DISABLED;
  // Tab and the arrows reach the controls inside a group box or a page as
  // those beside it: the dialog keys look into a control parent's children.
  if (IsContainer() && (params.style & WS_CHILD)) params.exStyle |= WS_EX_CONTROLPARENT;
  const wchar_t* cls = params.className ? params.className : kContainerClass;
  bool own = params.className == nullptr || IsOwnWindowClass(cls);
  HWND hwnd = CreateWindowExW(params.exStyle, cls, m_caption.c_str(), params.style, params.x,
                              params.y, params.width, params.height, params.parent, nullptr,
                              GetModuleHandleW(nullptr), own ? this : nullptr);
  if (!hwnd) return;
  if (!own) {
    m_hwnd = hwnd;
    AttachWindow(hwnd, this);
    // The class's own procedure is kept, because DefaultHandler must call it for the standard
    // control to go on working.
    m_defProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  }
  HandleCreated();
  // Runs over a copy, since creating a window can run code that changes the list.
  for (TControl* c : std::vector<TControl*>(m_controls)) {
    if (!c->IsWindowed()) continue;
    auto* child = static_cast<TWinControl*>(c);
    // Stays without a window until SetVisible, CreateLateHandles or Handle asks for it.
    if (child->m_handleLate && !child->m_visible) continue;
    child->CreateWnd();
  }
}

// Makes the windows that CreateWnd left out, at every depth below this control. For a child that
// already has one, CreateWnd returns at once and only the descent goes on.
void TWinControl::CreateLateHandles() {
  if (!m_hwnd) return;
  for (TControl* c : std::vector<TControl*>(m_controls)) {
    if (!c->IsWindowed()) continue;
    auto* child = static_cast<TWinControl*>(c);
    child->CreateWnd();
    child->CreateLateHandles();
  }
}

void TWinControl::HandleCreated() {
  SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Handle()), FALSE);
}

void TWinControl::DestroyHandle() {
  if (!m_hwnd) return;
  // The hooks run while the windows still exist. DestroyWindow then takes the child windows along,
  // and WindowProc clears each one's m_hwnd at WM_NCDESTROY.
  HandleDestroying();
  for (TControl* c : m_controls)
    if (c->IsWindowed() && static_cast<TWinControl*>(c)->m_hwnd) static_cast<TWinControl*>(c)->HandleDestroying();
  DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  RecreateFontHandle();
  // Children that follow the parent's font take the new one.
  for (TControl* c : m_controls)
    if (c->m_parentFont) c->TakeParentFont();
}

void TWinControl::RecreateFontHandle() {
  if (m_hwnd) SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Handle()), TRUE);
}

// Each aligned control cuts its strip off what is left, in the order top, bottom, left, right,
// client. In a 200 by 100 area, a top control 20 high gets (0, 0, 200, 20), a left one 50 wide
// gets (0, 20, 50, 80), and a client one gets the remaining (50, 20, 150, 80). Within one kind the
// list order decides; hidden controls take no space.
void TWinControl::Realign() {
  RECT area = {0, 0, ClientWidth(), ClientHeight()};
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : m_controls) {
      if (c->m_align != pass || !c->m_visible) continue;
      switch (pass) {
        case alTop:
          c->SetBounds(area.left, area.top, area.right - area.left, c->m_height);
          area.top += c->m_height;
          break;
        case alBottom:
          c->SetBounds(area.left, area.bottom - c->m_height, area.right - area.left, c->m_height);
          area.bottom -= c->m_height;
          break;
        case alLeft:
          c->SetBounds(area.left, area.top, c->m_width, area.bottom - area.top);
          area.left += c->m_width;
          break;
        case alRight:
          c->SetBounds(area.right - c->m_width, area.top, c->m_width, area.bottom - area.top);
          area.right -= c->m_width;
          break;
        default:
          c->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
          break;
      }
    }
  }
}

void TWinControl::SetFocus() {
  if (HWND hwnd = Handle()) ::SetFocus(hwnd);
}

bool TWinControl::Focused() const { return m_hwnd && GetFocus() == m_hwnd; }

// Calls WndProc directly, without the queue or a window. Unlike in WindowProc, an exception
// reaches the caller.
LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

LRESULT CALLBACK TWinControl::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FromHandle(hwnd);
  // Messages that arrive before WM_NCCREATE find no control and get the default treatment. From
  // here on m_hwnd is valid, even though CreateWindowExW has not returned.
  if (!control && msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    control = static_cast<TWinControl*>(cs->lpCreateParams);
    if (control) {
      AttachWindow(hwnd, control);
      control->m_hwnd = hwnd;
      control->m_defProc = DefWindowProcW;
    }
  }
  if (!control) return DefWindowProcW(hwnd, msg, wParam, lParam);
  TMessage message{msg, wParam, lParam, 0};
  try {
    control->WndProc(message);
  } catch (...) {
    // An exception must not travel through the system code that called this procedure, so it ends
    // here.
    Application->HandleException(control);
  }
  // The last message a window receives. The binding is undone only after WndProc has handled it,
  // so handlers can still use m_hwnd, and a subclassed window gets its own procedure back.
  if (msg == WM_NCDESTROY) {
    WNDPROC def = control->m_defProc;
    DetachWindow(hwnd);
    if (def && def != DefWindowProcW)
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(def));
    control->m_hwnd = nullptr;
    control->m_defProc = nullptr;
  }
  return message.Result;
}

void TWinControl::WndProc(TMessage& message) { Dispatch(message); }

void TWinControl::DefaultHandler(TMessage& message) {
  // A handler may have destroyed the window already, and Perform may be used before there is one.
  if (!m_hwnd) return;
  message.Result = m_defProc && m_defProc != DefWindowProcW
                       ? CallWindowProcW(m_defProc, m_hwnd, message.Msg, message.WParam,
                                         message.LParam)
                       : DefWindowProcW(m_hwnd, message.Msg, message.WParam, message.LParam);
}

namespace {

// A back buffer: a 32-bit DIB, drawn into in memory (a bitmap compatible with
// the window's DC costs far more to fill at the first paint).
HBITMAP MakeBackBuffer(SIZE size, void** pixels) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.cx;
  // A negative height makes row 0 the top row, as in window coordinates.
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP buffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  *pixels = buffer ? bits : nullptr;
  return buffer;
}

}  // namespace

// Allocates the buffer ahead of the first paint and lets a thread touch its memory, so that the
// paint does not have to wait for the pages. A buffer that is already large enough is kept.
void TWinControl::PrepareBackBuffer() {
  if (!IsContainer()) return;
  if (m_backPagesIn.joinable()) m_backPagesIn.join();
  // The window need not exist yet: its client size is known before.
  RECT client = {0, 0, ClientWidth(), ClientHeight()};
  if (m_hwnd) GetClientRect(m_hwnd, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  if (m_backBuffer && m_backSize.cx >= client.right && m_backSize.cy >= client.bottom) return;
  void* pixels = ReplaceBackBuffer(SIZE{client.right, client.bottom});
  if (!pixels) return;
  // Only memory is written there: no drawing call touches the buffer until
  // the thread has ended.
  const size_t bytes = static_cast<size_t>(client.right) * client.bottom * 4;
  // One write for each 4096 bytes is enough to bring a page in: an 800 by 600 buffer has 1,920,000
  // bytes and takes 469 writes. The volatile pointer keeps the compiler from dropping them.
  m_backPagesIn = std::thread([pixels, bytes] {
    volatile char* page = static_cast<char*>(pixels);
    for (size_t at = 0; at < bytes; at += 4096) page[at] = 0;
  });
}

// The caller must have joined m_backPagesIn first, since the old buffer is freed here. If the new
// one cannot be made, the old one stays. The DC is not made again here; the next WM_PAINT does
// that.
void* TWinControl::ReplaceBackBuffer(SIZE size) {
  void* pixels = nullptr;
  HBITMAP buffer = MakeBackBuffer(size, &pixels);
  if (!buffer) return nullptr;
  if (m_backDC) {
    // The DC holds the old buffer: it lets go of it with the old DC.
    DeleteDC(m_backDC);
    m_backDC = nullptr;
  }
  if (m_backBuffer) DeleteObject(m_backBuffer);
  m_backBuffer = buffer;
  m_backSize = size;
  return pixels;
}

void TWinControl::PaintBackground(HDC dc, const RECT& clip) {
  FillRect(dc, &clip, SolidBrushFor(ColorToRGB(Color())));
}

// Paints the background, then the windowless controls in list order, so later ones cover earlier
// ones. Child windows are left out because they paint themselves.
void TWinControl::PaintClient(HDC dc, const RECT& clip) {
  const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);  // labels leave theirs
  PaintBackground(dc, clip);
  for (TControl* c : m_controls) {
    if (c->IsWindowed() || !c->Visible()) continue;
    RECT r = c->BoundsRect(), hit;
    if (!IntersectRect(&hit, &r, &clip) || !RectVisible(dc, &hit)) continue;
    c->PaintArea(dc, hit);
  }
  if (GetCurrentObject(dc, OBJ_FONT) != font) SelectObject(dc, font);
}

void TWinControl::RouteMouse(TMessage& message) {
  POINT p = {GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
  TShiftState shift = ShiftFromKeys(message.WParam);
  TMouseButton button = mbLeft;
  bool down = false, up = false, dbl = false;
  switch (message.Msg) {
    case WM_LBUTTONDOWN: down = true; break;
    case WM_RBUTTONDOWN: down = true; button = mbRight; break;
    case WM_MBUTTONDOWN: down = true; button = mbMiddle; break;
    case WM_LBUTTONUP: up = true; break;
    case WM_RBUTTONUP: up = true; button = mbRight; break;
    case WM_MBUTTONUP: up = true; button = mbMiddle; break;
    case WM_LBUTTONDBLCLK: dbl = true; break;
    case WM_RBUTTONDBLCLK: dbl = true; button = mbRight; break;
    case WM_MBUTTONDBLCLK: dbl = true; button = mbMiddle; break;
    default: break;
  }
  // During a capture the pressed control gets the mouse wherever it is. Otherwise it is the
  // topmost enabled windowless control at the point, or this container if there is none.
  TControl* target = m_captureControl ? m_captureControl : ControlAtPos(p, false, false);
  TControl* self = this;
  bool onSelf = target == nullptr;
  if (onSelf) target = self;
  int x = onSelf ? p.x : p.x - target->Left();
  int y = onSelf ? p.y : p.y - target->Top();
  // A handler may delete the target or move it to another parent, so it is looked up by address
  // before it is used again.
  auto alive = [&] {
    return onSelf || std::find(m_controls.begin(), m_controls.end(), target) != m_controls.end();
  };
  if (down || dbl) {
    if (button == mbLeft) {
      if (!onSelf) {
        m_captureControl = target;
        // With the capture, the button's release arrives here even if the mouse has left the
        // window.
        if (m_hwnd) SetCapture(m_hwnd);
      }
      // The release after a double click must not count as another click. The full run is
      // MouseDown, Click, MouseUp, then DblClick, MouseDown with ssDouble, MouseUp.
      m_clickPending = !dbl;
    }
    if (dbl) {
      if (button == mbLeft) target->DblClick();
      if (alive()) target->MouseDown(button, shift | ssDouble, x, y);
    } else {
      target->MouseDown(button, shift, x, y);
    }
  } else if (up) {
    bool click = false;
    if (button == mbLeft) {
      // Saved first, because ReleaseCapture sends WM_CAPTURECHANGED, which clears the pending
      // click.
      click = m_clickPending;
      m_clickPending = false;
      m_captureControl = nullptr;
      if (m_hwnd && GetCapture() == m_hwnd) ReleaseCapture();
      RECT client = {0, 0, target->Width(), target->Height()};
      if (onSelf) client = {0, 0, ClientWidth(), ClientHeight()};
      // A click needs the release inside the target as well. For a control 40 wide at left 50, a
      // release at 95 gives x = 45, so MouseUp follows without Click.
      if (click && PtInRect(&client, POINT{x, y})) target->Click();
    }
    if (alive()) target->MouseUp(button, shift, x, y);
  } else {
    target->MouseMove(shift, x, y);
  }
}

void TWinControl::PrintChildren(HDC dc) {
  for (TControl* c : m_controls) {
    if (!c->IsWindowed() || !c->Visible()) continue;
    auto* win = static_cast<TWinControl*>(c);
    if (!win->m_hwnd) continue;
    POINT old;
    // The origin is moved so that the child draws from its own (0, 0). RestoreDC goes back to a
    // state saved after this move, so the recursion below still draws relative to the child.
    OffsetViewportOrgEx(dc, win->m_left, win->m_top, &old);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, win->m_width, win->m_height);
    if (win->IsContainer()) {
      RECT all = {0, 0, win->ClientWidth(), win->ClientHeight()};
      win->PaintClient(dc, all);
    } else {
      SendMessageW(win->m_hwnd, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                   PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    }
    RestoreDC(dc, saved);
    win->PrintChildren(dc);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
  }
}

void TWinControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      if (IsContainer()) {
        // The part to paint, as the system has it before BeginPaint validates it.
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        const bool region = GetUpdateRgn(m_hwnd, update, FALSE) > NULLREGION;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT client;
        GetClientRect(m_hwnd, &client);
        if (client.right > 0 && client.bottom > 0) {
          // The thread may still be writing zeros into the buffer, which would wipe out what is
          // drawn now.
          if (m_backPagesIn.joinable()) m_backPagesIn.join();
          // The buffer only grows; after the window shrinks, the larger one is used in part.
          if (!m_backBuffer || m_backSize.cx < client.right || m_backSize.cy < client.bottom)
            ReplaceBackBuffer(SIZE{client.right, client.bottom});
          if (!m_backDC) {
            m_backDC = CreateCompatibleDC(dc);
            if (m_backBuffer) SelectObject(m_backDC, m_backBuffer);
          }
          // Only what lies in the update region is drawn: controls in its
          // bounding rectangle but outside it are left out.
          SelectClipRgn(m_backDC, region ? update : nullptr);
          RECT clip = ps.rcPaint;
          PaintClient(m_backDC, clip);
          // The DC is kept for the next paint, so the clip must not stay in it.
          SelectClipRgn(m_backDC, nullptr);
          BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, m_backDC,
                 clip.left, clip.top, SRCCOPY);
        }
        EndPaint(m_hwnd, &ps);
        DeleteObject(update);
        message.Result = 0;
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (IsContainer()) {
        // Claims the background is erased. WM_PAINT draws it in the buffer, so erasing on screen
        // would only flicker.
        message.Result = 1;
        return;
      }
      break;
    case WM_PRINTCLIENT:
      if (IsContainer()) {
        RECT client = {0, 0, ClientWidth(), ClientHeight()};
        if (m_hwnd) GetClientRect(m_hwnd, &client);
        // Draws straight into the DC given by the sender, without the back buffer.
        PaintClient(reinterpret_cast<HDC>(message.WParam), client);
        message.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE:
      if (IsContainer()) {
        RouteMouse(message);
        DefaultHandler(message);
        return;
      } else {
        // A standard control: its own events, then its own behaviour.
        POINT p = {GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        TShiftState shift = ShiftFromKeys(message.WParam);
        switch (message.Msg) {
          case WM_LBUTTONDOWN: MouseDown(mbLeft, shift, p.x, p.y); break;
          case WM_RBUTTONDOWN: MouseDown(mbRight, shift, p.x, p.y); break;
          case WM_MBUTTONDOWN: MouseDown(mbMiddle, shift, p.x, p.y); break;
          case WM_LBUTTONDBLCLK: MouseDown(mbLeft, shift | ssDouble, p.x, p.y); break;
          case WM_LBUTTONUP: MouseUp(mbLeft, shift, p.x, p.y); break;
          case WM_RBUTTONUP: MouseUp(mbRight, shift, p.x, p.y); break;
          case WM_MBUTTONUP: MouseUp(mbMiddle, shift, p.x, p.y); break;
          case WM_MOUSEMOVE: MouseMove(shift, p.x, p.y); break;
          default: break;
        }
        // The event handler may have destroyed the window.
        if (m_hwnd) DefaultHandler(message);
        return;
      }
    case WM_CAPTURECHANGED:
      // When another window or none takes the capture, the release will not come here, so the
      // pressed control and its click are forgotten.
      if (reinterpret_cast<HWND>(message.LParam) != m_hwnd) {
        m_captureControl = nullptr;
        m_clickPending = false;
      }
      break;
    case WM_SETCURSOR:
      // Child windows pass this message up to their parents, so it is handled only when the mouse
      // is over this window itself. A windowless control's cursor comes before the container's; if
      // both are crDefault, the system chooses.
      if (IsContainer() && LOWORD(message.LParam) == HTCLIENT &&
          reinterpret_cast<HWND>(message.WParam) == m_hwnd) {
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(m_hwnd, &p);
        TControl* c = ControlAtPos(p, false, false);
        TCursor cursor = c && c->Cursor() != crDefault ? c->Cursor() : Cursor();
        if (cursor != crDefault) {
          ::SetCursor(LoadCursorW(nullptr, CursorId(cursor)));
          message.Result = TRUE;
          return;
        }
      }
      break;
    case WM_COMMAND:
      // Controls send their notifications to the parent, which hands them back to the control
      // concerned. The handle is zero for menus and accelerators, which take the default path.
      if (message.LParam) {
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(message.LParam))) {
          if (child->HandleCommand(HIWORD(message.WParam))) {
            message.Result = 0;
            return;
          }
        }
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(message.LParam);
      if (header) {
        if (TWinControl* child = FromHandle(header->hwndFrom)) {
          LRESULT result = 0;
          if (child->HandleNotify(header, result)) {
            // The result is passed on because the sender of some notifications acts on the answer.
            message.Result = result;
            return;
          }
        }
      }
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Zero here means the window's own scroll bar rather than a scroll bar or track bar control.
      if (message.LParam) {
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(message.LParam))) {
          child->HandleScroll(LOWORD(message.WParam));
          message.Result = 0;
          return;
        }
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The system asks the parent for these colours, so they are taken from the child that is
      // about to be drawn.
      TWinControl* child = FromHandle(reinterpret_cast<HWND>(message.LParam));
      if (child) {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        SetTextColor(dc, ColorToRGB(child->Font().Color()));
        SetBkColor(dc, ColorToRGB(child->Color()));
        message.Result = reinterpret_cast<LRESULT>(SolidBrushFor(ColorToRGB(child->Color())));
        return;
      }
      break;
    }
    default:
      break;
  }
  DefaultHandler(message);
}

}  // namespace ui
