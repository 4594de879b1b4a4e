// Pictures, labels and shapes drawn by their form, checked on the rendered pixels.
#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "tests/support/ScreenCapture.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/SysUtils.h"

namespace {

using uitest::Near;

// A 4 x 2 PNG: opaque red, half-transparent blue, fully transparent, opaque
// green; second row the same.
std::wstring WriteAlphaPng(const uitest::TempFolder& dir, const std::wstring& name) {
  ui::TFormImage png;
  png.width = 4;
  png.height = 2;
  const uint32_t row[4] = {0xFFFF0000u, 0x800000FFu, 0x00000000u, 0xFF00FF00u};
  for (int i = 0; i < 8; ++i) png.pixels.push_back(row[i % 4]);
  std::wstring path = dir / name;
  EXPECT_TRUE(png.SaveToPng(path));
  return path;
}

// A 24-bit 2 x 2 bitmap: top row white, black; bottom row magenta (the
// bottom-left pixel: the transparent colour), blue.
std::wstring WriteBmp(const uitest::TempFolder& dir) {
  std::wstring path = dir / L"keyed.bmp";
  const unsigned char data[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
      255, 0, 255, 255, 0, 0, 0, 0,                    // bottom row (BGR), padding
      255, 255, 255, 0, 0, 0, 0, 0,                    // top row
  };
  std::ofstream(path.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(data), sizeof(data));
  return path;
}

TEST(Picture, PngAlphaBlendsOverTheFormAndStretches) {
  uitest::TempFolder dir;
  std::wstring path = WriteAlphaPng(dir, L"alpha.png");
  uitest::HiddenForm form;
  auto* plain = new ui::TImage(&form);
  plain->SetParent(&form);
  plain->SetLeft(10);
  plain->SetTop(10);
  plain->SetAutoSize(true);
  plain->Picture().LoadFromFile(path);
  EXPECT_EQ(plain->Width(), 4);  // AutoSize takes the picture's size
  EXPECT_EQ(plain->Height(), 2);
  auto* stretched = new ui::TImage(&form);
  stretched->SetParent(&form);
  stretched->SetBounds(100, 50, 40, 20);
  stretched->SetStretch(true);
  stretched->Picture().Assign(plain->Picture());
  EXPECT_EQ(stretched->Picture().Graphic(), plain->Picture().Graphic());  // one decode, shared
  EXPECT_EQ(stretched->Width(), 40);
  // Stretched in one direction only: twice as wide, twice as tall.
  auto* wide = new ui::TImage(&form);
  wide->SetParent(&form);
  wide->SetBounds(30, 10, 8, 2);
  wide->SetStretch(true);
  wide->Picture().Assign(plain->Picture());
  auto* tall = new ui::TImage(&form);
  tall->SetParent(&form);
  tall->SetBounds(50, 10, 4, 4);
  tall->SetStretch(true);
  tall->Picture().Assign(plain->Picture());

  ui::TFormImage shot = form.RenderClient();
  ASSERT_EQ(shot.width, 200);
  ASSERT_EQ(shot.height, 150);
  struct Probe {
    int x, y, r, g, b;
    const char* what;
  } probes[] = {
      {10, 10, 255, 0, 0, "opaque red"},
      {11, 10, 127, 127, 255, "half blue over white"},
      {12, 11, 255, 255, 255, "transparent: the form shows"},
      {13, 11, 0, 255, 0, "opaque green"},
      {14, 10, 255, 255, 255, "beyond the picture"},
      {105, 60, 255, 0, 0, "stretched red quarter"},
      {125, 55, 255, 255, 255, "stretched transparent quarter"},
      {135, 65, 0, 255, 0, "stretched green quarter"},
      {31, 11, 255, 0, 0, "twice as wide: red, two pixels"},
      {35, 10, 255, 255, 255, "twice as wide: the transparent pixels"},
      {37, 11, 0, 255, 0, "twice as wide: green, at its right edge"},
      {50, 13, 255, 0, 0, "twice as tall: red, at its bottom edge"},
      {53, 12, 0, 255, 0, "twice as tall: green"},
      {54, 12, 255, 255, 255, "twice as tall: beyond the picture"},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(Near(shot.Pixel(p.x, p.y), p.r, p.g, p.b, 4)) << std::hex << shot.Pixel(p.x, p.y);
  }
}

TEST(Picture, TransparentBitmapLeavesOutItsBottomLeftColour) {
  uitest::TempFolder dir;
  std::wstring path = WriteBmp(dir);
  uitest::HiddenForm form;
  ui::TImage* images[2];
  for (int i = 0; i < 2; ++i) {
    images[i] = new ui::TImage(&form);
    images[i]->SetParent(&form);
    images[i]->SetBounds(20 * i, 0, 2, 2);
    images[i]->Picture().LoadFromFile(path);
  }
  images[1]->SetTransparent(true);
  ui::TFormImage shot = form.RenderClient();
  EXPECT_TRUE(Near(shot.Pixel(0, 1), 255, 0, 255));    // opaque: magenta drawn
  EXPECT_TRUE(Near(shot.Pixel(20, 1), 255, 255, 255)); // transparent: the form
  EXPECT_TRUE(Near(shot.Pixel(21, 1), 0, 0, 255));     // other colours stay
  EXPECT_TRUE(Near(shot.Pixel(21, 0), 0, 0, 0));

  // A PNG of the same pixels, all opaque: a picture without alpha, keyed the same.
  ui::TFormImage png;
  png.width = png.height = 2;
  png.pixels = {0xFFFFFFFFu, 0xFF000000u, 0xFFFF00FFu, 0xFF0000FFu};
  ASSERT_TRUE(png.SaveToPng(dir / L"keyed.png"));
  for (int i = 0; i < 2; ++i) {
    auto* image = new ui::TImage(&form);
    image->SetParent(&form);
    image->SetBounds(40 + 20 * i, 0, 2, 2);
    image->Picture().LoadFromFile(dir / L"keyed.png");
    image->SetTransparent(i == 1);
  }
  shot = form.RenderClient();
  EXPECT_TRUE(Near(shot.Pixel(40, 1), 255, 0, 255));   // opaque: magenta drawn
  EXPECT_TRUE(Near(shot.Pixel(60, 1), 255, 255, 255)); // transparent: the form
  EXPECT_TRUE(Near(shot.Pixel(61, 1), 0, 0, 255));     // other colours stay
  EXPECT_TRUE(Near(shot.Pixel(61, 0), 0, 0, 0));
}

// Every alpha level over a few colour values: the decoded, premultiplied
// pixels are the ones the graphics library itself gives for the same file, so
// a skin looks the same whichever decoder read it.
TEST(Picture, DecodedPixelsMatchTheGraphicsLibrarysOwn) {
  uitest::TempFolder dir;
  const uint32_t colours[] = {0xFFFFFF, 0x000000, 0x80FF01, 0x7F3FC0};
  ui::TFormImage png;
  png.width = 256;
  png.height = 4;
  for (uint32_t colour : colours)
    for (uint32_t alpha = 0; alpha < 256; ++alpha) png.pixels.push_back(alpha << 24 | colour);
  const std::wstring path = dir / L"ramp.png";
  ASSERT_TRUE(png.SaveToPng(path));

  auto decoded = ui::LoadGraphic(path);
  ASSERT_EQ(decoded->Width(), 256);
  ASSERT_EQ(decoded->Height(), 4);
  EXPECT_TRUE(decoded->HasAlpha());
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  {
    Gdiplus::Bitmap bitmap(path.c_str());
    Gdiplus::Rect rect(0, 0, 256, 4);
    Gdiplus::BitmapData data = {};
    ASSERT_EQ(bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data), Gdiplus::Ok);
    int differing = 0;
    for (int y = 0; y < 4; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(data.Scan0) +
                                                          y * data.Stride);
      for (int x = 0; x < 256; ++x)
        if (decoded->Pixels()[y * 256 + x] != row[x] && differing++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << decoded->Pixels()[y * 256 + x]
                        << " against " << row[x];
    }
    bitmap.UnlockBits(&data);
    EXPECT_EQ(differing, 0);
  }
}

// The start-up loads the decoder on a thread of its own with a pixel of its
// own: that pixel must decode there, or the warm-up does nothing.
TEST(Picture, DecoderWarmUpDecodesItsPixelOnAnotherThread) {
  bool decoded = false;
  std::thread([&] { decoded = ui::PrepareGraphicDecoder(); }).join();
  EXPECT_TRUE(decoded);
}

TEST(Picture, DecodesOncePerFileVersionAndReportsBadFiles) {
  uitest::TempFolder dir;
  std::wstring path = WriteAlphaPng(dir, L"a.png");
  auto first = ui::LoadGraphic(path);
  auto second = ui::LoadGraphic(path);
  EXPECT_EQ(first, second);
  // A changed file is decoded again.
  Sleep(20);
  ui::TFormImage bigger;
  bigger.width = 6;
  bigger.height = 3;
  bigger.pixels.assign(18, 0xFF000000u);
  ASSERT_TRUE(bigger.SaveToPng(path));
  auto third = ui::LoadGraphic(path);
  EXPECT_NE(third, first);
  EXPECT_EQ(third->Width(), 6);

  ui::TPicture picture;
  picture.LoadFromFile(path);
  EXPECT_THROW(picture.LoadFromFile(dir / L"missing.png"), ui::EFOpenError);
  std::ofstream((dir / L"junk.png").c_str()) << "not a picture";
  EXPECT_THROW(picture.LoadFromFile(dir / L"junk.png"), ui::EInvalidGraphic);
  EXPECT_EQ(picture.Width(), 6);  // a failed load keeps the picture
}

// Within a batch the controls' repaint requests gather and reach the window
// as one region when it ends; messages taken inside it paint what it gathered.
TEST(Picture, ABatchRepaintsItsControlsWhenItEnds) {
  uitest::HiddenForm form;
  auto* first = new ui::TShape(&form);
  first->SetParent(&form);
  first->SetBounds(10, 10, 20, 20);
  auto* second = new ui::TShape(&form);
  second->SetParent(&form);
  second->SetBounds(100, 80, 20, 20);
  form.Show();
  const HWND window = form.Handle();
  UpdateWindow(window);
  ValidateRect(window, nullptr);
  RECT update = {};
  {
    const ui::TInvalidationBatch batch;
    first->SetVisible(false);
    second->SetVisible(false);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE)) << "nothing reaches the window yet";
  }
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(window, region, FALSE);
  EXPECT_TRUE(PtInRegion(region, 15, 15));
  EXPECT_TRUE(PtInRegion(region, 105, 85));
  EXPECT_FALSE(PtInRegion(region, 60, 50)) << "only the two controls' places";
  DeleteObject(region);

  UpdateWindow(window);
  {
    const ui::TInvalidationBatch batch;
    first->SetVisible(true);
    ui::Application->ProcessMessages();
  }
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE)) << "painted by the messages taken inside the batch";
}

// Loading the picture a control already shows (a file from the cache, as a
// skin pass or a page switch does) repaints nothing; another picture repaints
// the control's place.
TEST(Picture, TheSamePictureAgainRepaintsNothing) {
  uitest::TempFolder dir;
  const std::wstring first = WriteAlphaPng(dir, L"first.png");
  const std::wstring second = WriteBmp(dir);
  uitest::HiddenForm form;
  auto* image = new ui::TImage(&form);
  image->SetParent(&form);
  image->SetBounds(20, 30, 4, 2);
  image->Picture().LoadFromFile(first);
  form.Show();
  const HWND window = form.Handle();
  struct Case {
    const char* what;
    std::wstring path;
    bool repaints;
  } const cases[] = {
      {"the same file", first, false},
      {"another file", second, true},
      {"that one again", second, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateWindow(window);
    ValidateRect(window, nullptr);
    image->Picture().LoadFromFile(c.path);
    RECT update = {};
    EXPECT_EQ(c.repaints, GetUpdateRect(window, &update, FALSE) != FALSE);
    if (c.repaints) {
      EXPECT_EQ(20, update.left);
      EXPECT_EQ(30, update.top);
    }
  }
}

// A bitmap's headers (file header and a 40-byte info header) for the given
// size and depth, then pad bytes of pixel data.
std::string BitmapHeaders(int32_t width, int32_t height, uint16_t planes, uint16_t bits, size_t pad = 16) {
  std::string b(54, '\0');
  auto put32 = [&b](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i)); };
  auto put16 = [&b](size_t at, uint16_t v) { b[at] = static_cast<char>(v); b[at + 1] = static_cast<char>(v >> 8); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(54 + pad));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  put16(26, planes);
  put16(28, bits);
  return b + std::string(pad, '\x7f');
}

// Headers whose sizes overflow or pass any sane bound, or that are cut short,
// are refused as invalid pictures before a decoder sees them.
TEST(Picture, RefusesImplausibleHeadersBeforeDecoding) {
  uitest::TempFolder dir;
  std::string png(24, '\0');
  const unsigned char pngStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  std::copy(pngStart, pngStart + 16, png.begin());
  png[17] = 0x01;  // width 0x00010000
  png[23] = 0x01;  // height 1
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"65536 x 16384 at 32 bits: the byte size wraps to 0", BitmapHeaders(65536, 16384, 1, 32)},
      {"1 bit, 2147483647 pixels wide", BitmapHeaders(2147483647, 1, 1, 1)},
      {"16384 x 16384: more pixels than any skin", BitmapHeaders(16384, 16384, 1, 24)},
      {"no width", BitmapHeaders(0, 10, 1, 24)},
      {"negative width", BitmapHeaders(-4, 10, 1, 24)},
      {"no height", BitmapHeaders(4, 0, 1, 24)},
      {"the most negative height", BitmapHeaders(4, INT32_MIN, 1, 24)},
      {"no bit depth", BitmapHeaders(4, 4, 1, 0)},
      {"a depth of 7", BitmapHeaders(4, 4, 1, 7)},
      {"two planes", BitmapHeaders(4, 4, 2, 24)},
      {"cut inside the info header", BitmapHeaders(4, 4, 1, 24).substr(0, 30)},
      {"a PNG 65536 pixels wide", png},
      {"a PNG cut before its size", png.substr(0, 12)},
  };
  ui::TPicture picture;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = dir / L"bad.bmp";
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc).write(c.bytes.data(), c.bytes.size());
    ui::ClearGraphicCache();
    EXPECT_THROW(picture.LoadFromFile(path), ui::EInvalidGraphic);
  }
  // A plain small bitmap, bottom-up or top-down, still decodes.
  picture.LoadFromFile(WriteBmp(dir));
  EXPECT_EQ(2, picture.Width());
  std::string topDown = BitmapHeaders(2, -2, 1, 24, 16);
  const std::wstring path = dir / L"topdown.bmp";
  std::ofstream(path.c_str(), std::ios::binary).write(topDown.data(), topDown.size());
  picture.LoadFromFile(path);
  EXPECT_EQ(2, picture.Height());
}

// An icon file of square images, 32 bits a pixel, every pixel opaque: each
// image's colour(x, y) gives its pixels' 0xRRGGBB, y counted from the top.
struct IconImage {
  int side;
  std::function<uint32_t(int, int)> colour;
};

std::string IconFileOf(const std::vector<IconImage>& images) {
  std::string bytes;
  const auto put16 = [&bytes](uint32_t v) { bytes.append({char(v & 0xFF), char(v >> 8 & 0xFF)}); };
  const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  const auto sizes = [](int side) {  // the pixels, and the mask's rows padded to 32 bits
    return std::pair<uint32_t, uint32_t>(side * side * 4, side * ((side + 31) / 32 * 4));
  };
  for (uint32_t v : {0u, 1u, uint32_t(images.size())}) put16(v);  // the icon directory
  uint32_t at = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    const auto [pixelsSize, maskSize] = sizes(image.side);
    bytes.append({char(image.side), char(image.side), 0, 0});
    put16(1);  // planes
    put16(32);
    put32(40 + pixelsSize + maskSize);
    put32(at);  // where the image starts
    at += 40 + pixelsSize + maskSize;
  }
  for (const IconImage& image : images) {
    const auto [pixelsSize, maskSize] = sizes(image.side);
    // Its bitmap header (twice the height: the pixels and the mask).
    for (uint32_t v : {40u, uint32_t(image.side), uint32_t(image.side * 2)}) put32(v);
    put16(1);
    put16(32);
    for (uint32_t v : {0u, pixelsSize + maskSize, 0u, 0u, 0u, 0u}) put32(v);
    for (int y = image.side - 1; y >= 0; --y)  // bottom row first
      for (int x = 0; x < image.side; ++x) put32(0xFF000000u | image.colour(x, y));
    bytes.append(maskSize, '\0');
  }
  return bytes;
}

// An 8 x 8 icon.
std::string IconFile(const std::function<uint32_t(int, int)>& colour) { return IconFileOf({{8, colour}}); }

std::string SolidIcon(uint32_t rgb) {
  return IconFile([rgb](int, int) { return rgb; });
}

// An 8 x 8 GIF of one colour, 0x20C040: each pair of pixels a clear code and
// two literal codes of 3 bits.
std::string SolidGif() {
  static const unsigned char bytes[] = {
      'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0x80, 0, 0,  // screen 8 x 8, two colours
      0x20, 0xC0, 0x40, 0, 0, 0,                            // the colours
      0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0,                      // the image: 8 x 8 at 0, 0
      2, 37,                                                // code size 2, one block of 37 bytes
      0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00, 0x01,
      0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00,
      0x01, 0x02, 0x05,
      0, 0x3B,  // the end of the blocks, the trailer
  };
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Saves an 8 x 8 JPEG of one colour (0xRRGGBB) with the graphics library's encoder.
bool SaveJpeg(const std::wstring& path, uint32_t rgb) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<unsigned char> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  bool saved = false;
  if (size > 0 && Gdiplus::GetImageEncoders(count, size, encoders) == Gdiplus::Ok) {
    for (UINT i = 0; i < count && !saved; ++i) {
      if (std::wcscmp(encoders[i].MimeType, L"image/jpeg") != 0) continue;
      Gdiplus::Bitmap bitmap(8, 8, PixelFormat24bppRGB);
      Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(0xFF000000u | rgb));
      saved = bitmap.Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
    }
  }
  return saved;
}

// A skin may name pictures of other kinds than bitmaps and PNG: a JPEG, a GIF
// and an icon decode to their own size and colour (each file's colour its own).
TEST(Picture, JpegGifAndIconFilesDecode) {
  uitest::TempFolder dir;
  const struct {
    const wchar_t* name;
    uint32_t rgb;
    int tolerance;  // JPEG rounds its colours
  } cases[] = {{L"logo.jpg", 0xC04020, 12}, {L"logo.gif", 0x20C040, 0}, {L"logo.ico", 0x4020C0, 0}};
  ASSERT_TRUE(SaveJpeg(dir / cases[0].name, cases[0].rgb));
  for (const auto& [name, bytes] : {std::pair<const wchar_t*, std::string>{cases[1].name, SolidGif()},
                                    {cases[2].name, SolidIcon(cases[2].rgb)}})
    std::ofstream((dir / name).c_str(), std::ios::binary).write(bytes.data(), bytes.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Narrow(c.name));
    ui::TPicture picture;
    ASSERT_NO_THROW(picture.LoadFromFile(dir / c.name));
    ASSERT_EQ(8, picture.Width());
    ASSERT_EQ(8, picture.Height());
    const uint32_t centre = ui::LoadGraphic(dir / c.name)->Pixels()[4 * 8 + 4];
    EXPECT_EQ(0xFFu, centre >> 24) << "opaque";
    EXPECT_TRUE(Near(centre, c.rgb >> 16, c.rgb >> 8 & 0xFF, c.rgb & 0xFF, c.tolerance)) << std::hex << centre;
  }
}

// A picture of a kind the graphics library decodes (an icon here) without
// any translucent pixel is keyed like a bitmap when transparent: every pixel
// of its bottom-left colour shows what lies below.
TEST(Picture, AnOpaqueIconIsKeyedByItsBottomLeftColour) {
  uitest::TempFolder dir;
  const std::wstring path = dir / L"keyed.ico";
  const std::string icon = IconFile([](int x, int y) { return y == 7 || (x == 0 && y == 0) ? 0xFF00FFu : 0x4020C0u; });
  std::ofstream(path.c_str(), std::ios::binary).write(icon.data(), icon.size());
  EXPECT_FALSE(ui::LoadGraphic(path)->HasAlpha());
  uitest::HiddenForm form;
  for (const bool transparent : {false, true}) {
    auto* image = new ui::TImage(&form);
    image->SetParent(&form);
    image->SetBounds(transparent ? 30 : 10, 10, 8, 8);
    image->Picture().LoadFromFile(path);
    image->SetTransparent(transparent);
  }
  const ui::TFormImage shot = form.RenderClient();
  const struct {
    int x, y, r, g, b;
    const char* what;
  } probes[] = {
      {10, 17, 255, 0, 255, "opaque: the bottom row drawn"},    {10, 10, 255, 0, 255, "opaque: the corner drawn"},
      {14, 14, 0x40, 0x20, 0xC0, "opaque: the middle"},         {30, 17, 255, 255, 255, "keyed: the bottom row left out"},
      {30, 10, 255, 255, 255, "keyed: the same colour elsewhere too"}, {34, 14, 0x40, 0x20, 0xC0, "keyed: the middle"},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(Near(shot.Pixel(p.x, p.y), p.r, p.g, p.b)) << std::hex << shot.Pixel(p.x, p.y);
  }
}

// A metafile is drawn into a picture of its own size from its own top-left
// corner: its first and last columns and rows are its own.
TEST(Picture, AMetafileFillsItsPictureToTheEdges) {
  uitest::TempFolder dir;
  const std::wstring path = dir / L"frame.emf";
  HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x60, 0xA0));
  const RECT all = {0, 0, 40, 20};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  std::shared_ptr<const ui::TGraphicData> picture;
  ASSERT_NO_THROW(picture = ui::LoadGraphic(path));
  const int w = picture->Width(), h = picture->Height();
  ASSERT_GT(w, 2);
  ASSERT_GT(h, 2);
  const struct {
    int x, y;
    const char* what;
  } probes[] = {{0, h / 2, "left column"}, {w - 1, h / 2, "right column"}, {w / 2, 0, "top row"},
                {w / 2, h - 1, "bottom row"}, {w / 2, h / 2, "middle"}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.what);
    const uint32_t pixel = picture->Pixels()[static_cast<size_t>(p.y) * w + p.x];
    EXPECT_EQ(0xFFu, pixel >> 24) << std::hex << pixel;
    EXPECT_TRUE(Near(pixel, 0x20, 0x60, 0xA0)) << std::hex << pixel;
  }
}

// An icon's width and its middle pixel's 0xRRGGBB; width 0 for no icon.
std::pair<int, uint32_t> IconMiddle(HICON icon) {
  ICONINFO info = {};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return {0, 0};
  BITMAP bitmap = {};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  std::vector<uint32_t> pixels(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
  BITMAPINFO format = {};
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), bitmap.bmWidth, -bitmap.bmHeight, 1, 32, BI_RGB};
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  const size_t middle = static_cast<size_t>(bitmap.bmHeight / 2) * bitmap.bmWidth + bitmap.bmWidth / 2;
  return {bitmap.bmWidth, pixels.empty() ? 0 : pixels[middle] & 0xFFFFFF};
}

// An icon file read once gives, for each size, the picture the system's own
// loader gives for that file and size: the entry it chooses (each entry a
// colour of its own, listed out of order), at that size. A file whose
// directory is cut short or names bytes beyond its end is not an icon.
TEST(Icon, AFileReadOnceGivesEachSizeAsTheSystemsLoaderDoes) {
  uitest::TempFolder dir;
  const std::wstring path = dir / L"sizes.ico";
  const auto solid = [](uint32_t rgb) { return [rgb](int, int) { return rgb; }; };
  const std::string icon = IconFileOf({{32, solid(0x20C040)}, {16, solid(0xC04020)}, {48, solid(0x4020C0)}});
  std::ofstream(path.c_str(), std::ios::binary).write(icon.data(), icon.size());
  const ui::TIconFile file(path);
  for (const int side : {0, 16, 32, 48, 24}) {
    SCOPED_TRACE("size " + std::to_string(side));
    HICON system = static_cast<HICON>(
        LoadImageW(nullptr, path.c_str(), IMAGE_ICON, side, side, LR_LOADFROMFILE | (side ? 0 : LR_DEFAULTSIZE)));
    ASSERT_NE(nullptr, system);
    const auto expected = IconMiddle(system);
    DestroyIcon(system);
    ui::TIcon made;
    made.LoadFromFile(file, side, side);
    EXPECT_EQ(expected, IconMiddle(made.Handle())) << std::hex << expected.second;
  }

  const struct {
    const char* what;
    size_t keep;  // the bytes of the file kept
    size_t at;    // where a byte is changed, with its new value
    char value;
  } broken[] = {
      {"its directory cut short", 6 + 16 * 2, 0, 0},
      {"an entry beyond the end", icon.size() - 1, 0, 0},
      {"no entries", icon.size(), 4, 0},
      {"a cursor file", icon.size(), 2, 2},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.what);
    std::string bytes = icon.substr(0, b.keep);
    bytes[b.at] = b.at == 0 ? bytes[0] : b.value;
    const std::wstring brokenPath = dir / L"broken.ico";
    std::ofstream(brokenPath.c_str(), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    EXPECT_THROW(ui::TIconFile{brokenPath}.MakeIcon(16, 16), ui::EInvalidGraphic);
  }
}

// A picture or icon that cannot be opened is reported with its file and the
// system's reason, as the error box shows it.
TEST(Picture, AFileThatCannotBeOpenedIsReportedWithTheSystemsReason) {
  uitest::TempFolder dir;
  const auto systemText = [](DWORD error) {
    wchar_t text[512] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512,
                             nullptr);
    std::wstring s(text, n);
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r' || s.back() == L'.')) s.pop_back();
    return s;
  };
  const struct {
    const char* what;
    std::wstring path;
    bool icon;
    DWORD error;
  } cases[] = {
      {"a missing picture", dir / L"missing.png", false, ERROR_FILE_NOT_FOUND},
      {"a picture in a missing folder", dir / L"nowhere\\logo.bmp", false, ERROR_PATH_NOT_FOUND},
      {"a missing icon", dir / L"missing.ico", true, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring reason = systemText(c.error);
    ASSERT_FALSE(reason.empty());
    try {
      if (c.icon) {
        ui::TIcon icon;
        icon.LoadFromFile(c.path);
      } else {
        ui::TPicture().LoadFromFile(c.path);
      }
      ADD_FAILURE() << "no error";
    } catch (const ui::EFOpenError& e) {
      EXPECT_EQ(L"Cannot open file \"" + c.path + L"\". " + reason, e.Message());
    }
  }
}

// Counts this program's calls of gdi32's CreateDIBSection while it lives, by
// its entry in the program's import table (the window layer is linked into
// the program, so its calls go through that entry).
class DibSectionCount {
 public:
  DibSectionCount() : entry_(ImportEntry("gdi32.dll", "CreateDIBSection")) {
    if (entry_ == nullptr) return;
    original_ = reinterpret_cast<Create>(*entry_);
    Patch(reinterpret_cast<void*>(&Counting));
  }
  ~DibSectionCount() {
    if (entry_ != nullptr) Patch(reinterpret_cast<void*>(original_));
  }
  DibSectionCount(const DibSectionCount&) = delete;
  DibSectionCount& operator=(const DibSectionCount&) = delete;
  bool Hooked() const { return entry_ != nullptr; }
  static int Calls() { return calls_; }

 private:
  using Create = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
  static HBITMAP WINAPI Counting(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                 DWORD offset) {
    ++calls_;
    return original_(dc, info, usage, bits, section, offset);
  }
  static void** ImportEntry(const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
      if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || d->OriginalFirstThunk == 0) continue;
      auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
      auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++entries) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
          return reinterpret_cast<void**>(&entries->u1.Function);
      }
    }
    return nullptr;
  }
  void Patch(void* target) {
    DWORD old = 0;
    VirtualProtect(entry_, sizeof *entry_, PAGE_READWRITE, &old);
    *entry_ = target;
    VirtualProtect(entry_, sizeof *entry_, old, &old);
  }
  void** entry_;
  static inline Create original_ = nullptr;
  static inline int calls_ = 0;
};

// A picture shared by many images is decoded and made ready to draw once:
// painting 400 images of it makes no more bitmaps than painting one, at the
// first paint or any later one. (The time of such a paint is paint_bench's.)
TEST(Picture, ImagesSharingAPicturePrepareItOnce) {
  uitest::TempFolder dir;
  const std::wstring path = WriteAlphaPng(dir, L"tile.png");
  // Bitmaps made by the form's first paint and by three later ones, with a
  // fresh decode of the picture.
  auto bitmapsOfPaints = [&](int images, int& first, int& later) {
    ui::ClearGraphicCache();
    ui::TPicture shared;
    shared.LoadFromFile(path);
    uitest::HiddenForm form;
    form.SetClientSize(800, 600);
    for (int i = 0; i < images; ++i) {
      auto* image = new ui::TImage(&form);
      image->SetParent(&form);
      image->SetBounds((i % 20) * 40, (i / 20) * 30, 32, 24);
      image->SetStretch(true);
      image->Picture().Assign(shared);
      EXPECT_EQ(shared.Graphic(), image->Picture().Graphic()) << "image " << i << " shares the decode";
    }
    int before = DibSectionCount::Calls();
    form.RenderClient();
    first = DibSectionCount::Calls() - before;
    before = DibSectionCount::Calls();
    for (int run = 0; run < 3; ++run) form.RenderClient();
    later = DibSectionCount::Calls() - before;
  };
  DibSectionCount count;
  ASSERT_TRUE(count.Hooked()) << "CreateDIBSection is not in the program's import table";
  int oneFirst = 0, oneLater = 0, manyFirst = 0, manyLater = 0;
  bitmapsOfPaints(1, oneFirst, oneLater);
  bitmapsOfPaints(400, manyFirst, manyLater);
  EXPECT_GT(oneFirst + oneLater, 0) << "the count sees the window layer's bitmaps";
  EXPECT_EQ(oneFirst, manyFirst) << "the first paint prepares the shared picture once";
  EXPECT_EQ(oneLater, manyLater) << "later paints prepare nothing again";
}

// A 32-bit top-down DIB section in a memory DC, filled from the pixels.
struct Canvas {
  Canvas(int width, int height, const std::vector<uint32_t>& fill) : width(width), height(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* memory = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    bits = static_cast<uint32_t*>(memory);
    std::copy(fill.begin(), fill.end(), bits);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  std::vector<uint32_t> Pixels() const {
    GdiFlush();
    return std::vector<uint32_t>(bits, bits + static_cast<size_t>(width) * height);
  }
  int width, height;
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

// A colour of the place, premultiplied by the alpha.
uint32_t Premultiplied(int x, int y, uint32_t alpha) {
  const uint32_t r = (x * 37 + y * 11) & 0xFF, g = (x * 5 + y * 53) & 0xFF, b = (x * y * 7 + 90) & 0xFF;
  return alpha << 24 | (r * alpha / 255) << 16 | (g * alpha / 255) << 8 | (b * alpha / 255);
}

TEST(Picture, DrawnInPartsItIsWhatOneBlendOfTheWholeDraws) {
  // Rounded top corners, an opaque middle with a translucent stripe and a
  // clear hole, clear rows, rows of rising alpha, a ragged bottom.
  constexpr int kWidth = 160, kHeight = 80;
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int edge = std::min(x, kWidth - 1 - x);
      uint32_t alpha = 255;
      if (y < 8) alpha = edge < 8 - y ? 0 : edge == 8 - y ? 128 : 255;
      else if (y < 40) alpha = x >= 70 && x < 74 ? 100 : x >= 100 && x < 108 && y >= 20 && y < 28 ? 0 : 255;
      else if (y < 48) alpha = 0;
      else if (y < 64) alpha = x * 255 / (kWidth - 1);
      else alpha = x >= kWidth - 3 ? 0 : x == 0 ? 200 : 255;
      pixels[y * kWidth + x] = Premultiplied(x, y, alpha);
    }
  // A background of every colour and alpha.
  constexpr int kCanvasWidth = 190, kCanvasHeight = 100;
  std::vector<uint32_t> background(kCanvasWidth * kCanvasHeight);
  for (size_t i = 0; i < background.size(); ++i) background[i] = static_cast<uint32_t>(i * 2654435761u);
  const RECT dst = {9, 7, 9 + kWidth, 7 + kHeight};

  // Keyed: a picture without alpha whose bottom-left colour is left out.
  std::vector<uint32_t> keyedPixels(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i)
    keyedPixels[i] = ((i / kWidth < 5 && i % 7 == 0) || i / kWidth > 70) ? 0xFF123456u : (Premultiplied(i % kWidth, i / kWidth, 255));
  std::vector<uint32_t> cut(keyedPixels);
  for (uint32_t& p : cut) p = (p & 0xFFFFFF) == 0x123456 ? 0 : p | 0xFF000000u;

  // Rows alike in extent and in where their opaque run ends, the lower half's
  // run starting later: its translucent start is blended, not copied.
  std::vector<uint32_t> laterStart(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) laterStart[y * kWidth + x] = Premultiplied(x, y, y >= 40 && x < 30 ? 128 : 255);

  struct Case {
    const char* what;
    const std::vector<uint32_t>* pixels;  // as given to the picture
    bool hasAlpha, transparent;
    const std::vector<uint32_t>* blended;  // what one blend of the whole draws
  } const cases[] = {
      {"an alpha picture", &pixels, true, false, &pixels},
      {"a keyed picture", &keyedPixels, false, true, &cut},
      {"an opaque run starting later", &laterStart, true, false, &laterStart},
  };
  const RECT areas[] = {{0, 0, kCanvasWidth, kCanvasHeight}, {20, 9, 120, 50}, {80, 0, 83, 100}, {0, 47, 190, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::TGraphicData picture(kWidth, kHeight, *c.pixels, c.hasAlpha);
    bool copies = false;
    for (const ui::TGraphicData::Part& part : picture.Parts(c.transparent && !c.hasAlpha)) copies |= !part.blend;
    EXPECT_TRUE(copies) << "the opaque middle is copied, not blended";
    Canvas source(kWidth, kHeight, *c.blended);
    for (const RECT& area : areas) {
      SCOPED_TRACE(testing::Message() << "within " << area.left << "," << area.top << " - " << area.right << ","
                                      << area.bottom);
      Canvas expected(kCanvasWidth, kCanvasHeight, background), drawn(kCanvasWidth, kCanvasHeight, background);
      IntersectClipRect(expected.dc, area.left, area.top, area.right, area.bottom);
      const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(expected.dc, dst.left, dst.top, kWidth, kHeight, source.dc, 0, 0, kWidth, kHeight, blend);
      picture.Draw(drawn.dc, dst, c.transparent, &area);
      const std::vector<uint32_t> want = expected.Pixels(), got = drawn.Pixels();
      int differ = 0, first = -1;
      for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i] && differ++ == 0) first = static_cast<int>(i);
      EXPECT_EQ(0, differ) << "the first unlike pixel at " << first % kCanvasWidth << "," << first / kCanvasWidth;
    }
  }
}

TEST(Label, AutoSizeFollowsTheTextAndTheAcceleratorMark) {
  uitest::HiddenForm form;
  auto width = [&](const std::wstring& caption, bool accel) {
    ui::TLabel label(nullptr);
    label.SetParent(&form);
    label.SetShowAccelChar(accel);
    label.SetCaption(caption);
    return label.Width();
  };
  int plain = width(L"Hello", true);
  EXPECT_GT(plain, 10);
  EXPECT_EQ(width(L"&Hello", true), plain);  // the mark is not drawn
  EXPECT_GT(width(L"&Hello", false), plain);
  EXPECT_EQ(width(L"A&&B", true), width(L"A&B", false));

  ui::TLabel wrapped(nullptr);
  wrapped.SetParent(&form);
  wrapped.SetCaption(L"W");
  int oneLine = wrapped.Height();
  wrapped.SetAutoSize(false);
  wrapped.SetWidth(40);
  wrapped.SetWordWrap(true);
  wrapped.SetAutoSize(true);
  wrapped.SetCaption(L"ab cd ef gh ij kl mn");
  EXPECT_LE(wrapped.Width(), 40);
  EXPECT_GE(wrapped.Height(), 3 * oneLine);
  // The same text wrapped at a width it fits in takes one line.
  ui::TLabel wider(nullptr);
  wider.SetParent(&form);
  wider.SetAutoSize(false);
  wider.SetCaption(L"ab cd ef gh ij kl mn");
  wider.SetWidth(400);
  wider.SetWordWrap(true);
  wider.SetAutoSize(true);
  EXPECT_EQ(oneLine, wider.Height());

  // A larger or bold font resizes it, and back; its colour does not.
  ui::TLabel sized(nullptr);
  sized.SetParent(&form);
  sized.SetCaption(L"Hello");
  const SIZE small = {sized.Width(), sized.Height()};
  const int height = sized.Font().Height();
  sized.Font().SetHeight(3 * height);
  EXPECT_GT(sized.Width(), small.cx);
  EXPECT_GT(sized.Height(), small.cy);
  sized.Font().SetHeight(height);
  EXPECT_EQ(small.cx, sized.Width());
  sized.Font().SetStyle(ui::fsBold);
  EXPECT_GT(sized.Width(), small.cx);
  sized.Font().SetStyle(0);
  sized.Font().SetColor(ui::clRed);
  EXPECT_EQ(small.cx, sized.Width());
  EXPECT_EQ(small.cy, sized.Height());

  // One that follows its form's font grows when the form's font does.
  ui::TLabel follows(nullptr);
  follows.SetParent(&form);
  follows.SetCaption(L"Hello");
  ASSERT_TRUE(follows.ParentFont());
  EXPECT_EQ(small.cx, follows.Width());
  form.Font().SetHeight(3 * form.Font().Height());
  EXPECT_GT(follows.Width(), small.cx);
  EXPECT_GT(follows.Height(), small.cy);
}

TEST(Label, DrawsItsCaptionInItsColourOnlyWithinItsBounds) {
  uitest::HiddenForm form;
  auto* label = new ui::TLabel(&form);
  label->SetParent(&form);
  label->SetTransparent(true);
  label->Font().SetName(L"Tahoma");
  label->Font().SetSize(12);
  label->Font().SetColor(ui::clRed);
  label->SetBounds(20, 30, 0, 0);
  label->SetCaption(L"WWW");
  auto* boxed = new ui::TLabel(&form);
  boxed->SetParent(&form);
  boxed->SetColor(ui::clBlue);
  boxed->SetBounds(120, 30, 0, 0);
  boxed->SetCaption(L"x");
  auto count = [&](const ui::TFormImage& shot, const RECT& r, bool inside) {
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        bool in = PtInRect(&r, POINT{x, y}) != 0;
        uint32_t p = shot.Pixel(x, y);
        if (in == inside && ((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) < 100) ++n;
      }
    return n;
  };
  ui::TFormImage shot = form.RenderClient();
  RECT bounds = label->BoundsRect();
  EXPECT_GT(count(shot, bounds, true), 10);   // red text drawn
  EXPECT_EQ(count(shot, bounds, false), 0);   // nothing outside
  EXPECT_TRUE(Near(shot.Pixel(121, 31), 0, 0, 255));  // opaque label: its colour
  label->SetVisible(false);
  EXPECT_EQ(count(form.RenderClient(), bounds, true), 0);
}

// A label taller than its text puts the text at its top, in its middle or at
// its bottom, as its layout says.
TEST(Label, LayoutPlacesTheTextInItsHeight) {
  const struct {
    const char* what;
    ui::TTextLayout layout;
    int band;  // the third of the label's height that holds the text
  } cases[] = {{"top", ui::tlTop, 0}, {"centre", ui::tlCenter, 1}, {"bottom", ui::tlBottom, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::HiddenForm form;
    auto* label = new ui::TLabel(&form);
    label->SetParent(&form);
    label->SetTransparent(true);
    label->SetAutoSize(false);
    label->Font().SetName(L"Tahoma");
    label->Font().SetSize(10);
    label->Font().SetColor(ui::clRed);
    label->SetLayout(c.layout);
    label->SetBounds(20, 20, 60, 90);  // three bands of 30 pixels, each taller than the text
    label->SetCaption(L"WWW");
    const ui::TFormImage shot = form.RenderClient();
    int rows[3] = {0, 0, 0};
    for (int y = 20; y < 110; ++y)
      for (int x = 20; x < 80; ++x) {
        const uint32_t p = shot.Pixel(x, y);
        if (((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) < 100) ++rows[(y - 20) / 30];
      }
    for (int band = 0; band < 3; ++band)
      EXPECT_EQ(band == c.band, rows[band] > 0) << "text in the band " << band << ": " << rows[band] << " pixels";
  }
}

TEST(Label, OpaqueLabelTakesItsParentsColourUntilGivenItsOwn) {
  uitest::HiddenForm form;
  form.SetColor(ui::clYellow);
  auto* group = new ui::TGroupBox(&form);
  group->SetParent(&form);
  group->SetBounds(100, 0, 100, 100);
  auto* inForm = new ui::TLabel(&form);
  auto* inGroup = new ui::TLabel(&form);
  inForm->SetParent(&form);
  inGroup->SetParent(group);
  for (auto* label : {inForm, inGroup}) {
    label->SetBounds(10, 40, 0, 0);
    label->SetCaption(L"i");
  }
  ui::TFormImage shot = form.RenderClient();
  EXPECT_TRUE(Near(shot.Pixel(10, 40), 255, 255, 0));   // the form's yellow
  EXPECT_TRUE(Near(shot.Pixel(110, 40), 255, 255, 0));  // through the group box
  inForm->SetColor(ui::clBlue);
  EXPECT_FALSE(inForm->ParentColor());
  EXPECT_TRUE(Near(form.RenderClient().Pixel(10, 40), 0, 0, 255));
}

TEST(Render, WindowedControlsAppearInTheScreenshot) {
  uitest::HiddenForm form;
  auto* button = new ui::TButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 10, 75, 25);
  button->SetCaption(L"Next >");
  ui::TFormImage shot = form.RenderClient();
  int notWhite = 0, dark = 0;
  for (int y = 10; y < 35; ++y)
    for (int x = 10; x < 85; ++x) {
      notWhite += !Near(shot.Pixel(x, y), 255, 255, 255, 0);
      dark += Near(shot.Pixel(x, y), 0, 0, 0, 80);
    }
  EXPECT_GT(notWhite, 75 * 25 / 4);  // the button's face and frame
  EXPECT_GT(dark, 10);               // its caption
  EXPECT_TRUE(Near(shot.Pixel(100, 50), 255, 255, 255));
  uitest::TempFolder dir;
  EXPECT_TRUE(shot.SaveToPng(dir / L"shot.png"));
  EXPECT_EQ(ui::LoadGraphic(dir / L"shot.png")->Width(), 200);
}

// A shown window paints through its back buffer: what the screen shows of it
// is its drawn controls, those inside a group box too, and once the window
// is made larger, its new part as well; the same with a back buffer prepared
// before the window was made (its memory brought in on a thread of its own).
TEST(Render, AShownWindowShowsItsDrawnControls) {
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "back buffer prepared before the window was made" : "back buffer made at the first paint");
    uitest::HiddenForm form;
    auto* red = new ui::TShape(&form);
    red->SetParent(&form);
    red->SetBounds(10, 10, 40, 20);
    red->Brush().SetColor(ui::clRed);
    auto* group = new ui::TGroupBox(&form);
    group->SetParent(&form);
    group->SetBounds(100, 20, 80, 80);
    auto* blue = new ui::TShape(&form);
    blue->SetParent(group);
    blue->SetBounds(20, 30, 30, 30);
    blue->Brush().SetColor(ui::clBlue);
    if (prepared) {
      ASSERT_FALSE(form.HandleAllocated());
      form.PrepareBackBuffer();
    }
    form.Show();
    UpdateWindow(form.Handle());
    ui::Application->ProcessMessages();
    ui::TFormImage shown = testsupport::CopyClientArea(form.Handle());
    ASSERT_EQ(200, shown.width);
    EXPECT_TRUE(Near(shown.Pixel(30, 20), 255, 0, 0)) << std::hex << shown.Pixel(30, 20);
    EXPECT_TRUE(Near(shown.Pixel(135, 65), 0, 0, 255)) << std::hex << shown.Pixel(135, 65);
    EXPECT_TRUE(Near(shown.Pixel(70, 120), 255, 255, 255)) << std::hex << shown.Pixel(70, 120);

    form.SetClientSize(320, 240);
    red->SetBounds(270, 200, 40, 20);
    UpdateWindow(form.Handle());
    ui::Application->ProcessMessages();
    shown = testsupport::CopyClientArea(form.Handle());
    ASSERT_EQ(320, shown.width);
    EXPECT_TRUE(Near(shown.Pixel(290, 210), 255, 0, 0)) << "the part the window grew by: " << std::hex
                                                        << shown.Pixel(290, 210);
    EXPECT_TRUE(Near(shown.Pixel(30, 20), 255, 255, 255)) << std::hex << shown.Pixel(30, 20);
    form.Hide();
  }
}

TEST(Shape, SixKindsFillTheirOutline) {
  struct Case {
    ui::TShapeType kind;
    POINT filled, empty;
    const char* what;
  } cases[] = {
      {ui::stRectangle, {2, 2}, {41, 10}, "rectangle fills to the corner"},
      {ui::stSquare, {20, 10}, {5, 10}, "square is centred in wide bounds"},
      {ui::stRoundRect, {3, 10}, {0, 0}, "rounded corners are cut"},
      {ui::stRoundSquare, {20, 10}, {5, 10}, "rounded square is centred"},
      {ui::stEllipse, {20, 10}, {1, 1}, "ellipse leaves the corners"},
      {ui::stCircle, {20, 10}, {11, 1}, "circle leaves its square's corners"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::HiddenForm form;
    auto* shape = new ui::TShape(&form);
    shape->SetParent(&form);
    shape->SetBounds(0, 0, 40, 20);
    shape->SetShape(c.kind);
    shape->Brush().SetColor(ui::clRed);
    shape->Pen().SetColor(ui::clBlack);
    ui::TFormImage shot = form.RenderClient();
    EXPECT_TRUE(Near(shot.Pixel(c.filled.x, c.filled.y), 255, 0, 0)) << std::hex << shot.Pixel(c.filled.x, c.filled.y);
    EXPECT_TRUE(Near(shot.Pixel(c.empty.x, c.empty.y), 255, 255, 255)) << std::hex << shot.Pixel(c.empty.x, c.empty.y);
  }
}

// The outline lies on the bounds' first and last column and row, the fill inside it.
TEST(Shape, RectangleOutlineLiesOnTheEdgesOfItsBounds) {
  uitest::HiddenForm form;
  auto* shape = new ui::TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(6, 4, 40, 20);
  shape->Brush().SetColor(ui::clRed);
  shape->Pen().SetColor(static_cast<ui::TColor>(0x604020));
  const ui::TFormImage shot = form.RenderClient();
  const struct {
    POINT at;
    uint8_t r, g, b;
    const char* what;
  } cases[] = {
      {{6, 14}, 0x20, 0x40, 0x60, "left edge"},   {{45, 14}, 0x20, 0x40, 0x60, "right edge"},
      {{26, 4}, 0x20, 0x40, 0x60, "top edge"},    {{26, 23}, 0x20, 0x40, 0x60, "bottom edge"},
      {{44, 22}, 255, 0, 0, "inside the corner"}, {{46, 14}, 255, 255, 255, "beyond the bounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Near(shot.Pixel(c.at.x, c.at.y), c.r, c.g, c.b)) << std::hex << shot.Pixel(c.at.x, c.at.y);
  }
}

TEST(Shape, PenAndBrushChangesShowAtTheNextPaint) {
  uitest::HiddenForm form;
  auto* shape = new ui::TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(10, 10, 33, 33);
  shape->Pen().SetColor(static_cast<ui::TColor>(0xF0CAA6));
  shape->Pen().SetWidth(3);
  shape->Brush().SetColor(ui::clLime);
  ui::TFormImage shot = form.RenderClient();
  EXPECT_TRUE(Near(shot.Pixel(11, 25), 0xA6, 0xCA, 0xF0));  // the 3-pixel pen
  EXPECT_TRUE(Near(shot.Pixel(26, 26), 0, 255, 0));
  shape->Brush().SetStyle(ui::bsClear);
  EXPECT_TRUE(Near(form.RenderClient().Pixel(26, 26), 255, 255, 255));
}

}  // namespace
