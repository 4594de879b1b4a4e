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

#include "tests/support/MouseDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowRecord.h"
#include "ui/Forms.h"
#include "ui/MessageBox.h"

namespace lighting_test {

struct ScenarioRow {
  const char* what;
  std::function<void()> act;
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
    ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
      m_record.Note(testsupport::WindowRecord::Describe(call));
      return IDOK;
    });
    m_record.Restart();
  }
  ~LightingScenario() { ui::SetMessageBoxHook(nullptr); }
  // A line of the test's own at the end of every step (a result, a count).
  void Note(std::function<std::string()> note) { m_note = std::move(note); }
  testsupport::WindowRecord& Record() { return m_record; }

  void Play(const std::vector<ScenarioRow>& rows) {
    for (const ScenarioRow& row : rows) {
      row.act();
      if (::testing::Test::HasFatalFailure()) return;
      testsupport::MouseDriver::Pump();
      if (m_note) m_record.Note(m_note());
      m_file.Step(row.what, m_record.Take());
    }
  }

 private:
  testsupport::WindowRecord m_record;
  testsupport::RecordFile m_file;
  std::function<std::string()> m_note;
};

}  // namespace lighting_test
