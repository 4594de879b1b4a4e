#pragma once
// A main window made for the tests turned to its LED effect page (LED page
// mode 4, page 6), as the page display shows it, with the LED shapes made
// and the palette laid out for the colour picker.
#include "panel/main/USBAudioMain.h"

namespace lighting_test {

inline void OpenLEDEffectPage(TAudioMainForm& f) {
  AudioMainForm = &f;
  f.m_iLEDPageMode = 4;
  f.CreateLEDShapes();
  f.LayoutLEDColorShapes();
  f.m_nCurrentPage = 6;
  f.ShowPage(6);
  f.RefreshLEDPreview();
  f.ShowLEDEffectPage();
  f.ShowLEDSpeedBar();
}

}  // namespace lighting_test
