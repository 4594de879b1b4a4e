#pragma once
// The base classes of the window layer: components, controls, windowed controls.
//
// Ownership: a component created with an owner is deleted by that owner; deleting
// a component removes it from its owner's and its parent's lists first.
// Properties live in the objects, so every property can be set and read before
// (or without) a window handle; a windowed control creates its HWND when its
// parent's handle exists (forms: on Show, ShowModal or Handle()).
#include <windows.h>

#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/Graphics.h"

namespace ui {

class TComponent;
class TControl;
class TWinControl;

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name of the class library ("TImage", "TLabel"...); lookups by
  // class compare it exactly. Forms derived in the program override it.
  virtual const wchar_t* ClassName() const { return L"TObject"; }
};

// One window message on its way through WndProc and Dispatch.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Cursors: the system cursor ids (IDC_ARROW...) with crDefault meaning "the parent's".
enum TCursor { crDefault = 0, crArrow, crHandPoint, crIBeam, crCross, crSizeAll, crHourGlass, crNo };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const wchar_t* ClassName() const override { return L"TComponent"; }

  TComponent* Owner() const { return m_owner; }
  const std::wstring& Name() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }
  int Tag() const { return m_tag; }
  void SetTag(int tag) { m_tag = tag; }

  // The components this one owns, in creation order.
  int ComponentCount() const { return static_cast<int>(m_components.size()); }
  TComponent* Component(int index) const;  // nullptr when out of range
  // The owned component of that name (exact match), or nullptr.
  TComponent* FindComponent(const std::wstring& name) const;
  // Deletes every owned component, the last created first (each gets its
  // BeforeDestruction first).
  void DestroyComponents();
  // Called just before the object is deleted by its owner, by Free or by the
  // application, while the whole object still exists (forms fire OnDestroy).
  virtual void BeforeDestruction() {}
  // BeforeDestruction, then delete.
  void Free();

 private:
  TComponent* m_owner;
  std::wstring m_name;
  int m_tag = 0;
  std::vector<TComponent*> m_components;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  const wchar_t* ClassName() const override { return L"TControl"; }

  TWinControl* Parent() const { return m_parent; }
  // Puts the control on top of the parent's z-order (nullptr: takes it off).
  virtual void SetParent(TWinControl* parent);

  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
  void SetTop(int top) { SetBounds(m_left, top, m_width, m_height); }
  void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
  void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
  virtual void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const { return {m_left, m_top, m_left + m_width, m_top + m_height}; }
  virtual int ClientWidth() const { return m_width; }
  virtual int ClientHeight() const { return m_height; }

  bool Visible() const { return m_visible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so are all its parents.
  bool Showing() const;
  bool Enabled() const { return m_enabled; }
  virtual void SetEnabled(bool enabled);

  const std::wstring& Caption() const { return m_caption; }
  virtual void SetCaption(const std::wstring& caption);
  // Text and Caption are one property.
  const std::wstring& Text() const { return m_caption; }
  void SetText(const std::wstring& text) { SetCaption(text); }

  TFont& Font() { return m_font; }
  const TFont& Font() const { return m_font; }
  bool ParentFont() const { return m_parentFont; }
  void SetParentFont(bool value);
  // With ParentColor (the default for most controls) the parent's colour.
  TColor Color() const;
  virtual void SetColor(TColor color);  // turns ParentColor off
  bool ParentColor() const { return m_parentColor; }
  void SetParentColor(bool value);

  const std::wstring& Hint() const { return m_hint; }
  void SetHint(const std::wstring& hint) { m_hint = hint; }
  bool ShowHint() const { return m_showHint; }
  void SetShowHint(bool value) { m_showHint = value; }
  TCursor Cursor() const { return m_cursor; }
  void SetCursor(TCursor cursor) { m_cursor = cursor; }
  TAlign Align() const { return m_align; }
  void SetAlign(TAlign align);

  // Windowless controls draw into their parent; windowed ones have an HWND.
  virtual bool IsWindowed() const { return false; }

  // Redraws the control (through its parent for windowless ones).
  virtual void Invalidate();
  void Repaint() { Invalidate(); }
  void BringToFront();
  void SendToBack();

  POINT ClientToScreen(POINT p) const;
  POINT ScreenToClient(POINT p) const;

  // Events.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // The event raisers: what a mouse action does, callable from tests.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);

  // Paints a windowless control at its bounds in the parent's client
  // coordinates (the DC's origin is the parent's client origin).
  virtual void Paint(HDC dc) {}
  // Paints the part of it inside area (the parent's client coordinates,
  // within its bounds): Paint clipped to the area, unless the control can
  // keep to it by itself. It may leave another font selected in the DC.
  virtual void PaintArea(HDC dc, const RECT& area);

 protected:
  virtual void BoundsChanged() {}
  virtual void FontChanged();
  // Copies the parent's font (the parent must be set); ParentFont stays on.
  void TakeParentFont();
  // Leaves the parent's lists; returns the former parent (or nullptr).
  TWinControl* DetachFromParent();
  friend class TWinControl;
  TWinControl* m_parent = nullptr;
  int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  bool m_visible = true;
  bool m_enabled = true;
  std::wstring m_caption;
  TFont m_font;
  bool m_parentFont = true;
  TColor m_color = clBtnFace;
  bool m_parentColor = true;
  std::wstring m_hint;
  bool m_showHint = false;
  TCursor m_cursor = crDefault;
  TAlign m_align = alNone;
};

// A control drawn by its parent (TImage, TLabel, TShape, TBevel).
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  const wchar_t* ClassName() const override { return L"TGraphicControl"; }
};

// A control with a window handle. Subclasses give the window class and styles;
// every message of the window passes through WndProc and then Dispatch, and a
// message nothing handles goes to DefaultHandler (the class's own procedure).
// While one lives (on this thread), the places that controls drawn by their
// parent ask to repaint gather per window and reach it as one region when the
// last one ends, or before messages are taken again: a change to many
// controls costs the window one request instead of one each.
class TInvalidationBatch {
 public:
  TInvalidationBatch();
  ~TInvalidationBatch();
  TInvalidationBatch(const TInvalidationBatch&) = delete;
  TInvalidationBatch& operator=(const TInvalidationBatch&) = delete;
  // Hands what has gathered to the windows now.
  static void Flush();
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;
  const wchar_t* ClassName() const override { return L"TWinControl"; }

  bool IsWindowed() const override { return true; }
  void SetParent(TWinControl* parent) override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetCaption(const std::wstring& caption) override;
  void SetColor(TColor color) override;
  void Invalidate() override;

  // The window handle, created on demand (with the parents' handles).
  HWND Handle();
  bool HandleAllocated() const { return m_hwnd != nullptr; }
  HWND HandleIfAllocated() const { return m_hwnd; }
  // Destroys the window (and its children's); properties stay.
  void DestroyHandle();
  // A hidden child whose window may wait: it is not made with its parent's
  // but when it is shown, when its handle is asked for, or when the parent's
  // CreateLateHandles runs (a window that must be quick to show first puts
  // off what it hides).
  void SetHandleLate(bool late) { m_handleLate = late; }
  // Makes the windows that were put off among the children (and theirs).
  void CreateLateHandles();
  // Makes the back buffer of a window with controls drawn in it at the
  // window's client size now (made or not), and has its memory brought in on a thread of
  // its own, so that the first paint does not wait for the system to bring in
  // a fresh buffer's pages (some milliseconds for a window's size under Wine).
  // The first paint waits for that thread.
  void PrepareBackBuffer();

  // Children in z-order, bottom first.
  int ControlCount() const { return static_cast<int>(m_controls.size()); }
  TControl* Control(int index) const;
  // The topmost visible child whose bounds hold p (client coordinates).
  // Disabled children count only with allowDisabled; windowed children only
  // with allowWinControls.
  TControl* ControlAtPos(POINT p, bool allowDisabled, bool allowWinControls = false) const;

  void SetFocus();
  bool Focused() const;
  int TabOrder() const { return m_tabOrder; }
  void SetTabOrder(int order) { m_tabOrder = order; }
  bool TabStop() const { return m_tabStop; }
  void SetTabStop(bool value) { m_tabStop = value; }

  // Sends a message through WndProc without needing a window (Result returned).
  LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);

  // Message handling; override and call the inherited one.
  virtual void WndProc(TMessage& message);
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // Draws the client area (background, windowless children in z-order, and
  // windowed children) into dc at the DC's origin. Used by painting and by
  // screenshots.
  virtual void PaintClient(HDC dc, const RECT& clip);

  // The control whose HWND this is, or nullptr.
  static TWinControl* FromHandle(HWND hwnd);

 protected:
  struct CreateParams {
    const wchar_t* className = nullptr;  // nullptr: the layer's container class
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
  };
  virtual void CreateParamsFor(CreateParams& params);
  virtual void CreateWnd();
  // Called after the HWND exists: push properties into the window.
  virtual void HandleCreated();
  // Called just before the HWND goes: pull state out of the window.
  virtual void HandleDestroying() {}
  // WM_COMMAND / WM_NOTIFY / WM_HSCROLL / WM_VSCROLL reflected from the parent.
  virtual bool HandleCommand(WORD code) { return false; }
  virtual bool HandleNotify(NMHDR* header, LRESULT& result) { return false; }
  virtual void HandleScroll(WORD code) {}
  // Whether this control paints its windowless children itself.
  virtual bool IsContainer() const { return false; }
  // Background fill of PaintClient.
  virtual void PaintBackground(HDC dc, const RECT& clip);
  void FontChanged() override;
  void RecreateFontHandle();
  void Realign();
  void InvalidateChild(const RECT& rect);
  // Mouse routing to windowless children, with capture between down and up.
  void RouteMouse(TMessage& message);
  // Draws the windowed children (and theirs) into dc at their places.
  void PrintChildren(HDC dc);

  friend class TControl;
  HWND m_hwnd = nullptr;
  WNDPROC m_defProc = nullptr;
  std::vector<TControl*> m_controls;
  TControl* m_captureControl = nullptr;
  TControl* m_hoverControl = nullptr;
  bool m_clickPending = false;
  int m_tabOrder = 0;
  bool m_tabStop = false;
  bool m_handleLate = false;
  HBITMAP m_backBuffer = nullptr;
  HDC m_backDC = nullptr;  // holds m_backBuffer once a paint has used it
  SIZE m_backSize = {0, 0};
  std::thread m_backPagesIn;  // brings a prepared buffer's memory in

 private:
  // A new back buffer of the size in place of the old one (the DC that held
  // the old one goes with it); its pixels, or null when none could be made
  // (the old one then stays).
  void* ReplaceBackBuffer(SIZE size);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
};

// The last-created of the owner's components of that class name carrying the
// Tag (the order in which the class library's look-ups by Tag find them);
// none: null.
template <typename T>
T* FindComponentByTag(const TComponent& owner, const wchar_t* className, int tag) {
  for (int i = owner.ComponentCount() - 1; i >= 0; --i) {
    TComponent* component = owner.Component(i);
    if (component == nullptr || component->Tag() != tag || std::wcscmp(component->ClassName(), className) != 0)
      continue;
    if (auto* found = dynamic_cast<T*>(component)) return found;
  }
  return nullptr;
}

}  // namespace ui
