#pragma once
// The controls of the plain LED windows: made in code (a control of class T
// owned by the window, placed in its parent), and found again by Tag.
#include <cwchar>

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

// The last of the window's components of the class with the Tag; none: null.
template <typename T>
T* FindLEDWindowControl(const ui::TComponent& owner, const wchar_t* className, int tag) {
  for (int i = owner.ComponentCount() - 1; i >= 0; --i) {
    ui::TComponent* component = owner.Component(i);
    if (std::wcscmp(component->ClassName(), className) != 0) continue;
    auto* control = dynamic_cast<T*>(component);
    if (control != nullptr && control->Tag() == tag) return control;
  }
  return nullptr;
}
