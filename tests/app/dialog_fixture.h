#pragma once
// The main window on a recording driver and reporter, created (controls
// built, start-up run) but not yet running modally.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon_dlg.h"
#include "link/clock.h"
#include "tests/support/recording_driver.h"
#include "tests/support/recording_panel.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {

// The window over a recording logic; its log comes first, so that it
// outlives the window.
class RecordingDlg : public HandledLog, public app::CQuillonDlg {
 public:
  RecordingDlg(Driver& driver, RecordingReporter& messages, Clock& clock)
      : CQuillonDlg([&](PanelHost& window) { return std::make_unique<RecordingPanel>(window, driver, clock, handled); },
                    messages) {
    ProcessExit = messages.EndProcess();
  }
};

struct DialogFixture : ::testing::Test {
  RecordingReporter messages;
  RecordingDriver driver;
  ManualClock clock;
  std::unique_ptr<RecordingDlg> dlg;

  void Make() { dlg = std::make_unique<RecordingDlg>(driver, messages, clock); }
  void Start() {
    Make();
    dlg->Create();
  }
  // Once the process has "ended", the window's teardown ends it again;
  // nothing of that belongs to the test.
  void TearDown() override { Finish(); }
  void Finish() {
    if (!dlg) return;
    try {
      dlg->DestroyWindow();
    } catch (const ProcessEnded&) {
    }
    dlg.reset();
  }

  QWidget* Item(int id) const { return dlg->GetDlgItem(id); }
  QString Text(int id) const { return qobject_cast<QLineEdit*>(Item(id))->text(); }
  bool Checked(int id) const { return qobject_cast<QAbstractButton*>(Item(id))->isChecked(); }
  int Purges() const { return driver.Count("FT_Purge"); }
};

}  // namespace quillon::test
