// The page tabs, each clicked in turn: the whole window at start, then what
// each switch changes.
#include "tests/panel/main/MainWindowRecordFixture.h"

namespace mainwindow_test {
namespace {

// Walks through the page tabs one click at a time, then reaches two of them again through their
// labels, and hands what the window shows after each click to a record file.
TEST_F(MainWindowRecordTest, PageTabs) {
  testsupport::RecordFile file("panel/main/records/page-tabs.txt");
  TAudioMainForm& f = *form;
  // SetUp took this text right after restarting the record, so a Take here would come too late for
  // it.
  file.Step("the window at start", start);
  Play(file, {
                 {"click the microphone tab", Click(f.PageMicImage)},
                 {"click the 3D tab", Click(f.Page3DImage)},
                 {"click the effects tab", Click(f.PageEffectImage)},
                 {"click the virtual 7.1 tab", Click(f.PageVirtual7p1Image)},
                 {"click the voice effect tab", Click(f.PageVMEffectImage)},
                 {"click the noise cancellation tab", Click(f.PageENCImage)},
                 {"click the LED tab", Click(f.PageLEDImage)},
                 {"click the equalizer tab", Click(f.PageEQImage)},
                 {"click the microphone tab's label", Click(f.PageMicLabel)},
                 {"click the equalizer tab's label", Click(f.PageEQLabel)},
             });
}

}  // namespace
}  // namespace mainwindow_test
