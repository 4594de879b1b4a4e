// The shell around the pages: the registered window messages, the window's
// message routing, the application-wide message hook, the tray icon and its
// menu, the Plugin submenu and starting a plug-in, the close and minimise
// pictures and dragging the window by its background.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "config/ProfileIni.h"
#include "panel/lighting/ULEDForm.h"
#include "panel/main/USBAudioMain.h"
#include "panel/main/StartUpTrace.h"
#include "panel/skin/LanguageSkinMenus.h"
#include "panel/skin/SkinRecords.h"
#include "ui/Application.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/StdCtrls.h"
#include "ui/TrayIcon.h"

namespace {

// Sends a registered message to every top-level window and waits at most
// timeoutMs for each; the answers are not used.
void Broadcast(UINT message, UINT timeoutMs) {
  // Windows gives 0 for a message that could not be registered, and 0 is WM_NULL, which would tell
  // the receivers nothing.
  if (message == 0) return;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_NORMAL, timeoutMs, &result);
}

// Text of a Windows error code without its line end; a code the system has no text for gives, for
// example, "error 1234".
std::wstring SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, so the address of the pointer is passed in place of a buffer.
  // Inserts are ignored because there are no arguments to fill them with.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  // Freed only after the text has been copied into the string above.
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r')) result.pop_back();
  if (result.empty()) result = L"error " + std::to_wstring(code);
  return result;
}

}  // namespace

// Connects the form, the tray icon, the menu and the window pictures to their handlers. The
// controls are used without a null check, so they must exist before this runs.
void TAudioMainForm::BindShellEvents() {
  OnCreate = [this](ui::TObject* sender) { FormCreate(sender); };
  OnActivate = [this](ui::TObject* sender) { FormActivate(sender); };
  OnDestroy = [this](ui::TObject* sender) { FormDestroy(sender); };
  CTrayIcon->OnRestore = [this](ui::TObject* sender) { CTrayIconRestore(sender); };
  CloseMenu->OnClick = [this](ui::TObject* sender) { CloseMenuClick(sender); };
  CloseImage->OnClick = [this](ui::TObject* sender) { CloseImageClick(sender); };
  MinimizeImage->OnClick = [this](ui::TObject* sender) { MinimizeImageClick(sender); };
  // One handler serves the form and the pictures that cover it; without the pictures in the list,
  // a press on them would not move the window.
  auto drag = [this](ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };
  OnMouseDown = drag;
  MainFormImage->OnMouseDown = drag;
  MainLeftImage->OnMouseDown = drag;
  DeviceActiveImage->OnMouseDown = drag;
  LogoImage->OnMouseDown = drag;
}

// Looks at the two registered messages before the base class does. Each id is tested against 0
// first, because an id that was not registered would otherwise match WM_NULL. Both messages still
// go on to the base class.
void TAudioMainForm::WndProc(ui::TMessage& message) {
  if (m_uMsgAppExit != 0 && message.Msg == m_uMsgAppExit) {
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
  } else if (m_uMsgExitResume != 0 && message.Msg == m_uMsgExitResume) {
    // Another sender, or PluginMenuClick itself, announces that the plug-ins end, so no plug-in
    // stays marked as running. CTrayIconRestore shows the window again once no item is checked.
    for (int i = 0; i < m_nPluginCount; ++i) {
      ui::TMenuItem* item = ModeMenu->Items(i);
      if (item != nullptr && item->Checked()) item->SetChecked(false);
    }
  }
  ui::TForm::WndProc(message);
  // Traced after the base class has handled the message, so the first paint is done by then, and
  // only once.
  if (message.Msg == WM_PAINT && !m_bFirstPaintTraced) {
    m_bFirstPaintTraced = true;
    StartUpTrace(L"main window painted");
    OutputDebugStringW(m_bDeviceActive == 1 ? L"[TAudioMainForm] window painted, device active\n"
                                            : L"[TAudioMainForm] window painted, no active device\n");
  }
}

// Device changes and recorded buffers are handled here and then passed on, while the window's own
// kMsg messages end here.
void TAudioMainForm::Dispatch(ui::TMessage& message) {
  switch (message.Msg) {
    case WM_DEVICECHANGE:
      OnDeviceChange(message);
      break;
    case kMsgButtonReport:
    case kMsgReplayClick:
      HandleDeviceMessage(message);
      return;
    case MM_WIM_DATA:
      OnWaveInData(message);
      break;
    case kMsgFinishStartUp:
      if (m_bStartUpTailPending == 1) {
        // UpdateWindow paints at once instead of waiting for the queue, so the user sees the
        // window while the rest of the start-up runs.
        UpdateWindow(Handle());  // painted first
        FinishStartUp();
      }
      return;
    default:
      break;
  }
  ui::TForm::Dispatch(message);
}

void TAudioMainForm::AppMessageHook(MSG& msg, bool& handled) {
  // Input that comes while the start-up finishes waits for it, as it did
  // when the window showed only afterwards.
  const bool input = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                     (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST);
  if (m_bStartUpTailPending == 1 && input) {
    // Kept in order of arrival; handled stops the normal delivery. Paint and timer messages are
    // not held back.
    m_HeldInput.push_back(msg);
    handled = true;
    return;
  }
  // Press, move and release of the sliders; the message goes on as it is.
  SliderMouseHook(msg);
}

void TAudioMainForm::LoadTrayIcons() {
  // The file is read once for both sizes; the tray's icon goes to the list
  // as it is made, not as a copy.
  const ui::TIconFile file(m_strProgramPath + m_AppFolderPath.InstallIconFileName);
  ui::Application->Icon().LoadFromFile(file);
  // The tray icon refers to its picture by its place in ImageList, which Add returns.
  CTrayIcon->SetIconIndex(ImageList.Add(file.MakeIcon(16, 16)));
}

// Adds an item to ModeMenu for each direct subfolder of the plug-in folder whose option under
// [Application] is not 0, and returns how many were added. PluginMenuClick uses the position in
// the menu as the index into m_PluginFolders, so ModeMenu must hold no other items before these.
int TAudioMainForm::BuildPluginMenu() {
  m_PluginFolders.clear();
  const std::wstring root = m_strProgramPath + m_AppFolderPath.PluginFolderName;
  DirectoryListBox->SetDirectory(root + L"\\");
  const std::wstring prefix = root + L"\\";
  std::vector<ui::TMenuItem*> created;
  for (int i = 0; i < DirectoryListBox->Items().Count(); ++i) {
    const std::wstring entry = DirectoryListBox->GetItemPath(i);
    // The list can hold entries outside the plug-in folder; they are dropped, as is the folder
    // itself. The comparison ignores case, as Windows paths do.
    if (entry.size() <= prefix.size() || _wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
    const std::wstring name = entry.substr(prefix.size());
    if (name.find(L'\\') != std::wstring::npos) continue;
    // The option key is cut to 31 characters, so folders that share their first 31 characters
    // share one option. The full name is kept for the path.
    const std::wstring key = name.substr(0, 31);
    wchar_t value[32];
    ReadConfigOption(L"Application", key.c_str(), value, 32);
    if (SkinLenientInt(value) == 0) continue;
    auto* item = new ui::TMenuItem(this);
    item->SetCaption(MenuCaptionOf(name));
    ModeMenu->Add(item);
    created.push_back(item);
    m_PluginFolders.push_back(name);
  }
  for (ui::TMenuItem* item : created) {
    item->OnClick = [this](ui::TObject* sender) { PluginMenuClick(sender); };
    item->SetAutoCheck(true);
    item->SetRadioItem(true);
  }
  return static_cast<int>(created.size());
}

// Asks running plug-ins to end, gives them time, starts the chosen one and hides this window. The
// pauses alone take 900 ms, during which the window does not respond.
void TAudioMainForm::PluginMenuClick(ui::TObject* Sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  // A sender that is not an item of ModeMenu gives -1 and is ignored.
  const int index = item != nullptr ? ModeMenu->IndexOf(item) : -1;
  if (index < 0 || index >= static_cast<int>(m_PluginFolders.size())) return;

  Broadcast(m_uMsgEffectExit, 100);
  OutputDebugStringW(L"WM_APP_EXIT_RESUME");
  Broadcast(m_uMsgExitResume, 1000);
  Sleep(300);
  for (int round = 0; round < 2; ++round) {
    OutputDebugStringW(L"WM_APP_EXIT_EFFECT");
    Broadcast(m_uMsgEffectExit, 1000);
    Sleep(300);
  }
  // Has to come after the broadcasts: m_uMsgExitResume makes WndProc clear the check of every
  // plug-in item.
  item->SetChecked(true);

  // The folder's own name, not the caption (whose "&" marks a hotkey).
  const std::wstring& name = m_PluginFolders[index];
  // Each plug-in's program is named after its folder: a folder "Abc" must contain Abc.exe.
  const std::wstring path =
      m_strProgramPath + m_AppFolderPath.PluginFolderName + L"\\" + name + L"\\" + name + L".exe";
  OutputDebugStringW(path.c_str());

  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // The first flag returns the process handle, which has to be closed below; the second keeps the
  // system's own error box away, since a failure is reported here.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = path.c_str();
  info.lpParameters = path.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) {
    // Read before anything else is called, because later calls can overwrite the error code.
    const DWORD error = GetLastError();
    // With the check left on, CTrayIconRestore would take the plug-in for running and refuse to
    // show the window.
    item->SetChecked(false);
    ui::ShowMessageBox(HandleIfAllocated(), path + L"\r\n" + SystemErrorText(error), ui::Application->Title(),
                       MB_OK | MB_ICONWARNING);
    return;
  }
  // Closing the handle does not end the plug-in. The handle can be null even when the start
  // succeeded.
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  Hide();
}

// While a plug-in is checked the window stays in the tray; it comes back only when none is.
void TAudioMainForm::CTrayIconRestore(ui::TObject* Sender) {
  for (int i = 0; i < m_nPluginCount; ++i) {
    ui::TMenuItem* item = ModeMenu->Items(i);
    if (item != nullptr && item->Checked()) {
      CTrayIcon->Minimize();
      return;
    }
  }
  Show();
}

void TAudioMainForm::CloseMenuClick(ui::TObject* Sender) {
  Broadcast(m_uMsgEffectExit, 100);
  Close();
}

// The close picture sends the window to the tray only; CloseMenuClick is what closes it.
void TAudioMainForm::CloseImageClick(ui::TObject* Sender) { CTrayIcon->Minimize(); }

void TAudioMainForm::MinimizeImageClick(ui::TObject* Sender) { ui::Application->Minimize(); }

void TAudioMainForm::FormMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                   int Y) {
  // The main window cannot be dragged while the lighting window is open.
  if (LEDForm != nullptr && LEDForm->Visible()) return;
  if (Button != ui::mbLeft) return;
  BeginMoveByMouse();  // WM_SYSCOMMAND 0xF012: the window follows the mouse
  ui::Application->ProcessMessages();
}
