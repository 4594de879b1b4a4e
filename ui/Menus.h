#pragma once
// Popup menus and their items, built at run time.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

// One menu entry; it may hold sub-items. An item added to a parent item is
// owned by its Owner (if any) for deletion, and listed by the parent item.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;
  const wchar_t* ClassName() const override { return L"TMenuItem"; }

  const std::wstring& Caption() const { return m_caption; }
  void SetCaption(const std::wstring& caption) { m_caption = caption; }
  bool Checked() const { return m_checked; }
  // Checking a radio item unchecks the radio items of its group beside it.
  void SetChecked(bool value);
  bool RadioItem() const { return m_radioItem; }
  void SetRadioItem(bool value) { m_radioItem = value; }
  bool AutoCheck() const { return m_autoCheck; }
  void SetAutoCheck(bool value) { m_autoCheck = value; }
  int GroupIndex() const { return m_groupIndex; }
  void SetGroupIndex(int value) { m_groupIndex = value; }
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool value) { m_enabled = value; }
  bool Visible() const { return m_visible; }
  void SetVisible(bool value) { m_visible = value; }
  const std::wstring& Hint() const { return m_hint; }
  void SetHint(const std::wstring& hint) { m_hint = hint; }

  // Sub-items.
  int Count() const { return static_cast<int>(m_items.size()); }
  TMenuItem* Items(int index) const;  // nullptr when out of range
  TMenuItem* operator[](int index) const { return Items(index); }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out of this item's list (it is not deleted).
  void Remove(TMenuItem* item);
  void Delete(int index);
  int IndexOf(const TMenuItem* item) const;
  // The first sub-item whose caption, with '&' marks removed, matches.
  TMenuItem* Find(const std::wstring& caption) const;
  // Deletes every sub-item.
  void Clear();
  TMenuItem* Parent() const { return m_parent; }

  // What choosing the item does: AutoCheck toggles (a radio item checks),
  // then OnClick.
  virtual void Click();
  TNotifyEvent OnClick;

  // Builds a Win32 menu of the sub-items, their command ids from first on
  // (each item's id stored for FindCommand). The caller destroys it.
  HMENU BuildMenu(UINT& nextId);
  TMenuItem* FindCommand(UINT id);

 private:
  std::wstring m_caption;
  bool m_checked = false;
  bool m_radioItem = false;
  bool m_autoCheck = false;
  int m_groupIndex = 0;
  bool m_enabled = true;
  bool m_visible = true;
  std::wstring m_hint;
  TMenuItem* m_parent = nullptr;
  std::vector<TMenuItem*> m_items;
  UINT m_command = 0;
};

// "Foo &Bar" -> "Foo Bar"; "&&" gives one '&'.
std::wstring StripHotkey(const std::wstring& caption);

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  const wchar_t* ClassName() const override { return L"TPopupMenu"; }
  TMenuItem* Items() { return m_items; }
  // Shows the menu at the screen point and runs the chosen item's Click.
  void Popup(int x, int y);
  TNotifyEvent OnPopup;

 private:
  TMenuItem* m_items;
};

}  // namespace ui
