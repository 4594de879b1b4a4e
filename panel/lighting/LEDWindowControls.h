#pragma once
// The controls of the plain LED windows: made in code (a control of class T
// owned by the window, placed in its parent); they are found again by Tag
// with ui::FindComponentByTag.
#include "ui/Controls.h"

template <typename T>
T* MakeLEDWindowControl(ui::TComponent* owner, ui::TWinControl* parent, const wchar_t* name, int left, int top,
                        int width, int height) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

