#pragma once
// The main window: the kit's read-outs, the settings to program, the trim
// panel and the pin controls. It holds the session with the kit; every
// message goes through the reporter it is given.

#include <QBrush>
#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/dialog/cdialog.h"
#include "app/qt_wait_cursor.h"
#include "app/reporter.h"
#include "chip/kit.h"
#include "chip/outcome.h"
#include "chip/timer_chip.h"
#include "link/clock.h"
#include "link/driver.h"

namespace quillon::app {

class CQuillonDlg : public CDialog {
  Q_OBJECT

  // The session with the kit comes first: the fields below refer into it.
  const Reporter& reporter_;
  QtWaitCursor waitCursor_;
  std::unique_ptr<Driver> ownedDriver_;  // set when the window owns its driver
  Kit kit_;
  TimerChip& chip_;

 public:
  // The driver stays the caller's.
  CQuillonDlg(Driver& driver, const Reporter& reporter, Clock& clock, QWidget* parent = nullptr);
  // The window owns the driver (and whatever it wraps).
  CQuillonDlg(std::unique_ptr<Driver> driver, const Reporter& reporter, Clock& clock, QWidget* parent = nullptr);
  ~CQuillonDlg() override;

  // How the panel ends the process after a failed bus write, once the
  // message has been shown: exit code 1 (tests put in their own).
  std::function<void(int exitCode)> EndProcess;

  // Which of the driver's kits OnInitDialog opens (the first by default).
  KitSelector Selector;

  // Asks the user for a settings file to save to (true) or load from;
  // empty when the user cancels. A file dialog unless a test puts in its own.
  std::function<QString(bool save)> ChooseSettingsFile;

  // Fields bound to the controls (see DoDataExchange).
  CSpinButtonCtrl Spin1X;
  CSpinButtonCtrl Spin10X;
  std::string PartTypeText;
  std::string CounterText;
  std::string OpModeText;
  std::string PowerModeText;
  std::string TripLevelText;
  int CounterChoice = -1;
  int TripLevelChoice = -1;
  int PowerModeChoice = -1;
  int OpModeChoice = -1;
  std::string TrimReadText;
  std::string TrimEntryText;
  int DevicePowerChoice = -1;
  int ResetPinChoice = -1;
  int TrigPinChoice = -1;
  std::optional<QBrush> DeviceButtonBrush;
  std::optional<QBrush> EditBrush;
  QIcon MainIcon;

  // What the panel holds besides its controls: the configuration to
  // program as the radio choices edit it (bits 6 and 7 stay 0), whether the
  // part read has the trim capacitor (the trim panel shows while it has),
  // and the trim setting to program, within -127..+127.
  int ConfigByte = 0;
  bool HasInternalCap = false;
  int TrimValue = 0;

  Kit& Session() { return kit_; }
  const PinDriver& Pins() const { return kit_.Pins(); }

  void OnSysCommand(unsigned id, long param) override;

  // The window menu's "Save Settings..." and "Load Settings...": the radio
  // choices and the trim entry to and from a settings file. Loading writes
  // nothing to the chip; Program Device does.
  void OnSaveSettings();
  void OnLoadSettings();
  bool OnInitDialog() override;

  // The trim panel's controls, in the order the colour rule handles them.
  static const int kTrimPanel[12];

 public slots:
  // Configuration register.
  virtual void OnReadDevice();
  virtual void OnProgramDevice();
  virtual void OnUpdate();
  virtual void OnCounter1();
  virtual void OnCounter10();
  virtual void OnCounter100();
  virtual void OnCounter1K();
  virtual void OnCounter10K();
  virtual void OnCounter100K();
  virtual void OnCounter1M();
  virtual void OnAstable();
  virtual void OnMonostable();
  virtual void OnMicroPower();
  virtual void OnLowPower();
  virtual void OnStdTripLevels();
  virtual void OnLowTripLevels();
  // Trim register.
  virtual void OnTrimKillFocus();
  virtual void OnSpin1X(int delta);
  virtual void OnSpin10X(int delta);
  virtual void OnTrimPlus127();
  virtual void OnTrimZero();
  virtual void OnTrimMinus127();
  virtual void OnTrimRead();
  virtual void OnTrimProgram();
  // Pins.
  virtual void OnPowerOn();
  virtual void OnPowerOff();
  virtual void OnResetHigh();
  virtual void OnResetLow();
  virtual void OnTrigHigh();
  virtual void OnTrigLow();
  virtual void OnNegPulse();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  QBrush OnCtlColor(CDC* pDC, QWidget* pWnd, CtlColor nCtlColor) override;
  void PostNcDestroy() override;

 private:
  // After every use of the bus: the operation's messages, each once in the
  // order they came; a failed write ("Error writing data to target.") then
  // ends the panel with exit code 1 and no further bus call.
  template <typename Value>
  void Show(const Outcome<Value>& outcome) {
    ShowNotices(outcome.notices, outcome.LinkDown());
  }
  void ShowNotices(const Notices& notices, bool linkDown);
  void ConnectHandlers();
  void NameControlsForScreenReaders();
  void ShowReadout(const RegisterRead& read);
  void SetTrimValue(int value);
  void ChooseCounter(int code);
  void ChooseBit(int bit, bool on, int& choice);
  void DrivePin(Outcome<> (TimerChip::*set)(int), int level, int& choice);
};

}  // namespace quillon::app
