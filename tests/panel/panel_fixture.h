#pragma once
// The panel's logic in a recording window, on the simulated kit or on a
// recording driver, started as a window starts it (controls built, then
// OnInitDialog) and closed as a window closes it (PostNcDestroy).

#include <gtest/gtest.h>

#include <memory>

#include "link/clock.h"
#include "panel/quillon_panel.h"
#include "sim/sim_kit.h"
#include "tests/panel/recording_host.h"
#include "tests/support/recording_driver.h"

namespace quillon::test {

struct PanelFixture : ::testing::Test {
  RecordingHost window;
  ManualClock clock;
  std::unique_ptr<QuillonPanel> panel;

  // A repaint: the dialog's own colour request, as before its first paint.
  void Repaint() { panel->OnCtlColor(CtlColor::Dlg, 0); }
  // The user clicks the control.
  void Click(int id) { ASSERT_TRUE(panel->OnClicked(id)) << id; }
  // Types into the trim entry and leaves it.
  void TypeTrim(const std::string& text) {
    window.texts.at(IDC_TRIM_ENTRY) = text;
    ASSERT_TRUE(panel->OnKillFocus(IDC_TRIM_ENTRY));
  }

  // The window goes; a panel that already ended the process ends it again,
  // which is none of the test's business.
  void Close() {
    if (!panel) return;
    try {
      panel->PostNcDestroy();
    } catch (const ProcessEnded&) {
    }
    panel.reset();
  }
  void TearDown() override { Close(); }
};

// On the simulated kit.
struct SimPanel : PanelFixture {
  std::unique_ptr<SimKit> kit;

  void Start(SimKitOptions options = {}) {
    kit = std::make_unique<SimKit>(options, clock);
    panel = std::make_unique<QuillonPanel>(window, *kit, clock);
    panel->OnInitDialog();
  }
  // Start, then "ON ", with nothing to tell so far.
  void StartPowered(SimKitOptions options = {}) {
    Start(options);
    Click(IDC_POWER_ON);
    ASSERT_TRUE(window.messages.empty()) << window.messages.front().text;
  }
  void TearDown() override { Close(); }  // before the kit goes
};

// On a recording driver.
struct DriverPanel : PanelFixture {
  RecordingDriver driver;

  void Make() { panel = std::make_unique<QuillonPanel>(window, driver, clock); }
  void Start() {
    Make();
    panel->OnInitDialog();
  }
};

}  // namespace quillon::test
