#pragma once
// A scenario of a lighting window: rows of user actions played in turn. After
// each row the record holds what the windows show and what the device
// received since the row before, with the message boxes shown and any line
// the test adds; the steps are compared with the reviewed record file
// tests/panel/lighting/records/NAME.txt (CALDER_WRITE_RECORDS=1 writes it
// anew). The first step lists each window whole, the later ones what changed.
#include <functional>
#include <string>
#include <vector>

#include "tests/panel/lighting/LightingFixture.h"
#include "tests/support/MouseDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowRecord.h"
#include "ui/Forms.h"
#include "ui/MessageBox.h"

namespace lighting_test {

struct ScenarioRow {
  const char* what;
  std::function<void()> act;
  // A drag: how many speeds the worker sends on the way depends on the drag's
  // pace, so its calls are left out; the registers they leave are recorded.
  bool workerPaced = false;
};

class LightingScenario {
 public:
  // The windows recorded, shown or not; no other window is.
  LightingScenario(const std::string& name, std::vector<ui::TForm*> windows)
      : m_file("panel/lighting/records/" + name + ".txt") {
    m_record.NamePictures(testsupport::ProgramFolder(), L"");
    m_record.AliasPath(testsupport::ProgramFolder(), L"<program>");
    std::vector<const ui::TForm*> only;
    for (ui::TForm* window : windows) {
      m_record.Track(window);
      only.push_back(window);
    }
    m_record.OnlyForms(only);
    // The LED workers send with the controller's time-out as the window's
    // commands have just left it, which depends on when they wake.
    m_record.IgnoreOtherThreadsTimeout(true);
    // The level meter's reads follow the clock: an arrival starts the meter
    // and stops it again off its page, and a slow stretch between the two
    // lets its first buffers be read.
    m_record.IgnoreOperation("Wave.CaptureRead");
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      m_record.Note(testsupport::WindowRecord::Describe(call));
      return IDOK;
    });
    m_record.Restart();
  }
  ~LightingScenario() { ui::SetMessageBoxHook(nullptr); }
  // A line of the test's own at the end of every step (a result, a count).
  void Note(std::function<std::string()> note) { m_note = std::move(note); }
  // Every step waits, up to a minute, until idle() holds before its record is
  // taken: a worker that sends what a step started (a speed) has sent it.
  void SettleWith(std::function<bool()> idle) { m_idle = std::move(idle); }
  testsupport::WindowRecord& Record() { return m_record; }

  void Play(const std::vector<ScenarioRow>& rows) {
    for (const ScenarioRow& row : rows) {
      row.act();
      if (::testing::Test::HasFatalFailure()) return;
      testsupport::MouseDriver::Pump();
      Step(row.what, row.workerPaced);
    }
  }
  // One step's record, once the worker is idle (on the windows' thread; a
  // real user's script calls it there when its action has been taken).
  void Step(const char* what, bool workerPaced = false) {
    if (m_idle && !WaitUntil(m_idle)) ADD_FAILURE() << "step \"" << what << "\": the worker did not end its work";
    if (m_note) m_record.Note(m_note());
    std::string text = m_record.Take();
    if (workerPaced) text = WithoutOtherThreads(text);
    m_file.Step(what, text);
  }

 private:
  static std::string WithoutOtherThreads(const std::string& text) {
    static const std::string kOther = "device, another thread: ";
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      if (text.compare(at, kOther.size(), kOther) != 0) out.append(text, at, end - at);
      at = end;
    }
    return out;
  }
  testsupport::WindowRecord m_record;
  testsupport::RecordFile m_file;
  std::function<std::string()> m_note;
  std::function<bool()> m_idle;
};

}  // namespace lighting_test
