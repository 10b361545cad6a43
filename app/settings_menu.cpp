// What the window menu's own entries open: the settings file dialog and
// the bench window.

#include "app/settings_menu.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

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

void StartBenchProgram() {
  QStringList arguments = QCoreApplication::arguments().mid(1);
  arguments << QStringLiteral("--bench");
  if (QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments)) return;
  QMessageBox::warning(QApplication::activeWindow(), QApplication::applicationName(),
                       QStringLiteral("The bench window could not be started (%1). Start it with: quillon --bench")
                           .arg(QCoreApplication::applicationFilePath()));
}

}  // namespace quillon::app
