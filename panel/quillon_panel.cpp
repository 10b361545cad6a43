// The panel's life with its window: the start-up, the data exchange, the
// input routed by control, the colour rule, the window menu and the close.

#include "panel/quillon_panel.h"

#include <utility>

#include "chip/trim_text.h"
#include "link/printable_text.h"
#include "panel/panel_messages.h"
#include "panel/panel_resources.h"

namespace quillon {
namespace {

struct ClickEntry {
  int id;
  void (QuillonPanel::*handler)();
};

// BN_CLICKED of every push button and radio button that does something.
constexpr ClickEntry kClickMap[] = {
    {IDC_READ_DEVICE, &QuillonPanel::OnReadDevice},
    {IDC_PROGRAM_DEVICE, &QuillonPanel::OnProgramDevice},
    {IDC_UPDATE, &QuillonPanel::OnUpdate},
    {IDC_COUNTER_1, &QuillonPanel::OnCounter1},
    {IDC_COUNTER_10, &QuillonPanel::OnCounter10},
    {IDC_COUNTER_100, &QuillonPanel::OnCounter100},
    {IDC_COUNTER_1K, &QuillonPanel::OnCounter1K},
    {IDC_COUNTER_10K, &QuillonPanel::OnCounter10K},
    {IDC_COUNTER_100K, &QuillonPanel::OnCounter100K},
    {IDC_COUNTER_1M, &QuillonPanel::OnCounter1M},
    {IDC_ASTABLE, &QuillonPanel::OnAstable},
    {IDC_MONOSTABLE, &QuillonPanel::OnMonostable},
    {IDC_MICRO_POWER, &QuillonPanel::OnMicroPower},
    {IDC_LOW_POWER, &QuillonPanel::OnLowPower},
    {IDC_STD_TRIP, &QuillonPanel::OnStdTripLevels},
    {IDC_LOW_TRIP, &QuillonPanel::OnLowTripLevels},
    {IDC_TRIM_PLUS_127, &QuillonPanel::OnTrimPlus127},
    {IDC_TRIM_ZERO, &QuillonPanel::OnTrimZero},
    {IDC_TRIM_MINUS_127, &QuillonPanel::OnTrimMinus127},
    {IDC_TRIM_PROGRAM, &QuillonPanel::OnTrimProgram},
    {IDC_TRIM_READ, &QuillonPanel::OnTrimRead},
    {IDC_POWER_ON, &QuillonPanel::OnPowerOn},
    {IDC_POWER_OFF, &QuillonPanel::OnPowerOff},
    {IDC_RESET_HI, &QuillonPanel::OnResetHigh},
    {IDC_RESET_LO, &QuillonPanel::OnResetLow},
    {IDC_TRIG_HI, &QuillonPanel::OnTrigHigh},
    {IDC_TRIG_LO, &QuillonPanel::OnTrigLow},
    {IDC_NEG_PULSE, &QuillonPanel::OnNegPulse},
};

}  // namespace

QuillonPanel::QuillonPanel(PanelHost& host, Driver& driver, Clock& clock)
    : host_(host), cursor_(host), kit_(driver, clock, cursor_), chip_(kit_.Chip()) {}

QuillonPanel::QuillonPanel(PanelHost& host, std::unique_ptr<Driver> driver, Clock& clock)
    : host_(host), cursor_(host), kit_(std::move(driver), clock, cursor_), chip_(kit_.Chip()) {}

QuillonPanel::~QuillonPanel() = default;

void QuillonPanel::Tell(const Message& message) {
  host_.ShowMessage(Message{ShownText(message.text), ShownText(message.detail)});
}

void QuillonPanel::ShowNotices(const Notices& notices, bool linkDown) {
  for (const Message& message : MessagesToShow(notices)) Tell(message);
  if (!linkDown) return;
  kit_.Close();  // nothing reaches the bus any more; a trace gets its end
  host_.EndProcess(1);
}

void QuillonPanel::Push() {
  for (const FieldBinding& binding : FieldBindings()) {
    if (binding.text != nullptr) {
      host_.SetControlText(binding.id, this->*binding.text);
    } else {
      host_.SetRadioIndex(binding.id, this->*binding.choice);
    }
  }
}

void QuillonPanel::Pull() {
  for (const FieldBinding& binding : FieldBindings()) {
    if (binding.text != nullptr) {
      this->*binding.text = host_.ControlText(binding.id);
    } else {
      this->*binding.choice = host_.RadioIndex(binding.id);
    }
  }
}

void QuillonPanel::OnInitDialog() {
  // The controls show the fields as constructed: empty, nothing checked.
  Push();

  const std::string about = ResourceString(IDS_ABOUTBOX);
  if (!about.empty()) {
    host_.AppendSystemMenuSeparator();
    host_.AppendSystemMenuItem(IDM_ABOUTBOX, about);
  }
  host_.AppendSystemMenuItem(IDM_SAVE_SETTINGS, kSaveSettingsText);
  host_.AppendSystemMenuItem(IDM_LOAD_SETTINGS, kLoadSettingsText);
  host_.AppendSystemMenuItem(IDM_BENCH, kBenchText);
  host_.SetTitle(PanelTitle());

  // The start-up goes on after a missing library or a kit that would not
  // open; its messages show once each when it is through (the open
  // failure's details say why, from the driver's own account, and what to do).
  Outcome<> startup = kit_.Bind();
  startup.Absorb(kit_.OpenDevice(Selector));

  host_.SetSpinRange(IDC_SPIN_1X, -100, 100);
  host_.SetSpinRange(IDC_SPIN_10X, -100, 100);
  TrimEntryText = FormatTrim(TrimValue);

  startup.Absorb(kit_.StartLink());
  Show(startup);

  // What the controls show at first; the byte to program and the pin
  // levels stay as they are.
  CounterChoice = 0;
  OpModeChoice = 0;
  PowerModeChoice = 0;
  TripLevelChoice = 0;
  DevicePowerChoice = 1;
  ResetPinChoice = 0;
  TrigPinChoice = 0;
  Push();
}

void QuillonPanel::OnOK() { Pull(); }

void QuillonPanel::PostNcDestroy() {
  Show(kit_.Close());
  Brushes = {};
}

bool QuillonPanel::OnSysCommand(unsigned command) {
  // Only the upper twelve bits name the command.
  switch (command & 0xFFF0) {
    case IDM_ABOUTBOX:
      host_.ShowAbout();
      return true;
    case IDM_SAVE_SETTINGS:
      OnSaveSettings();
      return true;
    case IDM_LOAD_SETTINGS:
      OnLoadSettings();
      return true;
    case IDM_BENCH:
      host_.OpenBench();
      return true;
    default:
      return false;
  }
}

ColourAnswer QuillonPanel::OnCtlColor(CtlColor kind, int controlId) {
  const ColourAnswer answer = ColourRule(kind, controlId, Brushes);
  // The trim panel shows only for a part with the internal capacitor.
  for (int id : kTrimPanel) host_.ShowControl(id, HasInternalCap);
  return answer;
}

bool QuillonPanel::OnClicked(int controlId) {
  for (const ClickEntry& entry : kClickMap) {
    if (entry.id == controlId) {
      (this->*entry.handler)();
      return true;
    }
  }
  return false;
}

bool QuillonPanel::OnKillFocus(int controlId) {
  if (controlId != IDC_TRIM_ENTRY) return false;
  OnTrimKillFocus();
  return true;
}

// Only the sign of the step counts; the change is always accepted.
bool QuillonPanel::OnDeltaPos(int controlId, int delta) {
  if (controlId == IDC_SPIN_1X) {
    OnSpin1X(delta);
  } else if (controlId == IDC_SPIN_10X) {
    OnSpin10X(delta);
  } else {
    return false;
  }
  return true;
}

}  // namespace quillon
