#include "app/dialog/data_exchange.h"

#include <QLineEdit>

#include "app/dialog/cdialog.h"
#include "app/dialog/controls.h"

namespace quillon::app {

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  auto* edit = qobject_cast<QLineEdit*>(pDX->m_pDlgWnd->GetDlgItem(id));
  if (edit == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = edit->text().toStdString();
  } else {
    edit->setText(QString::fromStdString(value));
  }
}

void DDX_Radio(CDataExchange* pDX, int firstId, int& value) {
  const std::vector<AutoRadioButton*> group = pDX->m_pDlgWnd->RadioGroup(firstId);
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i]->isChecked()) {
        value = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  for (std::size_t i = 0; i < group.size(); ++i) {
    group[i]->setChecked(value >= 0 && static_cast<std::size_t>(value) == i);
  }
}

void DDX_Control(CDataExchange* pDX, int id, CSpinButtonCtrl& control) {
  if (control.IsAttached()) return;
  control.Attach(qobject_cast<UpDownCtrl*>(pDX->m_pDlgWnd->GetDlgItem(id)));
}

}  // namespace quillon::app
