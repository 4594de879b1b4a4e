#pragma once
// Colours, fonts, brushes, pens, pictures and icons.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ui {

// 0x00BBGGRR, or a system colour: 0xFF000000 | COLOR_xxx index.
using TColor = int;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The COLORREF a colour stands for (system colours looked up).
COLORREF ColorToRGB(TColor color);

// Logical pixels per inch of the screen (96 when no screen DC is available).
int ScreenPixelsPerInch();

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font description with a lazily created HFONT. Size is in points; Height in
// pixels (negative = character height, as LOGFONT). Setting one sets the other.
class TFont {
 public:
  TFont();
  ~TFont();
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);

  const std::wstring& Name() const { return m_name; }
  void SetName(const std::wstring& name);
  int Size() const;
  void SetSize(int points);
  int Height() const { return m_height; }
  void SetHeight(int pixels);
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  TFontStyles Style() const { return m_style; }
  void SetStyle(TFontStyles style);

  // Fonts of one name, height and style share one handle, kept for the
  // life of the process (the colour is no part of it).
  HFONT Handle() const;
  std::function<void()> OnChange;

 private:
  void Changed();
  void FreeHandle() const;
  std::wstring m_name = L"Tahoma";
  int m_height = -11;
  TColor m_color = clWindowText;
  TFontStyles m_style = 0;
  mutable HFONT m_handle = nullptr;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
 public:
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return m_style; }
  void SetStyle(TBrushStyle style);
  std::function<void()> OnChange;

 private:
  TColor m_color = clWhite;
  TBrushStyle m_style = bsSolid;
};

enum TPenStyle { psSolid, psDash, psDot, psClear };

class TPen {
 public:
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  int Width() const { return m_width; }
  void SetWidth(int width);
  TPenStyle Style() const { return m_style; }
  void SetStyle(TPenStyle style);
  std::function<void()> OnChange;

 private:
  TColor m_color = clBlack;
  int m_width = 1;
  TPenStyle m_style = psSolid;
};

// Decoded pixels of one picture file: 32-bit premultiplied BGRA, top-down.
// Immutable once built, so one decode can be shared by any number of images.
class TGraphicData {
 public:
  TGraphicData(int width, int height, std::vector<uint32_t> pixels, bool hasAlpha);
  ~TGraphicData();
  TGraphicData(const TGraphicData&) = delete;
  TGraphicData& operator=(const TGraphicData&) = delete;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool HasAlpha() const { return m_hasAlpha; }
  const std::vector<uint32_t>& Pixels() const { return m_pixels; }

  // Draws into dst (stretching when its size differs). transparent: for a
  // picture without alpha, the bottom-left pixel's colour is left out.
  // within: only the part of dst inside it is drawn (null: all of it).
  void Draw(HDC dc, const RECT& dst, bool transparent, const RECT* within = nullptr) const;

  // One part of the picture as it is drawn at its own size: its pixels
  // copied (all opaque) or blended. What no part covers is fully clear.
  struct Part {
    RECT rect;
    bool blend;
  };
  // The parts drawn for the picture (keyed: with the key colour cut out).
  const std::vector<Part>& Parts(bool keyed) const;
  // Makes what Draw needs for a picture drawn as it is, so that its first
  // draw does not. Safe from any thread (a decoding thread).
  void PrepareToDraw() const;

 private:
  // The pixels drawn, ready in a memory DC of their own: selecting a
  // bitmap into a DC costs far more than drawing a small picture.
  struct Drawn {
    HBITMAP bitmap = nullptr;  // DIB section of the pixels drawn
    HDC dc = nullptr;          // holds bitmap
    HGDIOBJ oldBitmap = nullptr;
    std::vector<Part> parts;
  };
  const Drawn& Prepared(bool keyed) const;
  int m_width;
  int m_height;
  bool m_hasAlpha;
  std::vector<uint32_t> m_pixels;
  mutable std::mutex m_lock;  // one thread at a time prepares and draws
  mutable Drawn m_plain;      // m_pixels as they are
  mutable Drawn m_keyed;      // the same with the key colour cut out
};

// The picture of a TImage: a shared reference to decoded data. Copying or
// Assign shares the decode; LoadFromFile decodes each file once per process
// (a file is decoded again only when its size or write time changed).
class TPicture {
 public:
  TPicture() = default;
  // Decodes a bitmap, PNG (alpha kept), JPEG, GIF, icon or metafile through the
  // platform's codecs. Throws EFOpenError when the file cannot be opened and
  // EInvalidGraphic when it cannot be decoded; the picture is then unchanged.
  void LoadFromFile(const std::wstring& path);
  void Assign(const TPicture& other);
  void SetGraphic(std::shared_ptr<const TGraphicData> data);
  void Clear();

  bool Empty() const { return !m_data; }
  int Width() const { return m_data ? m_data->Width() : 0; }
  int Height() const { return m_data ? m_data->Height() : 0; }
  const std::shared_ptr<const TGraphicData>& Graphic() const { return m_data; }

  std::function<void()> OnChange;

 private:
  void Changed();
  std::shared_ptr<const TGraphicData> m_data;
};

// Decodes a picture file (shared cache as TPicture::LoadFromFile). Throws as it.
std::shared_ptr<const TGraphicData> LoadGraphic(const std::wstring& path);
// Drops every cached decode (the data itself lives on while pictures use it).
void ClearGraphicCache();
// Makes the display ready, and the default font with it: the first window,
// drawing or text measure of the process waits for them, so a start-up can
// have this done on a thread of its own meanwhile. Safe from any thread.
// driverLoaded, when given, is an event set as soon as the display's driver
// has loaded (before the font), for work that should not load libraries
// beside it.
void PrepareDisplay(HANDLE driverLoaded = nullptr);
// Loads the picture decoder (by decoding one pixel of its own), so that the
// first picture decoded afterwards does not wait for it. Safe from any
// thread. False when that pixel did not decode (the decoder then loads with
// the first picture).
bool PrepareGraphicDecoder();

// An .ico file read once, from which icons of several sizes are made: for
// each size the entry the system's own file loader would choose, made as it
// would make it. Throws EFOpenError / EInvalidGraphic as TIcon::LoadFromFile.
class TIconFile {
 public:
  explicit TIconFile(const std::wstring& path);
  // A new icon of the size (0: the system's default size), owned by the
  // caller. Throws EInvalidGraphic.
  HICON MakeIcon(int width = 0, int height = 0) const;

 private:
  std::wstring m_path;
  std::vector<unsigned char> m_bits;
  std::vector<unsigned char> m_directory;  // as in an icon group resource
};

// An icon handle owned by the object. Not copyable.
class TIcon {
 public:
  TIcon() = default;
  ~TIcon();
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  // Loads an .ico file at the given size (0: the system's default size).
  // Throws EFOpenError / EInvalidGraphic.
  void LoadFromFile(const std::wstring& path, int width = 0, int height = 0);
  void LoadFromFile(const TIconFile& file, int width = 0, int height = 0);
  void SetHandle(HICON icon);  // takes ownership
  HICON Handle() const { return m_icon; }
  bool Empty() const { return m_icon == nullptr; }
  std::function<void()> OnChange;  // after each new handle

 private:
  HICON m_icon = nullptr;
};

// A list of icons (the tray icon's pictures).
class TImageList {
 public:
  TImageList() = default;
  ~TImageList();
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  int Add(HICON icon);  // takes ownership; returns the index
  int AddIcon(const TIcon& icon);  // adds a copy
  int Count() const { return static_cast<int>(m_icons.size()); }
  HICON Icon(int index) const;  // nullptr when out of range
  void Clear();

 private:
  std::vector<HICON> m_icons;
};

}  // namespace ui
