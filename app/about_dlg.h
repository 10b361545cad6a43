#pragma once
// The About box: icon, program name and version, legal notice, OK.

#include "app/dialog/cdialog.h"

namespace quillon::app {

class CAboutDlg : public CDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr) : CDialog(AboutDialogTemplate(), parent) {}
};

}  // namespace quillon::app
