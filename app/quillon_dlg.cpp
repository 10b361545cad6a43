#include "app/quillon_dlg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "app/about_dlg.h"
#include "app/app_resources.h"
#include "app/message_box_reporter.h"
#include "app/settings_menu.h"

namespace quillon::app {
namespace {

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

CQuillonDlg::CQuillonDlg(const PanelMaker& makePanel, const Reporter& reporter, QWidget* parent)
    : CDialog(MainDialogTemplate(), parent),
      ProcessExit(&ExitProcess),
      ChooseSettingsFile(&AskForSettingsFile),
      StartBench(&StartBenchProgram),
      MainIcon(LoadMainIcon()),
      reporter_(reporter),
      panel_(makePanel(*this)) {}

CQuillonDlg::CQuillonDlg(Driver& driver, const Reporter& reporter, Clock& clock, QWidget* parent)
    : CQuillonDlg([&](PanelHost& window) { return std::make_unique<QuillonPanel>(window, driver, clock); }, reporter,
                  parent) {}

CQuillonDlg::CQuillonDlg(std::unique_ptr<Driver> driver, const Reporter& reporter, Clock& clock, QWidget* parent)
    : CQuillonDlg([&](PanelHost& window) { return std::make_unique<QuillonPanel>(window, std::move(driver), clock); },
                  reporter, parent) {}

CQuillonDlg::~CQuillonDlg() { DestroyWindow(); }

bool CQuillonDlg::OnInitDialog() {
  ConnectControls();
  NameControlsForScreenReaders();
  SetIcon(MainIcon, true);
  SetIcon(MainIcon, false);
  panel_->OnInitDialog();
  return true;
}

void CQuillonDlg::ConnectControls() {
  // Every button's click goes to the logic by its identifier; the logic
  // knows which handler it has.
  for (const ControlTemplate& control : Template().controls) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(control.id));
    if (button == nullptr || control.id == kNoId) continue;
    const int id = control.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { panel_->OnClicked(id); });
  }
  for (QWidget* control : Controls()) {
    const int id = GetDlgCtrlID(control);
    if (auto* edit = qobject_cast<EditBox*>(control)) {
      connect(edit, &EditBox::killFocus, this, [this, id] { panel_->OnKillFocus(id); });
    } else if (auto* spin = qobject_cast<UpDownCtrl*>(control)) {
      // UDN_DELTAPOS: the change is always accepted.
      spin->onDeltaPos = [this, id](NMUPDOWN& n) -> long {
        panel_->OnDeltaPos(id, n.iDelta);
        return 0;
      };
    }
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
  if (!panel_->OnSysCommand(id)) CDialog::OnSysCommand(id, param);
}

void CQuillonDlg::OnOK() {
  panel_->OnOK();
  CDialog::OnOK();
}

ColourAnswer CQuillonDlg::OnCtlColor(QWidget* control, CtlColor kind) {
  return panel_->OnCtlColor(kind, GetDlgCtrlID(control));
}

void CQuillonDlg::PostNcDestroy() {
  panel_->PostNcDestroy();
  CDialog::PostNcDestroy();
}

// What the logic asks of its window.

void CQuillonDlg::SetControlText(int id, const std::string& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) edit->setText(QString::fromStdString(text));
}

std::string CQuillonDlg::ControlText(int id) const {
  auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
  return edit != nullptr ? edit->text().toStdString() : std::string();
}

void CQuillonDlg::SetRadioIndex(int firstId, int index) {
  const std::vector<AutoRadioButton*> group = RadioGroup(firstId);
  for (std::size_t i = 0; i < group.size(); ++i) {
    group[i]->setChecked(index >= 0 && static_cast<std::size_t>(index) == i);
  }
}

int CQuillonDlg::RadioIndex(int firstId) const {
  const std::vector<AutoRadioButton*> group = RadioGroup(firstId);
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (group[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

void CQuillonDlg::ShowControl(int id, bool shown) {
  if (QWidget* control = GetDlgItem(id)) control->setVisible(shown);
}

void CQuillonDlg::SetSpinRange(int id, int lower, int upper) {
  if (auto* spin = qobject_cast<UpDownCtrl*>(GetDlgItem(id))) spin->SetRange32(lower, upper);
}

void CQuillonDlg::SetTitle(const std::string& title) { SetWindowText(title); }

void CQuillonDlg::AppendSystemMenuSeparator() {
  if (SystemMenu* menu = GetSystemMenu(false)) menu->AppendMenu(kMenuSeparator);
}

void CQuillonDlg::AppendSystemMenuItem(unsigned command, const std::string& text) {
  if (SystemMenu* menu = GetSystemMenu(false)) menu->AppendMenu(kMenuString, command, QString::fromStdString(text));
}

void CQuillonDlg::ShowMessage(const Message& message) { reporter_.Show(message); }

void CQuillonDlg::ShowAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CQuillonDlg::BeginWaitCursor() { CDialog::BeginWaitCursor(); }
void CQuillonDlg::EndWaitCursor() { CDialog::EndWaitCursor(); }

std::string CQuillonDlg::AskSettingsFile(bool save) {
  return ChooseSettingsFile ? ChooseSettingsFile(save).toStdString() : std::string();
}

void CQuillonDlg::OpenBench() {
  if (StartBench) StartBench();
}

void CQuillonDlg::EndProcess(int exitCode) {
  if (ProcessExit) ProcessExit(exitCode);
}

}  // namespace quillon::app
