// The LED palette: the process-wide colour tables and their lookups, and the
// palette keys of a skin's SkinSetting.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/ProfileIni.h"
#include "panel/lighting/LEDPalette.h"
#include "panel/lighting/RingLED.h"
#include "panel/skin/LEDColorSkin.h"
#include "tests/skin/LangTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/SysUtils.h"

using langtest::Encoding;
using testsupport::TempFolder;
using langtest::WriteTextFile;

namespace {

// Restores the built-in palette after each test that changes the tables.
struct PaletteTables : testing::Test {
  // GoogleTest builds a new fixture object for each test and destroys it even after a failed
  // assertion, so replaced tables cannot leak into later tests of the same process.
  ~PaletteTables() override { StorePaletteTables(g_BuiltInDisplayColour, g_BuiltInDeviceColour); }
};

}  // namespace

TEST_F(PaletteTables, BuiltInPaletteConvertsBothWays) {
  struct Case {
    int display, device;
  } const cases[] = {
      {0xFF006A, 0xE600A0},  // entry 01 (31 repeats it)
      {0x0056FF, 0x0014FF},  // 07
      {0x000000, 0x000000},  // 20 and 30
      {0xE5F5FE, 0x3264FF},  // 48
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaletteDisplayToDevice(c.display), c.device) << std::hex << c.display;
    EXPECT_EQ(PaletteDeviceToDisplay(c.device), c.display) << std::hex << c.device;
  }
  EXPECT_EQ(PaletteDisplayToDevice(0x123456), 0x123456);  // not in the palette: unchanged
}

// The scan runs from the lowest index, so display colour 0x112233, held by entries 1 and 4,
// converts to 0xA and not 0xB. Device colour 0xC, held by entries 6 and 9, converts back to
// 0x445566.
TEST_F(PaletteTables, LookupsTakeTheFirstMatch) {
  int display[LED_PALETTE_COLOURS], device[LED_PALETTE_COLOURS];
  // The filler has to be negative: no real colour equals -1, so an unset entry cannot match one of
  // the colours looked up below.
  for (int i = 0; i < LED_PALETTE_COLOURS; ++i) display[i] = device[i] = -1;
  display[1] = 0x112233;  // two entries show the same colour...
  device[1] = 0xA;
  display[4] = 0x112233;
  device[4] = 0xB;
  display[6] = 0x445566;  // ...and two send the same one
  device[6] = 0xC;
  display[9] = 0x778899;
  device[9] = 0xC;
  StorePaletteTables(display, device);

  // A fresh object is handed no palette, so its two methods can agree with the free functions only
  // by using the tables stored above.
  CRingLED led;
  struct Case {
    int in, toDevice, toDisplay;
  } const cases[] = {
      {0x112233, 0xA, 0x112233},
      {0xC, 0xC, 0x445566},
      {0x445566, 0xC, 0x445566},
      {0x010203, 0x010203, 0x010203},  // no match: unchanged
  };
  // Every input goes through both directions. 0xC is a device colour only, so on the way to the
  // device it finds no display entry and comes back unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(PaletteDisplayToDevice(c.in), c.toDevice) << std::hex << c.in;
    EXPECT_EQ(led.LEDColorToDeviceColor(c.in), c.toDevice) << std::hex << c.in;
    EXPECT_EQ(PaletteDeviceToDisplay(c.in), c.toDisplay) << std::hex << c.in;
    EXPECT_EQ(led.DeviceColorToLEDColor(c.in), c.toDisplay) << std::hex << c.in;
  }
  // Entries without a colour are -1 on both sides: -1 maps to -1.
  EXPECT_EQ(PaletteDisplayToDevice(-1), -1);
}

namespace {

struct LEDSkinFile : testing::Test {
  TempFolder folder;
  SkinImageRecord images[SKIN_IMAGE_RECORD_COUNT] = {};
  int display[LED_PALETTE_ENTRIES];
  int device[LED_PALETTE_ENTRIES];

  LEDSkinFile() {
    // 77 is neither -1 nor a colour in these files, which tells an entry the reader cleared (-1)
    // from one it never reached (still 77).
    for (int i = 0; i < LED_PALETTE_ENTRIES; ++i) display[i] = device[i] = 77;
  }
  // The name is appended without a separator, so the folder path must end in one. The check is an
  // EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
  std::wstring Write(const std::wstring& text) {
    const std::wstring file = folder.Path() + L"SkinSetting.ini";
    EXPECT_TRUE(WriteTextFile(file, text, Encoding::Ansi));
    return file;
  }
};

}  // namespace

// Key numbers start at 1 and array indexes at 0, so LED05 fills index 4. The display colour is the
// sixth field of ColorShape, and the 99 after it is ignored.
TEST_F(LEDSkinFile, ReadsColoursAndPickerPictures) {
  const std::wstring file = Write(
      L"[LED]\n"
      L"LED05ColorShape=10,20,30,30,1,255\n"
      L"LED06ColorShape=10,20,30,30,1\n"
      L"LED07ColorShape=10,20,30,30,1,$00FF00,99\n"
      L"LED05MapColor=$0000FF\n"
      L"LED06MapColor=0x102030,5\n"
      L"LED01ColorImage=c01.png,1,2\n"
      L"LED48ColorOnImage=on48.png\n"
      L"LEDColorImage=back.png,0,0\n"
      L"LEDOKImageUp=ok.png,10,20\n"
      L"LEDCancelImageDown=cancel_d.png\n");
  ReadLEDColorSkin(file, images, display, device, /*oldVersion=*/1);

  EXPECT_EQ(display[4], 255);
  EXPECT_EQ(display[5], -1);  // no sixth field
  EXPECT_EQ(display[6], 0x00FF00);
  EXPECT_EQ(display[0], -1);  // no key
  EXPECT_EQ(device[4], 0xFF);
  EXPECT_EQ(device[5], 0x102030);
  EXPECT_EQ(device[6], -1);  // picked colour 7 would go to the device as -1

  // On page 6 the old layout adds 392 to left and 104 to top, so 10,20 becomes 402,124. A picture
  // without a position stays at 0,0 even on that page.
  struct Slot {
    int slot;
    const wchar_t* file;
    int page, left, top;
  } const slots[] = {
      {318, L"c01.png", 0, 1, 2},  // page 0: no old-layout shift
      {413, L"on48.png", 0, 0, 0},
      {414, L"back.png", 0, 0, 0},
      {415, L"ok.png", 6, 402, 124},  // page 6: shifted
      {418, L"cancel_d.png", 6, 0, 0},
  };
  for (const Slot& s : slots) {
    SCOPED_TRACE(testing::Message() << "slot " << s.slot);
    EXPECT_STREQ(images[s.slot].FileName, s.file);
    EXPECT_EQ(images[s.slot].Page, s.page);
    EXPECT_EQ(images[s.slot].Left, s.left);
    EXPECT_EQ(images[s.slot].Top, s.top);
  }
  // The record just before the LED01 picture must stay empty, which catches an index that is one
  // too low.
  EXPECT_STREQ(images[317].FileName, L"");
}

// A file that cannot be found reads as if every key were absent: no exception, and each 77 is
// overwritten with -1.
TEST_F(LEDSkinFile, MissingFileEmptiesBothTables) {
  ReadLEDColorSkin(folder.Path() + L"none\\SkinSetting.ini", images, display, device, 0);
  for (int i = 0; i < LED_PALETTE_ENTRIES; ++i) {
    EXPECT_EQ(display[i], -1);
    EXPECT_EQ(device[i], -1);
  }
}

TEST_F(LEDSkinFile, BadColourStopsAtItsKey) {
  const std::wstring file = Write(
      L"[LED]\nLED01ColorShape=1,1,5,5,1,$FF\nLED02ColorShape=1,1,5,5,1,red\nLED03ColorShape=1,1,5,5,1,7\n");
  // EXPECT_THROW would check only the type, and the message must name the bad text. FAIL leaves
  // the test if nothing is thrown.
  try {
    ReadLEDColorSkin(file, images, display, device, 0);
    FAIL() << "no conversion error";
  } catch (const ui::EConvertError& e) {
    EXPECT_EQ(e.Message(), L"'red' is not a valid integer value");
  }
  // Colours read before the error stay in the caller's arrays, so after an exception the arrays
  // are only partly filled.
  EXPECT_EQ(display[0], 0xFF);
  EXPECT_EQ(display[2], 77);  // not reached
}

// The first field is the left edge, the third the width and the fifth selects the kind, 1 to 6.
// Numbers outside that range, such as 0 and 7, give a circle.
TEST(LEDShapeValue, PlacesAndPaintsAShape) {
  struct Case {
    const wchar_t* value;
    ui::TShapeType kind;
    int left, width;
    ui::TColor brush;
  } const cases[] = {
      {L"10,20,30,31,1,255", ui::stCircle, 10, 30, 255},
      {L"10,20,30,31,2", ui::stEllipse, 10, 30, 0x123},  // five fields: the brush keeps its colour
      {L"1,2,3,4,3,0", ui::stRectangle, 1, 3, 0},
      {L"1,2,3,4,4,0", ui::stRoundRect, 1, 3, 0},
      {L"1,2,3,4,5,0", ui::stRoundSquare, 1, 3, 0},
      {L"1,2,3,4,6,0", ui::stSquare, 1, 3, 0},
      {L"1,2,3,4,0,0", ui::stCircle, 1, 3, 0},
      {L"1,2,3,4,7,0", ui::stCircle, 1, 3, 0},
      {L"", ui::stRectangle, 99, 8, 0x123},         // empty: untouched
      {L"1,2,3", ui::stRectangle, 99, 8, 0x123},    // too few fields: untouched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << std::string(c.value, c.value + wcslen(c.value)));
    ui::TShape shape(nullptr);
    // These bounds and the brush below differ from every value in the rows, so an untouched shape
    // shows. Starting as a rectangle makes the fallback to a circle visible too.
    shape.SetBounds(99, 98, 8, 7);
    shape.SetShape(ui::stRectangle);
    shape.Brush().SetColor(0x123);
    SkinField fields[SKIN_IMAGE_FIELDS];
    const int count = SplitCommaList(c.value, fields);
    ApplyLEDShapeValue(shape, fields, count);
    EXPECT_EQ(shape.Shape(), c.kind);
    EXPECT_EQ(shape.Left(), c.left);
    EXPECT_EQ(shape.Width(), c.width);
    EXPECT_EQ(shape.Brush().Color(), c.brush);
  }
  // An empty sixth field after a trailing comma is not a number.
  ui::TShape shape(nullptr);
  SkinField fields[SKIN_IMAGE_FIELDS];
  // Arguments are evaluated before the call begins, so the split has filled the fields when they
  // are read. The trailing comma makes a sixth field, whose empty text is converted and throws,
  // while five fields skip the brush.
  EXPECT_THROW(ApplyLEDShapeValue(shape, fields, SplitCommaList(L"1,2,3,4,1,", fields)),
               ui::EConvertError);
}
