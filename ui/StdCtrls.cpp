/*
 * Keeps each windowed control's state in fields and mirrors it into a Win32 window that may not
 * exist yet. Setters store the value and send it on only when there is a handle; CreateParamsFor
 * picks the window class and style, and HandleCreated replays the stored state where the style
 * does not carry it. User actions come back through HandleCommand or HandleScroll, which bring the
 * fields up to date. Labels are measured and painted straight onto a device context instead. List
 * and combo boxes refill their window from their strings when those change.
 */
#include "ui/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "ui/Forms.h"
#include "ui/Internal.h"

namespace ui {

using namespace detail;

namespace {

// The common controls library is loaded when the first of its controls is
// made, not with every program of the layer (its loading costs start-up time).
void InitCommonControlClasses() {
  static std::once_flag once;
  // Runs once even when several threads make their first control together. A library that fails to
  // load is not tried again, and one that loads is never freed, since its window classes must stay
  // registered.
  std::call_once(once, [] {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                 ICC_STANDARD_CLASSES};
    HMODULE library = LoadLibraryW(L"comctl32.dll");
    auto init = library != nullptr ? reinterpret_cast<decltype(&InitCommonControlsEx)>(
                                         reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")))
                                   : nullptr;
    if (init != nullptr) init(&icc);
  });
}

TForm* ParentForm(TControl* control) {
  // The search starts at the control itself, so a form is its own parent form; null when no form
  // is up the chain.
  for (TControl* c = control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  return nullptr;
}

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
  // Compares by the user's locale, not by character code. The lengths are passed, so embedded null
  // characters do not cut the text short; a failed comparison counts as equal.
  int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()),
                         b.c_str(), static_cast<int>(b.size()));
  return r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
}

}  // namespace

// Lets the library be loaded ahead of the first control that needs it; later calls cost nothing.
void PrepareCommonControls() { InitCommonControlClasses(); }

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  m_width = 65;
  m_height = 17;
}

void TLabel::SetCaption(const std::wstring& caption) {
  if (caption == m_caption) return;
  // Invalidated before and after the change, because AdjustBounds may resize or move the label:
  // the first call covers the old area, the last the new one.
  Invalidate();
  m_caption = caption;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAutoSize(bool value) {
  if (Change(m_autoSize, value)) AdjustBounds();
}

void TLabel::SetWordWrap(bool value) {
  if (!Change(m_wordWrap, value)) return;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  if (Change(m_transparent, value)) Invalidate();
}

void TLabel::SetShowAccelChar(bool value) {
  if (!Change(m_showAccelChar, value)) return;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAlignment(TAlignment value) {
  if (Change(m_alignment, value)) Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
  if (Change(m_layout, value)) Invalidate();
}

// Measuring and painting both take their flags from here, so the size found is the size drawn.
// Left alignment needs no flag, as DT_LEFT is 0.
UINT TLabel::TextFormat() const {
  UINT format = DT_EXPANDTABS | (m_wordWrap ? DT_WORDBREAK : 0);
  if (!m_showAccelChar) format |= DT_NOPREFIX;
  if (m_alignment == taCenter) format |= DT_CENTER;
  if (m_alignment == taRightJustify) format |= DT_RIGHT;
  return format;
}

// A new font changes the text's extent, so an auto-sized label must be measured again.
void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::BoundsChanged() {}

SIZE TLabel::MeasuredSize(const Measure& measure) {
  // Labels of a window mostly measure the same few texts in the same font
  // (every new label its empty caption): each is measured once. The fonts'
  // handles are never freed, so a handle always names the same font.
  static std::mutex lock;
  // The key holds everything that affects the result: text, font handle, format and wrapping
  // width.
  static std::map<Measure, SIZE> measured;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (const auto found = measured.find(measure); found != measured.end()) return found->second;
  }
  // Measured with the lock released, so a slow measure does not hold up other threads. Two threads
  // may measure the same text at once; emplace then keeps the first of two equal results.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, measure.font);
  RECT calc = {0, 0, measure.width, 0};
  // DT_CALCRECT draws nothing and writes the extent into calc. With word wrap the given width is
  // the line width and the height grows; without it the width grows to fit the longest line.
  DrawTextW(dc, measure.text.c_str(), static_cast<int>(measure.text.size()), &calc, measure.format | DT_CALCRECT);
  // The font is shared by the whole process, so it is taken out of the DC before the DC is
  // deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  const SIZE size = {calc.right, calc.bottom};
  std::lock_guard<std::mutex> guard(lock);
  if (measured.size() >= 4096) measured.clear();  // a bound for texts that keep changing
  measured.emplace(measure, size);
  return size;
}

void TLabel::AdjustBounds() {
  // m_adjusting turns away a nested call that arrives while SetBounds below is at work.
  if (!m_autoSize || m_adjusting) return;
  m_adjusting = true;
  std::wstring text = m_caption;
  // An empty text would measure no height; the added space gives the label one line of its font. A
  // single '&' read as an accelerator mark draws nothing either, so it is treated alike.
  if (text.empty() || (m_showAccelChar && text == L"&")) text += L' ';
  // The same text in the same font (one handle per font) and format
  // measures the same: a colour change measures nothing.
  const SIZE size = MeasuredSize({text, m_font.Handle(), TextFormat(), m_wordWrap ? m_width : 0});
  const RECT r = {0, 0, size.cx, size.cy};
  int x = m_left;
  // Holds the right edge in place: at left 100 and width 65, a text 40 wide moves the label to
  // 125, and both end at 165.
  if (m_alignment == taRightJustify) x += m_width - r.right;
  SetBounds(x, m_top, r.right, r.bottom);
  m_adjusting = false;
}

void TLabel::Paint(HDC dc) {
  // PaintText leaves the label's font selected. This entry gives the caller its own font back,
  // whereas PaintArea leaves it in for the next label.
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  PaintText(dc);
  if (GetCurrentObject(dc, OBJ_FONT) != font) SelectObject(dc, font);
}

void TLabel::PaintText(HDC dc) {
  RECT bounds = BoundsRect();
  // Filled before the test for an empty caption, so an opaque label without text still covers what
  // is behind it.
  if (!m_transparent) FillRect(dc, &bounds, SolidBrushFor(ColorToRGB(Color())));
  if (m_caption.empty()) return;
  const HFONT font = m_font.Handle();
  if (GetCurrentObject(dc, OBJ_FONT) != font) SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  UINT format = TextFormat();
  RECT r = bounds;
  if (m_layout != tlTop) {
    // The text is measured at the label's full width, so wrapped lines count towards its height.
    // In a label 40 high, text 16 high leaves 24: tlCenter moves it down by 12, the remaining
    // layout by all 24.
    RECT calc = {0, 0, m_width, 0};
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &calc,
              format | DT_CALCRECT);
    int offset = m_height - calc.bottom;
    if (m_layout == tlCenter) offset /= 2;
    r.top += offset;
  }
  if (m_enabled) {
    SetTextColor(dc, ColorToRGB(m_font.Color()));
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &r, format);
  } else {
    // Disabled text looks engraved: a light copy one pixel down and to the right, then the dark
    // one over it. The order matters, as the light copy would otherwise cover the dark.
    RECT shifted = r;
    OffsetRect(&shifted, 1, 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &shifted, format);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &r, format);
  }
}

void TLabel::PaintArea(HDC dc, const RECT& area) {
  // Selecting a font costs more than drawing a short text, and restoring a
  // whole saved DC selects its font again: the clip and the text settings
  // are put back one by one, and the font stays for the next label.
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn gives 1 only when the DC has a clip region, and then copies it into clip. With none
  // set, the old state is brought back below by selecting null.
  const bool clipped = GetClipRgn(dc, clip) == 1;
  const int mode = GetBkMode(dc);
  const COLORREF color = GetTextColor(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  PaintText(dc);
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
  SelectClipRgn(dc, clipped ? clip : nullptr);
  // SelectClipRgn works with a copy, so the region can be deleted at once.
  DeleteObject(clip);
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  m_width = 75;
  m_height = 25;
  m_tabStop = true;
}

void TButton::SetDefault(bool value) {
  m_default = value;
  // A live window has its style changed and is redrawn; one not yet created gets the style from
  // m_default in CreateParamsFor.
  if (m_hwnd) SendMessageW(m_hwnd, BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::CreateParamsFor(CreateParams& params) {
  params.className = L"BUTTON";
  params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP |
                 (m_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

bool TButton::HandleCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

void TButton::Click() {
  // The form's result is set before TWinControl::Click, so code run by the click already finds it
  // there. A button whose result is 0 leaves the form alone.
  if (m_modalResult != 0)
    if (TForm* form = ParentForm(this)) form->SetModalResult(m_modalResult);
  TWinControl::Click();
}

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) { m_height = 17; }

void TButtonControl::HandleCreated() {
  TWinControl::HandleCreated();
  // A check set before the window existed reached only the field, so it is sent now.
  SendMessageW(m_hwnd, BM_SETCHECK, m_checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Changes the field and the window without a Click. SetChecked in the derived classes adds that,
// and a radio button uses this call to clear its neighbours silently.
void TButtonControl::SetCheckState(bool value) {
  m_checked = value;
  if (m_hwnd) SendMessageW(m_hwnd, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TButtonControl::HandleCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
  m_width = 97;
  m_tabStop = true;
}

void TCheckBox::CreateParamsFor(CreateParams& params) {
  params.className = L"BUTTON";
  // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, does not toggle by itself. The mark changes only through
  // HandleCommand, Click and SetChecked, so window and field cannot both flip it.
  params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | BS_CHECKBOX;
}

// A change made by code counts as a click too; setting the present value does nothing.
void TCheckBox::SetChecked(bool value) {
  if (value == m_checked) return;
  SetCheckState(value);
  // The base class is named on purpose: this class's own Click toggles through SetChecked and
  // would recurse without end.
  TWinControl::Click();
}

void TCheckBox::Click() { SetChecked(!m_checked); }

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { m_width = 113; }

void TRadioButton::CreateParamsFor(CreateParams& params) {
  params.className = L"BUTTON";
  params.style = WS_CHILD | WS_CLIPSIBLINGS | BS_RADIOBUTTON | (m_checked ? WS_TABSTOP : 0);
}

void TRadioButton::SetChecked(bool value) {
  if (value == m_checked) return;
  SetCheckState(value);
  // Unchecking stops here: no neighbour is checked in its place and no Click follows.
  if (!value) return;
  if (m_parent) {
    // The group is every radio button directly under the same parent. The others are cleared
    // before Click runs, so its code sees just this one checked.
    for (int i = 0; i < m_parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(m_parent->Control(i));
      if (other && other != this && other->m_checked) other->SetCheckState(false);
    }
  }
  TWinControl::Click();
}

void TRadioButton::Click() { SetChecked(true); }

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  m_width = 185;
  m_height = 105;
}

void TGroupBox::PaintBackground(HDC dc, const RECT& clip) {
  TWinControl::PaintBackground(dc, clip);
  HGDIOBJ old = SelectObject(dc, m_font.Handle());
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  // The frame starts at half the text height, so its top line runs through the middle of the
  // caption: with a 16-pixel font, at y = 8. The font is needed for this even when there is no
  // caption.
  RECT frame = {0, tm.tmHeight / 2, m_width, m_height};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (!m_caption.empty()) {
    RECT text = {8, 0, m_width - 8, tm.tmHeight};
    RECT calc = text;
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &calc,
              DT_SINGLELINE | DT_CALCRECT);
    // The background is painted over the frame line from two pixels before the caption to two
    // after it, leaving a gap for the text.
    calc.left -= 2;
    calc.right += 2;
    FillRect(dc, &calc, SolidBrushFor(ColorToRGB(Color())));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(m_enabled ? m_font.Color() : clBtnShadow));
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &text, DT_SINGLELINE);
  }
  // The DC belongs to the caller, so it gets its font back.
  SelectObject(dc, old);
}

// ---- TStrings ----

const std::wstring& TStrings::operator[](int index) const {
  // The result is a reference, so an index out of range needs a string that outlives the call.
  static const std::wstring empty;
  return index >= 0 && index < Count() ? m_items[index] : empty;
}

int TStrings::Add(const std::wstring& item) {
  m_items.push_back(item);
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int index, const std::wstring& item) {
  // An index out of range is moved to the nearest end, while Delete ignores one.
  index = std::clamp(index, 0, Count());
  m_items.insert(m_items.begin() + index, item);
  Changed();
}

void TStrings::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  m_items.erase(m_items.begin() + index);
  Changed();
}

void TStrings::Clear() {
  // Clearing an empty list reports no change.
  if (m_items.empty()) return;
  m_items.clear();
  Changed();
}

// Matches exactly, case included, although Sort disregards case.
int TStrings::IndexOf(const std::wstring& item) const {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TStrings::Sort() {
  // A stable sort leaves texts that differ only in case in the order they had. The change is
  // reported even when nothing moved, which TListBox::ItemsChanged has to allow for.
  std::stable_sort(m_items.begin(), m_items.end(),
                   [](const std::wstring& a, const std::wstring& b) { return CompareNoCase(a, b) < 0; });
  Changed();
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  m_width = 145;
  m_height = 21;
  m_color = clWindow;
  m_parentColor = false;
  m_tabStop = true;
  // The list is a member, so the captured pointer stays good as long as the list can call it.
  m_items.OnChange = [this] { ItemsChanged(); };
}

void TComboBox::CreateParamsFor(CreateParams& params) {
  params.className = L"COMBOBOX";
  params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL |
                 (m_style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
}

void TComboBox::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  // The window's height includes the drop-down list.
  if (m_hwnd) MoveWindow(m_hwnd, m_left, m_top, m_width, m_height + 200, TRUE);
}

void TComboBox::HandleCreated() {
  TWinControl::HandleCreated();
  // Gives the new window room for its list as SetBounds does: a control 21 high gets a window
  // height of 221. The filling comes after, once there is a window to fill.
  MoveWindow(m_hwnd, m_left, m_top, m_width, m_height + 200, FALSE);
  ItemsChanged();
}

void TComboBox::ItemsChanged() {
  // The selection is kept by number, not by text. With index 2 of three items, deleting one leaves
  // Count at 2, so the index falls back to -1.
  if (m_itemIndex >= m_items.Count()) m_itemIndex = -1;
  if (!m_hwnd) return;
  SendMessageW(m_hwnd, CB_RESETCONTENT, 0, 0);
  for (const auto& item : m_items.Items())
    SendMessageW(m_hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  // CB_RESETCONTENT dropped the window's selection, so it is set again; -1 selects nothing.
  SendMessageW(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(m_itemIndex), 0);
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= m_items.Count()) index = -1;
  m_itemIndex = index;
  if (index >= 0) m_caption = m_items[index];
  // CB_SETCURSEL sends no CBN_SELCHANGE, so setting the index in code does not raise OnChange;
  // Select is the call that does.
  if (m_hwnd) SendMessageW(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::wstring TComboBox::SelectedText() const {
  // With no item chosen the answer is m_caption, where HandleCommand keeps text typed into the
  // edit field.
  return m_itemIndex >= 0 ? m_items[m_itemIndex] : m_caption;
}

void TComboBox::Select(int index) {
  SetItemIndex(index);
  if (OnChange) OnChange(this);
}

bool TComboBox::HandleCommand(WORD code) {
  if (code == CBN_SELCHANGE) {
    // CB_GETCURSEL gives -1 when nothing is selected, which SetItemIndex accepts as such.
    int index = static_cast<int>(SendMessageW(m_hwnd, CB_GETCURSEL, 0, 0));
    Select(index);
    return true;
  }
  if (code == CBN_EDITCHANGE) {
    int n = GetWindowTextLengthW(m_hwnd);
    // One character more than the text, for the terminating null that GetWindowTextW writes; the
    // resize below takes it off again.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(m_hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    m_caption = text;
    // Typed text is no longer a choice from the list, so SelectedText must turn to m_caption.
    m_itemIndex = -1;
    if (OnChange) OnChange(this);
    return true;
  }
  return false;
}

// ---- TListBox ----

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  m_width = 121;
  m_height = 97;
  m_color = clWindow;
  m_parentColor = false;
  m_tabStop = true;
  m_items.OnChange = [this] { ItemsChanged(); };
}

void TListBox::CreateParamsFor(CreateParams& params) {
  params.className = L"LISTBOX";
  // Without LBS_NOTIFY no LBN_SELCHANGE would reach HandleCommand. LBS_SORT is left out because
  // sorting is done in m_items, so that window rows and string indexes agree.
  params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY |
                 LBS_NOINTEGRALHEIGHT;
}

void TListBox::HandleCreated() {
  TWinControl::HandleCreated();
  ItemsChanged();
}

void TListBox::SetSorted(bool value) {
  m_sorted = value;
  // Turning sorting off leaves the items in the order they have.
  if (value) m_items.Sort();
}

void TListBox::ItemsChanged() {
  if (m_sorted) {
    // Keep the order sorted; Sort calls back here once more.
    auto sorted = m_items.Items();
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::wstring& a, const std::wstring& b) {
      return CompareNoCase(a, b) < 0;
    });
    // Sort reports a change each time, so it is called only when a sorted copy differs; otherwise
    // the two would call each other forever. The nested call has filled the window by the time
    // Sort returns, hence the early return.
    if (sorted != m_items.Items()) {
      m_items.Sort();
      return;
    }
  }
  if (m_itemIndex >= m_items.Count()) m_itemIndex = -1;
  if (!m_hwnd) return;
  SendMessageW(m_hwnd, LB_RESETCONTENT, 0, 0);
  for (const auto& item : m_items.Items())
    SendMessageW(m_hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SendMessageW(m_hwnd, LB_SETCURSEL, static_cast<WPARAM>(m_itemIndex), 0);
}

void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= m_items.Count()) index = -1;
  m_itemIndex = index;
  if (m_hwnd) SendMessageW(m_hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TListBox::HandleCommand(WORD code) {
  if (code != LBN_SELCHANGE) return false;
  // Stored before Click, so code run by the click reads the new index.
  m_itemIndex = static_cast<int>(SendMessageW(m_hwnd, LB_GETCURSEL, 0, 0));
  Click();
  return true;
}

// ---- TDirectoryListBox ----

TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TListBox(owner) {}

// Fills the list with the folders leading to the directory, then its sub-folders. m_paths holds
// the full path of each row under the same index, which GetItemPath relies on.
void TDirectoryListBox::SetDirectory(const std::wstring& directory) {
  std::wstring dir = directory;
  wchar_t full[MAX_PATH * 4];
  DWORD n = dir.empty() ? 0 : GetFullPathNameW(dir.c_str(), MAX_PATH * 4, full, nullptr);
  // A failed call gives 0 and a result too long for the buffer gives the size needed; in both
  // cases the text stays as passed. Trailing separators then go, but three characters are kept so
  // that "C:\" stays a root.
  if (n > 0 && n < MAX_PATH * 4) dir.assign(full, n);
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  m_directory = dir;
  m_paths.clear();
  std::vector<std::wstring> names;
  // The path entries: drive (with its backslash), then each folder down to dir.
  size_t pos = dir.find(L'\\');
  if (pos != std::wstring::npos) {
    std::wstring root = dir.substr(0, pos + 1);
    m_paths.push_back(root);
    names.push_back(root);
    // For C:\Music\Rock the paths are C:\, C:\Music and C:\Music\Rock, shown as C:\, Music and
    // Rock. pos stands on the separator before the next name: first 2, then 8.
    while (pos + 1 < dir.size()) {
      size_t next = dir.find(L'\\', pos + 1);
      std::wstring path = next == std::wstring::npos ? dir : dir.substr(0, next);
      m_paths.push_back(path);
      names.push_back(path.substr(pos + 1));
      if (next == std::wstring::npos) break;
      pos = next;
    }
  } else if (!dir.empty()) {
    m_paths.push_back(dir);
    names.push_back(dir);
  }
  // The sub-folders, sorted by name without regard to case.
  std::vector<std::wstring> subs;
  if (!dir.empty()) {
    std::wstring pattern = dir + (dir.back() == L'\\' ? L"*" : L"\\*");
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(pattern.c_str(), &fd);
    // A folder that cannot be listed still shows the folders leading to it.
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        subs.push_back(name);
      } while (FindNextFileW(find, &fd));
      FindClose(find);
    }
  }
  std::stable_sort(subs.begin(), subs.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareNoCase(a, b) < 0;
  });
  for (const auto& name : subs) {
    m_paths.push_back(dir + (dir.back() == L'\\' ? L"" : L"\\") + name);
    names.push_back(name);
  }
  bool sorted = m_sorted;
  // Sorting the names would part them from m_paths, so it is off until ItemsChanged has run.
  // OnChange is off as well, so the window is refilled once rather than after each Add.
  m_sorted = false;
  m_items.OnChange = nullptr;
  m_items.Clear();
  for (const auto& name : names) m_items.Add(name);
  m_items.OnChange = [this] { ItemsChanged(); };
  ItemsChanged();
  m_sorted = sorted;
}

std::wstring TDirectoryListBox::GetItemPath(int index) const {
  // An empty string for an index out of range, including the -1 of no selection.
  return index >= 0 && index < static_cast<int>(m_paths.size()) ? m_paths[index] : std::wstring();
}

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
  m_width = 150;
  m_height = 45;
  m_tabStop = true;
}

void TTrackBar::CreateParamsFor(CreateParams& params) {
  // The window class must be registered before a window of it can be created.
  InitCommonControlClasses();
  params.className = TRACKBAR_CLASSW;
  params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | TBS_AUTOTICKS |
                 (m_orientation == trVertical ? TBS_VERT : TBS_HORZ);
}

void TTrackBar::HandleCreated() {
  TWinControl::HandleCreated();
  // The range goes in before the position, because the control limits a position to the range it
  // has at that moment. Only the later position message asks for a redraw.
  SendMessageW(m_hwnd, TBM_SETRANGEMIN, FALSE, m_min);
  SendMessageW(m_hwnd, TBM_SETRANGEMAX, FALSE, m_max);
  SendMessageW(m_hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(m_frequency), 0);
  SendMessageW(m_hwnd, TBM_SETPAGESIZE, 0, m_pageSize);
  SendMessageW(m_hwnd, TBM_SETPOS, TRUE, m_position);
}

// The new bound wins and pushes the other along: in a range of 0 to 10, SetMin(20) gives 20 to 20
// and SetMax(-5) gives -5 to -5.
void TTrackBar::SetMin(int value) { SetRange(value, std::max(value, m_max)); }
void TTrackBar::SetMax(int value) { SetRange(std::min(m_min, value), value); }

void TTrackBar::SetRange(int min, int max) {
  if (max < min) max = min;
  m_min = min;
  m_max = max;
  if (m_hwnd) {
    SendMessageW(m_hwnd, TBM_SETRANGEMIN, FALSE, m_min);
    SendMessageW(m_hwnd, TBM_SETRANGEMAX, TRUE, m_max);
  }
  // A position left outside goes through SetPosition, so OnChange is raised: at 8, a maximum
  // lowered to 5 moves it to 5. A position still inside raises nothing.
  if (m_position < m_min || m_position > m_max) SetPosition(std::clamp(m_position, m_min, m_max));
}

void TTrackBar::SetPosition(int value) {
  value = std::clamp(value, m_min, m_max);
  if (value == m_position) return;
  // Stored before OnChange, so a handler reads the new value, and one that sets the same value
  // again ends at the test above.
  m_position = value;
  if (m_hwnd) SendMessageW(m_hwnd, TBM_SETPOS, TRUE, value);
  if (OnChange) OnChange(this);
}

void TTrackBar::SetFrequency(int value) {
  m_frequency = value;
  if (m_hwnd) SendMessageW(m_hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(value), 0);
}

void TTrackBar::SetPageSize(int value) {
  m_pageSize = value;
  if (m_hwnd) SendMessageW(m_hwnd, TBM_SETPAGESIZE, 0, value);
}

void TTrackBar::HandleScroll(WORD code) {
  int pos = static_cast<int>(SendMessageW(m_hwnd, TBM_GETPOS, 0, 0));
  // One drag can send several notifications for the same position; OnChange is raised only when it
  // really moved.
  if (pos == m_position) return;
  m_position = pos;
  if (OnChange) OnChange(this);
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  m_width = 150;
  m_height = 16;
}

void TProgressBar::CreateParamsFor(CreateParams& params) {
  InitCommonControlClasses();
  params.className = PROGRESS_CLASSW;
  params.style = WS_CHILD | WS_CLIPSIBLINGS | (m_smooth ? PBS_SMOOTH : 0);
}

void TProgressBar::HandleCreated() {
  TWinControl::HandleCreated();
  SendMessageW(m_hwnd, PBM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
  SendMessageW(m_hwnd, PBM_SETSTEP, static_cast<WPARAM>(m_step), 0);
  SendMessageW(m_hwnd, PBM_SETPOS, static_cast<WPARAM>(m_position), 0);
}

void TProgressBar::SetMin(int value) {
  m_min = value;
  // Keeps the minimum from passing the maximum, as the clamp in SetPosition requires. That call
  // then brings the position into the new range.
  if (m_max < m_min) m_max = m_min;
  if (m_hwnd) SendMessageW(m_hwnd, PBM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
  SetPosition(m_position);
}

void TProgressBar::SetMax(int value) {
  m_max = value;
  if (m_min > m_max) m_min = m_max;
  if (m_hwnd) SendMessageW(m_hwnd, PBM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
  SetPosition(m_position);
}

void TProgressBar::SetPosition(int value) {
  m_position = std::clamp(value, m_min, m_max);
  if (m_hwnd) SendMessageW(m_hwnd, PBM_SETPOS, static_cast<WPARAM>(m_position), 0);
}

void TProgressBar::StepIt() {
  int next = m_position + m_step;
  // Past the end the bar starts over with what was left: in 0 to 100, 95 plus a step of 10 gives
  // 105 and so 5. Landing exactly on the maximum stays there.
  SetPosition(next > m_max ? m_min + (next - m_max) : next);
}

}  // namespace ui
