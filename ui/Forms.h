#pragma once
// Top-level windows: TForm, built in code, hidden until shown.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter,
                 poOwnerFormCenter };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsStayOnTop };

// Modal results.
enum : int { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
             mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A rendered picture of a form: 32-bit pixels 0xAARRGGBB, top-down.
struct TFormImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t Pixel(int x, int y) const {
    return (x < 0 || y < 0 || x >= width || y >= height) ? 0 : pixels[y * width + x];
  }
  // Writes a PNG file; false on failure.
  bool SaveToPng(const std::wstring& path) const;
};

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  const wchar_t* ClassName() const override { return L"TForm"; }

  // Fires OnCreate once; the application calls it after the constructor
  // (tests that build a form themselves may call it).
  virtual void AfterConstruction();
  // Fires OnDestroy once. Owners, Free and the application call it before
  // deleting a form; a plain delete reaches it only in ~TForm, after the
  // derived parts are gone, so a derived form whose OnDestroy uses its own
  // members calls BeforeDestruction() first thing in its destructor.
  void BeforeDestruction() override;

  TFormBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return m_borderIcons; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return m_position; }
  void SetPosition(TPosition position) { m_position = position; }
  TFormStyle FormStyle() const { return m_formStyle; }
  void SetFormStyle(TFormStyle style);
  bool DoubleBuffered() const { return m_doubleBuffered; }
  void SetDoubleBuffered(bool value) { m_doubleBuffered = value; }
  // Layered colour key: pixels of TransparentColorValue show through.
  bool TransparentColor() const { return m_transparentColor; }
  void SetTransparentColor(bool value);
  TColor TransparentColorValue() const { return m_transparentColorValue; }
  void SetTransparentColorValue(TColor color);

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetClientSize(int width, int height);

  // Shows the window (creating it), fires OnShow; Hide hides it.
  void SetVisible(bool visible) override;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Asks OnCloseQuery, then OnClose; hides (or frees, minimises) the form.
  // Closing the application's main form terminates the application.
  void Close();
  // Runs the form modally and returns its ModalResult (see SetShowModalHook).
  int ShowModal();
  // Lets the user drag a borderless window by any point: releases the mouse
  // capture and hands the window to the system's move loop, which follows the
  // pointer until the button is released (see SetWindowMoveHook).
  void BeginMoveByMouse();
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int result) { m_modalResult = result; }
  bool Modal() const { return m_inModal; }
  // The application's ProcessMessages calls that were running when the
  // form's modal loop began (meaningful while Modal()).
  int ModalPumpDepth() const { return m_modalPumpDepth; }
  // Deletes the form once control returns to the message loop.
  void Release();
  TWindowState WindowState() const { return m_windowState; }
  void SetWindowState(TWindowState state);
  bool Active() const;
  void BringToFront();

  // Gives the window a region (the window owns it afterwards); nullptr removes
  // it. The region is kept and applied again when the handle is re-created.
  void SetWindowRgn(HRGN region, bool redraw = true);
  // A copy of the current region, or nullptr (caller deletes it).
  HRGN WindowRgnCopy() const;

  // Renders the client area (background, windowless controls in z-order,
  // windowed controls) into 32-bit pixels without showing the window.
  TFormImage RenderClient();

  // Events.
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;

 protected:
  void CreateParamsFor(CreateParams& params) override;
  void CreateWnd() override;
  void HandleCreated() override;
  bool IsContainer() const override { return true; }
  void PlaceAtPosition();
  // The form's window, made if need be; throws when it cannot be made.
  HWND MadeHandle();

  TFormBorderStyle m_borderStyle = bsSizeable;
  TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition m_position = poDesigned;
  TFormStyle m_formStyle = fsNormal;
  bool m_doubleBuffered = true;
  bool m_transparentColor = false;
  TColor m_transparentColorValue = 0;
  int m_modalResult = mrNone;
  bool m_inModal = false;
  int m_modalPumpDepth = 0;
  bool m_created = false;
  bool m_destroying = false;
  bool m_placed = false;
  // Placed when its window was made, before its first show: that show
  // places it again only when its bounds have changed since.
  bool m_placedAtCreation = false;
  RECT m_placedBounds = {};
  TWindowState m_windowState = wsNormal;
  HRGN m_region = nullptr;  // kept copy of the region given to the window
};

// Test hook: while set, ShowModal fires OnShow, calls the hook instead of
// running a modal loop, stores and returns its result. nullptr: real loops.
using ShowModalHook = std::function<int(TForm& form)>;
void SetShowModalHook(ShowModalHook hook);

// Test hook: while set, BeginMoveByMouse calls it instead of entering the
// system's move loop (which waits for a real button release). nullptr: real.
using WindowMoveHook = std::function<void(TForm& form)>;
void SetWindowMoveHook(WindowMoveHook hook);

}  // namespace ui
