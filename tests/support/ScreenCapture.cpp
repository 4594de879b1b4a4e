// Window pictures taken from the screen.
#include "tests/support/ScreenCapture.h"

#include <algorithm>

namespace testsupport {

namespace {

// Carried through EnumChildWindows as its LPARAM. The pointers are borrowed from BlankControls,
// whose frame outlives the enumeration.
struct BlankSearch {
  HWND window;
  const ui::TFormImage* image;
  std::vector<std::string>* blank;
};

// Anything outside ASCII becomes a question mark, so the names stay printable in a failure text
// whatever the code page.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// Reports a child as blank when each pixel of its visible rectangle equals the top left one; a
// single differing pixel clears it. It returns TRUE on every path, since FALSE would end the
// enumeration and leave later children unchecked.
BOOL CALLBACK CheckChild(HWND child, LPARAM param) {
  const auto& search = *reinterpret_cast<BlankSearch*>(param);
  wchar_t cls[64] = {};
  GetClassNameW(child, cls, 64);
  // The enumeration also descends into grandchildren, so passing over a container still lets the
  // controls inside it be checked.
  if (!IsWindowVisible(child) || std::wstring(cls) == L"UiContainer") return TRUE;
  RECT r;
  GetWindowRect(child, &r);
  // The image starts at the client area's corner, so the screen rectangle is moved into the
  // window's client coordinates before it indexes pixels.
  MapWindowPoints(HWND_DESKTOP, search.window, reinterpret_cast<POINT*>(&r), 2);
  const ui::TFormImage& image = *search.image;
  // Clipping keeps the pixel index inside the image: in a picture 100 wide, a child from -5 to 20
  // is compared over columns 0 to 19. One wholly outside has no pixels to judge and is not
  // reported.
  r.left = std::max<LONG>(r.left, 0), r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, image.width), r.bottom = std::min<LONG>(r.bottom, image.height);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  const uint32_t first = image.pixels[static_cast<size_t>(r.top) * image.width + r.left];
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) {
      if (image.pixels[static_cast<size_t>(y) * image.width + x] != first) return TRUE;
    }
  }
  wchar_t text[64] = {};
  GetWindowTextW(child, text, 64);
  search.blank->push_back(Narrow(cls) + " \"" + Narrow(text) + "\"");
  return TRUE;
}

// A width x height area of the source DC from (x, y), as opaque pixels.
ui::TFormImage CopyArea(HDC source, int x, int y, int width, int height) {
  ui::TFormImage image;
  if (width <= 0 || height <= 0) return image;
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so row y starts at y * width, as CheckChild
  // indexes it.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr && bits != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    // GDI may batch the blit; the flush completes it before the bits are read directly from
    // memory.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    // The screen copy gives no meaningful alpha, so it is set to full; pictures can then be
    // compared pixel by pixel.
    for (uint32_t& p : image.pixels) p |= 0xFF000000u;
    SelectObject(memory, old);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(memory);
  return image;
}

// Reads the screen's DC, not the window's, so whatever covers the window is in the picture too.
ui::TFormImage TakeClient(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  HDC screen = GetDC(nullptr);
  ui::TFormImage image = CopyArea(screen, origin.x, origin.y, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  return image;
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

std::vector<std::string> BlankControls(HWND window, const ui::TFormImage& image) {
  std::vector<std::string> blank;
  // An empty picture counts as blank, which makes CaptureClientFromScreen try again instead of
  // accepting it.
  if (image.width <= 0 || image.height <= 0) return {"the whole picture"};
  BlankSearch search = {window, &image, &blank};
  EnumChildWindows(window, &CheckChild, reinterpret_cast<LPARAM>(&search));
  return blank;
}

ui::TFormImage CopyClientArea(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  ui::TFormImage image = CopyArea(dc, 0, 0, client.right, client.bottom);
  ReleaseDC(window, dc);
  return image;
}

ui::TFormImage SettledClientOnScreen(HWND window, const ui::TFormImage* unlike) {
  const ULONGLONG deadline = GetTickCount64() + 60000;
  ui::TFormImage last;
  while (GetTickCount64() < deadline) {
    DWORD_PTR result = 0;
    // The reply shows that the window's thread has reached its message handling; a timeout or a
    // vanished window ends the wait with an empty picture.
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result)) break;
    RECT pending;
    const bool painting = GetUpdateRect(window, &pending, FALSE) != FALSE;
    ui::TFormImage now = TakeClient(window);
    // The first round has only the empty picture to compare with, so at least two equal pictures,
    // one on each side of a message round trip, are needed.
    if (!painting && now.width > 0 && now.pixels == last.pixels &&
        (unlike == nullptr || now.pixels != unlike->pixels))
      return now;
    last = std::move(now);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return {};
}

ui::TFormImage CaptureClientFromScreen(HWND window, std::vector<std::string>* blank) {
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const ULONGLONG deadline = GetTickCount64() + 60000;
  for (;;) {
    PumpMessages();
    ui::TFormImage image = TakeClient(window);
    std::vector<std::string> still = BlankControls(window, image);
    // Once the time is up the latest picture is returned all the same, and the list tells the
    // caller what was still blank.
    if (still.empty() || GetTickCount64() > deadline) {
      if (blank != nullptr) *blank = std::move(still);
      return image;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

}  // namespace testsupport
