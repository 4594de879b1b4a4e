#pragma once
// What a user sees of the program's windows and what the device received,
// written as stable text after each step of a scenario and compared with a
// reviewed record file beside the test.
//
// How to use it:
//
//   testsupport::WindowRecord record;              // the device's state now is the starting point
//   record.NamePictures(testsupport::ProgramFolder(), L"");  // pictures named by their file
//   record.WatchFile(profileFolder + L"Last.ini", L"last profile");
//   testsupport::RecordFile file("panel/main/records/main-window.txt");
//   file.Step("start", record.Take());             // every shown window whole
//   mouse->Click(*form->PageMicImage);
//   file.Step("click the microphone tab", record.Take());  // only what changed since
//
// Take() gives, since the last Take:
//   - the windows: every live form that is shown, and every form given to
//     Track(). A window seen for the first time is listed whole, one line per
//     control ("Form/Parent/Control: TClass key=value ..." with defaults left
//     out); afterwards only the controls whose properties changed ("path:
//     key old -> new"), controls that came ("+ path: ...") or went ("- path"),
//     and windows that came or went.
//     What the keyboard and the pointer can reach is read from the windows
//     themselves: "enabled" of a control with a window is the window's own
//     (a form disabled under a modal window shows enabled=no), "tabstop" its
//     WS_TABSTOP, "default" of a button its BS_DEFPUSHBUTTON (the heavier
//     frame); a form's line says where the thread's focus is ("focus=path",
//     "focus=none" for the active window when nothing has it), whether it is
//     the active window, and, for a form with a frame (where Tab moves as in a
//     dialog), the controls Tab visits in turn ("tab order").
//   - the device (the virtual device, when loaded): the calls it received, in
//     order, without handles, threads or times (a run of identical calls is one
//     line with its count), then the register, GPIO, I2C, LED memory, feature
//     and microphone values that changed.
//   - the watched files that were written, removed or changed (a line
//     difference; a new file whole).
//   - the notes given to Note() (message boxes, dialogs: whatever the test
//     catches with the window layer's hooks).
// Texts are run through the path aliases (AliasPath) so that no build or
// temporary folder shows. No handle, time or thread id is written.
//
// RecordFile compares each step's text with the step of the same place in the
// reviewed record (tests/<relative>); a difference fails the test with the
// step's name and the first differing lines. With the environment variable
// CALDER_WRITE_RECORDS=1 the record file is written anew from this run instead
// (review it with git diff before committing it).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/MessageBox.h"

namespace testsupport {

class WindowRecord {
 public:
  // With recordDevice false the device's traffic and state are left out (a
  // window test without a device), and the virtual device's library is never
  // loaded for the record: the record would keep it loaded to the end of the
  // process.
  explicit WindowRecord(bool recordDevice = true);
  ~WindowRecord();
  WindowRecord(const WindowRecord&) = delete;
  WindowRecord& operator=(const WindowRecord&) = delete;

  // ---- What is recorded ----
  // Records the form even while it is hidden (shown forms are recorded by
  // themselves). It is left out once it is no longer a live form.
  void Track(ui::TForm* form);
  // Only these forms (and no others found shown) when set; empty: all.
  void OnlyForms(std::vector<const ui::TForm*> forms);
  // Calls of this operation are not listed (a poll whose count follows the
  // clock, such as the meter's "Wave.CaptureRead").
  void IgnoreOperation(const std::string& operation);
  // The time-out argument of the calls other threads make is left out (a
  // worker that reads a time-out the window's own commands change meanwhile).
  void IgnoreOtherThreadsTimeout(bool on) { m_ignoreOtherThreadsTimeout = on; }
  // A control whose property follows the clock or the machine: the property
  // (e.g. "position" of a level meter) is left out of that control's lines.
  void IgnoreProperty(const std::wstring& controlName, const std::string& property);
  // The file is watched; label names it in the record.
  void WatchFile(const std::wstring& path, const std::wstring& label);
  // A registry value is watched (missing, a number, a text or bytes); label
  // names it in the record.
  void WatchRegistryValue(HKEY root, const std::wstring& subkey, const std::wstring& value,
                          const std::wstring& label);

  // ---- How it is written ----
  // Every picture file under folder (sub-folders too) is decoded once, and a
  // picture showing one of them is written as prefix + its relative path.
  void NamePictures(const std::wstring& folder, const std::wstring& prefix);
  // One picture by name.
  void NamePicture(const std::shared_ptr<const ui::TGraphicData>& picture, const std::wstring& name);
  // Occurrences of path (any case) in texts are written as alias.
  void AliasPath(const std::wstring& path, const std::wstring& alias);

  // ---- Taking the record ----
  // A line for the next Take (message boxes, dialogs...).
  void Note(const std::string& line);
  static std::string Describe(const ui::MessageBoxCall& box);
  // The record since the last Take (see above); ends with a newline unless empty.
  std::string Take();
  // The record of the windows alone, whole, as a first Take shows them.
  std::string Whole();
  // One window whole, as a first Take lists it (a modal window caught by the
  // window layer's show hook, say).
  std::string WindowText(const ui::TForm& form);
  // Forgets what was seen: the next Take lists every window whole and the
  // device's and files' changes from now.
  void Restart();

  // The text of one picture as a record writes it.
  std::string PictureName(const ui::TPicture& picture);
  // Wide text in the record's encoding (UTF-8), with the path aliases applied.
  std::string Text(const std::wstring& text) const;

 public:
  // One control: its path and its properties in order.
  struct Entry {
    std::string path;
    std::vector<std::pair<std::string, std::string>> props;  // key, value
    std::set<std::string> defaults;                           // keys at their default (left out of a whole line)
    HWND window = nullptr;                                    // the control's own window, when it has one
  };
  using Window = std::vector<Entry>;

 private:
  struct DeviceState;
  void WalkControl(const ui::TControl& control, const std::string& path, Window& out);
  void WalkComponents(const ui::TComponent& owner, const std::string& path, Window& out);
  // The form's line (the window's first entry) gets what a keyboard user
  // meets: where the focus is, whether it is the active window, and the
  // controls Tab visits in turn.
  void AddKeyboardState(const ui::TForm& form, Window& window);
  // A form whole: its controls, its components and its keyboard state.
  void WalkForm(const ui::TForm& form, const std::string& name, Window& out);
  std::map<std::string, Window> SnapWindows();
  std::string WindowChanges(const std::map<std::string, Window>& now);
  std::string DeviceChanges();
  std::string FileChanges();
  void EnsurePictureNames();

  std::vector<ui::TForm*> m_tracked;
  std::vector<const ui::TForm*> m_only;
  bool m_recordDevice = true;
  bool m_ignoreOtherThreadsTimeout = false;
  std::set<std::string> m_ignoredOperations;
  std::set<std::pair<std::wstring, std::string>> m_ignoredProps;
  std::vector<std::pair<std::wstring, std::wstring>> m_aliases;
  std::vector<std::pair<std::wstring, std::wstring>> m_pictureFolders;  // folder, prefix (decoded lazily)
  std::map<const ui::TGraphicData*, std::wstring> m_pictureByData;
  std::map<uint64_t, std::wstring> m_pictureByHash;
  std::vector<std::shared_ptr<const ui::TGraphicData>> m_keptPictures;
  struct Watched {
    std::wstring path, label;
    std::string bytes;
    bool existed = false;
  };
  std::vector<Watched> m_files;
  struct WatchedValue {
    HKEY root;
    std::wstring subkey, value, label;
    std::string text;
  };
  std::vector<WatchedValue> m_values;
  std::string RegistryText(const WatchedValue& w) const;
  std::vector<std::string> m_notes;
  bool m_seenWindows = false;
  std::map<std::string, Window> m_windows;
  std::unique_ptr<DeviceState> m_device;
};

// A reviewed record file of a scenario (see WindowRecord).
class RecordFile {
 public:
  // relative: the file under the tests' source folder, with forward slashes
  // ("panel/main/records/main-window.txt").
  explicit RecordFile(const std::string& relative);
  // Writes the file when records are being written anew.
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Compares the step with the record's step of the same place (a failure
  // names the step and shows the first lines that differ).
  void Step(const std::string& name, const std::string& text);
  // Whether CALDER_WRITE_RECORDS=1 is set.
  static bool Writing();
  // The file's path as this process opens it.
  const std::wstring& Path() const { return m_path; }

 private:
  struct StepText {
    std::string name, text;
  };
  std::string m_relative;
  std::wstring m_path;
  bool m_loaded = false;
  std::vector<StepText> m_expected;
  std::vector<StepText> m_actual;
};

// The first differing lines of two texts, as a reader wants to see them ("" when equal).
std::string FirstDifference(const std::string& expected, const std::string& actual, int maxLines = 12);

}  // namespace testsupport
