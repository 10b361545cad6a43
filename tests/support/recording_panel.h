#pragma once
// The panel's logic with every user-action handler recording its name
// instead of running; the rest (start-up, data exchange, colours, close)
// is the real one. For tests of how input reaches the handlers.

#include <string>
#include <vector>

#include "link/clock.h"
#include "link/driver.h"
#include "panel/quillon_panel.h"

namespace quillon::test {

// Which handler each control event reached, in order.
struct HandledLog {
  std::vector<std::string> handled;
};

class RecordingPanel : public QuillonPanel {
 public:
  RecordingPanel(PanelHost& window, Driver& driver, Clock& clock, std::vector<std::string>& handled)
      : QuillonPanel(window, driver, clock), handled_(handled) {}

  void OnReadDevice() override { handled_.push_back("OnReadDevice"); }
  void OnProgramDevice() override { handled_.push_back("OnProgramDevice"); }
  void OnUpdate() override { handled_.push_back("OnUpdate"); }
  void OnCounter1() override { handled_.push_back("OnCounter1"); }
  void OnCounter10() override { handled_.push_back("OnCounter10"); }
  void OnCounter100() override { handled_.push_back("OnCounter100"); }
  void OnCounter1K() override { handled_.push_back("OnCounter1K"); }
  void OnCounter10K() override { handled_.push_back("OnCounter10K"); }
  void OnCounter100K() override { handled_.push_back("OnCounter100K"); }
  void OnCounter1M() override { handled_.push_back("OnCounter1M"); }
  void OnAstable() override { handled_.push_back("OnAstable"); }
  void OnMonostable() override { handled_.push_back("OnMonostable"); }
  void OnMicroPower() override { handled_.push_back("OnMicroPower"); }
  void OnLowPower() override { handled_.push_back("OnLowPower"); }
  void OnStdTripLevels() override { handled_.push_back("OnStdTripLevels"); }
  void OnLowTripLevels() override { handled_.push_back("OnLowTripLevels"); }
  void OnTrimKillFocus() override { handled_.push_back("OnTrimKillFocus"); }
  void OnSpin1X(int delta) override { handled_.push_back("OnSpin1X(" + std::to_string(delta) + ")"); }
  void OnSpin10X(int delta) override { handled_.push_back("OnSpin10X(" + std::to_string(delta) + ")"); }
  void OnTrimPlus127() override { handled_.push_back("OnTrimPlus127"); }
  void OnTrimZero() override { handled_.push_back("OnTrimZero"); }
  void OnTrimMinus127() override { handled_.push_back("OnTrimMinus127"); }
  void OnTrimRead() override { handled_.push_back("OnTrimRead"); }
  void OnTrimProgram() override { handled_.push_back("OnTrimProgram"); }
  void OnPowerOn() override { handled_.push_back("OnPowerOn"); }
  void OnPowerOff() override { handled_.push_back("OnPowerOff"); }
  void OnResetHigh() override { handled_.push_back("OnResetHigh"); }
  void OnResetLow() override { handled_.push_back("OnResetLow"); }
  void OnTrigHigh() override { handled_.push_back("OnTrigHigh"); }
  void OnTrigLow() override { handled_.push_back("OnTrigLow"); }
  void OnNegPulse() override { handled_.push_back("OnNegPulse"); }

 private:
  std::vector<std::string>& handled_;
};

}  // namespace quillon::test
