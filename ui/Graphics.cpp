#include "ui/Graphics.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <tuple>

#include "ui/Internal.h"
#include "ui/SysUtils.h"

namespace ui {

namespace detail {

std::wstring SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
    text.pop_back();
  return text;
}

void SetWindowIcons(HWND hwnd, HICON icon) {
  // Removed, the other order: the small one removed first would have the
  // system make a copy of the large one in its place.
  const WPARAM first = icon ? ICON_SMALL : ICON_BIG, second = icon ? ICON_BIG : ICON_SMALL;
  SendMessageW(hwnd, WM_SETICON, first, reinterpret_cast<LPARAM>(icon));
  SendMessageW(hwnd, WM_SETICON, second, reinterpret_cast<LPARAM>(icon));
}

}  // namespace detail

using detail::Change;
using detail::SystemErrorText;


COLORREF ColorToRGB(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

int ScreenPixelsPerInch() {
  static int ppi = [] {
    HDC dc = GetDC(nullptr);
    int value = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return value > 0 ? value : 96;
  }();
  return ppi;
}

// ---- TFont ----

TFont::TFont() = default;

TFont::~TFont() { FreeHandle(); }

TFont::TFont(const TFont& other)
    : m_name(other.m_name), m_height(other.m_height), m_color(other.m_color),
      m_style(other.m_style) {}

TFont& TFont::operator=(const TFont& other) {
  if (this == &other) return *this;
  m_name = other.m_name;
  m_height = other.m_height;
  m_color = other.m_color;
  m_style = other.m_style;
  Changed();
  return *this;
}

void TFont::SetName(const std::wstring& name) {
  if (Change(m_name, name)) Changed();
}

int TFont::Size() const { return -MulDiv(m_height, 72, ScreenPixelsPerInch()); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenPixelsPerInch(), 72)); }

void TFont::SetHeight(int pixels) {
  if (Change(m_height, pixels)) Changed();
}

void TFont::SetColor(TColor color) {
  if (Change(m_color, color) && OnChange) OnChange();  // the handle stays
}

void TFont::SetStyle(TFontStyles style) {
  if (Change(m_style, style)) Changed();
}

void TFont::Changed() {
  FreeHandle();
  if (OnChange) OnChange();
}

void TFont::FreeHandle() const { m_handle = nullptr; }  // shared: the handle itself stays

HFONT TFont::Handle() const {
  if (!m_handle) {
    // A program uses a handful of fonts: each is made once, and a DC that
    // already holds a label's font need not select it again for the next.
    static std::mutex lock;
    static std::map<std::tuple<std::wstring, int, TFontStyles>, HFONT> fonts;
    std::lock_guard<std::mutex> guard(lock);
    HFONT& font = fonts[{m_name, m_height, m_style}];
    if (!font) {
      font = CreateFontW(m_height, 0, 0, 0, (m_style & fsBold) ? FW_BOLD : FW_NORMAL, (m_style & fsItalic) != 0,
                         (m_style & fsUnderline) != 0, (m_style & fsStrikeOut) != 0, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         m_name.c_str());
    }
    m_handle = font;
  }
  return m_handle;
}

// ---- TBrush, TPen ----

void TBrush::SetColor(TColor color) {
  if (Change(m_color, color) && OnChange) OnChange();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (Change(m_style, style) && OnChange) OnChange();
}

void TPen::SetColor(TColor color) {
  if (Change(m_color, color) && OnChange) OnChange();
}

void TPen::SetWidth(int width) {
  if (width < 0) width = 0;
  if (Change(m_width, width) && OnChange) OnChange();
}

void TPen::SetStyle(TPenStyle style) {
  if (Change(m_style, style) && OnChange) OnChange();
}

// ---- TGraphicData ----

namespace {

HBITMAP MakeDib(int width, int height, const uint32_t* pixels) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits && pixels)
    memcpy(bits, pixels, static_cast<size_t>(width) * height * 4);
  return bitmap;
}

// Columns [from, to) of a row; empty when from >= to.
struct Span {
  int from = 0, to = 0;
  bool Empty() const { return from >= to; }
  int Width() const { return Empty() ? 0 : to - from; }
};

Span Union(Span a, Span b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.from, b.from), std::max(a.to, b.to)};
}

Span Intersection(Span a, Span b) {
  Span both{std::max(a.from, b.from), std::min(a.to, b.to)};
  return both.Empty() ? Span{} : both;
}

// Rows drawn alike: the columns holding any pixel that is not fully clear,
// and columns opaque in every one of the rows.
struct Band {
  int top = 0, bottom = 0;
  Span extent, core;
};

// What drawing a band costs, in tenths of a blended pixel: a copied pixel
// costs about a tenth of a blended one, and each call as much as blending a
// few hundred pixels. useCore: whether copying the core pays.
int64_t BandCost(const Band& band, bool* useCore = nullptr) {
  constexpr int64_t kCall = 3000, kBlend = 10, kCopy = 1;
  const int64_t rows = band.bottom - band.top, extent = band.extent.Width(), core = band.core.Width();
  if (useCore) *useCore = false;
  if (extent == 0) return 0;
  const int64_t blendAll = kCall + rows * extent * kBlend;
  if (core == 0) return blendAll;
  const int calls = 1 + (band.core.from > band.extent.from) + (band.extent.to > band.core.to);
  const int64_t split = calls * kCall + rows * ((extent - core) * kBlend + core * kCopy);
  if (split >= blendAll) return blendAll;
  if (useCore) *useCore = true;
  return split;
}

// The parts a picture is drawn in at its own size, as few calls and as
// little blending as pays: its opaque middle copied, its clear edges left
// out, the rest blended. Blending an opaque pixel gives that pixel and a
// fully clear one (premultiplied: all zero) leaves the target as it was, so
// any such split draws exactly what one blend of the whole picture draws.
std::vector<TGraphicData::Part> PlanParts(int width, int height, const uint32_t* pixels, bool alpha) {
  if (!alpha) return {TGraphicData::Part{{0, 0, width, height}, false}};
  // Each row's extent and longest opaque run; equal neighbouring rows in one band.
  std::vector<Band> rows;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * width;
    Band band{y, y + 1, {}, {}};
    int x = 0;
    while (x < width && row[x] == 0) ++x;
    int last = width;
    while (last > x && row[last - 1] == 0) --last;
    band.extent = {x, last};
    for (int run = x; run < last;) {
      if ((row[run] >> 24) != 0xFF) {
        ++run;
        continue;
      }
      int end = run;
      while (end < last && (row[end] >> 24) == 0xFF) ++end;
      if (end - run > band.core.Width()) band.core = {run, end};
      run = end;
    }
    if (!rows.empty() && rows.back().extent.from == band.extent.from && rows.back().extent.to == band.extent.to &&
        rows.back().core.from == band.core.from && rows.back().core.to == band.core.to)
      rows.back().bottom = band.bottom;
    else
      rows.push_back(band);
  }
  // The cheapest cut of those runs of rows into bands, looking a bounded way back.
  constexpr size_t kLookBack = 64;
  const size_t n = rows.size();
  // best[end]: the cost of rows [0, end) cut that way; last[end]: its last band,
  // which begins at row start[end].
  std::vector<int64_t> best(n + 1, 0);
  std::vector<size_t> start(n + 1, 0);
  std::vector<Band> last(n + 1);
  for (size_t end = 1; end <= n; ++end) {
    Band band = rows[end - 1];
    best[end] = best[end - 1] + BandCost(band);
    start[end] = end - 1;
    last[end] = band;
    for (size_t first = end - 1; first > 0 && end - first < kLookBack;) {
      --first;
      band.top = rows[first].top;
      band.extent = Union(band.extent, rows[first].extent);
      band.core = Intersection(band.core, rows[first].core);
      const int64_t cost = best[first] + BandCost(band);
      if (cost < best[end]) {
        best[end] = cost;
        start[end] = first;
        last[end] = band;
      }
    }
  }
  std::vector<TGraphicData::Part> parts;
  for (size_t end = n; end > 0; end = start[end]) {
    const Band& band = last[end];
    bool useCore = false;
    BandCost(band, &useCore);
    if (band.extent.Empty()) continue;
    auto add = [&](int from, int to, bool blend) {
      if (from < to) parts.push_back({{from, band.top, to, band.bottom}, blend});
    };
    if (!useCore) {
      add(band.extent.from, band.extent.to, true);
      continue;
    }
    add(band.extent.from, band.core.from, true);
    add(band.core.from, band.core.to, false);
    add(band.core.to, band.extent.to, true);
  }
  return parts;
}

}  // namespace

TGraphicData::TGraphicData(int width, int height, std::vector<uint32_t> pixels, bool hasAlpha)
    : m_width(width), m_height(height), m_hasAlpha(hasAlpha), m_pixels(std::move(pixels)) {
  if (m_pixels.size() != static_cast<size_t>(m_width) * m_height) {
    m_width = m_height = 0;
    m_pixels.clear();
  }
}

TGraphicData::~TGraphicData() {
  for (Drawn* drawn : {&m_plain, &m_keyed}) {
    if (drawn->dc) {
      SelectObject(drawn->dc, drawn->oldBitmap);
      DeleteDC(drawn->dc);
    }
    if (drawn->bitmap) DeleteObject(drawn->bitmap);
  }
}

void TGraphicData::PrepareToDraw() const {
  std::lock_guard<std::mutex> lock(m_lock);
  Prepared(false);
}

const TGraphicData::Drawn& TGraphicData::Prepared(bool keyed) const {
  Drawn& drawn = keyed ? m_keyed : m_plain;
  if (drawn.bitmap || m_width <= 0 || m_height <= 0) return drawn;
  if (!keyed) {
    drawn.bitmap = MakeDib(m_width, m_height, m_pixels.data());
    drawn.parts = PlanParts(m_width, m_height, m_pixels.data(), m_hasAlpha);
  } else {
    std::vector<uint32_t> cut(m_pixels);
    uint32_t key = cut[static_cast<size_t>(m_height - 1) * m_width] & 0xFFFFFF;
    for (uint32_t& p : cut) p = ((p & 0xFFFFFF) == key) ? 0 : (p | 0xFF000000u);
    drawn.bitmap = MakeDib(m_width, m_height, cut.data());
    drawn.parts = PlanParts(m_width, m_height, cut.data(), true);
  }
  if (drawn.bitmap) {
    drawn.dc = CreateCompatibleDC(nullptr);
    if (drawn.dc) drawn.oldBitmap = SelectObject(drawn.dc, drawn.bitmap);
  }
  return drawn;
}

const std::vector<TGraphicData::Part>& TGraphicData::Parts(bool keyed) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return Prepared(keyed).parts;
}

void TGraphicData::Draw(HDC dc, const RECT& dst, bool transparent, const RECT* within) const {
  if (m_width <= 0 || m_height <= 0) return;
  int w = dst.right - dst.left, h = dst.bottom - dst.top;
  if (w <= 0 || h <= 0) return;
  RECT area = dst;
  if (within != nullptr && !IntersectRect(&area, &dst, within)) return;
  bool keyed = transparent && !m_hasAlpha;
  std::lock_guard<std::mutex> lock(m_lock);
  const Drawn& drawn = Prepared(keyed);
  HDC mem = drawn.dc;
  if (!mem) return;
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (w == m_width && h == m_height) {
    // At its own size: each part, as far as it lies in the area.
    for (const Part& part : drawn.parts) {
      RECT at = part.rect, shown;
      OffsetRect(&at, dst.left, dst.top);
      if (!IntersectRect(&shown, &at, &area)) continue;
      const int sx = shown.left - dst.left, sy = shown.top - dst.top;
      const int sw = shown.right - shown.left, sh = shown.bottom - shown.top;
      if (part.blend)
        AlphaBlend(dc, shown.left, shown.top, sw, sh, mem, sx, sy, sw, sh, blend);
      else
        BitBlt(dc, shown.left, shown.top, sw, sh, mem, sx, sy, SRCCOPY);
    }
  } else {
    const int saved = within != nullptr ? SaveDC(dc) : 0;
    if (within != nullptr) IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (m_hasAlpha || keyed) {
      AlphaBlend(dc, dst.left, dst.top, w, h, mem, 0, 0, m_width, m_height, blend);
    } else {
      int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, dst.left, dst.top, w, h, mem, 0, 0, m_width, m_height, SRCCOPY);
      SetStretchBltMode(dc, oldMode);
    }
    if (within != nullptr) RestoreDC(dc, saved);
  }
}

// ---- decoding ----

void detail::StartGdiplus() {
  static std::once_flag once;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);  // kept for the life of the process
  });
}

namespace {

std::vector<unsigned char> ReadWholeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    throw EFOpenError(L"Cannot open file \"" + path + L"\". " + SystemErrorText(error));
  }
  std::vector<unsigned char> data;
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30)) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr)) read = 0;
    data.resize(read);
  }
  CloseHandle(file);
  return data;
}

std::shared_ptr<const TGraphicData> FromGdiplusBitmap(Gdiplus::Bitmap& bitmap) {
  UINT width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return nullptr;
  Gdiplus::Rect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData data = {};
  if (bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
      Gdiplus::Ok)
    return nullptr;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  bool hasAlpha = false;
  for (UINT y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(
                                                                data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
    uint32_t* out = &pixels[static_cast<size_t>(y) * width];
    for (UINT x = 0; x < width; ++x) {
      out[x] = row[x];
      if ((row[x] >> 24) != 0xFF) hasAlpha = true;
    }
  }
  bitmap.UnlockBits(&data);
  return std::make_shared<TGraphicData>(static_cast<int>(width), static_cast<int>(height),
                                        std::move(pixels), hasAlpha);
}

// The imaging component's factory, made on the first decode from its library
// (loaded then, as the graphics library would load it anyway). Null when it
// cannot be had; pictures then go through the graphics library alone.
IWICImagingFactory* ImagingFactory() {
  static IWICImagingFactory* factory = [] {
    IWICImagingFactory* made = nullptr;
    HMODULE library = LoadLibraryW(L"windowscodecs.dll");
    using Create = HRESULT(WINAPI*)(UINT, IWICImagingFactory**);
    auto create = library != nullptr ? reinterpret_cast<Create>(reinterpret_cast<void*>(
                                           GetProcAddress(library, "WICCreateImagingFactory_Proxy")))
                                     : nullptr;
    if (create == nullptr || FAILED(create(WINCODEC_SDK_VERSION, &made))) made = nullptr;
    return made;  // kept for the life of the process
  }();
  return factory;
}

// The imaging component's PNG decoder class, had once from its library. A
// PNG is handed to it directly: the factory's own choice of decoder looks
// through every registered one, in the registry, for each picture, and at
// the start-up that lookup costs more than the decoding.
IClassFactory* PngDecoderClass() {
  static IClassFactory* decoders = []() -> IClassFactory* {
    if (ImagingFactory() == nullptr) return nullptr;  // the library is loaded from here on
    HMODULE library = GetModuleHandleW(L"windowscodecs.dll");
    using GetClass = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto getClass = library != nullptr ? reinterpret_cast<GetClass>(reinterpret_cast<void*>(
                                             GetProcAddress(library, "DllGetClassObject")))
                                       : nullptr;
    IClassFactory* made = nullptr;
    if (getClass == nullptr ||
        FAILED(getClass(CLSID_WICPngDecoder, IID_IClassFactory, reinterpret_cast<void**>(&made))))
      made = nullptr;
    return made;  // kept for the life of the process
  }();
  return decoders;
}

// The decoder for a stream: a PNG's straight from the PNG decoder class, and
// whatever that class refuses (or any other kind) as the factory chooses.
IWICBitmapDecoder* DecoderFor(IWICImagingFactory* factory, IStream* stream, bool png) {
  IWICBitmapDecoder* decoder = nullptr;
  IClassFactory* pngDecoders = png ? PngDecoderClass() : nullptr;
  if (pngDecoders != nullptr &&
      SUCCEEDED(pngDecoders->CreateInstance(nullptr, IID_IWICBitmapDecoder, reinterpret_cast<void**>(&decoder)))) {
    if (SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand))) return decoder;
    decoder->Release();
    decoder = nullptr;
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
  if (FAILED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
    decoder = nullptr;
  return decoder;
}

// Decodes the first frame of a bitmap or PNG straight to premultiplied 32-bit
// pixels, rounding as the graphics library's own conversion does. Null for
// what the imaging component cannot read.
std::shared_ptr<const TGraphicData> DecodeWithImagingComponent(IStream* stream, bool png) {
  IWICImagingFactory* factory = ImagingFactory();
  if (factory == nullptr) return nullptr;
  std::shared_ptr<const TGraphicData> result;
  IWICBitmapDecoder* decoder = DecoderFor(factory, stream, png);
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  GUID container = {};
  UINT width = 0, height = 0;
  if (decoder != nullptr && SUCCEEDED(decoder->GetContainerFormat(&container)) &&
      (container == GUID_ContainerFormatPng || container == GUID_ContainerFormatBmp) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                      WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&width, &height)) && width > 0 && height > 0 && width <= 16384 &&
      height <= 16384) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    if (SUCCEEDED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size() * 4),
                                        reinterpret_cast<BYTE*>(pixels.data())))) {
      bool hasAlpha = false;
      for (uint32_t& pixel : pixels) {
        const uint32_t alpha = pixel >> 24;
        if (alpha == 0xFF) continue;
        hasAlpha = true;
        const uint32_t r = (((pixel >> 16) & 0xFF) * alpha + 127) / 255,
                       g = (((pixel >> 8) & 0xFF) * alpha + 127) / 255, b = ((pixel & 0xFF) * alpha + 127) / 255;
        pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
      }
      result = std::make_shared<TGraphicData>(static_cast<int>(width), static_cast<int>(height),
                                              std::move(pixels), hasAlpha);
    }
  }
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  return result;
}

// The largest picture decoded: far beyond any skin's (a few thousand pixels
// a side), well within what a 32-bit process can hold twice over.
constexpr uint64_t kMaxPictureSide = 16384;
constexpr uint64_t kMaxPicturePixels = 32u << 20;

uint32_t LittleEndian32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t BigEndian32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool SaneSize(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

bool HasPngSignature(const std::vector<unsigned char>& bytes) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.data());
}

// What the header of a bitmap or PNG says, before any decoder sees the bytes:
// a size that is 0, too large or overflows, an unknown bit depth, or a header
// cut short is no picture. Other formats are left to the decoder.
bool PlausibleHeader(const std::vector<unsigned char>& bytes) {
  const unsigned char* b = bytes.data();
  if (bytes.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
    if (bytes.size() < 14 + 12) return false;
    const uint32_t infoSize = LittleEndian32(b + 14);
    uint64_t width = 0, height = 0;
    unsigned planes = 0, bits = 0;
    if (infoSize == 12) {  // the old core header: 16-bit sizes
      width = b[18] | (b[19] << 8);
      height = b[20] | (b[21] << 8);
      planes = b[22] | (b[23] << 8);
      bits = b[24] | (b[25] << 8);
    } else {
      if (infoSize < 40 || bytes.size() < 14 + 40) return false;
      const int32_t w = static_cast<int32_t>(LittleEndian32(b + 18));
      const int32_t h = static_cast<int32_t>(LittleEndian32(b + 22));  // negative: top-down
      if (w <= 0 || h == 0 || h == INT32_MIN) return false;
      width = static_cast<uint64_t>(w);
      height = static_cast<uint64_t>(h < 0 ? -static_cast<int64_t>(h) : h);
      planes = b[26] | (b[27] << 8);
      bits = b[28] | (b[29] << 8);
    }
    if (planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    return SaneSize(width, height);
  }
  if (HasPngSignature(bytes)) {
    if (bytes.size() < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    return SaneSize(BigEndian32(b + 16), BigEndian32(b + 20));
  }
  return true;
}

std::shared_ptr<const TGraphicData> Decode(const std::wstring& path,
                                           const std::vector<unsigned char>& bytes) {
  if (!PlausibleHeader(bytes)) throw EInvalidGraphic(L"The picture file \"" + path + L"\" is not valid");
  std::shared_ptr<const TGraphicData> result;
  IStream* stream = bytes.empty() ? nullptr
                                  : SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (stream) result = DecodeWithImagingComponent(stream, HasPngSignature(bytes));
  if (stream && !result) {
    detail::StartGdiplus();
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    {
      Gdiplus::Bitmap bitmap(stream, FALSE);
      if (bitmap.GetLastStatus() == Gdiplus::Ok) result = FromGdiplusBitmap(bitmap);
    }
    if (!result) {
      // Metafiles: draw them into a bitmap of their own size.
      LARGE_INTEGER zero = {};
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      Gdiplus::Image image(stream, FALSE);
      if (image.GetLastStatus() == Gdiplus::Ok && image.GetWidth() > 0 && image.GetHeight() > 0 &&
          image.GetWidth() <= 16384 && image.GetHeight() <= 16384) {
        Gdiplus::Bitmap canvas(static_cast<INT>(image.GetWidth()),
                               static_cast<INT>(image.GetHeight()), PixelFormat32bppPARGB);
        {
          Gdiplus::Graphics g(&canvas);
          g.DrawImage(&image, 0, 0, static_cast<INT>(image.GetWidth()),
                      static_cast<INT>(image.GetHeight()));
        }
        result = FromGdiplusBitmap(canvas);
      }
    }
  }
  if (stream) stream->Release();
  if (!result) throw EInvalidGraphic(L"The picture file \"" + path + L"\" is not valid");
  return result;
}

struct CacheEntry {
  std::shared_ptr<const TGraphicData> data;
  FILETIME written;
  ULONGLONG size;
};

std::mutex g_cacheLock;
std::map<std::wstring, CacheEntry> g_cache;
constexpr size_t kCacheBytesLimit = 64u << 20;

size_t CacheBytes() {
  size_t total = 0;
  for (auto& kv : g_cache) total += kv.second.data->Pixels().size() * 4;
  return total;
}

std::wstring CacheKey(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  std::wstring key = (n > 0 && n < MAX_PATH * 2) ? std::wstring(full, n) : path;
  for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
  return key;
}

}  // namespace

std::shared_ptr<const TGraphicData> LoadGraphic(const std::wstring& path) {
  std::wstring key = CacheKey(path);
  WIN32_FILE_ATTRIBUTE_DATA attributes = {};
  bool stat = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) != 0;
  ULONGLONG size = (static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) |
                   attributes.nFileSizeLow;
  if (stat) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = g_cache.find(key);
    if (it != g_cache.end() && it->second.size == size &&
        CompareFileTime(&it->second.written, &attributes.ftLastWriteTime) == 0)
      return it->second.data;
  }
  auto data = Decode(path, ReadWholeFile(path));
  if (stat) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (CacheBytes() > kCacheBytesLimit) {
      for (auto it = g_cache.begin(); it != g_cache.end();)
        it = it->second.data.use_count() == 1 ? g_cache.erase(it) : std::next(it);
    }
    g_cache[key] = CacheEntry{data, attributes.ftLastWriteTime, size};
  }
  return data;
}

void PrepareDisplay(HANDLE driverLoaded) {
  GetSystemMetrics(SM_CXSCREEN);
  if (driverLoaded != nullptr) SetEvent(driverLoaded);
  // A text measured in the layer's default font: the font is found, loaded
  // and kept in the font table that every control's font comes from.
  const TFont font;
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    const HGDIOBJ old = SelectObject(dc, font.Handle());
    RECT r = {0, 0, 0, 0};
    DrawTextW(dc, L"Ag", 2, &r, DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
}

bool PrepareGraphicDecoder() {
  // A one-pixel PNG: decoding it loads the decoder and everything it uses.
  static const std::vector<unsigned char> kOnePixel = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
      0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00,
      0x01, 0x7A, 0x5E, 0xAB, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  try {
    const auto pixel = Decode(L"", kOnePixel);
    return pixel->Width() == 1 && pixel->Height() == 1;
  } catch (...) {
    return false;  // nothing is lost: the first real picture loads the decoder then
  }
}

void ClearGraphicCache() {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  g_cache.clear();
}

// ---- TPicture ----

void TPicture::LoadFromFile(const std::wstring& path) { SetGraphic(LoadGraphic(path)); }

void TPicture::Assign(const TPicture& other) {
  if (this == &other) return;
  m_data = other.m_data;
  Changed();
}

void TPicture::SetGraphic(std::shared_ptr<const TGraphicData> data) {
  // The same decoded picture again (a file loaded from the cache) changes
  // nothing: the control is not repainted for it.
  if (data == m_data) return;
  m_data = std::move(data);
  Changed();
}

void TPicture::Clear() {
  m_data.reset();
  Changed();
}

void TPicture::Changed() {
  if (OnChange) OnChange();
}

// ---- TIcon ----

TIcon::~TIcon() {
  if (m_icon) DestroyIcon(m_icon);
}

void TIcon::LoadFromFile(const std::wstring& path, int width, int height) {
  LoadFromFile(TIconFile(path), width, height);
}

void TIcon::LoadFromFile(const TIconFile& file, int width, int height) { SetHandle(file.MakeIcon(width, height)); }

// ---- TIconFile ----

namespace {

#pragma pack(push, 2)
struct IconFileEntry {  // an entry of an .ico file's directory
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes, offset;
};
struct IconGroupEntry {  // the same entry in an icon group resource
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

}  // namespace

TIconFile::TIconFile(const std::wstring& path) : m_path(path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DWORD error = GetLastError();
    throw EFOpenError(L"Cannot open file \"" + path + L"\". " + SystemErrorText(error));
  }
  m_bits = ReadWholeFile(path);
  // The header (reserved 0, type 1 for icons, the count) and its entries,
  // each entry's picture inside the file; the entries are written again as
  // an icon group's, whose ID is the entry's place from 1.
  const auto word = [this](size_t at) { return static_cast<WORD>(m_bits[at] | (m_bits[at + 1] << 8)); };
  const size_t count = m_bits.size() >= 6 && word(0) == 0 && word(2) == 1 ? word(4) : 0;
  if (count == 0 || m_bits.size() < 6 + count * sizeof(IconFileEntry)) return;
  m_directory.assign(m_bits.begin(), m_bits.begin() + 6);
  for (size_t i = 0; i < count; ++i) {
    IconFileEntry entry;
    std::memcpy(&entry, m_bits.data() + 6 + i * sizeof(entry), sizeof(entry));
    if (entry.bytes == 0 || entry.offset > m_bits.size() || entry.bytes > m_bits.size() - entry.offset) {
      m_directory.clear();
      return;
    }
    const IconGroupEntry group = {entry.width, entry.height,   entry.colours, entry.reserved,
                                  entry.planes, entry.bitCount, entry.bytes,  static_cast<WORD>(i + 1)};
    const auto* bytes = reinterpret_cast<const unsigned char*>(&group);
    m_directory.insert(m_directory.end(), bytes, bytes + sizeof(group));
  }
}

HICON TIconFile::MakeIcon(int width, int height) const {
  const UINT flags = width || height ? 0 : LR_DEFAULTSIZE;
  HICON icon = nullptr;
  if (!m_directory.empty()) {
    const int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(m_directory.data()), TRUE, width, height, flags);
    if (id >= 1) {
      IconFileEntry entry;
      std::memcpy(&entry, m_bits.data() + 6 + (id - 1) * sizeof(entry), sizeof(entry));
      icon = CreateIconFromResourceEx(const_cast<BYTE*>(m_bits.data() + entry.offset), entry.bytes, TRUE,
                                      0x00030000, width, height, flags);
    }
  }
  if (!icon) throw EInvalidGraphic(L"The icon file \"" + m_path + L"\" is not valid");
  return icon;
}

void TIcon::SetHandle(HICON icon) {
  if (m_icon && m_icon != icon) DestroyIcon(m_icon);
  m_icon = icon;
  if (OnChange) OnChange();
}

// ---- TImageList ----

TImageList::~TImageList() { Clear(); }

int TImageList::Add(HICON icon) {
  m_icons.push_back(icon);
  return Count() - 1;
}

int TImageList::AddIcon(const TIcon& icon) {
  return Add(icon.Handle() ? CopyIcon(icon.Handle()) : nullptr);
}

HICON TImageList::Icon(int index) const {
  return index >= 0 && index < Count() ? m_icons[index] : nullptr;
}

void TImageList::Clear() {
  for (HICON icon : m_icons)
    if (icon) DestroyIcon(icon);
  m_icons.clear();
}

}  // namespace ui
