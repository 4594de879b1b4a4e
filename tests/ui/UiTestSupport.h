#pragma once
// Helpers for the window-layer tests: a hidden form, pixel comparison, a temp folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/TestFiles.h"
#include "ui/Forms.h"

namespace uitest {

inline bool Near(uint32_t argb, int r, int g, int b, int tolerance = 3) {
  int pr = (argb >> 16) & 0xFF, pg = (argb >> 8) & 0xFF, pb = argb & 0xFF;
  return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance &&
         std::abs(pb - b) <= tolerance;
}

// A borderless white form of 200 x 150, never shown.
class HiddenForm : public ui::TForm {
 public:
  HiddenForm() : TForm(nullptr) {
    SetBorderStyle(ui::bsNone);
    SetColor(ui::clWhite);
    SetClientSize(200, 150);
  }
};

using testsupport::TempFolder;

}  // namespace uitest
