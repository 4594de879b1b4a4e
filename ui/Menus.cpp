/*
 * Builds a Win32 popup menu afresh from a tree of items each time it is shown, then turns the
 * chosen command id back into an item and runs its Click. BuildMenu hands out the ids and
 * FindCommand looks them up; both pass over hidden items, so a change to one must be matched in
 * the other. Parent and sub-item point at each other, and Insert, Remove and the destructor keep
 * both ends in step.
 */
#include "ui/Menus.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/Internal.h"

namespace ui {

std::wstring StripHotkey(const std::wstring& caption) {
  std::wstring out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&') {
      // The character after a mark is taken as it is, so "Save && E&xit" gives "Save & Exit"; a
      // lone mark at the end is dropped.
      if (i + 1 < caption.size()) out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  while (!m_items.empty()) delete m_items.back();  // each takes itself out
  // Keeps the parent from holding a dangling pointer, and lets the loops that delete
  // m_items.back() come to an end.
  if (m_parent) m_parent->Remove(this);
}

void TMenuItem::SetChecked(bool value) {
  m_checked = value;
  if (!value || !m_radioItem || !m_parent) return;
  for (TMenuItem* other : m_parent->m_items)
    if (other != this && other->m_radioItem && other->m_groupIndex == m_groupIndex)
      other->m_checked = false;
}

TMenuItem* TMenuItem::Items(int index) const {
  return index >= 0 && index < Count() ? m_items[index] : nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) return;
  if (item->m_parent) item->m_parent->Remove(item);
  // Clamped after the removal, which may have shortened this very list: moving the first of three
  // items to index 3 puts it at 2, the new end.
  index = std::clamp(index, 0, Count());
  m_items.insert(m_items.begin() + index, item);
  item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it == m_items.end()) return;
  m_items.erase(it);
  item->m_parent = nullptr;
}

void TMenuItem::Delete(int index) {
  // Only unlinks the item; the object lives on.
  if (TMenuItem* item = Items(index)) Remove(item);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

TMenuItem* TMenuItem::Find(const std::wstring& caption) const {
  std::wstring wanted = StripHotkey(caption);
  for (TMenuItem* item : m_items)
    if (StripHotkey(item->m_caption) == wanted) return item;
  return nullptr;
}

void TMenuItem::Clear() {
  while (!m_items.empty()) delete m_items.back();
}

void TMenuItem::Click() {
  if (!m_enabled) return;
  if (m_autoCheck) SetChecked(!m_checked);
  if (OnClick) OnClick(this);
}

HMENU TMenuItem::BuildMenu(UINT& nextId) {
  HMENU menu = CreatePopupMenu();
  for (TMenuItem* item : m_items) {
    item->m_command = 0;  // no id left over from an earlier build
    if (!item->m_visible) continue;
    if (item->m_caption == L"-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (item->m_enabled ? 0 : MF_GRAYED);
    if (!item->m_items.empty()) {
      // nextId is passed by reference, so ids stay unique across all levels of the menu.
      HMENU sub = item->BuildMenu(nextId);
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item->m_caption.c_str());
      continue;
    }
    item->m_command = nextId++;
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.fType = MFT_STRING | (item->m_radioItem ? MFT_RADIOCHECK : 0);
    info.fState = (item->m_checked ? MFS_CHECKED : 0) | (item->m_enabled ? 0 : MFS_GRAYED);
    info.wID = item->m_command;
    info.dwTypeData = const_cast<wchar_t*>(item->m_caption.c_str());
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
  }
  return menu;
}

TMenuItem* TMenuItem::FindCommand(UINT id) {
  for (TMenuItem* item : m_items) {
    if (!item->m_visible) continue;  // not in the built menu
    if (item->m_command == id && item->m_items.empty()) return item;
    if (TMenuItem* found = item->FindCommand(id)) return found;
  }
  return nullptr;
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_items(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() { delete m_items; }

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  // Ids start at 1 because TrackPopupMenu returns 0 when nothing was chosen.
  UINT nextId = 1;
  HMENU menu = m_items->BuildMenu(nextId);
  HWND owner = Application->Handle();
  // Without a foreground owner the menu would not close on a click elsewhere; the empty message
  // posted afterwards completes the same well-known arrangement.
  SetForegroundWindow(owner);
  UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, owner, nullptr));
  PostMessageW(owner, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (command == 0) return;
  if (TMenuItem* item = m_items->FindCommand(command))
    detail::SafeCall(item, [item] { item->Click(); });
}

}  // namespace ui
