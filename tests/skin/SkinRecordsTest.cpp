// Parsing picture and label values into their records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/ProfileIni.h"
#include "panel/skin/SkinRecords.h"
#include "ui/SysUtils.h"

namespace {

// Splits a value into the form the parse functions expect. The array is sized for a label, the
// longer list, so maxFields must not exceed SKIN_LABEL_FIELDS. Fields beyond count are empty
// strings, since the memory is cleared first.
struct Split {
  SkinField fields[SKIN_LABEL_FIELDS];
  int count;
  explicit Split(const wchar_t* value, int maxFields) {
    std::memset(fields, 0, sizeof(fields));
    count = SplitCommaList(value, &fields[0][0], maxFields, SKIN_FIELD_CHARS);
  }
};

SkinImageRecord ParseImage(const wchar_t* value, int page, int oldVersion) {
  SkinImageRecord record = {};
  const Split split(value, SKIN_IMAGE_FIELDS);
  ParseImageFields(record, split.fields, split.count, page, oldVersion);
  return record;
}

// page is the page of the key's section, an input; resultPage is what the record must hold after a
// value's own page.
struct ImageCase {
  const wchar_t* what;
  const wchar_t* value;
  int page, oldVersion;
  const wchar_t* fileName;
  int left, top, width, height, resultPage;
  int given[4];  // left, top, width, height
};

// The old layout moves a control on a page other than 0 by 392 across and 104 down: 10,20 becomes
// 402,124. A field without leading digits still counts as given, so x7 sets Left to 0 with its
// flag, while the empty field after it leaves the flag clear.
TEST(SkinImageRecordTest, ValuesFillFieldsAndFlags) {
  const ImageCase cases[] = {
      {L"name only: no bound given, no shift", L"Close.png", 1, 1, L"Close.png", 0, 0, 0, 0, 1, {0, 0, 0, 0}},
      {L"old layout shifts page controls", L"Close.png,10,20", 1, 1, L"Close.png", 402, 124, 0, 0, 1, {1, 1, 0, 0}},
      {L"old layout leaves page 0 alone", L"Close.png,10,20", 0, 1, L"Close.png", 10, 20, 0, 0, 0, {1, 1, 0, 0}},
      {L"empty name still moves", L",5,5", 2, 0, L"", 5, 5, 0, 0, 2, {1, 1, 0, 0}},
      {L"lenient numbers: no digits is 0", L"a.png,x7,,30", 3, 0, L"a.png", 0, 0, 30, 0, 3, {1, 0, 1, 0}},
      {L"lenient numbers stop at the first non-digit", L"a.png, -12px,+7,0x20,9e2", 0, 0, L"a.png", -12, 7, 0, 9, 0, {1, 1, 1, 1}},
      {L"tabs before numbers are skipped as blanks are", L"a.png,\t12, \t-3", 0, 0, L"a.png", 12, -3, 0, 0, 0, {1, 1, 0, 0}},
      {L"sixth field is the page, seventh ignored", L"a.png,1,2,3,4,2,9", 5, 0, L"a.png", 1, 2, 3, 4, 2, {1, 1, 1, 1}},
      {L"a quoted name keeps its commas", L"\"a,b.png\",1", 0, 0, L"a,b.png", 1, 0, 0, 0, 0, {1, 0, 0, 0}},
      {L"the shift tests the section page, not the value's", L"a.png,1,1,,,0", 4, 1, L"a.png", 393, 105, 0, 0, 0, {1, 1, 0, 0}},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SkinImageRecord r = ParseImage(c.value, c.page, c.oldVersion);
    EXPECT_STREQ(c.fileName, r.FileName);
    EXPECT_EQ(c.left, r.Left);
    EXPECT_EQ(c.top, r.Top);
    EXPECT_EQ(c.width, r.Width);
    EXPECT_EQ(c.height, r.Height);
    EXPECT_EQ(c.resultPage, r.Page);
    EXPECT_EQ(c.given[0], r.bLeftGiven);
    EXPECT_EQ(c.given[1], r.bTopGiven);
    EXPECT_EQ(c.given[2], r.bWidthGiven);
    EXPECT_EQ(c.given[3], r.bHeightGiven);
  }
}

// Two values parsed into one record: the second replaces the name and the height, and its three
// empty fields leave 1, 2 and 3 standing. The loader relies on this when two keys share a slot, as
// LEDButtonImage and LEDOffCheckUpImage do.
TEST(SkinImageRecordTest, EmptyFieldsKeepEarlierValues) {
  SkinImageRecord r = ParseImage(L"a.png,1,2,3,4", 1, 0);
  const Split later(L"b.png,,,,40", SKIN_IMAGE_FIELDS);
  ParseImageFields(r, later.fields, later.count, 1, 0);
  EXPECT_STREQ(L"b.png", r.FileName);
  EXPECT_EQ(1, r.Left);
  EXPECT_EQ(2, r.Top);
  EXPECT_EQ(3, r.Width);
  EXPECT_EQ(40, r.Height);
  // An empty value touches nothing but the page.
  ParseImageFields(r, later.fields, 0, 6, 0);
  EXPECT_STREQ(L"b.png", r.FileName);
  EXPECT_EQ(6, r.Page);
}

TEST(SkinImageRecordTest, LongNameIsCutToTheField) {
  const std::wstring longName(120, L'n');
  const SkinImageRecord r = ParseImage((longName + L",7").c_str(), 0, 0);
  EXPECT_EQ(63u, std::wcslen(r.FileName));
  EXPECT_EQ(7, r.Left);  // the field after the name is intact
}

SkinLabelRecord ParseLabel(const wchar_t* value, int page, int oldVersion, int keepText = 0) {
  SkinLabelRecord record = {};
  const Split split(value, SKIN_LABEL_FIELDS);
  ParseLabelFields(record, split.fields, split.count, page, oldVersion, keepText);
  return record;
}

// Label numbers are stricter than picture numbers: 12px passes as 12 in a picture value, but here
// 12abc ends in EConvertError. Hex may start with $, 0x or x; blanks may stand before a number and
// not after it; $FFFFFFFF wraps to -1 as a 32-bit int.
TEST(SkinLabelRecordTest, StrictNumbers) {
  struct Case {
    const wchar_t* value;
    int colourUp;
  } cases[] = {
      {L"t,$FF", 255}, {L"t,0xFF", 255}, {L"t,0XfF", 255}, {L"t,xFF", 255},
      {L"t,  12", 12}, {L"t,-5", -5},    {L"t,+7", 7},      {L"t,$FFFFFFFF", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const SkinLabelRecord r = ParseLabel(c.value, 0, 0);
    EXPECT_EQ(c.colourUp, r.ColorUp);
    EXPECT_EQ(1, r.bColorUpGiven);
  }
  const wchar_t* bad[] = {L"t,12abc", L"t,1 2", L"t,0x", L"t,12 ", L"t,$"};
  for (const wchar_t* value : bad) {
    SCOPED_TRACE(value);
    try {
      ParseLabel(value, 0, 0);
      ADD_FAILURE() << "no conversion error";
    } catch (const ui::EConvertError& e) {
      // Drops the text and the comma, which leaves the bad field; the message must quote it with
      // its blanks.
      const std::wstring field = std::wstring(value).substr(2);
      EXPECT_EQ(L"'" + field + L"' is not a valid integer value", e.Message());
    }
  }
}

// Labels shift by 196 and 52, so 10,20 becomes 206,72. As with pictures, the section's page 3
// decides on the shift, though the tenth field then sets the page to 0.
TEST(SkinLabelRecordTest, FieldsShiftAndKeepText) {
  const SkinLabelRecord r = ParseLabel(L"Hello,$0000FF,,Tahoma,10,10,20,30,40,0", 3, 1);
  EXPECT_STREQ(L"Hello", r.Text);
  EXPECT_EQ(0xFF, r.ColorUp);
  EXPECT_EQ(0, r.bColorDownGiven);
  EXPECT_STREQ(L"Tahoma", r.FontName);
  EXPECT_EQ(10, r.FontSize);
  EXPECT_EQ(206, r.Left);  // label shift is half the picture shift
  EXPECT_EQ(72, r.Top);
  EXPECT_EQ(30, r.Width);
  EXPECT_EQ(40, r.Height);
  EXPECT_EQ(0, r.Page);  // tenth field

  SkinLabelRecord kept = ParseLabel(L"Old", 1, 0);
  const Split later(L"New,5", SKIN_LABEL_FIELDS);
  ParseLabelFields(kept, later.fields, later.count, 1, 0, 1);
  EXPECT_STREQ(L"Old", kept.Text);
  EXPECT_EQ(5, kept.ColorUp);

  // A conversion error leaves the fields before it in the record.
  SkinLabelRecord partial = {};
  // The fields are parsed from left to right. bad stands in the font size, so text, colours and
  // font name are stored and Left, after it, is not reached.
  const Split broken(L"Text,1,2,Font,bad,5", SKIN_LABEL_FIELDS);
  EXPECT_THROW(ParseLabelFields(partial, broken.fields, broken.count, 1, 0, 0), ui::EConvertError);
  EXPECT_STREQ(L"Text", partial.Text);
  EXPECT_EQ(2, partial.ColorDown);
  EXPECT_STREQ(L"Font", partial.FontName);
  EXPECT_EQ(0, partial.bLeftGiven);
}

TEST(SkinLabelRecordTest, LongTextAndFontNameAreCut) {
  const std::wstring font(100, L'f');
  const SkinLabelRecord r = ParseLabel((std::wstring(127, L't') + L",1,2," + font + L",9").c_str(), 0, 0);
  EXPECT_EQ(127u, std::wcslen(r.Text));
  EXPECT_EQ(63u, std::wcslen(r.FontName));
  EXPECT_EQ(9, r.FontSize);  // the field after the name is intact
}

// The size shrinks with the density: 10 at 120 dpi gives 10 * 96 / 120 = 8, and 12 at 144 dpi
// gives 8. OS kind 4 takes a further tenth at 96 dpi (10 gives 9) but changes nothing at 144.
TEST(SkinFontSizeTest, FactorsByDensityAndSystem) {
  struct Case {
    int size, dpi, os, expected;
  } cases[] = {
      {10, 120, 6, 8}, {10, 96, 4, 9}, {5, 96, 4, 4},  // 4.5 rounds to even
      {10, 96, 6, 10}, {12, 144, 6, 8}, {12, 144, 4, 8}, {9, 120, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " pt at " << c.dpi << " dpi, OS kind " << c.os);
    EXPECT_EQ(c.expected, SkinScaledFontSize(c.size, c.dpi, c.os));
  }
}

}  // namespace
