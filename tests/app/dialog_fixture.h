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
#include "tests/support/recording_reporter.h"

namespace quillon::test {

// Records which handler each control event reached.
class RecordingDlg : public app::CQuillonDlg {
 public:
  RecordingDlg(Driver& driver, RecordingReporter& messages, Clock& clock) : CQuillonDlg(driver, messages, clock) {
    EndProcess = messages.EndProcess();
  }
  std::vector<std::string> handled;

  void OnReadDevice() override { handled.push_back("OnReadDevice"); }
  void OnProgramDevice() override { handled.push_back("OnProgramDevice"); }
  void OnUpdate() override { handled.push_back("OnUpdate"); }
  void OnCounter1() override { handled.push_back("OnCounter1"); }
  void OnCounter10() override { handled.push_back("OnCounter10"); }
  void OnCounter100() override { handled.push_back("OnCounter100"); }
  void OnCounter1K() override { handled.push_back("OnCounter1K"); }
  void OnCounter10K() override { handled.push_back("OnCounter10K"); }
  void OnCounter100K() override { handled.push_back("OnCounter100K"); }
  void OnCounter1M() override { handled.push_back("OnCounter1M"); }
  void OnAstable() override { handled.push_back("OnAstable"); }
  void OnMonostable() override { handled.push_back("OnMonostable"); }
  void OnMicroPower() override { handled.push_back("OnMicroPower"); }
  void OnLowPower() override { handled.push_back("OnLowPower"); }
  void OnStdTripLevels() override { handled.push_back("OnStdTripLevels"); }
  void OnLowTripLevels() override { handled.push_back("OnLowTripLevels"); }
  void OnTrimKillFocus() override { handled.push_back("OnTrimKillFocus"); }
  void OnSpin1X(int delta) override { handled.push_back("OnSpin1X(" + std::to_string(delta) + ")"); }
  void OnSpin10X(int delta) override { handled.push_back("OnSpin10X(" + std::to_string(delta) + ")"); }
  void OnTrimPlus127() override { handled.push_back("OnTrimPlus127"); }
  void OnTrimZero() override { handled.push_back("OnTrimZero"); }
  void OnTrimMinus127() override { handled.push_back("OnTrimMinus127"); }
  void OnTrimRead() override { handled.push_back("OnTrimRead"); }
  void OnTrimProgram() override { handled.push_back("OnTrimProgram"); }
  void OnPowerOn() override { handled.push_back("OnPowerOn"); }
  void OnPowerOff() override { handled.push_back("OnPowerOff"); }
  void OnResetHigh() override { handled.push_back("OnResetHigh"); }
  void OnResetLow() override { handled.push_back("OnResetLow"); }
  void OnTrigHigh() override { handled.push_back("OnTrigHigh"); }
  void OnTrigLow() override { handled.push_back("OnTrigLow"); }
  void OnNegPulse() override { handled.push_back("OnNegPulse"); }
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
