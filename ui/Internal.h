#pragma once
// Helpers shared by the window layer's sources (not part of its interface).
#include <windows.h>

#include <functional>

#include "ui/Controls.h"

namespace ui::detail {

extern const wchar_t kContainerClass[];
// Registers a window class of this module once (cursor: arrow, no background).
void RegisterWindowClass(const wchar_t* name, WNDPROC proc, UINT style);
// Whether the class was registered by RegisterWindowClass.
bool IsOwnWindowClass(const wchar_t* name);
// A process-lifetime solid brush of that colour.
HBRUSH SolidBrushFor(COLORREF color);
LPCWSTR CursorId(TCursor cursor);
TShiftState ShiftFromKeys(WPARAM keys);
// Runs fn; an exception goes to the application's exception box.
void SafeCall(TObject* sender, const std::function<void()>& fn);
// Sets field to value; whether it changed (property setters act only then).
template <class T>
bool Change(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
// Starts the platform's picture codecs once for the life of the process.
void StartGdiplus();
// The text of a Win32 error code, without the final period and line break.
std::wstring SystemErrorText(DWORD error);
// Gives a window the icon in both sizes. A large icon given to a window
// without a small one makes the system scale a copy of it for the small one,
// which the small icon then replaces: a new icon goes in as the small one
// first.
void SetWindowIcons(HWND hwnd, HICON icon);

}  // namespace ui::detail

namespace ui {
// The window procedure of every window of the layer.
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace ui
