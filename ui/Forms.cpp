/*
 * Implements top-level forms on Win32: window creation, placement, showing, closing, modal loops
 * and off-screen rendering. A form keeps its own copy of bounds, styles and region, so most
 * setters work before a window exists; CreateParamsFor turns those fields into window styles, and
 * HandleCreated applies the rest and reads the real bounds back. Window messages arrive at
 * Dispatch, which updates the bounds, fires events and passes what it does not consume to
 * TWinControl. Closing runs through Close, or through the ShowModal loop while the form is modal.
 * Two process-wide hooks behind one mutex can replace the modal loop and the system's move loop.
 */
#include "ui/Forms.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <mutex>

#include "ui/Application.h"
#include "ui/Internal.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace ui {

using namespace detail;

namespace {
// Guards both hooks below. Callers copy the hook under the lock and run the copy after releasing
// it, so a hook may itself call a setter without deadlocking.
std::mutex g_modalHookLock;
ShowModalHook g_modalHook;
WindowMoveHook g_moveHook;

bool PngEncoder(CLSID& clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // The size is in bytes and exceeds count times the struct size, because GDI+ stores the strings
  // the entries point to behind the array. The buffer must therefore live until the search ends.
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}
BOOL CALLBACK CollectEnabledWindow(HWND hwnd, LPARAM param) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(param);
  // Windows that are already disabled stay out of the list, so the end of a modal loop does not
  // enable what an outer modal loop or the program had disabled.
  if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) list->push_back(hwnd);
  return TRUE;
}
// The enabled, showing default (or cancel) button of the tree, or nullptr.
TButton* FindKeyButton(TWinControl* parent, bool cancel) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Control(i);
    // Skipping a hidden or disabled container skips everything inside it too. The search is
    // depth-first in control order, so the first match wins.
    if (!c->Visible() || !c->Enabled() || !c->IsWindowed()) continue;
    if (auto* button = dynamic_cast<TButton*>(c)) {
      if (cancel ? button->Cancel() : button->Default()) return button;
    } else if (TButton* inner = FindKeyButton(static_cast<TWinControl*>(c), cancel)) {
      return inner;
    }
  }
  return nullptr;
}
}  // namespace

void SetShowModalHook(ShowModalHook hook) {
  std::lock_guard<std::mutex> lock(g_modalHookLock);
  g_modalHook = std::move(hook);
}

void SetWindowMoveHook(WindowMoveHook hook) {
  std::lock_guard<std::mutex> lock(g_modalHookLock);
  g_moveHook = std::move(hook);
}

void TForm::BeginMoveByMouse() {
  WindowMoveHook hook;
  {
    std::lock_guard<std::mutex> lock(g_modalHookLock);
    hook = g_moveHook;
  }
  if (hook) {
    hook(*this);
    return;
  }
  // The system's move loop needs the mouse capture for itself. The send returns only when the drag
  // is over.
  ReleaseCapture();
  SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

bool TFormImage::SaveToPng(const std::wstring& path) const {
  if (width <= 0 || height <= 0) return false;
  StartGdiplus();
  CLSID clsid;
  if (!PngEncoder(clsid)) return false;
  // The Bitmap constructor wants a writable pointer and uses the buffer in place rather than
  // copying it. The copy is declared before the bitmap so that it is destroyed after it.
  std::vector<uint32_t> copy(pixels);
  Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppARGB,
                         reinterpret_cast<BYTE*>(copy.data()));
  return bitmap.Save(path.c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

// ---- TForm ----

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  m_parentColor = false;
  m_visible = false;
  m_parentFont = false;
  m_left = 0;
  m_top = 0;
  m_width = 320;
  m_height = 240;
  Application->AddForm(this);
}

TForm::~TForm() {
  // OnDestroy has to fire while the form is still registered and its window still exists; the flag
  // inside makes this a no-op if it has fired already. Only the kept region is deleted here, since
  // the window's own one belongs to the system.
  BeforeDestruction();
  Application->RemoveForm(this);
  DestroyHandle();
  if (m_region) DeleteObject(m_region);
}

void TForm::AfterConstruction() {
  if (m_created) return;
  // Set before the call, so a handler that gets back here does not fire OnCreate a second time.
  m_created = true;
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
  if (m_destroying) return;
  m_destroying = true;
  if (OnDestroy) SafeCall(this, [this] { OnDestroy(this); });
}

// Also called without a window, by the client size methods, to learn how thick the frame will be.
// It must therefore depend only on the form's fields and the application, not on m_hwnd.
void TForm::CreateParamsFor(CreateParams& params) {
  RegisterWindowClass(ClassName(), &SubclassProc, CS_DBLCLKS);
  params.className = ClassName();
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  DWORD ex = 0;
  bool sys = (m_borderIcons & biSystemMenu) != 0;
  switch (m_borderStyle) {
    case bsNone:
      style |= WS_POPUP;
      break;
    case bsSingle:
    case bsSizeable:
      style |= WS_CAPTION | (sys ? WS_SYSMENU : 0) |
               ((m_borderIcons & biMinimize) ? WS_MINIMIZEBOX : 0) |
               ((m_borderIcons & biMaximize) ? WS_MAXIMIZEBOX : 0) |
               (m_borderStyle == bsSizeable ? WS_THICKFRAME : 0);
      break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION | (sys ? WS_SYSMENU : 0) | DS_MODALFRAME;
      ex |= WS_EX_DLGMODALFRAME;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      style |= WS_CAPTION | (sys ? WS_SYSMENU : 0) |
               (m_borderStyle == bsSizeToolWin ? WS_THICKFRAME : 0);
      ex |= WS_EX_TOOLWINDOW;
      break;
  }
  if (m_formStyle == fsStayOnTop) ex |= WS_EX_TOPMOST;
  if (m_transparentColor) ex |= WS_EX_LAYERED;
  // An owned window gets no taskbar button by default, so the main form asks for one. A form whose
  // window is made before there is a main form gets one as well.
  if (Application->MainForm() == this || Application->MainForm() == nullptr) ex |= WS_EX_APPWINDOW;
  params.style = style;
  params.exStyle = ex;
  params.parent = Application->Handle();  // owned by the application window
}

void TForm::CreateWnd() {
  // A screen-centred form is made at its place rather than made at its
  // designed one and moved there when it first shows.
  const bool place = !m_hwnd && !m_placed && !m_visible &&
                     (m_position == poScreenCenter || m_position == poDesktopCenter);
  if (place) PlaceAtPosition();
  TWinControl::CreateWnd();
  if (place) {
    m_placedAtCreation = true;
    // Taken after creation, when HandleCreated has stored the size the system really gave, so the
    // first show compares like with like.
    m_placedBounds = BoundsRect();
  }
}

void TForm::HandleCreated() {
  TWinControl::HandleCreated();
  // The system takes ownership of the region it is given, so it gets a fresh copy and m_region
  // stays usable for the next handle.
  if (HRGN copy = WindowRgnCopy()) ::SetWindowRgn(m_hwnd, copy, FALSE);
  if (m_transparentColor)
    SetLayeredWindowAttributes(m_hwnd, ColorToRGB(m_transparentColorValue), 255, LWA_COLORKEY);
  if (!Application->Icon().Empty()) SetWindowIcons(m_hwnd, Application->Icon().Handle());
  // The window manager may have adjusted the size: take what it gave.
  RECT r;
  GetWindowRect(m_hwnd, &r);
  m_left = r.left;
  m_top = r.top;
  m_width = r.right - r.left;
  m_height = r.bottom - r.top;
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == m_borderStyle) return;
  // Measured under the old style, because the new border has a different thickness. The last line
  // grows or shrinks the outer size so that the client area stays the same.
  int cw = ClientWidth(), ch = ClientHeight();
  m_borderStyle = style;
  if (m_hwnd) {
    bool visible = m_visible;
    DestroyHandle();
    if (visible) {
      Handle();
      // Shown directly and not through SetVisible, so OnShow does not fire again and the focus
      // stays where it is.
      ShowWindow(m_hwnd, SW_SHOWNA);
    }
  }
  SetClientSize(cw, ch);
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  m_borderIcons = icons;
  if (m_hwnd) {
    LONG style = GetWindowLongW(m_hwnd, GWL_STYLE);
    style &= ~(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    if (m_borderStyle != bsNone) {
      if (icons & biSystemMenu) style |= WS_SYSMENU;
      if ((icons & biMinimize) && (m_borderStyle == bsSingle || m_borderStyle == bsSizeable))
        style |= WS_MINIMIZEBOX;
      if ((icons & biMaximize) && (m_borderStyle == bsSingle || m_borderStyle == bsSizeable))
        style |= WS_MAXIMIZEBOX;
    }
    SetWindowLongW(m_hwnd, GWL_STYLE, style);
    // Windows caches the frame; SWP_FRAMECHANGED makes it recalculate and apply the new style
    // bits.
    SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

void TForm::SetFormStyle(TFormStyle style) {
  m_formStyle = style;
  // The topmost state of an existing window changes only through SetWindowPos, not by writing the
  // extended style.
  if (m_hwnd)
    SetWindowPos(m_hwnd, style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::SetTransparentColor(bool value) {
  if (value == m_transparentColor) return;
  m_transparentColor = value;
  if (!m_hwnd) return;
  LONG ex = GetWindowLongW(m_hwnd, GWL_EXSTYLE);
  SetWindowLongW(m_hwnd, GWL_EXSTYLE, value ? (ex | WS_EX_LAYERED) : (ex & ~WS_EX_LAYERED));
  // A window that has just become layered is not displayed until its attributes are set, so this
  // must follow the style change.
  if (value)
    SetLayeredWindowAttributes(m_hwnd, ColorToRGB(m_transparentColorValue), 255, LWA_COLORKEY);
}

void TForm::SetTransparentColorValue(TColor color) {
  m_transparentColorValue = color;
  if (m_hwnd && m_transparentColor)
    SetLayeredWindowAttributes(m_hwnd, ColorToRGB(color), 255, LWA_COLORKEY);
}

namespace {
// Grows an empty client rectangle by the frame. If the result is {-8, -31, 8, 8}, the frame takes
// 16 by 39 pixels in total.
SIZE FrameSize(DWORD style, DWORD exStyle) {
  RECT r = {0, 0, 0, 0};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}
}  // namespace

int TForm::ClientWidth() const {
  if (m_hwnd) {
    RECT r;
    GetClientRect(m_hwnd, &r);
    return r.right;
  }
  CreateParams params;
  const_cast<TForm*>(this)->CreateParamsFor(params);
  // With no window the client width is the outer width less the frame: 320 with a 16 pixel frame
  // gives 304, and a form narrower than its frame gives 0.
  return std::max(0, m_width - static_cast<int>(FrameSize(params.style, params.exStyle).cx));
}

int TForm::ClientHeight() const {
  if (m_hwnd) {
    RECT r;
    GetClientRect(m_hwnd, &r);
    return r.bottom;
  }
  CreateParams params;
  const_cast<TForm*>(this)->CreateParamsFor(params);
  return std::max(0, m_height - static_cast<int>(FrameSize(params.style, params.exStyle).cy));
}

void TForm::SetClientSize(int width, int height) {
  int fx, fy;
  if (m_hwnd) {
    RECT window, client;
    GetWindowRect(m_hwnd, &window);
    GetClientRect(m_hwnd, &client);
    // A client rectangle starts at 0,0, so its right edge is its width. An outer width of 320 over
    // a client width of 304 gives 16, and asking for 400 then sets 416.
    fx = (window.right - window.left) - client.right;
    fy = (window.bottom - window.top) - client.bottom;
  } else {
    CreateParams params;
    CreateParamsFor(params);
    SIZE frame = FrameSize(params.style, params.exStyle);
    fx = frame.cx;
    fy = frame.cy;
  }
  SetBounds(m_left, m_top, std::max(0, width) + fx, std::max(0, height) + fy);
}

void TForm::SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
void TForm::SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }

void TForm::PlaceAtPosition() {
  // Set even for the positions that return below without moving, so the first show counts them as
  // placed.
  m_placed = true;
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  TForm* centreOn = nullptr;
  switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
      break;
    case poMainFormCenter:
      centreOn = Application->MainForm();
      break;
    case poOwnerFormCenter:
      centreOn = dynamic_cast<TForm*>(Owner());
      if (!centreOn) centreOn = Application->MainForm();
      break;
    default:
      return;
  }
  // If the other form is this one or has no window yet, the primary screen stays the area to
  // centre in.
  if (centreOn && centreOn != this && centreOn->HandleAllocated()) {
    GetWindowRect(centreOn->HandleIfAllocated(), &area);
  }
  // A 320 by 240 form on a 1920 by 1080 screen lands at x = 1600 / 2 = 800 and y = 840 / 2 = 420.
  int x = area.left + ((area.right - area.left) - m_width) / 2;
  int y = area.top + ((area.bottom - area.top) - m_height) / 2;
  SetBounds(x, y, m_width, m_height);
}

HWND TForm::MadeHandle() {
  if (HWND hwnd = Handle()) return hwnd;
  // A form that shows nothing would leave its program running unseen.
  const std::wstring error = detail::SystemErrorText(GetLastError());
  throw Exception(L"The window " + (m_caption.empty() ? L"" : L"\"" + m_caption + L"\" ") + L"could not be made" +
                  (error.empty() ? L"" : L": " + error));
}

void TForm::SetVisible(bool visible) {
  if (visible) {
    MadeHandle();
    // Screen-centred forms are placed once; forms centred on another form
    // follow it each time they are shown.
    if (!m_visible) {
      const RECT now = BoundsRect();
      // A form resized or moved between the making of its window and its first show is centred
      // again with its new bounds. Clearing the flag below leaves later shows where the user put
      // the form.
      const bool changed = m_placedAtCreation && !EqualRect(&now, &m_placedBounds);
      if (!m_placed || changed || m_position == poMainFormCenter || m_position == poOwnerFormCenter)
        PlaceAtPosition();
      m_placedAtCreation = false;
    }
    bool was = m_visible;
    // Set before OnShow, so a handler that calls Show does not fire the event again. The handler
    // runs before the window appears and can still fill in controls unseen.
    m_visible = true;
    if (!was && OnShow) OnShow(this);
    if (m_hwnd && !IsWindowVisible(m_hwnd)) {
      ShowWindow(m_hwnd, m_windowState == wsMinimized   ? SW_SHOWMINIMIZED
                         : m_windowState == wsMaximized ? SW_SHOWMAXIMIZED
                                                        : SW_SHOW);
    }
  } else {
    bool was = m_visible;
    m_visible = false;
    if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
    if (was && OnHide) OnHide(this);
  }
}

void TForm::Close() {
  // A modal form only records the result here. The loop in ShowModal sees it and asks OnCloseQuery
  // and OnClose itself, so they are not asked twice.
  if (m_inModal) {
    m_modalResult = mrCancel;
    return;
  }
  if (OnCloseQuery) {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    if (!canClose) return;
  }
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // For the main form every action except caNone ends the program, whatever the handler chose.
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    // Deletion is deferred because Close may be running inside one of this form's own message
    // handlers.
    case caFree: Release(); break;
    default: break;
  }
}

int TForm::ShowModal() {
  ShowModalHook hook;
  {
    std::lock_guard<std::mutex> lock(g_modalHookLock);
    hook = g_modalHook;
  }
  m_modalResult = mrNone;
  // With a hook no window is made, no other window is disabled, and neither OnCloseQuery nor
  // OnClose is asked.
  if (hook) {
    if (OnShow) OnShow(this);
    m_modalResult = hook(*this);
    return m_modalResult;
  }
  // Disable the thread's other windows while the form runs.
  HWND self = MadeHandle();
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), &CollectEnabledWindow,
                    reinterpret_cast<LPARAM>(&disabled));
  disabled.erase(std::remove(disabled.begin(), disabled.end(), self), disabled.end());
  for (HWND hwnd : disabled) EnableWindow(hwnd, FALSE);
  m_inModal = true;
  m_modalPumpDepth = Application->PumpDepth();
  Show();
  SetForegroundWindow(self);
  while (!Application->Terminated()) {
    Application->HandleMessage();
    // Any result but mrNone is a request to close. A refusal from either event resets it to
    // mrNone, otherwise the next message would ask again.
    if (m_modalResult == mrNone) continue;
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) {
      m_modalResult = mrNone;
      continue;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) {
      m_modalResult = mrNone;
      continue;
    }
    break;
  }
  m_inModal = false;
  // The others must be enabled before this form hides; otherwise Windows finds no enabled window
  // here to activate and may bring another program forward. Some may have been destroyed
  // meanwhile, hence the IsWindow test.
  for (HWND hwnd : disabled)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  Hide();
  if (!disabled.empty() && IsWindow(disabled.front())) SetForegroundWindow(disabled.front());
  // Reached when the application terminates before a result was set.
  if (m_modalResult == mrNone) m_modalResult = mrCancel;
  return m_modalResult;
}

void TForm::Release() { Application->QueueRelease(this); }

void TForm::SetWindowState(TWindowState state) {
  m_windowState = state;
  // For a hidden form the state is only stored; SetVisible uses it at the next show.
  if (m_hwnd && m_visible)
    ShowWindow(m_hwnd, state == wsMinimized   ? SW_MINIMIZE
                       : state == wsMaximized ? SW_MAXIMIZE
                                              : SW_RESTORE);
}

bool TForm::Active() const { return m_hwnd && GetActiveWindow() == m_hwnd; }

void TForm::BringToFront() {
  if (!m_hwnd) return;
  SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(m_hwnd);
}

void TForm::SetWindowRgn(HRGN region, bool redraw) {
  if (m_region) DeleteObject(m_region);
  m_region = nullptr;
  if (region) {
    // CombineRgn needs an existing region as its destination, so an empty one is made first.
    m_region = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(m_region, region, nullptr, RGN_COPY);
  }
  if (m_hwnd) {
    ::SetWindowRgn(m_hwnd, region, redraw);  // the window owns it now
  } else if (region) {
    // With no window to take it, the passed region is deleted here, so the caller gives it up in
    // both cases.
    DeleteObject(region);
  }
}

HRGN TForm::WindowRgnCopy() const {
  if (!m_region) return nullptr;
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(copy, m_region, nullptr, RGN_COPY);
  return copy;
}

TFormImage TForm::RenderClient() {
  Handle();
  TFormImage image;
  image.width = ClientWidth();
  image.height = ClientHeight();
  if (image.width <= 0 || image.height <= 0) return image;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = image.width;
  // A negative height makes the rows run top-down, as TFormImage::Pixel expects with y * width +
  // x.
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    if (dib) DeleteObject(dib);
    image.width = image.height = 0;
    return image;
  }
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  RECT all = {0, 0, image.width, image.height};
  PaintClient(mem, all);
  PrintChildren(mem);
  // GDI batches its drawing, so it must be flushed before the bits are read directly.
  GdiFlush();
  const uint32_t* src = static_cast<const uint32_t*>(bits);
  image.pixels.assign(src, src + static_cast<size_t>(image.width) * image.height);
  // GDI drawing generally leaves the alpha byte at zero, which a PNG would show as transparent:
  // 0x00336699 becomes 0xFF336699.
  for (uint32_t& p : image.pixels) p |= 0xFF000000u;
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
  return image;
}

void TForm::WndProc(TMessage& message) { TWinControl::WndProc(message); }

void TForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_CLOSE:
      Close();
      message.Result = 0;
      return;
    case WM_SIZE:
    case WM_MOVE:
      // A minimised window reports a placeholder position and size; ignoring it keeps the last
      // real bounds. The comparison must come before the fields are overwritten, and a pure move
      // skips the realignment.
      if (m_hwnd && !IsIconic(m_hwnd)) {
        RECT r;
        GetWindowRect(m_hwnd, &r);
        bool sized = (r.right - r.left) != m_width || (r.bottom - r.top) != m_height;
        m_left = r.left;
        m_top = r.top;
        m_width = r.right - r.left;
        m_height = r.bottom - r.top;
        if (sized) {
          BoundsChanged();
          Realign();
        }
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(message.WParam) != WA_INACTIVE) {
        if (OnActivate) OnActivate(this);
      } else if (OnDeactivate) {
        OnDeactivate(this);
      }
      break;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits internally, so they are masked off: 0xF012 compares as
      // 0xF010.
      WPARAM command = message.WParam & 0xFFF0;
      if (Application->MainForm() == this && (command == SC_MINIMIZE || command == SC_RESTORE)) {
        Application->MinimizeCommand(command);
        message.Result = 0;
        return;
      }
      break;
    }
    case WM_COMMAND:
      // Enter and Escape from the dialog keys: the default and cancel buttons.
      if ((LOWORD(message.WParam) == IDOK || LOWORD(message.WParam) == IDCANCEL) &&
          !FromHandle(reinterpret_cast<HWND>(message.LParam))) {
        // Enter presses the focused button of this form, else the default one.
        const bool cancel = LOWORD(message.WParam) == IDCANCEL;
        TButton* button = cancel ? nullptr : dynamic_cast<TButton*>(FromHandle(GetFocus()));
        // The focus may be in another form of the thread, such as one behind this one, and its
        // button must not be pressed from here.
        if (button && (GetAncestor(button->Handle(), GA_ROOT) != m_hwnd || !IsWindowEnabled(button->Handle())))
          button = nullptr;
        if (!button) button = FindKeyButton(this, cancel);
        if (button) {
          button->Click();
          message.Result = 0;
          return;
        }
      }
      break;
    case WM_PAINT:
      if (OnPaint) {
        // The inherited painting goes first, so that OnPaint runs after it.
        TWinControl::Dispatch(message);
        OnPaint(this);
        return;
      }
      break;
    default:
      break;
  }
  TWinControl::Dispatch(message);
}

}  // namespace ui
