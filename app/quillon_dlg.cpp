#include "app/quillon_dlg.h"

#include <QAbstractButton>
#include <QLabel>
#include <cstdio>
#include <utility>

#include "app/about_dlg.h"
#include "app/app_resources.h"
#include "app/message_box_reporter.h"
#include "app/settings_menu.h"
#include "chip/trim_text.h"

namespace quillon::app {
namespace {

struct ClickEntry {
  int id;
  void (CQuillonDlg::*handler)();
};

// BN_CLICKED of every push button and radio button that does something.
constexpr ClickEntry kClickMap[] = {
    {IDC_READ_DEVICE, &CQuillonDlg::OnReadDevice},
    {IDC_PROGRAM_DEVICE, &CQuillonDlg::OnProgramDevice},
    {IDC_UPDATE, &CQuillonDlg::OnUpdate},
    {IDC_COUNTER_1, &CQuillonDlg::OnCounter1},
    {IDC_COUNTER_10, &CQuillonDlg::OnCounter10},
    {IDC_COUNTER_100, &CQuillonDlg::OnCounter100},
    {IDC_COUNTER_1K, &CQuillonDlg::OnCounter1K},
    {IDC_COUNTER_10K, &CQuillonDlg::OnCounter10K},
    {IDC_COUNTER_100K, &CQuillonDlg::OnCounter100K},
    {IDC_COUNTER_1M, &CQuillonDlg::OnCounter1M},
    {IDC_ASTABLE, &CQuillonDlg::OnAstable},
    {IDC_MONOSTABLE, &CQuillonDlg::OnMonostable},
    {IDC_MICRO_POWER, &CQuillonDlg::OnMicroPower},
    {IDC_LOW_POWER, &CQuillonDlg::OnLowPower},
    {IDC_STD_TRIP, &CQuillonDlg::OnStdTripLevels},
    {IDC_LOW_TRIP, &CQuillonDlg::OnLowTripLevels},
    {IDC_TRIM_PLUS_127, &CQuillonDlg::OnTrimPlus127},
    {IDC_TRIM_ZERO, &CQuillonDlg::OnTrimZero},
    {IDC_TRIM_MINUS_127, &CQuillonDlg::OnTrimMinus127},
    {IDC_TRIM_PROGRAM, &CQuillonDlg::OnTrimProgram},
    {IDC_TRIM_READ, &CQuillonDlg::OnTrimRead},
    {IDC_POWER_ON, &CQuillonDlg::OnPowerOn},
    {IDC_POWER_OFF, &CQuillonDlg::OnPowerOff},
    {IDC_RESET_HI, &CQuillonDlg::OnResetHigh},
    {IDC_RESET_LO, &CQuillonDlg::OnResetLow},
    {IDC_TRIG_HI, &CQuillonDlg::OnTrigHigh},
    {IDC_TRIG_LO, &CQuillonDlg::OnTrigLow},
    {IDC_NEG_PULSE, &CQuillonDlg::OnNegPulse},
};

// Names for the controls whose meaning a screen reader cannot take from
// their own text: the read-outs and entries take their labels'.
struct AccessibleName {
  int id;
  const char* name;
};
constexpr AccessibleName kAccessibleNames[] = {
    {IDC_PART_TYPE, "Part Type:"},
    {IDC_COUNTER, "Counter:"},
    {IDC_OP_MODE, "Op. Mode:"},
    {IDC_POWER_MODE, "Pwr.Mode:"},
    {IDC_TRIP_LEVEL, "Trip Level:"},
    {IDC_TRIM_ENTRY, "Trim setting to program"},
    {IDC_TRIM_READOUT, "Trim setting read from the chip"},
};

}  // namespace

const int CQuillonDlg::kTrimPanel[12] = {
    IDC_TRIM_ENTRY,     IDC_TRIM_READOUT,  IDC_TRIM_READ, IDC_TRIM_PROGRAM, IDC_SPIN_10X,  IDC_SPIN_1X,
    IDC_TRIM_MINUS_127, IDC_TRIM_PLUS_127, IDC_TRIM_ZERO, IDC_LABEL_10X,    IDC_LABEL_1X, IDC_TRIM_FRAME,
};

CQuillonDlg::CQuillonDlg(Driver& driver, const Reporter& reporter, Clock& clock, QWidget* parent)
    : CDialog(MainDialogTemplate(), parent),
      reporter_(reporter),
      kit_(driver, clock, waitCursor_),
      chip_(kit_.Chip()),
      EndProcess(&ExitProcess),
      ChooseSettingsFile(&AskForSettingsFile),
      DeviceButtonBrush(QBrush(RGB(180, 255, 180))),
      EditBrush(QBrush(RGB(128, 255, 255))),
      MainIcon(LoadMainIcon()) {}

CQuillonDlg::CQuillonDlg(std::unique_ptr<Driver> driver, const Reporter& reporter, Clock& clock, QWidget* parent)
    : CQuillonDlg(*driver, reporter, clock, parent) {
  ownedDriver_ = std::move(driver);  // declared before the kit: it outlives it
}

CQuillonDlg::~CQuillonDlg() { DestroyWindow(); }

void CQuillonDlg::ShowNotices(const Notices& notices, bool linkDown) {
  reporter_.Show(notices);
  if (!linkDown) return;
  kit_.Close();  // nothing reaches the bus any more; a trace gets its end
  EndProcess(1);
}

void CQuillonDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SPIN_1X, Spin1X);
  DDX_Control(pDX, IDC_SPIN_10X, Spin10X);
  DDX_Text(pDX, IDC_PART_TYPE, PartTypeText);
  DDX_Text(pDX, IDC_COUNTER, CounterText);
  DDX_Text(pDX, IDC_OP_MODE, OpModeText);
  DDX_Text(pDX, IDC_POWER_MODE, PowerModeText);
  DDX_Text(pDX, IDC_TRIP_LEVEL, TripLevelText);
  DDX_Radio(pDX, IDC_COUNTER_1, CounterChoice);
  DDX_Radio(pDX, IDC_STD_TRIP, TripLevelChoice);
  DDX_Radio(pDX, IDC_MICRO_POWER, PowerModeChoice);
  DDX_Radio(pDX, IDC_ASTABLE, OpModeChoice);
  DDX_Text(pDX, IDC_TRIM_READOUT, TrimReadText);
  DDX_Text(pDX, IDC_TRIM_ENTRY, TrimEntryText);
  DDX_Radio(pDX, IDC_POWER_ON, DevicePowerChoice);
  DDX_Radio(pDX, IDC_RESET_HI, ResetPinChoice);
  DDX_Radio(pDX, IDC_TRIG_HI, TrigPinChoice);
}

bool CQuillonDlg::OnInitDialog() {
  ConnectHandlers();
  NameControlsForScreenReaders();
  CDialog::OnInitDialog();

  if (SystemMenu* menu = GetSystemMenu(false)) {
    const QString about = LoadResourceString(IDS_ABOUTBOX);
    if (!about.isEmpty()) {
      menu->AppendMenu(kMenuSeparator);
      menu->AppendMenu(kMenuString, IDM_ABOUTBOX, about);
    }
    menu->AppendMenu(kMenuString, IDM_SAVE_SETTINGS, QStringLiteral("Save Settings..."));
    menu->AppendMenu(kMenuString, IDM_LOAD_SETTINGS, QStringLiteral("Load Settings..."));
  }

  char title[64];
  std::snprintf(title, sizeof title, kTitleFormat, kVersionText);
  SetWindowText(title);

  SetIcon(MainIcon, true);
  SetIcon(MainIcon, false);

  // The start-up goes on after a missing library or a kit that would not
  // open; its messages show once each when it is through (the open
  // failure's details say why, from the driver's own account, and what to do).
  Outcome<> startup = kit_.Bind();
  startup.Absorb(kit_.OpenDevice(Selector));

  Spin1X.SetRange32(-100, 100);
  Spin10X.SetRange32(-100, 100);
  TrimEntryText = FormatTrim(TrimValue);

  startup.Absorb(kit_.StartLink());
  Show(startup);

  CounterChoice = 0;
  OpModeChoice = 0;
  PowerModeChoice = 0;
  TripLevelChoice = 0;
  DevicePowerChoice = 1;
  ResetPinChoice = 0;
  TrigPinChoice = 0;
  UpdateData(false);
  return true;
}

void CQuillonDlg::ConnectHandlers() {
  for (const ClickEntry& entry : kClickMap) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(entry.id));
    if (button == nullptr) continue;
    const auto handler = entry.handler;
    connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
  }
  if (auto* entry = qobject_cast<EditBox*>(GetDlgItem(IDC_TRIM_ENTRY))) {
    connect(entry, &EditBox::killFocus, this, &CQuillonDlg::OnTrimKillFocus);
  }
  // UDN_DELTAPOS: only the sign of the step is passed on; the change is
  // always accepted.
  if (auto* spin = qobject_cast<UpDownCtrl*>(GetDlgItem(IDC_SPIN_1X))) {
    spin->onDeltaPos = [this](NMUPDOWN& n) -> long {
      OnSpin1X(n.iDelta);
      return 0;
    };
  }
  if (auto* spin = qobject_cast<UpDownCtrl*>(GetDlgItem(IDC_SPIN_10X))) {
    spin->onDeltaPos = [this](NMUPDOWN& n) -> long {
      OnSpin10X(n.iDelta);
      return 0;
    };
  }
}

void CQuillonDlg::NameControlsForScreenReaders() {
  for (const AccessibleName& entry : kAccessibleNames) {
    if (QWidget* control = GetDlgItem(entry.id)) control->setAccessibleName(QString::fromLatin1(entry.name));
  }
  if (auto* spin = qobject_cast<UpDownCtrl*>(GetDlgItem(IDC_SPIN_10X))) spin->SetLabel(QStringLiteral("10X"));
  if (auto* spin = qobject_cast<UpDownCtrl*>(GetDlgItem(IDC_SPIN_1X))) spin->SetLabel(QStringLiteral("1X"));
  for (QWidget* control : Controls()) {
    if (qobject_cast<QLabel*>(control) && static_cast<QLabel*>(control)->text().isEmpty()) {
      control->setAccessibleName(QStringLiteral("ZT7410C Demo Kit"));  // the kit's picture
    }
  }
}

void CQuillonDlg::OnSysCommand(unsigned id, long param) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.DoModal();
  } else if ((id & 0xFFF0) == IDM_SAVE_SETTINGS) {
    OnSaveSettings();
  } else if ((id & 0xFFF0) == IDM_LOAD_SETTINGS) {
    OnLoadSettings();
  } else {
    CDialog::OnSysCommand(id, param);
  }
}

QBrush CQuillonDlg::OnCtlColor(CDC* pDC, QWidget* pWnd, CtlColor nCtlColor) {
  QBrush hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);

  if (nCtlColor == CtlColor::Edit) {
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->SetBkMode(kTransparent);
    if (EditBrush) hbr = *EditBrush;
  } else if (nCtlColor == CtlColor::Btn) {
    const int id = GetDlgCtrlID(pWnd);
    if (id == IDC_READ_DEVICE) {
      pDC->SetTextColor(RGB(0, 0, 0));
      pDC->SetBkColor(RGB(0, 0, 0));
      pDC->SetBkMode(kTransparent);
      if (DeviceButtonBrush) hbr = *DeviceButtonBrush;
    } else if (id == IDC_PROGRAM_DEVICE) {
      pDC->SetTextColor(RGB(0, 0, 0));
      pDC->SetBkColor(RGB(20, 20, 255));
      pDC->SetBkMode(kTransparent);
      if (DeviceButtonBrush) hbr = *DeviceButtonBrush;
    }
  }

  // The trim panel shows only for a part with the internal capacitor.
  for (int id : kTrimPanel) {
    if (QWidget* control = GetDlgItem(id)) control->setVisible(HasInternalCap);
  }
  return hbr;
}

void CQuillonDlg::PostNcDestroy() {
  Show(kit_.Close());
  DeviceButtonBrush.reset();
  EditBrush.reset();
  CDialog::PostNcDestroy();
}

}  // namespace quillon::app
