#pragma once
// Finding a control of the main window by its Tag, as the pages address their
// buttons and labels (the form's component names do not matter).
#include <cwchar>

#include "ui/Controls.h"

// The form's component of that class and Tag; the last created wins.
template <typename T>
T* FindByTag(const ui::TComponent& form, const wchar_t* className, int tag) {
  for (int i = form.ComponentCount() - 1; i >= 0; --i) {
    ui::TComponent* component = form.Component(i);
    if (component != nullptr && component->Tag() == tag && std::wcscmp(component->ClassName(), className) == 0) {
      return static_cast<T*>(component);
    }
  }
  return nullptr;
}
