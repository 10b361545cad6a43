// The file dialog behind the window menu's settings entries.

#include "app/settings_menu.h"

#include <QApplication>
#include <QFileDialog>

namespace quillon::app {

QString AskForSettingsFile(bool save) {
  QFileDialog dialog(QApplication::activeWindow(), save ? QStringLiteral("Save Settings") : QStringLiteral("Load Settings"));
  dialog.setNameFilters({QStringLiteral("Quillon settings (*.json)"), QStringLiteral("All files (*)")});
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("json"));  // "bench-a" saves as bench-a.json
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace quillon::app
