#pragma once
// The panel's logic, once for every window: what each user action does
// with the kit and what the controls show afterwards. It holds the session
// with the kit and the panel's fields, and talks to its window only
// through PanelHost. A window builds its controls from the dialog template
// (panel/dialog_template.h), then:
//
//   QuillonPanel panel(window, driver, clock);
//   panel.OnInitDialog();               // once the controls exist
//   panel.OnClicked(id);                // BN_CLICKED of a button
//   panel.OnKillFocus(id);              // an edit box lost the focus
//   panel.OnDeltaPos(id, delta);        // an up-down arrow (accept: answer 0)
//   panel.OnSysCommand(command);        // a window-menu entry; false: the window's own
//   panel.OnCtlColor(kind, id);         // before a control paints
//   panel.OnOK();                       // Enter, before the window ends
//   panel.PostNcDestroy();              // the window has gone
//
// Every handler pushes the fields into the controls before it returns,
// then shows its operation's messages, each once; after a failed bus write
// the panel closes the kit and ends the process with exit code 1.

#include <memory>
#include <optional>

#include "chip/kit.h"
#include "chip/outcome.h"
#include "chip/timer_chip.h"
#include "chip/wait_cursor.h"
#include "link/clock.h"
#include "link/driver.h"
#include "panel/colour_rule.h"
#include "panel/dialog_template.h"
#include "panel/panel_fields.h"
#include "panel/panel_host.h"

namespace quillon {

// The trim panel's controls, in the order the colour rule handles them.
inline constexpr int kTrimPanel[12] = {
    IDC_TRIM_ENTRY,     IDC_TRIM_READOUT,  IDC_TRIM_READ, IDC_TRIM_PROGRAM, IDC_SPIN_10X, IDC_SPIN_1X,
    IDC_TRIM_MINUS_127, IDC_TRIM_PLUS_127, IDC_TRIM_ZERO, IDC_LABEL_10X,    IDC_LABEL_1X, IDC_TRIM_FRAME,
};

class QuillonPanel : public PanelFields {
 public:
  // The driver stays the caller's.
  QuillonPanel(PanelHost& host, Driver& driver, Clock& clock);
  // The panel owns the driver (and whatever it wraps).
  QuillonPanel(PanelHost& host, std::unique_ptr<Driver> driver, Clock& clock);
  virtual ~QuillonPanel();
  QuillonPanel(const QuillonPanel&) = delete;
  QuillonPanel& operator=(const QuillonPanel&) = delete;

  // Which of the driver's kits OnInitDialog opens (the first by default).
  KitSelector Selector;

  // What the panel holds besides its controls: the configuration to
  // program as the radio choices edit it (bits 6 and 7 stay 0), whether the
  // part read has the trim capacitor (the trim panel shows while it has),
  // and the trim setting to program, within -127..+127.
  int ConfigByte = 0;
  bool HasInternalCap = false;
  int TrimValue = 0;

  // The colour rule's brushes, held until the window has gone.
  PanelBrushes Brushes{kDeviceButtonColour, kEditColour};

  // The start-up: the window menu's entries and the title, the kit bound,
  // opened and its link started (its messages shown once each when it is
  // through), the up-down ranges, the defaults pushed into the controls.
  void OnInitDialog();
  // Enter: every control into its field.
  void OnOK();
  // The window has gone: the link shuts down (once) and the brushes go.
  void PostNcDestroy();
  // The About box and the settings entries; false for any other command,
  // which is the window's own (move, close, ...).
  bool OnSysCommand(unsigned command);
  // The answer to a control's colour request; the trim panel shows or
  // hides with it, whatever the control.
  ColourAnswer OnCtlColor(CtlColor kind, int controlId);

  // Input by control: false when the control has no handler for it.
  bool OnClicked(int controlId);
  bool OnKillFocus(int controlId);
  bool OnDeltaPos(int controlId, int delta);

  // The data exchange: every field into its control (push), every control
  // into its field (pull).
  void Push();
  void Pull();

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
  // The window menu's "Save Settings..." and "Load Settings...": the radio
  // choices and the trim entry to and from a settings file. Loading writes
  // nothing to the chip; Program Device does.
  virtual void OnSaveSettings();
  virtual void OnLoadSettings();

  Kit& Session() { return kit_; }
  const PinDriver& Pins() const { return kit_.Pins(); }

 private:
  // The chip operations' wait cursor is the window's.
  class HostWaitCursor final : public WaitCursor {
   public:
    explicit HostWaitCursor(PanelHost& host) : host_(host) {}
    void Begin() override { host_.BeginWaitCursor(); }
    void End() override { host_.EndWaitCursor(); }

   private:
    PanelHost& host_;
  };

  // After every use of the bus: the operation's messages, each once in the
  // order they came; a failed write ("Error writing data to target.") then
  // ends the panel with exit code 1 and no further bus call.
  template <typename Value>
  void Show(const Outcome<Value>& outcome) {
    ShowNotices(outcome.notices, outcome.LinkDown());
  }
  void ShowNotices(const Notices& notices, bool linkDown);
  // Every message box goes through here: outside text in it is escaped.
  void Tell(const Message& message);
  void ShowReadout(const RegisterRead& read);
  void SetTrimValue(int value);
  void ChooseCounter(int code);
  void ChooseBit(int bit, bool on, int& choice);
  void DrivePin(Outcome<> (TimerChip::*set)(int), int level, int& choice);

  PanelHost& host_;
  HostWaitCursor cursor_;
  Kit kit_;
  TimerChip& chip_;
};

}  // namespace quillon
